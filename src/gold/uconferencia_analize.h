#pragma once
// TFconferencia_analize ("Conferência de analize"): settles a gold posting sent to the transit
// account for assay. The operator types the fine gold the assay gave ("Resultado Fino"); the
// difference against the posting's fine gold fills "Diferença Fino" (still editable), and "&Gravar"
// books both through ConferenciaAnalise. Opened modally by the gold cash book through the screen
// registry ("TFconferencia_analize" with CODEMPRESA and IDCONTA).

#include "gold/conferenciaanalise.h"

#include <QDialog>
#include <memory>

class EditValor;
class QLineEdit;
class QPushButton;

class TFconferencia_analize : public QDialog {
    Q_OBJECT
public:
    explicit TFconferencia_analize(QWidget* parent = nullptr);
    ~TFconferencia_analize() override;

    QLineEdit* idconta;
    QLineEdit* codigo;
    QLineEdit* nome;
    QLineEdit* historico;
    QLineEdit* data;
    QLineEdit* bruto;
    QLineEdit* teor;
    QLineEdit* fino;
    EditValor* rresultado;
    EditValor* rdiferencafino;
    QPushButton* BGRAVAR;
    QPushButton* BCANCELAR;

    // Loads posting `idConta` of company `codEmpresa`; false (after a warning) when absent.
    bool abre(const QString& codEmpresa, const QString& idConta);
    void rresultadoChange();
    void BGRAVARClick();

    ConferenciaAnalise& conferencia() { return *conferencia_; }
    const LancamentoConferido& lancamento() const { return lancamento_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    std::unique_ptr<ConferenciaAnalise> conferencia_;
    LancamentoConferido lancamento_;
};

// Registers the dialog under "TFconferencia_analize" in the screen registry.
void RegistraConferenciaAnalise();
