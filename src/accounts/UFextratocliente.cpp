/*
 * Builds the client-statement options dialog and turns its checked buttons into statement options.
 * The constructor stacks three radio groups made by the local helper, then the output check boxes
 * and the print and exit buttons from the shared helpers. opcoes() reads the buttons back, the
 * layout through modelo(), and hands them with kind "C" to OpcoesExtratoTipo before copying the
 * output flags. Every button pointer is written during construction, so the members are null until
 * the constructor has run.
 */
#include "accounts/UFextratocliente.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// Makes a titled box with one radio per pair and writes each new button into the member pointer
// the pair carries, which is how the constructor's members get filled. The QButtonGroup is
// parented to the box, so each box keeps its own single choice.
QGroupBox* grupo(QDialog* pai, QBoxLayout* l, const QString& titulo, const QString& nome,
                 std::initializer_list<std::pair<QRadioButton**, QString>> opcoes) {
    auto* g = new QGroupBox(titulo, pai);
    g->setObjectName(nome);
    auto* gl = new QHBoxLayout(g);
    auto* botoes = new QButtonGroup(g);
    for (const auto& [b, texto] : opcoes) {
        *b = new QRadioButton(texto, g);
        botoes->addButton(*b);
        gl->addWidget(*b);
    }
    l->addWidget(g);
    return g;
}

} // namespace

TFextratocliente::TFextratocliente(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fextratocliente"));
    setWindowTitle(QStringLiteral("Extrado conta cliente"));
    auto* raiz = new QVBoxLayout(this);
    rgModelo = grupo(this, raiz, QStringLiteral("Modelo"), QStringLiteral("rgModelo"),
                     {{&rbGeral, QStringLiteral("Geral")}, {&rbReal, QStringLiteral("Real")},
                      {&rbOuro, QStringLiteral("Ouro")}});
    rgSubTotal = grupo(this, raiz, QStringLiteral("Sub-Total em ?"), QStringLiteral("rgSubTotal"),
                       {{&rbSubReal, QStringLiteral("Real")}, {&rbSubFino, QStringLiteral("Fino")}});
    rgMil = grupo(this, raiz, QStringLiteral("Mostra preço do mil ?"), QStringLiteral("rgMil"),
                  {{&rbMilSim, QStringLiteral("Sim")}, {&rbMilNao, QStringLiteral("Não")}});
    // The defaults come after every group is built, because the pointers are null until grupo has
    // written them.
    rbGeral->setChecked(true);
    rbSubReal->setChecked(true);
    rbMilSim->setChecked(true);
    CriaOpcoesSaidaExtrato(this, raiz, cbWhatsApp, cbPDF, cbEditar);
    CriaBotoesExtrato(this, raiz, bImprimir, bSair);
    // The subtotal box follows the "Geral" button. rbGeral was checked before this connection, so
    // no toggle arrives at start and the box keeps its default visibility, which matches "Geral"
    // being chosen.
    connect(rbGeral, &QRadioButton::toggled, rgSubTotal, &QWidget::setVisible);
}

// Real and Ouro are tested first; anything else, including no checked button, gives Geral.
int TFextratocliente::modelo() const {
    if (rbReal->isChecked())
        return OpcoesExtrato::Real;
    if (rbOuro->isChecked())
        return OpcoesExtrato::Ouro;
    return OpcoesExtrato::Geral;
}

OpcoesExtrato TFextratocliente::opcoes(const QString& codigo, const QString& nome) const {
    OpcoesExtrato o = OpcoesExtratoTipo(
        QStringLiteral("C"), codigo, nome, modelo(),
        rbSubFino->isChecked() ? OpcoesExtrato::SubTotalFino : OpcoesExtrato::SubTotalReal,
        rbMilNao->isChecked() ? OpcoesExtrato::MilNao : OpcoesExtrato::MilSim);
    o.whatsApp = cbWhatsApp->isChecked();
    o.pdf = cbPDF->isChecked();
    // A disabled "Editar" box counts as false even when it is checked.
    o.editar = cbEditar->isEnabled() && cbEditar->isChecked();
    return o;
}
