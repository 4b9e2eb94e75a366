// Saving assays and quotations against a real database: the rows of melted, unmelted and
// consultation saves rounded to their columns, the day's buying price written once (also from two
// connections), the day's closing price, the amount paid, the keys from the generator, a failed
// insert leaving nothing behind, and every mode of the quotation dialog's save.

#include "gold/cotacaoanalise.h"
#include "gold/gravaanalise.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Every entered and expected number goes through this string parse, so values such as 9.48 or
// 2979.70176 are compared as exact decimals.
Decimal D(const QString& s) {
    return Decimal::fromString(s);
}

// The posting date of every save. It is one day after the datamilpadrao that init stores
// ('2024-03-04'), so the first save of each test is the day's first and writes the buying price
// into parametros.
const QDate DataLancamento(2024, 3, 5);
// Fixed clock handed to each recorder. Its 250 ms never reach the row: linhas expects HORARIO
// 10:15:30.
const QDateTime Agora(DataLancamento, QTime(10, 15, 30, 250));

// The values the screen holds after the walk with these weights (Enter after each).
ValoresAnalise pesado(const char* real = "10") {
    // Melted walk: cancelartudo clears the flow, then thousand price 300, solid 10, liquid 9.48
    // and the given real weight are set, and everything is worked out from the real weight. With
    // real 10 the expected row holds TEOR 99.32 and PESOFINO 9.9323. The unrounded total
    // 2979.70176 (the preset pagoInformado checks) matches that fine gold times 300 and is stored
    // as 2979.70.
    FluxoAnalise f;
    f.cancelartudo();
    f.v.ouroMil = Decimal(300);
    f.v.pesoSolido = Decimal(10);
    f.v.pesoLiquido = D(u"9.48"_s);
    f.v.pesoReal = D(QString::fromLatin1(real));
    f.calculatudo(CampoAnalise::PesoReal, true);
    f.calculatotalapagar();
    return f.v;
}

// Unmelted walk: solid and real are both 9 and the grade 75.5 is typed, so the work starts from
// Teor and no liquid weight is set (PESOMOLHADO 0 in the table). At 299 a thousand the row expects
// PRECOGRAMA 225.74 (299 × 75.5% = 225.745) and PESOFINO 6.7950 (9 × 75.5%). Then 6.795 × 299 =
// 2031.705 is stored as 2031.70.
ValoresAnalise teorDigitado() {
    FluxoAnalise f;
    f.cancelartudo();
    f.v.ouroMil = Decimal(299);
    f.v.pesoSolido = f.v.pesoReal = Decimal(9);
    f.v.teor = D(u"75.5"_s);
    f.calculatudo(CampoAnalise::Teor, true);
    f.calculatotalapagar();
    return f.v;
}

} // namespace

// Runs each save and quotation against one TestDatabase kept for the whole run, while the TDM and
// the shared session are rebuilt before every test.
class TstGravaAnalise : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void linhas_data();
    void linhas();
    void validacaoChecagens_data();
    void validacaoChecagens();
    void pagoInformado_data();
    void pagoInformado();
    void parametrosUmaVezPorDia();
    void parametrosDeDuasConexoes();
    void precoFinoDia();
    void chavesDoGerador();
    void falhaNaoDeixaNada();
    void cotacaoFechamento_data();
    void cotacaoFechamento();
    void cotacaoCompraUsaDataLancamento();
    void cotacaoVenda_data();
    void cotacaoVenda();

