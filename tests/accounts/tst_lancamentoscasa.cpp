// The house's own postings against a real database: gold remittance on the cash account, employee
// credits and debits, expenses alone and as a linked pair; their checks, audit texts, the receipt
// after the commit, and the dialogs typed by keyboard.

#include "accounts/lancamentoscasa.h"
#include "accounts/ulanccasa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/upesqcli.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <memory>

namespace {

// Builds a Decimal from a literal that uses a point as the separator. The tests use it for inputs
// and for expected values, while audit texts show numbers with a comma (see NumeroGeral in
// calculos).
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// The boxes as the cashier meets them: each one is a real modal window that takes the focus from
// the field and stays up for a moment (events keep running meanwhile), then closes; what it said
// is recorded by the scripted boxes behind it.
class MensagensNaTela final : public Mensagens {
public:
    // Holds only a reference, so the ScriptedMensagens passed in must outlive this object. In the
    // tests it is msg_, which cleanup resets after the local MensagensNaTela has gone out of
    // scope.
    explicit MensagensNaTela(ScriptedMensagens& s) : s_(s) {}
    void mostra(Icone icone, const QString& texto, const QString& titulo) override {
        // Recorded before the window opens, so the entry already exists while the box is up and
        // focus events are running.
        s_.mostra(icone, texto, titulo);
        QWidget* ativa = QApplication::activeWindow();
        // Parented to whatever window is active, so the box is modal over the dialog under test
        // and takes the activation from it. With no active window it has no parent.
        QDialog caixa(ativa);
        caixa.setWindowTitle(titulo);
        auto* ok = new QPushButton(QStringLiteral("OK"), &caixa);
        ok->setDefault(true);
        // The timer belongs to the box and dies with it. For 150 ms the nested loop of exec keeps
        // delivering the dialog's focus events, which is what the once-only refusal tests observe.
        QTimer::singleShot(150, &caixa, &QDialog::accept);
        // exec returns only when the timer accepts. The default OK button is never clicked.
        caixa.exec();
        // As the window manager does: the window under the box is active again.
        if (ativa)
            ativa->activateWindow();
    }
    // Only mostra opens a window. Questions, text prompts, and file or folder choices go straight
    // to the scripted answers, so those answers must be queued in ScriptedMensagens beforehand.
    bool pergunta(const QString& texto, const QString& titulo) override { return s_.pergunta(texto, titulo); }
    std::optional<QString> pedeTexto(const QString& titulo, const QString& rotulo, const QString& inicial,
                                     bool senha) override {
        return s_.pedeTexto(titulo, rotulo, inicial, senha);
    }
    QString arquivoParaAbrir(const QString& t, const QString& p, const QString& f) override {
        return s_.arquivoParaAbrir(t, p, f);
    }
    QString arquivoParaSalvar(const QString& t, const QString& p, const QString& f) override {
        return s_.arquivoParaSalvar(t, p, f);
    }
    QString pasta(const QString& t, const QString& i) override { return s_.pasta(t, i); }

private:
    ScriptedMensagens& s_;
};

} // namespace

// init gives each test a fresh database, data module, session, and scripted installs for message
// boxes and person searches, and cleanup tears them down. Tests drive the dialogs either through
// their handlers (BINCLUIR, ecodExit, BGRAVAR) or through keystrokes on a shown, active window.
class TstLancamentosCasa : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void calculos();
    void remessa();
    void remessaArredondaAoGravar();
    void remessaSemContaCaixa();
    void funcionario_data();
    void funcionario();
    void despesaPar();
    void despesaParFalhaNaSegunda();
    void verificacoesRemessa_data();
    void verificacoesRemessa();
    void verificacoesFuncionario_data();
    void verificacoesFuncionario();
    void verificacoesDespesa_data();
    void verificacoesDespesa();
    void reciboAposGravar();
    void tecladoFuncionario();
    void recusadoERedigitado_data();
    void recusadoERedigitado();
    void nomeLongoPeloInicio();
    void contaNaoLocalizadaUmaVez_data();
    void contaNaoLocalizadaUmaVez();
    void codigoAlteradoRelido_data();
    void codigoAlteradoRelido();
    void contaInativadaAntesDeGravar_data();
    void contaInativadaAntesDeGravar();
    void remessaEscFecha();
    void despesaOuroPeloTeclado();

private:
    // Presses Return on whatever widget has the focus, so a test must know where the focus is. In
    // these dialogs Enter moves the focus forward, as tecladoFuncionario traces field by field.
    void enter() { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }
    // Gives the object name of the focused widget, or empty when nothing has focus. It is compared
    // against field names such as "ecod".
    QString foco() const {
        QWidget* w = QApplication::focusWidget();
        return w ? w->objectName() : QString();
    }
    // Returns every row of conta in id order. despesaPar checks that the first id of a pair is the
    // smaller one.
    QList<Registro> contas() { return base_->linhas("select * from conta order by idconta"); }
    // Returns only the audit rows of the CONTA table. A linked pair's two rows show up here as a
    // single entry.
    QList<Registro> auditorias() {
        return base_->linhas("select * from auditoria where tabela = 'CONTA' order by codauditoria");
    }
    // Shows and activates the dialog and waits for the activation before handing ownership back.
    // On a timeout it only warns, so such a failure surfaces later in the focus assertions.
    template <class T> std::unique_ptr<T> mostra(std::unique_ptr<T> d) {
        d->show();
        d->activateWindow();
        if (!QTest::qWaitForWindowActive(d.get()))
            qWarning("window not active");
        return d;
    }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    std::unique_ptr<PesquisaPessoasRoteirizada> picker_;
    std::unique_ptr<PesquisaPessoasInstalada> pickerInst_;
};

// Sets up company 1 with receipt printing off ('N') and person 90 as the cash account that the
// remittance dialog posts to. reciboAposGravar and remessaSemContaCaixa change these parameters.
void TstLancamentosCasa::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, impticketconta, codcontacaixa) values ('1', 'N', '90')");
    // Inserts a person of company 1 with status '2' and tipo2 '2'. The two inserts below use
    // status '1' instead; those are the accounts the lookups must refuse as inactive.
    const auto pessoa = [&](const char* cod, const char* tipo, const char* nome) {
        base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                               "values ('1', '%1', '%2', '%3', '2', '2')")
                           .arg(cod, tipo, nome));
    };
    // The tests rely on these kinds. D marks the expense accounts 90, 60 and 61, F the employee
    // 50, and C the client 20. For example, 60 is refused by the employee box and 20 by the pair's
    // debit box.
    pessoa("90", "D", "CAIXA");
    pessoa("50", "F", "JOAO");
    pessoa("60", "D", "ALUGUEL");
    pessoa("61", "D", "LUZ");
    pessoa("20", "C", "CLIENTE");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '55', 'F', 'INATIVO', '1', '2')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '65', 'D', 'INATIVA', '1', '2')");
    // Opens the data module's connections with the test database's parameters and loads company
    // 1's parameters. Tests that change parametros must call AbreParametros again before creating
    // a dialog.
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    dm_->trans().commit();
    // The session supplies the company, user 5 and two dates. The checks find DataLancamento as
    // the posting DATA (05/03/2024) and DataDigitacao as DATADIGITACAO.
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.DataLancamento = QDate(2024, 3, 5);
    s.DataDigitacao = QDate(2024, 3, 6);
    // While installed, these route every message box and person search of the dialogs to the
    // scripted objects. Tests queue answers in msg_->respostas and picker_->respostas before the
    // step that asks.
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    picker_ = std::make_unique<PesquisaPessoasRoteirizada>();
    pickerInst_ = std::make_unique<PesquisaPessoasInstalada>(*picker_);
}

