#pragma once
// The closing postings of the gold-entry file (TFlancFechamento) without widgets: the history
// proposed for a closing or a remittance, the price proposed for an account, the checks of a save
// and the one CONTA row it writes. The arithmetic is the posting dialog's (CalculoLancamento under
// PoliticaCalculo::Fechamento()), the checks run through Verifica and the row goes through the
// shared writer (GravadorContas): the row and its "INCLUSAO" audit row in one unit of the posting
// services' retry routine, committed together, the receipt after the commit.
//
//   LancamentoFechamento l;  l.tipo = TipoLanc::Debito; l.codigo = "20"; ... l.operacao = "F";
//   if (auto f = Verifica(VerificacoesFechamento(l, restrita, encontrada))) { ... show f->mensagem ... }
//   GravadorFechamento g(DM(), mensagens(), sessao());
//   if (g.grava(l)) ... g.idGravado ...

#include "accounts/gravalancamento.h"
#include "accounts/lancamento.h"
#include "core/auditoria.h"
#include "core/decimal.h"

#include <QDate>
#include <QString>
#include <optional>

// One closing as the dialog holds it.
struct LancamentoFechamento {
    TipoLanc tipo = TipoLanc::Nenhum; // Debito or Credito
    bool ouro = false;                // "Lancamento:" reads "Ouro"
    ValoresLancamento v;
    QDate data;
    QString historico;
    QString codigo;                          // "Destino:"
    QString operacao = QStringLiteral("F");  // OPERACAO of the row
};

// The history proposed on entering an empty history: "TRAVA - F. " (operation "F") or "REMESSA - F. "
// (operation "R") + fine gold + " X " + price + " = " + value, numbers as "1.234,50"; empty for any
// other operation.
QString HistoricoFechamento(const QString& operacao, const ValoresLancamento& v);

// The price proposed for an account: the company's gold-client price for an account whose currency
// (TIPO2 of PESSOAS) is "1", else its standard price, each only above 0; then the account's last
// closing price when it is not 0. nullopt: leave the field as it is.
std::optional<Decimal> PrecoFechamentoProposto(const QString& moedaConta, const Decimal& precoMilClienteOuro,
                                               const Decimal& precoMilPadrao, const Decimal& ultimoMil);

extern const QString TextoClienteNaoLocalizado; // "Cliente não localizado !"

// The checks of a save in their order (caption "Atenção"): destination, type, date, a value or a
// fine gold above 0 ("Valor e obrigatório": a closing of neither stores nothing), history, then
// the account itself (not found with the closing's kinds: "Cliente não localizado !"; restricted for
// the user: "Conta restrita para esse usuário !"). `encontrada` and `restrita` are asked only when
// the earlier checks passed.
QList<VerificacaoLanc> VerificacoesFechamento(const LancamentoFechamento& l, std::function<bool()> encontrada,
                                              std::function<bool()> restrita);

// The parameters of SqlInsertConta for the closing: TIPO3 "O", TIPO4 "N", no transfer links, no
// closing price, amounts by RoundABNT to their columns' places (gross weight, purity and fine gold
// 0 unless above 0).
ParametrosSQL ParametrosFechamento(const LancamentoFechamento& l, const QString& id, const QString& usuario,
                                   const QString& empresa, const QDate& dataDigitacao, const QTime& horario);

class GravadorFechamento : public GravadorContas {
public:
    GravadorFechamento(TDM& dm, Mensagens& msg, Sessao& s);
    // Draws the key, writes the row and its audit row, commits; then the receipt when the company
    // prints posting receipts. A failure is rolled back and shown (nothing stays, audit included).
    bool grava(const LancamentoFechamento& l);
    QString idGravado;
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };
};
