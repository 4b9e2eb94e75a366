// The in-memory result of the search screens: structure and rows copied from a query, running
// totals, per-column indexes and sorting, filters, marks kept across a re-query.

#include "core/memdataset.h"
#include "support/testdatabase.h"

#include <QSignalSpy>
#include <memory>
#include <QTest>

namespace {

Decimal dec(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Visible values of one field as text, for QCOMPARE.
QStringList coluna(const MemDataSet& ds, const QString& campo) {
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << MemDataSet::textoBruto(ds.valor(i, campo));
    return l;
}

void executa(db::Connection& c, const QString& sql) {
    db::Transaction t(c);
    db::Query q(t, sql);
    q.execute();
    t.commit();
}

// ID, NOME, VALOR (NUMERIC 15,2), DATA; a small fixed table.
MemDataSet* conjunto(QObject* dono) {
    auto* ds = new MemDataSet(dono);
    ds->adicionaCampo({"ID", {}, TipoCampo::Inteiro});
    ds->adicionaCampo({"NOME", {}, TipoCampo::Texto, 40});
    ds->adicionaCampo({"VALOR", {}, TipoCampo::Decimal, 0, 15, 2});
    ds->adicionaCampo({"DATA", {}, TipoCampo::Data});
    ds->adicionaCampo({"SEL", {}, TipoCampo::Texto, 1});
    struct L {
        qint64 id;
        const char* nome;
        const char* valor;
        QDate data;
    };
    const L linhas[] = {{1, "CARLOS", "10.50", QDate(2024, 3, 5)},
                        {2, "ana", "-2.00", QDate(2024, 1, 9)},
                        {3, "BRUNO", nullptr, QDate(2023, 12, 31)},
                        {4, "ANA", "10.50", {}},
                        {5, "DAVI", "100.00", QDate(2024, 3, 5)}};
    ds->inicioCarga();
    for (const L& l : linhas) {
        const int r = ds->acrescenta();
        ds->defineCelula(r, 0, l.id);
        ds->defineCelula(r, 1, QString::fromLatin1(l.nome));
        ds->defineCelula(r, 2, l.valor ? db::Value(dec(l.valor)) : db::Value());
        ds->defineCelula(r, 3, l.data.isValid() ? db::Value(l.data) : db::Value());
        ds->defineCelula(r, 4, QStringLiteral("N"));
    }
    ds->fimCarga();
    return ds;
}

} // namespace

class TstMemDataSet : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void estruturaDaConsulta();
    void totalAcumulado();
    void copiaDeOutroConjunto();
    void copiaDeColunaFlutuante_data();
    void copiaDeColunaFlutuante();
    void erroDeConversaoReabreControles();
    void indicesPorCampo();
    void ordena_data();
    void ordena();
    void ordemFiltroEMarcasSobrevivemARecarga();
    void filtroSemDistinguirCaixa();
    void localiza();
    void camposCalculadosNaCarga();
    void recargaNaoDeixaRestos();
    void textoDaCelula_data();
    void textoDaCelula();

private:
    TestDatabase* base_ = nullptr;
};

void TstMemDataSet::initTestCase() {
    base_ = new TestDatabase(false);
    executa(base_->conexao(),
            "create table movimento (id integer not null, nome varchar(40), valor numeric(15,2),"
            " data date)");
    executa(base_->conexao(), "insert into movimento values (1, 'A', 10.10, '2024-01-01')");
    executa(base_->conexao(), "insert into movimento values (2, 'B', 0.10, '2024-01-02')");
    executa(base_->conexao(), "insert into movimento values (3, 'C', null, '2024-01-03')");
    executa(base_->conexao(), "insert into movimento values (4, 'D', -20.25, '2024-01-04')");
    executa(base_->conexao(), "insert into movimento values (5, 'E', 0.20, null)");
}

void TstMemDataSet::cleanupTestCase() {
    delete base_;
}