// Runs in the reverse order of init, so each installer goes before the object it was given and the
// data module goes before the database. The session is cleared so no value carries into the next
// test.
void TstLancamentosCasa::cleanup() {
    pickerInst_.reset();
    picker_.reset();
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Pure calculations with no dialog. For a remittance, fino = bruto × teor / 100 = 3.33 × 91.6 /
// 100 = 3.05028. Then valor = fino × mil = 3.05028 × 310.5 = 947.11194. Neither is rounded at this
// stage.
void TstLancamentosCasa::calculos() {
    ValoresLancamento v;
    v.bruto = D("3.33");
    v.teor = D("91.6");
    v.mil = D("310.5");
    const ValoresLancamento r = CalculoRemessa(v);
    QCOMPARE(r.fino, D("3.05028"));      // not rounded
    QCOMPARE(r.valor, D("947.111940"));
    ValoresLancamento f;
    f.valor = D("100");
    f.mil = D("3");
    // An employee posting derives fino from money as valor / mil at working precision, here 100 /
    // 3. A negative mil gives zero fino rather than a negative amount.
    QCOMPARE(CalculoFuncionario(f).fino, D("100").divide(D("3"), Casas::Trabalho));
    f.mil = D("-3");
    QCOMPARE(CalculoFuncionario(f).fino, D("0"));
    // Expenses: gold mode, money with the value on, money from a gross weight.
    ValoresLancamento e;
    e.bruto = D("10");
    e.teor = D("50");
    e.mil = D("300");
    // Mode 0 (gold) computes the value from the weight: 10 × 50 / 100 × 300 = 1500.
    QCOMPARE(CalculoDespesa(e, 0, true).valor, D("1500"));
    e.valor = D("600");
    // Mode 1 with the flag on takes fino from the typed value: 600 / 300 = 2.
    QCOMPARE(CalculoDespesa(e, 1, true).fino, D("2"));
    // Mode 1 with the flag off computes valor = bruto × mil = 10 × 300 = 3000. fino is then the
    // gross weight, 10, with the purity of 50 ignored.
    const ValoresLancamento g = CalculoDespesa(e, 1, false);
    QCOMPARE(g.valor, D("3000"));
    QCOMPARE(g.fino, D("10"));
    // NumeroGeral is the number form of the audit texts. It uses a comma separator and drops
    // trailing zeros and a bare separator: 7.50 → "7,5", 2250.00 → "2250", 0.00 → "0".
    QCOMPARE(NumeroGeral(D("7.50")), QString("7,5"));
    QCOMPARE(NumeroGeral(D("2250.00")), QString("2250"));
    QCOMPARE(NumeroGeral(D("0.00")), QString("0"));
}

void TstLancamentosCasa::remessa() {
    auto d = std::make_unique<TFlancremessaouro>();
    // FormShow returns true once it has filled the cash account 90 with its name and put the
    // session's posting date in edata.
    QVERIFY(d->FormShow());
    QCOMPARE(d->ecod->text(), QString("90"));
    QCOMPARE(d->nomeconta->text(), QString("CAIXA"));
    QCOMPARE(d->edata->data(), QDate(2024, 3, 5));
    d->ebruto->defineValor(D("10"));
    d->eteor->defineValor(D("75"));
    d->eouromil->defineValor(D("300"));
    // With the inputs above, 10 × 75 / 100 gives 7.5 fine, and 7.5 × 300 gives 2250.
    d->calculalancamento();
    QCOMPARE(d->efino->valor(), D("7.5"));
    QCOMPARE(d->evalor->valor(), D("2250"));
    d->ehistorico->setText("REMESSA");
    d->BGRAVAR();
    // An empty record means no box was shown, so every check passed and no error occurred. If one
    // was shown, its text is printed in the failure.
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    const auto l = contas();
    QCOMPARE(l.size(), 1);
    const Registro& r = l.first();
    // A remittance is stored with the flags D, O, D, N, operation L and the cash account code.
    // DATADIGITACAO and CODUSUARIO come from the session.
    QCOMPARE(r.texto("TIPO1"), QString("D"));
    QCOMPARE(r.texto("TIPO2"), QString("O"));
    QCOMPARE(r.texto("TIPO3"), QString("D"));
    QCOMPARE(r.texto("TIPO4"), QString("N"));
    QCOMPARE(r.texto("OPERACAO"), QString("L"));
    QCOMPARE(r.texto("CODIGO"), QString("90"));
    QCOMPARE(r.decimal("FINO"), D("7.50"));
    QCOMPARE(r.decimal("VALOR"), D("2250.00"));
    QCOMPARE(r.decimal("BRUTO"), D("10"));
    QCOMPARE(r.data("DATADIGITACAO"), QDate(2024, 3, 6));
    QCOMPARE(r.texto("CODUSUARIO"), QString("5"));
    const QString id = r.texto("IDCONTA");
    // IdsGravados lists the ids written by the last save, here just the one row.
    QCOMPARE(d->IdsGravados, QStringList{id});
    const auto a = auditorias();
    QCOMPARE(a.size(), 1);
    QCOMPARE(a.first().texto("OPERACAO"), QString("INCLUSAO"));
    // The audit text lists the fields as "NAME = value ; " with numbers in NumeroGeral form and
    // the date as dd/MM/yyyy. The field order differs from the employee posting's text in
    // funcionario.
    QCOMPARE(a.first().texto("CONTEUDO"),
             "IDCONTA = " + id +
                 " ;  VALOR = 2250 ;  DATA = 05/03/2024 ;  TIPO1 = D ;  TIPO2 = O ;  TIPO3 = D ;  TIPO4 = N ;  "
                 "BRUTO = 10 ;  TEOR = 75 ;  FINO = 7,5 ;  MIL = 300 ;  HISTORICO = REMESSA ;  CODUSUARIO = 5 ;  "
                 "CODIGO = 90 ;  NOME = CAIXA ;  CODEMPRESA = 1 ; ");
    // After the save the fields wait for the next reset.
    QVERIFY(!d->ebruto->isEnabled());
}

// Saves the calculos inputs without calling calculalancamento first. BGRAVAR works the amounts out
// itself and rounds them to two places when storing: 3.05028 → 3.05 and 947.11194 → 947.11. The
// audit text shows the rounded 947,11.
void TstLancamentosCasa::remessaArredondaAoGravar() {
    auto d = std::make_unique<TFlancremessaouro>();
    QVERIFY(d->FormShow());
    d->ebruto->defineValor(D("3.33"));
    d->eteor->defineValor(D("91.6"));
    d->eouromil->defineValor(D("310.5"));
    d->ehistorico->setText("R");
    d->BGRAVAR();
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    const Registro r = contas().value(0);
    QCOMPARE(r.decimal("FINO"), D("3.05"));
    QCOMPARE(r.decimal("VALOR"), D("947.11"));
    QVERIFY(auditorias().first().texto("CONTEUDO").contains(" VALOR = 947,11 ; "));
}

void TstLancamentosCasa::remessaSemContaCaixa() {
    // Removing the cash account from the parameters and reloading them leaves the remittance
    // dialog with no account to post to.
    base_->executa("update parametros set codcontacaixa = null");
    dm_->AbreParametros("1");
    auto d = mostra(std::make_unique<TFlancremessaouro>());
    // Once shown, the dialog closes itself after the warning. QTRY_VERIFY waits because the
    // closing happens in the event loop.
    QTRY_VERIFY(!d->isVisible());
    QCOMPARE(msg_->textosMostrados(), QStringList{"Conta de remessa de ouro não configurada contate o administrador"});
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
}

void TstLancamentosCasa::funcionario_data() {
    QTest::addColumn<int>("tipo");
    QTest::addColumn<QString>("tipo1");
    QTest::addColumn<QString>("tipo4");
    // cbtipo index 0 is credit and index 1 is debit. A debit also stores TIPO4 as C instead of N.
    QTest::newRow("credito") << 0 << "C" << "N";
    QTest::newRow("debito") << 1 << "D" << "C";
}

void TstLancamentosCasa::funcionario() {
    QFETCH(int, tipo);
    QFETCH(QString, tipo1);
    QFETCH(QString, tipo4);
    // CriaLancamentoFuncionarios returns a raw pointer to a dialog with no parent, which the
    // unique_ptr then owns.
    auto d = std::unique_ptr<TFlancfuncionarios>(CriaLancamentoFuncionarios(nullptr));
    // BINCLUIR arms the dialog for a new posting. The fields are filled only after it.
    d->BINCLUIR();
    d->ecod->setText("50");
    // ecodExit looks the code up, returns whether an employee was found, and puts the name in
    // Edit1.
    QVERIFY(d->ecodExit());
    QCOMPARE(d->Edit1->text(), QString("JOAO"));
    d->cbtipo->setCurrentIndex(tipo);
    d->evalor->defineValor(D("500"));
    d->eouromil->defineValor(D("250"));
    d->ehistorico->setText("ADIANTAMENTO");
    d->BGRAVAR();
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    const auto l = contas();
    QCOMPARE(l.size(), 1);
    const Registro& r = l.first();
    QCOMPARE(r.texto("TIPO1"), tipo1);
    QCOMPARE(r.texto("TIPO2"), QString("R"));
    QCOMPARE(r.texto("TIPO3"), QString("F"));
    QCOMPARE(r.texto("TIPO4"), tipo4);
    QCOMPARE(r.texto("OPERACAO"), QString("L"));
    // fino = 500 / 250 = 2. A money posting keeps bruto and teor at zero.
    QCOMPARE(r.decimal("FINO"), D("2"));
    QCOMPARE(r.decimal("BRUTO"), D("0"));
    QCOMPARE(r.decimal("TEOR"), D("0"));
    // The text is checked only for the credit row. Here TIPO1 and TIPO2 come last, unlike the
    // remittance's order.
    if (tipo == 0)
        QCOMPARE(auditorias().first().texto("CONTEUDO"),
                 "IDCONTA = " + r.texto("IDCONTA") +
                     " ;  VALOR = 500 ;  DATA = 05/03/2024 ;  TIPO3 = F ;  TIPO4 = N ;  FINO = 2 ;  MIL = 250 ;  "
                     "HISTORICO = ADIANTAMENTO ;  CODUSUARIO = 5 ;  CODIGO = 50 ;  NOME = JOAO ;  CODEMPRESA = 1 ;  "
                     "TIPO1 = C ;  TIPO2 = R");
    // Another kind is no employee account.
    d->BINCLUIR();
    // Code 60 is an expense (D) account, so the employee lookup refuses it. It shows the message
    // and clears the code box.
    d->ecod->setText("60");
    QVERIFY(!d->ecodExit());
    QCOMPARE(msg_->textosMostrados(), QStringList{"Cliente não localizado !"});
    QVERIFY(d->ecod->text().isEmpty());
}

void TstLancamentosCasa::despesaPar() {
    auto d = std::unique_ptr<TFlancDespesas>(CriaLancamentoDespesas(nullptr));
    d->BINCLUIR();
    // cbtipo index 2 is the linked pair. It reveals the debit code box and relabels the first box
    // "Crédito:".
    d->cbtipo->setCurrentIndex(2);
    QVERIFY(!d->ecodDebito->isHidden());
    QCOMPARE(d->Label1->text(), QString("Crédito:"));
    d->ecod->setText("60");
    QVERIFY(d->ecodExit());
    d->ecodDebito->setText("61");
    QVERIFY(d->ecodDebitoExit());
    // Each of the two rows gets fino = 120 / 300 = 0.40.
    d->evalor->defineValor(D("120"));
    d->eouromil->defineValor(D("300"));
    d->ehistorico->setText("RATEIO");
    d->BGRAVAR();
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    const auto l = contas();
    QCOMPARE(l.size(), 2);
    // The save writes the credit row and then the debit row. Each row stores the other's id, in
    // DEBITO_IDCONTA on the credit row and CREDITO_IDCONTA on the debit row.
    const QStringList ids = d->IdsGravados;
    QCOMPARE(ids.size(), 2);
    QVERIFY(ids.at(0).toLongLong() < ids.at(1).toLongLong());
    const Registro cred = base_->linhas("select * from conta where idconta = :i", {{"i", ids.at(0)}}).first();
    const Registro deb = base_->linhas("select * from conta where idconta = :i", {{"i", ids.at(1)}}).first();
    QCOMPARE(cred.texto("TIPO1"), QString("C"));
    QCOMPARE(cred.texto("CODIGO"), QString("60"));
    QCOMPARE(cred.texto("DEBITO_IDCONTA"), ids.at(1));
    QCOMPARE(deb.texto("TIPO1"), QString("D"));
    QCOMPARE(deb.texto("CODIGO"), QString("61"));
    QCOMPARE(deb.texto("CREDITO_IDCONTA"), ids.at(0));
    for (const Registro& r : {cred, deb}) {
        QCOMPARE(r.texto("TIPO2"), QString("R"));
        QCOMPARE(r.texto("TIPO3"), QString("D"));
        QCOMPARE(r.texto("TIPO4"), QString("C"));
        QCOMPARE(r.decimal("FINO"), D("0.40"));
    }
    // Both rows share one audit entry. It starts with the credit row's id and also holds the debit
    // row's id and its name LUZ.
    const auto a = auditorias();
    QCOMPARE(a.size(), 1);
    const QString t = a.first().texto("CONTEUDO");
    QVERIFY(t.startsWith("IDCONTA = " + ids.at(0) + " ; "));
    QVERIFY(t.contains("IDCONTA = " + ids.at(1) + " ; "));
    QVERIFY(t.contains(" NOME = LUZ ; "));
}

void TstLancamentosCasa::despesaParFalhaNaSegunda() {
    auto d = std::unique_ptr<TFlancDespesas>(CriaLancamentoDespesas(nullptr));
    // aposLinha runs after each row is written, with the row's index. Throwing at index 1 fails
    // the save after the credit row is already in, and the checks below show that nothing is left:
    // no rows, no audit and no ids.
    d->aposLinha = [](int linha) {
        if (linha == 1)
            throw std::runtime_error("falha de teste");
    };
    d->BINCLUIR();
    d->cbtipo->setCurrentIndex(2);
    // The codes are set without calling ecodExit. The save still reaches the second row, so it
    // does its own lookups of both accounts.
    d->ecod->setText("60");
    d->ecodDebito->setText("61");
    d->evalor->defineValor(D("120"));
    d->eouromil->defineValor(D("300"));
    d->ehistorico->setText("RATEIO");
    d->BGRAVAR();
    QCOMPARE(contas().size(), 0);
    QCOMPARE(auditorias().size(), 0);
    // The exception's text is shown under the title "Erro salvando dados".
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    QCOMPARE(msg_->ultimo().texto, QString("falha de teste"));
    QVERIFY(d->IdsGravados.isEmpty());
}

void TstLancamentosCasa::verificacoesRemessa_data() {
    QTest::addColumn<QString>("quebra");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("campo");
    // Each row breaks one input and gives the expected message and the name of the field that gets
    // the focus. The last row breaks nothing and expects no failure.
    QTest::newRow("data") << "data" << "Data e obrigatório" << "edata";
    QTest::newRow("valor") << "valor" << "Valor e obrigatório" << "evalor";
    QTest::newRow("historico") << "historico" << "Histórico e obrigatório" << "ehistorico";
    QTest::newRow("mil") << "mil" << "Ouro mil e obrigatório" << "eouromil";
    QTest::newRow("bruto") << "bruto" << "Bruto e obrigatório" << "ebruto";
    QTest::newRow("teor") << "teor" << "Teor e obrigatório" << "eteor";
    QTest::newRow("tudo certo") << "" << "" << "";
}

void TstLancamentosCasa::verificacoesRemessa() {
    QFETCH(QString, quebra);
    QFETCH(QString, mensagem);
    QFETCH(QString, campo);
    DadosCasa d;
    // All five values are nonzero, so the unbroken row passes every check.
    d.v = {D("10"), D("1"), D("10"), D("75"), D("1")};
    d.historico = "H";
    if (quebra == "data") {
        d.dataVazia = true;
        d.v.valor = D("0"); // the first failing check wins
    }
    if (quebra == "valor")
        d.v.valor = D("0");
    // A history of a single space counts as missing, so the check ignores blanks.
    if (quebra == "historico")
        d.historico = " ";
    if (quebra == "mil")
        d.v.mil = D("0");
    if (quebra == "bruto")
        d.v.bruto = D("0");
    if (quebra == "teor")
        d.v.teor = D("0");
    // Verifica returns the first failure of the list, with its message and field name, or nothing
    // when every check passes.
    const auto f = Verifica(VerificacoesRemessa(d));
    QCOMPARE(f.has_value(), !mensagem.isEmpty());
    if (f) {
        QCOMPARE(f->mensagem, mensagem);
        QCOMPARE(f->campo, campo);
    }
}

void TstLancamentosCasa::verificacoesFuncionario_data() {
    QTest::addColumn<QString>("quebra");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("campo");
    QTest::newRow("codigo") << "codigo" << "Destino do lancamento e obrigatório" << "ecod";
    QTest::newRow("tipo") << "tipo" << "Obrigatório definir se \"Credito\" ou \"Debito\"" << "cbtipo";
    QTest::newRow("data") << "data" << "Data e obrigatório" << "edata";
    QTest::newRow("valor") << "valor" << "Valor e obrigatório" << "evalor";
    QTest::newRow("historico") << "historico" << "Histórico e obrigatório" << "ehistorico";
    QTest::newRow("mil, mesmo em dinheiro") << "mil" << "Ouro mil e obrigatório" << "eouromil";
    QTest::newRow("tudo certo") << "" << "" << "";
}

void TstLancamentosCasa::verificacoesFuncionario() {
    QFETCH(QString, quebra);
    QFETCH(QString, mensagem);
    QFETCH(QString, campo);
    DadosCasa d;
    // The employee list has no bruto or teor check. The unbroken row passes even with two of the
    // five values at zero.
    d.v = {D("10"), D("0"), D("10"), D("0"), D("1")};
    d.historico = "H";
    d.codigo = "50";
    d.tipo = 0;
    // Breaking the code also breaks tipo, and only the code message is expected, so the code is
    // checked before the type.
    if (quebra == "codigo") {
        d.codigo = " ";
        d.tipo = -1;
    }
    if (quebra == "tipo")
        d.tipo = -1;
    if (quebra == "data")
        d.dataVazia = true;
    // A negative value fails in the same way as zero.
    if (quebra == "valor")
        d.v.valor = D("-1");
    if (quebra == "historico")
        d.historico.clear();
    // mil is required even though an employee posting is in money.
    if (quebra == "mil")
        d.v.mil = D("0");
    const auto f = Verifica(VerificacoesFuncionario(d));
    QCOMPARE(f.has_value(), !mensagem.isEmpty());
    if (f) {
        QCOMPARE(f->mensagem, mensagem);
        QCOMPARE(f->campo, campo);
    }
}

void TstLancamentosCasa::verificacoesDespesa_data() {
    QTest::addColumn<QString>("quebra");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<QString>("campo");
    QTest::newRow("destino") << "destino" << "Destino do lancamento e obrigatório" << "ecod";
    QTest::newRow("par sem credito") << "parcredito" << "Conta de Crédito do lancamento e obrigatório" << "ecod";
    QTest::newRow("par sem debito") << "pardebito" << "Conta de Débito do lancamento e obrigatório" << "ecodDebito";
    QTest::newRow("tipo") << "tipo" << "Obrigatório definir se \"Credito\" ou \"Debito\"" << "cbtipo";
    QTest::newRow("par igual") << "parigual" << "Conta de Crédito e Débito não podem ser iguais." << "ecodDebito";
    QTest::newRow("data") << "data" << "Data e obrigatório" << "edata";
    QTest::newRow("valor") << "valor" << "Valor e obrigatório" << "evalor";
    QTest::newRow("historico") << "historico" << "Histórico e obrigatório" << "ehistorico";
    QTest::newRow("mil") << "mil" << "Ouro mil e obrigatório" << "eouromil";
    QTest::newRow("ouro sem bruto") << "bruto" << "Bruto e obrigatório" << "ebruto";
    QTest::newRow("ouro sem teor") << "teor" << "Teor e obrigatório" << "eteor";
    QTest::newRow("ouro sem teor liberado") << "teorlivre" << "" << "";
    QTest::newRow("dinheiro sem bruto") << "dinheiro" << "" << "";
}

void TstLancamentosCasa::verificacoesDespesa() {
    QFETCH(QString, quebra);
    QFETCH(QString, mensagem);
    QFETCH(QString, campo);
    DadosCasa d;
    // The base is a single money-mode expense (moeda 1) on account 60, type 0 and tipo3 D, with
    // all values nonzero, and it passes.
    d.v = {D("10"), D("1"), D("10"), D("75"), D("1")};
    d.historico = "H";
    d.codigo = "60";
    d.tipo = 0;
    d.tipo3 = "D";
    d.moeda = 1;
    if (quebra == "destino")
        d.codigo.clear();
    // Every "par" row switches on the pair with type 2 and debit 61. The rows that follow then
    // break one side of it.
    if (quebra.startsWith("par")) {
        d.par = true;
        d.tipo = 2;
        d.codigoDebito = "61";
    }
    if (quebra == "parcredito")
        d.codigo.clear();
    if (quebra == "pardebito")
        d.codigoDebito.clear();
    // Using the same code on both sides is refused on the debit field.
    if (quebra == "parigual")
        d.codigoDebito = "60";
    if (quebra == "tipo")
        d.tipo = -1;
    if (quebra == "data")
        d.dataVazia = true;
    if (quebra == "valor")
        d.v.valor = D("0");
    if (quebra == "historico")
        d.historico.clear();
    if (quebra == "mil")
        d.v.mil = D("0");
    // moeda 0 is the gold mode, where bruto and teor are checked. In money mode the "dinheiro" row
    // passes with both at zero.
    if (quebra == "bruto" || quebra == "teor" || quebra == "teorlivre")
        d.moeda = 0;
    if (quebra == "bruto")
        d.v.bruto = D("0");
    if (quebra == "teor" || quebra == "teorlivre")
        d.v.teor = D("0");
    // contaLancOuroSemTeor lifts the teor check in gold mode, so a zero teor passes there.
    if (quebra == "teorlivre")
        d.contaLancOuroSemTeor = true;
    if (quebra == "dinheiro") {
        d.v.bruto = D("0");
        d.v.teor = D("0");
    }
    const auto f = Verifica(VerificacoesDespesa(d));
    QCOMPARE(f.has_value(), !mensagem.isEmpty());
    if (f) {
        QCOMPARE(f->mensagem, mensagem);
        QCOMPARE(f->campo, campo);
    }
}

void TstLancamentosCasa::reciboAposGravar() {
    // Turns receipt printing on ('S') and reloads the parameters so the dialog sees it.
    base_->executa("update parametros set impticketconta = 'S'");
    dm_->AbreParametros("1");
    auto d = std::unique_ptr<TFlancfuncionarios>(CriaLancamentoFuncionarios(nullptr));
    // -1 means the hook never ran. Afterwards it holds how many rows another connection found with
    // the id the hook was given.
    int contasNoRecibo = -1;
    d->recibo = [&](const QString& id) {
        // The posting is committed before the receipt: another connection sees it.
        contasNoRecibo = base_->linhas("select * from conta where idconta = :i", {{"i", id}}).size();
        // The hook's failure is reported as a message containing its text, and the posting stays
        // in the database.
        throw std::runtime_error("impressora desligada");
    };
    d->BINCLUIR();
    d->ecod->setText("50");
    d->evalor->defineValor(D("500"));
    d->eouromil->defineValor(D("250"));
    d->ehistorico->setText("X");
    d->BGRAVAR();
    QCOMPARE(contasNoRecibo, 1);
    QCOMPARE(contas().size(), 1); // the failed print leaves the posting
    QCOMPARE(auditorias().size(), 1);
    QVERIFY(msg_->ultimo().texto.contains("impressora desligada"));
}

void TstLancamentosCasa::tecladoFuncionario() {
    // A keyboard-only employee posting on a shown window. The focus starts on ecod.
    auto d = mostra(std::unique_ptr<TFlancfuncionarios>(CriaLancamentoFuncionarios(nullptr)));
    QCOMPARE(foco(), QString("ecod"));
    PessoaEscolhida p;
    p.PesqCodPessoa = "50";
    p.PesqNome = "JOAO";
    // The answer is queued before the Enter. Enter on an empty code opens the person picker asking
    // for kind F, which takes this answer and fills the name.
    picker_->respostas.enqueue(p);
    enter(); // empty code: the picker
    QCOMPARE(picker_->tiposPedidos, QStringList{"F"});
    QCOMPARE(d->Edit1->text(), QString("JOAO"));
    // From here each Enter moves on in the order cbtipo, edata, evalor, eouromil, efino,
    // ehistorico. The values are read as each field is left, giving fino 500 / 250 = 2.
    QCOMPARE(foco(), QString("cbtipo"));
    enter();
    QCOMPARE(foco(), QString("edata"));
    enter();
    QCOMPARE(foco(), QString("evalor"));
    QTest::keyClicks(d->evalor, "500");
    enter();
    QCOMPARE(foco(), QString("eouromil"));
    QTest::keyClicks(d->eouromil, "250");
    enter();
    QCOMPARE(foco(), QString("efino"));
    enter();
    QCOMPARE(foco(), QString("ehistorico"));
    QCOMPARE(d->evalor->valor(), D("500"));
    QCOMPARE(d->eouromil->valor(), D("250"));
    QCOMPARE(d->efino->valor(), D("2"));
    QTest::keyClicks(d->ehistorico, "vale");
    // Enter in the history field asks "Deseja salvar o registro ?". The queued true confirms, and
    // the history "vale" is stored in upper case.
    msg_->respostas << true;
    enter();
    QCOMPARE(msg_->textosMostrados(), QStringList{"Deseja salvar o registro ?"});
    QCOMPARE(contas().size(), 1);
    QCOMPARE(contas().first().texto("HISTORICO"), QString("VALE"));
    // Re-armed for the next posting, the focus on the code; Esc there closes.
    QCOMPARE(foco(), QString("ecod"));
    QVERIFY(d->ecod->isEnabled());
    QTest::keyClick(d->ecod, Qt::Key_Escape);
    QVERIFY(!d->isVisible());
}

// A value or a price left with a point its warning refuses (the box taking the activation), then
// retyped: the focus coming back is no new entry, so the value is not zeroed over the refused text,
// and fine gold, worked out as the price is left, shows meanwhile what the price held on entry
// gives (never the readable start "9" of "9.2"). The price is reached again with Esc to test the
// value held (250 of 500 gives 2).
void TstLancamentosCasa::recusadoERedigitado_data() {
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("recusado");
    QTest::addColumn<QString>("redigitado");
    QTest::addColumn<QString>("mil");
    QTest::addColumn<QString>("fino");
    // The value is refused as 500.5, then retyped as 500 before the price 250 is entered: fino 500
    // / 250 = 2.
    QTest::newRow("Valor") << "evalor" << "500.5" << "500" << "250" << "2";
    // A price of 250.5 is refused and 200 retyped: fino 500 / 200 = 2.5.
    QTest::newRow("Ouro Mil, outro") << "eouromil" << "250.5" << "200" << "200" << "2.5";
    // The price 250 is entered first (fino 2), the field is reached again with Esc, and 9.2 is
    // refused there. fino must read 2 during the refusal and after 250 is retyped.
    QTest::newRow("Ouro Mil, o mesmo") << "eouromil" << "9.2" << "250" << "250" << "2";
}

void TstLancamentosCasa::recusadoERedigitado() {
    QFETCH(QString, campo);
    QFETCH(QString, recusado);
    QFETCH(QString, redigitado);
    QFETCH(QString, mil);
    QFETCH(QString, fino);
    auto d = mostra(std::unique_ptr<TFlancfuncionarios>(CriaLancamentoFuncionarios(nullptr)));
    CaixasTomamOFoco caixas(*msg_);
    // The code 50 and three Enters take the focus through the lookup, cbtipo and edata to evalor.
    QTest::keyClicks(d->ecod, "50");
    enter();
    enter();
    enter();
    QCOMPARE(foco(), QString("evalor"));
    if (campo != u"evalor") {
        QTest::keyClicks(d->evalor, "500");
        enter();
        if (recusado == u"9.2") {
            QTest::keyClicks(d->eouromil, "250");
            enter();
            QCOMPARE(d->efino->valor(), D("2"));
            // Esc moves the focus back one field, here from efino to eouromil.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        }
    }
    QCOMPARE(foco(), campo);
    // Records the fine gold text before the refused entry. It must read the same after the
    // refusal.
    const QString finoAntes = d->efino->text();
    QTest::keyClicks(QApplication::focusWidget(), recusado);
    enter();
    // The warning took the activation, so the test waits for the dialog to be active again and for
    // the focus to return to the field. The short wait lets any late event run before the boxes
    // are counted.
    QTRY_COMPARE(QApplication::activeWindow(), d.get());
    QTRY_COMPARE(foco(), campo);
    QTest::qWait(20);
    QCOMPARE(msg_->registros.size(), 1);
    auto* e = d->findChild<EditValor*>(campo);
    // The refused text stays in the field, fully selected, so what is typed next replaces it.
    QCOMPARE(e->text(), recusado);
    QCOMPARE(e->selectedText(), recusado);
    QCOMPARE(d->efino->text(), finoAntes);
    QTest::keyClicks(e, redigitado);
    enter();
    // When the value was the refused field, the price has not been typed yet, so it is entered
    // here.
    if (campo == u"evalor") {
        QTest::keyClicks(d->eouromil, mil);
        enter();
    }
    QCOMPARE(foco(), QString("efino"));
    QCOMPARE(d->efino->valor(), Decimal::fromString(fino));
    enter();
    QTest::keyClicks(d->ehistorico, "vale");
    msg_->respostas << true;
    enter();
    const auto l = contas();
    QCOMPARE(l.size(), 1);
    QCOMPARE(l.first().decimal("VALOR"), D("500"));
    QCOMPARE(l.first().decimal("MIL"), Decimal::fromString(mil));
    QCOMPARE(l.first().decimal("FINO"), Decimal::fromString(fino));
}

void TstLancamentosCasa::nomeLongoPeloInicio() {
    const QString longo = "MARIA APARECIDA DOS SANTOS GUIMARAES ALBUQUERQUE DE OLIVEIRA E MAGALHAES";
    // Adds an active employee, code 56, whose name is long enough to overflow the name box.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) values ('1', '56', 'F', '" +
                   longo + "', '2', '2')");
    auto d = mostra(std::unique_ptr<TFlancfuncionarios>(CriaLancamentoFuncionarios(nullptr)));
    QCOMPARE(foco(), QString("ecod"));
    QTest::keyClicks(d->ecod, "56");
    enter();
    QCOMPARE(d->Edit1->text(), longo);
    // Guards that the name really is wider than the box, so the cursor check below means
    // something.
    QVERIFY(d->Edit1->fontMetrics().horizontalAdvance(longo) > d->Edit1->width());
    // The box shows the name from its start, as it is read.
    QCOMPARE(d->Edit1->cursorPosition(), 0);
}

void TstLancamentosCasa::contaNaoLocalizadaUmaVez_data() {
    QTest::addColumn<bool>("despesa");
    QTest::addColumn<bool>("par");
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("bom");
    QTest::addColumn<QString>("nome");
    // The employee box and the pair's debit box refuse with "Cliente não localizado !", the
    // expense box with "Conta não localizada !". Each row also gives a good code and its name to
    // type afterwards.
    QTest::newRow("funcionario inexistente") << false << false << "999" << "Cliente não localizado !" << "ecod"
                                             << "50" << "JOAO";
    QTest::newRow("funcionario de outro tipo") << false << false << "60" << "Cliente não localizado !" << "ecod"
                                               << "50" << "JOAO";
    QTest::newRow("funcionario inativo") << false << false << "55" << "Cliente não localizado !" << "ecod" << "50"
                                         << "JOAO";
    QTest::newRow("despesa inexistente") << true << false << "999" << "Conta não localizada !" << "ecod" << "60"
                                         << "ALUGUEL";
    QTest::newRow("despesa de outro tipo") << true << false << "50" << "Conta não localizada !" << "ecod" << "60"
                                           << "ALUGUEL";
    QTest::newRow("despesa inativa") << true << false << "65" << "Conta não localizada !" << "ecod" << "60"
                                     << "ALUGUEL";
    QTest::newRow("debito do par de outro tipo") << true << true << "20" << "Cliente não localizado !"
                                                 << "ecodDebito" << "61" << "LUZ";
}

void TstLancamentosCasa::contaNaoLocalizadaUmaVez() {
    QFETCH(bool, despesa);
    QFETCH(bool, par);
    QFETCH(QString, codigo);
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    QFETCH(QString, bom);
    QFETCH(QString, nome);
    // Boxes here are real windows that take the focus while events keep running. The test
    // therefore sees whether the focus coming back triggers a second lookup or a second box.
    MensagensNaTela naTela(*msg_);
    MensagensInstaladas inst(naTela);
    std::unique_ptr<QDialog> d;
    QLineEdit* nomeCampo = nullptr;
    if (despesa) {
        auto* x = CriaLancamentoDespesas(nullptr);
        d.reset(x);
        // In a pair the code under test is the debit one, so its name box is enomeDebito.
        nomeCampo = par ? x->enomeDebito : x->Edit1;
    } else {
        auto* x = CriaLancamentoFuncionarios(nullptr);
        d.reset(x);
        nomeCampo = x->Edit1;
    }
    d = mostra(std::move(d));
    // The expense dialog starts on cbtipo, where End picks its last entry, the pair. Enter reaches
    // cbtipolanc and Enter again reaches ecod. For a pair, the credit 60 is typed and Enter moves
    // to ecodDebito.
    if (despesa) {
        QCOMPARE(foco(), QString("cbtipo"));
        if (par)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End); // "Crédito/Débito"
        enter();
        QCOMPARE(foco(), QString("cbtipolanc"));
        enter();
        if (par) {
            QTest::keyClicks(QApplication::focusWidget(), "60");
            enter();
        }
    }
    QCOMPARE(foco(), campo);
    QTest::keyClicks(QApplication::focusWidget(), codigo);
    enter();
    QCOMPARE(msg_->textosMostrados(), QStringList{texto});
    QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
    // QTRY_COMPARE is used because the focus returns only after the box has closed.
    QTRY_COMPARE(foco(), campo);
    auto* cod = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    QVERIFY(cod->text().isEmpty());
    QVERIFY(nomeCampo->text().isEmpty());
    // The next code typed reaches the code box, and no late box follows.
    QTest::keyClicks(QApplication::focusWidget(), bom);
    QCOMPARE(cod->text(), bom);
    enter();
    QCOMPARE(nomeCampo->text(), nome);
    // Waits long enough for a late box to appear, then checks that only the one warning was
    // recorded.
    QTest::qWait(50);
    QCOMPARE(msg_->registros.size(), 1);
}

