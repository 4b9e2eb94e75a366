#pragma once
// Brings a shared database of an older version to the version the program expects
// (esquema::VersaoAtual). Runs on the connection it is given, which must be its own: the
// upgrade commits every statement on its own, so each step's additions are visible to the
// statements after them, and writes a step's number only after its last statement committed.
//
// A step that stops leaves the version of the step before; every statement can run again, and
// a type conversion resumes from what the catalogue shows. Before a column is dropped its copy
// is checked row by row; a failed copy or fill stops the upgrade with every value still held.
//
// Statements that the server refuses without losing anything (an object that already exists)
// are logged in the "SqlLog" folder and the step goes on; failures of catalogue lookups, drops,
// table creations, copies and the version row stop the upgrade with a db::Error or
// std::runtime_error whose message the caller shows.
//
// One workstation upgrades at a time: each step (and the repairs after them) runs holding a
// lock row of CONFIGURACOES under a transaction of its own, ended with the step; another
// workstation waits for it and then finds the step done. The baseline of an empty database runs
// under the same lock, taken once CONFIGURACOES itself exists (made first, by whichever
// workstation gets there first; the others wait until they see it). The lock is not held across steps: a
// transaction open for the whole run would keep the engine from collecting the record versions
// the run's full-table updates leave behind.

#include "core/db/database.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <map>

class AtualizadorBD {
public:
    using Passo = std::function<void(AtualizadorBD&)>;

    // `pastaPrograma`: the program folder (with or without a trailing "/"); the error logs go
    // to its "SqlLog" folder, the conversion scripts "Sql_Drop_<T>.txt"/"Sql_Add_<T>.txt" to it.
    AtualizadorBD(db::Connection& conexao, const QString& pastaPrograma);

    // The whole upgrade: an empty database gets the baseline script; otherwise the pending
    // steps run in ascending order, then the catalogue-decided repairs. Returns true when
    // anything was changed. Raises on a failure that stops it.
    bool AtualizaBancoDados();

    // The steps, by number (2 to 59, no 26). Tests replace them.
    std::map<int, Passo> passos;
    static std::map<int, Passo> passosPadrao();
    // Runs after a run that changed something (the index statistics).
    std::function<void(db::Connection&)> aposAtualizar;
    // Sees the text of every statement the upgrade executes, before it runs (benchmarks).
    std::function<void(const QString&)> aoExecutar;
    // Called (on the upgrade's thread) whenever the upgrade waits for another workstation that is
    // preparing the same database.
    std::function<void()> aoAguardarOutraEstacao;

    // ---- Version row (CONFIGURACOES, row "000001") ----
    int LeVersaoBD(const QString& codigo = QStringLiteral("000001"));
    void GravaVersaoBD(int versao, const QString& codigo = QStringLiteral("000001"));

    // ---- Catalogue routines (names looked up in upper case, bound) ----
    bool ExisteTabela(const QString& tabela);
    bool ExisteGerador(const QString& gerador);
    bool ExisteIndice(const QString& indice);
    bool ExisteConstraint(const QString& nome);
    bool ExisteCampo(const QString& tabela, const QString& campo);
    bool ExisteTrigger(const QString& nome);
    bool BancoVazio();
    // No table but CONFIGURACOES (an empty database whose lock table was made first).
    bool SoTabelaVersao();
    // The column's type text as the column catalogue writes it ("NUMERIC(15, 2)"), empty when
    // the column does not exist.
    QString TipoCampo(const QString& tabela, const QString& campo);
    qint64 ContaLinhas(const QString& tabela);

    void CriaTabela(const QString& tabela, const QString& campo, const QString& tipo, bool chave);
    void ApagaTabela(const QString& tabela);
    bool CriaCampo(const QString& tabela, const QString& campo, const QString& tipo, bool naoNulo = false,
                   const QString& padrao = {});
    void ApagaCampo(const QString& tabela, const QString& campo);
    void ApagaIndice(const QString& indice);
    void CriaIndice(const QString& indice, const QString& tabela, const QString& campos, bool unico = false);
    void DefinePadrao(const QString& tabela, const QString& campo, const QString& valor);
    void DefineNaoNulo(const QString& tabela, const QString& campo, const QString& padrao = {});
    void PosicionaCampo(const QString& tabela, const QString& campo, int posicao);

    // One statement in its own transaction, committed. A refusal is logged and answered with
    // false, except "object in use", which stops the upgrade (it resumes at the next start).
    bool ExecutaScript(const QString& sql);
    bool ExecutaSQLParse(const QString& sql, bool parse = true);
    // One statement that must succeed (copies and fills of data that a drop will follow).
    void ExecutaObrigatorio(const QString& sql);
    // A table, trigger or procedure definition of the baseline script, run as it stands there.
    bool CriaDoBaseline(const QString& tipo, const QString& nome);

    // ---- Conversions ----
    void ConverteTipoCampos(const QString& tabela, const QStringList& tiposOrigem, const QStringList& tiposNovos,
                            const QStringList& sufixosPular, const QStringList& sufixosApagar,
                            const QString& sufixoCopia);
    void ConverteCamposFloat(const QString& tabela);
    void ConverteParametrosNumeric();

    // One column rebuilt with another type through a copy column, keeping its values.
    struct Conversao {
        QString campo;
        QString copia;
        QString tipoNovo;
        int posicao = 0;          // 1-based position to move the rebuilt column to; 0 keeps it last
        bool apagaCopia = true;   // false: the copy stays (the "_OLD" copies)
    };
    // Catalogue-decided: a column already of the new type with no copy is left alone; a copy
    // present with the column still old is taken again; a column missing beside its copy is
    // added and filled from the copy. Returns the conversions that did work.
    QList<Conversao> Converte(const QString& tabela, const QList<Conversao>& conversoes);

    // The repairs decided by the catalogue at every start (after the steps).
    bool AjustesCatalogo();
    // The kept sums of the postings (CONTA_SOMA_*, their generator, indexes and trigger), made
    // when missing and filled from CONTA once (part of AjustesCatalogo).
    void GaranteSomasConta();

    const QString& pastaPrograma() const { return pasta_; }
    db::Connection& conexao() { return con_; }

    // Saves a statement and its message in the "SqlLog" folder: "Erro_Executa_SQL.txt" (the last
    // one), or one file per failure named "_" + date-time digits + "_Erro_Try_Executa_SQL.txt".
    void RegistraErro(const QString& sql, const QString& mensagem, bool porTentativa);

private:
    void garanteTabelaVersao();
    // Takes the lock row on `trava` (waits while another workstation holds it).
    void tomaTrava(db::Transaction& trava);
    // Runs `faz` until `feito` holds, waiting while another workstation's same work makes it fail
    // (a minute at most; then its error is raised).
    void aguardaFeito(const std::function<bool()>& feito, const std::function<void()>& faz);
    bool executa(const QString& sql, bool registra);

    db::Connection& con_;
    QString pasta_;
    bool alterou_ = false;
};

// The text of one object of the baseline script: tipo "TABLE", "TRIGGER" or "PROCEDURE" (a
// CREATE TABLE, or a CREATE OR ALTER TRIGGER/PROCEDURE). Raises when it is not there.
QString ObjetoBaseline(const QString& tipo, const QString& nome);
