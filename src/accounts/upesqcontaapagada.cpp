/*
 * Lists archived deleted postings and prints their statement. The constructor runs ContasApagadas'
 * query empty to give sqlconta its fields and an index per field, builds the grid, and restores
 * the dates and sort. BuscaConta fills sqlconta through ContasApagadas::Busca and keeps that
 * search's filter, account name and totals. Sorting works on the loaded rows, except that an empty
 * direction brings back the default order by searching again. TFextratoclienteapagado reads the
 * screen's last search and rows and calls ImprimeExtratoContaApagada, which can write a PDF and
 * pass it to WhatsApp.
 */
#include "accounts/upesqcontaapagada.h"

#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/report/reportengine.h"
#include "core/report/reportmemdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/caixalocaliza.h"
#include "core/ui/campos.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <stdexcept>

namespace {

// Section of the saved dates and sort and the grid layout file; the constructor restores them and
// FormClose saves them.
const QString Secao = QStringLiteral("PesqContaApagado");
const QString ArquivoGrade = QStringLiteral("GridPesqContaApagado.ini");

// Both the main Return key and the keypad Enter count.
bool enter(const QKeyEvent* k) {
    return k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
}

} // namespace

bool ImprimeExtratoContaApagada(const MemDataSet& linhas, const TotaisContasApagadas& t,
                                const OpcoesExtratoApagado& o,
                                const std::function<void(const QString& pdf)>& enviaWhatsApp,
                                const QString& arquivoPdf) {
    try {
        QString pdf = arquivoPdf;
        // A PDF path given by the caller always means PDF only.
        bool somentePdf = o.somentePdf || !arquivoPdf.isEmpty();
        // WhatsApp without editing needs a file. When the caller gave none, a name is built in the
        // session's PDF folder from "CONTA_APAGADO_" and the account code, and the print switches
        // to PDF only.
        if (o.whatsApp && !o.editar && pdf.isEmpty()) {
            pdf = NomeArquivoPDF(sessao().PastaPDF + QStringLiteral("/CONTA_APAGADO_") + o.codConta);
            somentePdf = true;
        }
        RelatorioMemDataSet dados(QStringLiteral("sqlconta"), linhas);
        dados.recarrega();
        // The running subtotals start at 0: this statement has no opening balance.
        dados.defineColuna(QStringLiteral("SubTotalR"), ContasApagadas::SubTotais(linhas, dados.linhasReais(), false));
        // The same running subtotal in fine gold (true).
        dados.defineColuna(QStringLiteral("SubTotalO"), ContasApagadas::SubTotais(linhas, dados.linhasReais(), true));
        // The subtotal is in fino when only gold totals are chosen (2), or all totals (0) with the
        // fino subtotal (1). With real totals only (1) it is always real.
        const bool subFino = o.totais == 2 || (o.totais == 0 && o.subTotal == 1);
        Report r;
        r.addDataset(dados);
        r.setBeginHandler([&](Report& rep) {
            // The price-per-mil memos show only when preco is set.
            rep.setObjectVisible(QStringLiteral("Memo7"), o.preco);
            rep.setObjectVisible(QStringLiteral("Memo14"), o.preco);
            // The gold memos are hidden when totals are real only (1) and the real memos when gold
            // only (2); with 0 both show.
            for (const char* n : {"Memo29", "MemoSAO", "Memo42", "Memo47", "Memo53"})
                rep.setObjectVisible(QString::fromLatin1(n), o.totais != 1);
            for (const char* n : {"Memo18", "MemoSAR", "Memo40", "Memo46", "Memo52"})
                rep.setObjectVisible(QString::fromLatin1(n), o.totais != 2);
            // The subtotal field, its title and the opening-balance field all follow subFino.
            rep.setObjectText(QStringLiteral("Memo19"), subFino ? QStringLiteral("[SubTotalO]") : QStringLiteral("[SubTotalR]"));
            rep.setObjectText(QStringLiteral("Memo28"),
                              subFino ? QStringLiteral("Sub-Total Fino") : QStringLiteral("Sub-Total Real"));
            rep.setObjectText(QStringLiteral("Memo24"), subFino ? QStringLiteral("[SAnteriorO]") : QStringLiteral("[SAnteriorR]"));
        });
        DefineVariaveis(r, {{QStringLiteral("NomeRel"), QStringLiteral("Extrato de conta apagado")},
                            {QStringLiteral("CodConta"), o.codConta},
                            {QStringLiteral("NomeConta"), o.nomeConta},
                            {QStringLiteral("DataIniLanc"), o.dataIni},
                            {QStringLiteral("DataFinlanc"), o.dataFin},
                            {QStringLiteral("CreditosR"), QVariant::fromValue(t.creditosReal)},
                            {QStringLiteral("DebitosR"), QVariant::fromValue(t.debitosReal)},
                            {QStringLiteral("SAtualR"), QVariant::fromValue(t.saldoReal())},
                            {QStringLiteral("CreditosO"), QVariant::fromValue(t.creditosFino)},
                            {QStringLiteral("DebitosO"), QVariant::fromValue(t.debitosFino)},
                            {QStringLiteral("SAtualO"), QVariant::fromValue(t.saldoFino())},
                            {QStringLiteral("SAnteriorR"), QVariant::fromValue(Decimal())},
                            {QStringLiteral("SAnteriorO"), QVariant::fromValue(Decimal())},
                            {QStringLiteral("MediaFino"), QVariant::fromValue(Decimal())}});
        // True when the report ran, whether previewed, printed or written to the PDF.
        const bool rodou = ImprimeRelatorio(r, QStringLiteral("extratocontapagado.lrf"), o.editar, pdf, somentePdf);
        // WhatsApp gets the file only after a run, never when editing, and only for a file named
        // here, not a caller-given path; with no sender set nothing is sent.
        if (rodou && o.whatsApp && !o.editar && arquivoPdf.isEmpty() && enviaWhatsApp)
            enviaWhatsApp(pdf);
        return rodou;
    } catch (const std::exception& e) {
        // Any std::exception comes back as a runtime_error with the "Erro: " prefix.
        throw std::runtime_error(std::string("Erro: ") + e.what());
    }
}

