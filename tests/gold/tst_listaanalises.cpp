// The stored assays against a real database: the list query over every filter (state, per-user
// rule and right, mining site and client, dates, company), its column fallbacks, the
// missing-quotation check and its per-user scope, the deletion into the archive (every column,
// who and when, keyed by company, atomic, once from two connections), the manual entry of melted
// gold and its keys, and the movement totals.

#include "gold/analiseavulsa.h"
#include "gold/apagaanalise.h"
#include "gold/gravaanalise.h"
#include "gold/listaanalises.h"
#include "gold/movimentoanalise.h"
#include "core/memdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Parses a decimal from text, so the test rows can state exact values as strings without passing
// through binary floating point.
Decimal D(const QString& s) {
    return Decimal::fromString(s);
}

// The two dates seeded by init. Dia2 is also the session's launch date.
const QDate Dia1(2024, 3, 4);
const QDate Dia2(2024, 3, 5);

// Joins each row's IDANALIZE in dataset order, separated by spaces and with surrounding whitespace
// trimmed. The expected strings therefore check order as well as membership. An empty dataset
// gives an empty string.
QString ids(const MemDataSet& ds) {
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << db::textoDe(ds.valor(i, u"IDANALIZE"_s)).trimmed();
    return l.join(u' ');
}

// Returns the Decimal held at that row and field, or 0 when the value holds any other alternative,
// such as null. A null and a real 0 therefore compare the same through this helper.
Decimal dec(const MemDataSet& ds, int linha, const QString& campo) {
    const db::Value& v = ds.valor(linha, campo);
    if (const auto* d = std::get_if<Decimal>(&v))
        return *d;
    return Decimal(0);
}

} // namespace

// One TestDatabase serves the whole run. A new TDM is opened for each test function in init and
// dropped in cleanup, so every test sees the eight seeded assays and a fresh connection.
class TstListaAnalises : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void lista_data();
    void lista();
    void colunas();
    void semCotacao_data();
    void semCotacao();
    void listasDeFiltro();
    void apagaCopiaTudo();
    void apagaAtomica();
    void apagaDuasConexoes();
    void avulsoCalculo_data();
    void avulsoCalculo();
    void avulsoGravaERecusa();
    void avulsoChaves_data();
    void avulsoChaves();
    void totais_data();
    void totais();

private:
    // Fetches one row by company and id with both values bound as parameters. It returns an empty
    // Registro when nothing matches, which the deletion tests use to tell that a row is gone.
    Registro linha(const QString& tabela, const QString& emp, const QString& id) {
        const auto l = base_->linhas(u"select * from %1 where codempresa = :e and idanalize = :id"_s.arg(tabela),
                                     {{u"e"_s, emp}, {u"id"_s, id}});
        return l.isEmpty() ? Registro() : l.first();
    }
    // The queries alias the count as n and it is read back as N. first() is called unchecked,
    // which is fine for a count query because it always returns one row.
    int conta(const QString& sql) { return int(base_->linhas(sql).first().inteiro(u"N"_s)); }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
};

void TstListaAnalises::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    // Seeded once for the run. User code 5 exists in both companies with different names, so
    // checking the name shown for user 5 in company 1 (ANA, not OUTRA) shows whether the company
    // is taken into account.
    base_->executa(u"insert into parametros (codempresa) values ('1')"_s);
    base_->executa(u"insert into usuario (codempresa, codusuario, usuario) values ('1', '5', 'ANA')"_s);
    base_->executa(u"insert into usuario (codempresa, codusuario, usuario) values ('1', '6', 'BETO')"_s);
    base_->executa(u"insert into usuario (codempresa, codusuario, usuario) values ('2', '5', 'OUTRA')"_s);
}

void TstListaAnalises::cleanupTestCase() {
    base_.reset();
}

