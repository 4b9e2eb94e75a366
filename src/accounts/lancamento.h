#pragma once
// The rules of a current-account posting, without widgets: the arithmetic that keeps value, gross
// weight, purity, price per gram and fine gold consistent, the choice of that arithmetic when a
// field is left, the cash-book flag TIPO4 of each row, the posting the opener is told about
// (UltimoIdConta) and the ordered checks of a save.
//
// The posting dialog (TFlancClientes) and the dialogs built on it (remittance, employee, expense,
// closing and ticket postings) use these, handing in their own check lists where they differ.

#include "core/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The five numbers of a posting as the fields hold them.
struct ValoresLancamento {
    Decimal valor; // V, money (R$)
    Decimal bruto; // B, gross weight (g)
    Decimal mil;   // M, price per gram of fine gold
    Decimal teor;  // T, purity (%)
    Decimal fino;  // F, fine gold (g)
    bool operator==(const ValoresLancamento&) const = default;
};

// Which of the fields a calculation writes back; the others keep what they show.
struct CamposCalculados {
    bool valor = false;
    bool bruto = false;
    bool mil = false;
    bool teor = false;
    bool fino = false;
    bool operator==(const CamposCalculados&) const = default;
};

struct ResultadoCalculo {
    ValoresLancamento valores; // every number as read (negatives as 0) or as computed
    CamposCalculados escritos;
};

// How the posting arithmetic rounds what it computes: by RoundABNT to the places of each quantity,
// or not at all (the dialogs that take products as computed). Quotients are always taken at the
// working scale (Casas::Trabalho) first.
struct PoliticaCalculo {
    bool arredonda = true;
    int casasValor = Casas::Dinheiro;
    int casasFino = Casas::Fino;
    int casasPreco = Casas::Preco;
    int casasTeor = Casas::Teor;
    // The closing dialog's variant of the modes (TFlancFechamento): mode 0 gives gold B = F
    // whatever F is and leaves the purity as it stands (never 100); mode 2 never works the purity
    // out; there is no mode 4. Its triggers (GatilhoSaida below): leaving the value forwards always
    // runs mode 0; gross weight and purity run mode 1 when changed, in either direction; the price
    // runs mode 0 for money and mode 1 for gold.
    bool fechamento = false;

    // The posting dialog's: value, fine gold and price to 2 places, purity to 3.
    static PoliticaCalculo ABNT() { return {}; }
    // The closing dialog's: rounded as the posting dialog, with the closing variant.
    static PoliticaCalculo Fechamento() {
        PoliticaCalculo p;
        p.fechamento = true;
        return p;
    }
    // Products and quotients kept as computed.
    static PoliticaCalculo SemArredondamento() {
        PoliticaCalculo p;
        p.arredonda = false;
        return p;
    }
    // `v` rounded to `casas` places under this policy.
    Decimal aplica(const Decimal& v, int casas) const { return arredonda ? RoundABNT(v, casas) : v; }
};

// The posting arithmetic. Inputs below 0 count as 0.
//   mode 0, value typed:            F = V / M; gold with F > 0: B = F, T = 100; else B = 0;
//                                   money: T = 0                              -> F, V, B, T
//   mode 1, gross or purity typed:  F = T x B / 100 (T = 0: F = B); V = M x F -> F, V
//   mode 2, fine typed, price known: gold with B, F > 0 and T = 0: T = F / B x 100; V = M x F;
//                                   B = F (gold) or 0 (money); money: T = 0   -> F, V, B, T
//   mode 3, fine typed, no price:   gold: T = F / B x 100 when B, F > 0 and T = 0, else T = 0;
//                                   M = V / F (0 unless V, F > 0)             -> M, T
//   mode 4, price typed, fresh gold: F = V / M; B = F; T = 100 when F > 0     -> F, B (, T)
// Another mode changes nothing.
//
// The building blocks are public so that dialogs with formulas of their own (remittance,
// employee, expense, ticket) compose them under their policy instead of copying the rules:
//
//   CalculoLancamento c(PoliticaCalculo::SemArredondamento());
//   fino = c.fino(teor, bruto); valor = c.valor(mil, fino);
//
//   PoliticaCalculo p;  p.casasTeor = 2;      // the ticket's purity to 2 places
//   CalculoLancamento t(p);
//   teor = t.teor(valorGrama, mil); fino = t.fino(teor, bruto); total = t.valor(valorGrama, bruto);
class CalculoLancamento {
public:
    enum class Arredonda { ABNT, Nenhum };