void TstMemDataSet::estruturaDaConsulta() {
    db::Transaction t(base_->conexao());
    db::Query q(
        t,
        "select cast('abc' as varchar(10)) as texto, cast('x' as char(3)) as fixo,"
        " cast(5 as smallint) as pequeno, cast(7 as integer) as inteiro, cast(8 as bigint) as grande,"
        " cast(1.5 as double precision) as real_, cast(12.34 as numeric(15,2)) as valor,"
        " date '2024-03-05' as dia, time '10:20:30' as hora, timestamp '2024-03-05 10:20:30' as momento,"
        " true as sim, false as nao, cast('memo' as blob sub_type 1) as memo, cast('' as varchar(1)) as vazio"
        " from rdb$database");
    MemDataSet ds;
    CopiaRegistros(ds, q, true);

    const QList<std::pair<const char*, TipoCampo>> tipos = {{"TEXTO", TipoCampo::Texto},
                                                            {"FIXO", TipoCampo::TextoFixo},
                                                            {"PEQUENO", TipoCampo::Inteiro},
                                                            {"INTEIRO", TipoCampo::Inteiro},
                                                            {"GRANDE", TipoCampo::InteiroGrande},
                                                            {"REAL_", TipoCampo::Real},
                                                            {"VALOR", TipoCampo::Decimal},
                                                            {"DIA", TipoCampo::Data},
                                                            {"HORA", TipoCampo::Hora},
                                                            {"MOMENTO", TipoCampo::DataHora},
                                                            {"SIM", TipoCampo::Texto},
                                                            {"MEMO", TipoCampo::Memo}};
    for (const auto& [nome, tipo] : tipos) {
        const int c = ds.indiceCampo(nome);
        QVERIFY2(c >= 0, nome);
        QCOMPARE(int(ds.campo(c).tipo), int(tipo));
        QCOMPARE(ds.campo(c).rotulo, QString::fromLatin1(nome));
    }
    QCOMPARE(ds.campo(ds.indiceCampo("TEXTO")).tamanho, 10);
    QCOMPARE(ds.campo(ds.indiceCampo("VALOR")).escala, 2);

    QCOMPARE(ds.count(), 1);
    // Amounts stay exact; a Boolean column holds the source's text for the value.
    QCOMPARE(std::get<Decimal>(ds.valor(0, "VALOR")), dec("12.34"));
    QCOMPARE(std::get<QString>(ds.valor(0, "SIM")), QString("True"));
    QCOMPARE(std::get<QString>(ds.valor(0, "NAO")), QString("False"));
    QCOMPARE(std::get<qint64>(ds.valor(0, "PEQUENO")), qint64(5));
    QCOMPARE(std::get<QDateTime>(ds.valor(0, "MOMENTO")), QDateTime(QDate(2024, 3, 5), QTime(10, 20, 30)));
    QCOMPARE(std::get<QString>(ds.valor(0, "MEMO")), QString("memo"));
}

void TstMemDataSet::totalAcumulado() {
    db::Transaction t(base_->conexao());
    db::Query estrutura(t, "select id, nome, valor from movimento where 1=2");
    MemDataSet ds;
    CopiaDataSet(ds, estrutura, {"SUBTOTAL", "DESCRICAO"}, {0, 30}, {TipoCampo::Decimal, TipoCampo::Texto});
    QCOMPARE(ds.campoCount(), 5);

    db::Query q(t, "select id, nome, valor from movimento order by id");
    CopiaRegistros(ds, q, false, "SUBTOTAL", "VALOR");
    QCOMPARE(coluna(ds, "ID"), QStringList({"1", "2", "3", "4", "5"}));
    // Each row: the sum of VALOR over itself and every row before it (NULL adds nothing), exact.
    const QList<Decimal> esperado = {dec("10.10"), dec("10.20"), dec("10.20"), dec("-10.05"), dec("-9.85")};
    for (int i = 0; i < ds.count(); ++i)
        QCOMPARE(std::get<Decimal>(ds.valor(i, "SUBTOTAL")), esperado[i]);
    // Destination fields the source lacks stay NULL.
    QVERIFY(db::isNull(ds.valor(0, "DESCRICAO")));

    // A second copy starts the total again and replaces the rows.
    db::Query menos(t, "select id, valor from movimento where id >= 4 order by id desc");
    CopiaRegistros(ds, menos, false, "SUBTOTAL", "VALOR");
    QCOMPARE(coluna(ds, "SUBTOTAL"), QStringList({"0.20", "-20.05"}));
    QVERIFY(db::isNull(ds.valor(0, "NOME")));

    // Without total fields nothing is summed.
    db::Query sem(t, "select id, valor from movimento order by id");
    CopiaRegistros(ds, sem);
    QVERIFY(db::isNull(ds.valor(0, "SUBTOTAL")));
    QCOMPARE(ds.count(), 5);
}

