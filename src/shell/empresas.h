#pragma once
// The company register's table work without widgets (EMPRESA rows): the list with a search
// column holding both names, one row with its logo, the save with its audit row in one
// transaction, and the guarded delete.

#include "shell/cadastro.h"

DefCadastro DefinicaoEmpresas();

class ServicoEmpresas : public ServicoCadastro {
public:
    ServicoEmpresas(TDM& dm, const Sessao& s);

    // When set, the list holds only this company and a new row takes this code (the start-up's
    // company with no row yet, or no CNPJ).
    QString codigoFixo;

    // CODEMPRESA, FANTASIA, RAZAO and PESQUISA (both names, for the search box), by code.
    void lista(MemDataSet& ds, const QString& campo = {}, const QString& direcao = {}) override;
    bool codigoExiste(const QString& codigo) override;
    Registro carrega(const QString& codigo) override;
    // DATA_ULTIMAALTERACAO takes the server date (DataDigitacao); a new row takes codigoFixo, or
    // the next key of "EMPRESA".
    QString grava(const Registro& r, const Registro& anterior) override;
    // Postings of that company.
    int contaLancamentos(const QString& codigo) override;
    // Deletes a company that has no posting at that moment, with its audit row "EXCLUSAO". The
    // session's own company is refused (std::invalid_argument).
    Exclusao apaga(const Registro& anterior, bool levaLancamentos = false, int* apagados = nullptr) override;
};
