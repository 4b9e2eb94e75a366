// The WhatsApp contact window (register and picker), the contact dialog and the message dialog,
// offscreen on a real database.

#include "core/memdataset.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"
#include "whatsapp/contatoswhatsapp.h"
#include "whatsapp/uwappcontato.h"
#include "whatsapp/uwappcontatoincluir.h"
#include "whatsapp/uwappmensagem.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

// init reloads the same four contacts before every test function and restarts the id generator, so
// each test sees identical rows whatever the previous test added or deleted.
class TstUwappcontato : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> base_;
    ScriptedMensagens msgs_;
    std::unique_ptr<MensagensInstaladas> instaladas_;

    void executa(const QString& sql) { base_->executa(sql); }

    // Reads the phone exactly as stored, returning "<nenhum>" when the id has no row. It shows
    // both the digits-only storage of new contacts and the removal of deleted ones.
    QString telefoneGravado(int id) {
        db::Transaction t(base_->conexao());
        db::Query q(t, QStringLiteral("select telefone from wbotcontato where id = :id"));
        q.bind("id", qint64(id));
        q.execute();
        const QString fone = q.next() ? q.asString("TELEFONE") : QStringLiteral("<nenhum>");
        q.close();
        t.commit();
        return fone;
    }

    // Reads field campo from every row of the grid's dataset Bfd as raw text, in grid order. An
    // empty list means the search found nothing.
    static QStringList coluna(const TFwappcontato& f, const QString& campo) {
        QStringList l;
        for (int i = 0; i < f.Bfd->count(); ++i)
            l << MemDataSet::textoBruto(f.Bfd->valor(i, campo));
        return l;
    }

    // Types `texto` over what the focused box shows, as the user does after selecting it all.
    static void digita(const QString& texto) {
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        if (texto.isEmpty())
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        else
            QTest::keyClicks(QApplication::focusWidget(), texto);
    }

    // QTest::keyClicks knows ASCII keys only; an accented letter comes as the text of a key event.
    static void teclas(const QString& texto) {
        // Below 128 a character is sent as its key. Anything else, such as "ã" in "Carlão", is
        // sent as a Key_unknown event carrying the character as text.
        for (const QChar c : texto) {
            if (c.unicode() < 128)
                QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key_unknown, QString(c),
                                    Qt::NoModifier);
        }
    }

    // Waits until the dialog is the active window, so keys sent to focusWidget() land inside it.
    static void mostra(QDialog& d) {
        d.show();
        d.activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), &d);
    }

    // Types `texto` into the search box (where the window puts the focus) and searches at once with Enter.
    static void pesquisa(TFwappcontato& f, const QString& texto) {
        if (QApplication::activeWindow() != &f) { // back from the contact dialog
            f.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), &f);
        }
        // Focus may have moved to the grid or buttons; digita and Enter act on whatever widget has
        // focus.
        if (!f.edtFiltro->hasFocus())
            f.edtFiltro->setFocus();
        QVERIFY(f.edtFiltro->hasFocus());
        digita(texto);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }

    // Searches `texto` at once and ticks the row whose description is `descricao`.
    static void marca(TFwappcontato& f, const QString& texto, const QString& descricao) {
        pesquisa(f, texto);
        // indexOf returns -1 when the search did not list descricao, and the check fails naming
        // it.
        const int linha = coluna(f, QStringLiteral("DESCRICAO")).indexOf(descricao);
        QVERIFY2(linha >= 0, qPrintable(descricao));
        f.RxDBGrid1->defineLinhaAtual(linha);
        f.AlternaMarca();
    }

