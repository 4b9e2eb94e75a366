/*
 * Provides the user picker TFPesqOperador: it searches users by description or by code with
 * SqlPesquisaOperadores, lists them in ListView1, and writes the chosen code and company into the
 * session with DialogoConfirmado set. F1 to F4 move between the two search modes, the text and the
 * list. Enter and Esc move through the same path from each box. Other screens pick through
 * pesquisaOperadores(). By default that opens a new modal window on each call, not the long-lived
 * one from CriaFPesqOperador, and tests can install PesquisaOperadoresRoteirizada to answer from a
 * queue.
 */
#include "shell/upesqoperador.h"

#include "core/auditoria.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/operadores.h"
#include "shell/trataexcecao.h"
#include "core/ui/campos.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QPointer>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFPesqOperador::TFPesqOperador(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FPesqOperador"_s);
    setWindowTitle(u"Pesquisa de Usuários"_s);
    resize(560, 420);
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QGridLayout;
    Label1 = new QLabel(u"F-3 Conteúdo Pesquisado:"_s, this);
    epesquisa = new QLineEdit(this);
    epesquisa->setObjectName(u"epesquisa"_s);
    MarcaSemColuna(epesquisa); // a search text
    BitBtn1 = new QPushButton(u"Pesquisar"_s, this);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    // The button takes no focus, so Tab moves only among the text, the radio buttons and the list.
    BitBtn1->setFocusPolicy(Qt::NoFocus);
    rbDescricao = new QRadioButton(u"F-1 Descrição"_s, this);
    rbDescricao->setObjectName(u"rbDescricao"_s);
    rbDescricao->setChecked(true);
    rbCodigo = new QRadioButton(u"F-2 Código"_s, this);
    rbCodigo->setObjectName(u"rbCodigo"_s);
    topo->addWidget(Label1, 0, 0);
    topo->addWidget(epesquisa, 0, 1);
    topo->addWidget(BitBtn1, 0, 2);
    auto* opcoes = new QHBoxLayout;
    opcoes->addWidget(rbDescricao);
    opcoes->addWidget(rbCodigo);
    opcoes->addStretch();
    topo->addLayout(opcoes, 1, 1);
    raiz->addLayout(topo);
    Label2 = new QLabel(u"F-4 Foco nos itens:"_s, this);
    raiz->addWidget(Label2);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName(u"ListView1"_s);
    ListView1->setRootIsDecorated(false);
    ListView1->setAllColumnsShowFocus(true);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Column 0 is a narrow blank column; each row's data goes in columns 1 to 4, where escolhe
    // reads the code at 1 and the company at 4.
    ListView1->setHeaderLabels({QString(), u"Código"_s, u"Usuário"_s, u"Ativo"_s, u"Filial"_s});
    ListView1->setStyleSheet(u"QTreeView::item { border-bottom: 1px solid #d0d0d0; }"_s);
    const int larguras[] = {10, 80, 250, 60, 80};
    for (int i = 0; i < 5; ++i)
        ListView1->setColumnWidth(i, larguras[i]);
    raiz->addWidget(ListView1, 1);

    connect(BitBtn1, &QPushButton::clicked, this, ProtegeConsulta([this] { Buscarusuario(); }));
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, Protege([this] { escolhe(); }));
    for (QWidget* w : {static_cast<QWidget*>(epesquisa), static_cast<QWidget*>(rbDescricao),
                       static_cast<QWidget*>(rbCodigo), static_cast<QWidget*>(ListView1)})
        w->installEventFilter(this);
}

void TFPesqOperador::Buscarusuario() {
    const ConsultaOperadores c =
        SqlPesquisaOperadores(epesquisa->text(), rbCodigo->isChecked(), sessao().CodEmpresa);
    db::Transaction& t = DM().trans();
    // The search reads within the main transaction, starting it when none is active; nothing here
    // commits it.
    if (!t.isActive())
        t.start();
    db::Query q(t, c.sql);
    ligaParametros(q, c.parametros);
    q.execute();
    ListView1->clear();
    while (q.next()) {
        auto* i = new QTreeWidgetItem(ListView1);
        i->setText(1, q.asString(u"CODUSUARIO"_s));
        i->setText(2, q.asString(u"USUARIO"_s));
        // Only "S" shows as Sim; any other value, empty included, shows Não.
        i->setText(3, q.asString(u"ATIVO"_s) == u"S" ? u"Sim"_s : u"Não"_s);
        i->setText(4, q.asString(u"CODEMPRESA"_s));
    }
    if (ListView1->topLevelItemCount() > 0)
        ListView1->setCurrentItem(ListView1->topLevelItem(0));
    ListView1->setFocus();
}

