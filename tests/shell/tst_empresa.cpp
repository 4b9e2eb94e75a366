// The company register on a real database (save and delete with their audit rows, the deletion
// refusals, the handed-code mode, the search in either name, the logo kept byte for byte) and the
// posting-date dialog by keyboard.

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/uempresa.h"
#include "shell/udatalanc.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QContextMenuEvent>
#include <QMenu>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

// All slots share one database and data module created in initTestCase, so rows saved by one slot
// remain for the next. Slots that depend on a row delete it first or restore it at the end, and
// init resets only the session and the scripted messages.
class TstEmpresa : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void gravaEExcluiComAuditoria();
    void exclusaoRecusada();
    void codigoPassadoSemLinha();
    void codigoPassadoComLinhaFechaAoGravar();
    void cnpjSemNumeroRecusado_data();
    void cnpjSemNumeroRecusado();
    void pesquisaEmQualquerNome_data();
    void pesquisaEmQualquerNome();
    void logoIdaEVolta();
    void popupDaPesquisaEFocoNosItens();
    void dataLancamento();
    void alteracaoEmOutraEstacaoRecusada();

private:
    // Opens the register with CodigoEmpresa set and waits for activation. An empty code starts on
    // the search page. A code with no row starts including it, and a code with a row starts
    // editing it.
    std::unique_ptr<TFempresa> abre(const QString& codigo = {});
    // Returns the first column of the first row as trimmed text, or an empty string when the query
    // returns nothing.
    QString umValor(const QString& sql, const ParametrosSQL& p = {});
    // Finds the widget bound to the column through the form's vinculo. The result is null if that
    // widget is not a QLineEdit.
    QLineEdit* campo(TFempresa& f, const char* coluna) {
        return qobject_cast<QLineEdit*>(f.vinculo->widget(QString::fromLatin1(coluna)));
    }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
};

// Company 1 is the session's, and its razao holds "OURO". Company 2 has the mixed-case fantasia
// "Ouro Preto". The conta row gives company 3 a posting, which blocks its deletion.
void TstEmpresa::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    base_->executa("insert into empresa (codempresa, fantasia, razao, cnpj) values ('1', 'MATRIZ', 'OURO FINO LTDA', '1')");
    base_->executa("insert into empresa (codempresa, fantasia, razao, cnpj) values ('2', 'Ouro Preto', 'FILIAL DOIS', '2')");
    base_->executa("insert into empresa (codempresa, fantasia, razao, cnpj) values ('3', 'LOJA TRES', 'TRES SA', '3')");
    base_->executa("insert into conta (idconta, codempresa, codigo, data, tipo1, tipo2, valor)"
                   " values ('1', '3', '1', '2024-01-01', 'C', 'R', 10)");
    // Routes the application's messages to msg_ for every slot. cleanupTestCase removes it before
    // the data module goes.
    instalaMensagens(&msg_);
}