// Eight assays over two days: users 5 and 6, company 2 sharing number 1, consultation (0),
// unmelted (1) and melted (2); day 2 has an unpriced melted assay of user 6.
void TstListaAnalises::init() {
    // The assays, the archive and conta are emptied before every test, so a deletion or save in
    // one test never leaks into the next.
    base_->executa(u"delete from analizeouro"_s);
    base_->executa(u"delete from analizeouro_apagados"_s);
    base_->executa(u"delete from conta"_s);
    // Row 3 is the only consultation. Company 2 reuses id 1 so that every filter and deletion must
    // be keyed by company as well as id.
    const char* const linhas[] = {
        // emp id data usuario fundido garimpo cliente precofino pesoreal totalpago pesofino teor
        "'1','1','2024-03-04','5','2','G1','C1',300,10,2800,9.3333,93.33",
        "'1','2','2024-03-04','6','1','G2','C1',300,5,1400,4.5,90",
        "'1','3','2024-03-04','5','0','G1','C2',0,1,100,0.9,90",
        "'1','4','2024-03-05','6','2','G1','C2',0,2,560,1.8,90",
        "'1','5','2024-03-05','5','2','G2','C2',310,4,1200,3.8,95",
        "'1','6','2024-03-05','5','1','G1','C1',310,3,900,2.7,90",
        "'2','1','2024-03-04','5','2','G1','C1',300,7,2000,6.5,92.86",
        "'1','10','2024-03-05','6','2','G1','C1',310,1,300,0.95,95",
    };
    // Ids are stored as text ('1' to '10'). The expected order "1 2 4 5 6 10" in lista is numeric;
    // a text sort would put 10 after 1.
    for (const char* l : linhas)
        base_->executa(u"insert into analizeouro (codempresa, idanalize, data, codusuario, fundido, garimpo, cliente,"
                       " precofino, pesoreal, totalpago, pesofino, teor) values (%1)"_s.arg(QString::fromLatin1(l)));
    // Restarting at 10 makes the first number drawn afterwards 11, past the seeded id 10, as
    // avulsoGravaERecusa expects.
    base_->executa(u"alter sequence gen_analizeouro_id restart with 10"_s);
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    // Every test runs as ANA, user 5 of company 1, dated Dia2, unless it changes the session
    // itself.
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = u"1"_s;
    s.CodUsuario = u"5"_s;
    s.NomeUsuario = u"ANA"_s;
    s.DataLancamento = Dia2;
}

void TstListaAnalises::cleanup() {
    // The connections are closed before the global session is cleared.
    dm_.reset();
    sessao().limpa();
}

void TstListaAnalises::lista_data() {
    QTest::addColumn<int>("estado");        // EstadoAnalise
    QTest::addColumn<QString>("porUsuario"); // AnlzPorUsuario
    QTest::addColumn<bool>("direito");      // Visualiza análise usuários
    QTest::addColumn<QString>("usuario");   // NomeUsuario
    QTest::addColumn<QString>("garimpo");
    QTest::addColumn<QString>("cliente");
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("esperado");
    // NaoConsulta lists every state except consultations: id 3 (state 0) never appears in any
    // expected row.
    const int todas = int(EstadoAnalise::NaoConsulta);
    const int fundidas = int(EstadoAnalise::Fundida);
    const int naoFundidas = int(EstadoAnalise::NaoFundida);
    // A default QDate is null and leaves that side of the date range open. For example, "só
    // início" with Dia2 and no end gives the day-2 ids 4 5 6 10.
    const QDate sem;
    QTest::newRow("todas, sem datas") << todas << "N" << false << "ANA" << "" << "" << sem << sem << "1"
                                      << "1 2 4 5 6 10";
    QTest::newRow("dia 1") << todas << "N" << false << "ANA" << "" << "" << Dia1 << Dia1 << "1" << "1 2";
    QTest::newRow("só início") << todas << "N" << false << "ANA" << "" << "" << Dia2 << sem << "1" << "4 5 6 10";
    QTest::newRow("só fim") << todas << "N" << false << "ANA" << "" << "" << sem << Dia1 << "1" << "1 2";
    // Melted (state 2) over both days in company 1 are ids 1, 4, 5 and 10. Unmelted (state 1) are
    // 2 and 6.
    QTest::newRow("fundidas") << fundidas << "N" << false << "ANA" << "" << "" << Dia1 << Dia2 << "1" << "1 4 5 10";
    QTest::newRow("não fundidas") << naoFundidas << "N" << false << "ANA" << "" << "" << Dia1 << Dia2 << "1"
                                  << "2 6";
    // With AnlzPorUsuario "S" and no right, ANA sees only user 5's non-consultation assays: 1, 5
    // and 6. The right, or the name ADMIN without the right, lifts the limit.
    QTest::newRow("por usuário, sem direito") << todas << "S" << false << "ANA" << "" << "" << sem << sem << "1"
                                              << "1 5 6";
    QTest::newRow("por usuário, fundidas") << fundidas << "S" << false << "ANA" << "" << "" << sem << sem << "1"
                                           << "1 5";
    QTest::newRow("por usuário, com direito") << todas << "S" << true << "ANA" << "" << "" << sem << sem << "1"
                                              << "1 2 4 5 6 10";
    QTest::newRow("por usuário, ADMIN") << todas << "S" << false << "ADMIN" << "" << "" << sem << sem << "1"
                                        << "1 2 4 5 6 10";
    // Site G1 matches 1, 3, 4, 6 and 10, and dropping the consultation leaves 1 4 6 10. Client C2
    // matches 3, 4 and 5, giving 4 5.
    QTest::newRow("garimpo") << todas << "N" << false << "ANA" << "G1" << "" << sem << sem << "1" << "1 4 6 10";
    QTest::newRow("cliente") << todas << "N" << false << "ANA" << "" << "C2" << sem << sem << "1" << "4 5";
    // GERAL in either filter means no filter on that column.
    QTest::newRow("GERAL") << todas << "N" << false << "ANA" << "GERAL" << "GERAL" << sem << sem << "1"
                           << "1 2 4 5 6 10";
    QTest::newRow("garimpo, cliente, fundidas") << fundidas << "N" << false << "ANA" << "G1" << "C1" << sem << sem
                                                << "1" << "1 10";
    // Company 2 holds only its own id 1.
    QTest::newRow("outra empresa") << todas << "N" << false << "ANA" << "" << "" << sem << sem << "2" << "1";
    // A site name containing quotes must match no row at all, showing the text is taken as a
    // literal value and cannot widen the condition.
    QTest::newRow("nome com aspas") << todas << "N" << false << "ANA" << "G1' or '1'='1" << "" << sem << sem
                                    << "1" << "";
}

