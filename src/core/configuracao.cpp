/*
 * Locates the two INI files of an installation: a per-installation file and Padroes.ini beside it.
 * Keys are read with the installation file taking precedence over the defaults file. On top of
 * that, the code builds the database connection settings, turns a failed open into a message for
 * the user, and opens the configured database. An embedded database whose file does not exist yet
 * is created and loaded with the baseline schema first. The session supplies the folder and
 * configuration name when the caller gives none.
 */
#include "core/configuracao.h"

#include "core/db/script.h"
#include "core/inifile.h"
#include "core/schema/esquema.h"
#include "core/ufuncoes.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// Backslashes become slashes and one trailing slash is added, so "C:\Sist" gives "C:/Sist/". An
// empty folder stays empty, which leaves the file names that follow relative.
QString comBarra(QString pasta) {
    pasta.replace(u'\\', u'/');
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta;
}

} // namespace

Configuracao::Configuracao(QString pastaSistema, QString nomeConfiguracao) {
    // Example: folder "C:\Sist" with name "ConfLocais" gives "C:/Sist/ConfLocais.ini" and
    // "C:/Sist/Padroes.ini".
    const QString pasta = comBarra(std::move(pastaSistema));
    instalacao_ = pasta + nomeConfiguracao + QStringLiteral(".ini");
    padroes_ = pasta + QStringLiteral("Padroes.ini");
}

Configuracao Configuracao::DosArquivos(QString arquivoInstalacao, QString arquivoPadroes) {
    Configuracao c;
    // The paths are kept exactly as given, without the slash handling that the folder constructor
    // applies.
    c.instalacao_ = std::move(arquivoInstalacao);
    c.padroes_ = std::move(arquivoPadroes);
    return c;
}

QString Configuracao::arquivoInstalacao() const {
    return instalacao_;
}

QString Configuracao::arquivoPadroes() const {
    return padroes_;
}

bool Configuracao::temNaInstalacao(const QString& secao, const QString& chave) const {
    return IniFile(instalacao_).contem(secao, chave);
}

QString Configuracao::valor(const QString& secao, const QString& chave, const QString& padrao) const {
    const IniFile ini(instalacao_);
    // A key present in the installation file wins even when its value is blank. Only a missing key
    // falls through to Padroes.ini, and `padrao` applies when neither file has the key.
    if (ini.contem(secao, chave))
        return ini.leTexto(secao, chave, padrao);
    return IniFile(padroes_).leTexto(secao, chave, padrao);
}

int Configuracao::valorInteiro(const QString& secao, const QString& chave, int padrao) const {
    bool ok = false;
    // " 42 " reads as 42; a blank, missing or non-numeric value returns `padrao`.
    const int v = valor(secao, chave).trimmed().toInt(&ok);
    return ok ? v : padrao;
}

QString PastaPrograma() {
    const QString pasta = sessao().PastaSistema;
    return comBarra(pasta.isEmpty() ? QCoreApplication::applicationDirPath() : pasta);
}

Configuracao ConfiguracaoSessao() {
    return ConfiguracaoSessao(PastaPrograma());
}

Configuracao ConfiguracaoSessao(const QString& pastaPrograma) {
    const QString& nome = sessao().NomeConfiguracao;
    return Configuracao(pastaPrograma, nome.isEmpty() ? QStringLiteral("ConfLocais") : nome);
}

ConfiguracaoBanco LeConfiguracaoBanco(const Configuracao& c) {
    // Relative database paths and the default Dados.FDB are resolved against the folder of the
    // installation file, not the working directory.
    const QString pasta = QFileInfo(c.arquivoInstalacao()).absolutePath() + '/';
    ConfiguracaoBanco cfg;
    const QString ip = c.valor("BASEDADOS", "IP", QStringLiteral("127.0.0.1")).trimmed();
    // Only an IP that reads blank after trimming selects embedded mode. When the key is absent
    // from both files, the loopback default keeps a server connection.
    cfg.embutido = ip.isEmpty();
    cfg.params.host = ip;
    const int porta = c.valorInteiro("BASEDADOS", "PORTA", 3050);
    // A zero, negative, missing or non-numeric port falls back to 3050.
    cfg.params.port = porta > 0 ? porta : 3050;
    QString base = c.valor("BASEDADOS", "BASE").trimmed();
    if (base.isEmpty()) // an empty key is no database path: the default file, as when missing
        base = pasta + QStringLiteral("Dados.FDB");
    // Only an embedded path is joined to the local folder: BASE "dados/X.FDB" with the
    // installation file in C:/Sist gives "C:/Sist/dados/X.FDB". A server path is passed on as
    // written.
    if (cfg.embutido && QFileInfo(base).isRelative())
        base = pasta + base;
    cfg.params.database = QDir::fromNativeSeparators(base);
    cfg.params.user = c.valor("BASEDADOS", "USUARIO", QStringLiteral("SYSDBA"));
    cfg.params.password = c.valor("BASEDADOS", "SENHA");
    cfg.params.connectTimeout = LeTempoConexao(c);
    return cfg;
}

int LeTempoConexao(const Configuracao& c) {
    const int segundos = c.valorInteiro("BASEDADOS", "TEMPOCONEXAO", TempoConexaoPadrao);
    // Unreadable values and non-positive ones such as 0 or -5 become TempoConexaoPadrao.
    return segundos > 0 ? segundos : TempoConexaoPadrao;
}

