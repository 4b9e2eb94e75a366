#pragma once
// The rules of a ticket posting (TFlanctickets) without widgets: the purchase of a gold ticket from
// a client, posted as a money debit on the client's account and a credit on a bank or cash
// account, with the gold figures on both rows.
//
//   ValoresTicket v = CalculaTicket(grama, mil, bruto);        // on every change of the three
//   QList<VerificacaoLanc> c = VerificacoesTicket(dados);      // checks, run with Verifica()
//   GravadorTicket g(DM(), mensagens(), sessao());             // one per window: it keeps its ids
//   if (g.grava(ticket)) accept();                             // else the window stays open
//
// The two ids are drawn once per window (ProximoCodigo "CONTA") and kept, so a failed save tried
// again stores both legs under the same ids. Both legs are one unit of the posting services' retry
// routine on the main transaction, committed at its end; any failure rolls it back and is shown
// (caption "Erro salvando dados"). No audit row and no receipt are written for a ticket.

#include "accounts/lancamento.h"
#include "core/auditoria.h"
#include "core/decimal.h"

#include <QDateTime>
#include <QString>
#include <functional>

class TDM;
class Mensagens;
struct Sessao;

// The three figures worked out from "Valor Grama", "Mil" and "Bruto".
struct ValoresTicket {
    Decimal teor;  // grama / mil x 100, RoundABNT 2 places
    Decimal fino;  // bruto x teor / 100, RoundABNT 2 places (from the rounded teor)
    Decimal total; // bruto x grama, RoundABNT 2 places
    bool operator==(const ValoresTicket&) const = default;
};

// The ticket arithmetic: when grama, mil and bruto are all above 0 the three figures above, else
// three zeros. Quotients at Casas::Trabalho before the rounding.
ValoresTicket CalculaTicket(const Decimal& grama, const Decimal& mil, const Decimal& bruto);

// What the save checks read.
struct DadosTicket {
    QString codCliente; // code of the client found (empty: none)
    QString codCredito; // code of the bank or cash account found (empty: none)
    QString historico;
    Decimal grama;
    Decimal mil;
    Decimal bruto;
};

// The checks of a ticket save in their order, for Verifica() (caption "Atenção"): no client account,
// no bank or cash account, an empty history, a number not above 0; each names the field to focus
// (ecodCliente, ecodCredito, eHistorico, rbruto).
QList<VerificacaoLanc> VerificacoesTicket(const DadosTicket& d);

// One ticket as it is saved.
struct Ticket {
    QString codCliente;
    QString codCredito;
    QString historico;
    Decimal bruto;
    Decimal grama; // stored in MIL, rounded to the column's 2 places
    ValoresTicket valores;
};

class GravadorTicket {
public:
    GravadorTicket(TDM& dm, Mensagens& msg, Sessao& s);

    // The two legs' ids, drawn on the first save and kept for the life of the object.
    QString idCliente;
    QString idCredito;

    // The parameters of SqlInsertConta / SqlUpdateConta for the client leg (segunda = false) or the
    // bank or cash leg, as the ticket's table of columns says.
    ParametrosSQL parametros(const Ticket& t, bool segunda, const QTime& horario) const;

    // Draws the ids when missing, writes both legs as one unit and commits. A failure is rolled back
    // and shown; returns true when stored.
    bool grava(const Ticket& t);

    // The workstation's clock (HORARIO); tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
    // Called inside the unit after each leg is written (0 client, 1 bank); tests force failures here.
    std::function<void(int perna)> aposLinha;
    // How long the retry routine keeps trying (the posting services' default when 0).
    int limiteEsperaMs = 0;

private:
    TDM& dm_;
    Mensagens& msg_;
    Sessao& s_;
};
