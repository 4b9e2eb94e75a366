#pragma once
// The editor of a ticket template (".LAY"): the file's text in a plain editor, "Salvar" writes it
// back in the encoding it was read in (UTF-8, or Windows-1252 for files made by older editors).

#include <QDialog>

class QPlainTextEdit;

class EditorTemplateTicket : public QDialog {
    Q_OBJECT
public:
    explicit EditorTemplateTicket(const QString& caminho, QWidget* parent = nullptr);

    QString texto() const;
    void defineTexto(const QString& texto);
    bool modificado() const;
    // Writes the text to the file; errors go through Mensagens. True when written.
    bool salva();

protected:
    void reject() override;

private:
    QString caminho_;
    bool cp1252_ = false;
    QPlainTextEdit* editor_ = nullptr;
};