void TstListaAnalises::lista() {
    QFETCH(int, estado);
    QFETCH(QString, porUsuario);
    QFETCH(bool, direito);
    QFETCH(QString, usuario);
    QFETCH(QString, garimpo);
    QFETCH(QString, cliente);
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    QFETCH(QString, empresa);
    QFETCH(QString, esperado);
    Sessao& s = sessao();
    s.CodEmpresa = empresa;
    s.AnlzPorUsuario = porUsuario;
    s.LibVisualizaAnaliseUsuarios = direito;
    s.NomeUsuario = usuario;
    // The filter takes company, user and per-user rule from the session. Site, client and dates
    // are then overridden per row.
    FiltroAnalises f = FiltroAnalises::daSessao(s, EstadoAnalise(estado));
    f.garimpo = garimpo;
    f.cliente = cliente;
    f.inicio = inicio;
    f.fim = fim;
    MemDataSet ds;
    // The last argument is the display mask for the fine weight; colunas checks that PESOFINO
    // carries it.
    ListaAnalises::Busca(dm_->trans(), ds, f, u",0.0000"_s);
    QCOMPARE(ids(ds), esperado);
}

void TstListaAnalises::colunas() {
    // Id 20 belongs to user 9, who has no usuario row. Its per-gram price and informed total are
    // null, so the list must derive them.
    base_->executa(u"insert into analizeouro (codempresa, idanalize, data, codusuario, fundido, pesoreal, totalpago,"
                   " precograma, totalinformado) values ('1', '20', '2024-03-06', '9', '2', 4, 1000, null, null)"_s);
    // Id 21 has zero weight and an informed total of its own. Id 22 has a null state.
    base_->executa(u"insert into analizeouro (codempresa, idanalize, data, fundido, pesoreal, totalpago, precograma,"
                   " totalinformado) values ('1', '21', '2024-03-06', '1', 0, 50, null, 40)"_s);
    base_->executa(u"insert into analizeouro (codempresa, idanalize, data, fundido, precograma)"
                   " values ('1', '22', '2024-03-06', null, 7)"_s);
    FiltroAnalises f = FiltroAnalises::daSessao(sessao(), EstadoAnalise::NaoConsulta);
    f.inicio = QDate(2024, 3, 6);
    MemDataSet ds;
    ListaAnalises::Busca(dm_->trans(), ds, f, u",0.0000"_s);
    // A null state is no state: never listed.
    QCOMPARE(ids(ds), u"20 21"_s);
    // The per-gram price falls back to paid total divided by weight: 1000 / 4 = 250.
    QCOMPARE(dec(ds, 0, u"PRECOGRAMA"_s), Decimal(250));
    // A null informed total falls back to the paid total, 1000.
    QCOMPARE(dec(ds, 0, u"TOTALINFORMADO"_s), Decimal(1000));
    // User 9 has no name row, so USUARIO stays null rather than the row being dropped.
    QVERIFY(db::isNull(ds.valor(0, u"USUARIO"_s)));
    // Without weight the price per gram is 0, not a division error.
    QCOMPARE(dec(ds, 1, u"PRECOGRAMA"_s), Decimal(0));
    QCOMPARE(dec(ds, 1, u"TOTALINFORMADO"_s), Decimal(40));
    // PESOFINO takes the mask passed to Busca. PESOREAL and PRECOMIL have fixed masks in the live
    // list; the archive list in apagaCopiaTudo uses a different PESOREAL mask.
    QCOMPARE(ds.campo(ds.indiceCampo(u"PESOFINO"_s)).mascara, u",0.0000"_s);
    QCOMPARE(ds.campo(ds.indiceCampo(u"PESOREAL"_s)).mascara, u"#,##0.00"_s);
    QCOMPARE(ds.campo(ds.indiceCampo(u"PRECOMIL"_s)).mascara, u",#0.00"_s);

    // Opening the range from Dia1 brings in ids 1 (user 5) and 2 (user 6) as the first two rows,
    // so both names can be checked.
    f.inicio = Dia1;
    MemDataSet comUsuario;
    ListaAnalises::Busca(dm_->trans(), comUsuario, f, u",0.00"_s);
    QCOMPARE(db::textoDe(comUsuario.valor(0, u"USUARIO"_s)), u"ANA"_s);
    QCOMPARE(db::textoDe(comUsuario.valor(1, u"USUARIO"_s)), u"BETO"_s);
}

