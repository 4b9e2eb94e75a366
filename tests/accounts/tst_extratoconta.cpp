// The statements of the account movement screen: the gates of "Extrato", the dialog loop, the
// kinds that print and those that do not, the client layouts' switches, and the PDFs read back
// (layout and title per kind, the general model's subtotal currency, the price per gram, the
// counterpart column), the WhatsApp PDF sent to scripted contacts, and the layout editor sending
// nothing.

#include "accounts/UFextratocliente.h"
#include "accounts/uextratoconta.h"
#include "accounts/umovimentoconta.h"
#include "core/db/database.h"
#include "core/report/reportengine.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/urelatorio.h"
#include "core/uwappapi.h"
#include "support/fakebotservice.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

namespace {

// Runs the external pdftotext tool with -layout, so columns keep their horizontal spacing, and "-"
// as the output, so the text arrives on standard output. It waits up to 30 seconds and returns
// whatever was read. The result is empty when the tool wrote nothing, so callers' contains()
// checks then fail and print the text.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Builds the path of a layout in the source tree from TARVO_SOURCE_DIR. If that variable is unset
// it yields "/layouts/<nome>", which pdfPorTipo treats as a layout not in the tree.
QString layoutFonte(const QString& nome) {
    return qEnvironmentVariable("TARVO_SOURCE_DIR") + QStringLiteral("/layouts/") + nome;
}

// The contact picker and message dialog of the send flow, scripted.
class DialogosRoteiro final : public DialogosEnvioWhatsApp {
public:
    // Returned as the chosen contacts in this order. whatsAppEnviaPdf sets {"2", "1"} and expects
    // the sends to go to contact 2 first, then contact 1.
    TArrayStr contatos;
    // Holds the text the send flow proposed, so the test can check the message built from the
    // account kind.
    QString mensagemInicial;
    std::optional<TArrayStr> escolheContatos() override { return contatos; }
    // Accepts every proposal by answering with a fixed text, and records the proposal first.
    std::optional<QString> pedeMensagem(const QString& inicial) override {
        mensagemInicial = inicial;
        return QStringLiteral("Segue o extrato");
    }
};

// The options a scripted dialog sets before closing with OK.
struct Escolha {
    // Defaults match a plain OK on the client dialog: general model, subtotal in currency, price
    // per gram shown, PDF only.
    int modelo = OpcoesExtrato::Geral;
    bool subFino = false;
    bool milNao = false;
    bool whatsApp = false;
    bool pdf = true;
    bool editar = false;
};

} // namespace

// init and cleanup run around every test function, so each test starts with a fresh database,
// temporary folder, session and report hooks.
class TstExtratoConta : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void recusas_data();
    void recusas();
    void tipoSemExtratoNadaImprime();
    void dialogoVoltaAteSair();
    void subTotalSoNoGeral();
    void opcoesPorTipo_data();
    void opcoesPorTipo();
    void pdfPorTipo_data();
    void pdfPorTipo();
    void subTotalFino_data();
    void subTotalFino();
    void precoDoMil_data();
    void precoDoMil();
    void larguraDoHistorico();
    void origemDestino_data();
    void origemDestino();
    void whatsAppEnviaPdf();
    void editarLayoutNadaEnvia();
    void usaUltimaBusca();

private:
    // Builds an unshown movement screen for `codigo`, fixes the period to 01/02/2024–28/02/2024
    // and searches. Every PDF check relies on that period: for client 10 it holds rows 2, 3 and 4
    // after an opening row.
    std::unique_ptr<TFMovimentoConta> busca(const QString& codigo);
    // Runs "Extrato" with one OK (the choices `e`) and then "&Sair"; returns the PDF text ("" when
    // no PDF was written).
    QString imprime(TFMovimentoConta& t, const Escolha& e);

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    std::unique_ptr<QTemporaryDir> pasta_;
    // The report output hooks that were installed before init. cleanup reinstalls them so later
    // code does not keep counting into this object.
    SaidaRelatorio saidaAnterior_;
    // Counts previews through the installed `visualiza` hook. Nothing is shown on screen.
    int previas_ = 0;
    int edicoes_ = 0;
    // File name of the last layout passed to the `edita` hook, e.g. "extratocliente11.lrf" for the
    // "Real" model.
    QString layoutEditado_;
};