// Each code box: a code typed over is looked up again when the box is left by Tab or Shift+Tab
// (the name of the old code goes at the first key), and a code not found is refused there.
void TstLancamentosCasa::codigoAlteradoRelido_data() {
    QTest::addColumn<int>("caixa"); // 0 employee, 1 expense, 2 expense pair's debit
    QTest::addColumn<QString>("primeiro");
    QTest::addColumn<QString>("nomePrimeiro");
    QTest::addColumn<QString>("segundo");
    QTest::addColumn<QString>("nomeSegundo");
    QTest::addColumn<QString>("aviso");
    QTest::newRow("funcionario") << 0 << "50" << "JOAO" << "51" << "MARIA" << "Cliente não localizado !";
    QTest::newRow("despesa") << 1 << "60" << "ALUGUEL" << "61" << "LUZ" << "Conta não localizada !";
    // In the debit box 61 and 60 are both D accounts, looked up in turn. A refusal there uses the
    // client message.
    QTest::newRow("debito do par") << 2 << "61" << "LUZ" << "60" << "ALUGUEL" << "Cliente não localizado !";
}

void TstLancamentosCasa::codigoAlteradoRelido() {
    QFETCH(int, caixa);
    QFETCH(QString, primeiro);
    QFETCH(QString, nomePrimeiro);
    QFETCH(QString, segundo);
    QFETCH(QString, nomeSegundo);
    QFETCH(QString, aviso);
    // Adds MARIA, code 51, as a second active employee so the employee box has a second good code.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2) "
                   "values ('1', '51', 'F', 'MARIA', '2', '2')");
    MensagensNaTela naTela(*msg_);
    MensagensInstaladas inst(naTela);
    std::unique_ptr<DialogoContaCasa> d;
    if (caixa == 0)
        d.reset(CriaLancamentoFuncionarios(nullptr));
    else
        d.reset(CriaLancamentoDespesas(nullptr));
    d = mostra(std::move(d));
    QLineEdit* cod = d->ecod;
    QLineEdit* nome = d->Edit1;
    // For an expense, two Enters go from cbtipo to ecod. For the pair, End first picks the pair,
    // and after the credit 60 one more Enter reaches the debit box.
    if (caixa > 0) {
        auto* x = static_cast<TFlancDespesas*>(d.get());
        if (caixa == 2) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_End); // "Crédito/Débito"
            cod = x->ecodDebito;
            nome = x->enomeDebito;
        }
        enter();
        enter();
        if (caixa == 2) {
            QTest::keyClicks(QApplication::focusWidget(), "60");
            enter();
        }
    }
    QCOMPARE(QApplication::focusWidget(), cod);
    QTest::keyClicks(QApplication::focusWidget(), primeiro);
    enter();
    QCOMPARE(nome->text(), nomePrimeiro);
    // Back to the box: what is typed replaces the code, and the old name goes at once.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), cod);
    QTest::keyClicks(QApplication::focusWidget(), segundo);
    QCOMPARE(cod->text(), segundo);
    QVERIFY(nome->text().isEmpty());
    // Leaving the box by Tab looks the new code up. The name is awaited because the lookup runs as
    // the box loses focus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(nome->text(), nomeSegundo);
    // A code of no account of the kind: refused on leaving, the box emptied and focused again.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QTest::keyClicks(QApplication::focusWidget(), "999");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(msg_->textosMostrados(), QStringList{aviso});
    QTRY_COMPARE(QApplication::focusWidget(), cod);
    QVERIFY(cod->text().isEmpty());
    QVERIFY(nome->text().isEmpty());
    // After the wait, still only the one warning has been recorded and nothing has been saved.
    QTest::qWait(50);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(contas().size(), 0);
}

