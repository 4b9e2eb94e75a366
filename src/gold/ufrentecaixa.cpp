/*
 * Builds and drives the cash-desk page: figure labels on the left, and on the right a grid over
 * the in-memory dataset sqlconta with F2–F6 posting actions. AtualizaCaixa is the single refresh
 * path. It refills sqlconta and Resumo through the summary function, then copies the formatted
 * texts into the labels by object name, so each label's objectName must be a key of TextosCaixa.
 * After each dialog closes, AtualizaCaixa or AtualizaPesquisa reloads the data and puts the grid
 * back on a sensible row. Dialogs run through the replaceable executa, and the quotation is edited
 * in TFCotacao, followed by a reload of the session's parameters.
 */
#include "gold/ufrentecaixa.h"

#include "accounts/acoeslancamento.h"
#include "accounts/ulancclientes.h"
#include "core/formato.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/parametrosempresa.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "gold/ucotacao.h"
#include "gold/ulanctickets.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QAction>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Each figure label starts at "0,00", right-aligned and bold. The name passed in becomes its
// objectName, which is the key AtualizaCaixa uses to look up its text.
QLabel* rotulo(const QString& nome, QWidget* pai) {
    auto* l = new QLabel(QStringLiteral("0,00"), pai);
    l->setObjectName(nome);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

} // namespace