void RegistraTelaContasApagadas() {
    RegistraPagina<TFpesqcontaapagada>(QStringLiteral("actK014"));
}

TFpesqcontaapagada::TFpesqcontaapagada(QWidget* parent) : PaginaFechavel(parent) {
    setObjectName(QStringLiteral("Fpesqcontaapagada"));
    setWindowTitle(QStringLiteral("Contas apagadas"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    // Default statement opener, run modally; it is replaceable like enviaWhatsApp.
    abreExtrato = [](TFpesqcontaapagada& t) {
        TFextratoclienteapagado d(t, &t);
        d.exec();
    };
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };

    KitPagina kit(this);
    const KitPagina::Conta conta = kit.conta(QStringLiteral("Conta"), QStringLiteral("ecod"), QStringLiteral("edNome"));
    ecod = conta.codigo;
    edNome = conta.nome;
    edNome->setMinimumWidth(200);
    dtinicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data inicial"));
    dtfinal = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data final"));
    const KitPagina::TipoMoeda tipoMoeda = kit.tipoMoeda();
    cbTipo = tipoMoeda.tipo;
    cbMoeda = tipoMoeda.moeda;
    cbDataFiltro = kit.lista(QStringLiteral("cbDataFiltro"), QStringLiteral("Data Filtro"),
                             {QStringLiteral("Emissão"), QStringLiteral("Exclusão")});
    caixaLocaliza = new TCaixaLocaliza(this);
    caixaLocaliza->setMinimumWidth(150);
    kit.campo(QStringLiteral("Localizar:"), caixaLocaliza);
    lblFiltro = new QLabel(this);
    lblFiltro->setObjectName(QStringLiteral("lblFiltro"));
    // Row 2, column 7 of the filter grid, spanning four columns.
    kit.filtros()->addWidget(lblFiltro, 2, 7, 1, 4);
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&bExtrato, QStringLiteral("bExtrato"), QStringLiteral("Extrato")},
                {&bSair, QStringLiteral("bSair"), QStringLiteral("Sair")}});
    kit.fechaFiltros();

    DBGrid1 = kit.grade(QStringLiteral("DBGrid1"));
    // These texts mark the construction's steps until a later locate replaces or clears them.
    lblFiltro->setText(QStringLiteral("Buscando Grid"));

    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(
        {QStringLiteral("Debitos:"), QStringLiteral("Creditos:"), QStringLiteral("Saldo:"), QStringLiteral("Saldo Período:")},
        {QStringLiteral("Debitos"), QStringLiteral("Creditos"), QStringLiteral("Saldo"), QStringLiteral("SaldoPeriodo")});
    totais.atribui({&eDebitosR, &eCreditosR, &eSaldoR, &eSaldoPeriodoR}, {&eDebitosF, &eCreditosF, &eSaldoF, &eSaldoPeriodoF});
    lblRegistros = new QLabel(QStringLiteral("Regs: 0.00"), this);
    lblRegistros->setObjectName(QStringLiteral("lblRegistros"));
    totais.layout->addWidget(lblRegistros, 1, 5);
    totais.layout->setColumnStretch(6, 1);

    // The result's structure from an empty run, one index per field.
    {
        // The empty run needs an active transaction, so one is started when there is none.
        db::Transaction& t = DM().trans();
        if (!t.isActive())
            t.start();
        // "and 1=2" makes the query return no rows, only its fields.
        db::Query q(t, ContasApagadas::SqlBase() + QStringLiteral(" and 1=2"));
        // HISTPADRAO is bound even for the empty run, because the base SQL uses it.
        q.bind("HISTPADRAO", QStringLiteral("HISTÓRICO PADRÃO"));
        CopiaRegistros(sqlconta, q, true);
        // The per-field indices are the ones ordena uses for descending sorts (IDX_ plus the field
        // name).
        CriaIndices(sqlconta);
        FormataCamposValor(sqlconta);
    }
    DBGrid1->defineDados(
        &sqlconta,
        ColunasLancamento({"TIPO1", "DATAAPAGOU", "DATADIGITACAO", "DATA", "CODIGO", "NOME", "HISTORICO", "TIPO2",
                           "VALOR", "FINO", "TEOR", "BRUTO", "MIL", "USUARIO", "IDCONTA", "USUARIO_APAGOU",
                           "HORARIOAPAGOU"},
                          {{QStringLiteral("TIPO1"), QStringLiteral("?")},
                           {QStringLiteral("TIPO2"), QStringLiteral("?")},
                           {QStringLiteral("CODIGO"), QStringLiteral("Conta")},
                           {QStringLiteral("IDCONTA"), QStringLiteral("Id.Lanc")}},
                          {{"DATAAPAGOU", "Dt.Apagou", 80},
                           {"NOME", "Conta Nome", 180},
                           {"HISTORICO", "Histórico", 220},
                           {"USUARIO_APAGOU", "Usuário Apagou", 100},
                           {"HORARIOAPAGOU", "Hr Apagou", 70}}));
    lblFiltro->setText(QStringLiteral("Buscando DATAS"));
    // DATA is the default sort field when nothing was saved.
    RestauraPagina(DBGrid1, {Secao, ArquivoGrade, {dtinicio, dtfinal}}, QStringLiteral("DATA"), true);
    // With no saved direction the sort starts ascending on the current field.
    if (DBGrid1->orderBy().isEmpty())
        DBGrid1->defineOrdem(DBGrid1->campoIndex(), QStringLiteral("ASC"), false);
    // The locate box takes the type of the sort field before any search.
    mostraCaixaLocaliza();
    DBGrid1->defineOrdenador([this](const QString& campo, const QString& direcao) {
        ConsultaProtegida([&] { ordena(campo, direcao); });
    });

    PopupMenu1 = MenuDaGrade(DBGrid1, this);
    const auto item = [&](const QString& nome, const QString& texto, std::function<void()> f) {
        return ItemMenu(PopupMenu1, nome, texto, std::move(f));
    };
    item(QStringLiteral("ImprimirRecibo"), QStringLiteral("Imprimir Recibo"), [this] { ImprimeRecibo(); });
    // All three receipt items call the same ImprimeRecibo.
    item(QStringLiteral("EnviarWhatsAppRecibo"), QStringLiteral("Enviar WhatsApp Recibo"), [this] { ImprimeRecibo(); });
    QAction* layout = item(QStringLiteral("EditarLayoutRecibo"), QStringLiteral("Editar Layout Recibo"),
                           [this] { ImprimeRecibo(); });
    // The layout item is hidden rather than disabled for users other than ADMIN.
    layout->setVisible(sessao().NomeUsuario == u"ADMIN");
    item(QStringLiteral("Apagar"), QStringLiteral("Apagar"), [this] { Apagar(); });
    item(QStringLiteral("ConfigurarColunas"), QStringLiteral("Configurar Colunas"),
         [this] { ConfiguraColunasGrid(DBGrid1, ArquivoGrade, this); });

    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(true); }));
    connect(bExtrato, &QPushButton::clicked, this, Protege([this] { Extrato(); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    connect(caixaLocaliza->elocTexto, &QLineEdit::textEdited, this, Protege([this] { localiza(); }));
    connect(caixaLocaliza->elocData, &QLineEdit::textEdited, this, Protege([this] { localiza(); }));
    connect(caixaLocaliza, &TCaixaLocaliza::limpou, this, Protege([this] { localiza(); }));
    connect(caixaLocaliza, &TCaixaLocaliza::desceParaGrade, this, [this] { DBGrid1->setFocus(); });
    TeclasPadrao(this, {bPesquisar, bExtrato});
    FiltraTeclas(this, {ecod, dtinicio, dtfinal, bPesquisar, bExtrato, caixaLocaliza->elocTexto});
    OrdemTab({ecod, dtinicio, dtfinal, cbTipo, cbMoeda, cbDataFiltro, bPesquisar, bExtrato, bSair, DBGrid1});
    // Shows the zero totals at once; the record label keeps "Regs: 0.00" until the first search
    // sets buscou_.
    mostraTotais();
    kit.focoInicial(ecod);
}

TFpesqcontaapagada::~TFpesqcontaapagada() {
    fechaPagina();
}

void TFpesqcontaapagada::FormShow() {
    // Sized to the main window before it is maximized.
    if (parentWidget())
        resize(parentWidget()->window()->size());
    setWindowState(windowState() | Qt::WindowMaximized);
    ecod->setFocus();
}

void TFpesqcontaapagada::FormClose() {
    GravaPagina(DBGrid1, {Secao, ArquivoGrade, {dtinicio, dtfinal}});
}

void TFpesqcontaapagada::BuscaConta(bool corTitulos) {
    if (!DatasValidas(this))
        return;
    FiltroContasApagadas f;
    f.codEmpresa = sessao().CodEmpresa;
    // A blank code searches all accounts, and nomeBusca_ is then left empty.
    f.codigo = ecod->text().trimmed();
    f.inicio = dtinicio->data();
    f.fim = dtfinal->data();
    f.tipo = cbTipo->currentIndex();
    f.moeda = cbMoeda->currentIndex();
    // The second entry, Exclusão, filters on the deletion date; Emissão filters on the posting
    // date.
    f.exclusao = cbDataFiltro->currentIndex() == 1;
    db::Transaction& t = DM().trans();
    totais_ = ContasApagadas::Busca(t, sqlconta, f);
    // ultima_ is stored only after Busca returns; the statement and its dialog read this, not the
    // fields.
    ultima_ = f;
    nomeBusca_ = f.codigo.isEmpty() ? QString() : edNome->text();
    buscou_ = true;
    mostraTotais();
    // The cursor starts on the first row when there are rows.
    if (!sqlconta.vazio())
        DBGrid1->defineLinhaAtual(0);
    if (corTitulos)
        DBGrid1->defineOrdem(DBGrid1->campoIndex(), QString(), false);
}

void TFpesqcontaapagada::mostraTotais() {
    // The record count is shown only after a search; before that the label keeps its initial text.
    if (buscou_)
        lblRegistros->setText(totais_.textoRegistros());
    MostraValores({eDebitosR, eCreditosR, eSaldoR, eSaldoPeriodoR},
                  {totais_.debitosReal, totais_.creditosReal, totais_.saldoReal(), totais_.saldoReal()},
                  MascaraTotalReal);
    MostraValores({eDebitosF, eCreditosF, eSaldoF, eSaldoPeriodoF},
                  {totais_.debitosFino, totais_.creditosFino, totais_.saldoFino(), totais_.saldoFino()},
                  MascaraTotalFino);
}

void TFpesqcontaapagada::ordena(const QString& campo, const QString& direcao) {
    // Title clicks do nothing before the first search.
    if (!buscou_)
        return;
    // An empty direction resets to the default order and searches again. DESC switches to the
    // field's index, e.g. nome uses IDX_NOME. Any other direction sorts the loaded rows ascending.
    if (direcao.isEmpty()) {
        sqlconta.ordemPadrao();
        BuscaConta(false);
    } else if (direcao == u"DESC") {
        sqlconta.usaIndice(QStringLiteral("IDX_") + campo.toUpper());
    } else {
        sqlconta.ordena(campo, true);
    }
    mostraCaixaLocaliza();
}

void TFpesqcontaapagada::mostraCaixaLocaliza() {
    // A date field gets the date editor, any other field the text editor.
    const bool data = CampoEhData(sqlconta, DBGrid1->campoIndex());
    caixaLocaliza->mostra(data ? TCaixaLocaliza::Tipo::Data : TCaixaLocaliza::Tipo::Texto);
}

void TFpesqcontaapagada::localiza() {
    const QString campo = DBGrid1->campoIndex();
    const QString texto = FiltraLocaliza(sqlconta, campo, caixaLocaliza->tipo() == TCaixaLocaliza::Tipo::Data,
                                         caixaLocaliza->elocTexto->text(), caixaLocaliza->elocData->text());
    if (texto.isEmpty())
        lblFiltro->clear();
    else
        lblFiltro->setText(QStringLiteral("%1 = '*%2*'").arg(campo, texto));
}

void TFpesqcontaapagada::LocalizaConta() {
    // Reset here so leaving the field after this lookup doesn't look the account up again.
    codEntrou_ = false;
    const QString codigo = ecod->text().trimmed();
    // A typed code is looked up in pessoas for the company: when found, the name is filled and the
    // search dialog is skipped. When not found, a warning is shown, the name cleared, and the
    // person search opens. With an empty code the search opens directly.
    if (!codigo.isEmpty()) {
        db::Transaction& t = DM().trans();
        if (!t.isActive())
            t.start();
        db::Query q(t, QStringLiteral("select nome from pessoas where codempresa = :EMPRESA and codpessoa = :COD"));
        q.bind("EMPRESA", sessao().CodEmpresa).bind("COD", codigo);
        q.execute();
        if (q.next()) {
            edNome->setText(db::textoDe(q.value(0)).trimmed());
            return;
        }
        q.close();
        MsgAtencao(QStringLiteral("Cliente não localizado !"), QStringLiteral("Atenção"));
        edNome->clear();
    }
    // The chosen person fills code and name; a cancelled search clears both.
    if (PesquisaPessoa(QStringLiteral("T"))) {
        ecod->setText(sessao().PesqCodPessoa);
        edNome->setText(sessao().PesqNome);
    } else {
        ecod->clear();
        edNome->clear();
    }
}

void TFpesqcontaapagada::Extrato() {
    if (!DatasValidas(this))
        return;
    // The statement needs a finished search with an account code; the check uses that search, not
    // the code field as typed now.
    if (!buscou_ || ultima_.codigo.isEmpty()) {
        MsgAtencao(QStringLiteral("Para emitir extrato e obrigatório escolher um cliente"), QStringLiteral("Atenção"));
        ecod->setFocus();
        return;
    }
    // A search with no rows gets its own warning.
    if (sqlconta.vazio()) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return;
    }
    if (abreExtrato)
        abreExtrato(*this);
}

void TFpesqcontaapagada::Apagar() {
    // A negative row means there is no current row.
    if (DBGrid1->linhaAtual() < 0)
        return;
    if (!sessao().LibDelecaoLancConta) {
        MsgAtencao(QStringLiteral("Usuário sem permissão para deleção"), QStringLiteral("Acesso Negado"));
        return;
    }
    // The row is an archive copy: its id may belong to a live posting drawn since.
    MsgAtencao(QStringLiteral("Lançamento não localizado. Ele pode ter sido excluído em outra estação."),
               QStringLiteral("Impossível continuar."));
    if (!sqlconta.vazio())
        DBGrid1->setFocus();
}

void TFpesqcontaapagada::ImprimeRecibo() {
    if (DBGrid1->linhaAtual() < 0)
        return;
    MsgAtencao(QStringLiteral("Registro não encontrado para impressão"), QStringLiteral("Atenção"));
}

bool TFpesqcontaapagada::eventFilter(QObject* o, QEvent* e) {
    // Set on focus-in, so leaving ecod looks the account up only when the field was entered since
    // the last lookup.
    if (o == ecod && e->type() == QEvent::FocusIn)
        codEntrou_ = true;
    if (o == ecod && e->type() == QEvent::FocusOut && codEntrou_) {
        ConsultaProtegida([this] { LocalizaConta(); });
        // The focus-out still goes on to the base filter after the lookup.
        return QDialog::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter moves forward: start date to final date, final date to Pesquisar plus a search, locate
    // text to Pesquisar; on ecod it looks the account up. Other widgets get the normal handling.
    if (enter(k)) {
        if (o == dtfinal) {
            bPesquisar->setFocus();
            ConsultaProtegida([this] { BuscaConta(true); });
        } else if (o == ecod)
            ConsultaProtegida([this] { LocalizaConta(); });
        else if (o == dtinicio)
            dtfinal->setFocus();
        else if (o == caixaLocaliza->elocTexto)
            bPesquisar->setFocus();
        else
            return QDialog::eventFilter(o, e);
        return true;
    }
    // Escape steps back: buttons and start date to the code, final date to the start date, locate
    // text to the final date; on ecod it closes the page. Every filtered Escape is consumed, even
    // from widgets not listed.
    if (k->key() == Qt::Key_Escape) {
        if (o == bPesquisar || o == bExtrato || o == dtinicio)
            ecod->setFocus();
        else if (o == ecod) {
            codEntrou_ = false;
            close();
        } else if (o == dtfinal)
            dtinicio->setFocus();
        else if (o == caixaLocaliza->elocTexto)
            dtfinal->setFocus();
        return true;
    }
    return QDialog::eventFilter(o, e);
}

// ---- TFextratoclienteapagado

TFextratoclienteapagado::TFextratoclienteapagado(TFpesqcontaapagada& tela, QWidget* parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), tela_(tela) {
    setObjectName(QStringLiteral("Fextratoclienteapagado"));
    setWindowTitle(QStringLiteral("Extrado conta cliente apagado"));
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(OpcoesPagina(QStringLiteral("rdtotais"), QStringLiteral("Totais ?"),
                                 {{&rdTodos, QStringLiteral("Todos")},
                                  {&rdReal, QStringLiteral("Real")},
                                  {&rdOuro, QStringLiteral("Ouro")}},
                                 this));
    grupoSubTotal =
        OpcoesPagina(QStringLiteral("rdsubtotal"), QStringLiteral("Sub-Total em ?"),
                     {{&rdSubReal, QStringLiteral("Real")}, {&rdSubFino, QStringLiteral("Fino")}}, this);
    raiz->addWidget(grupoSubTotal);
    raiz->addWidget(OpcoesPagina(QStringLiteral("rdpreco"), QStringLiteral("Mostra preço do mil ?"),
                                 {{&rdPrecoSim, QStringLiteral("Sim")}, {&rdPrecoNao, QStringLiteral("Não")}},
                                 this));
    chkWhatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), this);
    chkWhatsApp->setObjectName(QStringLiteral("chkWhatsApp"));
    raiz->addWidget(chkWhatsApp);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    bEditar = BotaoPagina(QStringLiteral("bEditar"), QStringLiteral("Editar"), this);
    // Editar is enabled only for ADMIN, and BREIMPRIMIRClick checks the user again.
    bEditar->setEnabled(sessao().NomeUsuario == u"ADMIN");
    if (!bEditar->isEnabled())
        bEditar->setToolTip(QStringLiteral("Somente o usuário ADMIN edita o layout."));
    BREIMPRIMIR = BotaoPagina(QStringLiteral("BREIMPRIMIR"), QStringLiteral("&Imprimir"), this);
    bExportarPDF = BotaoPagina(QStringLiteral("bExportarPDF"), QStringLiteral("Exportar PDF"), this);
    BSAIR = BotaoPagina(QStringLiteral("BSAIR"), QStringLiteral("&Sair"), this);
    for (QPushButton* b : {bEditar, BREIMPRIMIR, bExportarPDF, BSAIR})
        botoes->addWidget(b);
    // The sub-total choice shows only when all totals are chosen, the one case where the print
    // reads it.
    for (QRadioButton* r : {rdTodos, rdReal, rdOuro})
        connect(r, &QRadioButton::toggled, this, [this] { grupoSubTotal->setVisible(rdTodos->isChecked()); });
    connect(BREIMPRIMIR, &QPushButton::clicked, this, Protege([this] { BREIMPRIMIRClick(BREIMPRIMIR); }));
    connect(bExportarPDF, &QPushButton::clicked, this, Protege([this] { BREIMPRIMIRClick(bExportarPDF); }));
    connect(bEditar, &QPushButton::clicked, this, Protege([this] { BREIMPRIMIRClick(bEditar); }));
    connect(BSAIR, &QPushButton::clicked, this, [this] {
        // Sair clears DialogoConfirmado before rejecting the dialog.
        sessao().DialogoConfirmado = false;
        reject();
    });
    BREIMPRIMIR->setDefault(true);
}