    explicit CalculoLancamento(PoliticaCalculo politica = PoliticaCalculo::ABNT()) : p_(politica) {}
    const PoliticaCalculo& politica() const { return p_; }

    // The five modes above under this object's policy.
    ResultadoCalculo calculaModo(int modo, const ValoresLancamento& entrada, bool ouro) const;
    // The same with the posting dialog's rounding (ABNT) or none.
    static ResultadoCalculo calcula(int modo, const ValoresLancamento& entrada, bool ouro,
                                    Arredonda arredonda = Arredonda::ABNT);

    // Building blocks; arguments below 0 count as 0, a quotient by 0 gives 0.
    // Fine gold of a gross weight at a purity: T x B / 100 (fine-gold places).
    Decimal fino(const Decimal& teor, const Decimal& bruto) const;
    // Fine gold a value buys at a price per gram: V / M (fine-gold places).
    Decimal finoDoValor(const Decimal& valor, const Decimal& mil) const;
    // Value of a weight at a price per gram: M x F (money places).
    Decimal valor(const Decimal& mil, const Decimal& peso) const;
    // Purity: part / whole x 100 (purity places), e.g. fine / gross.
    Decimal teor(const Decimal& parte, const Decimal& todo) const;
    // Price per gram: V / F (price places).
    Decimal preco(const Decimal& valor, const Decimal& fino) const;

private:
    PoliticaCalculo p_;
};

// The numeric fields of the dialog that trigger the arithmetic when left.
enum class CampoLancamento { Valor, Bruto, Mil, Teor, Fino };

// What leaving a numeric field asks for: the mode to run (-1: none) and whether the entry is
// reset on the next return to the type or account field.
struct SaidaCampo {
    int modo = -1;
    bool reiniciaEntrada = false;
    bool operator==(const SaidaCampo&) const = default;
};

// The trigger rule: nothing when the value did not change; leaving value, gross weight or price
// backwards (to a control earlier in the tab order) does nothing, nor leaving the value for the
// date. Leaving the value forwards resets the entry (changed or not) and runs mode 0 when changed;
// gross weight and purity run mode 1; fine gold mode 2 with a price, else 3; the price: money mode
// 0, gold mode 4 on a fresh posting (B = 0, F = 0, M > 0, V > 0), mode 1 with a gross weight and no
// fine gold yet (B > 0, F = 0, M > 0), else mode 2. `v` are the values shown when leaving.
SaidaCampo GatilhoSaida(CampoLancamento campo, bool mudou, bool paraTras, bool paraData, bool ouro,
                        const ValoresLancamento& v);
// The trigger rule of a dialog under policy `p` (the closing variant when p.fechamento).
SaidaCampo GatilhoSaida(const PoliticaCalculo& p, CampoLancamento campo, bool mudou, bool paraTras, bool paraData,
                        bool ouro, const ValoresLancamento& v);

// True when focus going from `de` to `para` goes backwards in the tab order `ordem` (object
// names). A control outside the list is never backwards.
bool FocoParaTras(const QStringList& ordem, const QString& de, const QString& para);

// Items of the dialog's operation combo and posting type combo.
enum class OperacaoLanc { Caixa = 0, Remessa = 1, Travamento = 2, Salario = 3, Vazia = 4 };
enum class TipoLanc { Nenhum = -1, Debito = 0, Credito = 1, Transferencia = 2 };

