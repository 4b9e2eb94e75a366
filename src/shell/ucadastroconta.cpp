/*
 * Builds the small account register on the base register form: it turns a DefCadastroConta into
 * the base's row description, adds the name, active flag, creation date and creating user to the
 * record page, binds each to its column, and presets the kind of every new row.
 */
#include "shell/ucadastroconta.h"

#include "core/ui/campos.h"
#include "core/ui/gradedados.h"

#include <QFormLayout>
#include <QLabel>

using namespace Qt::StringLiterals;

namespace {

// The list query always carries these five columns, whatever the register; every account register
// writes its audit rows to "DESPESA" and does not keep a typed code (mantemCodigoDigitado false).
DefCadastro defCadastro(const DefCadastroConta& d) {
    DefCadastro c;
    c.tipos = d.tipos;
    c.colunas = {u"CODUSUARIO"_s, u"DT_CAD"_s, u"NOME"_s, u"STATUS"_s, u"TIPO"_s};
    c.calculadas = d.calculadas;
    c.tabelaAuditoria = u"DESPESA"_s;
    c.mantemCodigoDigitado = false;
    return c;
}

} // namespace

TFCadastroConta::TFCadastroConta(const DefCadastroConta& def, QWidget* parent)
    : TFCadastro(def.titulo, defCadastro(def), parent), tipoNovo_(def.tipoNovo) {
    lblCodigo->setText(u"Codigo"_s);
    DBEdit2 = new EditMaiusculo(tab_cadastro);
    DBEdit2->setObjectName(u"DBEdit2"_s);
    DBEdit2->setMaxLength(100);
    formulario->addRow(def.rotuloNome, DBEdit2);
    // Bound to STATUS with the codes "2" and "1"; the base presets STATUS "2" for a new row.
    DBCheckBox1 = new CaixaCodigo(u"Ativo"_s, u"2"_s, u"1"_s, tab_cadastro);
    DBCheckBox1->setObjectName(u"DBCheckBox1"_s);
    formulario->addRow(QString(), DBCheckBox1);
    // Date and user are labels, so they show the stored values and cannot be typed.
    lblDataCadastro = new QLabel(tab_cadastro);
    lblDataCadastro->setObjectName(u"DBText1"_s);
    formulario->addRow(u"Data cadastro:"_s, lblDataCadastro);
    lblUsuarioCadastro = new QLabel(tab_cadastro);
    lblUsuarioCadastro->setObjectName(u"DBText2"_s);
    formulario->addRow(u"Usuário cadastro:"_s, lblUsuarioCadastro);
    vinculo->liga(u"NOME"_s, DBEdit2);
    vinculo->liga(u"STATUS"_s, DBCheckBox1);
    vinculo->liga(u"DT_CAD"_s, lblDataCadastro);
    vinculo->liga(u"USUARIO"_s, lblUsuarioCadastro);
    // The stretch below the form keeps the fields at the top of the page.
    corpoCadastro->addStretch();
    defineColunas(def.colunas);
}

void TFCadastroConta::valoresNovos(Registro& r) {
    // The base presets come first, so TIPO set here from tipoNovo wins over any preset of the same
    // column.
    TFCadastro::valoresNovos(r);
    r.define(u"TIPO"_s, tipoNovo_);
}
