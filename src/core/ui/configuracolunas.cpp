/*
 * Builds the column dialog of a TGradeDados and applies it. The constructor fills the list in the
 * grid's visual order, and each item keeps its column's logical index and a pending width in two
 * item roles. Moves, ticks and width edits change only the list. aplica, run by OK before accept,
 * copies order, widths and visibility to the grid's header. ConfiguraColunasGrid runs the dialog
 * modally and saves the result when it is given a file.
 */
#include "core/ui/configuracolunas.h"

#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {
// Item roles above Qt::UserRole, apart from the display and check roles the list itself uses: the
// column's logical index and its width as last set in the dialog.
constexpr int RoleLogica = Qt::UserRole + 1;
constexpr int RoleLargura = Qt::UserRole + 2;

// A hidden column, or one reporting 0, falls back to the model's designed width, so an unticked
// column still offers a usable width.
int larguraAtual(TGradeDados* g, int logica) {
    // A hidden column reports 0: its designed width stands for it.
    const int w = g->isColumnHidden(logica) ? 0 : g->columnWidth(logica);
    return w > 0 ? w : g->modelo()->coluna(logica).largura;
}
} // namespace

TFConfiguraColunas::TFConfiguraColunas(TGradeDados* grade, QWidget* parent)
    : QDialog(parent), grade_(grade) {
    setObjectName(QStringLiteral("FConfiguraColunas"));
    setWindowTitle(QStringLiteral("Configurar Colunas"));
    auto* raiz = new QVBoxLayout(this);
    auto* meio = new QHBoxLayout;
    raiz->addLayout(meio, 1);
    lista = new QListWidget(this);
    lista->setObjectName(QStringLiteral("lista"));
    meio->addWidget(lista, 1);
    auto* lado = new QVBoxLayout;
    meio->addLayout(lado);
    bSubir = new QPushButton(QStringLiteral("&Subir"), this);
    bSubir->setObjectName(QStringLiteral("bSubir"));
    bDescer = new QPushButton(QStringLiteral("&Descer"), this);
    bDescer->setObjectName(QStringLiteral("bDescer"));
    lado->addWidget(bSubir);
    lado->addWidget(bDescer);
    auto* rotulo = new QLabel(QStringLiteral("&Largura:"), this);
    largura = new QSpinBox(this);
    largura->setObjectName(QStringLiteral("largura"));
    largura->setRange(10, 2000);
    rotulo->setBuddy(largura);
    lado->addWidget(rotulo);
    lado->addWidget(largura);
    lado->addStretch(1);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    botoes->addStretch(1);
    bOK = new QPushButton(QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bCancelar->setObjectName(QStringLiteral("bCancelar"));
    botoes->addWidget(bOK);
    botoes->addWidget(bCancelar);
    // No button takes Enter by being auto-default; keyPressEvent decides where Enter goes.
    for (QPushButton* b : {bSubir, bDescer, bOK, bCancelar})
        b->setAutoDefault(false);

    if (grade_ && grade_->modelo()) {
        for (int pos = 0; pos < grade_->colunas(); ++pos) {
            // Items follow visual positions, so a column the user already moved appears where it
            // is shown, not at its model index.
            const int logica = grade_->colunaNaPosicao(pos);
            QString titulo =
                grade_->modelo()->headerData(logica, Qt::Horizontal, Qt::DisplayRole).toString().trimmed();
            if (titulo.isEmpty())
                titulo = grade_->campoDaColuna(logica);
            auto* item = new QListWidgetItem(titulo, lista);
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            item->setCheckState(grade_->isColumnHidden(logica) ? Qt::Unchecked : Qt::Checked);
            item->setData(RoleLogica, logica);
            item->setData(RoleLargura, larguraAtual(grade_, logica));
        }
    }
    // The spin box clamps a width outside 10..2000, and the resulting valueChanged stores the
    // clamped value back in the same item: a stored 5 becomes 10 once its row is chosen.
    connect(lista, &QListWidget::currentRowChanged, this, [this](int l) {
        largura->setEnabled(l >= 0);
        if (l >= 0)
            largura->setValue(lista->item(l)->data(RoleLargura).toInt());
    });
    // Only the current item's pending width changes; the grid is untouched until aplica.
    connect(largura, &QSpinBox::valueChanged, this, [this](int v) {
        if (QListWidgetItem* i = lista->currentItem())
            i->setData(RoleLargura, v);
    });
    connect(bSubir, &QPushButton::clicked, this, [this] { move(-1); });
    connect(bDescer, &QPushButton::clicked, this, [this] { move(+1); });
    connect(bOK, &QPushButton::clicked, this, [this] {
        aplica();
        accept();
    });
    connect(bCancelar, &QPushButton::clicked, this, &QDialog::reject);
    lista->installEventFilter(this); // Ctrl+Up / Ctrl+Down move, before the list takes them as moves of the cursor
    // The handler is connected before this call, so the first row's width is loaded into the spin
    // box straight away.
    if (lista->count() > 0)
        lista->setCurrentRow(0);
    lista->setFocus();
    resize(360, 420);
}

void TFConfiguraColunas::move(int passo) {
    const int l = lista->currentRow();
    const int destino = l + passo;
    // At the ends (top with -1, bottom with +1), or with no row chosen, nothing moves.
    if (l < 0 || destino < 0 || destino >= lista->count())
        return;
    // Taking and reinserting keeps the item's roles and check state; making it current again
    // reloads its width.
    QListWidgetItem* i = lista->takeItem(l);
    lista->insertItem(destino, i);
    lista->setCurrentRow(destino);
}

void TFConfiguraColunas::aplica() {
    if (!grade_ || !grade_->modelo())
        return;
    QHeaderView* h = grade_->horizontalHeader();
    for (int pos = 0; pos < lista->count(); ++pos) {
        const QListWidgetItem* i = lista->item(pos);
        const int logica = i->data(RoleLogica).toInt();
        // The list is walked from position 0, so each column reaches its final place in turn and
        // later moves never disturb the ones already placed.
        h->moveSection(h->visualIndex(logica), pos);
        // The column is shown before its width is set and hidden afterwards by its tick, so an
        // unticked column still gets the width chosen here.
        grade_->setColumnHidden(logica, false);
        grade_->setColumnWidth(logica, i->data(RoleLargura).toInt());
        grade_->setColumnHidden(logica, i->checkState() != Qt::Checked);
    }
    // A width typed here narrower than the amounts shown gives way to them, as a saved layout does.
    grade_->alargaColunasNumericas();
}

bool TFConfiguraColunas::eventFilter(QObject* o, QEvent* e) {
    if (o == lista && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        // Caught on the list itself, because the list would otherwise use Ctrl+Up/Down to move its
        // current row.
        if (k->modifiers() == Qt::ControlModifier && (k->key() == Qt::Key_Up || k->key() == Qt::Key_Down)) {
            move(k->key() == Qt::Key_Up ? -1 : +1);
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void TFConfiguraColunas::keyPressEvent(QKeyEvent* e) {
    if (e->modifiers() == Qt::ControlModifier && (e->key() == Qt::Key_Up || e->key() == Qt::Key_Down)) {
        move(e->key() == Qt::Key_Up ? -1 : +1);
        return;
    }
    // Plain Return or Enter acts as OK from any control except Cancelar, where it goes on to
    // QDialog's own handling.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && e->modifiers() == Qt::NoModifier &&
        focusWidget() != bCancelar) {
        bOK->click();
        return;
    }
    QDialog::keyPressEvent(e);
}

bool ConfiguraColunasGrid(TGradeDados* grade, const QString& arquivo, QWidget* parent) {
    TFConfiguraColunas d(grade, parent);
    if (d.exec() != QDialog::Accepted)
        return false;
    if (!arquivo.isEmpty()) {
        // A failed save is only reported: the grid keeps the applied layout and the call still
        // returns true.
        try {
            SalvaColunasGrid(grade, arquivo);
        } catch (const std::exception& e) {
            MsgAtencao(QString::fromUtf8(e.what()), QStringLiteral("Atenção"));
        }
    }
    return true;
}