void TstListaAnalises::semCotacao_data() {
    QTest::addColumn<QString>("porUsuario");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<QString>("garimpo");
    QTest::addColumn<QString>("esperado");
    // The message puts each unpriced date on its own line after a carriage return, in dd/MM/yyyy.
    // Here it names only day 2, where id 4 has price 0.
    QTest::newRow("geral") << "N" << false << "GERAL" << "Lançamentos sem cotação\rData: 05/03/2024";
    // The unpriced assay is user 6's: user 5, limited to the own assays, is not held up by it.
    QTest::newRow("por usuário") << "S" << false << "GERAL" << "";
    QTest::newRow("por usuário com direito") << "S" << true << "GERAL" << "Lançamentos sem cotação\rData: 05/03/2024";
    // In G2 the melted assay, id 5, is priced, so no date is reported.
    QTest::newRow("outro garimpo") << "N" << false << "G2" << "";
}

void TstListaAnalises::semCotacao() {
    QFETCH(QString, porUsuario);
    QFETCH(bool, direito);
    QFETCH(QString, garimpo);
    QFETCH(QString, esperado);
    Sessao& s = sessao();
    s.AnlzPorUsuario = porUsuario;
    s.LibVisualizaAnaliseUsuarios = direito;
    // Only melted assays are checked: state Fundida, over both days.
    FiltroAnalises f = FiltroAnalises::daSessao(s, EstadoAnalise::Fundida);
    f.inicio = Dia1;
    f.fim = Dia2;
    f.garimpo = garimpo;
    const QList<QDate> datas = ListaAnalises::DatasSemCotacao(dm_->trans(), f);
    // An empty list is compared as a null QString, which QCOMPARE accepts as equal to the empty
    // expected text.
    QCOMPARE(datas.isEmpty() ? QString() : ListaAnalises::MensagemSemCotacao(datas), esperado);
    // The consultation of day 1 is unpriced too, but never counts.
    base_->executa(u"update analizeouro set precofino = null where idanalize = '1' and codempresa = '1'"_s);
    // Nulling id 1's price (melted, user 5, day 1) shows a null price counts as unpriced just like
    // 0. Only rows covering all sites or already reporting something are rechecked, since id 1 is
    // in G1. Per-user without the right then sees only its own day 1; every other case lists both
    // days in ascending order.
    if (!esperado.isEmpty() || garimpo == u"GERAL")
        QCOMPARE(ListaAnalises::MensagemSemCotacao(ListaAnalises::DatasSemCotacao(dm_->trans(), f)),
                 porUsuario == u"S" && !direito ? u"Lançamentos sem cotação\rData: 04/03/2024"_s
                                                : u"Lançamentos sem cotação\rData: 04/03/2024\rData: 05/03/2024"_s);
}

void TstListaAnalises::listasDeFiltro() {
    base_->executa(u"delete from analizeouro_garimpos"_s);
    // A duplicate, a blank and a null are mixed in. The result keeps GERAL first, then the
    // distinct non-blank names in alphabetical order.
    for (const char* g : {"'TAPAJÓS'", "' '", "'ALTA'", "null", "'TAPAJÓS'"})
        base_->executa(u"insert into analizeouro_garimpos (garimpo) values (%1)"_s.arg(QString::fromUtf8(g)));
    QCOMPARE(ListaAnalises::Garimpos(dm_->trans()), (QStringList{u"GERAL"_s, u"ALTA"_s, u"TAPAJÓS"_s}));
    // In this database the client list holds just the GERAL entry.
    QCOMPARE(ListaAnalises::Clientes(dm_->trans()), QStringList{u"GERAL"_s});
}

