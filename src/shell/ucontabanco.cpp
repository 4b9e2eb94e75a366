/*
 * Builds the "Conta Banco" register by giving the shared account register a definition that limits
 * it to kind "B" and lists each account's code and name.
 */
#include "shell/ucontabanco.h"

#include "core/ui/gradedados.h"

using namespace Qt::StringLiterals;

namespace {
DefCadastroConta definicao() {
    DefCadastroConta d;
    d.titulo = u"Conta Banco"_s;
    d.tipos = {u"B"_s};
    d.tipoNovo = u"B"_s;
    d.rotuloNome = u"Conta Corrente"_s;
    d.colunas = {ColunaGrade(u"CODPESSOA"_s, u"Código"_s, 90), ColunaGrade(u"NOME"_s, u"Conta / Caixa"_s, 420)};
    return d;
}
} // namespace

TFContaBanco::TFContaBanco(QWidget* parent) : TFCadastroConta(definicao(), parent) {
    setObjectName(u"FContaBanco"_s);
}
