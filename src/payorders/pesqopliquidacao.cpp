/*
 * Shows one financial liquidation of payment orders so its name, CPF/CNPJ, RG/IE and invoice can
 * be typed, while its date and total are only displayed. The constructor takes the liquidation
 * into l_ and shows it. CarregaOpsLiquidacao fills the name list from the stored names and keeps
 * their CPF/CNPJ and RG/IE in two lists matching the combo index for index, so picking a name
 * fills both boxes. bGravarClick copies the boxes back, has ServicosOP check and save, and accepts
 * only after a save it reports as done.
 */
#include "payorders/pesqopliquidacao.h"

#include "core/formato.h"
#include "core/udm.h"
#include "core/ui/campos.h"
#include "core/ui/paginakit.h"
#include "shell/trataexcecao.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmPesqOPLiquidacao::TFrmPesqOPLiquidacao(ServicosOP& servicos, LiquidacaoOP liquidacao, QWidget* parent)
    : QDialog(parent), srv_(servicos), l_(std::move(liquidacao)) {
    setObjectName(QStringLiteral("FrmPesqOPLiquidacao"));
    setWindowTitle(QStringLiteral("Ordem de Liquidação Financeira"));
    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    raiz->addLayout(form);
    edNome = new QComboBox(this);
    edNome->setObjectName(QStringLiteral("edNome"));
    edNome->setEditable(true);
    // Typed names are not added to the list, which keeps the combo's items aligned with cpfs_ and
    // rgs_.
    edNome->setInsertPolicy(QComboBox::NoInsert);
    edNome->setMinimumWidth(360);
    // The upper-case edit replaces the combo's own line edit, and the column limit is set
    // afterwards so that it applies to that replacement.
    edNome->setLineEdit(new EditMaiusculo(edNome));
    LimitaAoCampo(edNome->lineEdit(), QStringLiteral("OPS_LIQUIDACAO"), QStringLiteral("NOME"));
    form->addRow(QStringLiteral("Nome/Razão"), edNome);
    const auto campo = [&](const QString& nome, const QString& rotulo, QLineEdit* e) {
        e->setObjectName(nome);
        form->addRow(rotulo, e);
        return e;
    };
    edCpfCnpj = campo(QStringLiteral("edCpfCnpj"), QStringLiteral("CPF/CNPJ"), new QLineEdit(this));
    edRgIe = campo(QStringLiteral("edRgIe"), QStringLiteral("RG/IE"), new QLineEdit(this));
    edNotaFiscal = campo(QStringLiteral("edNotaFiscal"), QStringLiteral("Nota Fiscal"), new QLineEdit(this));
    edCpfCnpj->setMaxLength(20);
    edRgIe->setMaxLength(20);
    edNotaFiscal->setMaxLength(30);
    edData = campo(QStringLiteral("edData"), QStringLiteral("Data"), new QLineEdit(this));
    edTotal = campo(QStringLiteral("edTotal"), QStringLiteral("Total"), new QLineEdit(this));
    // Shown only: the date and total are the liquidation's own.
    edData->setEnabled(false);
    edData->setReadOnly(true);
    edTotal->setEnabled(false);
    edTotal->setReadOnly(true);
    edTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    edTotal->setMinimumWidth(LarguraParaTexto(edTotal, AmostraTotal));
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    botoes->addStretch(1);
    bGravar = new QPushButton(QStringLiteral("Gravar"), this);
    bGravar->setObjectName(QStringLiteral("bGravar"));
    Bsair = new QPushButton(QStringLiteral("Cancelar"), this);
    Bsair->setObjectName(QStringLiteral("Bsair"));
    for (QPushButton* b : {bGravar, Bsair}) {
        b->setAutoDefault(false);
        botoes->addWidget(b);
    }
    connect(bGravar, &QPushButton::clicked, this, Protege([this] { bGravarClick(); }));
    connect(Bsair, &QPushButton::clicked, this, &QDialog::reject);
    connect(edNome, qOverload<int>(&QComboBox::activated), this, [this](int i) { edNomeSelect(i); });
    // The combo itself takes the keys on a real display and hands them to its line edit.
    for (QWidget* w :
         {static_cast<QWidget*>(edNome), static_cast<QWidget*>(edNome->lineEdit()),
          static_cast<QWidget*>(edCpfCnpj), static_cast<QWidget*>(edRgIe),
          static_cast<QWidget*>(edNotaFiscal), static_cast<QWidget*>(bGravar), static_cast<QWidget*>(Bsair)})
        w->installEventFilter(this);
    mostraValores();
}

