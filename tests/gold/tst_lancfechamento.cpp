// Closing postings and moving a posting: the closing arithmetic and its triggers as case tables,
// the history and price proposals, the checks; against a real database the closing row with its
// audit row (and nothing at all after a forced failure), the last closing price over the company's
// price, and the move (one row, another company untouched, its audit row, the rights, a cancelled
// picker writing nothing).

#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ui/regrasentrada.h"
#include "core/ufuncoes.h"
#include "gold/lancfechamento.h"
#include "gold/manutencaoconta.h"
#include "gold/ulancfechamento.h"
#include "gold/ulancmanutencaoconta.h"
#include "shell/upesqcli.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// An empty table cell gives a default Decimal instead of a parsed one.
Decimal dec(const QString& s) {
    return s.isEmpty() ? Decimal() : Decimal::fromString(s);
}

// The normalized text is what the output tables hold, such as 33.33 or 10000.
QString txt(const Decimal& d) {
    return d.normalized().toString();
}

// Column order is valor, bruto, mil, teor, fino, the same as the tables and as texto below.
ValoresLancamento valores(const QStringList& l) {
    return {dec(l[0]), dec(l[1]), dec(l[2]), dec(l[3]), dec(l[4])};
}

QStringList texto(const ValoresLancamento& v) {
    return {txt(v.valor), txt(v.bruto), txt(v.mil), txt(v.teor), txt(v.fino)};
}

} // namespace

// Tests the closing arithmetic and checks as plain functions, then the closing and move dialogs
// and recorders against one TestDatabase. Rows in that database pile up across tests.
class TstLancFechamento : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void aritmetica_data();
    void aritmetica();
    void gatilhos_data();
    void gatilhos();
    void propostas();
    void verificacoes_data();
    void verificacoes();
    void dialogoPrecoEHistorico();
    void dialogoPeloTeclado();
    void gravaFechamento();
    void falhaNaoDeixaNada();
    void move();
    void moveRecusas_data();
    void moveRecusas();
    void movePickerCancelado();
    void moveDisputado_data();
    void moveDisputado();
    void escAposGravar();
    void recusadoERedigitado_data();
    void recusadoERedigitado();

private:
    // Number of rows a query returns, used to count before and after a save.
    int conta(const QString& sql);
    // Posting `id` of company 1 as the move dialog reads it.
    Registro le(const QString& id) {
        // LeLancamentoMovido reads inside the connection's transaction, so one is started when
        // none is open.
        db::Transaction& t = dm_->trans();
        if (!t.isActive())
            t.start();
        return LeLancamentoMovido(t, QStringLiteral("1"), id);
    }
    // Created in initTestCase and deleted in cleanupTestCase: first the connection, then the
    // message hook, then the database.
    TestDatabase* base_ = nullptr;
    TDM* dm_ = nullptr;
    // Records every message shown (ultimo, textosMostrados, registros) and answers questions from
    // respostas.
    ScriptedMensagens msg_;
    // While it lives, the program's messages go to msg_.
    MensagensInstaladas* instaladas_ = nullptr;
};

int TstLancFechamento::conta(const QString& sql) {
    return int(base_->linhas(sql).size());
}

void TstLancFechamento::initTestCase() {
    // The typing rules the program installs at its start.
    InstalaRegrasEntrada();
    // Accounts 20 and 27 have tipo2 '2' and account 30 has tipo2 '1'. Account 40 is a client (tipo
    // 'C'), which the closing dialog refuses.
    base_ = new TestDatabase;
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                   " values ('1', '20', 'O', 'FORNECEDOR VINTE', '2', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                   " values ('1', '30', 'O', 'FORNECEDOR TRINTA', '2', '1')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                   " values ('1', '40', 'C', 'CLIENTE QUARENTA', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                   " values ('1', '27', 'O', 'FORNECEDOR VINTE E SETE', '2', '2')");
    // Company price 280, gold-client price 290, and IMPTICKETCONTA 'N', so saves print no receipt.
    base_->executa("insert into parametros (codempresa, precomilpadrao, precomilclienteouro, impticketconta)"
                   " values ('1', 280, 290, 'N')");
    // Account 20 has closed at 312,50 before; account 30 never.
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, mil,"
                   " operacao) values ('1', '900', '2024-01-01', '20', 'D', 'R', 'O', 'N', 100, 312.50, 'F')");
    // The same idconta 900 in company 2 lets tests show that only company 1's row is read or
    // touched.
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor,"
                   " operacao) values ('2', '900', '2024-01-01', '20', 'D', 'R', 'O', 'N', 100, 'L')");
    instaladas_ = new MensagensInstaladas(msg_);
    dm_ = new TDM;
    dm_->AbreConexoes(base_->params());
    // Loads the parameters for company 1 on the connection.
    dm_->AbreParametros("1");
}

void TstLancFechamento::cleanupTestCase() {
    // Deleted in reverse order of creation; the shared session is cleared last.
    delete dm_;
    delete instaladas_;
    delete base_;
    sessao().limpa();
}

// Only the session and messages are reset, not the database. Tests that count rows therefore count
// before and after, or first delete their account's rows.
void TstLancFechamento::init() {
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = QStringLiteral("1");
    s.CodUsuario = QStringLiteral("7");
    s.NomeUsuario = QStringLiteral("JOANA");
    s.Terminal = QStringLiteral("CAIXA-01");
    s.DataLancamento = QDate(2024, 3, 1);
    s.DataDigitacao = QDate(2024, 3, 2);
    // Editing rights are on by default; moveRecusas turns them off.
    s.LibEditaLancConta = true;
    msg_.limpa();
    // Scripted answers left over from a test are dropped.
    msg_.respostas.clear();
}