void TFPesqOperador::escolhe() {
    const QList<QTreeWidgetItem*> sel = ListView1->selectedItems();
    // The selected row wins; the current row is used when nothing is selected. With neither, the
    // window stays open and the session is left unchanged.
    QTreeWidgetItem* i = sel.isEmpty() ? ListView1->currentItem() : sel.first();
    if (!i)
        return;
    Sessao& s = sessao();
    s.PesqCodUsuario = i->text(1);
    s.PesqCodEmpresa = i->text(4);
    s.DialogoConfirmado = true;
    accept();
}

void TFPesqOperador::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F1:
        rbDescricao->setChecked(true);
        rbDescricao->setFocus();
        return;
    case Qt::Key_F2:
        rbCodigo->setChecked(true);
        rbCodigo->setFocus();
        return;
    case Qt::Key_F3:
        epesquisa->setFocus();
        epesquisa->selectAll();
        return;
    case Qt::Key_F4:
        ListView1->setFocus();
        if (!ListView1->currentItem() && ListView1->topLevelItemCount() > 0)
            ListView1->setCurrentItem(ListView1->topLevelItem(0));
        return;
    // From the list, Esc is caught by eventFilter and goes back to the search text, so only an Esc
    // that reaches the dialog itself closes it.
    case Qt::Key_Escape:
        reject();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

bool TFPesqOperador::eventFilter(QObject* o, QEvent* e) {
    // Returning false lets every other event through to its widget unchanged.
    if (e->type() != QEvent::KeyPress)
        return false;
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    const bool esc = k->key() == Qt::Key_Escape;
    if (o == epesquisa) {
        if (enter) {
            ProtegeConsulta([this] { Buscarusuario(); })();
            return true;
        }
        if (esc) {
            reject();
            return true;
        }
    } else if (o == rbDescricao || o == rbCodigo) {
        if (enter) {
            // Back to the text with it selected: the next search is typed over the last one.
            epesquisa->setFocus();
            epesquisa->selectAll();
            return true;
        }
    } else if (o == ListView1) {
        if (enter) {
            Protege([this] { escolhe(); })();
            return true;
        }
        if (esc) {
            epesquisa->setFocus();
            epesquisa->selectAll();
            return true;
        }
    }
    return false;
}

// ---- The long-lived window and the picking interface

namespace {
// Guarded: the window belongs to its parent, which may delete it first.
QPointer<TFPesqOperador> janelaPesqOperador;
PesquisaOperadoresJanela pesquisaJanela;
PesquisaOperadores* pesquisaInstalada = nullptr;
} // namespace

TFPesqOperador* FPesqOperador() {
    return janelaPesqOperador;
}

TFPesqOperador* CriaFPesqOperador(QWidget* parent) {
    if (!janelaPesqOperador)
        janelaPesqOperador = new TFPesqOperador(parent);
    return janelaPesqOperador;
}

void LiberaFPesqOperador() {
    // Deleting a null QPointer does nothing, so this also holds when the parent already deleted
    // the window.
    delete janelaPesqOperador;
    janelaPesqOperador = nullptr;
}

bool PesquisaOperadoresJanela::escolhe() {
    // A new window is made for each pick and destroyed on return, so no earlier result is carried
    // into the next pick.
    TFPesqOperador janela;
    janela.exec();
    return sessao().DialogoConfirmado;
}

bool PesquisaOperadoresRoteirizada::escolhe() {
    // Each call is counted, including ones the queue cannot answer.
    ++chamadas;
    if (respostas.isEmpty())
        return false;
    const auto r = respostas.dequeue();
    // A nullopt answer is a refusal and leaves the session untouched. A pair answer sets the user
    // code from its first element and the company from its second.
    if (!r)
        return false;
    Sessao& s = sessao();
    s.PesqCodUsuario = r->first;
    s.PesqCodEmpresa = r->second;
    s.DialogoConfirmado = true;
    return true;
}

PesquisaOperadores& pesquisaOperadores() {
    // The installed picker is used while set; otherwise the window picker is used.
    return pesquisaInstalada ? *pesquisaInstalada : pesquisaJanela;
}

PesquisaOperadores* instalaPesquisaOperadores(PesquisaOperadores* p) {
    PesquisaOperadores* anterior = pesquisaInstalada;
    pesquisaInstalada = p;
    return anterior;
}

bool PesquisaOperador() {
    sessao().DialogoConfirmado = false;
    // The result comes from the session flag, which this function cleared first, not from
    // escolhe's return value.
    pesquisaOperadores().escolhe();
    return sessao().DialogoConfirmado;
}
