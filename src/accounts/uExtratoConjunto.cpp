/*
 * The joint statement page, which shows a client together with its linked gold/supplier account.
 * LocalizaConta turns the typed code, or the picker's choice, into codigo_, nome_, tipo_ and
 * vinculada_. bPesquisarClick requires the box to still show codigo_ and vinculada_ to be set. It
 * then has ExtratoConjunto fill bfdDados and return the final balance, which goes into the grid
 * footer. codigoBusca_ and nomeBusca_ hold the client that was searched, so the statement and the
 * spreadsheet export describe the rows shown even after the box changes. bExtratoClick gets the
 * print options from pedeOpcoes and prints with ImprimeFichaConjunta.
 */
#include "accounts/uExtratoConjunto.h"

#include "accounts/uextratoconta.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/report/reportengine.h"
#include "core/report/reportmemdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateTime>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QString Secao = QStringLiteral("PesqExtratoConjunto");

// Only a negative Decimal turns red. NULL and non-Decimal values stay black.
QColor corSaldo(const db::Value& v) {
    const auto* d = std::get_if<Decimal>(&v);
    return d && d->isNegative() ? QColor(Qt::red) : QColor(Qt::black);
}

} // namespace

QString MensagemFichaConjunta(const QString& codigo, const QString& nome) {
    return QStringLiteral("Ficha conjunta \r\nConta Cliente  ") + codigo + QStringLiteral(" - ") + nome;
}

bool ImprimeFichaConjunta(const MemDataSet& bfdDados, const OpcoesFichaConjunta& o,
                          const std::function<void(const QString& pdf, const QString& mensagem)>& enviaWhatsApp,
                          const QString& arquivoPdf) {
    // A file is needed when WhatsApp or PDF is chosen. A non-empty arquivoPdf is also passed on,
    // and in that case the WhatsApp send below is skipped.
    const QString pdf = RelatorioPagina::pdf(QStringLiteral("FICHA_CONJUNTA_") + o.codigo,
                                             o.whatsApp || o.pdf, o.editar, arquivoPdf);
    RelatorioPagina rel;
    rel.dados(QStringLiteral("bfdDados"), bfdDados)
        .variaveis({{QStringLiteral("NomeRel"), QStringLiteral("Saldo geral clientes")},
                    {QStringLiteral("DataIniLanc"), o.dataIni},
                    {QStringLiteral("DataFinlanc"), o.dataFin},
                    {QStringLiteral("CodConta"), o.codigo},
                    {QStringLiteral("NomeConta"), o.nome},
                    {QStringLiteral("SaldoFinal"), QVariant::fromValue(o.saldoFinal)}});
    const bool rodou = rel.imprime(QStringLiteral("fichaconjunta.lrf"), o.editar, pdf, !pdf.isEmpty());
    // The PDF is sent only when the report ran, outside the editor, and to the path this function
    // chose itself.
    if (rodou && o.whatsApp && !o.editar && arquivoPdf.isEmpty() && enviaWhatsApp)
        enviaWhatsApp(pdf, MensagemFichaConjunta(o.codigo, o.nome));
    return rodou;
}

void RegistraTelaExtratoConjunto() {
    RegistraPagina<TFExtratoConjunto>(QStringLiteral("actP011"));
}