void TstExtratoConta::init() {
    pasta_ = std::make_unique<QTemporaryDir>();
    base_ = std::make_unique<TestDatabase>();
    // Company 1 needs a parameters row, because AbreParametros("1") below loads it.
    base_->executa("insert into parametros (codempresa) values ('1')");
    // `vinculada` fills fornecedor_codpessoa, quoted when given and SQL null otherwise. Only
    // client 10 gets a linked account.
    const auto pessoa = [&](const char* cod, const char* tipo, const char* nome, const char* vinculada = nullptr) {
        base_->executa(QStringLiteral("insert into pessoas (codempresa, codpessoa, tipo, nome, status,"
                                      " fornecedor_codpessoa) values ('1', '%1', '%2', '%3', '2', %4)")
                           .arg(QLatin1String(cod), QLatin1String(tipo), QLatin1String(nome),
                                vinculada ? QStringLiteral("'%1'").arg(QLatin1String(vinculada))
                                          : QStringLiteral("null")));
    };
    // Client 10 is linked to gold account 20.
    pessoa("10", "C", "CLIENTE DEZ", "20");
    pessoa("20", "G", "OURO DO DEZ");
    // Code 7, named "NOME", is the counterpart that rows 4 and 8 point to. It prints as "0007 -
    // NOME".
    pessoa("7", "C", "NOME");
    pessoa("30", "F", "FUNCIONARIO TRINTA");
    pessoa("40", "D", "DESPESA QUARENTA");
    pessoa("50", "B", "BANCO CINQUENTA");
    // `extras` lists extra columns and `valores` their values, each starting with a comma because
    // both are appended after historico. Every history is "LANC <id>", which subTotalFino and
    // precoDoMil search for in the PDF text.
    const auto lanca = [&](const char* id, const char* data, const char* codigo, const char* t1, const char* t2,
                           const char* valor, const char* fino, const char* extras = "", const char* valores = "") {
        base_->executa(QStringLiteral("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3,"
                                      " tipo4, valor, fino, historico%1) values ('1', '%2', '%3', '%4', '%5', '%6',"
                                      " 'C', 'C', %7, %8, 'LANC %2'%9)")
                           .arg(QLatin1String(extras), QLatin1String(id), QLatin1String(data),
                                QLatin1String(codigo), QLatin1String(t1), QLatin1String(t2), QLatin1String(valor),
                                QLatin1String(fino), QLatin1String(valores)));
    };
    // Client 10: opening 100,00 / 1,00 before February.
    lanca("1", "2024-01-05", "10", "C", "R", "100.00", "1.00");
    // Row 2 carries the price per gram 280.00, which precoDoMil expects as "280,00" only when the
    // price is shown.
    lanca("2", "2024-02-01", "10", "D", "R", "700.00", "2.50", ", precofechamento, operacao, mil",
          ", 300.25, 'L', 280.00");
    // Row 3 moves only fine weight: value 0, fine 5.00, gross 6.00.
    lanca("3", "2024-02-02", "10", "C", "O", "0", "5.00", ", bruto", ", 6.00");
    // Row 5 is inserted before row 4 so that row 4's and row 8's debito_idconta have a row to
    // name.
    lanca("5", "2024-02-03", "7", "D", "R", "50.00", "0");
    lanca("4", "2024-02-03", "10", "C", "R", "50.00", "0", ", debito_idconta", ", '5'");
    // The other kinds.
    lanca("6", "2024-02-04", "30", "C", "R", "1500.00", "0");
    // Kinds "F", "D" and "B" each get one row, for pdfPorTipo.
    lanca("7", "2024-02-04", "40", "D", "R", "80.00", "0");
    lanca("8", "2024-02-04", "50", "C", "R", "2500.00", "0", ", debito_idconta", ", '5'");
    // With the opening row, this is the second of the two rows busca("20") lists.
    lanca("9", "2024-02-05", "20", "C", "O", "0", "3.00");
    // Opens the application's connections on the test database and loads company 1's parameters.
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.NomeUsuario = "MARIA";
    // The trailing slash matters if the code appends file names directly to PastaSistema.
    s.PastaSistema = pasta_->path() + "/";
    s.ArquivoIniUsuario = pasta_->filePath("u.ini");
    // The PDF folder is a subfolder that tests expect to be absent or empty when nothing was
    // written.
    s.PastaPDF = pasta_->path() + "/PDF";
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    // DataDigitacao supplies the date part of WhatsApp PDF names: 10/03/2024 gives "_10032024_".
    s.DataDigitacao = QDate(2024, 3, 10);
    s.DataLancamento = QDate(2024, 3, 10);
    msg_ = std::make_unique<ScriptedMensagens>();
    // Routes the screen's messages into `msg_`, so tests read them from `registros` and can queue
    // answers such as file paths.
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    previas_ = edicoes_ = 0;
    layoutEditado_.clear();
    // The replacement output counts previews and records editor calls instead of showing windows.
    // The previous output is kept for cleanup.
    SaidaRelatorio saida;
    saida.visualiza = [this](const RenderedDocument&) { ++previas_; };
    saida.edita = [this](Report&, const QString& caminho) {
        ++edicoes_;
        layoutEditado_ = QFileInfo(caminho).fileName();
    };
    saidaAnterior_ = InstalaSaidaRelatorio(saida);
}