private:
    // Reads one assay by its key. Returning an empty Registro when the key is missing lets the
    // caller's QVERIFY fail instead of calling first() on an empty list.
    Registro linha(const QString& id) {
        const auto l = base_->linhas(u"select * from analizeouro where idanalize = :id"_s, {{u"id"_s, id}});
        return l.isEmpty() ? Registro() : l.first();
    }
    // The company-1 parameters row inserted once in initTestCase; first() relies on it being
    // there.
    Registro parametros() { return base_->linhas(u"select * from parametros where codempresa = '1'"_s).first(); }
    // Counts the assays of every company. The alias is read back as N, in upper case like every
    // other column name here.
    int analises() {
        return int(base_->linhas(u"select count(*) as n from analizeouro"_s).first().inteiro(u"N"_s));
    }
    // A new recorder per save, over the given connection and session. Its clock always answers
    // Agora, so DATA and HORARIO are known in advance.
    std::unique_ptr<GravadorAnalise> gravador(TDM& dm, Sessao& s) {
        auto g = std::make_unique<GravadorAnalise>(dm, s);
        g->agora = [] { return Agora; };
        return g;
    }

    // Shared by all tests: init deletes its assays and postings instead of creating a new
    // database.
    std::unique_ptr<TestDatabase> base_;
    // Replaced in init and dropped in cleanup, so whatever a test leaves open on this connection
    // ends with that test.
    std::unique_ptr<TDM> dm_;
};

void TstGravaAnalise::initTestCase() {
    // The only parametros row; init afterwards only updates it.
    base_ = std::make_unique<TestDatabase>();
    base_->executa(u"insert into parametros (codempresa) values ('1')"_s);
}

void TstGravaAnalise::cleanupTestCase() {
    base_.reset();
}

// One database for the program, brought back to the same rows before each test.
void TstGravaAnalise::init() {
    // The generator restarts at 0 so a test's first key does not depend on earlier tests.
    // parametros gets yesterday's price 280 and closing price 250, the values the later checks
    // compare against.
    base_->executa(u"delete from analizeouro"_s);
    base_->executa(u"delete from conta"_s);
    base_->executa(u"alter sequence gen_analizeouro_id restart with 0"_s);
    base_->executa(u"update parametros set precomilpadrao = 280, datamilpadrao = '2024-03-04', "
                   "preco_fechamento = 250"_s);
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    // sessao() is one shared session: limpa clears it, and the fields below mirror parametros.
    // DataMilPadrao is yesterday, so the first save of the day writes the day's price.
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = u"1"_s;
    s.CodUsuario = u"5"_s;
    s.DataLancamento = DataLancamento;
    s.DataMilPadrao = DataLancamento.addDays(-1);
    s.PrecoMilPadrao = Decimal(280);
}

void TstGravaAnalise::cleanup() {
    // The connection goes first, then the shared session is cleared, so no test sees another
    // test's values.
    dm_.reset();
    sessao().limpa();
}

void TstGravaAnalise::linhas_data() {
    QTest::addColumn<int>("caso"); // 0 melted R 10, 1 melted R 9, 2 unmelted, 3 consultation
    QTest::addColumn<QString>("esperado"); // FUNDIDO TEOR PRECOGRAMA TOTALPAGO PESOFINO PESOREAL PESOMOLHADO
    // The consultation row expects the same numbers as the melted one, except FUNDIDO 0.
    QTest::newRow("fundido") << 0 << "2 99.32 297.97 2979.70 9.9323 10 9.48";
    QTest::newRow("fundido, real 9") << 1 << "2 99.32 297.97 2681.73 8.9391 9 9.48";
    QTest::newRow("não fundido, teor digitado") << 2 << "1 75.50 225.74 2031.70 6.7950 9 0";
    QTest::newRow("consulta") << 3 << "0 99.32 297.97 2979.70 9.9323 10 9.48";
}