void TstListaAnalises::apagaCopiaTudo() {
    // The optional columns are filled so that the column-by-column comparison with the archive
    // also covers them.
    base_->executa(u"update analizeouro set horario = '09:10:11', pesoseco = 10.5, pesomolhado = 9.8,"
                   " precograma = 280, totalinformado = 2790, precomil = 300, precofechamento = 320"
                   " where codempresa = '1' and idanalize = '1'"_s);
    const Registro antes = linha(u"analizeouro"_s, u"1"_s, u"1"_s);
    sessao().CodUsuario = u"6"_s;
    ApagadorAnalise a(*dm_, sessao());
    // The injected clock includes 700 ms. The archived time expects 14:05:06, so milliseconds are
    // dropped.
    a.agora = [] { return QDateTime(QDate(2024, 3, 7), QTime(14, 5, 6, 700)); };
    // Returns true only when a row was actually deleted.
    QVERIFY(a.apaga(u"1"_s, u"1"_s));
    QVERIFY(linha(u"analizeouro"_s, u"1"_s, u"1"_s).isEmpty());
    // The other company's assay of the same number stays, uncopied.
    QVERIFY(!linha(u"analizeouro"_s, u"2"_s, u"1"_s).isEmpty());
    QCOMPARE(conta(u"select count(*) as n from analizeouro_apagados"_s), 1);
    const Registro r = linha(u"analizeouro_apagados"_s, u"1"_s, u"1"_s);
    // Every column of the original row must reappear with the same text in the archive row.
    for (const CampoRegistro& c : antes.campos())
        QCOMPARE(db::textoDe(r.valor(c.nome)), db::textoDe(c.valor));
    QCOMPARE(r.texto(u"CODUSUARIOAPAGOU"_s), u"6"_s);
    QCOMPARE(std::get<QDate>(r.valor(u"DATAAPAGOU"_s)), QDate(2024, 3, 7));
    QCOMPARE(std::get<QTime>(r.valor(u"HORARIOAPAGOU"_s)), QTime(14, 5, 6));

    // The deleted-assays search lists it with who deleted it; another user chosen: nothing.
    FiltroAnalises f = FiltroAnalises::daSessao(sessao(), EstadoAnalise::NaoConsulta);
    // Switches the search to the archive table, which adds who deleted each row.
    f.apagadas = true;
    f.inicio = f.fim = Dia1;
    MemDataSet ds;
    ListaAnalises::Busca(dm_->trans(), ds, f, u",0.00"_s);
    QCOMPARE(ids(ds), u"1"_s);
    QCOMPARE(db::textoDe(ds.valor(0, u"USUARIOAPAGOU"_s)), u"BETO"_s);
    QCOMPARE(db::textoDe(ds.valor(0, u"USUARIO"_s)), u"ANA"_s);
    // The archive list formats PESOREAL with ",#0.00", not the live list's "#,##0.00".
    QCOMPARE(ds.campo(ds.indiceCampo(u"PESOREAL"_s)).mascara, u",#0.00"_s);
    // The deleter was user 6, so choosing user 5 leaves nothing. Reusing ds with a count of 0 also
    // shows Busca replaces earlier contents.
    f.codUsuarioApagou = u"5"_s;
    ListaAnalises::Busca(dm_->trans(), ds, f, u",0.00"_s);
    QCOMPARE(ds.count(), 0);

    // Already gone: nothing more is written.
    QVERIFY(!a.apaga(u"1"_s, u"1"_s));
    QCOMPARE(conta(u"select count(*) as n from analizeouro_apagados"_s), 1);
}

void TstListaAnalises::apagaAtomica() {
    ApagadorAnalise a(*dm_, sessao());
    // Throwing from the hook makes the deletion fail midway. The test then checks the assay is
    // still there, the archive is empty and no transaction is left open.
    a.aposArquivo = [] { throw std::runtime_error("falha"); };
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, a.apaga(u"1"_s, u"5"_s));
    QVERIFY(!linha(u"analizeouro"_s, u"1"_s, u"5"_s).isEmpty());
    QCOMPARE(conta(u"select count(*) as n from analizeouro_apagados"_s), 0);
    QVERIFY(!dm_->trans().isActive());
}

