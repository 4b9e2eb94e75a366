#pragma once
// The one error type of the report engine: a broken layout, a bad expression, an unwritable
// PDF. The message is meant for the user and names the file, object or expression at fault.

#include <QString>
#include <stdexcept>

class ReportError : public std::runtime_error {
public:
    explicit ReportError(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
    QString mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};
