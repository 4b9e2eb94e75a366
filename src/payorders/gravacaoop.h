#pragma once
// Saving one payment order from the entry form, without widgets: the checks in the form's order,
// the default price, the value/fine arithmetic, the fill from the latest order of an account,
// the insert or the guarded update with its audit row on the same transaction, and the value
// lists (banks, cities, closings) the screens offer.
#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"
#include <QDate>
#include <QString>
#include <optional>
#include <stdexcept>
#include <string>

// The fields the form writes.
struct DadosOP {
    int tipoPagamento = 0; // TipoPagamentoOP
    QString favorecido, cpfCnpj, remetente, conta, agencia, banco, documento;
    int pixTipo = 0; // TipoChavePix
    QString pixChave;
    Decimal valor, taxa, fino, mil;
    QString codDebito, codCredito; // blank: stored NULL
    QString cidade, endereco, bairro, compraOuro, observacao;
    QDate emissao;
};

// The parameters of the company the form reads (OPS_USACONTADEBITO, OPS_USACONTAFECHAMENTO).
struct ParametrosOP {
    QString usaContaDebito;
    QString usaContaFechamento;
};

// A failed check: the message and the name of the control to focus.
struct FalhaOP {
    QString mensagem;
    QString campo;
};

// The save checks in order; nullopt when the order may be saved.
std::optional<FalhaOP> VerificaOP(const DadosOP& d, const ParametrosOP& p);

// PRECOMILPADRAO rounded to the nearest hundred, an exact half to the even hundred.
Decimal PrecoMilPadraoOP(const Decimal& precoMilPadrao);
// value := fine × price at two places (0 unless both are above 0).
Decimal CalculaValorOP(const Decimal& fino, const Decimal& mil);
// fine := value / price at two places (0 unless both are above 0).
Decimal CalculaFinoOP(const Decimal& valor, const Decimal& mil);

// Raised when an order cannot be edited (closed, cancelled or gone).
class OPNaoEditavel : public std::runtime_error {
public:
    OPNaoEditavel() : std::runtime_error("OP não pode ser editada") {}
};

// Raised when an order being edited was changed at another workstation after the form read it.
class OPAlteradaEmOutraEstacao : public OPNaoEditavel {
public:
    const char* what() const noexcept override {
        return "Esta OP foi alterada em outra estação depois de aberta aqui. Nada foi gravado: a lista "
               "será atualizada para mostrá-la como está agora.";
    }
};

// Raised when an order being edited was deleted at another workstation after the form read it.
class OPExcluidaEmOutraEstacao : public OPAlteradaEmOutraEstacao {
public:
    explicit OPExcluidaEmOutraEstacao(const QString& codOps)
        : texto_(QStringLiteral("A OP %1 foi excluída em outra estação depois de aberta aqui.")
                     .arg(codOps.trimmed())
                     .toStdString()) {}
    const char* what() const noexcept override { return texto_.c_str(); }

private:
    std::string texto_;
};

// Raised when a save is refused before anything is written: an account code that names no
// account, or a computed amount beyond its column's declared size. `campo`: the control to focus.
class RecusaOP : public std::runtime_error {
public:
    RecusaOP(const QString& texto, QString campo)
        : std::runtime_error(texto.toStdString()), campo(std::move(campo)) {}
    QString campo;
};

class GravacaoOP {
public:
    // `t`: the main transaction (the data module's trans).
    GravacaoOP(db::Transaction& t, QString codEmpresa, QString codUsuario, QDate dataDigitacao);

    // Both save first read again the accounts of the codes they store (NomeConta) and check the
    // amounts against their columns' declared size: RecusaOP, nothing written, when one fails.
    // Inserts a new order under a new key (ProximoCodigo "OPS"), audit "INCLUSAO", commits.
    // Returns the key.
    QString insere(const DadosOP& d);
    // Updates order `codOps` when it is open or confirmed, audit "ALTERACAO", commits. Raises
    // OPNaoEditavel when the order is closed, cancelled or gone. With `lido` (the order's columns as
    // the form read them) the update takes the row only while each column the form saves still holds
    // what was read: OPAlteradaEmOutraEstacao otherwise. Any error rolls back, nothing is written.
    void altera(const QString& codOps, const DadosOP& d, const Registro& lido = {});
    // The columns the form saves (those of an update).
    static QStringList ColunasFormulario();

    // The latest order (any company) whose account holds `texto`, or nullopt.
    std::optional<Registro> UltimaOPDaConta(const QString& texto);
    // The name of an active client account (kind "C") of the company; empty when not found.
    QString NomeConta(const QString& codigo);

private:
    static Registro registro(const DadosOP& d);
    // The refusals of the save (RecusaOP), on t_ before anything is written.
    void confere(const Registro& r, const DadosOP& d);
    void acrescentaListas(const DadosOP& d);
    db::Transaction& t_;
    QString codEmpresa_, codUsuario_;
    QDate dataDigitacao_;
};
