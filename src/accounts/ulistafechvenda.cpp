/*
 * Lists the sale closings for the period shown in two date boxes, in a grid bound to
 * qryFechamentos. The constructor builds the boxes, the search button and the grid and loads the
 * saved dates; the first show runs the search once. The dates are written back once, whichever of
 * done or the destructor comes first, guarded by fechado_. Keys are handled in eventFilter: Enter
 * moves forward and searches from the final date, and Esc steps back and closes from the first
 * date.
 */
#include "accounts/ulistafechvenda.h"

#include "accounts/fechamentosvenda.h"
#include "core/inifile.h"
#include "core/ui/teclasformulario.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "shell/trataexcecao.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString Secao = QStringLiteral("MovPesFechamento");

// Opens the user's INI file afresh on each call; both date boxes are filled through here in the
// constructor.
QDate leData(const QString& chave) {
    return IniFile(CaminhoIni(sessao().ArquivoIniUsuario)).leData(Secao, chave, sessao().DataLancamento);
}

} // namespace

TFListaFechVenda::TFListaFechVenda(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FListaFechVenda"));
    setWindowTitle(QStringLiteral("Fechamentos"));
    resize(720, 460);
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QGridLayout;
    raiz->addLayout(topo);
    topo->addWidget(new QLabel(QStringLiteral("Período"), this), 0, 0, 1, 2);
    edtDataIni = new EditData(this);
    edtDataIni->setObjectName(QStringLiteral("edtDataIni"));
    edtDataFin = new EditData(this);
    edtDataFin->setObjectName(QStringLiteral("edtDataFin"));
    BitBtn1 = new QPushButton(QStringLiteral("Pesquisar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setAutoDefault(false);
    topo->addWidget(edtDataIni, 1, 0);
    topo->addWidget(edtDataFin, 1, 1);
    topo->addWidget(BitBtn1, 1, 2);
    topo->setColumnStretch(3, 1);
    DBGrid1 = new TGradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1, 1);
    // Each column gives the field, the title, the width and, for the amounts, a display mask.
    DBGrid1->defineDados(&qryFechamentos, {{"DATA", "Data", 80},
                                           {"NOME", "Conta", 220},
                                           {"MIL", "Mil", 80, "#,##0.00"},
                                           {"FINO", "Fino", 80, "#,##0.00"},
                                           {"VALOR", "Valor", 100, "#,##0.00"},
                                           {"HORARIO", "Horário", 70}});
    connect(BitBtn1, &QPushButton::clicked, this, Protege([this] { BitBtn1Click(); }));
    // All three boxes send their keys to eventFilter, which decides what Enter and Esc do on each.
    edtDataIni->installEventFilter(this);
    edtDataFin->installEventFilter(this);
    BitBtn1->installEventFilter(this);
    setTabOrder(edtDataIni, edtDataFin);
    setTabOrder(edtDataFin, BitBtn1);
    setTabOrder(BitBtn1, DBGrid1);
    edtDataIni->defineData(leData(QStringLiteral("edtDataIni")));
    edtDataFin->defineData(leData(QStringLiteral("edtDataFin")));
}

TFListaFechVenda::~TFListaFechVenda() {
    FormClose();
}

void TFListaFechVenda::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only the first show searches; showing the dialog again keeps the rows and the dates already
    // typed.
    if (mostrado_)
        return;
    mostrado_ = true;
    BitBtn1Click();
    edtDataIni->setFocus();
}

void TFListaFechVenda::BitBtn1Click() {
    // The list shows the period the boxes show, never one with a date left out.
    if (!edtDataIni->confere() || !edtDataFin->confere())
        return;
    try {
        // The read is committed only after the rows are in qryFechamentos; a throw from either
        // step goes to the catch.
        FechamentosVenda::Consulta(DM().trans(), qryFechamentos, edtDataIni->data(), edtDataFin->data());
        DM().trans().commitRetaining();
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(QStringLiteral("Erro: ") + TextoExcecao(e), QStringLiteral("Erro"));
    }
}

// done and the destructor both reach FormClose; fechado_ keeps the dates from being written twice.
void TFListaFechVenda::done(int r) {
    FormClose();
    QDialog::done(r);
}

void TFListaFechVenda::FormClose() {
    if (fechado_)
        return;
    fechado_ = true;
    GravaDatas(Secao, {edtDataIni, edtDataFin});
}

bool TFListaFechVenda::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
        // Enter on the final date runs the search instead of moving on; on the other widgets it
        // moves to the next one.
        if (o == edtDataFin)
            BitBtn1Click();
        else
            TeclaEnter(qobject_cast<QWidget*>(o));
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        // Esc on the first date closes the dialog as rejected; on the other widgets it moves focus
        // back one step.
        if (o == edtDataIni)
            reject();
        else
            focusPreviousChild();
        return true;
    }
    return QDialog::eventFilter(o, e);
}