void TstEmpresa::cleanupTestCase() {
    instalaMensagens(nullptr);
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstEmpresa::init() {
    sessao().limpa();
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "JOAO";
    // Expected back as data_ultimaalteracao (2024-03-05) on save, and as the replacement date in
    // dataLancamento.
    sessao().DataDigitacao = QDate(2024, 3, 5);
    msg_.limpa();
    // Scripted answers are cleared so none left by one slot is used in the next.
    msg_.respostas.clear();
}

std::unique_ptr<TFempresa> TstEmpresa::abre(const QString& codigo) {
    auto f = std::make_unique<TFempresa>();
    f->CodigoEmpresa = codigo;
    f->resize(1000, 700);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("janela não ativa");
    return f;
}

QString TstEmpresa::umValor(const QString& sql, const ParametrosSQL& p) {
    const QList<Registro> l = base_->linhas(sql, p);
    if (l.isEmpty() || l.first().campos().isEmpty())
        return {};
    return db::textoDe(l.first().campos().first().valor).trimmed();
}

// Walks the keyboard flow. F3 starts a new company with focus on FANTASIA. F4 without a CNPJ is
// refused and moves focus to CNPJ, then F4 with one saves and shows the new code in DBEdit1. F6
// deletes the company and returns to the search page. Each save and delete adds an audit row.
void TstEmpresa::gravaEExcluiComAuditoria() {
    auto f = abre();
    // Only initTestCase's three rows exist, since this is the first slot declared and Qt runs
    // slots in declaration order.
    QCOMPARE(f->Tlista.count(), 3);
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), campo(*f, "FANTASIA"));
    QTest::keyClicks(campo(*f, "FANTASIA"), "NOVA");
    QTest::keyClick(campo(*f, "FANTASIA"), Qt::Key_F4);
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario("CNPJ e um campo obrigatório")});
    QCOMPARE(QApplication::focusWidget(), campo(*f, "CNPJ"));
    msg_.limpa();
    QTest::keyClicks(campo(*f, "CNPJ"), "12.345.678/0001-90");
    QTest::keyClick(campo(*f, "CNPJ"), Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    const QString codigo = f->DBEdit1->text();
    QVERIFY(!codigo.isEmpty());
    QCOMPARE(umValor("select fantasia || cnpj from empresa where codempresa = :c", {{"c", codigo}}),
             QString("NOVA12.345.678/0001-90"));
    QCOMPARE(umValor("select cast(data_ultimaalteracao as date) from empresa where codempresa = :c", {{"c", codigo}}),
             QString("2024-03-05"));
    // The latest audit row is taken by codauditoria compared as a number, so that "10" sorts after
    // "9".
    QCOMPARE(umValor("select operacao || tabela from auditoria order by cast(codauditoria as bigint) desc rows 1"),
             QString("INCLUSAOEMPRESA"));

    QTest::keyClick(campo(*f, "CNPJ"), Qt::Key_F6);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(umValor("select count(*) from empresa where codempresa = :c", {{"c", codigo}}), QString("0"));
    QCOMPARE(umValor("select operacao || tabela from auditoria order by cast(codauditoria as bigint) desc rows 1"),
             QString("EXCLUSAOEMPRESA"));
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
}

// Company 3 is refused because of its posting, and company 1 because it is the session's. Neither
// leaves an audit row. Called directly, the service throws for company 1 but returns
// TemLancamentos for company 3.
void TstEmpresa::exclusaoRecusada() {
    auto f = abre();
    const int auditorias = umValor("select count(*) from auditoria").toInt();
    // A company with postings.
    f->consulta("3");
    QTest::keyClick(f->epesquisa, Qt::Key_F4);
    QCOMPARE(f->DBEdit1->text(), QString("3"));
    QTest::keyClick(campo(*f, "FANTASIA"), Qt::Key_F6);
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario(
                                         "Atenção este registro não pode ser excluido, verifique lancamentos no financeiro do mesmo")});
    QCOMPARE(umValor("select count(*) from empresa where codempresa = '3'"), QString("1"));
    // The session's own company.
    msg_.limpa();
    // F7 leaves company 3 so that company 1 can be looked up and opened.
    QTest::keyClick(campo(*f, "FANTASIA"), Qt::Key_F7);
    f->consulta("1");
    QTest::keyClick(f->epesquisa, Qt::Key_F4);
    QCOMPARE(f->DBEdit1->text(), QString("1"));
    QTest::keyClick(campo(*f, "FANTASIA"), Qt::Key_F6);
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario("A empresa em uso não pode ser excluída")});
    QCOMPARE(umValor("select count(*) from empresa where codempresa = '1'"), QString("1"));
    QCOMPARE(umValor("select count(*) from auditoria").toInt(), auditorias);
    ServicoEmpresas s(*dm_, sessao());
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.apaga(s.carrega("1")));
    QCOMPARE(s.apaga(s.carrega("3")), ServicoCadastro::Exclusao::TemLancamentos);
}

// Code 7 has no row, so the form starts including it on the register page with the code filled in.
// A successful save hides the form with Tag 1.
void TstEmpresa::codigoPassadoSemLinha() {
    auto f = abre("7");
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
    QCOMPARE(f->DBEdit1->text(), QString("7"));
    QTest::keyClicks(campo(*f, "FANTASIA"), "SETE");
    Digita(campo(*f, "CNPJ"), "77");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(f->Tag, 1);
    QVERIFY(!f->isVisible());
    QCOMPARE(umValor("select fantasia from empresa where codempresa = '7'"), QString("SETE"));
}

