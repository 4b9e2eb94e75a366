// The gold cash book: its rows and opening balance on a real database (outside-the-cash postings
// only in the opening, the safe, ticket, closing and remittance accounts never, the gross-weight
// prefix bound as text), the screen by keys (search, marks, deletion and its refusal, the assay
// check through the screen registry) and the statement for a user and for "ADMIN".

#include "accounts/caixaouro.h"
#include "accounts/upesqcaixaouro.h"
#include "core/abretela.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/urelatorio.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Parses a decimal written with a dot, as every fixture string here is, so "12.50" becomes the
// same value the rows and balances are compared against.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Replaces the report output while it lives. Each preview adds one to previews and keeps the text
// of every rendered page, and each trip to the layout editor adds one to edicoes. The destructor
// puts back the output installed before, so one test's hooks never reach the next.
struct SaidaFalsa {
    int previews = 0;
    int edicoes = 0;
    QStringList textos;
    SaidaRelatorio anterior;
    SaidaFalsa() {
        anterior = InstalaSaidaRelatorio({[this](const RenderedDocument& d) {
                                              ++previews;
                                              for (const RenderedPage& p : d.pages)
                                                  textos << p.texts();
                                          },
                                          [this](Report&, const QString&) { ++edicoes; }});
    }
    // Because the restore runs in the destructor, the earlier output comes back even when a failed
    // QCOMPARE returns early from the test.
    ~SaidaFalsa() { InstalaSaidaRelatorio(anterior); }
};

} // namespace

// Each slot gets a fresh database and session from init() and loses them in cleanup(), so every
// test starts from the same fixture postings and a deletion in one test never shows in another.
class TstPesqCaixaOuro : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void selecao_data();
    void selecao();
    void pesquisaPorTeclasEMarcas();
    void apagar();
    void apagarFicaNoVizinho();
    void conferenciaAnalise();
    void extrato_data();
    void extrato();

private:
    // Inserts one gold posting of company 1 by user 5, with money value and assay zero. As the
    // balances below show, t1 "C" adds and "D" subtracts, and t4 "N" keeps the posting outside the
    // cash.
    void lanca(const QString& id, const QString& data, const QString& codigo, const QString& t1, const QString& t4,
               const char* bruto, const char* fino, const QString& estornado = "N");
    // Runs the gold search without the screen, excluding the remittance list '77' and accounts 60,
    // 50 and 40. Each row comes back as "id=running fine subtotal", and the totals come back
    // through t when it is given.
    QStringList ids(const FiltroCaixaOuro& f, TotaisExtrato* t = nullptr);
    // Reads column "N" of the first row, so every query passed here must alias its count as n.
    int conta(const QString& sql) { return base_->linhas(sql).value(0).inteiro(QStringLiteral("N")); }
    std::unique_ptr<TFpesqcaixaouro> abre();

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // The scripted messages record each dialog instead of showing it, and the installed guard
    // routes the page's messages to them until cleanup() resets it.
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    QTemporaryDir pasta_;
};

