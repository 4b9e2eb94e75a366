#pragma once
// "Configurar Colunas": the column dialog of the data grids. It lists every column of a grid in
// the order shown, with a tick for the shown ones and each column's width; "Subir" and "Descer"
// (also Ctrl+Up / Ctrl+Down) move the chosen column; "OK" puts order, ticks and widths on the
// grid, "Cancelar" leaves it as it was. Columns without a title are named by their field. A width
// set narrower than a column's widest amount or code is widened to it, as after every load.
#include <QDialog>

class QListWidget;
class QPushButton;
class QSpinBox;
class TGradeDados;

class TFConfiguraColunas : public QDialog {
    Q_OBJECT
public:
    explicit TFConfiguraColunas(TGradeDados* grade, QWidget* parent = nullptr);

    QListWidget* lista = nullptr;
    QSpinBox* largura = nullptr;
    QPushButton* bSubir = nullptr;
    QPushButton* bDescer = nullptr;
    QPushButton* bOK = nullptr;
    QPushButton* bCancelar = nullptr;

    // Moves the chosen column one place up (-1) or down (+1).
    void move(int passo);
    // Puts the dialog's order, ticks and widths on the grid.
    void aplica();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    TGradeDados* grade_;
};

// Shows the dialog on `grade`; on "OK" applies it and, when `arquivo` is not empty, saves the
// layout there (SalvaColunasGrid; a failure to write is shown). True when the user chose "OK".
bool ConfiguraColunasGrid(TGradeDados* grade, const QString& arquivo, QWidget* parent = nullptr);