// Company 8 exists without a CNPJ. Opened by code, the form edits it with the list holding that
// row alone. A save is refused until a CNPJ is given, and F5 cancels, hiding the form with Tag 0.
void TstEmpresa::codigoPassadoComLinhaFechaAoGravar() {
    base_->executa("insert into empresa (codempresa, fantasia) values ('8', 'SEM CNPJ')");
    {
        auto f = abre("8");
        QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
        QCOMPARE(f->Tlista.count(), 1);
        QTest::keyClick(campo(*f, "FANTASIA"), Qt::Key_F4);
        QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario("CNPJ e um campo obrigatório")});
        QVERIFY(f->isVisible());
        // Cancelling closes with Tag 0.
        QTest::keyClick(campo(*f, "CNPJ"), Qt::Key_F5);
        QCOMPARE(f->Tag, 0);
        QVERIFY(!f->isVisible());
    }
    // Through the modal entry the start-up uses.
    QTimer espera;
    espera.setInterval(20);
    // Polls every 20 ms until AbreEmpresa's modal shows its TFempresa, then stops itself so the
    // input is typed once.
    connect(&espera, &QTimer::timeout, this, [this, &espera] {
        QWidget* modal = QApplication::activeModalWidget();
        TFempresa* f = modal ? modal->findChild<TFempresa*>() : nullptr;
        if (!f || !f->isVisible())
            return;
        espera.stop();
        Digita(campo(*f, "CNPJ"), "88");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        if (modal->isVisible()) // the save failed: leave anyway so the test ends
            modal->close();
    });
    espera.start();
    // AbreEmpresa returns only when the modal closes, so the timer above fills the CNPJ and saves.
    QVERIFY(AbreEmpresa("8"));
    QCOMPARE(umValor("select cnpj from empresa where codempresa = '8'"), QString("88"));
}

// Empty and blank entries count as missing. An entry of only zeros or punctuation gets the
// separate "CNPJ não informado" refusal.
void TstEmpresa::cnpjSemNumeroRecusado_data() {
    QTest::addColumn<QString>("cnpj");
    QTest::addColumn<QString>("mensagem");
    QTest::newRow("vazio") << "" << "CNPJ e um campo obrigatório";
    QTest::newRow("brancos") << "   " << "CNPJ e um campo obrigatório";
    QTest::newRow("zeros com pontuação") << "00.000.000/0000-00" << "CNPJ não informado";
    QTest::newRow("onze zeros") << "00000000000" << "CNPJ não informado";
    QTest::newRow("só pontuação") << "../-" << "CNPJ não informado";
}

// What the start-up refuses as no CNPJ is refused before anything is saved, and the register opened
// by the start-up stays open for a real one.
void TstEmpresa::cnpjSemNumeroRecusado() {
    QFETCH(QString, cnpj);
    QFETCH(QString, mensagem);
    // The shared database keeps the company 9 saved by the previous data row, so each row starts
    // without it.
    base_->executa("delete from empresa where codempresa = '9'");
    const QString auditorias = umValor("select count(*) from auditoria");
    auto f = abre("9");
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QTest::keyClicks(QApplication::focusWidget(), "NOVE");
    // Two Tabs take the focus from FANTASIA to CNPJ, as the next check confirms.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), campo(*f, "CNPJ"));
    QTest::keyClicks(QApplication::focusWidget(), cnpj);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario(mensagem)});
    QCOMPARE(msg_.ultimo().titulo, QString("Atenção"));
    QCOMPARE(QApplication::focusWidget(), campo(*f, "CNPJ"));
    QVERIFY(f->isVisible());
    QCOMPARE(f->Tag, 0);
    QCOMPARE(umValor("select count(*) from empresa where codempresa = '9'"), QString("0"));
    QCOMPARE(umValor("select count(*) from auditoria"), auditorias);

    msg_.limpa();
    // Ctrl+A selects the refused text so the valid CNPJ replaces it. That CNPJ is mostly zeros but
    // has other digits, so it is accepted.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), "00.000.000/0001-91");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(f->Tag, 1);
    QCOMPARE(umValor("select cnpj from empresa where codempresa = '9'"), QString("00.000.000/0001-91"));
}

