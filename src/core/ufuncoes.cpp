/*
 * Shared helper procedures over the one process-wide Sessao: message boxes that put the user's
 * name first, INI reads and writes that each open, change and save a single file resolved against
 * PastaSistema, date and text formatting from fixed Portuguese tables, the XOR password scrambler
 * over Windows-1252 codes, and a server test. ServidorResponde first tries one ICMP echo through
 * EcoIcmp, which builds the request and its checksum with somaVerificacao and holds its socket in
 * Descritor. It falls back to a TCP connection through PortaResponde only when no ICMP socket can
 * be had.
 */
#include "core/ufuncoes.h"

#include "core/formato.h"
#include "core/inifile.h"
#include "core/mensagens.h"
#include "core/win1252.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

// Function-local static: it is built on the first call and shared by every caller until the
// process ends, and limpa() resets it in place.
Sessao& sessao() {
    static Sessao s;
    return s;
}

// ---- Message boxes

QString TextoComUsuario(const Sessao& s, const QString& texto) {
    // Blank means empty or whitespace only (EstaVazio), so a name made of spaces adds no prefix.
    if (EstaVazio(s.NomeUsuario))
        return texto;
    return s.NomeUsuario + QStringLiteral(", \r\n") + texto;
}

QString TextoComUsuario(const QString& texto) {
    return TextoComUsuario(sessao(), texto);
}

void MsgErro(const QString& texto, const QString& titulo) {
    mensagens().mostra(Mensagens::Icone::Erro, TextoComUsuario(texto), titulo);
}

void MsgAtencao(const QString& texto, const QString& titulo) {
    mensagens().mostra(Mensagens::Icone::Atencao, TextoComUsuario(texto), titulo);
}

bool Confirma(const QString& texto, const QString& titulo) {
    return mensagens().pergunta(TextoComUsuario(texto), titulo);
}

// ---- INI keys

QString CaminhoIni(const QString& arquivo) {
    QString nome = arquivo;
    // Backslash separators become slashes before the absolute test, so either spelling is tested
    // and joined alike; a relative name is appended to PastaSistema, which must already end with a
    // separator.
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(nome))
        return nome;
    return sessao().PastaSistema + nome;
}

namespace {

// The installation's configuration file holds passwords: whoever writes it leaves it to its owner.
bool ehArquivoConfiguracao(const QString& caminho) {
    const QString conf = sessao().ArquivoConfiguracao;
    // Both sides go through absoluteFilePath, so a relative and an absolute spelling of the same
    // file compare equal; an unset ArquivoConfiguracao matches nothing.
    return !conf.isEmpty() && QFileInfo(caminho).absoluteFilePath() == QFileInfo(conf).absoluteFilePath();
}

// Opens the file, lets the caller's lambda change it in memory, then saves it; a failed save is
// logged with the resolved path and reported as false.
template <typename Grava> bool gravaIni(const QString& arquivo, Grava grava) {
    IniFile ini(CaminhoIni(arquivo));
    grava(ini);
    // The resolved path is the one tested, so the configuration file is recognised even when the
    // caller names it relatively.
    if (ini.salva(ehArquivoConfiguracao(ini.path())))
        return true;
    qWarning("Não foi possível gravar o arquivo %s", qUtf8Printable(ini.path()));
    return false;
}

} // namespace

bool GravaIniTexto(const QString& secao, const QString& arquivo, const QString& chave, const QString& texto) {
    return gravaIni(arquivo, [&](IniFile& i) { i.gravaTexto(secao, chave, texto); });
}

bool GravaIniData(const QString& secao, const QString& arquivo, const QString& chave, const QDate& data) {
    return gravaIni(arquivo, [&](IniFile& i) { i.gravaData(secao, chave, data); });
}

bool GravaIniLogico(const QString& secao, const QString& arquivo, const QString& chave, bool valor) {
    return gravaIni(arquivo, [&](IniFile& i) { i.gravaLogico(secao, chave, valor); });
}

bool GravaIniInteiro(const QString& secao, const QString& arquivo, const QString& chave, int valor) {
    return gravaIni(arquivo, [&](IniFile& i) { i.gravaInteiro(secao, chave, valor); });
}