void TstLancFechamento::aritmetica_data() {
    QTest::addColumn<int>("modo");
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<QStringList>("entrada"); // valor bruto mil teor fino
    QTest::addColumn<QStringList>("saida");
    // Mode 0 from cash: 10000 / 300 = 33.333 gives fino 33.33, and bruto and teor are cleared.
    QTest::newRow("0 dinheiro") << 0 << false << QStringList{"10000", "5", "300", "91.5", "0"}
                                << QStringList{"10000", "0", "300", "0", "33.33"};
    // Ties go to the even last digit: 100.5 / 20 = 5.025 gives 5.02, while 100.7 / 20 = 5.035
    // gives 5.04.
    QTest::newRow("0 meio par") << 0 << false << QStringList{"100.5", "0", "20", "0", "0"}
                                << QStringList{"100.5", "0", "20", "0", "5.02"};
    QTest::newRow("0 meio impar") << 0 << false << QStringList{"100.7", "0", "20", "0", "0"}
                                  << QStringList{"100.7", "0", "20", "0", "5.04"};
    // Gold in mode 0: 600 / 300 = 2 fino. bruto follows it to 2, and the teor 91.5 is kept.
    QTest::newRow("0 ouro mantem teor") << 0 << true << QStringList{"600", "1", "300", "91.5", "0"}
                                        << QStringList{"600", "2", "300", "91.5", "2"};
    // Without a price there is nothing to divide by, so bruto and fino both come back 0.
    QTest::newRow("0 ouro sem preco: bruto = fino = 0") << 0 << true << QStringList{"600", "9", "0", "0", "4"}
                                                        << QStringList{"600", "0", "0", "0", "0"};
    // Mode 1 starts from the gross weight: 10 × 75% = 7.5 fino, and 7.5 × 300 = 2250.
    QTest::newRow("1 ouro") << 1 << true << QStringList{"0", "10", "300", "75", "0"}
                            << QStringList{"2250", "10", "300", "75", "7.5"};
    // Mode 2 starts from the fine gold: 3 × 300 = 900. With no teor, bruto takes the fino 3.
    QTest::newRow("2 ouro sem teor") << 2 << true << QStringList{"0", "5", "300", "0", "3"}
                                     << QStringList{"900", "3", "300", "0", "3"};
    // The same mode from cash clears bruto and teor.
    QTest::newRow("2 dinheiro") << 2 << false << QStringList{"0", "5", "300", "80", "3"}
                                << QStringList{"900", "0", "300", "0", "3"};
    // Mode 3 works back the price and the grade: 500 / 2 = 250 a thousand, and 2 / 4 = 50%.
    QTest::newRow("3 ouro") << 3 << true << QStringList{"500", "4", "0", "0", "2"}
                            << QStringList{"500", "4", "250", "50", "2"};
    // An unknown mode returns the values as given.
    QTest::newRow("4 nao existe") << 4 << true << QStringList{"600", "0", "300", "0", "0"}
                                  << QStringList{"600", "0", "300", "0", "0"};
}

void TstLancFechamento::aritmetica() {
    QFETCH(int, modo);
    QFETCH(bool, ouro);
    QFETCH(QStringList, entrada);
    QFETCH(QStringList, saida);
    // Uses the Fechamento policy with the table's mode, values and gold flag; only the resulting
    // values are checked.
    const ResultadoCalculo r = CalculoLancamento(PoliticaCalculo::Fechamento()).calculaModo(modo, valores(entrada), ouro);
    QCOMPARE(texto(r.valores), saida);
}

// A modo of -1 in the table means leaving the field triggers no calculation.
void TstLancFechamento::gatilhos_data() {
    QTest::addColumn<int>("campo");
    QTest::addColumn<bool>("mudou");
    QTest::addColumn<bool>("tras");
    QTest::addColumn<bool>("ouro");
    QTest::addColumn<QString>("mil");
    QTest::addColumn<int>("modo");
    QTest::newRow("valor para frente sem mudar") << int(CampoLancamento::Valor) << false << false << false << "1" << 0;
    // Leaving Valor backwards does not calculate.
    QTest::newRow("valor para tras") << int(CampoLancamento::Valor) << true << true << false << "1" << -1;
    // Bruto changed and left backwards still calculates, with mode 1.
    QTest::newRow("bruto para tras mudado") << int(CampoLancamento::Bruto) << true << true << true << "1" << 1;
    // An unchanged Teor triggers nothing.
    QTest::newRow("teor sem mudar") << int(CampoLancamento::Teor) << false << false << true << "1" << -1;
    // Fine gold with a price gives mode 2; with mil 0 it gives mode 3, which works the price back.
    QTest::newRow("fino com preco") << int(CampoLancamento::Fino) << true << false << true << "1" << 2;
    QTest::newRow("fino sem preco") << int(CampoLancamento::Fino) << true << false << true << "0" << 3;
    // Mil chooses the mode by the gold flag: 0 for cash, 1 for gold.
    QTest::newRow("mil dinheiro") << int(CampoLancamento::Mil) << true << false << false << "1" << 0;
    QTest::newRow("mil ouro") << int(CampoLancamento::Mil) << true << false << true << "1" << 1;
}

