/*
 * Sets up the shared account register as the expense register: the title, kind "D" for listing and
 * new records, the name label and two grid columns.
 */
#include "accounts/udespesa.h"

#include "core/ui/gradedados.h"
#include "shell/uprincipal.h"

using namespace Qt::StringLiterals;

namespace {
DefCadastroConta definicao() {
    DefCadastroConta d;
    d.titulo = u"Despesas"_s;
    d.tipos = {u"D"_s};
    d.tipoNovo = u"D"_s;
    d.rotuloNome = u"Despesa"_s;
    d.colunas = {ColunaGrade(u"CODPESSOA"_s, u"CÓDIGO"_s, 90), ColunaGrade(u"NOME"_s, u"DESPESA"_s, 420)};
    return d;
}
} // namespace

TFDespesa::TFDespesa(QWidget* parent) : TFCadastroConta(definicao(), parent) {
    setObjectName(u"FDespesa"_s);
}

void RegistraTelaDespesa() {
    // The new register is parented to the main window, which then owns it.
    TFprincipal::registraTela(u"actC007"_s, [](TFprincipal& p) { return new TFDespesa(&p); });
}
