// The gold-entry file driven offscreen: the code, the dates and Enter fill the grid, Space marks a
// row (never the opening row), the marks and the landing row after a refresh, the row actions and
// their refusals as one table of text and caption, "Zerar Ficha" taking the whole statement's
// totals under "Ouro", and both statements and the supplier balances read back from their PDFs.

#include "accounts/acoeslancamento.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/urelatorio.h"
#include "gold/upesquisaentradaouro.h"
#include "gold/upesquisaentradaourosaldos.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// An empty string gives a default Decimal instead of being parsed.
Decimal dec(const QString& s) {
    return s.isEmpty() ? Decimal() : Decimal::fromString(s);
}

// Normalized, so values compare without trailing zeros: 9.50 reads "9.5" and 3000.00 reads "3000".
QString txt(const Decimal& d) {
    return d.normalized().toString();
}

// Runs the pdftotext tool with -layout, writing to standard output ("-") and waiting up to 30 s;
// if the tool cannot run, the text is empty and the contains checks fail.
QString pdftotext(const QString& pdf) {
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Null reads "-", a Decimal its normalized text (355.50 gives "355.5"), anything else its trimmed
// text.
QString celula(const MemDataSet& ds, int linha, const char* campo) {
    const db::Value& v = ds.valor(linha, QString::fromLatin1(campo));
    if (db::isNull(v))
        return QStringLiteral("-");
    if (const auto* d = std::get_if<Decimal>(&v))
        return txt(*d);
    return db::textoDe(v).trimmed();
}

// The whole column, in dataset row order.
QStringList coluna(const MemDataSet& ds, const char* campo) {
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << celula(ds, i, campo);
    return l;
}

} // namespace

// Tests for the gold-entry statement form (TFpesquisaentradaouro) and the supplier balances form
// (TFpesquisaentradaourosaldos), on a fixed set of postings built in init.
class TstUpesquisaentradaouro : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void tecladoPreencheEMarca();
    void teclasDosBotoes_data();
    void teclasDosBotoes();
    void atualizaPousaNoUltimoId();
    void acoes_data();
    void acoes();
    void zerarPegaTotaisFinais();
    void cotacaoVendaMarcadosSemMarca();
    void cotacaoCompraMudaSoOMil();
    void apagaPousaNaVizinha();
    void estornarApagadoEmOutraEstacao();
    void extratosEmPdf();
    void saldosEmPdf();

private:
    void lanca(const QString& id, const QString& data, const QString& codigo, const QString& t1, const QString& t2,
               const QString& valor, const QString& fino, const QString& estornado = QStringLiteral("N"),
               const QString& emp = QStringLiteral("1"));
    std::unique_ptr<TFpesquisaentradaouro> abre();
    void pesquisa(TFpesquisaentradaouro& t);

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
    SaidaRelatorio saidaAnterior_;
    QTemporaryDir pasta_;
};

// Each posting goes in its own committed transaction before any form reads it. Every row has tipo3
// 'O', tipo4 'N', mil 300, bruto equal to fino, operacao 'L' and history "LANC <id>", which the
// PDFs are searched for.
void TstUpesquisaentradaouro::lanca(const QString& id, const QString& data, const QString& codigo, const QString& t1,
                                    const QString& t2, const QString& valor, const QString& fino,
                                    const QString& estornado, const QString& emp) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, fino,"
                   " bruto, mil, operacao, estornado, historico, codusuario)"
                   " values (:e, :i, :d, :c, :t1, :t2, 'O', 'N', :v, :f, :f, 300, 'L', :es, :h, '5')");
    q.bind("e", emp).bind("i", id).bind("d", QDate::fromString(data, Qt::ISODate)).bind("c", codigo);
    q.bind("t1", t1).bind("t2", t2).bind("v", dec(valor)).bind("f", dec(fino)).bind("es", estornado);
    q.bind("h", QStringLiteral("LANC ") + id);
    q.execute();
    t.commit();
}