void TFextratoclienteapagado::BREIMPRIMIRClick(QPushButton* origem) {
    OpcoesExtratoApagado o;
    o.totais = rdReal->isChecked() ? 1 : rdOuro->isChecked() ? 2 : 0;
    o.subTotal = rdSubFino->isChecked() ? 1 : 0;
    o.preco = rdPrecoSim->isChecked();
    // The layout editor opens only from Editar and only for ADMIN.
    o.editar = origem == bEditar && sessao().NomeUsuario == u"ADMIN";
    o.somentePdf = origem == bExportarPDF;
    o.whatsApp = chkWhatsApp->isChecked();
    const FiltroContasApagadas& f = tela_.ultimaBusca();
    o.codConta = f.codigo;
    o.nomeConta = tela_.nomeUltimaBusca();
    // An invalid date in the last search prints as an empty string.
    o.dataIni = f.inicio.isValid() ? ptbr::formataData(f.inicio) : QString();
    o.dataFin = f.fim.isValid() ? ptbr::formataData(f.fim) : QString();
    // Prints the screen's rows with the last search's totals; with no PDF path given, a WhatsApp
    // send gets a file named inside the print.
    ImprimeExtratoContaApagada(tela_.sqlconta, tela_.totais(), o, tela_.enviaWhatsApp);
}
