// The money cash book: its row selection and opening balance on a real database, the screen driven
// offscreen by keys (empty start date, an empty period, the title cycle, the row actions and their
// refusals, a reversal made meanwhile on a second connection), and the cash statement read back
// from its PDF.

#include "accounts/acoeslancamento.h"
#include "accounts/caixadinheiro.h"
#include "accounts/paginasconta.h"
#include "accounts/uFextratocaixa.h"
#include "accounts/ulancclientes.h"
#include "accounts/upesqconta.h"
#include "core/buscapessoa.h"
#include "core/inifile.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/uwappapi.h"
#include "support/fakebotservice.h"
#include "support/scriptedmensagens.h"
#include "whatsapp/enviorelatoriowhatsapp.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Extracts the PDF's text with the pdftotext tool, keeping the column layout and writing to
// standard output. The tool must be on the PATH. If it is missing, or runs past 30 seconds, the
// string comes back empty or partial and the text checks fail.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// As with the gold book, init() and cleanup() give each slot fresh postings and a fresh session.
class TstPesqConta : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void selecao_data();
    void selecao();
    void ordemDeColunasSemExpressao_data();
    void ordemDeColunasSemExpressao();
    void dataVaziaAvisa();
    void periodoVazioUmaLinha();
    void cicloDeTitulos();
    void acoesRecusadas_data();
    void acoesRecusadas();
    void apagaEEstornaRecarregam();
    void estornoConcorrente();
    void recusaFicaNaLinha_data();
    void recusaFicaNaLinha();
    void extratoEmOrdemDeId();
    void localizar();
    void whatsAppFalhaMostraErro();
    void lancamentoAtualizaPagina();

private:
    // Inserts a money posting with gross weight zero. An invalid t4 is bound as null and "" as an
    // empty string, so the fixture can tell the two apart. fino defaults to zero and estornado to
    // "N".
    void lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo, const QString& t1,
               const QString& t2, const QString& t3, const QVariant& t4, const char* valor, const char* fino = "0",
               const QString& estornado = "N");
    // Runs the money search over ini to fim and returns the ids in row order, with the opening row
    // as "0".
    QStringList ids(const ParametrosCaixaDinheiro& p, const QDate& ini, const QDate& fim, TotaisExtrato* t = nullptr);
    // Reads column "N" of the first row, so the queries alias their count as n.
    int conta(const QString& sql);
    std::unique_ptr<TFpesqConta> abre();

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    QTemporaryDir pasta_;
};