void TstListaAnalises::apagaDuasConexoes() {
    // A second TDM gives its own connection, and a copied session marks its deletions as user 6's.
    TDM dm2;
    dm2.AbreConexoes(base_->params());
    Sessao s2 = sessao();
    s2.CodUsuario = u"6"_s;
    bool segunda = false;
    ApagadorAnalise a(*dm_, sessao());
    // The second workstation deletes the same assay while the first is between its two statements.
    a.aposArquivo = [&] {
        ApagadorAnalise b(dm2, s2);
        segunda = b.apaga(u"1"_s, u"5"_s);
    };
    bool primeira = false;
    // The losing side may fail with a database error; that counts as not having deleted.
    try {
        primeira = a.apaga(u"1"_s, u"5"_s);
    } catch (const db::Error&) {
        primeira = false;
    }
    // Exactly one of the two deletions reports success, and the archive holds one copy, stamped
    // with the winner's user code.
    QCOMPARE(int(primeira) + int(segunda), 1);
    QCOMPARE(conta(u"select count(*) as n from analizeouro_apagados"_s), 1);
    QVERIFY(linha(u"analizeouro"_s, u"1"_s, u"5"_s).isEmpty());
    QCOMPARE(linha(u"analizeouro_apagados"_s, u"1"_s, u"5"_s).texto(u"CODUSUARIOAPAGOU"_s),
             segunda ? u"6"_s : u"5"_s);
}

void TstListaAnalises::avulsoCalculo_data() {
    QTest::addColumn<QString>("real");
    QTest::addColumn<QString>("precoFino");
    QTest::addColumn<QString>("precoMil");
    QTest::addColumn<QString>("pago");      // exact
    QTest::addColumn<QString>("pagoGravado");
    QTest::addColumn<QString>("finoGravado"); // empty: keeps the previous 1.5
    // Paid total is weight times fine price: 10 x 280 = 2800. Fine total is paid divided by price
    // per mil: 2800 / 300 = 9.33333, stored as 9.3333.
    QTest::newRow("10 a 280, mil 300") << "10" << "280" << "300" << "2800" << "2800.00" << "9.3333";
    // 10.01 x 280.5 = 2807.805. Rounding half to even at two places gives 2807.80. Then 2807.805 /
    // 300 = 9.35935, which rounds at four places to 9.3594 because the preceding digit 3 is odd.
    QTest::newRow("meio para o par") << "10.01" << "280.5" << "300" << "2807.805" << "2807.80" << "9.3594";
    // A price per mil of 0 leaves the fine total at its previous 1.5 instead of dividing.
    QTest::newRow("mil 0 mantém") << "10" << "280" << "0" << "2800" << "2800.00" << "";
    // A fine price of 0 gives a paid total of 0, and the fine total is again left at 1.5.
    QTest::newRow("preço 0") << "10" << "0" << "300" << "0" << "0.00" << "";
}

void TstListaAnalises::avulsoCalculo() {
    QFETCH(QString, real);
    QFETCH(QString, precoFino);
    QFETCH(QString, precoMil);
    QFETCH(QString, pago);
    QFETCH(QString, pagoGravado);
    QFETCH(QString, finoGravado);
    ValoresAvulso v;
    v.totalFino = D(u"1.5"_s);
    v.pesoReal = D(real);
    v.precoFino = D(precoFino);
    v.precoMil = D(precoMil);
    // The totals are kept exact here; rounding happens only on save, as the stored 2807.80 in
    // avulsoGravaERecusa shows.
    CalculaTotaisAvulso(v);
    QCOMPARE(v.totalPago, D(pago));
    QCOMPARE(RoundABNT(v.totalPago, 2), D(pagoGravado));
    QCOMPARE(RoundABNT(v.totalFino, 4), finoGravado.isEmpty() ? D(u"1.5"_s) : D(finoGravado));
}