// Teardown runs in reverse dependency order. The hook goes first, the installer before the
// messages it refers to, and the connections before the database they were opened on. The session
// is cleared last.
void TstExtratoConta::cleanup() {
    InstalaSaidaRelatorio(saidaAnterior_);
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    pasta_.reset();
    sessao().limpa();
}

std::unique_ptr<TFMovimentoConta> TstExtratoConta::busca(const QString& codigo) {
    auto t = std::make_unique<TFMovimentoConta>();
    t->ecodigo->setText(codigo);
    t->dtinicio->defineData(QDate(2024, 2, 1));
    t->dtfinal->defineData(QDate(2024, 2, 28));
    t->BuscaConta(true);
    return t;
}

QString TstExtratoConta::imprime(TFMovimentoConta& t, const Escolha& e) {
    // Numbered by the count of entries in the temporary folder, so a file added there gives the
    // next call a different name.
    const QString pdf = pasta_->filePath(QStringLiteral("extrato%1.pdf").arg(QDir(pasta_->path()).count()));
    // Only a PDF-only run asks for a file name. The queued path answers that prompt, while
    // WhatsApp runs write into PastaPDF under their own name.
    if (e.pdf && !e.whatsApp)
        msg_->arquivos.enqueue(pdf);
    // The first dialog call is set up and accepted, which prints. Any later call is rejected,
    // which ends the loop the way "&Sair" does.
    int vezes = 0;
    t.exibeDialogoExtrato = [&](QDialog& d) {
        if (vezes++ > 0)
            return int(QDialog::Rejected);
        // Only the client dialog has the model, subtotal and price radio buttons. Other kinds get
        // only the three check boxes, found by object name.
        if (auto* c = qobject_cast<TFextratocliente*>(&d)) {
            (e.modelo == OpcoesExtrato::Real ? c->rbReal : e.modelo == OpcoesExtrato::Ouro ? c->rbOuro : c->rbGeral)
                ->setChecked(true);
            (e.subFino ? c->rbSubFino : c->rbSubReal)->setChecked(true);
            (e.milNao ? c->rbMilNao : c->rbMilSim)->setChecked(true);
        }
        d.findChild<QCheckBox*>("cbWhatsApp")->setChecked(e.whatsApp);
        d.findChild<QCheckBox*>("cbPDF")->setChecked(e.pdf);
        d.findChild<QCheckBox*>("cbEditar")->setChecked(e.editar);
        return int(QDialog::Accepted);
    };
    t.bextratoClick();
    // There is no file for WhatsApp-only or editor runs, and then the text is empty.
    if (!QFile::exists(pdf))
        return {};
    return pdftotext(pdf);
}

