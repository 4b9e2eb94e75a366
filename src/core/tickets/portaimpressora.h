#pragma once
// Sending a ticket's bytes to the receipt printer's port (key "Porta" of "PosPrinterTeste.ini").
//
// Port names (case ignored in the prefixes):
//   "COM1".."COM256"          serial port /dev/ttyS0.. (COMn is /dev/ttyS<n-1>)
//   "/dev/ttyS*", "/dev/ttyUSB*", "/dev/ttyACM*", "/dev/ttyAMA*"
//                             serial port, the path as it stands
//   "TCP:host:port", "TCP:host"
//                             a network printer (raw socket; port 9100 when not given; an IPv6
//                             address goes in brackets: "TCP:[::1]:9100")
//   "RAW:queue"               a CUPS queue, printed raw: the program "lp" started with the argument
//                             list  -d queue -o raw  (never a shell line), the bytes on its stdin
//   "LPT1".."LPT9"            the parallel port device /dev/lp0..
//   anything else             a device or file path written directly ("/dev/usb/lp0")
//
// Serial parameters (key "DeviceParams"): items KEY:VALUE separated by "|" or ";", any order, any
// case, e.g. "BAUD:9600|DATA:8|PARITY:N|STOP:1|HANDSHAKE:RTS/CTS".
//   BAUD  any positive rate (default 9600)        DATA  5..8 (default 8)
//   PARITY N, E, O, M, S (default N)              STOP  1, 1.5 (or 15), 2 (default 1)
//   HANDSHAKE NONE, XON/XOFF (or XONXOFF), RTS/CTS (or RTSCTS, HARDWARE) (default NONE)
// Unknown keys are ignored; a bad value throws.
//
// Every failure throws ErroImpressora with a message naming the port and the cause; the caller
// shows it after "Erro ao imprimir".

#include "core/tickets/configposprinter.h"

#include <QByteArray>
#include <QSerialPort>
#include <QString>
#include <QStringList>

struct DestinoImpressora {
    enum class Tipo { Serial, Arquivo, Tcp, Cups };
    Tipo tipo = Tipo::Arquivo;
    QString caminho; // Serial, Arquivo: the device or file path
    QString host;    // Tcp
    quint16 portaTcp = 9100;
    QString fila; // Cups
};

// Reads a "Porta" value; throws ErroImpressora when it is empty or malformed.
DestinoImpressora interpretaPorta(const QString& porta);

// "COM1" -> "/dev/ttyS0", "COM3" -> "/dev/ttyS2"; an empty text for anything else.
QString dispositivoSerialDeCom(const QString& nome);

struct ParametrosSerial {
    qint32 baud = 9600;
    QSerialPort::DataBits dataBits = QSerialPort::Data8;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    QSerialPort::StopBits stopBits = QSerialPort::OneStop;
    QSerialPort::FlowControl flowControl = QSerialPort::NoFlowControl;
};

// Reads "DeviceParams"; throws ErroImpressora on a bad value.
ParametrosSerial interpretaDeviceParams(const QString& texto);

// The arguments of "lp" for a raw print to the queue.
QStringList argumentosCups(const QString& fila);

class PortaImpressora {
public:
    explicit PortaImpressora(ConfigPosPrinter config) : config_(std::move(config)) {}

    // The program started for "RAW:" ports ("lp" on the PATH by default).
    void setProgramaLp(const QString& programa) { programaLp_ = programa; }
    // How long a connection, a write or the print program may take.
    void setTempoLimiteMs(int ms) { tempoLimiteMs_ = ms; }

    // Sends the bytes as they are; returns when they have left (or throws).
    void envia(const QByteArray& dados) const;

private:
    void enviaSerial(const QString& dispositivo, const QByteArray& dados) const;
    void enviaArquivo(const QString& caminho, const QByteArray& dados) const;
    void enviaTcp(const QString& host, quint16 porta, const QByteArray& dados) const;
    void enviaCups(const QString& fila, const QByteArray& dados) const;
    QList<QByteArray> blocos(const QByteArray& dados) const;

    ConfigPosPrinter config_;
    QString programaLp_ = QStringLiteral("lp");
    int tempoLimiteMs_ = 15000;
};

// The whole text print: translates the ticket text (EscPos::documento) and sends it to the
// configured port, one copy; appends it to ArqLog when that is set. Throws ErroImpressora.
void imprimeTextoPosPrinter(const ConfigPosPrinter& config, const QString& texto);
