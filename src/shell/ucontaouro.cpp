/*
 * Builds the "Conta Ouro" register: the shared account register gets kinds O, G and H plus a
 * computed kind-word column, and the constructor adds a radio group bound to TIPO below the form's
 * other fields.
 */
#include "shell/ucontaouro.h"

#include "core/ui/campos.h"
#include "core/ui/gradedados.h"

#include <QFormLayout>

using namespace Qt::StringLiterals;

// Any kind other than O, H and G, an empty one included, falls to "Outros"; the CASE in the list
// query must give the same words.
QString TipoContaOuro(const QString& tipo) {
    if (tipo == u"O")
        return u"Fornecedor"_s;
    if (tipo == u"H")
        return u"Estoque"_s;
    if (tipo == u"G")
        return u"Cliente"_s;
    return u"Outros"_s;
}

namespace {
DefCadastroConta definicao() {
    DefCadastroConta d;
    d.titulo = u"Conta Ouro"_s;
    d.tipos = {u"O"_s, u"G"_s, u"H"_s};
    d.tipoNovo = u"O"_s;
    d.rotuloNome = u"Conta Corrente"_s;
    // The same words as TipoContaOuro, computed by the list query so they sort with the rows.
    d.calculadas = {{u"TIPODESCRICAO"_s, u"CAST(CASE TIPO WHEN 'O' THEN 'Fornecedor' WHEN 'H' THEN 'Estoque'"
                                         " WHEN 'G' THEN 'Cliente' ELSE 'Outros' END AS VARCHAR(10))"_s}};
    d.colunas = {ColunaGrade(u"CODPESSOA"_s, u"Código"_s, 90), ColunaGrade(u"NOME"_s, u"Conta Ouro"_s, 380),
                 ColunaGrade(u"TIPODESCRICAO"_s, u"Tipo"_s, 110)};
    return d;
}
} // namespace

TFContaOuro::TFContaOuro(QWidget* parent) : TFCadastroConta(definicao(), parent) {
    setObjectName(u"FContaOuro"_s);
    RadioGroup1 = new GrupoOpcoes(u"Tipo conta"_s, {{u"Fornecedor"_s, u"O"_s}, {u"Cliente"_s, u"G"_s}, {u"Estoque"_s, u"H"_s}},
                                  tab_cadastro);
    RadioGroup1->setObjectName(u"RadioGroup1"_s);
    formulario->addRow(RadioGroup1);
    // Binding to TIPO makes the radio group show and edit the row's kind column.
    vinculo->liga(u"TIPO"_s, RadioGroup1);
}