void TstMemDataSet::copiaDeColunaFlutuante_data() {
    QTest::addColumn<QString>("fonte"); // the DOUBLE PRECISION value, as Firebird reads it
    QTest::addColumn<QString>("decimal");
    QTest::addColumn<QString>("texto");
    QTest::newRow("0.1") << "0.1"
                         << "0.1"
                         << "0.1";
    QTest::newRow("0.00001") << "0.00001"
                             << "0.00001"
                             << "0.00001";
    QTest::newRow("1e17") << "1e17"
                          << "100000000000000000"
                          << "100000000000000000";
    QTest::newRow("-2.5") << "-2.5"
                          << "-2.5"
                          << "-2.5";
}

void TstMemDataSet::copiaDeColunaFlutuante() {
    // A floating column of the database copied into a number field and a text field: the value
    // as the shortest text that reads back as the same double, never 17 digits or an exponent.
    QFETCH(QString, fonte);
    QFETCH(QString, decimal);
    QFETCH(QString, texto);
    db::Transaction t(base_->conexao());
    db::Query q(t, "select cast(:v as double precision) as numero, cast(:v as double precision) as texto"
                   " from rdb$database");
    q.bind("v", fonte);
    MemDataSet ds;
    ds.adicionaCampo({"NUMERO", {}, TipoCampo::Decimal, 0, 18, 0});
    ds.adicionaCampo({"TEXTO", {}, TipoCampo::Texto, 40});
    CopiaRegistros(ds, q);
    QCOMPARE(ds.count(), 1);
    QCOMPARE(std::get<Decimal>(ds.valor(0, "NUMERO")), dec(qPrintable(decimal)));
    QCOMPARE(std::get<QString>(ds.valor(0, "TEXTO")), texto);
}

void TstMemDataSet::copiaDeOutroConjunto() {
    QObject dono;
    MemDataSet* origem = conjunto(&dono);
    origem->ordena("VALOR", false);
    MemDataSet copia;
    CopiaDataSet(copia, *origem);
    copia.adicionaCampo({"SUBTOTAL", {}, TipoCampo::Decimal, 0, 15, 2});
    // Rows in the order the source shows them; the total follows that order.
    CopiaRegistros(copia, *origem, false, "SUBTOTAL", "VALOR");
    QCOMPARE(coluna(copia, "ID"), QStringList({"5", "1", "4", "2", "3"}));
    QCOMPARE(coluna(copia, "SUBTOTAL"), QStringList({"100.00", "110.50", "121.00", "119.00", "119.00"}));
    QCOMPARE(coluna(copia, "NOME"), QStringList({"DAVI", "CARLOS", "ANA", "ana", "BRUNO"}));

    // A total field the destination lacks is an error, not a silent copy without totals.
    MemDataSet outra;
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                             CopiaRegistros(outra, *origem, true, "SUBTOTAL", "VALOR"));
}

void TstMemDataSet::erroDeConversaoReabreControles() {
    db::Transaction t(base_->conexao());
    MemDataSet ds;
    ds.adicionaCampo({"ID", {}, TipoCampo::Inteiro});
    ds.adicionaCampo({"NOME", {}, TipoCampo::Inteiro}); // the source has text here
    QSignalSpy antes(&ds, &MemDataSet::aoReiniciar);
    QSignalSpy depois(&ds, &MemDataSet::reiniciado);
    db::Query q(t, "select id, nome from movimento order by id");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, CopiaRegistros(ds, q));
    QCOMPARE(antes.count(), 1);
    QCOMPARE(depois.count(), 1);

    // A fractional amount does not go silently into a whole-number field.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, MemDataSet::converte(dec("1.50"), TipoCampo::Inteiro));
    QCOMPARE(std::get<qint64>(MemDataSet::converte(dec("2.00"), TipoCampo::Inteiro)), qint64(2));
    QCOMPARE(std::get<Decimal>(MemDataSet::converte(QString("1.234,56"), TipoCampo::Decimal)),
             dec("1234.56"));
}