TFExtratoConjunto::TFExtratoConjunto(QWidget* parent) : PaginaFechavel(parent) {
    IniciaPagina(this, QStringLiteral("FExtratoConjunto"), QStringLiteral("Extrato Movimentação"));
    // Only the WhatsApp, PDF and editor choices come from the dialog. The account, dates and
    // balance are filled in by bExtratoClick.
    pedeOpcoes = [this]() -> std::optional<OpcoesFichaConjunta> {
        TFExtratoConta d(this);
        if (d.exec() != QDialog::Accepted)
            return std::nullopt;
        OpcoesExtrato e;
        d.aplica(e);
        OpcoesFichaConjunta o;
        o.whatsApp = e.whatsApp;
        o.pdf = e.pdf;
        o.editar = e.editar;
        return o;
    };
    enviaWhatsApp = [this](const QString& pdf, const QString& mensagem) {
        EnviaRelatorioWhatsApp(pdf, mensagem, this);
    };

    KitPagina kit(this);
    const KitPagina::Conta conta = kit.conta(QStringLiteral("Conta"), QStringLiteral("ecod"), QStringLiteral("edNome"));
    ecod = conta.codigo;
    edNome = conta.nome;
    btnLocContraPartida = new QToolButton(this);
    btnLocContraPartida->setObjectName(QStringLiteral("btnLocContraPartida"));
    btnLocContraPartida->setText(QStringLiteral("..."));
    btnLocContraPartida->setToolTip(QStringLiteral("Localizar Conta"));
    // NoFocus keeps the button out of the tab walk. A click looks up the typed code, or opens the
    // picker when the box is empty.
    btnLocContraPartida->setFocusPolicy(Qt::NoFocus);
    kit.item(btnLocContraPartida);
    edtDataIni = kit.data(QStringLiteral("edtDataIni"), QStringLiteral("Data inicial"));
    edtDataFin = kit.data(QStringLiteral("edtDataFin"), QStringLiteral("Data final"));
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&bExtrato, QStringLiteral("bExtrato"), QStringLiteral("Extrato")}});
    QGroupBox* formato = kit.opcoes(QStringLiteral("rdFormato"), QStringLiteral("Formato"),
                                    {{&rdReal, QStringLiteral("Real")}, {&rdFino, QStringLiteral("Fino")}});
    // The format choice is shown but disabled, because the joint statement is always in reais.
    formato->setEnabled(false);
    formato->setToolTip(QStringLiteral("A ficha conjunta mostra o saldo em reais."));
    bSair = kit.botaoFiltro(QStringLiteral("bSair"), QStringLiteral("Sair"));
    kit.fechaFiltros();

    RxDBGrid1 = kit.grade(QStringLiteral("RxDBGrid1"));
    ColunaGrade saldo("SUBTOTAL", QStringLiteral("Saldo"), 110, QStringLiteral("#,##0.00"));
    saldo.corTexto = corSaldo;
    const QStringList campos{"DATA", "TIPO", "CREDITO", "DEBITO", "SUBTOTAL", "ESPACO", "HISTORICO"};
    RxDBGrid1->defineDados(&bfdDados, ColunasLancamento(campos, {},
                                                        {{"TIPO", "?", 24, {}, Qt::AlignCenter},
                                                         {"CREDITO", "Crédito", 110, "#,##0.00"},
                                                         {"DEBITO", "Débito", 110, "#,##0.00"},
                                                         saldo,
                                                         {"ESPACO", " ", 8},
                                                         {"HISTORICO", "Histórico", 320}}));
    // Title clicks do not sort these columns, so the rows stay in the order the search produced.
    RxDBGrid1->ignoraOrdenacao(campos);
    // The footer starts at zero until a search sets the final balance.
    RxDBGrid1->defineValorRodape(QStringLiteral("SUBTOTAL"), Decimal());

    PopupMenu1 = MenuDaGrade(RxDBGrid1, this, QString());
    ItemMenu(PopupMenu1, QStringLiteral("MenuItem1"), QStringLiteral("Exporta Planilha"), [this] { MenuItem1Click(); });

    connect(btnLocContraPartida, &QToolButton::clicked, this, ProtegeConsulta([this] { LocalizaConta(); }));
    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { bPesquisarClick(); }));
    connect(bExtrato, &QPushButton::clicked, this, Protege([this] { bExtratoClick(); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    TeclasPadrao(this, {ecod, edtDataIni, edtDataFin, bPesquisar, bExtrato, bSair});
    // The buttons are filtered too, because Enter on "Pesquisar" is handled in eventFilter.
    FiltraTeclas(this, {ecod, edtDataIni, edtDataFin, bPesquisar, bExtrato, bSair});
    OrdemTab({ecod, edtDataIni, edtDataFin, bPesquisar, bExtrato, bSair, RxDBGrid1});
    kit.focoInicial(ecod);
}

TFExtratoConjunto::~TFExtratoConjunto() {
    fechaPagina();
}

void TFExtratoConjunto::FormShow() {
    RestauraDatas(Secao, {edtDataIni, edtDataFin});
    ecod->setFocus();
}

void TFExtratoConjunto::FormClose() {
    // A page that was never shown never restored its dates, so writing them would replace the
    // saved ones with the defaults.
    if (!foiMostrada())
        return;
    GravaDatas(Secao, {edtDataIni, edtDataFin});
}

// With codigo_ cleared, bPesquisarClick refuses to search until a new client is chosen.
void TFExtratoConjunto::limpaConta() {
    ecod->clear();
    edNome->clear();
    codigo_.clear();
    nome_.clear();
    tipo_.clear();
    vinculada_.clear();
}

void TFExtratoConjunto::LocalizaConta() {
    // Resetting this flag keeps the focus-out that follows, for example when the picker opens,
    // from starting another lookup.
    codEntrou_ = false;
    const QString codigo = ecod->text().trimmed();
    if (!codigo.isEmpty()) {
        db::Transaction& t = DM().trans();
        if (!t.isActive())
            t.start();
        db::Query q(t, QStringLiteral("select codpessoa, nome, tipo, fornecedor_codpessoa, fechamento_contabil"
                                      " from pessoas where codempresa = :EMPRESA and codpessoa = :COD"));
        q.bind("EMPRESA", sessao().CodEmpresa).bind("COD", codigo);
        q.execute();
        // Found: the NULL fields become empty texts, the rest are trimmed, and the picker is not
        // opened.
        if (q.next()) {
            const auto tx = [&](int i) { return db::isNull(q.value(i)) ? QString() : db::textoDe(q.value(i)).trimmed(); };
            codigo_ = tx(0);
            nome_ = tx(1);
            tipo_ = tx(2);
            vinculada_ = tx(3);
            edNome->setText(nome_);
            return;
        }
        // Not found: after the warning it falls through to the picker. An empty code goes straight
        // to the picker.
        q.close();
        MsgAtencao(QStringLiteral("Conta não localizada !"), QStringLiteral("Atenção"));
        edNome->clear();
    }
    if (PesquisaPessoa(QStringLiteral("C"))) {
        const Sessao& s = sessao();
        codigo_ = s.PesqCodPessoa;
        nome_ = s.PesqNome;
        tipo_ = s.PesqTipo;
        vinculada_ = s.PesqFornecedor.trimmed();
        ecod->setText(codigo_);
        edNome->setText(nome_);
    } else {
        // Cancelling the picker clears the box along with the stored client.
        limpaConta();
    }
}

void TFExtratoConjunto::bPesquisarClick() {
    if (!DatasValidas(this))
        return;
    // For example, if "100" was located and "101" was then typed without leaving the box, the
    // search is refused.
    if (codigo_.isEmpty() || ecod->text().trimmed() != codigo_) {
        MsgAtencao(QStringLiteral("Cliente não selecionado para a pesquisa !"), QStringLiteral("Atenção"));
        ecod->setFocus();
        return;
    }
    if (vinculada_.isEmpty()) {
        MsgAtencao(QStringLiteral("Cliente não possui conta Ouro/Fornecedor vinculada !"), QStringLiteral("Atenção"));
        ecod->setFocus();
        return;
    }
    FiltroFichaConjunta f;
    f.codEmpresa = sessao().CodEmpresa;
    f.cliente = codigo_;
    f.vinculada = vinculada_;
    f.inicio = edtDataIni->data();
    f.fim = edtDataFin->data();
    ParametrosSQL params;
    // The statement text is registered under SqlFichaConjunta, line by line, before it runs.
    RegistraSQL(QStringLiteral("SqlFichaConjunta"), ExtratoConjunto::Sql(f, params).split(u'\n'));
    DM().NaTransacao(
        [&](db::Transaction& t) { saldoFinal_ = ExtratoConjunto::PesquisaFichaConjunta(t, f, bfdDados); });
    // These are set only after the search returns. If it raises, the previous client's name stays
    // attached to the page.
    codigoBusca_ = codigo_;
    nomeBusca_ = nome_;
    RxDBGrid1->defineValorRodape(QStringLiteral("SUBTOTAL"), saldoFinal_);
    if (!bfdDados.vazio())
        RxDBGrid1->defineLinhaAtual(0);
}

void TFExtratoConjunto::bExtratoClick() {
    if (!DatasValidas(this))
        return;
    // A search must have succeeded, not merely a client be chosen.
    if (bfdDados.vazio() || codigoBusca_.isEmpty()) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return;
    }
    // The options come back after every print until the dialog is left without printing.
    while (pedeOpcoes) {
        std::optional<OpcoesFichaConjunta> o = pedeOpcoes();
        if (!o)
            break;
        o->codigo = codigoBusca_;
        o->nome = nomeBusca_;
        o->dataIni = ptbr::formataData(edtDataIni->data());
        o->dataFin = ptbr::formataData(edtDataFin->data());
        o->saldoFinal = saldoFinal_;
        // The editor stays limited to ADMIN whatever the dialog returned.
        o->editar = o->editar && sessao().NomeUsuario == u"ADMIN";
        ImprimeFichaConjunta(bfdDados, *o, enviaWhatsApp);
    }
}

void TFExtratoConjunto::MenuItem1Click() {
    if (bfdDados.vazio())
        return;
    TfrmGerarPlanilha f(this);
    f.Origem = QStringLiteral("EMO");
    f.Grade = RxDBGrid1;
    f.Dados = &bfdDados;
    // The timestamp digits give each export its own file name for the same client.
    QString digitos = QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss"));
    f.PrefixoArquivo = codigoBusca_ + QStringLiteral("_") + nomeBusca_.trimmed() + QStringLiteral("_") + digitos;
    f.Titulo = codigoBusca_ + QStringLiteral(" - ") + nomeBusca_;
    f.MensagemWhatsApp = QStringLiteral("Ficha Conjunta \r\nCliente ") + codigoBusca_ + QStringLiteral(" - ") + nomeBusca_;
    // The export's model box is disabled here.
    if (f.editModelo)
        f.editModelo->setEnabled(false);
    f.exec();
}

bool TFExtratoConjunto::eventFilter(QObject* o, QEvent* e) {
    // Focus-out triggers a lookup only after the box was actually entered and its text differs
    // from codigo_.
    if (o == ecod && e->type() == QEvent::FocusIn)
        codEntrou_ = true;
    if (o == ecod && e->type() == QEvent::FocusOut && codEntrou_ && !ecod->text().trimmed().isEmpty() &&
        ecod->text().trimmed() != codigo_)
        ConsultaProtegida([this] { LocalizaConta(); });
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // "Pesquisar" leads on to "Extrato" (a click stays on the button).
        if (o == bPesquisar) {
            bPesquisar->click();
            bExtrato->setFocus();
            return true;
        }
        if (o == ecod) {
            // Enter looks up an empty code (the picker) or a changed one. The flag is then cleared
            // so that leaving the box through focusNextChild does not look up again.
            if (ecod->text().trimmed().isEmpty() || ecod->text().trimmed() != codigo_)
                ConsultaProtegida([this] { LocalizaConta(); });
            codEntrou_ = false;
            focusNextChild();
            return true;
        }
    }
    if (k->key() == Qt::Key_Escape && o == ecod) {
        // Esc in the code box closes the page. The flag is cleared first, so closing does not
        // start a lookup.
        codEntrou_ = false;
        close();
        return true;
    }
    return QWidget::eventFilter(o, e);
}