void TstGravaAnalise::linhas() {
    QFETCH(int, caso);
    QFETCH(QString, esperado);
    // Expected columns in the order given on esperado: e[0] is FUNDIDO through e[6] PESOMOLHADO.
    const QStringList e = esperado.split(u' ');
    const ValoresAnalise v = caso == 2 ? teorDigitado() : pesado(caso == 1 ? "9" : "10");
    // Set before the save, so every row must carry it as PRECOFINO.
    sessao().PrecoFinoDia = D(u"310.5"_s);
    // The fourth argument is '0' only for the consultation. With '1' the stored FUNDIDO still
    // comes out 2 or 1 according to the values, as the table shows.
    const QString id =
        gravador(*dm_, sessao())->grava(v, u"JOÃO"_s, u"TAPAJÓS"_s, caso == 3 ? u"0"_s : u"1"_s, v.total);
    const Registro r = linha(id);
    QVERIFY(!r.isEmpty());
    QCOMPARE(r.texto(u"FUNDIDO"_s), e[0]);
    QCOMPARE(r.decimal(u"TEOR"_s), D(e[1]));
    QCOMPARE(r.decimal(u"PRECOGRAMA"_s), D(e[2]));
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), D(e[3]));
    // v.total is passed as the amount paid, so TOTALINFORMADO equals TOTALPAGO in every row of
    // this table.
    QCOMPARE(r.decimal(u"TOTALINFORMADO"_s), D(e[3]));
    QCOMPARE(r.decimal(u"PESOFINO"_s), D(e[4]));
    QCOMPARE(r.decimal(u"PESOREAL"_s), D(e[5]));
    QCOMPARE(r.decimal(u"PESOMOLHADO"_s), D(e[6]));
    // PRECOMIL is the ouroMil the walk set: 299 for the unmelted case, 300 for the others.
    QCOMPARE(r.decimal(u"PRECOMIL"_s), caso == 2 ? Decimal(299) : Decimal(300));
    QCOMPARE(r.decimal(u"PRECOFINO"_s), D(u"310.5"_s));
    QCOMPARE(r.texto(u"CLIENTE"_s), u"JOÃO"_s);
    QCOMPARE(r.texto(u"GARIMPO"_s), u"TAPAJÓS"_s);
    QCOMPARE(r.texto(u"CODUSUARIO"_s), u"5"_s);
    QCOMPARE(r.texto(u"CODEMPRESA"_s), u"1"_s);
    // DATA is the session's posting date; HORARIO is the fixed clock without its milliseconds.
    QCOMPARE(std::get<QDate>(r.valor(u"DATA"_s)), DataLancamento);
    QCOMPARE(std::get<QTime>(r.valor(u"HORARIO"_s)), QTime(10, 15, 30));
}

void TstGravaAnalise::validacaoChecagens_data() {
    QTest::addColumn<QString>("valores"); // R S T G
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<int>("foco");
    // Only real weight, solid weight, grade and gram price are set. Each failing row breaks one
    // rule and names the field that gets the focus.
    QTest::newRow("real 0") << "0 10 99 297" << u"Peso real não pode ser igual a 0 ou negativo  !"_s << u"Atenção"_s
                            << int(CampoAnalise::PesoReal);
    QTest::newRow("sólido 0") << "10 0 99 297" << u"Peso solido não pode ser igual a 0 ou negativo !"_s
                              << u"Aatenção"_s << int(CampoAnalise::PesoSolido);
    QTest::newRow("real maior que sólido") << "20 10 99 297" << u"Peso real não pode ser maior que o peso sólido !"_s
                                           << u"Atenção"_s << int(CampoAnalise::PesoReal);
    // Real equal to solid passes: only a real weight above the solid one is refused.
    QTest::newRow("real igual ao sólido") << "10.01 10.01 99 297" << QString() << QString() << int(CampoAnalise::Nenhum);
    // A zero grade puts the focus on the liquid weight, not on the grade itself.
    QTest::newRow("teor 0") << "10 10 0 297" << u"Teor não pode ser igual a 0 ou negativo !"_s << u"Atenção"_s
                            << int(CampoAnalise::PesoLiquido);
    QTest::newRow("grama negativa") << "10 10 99 -1" << u"Preço da grama não pode ser igual a 0 ou negativo !"_s
                                    << u"Atenção"_s << int(CampoAnalise::OuroMil);
    QTest::newRow("tudo certo") << "10 10 99 297" << QString() << QString() << int(CampoAnalise::Nenhum);
}

