#pragma once
// Tdmbuscaregistro: the search condition of the lookup frame (padraolookup). From a list of search
// fields and their types it builds the statement that finds the rows matching what the user typed:
// a code, a piece of a description or a date.
//
// Matching rules, field by field (MontaFiltro):
//   - integer fields take digits only, decimal fields a pt-BR number ("1.234,5"), date fields a
//     "dd/mm/yyyy" date read by position (characters 1-2, 4-5, 7-10: "5/3/2024" is no date); any
//     other text gives that field no condition;
//   - the code field: all digits, zero filling on, a text type and a code length at least the
//     text's: "code = <text filled with zeros to the code length>"; otherwise a text type gives
//     "code like %text%", an integer type with digits and zero filling "code = text";
//   - other fields: text types "UPPER(field) like %text%" (the box delivers upper case; "%" and "_"
//     typed keep their LIKE meaning), dates "field = date", numbers nothing;
//   - the field "AUTOMATICO" (entry 0 of the list) joins every other field's condition with "or".
// A blank text, "*", or a text no field can take lists every row ("code is not null").
//
// Every typed value is a bound parameter (":BUSCA1", ":BUSCA2"...; integers and codes as text, so
// an integer search on a text column compares texts); table, columns, the fixed condition and the
// custom select come from the program's code only. The custom select may hold parameters of its
// own, which its owner binds.

#include "core/auditoria.h"
#include "core/memdataset.h"

#include <QString>
#include <QStringList>

struct ConsultaBusca {
    QString sql;               // the statement, placeholders included
    ParametrosSQL parametros;  // the builder's values (":BUSCA1"...), in order
};

struct CondicaoBusca {
    QString texto; // empty: no condition
    ParametrosSQL parametros;
};

class Tdmbuscaregistro {
public:
    inline static const QString CampoAutomatico = QStringLiteral("AUTOMATICO");

    Tdmbuscaregistro();

    QString Tabela;
    QStringList SQLCustom;  // custom select lines; blank: "select * from " + Tabela
    QString CampoCodigo;    // as "codpessoa"; a search field "a.codpessoa" takes its place
    QString CondicaoFixa;   // always added (program text only)
    bool PreencheZeros = true;
    int TamanhoCodigo = 0;

    // The search-field list; entry 0 "AUTOMATICO" (caption "AUTOMÁTICO", text) is added with the
    // first field.
    void AdicionaCampoBusca(const QString& nome, const QString& rotulo, TipoCampo tipo);
    int QuantidadeCamposBusca() const { return int(nomes_.size()); }
    const QStringList& NomesCampos() const { return nomes_; }
    const QStringList& RotulosCampos() const { return rotulos_; }
    TipoCampo TipoCampoBusca(int i) const { return tipos_.at(i); }
    void LimpaCamposBusca();

    // The statement for `texto` on the search field named `campo` (blank: "AUTOMATICO"). An unknown
    // field name is added first with caption "Id", integer (text without zero filling).
    ConsultaBusca FiltraPorCampo(const QString& texto, const QString& campo = {});
    // The condition of the field at `indice` for `texto` (the rules above, no fallback).
    CondicaoBusca MontaFiltro(const QString& texto, int indice);

    // The code field in effect (after the alias rule).
    QString CodigoEfetivo() const;

    // The text as the field type takes it: digits, "1234.5", "yyyy-mm-dd"; empty when it cannot.
    static QString AjustaTexto(const QString& texto, TipoCampo tipo);

private:
    QString proximoParametro(ParametrosSQL& p, const db::Value& v);

    QStringList nomes_;
    QStringList rotulos_;
    QList<TipoCampo> tipos_;
    int contador_ = 0;
};

// True when `sql` has a WHERE of its own at the outermost level (outside parentheses, quotes and
// comments): a condition then goes after " and ".
bool TemWherePrincipal(const QString& sql);