void TstExtratoConta::recusas_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<bool>("pesquisa");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("focoNoCodigo");
    // With no account code, the refusal puts the focus back on the code box.
    QTest::newRow("sem conta") << "" << false << "Para emitir extrato e obrigatório escolher uma conta" << true;
    // A code typed but never searched is refused, and the focus stays on the button.
    QTest::newRow("sem pesquisa") << "10" << false << "Não existem dados filtrados para emitir extrato" << false;
}

void TstExtratoConta::recusas() {
    QFETCH(QString, codigo);
    QFETCH(bool, pesquisa);
    QFETCH(QString, texto);
    QFETCH(bool, focoNoCodigo);
    TFMovimentoConta t;
    t.show();
    // The window must be shown and exposed for the key press and the hasFocus check to be
    // meaningful.
    QVERIFY(QTest::qWaitForWindowExposed(&t));
    t.ecodigo->setText(codigo);
    if (pesquisa)
        t.BuscaConta(true);
    t.bExtrato->setFocus();
    int dialogos = 0;
    // Counts dialog openings. Both gates must refuse before any dialog appears.
    t.exibeDialogoExtrato = [&](QDialog&) {
        ++dialogos;
        return int(QDialog::Rejected);
    };
    msg_->limpa();
    QTest::keyClick(t.bExtrato, Qt::Key_Return);
    QCOMPARE(dialogos, 0);
    QCOMPARE(msg_->registros.size(), 1);
    // Messages carry the user name and a CRLF before the text.
    QCOMPARE(msg_->ultimo().texto, QStringLiteral("MARIA, \r\n") + texto);
    QCOMPARE(msg_->ultimo().titulo, QStringLiteral("Atenção"));
    QCOMPARE(t.ecodigo->hasFocus(), focoNoCodigo);
}

void TstExtratoConta::tipoSemExtratoNadaImprime() {
    // A gold account ("G") is listed by the movement screen but has no statement.
    auto t = busca("20");
    QCOMPARE(t->contaPesquisada().Tipo, QStringLiteral("G"));
    QCOMPARE(t->sqlconta.count(), 2);
    // Kept to show, after the click, that the listing was neither reloaded nor reordered.
    const db::Value abertura = t->sqlconta.valor(0, "IDCONTA");
    int dialogos = 0;
    // Would accept and print if a dialog were ever shown.
    t->exibeDialogoExtrato = [&](QDialog&) {
        ++dialogos;
        return int(QDialog::Accepted);
    };
    msg_->limpa();
    t->bextratoClick();
    QCOMPARE(dialogos, 0);
    QCOMPARE(previas_ + edicoes_, 0);
    QVERIFY(msg_->registros.isEmpty());
    QVERIFY(!QDir(sessao().PastaPDF).exists() || QDir(sessao().PastaPDF).isEmpty());
    // The listing is as it was, the opening row first.
    QCOMPARE(t->sqlconta.count(), 2);
    QCOMPARE(db::textoDe(t->sqlconta.valor(0, "IDCONTA")), db::textoDe(abertura));
}

void TstExtratoConta::dialogoVoltaAteSair() {
    auto t = busca("10");
    // The real dialog, shown modally: "&Imprimir" twice (previews), then "&Sair".
    int vezes = 0;
    QStringList modelos;
    // The real dialog runs its own exec loop. The zero-delay timer fires inside that loop and
    // clicks a button. Its parent is the dialog, so it cannot fire after the dialog is gone. `vez`
    // is copied because `vezes` changes on the next call.
    t->exibeDialogoExtrato = [&](QDialog& d) {
        const int vez = ++vezes;
        QTimer::singleShot(0, &d, [&d, vez] {
            auto* c = qobject_cast<TFextratocliente*>(&d);
            // The second run switches to the gold model, so the options kept after the loop name
            // that model's layout.
            if (vez == 2)
                c->rbOuro->setChecked(true);
            d.findChild<QPushButton*>(vez < 3 ? "bImprimir" : "bSair")->click();
        });
        return d.exec();
    };
    const int linhas = t->sqlconta.count();
    t->bextratoClick();
    // Two prints then the exit give three dialog calls and two previews.
    QCOMPARE(vezes, 3);
    QCOMPARE(previas_, 2);
    // The dialog came back with the choice of the second print.
    QCOMPARE(t->opcoesExtrato.layout, QStringLiteral("extratocliente10.lrf"));
    QCOMPARE(t->sqlconta.count(), linhas);
    // Printing leaves the listing as searched: same size, with the opening row, IDCONTA "0",
    // first.
    QCOMPARE(db::textoDe(t->sqlconta.valor(0, "IDCONTA")), QStringLiteral("0"));
}

