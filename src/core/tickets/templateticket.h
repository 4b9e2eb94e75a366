#pragma once
// Text-ticket templates ("TICKET.LAY", "TICKETOPS.LAY", "TICKETCONTA.LAY", "TICKETCONTATRANSF.LAY"):
// a small line language the house edits in a text editor, turned into the lines of a thermal
// ticket for the record the print form loaded.
//
// Lines of a template:
//   VIAS1..VIAS5        (first five characters, this exact case) copies to print; default 1
//   COLUNASnn           (exactly "COLUNAS" and digits) the column count of FLINEAUTO; default 45
//   CD..., CG..., LP..., RD...   printable lines (mark in any case; the four print alike)
//   anything else       ignored (comments)
// The last header of each kind wins.
//
// A printable line is copied as it stands, with:
//   [TAG] [TAG,20] [TAG    ]   a field reference (CampoValor): the value of TagValor, fitted to the
//                              width (the number of blanks inside, else the number after the comma)
//   <FCOPY(text,start,count)>   <FALINHAE(text,width,fill)>  <FALINHAD(...)>  <FALINHAC(...)>
//   <FSEIMP(left,right,then,else)>  <FSEIMP(left,right,then,else,op)>  <FLINEAUTO(text)>
// Text arguments (the first of each call, every one of FSEIMP) are made of "quoted text", field
// references and nested calls; other characters there are skipped. The further arguments of FCOPY
// and FALINHA* are raw text up to the next comma or ")". The argument list ends at the first ")"
// outside quotes and the call must close with the ">" right after it: a reference or call left open
// drops the rest of its line. A "<" that does not open one of these calls is plain text, so printer
// tags such as "<n>" pass through to the printer.
// After the mark is dropped each printed line keeps at most 48 characters (each line of a
// FLINEAUTO wrap is cut on its own), except that an amount is never cut: a number wider than its
// field, or one that runs past the 48th character, is printed whole and the line grows.
//
// Record values can never become printer commands: every value that comes from a record, the
// company row or the session goes through escapaValorTicket (its "<" and ">" print as
// characters); only the template's own text and the fixed formatting tags (FNN0, FNN1, FNE0, FNE1,
// FNC0, FNC1, FCORTE) carry tags.

#include "core/auditoria.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// Which document the record belongs to (the print form fills exactly one key).
enum class TipoDocumentoTicket { Nenhum, Analise, OrdemPagamento, Conta, Liquidacao };

// The kind of a tag's value: a column's data type, or Texto for computed values.
enum class TipoValorTag {
    Texto,   // computed texts, text columns, and anything not below
    Numero,  // floating, currency and decimal columns: right-aligned in a width
    Inteiro, // whole-number columns (fitted like texts)
    Data,
    Hora,
    DataHora,
};

struct ValorTag {
    QString texto;
    TipoValorTag tipo = TipoValorTag::Texto;
    bool daColuna = false;   // the value came from a record column
    bool formatacao = false; // one of the fixed formatting tags: printer tags, never escaped
};

// A column value as tickets and receipts write it: floating, currency and decimal numbers with two
// decimals ("1.234,50", RoundABNT), dates "dd/mm/yyyy", times "hh:mm:ss", timestamps
// "dd/mm/yyyy hh:mm:ss", everything else as stored; NULL is empty.
QString TextoValorTicket(const db::Value& v);
TipoValorTag TipoValorColuna(const db::Value& v);

// The payment-order description ("OP: ..." by TIPOPAGAMENTO) as typed (the ticket tag upper-cases
// it, the order statement prints it as is); empty for a payment type outside 0..3; an empty type
// reads as 0. `op` is the payment order's record.
QString ReferenteOrdemPagamento(const Registro& op);
// The order's address: ENDERECO, BAIRRO and CIDADE, those not blank, joined by ", ".
QString EnderecoCompletoOrdemPagamento(const Registro& op);

// The values a ticket reads: the record, the company row, the user and the copy number.
class ValoresTicket {
public:
    TipoDocumentoTicket tipo = TipoDocumentoTicket::Nenhum;
    Registro registro; // the record's current row (qrimpressao)
    QString fantasia;  // company row (qrempresas): FANTASIA, RAZAO, CNPJ
    QString razao;
    QString cnpj;
    QString nomeUsuario; // the logged user (NomeUsuario)
    // The copy being printed, 1..copies; set by the interpreter (text) or the print form (report).
    int via = 0;
    // The clock for IMDT, IMHR and DATA_EXTENSO; tests replace it.
    std::function<QDateTime()> relogio = [] { return QDateTime::currentDateTime(); };

    // The value of tag `nome` (compared in upper case). Unknown tags give an empty text. Values are
    // as they are: CampoValor escapes them for the printer.
    ValorTag TagValor(const QString& nome) const;
    // The value of a field reference written with its brackets ("[NOME,20]"), fitted to the width
    // it asks for and made safe for the printer (escapaValorTicket) unless it is a formatting tag.
    // An amount wider than its width is given whole (the line grows rather than lose digits);
    // `numero`, when given, tells whether the value is an amount.
    QString CampoValor(const QString& referencia, bool* numero = nullptr) const;

private:
    std::optional<ValorTag> valorColuna(const QString& coluna) const;
};

// The number of copies and columns a template asks for (defaults 1 and 45).
struct CabecalhoTicket {
    int vias = 1;
    int colunas = 45;
};
CabecalhoTicket LeCabecalhoTicket(const QStringList& linhas);

// Builds one printable line (mark included) into its text, mark dropped and cut to 48 characters
// per printed line. `colunas` is the template's column count (FLINEAUTO).
QString MontaLinhaTicket(const QString& linha, const ValoresTicket& valores, int colunas);

// Runs the template's lines: for copy 1..copies (valores.via counting along) every printable line
// in order. The result has one entry per printable line and copy; an entry may hold CR LF made by
// FLINEAUTO.
QStringList ExecutaTemplateTicket(const QStringList& linhas, ValoresTicket& valores);

// Reads a template file into lines (UTF-8, or Windows-1252 when the file is not valid UTF-8; CR LF
// or LF). nullopt when the file does not exist or cannot be read.
std::optional<QStringList> LeArquivoTicket(const QString& caminho);

// The interpreter of the print form: the file at `caminho` run for `valores`. When the file does
// not exist it shows the plain box "Não encontrei " + path and gives nothing (nullopt).
std::optional<QStringList> InterpretaTicket(const QString& caminho, ValoresTicket& valores);