bool GravaIniReal(const QString& secao, const QString& arquivo, const QString& chave, const Decimal& valor) {
    return gravaIni(arquivo, [&](IniFile& i) { i.gravaReal(secao, chave, valor); });
}

QString LeIniTexto(const QString& secao, const QString& arquivo, const QString& chave,
                   const QString& padrao) {
    return IniFile(CaminhoIni(arquivo)).leTexto(secao, chave, padrao);
}

QDate LeIniData(const QString& secao, const QString& arquivo, const QString& chave) {
    // Each read opens a fresh IniFile, so it sees whatever was last saved. A missing key gives
    // today's date here, 0 for integers, an empty Decimal for reals and false for switches.
    return IniFile(CaminhoIni(arquivo)).leData(secao, chave, QDate::currentDate());
}

int LeIniInteiro(const QString& secao, const QString& arquivo, const QString& chave) {
    return IniFile(CaminhoIni(arquivo)).leInteiro(secao, chave, 0);
}

Decimal LeIniReal(const QString& secao, const QString& arquivo, const QString& chave) {
    return IniFile(CaminhoIni(arquivo)).leReal(secao, chave, Decimal());
}

bool LeIniLogico(const QString& secao, const QString& arquivo, const QString& chave) {
    return IniFile(CaminhoIni(arquivo)).leLogico(secao, chave, false);
}

// ---- Dates, numbers and texts

QString DataSQL(const QDate& data) {
    // An invalid or null date gives an empty text.
    return data.isValid() ? data.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString TextoDataSQL(const QString& texto) {
    // ptbr::parseData gives an empty optional for text it cannot read, and that maps to an empty
    // result.
    const auto d = ptbr::parseData(texto);
    return d ? DataSQL(*d) : QString();
}

bool DataValida(const QString& texto) {
    return ptbr::parseData(texto).has_value();
}

QString NomeDiaSemana(int dia) {
    static const char* const nomes[] = {"Domingo",      "Segunda-feira", "Terça-feira", "Quarta-feira",
                                        "Quinta-feira", "Sexta-feira",   "Sábado"};
    // The bounds are checked before indexing the 7-entry table, so 0 or 8 gives an empty text.
    return dia >= 1 && dia <= 7 ? QString::fromUtf8(nomes[dia - 1]) : QString();
}

QString NomeMes(int mes) {
    static const char* const nomes[] = {"Janeiro",  "Fevereiro", "Março",    "Abril",
                                        "Maio",     "Junho",     "Julho",    "Agosto",
                                        "Setembro", "Outubro",   "Novembro", "Dezembro"};
    return mes >= 1 && mes <= 12 ? QString::fromUtf8(nomes[mes - 1]) : QString();
}

QString DataPorExtenso(const QDate& data) {
    if (!data.isValid())
        return {};
    // QDate counts Monday as 1 and Sunday as 7; our table starts on Sunday.
    return NomeDiaSemana(data.dayOfWeek() % 7 + 1) + QStringLiteral(", ") +
           QStringLiteral("%1").arg(data.day(), 2, 10, QLatin1Char('0')) + QStringLiteral(" de ") +
           NomeMes(data.month()) + QStringLiteral(" de ") + QString::number(data.year());
}

QString DiferencaDatas(const QDate& atual, const QDate& inicial) {
    // The same day gives "0"; daysTo counts from inicial, so 01/03 to 05/03 gives "4".
    if (atual < inicial)
        return QStringLiteral("A data data atual não pode ser menor que a data inicial");
    return QString::number(inicial.daysTo(atual));
}

QString ValorSQL(const Decimal& valor) {
    return valor.normalized().toString();
}

bool EstaVazio(const QString& texto) {
    return texto.trimmed().isEmpty();
}

QString TextoAposPonto(const QString& texto) {
    // Only the first point splits: "A.B.C" gives "B.C", and a text with no point comes back whole.
    const qsizetype p = texto.indexOf(QLatin1Char('.'));
    return p < 0 ? texto : texto.mid(p + 1);
}

QString RemoveCaractere(const QString& texto, QChar caractere) {
    QString r = texto;
    r.remove(caractere);
    return r;
}

QString AlinhaDireita(const QString& texto, int largura) {
    if (largura <= 0)
        return {};
    // rightJustified pads on the left without cutting, and left() then cuts a longer text to its
    // first characters: "12345" at width 3 gives "123".
    return texto.rightJustified(largura, QLatin1Char(' ')).left(largura);
}

QString PreencheTexto(const QString& texto, int tamanho, const QString& preenche, const QString& lado) {
    if (tamanho <= 0)
        return {};
    QString r = texto;
    // The side letter ignores case and blanks, so " d " pads on the right.
    const QString l = lado.trimmed().toUpper();
    // An empty fill would never make the text grow, so the loops are skipped and only the cut
    // applies.
    if (!preenche.isEmpty()) {
        if (l == QLatin1String("E")) {
            // A fill of several characters may overshoot the size; the final left() trims the
            // excess from the right end.
            while (r.size() < tamanho)
                r.prepend(preenche);
        } else if (l == QLatin1String("D")) {
            while (r.size() < tamanho)
                r.append(preenche);
        } else if (l == QLatin1String("C")) {
            // Centre padding adds one fill on each side per round and stops at the even size: "ab"
            // at size 7 with "*" gives par 6, then "*ab*", then "**ab**" (six characters), which
            // left(7) keeps whole.
            const int par = tamanho / 2 * 2;
            while (r.size() < par)
                r = preenche + r + preenche;
        }
    }
    return r.left(tamanho);
}

QString NomeComputador() {
    return QSysInfo::machineHostName();
}

void RegistraSQL(const QString&, const QStringList&) {}

// ---- Password scrambler

QString Embaralha(const QString& texto, const QString& chave) {
    // An empty key leaves the text unchanged, which also keeps the modulo below from dividing by
    // zero.
    if (chave.isEmpty())
        return texto;
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        // The key repeats: with a 5-character key, position 7 uses key character 2 (7 % 5).
        const QChar k = chave[i % chave.size()];
        const auto bc = win1252::byteDe(c);
        const auto bk = win1252::byteDe(k);
        // The XOR of equal codes would give a zero byte, so such characters are kept as they are.
        if (c == k || !bc || !bk) {
            r += c; // equal to its key character, or outside the old program's character set
            continue;
        }
        // The XOR of the two codes is mapped back through Windows-1252; XOR with the same key byte
        // again restores the original code.
        r += win1252::caractereDe(static_cast<unsigned char>(*bc ^ *bk));
    }
    return r;
}