private slots:
    void initTestCase() {
        base_ = std::make_unique<TestDatabase>();
        instaladas_ = std::make_unique<MensagensInstaladas>(msgs_);
    }

    void cleanupTestCase() {
        instaladas_.reset();
        base_.reset();
    }

    // Contact 1 keeps its phone formatted as typed. Contact 3 has a null name, and contact 4 has
    // neither name nor nickname, so it never shows in the list.
    void init() {
        msgs_.limpa();
        msgs_.respostas.clear();
        executa(QStringLiteral("delete from wbotcontato"));
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) values "
                               "(1, 'ANA MARIA', 'Aninha', '55 65 99999-0001')"));
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) values "
                               "(2, 'BRUNO COSTA', '', '5565988880002')"));
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) values "
                               "(3, null, 'Zeca', '5511977770003')"));
        executa(QStringLiteral("insert into wbotcontato (id, nome, nome_agenda, telefone) values "
                               "(4, '', '', '5511900000004')"));
        // Moves the id generator past the fixed ids 1 to 4, so a contact added by a test cannot
        // clash with them.
        executa(QStringLiteral("alter sequence GEN_WBOTCONTATO_ID restart with 100"));
    }

    // DESCRICAO shows the nickname when there is one, otherwise the name. Matching covers name,
    // nickname and phone whatever the case, for example "maria" finds ANA MARIA. "99999-0" finds
    // contact 1 because its stored phone keeps the dash, while contact 4 stays hidden even when
    // its phone matches.
    void pesquisa_data() {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("descricoes");
        // Contacts with neither name nor nickname never show.
        QTest::newRow("todos") << "" << QStringList{"Aninha", "BRUNO COSTA", "Zeca"};
        QTest::newRow("apelido") << "ANINHA" << QStringList{"Aninha"};
        QTest::newRow("nome, em minusculas") << "maria" << QStringList{"Aninha"};
        QTest::newRow("nome sem apelido") << "COSTA" << QStringList{"BRUNO COSTA"};
        QTest::newRow("telefone") << "0003" << QStringList{"Zeca"};
        QTest::newRow("parte do telefone digitado") << "99999-0" << QStringList{"Aninha"};
        QTest::newRow("nenhum") << "XYZ" << QStringList{};
        QTest::newRow("so o telefone de quem nao tem nome") << "0004" << QStringList{};
    }
    void pesquisa() {
        QFETCH(QString, texto);
        QFETCH(QStringList, descricoes);
        // The second argument is false, which the semDireitoNaoMantemContatos test shows turns
        // maintenance off. Searching does not depend on it.
        TFwappcontato f(base_->conexao(), false);
        // Typed into the box the window opens on, and Enter, as the user searches.
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        QCOMPARE(QApplication::focusWidget(), f.edtFiltro);
        QTest::keyClicks(QApplication::focusWidget(), texto);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(coluna(f, QStringLiteral("DESCRICAO")), descricoes);
        // The grid's copy keeps the phone as digits.
        for (const QString& fone : coluna(f, QStringLiteral("TELEFONE")))
            QCOMPARE(DigitosTelefone(fone), fone);
        // Contact 1's phone, stored as "55 65 99999-0001", is listed as 5565999990001.
        if (descricoes == QStringList{"Aninha"})
            QCOMPARE(coluna(f, QStringLiteral("TELEFONE")), QStringList{"5565999990001"});
        QVERIFY(msgs_.registros.isEmpty());
    }

    // lbMarcados stays hidden until something is ticked. Ticks made under different searches
    // accumulate, in ticking order.
    void marcasSobrevivemAsPesquisas() {
        TFwappcontato f(base_->conexao(), false);
        mostra(f);
        QVERIFY(f.lbMarcados->isHidden());
        marca(f, QStringLiteral("ZECA"), QStringLiteral("Zeca"));
        marca(f, QStringLiteral("ANINHA"), QStringLiteral("Aninha"));
        marca(f, QStringLiteral("COSTA"), QStringLiteral("BRUNO COSTA"));
        // In the order ticked, not the grid's.
        QCOMPARE(f.ContatosSelecionados(), (TArrayStr{"3", "1", "2"}));
        QVERIFY(!f.lbMarcados->isHidden());
        QCOMPARE(f.lbMarcados->text(), QStringLiteral("Selecionado(s): 3"));

        // The whole list shows the three ticked.
        pesquisa(f, QString());
        // After an empty search all three listed rows show SEL "1", because ticks are kept by
        // contact, not by the rows a search happens to show.
        QCOMPARE(coluna(f, QStringLiteral("SEL")), (QStringList{"1", "1", "1"}));

        // Unticking leaves a contact out; ticking it again keeps its first place.
        marca(f, QStringLiteral("ZECA"), QStringLiteral("Zeca"));
        QCOMPARE(f.ContatosSelecionados(), (TArrayStr{"1", "2"}));
        QCOMPARE(f.lbMarcados->text(), QStringLiteral("Selecionado(s): 2"));
        marca(f, QStringLiteral("ZECA"), QStringLiteral("Zeca"));
        QCOMPARE(f.ContatosSelecionados(), (TArrayStr{"3", "1", "2"}));

        // The check box of the grid ticks the same way.
        pesquisa(f, QString());
        // Row 0 of the full list is Aninha, and column 0 holds the tick box. Unchecking it through
        // the model removes id 1 just as AlternaMarca would.
        const QModelIndex sel = f.RxDBGrid1->model()->index(0, 0);
        QVERIFY(f.RxDBGrid1->model()->setData(sel, Qt::Unchecked, Qt::CheckStateRole));
        QCOMPARE(f.ContatosSelecionados(), (TArrayStr{"3", "2"}));
        for (const QString& d : {QStringLiteral("Zeca"), QStringLiteral("BRUNO COSTA")})
            marca(f, QString(), d);
        QVERIFY(f.ContatosSelecionados().isEmpty());
        QVERIFY(f.lbMarcados->isHidden());
    }

    // Typing starts no search at once: the count stays 3 until a delayed search runs, waited for
    // up to 2500 ms. The box shows the typed "zec" as upper case.
    void digitacaoPesquisaComAtraso() {
        TFwappcontato f(base_->conexao(), false);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.Bfd->count(), 3);
        QTest::keyClicks(f.edtFiltro, QStringLiteral("zec"));
        QCOMPARE(f.edtFiltro->text(), QStringLiteral("ZEC"));
        QCOMPARE(f.Bfd->count(), 3); // not yet
        QTRY_COMPARE_WITH_TIMEOUT(f.Bfd->count(), 1, 2500);
        QCOMPARE(coluna(f, QStringLiteral("DESCRICAO")), QStringList{"Zeca"});

        // Emptying the box lists everyone again.
        f.edtFiltro->clear();
        QTRY_COMPARE_WITH_TIMEOUT(f.Bfd->count(), 3, 2500);

        // Enter searches at once and does not close the window.
        QTest::keyClicks(f.edtFiltro, QStringLiteral("costa"));
        QTest::keyClick(f.edtFiltro, Qt::Key_Return);
        QCOMPARE(coluna(f, QStringLiteral("DESCRICAO")), QStringList{"BRUNO COSTA"});
        QVERIFY(f.isVisible());
        // Enter in the search box does not accept the dialog, whose result stays Rejected.
        QCOMPARE(f.result(), int(QDialog::Rejected));
    }

    // The picker of a report send, for a user who may not open the register.
    void semDireitoNaoMantemContatos() {
        TFwappcontato f(base_->conexao(), false);
        int editores = 0;
        // ExecutaEditor stands in for running the contact dialog. The counter proves that Novo and
        // Editar never reach it without the right.
        f.ExecutaEditor = [&](TFwappcontatoIncluir&) {
            ++editores;
            return true;
        };
        QVERIFY(!f.PermiteManutencao());
        QVERIFY(!f.btnNovo->isEnabled());
        QVERIFY(!f.btnNovo->toolTip().isEmpty());
        QVERIFY(!f.actEditar->isEnabled());
        QVERIFY(!f.actExcluir->isEnabled());
        f.RxDBGrid1->defineLinhaAtual(0);
        f.Novo();
        f.Editar();
        f.Excluir();
        QCOMPARE(editores, 0);
        // Excluir left contact 1 untouched, and PesquisaContatos still lists the three named
        // contacts.
        QCOMPARE(telefoneGravado(1), QStringLiteral("55 65 99999-0001"));
        f.PesquisaContatos();
        QCOMPARE(f.Bfd->count(), 3);
    }

    void incluiAlteraExclui() {
        // The second argument is true, so maintenance is allowed.
        TFwappcontato f(base_->conexao(), true);
        mostra(f);
        QVERIFY(f.btnNovo->isEnabled());
        // Zeca is ticked so the deletion below can show that deleting a contact also drops its
        // mark.
        marca(f, QString(), QStringLiteral("Zeca"));

        // New: the phone is stored as its digits; the grid lists everyone and stands on it.
        f.ExecutaEditor = [](TFwappcontatoIncluir& d) {
            // QCOMPARE and QVERIFY end the enclosing function with a bare return on failure. That
            // cannot compile inside this bool-returning lambda, so the checks sit in void lambdas
            // called on the spot.
            [&] {
                QCOMPARE(d.Tag, 1);
                QCOMPARE(d.IdContato, 0);
            }();
            mostra(d);
            [&] { QVERIFY(d.edtNome->hasFocus()); }();
            // Enter moves from name to nickname to phone. Nothing clicks the fields here.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("CARLOS"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            teclas(QStringLiteral("Carlão"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            [&] { QVERIFY(d.edtTelefone->hasFocus()); }();
            // Typed with +, spaces, parentheses and a dash, the phone is saved as its digits
            // 556533330005.
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("+55 (65) 3333-0005"));
            QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
            return d.result() == QDialog::Accepted;
        };
        // The "ZECA" typed before Novo is cleared after the save. The grid then lists all four
        // contacts with the new one as the current row.
        f.edtFiltro->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("ZECA"));
        f.Novo();
        QVERIFY2(msgs_.registros.isEmpty(), qPrintable(msgs_.textosMostrados().join(" | ")));
        QCOMPARE(f.edtFiltro->text(), QString());
        QCOMPARE(f.Bfd->count(), 4);
        const QString novo = MemDataSet::textoBruto(f.RxDBGrid1->valorAtual(QStringLiteral("ID")));
        QCOMPARE(MemDataSet::textoBruto(f.RxDBGrid1->valorAtual(QStringLiteral("DESCRICAO"))),
                 QStringLiteral("Carlão"));
        QCOMPARE(telefoneGravado(novo.toInt()), QStringLiteral("556533330005"));

        // Edit the current row.
        pesquisa(f, QStringLiteral("COSTA"));
        // Editing preloads the current row: Tag 0, id 2, and the phone as stored. Enter from the
        // name lands on the nickname, and "Bruninho" then becomes the description.
        f.ExecutaEditor = [](TFwappcontatoIncluir& d) {
            [&] {
                QCOMPARE(d.Tag, 0);
                QCOMPARE(d.IdContato, 2);
                QCOMPARE(d.edtNome->text(), QStringLiteral("BRUNO COSTA"));
                QCOMPARE(d.edtTelefone->text(), QStringLiteral("5565988880002"));
            }();
            mostra(d);
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            [&] { QVERIFY(d.edtNomeAgenda->hasFocus()); }();
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Bruninho"));
            QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
            return d.result() == QDialog::Accepted;
        };
        f.Editar();
        QCOMPARE(MemDataSet::textoBruto(f.RxDBGrid1->valorAtual(QStringLiteral("DESCRICAO"))),
                 QStringLiteral("Bruninho"));
        QCOMPARE(f.Bfd->count(), 4);

        // A cancelled dialog saves nothing.
        f.ExecutaEditor = [](TFwappcontatoIncluir& d) {
            mostra(d);
            QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("NAO GRAVA"));
            QTest::mouseClick(d.BitBtn2, Qt::LeftButton);
            return d.result() == QDialog::Accepted;
        };
        f.Novo();
        QCOMPARE(f.Bfd->count(), 4);

        // Delete without a question; the grid goes to the next row and the mark is gone.
        const QStringList antes = coluna(f, QStringLiteral("DESCRICAO")); // Aninha, Bruninho, Carlão, Zeca
        // Zeca is the last row, so after the deletion the current row is the new last row, Carlão.
        // No confirmation box is shown, the row is gone from the database and its mark is cleared.
        f.RxDBGrid1->defineLinhaAtual(antes.indexOf(QStringLiteral("Zeca")));
        f.Excluir();
        QVERIFY(msgs_.registros.isEmpty());
        QCOMPARE(telefoneGravado(3), QStringLiteral("<nenhum>"));
        QCOMPARE(f.Bfd->count(), 3);
        QCOMPARE(MemDataSet::textoBruto(f.RxDBGrid1->valorAtual(QStringLiteral("DESCRICAO"))),
                 QStringLiteral("Carlão"));
        QVERIFY(f.ContatosSelecionados().isEmpty());
        QVERIFY(f.lbMarcados->isHidden());

        // Deleting the first row, Aninha, makes the following row, Bruninho, current.
        f.RxDBGrid1->defineLinhaAtual(0);
        f.Excluir();
        QCOMPARE(MemDataSet::textoBruto(f.RxDBGrid1->valorAtual(QStringLiteral("DESCRICAO"))),
                 QStringLiteral("Bruninho"));
    }

    void telefoneRepetido_data() {
        QTest::addColumn<bool>("visualiza");
        QTest::newRow("visualiza") << true;
        QTest::newRow("nao visualiza") << false;
    }
    // The phone is typed formatted, yet it matches contact 3's stored 5511977770003, so numbers
    // are compared by digits. The answer to the question box is taken from msgs_.respostas.
    void telefoneRepetido() {
        QFETCH(bool, visualiza);
        TFwappcontatoIncluir d(base_->conexao());
        d.Tag = 1;
        mostra(d);
        QVERIFY(d.edtNome->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("OUTRO"));
        // Two Enters pass over the empty nickname to the phone field.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(d.edtTelefone->hasFocus());
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("55 11 97777-0003"));
        msgs_.respostas.enqueue(visualiza);
        QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
        QCOMPARE(msgs_.registros.size(), 1);
        QCOMPARE(msgs_.ultimo().texto, QStringLiteral("Contato já cadastro.\r\nDeseja Visualizar?"));
        QCOMPARE(msgs_.ultimo().titulo, QStringLiteral("Atenção"));
        QCOMPARE(d.result(), int(QDialog::Rejected)); // stays open either way
        // A yes loads contact 3 into the dialog as an edit (Tag 0, id 3, empty name), and the next
        // Gravar accepts. A no keeps the typed new contact.
        if (visualiza) {
            QCOMPARE(d.Tag, 0);
            QCOMPARE(d.IdContato, 3);
            QCOMPARE(d.edtNome->text(), QString());
            QCOMPARE(d.edtNomeAgenda->text(), QStringLiteral("Zeca"));
            QCOMPARE(d.edtTelefone->text(), QStringLiteral("5511977770003"));
            // Now an edit: "Gravar" closes with OK.
            QTest::mouseClick(d.BitBtn1, Qt::LeftButton);
            QCOMPARE(d.result(), int(QDialog::Accepted));
        } else {
            QCOMPARE(d.Tag, 1);
            QCOMPARE(d.IdContato, 0);
            QCOMPARE(d.edtNome->text(), QStringLiteral("OUTRO"));
        }

        // A phone not stored closes with OK at once.
        TFwappcontatoIncluir outro(base_->conexao());
        mostra(outro);
        outro.edtTelefone->setFocus(); // the user clicks straight into the phone
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("5511911112222"));
        QTest::mouseClick(outro.BitBtn1, Qt::LeftButton);
        QCOMPARE(outro.result(), int(QDialog::Accepted));
    }

    void teclasDoContato() {
        TFwappcontatoIncluir d(base_->conexao());
        mostra(d);
        d.edtNome->setFocus();
        // Enter moves forward and Esc moves back one field without closing the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(d.edtNomeAgenda->hasFocus());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(d.edtNome->hasFocus());
        QVERIFY(d.isVisible()); // Esc moved back
        // Enter walks the fields to "Gravar" and presses it there.
        for (int i = 0; i < 3; ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // From the name, three Enters reach BitBtn1 and a fourth presses it, closing with
        // Accepted.
        QCOMPARE(QApplication::focusWidget(), d.BitBtn1);
        QVERIFY(d.isVisible());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QVERIFY(!d.isVisible());

        // Esc on the first field closes as "Cancelar".
        TFwappcontatoIncluir c(base_->conexao());
        mostra(c);
        c.edtNome->setFocus();
        // Esc on the first field has no field to go back to, so it closes the dialog as rejected.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QVERIFY(!c.isVisible());
        QCOMPARE(c.result(), int(QDialog::Rejected));
    }

    // The message is written, left by Tab and sent with the keyboard alone.
    void mensagemPeloTeclado() {
        TFwappmensagem m;
        mostra(m);
        QCOMPARE(QApplication::focusWidget(), m.Memo1);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Ola"));
        // In the memo Enter inserts a line break and Ctrl+Tab inserts a tab character, while a
        // plain Tab moves focus to SpeedButton1. Shift+Tab returns to the memo without changing
        // the text "Ola\na\tb".
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // a new line
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("a"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, Qt::ControlModifier);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b"));
        QCOMPARE(m.Memo1->toPlainText(), QStringLiteral("Ola\na\tb"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), m.SpeedButton1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(QApplication::focusWidget(), m.Memo1);
        QCOMPARE(m.Memo1->toPlainText(), QStringLiteral("Ola\na\tb"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(m.result(), int(QDialog::Accepted));
        QVERIFY(!m.isVisible());

        // Alt+E sends from the memo, and types nothing.
        TFwappmensagem a;
        mostra(a);
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("Oi"));
        // Alt+E triggers the send button from inside the memo without typing "e". QTRY is needed
        // because the click is animated and the result arrives only after the animation ends.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_E, Qt::AltModifier);
        QTRY_COMPARE(a.result(), int(QDialog::Accepted)); // the button's click is animated
        QCOMPARE(a.Texto(), QStringLiteral("Oi"));
    }

    void mensagem() {
        TFwappmensagem m;
        // DefineTexto turns each CR LF into LF for the editor, and Texto turns LF back into CR LF.
        // For example, "um\ndois\n" comes back as "um\r\ndois\r\n".
        m.DefineTexto(QStringLiteral("Ficha Vrb\r\nCliente 12 - JOSÉ"));
        QCOMPARE(m.Memo1->toPlainText(), QStringLiteral("Ficha Vrb\nCliente 12 - JOSÉ"));
        // Line breaks come back as CR LF, so the caption keeps them.
        m.Memo1->setPlainText(QStringLiteral("um\ndois\n"));
        QCOMPARE(m.Texto(), QStringLiteral("um\r\ndois\r\n"));
        // SpeedButton1 accepts and SpeedButton2 rejects, even without the dialog being shown.
        m.SpeedButton1->click();
        QCOMPARE(m.result(), int(QDialog::Accepted));
        TFwappmensagem c;
        c.SpeedButton2->click();
        QCOMPARE(c.result(), int(QDialog::Rejected));
    }
};

// QTEST_MAIN creates the QApplication these offscreen windows need and runs every private slot.
QTEST_MAIN(TstUwappcontato)
#include "tst_uwappcontato.moc"