void TstUpesquisaentradaouro::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa) values ('1')");
    // Supplier 20 (tipo O) is linked to client 30 through fornecedor_codpessoa, and that link is
    // where the delivered balance comes from.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fornecedor_codpessoa)"
                   " values ('1', '20', 'O', 'FORNECEDOR VINTE', '2', '30')");
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status)"
                   " values ('1', '30', 'C', 'CLIENTE TRINTA', '2')");
    base_->executa("insert into usuario (codempresa, codusuario, usuario) values ('1', '5', 'MARIA')");
    // Posting 1 falls before the February range and ends up in the opening row; 2 to 5 are in
    // range, with 4 reversed and 5 carrying fine gold only; 6 belongs to client 30 (the 1.000,00
    // delivered); 7 belongs to company 2 and never shows.
    lanca("1", "2024-01-10", "20", "C", "O", "3000.00", "10.00");
    lanca("2", "2024-02-01", "20", "C", "O", "600.00", "2.00");
    lanca("3", "2024-02-02", "20", "D", "R", "900.00", "3.00");
    lanca("4", "2024-02-03", "20", "C", "O", "300.00", "1.00", QStringLiteral("S"));
    lanca("5", "2024-02-04", "20", "D", "O", "0", "0.50");
    lanca("6", "2024-02-05", "30", "C", "R", "1000.00", "0");
    lanca("7", "2024-02-05", "20", "C", "O", "7777.00", "77.00", QStringLiteral("N"), QStringLiteral("2"));
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.NomeUsuario = "MARIA";
    // The system, PDF and SQL log folders live in the temporary folder; cleanup removes the user
    // ini that the form writes there.
    s.PastaSistema = pasta_.path() + "/";
    s.ArquivoIniUsuario = "Temp/MARIA.ini";
    s.UsuarioWindows = "teste";
    s.PastaPDF = pasta_.path() + "/PDF";
    s.PastaSqlLog = pasta_.path() + "/SqlLog/";
    // Report layouts are read from the source tree named by TARVO_SOURCE_DIR.
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + "/layouts/";
    s.DataLancamento = QDate(2024, 2, 10);
    s.DataDigitacao = QDate(2024, 2, 10);
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    // Reports are still rendered, but viewing does nothing; the previous output is kept and put
    // back in cleanup.
    SaidaRelatorio semJanela;
    semJanela.visualiza = [](const RenderedDocument&) {};
    saidaAnterior_ = InstalaSaidaRelatorio(semJanela);
}

void TstUpesquisaentradaouro::cleanup() {
    InstalaSaidaRelatorio(saidaAnterior_);
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    QFile::remove(pasta_.path() + "/Temp/MARIA.ini");
    sessao().limpa();
}

// The unique_ptr owns the form, so closing it must not delete it as well.
std::unique_ptr<TFpesquisaentradaouro> TstUpesquisaentradaouro::abre() {
    auto t = std::make_unique<TFpesquisaentradaouro>();
    t->setAttribute(Qt::WA_DeleteOnClose, false);
    t->show();
    return t;
}

// The code is looked up on Enter first; the dates are set directly and confirmed with Enter, which
// fills the grid for code 20 over February 2024.
void TstUpesquisaentradaouro::pesquisa(TFpesquisaentradaouro& t) {
    t.ecod->setFocus();
    QTest::keyClicks(t.ecod, QStringLiteral("20"));
    QTest::keyClick(t.ecod, Qt::Key_Return);
    t.dtinicio->setText(QStringLiteral("01/02/2024"));
    t.dtfinal->setText(QStringLiteral("29/02/2024"));
    QTest::keyClick(t.dtinicio, Qt::Key_Return);
    QTest::keyClick(t.dtfinal, Qt::Key_Return);
}