// ---- Server reachability

namespace {

// Internet checksum: the bytes are summed as big-endian 16-bit words, an odd last byte counts as
// the high half of a word, carries are folded back into the low 16 bits until none remain, and the
// result is complemented.
quint16 somaVerificacao(const unsigned char* dados, size_t n) {
    quint32 soma = 0;
    for (size_t i = 0; i + 1 < n; i += 2)
        soma += quint32(dados[i]) << 8 | dados[i + 1];
    if (n % 2)
        soma += quint32(dados[n - 1]) << 8;
    while (soma >> 16)
        soma = (soma & 0xFFFF) + (soma >> 16);
    return quint16(~soma);
}

// Closes the descriptor however the echo ends.
struct Descritor {
    // Holds -1 when no socket was opened, and the destructor then does nothing.
    int fd;
    ~Descritor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

std::optional<bool> EcoIcmp(const QString& host, int limiteMs) {
    // A blank host counts as not answering rather than as untestable.
    if (EstaVazio(host))
        return false;
    QHostAddress destino(host.trimmed());
    // A literal address is used as it stands; otherwise the name is resolved (blocking, outside
    // the time limit) and its first IPv4 address is taken.
    if (destino.isNull()) {
        const QHostInfo info = QHostInfo::fromName(host.trimmed());
        for (const QHostAddress& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                destino = a;
                break;
            }
        if (destino.isNull())
            return false; // the name does not resolve: nothing answers
    }
    // Only IPv4 is probed, so an IPv6 literal gives nullopt and ServidorResponde falls back to the
    // TCP test.
    if (destino.protocol() != QAbstractSocket::IPv4Protocol)
        return std::nullopt;

    // An unprivileged echo socket where the system grants one, else a raw socket (root).
    bool bruto = false;
    // SOCK_CLOEXEC keeps the descriptor out of any child process started later.
    Descritor s{::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP)};
    if (s.fd < 0) {
        s.fd = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        bruto = true;
    }
    if (s.fd < 0)
        return std::nullopt;

