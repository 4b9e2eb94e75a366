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

QString comBarra(QString pasta) {
    pasta.replace(u'\\', u'/');
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta;
}

} // namespace

Configuracao::Configuracao(QString pastaSistema, QString nomeConfiguracao) {
    const QString pasta = comBarra(std::move(pastaSistema));
    instalacao_ = pasta + nomeConfiguracao + QStringLiteral(".ini");
    padroes_ = pasta + QStringLiteral("Padroes.ini");
}

Configuracao Configuracao::DosArquivos(QString arquivoInstalacao, QString arquivoPadroes) {
    Configuracao c;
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
    if (ini.contem(secao, chave))
        return ini.leTexto(secao, chave, padrao);
    return IniFile(padroes_).leTexto(secao, chave, padrao);
}

int Configuracao::valorInteiro(const QString& secao, const QString& chave, int padrao) const {
    bool ok = false;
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
    const QString pasta = QFileInfo(c.arquivoInstalacao()).absolutePath() + '/';
    ConfiguracaoBanco cfg;
    const QString ip = c.valor("BASEDADOS", "IP", QStringLiteral("127.0.0.1")).trimmed();
    cfg.embutido = ip.isEmpty();
    cfg.params.host = ip;
    const int porta = c.valorInteiro("BASEDADOS", "PORTA", 3050);
    cfg.params.port = porta > 0 ? porta : 3050;
    QString base = c.valor("BASEDADOS", "BASE").trimmed();
    if (base.isEmpty()) // an empty key is no database path: the default file, as when missing
        base = pasta + QStringLiteral("Dados.FDB");
    if (cfg.embutido && QFileInfo(base).isRelative())
        base = pasta + base;
    cfg.params.database = QDir::fromNativeSeparators(base);
    cfg.params.user = c.valor("BASEDADOS", "USUARIO", QStringLiteral("SYSDBA"));
    cfg.params.password = c.valor("BASEDADOS", "SENHA");
    return cfg;
}

void AbreBancoConfigurado(db::Connection& con, const ConfiguracaoBanco& cfg) {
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