void TstExtratoConta::subTotalSoNoGeral() {
    TFextratocliente d;
    // Defaults: general model, subtotal in currency, price shown, and editing off for MARIA. The
    // subtotal group is visible only while the general model is checked.
    QVERIFY(!d.rgSubTotal->isHidden());
    QVERIFY(d.rbGeral->isChecked() && d.rbSubReal->isChecked() && d.rbMilSim->isChecked());
    QVERIFY(!d.cbEditar->isEnabled());
    d.rbReal->setChecked(true);
    QVERIFY(d.rgSubTotal->isHidden());
    d.rbOuro->setChecked(true);
    QVERIFY(d.rgSubTotal->isHidden());
    d.rbGeral->setChecked(true);
    QVERIFY(!d.rgSubTotal->isHidden());
    // Set before construction, so the new dialog enables editing for ADMIN. It still starts
    // unchecked.
    sessao().NomeUsuario = QStringLiteral("ADMIN");
    TFExtratoConta outro;
    QVERIFY(outro.cbEditar->isEnabled());
    QVERIFY(!outro.cbEditar->isChecked());
}

void TstExtratoConta::opcoesPorTipo_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QString>("prefixo");
    QTest::addColumn<QString>("mensagem");
    // Per kind: layout, PDF name prefix and WhatsApp text. The supplier kind "O" has none, so
    // TipoComExtrato is false exactly for it.
    QTest::newRow("cliente") << "C" << "extratocliente9.lrf" << "CONTA_CLIENTE_12"
                             << "Ficha Vrb \r\nCliente 12 - FULANO";
    QTest::newRow("funcionario") << "F" << "extratofuncionario.lrf" << "CONTA_FUNCIONARIO_12"
                                 << "Ficha \r\nFuncionário 12 - FULANO";
    QTest::newRow("despesa") << "D" << "extratolanccontas.lrf" << "CONTA_DESPESA_12"
                             << "Ficha \r\nDespesa 12 - FULANO";
    QTest::newRow("banco") << "B" << "extratocontacorrente.lrf" << "CONTA_BANCO_12"
                           << "Ficha \r\nConta Banco 12 - FULANO";
    QTest::newRow("fornecedor") << "O" << "" << "" << "";
}

void TstExtratoConta::opcoesPorTipo() {
    QFETCH(QString, tipo);
    QFETCH(QString, layout);
    QFETCH(QString, prefixo);
    QFETCH(QString, mensagem);
    // The general model is asked for every kind. For kinds other than "C", the options come back
    // as "Real" and "MilNao" regardless.
    const OpcoesExtrato o = OpcoesExtratoTipo(tipo, "12", "FULANO", OpcoesExtrato::Geral);
    QCOMPARE(o.layout, layout);
    QCOMPARE(o.prefixoPdf, prefixo);
    QCOMPARE(o.mensagemWhatsApp, mensagem);
    QCOMPARE(TipoComExtrato(tipo), !layout.isEmpty());
    if (tipo != u"C") {
        // The other kinds: model "Real", subtotal "Real", no price per gram, whatever is asked.
        QCOMPARE(o.modelo, int(OpcoesExtrato::Real));
        QCOMPARE(o.subTotal, int(OpcoesExtrato::SubTotalReal));
        QCOMPARE(o.precoMil, int(OpcoesExtrato::MilNao));
    }
}

void TstExtratoConta::pdfPorTipo_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("nomeRel");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<QStringList>("textos");
    QTest::newRow("cliente") << "10" << "Extrato de Cliente" << "extratocliente9.lrf"
                             << QStringList{"Crédito R$", "Crédito Fino", "CLIENTE DEZ", "-550,00"};
    QTest::newRow("banco") << "50" << "Extrato de Banco" << "extratocontacorrente.lrf"
                           << QStringList{"Origem/Destino", "BANCO CINQUENTA", "2.500,00"};
    // Layouts shared with the employee and expense screens: printed when they are in the tree.
    QTest::newRow("funcionario") << "30" << "Extrato de Funcionário" << "extratofuncionario.lrf"
                                 << QStringList{"1.500,00"};
    QTest::newRow("despesa") << "40" << "Extrato de Despesa" << "extratolanccontas.lrf" << QStringList{"80,00"};
}

