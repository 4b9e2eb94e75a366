// The assay result check against a real database: the difference rule, the two postings of a
// result below, above and equal to the posting's fine gold (signs, accounts, keys, texts), the
// missing assay-difference account, a negative result or one stored as 0,00, a failure on the
// second row leaving neither, and the question before booking a posting's result again.

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "gold/conferenciaanalise.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QTest>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

// Parses a Decimal from text, so rows can give exact values such as "9.2345".
Decimal D(const QString& s) {
    return Decimal::fromString(s);
}

// The typing day of the session and the day of the fixed clock, checked in DATA and DATADIGITACAO.
const QDate Digitacao(2024, 3, 8);

} // namespace

class TstConferenciaAnalise : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void diferenca_data();
    void diferenca();
    void carrega();
    void grava_data();
    void grava();
    void semContaAnalize();
    void resultadoNegativo();
    void falhaNaSegundaLinha();
    void perguntaAntesDeRepetir();

private:
    // Every row but the seeded posting 100, in numeric order of IDCONTA, so the result row comes
    // before the difference row.
    QList<Registro> novas() {
        return base_->linhas(
            u"select * from conta where idconta <> '100' order by cast(idconta as integer)"_s);
    }
    // Every conferencia uses the same clock; its milliseconds are dropped in HORARIO, checked as
    // 16:45:12.
    std::unique_ptr<ConferenciaAnalise> conferencia() {
        auto c = std::make_unique<ConferenciaAnalise>(*dm_, msg_, sessao());
        c->relogio = [] { return QDateTime(Digitacao, QTime(16, 45, 12, 300)); };
        return c;
    }

    // The database lives for the whole test case; the data module and its connections are made
    // again for each test.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
};

// Account 900 is the configured assay-difference account; person 50 is the supplier named by the
// posting.
void TstConferenciaAnalise::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa(u"insert into parametros (codempresa, conta_analize) values ('1', '900')"_s);
    base_->executa(
        u"insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '50', 'A', 'FORNECEDOR X')"_s);
    base_->executa(
        u"insert into pessoas (codempresa, codpessoa, tipo, nome) values ('1', '900', 'G', 'DIF. ANALISE')"_s);
}

void TstConferenciaAnalise::cleanupTestCase() {
    base_.reset();
}

// Each test starts from posting 100 alone (fino 10, bruto 12, mil 300) with an empty sequencias
// table; the grava rows then expect IDCONTA 101 and 102.
void TstConferenciaAnalise::init() {
    base_->executa(u"delete from conta"_s);
    base_->executa(u"delete from sequencias"_s);
    base_->executa(
        u"insert into conta (codempresa, idconta, codigo, tipo1, tipo2, tipo3, data, valor, bruto, mil, teor,"
        " fino, historico) values ('1', '100', '50', 'C', 'O', 'C', '2024-03-01', 0, 12, 300, 83.3333, 10,"
        " 'REMESSA PARA ANALISE')"_s);
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = u"1"_s;
    s.CodUsuario = u"7"_s;
    s.DataDigitacao = Digitacao;
    // Both the recorded boxes and the queued answers are cleared, so no answer left by one test
    // reaches the next.
    msg_.limpa();
    msg_.respostas.clear();
}

void TstConferenciaAnalise::cleanup() {
    dm_.reset();
    sessao().limpa();
}

void TstConferenciaAnalise::diferenca_data() {
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("d");
    // Against F 10: a result of 0 or below gives 0, any result above 0 gives the distance to 10,
    // on either side.
    QTest::newRow("zero") << "0"
                          << "0";
    QTest::newRow("negativo") << "-1"
                              << "0";
    QTest::newRow("abaixo") << "9"
                            << "1";
    // A result of 1 is far below: 10 - 1 = 9.
    QTest::newRow("digitando 1 de 12") << "1"
                                       << "9";
    QTest::newRow("acima") << "12"
                           << "2";
    QTest::newRow("igual") << "10"
                           << "0";
    // Worked with the four places typed, never with the stored two.
    QTest::newRow("quatro casas") << "9.2345"
                                  << "0.7655";
    QTest::newRow("quase igual") << "9.996"
                                 << "0.004";
    // A tiny positive result still counts as a result: 10 - 0,004 = 9,996.
    QTest::newRow("quase nada") << "0.004"
                                << "9.996";
    QTest::newRow("pouco acima") << "10.0001"
                                 << "0.0001";
}