// The save reads every account again: one deactivated by another workstation after the dialog
// showed its name is refused, naming the code, and nothing is written.
void TstLancamentosCasa::contaInativadaAntesDeGravar_data() {
    QTest::addColumn<bool>("despesa");
    QTest::addColumn<QString>("inativada");
    QTest::newRow("funcionario") << false << "50";
    QTest::newRow("credito do par") << true << "60";
    QTest::newRow("debito do par") << true << "61";
}

void TstLancamentosCasa::contaInativadaAntesDeGravar() {
    QFETCH(bool, despesa);
    QFETCH(QString, inativada);
    std::unique_ptr<DialogoContaCasa> d;
    // The lookups run through ecodExit while every account is still active. The dialog keeps the
    // names it found.
    if (despesa) {
        auto* x = CriaLancamentoDespesas(nullptr);
        d.reset(x);
        x->BINCLUIR();
        x->cbtipo->setCurrentIndex(2);
        x->ecod->setText("60");
        QVERIFY(x->ecodExit());
        x->ecodDebito->setText("61");
        QVERIFY(x->ecodDebitoExit());
    } else {
        d.reset(CriaLancamentoFuncionarios(nullptr));
        d->BINCLUIR();
        d->ecod->setText("50");
        QVERIFY(d->ecodExit());
    }
    d->evalor->defineValor(D("120"));
    d->eouromil->defineValor(D("300"));
    d->ehistorico->setText("X");
    // Status '1' is the value the inactive persons in init carry. The save's second reading of the
    // accounts then refuses the code.
    base_->executa(QString("update pessoas set status = '1' where codpessoa = '%1'").arg(inativada));
    d->BGRAVAR();
    // The message names the refused code. The empty conta, auditoria and IdsGravados show that
    // nothing was kept.
    QCOMPARE(msg_->textosMostrados(), QStringList{"Conta " + inativada + " não localizada ! Nada foi gravado."});
    QCOMPARE(contas().size(), 0);
    QCOMPARE(auditorias().size(), 0);
    QVERIFY(d->IdsGravados.isEmpty());
}