QString TextoFalhaConexao(const std::exception& e, const db::ConnectionParams& p) {
    // Only db::Error carries codes; any other exception is logged and then gets the generic
    // message.
    const auto* erro = dynamic_cast<const db::Error*>(&e);
    qWarning().noquote() << "Falha ao abrir o banco de dados:"
                         << (erro ? erro->message() : QString::fromUtf8(e.what()));
    const bool local = p.host.trimmed().isEmpty();
    const QString onde = local ? QStringLiteral("o arquivo de banco de dados \"%1\"").arg(p.database)
                               : QStringLiteral("o banco de dados \"%1\" no servidor %2 (porta %3)")
                                     .arg(p.database, p.host)
                                     .arg(p.port);
    if (!erro)
        return QStringLiteral("Não foi possível abrir %1.").arg(onde);
    constexpr long login = 335544472;          // isc_login
    constexpr long ioError = 335544344;        // isc_io_error
    constexpr long ioOpen = 335544734;         // isc_io_open_err
    constexpr long formato = 335544323;        // isc_bad_db_format
    constexpr long indisponivel = 335544375;   // isc_unavailable
    constexpr long hostDesconhecido = 335544704; // isc_net_lookup_err
    constexpr long recusada = 335544722;       // isc_net_connect_err
    constexpr long emUso = 335544510;          // isc_lock_timeout
    // The checks run in a fixed order, and since one error can carry several codes, the first
    // matching check decides the message.
    if (erro->hasCode(hostDesconhecido))
        return QStringLiteral("O servidor de banco de dados \"%1\" não foi encontrado na rede.\n"
                              "Verifique o endereço do servidor nas configurações locais.")
            .arg(p.host);
    if (erro->isConnectionLost() || erro->hasCode(recusada) || erro->hasCode(indisponivel))
        return local ? QStringLiteral("O mecanismo de banco de dados não está disponível para abrir %1.").arg(onde)
                     : QStringLiteral("Não foi possível conectar ao servidor de banco de dados %1 (porta %2).\n"
                                      "Verifique se o servidor está ligado e acessível pela rede e se a "
                                      "porta está correta.")
                           .arg(p.host)
                           .arg(p.port);
    constexpr long rejeitada = 335544421; // isc_connect_reject: also a server that accepts and never answers
    // This code is read as a timeout or refusal only on a server connection; for a local file it
    // falls through to the later checks.
    if (!local && erro->hasCode(rejeitada))
        return QStringLiteral("O servidor de banco de dados %1 (porta %2) não respondeu a tempo%3 ou recusou a "
                              "conexão.\nVerifique se o serviço de banco de dados está funcionando no servidor.")
            .arg(p.host)
            .arg(p.port)
            .arg(p.connectTimeout > 0 ? QStringLiteral(" (limite de %1 s)").arg(p.connectTimeout) : QString());
    if (erro->hasCode(login))
        return QStringLiteral("O servidor de banco de dados recusou o usuário ou a senha configurados.");
    if (erro->hasCode(emUso))
        return QStringLiteral("Não foi possível abrir %1: ele está em uso por outro programa.").arg(onde);
    if (erro->hasCode(formato))
        return QStringLiteral("Não foi possível abrir %1: o arquivo não é um banco de dados válido.").arg(onde);
    if (erro->hasCode(ioError) || erro->hasCode(ioOpen))
        return QStringLiteral("Não foi possível abrir %1: o arquivo não existe ou não pode ser lido.").arg(onde);
    // The fallback shows the first GDS code, or the SQL code when the error carries none.
    return QStringLiteral("Não foi possível abrir %1 (código do erro: %2).")
        .arg(onde)
        .arg(erro->gdsCodes().empty() ? long(erro->sqlCode()) : erro->gdsCodes().front());
}

bool BancoACriar(const ConfiguracaoBanco& cfg) {
    // Only an embedded database is ever created; on a server, a missing database is left to fail
    // when the connection opens.
    return cfg.embutido && !QFileInfo::exists(cfg.params.database);
}

void AbreBancoConfigurado(db::Connection& con, const ConfiguracaoBanco& cfg) {
    if (BancoACriar(cfg)) {
        // Built without synchronous writes (nothing in it to lose until it is whole), then switched
        // to them before anyone works in it.
        db::CreateParams criacao;
        criacao.forcedWrites = false;
        con.create(cfg.params, criacao);
        try {
            db::executaScriptAgrupado(con, esquema::baselineSql());
            // The connection is closed before forced writes are switched on for the file, then
            // reopened with the normal parameters.
            con.close();
            db::Connection::setForcedWrites(cfg.params, true);
            con.open(cfg.params);
        } catch (...) {
            // A half-built database must not be taken for a good one at the next start.
            try {
                // The drop runs on an open connection, so a connection that the failing step left
                // closed is reopened first.
                if (!con.isOpen())
                    con.open(cfg.params);
                con.drop();
            } catch (const std::exception& e) {
                // A failed cleanup is only logged; the original exception is rethrown either way.
                qWarning("Could not remove the half-built database: %s", e.what());
            }
            throw;
        }
        return;
    }
    con.open(cfg.params);
}
