/*
 * Builds a borderless window with a counter label over a progress bar and places it at the centre
 * of its parent's window, or of the primary screen when there is no parent. As a batch advances,
 * it updates both the label and the bar, then runs pending events so the window repaints inside a
 * long loop.
 */
#include "core/ui/progressbar.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

TFProgressBar::TFProgressBar(int total, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), total_(total) {
    setObjectName(QStringLiteral("FProgressBar"));
    auto* l = new QVBoxLayout(this);
    lblContador = new QLabel(this);
    lblContador->setObjectName(QStringLiteral("lblContador"));
    lblContador->setAlignment(Qt::AlignCenter);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // A negative total gives the range 0..0.
    ProgressBar1->setRange(0, qMax(total, 0));
    ProgressBar1->setValue(0);
    l->addWidget(lblContador);
    l->addWidget(ProgressBar1);
    resize(360, 80);
    lblContador->setText(QStringLiteral("0/%1").arg(total_));
    QWidget* janela = parent ? parent->window() : nullptr;
    const QRect area = janela ? janela->geometry()
                              : (QApplication::primaryScreen() ? QApplication::primaryScreen()->availableGeometry()
                                                                : QRect());
    if (area.isValid())
        move(area.center() - rect().center());
}

void TFProgressBar::avanca(int i) {
    lblContador->setText(QStringLiteral("%1/%2").arg(i).arg(total_));
    // The bar is clamped to 0..total, while the label shows `i` as given.
    ProgressBar1->setValue(qBound(0, i, qMax(total_, 0)));
    QApplication::processEvents();
}

void TFProgressBar::mensagem(const QString& texto) {
    lblContador->setText(texto);
    QApplication::processEvents();
}