void TstPesqConta::init() {
    base_ = std::make_unique<TestDatabase>();
    // Gold stays hidden on the page, and 77 is the remittance account.
    base_->executa("insert into parametros (codempresa, mostraouro_caixa_dh, conta_remesssa_ouro)"
                   " values ('1', 'N', '77')");
    for (const char* p : {"10", "11", "12", "13", "14", "77"})
        base_->executa(QStringLiteral("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                                      " values ('1', '%1', 'C', 'CLIENTE %1', '2')")
                           .arg(QLatin1String(p)));
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('1', '5', 'MARIA')");
    // Company 1 around 2024-03-10.
    lanca("1", "1", "2024-03-01", "10", "C", "R", "C", "C", "1000.00", "1.00");
    lanca("1", "2", "2024-03-05", "10", "D", "R", "C", "C", "30.50", "0.25");
    lanca("1", "3", "2024-03-09", "11", "C", "O", "A", "C", "0", "5.00");      // gold posting
    lanca("1", "4", "2024-03-10", "12", "C", "R", "O", "C", "999.00");          // gold kind
    lanca("1", "5", "2024-03-10", "13", "C", "R", "C", QVariant(), "50.00");    // TIPO4 null
    lanca("1", "6", "2024-03-10", "13", "C", "R", "C", "", "60.00");            // TIPO4 empty
    lanca("1", "7", "2024-03-10", "77", "C", "R", "C", "C", "800.00");          // remittance account
    lanca("1", "8", "2024-03-10", "10", "C", "R", "C", "C", "1234.56");         // on the start date
    lanca("1", "9", "2024-03-11", "14", "D", "R", "F", "C", "200.00");
    lanca("1", "10", "2024-03-11", "10", "C", "O", "C", "C", "0", "2.50");      // gold posting on a money account
    lanca("1", "11", "2024-03-20", "10", "D", "R", "C", "C", "1.00");           // after the end
    lanca("1", "12", "2024-03-11", "14", "D", "R", "G", "C", "5.00");           // kind G
    lanca("1", "13", "2024-03-11", "14", "D", "R", "H", "C", "5.00");           // kind H
    lanca("2", "14", "2024-03-10", "10", "C", "R", "C", "C", "5000.00");        // another company
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.NomeUsuario = "MARIA";
    // Given unquoted here, unlike the gold test's "'77'".
    s.ContaRemessaOuro = "77";
    s.PastaSistema = pasta_.path() + "/";
    s.ArquivoIniUsuario = "Temp/MARIA.ini";
    s.UsuarioWindows = "teste";
    s.PastaPDF = pasta_.path() + "/PDF";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.DataLancamento = QDate(2024, 3, 10);
    // The page searches its typing date on opening, which is why periodoVazioUmaLinha moves it to
    // the 15th.
    s.DataDigitacao = QDate(2024, 3, 10);
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
}

void TstPesqConta::cleanup() {
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    QFile::remove(pasta_.path() + "/Temp/MARIA.ini");
    sessao().limpa();
}

void TstPesqConta::lanca(const QString& emp, const QString& id, const QString& data, const QString& codigo,
                         const QString& t1, const QString& t2, const QString& t3, const QVariant& t4,
                         const char* valor, const char* fino, const QString& estornado) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, estornado, historico, codusuario) values (:e, :i, :d, :c, :t1, :t2, :t3, :t4, :v, :f, 0,"
                   " :es, :h, '5')");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("t3", t3);
    // An invalid QVariant is bound as an empty db::Value, the null that posting 5 needs.
    q.bind("t4", t4.isValid() ? db::Value(t4.toString()) : db::Value{});
    q.bind("v", D(valor)).bind("f", D(fino)).bind("es", estornado).bind("h", "LANC " + id);
    q.execute();
    t.commit();
}

int TstPesqConta::conta(const QString& sql) {
    return base_->linhas(sql).value(0).inteiro(QStringLiteral("N"));
}

QStringList TstPesqConta::ids(const ParametrosCaixaDinheiro& p, const QDate& ini, const QDate& fim,
                              TotaisExtrato* t) {
    MemDataSet ds;
    const TotaisExtrato r = CaixaDinheiro::Busca(dm_->trans(), ds, p, ini, fim);
    if (t)
        *t = r;
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << db::textoDe(ds.valor(i, "IDCONTA"));
    return l;
}

void TstPesqConta::selecao_data() {
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<bool>("mostraOuro");
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<QStringList>("esperados");
    QTest::addColumn<QString>("anterior");
    QTest::addColumn<QString>("anteriorFino");
    QTest::addColumn<QString>("saldo");
    const QDate d11(2024, 3, 11);
    // "0" is the opening row; 8 is on the start date; null/empty TIPO4, kinds O, G, H and the
    // remittance account are never listed.
    QTest::newRow("so dinheiro") << "1" << false << "77" << d11 << QStringList{"0", "8", "9"} << "969.50" << "0.75"
                                 << "2004.06";
    // The gold posting 10 is listed but moves no money, and the fine opening gains posting 3's
    // 5.00.
    QTest::newRow("com ouro") << "1" << true << "77" << d11 << QStringList{"0", "8", "9", "10"} << "969.50"
                              << "5.75" << "2004.06";
    // With no end date, posting 11 of the 20th comes in: 2004.06 - 1.00.
    QTest::newRow("sem data final") << "1" << false << "77" << QDate() << QStringList{"0", "8", "9", "11"}
                                    << "969.50" << "0.75" << "2003.06";
    // With no excluded list, the remittance posting 7 becomes a row and adds 800.
    QTest::newRow("sem lista") << "1" << false << "" << d11 << QStringList{"0", "7", "8", "9"} << "969.50" << "0.75"
                               << "2804.06";
    // Text that is not a list of account codes excludes nothing, giving the same rows and balance
    // as no list.
    QTest::newRow("lista maliciosa") << "1" << false << "1') or (1=1" << d11 << QStringList{"0", "7", "8", "9"}
                                     << "969.50" << "0.75" << "2804.06";
    // Company 2 has nothing before the 10th, so its opening is zero and its balance is posting 14
    // alone.
    QTest::newRow("outra empresa") << "2" << false << "77" << d11 << QStringList{"0", "14"} << "0.00" << "0.00"
                                   << "5000.00";
}

