/*
 * A dialog that posts the zeroing of an account's balance. The opener sets the account code,
 * person type, fine and value balances and the date before showing it, since each show writes them
 * into three read-only fields. Only the history can be typed; it starts as HistoricoZeramento.
 * Saving builds a DadosZeramento from those fields and hands it to GravaZeramento. On success the
 * saved ids are kept in IdsGravados and the dialog is accepted. Enter and Esc are handled by an
 * event filter rather than by the buttons.
 */
#include "accounts/ulanczerarconta.h"

#include "core/formato.h"
#include "core/ui/teclasformulario.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "shell/trataexcecao.h"

#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Builds a named line edit owned by `pai`; the caller places it in a layout.
QLineEdit* campo(const QString& nome, QWidget* pai, bool somenteLeitura) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(nome);
    e->setReadOnly(somenteLeitura);
    return e;
}

} // namespace

TFLancZerarConta::TFLancZerarConta(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FLancZerarConta"));
    setWindowTitle(QStringLiteral("Zerar Conta"));
    auto* raiz = new QVBoxLayout(this);
    auto* titulo = new QLabel(HistoricoZeramento, this);
    titulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = titulo->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.4);
    titulo->setFont(f);
    titulo->setAlignment(Qt::AlignCenter);
    raiz->addWidget(titulo);

    auto* grade = new QGridLayout;
    raiz->addLayout(grade);
    eFino = campo(QStringLiteral("eFino"), this, true);
    eValor = campo(QStringLiteral("eValor"), this, true);
    eData = campo(QStringLiteral("eData"), this, true);
    eHistorico = campo(QStringLiteral("eHistorico"), this, false);
    eHistorico->setMaxLength(100); // when the catalogue cannot be read
    LimitaAoCampo(eHistorico, QStringLiteral("CONTA"), QStringLiteral("HISTORICO"));
    // The default history is shown selected on each show, so typing replaces it.
    eHistorico->setText(HistoricoZeramento);
    for (QLineEdit* e : {eFino, eValor})
        e->setAlignment(Qt::AlignRight);
    const QList<QPair<QString, QLineEdit*>> linhas{{QStringLiteral("Fino"), eFino},
                                                   {QStringLiteral("Valor"), eValor},
                                                   {QStringLiteral("Data"), eData},
                                                   {QStringLiteral("Histórico"), eHistorico}};
    for (int i = 0; i < linhas.size(); ++i) {
        auto* r = new QLabel(linhas[i].first, this);
        r->setBuddy(linhas[i].second);
        grade->addWidget(r, i, 0);
        grade->addWidget(linhas[i].second, i, 1);
    }
    eHistorico->setMinimumWidth(320);

    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    bGravar = new QPushButton(QStringLiteral("&Gravar"), this);
    bGravar->setObjectName(QStringLiteral("bGravar"));
    BSAIR = new QPushButton(QStringLiteral("&Sair"), this);
    BSAIR->setObjectName(QStringLiteral("BSAIR"));
    for (QPushButton* b : {bGravar, BSAIR}) {
        // Without this, Enter in a field would press a button; the event filter decides what Enter
        // does instead.
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    connect(bGravar, &QPushButton::clicked, this, Protege([this] { bGravarClick(); }));
    connect(BSAIR, &QPushButton::clicked, this, [this] { BSAIRClick(); });
    // Every field and both buttons pass their keys through eventFilter, so Enter and Esc work the
    // same wherever the focus is.
    for (QWidget* w : std::initializer_list<QWidget*>{eFino, eValor, eData, eHistorico, bGravar, BSAIR})
        w->installEventFilter(this);
    setTabOrder(eFino, eValor);
    setTabOrder(eValor, eData);
    setTabOrder(eData, eHistorico);
    setTabOrder(eHistorico, bGravar);
    setTabOrder(bGravar, BSAIR);
}

void TFLancZerarConta::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    FormShow();
}

// Runs on every show, so the balances are formatted again from whatever the opener has set.
void TFLancZerarConta::FormShow() {
    eFino->setText(ptbr::formataMascara(SaldoFino, QStringLiteral(",0.00;-,0.00")));
    eValor->setText(ptbr::formataMascara(SaldoValor, QStringLiteral(",0.00;-,0.00")));
    eData->setText(ptbr::formataData(DataZeramento));
    eHistorico->setFocus();
    eHistorico->selectAll();
}

void TFLancZerarConta::bGravarClick() {
    // A blanked history falls back to the default, so the posting is never saved with an empty
    // history.
    if (eHistorico->text().trimmed().isEmpty())
        eHistorico->setText(HistoricoZeramento);
    DadosZeramento d;
    d.codigo = CodigoConta;
    d.tipoPessoa = TipoPessoa;
    d.valor = SaldoValor;
    d.fino = SaldoFino;
    d.data = DataZeramento;
    d.historico = eHistorico->text();
    GravadorContas g(DM(), mensagens(), sessao());
    g.tituloErro = QStringLiteral("Erro salvando dados");
    g.aposLinha = aposLinha;
    QStringList ids;
    // On failure the dialog stays open and IdsGravados keeps its earlier value.
    if (!GravaZeramento(g, d, sessao(), ids, relogio()))
        return;
    IdsGravados = ids;
    accept();
}

void TFLancZerarConta::BSAIRClick() {
    reject();
}

bool TFLancZerarConta::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter on the history saves, the last step of the entry; on any other field it moves on
        // through TeclaEnter.
        if (o == eHistorico)
            Protegido([this] { bGravarClick(); });
        else
            TeclaEnter(qobject_cast<QWidget*>(o));
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // Esc on the first field closes the dialog; on any later field it goes back one field.
        if (o == eFino)
            BSAIRClick();
        else
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
