/*
 * Builds the average-quotation dialog: a read-only six-column table below a top row that holds a
 * two-date period, a third date and a "Pesquisar" button. All three dates start at today. The two
 * handlers store an outcome in Tag (1 before accept, 0 before reject), and CriaCotacaoMedia is the
 * factory that makes the dialog with the given owner.
 */
#include "gold/ucotacaomedia.h"

#include "core/ui/campos.h"

#include <QDate>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TFcotacaomedia::TFcotacaomedia(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fcotacaomedia"));
    setWindowTitle(QStringLiteral("Cotação média"));

    // The table starts with no rows, and the six header labels match the column count given.
    // NoEditTriggers stops the user from editing cells.
    DBGrid1 = new QTableWidget(0, 6, this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setHorizontalHeaderLabels({QStringLiteral("Data"), QStringLiteral("Conta"), QStringLiteral("Mil"),
                                        QStringLiteral("Fino"), QStringLiteral("Valor"), QStringLiteral("Horário")});
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    edataini = new EditData(this);
    edataini->setObjectName(QStringLiteral("edataini"));
    edatafim = new EditData(this);
    edatafim->setObjectName(QStringLiteral("edatafim"));
    edata = new EditData(this);
    edata->setObjectName(QStringLiteral("edata"));
    // The date is read once, so all three fields show the same day even when the window is built
    // across midnight.
    const QDate hoje = QDate::currentDate();
    edataini->defineData(hoje);
    edatafim->defineData(hoje);
    edata->defineData(hoje);
    bpesquisar = new QPushButton(QStringLiteral("Pesquisar"), this);
    bpesquisar->setObjectName(QStringLiteral("bpesquisar"));

    auto* periodo = new QGroupBox(QStringLiteral("Período"), this);
    auto* lp = new QHBoxLayout(periodo);
    lp->addWidget(edataini);
    lp->addWidget(new QLabel(QStringLiteral("a"), periodo));
    lp->addWidget(edatafim);
    auto* topo = new QHBoxLayout;
    topo->addWidget(periodo);
    topo->addWidget(edata);
    topo->addWidget(bpesquisar);
    topo->addStretch();
    auto* l = new QVBoxLayout(this);
    l->addLayout(topo);
    l->addWidget(DBGrid1);
}

// Tag is set before the dialog closes, so a caller that reads it after exec sees the outcome.
void TFcotacaomedia::BGRAVARClick() {
    Tag = 1;
    accept();
}

void TFcotacaomedia::BCANCELARClick() {
    Tag = 0;
    reject();
}

TFcotacaomedia* CriaCotacaoMedia(QWidget* parent) {
    return new TFcotacaomedia(parent);
}