void TstPesqConta::selecao() {
    QFETCH(QString, empresa);
    QFETCH(bool, mostraOuro);
    QFETCH(QString, lista);
    QFETCH(QDate, fim);
    QFETCH(QStringList, esperados);
    QFETCH(QString, anterior);
    QFETCH(QString, anteriorFino);
    QFETCH(QString, saldo);
    ParametrosCaixaDinheiro p;
    p.codEmpresa = empresa;
    p.mostraOuro = mostraOuro;
    p.contasExcluidas = CodigosContaLista(lista);
    TotaisExtrato t;
    QCOMPARE(ids(p, QDate(2024, 3, 10), fim, &t), esperados);
    QCOMPARE(t.anterior.valor, Decimal::fromString(anterior));
    QCOMPARE(t.anterior.fino, Decimal::fromString(anteriorFino));
    // The closing balance for "so dinheiro" is 969.50 + 1234.56 - 200 = 2004.06.
    QCOMPARE(t.atual().valor, Decimal::fromString(saldo));
}

void TstPesqConta::ordemDeColunasSemExpressao_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("direcao");
    QTest::addColumn<QStringList>("esperados");
    // In every order the opening row "0" stays first; only postings 8 and 9 move.
    QTest::newRow("credito asc") << "CREDITOR" << "ASC" << QStringList{"0", "9", "8"};
    QTest::newRow("debito desc") << "DEBITOR" << "DESC" << QStringList{"0", "8", "9"};
    // Fields that are not sortable, and a name that is no column at all, leave the default order
    // 8, 9.
    QTest::newRow("origem ignorada") << "ORIGEM_CONTA" << "ASC" << QStringList{"0", "8", "9"};
    QTest::newRow("transferencia ignorada") << "TRANSFERENCIA" << "DESC" << QStringList{"0", "8", "9"};
    // NOME sorts by account name: posting 9's CLIENTE 14 comes after posting 8's CLIENTE 10 in
    // ascending order, so before it in descending.
    QTest::newRow("nome") << "NOME" << "DESC" << QStringList{"0", "9", "8"};
    QTest::newRow("desconhecida") << "X; drop table conta" << "ASC" << QStringList{"0", "8", "9"};
}

void TstPesqConta::ordemDeColunasSemExpressao() {
    QFETCH(QString, campo);
    QFETCH(QString, direcao);
    QFETCH(QStringList, esperados);
    ParametrosCaixaDinheiro p;
    p.codEmpresa = "1";
    p.mostraOuro = false;
    p.contasExcluidas = {"77"};
    MemDataSet ds;
    CaixaDinheiro::Busca(dm_->trans(), ds, p, QDate(2024, 3, 10), QDate(2024, 3, 11), campo, direcao);
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << db::textoDe(ds.valor(i, "IDCONTA"));
    QCOMPARE(l, esperados);
}

std::unique_ptr<TFpesqConta> TstPesqConta::abre() {
    auto t = std::make_unique<TFpesqConta>();
    t->setAttribute(Qt::WA_DeleteOnClose, false);
    t->resize(1200, 700);
    t->show();
    t->activateWindow();
    if (!QTest::qWaitForWindowActive(t.get()))
        qWarning("window not active");
    return t;
}

void TstPesqConta::dataVaziaAvisa() {
    auto t = abre();
    t->datacaixa->setFocus();
    // Select-all followed by Delete empties the field to a null date.
    t->datacaixa->selectAll();
    QTest::keyClick(t->datacaixa, Qt::Key_Delete);
    QVERIFY(t->datacaixa->data().isNull());
    msg_->limpa();
    t->bPesquisar->setFocus();
    QTest::keyClick(t->bPesquisar, Qt::Key_Return);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\nInforme uma data para o caixa.");
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
    // Focus returns to the empty date, ready for a new one.
    QCOMPARE(QApplication::focusWidget(), t->datacaixa);
}