void TstMemDataSet::indicesPorCampo() {
    QObject dono;
    MemDataSet* ds = conjunto(&dono);
    ds->defineClasse(ds->indiceCampo("SEL"), ClasseCampo::Calculado);
    CriaIndices(*ds);
    QStringList nomes;
    for (const IndiceMem& i : ds->indices()) {
        nomes << i.nome;
        QVERIFY(i.descendente);
    }
    QCOMPARE(nomes, QStringList({"IDX_ID", "IDX_NOME", "IDX_VALOR", "IDX_DATA"}));
    ds->usaIndice("IDX_VALOR");
    QCOMPARE(coluna(*ds, "ID"), QStringList({"5", "1", "4", "2", "3"}));
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ds->usaIndice("IDX_SEL"));
}

void TstMemDataSet::ordena_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QStringList>("ascendente");
    QTest::addColumn<QStringList>("descendente");
    // NULL first ascending, last descending; equal values keep the arrival order both ways.
    QTest::newRow("decimal") << "VALOR" << QStringList{"3", "2", "1", "4", "5"}
                             << QStringList{"5", "1", "4", "2", "3"};
    // Texts in the pt-BR collation: "ana" beside "ANA", not after "DAVI".
    QTest::newRow("texto") << "NOME" << QStringList{"2", "4", "3", "1", "5"}
                           << QStringList{"5", "1", "3", "4", "2"};
    QTest::newRow("data") << "DATA" << QStringList{"4", "3", "2", "1", "5"}
                          << QStringList{"1", "5", "2", "3", "4"};
    QTest::newRow("inteiro") << "ID" << QStringList{"1", "2", "3", "4", "5"}
                             << QStringList{"5", "4", "3", "2", "1"};
}

void TstMemDataSet::ordena() {
    QFETCH(QString, campo);
    QFETCH(QStringList, ascendente);
    QFETCH(QStringList, descendente);
    QObject dono;
    MemDataSet* ds = conjunto(&dono);
    CriaIndices(*ds);
    ds->ordena(campo, true);
    QCOMPARE(coluna(*ds, "ID"), ascendente);
    ds->usaIndice("IDX_" + campo);
    QCOMPARE(coluna(*ds, "ID"), descendente);
    ds->ordemPadrao();
    QCOMPARE(coluna(*ds, "ID"), QStringList({"1", "2", "3", "4", "5"}));
}

void TstMemDataSet::ordemFiltroEMarcasSobrevivemARecarga() {
    db::Transaction t(base_->conexao());
    db::Query estrutura(t, "select cast('N' as varchar(1)) as sel, id, nome, valor from movimento where 1=2");
    MemDataSet ds;
    CopiaDataSet(ds, estrutura);
    CriaIndices(ds);
    ds.defineMarca("SEL", "ID");
    db::Query q(t, "select cast('N' as varchar(1)) as sel, id, nome, valor from movimento order by id");
    CopiaRegistros(ds, q);
    ds.usaIndice("IDX_ID");
    QCOMPARE(coluna(ds, "ID"), QStringList({"5", "4", "3", "2", "1"}));
    ds.marca(1, true); // ID 4
    ds.marca(4, true); // ID 1
    ds.marca(4, false);
    ds.marca(3, true); // ID 2
    QCOMPARE(ds.marcadas(), 2);

    executa(base_->conexao(), "insert into movimento values (6, 'F', 1.00, null)");
    CopiaRegistros(ds, q); // the re-query brings every mark back as "N"
    QCOMPARE(coluna(ds, "ID"), QStringList({"6", "5", "4", "3", "2", "1"}));
    QCOMPARE(coluna(ds, "SEL"), QStringList({"N", "N", "S", "N", "S", "N"}));
    executa(base_->conexao(), "delete from movimento where id = 6");
}

void TstMemDataSet::filtroSemDistinguirCaixa() {
    QObject dono;
    MemDataSet* ds = conjunto(&dono);
    ds->filtra("NOME", "An");
    QCOMPARE(coluna(*ds, "ID"), QStringList({"2", "4"}));
    // Dates match by their machine text, numbers by theirs.
    ds->filtra("DATA", "2024-03");
    QCOMPARE(coluna(*ds, "ID"), QStringList({"1", "5"}));
    ds->filtra("VALOR", "10.5");
    QCOMPARE(coluna(*ds, "ID"), QStringList({"1", "4"}));
    QCOMPARE(ds->soma(ds->indiceCampo("VALOR")), dec("21.00"));
    ds->removeFiltro();
    QCOMPARE(ds->count(), 5);
    QCOMPARE(ds->soma(ds->indiceCampo("VALOR")), dec("119.00"));
}