void TstPesqCaixaOuro::init() {
    base_ = std::make_unique<TestDatabase>();
    // Makes account 30 the transit account. Posting 10 is on it, which is why conferenciaAnalise
    // can open the assay check on that row.
    base_->executa("insert into parametros (codempresa, conta_transito) values ('1', '30')");
    for (const char* p : {"20", "30", "40", "50", "60", "77"})
        base_->executa(QStringLiteral("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                                      " values ('1', '%1', 'O', 'CONTA %1', '2')")
                           .arg(QLatin1String(p)));
    // With the period from the 10th to the 11th, postings 1, 2 and 3 make the opening and postings
    // 4, 5 and 10 the rows. Postings 6 to 9 sit on the safe, ticket, closing and remittance
    // accounts set in the session, and 11 is a closing posting before the start, so none of them
    // may count.
    lanca("1", "2024-03-01", "20", "C", "C", "100.00", "80.00");
    lanca("2", "2024-03-05", "20", "C", "N", "10.00", "7.00"); // outside the cash: opening only
    lanca("3", "2024-03-09", "20", "D", "C", "20.00", "15.00");
    lanca("4", "2024-03-10", "20", "C", "C", "12.50", "9.00");   // on the start date
    lanca("5", "2024-03-10", "20", "C", "C", "125.00", "90.00");
    lanca("6", "2024-03-10", "40", "C", "C", "1.00", "1.00");    // safe
    lanca("7", "2024-03-10", "50", "C", "C", "1.00", "1.00");    // ticket
    lanca("8", "2024-03-10", "60", "C", "C", "1.00", "1.00");    // closing
    lanca("9", "2024-03-10", "77", "C", "C", "1.00", "1.00");    // remittance list
    // Although reversed ("S"), it is still listed and still subtracted: selecao expects 10=168.50,
    // that is 171 - 2.50.
    lanca("10", "2024-03-11", "30", "D", "C", "3.00", "2.50", "S"); // analysis transit, reversed
    lanca("11", "2024-03-09", "60", "C", "N", "1.00", "1.00");   // closing, before the start
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.NomeUsuario = "MARIA";
    // The remittance accounts are given quoted, as a list, while safe, ticket and closing are
    // single codes.
    s.ContaRemessaOuro = "'77'";
    s.ContaCofre = "40";
    s.ContaTicket = "50";
    s.ContaFechamento = "60";
    s.PastaSistema = pasta_.path() + "/";
    s.ArquivoIniUsuario = "Temp/MARIA.ini";
    s.UsuarioWindows = "teste";
    // The statement reads the shipped layouts from the source tree named by TARVO_SOURCE_DIR.
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.DataDigitacao = QDate(2024, 3, 10);
    s.DataLancamento = QDate(2024, 3, 10);
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    QDir().mkpath(pasta_.path() + "/Temp");
    // The screen takes its period from the user ini, so it opens on 10 to 11 March.
    GravaIniData("PesqCaixaOuro", s.ArquivoIniUsuario, "dtinicio", QDate(2024, 3, 10));
    GravaIniData("PesqCaixaOuro", s.ArquivoIniUsuario, "dtfinal", QDate(2024, 3, 11));
}

void TstPesqCaixaOuro::cleanup() {
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    // Removing the ini stops dates saved by one test from seeding the next.
    QFile::remove(pasta_.path() + "/Temp/MARIA.ini");
    // Clears the assay-check opener. The one registered in conferenciaAnalise captures a local map
    // by reference, which would dangle in later tests.
    RegistraAbreTela(TelaConferenciaAnalize, {});
    sessao().limpa();
}

void TstPesqCaixaOuro::lanca(const QString& id, const QString& data, const QString& codigo, const QString& t1,
                             const QString& t4, const char* bruto, const char* fino, const QString& estornado) {
    // Each posting commits on its own, so the TDM connections and any screen opened afterwards see
    // it, as in apagarFicaNoVizinho.
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, teor, estornado, historico, codusuario) values ('1', :i, :d, :c, :t1, 'O', 'O', :t4, 0,"
                   " :f, :b, 0, :es, :h, '5')");
    q.bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo).bind("t1", t1).bind("t4", t4);
    q.bind("f", D(fino)).bind("b", D(bruto)).bind("es", estornado).bind("h", "OURO " + id);
    q.execute();
    t.commit();
}

QStringList TstPesqCaixaOuro::ids(const FiltroCaixaOuro& f, TotaisExtrato* t) {
    ParametrosCaixaOuro p;
    p.codEmpresa = "1";
    p.contasExcluidas = CaixaOuro::ContasExcluidas("'77'", "60", "50", "40");
    MemDataSet ds;
    const TotaisExtrato r = CaixaOuro::Busca(dm_->trans(), ds, p, f);
    if (t)
        *t = r;
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << db::textoDe(ds.valor(i, "IDCONTA")) + "=" + std::get<Decimal>(ds.valor(i, "SUBTOTALGERALF")).toString();
    return l;
}