void TstPesqConta::periodoVazioUmaLinha() {
    // Set before abre() because the page searches as it opens.
    sessao().DataDigitacao = QDate(2024, 3, 15); // nothing on that day
    auto t = abre();
    QCOMPARE(t->sqlconta.count(), 1);
    QCOMPARE(t->lblRegistros->text(), QString("Registros 1"));
    QVERIFY(t->lblTempo->text().startsWith("Tempo 00:00:"));
    QCOMPARE(t->eSaldoR->text(), t->eSaldoAnteriorR->text());
    // Everything before the 15th that counts: 969.50 + 1234.56 - 200 = 2004.06. Posting 11 of the
    // 20th is later and so left out.
    QCOMPARE(t->eSaldoAnteriorR->text(), QString("R$ 2.004,06"));
    // The opening row is the one whose history reads this spaced title.
    QCOMPARE(db::textoDe(t->sqlconta.valor(0, "LOOKHISTORICO")), QString("S A L D O   A N T E R I O R"));
}

void TstPesqConta::cicloDeTitulos() {
    auto t = abre();
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    TGradeDados* g = t->Grid;
    // Returns the header colour of a column. The checks below show blue for ascending, red for
    // descending and black for unsorted.
    const auto cor = [&](const char* campo) {
        return g->model()->headerData(g->colunaDoCampo(campo), Qt::Horizontal, Qt::ForegroundRole).value<QColor>();
    };
    const auto lista = [&] {
        QStringList l;
        for (int i = 0; i < t->sqlconta.count(); ++i)
            l << db::textoDe(t->sqlconta.valor(i, "IDCONTA"));
        return l;
    };
    QCOMPARE(lista(), (QStringList{"0", "8", "9"}));
    // The row order is 0, 8, 9.
    g->defineLinhaAtual(2); // posting 9
    const int col = g->colunaDoCampo("DEBITOR");
    // A real mouse click 5 pixels inside the DEBITOR header. The later steps drive the same cycle
    // through clicaTitulo.
    QTest::mouseClick(g->horizontalHeader()->viewport(), Qt::LeftButton, {},
                      QPoint(g->horizontalHeader()->sectionViewportPosition(col) + 5, 5));
    QCOMPARE(g->orderBy(), QString("ASC"));
    QCOMPARE(cor("DEBITOR"), QColor(0, 0, 255));
    QCOMPARE(lista(), (QStringList{"0", "9", "8"}));
    // The current posting is kept across the reorder.
    QCOMPARE(t->idAtual(), QString("9"));
    // The subtotal follows the order shown; the totals do not change.
    QCOMPARE(std::get<Decimal>(t->sqlconta.valor(1, "SUBTOTALR")), D("769.50"));
    QCOMPARE(t->eSaldoR->text(), QString("R$ 2.004,06"));
    g->clicaTitulo(col);
    QCOMPARE(g->orderBy(), QString("DESC"));
    QCOMPARE(cor("DEBITOR"), QColor(255, 0, 0));
    QCOMPARE(lista(), (QStringList{"0", "8", "9"}));
    QCOMPARE(t->idAtual(), QString("9"));
    // Row 1 is posting 8 now: 969.50 + 1234.56 = 2204.06.
    QCOMPARE(std::get<Decimal>(t->sqlconta.valor(1, "SUBTOTALR")), D("2204.06"));
    QCOMPARE(t->eSaldoR->text(), QString("R$ 2.004,06"));
    g->clicaTitulo(col);
    // The third click drops the direction and restores the default order.
    QCOMPARE(g->orderBy(), QString());
    QCOMPARE(cor("DEBITOR"), QColor(0, 0, 0));
    QCOMPARE(lista(), (QStringList{"0", "8", "9"}));
    // The subtotal's title ignores clicks.
    g->clicaTitulo(g->colunaDoCampo("SUBTOTALR"));
    QCOMPARE(g->orderBy(), QString());
    // The sort column is still remembered as DEBITOR even though no direction is set.
    QCOMPARE(g->campoIndex(), QString("DEBITOR"));
}