void TstLancFechamento::gatilhos() {
    QFETCH(int, campo);
    QFETCH(bool, mudou);
    QFETCH(bool, tras);
    QFETCH(bool, ouro);
    QFETCH(QString, mil);
    QFETCH(int, modo);
    ValoresLancamento v;
    // Only mil is set, from the table; every other value stays default.
    v.mil = dec(mil);
    QCOMPARE(GatilhoSaida(PoliticaCalculo::Fechamento(), CampoLancamento(campo), mudou, tras, false, ouro, v).modo, modo);
}

// History text depends on the operation: F gives TRAVA, R gives REMESSA and L gives none. Numbers
// are in Brazilian form, with a comma for decimals and a point for thousands.
void TstLancFechamento::propostas() {
    const ValoresLancamento v{dec("10000"), {}, dec("300"), {}, dec("33.33")};
    QCOMPARE(HistoricoFechamento("F", v), QStringLiteral("TRAVA - F. 33,33 X 300,00 = 10.000,00"));
    QCOMPARE(HistoricoFechamento("R", v), QStringLiteral("REMESSA - F. 33,33 X 300,00 = 10.000,00"));
    QCOMPARE(HistoricoFechamento("L", v), QString());
    // Proposed price: tipo2 '1' takes the gold-client price (290), and '2' takes the company price
    // (280) unless a last closing price is given (312.5). With a company price of 0 and no last
    // closing there is no proposal.
    QCOMPARE(PrecoFechamentoProposto("1", dec("290"), dec("280"), {}), std::optional<Decimal>(dec("290")));
    QCOMPARE(PrecoFechamentoProposto("2", dec("290"), dec("280"), {}), std::optional<Decimal>(dec("280")));
    QCOMPARE(PrecoFechamentoProposto("2", dec("290"), dec("280"), dec("312.5")), std::optional<Decimal>(dec("312.5")));
    QCOMPARE(PrecoFechamentoProposto("2", dec("290"), dec("0"), {}), std::nullopt);
}

void TstLancFechamento::verificacoes_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("tipo");
    QTest::addColumn<bool>("data");
    QTest::addColumn<QString>("historico");
    QTest::addColumn<bool>("existe");
    QTest::addColumn<bool>("restrita");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("valor");
    QTest::addColumn<QString>("fino");
    // Value and fine gold both at 0 or below get this message; either one above 0 passes.
    const QString Valor = "Valor e obrigatório";
    QTest::newRow("destino") << "" << 0 << true << "H" << true << false << "Destino do lancamento e obrigatório"
                             << "10" << "";
    QTest::newRow("tipo") << "20" << -1 << true << "H" << true << false
                          << "Obrigatório definir se \"Credito\" ou \"Debito\"" << "10" << "";
    QTest::newRow("data") << "20" << 1 << false << "H" << true << false << "Data e obrigatório" << "10" << "";
    QTest::newRow("valor e fino 0") << "20" << 0 << true << "H" << true << false << Valor << "0" << "0";
    QTest::newRow("valor e fino negativos") << "20" << 0 << true << "H" << true << false << Valor << "-5" << "-1";
    QTest::newRow("so fino") << "20" << 0 << true << "H" << true << false << "" << "0" << "0.01";
    QTest::newRow("so valor") << "20" << 1 << true << "H" << true << false << "" << "0.01" << "0";
    // A history of a single space counts as empty.
    QTest::newRow("historico") << "20" << 0 << true << " " << true << false << "Histórico e obrigatório" << "10" << "";
    // existe and restrita are answered by the lambdas below, so no database is needed.
    QTest::newRow("nao localizado") << "99" << 0 << true << "H" << false << false << "Cliente não localizado !"
                                    << "10" << "";
    QTest::newRow("restrita") << "20" << 0 << true << "H" << true << true << "Conta restrita para esse usuário !"
                              << "10" << "";
    QTest::newRow("pode") << "20" << 0 << true << "H" << true << false << "" << "10" << "3";
}

void TstLancFechamento::verificacoes() {
    QFETCH(QString, codigo);
    QFETCH(int, tipo);
    QFETCH(bool, data);
    QFETCH(QString, historico);
    QFETCH(bool, existe);
    QFETCH(bool, restrita);
    QFETCH(QString, mensagem);
    QFETCH(QString, valor);
    QFETCH(QString, fino);
    LancamentoFechamento l;
    l.v.valor = dec(valor);
    l.v.fino = dec(fino);
    l.codigo = codigo;
    l.tipo = TipoLanc(tipo);
    l.data = data ? QDate(2024, 1, 1) : QDate();
    l.historico = historico;
    // Verifica gives the first failed check, or nothing when all pass; an empty expected message
    // means a pass.
    const auto f = Verifica(VerificacoesFechamento(l, [existe] { return existe; }, [restrita] { return restrita; }));
    QCOMPARE(f ? f->mensagem : QString(), mensagem);
}