void TstListaAnalises::avulsoGravaERecusa() {
    ValoresAvulso v;
    v.data = Dia2;
    v.cliente = u"JOÃO"_s;
    v.garimpo = u"ALTA"_s;
    v.pesoSolido = Decimal(20);
    v.pesoLiquido = D(u"18.9"_s);
    // Purity is liquid over solid weight, to ten places, times the first factor minus the second.
    // Here 18.9 / 20 = 0.945, times 2307.454 is 2180.54403, minus 2088.143 is 92.40103; it is
    // stored rounded to 92.40.
    CalculaTeorAvulso(v, D(u"2307.454"_s), D(u"2088.143"_s));
    QCOMPARE(v.teor, D(u"18.9"_s).divide(Decimal(20), 10) * D(u"2307.454"_s) - D(u"2088.143"_s));
    v.pesoReal = D(u"10.01"_s);
    v.precoFino = D(u"280.5"_s);
    v.precoMil = Decimal(300);
    CalculaTotaisAvulso(v);
    sessao().CodUsuario = u"6"_s;
    GravadorAvulso g(*dm_, sessao());
    // The first number drawn after init's restart at 10 is 11.
    const QString id = g.grava(v);
    QCOMPARE(id, u"11"_s);
    const Registro r = linha(u"analizeouro"_s, u"1"_s, id);
    // A manual entry is saved as melted, under the session's user code, with totals rounded as in
    // avulsoCalculo. The per-gram price is left null for the list to derive.
    QCOMPARE(r.texto(u"FUNDIDO"_s), u"2"_s);
    QCOMPARE(r.texto(u"CODUSUARIO"_s), u"6"_s);
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), D(u"2807.80"_s));
    QCOMPARE(r.decimal(u"PESOFINO"_s), D(u"9.3594"_s));
    QCOMPARE(r.decimal(u"TEOR"_s), RoundABNT(v.teor, 2));
    QCOMPARE(r.decimal(u"PESOSECO"_s), Decimal(20));
    QCOMPARE(r.decimal(u"PESOMOLHADO"_s), D(u"18.9"_s));
    QCOMPARE(r.texto(u"CLIENTE"_s), u"JOÃO"_s);
    QCOMPARE(std::get<QDate>(r.valor(u"DATA"_s)), Dia2);
    QVERIFY(db::isNull(r.valor(u"PRECOGRAMA"_s)));
    // User 6 limited to the own assays sees the manual entry.
    sessao().AnlzPorUsuario = u"S"_s;
    FiltroAnalises f = FiltroAnalises::daSessao(sessao(), EstadoAnalise::Fundida);
    f.inicio = f.fim = Dia2;
    MemDataSet ds;
    ListaAnalises::Busca(dm_->trans(), ds, f, u",0.00"_s);
    QCOMPARE(ids(ds), u"4 10 11"_s);

    // After a save the weights, purity, client and site stay; prices, weight paid and totals go.
    const Decimal teor = v.teor;
    LimpaAposGravarAvulso(v, Dia1);
    QCOMPARE(v.data, Dia1);
    QCOMPARE(v.teor, teor);
    QCOMPARE(v.pesoSolido, Decimal(20));
    QCOMPARE(v.cliente, u"JOÃO"_s);
    QVERIFY(v.pesoReal.isZero() && v.totalPago.isZero() && v.totalFino.isZero() && v.precoFino.isZero());
    // A second parcel with nothing paid is refused, and nothing is written.
    QCOMPARE(VerificaAvulso(v), textosanalise::AvulsoRealZero);
    v.pesoReal = Decimal(3);
    CalculaTotaisAvulso(v);
    QCOMPARE(VerificaAvulso(v), textosanalise::AvulsoPagoZero);
    // Saving refused values throws, and the melted count stays at 6: the five seeded across both
    // companies plus id 11.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, g.grava(v));
    QCOMPARE(conta(u"select count(*) as n from analizeouro where fundido = '2'"_s), 6);
    // Cancelling clears even the fields a save keeps.
    CancelaAvulso(v, Dia2);
    QVERIFY(v.pesoSolido.isZero() && v.teor.isZero() && v.cliente.isEmpty() && v.garimpo.isEmpty());
}

void TstListaAnalises::avulsoChaves_data() {
    QTest::addColumn<int>("gerador");
    // The generator is set behind the highest seeded id (10) or well ahead of it.
    QTest::newRow("gerador em 0") << 0;
    QTest::newRow("gerador adiante") << 40;
}