void TstPesqConta::acoesRecusadas_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("id");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("delete estornado") << "Delete" << "9" << true << "Lançamento já estornado"
                                      << "Impossível continuar.";
    QTest::newRow("apagar sem direito") << "Apagar" << "8" << false << "Usuário sem permissão para deleção"
                                        << "Acesso Negado";
    QTest::newRow("estornar sem direito") << "Estornar" << "8" << false << "Usuário sem permissão para estorno"
                                          << "Acesso Negado";
    QTest::newRow("editar sem direito") << "Editar" << "8" << false
                                        << "Usuário sem permissão para editar lançamento." << "Acesso Negado";
    // The opening row is refused as if it were already reversed.
    QTest::newRow("linha do saldo") << "Estornar" << "0" << true << "Lançamento já estornado"
                                    << "Impossível continuar.";
}

void TstPesqConta::acoesRecusadas() {
    QFETCH(QString, acao);
    QFETCH(QString, id);
    QFETCH(bool, direito);
    QFETCH(QString, texto);
    QFETCH(QString, titulo);
    base_->executa("update conta set estornado = 'S' where idconta = '9'");
    Sessao& s = sessao();
    // One switch sets all three rights. Rows with false test each permission refusal; rows with
    // true get past it to the posting checks.
    s.LibDelecaoLancConta = s.LibEstornoLanc = s.LibEditaLancConta = direito;
    auto t = abre();
    int aberturas = 0;
    // Replaces the dialog opener with a counter, so an edit that wrongly passed the checks would
    // count an opening instead of blocking on a dialog.
    t->abreLancamento = [&](TFpesqConta&, const QString&, const QString&) { ++aberturas; };
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    // The rows are 0, 8, 9, so the id picks row 0, 1 or 2.
    t->Grid->defineLinhaAtual(id == u"0" ? 0 : (id == u"8" ? 1 : 2));
    msg_->limpa();
    if (acao == u"Delete") {
        t->Grid->setFocus();
        QTest::keyClick(t->Grid, Qt::Key_Delete);
    } else {
        t->PopupMenu1->findChild<QAction*>(acao)->trigger();
    }
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\n" + texto);
    QCOMPARE(msg_->ultimo().titulo, titulo);
    QCOMPARE(aberturas, 0);
    // Nothing was deleted or added: there are still 14 postings across both companies, and posting
    // 9 is the only one not "N".
    QCOMPARE(conta("select count(*) as n from conta"), 14);
    QCOMPARE(conta("select count(*) as n from conta where estornado <> 'N'"), 1);
}

void TstPesqConta::apagaEEstornaRecarregam() {
    Sessao& s = sessao();
    s.LibDelecaoLancConta = s.LibEstornoLanc = true;
    auto t = abre();
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    t->Grid->defineLinhaAtual(1); // posting 8
    t->Grid->setFocus();
    QTest::keyClick(t->Grid, Qt::Key_Delete);
    QCOMPARE(conta("select count(*) as n from conta where idconta = '8'"), 0);
    // The deletion moves the posting into conta_apagados rather than just removing it.
    QCOMPARE(conta("select count(*) as n from conta_apagados where idconta = '8'"), 1);
    QCOMPARE(t->sqlconta.count(), 2);
    // The cursor falls on the next posting.
    QCOMPARE(t->idAtual(), QString("9"));
    QCOMPARE(t->lblRegistros->text(), QString("Registros 2"));
    t->PopupMenu1->findChild<QAction*>("Estornar")->trigger();
    QCOMPARE(conta("select count(*) as n from conta where idconta = '9' and estornado = 'S'"), 1);
    // The reversal marks posting 9 "S" and adds one reversing row "E".
    QCOMPARE(conta("select count(*) as n from conta where estornado = 'E'"), 1);
    // The reversing row is listed, dated on the posting date.
    QCOMPARE(t->sqlconta.count(), 3);
    // 969.50 is the opening alone, because posting 8 is gone and posting 9 is offset by its
    // reversing row.
    QCOMPARE(t->eSaldoR->text(), QString("R$ 969,50"));
}