TFfrentecaixa::TFfrentecaixa(QWidget* parent) : PaginaAbrivel(parent) {
    setObjectName(QStringLiteral("Ffrentecaixa"));
    setWindowTitle(QStringLiteral("Frente de Caixa"));
    // By default a dialog runs modally, and its exec result is what the posting loops below test
    // for QDialog::Accepted.
    executa = [](QDialog& d) { return d.exec(); };

    lbDataFechado = rotulo(QStringLiteral("lbDataFechado"), this);
    lbvalorfechado = rotulo(QStringLiteral("lbvalorfechado"), this);
    lbfinofechado = rotulo(QStringLiteral("lbfinofechado"), this);
    lbsaldoanterior = rotulo(QStringLiteral("lbsaldoanterior"), this);
    lbdebitos = rotulo(QStringLiteral("lbdebitos"), this);
    lbcreditos = rotulo(QStringLiteral("lbcreditos"), this);
    lbsaldo = rotulo(QStringLiteral("lbsaldo"), this);
    lbcotacao = rotulo(QStringLiteral("lbcotacao"), this);
    lbcompradobruto = rotulo(QStringLiteral("lbcompradobruto"), this);
    lbcompradofino = rotulo(QStringLiteral("lbcompradofino"), this);
    lbteormedio = rotulo(QStringLiteral("lbteormedio"), this);
    lbmediagramab = rotulo(QStringLiteral("lbmediagramab"), this);
    lbmediagramaf = rotulo(QStringLiteral("lbmediagramaf"), this);
    lbvalorgasto = rotulo(QStringLiteral("lbvalorgasto"), this);
    lbretencao = rotulo(QStringLiteral("lbretencao"), this);
    // The narrow "..." button next to the quotation opens the quotation dialog (bcotacaoClick).
    bcotacao = new QPushButton(QStringLiteral("..."), this);
    bcotacao->setObjectName(QStringLiteral("bcotacao"));
    bcotacao->setFixedWidth(32);
    batualizar = new QPushButton(QStringLiteral("Atualizar"), this);
    batualizar->setObjectName(QStringLiteral("batualizar"));

    auto* fechamento = new QGroupBox(QStringLiteral("Último Fechamento"), this);
    auto* ff = new QFormLayout(fechamento);
    ff->addRow(QStringLiteral("Data Fechamento:"), lbDataFechado);
    ff->addRow(QStringLiteral("Valor Fechado:"), lbvalorfechado);
    ff->addRow(QStringLiteral("Fino Fechado:"), lbfinofechado);
    auto* recurso = new QGroupBox(QStringLiteral("Recurso disponível"), this);
    auto* fr = new QFormLayout(recurso);
    fr->addRow(QStringLiteral("Saldo Anterior:"), lbsaldoanterior);
    fr->addRow(QStringLiteral("Débitos"), lbdebitos);
    fr->addRow(QStringLiteral("Créditos:"), lbcreditos);
    fr->addRow(QStringLiteral("Saldo:"), lbsaldo);
    auto* compras = new QGroupBox(this);
    auto* fc = new QFormLayout(compras);
    auto* linhaCotacao = new QHBoxLayout;
    linhaCotacao->addWidget(lbcotacao, 1);
    linhaCotacao->addWidget(bcotacao);
    fc->addRow(QStringLiteral("Cotação:"), linhaCotacao);
    fc->addRow(QStringLiteral("Compra Bruto:"), lbcompradobruto);
    fc->addRow(QStringLiteral("Compra Fino:"), lbcompradofino);
    fc->addRow(QStringLiteral("Teor Médio:"), lbteormedio);
    fc->addRow(QStringLiteral("M. Grama Bruto:"), lbmediagramab);
    fc->addRow(QStringLiteral("M. Grama Fino:"), lbmediagramaf);
    fc->addRow(QStringLiteral("Valor Gasto:"), lbvalorgasto);
    fc->addRow(QStringLiteral("Retenção:"), lbretencao);

    auto* esquerda = new QVBoxLayout;
    esquerda->addWidget(fechamento);
    esquerda->addWidget(recurso);
    esquerda->addWidget(compras);
    esquerda->addWidget(batualizar);
    esquerda->addStretch();

    // The page owns sqlconta, and the grid only reads from it, so each refill of the dataset shows
    // up in the grid.
    sqlconta = new MemDataSet(this);
    sqlconta->setObjectName(QStringLiteral("sqlconta"));
    DBGrid1 = new TGradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The cash's own widths; the amounts take the format the summary gives their fields.
    DBGrid1->defineDados(sqlconta,
                         ColunasLancamento({"TIPO1", "DESTINO_CONTA", "HISTORICO", "VALOR", "MIL", "FINO", "BRUTO", "TEOR",
                                            "USUARIO", "IDCONTA", "DATA", "HORARIO"},
                                           {}, {{"DESTINO_CONTA", "Destino", 220}, {"HISTORICO", "Histórico", 220},
                                                {"VALOR", "Valor", 90}, {"MIL", "Mil", 70}, {"FINO", "Fino", 70},
                                                {"BRUTO", "Bruto", 70}, {"TEOR", "Teor", 60}}));

    // The options: buttons, the page's menu and its keys.
    PopOpcoes = new QMenu(QStringLiteral("Lançamentos"), this);
    PopOpcoes->setObjectName(QStringLiteral("PopOpcoes"));
    // Builds one option. The action is added to the page, which its shortcut needs in order to
    // fire, and also to the menu. WidgetWithChildrenShortcut limits the key to times when the page
    // or one of its children has focus.
    const auto opcao = [&](const QString& nome, const QString& texto, const QKeySequence& tecla, auto metodo) {
        auto* a = new QAction(texto, this);
        a->setObjectName(nome);
        a->setShortcut(tecla);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        // The member-function pointer is called on this page, wrapped by Protege like the page's
        // other handlers.
        connect(a, &QAction::triggered, this, Protege([this, metodo] { (this->*metodo)(); }));
        addAction(a);
        PopOpcoes->addAction(a);
        return a;
    };
    actTickets = opcao(QStringLiteral("actTickets"), QStringLiteral("F2 - Lanc.Tickets"), Qt::Key_F2,
                       &TFfrentecaixa::LancTickets);
    actConta = opcao(QStringLiteral("actConta"), QStringLiteral("F3 - Lanc.Conta"), Qt::Key_F3, &TFfrentecaixa::LancConta);
    actMedia = opcao(QStringLiteral("actMedia"), QStringLiteral("F4 - Média Fech."), Qt::Key_F4,
                     &TFfrentecaixa::MediaFechamento);
    actCofre = opcao(QStringLiteral("actCofre"), QStringLiteral("F5 - Lanc.Cofre"), Qt::Key_F5, &TFfrentecaixa::LancCofre);
    actOuro = opcao(QStringLiteral("actOuro"), QStringLiteral("F6 - Lanc. Ouro"), Qt::Key_F6, &TFfrentecaixa::LancOuro);
    PopOpcoes->addSeparator();
    // Sair has no shortcut; it closes the page and sits below the separator.
    actSair = new QAction(QStringLiteral("&Sair"), this);
    actSair->setObjectName(QStringLiteral("actSair"));
    connect(actSair, &QAction::triggered, this, &QWidget::close);
    PopOpcoes->addAction(actSair);
    // A right-click opens PopOpcoes at the cursor. mapToGlobal turns the widget-local point into
    // the screen position that popup expects.
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { PopOpcoes->popup(mapToGlobal(p)); });

    // The grid has a menu of its own, whose only added item is "Apagar", which deletes the current
    // posting.
    PopGrade = MenuDaGrade(DBGrid1, this, QStringLiteral("PopGrade"));
    actApagar = ItemMenu(PopGrade, QStringLiteral("actApagar"), QStringLiteral("Apagar"), [this] { deletaconta(); });

    auto* botoes = new QHBoxLayout;
    // Each button copies its action's text and takes the name "b" plus the part after "act"
    // (actTickets becomes bTickets). A click triggers the action, so the button and the F-key
    // share one path. NoFocus keeps the click from taking focus away from the grid.
    for (QAction* a : {actTickets, actConta, actMedia, actCofre, actOuro, actSair}) {
        auto* b = new QPushButton(a->text(), this);
        b->setObjectName(QStringLiteral("b") + a->objectName().mid(3));
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, a, &QAction::trigger);
        botoes->addWidget(b);
    }
    botoes->addStretch();

    auto* direita = new QVBoxLayout;
    direita->addWidget(DBGrid1, 1);
    direita->addLayout(botoes);
    KitPagina kit(this);
    auto* l = new QHBoxLayout;
    kit.raiz()->addLayout(l, 1);
    l->addLayout(esquerda);
    l->addLayout(direita, 1);

    // The Atualizar button and the quotation button reach their handlers through different
    // wrappers: ProtegeConsulta and Protege.
    connect(batualizar, &QPushButton::clicked, this, ProtegeConsulta([this] { AtualizaCaixa(); }));
    connect(bcotacao, &QPushButton::clicked, this, Protege([this] { bcotacaoClick(); }));
    // The quotation label is filled at construction, before the first refresh.
    mostraCotacao();
    kit.focoInicial(DBGrid1);
}

