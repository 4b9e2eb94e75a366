#pragma once
// The actions of a posting row that every current-account screen offers ("Editar", "Apagar",
// "Estornar"), checked once: the row must name a stored posting (the synthetic opening row, id
// "0", never reaches a service), a posting whose ESTORNADO is not "N" is refused with "Lançamento
// já estornado" (caption "Impossível continuar."), and each action needs its right, refused with
// its own text (caption "Acesso Negado"). The services report their own failures.

#include <QString>

class MemDataSet;
class Mensagens;
class ServicosConta;
struct Sessao;

// The posting under the cursor of a screen.
struct LinhaLancamento {
    QString idConta;
    QString codigo;
    QString estornado;
    // IDCONTA, CODIGO and ESTORNADO of visible row `linha` (empty fields when out of range or
    // absent).
    static LinhaLancamento de(const MemDataSet& ds, int linha);
    // The posting the cursor moves to once row `linha` is gone: the next one (the one before at the
    // end of the list); empty when it was the only row.
    static QString idSeguinte(const MemDataSet& ds, int linha);
};

enum class AcaoLancamento { Editar, Apagar, Estornar };

extern const QString TextoLancamentoEstornado;   // "Lançamento já estornado"
extern const QString TituloLancamentoEstornado;  // "Impossível continuar."
extern const QString TituloAcessoNegado;         // "Acesso Negado"
// The refusal text of an action without its right.
QString TextoSemDireito(AcaoLancamento acao);
// The session flag of an action's right.
bool TemDireito(const Sessao& s, AcaoLancamento acao);

class AcoesLancamento {
public:
    // `msg` shows the refusals (with the user's name before the text, as the message helpers do).
    AcoesLancamento(Mensagens& msg, const Sessao& s);

    // Whether `acao` may run on `l`: false silently for no posting or the synthetic row; false with
    // the message for a reversed posting (unless `checaEstorno` is false) or a missing right.
    bool permite(AcaoLancamento acao, const LinhaLancamento& l, bool checaEstorno = true) const;

    // permite() and then the service; true when the service did it.
    bool apaga(ServicosConta& servicos, const LinhaLancamento& l, bool checaEstorno = true) const;
    bool estorna(ServicosConta& servicos, const LinhaLancamento& l) const;

private:
    Mensagens& msg_;
    const Sessao& s_;
};