void TstPesqConta::estornoConcorrente() {
    Sessao& s = sessao();
    s.LibEstornoLanc = true;
    auto t = abre();
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    t->Grid->defineLinhaAtual(1); // posting 8, still "N" on the screen
    {
        // Another workstation reverses it first.
        TDM outro;
        outro.AbreConexoes(base_->params());
        ScriptedMensagens m;
        ServicosConta servicos(outro, m, s);
        QVERIFY(servicos.EstornaConta("8"));
    }
    msg_->limpa();
    // The page still shows posting 8 as "N", yet the action refuses it.
    t->PopupMenu1->findChild<QAction*>("Estornar")->trigger();
    // There is still only one reversing row, so no second reversal was written.
    QCOMPARE(conta("select count(*) as n from conta where estornado = 'E'"), 1);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().titulo, QString("Impossível continuar."));
}

void TstPesqConta::recusaFicaNaLinha_data() {
    QTest::addColumn<QString>("id");       // the row "Editar" acts on
    QTest::addColumn<QString>("mudanca");  // what the other workstation did to it
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("atual");    // the current row after the refusal
    const QString gone = "Lançamento não localizado. Ele pode ter sido excluído em outra estação.";
    // Posting 30 sits between 8 and 9, so once it is deleted its neighbour is 9. Posting 9 is the
    // last row, so when it is deleted the one before it, 30, is taken.
    QTest::newRow("deleted: the next row") << "30" << "delete" << gone << "9";
    QTest::newRow("deleted, the last row: the one before") << "9" << "delete" << gone << "30";
    QTest::newRow("reversed: the same row") << "30" << "estorno" << "Lançamento já estornado" << "30";
}

void TstPesqConta::recusaFicaNaLinha() {
    // After a refusal the page reloads and stands on the posting acted on, or on its neighbour
    // when it is gone: never on the posting edited before (UltimoIdConta) nor on the last row,
    // where the Delete key would delete at once a posting nobody chose.
    QFETCH(QString, id);
    QFETCH(QString, mudanca);
    QFETCH(QString, texto);
    QFETCH(QString, atual);
    // Dated the 10th, this posting is listed between 8 and 9.
    lanca("1", "30", "2024-03-10", "10", "C", "R", "C", "C", "5.00");
    Sessao& s = sessao();
    s.LibEditaLancConta = true;
    auto t = abre();
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    QCOMPARE(t->sqlconta.count(), 4); // 0, 8, 30, 9
    // Set so that a cursor returning to the last edited posting would show up as "8".
    s.UltimoIdConta = "8";            // edited earlier on this page
    t->Grid->defineLinhaAtual(LinhaDoIdConta(t->sqlconta, id));
    {
        TDM outro;
        outro.AbreConexoes(base_->params());
        ScriptedMensagens m;
        ServicosConta servicos(outro, m, s);
        // Done on a second connection, so the page's rows are stale when "Editar" runs.
        QVERIFY(mudanca == u"delete" ? servicos.ApagaConta(id) : servicos.EstornaConta(id));
    }
    msg_->limpa();
    t->Grid->setFocus();
    t->PopupMenu1->findChild<QAction*>("Editar")->trigger();
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, "MARIA, \r\n" + texto);
    QCOMPARE(t->idAtual(), atual);
    QCOMPARE(t->Grid->selectionModel()->selectedRows().size(), 1);
}

