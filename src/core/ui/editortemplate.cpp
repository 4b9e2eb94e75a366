/*
 * Edits a ticket template file as plain text. The constructor decodes the file's bytes, and
 * win1252::decodificaArquivo reports into cp1252_ whether they were Windows-1252. salva writes the
 * text back in that same encoding with CR LF line ends, and reject offers to save pending changes
 * before closing.
 */
#include "core/ui/editortemplate.h"

#include "core/ufuncoes.h"
#include "core/win1252.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QFontDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

EditorTemplateTicket::EditorTemplateTicket(const QString& caminho, QWidget* parent)
    : QDialog(parent), caminho_(caminho) {
    setObjectName(QStringLiteral("EditorTemplateTicket"));
    setWindowTitle(caminho);
    resize(760, 560);

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("editor"));
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* botoes = new QDialogButtonBox(this);
    QPushButton* salvar = botoes->addButton(QStringLiteral("Salvar"), QDialogButtonBox::AcceptRole);
    salvar->setObjectName(QStringLiteral("bsalvar"));
    QPushButton* fechar = botoes->addButton(QStringLiteral("Fechar"), QDialogButtonBox::RejectRole);
    fechar->setObjectName(QStringLiteral("bfechar"));
    // Salvar only writes: the box's accepted signal is not connected, so the dialog stays open
    // after saving.
    connect(salvar, &QPushButton::clicked, this, [this] { salva(); });
    connect(fechar, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(editor_);
    layout->addWidget(botoes);

    QFile f(caminho);
    // A file that cannot be read opens as an empty editor; with cp1252_ still false, saving then
    // writes UTF-8.
    if (f.open(QIODevice::ReadOnly)) {
        const QByteArray dados = f.readAll();
        editor_->setPlainText(win1252::decodificaArquivo(dados, &cp1252_));
    }
    // Cleared after loading so the loaded text itself does not count as a change.
    editor_->document()->setModified(false);
}

QString EditorTemplateTicket::texto() const {
    return editor_->toPlainText();
}

void EditorTemplateTicket::defineTexto(const QString& texto) {
    editor_->setPlainText(texto);
    // Marked as changed so that closing offers to save text set by code.
    editor_->document()->setModified(true);
}

bool EditorTemplateTicket::modificado() const {
    return editor_->document()->isModified();
}

bool EditorTemplateTicket::salva() {
    // Templates are edited on any workstation: keep CR LF line ends.
    QString texto = editor_->toPlainText();
    // Collapsing CR LF first keeps existing pairs from doubling: "a\r\nb\nc" becomes "a\nb\nc" and
    // then "a\r\nb\r\nc".
    texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\n', QStringLiteral("\r\n"));
    QByteArray dados;
    if (cp1252_) {
        const std::optional<QByteArray> bytes = win1252::codifica(texto);
        // A character with no Windows-1252 byte stops the save before anything is written.
        if (!bytes) {
            MsgErro(QStringLiteral("O texto tem caracteres que o arquivo não aceita."),
                    QStringLiteral("Erro"));
            return false;
        }
        dados = *bytes;
    } else {
        dados = texto.toUtf8();
    }
    // QSaveFile writes aside and replaces the file only on commit, so a failed or short write
    // leaves the old file in place.
    QSaveFile f(caminho_);
    if (!f.open(QIODevice::WriteOnly) || f.write(dados) != dados.size() || !f.commit()) {
        MsgErro(QStringLiteral("Não foi possível gravar ") + caminho_ + QStringLiteral("\r\n") +
                    f.errorString(),
                QStringLiteral("Erro"));
        return false;
    }
    editor_->document()->setModified(false);
    return true;
}

void EditorTemplateTicket::reject() {
    // Declining the question closes the dialog and drops the changes; agreeing when the save then
    // fails keeps the dialog open.
    if (modificado() && Confirma(QStringLiteral("Salvar as alterações?"), QStringLiteral("Atenção")) &&
        !salva())
        return;
    QDialog::reject();
}