void TstLancFechamento::gravaFechamento() {
    // A debit to account 20 on the posting date with history FECHAMENTO. Mode 0 works 10000 at 300
    // out to fino 33.33.
    LancamentoFechamento l;
    l.tipo = TipoLanc::Debito;
    l.codigo = QStringLiteral("20");
    l.data = QDate(2024, 3, 1);
    l.historico = QStringLiteral("FECHAMENTO");
    l.v = CalculoLancamento(PoliticaCalculo::Fechamento())
              .calculaModo(0, {dec("10000"), {}, dec("300"), {}, {}}, false)
              .valores;
    GravadorFechamento g(*dm_, msg_, sessao());
    // Fixed clock; receipts are collected instead of printed.
    g.relogio = [] { return QDateTime(QDate(2024, 3, 2), QTime(9, 30)); };
    QStringList recibos;
    g.recibo = [&](const QString& id) { recibos << id; };
    // grava returns true on success and leaves the new key in idGravado.
    QVERIFY(g.grava(l));
    QVERIFY(!g.idGravado.isEmpty());
    const auto linhas = base_->linhas("select * from conta where codempresa = '1' and idconta = :i",
                                      {{QStringLiteral("i"), g.idGravado}});
    QCOMPARE(linhas.size(), 1);
    const Registro& r = linhas.first();
    QStringList obtido;
    // Each column becomes text: null as -, a Decimal normalized, anything else trimmed of padding.
    for (const char* c : {"TIPO1", "TIPO2", "TIPO3", "TIPO4", "VALOR", "FINO", "BRUTO", "MIL", "TEOR", "HISTORICO",
                          "CODIGO", "CODUSUARIO", "OPERACAO", "DEBITO_IDCONTA", "CREDITO_IDCONTA", "PRECOFECHAMENTO"}) {
        const db::Value& v = r.valor(QString::fromLatin1(c));
        obtido << (db::isNull(v) ? QStringLiteral("-")
                   : std::holds_alternative<Decimal>(v) ? txt(std::get<Decimal>(v))
                                                        : db::textoDe(v).trimmed());
    }
    // Stored as a debit ('D', 'R', 'O', 'N') with operation F and bruto and teor 0, while the link
    // columns and PRECOFECHAMENTO stay null.
    QCOMPARE(obtido, (QStringList{"D", "R", "O", "N", "10000", "33.33", "0", "300", "0", "FECHAMENTO", "20", "7", "F",
                                  "-", "-", "-"}));
    QCOMPARE(r.data(QStringLiteral("DATA")), QDate(2024, 3, 1));
    // DATADIGITACAO is 2024-03-02, one day after the posting date.
    QCOMPARE(r.data(QStringLiteral("DATADIGITACAO")), QDate(2024, 3, 2));
    // Its audit row, committed with it; no receipt while IMPTICKETCONTA is "N".
    QList<Registro> aud;
    // Audit rows are found by their content. The trailing \r\n stops a key from matching a longer
    // one that starts with the same digits, such as 90 inside 900.
    for (const Registro& a : base_->linhas("select operacao, tabela, conteudo from auditoria"))
        if (a.texto(QStringLiteral("CONTEUDO")).contains(QStringLiteral("IDCONTA : ") + g.idGravado + QStringLiteral("\r\n")))
            aud << a;
    QCOMPARE(aud.size(), 1);
    QCOMPARE(aud.first().texto(QStringLiteral("OPERACAO")), QStringLiteral("INCLUSAO"));
    QVERIFY(aud.first().texto(QStringLiteral("CONTEUDO")).contains(QStringLiteral("HISTORICO : FECHAMENTO")));
    QVERIFY(recibos.isEmpty());
}

void TstLancFechamento::falhaNaoDeixaNada() {
    // Counted first, since rows from earlier tests remain.
    const int contas = conta("select idconta from conta");
    const int auditorias = conta("select codauditoria from auditoria");
    LancamentoFechamento l;
    l.tipo = TipoLanc::Credito;
    l.codigo = QStringLiteral("20");
    l.data = QDate(2024, 3, 1);
    l.historico = QStringLiteral("FALHA");
    l.v.valor = dec("10");
    GravadorFechamento g(*dm_, msg_, sessao());
    // aposLinha throws after the row is written, inside the save.
    g.aposLinha = [](int) { throw std::runtime_error("falha forçada"); };
    // grava reports the failure as false instead of throwing, and shows a message with the
    // exception's text.
    QVERIFY(!g.grava(l));
    // Neither the posting nor its audit row remains.
    QCOMPARE(conta("select idconta from conta"), contas);
    QCOMPARE(conta("select codauditoria from auditoria"), auditorias);
    QVERIFY(msg_.ultimo().texto.contains(QStringLiteral("falha forçada")));
}

void TstLancFechamento::dialogoPrecoEHistorico() {
    // Account 20 proposes its last closing price over the company's; 30 (a gold-currency account
    // that never closed) the gold-client price.
    TFlancFechamento d;
    // Opened as the gold-entry file opens it: history FECHAMENTO is proposed, and the price is
    // account 20's last closing (312.50). The gross weight is hidden and the debit/credit choice
    // is locked.
    d.PreparaFichaOuro(QStringLiteral("20"), QStringLiteral("FORNECEDOR VINTE"));
    d.show();
    QCOMPARE(d.ehistorico->text(), QStringLiteral("FECHAMENTO"));
    QCOMPARE(d.eouromil->valor(), dec("312.5"));
    QVERIFY(!d.ebruto->isVisible());
    QVERIFY(!d.cbtipolanc->isEnabled());
    // When another account is typed in, LocalizaConta proposes its price again: 290 for the
    // gold-client account 30.
    d.ecod->setText(QStringLiteral("30"));
    QVERIFY(d.LocalizaConta());
    QCOMPARE(d.eouromil->valor(), dec("290"));
    // A client is no closing account.
    d.ecod->setText(QStringLiteral("40"));
    // A client is refused with a message, and the code field is cleared.
    QVERIFY(!d.LocalizaConta());
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario(QStringLiteral("Cliente não localizado !")));
    QCOMPARE(d.ecod->text(), QString());
    d.close();
}