void TstUpesquisaentradaouro::tecladoPreencheEMarca() {
    auto t = abre();
    pesquisa(*t);
    QCOMPARE(t->edNome->text(), QStringLiteral("FORNECEDOR VINTE"));
    QVERIFY(t->pnSaldoEntregue->isVisible());
    // Row 0, id "0", is the opening row built from what came before the range; posting 6 is not in
    // the grid but shows up as delivered.
    QCOMPARE(coluna(t->TMP_CC_CLIENTE, "IDCONTA"), (QStringList{"0", "2", "3", "4", "5"}));
    QCOMPARE(t->edsaldoanteriormil->text().trimmed(), QStringLiteral("10,00"));
    QCOMPARE(t->edvalorentregue->text().trimmed(), QStringLiteral("1.000,00"));
    // Space on the opening row marks nothing; on a posting it toggles.
    QTest::keyClick(t->DBGrid1, Qt::Key_Space);
    QCOMPARE(celula(t->TMP_CC_CLIENTE, 0, "SEL"), QStringLiteral("N"));
    t->DBGrid1->defineLinhaAtual(2);
    QTest::keyClick(t->DBGrid1, Qt::Key_Space);
    QCOMPARE(celula(t->TMP_CC_CLIENTE, 2, "SEL"), QStringLiteral("S"));
    t->DBGrid1->defineLinhaAtual(3);
    QTest::keyClick(t->DBGrid1, Qt::Key_Space);
    QTest::keyClick(t->DBGrid1, Qt::Key_Space);
    QCOMPARE(coluna(t->TMP_CC_CLIENTE, "SEL"), (QStringList{"N", "N", "S", "N", "N"}));
    // A refresh keeps the marks, while BuscaConta, below, clears them.
    t->AtualizaPesquisa();
    QCOMPARE(coluna(t->TMP_CC_CLIENTE, "SEL"), (QStringList{"N", "N", "S", "N", "N"}));
    // A plain search drops them.
    t->BuscaConta();
    QCOMPARE(coluna(t->TMP_CC_CLIENTE, "SEL"), (QStringList{"N", "N", "N", "N", "N"}));
    // "Moeda" filters only the grid.
    const QString credito = t->edcreditomil->text();
    // "Real" leaves posting 3 alone, the only tipo2 'R' posting of supplier 20 in range, while the
    // panel totals keep their values.
    t->rdmoeda->setCurrentText(QStringLiteral("Real"));
    QCOMPARE(coluna(t->TMP_CC_CLIENTE, "IDCONTA"), (QStringList{"3"}));
    QCOMPARE(t->edcreditomil->text(), credito);
    QVERIFY(msg_->registros.isEmpty());
}

void TstUpesquisaentradaouro::teclasDosBotoes_data() {
    QTest::addColumn<bool>("saldos");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("tecla");
    // rodou is the joined record of the hooks that ran and the last line of each message shown, in
    // that order.
    QTest::addColumn<QString>("foco"); // empty: the page closed
    QTest::addColumn<QString>("rodou");
    // Enter on a button runs it, as everywhere.
    QTest::newRow("ficha: extrato") << false << "bextrato" << int(Qt::Key_Return) << "bextrato"
                                    << "Para emitir extrato e obrigatório escolher um cliente";
    QTest::newRow("ficha: fechamento") << false << "bFechamento" << int(Qt::Key_Return) << "bFechamento"
                                       << "fechamento";
    QTest::newRow("ficha: lançamento") << false << "bRemesssa" << int(Qt::Key_Return) << "bRemesssa"
                                       << "lançamento";
    QTest::newRow("ficha: sair") << false << "BSAIR" << int(Qt::Key_Return) << "" << "";
    QTest::newRow("ficha: esc volta") << false << "bpesquisar" << int(Qt::Key_Escape) << "rdFinoMedio" << "";
    QTest::newRow("ficha: esc no código fecha") << false << "ecod" << int(Qt::Key_Escape) << "" << "";
    QTest::newRow("saldos: pesquisar") << true << "bpesquisar" << int(Qt::Key_Return) << "DBGrid1" << "pesquisou";
    QTest::newRow("saldos: exportar") << true << "bExportPDF" << int(Qt::Key_Return) << "bExportPDF"
                                      << "Não existem dados filtrados para emitir extrato";
    QTest::newRow("saldos: sair") << true << "BSAIR" << int(Qt::Key_Return) << "" << "";
    QTest::newRow("saldos: esc volta") << true << "bextrato" << int(Qt::Key_Escape) << "bpesquisar" << "";
}