TFfrentecaixa::~TFfrentecaixa() = default;

// These are the labels filled from TextosCaixa. lbcotacao is left out because mostraCotacao
// formats it from the parameters row.
QList<QLabel*> TFfrentecaixa::rotulos() const {
    return {lbDataFechado, lbvalorfechado, lbfinofechado, lbsaldoanterior, lbdebitos,   lbcreditos,    lbsaldo,
            lbcompradobruto, lbcompradofino, lbteormedio, lbmediagramab, lbmediagramaf, lbvalorgasto, lbretencao};
}

// The page refreshes each time it is shown, then gives focus to the grid.
void TFfrentecaixa::FormShow() {
    ConsultaProtegida([this] { AtualizaCaixa(); });
    DBGrid1->setFocus();
}

// The mask groups thousands and always shows two decimals.
void TFfrentecaixa::mostraCotacao() {
    // PRECO_FECHAMENTO of the live parameters row.
    lbcotacao->setText(ptbr::formataMascara(DM().qrParametros.decimal(QStringLiteral("PRECO_FECHAMENTO")),
                                            QStringLiteral("###,###,##0.00")));
}

void TFfrentecaixa::AtualizaCaixa() {
    // The current row is saved by its IDCONTA before the refill, because the refill replaces every
    // row in sqlconta.
    const TGradeDados::Posicao antes = DBGrid1->posicao(QStringLiteral("IDCONTA"));
    // Both the summary and the dataset come from the session and the live parameters row; Resumo
    // keeps the figures behind the label texts.
    Resumo = ::AtualizaCaixa(DM().trans(), ConfigCaixa::daSessao(sessao(), DM().qrParametros), *sqlconta);
    const QHash<QString, QString> textos = TextosCaixa(Resumo);
    for (QLabel* l : rotulos())
        l->setText(textos.value(l->objectName()));
    mostraCotacao();
    // The grid stays on the row it showed (its neighbour when that one is gone), else on the last.
    if (!DBGrid1->voltaPara(antes) && sqlconta->count() > 0)
        DBGrid1->defineLinhaAtual(sqlconta->count() - 1);
}