void TstExtratoConta::pdfPorTipo() {
    QFETCH(QString, codigo);
    QFETCH(QString, nomeRel);
    QFETCH(QString, layout);
    QFETCH(QStringList, textos);
    auto t = busca(codigo);
    QCOMPARE(NomeRelExtrato(t->contaPesquisada().Tipo), nomeRel);
    // Layouts missing from the source tree skip printing. Only the choice of layout by kind is
    // checked.
    if (!QFile::exists(layoutFonte(layout))) {
        // Not in this tree yet: the kind still picks its layout.
        QCOMPARE(OpcoesExtratoTipo(t->contaPesquisada().Tipo, codigo, {}).layout, layout);
        return;
    }
    Escolha e;
    e.milNao = true;
    const QString texto = imprime(*t, e);
    QCOMPARE(t->opcoesExtrato.layout, layout);
    QVERIFY2(texto.contains(nomeRel), qPrintable(texto));
    for (const QString& s : textos)
        QVERIFY2(texto.contains(s), qPrintable(s + "\n" + texto));
}

void TstExtratoConta::subTotalFino_data() {
    QTest::addColumn<bool>("fino");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QStringList>("subtotais");
    QTest::addColumn<QString>("ausente");
    // Opening 100,00 / 1,00; rows 2 (D 700,00 / 2,50), 3 (C 5,00 fine), 4 (C 50,00).
    QTest::newRow("real") << false << "Sub-Total Real" << QStringList{"100,00", "-600,00", "-600,00", "-550,00"}
                          << "Sub-Total Fino";
    // The fine subtotals trace 1,00 → 1,00−2,50 = −1,50 → −1,50+5,00 = 3,50 → 3,50+0 = 3,50. Row 5
    // belongs to code 7 and is not in this statement.
    QTest::newRow("fino") << true << "Sub-Total Fino" << QStringList{"1,00", "-1,50", "3,50", "3,50"}
                          << "Sub-Total Real";
}

void TstExtratoConta::subTotalFino() {
    QFETCH(bool, fino);
    QFETCH(QString, titulo);
    QFETCH(QStringList, subtotais);
    QFETCH(QString, ausente);
    auto t = busca("10");
    Escolha e;
    e.subFino = fino;
    const QString texto = imprime(*t, e);
    QVERIFY2(texto.contains(titulo), qPrintable(texto));
    QVERIFY2(!texto.contains(ausente), qPrintable(texto));
    // Each row's subtotal closes its line, the opening first.
    QStringList finais;
    // The opening line starts with "SALDO" and each row holds its "LANC n" history. The last
    // space-separated field of the trimmed line is that row's subtotal.
    for (const QString& l : texto.split('\n')) {
        const QString s = l.trimmed();
        if (s.startsWith("SALDO") || s.contains("LANC "))
            finais << s.section(' ', -1);
    }
    QCOMPARE(finais, subtotais);
    // Both groups in the general model.
    QVERIFY(texto.contains("Débito R$") && texto.contains("Débito Fino"));
}

void TstExtratoConta::precoDoMil_data() {
    QTest::addColumn<int>("modelo");
    QTest::addColumn<bool>("milNao");
    QTest::addColumn<bool>("mostra");
    // There are six rows, one for each model with the price on and off. `mostra` is always the
    // inverse of `milNao`.
    for (int m : {int(OpcoesExtrato::Geral), int(OpcoesExtrato::Real), int(OpcoesExtrato::Ouro)}) {
        const QByteArray n = m == OpcoesExtrato::Geral ? "geral" : m == OpcoesExtrato::Real ? "real" : "ouro";
        QTest::newRow(n + " sim") << m << false << true;
        QTest::newRow(n + " nao") << m << true << false;
    }
}