void TstPesqCaixaOuro::selecao_data() {
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QString>("bruto");
    QTest::addColumn<QStringList>("esperados");
    QTest::addColumn<QString>("anteriorFino");
    QTest::addColumn<QString>("anteriorBruto");
    QTest::addColumn<QString>("debitosFino");
    const QDate d10(2024, 3, 10);
    // Opening: 80 + 7 (outside the cash) - 15; the closing account's posting never counts.
    QTest::newRow("periodo") << d10 << "" << QStringList{"4=81.00", "5=171.00", "10=168.50"} << "72.00" << "90.00"
                             << "2.50";
    // "12.5" is matched against the start of the gross weight's text: it begins "12.50" (posting
    // 4) but not "125.00" (posting 5). The opening is unchanged, and no debit passes the filter,
    // so debits are 0.00.
    QTest::newRow("bruto 12,5") << d10 << "12.5" << QStringList{"4=81.00"} << "72.00" << "90.00" << "0.00";
    // With no start date nothing goes into the opening and every cash posting is a row: 80, then
    // 80 - 15 = 65, + 9 = 74, + 90 = 164, - 2.50 = 161.50. Posting 2 is outside the cash and so
    // absent, and debits are 15 + 2.50.
    QTest::newRow("sem inicio") << QDate() << ""
                                << QStringList{"1=80.00", "3=65.00", "4=74.00", "5=164.00", "10=161.50"} << "0.00"
                                << "0.00" << "17.50";
}

void TstPesqCaixaOuro::selecao() {
    QFETCH(QDate, inicio);
    QFETCH(QString, bruto);
    QFETCH(QStringList, esperados);
    QFETCH(QString, anteriorFino);
    QFETCH(QString, anteriorBruto);
    QFETCH(QString, debitosFino);
    FiltroCaixaOuro f;
    f.inicio = inicio;
    f.fim = QDate(2024, 3, 11);
    if (!bruto.isEmpty())
        f.bruto = Decimal::fromString(bruto);
    TotaisExtrato t;
    QCOMPARE(ids(f, &t), esperados);
    QCOMPARE(t.anterior.fino, Decimal::fromString(anteriorFino));
    QCOMPARE(t.anterior.bruto, Decimal::fromString(anteriorBruto));
    QCOMPARE(t.debitos.fino, Decimal::fromString(debitosFino));
}

std::unique_ptr<TFpesqcaixaouro> TstPesqCaixaOuro::abre() {
    auto t = std::make_unique<TFpesqcaixaouro>();
    // The unique_ptr owns the window. With delete-on-close left on, the Esc that closes it in
    // pesquisaPorTeclasEMarcas would delete it under the pointer.
    t->setAttribute(Qt::WA_DeleteOnClose, false);
    t->resize(1200, 700);
    t->show();
    t->activateWindow();
    // The key clicks and focus checks need an active window. A failure here only warns, and the
    // focus comparisons then fail on their own.
    if (!QTest::qWaitForWindowActive(t.get()))
        qWarning("window not active");
    return t;
}

void TstPesqCaixaOuro::pesquisaPorTeclasEMarcas() {
    auto t = abre();
    QCOMPARE(t->sqlconta.count(), 0); // no search when shown
    QCOMPARE(t->dtinicio->data(), QDate(2024, 3, 10));
    // Enter moves on; on "Pesquisar" it searches.
    QCOMPARE(QApplication::focusWidget(), t->dtinicio);
    QTest::keyClick(t->dtinicio, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), t->dtfinal);
    t->bPesquisar->setFocus();
    QTest::keyClick(t->bPesquisar, Qt::Key_Return);
    // Rows 4, 5 and 10, as in selecao's "periodo".
    QCOMPARE(t->sqlconta.count(), 3);
    // The search leaves the first row current: the actions on the selected posting work at once.
    QCOMPARE(t->DBGrid1->linhaAtual(), 0);
    QCOMPARE(t->DBGrid1->selectionModel()->selectedRows().size(), 1);
    // These are the "periodo" totals, 168.50 closing and 72.00 fine opening, shown with comma
    // decimals and a "KG" prefix.
    QCOMPARE(t->eSaldoF->text(), QString("KG 168,50"));
    QCOMPARE(t->eSaldoAnteriorF->text(), QString("KG 72,00"));
    // Esc on "Pesquisar" goes to "Fino".
    QTest::keyClick(t->bPesquisar, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), t->eFIno);
    // Enter on "Conf. Análize" runs it like a click.
    t->bConfAnalize->setFocus();
    msg_->limpa();
    QTest::keyClick(t->bConfAnalize, Qt::Key_Return);
    // Row 0 is posting 4 on account 20, not the transit account, so the check refuses with exactly
    // one message.
    QCOMPARE(msg_->registros.size(), 1);
    QVERIFY(msg_->ultimo().texto.contains("Este lançamento não é uma transferência para análize"));
    // Space marks the row and paints it.
    t->DBGrid1->setFocus();
    t->DBGrid1->defineLinhaAtual(1);
    QTest::keyClick(t->DBGrid1, Qt::Key_Space);
    QVERIFY(t->sqlconta.marcada(1));
    QCOMPARE(t->DBGrid1->model()->data(t->DBGrid1->model()->index(1, 2), Qt::BackgroundRole).value<QColor>(),
             QColor(0x00, 0xE1, 0x05));
    // The marks survive a new search.
    t->BuscaConta();
    QVERIFY(t->sqlconta.marcada(1));
    t->PopupMenu1->findChild<QAction*>("MarcarTodos")->trigger();
    QCOMPARE(t->sqlconta.marcadas(), 3);
    t->PopupMenu1->findChild<QAction*>("DesmarcarTodos")->trigger();
    QCOMPARE(t->sqlconta.marcadas(), 0);
    // Esc on the start date closes the page.
    t->dtinicio->setFocus();
    QTest::keyClick(t->dtinicio, Qt::Key_Escape);
    // The window is only hidden, not deleted, because abre() turned off delete-on-close.
    QVERIFY(!t->isVisible());
}

