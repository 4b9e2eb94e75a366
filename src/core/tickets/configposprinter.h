#pragma once
// Settings of the receipt printer, read from "PosPrinterTeste.ini" in the program folder at every
// text print. A key that is missing (or whose value does not read as its type) keeps the value
// below; so an empty or missing file gives a 48-column ESC/POS printer on "COM1", code page 850.
//
//   [PosPrinter]  Modelo, Porta, Colunas, EspacoEntreLinhas, LinhasBuffer, LinhasPular, CortarPapel,
//                 ControlePorta, TraduzirTags, IgnorarTags, ArqLog, PaginaDeCodigo, DeviceParams
//   [Barras]      Largura, Altura, HRI
//   [QRCode]      Tipo, LarguraModulo, ErrorLevel
//   [Logo]        KC1, KC2, FatorX, FatorY
//
// Flags read "1"/"0" and also "True"/"False", "S"/"N". `PaginaDeCodigo` is the code page's number
// (437, 850, 858, 860, 1252) or its name ("CP850", "PC850", "WPC1252"); any other value is an error
// (ErroImpressora) rather than a ticket printed in the wrong characters.

#include <QString>
#include <stdexcept>

// A failure to translate or send a ticket. The caller shows "Erro ao imprimir" with mensagem().
class ErroImpressora : public std::runtime_error {
public:
    explicit ErroImpressora(const QString& mensagem)
        : std::runtime_error(mensagem.toStdString()), mensagem_(mensagem) {}
    const QString& mensagem() const { return mensagem_; }

private:
    QString mensagem_;
};

// The printer's character table; each is selected with ESC t n (see EscPos).
enum class PaginaCodigo { CP437, CP850, CP858, CP860, CP1252 };

// "850", "CP850", "PC850", "WPC1252"... (case and blanks ignored); throws ErroImpressora otherwise.
PaginaCodigo paginaCodigoDeTexto(const QString& texto);

struct ConfigPosPrinter {
    // [PosPrinter]
    int modelo = 0; // kept; every model is driven as generic ESC/POS
    QString porta = QStringLiteral("COM1");
    int colunas = 48;           // width of the ruled-line tags
    int espacoEntreLinhas = 0;  // dots (ESC 3 n); 0 = the printer's default spacing (ESC 2)
    int linhasBuffer = 0;       // lines per block sent to the port; 0 = all at once
    int linhasPular = 4;        // lines fed before a cut
    bool cortarPapel = true;    // false: the cut tags only feed the paper
    bool controlePorta = false; // kept; the port is opened and closed at every ticket anyway
    bool traduzirTags = true;   // false: tags print as text
    bool ignorarTags = false;   // true: known tags are dropped without sending commands
    QString arqLog;             // when set, every ticket sent is appended to this file
    PaginaCodigo paginaCodigo = PaginaCodigo::CP850;
    QString deviceParams; // serial parameters, see portaimpressora.h

    // [Barras]: 0 keeps the printer's own width / height.
    int barrasLargura = 0;
    int barrasAltura = 0;
    bool barrasHRI = false;

    // [QRCode]
    int qrTipo = 2;          // QR model 1 or 2
    int qrLarguraModulo = 4; // 1..16 dots
    int qrErrorLevel = 0;    // 0 = L, 1 = M, 2 = Q, 3 = H

    // [Logo]: key codes of the logo stored in the printer, scale 1 or 2.
    int logoKC1 = 32;
    int logoKC2 = 32;
    int logoFatorX = 1;
    int logoFatorY = 1;
};

// The settings file's name, in the program folder.
inline constexpr char NomeArquivoPosPrinter[] = "PosPrinterTeste.ini";

// Reads the file at `caminhoIni` (normally the program folder + "/PosPrinterTeste.ini").
// Throws ErroImpressora on an unsupported code page.
ConfigPosPrinter leConfigPosPrinter(const QString& caminhoIni);
