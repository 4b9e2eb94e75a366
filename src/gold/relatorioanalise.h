#pragma once
// The two reports over stored assays: the deleted assays ("relanalisemovimentodel.lrf", from the
// deleted-assays search) and the melted-gold movement ("relanalisemovimento.lrf", its second page
// listing the period's deleted assays only when there are any).
//
// Both print the dataset "qrtickets" (the movement also "qrticketsApagados"). The price column
// follows the company's UTILIZACOTACAOANALIZE: "Preço Fino" over PRECOFINO when "S", else
// "Preço Mil" over PRECOMIL (the memos Memo21/Memo59 titles, Memo22/Memo68 values).
//
// Nothing to print warns "Não há dados para relatório" and answers false. With `whatsApp` (and
// not `editar`) the report is also written to the PDF folder under its prefix and, once it ran,
// handed to `enviaWhatsApp`. `arquivoPdf` (tests) writes only that file. A report error is raised
// again as "Erro: " and its message.

#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <functional>

class MemDataSet;

struct OpcoesRelatorioAnalise {
    bool editar = false;   // the layout editor ("Editar", ADMIN)
    bool whatsApp = false; // "Enviar WhatsApp?"
    bool utilizaCotacao = false;
    QString arquivoPdf;
    std::function<void(const QString& pdf)> enviaWhatsApp;
};

namespace textosanalise {
inline const QString SemDadosRelatorio = QStringLiteral("Não há dados para relatório");
} // namespace textosanalise

// The memos' texts by the switch.
QString TituloPrecoAnalise(bool utilizaCotacao);
QString CampoPrecoAnalise(const QString& dataset, bool utilizaCotacao);

bool ImprimeAnalisesApagadas(const MemDataSet& qrtickets, const QDate& inicio, const QDate& fim,
                             const QString& usuarioApagou, const OpcoesRelatorioAnalise& o);

// What the movement report prints besides its rows (the screen's totals and filters).
struct DadosRelatorioMovimento {
    QDate inicio;
    QDate fim;
    QString cliente;
    QString garimpo;
    QString utlCotacao; // the parameter's value
    Decimal finoMedio, teorMedio, totalFino, pesoTotal, totalPago;
};

bool ImprimeMovimentoAnalise(const MemDataSet& qrtickets, const MemDataSet& qrticketsApagados,
                             const DadosRelatorioMovimento& d, const OpcoesRelatorioAnalise& o);