void TstPesqConta::extratoEmOrdemDeId() {
    // Postings whose id order differs from the date order.
    lanca("1", "100", "2024-03-10", "10", "D", "R", "C", "C", "10.00");
    lanca("1", "20", "2024-03-11", "10", "C", "R", "C", "C", "5.00");
    auto t = abre();
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    // The grid sorted by value.
    t->Grid->clicaTitulo(t->Grid->colunaDoCampo("CREDITOR"));
    const auto grade = [&] {
        QStringList l;
        for (int i = 0; i < t->sqlconta.count(); ++i)
            l << db::textoDe(t->sqlconta.valor(i, "IDCONTA")) + "=" +
                     std::get<Decimal>(t->sqlconta.valor(i, "SUBTOTALR")).toString();
        return l;
    };
    // Kept to show that printing leaves the grid's order and subtotals untouched.
    const QStringList antes = grade();
    // The shipped layout prints the page count (two render passes); a copy without it, one pass.
    QTemporaryDir semPaginas;
    {
        QFile f(sessao().PastaLayouts + "extratocaixa.lrf");
        QVERIFY(f.open(QIODevice::ReadOnly));
        QByteArray json = f.readAll();
        QVERIFY(json.contains("[TotalPaginas]"));
        // Removing " / [TotalPaginas]" leaves the layout with no need for the page total.
        json.replace(" / [TotalPaginas]", "");
        QFile g(semPaginas.path() + "/extratocaixa.lrf");
        QVERIFY(g.open(QIODevice::WriteOnly));
        g.write(json);
    }
    const QString pastaLayouts = sessao().PastaLayouts;
    for (const QString& pasta : {pastaLayouts, semPaginas.path() + "/"}) {
        sessao().PastaLayouts = pasta;
        QString pdf;
        OpcoesExtratoCaixa o;
        o.whatsApp = true;
        // With whatsApp set, the callback receives the path of the PDF it writes. The grid is
        // passed still sorted by CREDITOR.
        QVERIFY(ImprimeExtratoCaixa(t->sqlconta, t->totais(), t->inicioBusca(), t->fimBusca(), o,
                                    [&](const QString& p) { pdf = p; }));
        QVERIFY(QFile::exists(pdf));
        const QString texto = pdftotext(pdf);
        // No opening row is printed, yet the first running balance starts from 969.50.
        QVERIFY2(!texto.contains("S A L D O"), qPrintable(texto));
        // Rows 8, 9, 20, 100 in id order from 969,50: + 1.234,56 - 200 + 5 - 10.
        const int i8 = texto.indexOf("LANC 8"), i9 = texto.indexOf("LANC 9"), i20 = texto.indexOf("LANC 20"),
                  i100 = texto.indexOf("LANC 100");
        QVERIFY2(i8 >= 0 && i8 < i9 && i9 < i20 && i20 < i100, qPrintable(texto));
        QVERIFY(texto.contains("2.204,06"));
        QVERIFY(texto.contains("2.004,06"));
        QVERIFY(texto.contains("2.009,06"));
        // The closing balance appears with its "R$" prefix.
        QVERIFY(texto.contains("R$ 1.999,06"));
        QVERIFY(texto.contains("10/03/2024 a 11/03/2024"));
        // Only the shipped layout prints "Página 1 / 1"; the copy prints no total.
        QCOMPARE(texto.contains("Página 1 / 1"), pasta == pastaLayouts);
    }
    // Restored here because the session keeps this value until cleanup().
    sessao().PastaLayouts = pastaLayouts;
    QCOMPARE(grade(), antes);
    // The rows are 0, 8, 9, 20 and 100.
    QCOMPARE(t->sqlconta.count(), 5);
}

void TstPesqConta::localizar() {
    auto t = abre();
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    // Sorting by the history column makes it the column that the box searches.
    t->Grid->clicaTitulo(t->Grid->colunaDoCampo("LOOKHISTORICO"));
    t->elocTexto->setFocus();
    // Typed in lower case but matched in upper case. Only "LANC 9" contains "C 9", so one row
    // remains.
    QTest::keyClicks(t->elocTexto, "c 9");
    QCOMPARE(t->sqlconta.count(), 1);
    QCOMPARE(t->lblFiltro->text(), QString("LOOKHISTORICO = '*C 9*'"));
    t->elocTexto->selectAll();
    QTest::keyClick(t->elocTexto, Qt::Key_Backspace);
    // Clearing the box removes the filter, bringing back rows 0, 8 and 9.
    QCOMPARE(t->sqlconta.count(), 3);
    QVERIFY(t->lblFiltro->text().isEmpty());
    // The label reads what the box shows, its last letter typed included.
    QTest::keyClicks(t->elocTexto, "c 9a");
    QCOMPARE(t->elocTexto->text(), QString("C 9A"));
    QCOMPARE(t->lblFiltro->text(), QString("LOOKHISTORICO = '*C 9A*'"));
}