void TstLancamentosCasa::remessaEscFecha() {
    auto d = mostra(std::make_unique<TFlancremessaouro>());
    // With ecod disabled the focus starts on evalor. Esc moves back to edata without closing the
    // dialog.
    QVERIFY(!d->ecod->isEnabled()); // the cash account is fixed
    QCOMPARE(foco(), QString("evalor"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(foco(), QString("edata"));
    QVERIFY(d->isVisible());
    // The date is the first field that takes the focus: Esc there closes.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QVERIFY(!d->isVisible());
    // Closing with Esc rejects the dialog, with no box shown and no row written.
    QCOMPARE(d->result(), int(QDialog::Rejected));
    QVERIFY(msg_->registros.isEmpty());
    QCOMPARE(contas().size(), 0);
}

// "Ouro" in the expense dialog only switches the fields: the dialog stays in its money mode, so
// the value is gross weight x price, the fine gold is the gross weight (purity not applied) and
// the row is stored as money.
void TstLancamentosCasa::despesaOuroPeloTeclado() {
    auto d = mostra(std::unique_ptr<TFlancDespesas>(CriaLancamentoDespesas(nullptr)));
    QCOMPARE(foco(), QString("cbtipo"));
    enter();
    QCOMPARE(foco(), QString("cbtipolanc"));
    // End in cbtipolanc picks its last entry, "Ouro". This disables evalor and sends the focus to
    // eouromil.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_End); // "Ouro"
    QCOMPARE(d->cbtipolanc->currentText(), QString("Ouro"));
    QVERIFY(!d->evalor->isEnabled());
    QCOMPARE(foco(), QString("eouromil"));
    // Esc walks back one field at a time: eouromil, ebruto (where 10 is typed), edata, then ecod.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(foco(), QString("ebruto"));
    QTest::keyClicks(QApplication::focusWidget(), "10");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(foco(), QString("edata"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(foco(), QString("ecod"));
    QTest::keyClicks(QApplication::focusWidget(), "60");
    // From the code, Enter goes to edata, then to eouromil (skipping the disabled evalor), then
    // eteor, then efino.
    enter();
    QCOMPARE(d->Edit1->text(), QString("ALUGUEL"));
    QCOMPARE(foco(), QString("edata"));
    enter();
    QCOMPARE(foco(), QString("eouromil"));
    QTest::keyClicks(QApplication::focusWidget(), "300");
    enter();
    QCOMPARE(foco(), QString("eteor"));
    QTest::keyClicks(QApplication::focusWidget(), "75");
    enter();
    QCOMPARE(foco(), QString("efino"));
    // The value is 10 × 300 = 3000 and fino is 10. The teor of 75 is stored but not applied, as
    // calculos shows for mode 1 with the flag off.
    QCOMPARE(d->evalor->valor(), D("3000"));
    QCOMPARE(d->efino->valor(), D("10"));
    enter();
    QCOMPARE(foco(), QString("ehistorico"));
    QTest::keyClicks(QApplication::focusWidget(), "sucata");
    msg_->respostas << true;
    enter();
    QCOMPARE(msg_->textosMostrados(), QStringList{"Deseja salvar o registro ?"});
    const auto l = contas();
    QCOMPARE(l.size(), 1);
    const Registro& r = l.first();
    // The row carries the flags D, R, D, C, the same as a money expense, not the O that a
    // remittance stores in TIPO2.
    QCOMPARE(r.texto("TIPO1"), QString("D"));
    QCOMPARE(r.texto("TIPO2"), QString("R"));
    QCOMPARE(r.texto("TIPO3"), QString("D"));
    QCOMPARE(r.texto("TIPO4"), QString("C"));
    QCOMPARE(r.texto("CODIGO"), QString("60"));
    QCOMPARE(r.texto("HISTORICO"), QString("SUCATA"));
    QCOMPARE(r.decimal("VALOR"), D("3000"));
    QCOMPARE(r.decimal("BRUTO"), D("10"));
    QCOMPARE(r.decimal("MIL"), D("300"));
    QCOMPARE(r.decimal("TEOR"), D("75"));
    QCOMPARE(r.decimal("FINO"), D("10"));
}

// QTEST_MAIN creates the QApplication that the window tests need and runs each private slot with
// init before it and cleanup after it. The moc include supplies the Q_OBJECT code for a class
// declared in a .cpp file.
QTEST_MAIN(TstLancamentosCasa)
#include "tst_lancamentoscasa.moc"