void TstGravaAnalise::validacaoChecagens() {
    QFETCH(QString, valores);
    QFETCH(QString, mensagem);
    QFETCH(QString, titulo);
    QFETCH(int, foco);
    const QStringList x = valores.split(u' ');
    // Values are set by hand, not walked, so the checks see exactly the table's numbers.
    ValoresAnalise v;
    v.pesoReal = D(x[0]);
    v.pesoSolido = D(x[1]);
    v.teor = D(x[2]);
    v.grama = D(x[3]);
    bool perguntou = false;
    // The paid-value dialog comes before the checks.
    const ValidacaoAnalise r = validacao(v, true, [&perguntou](const Decimal&) {
        perguntou = true;
        return std::optional<Decimal>();
    });
    // The dialog is asked even when a check then fails, and its nullopt answer does not change the
    // outcome.
    QVERIFY(perguntou);
    // ok is true exactly when no message is expected.
    QCOMPARE(r.ok, mensagem.isEmpty());
    QCOMPARE(r.mensagem, mensagem);
    QCOMPARE(r.titulo, titulo);
    QCOMPARE(int(r.foco), foco);
}

void TstGravaAnalise::pagoInformado_data() {
    QTest::addColumn<bool>("informa");
    QTest::addColumn<QString>("resposta"); // empty: cancelled
    QTest::addColumn<QString>("gravado");
    QTest::newRow("sem diálogo") << false << "2500" << "2979.70";
    QTest::newRow("cancelado") << true << "" << "2979.70";
    // An answer of 0 is treated like a cancel, so the computed total is stored.
    QTest::newRow("zero") << true << "0" << "2979.70";
    // 2950.5 is stored with two decimals as 2950.50.
    QTest::newRow("informado") << true << "2950.5" << "2950.50";
}

void TstGravaAnalise::pagoInformado() {
    QFETCH(bool, informa);
    QFETCH(QString, resposta);
    QFETCH(QString, gravado);
    const ValoresAnalise v = pesado();
    Decimal preset;
    // p is what the dialog shows first: the unrounded total 2979.70176, not the 2979.70 stored.
    const ValidacaoAnalise r = validacao(v, informa, [&](const Decimal& p) {
        preset = p;
        return resposta.isEmpty() ? std::nullopt : std::optional<Decimal>(D(resposta));
    });
    QVERIFY(r.ok);
    if (informa)
        QCOMPARE(preset, D(u"2979.70176"_s));
    // Here r.pago, not v.total, is the amount paid. TOTALPAGO stays the computed total in every
    // row.
    const QString id = gravador(*dm_, sessao())->grava(v, u"A"_s, u"B"_s, u"1"_s, r.pago);
    QCOMPARE(linha(id).decimal(u"TOTALINFORMADO"_s), D(gravado));
    QCOMPARE(linha(id).decimal(u"TOTALPAGO"_s), D(u"2979.70"_s));
}

void TstGravaAnalise::parametrosUmaVezPorDia() {
    ValoresAnalise v = pesado();
    // Three decimals on the screen: parametros stores 300.12 while the session keeps 300.125.
    v.ouroMil = D(u"300.125"_s);
    gravador(*dm_, sessao())->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total);
    QCOMPARE(parametros().decimal(u"PRECOMILPADRAO"_s), D(u"300.12"_s));
    QCOMPARE(std::get<QDate>(parametros().valor(u"DATAMILPADRAO"_s)), DataLancamento);
    QCOMPARE(sessao().DataMilPadrao, DataLancamento);
    QCOMPARE(sessao().PrecoMilPadrao, D(u"300.125"_s)); // as on the screen
    // Second save on the same day: the session's DataMilPadrao is already today, so 290 is never
    // written and the session keeps 300.125.
    v.ouroMil = Decimal(290);
    gravador(*dm_, sessao())->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total);
    QCOMPARE(parametros().decimal(u"PRECOMILPADRAO"_s), D(u"300.12"_s));
    QCOMPARE(sessao().PrecoMilPadrao, D(u"300.125"_s));
}

