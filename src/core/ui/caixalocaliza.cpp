/*
 * A stacked widget holds three search editors, of which one is shown at a time. mostraTexto,
 * mostraData, mostraLista and mostra switch the shown page together with the focus proxy, so
 * focusing the box reaches the visible editor. tipo() is read from the shown page and steers
 * texto() and limpa(). An event filter on every editor turns Enter, Esc and Down into the
 * localizar, limpou and desceParaGrade signals.
 */
#include "core/ui/caixalocaliza.h"
#include "core/ui/campos.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>

TCaixaLocaliza::TCaixaLocaliza(QWidget* parent) : QStackedWidget(parent) {
    setObjectName(QStringLiteral("caixaLocaliza"));
    elocTexto = new QLineEdit(this);
    elocTexto->setObjectName(QStringLiteral("elocTexto"));
    MarcaSemColuna(elocTexto);
    // textEdited fires only for user edits, so the setText below does not trigger it again; the
    // cursor is put back because setText moves it to the end.
    connect(elocTexto, &QLineEdit::textEdited, this, [this](const QString& t) {
        const int p = elocTexto->cursorPosition();
        elocTexto->setText(t.toUpper());
        elocTexto->setCursorPosition(p);
    });
    // A date of the kit: Enter with an impossible or partial date says "Data inválida" and
    // searches nothing; nothing is stored.
    elocData = new EditData(this);
    elocData->setObjectName(QStringLiteral("elocData"));
    MarcaSemColuna(elocData);
    eLocLista = new QComboBox(this);
    eLocLista->setObjectName(QStringLiteral("eLocLista"));
    eLocLista->setEditable(true);
    eLocLista->setInsertPolicy(QComboBox::NoInsert);
    // Each editor is flagged through the "semColuna" property that SemColuna reads.
    MarcaSemColuna(eLocLista->lineEdit());
    addWidget(elocTexto);
    addWidget(elocData);
    addWidget(eLocLista);
    for (QWidget* w : {static_cast<QWidget*>(elocTexto), static_cast<QWidget*>(elocData),
                       static_cast<QWidget*>(eLocLista)})
        w->installEventFilter(this);
    eLocLista->lineEdit()->installEventFilter(this); // the list's typing box may hold the focus
    setFocusProxy(elocTexto);
}

void TCaixaLocaliza::mostraTexto() {
    setCurrentWidget(elocTexto);
    setFocusProxy(elocTexto);
}

void TCaixaLocaliza::mostraData() {
    setCurrentWidget(elocData);
    setFocusProxy(elocData);
}

void TCaixaLocaliza::mostraLista(const QStringList& itens) {
    eLocLista->clear();
    eLocLista->addItems(itens);
    // Both steps are needed, because clearing the index alone would leave typed text in the
    // editable combo.
    eLocLista->setCurrentIndex(-1);
    eLocLista->setEditText({});
    setCurrentWidget(eLocLista);
    setFocusProxy(eLocLista);
}

void TCaixaLocaliza::mostra(Tipo t, const QStringList& itens) {
    switch (t) {
    case Tipo::Data: mostraData(); break;
    case Tipo::Lista: mostraLista(itens); break;
    default: mostraTexto(); break;
    }
}

TCaixaLocaliza::Tipo TCaixaLocaliza::tipo() const {
    if (currentWidget() == elocData)
        return Tipo::Data;
    if (currentWidget() == eLocLista)
        return Tipo::Lista;
    return Tipo::Texto;
}

QString TCaixaLocaliza::texto() const {
    switch (tipo()) {
    case Tipo::Data: {
        const QString t = elocData->text();
        // The date mask keeps its separators in text(), so a box without any digit reads as empty.
        for (const QChar c : t)
            if (c.isDigit())
                return t;
        return {};
    }
    case Tipo::Lista: return eLocLista->currentText();
    default: return elocTexto->text();
    }
}

void TCaixaLocaliza::limpa() {
    switch (tipo()) {
    case Tipo::Data: elocData->clear(); break;
    case Tipo::Lista:
        eLocLista->setCurrentIndex(-1);
        eLocLista->setEditText({});
        break;
    default: elocTexto->clear(); break;
    }
}

void TCaixaLocaliza::focaCaixa() {
    currentWidget()->setFocus();
}

bool TCaixaLocaliza::eventFilter(QObject* o, QEvent* e) {
    // Keys typed into the list arrive from its inner line edit; mapping that edit to the combo
    // lets the comparison with the shown page match.
    if (o == eLocLista->lineEdit())
        o = eLocLista;
    if (e->type() != QEvent::KeyPress || o != currentWidget())
        return QStackedWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    // Any modifier other than the keypad's lets the key pass untouched, so keypad Enter is handled
    // but Ctrl+Enter or Shift+Down are not.
    if (k->modifiers() & ~Qt::KeypadModifier)
        return QStackedWidget::eventFilter(o, e);
    const bool linha = o == elocTexto || o == elocData;
    switch (k->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // confere shows the warning and brings the focus back for a bad date; the key is still
        // consumed, so no search runs.
        if (o == elocData && !elocData->confere())
            return true;
        emit localizar();
        return true;
    case Qt::Key_Escape:
        // In the list, Esc and Down are left to the combo's own handling.
        if (!linha)
            break;
        // Both line boxes derive from QLineEdit, so the cast holds for elocTexto and elocData.
        static_cast<QLineEdit*>(o)->clear();
        emit limpou();
        return true;
    case Qt::Key_Down:
        if (!linha)
            break;
        emit desceParaGrade();
        return true;
    default: break;
    }
    return QStackedWidget::eventFilter(o, e);
}