void TstUpesquisaentradaouro::teclasDosBotoes() {
    QFETCH(bool, saldos);
    QFETCH(QString, campo);
    QFETCH(int, tecla);
    QFETCH(QString, foco);
    QFETCH(QString, rodou);
    QStringList rodados;
    std::unique_ptr<QWidget> pagina;
    if (saldos) {
        auto t = std::make_unique<TFpesquisaentradaourosaldos>();
        // On the balances page, a reset of QRSALDOS counts as a search having run; on the
        // statement page the closing and posting hooks only record their names.
        connect(&t->QRSALDOS, &MemDataSet::reiniciado, this, [&] { rodados << QStringLiteral("pesquisou"); });
        pagina = std::move(t);
    } else {
        auto t = std::make_unique<TFpesquisaentradaouro>();
        t->abreFechamento = [&](TFpesquisaentradaouro&) { rodados << QStringLiteral("fechamento"); };
        t->abreLancamento = [&](TFpesquisaentradaouro&, const QString&, const QString&) {
            rodados << QStringLiteral("lançamento");
        };
        pagina = std::move(t);
    }
    pagina->setAttribute(Qt::WA_DeleteOnClose, false);
    pagina->show();
    QVERIFY(QTest::qWaitForWindowActive(pagina.get()));
    QWidget* w = pagina->findChild<QWidget*>(campo);
    QVERIFY(w);
    w->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(tecla));
    for (const QString& m : msg_->textosMostrados())
        rodados << m.section(u'\n', -1); // past the user's name
    rodados.removeDuplicates();
    QCOMPARE(rodados.join(u'|'), rodou);
    // An empty expected focus means the key must have closed the page.
    QCOMPARE(pagina->isVisible(), !foco.isEmpty());
    if (foco.isEmpty())
        return;
    QWidget* atual = QApplication::focusWidget();
    // A radio button of a group stands for its group.
    while (atual && atual->objectName().isEmpty())
        atual = atual->parentWidget();
    QCOMPARE(atual ? atual->objectName() : QString(), foco);
}

// A refresh lands on UltimoIdConta when the grid holds it (id 3 is row 2); an unknown id, or none,
// lands on the last row (4), whatever row was current before.
void TstUpesquisaentradaouro::atualizaPousaNoUltimoId() {
    auto t = abre();
    pesquisa(*t);
    sessao().UltimoIdConta = QStringLiteral("3");
    t->AtualizaPesquisa();
    QCOMPARE(t->DBGrid1->linhaAtual(), 2);
    sessao().UltimoIdConta = QStringLiteral("999");
    t->AtualizaPesquisa();
    QCOMPARE(t->DBGrid1->linhaAtual(), 4);
    sessao().UltimoIdConta.clear();
    t->DBGrid1->defineLinhaAtual(1);
    t->AtualizaPesquisa();
    QCOMPARE(t->DBGrid1->linhaAtual(), 4);
}

// Each row runs one action on one grid row, with all six permissions on or off, and expects either
// one message with its text and title or the name of the hook that opened.
void TstUpesquisaentradaouro::acoes_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<int>("linha");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("titulo");
    QTest::addColumn<QString>("aberto");
    QTest::newRow("editar sem direito") << "Editar" << 1 << false << "Usuário sem permissão para editar lançamento."
                                        << "Acesso Negado" << "";
    QTest::newRow("editar") << "Editar" << 1 << true << "" << "" << "lanc 20 2";
    QTest::newRow("editar estornado") << "Editar" << 3 << true << "Lançamento já estornado"
                                      << "Impossível continuar." << "";
    QTest::newRow("editar abertura nada") << "Editar" << 0 << true << "" << "" << "";
    QTest::newRow("apagar sem direito") << "Apagar" << 1 << false << "Usuário sem permissão para deleção"
                                        << "Acesso Negado" << "";
    QTest::newRow("estornar sem direito") << "Estornar" << 1 << false << "Usuário sem permissão para estorno"
                                          << "Acesso Negado" << "";
    QTest::newRow("venda sem direito") << "CotacaoVenda" << 1 << false
                                       << "Usuário sem permissão para editar cotação de venda" << "Acesso Negado" << "";
    QTest::newRow("venda") << "CotacaoVenda" << 1 << true << "" << "" << "preco venda";
    // CotacaoCompra asks for the price even without rights; EditarConta on a posting that is not
    // reversed opens the upkeep without rights; on row 0, Editar opens nothing, while Lancamento
    // opens with code 20 and no id.
    QTest::newRow("compra sem direito exigido") << "CotacaoCompra" << 1 << false << "" << "" << "preco compra";
    QTest::newRow("lista sem direito") << "VisualizaCotacoesVenda" << 1 << false
                                       << "Usuário sem permissão para visualizar de venda" << "Acesso Negado" << "";
    QTest::newRow("lista") << "VisualizaCotacoesVenda" << 1 << true << "" << "" << "lista";
    QTest::newRow("editar conta estornado") << "EditarConta" << 3 << true << "Lançamento já estornado"
                                            << "Impossível continuar." << "";
    QTest::newRow("editar conta") << "EditarConta" << 1 << false << "" << "" << "manutencao 2";
    QTest::newRow("lancamento") << "Lancamento" << 0 << false << "" << "" << "lanc 20 ";
    QTest::newRow("zerar sem direito nada") << "Zerar" << 1 << false << "" << "" << "";
}