// The day's price is written once even when two connections each believe they are the day's first.
void TstGravaAnalise::parametrosDeDuasConexoes() {
    // Two counters start the day, each with yesterday's price in its session.
    TDM dm2;
    dm2.AbreConexoes(base_->params());
    // Copied before the first save, so it still holds yesterday's date and price.
    Sessao s2 = sessao();
    ValoresAnalise v = pesado();
    gravador(*dm_, sessao())->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total);
    v.ouroMil = Decimal(320);
    // This save finds the stored date already today. It takes 300 from parametros instead of
    // writing 320.
    gravador(dm2, s2)->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total);
    QCOMPARE(parametros().decimal(u"PRECOMILPADRAO"_s), Decimal(300));
    // The second counter now checks against the stored price of the day.
    QCOMPARE(s2.PrecoMilPadrao, Decimal(300));
    QCOMPARE(s2.DataMilPadrao, DataLancamento);
    // Both assays are stored even though only one price was.
    QCOMPARE(analises(), 2);

    // While the first counter holds the row uncommitted, the second one saves its assay anyway.
    Sessao s3 = s2;
    s3.DataMilPadrao = DataLancamento.addDays(-1);
    sessao().DataMilPadrao = DataLancamento.addDays(-1);
    // Through the test connection the stored date goes back to an earlier day. Then dm_ writes 330
    // for today without committing, keeping the row held.
    base_->executa(u"update parametros set datamilpadrao = '2024-03-01'"_s);
    dm_->ExecutaSQL(u"update parametros set precomilpadrao = 330, datamilpadrao = '2024-03-05'"_s);
    // dm2 saves despite that held row: the assay is stored, and s3 keeps yesterday's date.
    gravador(dm2, s3)->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total);
    QCOMPARE(analises(), 3);
    QCOMPARE(s3.DataMilPadrao, DataLancamento.addDays(-1)); // left for its next save
    // Once dm_ commits, dm2's next save reads 330 with today's date and takes both into s3.
    dm_->trans().commit();
    gravador(dm2, s3)->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total);
    QCOMPARE(s3.PrecoMilPadrao, Decimal(330));
    QCOMPARE(s3.DataMilPadrao, DataLancamento);
}

void TstGravaAnalise::precoFinoDia() {
    // One recorder kept throughout, so CarregaPrecoFinoDia reads through the same connection and
    // session after each step.
    auto gp = gravador(*dm_, sessao());
    GravadorAnalise& g = *gp;
    // No quotation yet for the posting date, so the result is 0.
    QCOMPARE(g.CarregaPrecoFinoDia(), Decimal(0));
    const ValoresAnalise v = pesado();
    const QString compra = g.grava(v, u"A"_s, u"B"_s, u"1"_s, v.total);
    // Mode 0 with the posting date writes the day's closing price onto that day's assay and into
    // the session.
    GravaCotacao(*dm_, sessao(), 0, DataLancamento, D(u"305.5"_s), false);
    QCOMPARE(linha(compra).decimal(u"PRECOFINO"_s), D(u"305.5"_s));
    QCOMPARE(g.CarregaPrecoFinoDia(), D(u"305.5"_s));
    QCOMPARE(sessao().PrecoFinoDia, D(u"305.5"_s));
    // A consultation carries the day's price but never raises it.
    const QString consulta = g.grava(v, u"A"_s, u"B"_s, u"0"_s, v.total);
    QCOMPARE(linha(consulta).decimal(u"PRECOFINO"_s), D(u"305.5"_s));
    // Only the consultation row is raised to 400, yet the day's price stays 305.5. Consultation
    // rows therefore do not count for CarregaPrecoFinoDia.
    base_->executa(u"update analizeouro set precofino = 400 where fundido = '0'"_s);
    QCOMPARE(g.CarregaPrecoFinoDia(), D(u"305.5"_s));
    // Another posting date has no price yet.
    sessao().DataLancamento = DataLancamento.addDays(1);
    QCOMPARE(g.CarregaPrecoFinoDia(), Decimal(0));
}

