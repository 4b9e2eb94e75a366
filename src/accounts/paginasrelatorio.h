#pragma once
// What the account report pages (joint statement, client statistics, client balances, expense
// accounts, postings by date, gold cash book) do alike: a group of exclusive options in the filter
// bar, the dates kept between sessions, the footer totals in money and in fine gold, and the PDF a
// report goes to when it is exported or sent by WhatsApp.

#include "core/decimal.h"

#include <QString>

#include <initializer_list>

class EditData;

// The PDF a report writes: `arquivoPdf` when given (tests); otherwise, when `gera` (WhatsApp or an
// export) and not in the layout editor, a new file named from `nome` in the PDF folder; else none
// (the report shows its preview).
QString PdfDoRelatorio(const QString& nome, bool gera, bool editar, const QString& arquivoPdf);