void TstConferenciaAnalise::diferenca() {
    QFETCH(QString, r);
    QFETCH(QString, d);
    QCOMPARE(DiferencaConferencia(D(r), Decimal(10)), D(d));
}

void TstConferenciaAnalise::carrega() {
    // Loads posting 100 of company 1 with the supplier's name; another company or an unknown id
    // gives no value.
    const auto l = conferencia()->carrega(u"1"_s, u"100"_s);
    QVERIFY(l.has_value());
    QCOMPARE(l->nome, u"FORNECEDOR X"_s);
    QCOMPARE(l->codigo, u"50"_s);
    QCOMPARE(l->fino, Decimal(10));
    QCOMPARE(l->bruto, Decimal(12));
    QVERIFY(!conferencia()->carrega(u"2"_s, u"100"_s).has_value());
    QVERIFY(!conferencia()->carrega(u"1"_s, u"101"_s).has_value());
}

void TstConferenciaAnalise::grava_data() {
    QTest::addColumn<QString>("r");
    QTest::addColumn<QString>("d");
    // tipo1 is expected on both new rows: D when the result is below the posting's fine gold, C
    // when above.
    QTest::addColumn<QString>("tipo1"); // empty: nothing written
    QTest::addColumn<QString>("finoResultado");
    QTest::addColumn<QString>("finoDiferenca");
    QTest::newRow("abaixo") << "9.25"
                            << "0.75"
                            << "D"
                            << "9.25"
                            << "0.75";
    QTest::newRow("acima") << "12"
                           << "2"
                           << "C"
                           << "12"
                           << "2";
    // Above, with the difference typed over: whatever the field holds.
    QTest::newRow("acima, diferença digitada") << "12"
                                               << "1.5"
                                               << "C"
                                               << "12"
                                               << "1.5";
    // Typed with four places: stored at FINO's two, as the comparison took it.
    QTest::newRow("quatro casas") << "9.2549"
                                  << "0.7451"
                                  << "D"
                                  << "9.25"
                                  << "0.75";
    // The halves of F - R round apart: the stored rows still add up to F.
    QTest::newRow("meios") << "9.225"
                           << "0.775"
                           << "D"
                           << "9.22"
                           << "0.78";
    // Material with no gold: a real outcome, booked with the difference typed (or the 0 the
    // field is set to).
    QTest::newRow("sem ouro") << "0"
                              << "10"
                              << "D"
                              << "0"
                              << "10";
    QTest::newRow("sem ouro, diferença 0") << "0"
                                           << "0"
                                           << "D"
                                           << "0"
                                           << "0";
    QTest::newRow("igual") << "10"
                           << "0"
                           << ""
                           << ""
                           << "";
    // 10,004 stored at two places is 10,00, equal to F, so nothing is written.
    QTest::newRow("igual após arredondar") << "10.004"
                                           << "0"
                                           << ""
                                           << ""
                                           << "";
}

