/*
 * Builds the message dialog: a memo that takes the layout's stretch, above two tool buttons that
 * accept or reject. An event filter on the memo turns Ctrl+Tab into a typed tab while plain Tab
 * moves focus. The text is converted between the memo's LF breaks and CR LF on the way in and out.
 */
#include "whatsapp/uwappmensagem.h"

#include "core/ui/teclasformulario.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

TFwappmensagem::TFwappmensagem(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fwappmensagem"));
    setWindowTitle(QStringLiteral("Mensagem"));
    resize(420, 260);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    SpeedButton1 = new QToolButton(this);
    SpeedButton1->setObjectName(QStringLiteral("SpeedButton1"));
    SpeedButton1->setText(QStringLiteral("&Enviar"));
    SpeedButton1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    SpeedButton2 = new QToolButton(this);
    SpeedButton2->setObjectName(QStringLiteral("SpeedButton2"));
    SpeedButton2->setText(QStringLiteral("&Cancelar"));
    SpeedButton2->setToolButtonStyle(Qt::ToolButtonTextOnly);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(SpeedButton1);
    botoes->addWidget(SpeedButton2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Memo1, 1);
    layout->addLayout(botoes);

    connect(SpeedButton1, &QToolButton::clicked, this, &TFwappmensagem::SpeedButton1Click);
    connect(SpeedButton2, &QToolButton::clicked, this, &TFwappmensagem::SpeedButton2Click);
    // Tab leaves the memo for the buttons; Ctrl+Tab types the tab.
    Memo1->setTabChangesFocus(true);
    // Without this filter Ctrl+Tab would never reach eventFilter before the memo handles the key.
    Memo1->installEventFilter(this);
    new TeclasFormulario(this, Memo1);
    Memo1->setFocus();
}

bool TFwappmensagem::eventFilter(QObject* o, QEvent* e) {
    if (o == Memo1 && e->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(e);
        // Only Ctrl alone with Tab is caught; Ctrl+Shift+Tab and other combinations go on to the
        // default handling.
        if (k->key() == Qt::Key_Tab && k->modifiers() == Qt::ControlModifier) {
            Memo1->insertPlainText(QStringLiteral("\t"));
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

QString TFwappmensagem::Texto() const {
    QString t = Memo1->toPlainText();
    // The memo holds breaks as LF, so each one becomes CR LF: "a\nb" comes back as "a\r\nb".
    t.replace(u'\n', QStringLiteral("\r\n"));
    return t;
}

void TFwappmensagem::DefineTexto(const QString& texto) {
    QString t = texto;
    // CR LF pairs are reduced to LF so the memo keeps no stray CRs; a lone LF is left as it is.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    Memo1->setPlainText(t);
    // The cursor goes to the end so typing continues after the initial text.
    Memo1->moveCursor(QTextCursor::End);
}

void TFwappmensagem::SpeedButton1Click() {
    accept();
}

void TFwappmensagem::SpeedButton2Click() {
    reject();
}