// OPERACAO of the rows: "L", "R", "F"; empty (no value) for the other items.
QString CodigoOperacao(OperacaoLanc o);
// The operation item of a stored OPERACAO ("" and "L" Caixa, "R" Remessa, "F" Travamento).
OperacaoLanc OperacaoDoCodigo(const QString& codigo);

// TIPO4 of the first row (the posting, or the debit leg) and of the second row (the credit leg):
// "C" counts in the cash books, "N" does not, empty gives no value. `d`/`k` are the kinds of the
// debit/destination and credit accounts, `destino` the destination code, `contaSalario` the
// company's salary account.
struct Tipo4Linhas {
    QString primeira;
    QString segunda;
    bool operator==(const Tipo4Linhas&) const = default;
};
Tipo4Linhas Tipo4Conta(OperacaoLanc o, TipoLanc tipo, bool ouro, const QString& d, const QString& k,
                       const QString& destino, const QString& contaSalario);

// The posting the opener is told about after a save: for the gold screens (group 3) on a debit or
// credit, the posting; otherwise the credit leg when the opener's account is the credit account,
// else the first row.
QString UltimoIdContaLanc(int tipoConta, TipoLanc tipo, const QString& codigoConta,
                          const QString& codigoCredito, const QString& idDebito, const QString& idCredito);

// The proposed history of a closing or a gold remittance: prefix + "F. " + fine + " X " + price +
// " = " + value, the numbers as "1.234,50".
QString HistoricoProposto(const QString& prefixo, const Decimal& fino, const Decimal& mil, const Decimal& valor);

// ---- Checks of a save

// One check: `falha` answers true when the posting must not be saved; then `mensagem` is shown
// (caption "Atenção"), the focus goes to `campo` (object name; empty: stays) and the save ends.
// A quiet check has shown its own box already when `mensagem` is empty (a lookup's "Conta não
// localizada !"). Quiet or not, nothing is written.
struct VerificacaoLanc {
    QString mensagem;
    QString campo;
    bool quieta = false;
    std::function<bool()> falha;
};

// The failed check: its message, field and quietness.
struct FalhaVerificacao {
    QString mensagem;
    QString campo;
    bool quieta = false;
    bool operator==(const FalhaVerificacao&) const = default;
};

// Runs the checks in order and returns the first that fails, none when all pass.
std::optional<FalhaVerificacao> Verifica(const QList<VerificacaoLanc>& verificacoes);

// What the checks of the posting dialog read.
struct DadosVerificacao {
    TipoLanc tipo = TipoLanc::Nenhum;
    OperacaoLanc operacao = OperacaoLanc::Caixa;
    bool ouro = false;
    ValoresLancamento v;
    QString codCliente;      // text of ecodCliente
    QString codCredito;      // text of ecodCredito
    QString tipoDebito;      // kind of the destination/debit account (after the lookup)
    QString tipoCredito;     // kind of the credit account
    QString moedaDebito;     // currency code of the destination (TIPO2 of PESSOAS): "1" gold
    QString bloqueiaLimite;  // "2": may not go beyond its balance plus limit
    int moedaSaldo = 2;      // 1 fine gold, 2 money
    Decimal disponivel;      // balance plus limit of the destination
    bool dataVazia = false;
    QDate data;
    QString historico;
    Decimal milMinimoClienteOuro;
    bool contaLancOuroSemTeor = false;
    bool libMilAbaixoMinimo = false;
    bool libLancSemLimite = false;
};

// The limit rule: a debit on an account that may not go beyond its balance plus limit, by a user
// without the right, may not exceed what is available (fine gold or money by the balance's currency).
bool LimiteEstourado(const DadosVerificacao& d);
extern const QString TextoLimiteEstourado;

// The checks of the posting dialog in their order. `releContas` runs at the lookup step: it looks
// the accounts up again (it may show "Conta não localizada !" and move the focus itself) and
// refreshes the kinds, currency, flag and balance in `d`.
QList<VerificacaoLanc> VerificacoesLancamento(DadosVerificacao& d, std::function<void()> releContas);