void TstExtratoConta::precoDoMil() {
    QFETCH(int, modelo);
    QFETCH(bool, milNao);
    QFETCH(bool, mostra);
    auto t = busca("10");
    Escolha e;
    e.modelo = modelo;
    e.milNao = milNao;
    const QString texto = imprime(*t, e);
    QVERIFY2(texto.contains("LANC 2"), qPrintable(texto));
    QCOMPARE(texto.contains("280,00"), mostra);
    // Whole-word match on the price column's heading, so words merely containing "Mil" do not
    // count.
    QCOMPARE(texto.contains(QRegularExpression("\\bMil\\b")), mostra);
}

void TstExtratoConta::larguraDoHistorico() {
    // On the gold layout, the width of Memo4 follows the price switch. With the price, Memo4 ends
    // where Memo8 starts. Without it, Memo4 reaches Memo8's right edge, and Memo6 and Memo8 are
    // hidden.
    for (bool mil : {true, false}) {
        Report r;
        r.load(layoutFonte("extratocliente10.lrf"));
        OpcoesExtrato o = OpcoesExtratoTipo("C", "10", "X", OpcoesExtrato::Ouro, OpcoesExtrato::SubTotalReal,
                                            mil ? OpcoesExtrato::MilSim : OpcoesExtrato::MilNao);
        AjustaObjetosExtrato(r, o);
        QCOMPARE(r.findObject("Memo4")->geometry.width(), mil ? LarguraHistoricoComMil : LarguraHistoricoSemMil);
        // Without the price the history reaches the next column, not beyond.
        const QRectF mil6 = r.findObject("Memo8")->geometry;
        const QRectF hist = r.findObject("Memo4")->geometry;
        QCOMPARE(hist.right(), mil ? mil6.left() : mil6.right());
        QCOMPARE(r.findObject("Memo6")->visible, mil);
        QCOMPARE(r.findObject("Memo8")->visible, mil);
    }
}

void TstExtratoConta::origemDestino_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("modelo");
    QTest::newRow("cliente real") << "10" << int(OpcoesExtrato::Real);
    QTest::newRow("banco") << "50" << int(OpcoesExtrato::Real);
}

void TstExtratoConta::origemDestino() {
    QFETCH(QString, codigo);
    QFETCH(int, modelo);
    // Codes are zero-padded to four characters ("7" → "0007") or cut to their first four ("123456"
    // → "1234"). An empty code gives an empty string.
    QCOMPARE(OrigemDestinoExtrato("7", "NOME"), QStringLiteral("0007 - NOME"));
    QCOMPARE(OrigemDestinoExtrato("123456", "LONGO"), QStringLiteral("1234 - LONGO"));
    QCOMPARE(OrigemDestinoExtrato("", "X"), QString());
    auto t = busca(codigo);
    Escolha e;
    e.modelo = modelo;
    const QString texto = imprime(*t, e);
    QVERIFY2(texto.contains("0007 - NOME"), qPrintable(texto));
    // Exactly one row in each statement points to row 5: row 4 for the client and row 8 for the
    // bank.
    QCOMPARE(texto.count("0007 - NOME"), 1);
}

