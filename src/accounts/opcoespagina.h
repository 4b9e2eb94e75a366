#pragma once
// What the account report pages (joint statement, client statistics, client balances, postings by
// date) build alike: a group of exclusive options in the filter bar, and the PDF a report goes to
// when it is exported or sent by WhatsApp.

#include <QString>

#include <initializer_list>

class KitPagina;
class QGroupBox;
class QRadioButton;

// One option of GrupoOpcoes, handed to its member.
struct OpcaoPagina {
    QRadioButton** destino = nullptr;
    QString texto;
};

// A framed row of exclusive options under `titulo`, over both rows of the filter bar; the first
// option starts chosen.
QGroupBox* GrupoOpcoes(KitPagina& kit, const QString& nome, const QString& titulo,
                       std::initializer_list<OpcaoPagina> opcoes);

// The PDF a report writes: `arquivoPdf` when given (tests); otherwise, when `gera` (WhatsApp or an
// export) and not in the layout editor, a new file named from `nome` in the PDF folder; else none
// (the report shows its preview).
QString PdfDoRelatorio(const QString& nome, bool gera, bool editar, const QString& arquivoPdf);