void TstLancFechamento::move() {
    // Posting 950 in both companies, on account 20.
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor,"
                   " operacao) values ('1', '950', '2024-01-01', '20', 'C', 'R', 'O', 'N', 50, 'L')");
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor,"
                   " operacao) values ('2', '950', '2024-01-01', '20', 'C', 'R', 'O', 'N', 50, 'L')");
    ServicosConta servicos(*dm_, msg_, sessao());
    // Moved to 30 by a user with rights, to a destination that is not restricted.
    QCOMPARE(MoveLancamentoConta(servicos, msg_, sessao(), le("950"), QStringLiteral("950"), QStringLiteral("30"), false),
             ResultadoMove::Movido);
    // Ordered by company: l[0] is company 1's row, moved; l[1] is company 2's, left on 20.
    const auto l = base_->linhas("select codempresa, codigo from conta where idconta = '950' order by codempresa");
    QCOMPARE(l.size(), 2);
    QCOMPARE(l[0].texto(QStringLiteral("CODIGO")), QStringLiteral("30"));
    QCOMPARE(l[1].texto(QStringLiteral("CODIGO")), QStringLiteral("20"));
    const auto aud = base_->linhas("select operacao, conteudo from auditoria where idconta = '950'");
    QCOMPARE(aud.size(), 1);
    QCOMPARE(aud.first().texto(QStringLiteral("OPERACAO")), QStringLiteral("ALTERACAO"));
    // Exactly one ALTERACAO audit row, giving the new code before the old.
    QCOMPARE(aud.first().texto(QStringLiteral("CONTEUDO")), QStringLiteral("CODIGO = 30 , 20"));
}

void TstLancFechamento::moveRecusas_data() {
    QTest::addColumn<bool>("direito");
    QTest::addColumn<bool>("restrita");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("titulo");
    QTest::newRow("sem direito") << false << false << "Usuário sem permissão para editar lançamento."
                                 << "Acesso Negado";
    QTest::newRow("destino restrito") << true << true << "Conta restrita para esse usuário !" << "Atenção";
}

void TstLancFechamento::moveRecusas() {
    QFETCH(bool, direito);
    QFETCH(bool, restrita);
    QFETCH(QString, texto);
    QFETCH(QString, titulo);
    // Puts posting 900 back on account 20, whatever an earlier test left.
    base_->executa("update conta set codigo = '20' where idconta = '900' and codempresa = '1'");
    // Rights off gives Acesso Negado; rights on with a restricted destination gives the
    // restriction message.
    sessao().LibEditaLancConta = direito;
    ServicosConta servicos(*dm_, msg_, sessao());
    QCOMPARE(MoveLancamentoConta(servicos, msg_, sessao(), le("900"), QStringLiteral("900"), QStringLiteral("30"),
                                 restrita),
             ResultadoMove::Recusado);
    // Messages carry the user, added through TextoComUsuario.
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario(texto));
    QCOMPARE(msg_.ultimo().titulo, titulo);
    // In both cases posting 900 still sits on account 20.
    QCOMPARE(base_->linhas("select codigo from conta where idconta = '900' and codempresa = '1'")
                 .first()
                 .texto(QStringLiteral("CODIGO")),
             QStringLiteral("20"));
}

void TstLancFechamento::movePickerCancelado() {
    // The picker's one scripted answer is nullopt, a cancelled search.
    PesquisaPessoasRoteirizada picker;
    picker.respostas.enqueue(std::nullopt);
    // Installed for this test, so the dialog's search uses the scripted picker.
    PesquisaPessoasInstalada instalado(picker);
    TFLancManutencaoConta d;
    d.IdContaManutencao = QStringLiteral("900");
    bool atualizou = false;
    d.OnAtualiza = [&] { atualizou = true; };
    d.show();
    // On show, the dialog reads posting 900 and fills in the current account.
    QCOMPARE(d.ecod1->text(), QStringLiteral("20"));
    QCOMPARE(d.edNome1->text(), QStringLiteral("FORNECEDOR VINTE"));
    // An unknown account: the search is offered, cancelled, and the move is refused.
    d.ecod2->setText(QStringLiteral("777"));
    QVERIFY(!d.bExecutarClick());
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario(QStringLiteral("Conta não localizada !")));
    // The typed code stays, no name is shown, and OnAtualiza is never called.
    QCOMPARE(d.ecod2->text(), QStringLiteral("777"));
    QVERIFY(d.edNome2->text().isEmpty());
    QVERIFY(!atualizou);
    QCOMPARE(base_->linhas("select codigo from conta where idconta = '900' and codempresa = '1'")
                 .first()
                 .texto(QStringLiteral("CODIGO")),
             QStringLiteral("20"));
}

void TstLancFechamento::moveDisputado_data() {
    QTest::addColumn<QString>("outra"); // what workstation B does while A's dialog is open
    QTest::addColumn<QString>("texto");
    QTest::newRow("estorna") << "estorna" << "Lançamento já estornado";
    QTest::newRow("move") << "move" << TextoLancamentoAlterado;
    QTest::newRow("apaga") << "apaga" << TextoLancamentoNaoLocalizado;
}