void TstExtratoConta::whatsAppEnviaPdf() {
    base_->executa("insert into wbotcontato (id, nome, nome_agenda, telefone) values (1, 'ANA', '', '5565999990001')");
    base_->executa("insert into wbotcontato (id, nome, nome_agenda, telefone) values (2, 'BIA', '', '5565999990002')");
    uwappapi::LimpaEstadoApi();
    // Stores an API session for the send flow to use.
    QVERIFY(GravaApiwSessao("tok", true));
    FakeBotService servico;
    ConfiguraClienteWhatsApp(servico.url(), "envios@exemplo.com.br", "x");
    // One successful reply is queued per chosen contact. A third send would find no scripted
    // answer.
    servico.enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
    servico.enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
    auto t = busca("10");
    DialogosRoteiro dialogos;
    dialogos.contatos = TArrayStr{"2", "1"};
    QStringList pdfs;
    // Records the path the screen hands over, then runs the real send flow with the scripted
    // contact and message dialogs.
    t->enviaWhatsApp = [&](const QString& pdf, const QString& mensagem) {
        pdfs << pdf;
        EnviaRelatorioWhatsApp(dm_->Con, pdf, mensagem, dialogos);
    };
    Escolha e;
    e.whatsApp = true;
    // WhatsApp only: the PDF is written into PastaPDF, not asked for by name, and not previewed.
    e.pdf = false;
    msg_->limpa();
    imprime(*t, e);
    QCOMPARE(pdfs.size(), 1);
    // The name is built from the prefix "CONTA_CLIENTE_10", the date 10/03/2024 as "10032024" and
    // a per-day sequence starting at 1.
    QCOMPARE(QFileInfo(pdfs[0]).fileName(), QStringLiteral("CONTA_CLIENTE_10_10032024_1.pdf"));
    QCOMPARE(QFileInfo(pdfs[0]).absolutePath(), QFileInfo(sessao().PastaPDF).absoluteFilePath());
    // The PDF was written, not previewed.
    QCOMPARE(previas_, 0);
    const QString texto = pdftotext(pdfs[0]);
    QVERIFY2(texto.contains("Extrato de Cliente") && texto.contains("-550,00"), qPrintable(texto));
    QCOMPARE(dialogos.mensagemInicial, QStringLiteral("Ficha Vrb \r\nCliente 10 - CLIENTE DEZ"));
    const auto reqs = servico.requisicoes("send-file-64");
    QCOMPARE(reqs.size(), 2);
    QCOMPARE(reqs[0].objeto().value("fone").toString(), QStringLiteral("5565999990002"));
    QCOMPARE(reqs[1].objeto().value("fone").toString(), QStringLiteral("5565999990001"));
    // The "name" field is the file name without ".pdf".
    QCOMPARE(reqs[0].objeto().value("name").toString(), QStringLiteral("CONTA_CLIENTE_10_10032024_1"));
    QCOMPARE(msg_->ultimo().texto, QStringLiteral("MARIA, \r\nMensagem WhatsApp enviada com sucesso"));
    // A second print the same day takes the next number.
    servico.enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
    servico.enfileira("send-file-64", 200, FakeBotService::corpoErro(false));
    imprime(*t, e);
    // The sequence moves to 2 because the first file already exists for that day.
    QCOMPARE(QFileInfo(pdfs.value(1)).fileName(), QStringLiteral("CONTA_CLIENTE_10_10032024_2.pdf"));
    // Drops the service settings made here, which point at the fake service.
    uwappapi::EsqueceConfigServico();
}

void TstExtratoConta::editarLayoutNadaEnvia() {
    // Only ADMIN may edit a layout. The editor run must open the "Real" layout and skip the
    // preview, the PDF and the send.
    sessao().NomeUsuario = QStringLiteral("ADMIN");
    auto t = busca("10");
    int envios = 0;
    t->enviaWhatsApp = [&](const QString&, const QString&) { ++envios; };
    Escolha e;
    e.whatsApp = true;
    e.editar = true;
    e.modelo = OpcoesExtrato::Real;
    imprime(*t, e);
    QCOMPARE(edicoes_, 1);
    QCOMPARE(layoutEditado_, QStringLiteral("extratocliente11.lrf"));
    QCOMPARE(previas_, 0);
    QCOMPARE(envios, 0);
    QVERIFY(!QDir(sessao().PastaPDF).exists() || QDir(sessao().PastaPDF).isEmpty());
}

void TstExtratoConta::usaUltimaBusca() {
    auto t = busca("10");
    // The boxes changed after the search: the statement is still the searched account's.
    t->ecodigo->setText("50");
    t->LocalizaConta();
    t->dtinicio->defineData(QDate(2023, 1, 1));
    const QString texto = imprime(*t, Escolha{});
    QVERIFY2(texto.contains("10 - CLIENTE DEZ"), qPrintable(texto));
    // The header shows the searched period, not the changed start date.
    QVERIFY2(texto.contains("01/02/2024 a 28/02/2024"), qPrintable(texto));
    QVERIFY(!texto.contains("BANCO"));
}

QTEST_MAIN(TstExtratoConta)
#include "tst_extratoconta.moc"