void TstMemDataSet::localiza() {
    QObject dono;
    MemDataSet* ds = conjunto(&dono);
    ds->ordena("NOME", true);
    QCOMPARE(ds->localiza(ds->indiceCampo("ID"), qint64(5)), 4);
    QCOMPARE(ds->localiza(ds->indiceCampo("ID"), qint64(9)), -1);
    // Partial key, case as typed.
    QCOMPARE(ds->localizaInicio(ds->indiceCampo("NOME"), "B"), 2);
    QCOMPARE(ds->localizaInicio(ds->indiceCampo("NOME"), "AN"), 1);
    QCOMPARE(ds->localizaInicio(ds->indiceCampo("NOME"), "an"), 0);
    QCOMPARE(ds->localizaInicio(ds->indiceCampo("NOME"), "X"), -1);
}

void TstMemDataSet::camposCalculadosNaCarga() {
    // A calculated field filled by the dataset's routine as each row is loaded: no change signal
    // per cell, one reset for the whole load, and an order on the calculated field sees its values.
    db::Transaction t(base_->conexao());
    db::Query q(t, "select id, nome, valor from movimento order by id");
    MemDataSet ds;
    CopiaDataSet(ds, q, {"DOBRO"}, {20}, {TipoCampo::Decimal});
    ds.defineClasse(ds.campoObrigatorio("DOBRO"), ClasseCampo::Calculado);
    const int valor = ds.campoObrigatorio("VALOR"), dobro = ds.campoObrigatorio("DOBRO");
    int chamadas = 0;
    ds.defineCalculo([&](MemDataSet& m, int real) {
        ++chamadas;
        const db::Value& v = m.celula(real, valor);
        m.defineCelula(real, dobro, db::isNull(v) ? db::Value{} : db::Value(std::get<Decimal>(v) * Decimal(2LL)));
    });
    ds.ordena("DOBRO", false);
    QSignalSpy alterados(&ds, &MemDataSet::valorAlterado);
    QSignalSpy reinicios(&ds, &MemDataSet::reiniciado);
    CopiaRegistros(ds, q);
    QCOMPARE(chamadas, 5);
    QCOMPARE(alterados.count(), 0);
    QCOMPARE(reinicios.count(), 1);
    QCOMPARE(coluna(ds, "ID"), QStringList({"1", "5", "2", "4", "3"})); // 20.20, 0.40, 0.20, -40.50, NULL
    QCOMPARE(coluna(ds, "DOBRO"), QStringList({"20.20", "0.40", "0.20", "-40.50", ""}));
    // A copy from another dataset runs it too; recalcula runs it on every row, notifying once.
    MemDataSet copia;
    CopiaDataSet(copia, ds);
    copia.defineCalculo([&](MemDataSet& m, int real) { m.defineCelula(real, dobro, QStringLiteral("1")); });
    CopiaRegistros(copia, ds);
    QCOMPARE(coluna(copia, "DOBRO"), QStringList({"1", "1", "1", "1", "1"}));
    chamadas = 0;
    reinicios.clear();
    ds.recalcula();
    QCOMPARE(chamadas, 5);
    QCOMPARE(reinicios.count(), 1);
    QCOMPARE(alterados.count(), 0);
    // A new structure drops the routine.
    CopiaDataSet(ds, q);
    QVERIFY(!ds.temCalculo());
}