// Workstation A opens "Editar Conta" on a posting of account 20; B, on its own connection,
// reverses, moves (to 40) or deletes it; then A moves it to 30 by the keyboard: refused, told,
// nothing written, the file read again. A reversal stays beside the posting it reverses; a
// posting moved by B is shown where it is now, and A can move it from there.
void TstLancFechamento::moveDisputado() {
    QFETCH(QString, outra);
    QFETCH(QString, texto);
    // Each row gets its own posting key, because rows remain across tests.
    const QString id = outra == u"estorna" ? QStringLiteral("971") : outra == u"move" ? QStringLiteral("972") : QStringLiteral("973");
    base_->executa("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " historico, operacao) values ('1', '" + id + "', '2024-01-01', '20', 'C', 'O', 'O', 'N', 0, 7,"
                   " 'OURO', 'L')");
    // Codes of company-1 postings matching onde, with :id bound to this row's key.
    const auto codigo = [&](const QString& onde) {
        return base_->linhas("select codigo from conta where codempresa = '1' and " + onde, {{QStringLiteral("id"), id}});
    };
    // Number of move audit rows for this posting.
    const auto movimentos = [&] {
        return conta("select codauditoria from auditoria where operacao = 'ALTERACAO' and idconta = '" + id + "'");
    };

    TFLancManutencaoConta d;
    d.IdContaManutencao = id;
    int atualizacoes = 0;
    d.OnAtualiza = [&] { ++atualizacoes; };
    d.show();
    // Waits until the window is active, so the focus checks below hold.
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(d.ecod1->text(), QStringLiteral("20"));

    {
        // B's connection, session (user 8) and messages all end with this block, before A acts.
        TDM dmB;
        dmB.AbreConexoes(base_->params());
        Sessao sB = sessao();
        sB.CodUsuario = QStringLiteral("8");
        ScriptedMensagens msgB;
        ServicosConta b(dmB, msgB, sB);
        if (outra == u"estorna") {
            QVERIFY(b.EstornaConta(id));
        } else if (outra == u"apaga") {
            QVERIFY(b.ApagaConta(id));
        } else {
            // B reads the posting before moving it, as the dialog does.
            db::Transaction& t = dmB.trans();
            if (!t.isActive())
                t.start();
            const Registro lido = LeLancamentoMovido(t, QStringLiteral("1"), id);
            QCOMPARE(MoveLancamentoConta(b, msgB, sB, lido, id, QStringLiteral("40"), false), ResultadoMove::Movido);
        }
        // B's action went through without any message.
        QCOMPARE(msgB.registros.size(), 0);
    }
    // Counted after B, so A's refused move must add no audit row.
    const int auditorias = conta("select codauditoria from auditoria");

    // The focus is already on the new-account field, where the keys go.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.ecod2));
    QTest::keyClicks(d.ecod2, QStringLiteral("30"));
    QTest::keyClick(d.ecod2, Qt::Key_Return);
    // Return on the code fills in the account name and moves the focus to the execute button.
    QCOMPARE(d.edNome2->text(), QStringLiteral("FORNECEDOR TRINTA"));
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.bExecutar));
    QTest::keyClick(d.bExecutar, Qt::Key_Return);
    // Exactly one message: it carries the user and has the title Impossível continuar.
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario(texto)});
    QCOMPARE(msg_.ultimo().titulo, QStringLiteral("Impossível continuar."));
    // OnAtualiza is called once on refusal, so the caller reads the file again.
    QCOMPARE(atualizacoes, 1);
    QCOMPARE(conta("select codauditoria from auditoria"), auditorias);
    // A deleted posting closes the dialog, and the posting is gone.
    if (outra == u"apaga") {
        QVERIFY(!d.isVisible());
        QVERIFY(codigo("idconta = :id").isEmpty());
        return;
    }
    if (outra == u"estorna") {
        // The posting and its reversing row, both still in account 20.
        QVERIFY(!d.isVisible());
        QCOMPARE(codigo("idconta = :id").first().texto(QStringLiteral("CODIGO")), QStringLiteral("20"));
        // The reversal is a new row marked E, with the history prefixed.
        const auto estorno = codigo("idconta <> :id and estornado = 'E' and historico = '** ESTORNO ** OURO'");
        QCOMPARE(estorno.size(), 1);
        QCOMPARE(estorno.first().texto(QStringLiteral("CODIGO")), QStringLiteral("20"));
        // A reversal is not a move, so no ALTERACAO row is written.
        QCOMPARE(movimentos(), 0);
        return;
    }
    // Moved by B: "Conta atual" now shows where it is; A's move, given again, takes it from there.
    QVERIFY(d.isVisible());
    // The dialog reloaded the posting and now shows B's destination, account 40.
    QCOMPARE(d.ecod1->text(), QStringLiteral("40"));
    QCOMPARE(d.edNome1->text(), QStringLiteral("CLIENTE QUARENTA"));
    QCOMPARE(codigo("idconta = :id").first().texto(QStringLiteral("CODIGO")), QStringLiteral("40"));
    QCOMPARE(movimentos(), 1);
    msg_.limpa();
    // Return on the button again: no message, the dialog closes, and OnAtualiza runs a second
    // time.
    QTest::keyClick(d.bExecutar, Qt::Key_Return);
    QVERIFY(msg_.registros.isEmpty());
    QVERIFY(!d.isVisible());
    QCOMPARE(atualizacoes, 2);
    QCOMPARE(codigo("idconta = :id").first().texto(QStringLiteral("CODIGO")), QStringLiteral("30"));
    const auto aud = base_->linhas("select conteudo from auditoria where operacao = 'ALTERACAO' and idconta = :id"
                                   " order by codauditoria",
                                   {{QStringLiteral("id"), id}});
    QCOMPARE(aud.size(), 2);
    // A's move is audited after B's: from 40 to 30.
    QCOMPARE(aud.last().texto(QStringLiteral("CONTEUDO")), QStringLiteral("CODIGO = 30 , 40"));
}

