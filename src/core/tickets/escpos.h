#pragma once
// Translation of a text ticket (text with formatting tags) into ESC/POS bytes.
//
// Tags are matched without regard to case. Supported tags and the bytes they send:
//
//   <n> </n>            bold on / off                          ESC E 1 / ESC E 0
//   <s> </s>            underline on / off                     ESC - 1 / ESC - 0
//   <c> </c>            condensed (font B) on / off            ESC M 1 / ESC M 0
//   <e> </e>            expanded (double width) on / off       GS ! n   (keeps double height)
//   <a> </a>            double height on / off                 GS ! n   (keeps double width)
//   <in> </in>          inverted (white on black) on / off     GS B 1 / GS B 0
//   <i> </i>            italic: recognised and dropped (ESC/POS printers have no italic)
//   </fn>               normal font: every style above off     ESC ! 0, GS ! 0, GS B 0
//   </ae> </ce> </ad>   align left / centre / right            ESC a 0 / 1 / 2
//   </lf>               one line feed                          LF
//   <lf>n</lf>          n line feeds (0..255)                  ESC d n
//   </pular_linhas>     the configured LinhasPular feeds       ESC d n
//   </linha_simples>    a line of "-" as wide as Colunas, LF
//   </linha_dupla>      a line of "=" as wide as Colunas, LF
//   </corte_total>      feed LinhasPular lines, full cut       ESC d n, GS V 0
//   </corte_parcial>    feed LinhasPular lines, partial cut    ESC d n, GS V 1
//                       (with CortarPapel off both only feed)
//   </abre_gaveta>      pulse the cash-drawer kick-out         ESC p 0 25 250
//   </zera>             reset the printer and the settings     ESC @, ESC t n, ESC 2 | ESC 3 n
//   </logo>             print the logo stored in the printer   GS ( L 6 0 48 69 KC1 KC2 FatorX FatorY
//   <ean13>d</ean13> <ean8>d</ean8> <code39>t</code39> <code128>t</code128>
//                       bar code (GS w, GS h, GS H from [Barras]; GS k m n data)
//   <qrcode>t</qrcode>  QR code (GS ( k; model, module size and error level from [QRCode])
//
// Anything else between "<" and ">" is not a tag and prints as text, as does a "<" without ">".
// A bar code whose content does not fit its symbology throws ErroImpressora.
//
// Text is sent in the configured code page; a character the page lacks is sent as its letter
// without accent when the page has that ("ã" in CP437 prints "a"), else as "?". Control
// characters other than line feed and tab are sent as "?", so no text ever becomes a command;
// "\r\n" and a lone "\r" end a line like "\n"; a tab prints as a blank.
//
// Values taken from records must go through escapaValorTicket() before they are placed in a
// ticket: every "<" and ">" in them becomes a private-use marker (MarcaMenorQue, MarcaMaiorQue)
// that prints as the character and never opens or closes a tag, so a client named
// "</abre_gaveta>" prints that name. A tag is always the template's own text: a template that
// writes "<" and ">" around a field reference makes a tag from the value, and must not be written.

#include "core/tickets/configposprinter.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringView>

// The private-use characters that stand for a "<" / ">" from a value: each prints as that and takes one
// column, like the character it replaces, so widths computed on escaped values stay right.
inline constexpr char16_t MarcaMenorQue = u'\uE03C';
inline constexpr char16_t MarcaMaiorQue = u'\uE03E';

// The value with every "<" and ">" made literal (see above). Apply to record values only, never to the
// formatting tags themselves.
QString escapaValorTicket(const QString& valor);

// The text in the code page; characters outside it as described above.
QByteArray codificaTexto(QStringView texto, PaginaCodigo pagina);
// The n of ESC t n for the code page.
int numeroTabelaEscPos(PaginaCodigo pagina);

class EscPos {
public:
    explicit EscPos(ConfigPosPrinter config) : config_(std::move(config)) {}

    // Initialisation sent before a ticket: ESC @, the code page (ESC t n) and the line spacing.
    QByteArray inicio() const;
    // The ticket's text translated; nothing is added at the end.
    QByteArray traduz(const QString& texto) const;
    // inicio() + traduz(texto): what goes to the port.
    QByteArray documento(const QString& texto) const { return inicio() + traduz(texto); }

    const ConfigPosPrinter& config() const { return config_; }

private:
    QByteArray codigoBarras(const QString& tipo, const QString& conteudo) const;
    QByteArray qrCode(const QString& conteudo) const;
    QByteArray corte(bool total) const;

    ConfigPosPrinter config_;
};