// The search matches either fantasia or razao regardless of case. "ouro" matches company 1's razao
// and company 2's fantasia, and "fino" matches razao only. Results come back in the list's order.
void TstEmpresa::pesquisaEmQualquerNome_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QStringList>("codigos");
    QTest::newRow("ouro em ambos") << "ouro" << QStringList{"1", "2"};
    QTest::newRow("razão") << "fino" << QStringList{"1"};
    QTest::newRow("fantasia") << "PRETO" << QStringList{"2"};
    QTest::newRow("nenhum") << "xyz" << QStringList{};
}

void TstEmpresa::pesquisaEmQualquerNome() {
    QFETCH(QString, texto);
    QFETCH(QStringList, codigos);
    auto f = abre();
    QTest::keyClicks(f->epesquisa, texto);
    QStringList achados;
    for (int i = 0; i < f->Tlista.count(); ++i)
        achados << db::textoDe(f->Tlista.valor(i, "CODEMPRESA"));
    QCOMPARE(achados, codigos);
}

void TstEmpresa::popupDaPesquisaEFocoNosItens() {
    auto f = abre();
    QVERIFY(f->Tlista.count() > 0);
    // A mouse context-menu event on the grid's viewport opens the search popup, whose four items
    // are checked by text.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), f->Grid->viewport()->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(f->Grid->viewport(), &e);
    QTRY_VERIFY(f->Popup_pesq->isVisible());
    QStringList textos;
    for (QAction* a : f->Popup_pesq->actions())
        textos << a->text();
    QCOMPARE(textos, (QStringList{"F3 - Incluir", "F4 - Alterar", "F5 - Foco nos itens", "F7 - Sair"}));
    f->Popup_pesq->hide();
    // F5 moves from the search box to the list; its popup item does the same.
    f->epesquisa->setFocus();
    QTest::keyClick(f->epesquisa, Qt::Key_F5);
    QCOMPARE(QApplication::focusWidget(), f->Grid);
    f->epesquisa->setFocus();
    // Item 2 is "F5 - Foco nos itens", and it moves focus to the grid just as the key does.
    f->Popup_pesq->actions().at(2)->trigger();
    QCOMPARE(QApplication::focusWidget(), f->Grid);
    // With no rows the focus stays in the search box and the item is off.
    f->epesquisa->setFocus();
    QTest::keyClicks(f->epesquisa, "xyz");
    QCOMPARE(f->Tlista.count(), 0);
    QTest::keyClick(f->epesquisa, Qt::Key_F5);
    QCOMPARE(QApplication::focusWidget(), f->epesquisa);
    // With the list empty, the same event sent to the search page leaves the focus item disabled.
    QApplication::sendEvent(f->tab_pesq, &e);
    QVERIFY(!f->Popup_pesq->actions().at(2)->isEnabled());
    f->Popup_pesq->hide();
    f->Popup_pesq->actions().at(1)->trigger(); // "Alterar" with no row: stays on the search page
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    f->epesquisa->clear();
    // Once the search is cleared the rows return, and "Alterar" opens the register page.
    f->Popup_pesq->actions().at(1)->trigger();
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
}

// A JPEG written to a temporary directory is read back as raw bytes. After the save the LOGO blob
// must equal those bytes exactly. On reopening, the image is shown and logo() returns the same
// bytes. BitBtn3Click clears the image, and saving then stores null.
void TstEmpresa::logoIdaEVolta() {
    QTemporaryDir dir;
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::darkYellow);
    const QString arquivo = dir.filePath("logo.jpg");
    QVERIFY(img.save(arquivo, "JPG"));
    QFile fl(arquivo);
    QVERIFY(fl.open(QIODevice::ReadOnly));
    const QByteArray bytes = fl.readAll();

    auto f = abre();
    f->consulta("2");
    QTest::keyClick(f->epesquisa, Qt::Key_F4);
    // The queued path is the file the scripted messages supply when BitBtn2Click asks for one.
    msg_.arquivos.enqueue(arquivo);
    f->BitBtn2Click();
    // Loading a logo puts the form into edit mode, so F4 saves it.
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    QVERIFY(!f->foto->pixmap().isNull());
    QTest::keyClick(campo(*f, "FANTASIA"), Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    const QList<Registro> l = base_->linhas("select logo from empresa where codempresa = '2'");
    QCOMPARE(l.first().blob("LOGO"), bytes);

    // Shown again when the row is opened anew.
    auto g = abre();
    g->consulta("2");
    QTest::keyClick(g->epesquisa, Qt::Key_F4);
    QVERIFY(!g->foto->pixmap().isNull());
    QCOMPARE(*g->logo(), bytes);
    g->BitBtn3Click();
    QVERIFY(g->foto->pixmap().isNull());
    QTest::keyClick(campo(*g, "FANTASIA"), Qt::Key_F4);
    QCOMPARE(umValor("select count(*) from empresa where codempresa = '2' and logo is null"), QString("1"));
}

