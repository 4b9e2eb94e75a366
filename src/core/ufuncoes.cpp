#include "core/ufuncoes.h"

#include "core/formato.h"
#include "core/inifile.h"
#include "core/mensagens.h"

#include <QDir>
#include <QLoggingCategory>
#include <QSysInfo>
#include <QTcpSocket>

Sessao& sessao() {
    static Sessao s;
    return s;
}

// ---- Message boxes

QString TextoComUsuario(const Sessao& s, const QString& texto) {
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
    nome.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isAbsolutePath(nome))
        return nome;
    return sessao().PastaSistema + nome;
}

namespace {

template <typename Grava> bool gravaIni(const QString& arquivo, Grava grava) {
    IniFile ini(CaminhoIni(arquivo));
    grava(ini);
    if (ini.salva())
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
    return data.isValid() ? data.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString TextoDataSQL(const QString& texto) {
    const auto d = ptbr::parseData(texto);
    return d ? DataSQL(*d) : QString();
}

bool DataValida(const QString& texto) {
    return ptbr::parseData(texto).has_value();
}

QString NomeDiaSemana(int dia) {
    static const char* const nomes[] = {"Domingo",      "Segunda-feira", "Terça-feira", "Quarta-feira",
                                        "Quinta-feira", "Sexta-feira",   "Sábado"};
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
    return texto.rightJustified(largura, QLatin1Char(' ')).left(largura);
}

QString PreencheTexto(const QString& texto, int tamanho, const QString& preenche, const QString& lado) {
    if (tamanho <= 0)
        return {};
    QString r = texto;
    const QString l = lado.trimmed().toUpper();
    if (!preenche.isEmpty()) {
        if (l == QLatin1String("E")) {
            while (r.size() < tamanho)
                r.prepend(preenche);
        } else if (l == QLatin1String("D")) {
            while (r.size() < tamanho)
                r.append(preenche);
        } else if (l == QLatin1String("C")) {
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
    if (chave.isEmpty())
        return texto;
    QString r;
    r.reserve(texto.size());
    for (qsizetype i = 0; i < texto.size(); ++i) {
        const QChar c = texto[i];
        const QChar k = chave[i % chave.size()];
        const auto bc = win1252::byteDe(c);
        const auto bk = win1252::byteDe(k);
        if (c == k || !bc || !bk) {
            r += c; // equal to its key character, or outside the old program's character set
            continue;
        }
        r += win1252::caractereDe(static_cast<unsigned char>(*bc ^ *bk));
    }
    return r;
}

// ---- Server reachability

bool ServidorResponde(const QString& host, int porta, int limiteMs) {
    if (EstaVazio(host) || porta <= 0 || porta > 65535)
        return false;
    QTcpSocket s;
    s.connectToHost(host.trimmed(), static_cast<quint16>(porta));
    const bool ok = s.waitForConnected(limiteMs);
    s.abort();
    return ok;
}
