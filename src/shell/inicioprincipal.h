#pragma once
// The start-up's screens on the main window: what SequenciaInicio (core/inicio.h) shows and asks,
// answered by TFprincipal and the program's dialogs.
//
// Hooks the screens' own modules fill (main() plugs them in; without one, see each):
//   RegistraCadastroEmpresaInicio(f)    the company register for a company without CNPJ: f shows it
//                                       modally on the company `codEmpresa` and returns true when it
//                                       saved (its Tag 1). None: counts as cancelled, so the start
//                                       ends with "CNPJ não informado".
//   RegistraAbreTela("FPesqOperador", f)   (core/abretela.h) f(principal, {}) creates the long-lived
//                                       user search window, owned by the main window
//   RegistraAbreTela("Fcotacaomedia", f)   the same for the average-quotation window (both after the
//                                       account picker FPesqCli, built here; none: nothing is created)
//   RegistraAbreTela("SomenteAnalise", f)  analysis-only mode: f(principal, {}) shows the assay screen
//                                       modally; the program ends when it returns (none: it ends at once)
//   TFprincipal::registraRotina("MostraDataLancamento", f)  the posting-date dialog (also the menus')

#include "core/inicio.h"
#include "core/ui/uaguarde.h"

#include <functional>

class TFprincipal;

using CadastroEmpresaInicio = std::function<bool(TFprincipal&, const QString& codEmpresa)>;
void RegistraCadastroEmpresaInicio(CadastroEmpresaInicio cadastro);

class TelasPrincipal : public TelasInicio {
public:
    explicit TelasPrincipal(TFprincipal& principal);

    // The schema upgrade's options (tests leave the pause out).
    OpcoesAtualizacaoBD opcoesAtualizacao;

    void configuracao() override;
    // The wait window ("Criando Base de dados") while the new database is made.
    void criaBanco(const std::function<void()>& cria) override;
    void atualizaBanco(const db::ConnectionParams& params) override;
    bool login() override;
    bool cadastroEmpresa(const QString& codEmpresa) override;
    void titulo(const QString& caption) override;
    void empresa(const QString& nome) override;
    void logo(const std::optional<QByteArray>& imagem) override;
    void menusUsuario() override;
    bool podeAlterarDataLancamento() override;
    void mostraDataLancamento() override;
    void iniciaPrincipal() override;
    void criaJanelas() override;
    void iniciaRelogio() override;
    void somenteAnalise() override;

private:
    TFprincipal& principal_;
};