void TstConferenciaAnalise::grava() {
    QFETCH(QString, r);
    QFETCH(QString, d);
    QFETCH(QString, tipo1);
    QFETCH(QString, finoResultado);
    QFETCH(QString, finoDiferenca);
    auto c = conferencia();
    const auto l = c->carrega(u"1"_s, u"100"_s);
    // The difference is written to the account passed here, 900.
    const auto res = c->grava(*l, D(r), D(d), u"900"_s);
    if (tipo1.isEmpty()) {
        // Nothing to book: no rows, and the result comes back as NadaAGravar.
        QCOMPARE(int(res), int(ConferenciaAnalise::Resultado::NadaAGravar));
        QVERIFY(novas().isEmpty());
        return;
    }
    QCOMPARE(int(res), int(ConferenciaAnalise::Resultado::Gravado));
    QVERIFY(msg_.registros.isEmpty());
    const QList<Registro> n = novas();
    QCOMPARE(n.size(), 2);
    QCOMPARE(c->idResultado, u"101"_s);
    QCOMPARE(c->idDiferenca, u"102"_s);
    const Registro& a = n.at(0);
    const Registro& b = n.at(1);
    QCOMPARE(a.texto(u"IDCONTA"_s), u"101"_s);
    QCOMPARE(b.texto(u"IDCONTA"_s), u"102"_s);
    // Fields the two new rows share: both carry the posting's mil and teor, value 0, and the
    // session's user, company and day.
    for (const Registro* x : {&a, &b}) {
        QCOMPARE(x->texto(u"TIPO1"_s), tipo1);
        QCOMPARE(x->texto(u"TIPO2"_s), u"O"_s);
        QCOMPARE(x->texto(u"TIPO3"_s), u"C"_s);
        QCOMPARE(x->texto(u"TIPO4"_s), u"C"_s);
        QCOMPARE(x->decimal(u"VALOR"_s), Decimal(0));
        QCOMPARE(x->decimal(u"MIL"_s), Decimal(300));
        QCOMPARE(x->decimal(u"TEOR"_s), D(u"83.3333"_s));
        QCOMPARE(x->texto(u"CODUSUARIO"_s), u"7"_s);
        QCOMPARE(x->texto(u"CODEMPRESA"_s), u"1"_s);
        QCOMPARE(x->data(u"DATA"_s), Digitacao);
        QCOMPARE(x->data(u"DATADIGITACAO"_s), Digitacao);
        QCOMPARE(x->hora(u"HORARIO"_s), QTime(16, 45, 12));
    }
    QCOMPARE(a.texto(u"CODIGO"_s), u"50"_s);
    // The result row goes to the supplier with the posting's bruto; the difference row goes to
    // account 900 with bruto 0.
    QCOMPARE(b.texto(u"CODIGO"_s), u"900"_s);
    QCOMPARE(a.decimal(u"BRUTO"_s), Decimal(12));
    QCOMPARE(b.decimal(u"BRUTO"_s), Decimal(0));
    QCOMPARE(a.decimal(u"FINO"_s), D(finoResultado));
    QCOMPARE(b.decimal(u"FINO"_s), D(finoDiferenca));
    // Both texts end with the id of the posting under check.
    QCOMPARE(a.texto(u"HISTORICO"_s), u"Resultado de analize N:100"_s);
    QCOMPARE(b.texto(u"HISTORICO"_s), u"Diferença de analize N:100"_s);
    // The posting under check is left as it was; no audit rows.
    const Registro o = base_->linhas(u"select * from conta where idconta = '100'"_s).first();
    QCOMPARE(o.decimal(u"FINO"_s), Decimal(10));
    QCOMPARE(o.texto(u"HISTORICO"_s), u"REMESSA PARA ANALISE"_s);
    // No audit rows come from booking a result.
    QCOMPARE(base_->linhas(u"select count(*) as n from auditoria"_s).first().inteiro(u"N"_s), 0);
}

void TstConferenciaAnalise::semContaAnalize() {
    auto c = conferencia();
    const auto l = c->carrega(u"1"_s, u"100"_s);
    // A blank account is refused with one box, before any row is written.
    QCOMPARE(int(c->grava(*l, Decimal(9), Decimal(1), u"  "_s)),
             int(ConferenciaAnalise::Resultado::Recusado));
    QCOMPARE(msg_.registros.size(), 1);
    // Only the end of the text is checked, so the message may carry a prefix.
    QVERIFY(msg_.ultimo().texto.endsWith(u"Conta para diferença de analize não configurada"_s));
    QCOMPARE(msg_.ultimo().titulo, u"Atenção"_s);
    QVERIFY(novas().isEmpty());
}