// Manual entries and the assay screen draw from the same source: the screen's next save never
// meets a number a manual entry took.
void TstListaAnalises::avulsoChaves() {
    QFETCH(int, gerador);
    base_->executa(u"alter sequence gen_analizeouro_id restart with %1"_s.arg(gerador));
    ValoresAvulso v;
    v.data = Dia2;
    v.pesoReal = Decimal(1);
    v.precoFino = Decimal(300);
    v.precoMil = Decimal(300);
    CalculaTotaisAvulso(v);
    GravadorAvulso g(*dm_, sessao());
    const QString a = g.grava(v);
    const QString b = g.grava(v);
    QCOMPARE(b.toInt(), a.toInt() + 1);
    // The first number drawn is above both the generator's start and the existing id 10, so a
    // generator left behind never reuses a taken number.
    QVERIFY(a.toInt() > (gerador == 0 ? 10 : gerador));

    sessao().DataMilPadrao = Dia2;
    FluxoAnalise fluxo;
    fluxo.cancelartudo();
    fluxo.v.ouroMil = Decimal(300);
    fluxo.v.pesoSolido = Decimal(10);
    fluxo.v.pesoLiquido = D(u"9.48"_s);
    fluxo.v.pesoReal = Decimal(10);
    // The assay screen's flow is reset, filled and calculated from the real weight before saving
    // through the screen's own writer.
    fluxo.calculatudo(CampoAnalise::PesoReal, true);
    fluxo.calculatotalapagar();
    GravadorAnalise tela(*dm_, sessao());
    const QString c = tela.grava(fluxo.v, u"A"_s, u"B"_s, u"1"_s, fluxo.v.total);
    // The screen's save takes the number after the two manual ones, and the next manual save the
    // number after that, so both draw from one sequence.
    QCOMPARE(c.toInt(), b.toInt() + 1);
    QCOMPARE(g.grava(v).toInt(), c.toInt() + 1);
}

void TstListaAnalises::totais_data() {
    QTest::addColumn<QString>("ids");        // assays of company 1 in the dataset
    QTest::addColumn<bool>("cotacao");       // UtilizaCotacaoAnalize
    QTest::addColumn<QString>("fechamento"); // PRECO_FECHAMENTO
    // linhas peso pago fino finoMedio teorMedio totalDeFino informado retencao
    QTest::addColumn<QString>("esperado");
    QTest::newRow("nenhuma") << "" << true << "320" << "0 0 0 0 0 0 0 0 0";
    // For id 5 the mean fine price is paid over fine: 1200 / 3.8 = 315.789... Retention is closing
    // price times fine minus paid: 320 x 3.8 - 1200 = 16.00.
    QTest::newRow("uma") << "5" << true << "320" << "1 4 1200 3.8 315.7894736842 95 3.8 1200 16.00";
    // Mean purity is weighted by weight: (93.33 x 10 + 95 x 4 + 95 x 1) / 15 = 93.8867. Without
    // quotation the retention is 0.
    QTest::newRow("três, sem cotação") << "1 5 10" << false << "0"
                                       << "3 15 4300 14.0833 305.3261664525 93.8886666667 14.0833 4300 0";
    // Mean closing price weighted by fine gold: (300 x 9.3333 + 310 x 3.8 + 310 x 0.95) / 14.0833.
    QTest::newRow("três, com cotação") << "1 5 10" << true << "320"
                                       << "3 15 4300 14.0833 305.3261664525 93.8886666667 14.1739805125 4300 206.66";
    // A negative closing price without quotation still gives zero retention.
    QTest::newRow("fechamento negativo") << "1" << false << "-1" << "1 10 2800 9.3333 300.0010714324 93.33 9.3333 2800 0";
}

void TstListaAnalises::totais() {
    QFETCH(QString, ids);
    QFETCH(bool, cotacao);
    QFETCH(QString, fechamento);
    QFETCH(QString, esperado);
    FiltroAnalises f = FiltroAnalises::daSessao(sessao(), EstadoAnalise::NaoConsulta);
    MemDataSet ds;
    // The list holds company 1's non-consultation assays. The loop then drops those not named in
    // the row.
    ListaAnalises::Busca(dm_->trans(), ds, f, u",0.00"_s);
    const QStringList quais = ids.split(u' ', Qt::SkipEmptyParts);
    // Rows are removed from the end backwards so that each removal leaves the indices still to be
    // visited unchanged.
    for (int l = ds.count() - 1; l >= 0; --l)
        if (!quais.contains(db::textoDe(ds.valor(l, u"IDANALIZE"_s)).trimmed()))
            ds.remove(l);
    const TotaisMovimento t = CalculaTotaisMovimento(ds, cotacao, D(fechamento));
    // The expected fields follow the order given in the column comment of totais_data.
    const QStringList e = esperado.split(u' ');
    QCOMPARE(t.linhas, e[0].toInt());
    QCOMPARE(t.pesoTotal, D(e[1]));
    QCOMPARE(t.totalPago, D(e[2]));
    QCOMPARE(t.fino, D(e[3]));
    QCOMPARE(t.finoMedio, D(e[4]));
    QCOMPARE(t.teorMedio, D(e[5]));
    QCOMPARE(t.totalDeFino, D(e[6]));
    QCOMPARE(t.totalInformado, D(e[7]));
    QCOMPARE(t.retencao, D(e[8]));
}

// Runs without a GUI application. The .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_GUILESS_MAIN(TstListaAnalises)
#include "tst_listaanalises.moc"