void TstGravaAnalise::chavesDoGerador() {
    // Keys '1' to '5' are written by hand, as text like the keys grava returns.
    for (int i = 1; i <= 5; ++i)
        base_->executa(u"insert into analizeouro (codempresa, idanalize, fundido) values ('1', '%1', '2')"_s.arg(i));
    // The rows above took the table's largest key and moved the generator there; put it back to 0
    // as in a database whose assays were numbered before the generator existed.
    base_->executa(u"alter sequence gen_analizeouro_id restart with 0"_s);
    const ValoresAnalise v = pesado();
    // With the generator at 0, the first save still gets 6 and the next gets 7, past the keys
    // already taken.
    QCOMPARE(gravador(*dm_, sessao())->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total), u"6"_s);
    QCOMPARE(gravador(*dm_, sessao())->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total), u"7"_s);
}

void TstGravaAnalise::falhaNaoDeixaNada() {
    const ValoresAnalise v = pesado();
    // Copied before the save to show that the session is left as it was.
    const Sessao antes = sessao();
    // A name longer than its column: the insert fails after the parameters were updated.
    QVERIFY_THROWS_EXCEPTION(db::Error,
                             gravador(*dm_, sessao())->grava(v, QString(101, u'X'), u"B"_s, u"1"_s, v.total));
    // Neither the assay nor the parameters update survives, and the session keeps its old price
    // and date.
    QCOMPARE(analises(), 0);
    QCOMPARE(parametros().decimal(u"PRECOMILPADRAO"_s), Decimal(280));
    QCOMPARE(std::get<QDate>(parametros().valor(u"DATAMILPADRAO"_s)), QDate(2024, 3, 4));
    QCOMPARE(sessao().PrecoMilPadrao, antes.PrecoMilPadrao);
    QCOMPARE(sessao().DataMilPadrao, antes.DataMilPadrao);
    // Forced in the save itself: the same.
    auto g = gravador(*dm_, sessao());
    // The hook's exception comes out of grava as the same std::runtime_error.
    g->antesDoInsert = [] { throw std::runtime_error("falha"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, g->grava(v, u"A"_s, u"B"_s, u"1"_s, v.total));
    QCOMPARE(analises(), 0);
    QCOMPARE(parametros().decimal(u"PRECOMILPADRAO"_s), Decimal(280));
    QCOMPARE(sessao().DataMilPadrao, antes.DataMilPadrao);
}

void TstGravaAnalise::cotacaoFechamento_data() {
    QTest::addColumn<bool>("porUsuario");
    QTest::addColumn<QString>("esperado"); // PRECOFINO of the rows: user 5 today, user 6 today, consultation, yesterday
    QTest::newRow("todos") << false << "301.25 301.25 301.25 0";
    QTest::newRow("por usuário") << true << "301.25 0 301.25 0";
}

// Four assays written directly with PRECOFINO 0: user 5 today, user 6 today, a consultation of
// user 5 today, and user 5 yesterday.
void TstGravaAnalise::cotacaoFechamento() {
    QFETCH(bool, porUsuario);
    QFETCH(QString, esperado);
    base_->executa(u"insert into analizeouro (codempresa, idanalize, data, codusuario, fundido, precofino) values "
                   "('1', '1', '2024-03-05', '5', '2', 0)"_s);
    base_->executa(u"insert into analizeouro (codempresa, idanalize, data, codusuario, fundido, precofino) values "
                   "('1', '2', '2024-03-05', '6', '2', 0)"_s);
    base_->executa(u"insert into analizeouro (codempresa, idanalize, data, codusuario, fundido, precofino) values "
                   "('1', '3', '2024-03-05', '5', '0', 0)"_s);
    base_->executa(u"insert into analizeouro (codempresa, idanalize, data, codusuario, fundido, precofino) values "
                   "('1', '4', '2024-03-04', '5', '2', 0)"_s);
    // With 'S' the closing price reaches only the rows of the session's user (5); with 'N' it
    // reaches every row of the day.
    sessao().AnlzPorUsuario = porUsuario ? u"S"_s : u"N"_s;
    // Mode 0 is the closing quotation.
    GravaCotacao(*dm_, sessao(), 0, DataLancamento, D(u"301.25"_s), false);
    const QStringList e = esperado.split(u' ');
    // Row i+1 is compared with e[i]. Yesterday's row stays 0 in both cases, and the consultation
    // is raised in both.
    for (int i = 0; i < 4; ++i)
        QCOMPARE(linha(QString::number(i + 1)).decimal(u"PRECOFINO"_s), D(e[i]));
    // A closing quotation leaves the buying price untouched.
    QCOMPARE(parametros().decimal(u"PRECOMILPADRAO"_s), Decimal(280));
}

void TstGravaAnalise::cotacaoCompraUsaDataLancamento() {
    // Mode 1 (buying price) is given another date, yet DATAMILPADRAO becomes the session's posting
    // date.
    GravaCotacao(*dm_, sessao(), 1, QDate(2024, 2, 1), D(u"299.9"_s), false);
    QCOMPARE(parametros().decimal(u"PRECOMILPADRAO"_s), D(u"299.9"_s));
    QCOMPARE(std::get<QDate>(parametros().valor(u"DATAMILPADRAO"_s)), DataLancamento);
    // PRECO_FECHAMENTO keeps init's 250.
    QCOMPARE(parametros().decimal(u"PRECO_FECHAMENTO"_s), Decimal(250));
    QCOMPARE(sessao().PrecoMilPadrao, Decimal(280)); // the caller sets the session
}

void TstGravaAnalise::cotacaoVenda_data() {
    QTest::addColumn<bool>("marcado");
    QTest::newRow("marcado") << true;
    QTest::newRow("desmarcado") << false;
}

void TstGravaAnalise::cotacaoVenda() {
    QFETCH(bool, marcado);
    // Two postings today with different operations, and one from yesterday.
    base_->executa(u"insert into conta (codempresa, idconta, data, operacao) values ('1', '1', '2024-03-05', 'L')"_s);
    base_->executa(u"insert into conta (codempresa, idconta, data, operacao) values ('1', '2', '2024-03-05', 'F')"_s);
    base_->executa(u"insert into conta (codempresa, idconta, data, operacao) values ('1', '3', '2024-03-04', 'F')"_s);
    // Mode 3 always writes PRECO_FECHAMENTO; the last flag decides whether today's postings get it
    // too.
    GravaCotacao(*dm_, sessao(), 3, DataLancamento, D(u"312.4"_s), marcado);
    QCOMPARE(parametros().decimal(u"PRECO_FECHAMENTO"_s), D(u"312.4"_s));
    const auto l = base_->linhas(u"select idconta, precofechamento from conta order by idconta"_s);
    // Today's postings get 312.4 whatever their operation, while yesterday's stays 0.
    QCOMPARE(l[0].decimal(u"PRECOFECHAMENTO"_s), marcado ? D(u"312.4"_s) : Decimal(0));
    QCOMPARE(l[1].decimal(u"PRECOFECHAMENTO"_s), marcado ? D(u"312.4"_s) : Decimal(0));
    QCOMPARE(l[2].decimal(u"PRECOFECHAMENTO"_s), Decimal(0));
    // Mode 2 writes the parameter only.
    GravaCotacao(*dm_, sessao(), 2, DataLancamento, D(u"313"_s), true);
    QCOMPARE(parametros().decimal(u"PRECO_FECHAMENTO"_s), D(u"313"_s));
    // Posting 1 keeps what mode 3 left, even though the flag is true this time.
    QCOMPARE(base_->linhas(u"select precofechamento from conta where idconta = '1'"_s).first().decimal(
                 u"PRECOFECHAMENTO"_s),
             marcado ? D(u"312.4"_s) : Decimal(0));
}

// GUI-less main: this file opens no widgets.
QTEST_GUILESS_MAIN(TstGravaAnalise)
#include "tst_gravaanalise.moc"
