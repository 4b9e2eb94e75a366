#pragma once
// TFdatalanc ("Data de Lancamento"): sets the session's posting date DataLancamento. The field
// shows it; leaving the field with a text that is no date (or blank) puts the server date
// DataDigitacao in it. Enter in the field moves to "Confirma", Enter on "Confirma" confirms; Esc in
// the field closes without change, Esc on "Confirma" goes back to the field.
// Registered as the main window's "MostraDataLancamento" hook.

#include <QDialog>

class EditData;
class QPushButton;

class TFdatalanc : public QDialog {
    Q_OBJECT
public:
    explicit TFdatalanc(QWidget* parent = nullptr);

    EditData* datalancamento;
    QPushButton* bGravar;

    void datalancamentoExit();
    void bGravarClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
};

void RegistraDataLancamento();