void TstPesqCaixaOuro::apagar() {
    auto t = abre();
    t->BuscaConta();
    // The row order is 4, 5, 10.
    t->DBGrid1->defineLinhaAtual(2); // posting 10, reversed
    msg_->limpa();
    t->PopupMenu1->findChild<QAction*>("Apagar")->trigger();
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\nUsuário sem permissão para deleção");
    QCOMPARE(msg_->ultimo().titulo, QString("Acesso Negado"));
    // The refusal comes before anything is touched: posting 10 is still there.
    QCOMPARE(conta("select count(*) as n from conta where idconta = '10'"), 1);
    // A reversed posting is never deleted without its reversing row: the balance would count a
    // reversal of nothing.
    sessao().LibDelecaoLancConta = true;
    msg_->limpa();
    t->PopupMenu1->findChild<QAction*>("Apagar")->trigger();
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\nLançamento já estornado");
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
    QCOMPARE(conta("select count(*) as n from conta where idconta = '10'"), 1);
    QCOMPARE(conta("select count(*) as n from conta_apagados"), 0);
    QCOMPARE(t->sqlconta.count(), 3);

    // A posting that was never reversed goes at once, without a question.
    t->DBGrid1->defineLinhaAtual(1); // posting 5
    msg_->limpa();
    t->PopupMenu1->findChild<QAction*>("Apagar")->trigger();
    QCOMPARE(msg_->registros.size(), 0);
    QCOMPARE(conta("select count(*) as n from conta where idconta = '5'"), 0);
    QCOMPARE(t->sqlconta.count(), 2);
    // After posting 5 is deleted the fine balance is 72 + 9 - 2.50 = 78.50.
    QCOMPARE(t->eSaldoF->text(), QString("KG 78,50"));
}

void TstPesqCaixaOuro::apagarFicaNoVizinho() {
    // Dated the 11th on transit account 30 and marked "E", so it is listed after posting 10.
    lanca("12", "2024-03-11", "30", "C", "C", "3.00", "2.50", "E"); // the reversing row of 10
    sessao().LibDelecaoLancConta = true;
    auto t = abre();
    t->BuscaConta();
    QCOMPARE(t->sqlconta.count(), 4); // 4, 5, 10, 12
    const auto apaga = [&] { t->PopupMenu1->findChild<QAction*>("Apagar")->trigger(); };

    // A reversing row is never deleted alone: its reversed posting would stay "S", still counted.
    t->DBGrid1->defineLinhaAtual(3);
    msg_->limpa();
    apaga();
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\nLançamento já estornado");
    QCOMPARE(conta("select count(*) as n from conta where idconta = '12'"), 1);
    QCOMPARE(t->sqlconta.count(), 4);

    // After a deletion the cursor stands on the deleted posting's neighbour.
    t->DBGrid1->defineLinhaAtual(1);
    msg_->limpa();
    apaga();
    QCOMPARE(conta("select count(*) as n from conta where idconta = '5'"), 0);
    QCOMPARE(t->sqlconta.count(), 3);
    // The rows are now 4, 10 and 12, so row 1 holds posting 10, which was the next row.
    QCOMPARE(t->DBGrid1->linhaAtual(), 1);
    QCOMPARE(t->sqlconta.texto(t->DBGrid1->linhaAtual(), "IDCONTA"), QString("10"));

    // With no current row the action does nothing (never the first row).
    t->DBGrid1->defineLinhaAtual(-1);
    msg_->limpa();
    apaga();
    QCOMPARE(msg_->registros.size(), 0);
    QCOMPARE(t->sqlconta.count(), 3);
    // Posting 4, on row 0, is untouched.
    QCOMPARE(conta("select count(*) as n from conta where idconta = '4'"), 1);
}