// A reload writes into the memory of the previous rows: nothing of them may show through, neither
// in a field the new source lacks nor in a row added afterwards, whether the new load is smaller
// or larger, and a change of structure starts afresh.
void TstMemDataSet::recargaNaoDeixaRestos() {
    const auto fonte = [](int linhas, const char* prefixo) {
        auto origem = std::make_unique<MemDataSet>();
        origem->adicionaCampo({"ID", {}, TipoCampo::Inteiro});
        origem->adicionaCampo({"NOME", {}, TipoCampo::Texto, 20});
        origem->inicioCarga();
        for (int i = 0; i < linhas; ++i) {
            const int r = origem->acrescenta();
            origem->defineCelula(r, 0, qint64(i));
            if (i % 7 != 3)
                origem->defineCelula(r, 1, QString::fromLatin1(prefixo) + QString::number(i));
        }
        origem->fimCarga();
        return origem;
    };
    MemDataSet ds;
    ds.adicionaCampo({"ID", {}, TipoCampo::Inteiro});
    ds.adicionaCampo({"NOME", {}, TipoCampo::Texto, 20});
    ds.adicionaCampo({"EXTRA", {}, TipoCampo::Texto, 20}); // not in the sources
    const auto semExtra = [&] {
        for (int i = 0; i < ds.count(); ++i)
            if (!db::isNull(ds.valor(i, "EXTRA")))
                return false;
        return true;
    };
    const auto marcaExtra = [&] {
        for (int i = 0; i < ds.count(); ++i)
            ds.defineCelula(ds.real(i), 2, QStringLiteral("RESTO"));
    };

    for (const int linhas : {2500, 3, 1100, 2600}) {
        const auto origem = fonte(linhas, linhas % 2 ? "B" : "A");
        CopiaRegistros(ds, *origem);
        QCOMPARE(ds.count(), linhas);
        QVERIFY(semExtra());
        for (int i : {0, std::min(3, linhas - 1), linhas / 2, linhas - 1}) {
            QCOMPARE(ds.valor(i, "ID"), db::Value(qint64(i)));
            QCOMPARE(ds.valor(i, "NOME"), origem->valor(i, "NOME"));
        }
        marcaExtra();
        const int nova = ds.acrescenta();
        QVERIFY(db::isNull(ds.celula(nova, 0)) && db::isNull(ds.celula(nova, 1)) && db::isNull(ds.celula(nova, 2)));
        ds.defineCelula(nova, 2, QStringLiteral("RESTO"));
    }

    // A new field after rows were loaded: the next load has the new width, its cells empty.
    ds.adicionaCampo({"OUTRO", {}, TipoCampo::Texto, 5});
    const auto origem = fonte(1500, "C");
    CopiaRegistros(ds, *origem);
    QCOMPARE(ds.count(), 1500);
    QVERIFY(semExtra());
    QCOMPARE(ds.valor(1499, "NOME"), db::Value(QStringLiteral("C1499")));
    QVERIFY(db::isNull(ds.valor(1499, "OUTRO")));
}

// Screens read the current row of a grid that may be empty, sorted or filtered: the text follows
// the visible order, is trimmed (CHAR fields come padded) and is empty where there is nothing.
void TstMemDataSet::textoDaCelula_data() {
    QTest::addColumn<int>("linha");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("esperado");
    // Ordered by NOME descending: DAVI, CARLOS, BRUNO, ANA, " ana " (stored row 1, padded here).
    QTest::newRow("texto aparado") << 4 << "NOME"
                                   << "ana";
    QTest::newRow("ordem visivel") << 0 << "NOME"
                                   << "DAVI";
    QTest::newRow("nome em minusculas") << 1 << "valor"
                                        << "10.50";
    QTest::newRow("inteiro") << 2 << "ID"
                             << "3";
    QTest::newRow("data") << 0 << "DATA"
                          << "2024-03-05";
    QTest::newRow("nulo") << 2 << "VALOR"
                          << "";
    QTest::newRow("campo inexistente") << 0 << "NADA"
                                       << "";
    QTest::newRow("linha negativa") << -1 << "NOME"
                                    << "";
    QTest::newRow("linha alem do fim") << 5 << "NOME"
                                       << "";
}

void TstMemDataSet::textoDaCelula() {
    QFETCH(int, linha);
    QFETCH(QString, campo);
    QFETCH(QString, esperado);
    QObject dono;
    MemDataSet* ds = conjunto(&dono);
    ds->defineCelula(1, 1, QStringLiteral(" ana  "));
    ds->ordena("NOME", false);
    QCOMPARE(ds->texto(linha, campo), esperado);
    QCOMPARE(ds->texto(linha, ds->indiceCampo(campo)), esperado);
    // By stored row: the padded name is stored second whatever the order.
    QCOMPARE(ds->textoCelula(1, 1), QStringLiteral("ana"));
    QCOMPARE(ds->textoCelula(1, -1), QString());
    QCOMPARE(ds->textoCelula(5, 1), QString());
    // A filter hides rows: past the visible ones there is nothing to read.
    ds->filtra("NOME", "ana");
    QCOMPARE(ds->texto(2, "NOME"), QString());
}

QTEST_GUILESS_MAIN(TstMemDataSet)
#include "tst_memdataset.moc"