void TstConferenciaAnalise::resultadoNegativo() {
    auto c = conferencia();
    const auto l = c->carrega(u"1"_s, u"100"_s);
    // A negative result or difference is impossible; some gold typed that would be stored as
    // 0,00 is said to be so (a result of no gold is typed 0).
    const struct {
        const char* r;
        const char* d;
        QString texto;
    } casos[] = {
        {"-1", "0", u"Resultado fino não pode ser negativo !"_s},
        {"12", "-2", u"Diferença fino não pode ser negativa !"_s},
        {"0.004", "9.996", u"Resultado fino 0,0040 é gravado com 2 casas e fica 0,00."_s},
        {"0.005", "9.995", u"Resultado fino 0,0050 é gravado com 2 casas e fica 0,00."_s},
    };
    // The boxes are cleared per case, so each refusal shows exactly one box of its own.
    for (const auto& caso : casos) {
        msg_.limpa();
        QCOMPARE(int(c->grava(*l, D(QString::fromLatin1(caso.r)), D(QString::fromLatin1(caso.d)), u"900"_s)),
                 int(ConferenciaAnalise::Resultado::Recusado));
        QCOMPARE(msg_.registros.size(), 1);
        QVERIFY2(msg_.ultimo().texto.contains(caso.texto), qPrintable(msg_.ultimo().texto));
    }
    QVERIFY(novas().isEmpty());
}

void TstConferenciaAnalise::falhaNaSegundaLinha() {
    auto c = conferencia();
    // The hook runs after each row with its index; throwing at 1 fails the second row after the
    // first was written.
    c->aposLinha = [](int linha) {
        if (linha == 1)
            throw std::runtime_error("falha forçada");
    };
    const auto l = c->carrega(u"1"_s, u"100"_s);
    // The first row is gone too: both rows stand or fall together, the failure is shown as one box
    // with the error's text, and idResultado stays empty.
    QCOMPARE(int(c->grava(*l, Decimal(9), Decimal(1), u"900"_s)), int(ConferenciaAnalise::Resultado::Falhou));
    QVERIFY(novas().isEmpty());
    QCOMPARE(msg_.ultimo().titulo, u"Erro salvando dados"_s);
    QVERIFY(msg_.ultimo().texto.contains(u"falha forçada"_s));
    QVERIFY(c->idResultado.isEmpty());
}

void TstConferenciaAnalise::perguntaAntesDeRepetir() {
    auto c = conferencia();
    const auto l = c->carrega(u"1"_s, u"100"_s);
    QCOMPARE(int(c->grava(*l, Decimal(9), Decimal(1), u"900"_s)),
             int(ConferenciaAnalise::Resultado::Gravado));
    QVERIFY(msg_.registros.isEmpty());
    // resultadosLancados counts results already booked for this posting: 1 after the first save.
    QCOMPARE(c->resultadosLancados(*l), 1);
    // A second save asks first; the queued no gives Desistiu and writes nothing, still 2 rows.
    msg_.respostas.enqueue(false);
    QCOMPARE(int(c->grava(*l, Decimal(9), Decimal(1), u"900"_s)),
             int(ConferenciaAnalise::Resultado::Desistiu));
    QCOMPARE(msg_.ultimo().icone, Mensagens::Icone::Pergunta);
    QCOMPARE(novas().size(), 2);
    // A yes books the result again: two more rows, 4 in all.
    msg_.respostas.enqueue(true);
    QCOMPARE(int(c->grava(*l, Decimal(9), Decimal(1), u"900"_s)),
             int(ConferenciaAnalise::Resultado::Gravado));
    QCOMPARE(novas().size(), 4);
}

QTEST_GUILESS_MAIN(TstConferenciaAnalise)
#include "tst_conferenciaanalise.moc"
