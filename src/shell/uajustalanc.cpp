/*
 * Dialog that runs ManutencaoContas::AjustaFinoCofre with a progress bar. The two check boxes
 * exclude each other, and only a ticked "Fino cofre" enables "Executar". While the run lasts,
 * executando_ disables every control and reject() refuses to close, so the dialog can end only
 * after the run returns. The run happens inside the click, with the progress callback pumping
 * events so the window repaints.
 */
#include "shell/uajustalanc.h"

#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/teclasformulario.h"
#include "shell/manutencao.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFAjustaLanc::TFAjustaLanc(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FAjustaLanc"_s);
    setWindowTitle(u"Atualiza lançamentos"_s);

    chkFichaOuro = new QCheckBox(u"Fino cofre"_s, this);
    chkFichaOuro->setObjectName(u"chkFichaOuro"_s);
    chkFinaDinheiro = new QCheckBox(u"Dinheiro contabil"_s, this);
    chkFinaDinheiro->setObjectName(u"chkFinaDinheiro"_s);
    pb = new QProgressBar(this);
    pb->setObjectName(u"pb"_s);
    // A range of 0..1 with value 0 shows an empty bar before any run.
    pb->setRange(0, 1);
    pb->setValue(0);
    lbPosicao = new QLabel(u"0/0"_s, this);
    lbPosicao->setObjectName(u"lbPosicao"_s);
    bExecutar = new QPushButton(u"&Executar"_s, this);
    bExecutar->setObjectName(u"bExecutar"_s);
    BSAIR = new QPushButton(u"&Sair"_s, this);
    BSAIR->setObjectName(u"BSAIR"_s);
    bExecutar->setAutoDefault(false);
    BSAIR->setAutoDefault(false);

    auto* checks = new QHBoxLayout;
    checks->addWidget(chkFichaOuro);
    checks->addWidget(chkFinaDinheiro);
    checks->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->addWidget(lbPosicao);
    botoes->addStretch();
    botoes->addWidget(bExecutar);
    botoes->addWidget(BSAIR);
    auto* l = new QVBoxLayout(this);
    l->addLayout(checks);
    l->addWidget(pb);
    l->addLayout(botoes);

    connect(bExecutar, &QPushButton::clicked, this, &TFAjustaLanc::bExecutarClick);
    connect(BSAIR, &QPushButton::clicked, this, &TFAjustaLanc::BSAIRClick);
    connect(chkFichaOuro, &QCheckBox::clicked, this, &TFAjustaLanc::chkFichaOuroClick);
    connect(chkFinaDinheiro, &QCheckBox::clicked, this, &TFAjustaLanc::chkFinaDinheiroClick);
    atualizaBotoes();
    // Enter runs the focused button; Esc moves back and, on the first box, closes as "Sair".
    new TeclasFormulario(this, chkFichaOuro);
    resize(420, 140);
}

void TFAjustaLanc::atualizaBotoes() {
    bExecutar->setEnabled(!executando_ && chkFichaOuro->isChecked());
    bExecutar->setToolTip(chkFichaOuro->isChecked() ? QString() : u"Marque \"Fino cofre\" para executar"_s);
    BSAIR->setEnabled(!executando_);
    chkFichaOuro->setEnabled(!executando_);
    chkFinaDinheiro->setEnabled(!executando_);
}

void TFAjustaLanc::chkFichaOuroClick() {
    // Ticking one box clears the other; unticking leaves both clear, which disables "Executar".
    if (chkFichaOuro->isChecked())
        chkFinaDinheiro->setChecked(false);
    atualizaBotoes();
}

void TFAjustaLanc::chkFinaDinheiroClick() {
    if (chkFinaDinheiro->isChecked())
        chkFichaOuro->setChecked(false);
    atualizaBotoes();
}

void TFAjustaLanc::bExecutarClick() {
    // Checked again here because the slot can also be called directly, not only through the
    // enabled button.
    if (executando_ || !chkFichaOuro->isChecked())
        return;
    AjustaFinoCofre();
}

void TFAjustaLanc::AjustaFinoCofre() {
    executando_ = true;
    atualizaBotoes();
    // The bar is reset for each run. The callback then sets the maximum to total but never below
    // 1, so a run with total 0 shows "0/0" on a 0..1 bar.
    pb->setRange(0, 1);
    pb->setValue(0);
    ManutencaoContas(DM(), mensagens(), sessao()).AjustaFinoCofre([this](int feitos, int total) {
        pb->setMaximum(std::max(total, 1));
        pb->setValue(feitos);
        lbPosicao->setText(u"%1/%2"_s.arg(feitos).arg(total));
        // Events are processed so the bar and the label repaint during the run; the disabled
        // buttons and reject() keep those events from starting a second run or closing the dialog.
        QApplication::processEvents();
        if (aoProgredir)
            aoProgredir(feitos, total);
    });
    executando_ = false;
    atualizaBotoes();
}

void TFAjustaLanc::BSAIRClick() {
    reject();
}

void TFAjustaLanc::reject() {
    // "Sair", Esc and the window's close (Alt+F4) wait for the run's end.
    if (!executando_)
        QDialog::reject();
}