// Used after a posting is saved or deleted. It prefers the posting recorded in the session over
// the row the grid had before.
void TFfrentecaixa::AtualizaPesquisa() {
    const TGradeDados::Posicao antes = DBGrid1->posicao(QStringLiteral("IDCONTA"));
    AtualizaCaixa();
    // The posting acted on (UltimoIdConta), or its neighbour when it is gone; else the last row.
    const QString id = sessao().UltimoIdConta;
    // An empty UltimoIdConta, or a failed return to it, puts the grid on the last row. Example:
    // after a save, UltimoIdConta holds the new posting's id, so the grid lands on that posting.
    if (sqlconta->count() > 0 && (id.isEmpty() || !DBGrid1->voltaPara(antes, id)))
        DBGrid1->defineLinhaAtual(sqlconta->count() - 1);
}

// Nothing happens when the dataset has no columns (it was never loaded) or no row is current.
void TFfrentecaixa::deletaconta() {
    const int linha = DBGrid1->linhaAtual();
    if (sqlconta->campoCount() == 0 || linha < 0)
        return;
    const LinhaLancamento l = LinhaLancamento::de(*sqlconta, linha);
    const AcoesLancamento acoes(mensagens(), sessao());
    // AcoesLancamento decides whether this posting may be deleted by this session; when it may
    // not, the method stops here.
    if (!acoes.permite(AcaoLancamento::Apagar, l))
        return;
    // The neighbour's id is read before the delete, while its row still exists. AtualizaPesquisa
    // then returns to that neighbour. When there is no neighbour, the id is cleared, so the grid
    // falls back to the last row.
    const int vizinha = LinhaAposApagar(linha, sqlconta->count());
    sessao().UltimoIdConta =
        vizinha >= 0 ? db::textoDe(sqlconta->valor(vizinha, QStringLiteral("IDCONTA"))) : QString();
    ServicosConta srv(DM(), mensagens(), sessao());
    srv.ApagaConta(l.idConta);
    AtualizaPesquisa();
    // Focus goes back to the grid only when rows remain.
    if (sqlconta->count() > 0)
        DBGrid1->setFocus();
}

// The parameters are reloaded only on OK, so mostraCotacao reads the new price. A cancel leaves
// the label as it was.
void TFfrentecaixa::bcotacaoClick() {
    TFCotacao d(this);
    if (executa(d) == QDialog::Accepted) {
        parametros::CarregaParametros(DM(), sessao());
        mostraCotacao();
    }
}

// A new ticket dialog is made on each round. The cash is refreshed after every close, cancel
// included, and the dialog reopens as long as it was accepted.
void TFfrentecaixa::LancTickets() {
    for (;;) {
        TFlanctickets d(this);
        const int r = executa(d);
        AtualizaCaixa();
        if (r != QDialog::Accepted)
            break;
    }
}

// Tag works as a protocol here: it is preset to 1 and the dialog changes it. A value of 1 or more
// refreshes and repositions the grid, exactly 2 reopens the dialog, and 0 stops without a refresh.
// The exec result is ignored.
void TFfrentecaixa::LancConta() {
    for (;;) {
        std::unique_ptr<TFlancClientes> d(CriaLancamentoClientes(this));
        d->TipoConta = 0;
        d->Tag = 1;
        executa(*d);
        if (d->Tag >= 1)
            AtualizaPesquisa();
        if (d->Tag != 2)
            break;
    }
}

// Reads the closing averages with the session's cash settings. The page is not refreshed
// afterwards.
void TFfrentecaixa::MediaFechamento() {
    LeMediaFechamentos(DM().trans(), ConfigCaixa::daSessao(sessao(), DM().qrParametros));
}

// Both the safe and the gold postings open the client posting dialog with TipoConta 3. The dialog
// reopens while it is accepted, and one refresh follows the last close.
void TFfrentecaixa::lancamentoGrupo3(bool) {
    for (;;) {
        auto d = std::make_unique<TFlancClientes>(this);
        d->TipoConta = 3;
        d->Tag = 1;
        if (executa(*d) != QDialog::Accepted)
            break;
    }
    AtualizaPesquisa();
}

void TFfrentecaixa::LancCofre() {
    lancamentoGrupo3(true);
}

void TFfrentecaixa::LancOuro() {
    lancamentoGrupo3(false);
}

// Registers the page under the main window's action "actL014".
void RegistraFrenteCaixa() {
    RegistraPagina<TFfrentecaixa>(QStringLiteral("actL014"));
}