void TstUpesquisaentradaouro::acoes() {
    QFETCH(QString, acao);
    QFETCH(int, linha);
    QFETCH(bool, direito);
    QFETCH(QString, texto);
    QFETCH(QString, titulo);
    QFETCH(QString, aberto);
    Sessao& s = sessao();
    // One flag sets all six permissions together.
    s.LibEditaLancConta = s.LibDelecaoLancConta = s.LibEstornoLanc = s.LibEditaCotacaoVenda =
        s.LibVisualizaCotacaoVenda = s.LibZerarConta = direito;
    auto t = abre();
    pesquisa(*t);
    QString abriu;
    // The hooks only record what would open; pedePreco answers nullopt and zeraConta false, so the
    // actions stop there.
    t->abreLancamento = [&](TFpesquisaentradaouro&, const QString& c, const QString& id) {
        abriu = QStringLiteral("lanc %1 %2").arg(c, id);
    };
    t->abreManutencao = [&](TFpesquisaentradaouro&, const QString& id) { abriu = QStringLiteral("manutencao ") + id; };
    t->pedePreco = [&](TFpesquisaentradaouro&, const Decimal&, bool venda) -> std::optional<EscolhaPrecoVenda> {
        abriu = venda ? QStringLiteral("preco venda") : QStringLiteral("preco compra");
        return std::nullopt;
    };
    t->mostraFechamentosVenda = [&](TFpesquisaentradaouro&) { abriu = QStringLiteral("lista"); };
    t->zeraConta = [&](TFpesquisaentradaouro&, const QString&, const QString&, const Decimal&, const Decimal&,
                       const QDate&) {
        abriu = QStringLiteral("zerar");
        return false;
    };
    t->DBGrid1->defineLinhaAtual(linha);
    msg_->limpa();
    // The action runs through QMetaObject::invokeMethod on the form, and QVERIFY checks that the
    // call was made.
    QVERIFY(QMetaObject::invokeMethod(t.get(), [&] {
        if (acao == u"Editar")
            t->Editar();
        else if (acao == u"Apagar")
            t->Apagar();
        else if (acao == u"Estornar")
            t->Estornar();
        else if (acao == u"CotacaoVenda")
            t->CotacaoVenda();
        else if (acao == u"CotacaoCompra")
            t->CotacaoCompra();
        else if (acao == u"VisualizaCotacoesVenda")
            t->VisualizaCotacoesVenda();
        else if (acao == u"EditarConta")
            t->EditarConta();
        else if (acao == u"Lancamento")
            t->bRemesssaClick();
        else if (acao == u"Zerar")
            t->BitBtn1Click();
    }));
    if (texto.isEmpty()) {
        QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join(" | ")));
    } else {
        QCOMPARE(msg_->registros.size(), 1);
        // Expected texts go through TextoComUsuario to match the way the form words its messages.
        QCOMPARE(msg_->ultimo().texto, TextoComUsuario(texto));
        QCOMPARE(msg_->ultimo().titulo, titulo);
    }
    QCOMPARE(abriu, aberto);
}

void TstUpesquisaentradaouro::zerarPegaTotaisFinais() {
    sessao().LibZerarConta = true;
    auto t = abre();
    pesquisa(*t);
    t->rdmoeda->setCurrentText(QStringLiteral("Ouro"));
    t->DBGrid1->defineLinhaAtual(1);
    QStringList recebido;
    t->zeraConta = [&](TFpesquisaentradaouro&, const QString& c, const QString& tipo, const Decimal& fino,
                       const Decimal& valor, const QDate& data) {
        // The date received is that of the last posting, 2024-02-04, not the session date
        // 2024-02-10; fino runs 10 + 2 - 3 + 1 - 0,5 = 9,5.
        recebido = {c, tipo, txt(fino), txt(valor), data.toString(Qt::ISODate)};
        return false;
    };
    t->BitBtn1Click();
    // Opening 10 / 3000; then +2 / +600, -3 / -900, +1 / +300, -0,5 / 0: whatever "Ouro" hides.
    QCOMPARE(recebido, (QStringList{"20", "O", "9.5", "3000", "2024-02-04"}));
}

