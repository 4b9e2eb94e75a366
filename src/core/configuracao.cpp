#include "core/configuracao.h"

#include "core/db/script.h"
#include "core/inifile.h"
#include "core/schema/esquema.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

Configuracao::Configuracao(QString pastaSistema, QString nomeConfiguracao)
    : pasta_(std::move(pastaSistema)), nome_(std::move(nomeConfiguracao))
{
    if (!pasta_.endsWith('/'))
        pasta_ += '/';
}

QString Configuracao::arquivoInstalacao() const { return pasta_ + nome_ + QStringLiteral(".ini"); }

QString Configuracao::arquivoPadroes() const { return pasta_ + QStringLiteral("Padroes.ini"); }

bool Configuracao::temNaInstalacao(const QString& secao, const QString& chave) const
{
    IniFile ini(arquivoInstalacao());
    return ini.contem(secao, chave);
}

QString Configuracao::valor(const QString& secao, const QString& chave, const QString& padrao) const
{
    IniFile ini(arquivoInstalacao());
    if (ini.contem(secao, chave))
        return ini.leTexto(secao, chave, padrao);
    IniFile padroes(arquivoPadroes());
    return padroes.leTexto(secao, chave, padrao);
}

ConfiguracaoBanco LeConfiguracaoBanco(const Configuracao& c)
{
    const QString pasta = QFileInfo(c.arquivoInstalacao()).absolutePath() + '/';
    ConfiguracaoBanco cfg;
    const QString ip = c.valor("BASEDADOS", "IP", QStringLiteral("127.0.0.1")).trimmed();
    cfg.embutido = ip.isEmpty();
    cfg.params.host = ip;
    bool ok = false;
    const int porta = c.valor("BASEDADOS", "PORTA", QStringLiteral("3050")).trimmed().toInt(&ok);
    cfg.params.port = ok && porta > 0 ? porta : 3050;
    QString base = c.valor("BASEDADOS", "BASE", pasta + QStringLiteral("Dados.FDB")).trimmed();
    if (cfg.embutido && QFileInfo(base).isRelative())
        base = pasta + base;
    cfg.params.database = QDir::fromNativeSeparators(base);
    cfg.params.user = c.valor("BASEDADOS", "USUARIO", QStringLiteral("SYSDBA"));
    cfg.params.password = c.valor("BASEDADOS", "SENHA");
    return cfg;
}

void AbreBancoConfigurado(db::Connection& con, const ConfiguracaoBanco& cfg)
{
    if (cfg.embutido && !QFileInfo::exists(cfg.params.database)) {
        con.create(cfg.params);
        try {
            db::executaScript(con, esquema::baselineSql());
        } catch (...) {
            // A half-built database must not be taken for a good one at the next start.
            try {
                con.drop();
            } catch (const std::exception& e) {
                qWarning("Could not remove the half-built database: %s", e.what());
            }
            throw;
        }
        return;
    }
    con.open(cfg.params);
}
