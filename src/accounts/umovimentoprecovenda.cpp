/*
 * Builds the "Cotação de venda" dialog: a price box, a "Replicar" choice and the Gravar/Sair
 * buttons. Each "Replicar" option's code is its Replicar enum value as text. The opener presets
 * the price and scope with definePreco and defineReplicar, runs the dialog, and after it is
 * accepted reads them back through preco() and replicar(). Gravar accepts only a price above zero.
 * One event filter covers the price box, both buttons and every radio button, so Enter moves on as
 * Tab would and Esc steps back or leaves.
 */
#include "accounts/umovimentoprecovenda.h"

#include "core/ufuncoes.h"
#include "core/ui/teclasformulario.h"
#include "core/ui/campos.h"
#include "core/ui/posicaodialogos.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFMovimentoPrecoVenda::TFMovimentoPrecoVenda(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FMovimentoPrecoVenda"));
    setWindowTitle(QStringLiteral("Cotação de venda"));
    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    raiz->addLayout(form);
    ePrecoFechamento = new EditValor(TipoValor::Preco, this);
    ePrecoFechamento->setObjectName(QStringLiteral("ePrecoFechamento"));
    form->addRow(QStringLiteral("Fechamento"), ePrecoFechamento);
    // The codes "0", "1" and "2" equal the enum values, so replicar() and defineReplicar() convert
    // by number alone; "0" preselects "Selecionado".
    rdgReplicar = new GrupoOpcoes(QStringLiteral("Replicar"),
                                  {{QStringLiteral("Selecionado"), QStringLiteral("0")},
                                   {QStringLiteral("Marcados"), QStringLiteral("1")},
                                   {QStringLiteral("Todos"), QStringLiteral("2")}},
                                  this, Qt::Vertical);
    rdgReplicar->setObjectName(QStringLiteral("rdgReplicar"));
    rdgReplicar->defineCodigo(QStringLiteral("0"));
    raiz->addWidget(rdgReplicar);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    bGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    bGravar->setObjectName(QStringLiteral("bGravar"));
    BSAIR = new QPushButton(QStringLiteral("&Sair"), this);
    BSAIR->setObjectName(QStringLiteral("BSAIR"));
    // Each button drops autoDefault so a focused button does not become the dialog's default; what
    // Enter does is left to the event filter.
    for (QPushButton* b : {bGravar, BSAIR}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    connect(bGravar, &QPushButton::clicked, this, [this] { bGravarClick(); });
    connect(BSAIR, &QPushButton::clicked, this, [this] { BSAIRClick(); });
    ePrecoFechamento->installEventFilter(this);
    bGravar->installEventFilter(this);
    BSAIR->installEventFilter(this);
    for (QRadioButton* b : rdgReplicar->botoes())
        b->installEventFilter(this);
    // A narrow box: the title bar would cut its caption ("Cotação ... compra").
    ReservaLarguraTitulo(this);
}

std::optional<Decimal> TFMovimentoPrecoVenda::preco() const {
    return ePrecoFechamento->valorOpcional();
}

void TFMovimentoPrecoVenda::definePreco(const Decimal& preco) {
    ePrecoFechamento->defineValor(preco);
}

TFMovimentoPrecoVenda::Replicar TFMovimentoPrecoVenda::replicar() const {
    const int r = rdgReplicar->codigo().toInt();
    return r == 1 ? Marcados : r == 2 ? Todos : Selecionado;
}

void TFMovimentoPrecoVenda::defineReplicar(Replicar r) {
    rdgReplicar->defineCodigo(QString::number(int(r)));
}

void TFMovimentoPrecoVenda::bGravarClick() {
    const std::optional<Decimal> p = preco();
    // The negated comparison rejects a missing price and also zero and negative ones: a typed 0
    // shows the warning, while 0.01 or more reaches accept().
    if (!p || !(*p > Decimal(0))) {
        MsgAtencao(QStringLiteral("Valor não informado !"), QStringLiteral("Atenção"));
        ePrecoFechamento->setFocus();
        ePrecoFechamento->selectAll();
        return;
    }
    accept();
}

void TFMovimentoPrecoVenda::BSAIRClick() {
    reject();
}

// The focus and selection are set after the base show, so a preset price can be typed over at
// once.
void TFMovimentoPrecoVenda::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    ePrecoFechamento->setFocus();
    ePrecoFechamento->selectAll();
}

bool TFMovimentoPrecoVenda::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Enter and Esc move as Tab would: the button reached shows its focus.
    setAttribute(Qt::WA_KeyboardFocusChange);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        TeclaEnter(qobject_cast<QWidget*>(o));
        return true;
    }
    // The price box is the first field, so Esc there leaves the dialog with reject(); anywhere
    // else it moves the focus back one control.
    if (k->key() == Qt::Key_Escape) {
        if (o == ePrecoFechamento)
            BSAIRClick();
        else
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
