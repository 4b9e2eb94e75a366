/*
 * Turns a configured port name into a destination and writes a ticket's bytes to it.
 * interpretaPorta classifies the "Porta" text, and envia dispatches on the result to one of four
 * writers: a serial device, a plain file or device, a raw TCP socket, or the lp program. The
 * serial, file and TCP writers send the data in the line-count chunks made by blocos; the serial
 * and TCP writers wait for each chunk to drain before the next. The port text is parsed again on
 * every send. imprimeTextoPosPrinter ties EscPos translation, sending and the optional log
 * together, in that order.
 */
#include "core/tickets/portaimpressora.h"

#include "core/tickets/escpos.h"

#include <QDateTime>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtDebug>

namespace {

// Every message starts with the raw port text, so the user sees which setting to correct.
ErroImpressora erro(const QString& porta, const QString& motivo) {
    return ErroImpressora(QStringLiteral("Impressora na porta \"%1\": %2").arg(porta, motivo));
}

// Only names with one of the four prefixes followed by at least one digit, and nothing after the
// digits, count. "/dev/ttyS" alone or "/dev/ttyUSB0x" falls through to the plain file case.
bool ehSerial(const QString& caminho) {
    static const QRegularExpression re(QStringLiteral("^/dev/tty(S|USB|ACM|AMA)[0-9]+$"));
    return re.match(caminho).hasMatch();
}

// Printable form of the bytes for the log: control bytes and bytes above 0x7E as <1B>.
QByteArray legivel(const QByteArray& dados) {
    QByteArray r;
    for (char ch : dados) {
        const auto b = static_cast<unsigned char>(ch);
        // A literal "<" is hex-coded too (<3C>), so every "<" in the log opens a hex byte: ESC
        // appears as <1B>, a tab as <09>.
        if (b == '\n' || (b >= 0x20 && b < 0x7F && b != '<'))
            r += ch;
        else
            r += '<' + QByteArray::number(b, 16).toUpper().rightJustified(2, '0') + '>';
    }
    return r;
}

} // namespace

QString dispositivoSerialDeCom(const QString& nome) {
    static const QRegularExpression re(QStringLiteral("^COM([0-9]{1,3})$"),
                                       QRegularExpression::CaseInsensitiveOption);
    // Accepts one to three digits in any case after trimming: "com001" gives /dev/ttyS0. "COM0" or
    // "COM300" gives an empty text, which interpretaPorta turns into a range error.
    const auto m = re.match(nome.trimmed());
    if (!m.hasMatch())
        return {};
    const int n = m.captured(1).toInt();
    if (n < 1 || n > 256)
        return {};
    return QStringLiteral("/dev/ttyS%1").arg(n - 1);
}