namespace {
// Scripted answers for the WhatsApp dialogs: contact id "1" and the message "Caixa", so the send
// needs no user input.
class DialogosRoteiro final : public DialogosEnvioWhatsApp {
public:
    std::optional<TArrayStr> escolheContatos() override { return TArrayStr{"1"}; }
    std::optional<QString> pedeMensagem(const QString&) override { return QStringLiteral("Caixa"); }
};
} // namespace

void TstPesqConta::whatsAppFalhaMostraErro() {
    // Contact 1 is the one DialogosRoteiro picks.
    base_->executa("insert into wbotcontato (id, nome, nome_agenda, telefone) values (1, 'ANA', '', '5565999990001')");
    // Clears API state left by earlier tests before the session token is stored.
    uwappapi::LimpaEstadoApi();
    QVERIFY(GravaApiwSessao("tok", true));
    FakeBotService servico;
    ConfiguraClienteWhatsApp(servico.url(), "envios@exemplo.com.br", "x");
    // The fake service answers the file send with an error body carrying "numero invalido".
    servico.enfileira("send-file-64", 200, FakeBotService::corpoErro(true, "numero invalido"));
    auto t = abre();
    t->datafinal->defineData(QDate(2024, 3, 11));
    t->Buscaconta(true);
    msg_->limpa();
    DialogosRoteiro dialogos;
    OpcoesExtratoCaixa o;
    o.whatsApp = true;
    QVERIFY(ImprimeExtratoCaixa(t->sqlconta, t->totais(), t->inicioBusca(), t->fimBusca(), o,
                                [&](const QString& pdf) { EnviaRelatorioWhatsApp(dm_->Con, pdf, {}, dialogos); }));
    // Exactly one send request reached the service.
    QCOMPARE(servico.requisicoes("send-file-64").size(), 1);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().icone, Mensagens::Icone::Erro);
    // The service's own error text reaches the user in an error message.
    QVERIFY2(msg_->ultimo().texto.contains("numero invalido"), qPrintable(msg_->ultimo().texto));
    // Forgets the fake service's configuration so later tests do not use it.
    uwappapi::EsqueceConfigServico();
}

// "Lançamento" opens the money posting dialog on a plain posting; its refresh after a save searches
// again with the cursor on the saved posting, and does nothing once the page is gone.
void TstPesqConta::lancamentoAtualizaPagina() {
    auto t = abre();
    QString titulo;
    bool operacaoFixa = false;
    std::function<void()> atualiza;
    // click() returns only after the posting dialog closes, so the checks run from a zero timer
    // inside the dialog's own event loop. The timer keeps what the test needs and closes the
    // dialog with reject().
    QTimer::singleShot(0, this, [&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<TFlancClientes*>(w); d && d->isVisible()) {
                titulo = d->windowTitle();
                // The operation is fixed on its first entry, meaning a plain posting.
                operacaoFixa = !d->cboperacao->isEnabled() && d->cboperacao->currentIndex() == 0;
                // A copy of the refresh callback, which stays callable after the dialog is gone.
                atualiza = d->OnAtualiza;
                d->reject();
            }
    });
    t->bLancamento->click();
    QCOMPARE(titulo, QString("Lancamento de Contas"));
    QVERIFY(operacaoFixa);
    QVERIFY(atualiza);
    const int antes = t->sqlconta.count();
    lanca("1", "20", "2024-03-10", "10", "C", "R", "C", "C", "7.00");
    // The refresh places the cursor on the posting named here.
    sessao().UltimoIdConta = "20";
    atualiza();
    QCOMPARE(t->sqlconta.count(), antes + 1);
    QCOMPARE(t->idAtual(), QString("20"));
    t.reset();
    // The page has been deleted, so the callback must do nothing and show no message.
    atualiza();
    QVERIFY(msg_->registros.isEmpty());
}

QTEST_MAIN(TstPesqConta)
#include "tst_pesqconta.moc"