void TstUpesquisaentradaouro::cotacaoVendaMarcadosSemMarca() {
    sessao().LibEditaCotacaoVenda = true;
    auto t = abre();
    pesquisa(*t);
    // Posting 3 has no closing price, so the proposed price is a default Decimal.
    t->DBGrid1->defineLinhaAtual(2); // posting 3
    Decimal proposto;
    t->pedePreco = [&](TFpesquisaentradaouro&, const Decimal& p, bool) -> std::optional<EscolhaPrecoVenda> {
        proposto = p;
        // Replicar::Marcados with nothing marked still writes only the posting selected: one row
        // with 355.50, id 3.
        return EscolhaPrecoVenda{dec("355.50"), EntradaOuro::Replicar::Marcados};
    };
    t->CotacaoVenda();
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join(" | ")));
    QCOMPARE(proposto, Decimal());
    const auto linhas = base_->linhas("select idconta, precofechamento from conta where codempresa = '1'"
                                      " and precofechamento = 355.50");
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(linhas.first().texto(QStringLiteral("IDCONTA")), QStringLiteral("3"));
    // The file was searched again and shows the new closing price.
    QCOMPARE(celula(t->TMP_CC_CLIENTE, 2, "PRECOFECHAMENTO"), QStringLiteral("355.5"));
}

// The purchase price is the posting's price per gram; its closing (sale) price stays.
void TstUpesquisaentradaouro::cotacaoCompraMudaSoOMil() {
    auto t = abre();
    pesquisa(*t);
    t->DBGrid1->defineLinhaAtual(2); // posting 3
    Decimal proposto;
    bool venda = true;
    t->pedePreco = [&](TFpesquisaentradaouro&, const Decimal& p, bool v) -> std::optional<EscolhaPrecoVenda> {
        proposto = p;
        venda = v;
        return EscolhaPrecoVenda{dec("450"), EntradaOuro::Replicar::Selecionado};
    };
    t->CotacaoCompra();
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join(" | ")));
    QVERIFY(!venda);
    // The price proposed for a purchase is the panels' ultimoMil.
    QCOMPARE(proposto, t->paineis().ultimoMil);
    const auto linhas = base_->linhas("select mil, coalesce(precofechamento, 0) as pf from conta"
                                      " where codempresa = '1' and idconta = '3'");
    QCOMPARE(linhas.size(), 1);
    QCOMPARE(linhas.first().decimal(QStringLiteral("MIL")), dec("450"));
    // The closing price stays null, read as 0 through coalesce.
    QCOMPARE(linhas.first().decimal(QStringLiteral("PF")), Decimal());
}

void TstUpesquisaentradaouro::apagaPousaNaVizinha() {
    sessao().LibDelecaoLancConta = true;
    auto t = abre();
    pesquisa(*t);
    // Each delete asks for confirmation, answered yes from the queue.
    msg_->respostas.enqueue(true);
    t->DBGrid1->defineLinhaAtual(4); // the last row: lands on the one before
    t->Apagar();
    QCOMPARE(coluna(t->TMP_CC_CLIENTE, "IDCONTA"), (QStringList{"0", "2", "3", "4"}));
    QCOMPARE(celula(t->TMP_CC_CLIENTE, t->DBGrid1->linhaAtual(), "IDCONTA"), QStringLiteral("4"));
    msg_->respostas.enqueue(true);
    // Row 1 is id 2; once it is deleted, the grid stands on id 3.
    t->DBGrid1->defineLinhaAtual(1); // the first posting: lands on the next one
    t->Apagar();
    QCOMPARE(celula(t->TMP_CC_CLIENTE, t->DBGrid1->linhaAtual(), "IDCONTA"), QStringLiteral("3"));
}