// The closing dialog as the gold-entry file opens it, by the keyboard: the value typed into the
// focused "Valor" replaces its 0,00; after a save the next closing proposes the price just closed
// at; a closing of nothing is refused and stores nothing.
void TstLancFechamento::dialogoPeloTeclado() {
    // A new account 25 that has never closed, so its price comes from the company (280).
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                   " values ('1', '25', 'O', 'FORNECEDOR VINTE E CINCO', '2', '2')");
    // Name of the focused widget; a combo box's inner editor reports the combo's name instead.
    const auto foco = [] {
        QWidget* w = QApplication::focusWidget();
        if (w && qobject_cast<QComboBox*>(w->parentWidget()))
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    // Keys go to whatever has the focus, as they would from a user.
    const auto digita = [](const QString& t) { QTest::keyClicks(QApplication::focusWidget(), t); };
    const auto enter = [] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); };
    // Counts account 25's closings, with extra conditions appended to the query.
    const auto fechamentos = [this](const QString& onde) {
        return conta("select idconta from conta where codempresa = '1' and codigo = '25' and operacao = 'F' " + onde);
    };
    TFlancFechamento d;
    d.PreparaFichaOuro(QStringLiteral("25"), QStringLiteral("FORNECEDOR VINTE E CINCO"));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    // After showing, the dialog puts the focus on Valor; QTRY waits for that.
    QTRY_COMPARE(foco(), QStringLiteral("evalor"));
    QCOMPARE(d.eouromil->valor(), dec("280")); // the company's price: the account never closed
    // A point in the first value typed is refused by the field, and nothing is reckoned from it.
    digita("9.2");
    // Tab leaves the field: the point is refused with the comma message, and the field keeps the
    // focus with its text selected.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(msg_.textosMostrados(),
             QStringList{TextoComUsuario(QStringLiteral("Valor: valor inválido, use a vírgula para os decimais"))});
    QCOMPARE(foco(), QStringLiteral("evalor"));
    QCOMPARE(d.evalor->selectedText(), QStringLiteral("9.2"));
    // Nothing was reckoned: the price is still 280 and the fine gold 0.
    QCOMPARE(d.eouromil->valor(), dec("280"));
    QCOMPARE(d.efino->valor(), dec("0"));
    msg_.limpa();
    // Typing replaces the selected 9.2.
    digita("1000");
    enter();
    QTRY_COMPARE(foco(), QStringLiteral("eouromil"));
    // 1000 at 400 a thousand gives 2.5 of fine gold.
    digita("400");
    enter();
    QCOMPARE(foco(), QStringLiteral("efino"));
    QCOMPARE(d.efino->valor(), dec("2.5"));
    enter();
    QCOMPARE(foco(), QStringLiteral("ehistorico"));
    // A yes is queued for the save's question, and Return on history saves.
    msg_.respostas << true;
    enter();
    QCOMPARE(fechamentos("and valor = 1000 and mil = 400 and fino = 2.5 and historico = 'FECHAMENTO'"), 1);
    // The next closing starts from the price just closed at.
    QCOMPARE(d.eouromil->valor(), dec("400"));
    QCOMPARE(d.evalor->valor(), dec("0"));
    // After the save the focus is on the tipo combo, and the value is back to 0.
    QCOMPARE(foco(), QStringLiteral("cbtipo"));
    enter();
    QCOMPARE(foco(), QStringLiteral("ecod"));
    // Two more Returns lead from the code field to Valor.
    enter();
    enter();
    QCOMPARE(foco(), QStringLiteral("evalor"));
    // 800 at the kept price of 400 gives fine gold 2.
    digita("800");
    enter();
    QTRY_COMPARE(foco(), QStringLiteral("eouromil"));
    // Return on the price and on the fine gold reaches history, where the proposal shows the sum.
    enter();
    enter();
    QCOMPARE(d.ehistorico->text(), QStringLiteral("TRAVA - F. 2,00 X 400,00 = 800,00"));
    // The history proposed is selected: what is typed replaces it.
    QCOMPARE(d.ehistorico->selectedText(), d.ehistorico->text());
    digita("SEGUNDO");
    msg_.respostas << true;
    enter();
    QCOMPARE(fechamentos("and valor = 800 and mil = 400 and fino = 2 and historico = 'SEGUNDO'"), 1);
    // Nothing typed: refused with a message, nothing stored.
    msg_.limpa();
    QCOMPARE(foco(), QStringLiteral("cbtipo"));
    // From Tipo, six Returns walk through every field to history with nothing typed.
    for (int i = 0; i < 6; ++i)
        enter();
    QCOMPARE(foco(), QStringLiteral("ehistorico"));
    msg_.respostas << true;
    enter();
    // The save is refused for the value, the focus goes back to Valor, and still only the two
    // closings exist.
    QCOMPARE(msg_.ultimo().texto, TextoComUsuario(QStringLiteral("Valor e obrigatório")));
    QCOMPARE(foco(), QStringLiteral("evalor"));
    QCOMPARE(fechamentos(QString()), 2);
}