void TFrmPesqOPLiquidacao::mostraValores() {
    // No item is chosen first, so the stored name shows as typed text even when it matches no
    // entry; an invalid date shows empty, and the total shows with two decimals.
    edNome->setCurrentIndex(-1);
    edNome->setEditText(l_.nome);
    edCpfCnpj->setText(l_.cpfCnpj);
    edRgIe->setText(l_.rgIe);
    edNotaFiscal->setText(l_.notaFiscal);
    edData->setText(l_.data.isValid() ? ptbr::formataData(l_.data) : QString());
    edTotal->setText(ptbr::formata(l_.total, 2));
}

void TFrmPesqOPLiquidacao::CarregaOpsLiquidacao() {
    const QList<NomeLiquidacaoOP> nomes = NomesLiquidacaoOP(DM().trans());
    edNome->clear();
    cpfs_.clear();
    rgs_.clear();
    // Entry i of cpfs_ and rgs_ belongs to combo item i; all three are cleared together above.
    for (const NomeLiquidacaoOP& n : nomes) {
        edNome->addItem(n.nome);
        cpfs_ << n.cpfCnpj;
        rgs_ << n.rgIe;
    }
    // PreencheDoRemetente works on l_ with the names just loaded, and the form then shows l_
    // again.
    PreencheDoRemetente(l_, nomes);
    mostraValores();
}

void TFrmPesqOPLiquidacao::edNomeSelect(int indice) {
    // A negative index, or one past the loaded lists, changes nothing.
    if (indice < 0 || indice >= cpfs_.size())
        return;
    edCpfCnpj->setText(cpfs_.at(indice));
    edRgIe->setText(rgs_.at(indice));
}

void TFrmPesqOPLiquidacao::bGravarClick() {
    // The name is saved trimmed and in upper case; the date and total are never read back from
    // their boxes.
    l_.nome = edNome->currentText().trimmed().toUpper();
    l_.cpfCnpj = edCpfCnpj->text();
    l_.rgIe = edRgIe->text();
    l_.notaFiscal = edNotaFiscal->text();
    // A missing item puts the focus on its box and keeps the form open.
    switch (srv_.VerificaLiquidacao(l_)) {
    case ServicosOP::FaltaLiquidacao::Data:
        edData->setFocus();
        return;
    case ServicosOP::FaltaLiquidacao::Nome:
        edNome->setFocus();
        return;
    case ServicosOP::FaltaLiquidacao::CpfCnpj:
        edCpfCnpj->setFocus();
        return;
    case ServicosOP::FaltaLiquidacao::Nada:
        break;
    }
    // The save works on a copy, so l_ takes the saved values only when GravaLiquidacao reports
    // success.
    LiquidacaoOP gravar = l_;
    if (!srv_.GravaLiquidacao(gravar))
        return;
    l_ = gravar;
    accept();
}

bool TFrmPesqOPLiquidacao::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter clicks the button that has the focus. While the name list is open, Enter goes to
        // the combo so it can choose the item; otherwise it moves to the next field.
        if (o == bGravar)
            bGravar->click();
        else if (o == Bsair)
            Bsair->click();
        else if (!((o == edNome || o == edNome->lineEdit()) && edNome->view()->isVisible()))
            focusNextChild();
        else
            return false;
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // Escape closes the form from the name or from "Cancelar"; anywhere else it steps back one
        // field.
        if (o == edNome || o == edNome->lineEdit() || o == Bsair)
            reject();
        else
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