// "Estornar" on a posting another workstation deleted after the search: said, and the file read
// again without it.
void TstUpesquisaentradaouro::estornarApagadoEmOutraEstacao() {
    sessao().LibEstornoLanc = true;
    auto t = abre();
    pesquisa(*t);
    const int linha = int(coluna(t->TMP_CC_CLIENTE, "IDCONTA").indexOf(QStringLiteral("2")));
    // Row 0 is the opening row, so a real posting sits above it.
    QVERIFY(linha > 0);
    // The posting is deleted behind the form's back, after the search.
    base_->executa("delete from conta where idconta = '2'");
    t->DBGrid1->defineLinhaAtual(linha);
    t->Estornar();
    QCOMPARE(msg_->textosMostrados(), QStringList{TextoComUsuario(TextoLancamentoNaoLocalizado)});
    QCOMPARE(msg_->ultimo().titulo, QStringLiteral("Impossível continuar."));
    QVERIFY(!coluna(t->TMP_CC_CLIENTE, "IDCONTA").contains(QStringLiteral("2")));
}

void TstUpesquisaentradaouro::extratosEmPdf() {
    auto t = abre();
    pesquisa(*t);
    for (const bool saldoEntregue : {false, true}) {
        // Both runs use extract tag 1 with WhatsApp sending, so the PDF path and the message text
        // reach the hook instead of being sent.
        t->opcoesExtrato = [&](TFpesquisaentradaouro&) {
            OpcoesExtratoEntradaOuro o;
            o.tag = 1;
            o.saldoEntregue = saldoEntregue;
            o.whatsApp = true;
            return o;
        };
        QString pdf, mensagem;
        t->enviaWhatsApp = [&](const QString& p, const QString& m) {
            pdf = p;
            mensagem = m;
        };
        t->bextratoClick();
        // The file name carries the code and the session date, 10022024.
        QVERIFY(QFileInfo(pdf).fileName().startsWith(QStringLiteral("ENTRADA_OURO_20_10022024_")));
        QCOMPARE(mensagem, TituloExtratoEntradaOuro(saldoEntregue, "20", "FORNECEDOR VINTE"));
        const QString texto = pdftotext(pdf);
        QVERIFY2(texto.contains(QStringLiteral("Extrato de Fornecedor")), qPrintable(texto));
        QVERIFY(texto.contains(QStringLiteral("Conta: 20 - FORNECEDOR VINTE")));
        QVERIFY(texto.contains(QStringLiteral("01/02/2024 a 29/02/2024")));
        QVERIFY(texto.contains(QStringLiteral("LANC 5")));
        // Running money after row 3: 3000 + 600 - 900.
        QVERIFY(texto.contains(QStringLiteral("2.700,00")));
        // The fine balance is 9,50 with or without the delivered option; only the delivered option
        // adds posting 6 and its 1.000,00.
        QVERIFY(texto.contains(QStringLiteral("Saldo Geral Fino: 9,50")));
        QCOMPARE(texto.contains(QStringLiteral("LANC 6")), saldoEntregue);
        QCOMPARE(texto.contains(QStringLiteral("Entregue: 1.000,00")), saldoEntregue);
    }
    QVERIFY(msg_->registros.isEmpty());
}

void TstUpesquisaentradaouro::saldosEmPdf() {
    TFpesquisaentradaourosaldos t;
    // The form is searched without being shown; one supplier row, 20, is expected.
    t.BuscaConta();
    QCOMPARE(t.QRSALDOS.count(), 1);
    QString pdf;
    t.enviaWhatsApp = [&](const QString& p) { pdf = p; };
    t.chkWhatsApp->setChecked(true);
    // With WhatsApp checked, exporting to PDF hands the file path to enviaWhatsApp.
    t.bextratoClick(t.bExportPDF);
    QVERIFY(QFileInfo(pdf).fileName().startsWith(QStringLiteral("SALDO_FORNECEDORES_")));
    const QString texto = pdftotext(pdf);
    QVERIFY2(texto.contains(QStringLiteral("Saldo de Fornecedores")), qPrintable(texto));
    QVERIFY(texto.contains(QStringLiteral("FORNECEDOR VINTE")));
    // Gold: 3000 + 600 + 300 - 0 spent as credits (negative spent), money debit 900 closed.
    QVERIFY(texto.contains(QStringLiteral("Valor Fechado: -900,00")));
}

QTEST_MAIN(TstUpesquisaentradaouro)
#include "tst_upesquisaentradaouro.moc"