    // The low 16 bits of the process id identify this echo; only the raw-socket path checks them,
    // since the system chooses the identifier on an echo socket.
    const quint16 id = quint16(::getpid() & 0xFFFF);
    const quint16 seq = 1;
    // ICMP echo request: type 8, code 0, a zero checksum for now, then identifier and sequence in
    // network order; bytes 8 to 23 hold their own index as payload.
    unsigned char pedido[24] = {8, 0, 0, 0, quint8(id >> 8), quint8(id), quint8(seq >> 8), quint8(seq)};
    for (size_t i = 8; i < sizeof pedido; ++i)
        pedido[i] = quint8(i);
    // The checksum is computed while its own field is still zero, then stored high byte first.
    const quint16 soma = somaVerificacao(pedido, sizeof pedido);
    pedido[2] = quint8(soma >> 8);
    pedido[3] = quint8(soma);

    sockaddr_in end{};
    end.sin_family = AF_INET;
    end.sin_addr.s_addr = htonl(destino.toIPv4Address());
    // A failed send is a definite no-answer, not a sign that ICMP is unavailable.
    if (::sendto(s.fd, pedido, sizeof pedido, 0, reinterpret_cast<sockaddr*>(&end), sizeof end) < 0)
        return false;

    QElapsedTimer relogio;
    relogio.start();
    for (;;) {
        // The time left is recomputed each round, so replies from other hosts or other echoes
        // never stretch the wait past limiteMs.
        const qint64 resta = limiteMs - relogio.elapsed();
        if (resta <= 0)
            return false;
        pollfd p{s.fd, POLLIN, 0};
        const int r = ::poll(&p, 1, int(resta));
        // A signal that interrupts poll only restarts the wait with the time remaining.
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            return false;
        unsigned char resposta[1500];
        sockaddr_in de{};
        socklen_t tam = sizeof de;
        const ssize_t n = ::recvfrom(s.fd, resposta, sizeof resposta, 0, reinterpret_cast<sockaddr*>(&de), &tam);
        // Replies from any other address are ignored, since a raw socket receives every ICMP
        // message that reaches the machine.
        if (n <= 0 || de.sin_addr.s_addr != end.sin_addr.s_addr)
            continue;
        // A raw socket hands over the IP header too; an echo socket only the ICMP message, with
        // the identifier chosen by the system.
        const size_t inicio = bruto ? size_t(resposta[0] & 0x0F) * 4 : 0;
        // The IP header length is the low nibble of its first byte, counted in 32-bit words (0x45
        // gives 20 bytes). The message must still hold its own 8-byte header, and type 0 marks an
        // echo reply.
        if (size_t(n) < inicio + 8 || resposta[inicio] != 0)
            continue;
        const quint16 idResposta = quint16(resposta[inicio + 4] << 8 | resposta[inicio + 5]);
        const quint16 seqResposta = quint16(resposta[inicio + 6] << 8 | resposta[inicio + 7]);
        // The sequence is matched on both kinds of socket; the identifier only on the raw one.
        if (seqResposta == seq && (!bruto || idResposta == id))
            return true;
    }
}

bool PortaResponde(const QString& host, int porta, int limiteMs) {
    // Blank hosts and ports outside 1..65535 are refused before any connection is tried.
    if (EstaVazio(host) || porta <= 0 || porta > 65535)
        return false;
    QTcpSocket s;
    s.connectToHost(host.trimmed(), static_cast<quint16>(porta));
    // Blocks for up to limiteMs; abort then drops the socket at once, without a graceful close.
    const bool ok = s.waitForConnected(limiteMs);
    s.abort();
    return ok;
}

bool ServidorResponde(const QString& host, int porta, int limiteMs) {
    if (EstaVazio(host))
        return false;
    // Any ICMP verdict, true or false, is final; the port is tried only when EcoIcmp gives
    // nullopt, so an unanswered echo is not retried over TCP.
    if (const std::optional<bool> eco = EcoIcmp(host, limiteMs))
        return *eco;
    return PortaResponde(host, porta, limiteMs);
}