// "31022024" is not a valid date, so Return replaces it with DataDigitacao (2024-03-05) and moves
// focus to bGravar. Escape from the button returns to the date, and Escape there closes without
// saving, leaving DataLancamento unchanged. In the second block the valid date 2024-02-28 is saved
// by Return on bGravar.
void TstEmpresa::dataLancamento() {
    sessao().DataLancamento = QDate(2024, 3, 1);
    sessao().DataDigitacao = QDate(2024, 3, 5);
    {
        TFdatalanc d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.datalancamento);
        QCOMPARE(d.datalancamento->data(), QDate(2024, 3, 1));
        // The box opens with its date selected: what is typed replaces it.
        QTest::keyClicks(QApplication::focusWidget(), "31022024");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.bGravar);
        QCOMPARE(d.datalancamento->data(), QDate(2024, 3, 5)); // the server date
        QTest::keyClick(d.bGravar, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), d.datalancamento);
        QTest::keyClick(d.datalancamento, Qt::Key_Escape);
        QVERIFY(!d.isVisible());
        QCOMPARE(sessao().DataLancamento, QDate(2024, 3, 1));
    }
    {
        TFdatalanc d;
        d.show();
        QVERIFY(QTest::qWaitForWindowActive(&d));
        QCOMPARE(QApplication::focusWidget(), d.datalancamento);
        QTest::keyClicks(QApplication::focusWidget(), "28022024");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.bGravar);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(!d.isVisible());
        QCOMPARE(sessao().DataLancamento, QDate(2024, 2, 28));
    }
}

// A company edited here while another workstation changed it: the save is refused, the other
// change stands and is shown; read again, the edit saves (a logo on the row compares too).
void TstEmpresa::alteracaoEmOutraEstacaoRecusada() {
    // Gives row 3 a logo, so the check for a change made elsewhere also compares a blob.
    base_->executa("update empresa set logo = cast('logo' as blob sub_type binary) where codempresa = '3'");
    auto f = abre();
    f->consulta("3");
    QTest::keyClick(f->epesquisa, Qt::Key_F4);
    // Changed after the form loaded row 3, standing in for another workstation.
    base_->executa("update empresa set razao = 'OUTRA ESTACAO SA' where codempresa = '3'");
    const int auditorias = umValor("select count(*) from auditoria").toInt();
    campo(*f, "FANTASIA")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), " 3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario(RegistroAlteradoEmOutraEstacao("3").message())});
    QCOMPARE(umValor("select fantasia || '|' || razao from empresa where codempresa = '3'"),
             QString("LOJA TRES|OUTRA ESTACAO SA"));
    QCOMPARE(umValor("select count(*) from auditoria").toInt(), auditorias);
    // The refusal reloads the row, so the form shows the other workstation's razao, and the next
    // F4 saves.
    QCOMPARE(campo(*f, "RAZAO")->text(), QString("OUTRA ESTACAO SA"));

    msg_.limpa();
    campo(*f, "FANTASIA")->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);
    QTest::keyClicks(QApplication::focusWidget(), " 3");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(umValor("select fantasia || '|' || razao from empresa where codempresa = '3'"),
             QString("LOJA TRES 3|OUTRA ESTACAO SA"));
    // Restores row 3 because later slots share this database.
    base_->executa("update empresa set fantasia = 'LOJA TRES', razao = 'TRES SA', logo = null where codempresa = '3'");
}

QTEST_MAIN(TstEmpresa)
#include "tst_empresa.moc"
