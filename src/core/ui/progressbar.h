#pragma once
// TFProgressBar: the batch progress window of the search screens (marking every row, the state
// changes of marked rows): borderless, centred on the main window, a counter label over a
// progress bar. Made for one batch and freed at its end; `avanca` lets pending window messages run.
#include <QDialog>

class QLabel;
class QProgressBar;

class TFProgressBar : public QDialog {
    Q_OBJECT
public:
    // `total`: the rows to process (the bar's maximum); the counter starts at "0/" + total.
    explicit TFProgressBar(int total, QWidget* parent = nullptr);

    // Row `i` of the batch done: counter "i/" + total, bar at i; pending events run.
    void avanca(int i);
    // A text in place of the counter ("Aplicando alterações").
    void mensagem(const QString& texto);

    QLabel* lblContador = nullptr;
    QProgressBar* ProgressBar1 = nullptr;

private:
    int total_;
};
