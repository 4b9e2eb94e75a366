#pragma once
// Deleting a stored assay without widgets: the assay is copied into ANALIZEOURO_APAGADOS with who
// deleted it and when, and removed from ANALIZEOURO, both in one transaction on the main
// transaction. The delete is keyed by company and number and must remove exactly one row: when
// another workstation deleted the assay first, nothing is written and the caller is told.

#include <QDateTime>
#include <QString>
#include <functional>

class TDM;
struct Sessao;

namespace textosanalise {
inline const QString ConfirmaApagar = QStringLiteral("Confirma apagar ticket?");
inline const QString Confirmacao = QStringLiteral("Confirmação");
inline const QString JaApagada = QStringLiteral("Esta análise já foi apagada, ou está sendo apagada em outra estação.");
inline const QString ErroExcluindo = QStringLiteral("Erro Excluindo");
} // namespace textosanalise

class ApagadorAnalise {
public:
    ApagadorAnalise(TDM& dm, const Sessao& s) : dm_(dm), s_(s) {}

    // The workstation's clock (DATAAPAGOU and HORARIOAPAGOU).
    std::function<QDateTime()> agora = [] { return QDateTime::currentDateTime(); };
    // Runs inside the transaction after the archive row is written (tests force failures here).
    std::function<void()> aposArquivo;

    // Archives and deletes assay `idAnalize` of company `codEmpresa`, committed. False (nothing
    // written) when the assay is no longer there or another workstation is deleting it. Database errors are raised after the
    // transaction was rolled back.
    bool apaga(const QString& codEmpresa, const QString& idAnalize);

private:
    TDM& dm_;
    const Sessao& s_;
};