void TstPesqCaixaOuro::conferenciaAnalise() {
    auto t = abre();
    t->BuscaConta();
    t->DBGrid1->defineLinhaAtual(0); // account 20
    msg_->limpa();
    QTest::mouseClick(t->bConfAnalize, Qt::LeftButton);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\nEste lançamento não é uma transferência para análize\r\n"
                                   "Selecione o um laçamento da conta de análize que ainda não foi conferido");
    QVariantMap recebidos;
    // Stands in for the assay-check screen and keeps the arguments it is opened with. cleanup()
    // clears the registration.
    RegistraAbreTela(TelaConferenciaAnalize, [&](QWidget*, const QVariantMap& a) { recebidos = a; });
    t->DBGrid1->defineLinhaAtual(2); // account 30, the transit account
    t->DBGrid1->setFocus();
    // Enter on the grid runs the same check as the button, and here it passes because posting 10
    // is on transit account 30.
    QTest::keyClick(t->DBGrid1, Qt::Key_Return);
    QCOMPARE(recebidos.value("IDCONTA").toString(), QString("10"));
    QCOMPARE(recebidos.value("CODEMPRESA").toString(), QString("1"));
}

void TstPesqCaixaOuro::extrato_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("fino");
    QTest::addColumn<int>("edicoes");
    QTest::newRow("fino") << "MARIA" << true << 0;
    QTest::newRow("bruto") << "MARIA" << false << 0;
    // "ADMIN" gets the layout editor and no preview after it.
    QTest::newRow("admin") << "ADMIN" << true << 1;
}

void TstPesqCaixaOuro::extrato() {
    QFETCH(QString, usuario);
    QFETCH(bool, fino);
    QFETCH(int, edicoes);
    // Set before the page opens, so Imprimir sees "ADMIN" as the user.
    sessao().NomeUsuario = usuario;
    auto t = abre();
    msg_->limpa();
    SaidaFalsa saida;
    // Nothing has been searched yet, so printing refuses with a message and renders nothing.
    t->Imprimir();
    QCOMPARE(msg_->ultimo().texto, TextoComUsuario("Não existem dados filtrados para impressão"));
    QCOMPARE(saida.previews, 0);
    t->BuscaConta();
    // Index 0 picks the fine statement and index 1 the gross one.
    t->cbModelo->setCurrentIndex(fino ? 0 : 1);
    t->Imprimir();
    QCOMPARE(saida.edicoes, edicoes);
    // Each Imprimir ends in exactly one of the two: a preview for an ordinary user, the editor for
    // "ADMIN".
    QCOMPARE(saida.previews, 1 - edicoes);
    if (edicoes)
        return;
    const QString texto = saida.textos.join('\n');
    QVERIFY2(texto.contains(fino ? "Caixa Diario Fino" : "Caixa Diario Bruto"), qPrintable(texto));
    // Running fine 72 + 9 + 90 - 2,50; gross 90 + 12,50 + 125 - 3.
    if (fino) {
        QVERIFY(texto.contains("81,00"));
        QVERIFY(texto.contains("171,00"));
        QVERIFY(texto.contains("168,50"));
        // The closing fine balance also appears with its "KG" prefix, as on the screen.
        QVERIFY(texto.contains("KG 168,50"));
    } else {
        QVERIFY(texto.contains("102,50"));
        QVERIFY(texto.contains("227,50"));
        QVERIFY(texto.contains("224,50"));
    }
    QVERIFY(texto.contains("10/03/2024 a 11/03/2024"));
}

QTEST_MAIN(TstPesqCaixaOuro)
#include "tst_pesqcaixaouro.moc"