// A save leaves the focus on "Tipo", the first field: Esc closes the dialog from there, as from
// "Destino".
void TstLancFechamento::escAposGravar() {
    // Account 30, a gold-client account.
    TFlancFechamento d;
    d.PreparaFichaOuro(QStringLiteral("30"), QStringLiteral("FORNECEDOR TRINTA"));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.evalor));
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("1000"));
    // Three Returns: value to price, price to fine gold, fine gold to history.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.ehistorico));
    msg_.respostas << true;
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(conta("select idconta from conta where codempresa = '1' and codigo = '30' and valor = 1000"), 1);
    // The save leaves the focus on the tipo combo.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(d.cbtipo));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    // Esc rejects the dialog.
    QCOMPARE(d.result(), int(QDialog::Rejected));
}

// A field of the closing left with a point its warning refuses, then retyped: compared with the
// value it held when entered, never with what could be read of the refused text. 1.000,00 at
// 300,00 gives 3,33 of fine gold (an amount that does not divide evenly); each field is then reached
// again with Shift+Tab. The value held retyped changes nothing; another value is worked out as if
// typed plainly.
void TstLancFechamento::recusadoERedigitado_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("recusado");
    QTest::addColumn<QString>("redigitado");
    QTest::addColumn<QString>("linha"); // the closing stored
    // 1000 / 300 = 3.333, stored as fino 3.33.
    const QString base = "valor = 1000 and mil = 300 and fino = 3.33";
    QTest::newRow("Valor, o mesmo") << "evalor" << "9.2" << "1000" << base;
    // A different value: 1200 / 300 = 4.
    QTest::newRow("Valor, outro") << "evalor" << "1200.5" << "1200" << "valor = 1200 and mil = 300 and fino = 4";
    QTest::newRow("Ouro Mil, o mesmo") << "eouromil" << "9.2" << "300" << base;
    // A different price: 1000 / 412 = 2.427, stored as 2.43.
    QTest::newRow("Ouro Mil, outro") << "eouromil" << "412.00" << "412" << "valor = 1000 and mil = 412 and fino = 2.43";
    // The fine gold already held is retyped as shown, with its comma.
    QTest::newRow("Fino, o mesmo") << "efino" << "9.2" << "3,33" << base;
    // A different fine gold works back the value: 2 × 300 = 600.
    QTest::newRow("Fino, outro") << "efino" << "2.5" << "2" << "valor = 600 and mil = 300 and fino = 2";
}

void TstLancFechamento::recusadoERedigitado() {
    QFETCH(QString, campo);
    QFETCH(QString, recusado);
    QFETCH(QString, redigitado);
    QFETCH(QString, linha);
    // Each data row saves one closing for account 27, so closings from earlier rows are removed
    // first.
    base_->executa("delete from conta where codigo = '27'");
    const auto foco = [] {
        QWidget* w = QApplication::focusWidget();
        if (w && qobject_cast<QComboBox*>(w->parentWidget()))
            w = w->parentWidget();
        return w ? w->objectName() : QString();
    };
    const auto digita = [](const QString& t) { QTest::keyClicks(QApplication::focusWidget(), t); };
    const auto enter = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QTest::qWait(10); // a changed value moves the focus on once its leaving is over
    };
    CaixasTomamOFoco caixas(msg_);
    TFlancFechamento d;
    d.PreparaFichaOuro(QStringLiteral("27"), QStringLiteral("FORNECEDOR VINTE E SETE"));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_COMPARE(foco(), QStringLiteral("evalor"));
    digita("1000");
    enter();
    QCOMPARE(foco(), QStringLiteral("eouromil"));
    digita("300");
    enter();
    // Fine gold is 3.33 after price 300; the next Return reaches history.
    QCOMPARE(d.efino->valor(), dec("3.33"));
    enter();
    QCOMPARE(foco(), QStringLiteral("ehistorico"));
    // The field under test, found by the object name in the table.
    auto* e = d.findChild<EditValor*>(campo);
    QVERIFY(e);
    // Texts of the two other fields, to show that the refused entry changed neither.
    const auto vizinhos = [&] {
        QStringList l;
        for (EditValor* v : {d.evalor, d.eouromil, d.efino})
            if (v != e)
                l << v->objectName() + "=" + v->text();
        return l;
    };
    const QStringList antes = vizinhos();
    // Shift+Tab moves back until the field under test has the focus.
    while (foco() != campo)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    digita(recusado);
    enter();
    // The message box took the window, so wait until the dialog is active and the field has the
    // focus again.
    QTRY_COMPARE(QApplication::activeWindow(), &d);
    QTRY_COMPARE(foco(), campo);
    QTest::qWait(20);
    // Only the one refusal message was shown.
    QCOMPARE(msg_.registros.size(), 1);
    // The refused text stays, fully selected, so what is typed next replaces it.
    QCOMPARE(e->text(), recusado);
    QCOMPARE(e->selectedText(), recusado);
    QCOMPARE(vizinhos(), antes);
    digita(redigitado);
    // At most four Returns, stopping once history has the focus.
    for (int i = 0; i < 4 && foco() != QStringLiteral("ehistorico"); ++i)
        enter();
    QCOMPARE(foco(), QStringLiteral("ehistorico"));
    msg_.respostas << true;
    enter();
    // Only one closing exists for account 27, and it matches the expected values.
    QCOMPARE(conta("select idconta from conta where codigo = '27'"), 1);
    QCOMPARE(conta("select idconta from conta where codigo = '27' and operacao = 'F' and " + linha), 1);
}

// QTEST_MAIN creates a QApplication, which the dialogs need for their widgets.
QTEST_MAIN(TstLancFechamento)
#include "tst_lancfechamento.moc"