DestinoImpressora interpretaPorta(const QString& porta) {
    const QString p = porta.trimmed();
    DestinoImpressora d;
    if (p.isEmpty())
        throw ErroImpressora(QStringLiteral("Porta da impressora não configurada (chave Porta de "
                                            "\"PosPrinterTeste.ini\")."));

    // COM names are checked first. A name with COM syntax but out of range, or with four or more
    // digits, is rejected by the next test instead of being opened as a file named "COM0".
    if (const QString tty = dispositivoSerialDeCom(p); !tty.isEmpty()) {
        d.tipo = DestinoImpressora::Tipo::Serial;
        d.caminho = tty;
        return d;
    }
    static const QRegularExpression com(QStringLiteral("^COM[0-9]+$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (com.match(p).hasMatch())
        throw erro(p, QStringLiteral("porta serial fora de COM1 a COM256."));
    if (ehSerial(p)) {
        d.tipo = DestinoImpressora::Tipo::Serial;
        d.caminho = p;
        return d;
    }
    // LPT1..LPT9 map to /dev/lp0../dev/lp8 and are written as plain files.
    static const QRegularExpression lpt(QStringLiteral("^LPT([1-9])$"),
                                        QRegularExpression::CaseInsensitiveOption);
    if (const auto m = lpt.match(p); m.hasMatch()) {
        d.tipo = DestinoImpressora::Tipo::Arquivo;
        d.caminho = QStringLiteral("/dev/lp%1").arg(m.captured(1).toInt() - 1);
        return d;
    }
    if (p.startsWith(QLatin1String("TCP:"), Qt::CaseInsensitive)) {
        const QString resto = p.mid(4).trimmed();
        QString host = resto;
        QString portaTexto;
        // Bracketed host: the text between "[" and "]" is the host, and anything after it must be
        // ":port". Unbracketed: the last colon separates host from port. With no colon the whole
        // text is the host and the default 9100 stays.
        if (resto.startsWith(u'[')) {
            const qsizetype f = resto.indexOf(u']');
            if (f < 0)
                throw erro(p, QStringLiteral("endereço IPv6 sem \"]\"."));
            host = resto.mid(1, f - 1);
            const QString depois = resto.mid(f + 1);
            if (!depois.isEmpty()) {
                if (!depois.startsWith(u':'))
                    throw erro(p, QStringLiteral("use TCP:host:porta."));
                portaTexto = depois.mid(1);
            }
        } else if (const qsizetype dp = resto.lastIndexOf(u':'); dp >= 0) {
            host = resto.left(dp);
            portaTexto = resto.mid(dp + 1);
        }
        if (host.isEmpty())
            throw erro(p, QStringLiteral("falta o endereço (use TCP:host:porta)."));
        // A null port text means no port was given. A given port must be a whole number in
        // 1..65535, so "TCP:host:0" and "TCP:host:x" throw.
        if (!portaTexto.isNull()) {
            bool ok = false;
            const uint n = portaTexto.toUInt(&ok);
            if (!ok || n < 1 || n > 65535)
                throw erro(p, QStringLiteral("número de porta TCP inválido."));
            d.portaTcp = quint16(n);
        }
        d.tipo = DestinoImpressora::Tipo::Tcp;
        d.host = host;
        return d;
    }
    if (p.startsWith(QLatin1String("RAW:"), Qt::CaseInsensitive)) {
        const QString fila = p.mid(4).trimmed();
        // A queue name is one word; a leading "-" would be read by lp as an option.
        static const QRegularExpression valida(QStringLiteral("^[A-Za-z0-9_][A-Za-z0-9_.@-]*$"));
        // "recibos" or "fila_1" passes; "-x" or a name with a blank throws.
        if (!valida.match(fila).hasMatch())
            throw erro(p, QStringLiteral("nome de fila de impressão inválido."));
        d.tipo = DestinoImpressora::Tipo::Cups;
        d.fila = fila;
        return d;
    }
    // Anything else, relative paths included, is opened as a file.
    d.tipo = DestinoImpressora::Tipo::Arquivo;
    d.caminho = p;
    return d;
}

ParametrosSerial interpretaDeviceParams(const QString& texto) {
    ParametrosSerial s;
    static const QRegularExpression sep(QStringLiteral("[|;]"));
    // Keys and values are upper-cased and trimmed. An item with no colon gets an empty value, and
    // an item with an empty key is skipped. An empty value throws for BAUD, DATA, PARITY and STOP,
    // while an empty HANDSHAKE means no flow control.
    for (const QString& item : texto.split(sep, Qt::SkipEmptyParts)) {
        const qsizetype dp = item.indexOf(u':');
        const QString chave = item.left(dp).trimmed().toUpper();
        const QString valor = dp < 0 ? QString() : item.mid(dp + 1).trimmed().toUpper();
        if (chave.isEmpty())
            continue;
        auto invalido = [&] {
            return ErroImpressora(QStringLiteral("Parâmetro de porta serial inválido: \"%1\" (DeviceParams).")
                                      .arg(item.trimmed()));
        };
        if (chave == u"BAUD") {
            bool ok = false;
            const int b = valor.toInt(&ok);
            // No upper bound is checked here; the rate is handed to setBaudRate in enviaSerial,
            // whose refusal throws there.
            if (!ok || b <= 0)
                throw invalido();
            s.baud = b;
        } else if (chave == u"DATA") {
            if (valor == u"5")
                s.dataBits = QSerialPort::Data5;
            else if (valor == u"6")
                s.dataBits = QSerialPort::Data6;
            else if (valor == u"7")
                s.dataBits = QSerialPort::Data7;
            else if (valor == u"8")
                s.dataBits = QSerialPort::Data8;
            else
                throw invalido();
        } else if (chave == u"PARITY") {
            // Only the first letter counts: "EVEN" and "E" both give even parity, "NONE" gives
            // none.
            const QChar c = valor.isEmpty() ? QChar() : valor[0];
            if (c == u'N')
                s.parity = QSerialPort::NoParity;
            else if (c == u'E')
                s.parity = QSerialPort::EvenParity;
            else if (c == u'O')
                s.parity = QSerialPort::OddParity;
            else if (c == u'M')
                s.parity = QSerialPort::MarkParity;
            else if (c == u'S')
                s.parity = QSerialPort::SpaceParity;
            else
                throw invalido();
        } else if (chave == u"STOP") {
            if (valor == u"1")
                s.stopBits = QSerialPort::OneStop;
            else if (valor == u"1.5" || valor == u"1,5" || valor == u"15")
                s.stopBits = QSerialPort::OneAndHalfStop;
            else if (valor == u"2")
                s.stopBits = QSerialPort::TwoStop;
            else
                throw invalido();
        } else if (chave == u"HANDSHAKE") {
            QString v = valor;
            // Slashes are removed, so "XON/XOFF" and "RTS/CTS" compare as "XONXOFF" and "RTSCTS".
            v.remove(u'/');
            if (v == u"NONE" || v.isEmpty())
                s.flowControl = QSerialPort::NoFlowControl;
            else if (v == u"XONXOFF" || v == u"SOFTWARE")
                s.flowControl = QSerialPort::SoftwareControl;
            else if (v == u"RTSCTS" || v == u"HARDWARE")
                s.flowControl = QSerialPort::HardwareControl;
            else
                throw invalido();
        }
    }
    return s;
}

QStringList argumentosCups(const QString& fila) {
    // Separate arguments handed to QProcess without a shell, so the queue name is never read as a
    // command line.
    return {QStringLiteral("-d"), fila, QStringLiteral("-o"), QStringLiteral("raw")};
}

QList<QByteArray> PortaImpressora::blocos(const QByteArray& dados) const {
    // With LinhasBuffer zero or negative the data goes as one piece. Otherwise it is cut after
    // every LinhasBuffer-th LF: LinhasBuffer 2 and "a\nb\nc" give "a\nb\n" and "c". Empty data
    // with a positive LinhasBuffer gives no chunk, so nothing is written.
    if (config_.linhasBuffer <= 0)
        return {dados};
    QList<QByteArray> r;
    qsizetype inicio = 0;
    int linhas = 0;
    for (qsizetype i = 0; i < dados.size(); ++i) {
        if (dados[i] == '\n' && ++linhas == config_.linhasBuffer) {
            r += dados.mid(inicio, i + 1 - inicio);
            inicio = i + 1;
            linhas = 0;
        }
    }
    // The bytes after the last full group of lines form the last chunk.
    if (inicio < dados.size())
        r += dados.mid(inicio);
    return r;
}

void PortaImpressora::envia(const QByteArray& dados) const {
    // A bad port value throws here, before any device, socket or process is opened.
    const DestinoImpressora d = interpretaPorta(config_.porta);
    switch (d.tipo) {
    case DestinoImpressora::Tipo::Serial:
        enviaSerial(d.caminho, dados);
        break;
    case DestinoImpressora::Tipo::Arquivo:
        enviaArquivo(d.caminho, dados);
        break;
    case DestinoImpressora::Tipo::Tcp:
        enviaTcp(d.host, d.portaTcp, dados);
        break;
    case DestinoImpressora::Tipo::Cups:
        enviaCups(d.fila, dados);
        break;
    }
}

void PortaImpressora::enviaSerial(const QString& dispositivo, const QByteArray& dados) const {
    // DeviceParams is parsed before the open, so a bad parameter throws without touching the
    // device.
    const ParametrosSerial p = interpretaDeviceParams(config_.deviceParams);
    QSerialPort porta;
    porta.setPortName(dispositivo);
    if (!porta.open(QIODevice::WriteOnly))
        throw erro(config_.porta,
                   QStringLiteral("não foi possível abrir %1 (%2).").arg(dispositivo, porta.errorString()));
    // Any refused setting aborts before a byte is written.
    if (!porta.setBaudRate(p.baud) || !porta.setDataBits(p.dataBits) || !porta.setParity(p.parity) ||
        !porta.setStopBits(p.stopBits) || !porta.setFlowControl(p.flowControl))
        throw erro(config_.porta,
                   QStringLiteral("parâmetros da porta serial recusados (%1).").arg(porta.errorString()));
    for (const QByteArray& bloco : blocos(dados)) {
        if (porta.write(bloco) != bloco.size())
            throw erro(config_.porta, QStringLiteral("falha ao enviar (%1).").arg(porta.errorString()));
        // Each chunk must fully leave the output buffer before the next is written, which is what
        // gives LinhasBuffer its effect on the serial line. A stall longer than the time limit
        // throws.
        while (porta.bytesToWrite() > 0) {
            if (!porta.waitForBytesWritten(tempoLimiteMs_))
                throw erro(
                    config_.porta,
                    QStringLiteral("a impressora não recebeu os dados (%1).").arg(porta.errorString()));
        }
    }
    porta.close();
}

void PortaImpressora::enviaArquivo(const QString& caminho, const QByteArray& dados) const {
    QFile f(caminho);
    // Unbuffered: each chunk reaches the device in its own write instead of being gathered by
    // QFile.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw erro(config_.porta,
                   QStringLiteral("não foi possível abrir %1 (%2).").arg(caminho, f.errorString()));
    for (const QByteArray& bloco : blocos(dados)) {
        if (f.write(bloco) != bloco.size())
            throw erro(config_.porta,
                       QStringLiteral("falha ao gravar em %1 (%2).").arg(caminho, f.errorString()));
    }
    if (!f.flush())
        throw erro(config_.porta,
                   QStringLiteral("falha ao gravar em %1 (%2).").arg(caminho, f.errorString()));
    f.close();
}

void PortaImpressora::enviaTcp(const QString& host, quint16 porta, const QByteArray& dados) const {
    QTcpSocket s;
    // The connection wait blocks for up to the time limit.
    s.connectToHost(host, porta, QIODevice::WriteOnly);
    if (!s.waitForConnected(tempoLimiteMs_))
        throw erro(config_.porta,
                   QStringLiteral("sem conexão com %1:%2 (%3).").arg(host).arg(porta).arg(s.errorString()));
    for (const QByteArray& bloco : blocos(dados)) {
        if (s.write(bloco) != bloco.size())
            throw erro(config_.porta, QStringLiteral("falha ao enviar (%1).").arg(s.errorString()));
        while (s.bytesToWrite() > 0) {
            if (!s.waitForBytesWritten(tempoLimiteMs_))
                throw erro(config_.porta,
                           QStringLiteral("a impressora não recebeu os dados (%1).").arg(s.errorString()));
        }
    }
    // The disconnect wait only runs if the socket is not yet unconnected, and a failed wait is not
    // reported.
    s.disconnectFromHost();
    if (s.state() != QAbstractSocket::UnconnectedState)
        s.waitForDisconnected(tempoLimiteMs_);
}

void PortaImpressora::enviaCups(const QString& fila, const QByteArray& dados) const {
    QProcess lp;
    lp.setProgram(programaLp_);
    lp.setArguments(argumentosCups(fila));
    lp.setProcessChannelMode(QProcess::SeparateChannels);
    lp.start();
    if (!lp.waitForStarted(tempoLimiteMs_))
        throw erro(
            config_.porta,
            QStringLiteral("não foi possível executar \"%1\" (%2).").arg(programaLp_, lp.errorString()));
    // Stdin is fed in a loop because write may take fewer bytes than offered. A write error or a
    // stalled pipe stops the loop without throwing; the shortfall is reported only after lp's exit
    // status has been checked.
    qint64 escrito = 0;
    while (escrito < dados.size()) {
        const qint64 n = lp.write(dados.constData() + escrito, dados.size() - escrito);
        if (n < 0)
            break;
        escrito += n;
        if (lp.bytesToWrite() > 0 && !lp.waitForBytesWritten(tempoLimiteMs_))
            break;
    }
    // Closing stdin gives lp its end of input; without it the finish wait would run out.
    lp.closeWriteChannel();
    // On timeout the process is killed and reaped for up to a second before the throw.
    if (!lp.waitForFinished(tempoLimiteMs_)) {
        lp.kill();
        lp.waitForFinished(1000);
        throw erro(config_.porta, QStringLiteral("\"%1\" não terminou a tempo.").arg(programaLp_));
    }
    // Stderr is kept apart (SeparateChannels) and added to the failure message after ": ".
    const QString saida = QString::fromLocal8Bit(lp.readAllStandardError()).trimmed();
    if (lp.exitStatus() != QProcess::NormalExit || lp.exitCode() != 0)
        throw erro(config_.porta,
                   QStringLiteral("\"%1\" falhou (código %2)%3")
                       .arg(programaLp_)
                       .arg(lp.exitCode())
                       .arg(saida.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + saida));
    // Reached only when lp exited normally with code 0 but did not take every byte.
    if (escrito < dados.size())
        throw erro(config_.porta, QStringLiteral("\"%1\" não recebeu todos os dados.").arg(programaLp_));
}

void imprimeTextoPosPrinter(const ConfigPosPrinter& config, const QString& texto) {
    // Translation happens before any port is opened, and a send failure throws before the log is
    // touched, so only sent tickets are logged.
    const QByteArray dados = EscPos(config).documento(texto);
    PortaImpressora(config).envia(dados);
    if (config.arqLog.isEmpty())
        return;
    // The ticket is already printed: a log that cannot be written does not make it an error.
    QFile log(config.arqLog);
    if (!log.open(QIODevice::WriteOnly | QIODevice::Append)) {
        qWarning() << "PosPrinter: log" << config.arqLog << "não gravado:" << log.errorString();
        return;
    }
    // Each entry is the local time, a blank, the port text, LF, the bytes through legivel, then
    // LF; the file is opened for appending.
    log.write(QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy hh:mm:ss")).toLatin1() + " " +
              config.porta.toUtf8() + "\n" + legivel(dados) + "\n");
}
