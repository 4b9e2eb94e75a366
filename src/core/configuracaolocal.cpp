/*
 * Reads and writes the workstation's local settings in two places: the per-user INI file under the
 * program folder's Temp/, and the BASEDADOS and FTP sections of the installation file reached
 * through Configuracao. Two tables pair each GERAL key with a pointer to its ConfiguracaoUsuario
 * member, so the per-user reader and writer walk the same list. At start-up
 * PreparaConfiguracaoUsuario touches the per-user file, then CarregaConfiguracaoLocal reads it and
 * the effective FTP account into the Sessao. The dialog reads with LeConfiguracaoInstalacao,
 * checks ports with ValidaConfiguracaoInstalacao and writes back with GravaConfiguracaoInstalacao.
 */
#include "core/configuracaolocal.h"

#include "core/inifile.h"
#include "core/ufuncoes.h"

#include <QDir>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

// Section names shared by every reader and writer below; BASEDADOS is the same section
// LeConfiguracaoBanco reads.
const QString Geral = u"GERAL"_s;
const QString Banco = u"BASEDADOS"_s;
const QString Ftp = u"FTP"_s;

// The "S"/"N" keys of GERAL with their member.
struct ChaveSN {
    const char* chave;
    // A pointer to member, so one loop can read or write any of the "S"/"N" fields through
    // c.*membro.
    QString ConfiguracaoUsuario::*membro;
};
// A new switch needs a row here and its struct member; LeConfiguracaoUsuario and
// GravaConfiguracaoUsuario then handle it, but AplicaConfiguracaoUsuario copies by name and needs
// its own line.
const ChaveSN ChavesSN[] = {
    {"SOMENTEANALISE", &ConfiguracaoUsuario::SomenteAnalise},
    {"IMPRIMIRANALIZETEXTO", &ConfiguracaoUsuario::ImprimirAnalizeTexto},
    {"IMPRIMIROPSTEXTO", &ConfiguracaoUsuario::ImprimirOpsTexto},
    {"IMPRIMIRRECCTATEXTO", &ConfiguracaoUsuario::ImprimirRecCtaTexto},
    {"IMPRIMIRRECTRFTEXTO", &ConfiguracaoUsuario::ImprimirRecTrfTexto},
    {"ATUALIZAINICIALIZADOR", &ConfiguracaoUsuario::AtualizaInicializador},
    {"UTILIZAMENURIBBON", &ConfiguracaoUsuario::UtilizaMenuRibbon},
    {"IMPPADRAONAO", &ConfiguracaoUsuario::ImpPadraoNao},
    {"ANALIZECONFIRMAIMPRESSAO", &ConfiguracaoUsuario::AnalizeConfirmaImpressao},
    {"IMPRIMIRANALIZEVISUALIZA", &ConfiguracaoUsuario::ImprimirAnalizeVisualiza},
    {"INICIABACKUP", &ConfiguracaoUsuario::IniciaBackup},
    {"INICIABOTWHATSAPP", &ConfiguracaoUsuario::IniciaBotWhatsApp},
    {"MONITORIMP", &ConfiguracaoUsuario::MonitorImp},
};
// The same pairing for the integer keys, read with leInteiro and written with gravaInteiro.
struct ChaveInt {
    const char* chave;
    int ConfiguracaoUsuario::*membro;
};
const ChaveInt ChavesInt[] = {
    {"IMPRESSORAGRAFICAPADRAO", &ConfiguracaoUsuario::ImpressoraGraficaPadrao},
    {"IMPRESSORAGRAFICAANALIZE", &ConfiguracaoUsuario::ImpressoraGraficaAnalize},
    {"ANALIZECOPIAS", &ConfiguracaoUsuario::AnalizeCopias},
    {"STYLERIBBON", &ConfiguracaoUsuario::StyleRibbon},
};

// Creates the folder that will hold `arquivo`, parents included; mkpath also returns true when the
// folder already exists, so this only fails when it cannot be made.
bool garantePasta(const QString& arquivo) {
    return QDir().mkpath(QFileInfo(arquivo).absolutePath());
}

// A flag as IniFile writes it ("1"/"0"); any whole number other than 0 is true.
bool logico(const QString& texto, bool padrao) {
    // The text is trimmed first: " 0 " gives false, "-3" gives true, and "S" or "" is not a number
    // and gives `padrao`.
    bool ok = false;
    const int n = texto.trimmed().toInt(&ok);
    return ok ? n != 0 : padrao;
}

bool valorLogico(const Configuracao& c, const QString& secao, const QString& chave, bool padrao) {
    // `padrao` is passed on as "1"/"0", so a key missing from both files comes back as `padrao`;
    // an empty value held by the installation file is not a number and also ends as `padrao`.
    return logico(c.valor(secao, chave, padrao ? u"1"_s : u"0"_s), padrao);
}

} // namespace

QString ArquivoConfiguracaoUsuario(const QString& pastaSistema, const QString& usuarioWindows) {
    // Backslashes become "/" and a trailing "/" is added: "C:\Sis" and "ana" give
    // "C:/Sis/Temp/ana_Config.ini"; an empty folder gives the relative "Temp/ana_Config.ini".
    QString pasta = QDir::fromNativeSeparators(pastaSistema);
    if (!pasta.isEmpty() && !pasta.endsWith(u'/'))
        pasta += u'/';
    return pasta + u"Temp/"_s + usuarioWindows + u"_Config.ini"_s;
}

bool PreparaConfiguracaoUsuario(const QString& arquivo) {
    IniFile ini(arquivo);
    // Any present value, "N" included, counts, so a user's choice survives every start and nothing
    // is written.
    if (ini.contem(Geral, u"IMPRIMIRANALIZETEXTO"))
        return true;
    ini.gravaTexto(Geral, u"IMPRIMIRANALIZETEXTO", u"S"_s);
    // The folder is made before saving; when it cannot be, salva is skipped and false returned.
    return garantePasta(arquivo) && ini.salva();
}

ConfiguracaoUsuario LeConfiguracaoUsuario(const QString& arquivo) {
    const IniFile ini(arquivo);
    ConfiguracaoUsuario c;
    for (const ChaveSN& k : ChavesSN)
        c.*k.membro = ini.leTexto(Geral, QString::fromLatin1(k.chave), c.*k.membro);
    for (const ChaveInt& k : ChavesInt)
        c.*k.membro = ini.leInteiro(Geral, QString::fromLatin1(k.chave), c.*k.membro);
    return c;
}

bool GravaConfiguracaoUsuario(const QString& arquivo, const ConfiguracaoUsuario& c) {
    IniFile ini(arquivo);
    // Every key is written, including those equal to their defaults.
    for (const ChaveSN& k : ChavesSN)
        ini.gravaTexto(Geral, QString::fromLatin1(k.chave), c.*k.membro);
    for (const ChaveInt& k : ChavesInt)
        ini.gravaInteiro(Geral, QString::fromLatin1(k.chave), c.*k.membro);
    return garantePasta(arquivo) && ini.salva();
}

void AplicaConfiguracaoUsuario(const ConfiguracaoUsuario& c, Sessao& s) {
    s.SomenteAnalise = c.SomenteAnalise;
    s.ImprimirAnalizeTexto = c.ImprimirAnalizeTexto;
    s.ImprimirOpsTexto = c.ImprimirOpsTexto;
    s.ImprimirRecCtaTexto = c.ImprimirRecCtaTexto;
    s.ImprimirRecTrfTexto = c.ImprimirRecTrfTexto;
    s.AtualizaInicializador = c.AtualizaInicializador;
    s.UtilizaMenuRibbon = c.UtilizaMenuRibbon;
    s.ImpPadraoNao = c.ImpPadraoNao;
    s.AnalizeConfirmaImpressao = c.AnalizeConfirmaImpressao;
    s.ImprimirAnalizeVisualiza = c.ImprimirAnalizeVisualiza;
    s.IniciaBackup = c.IniciaBackup;
    s.IniciaBotWhatsApp = c.IniciaBotWhatsApp;
    s.MonitorImp = c.MonitorImp;
    s.ImpressoraGraficaPadrao = c.ImpressoraGraficaPadrao;
    s.ImpressoraGraficaAnalize = c.ImpressoraGraficaAnalize;
    s.AnalizeCopias = c.AnalizeCopias;
    s.StyleRibbon = c.StyleRibbon;
}

ConfiguracaoFtp LeConfiguracaoFtp(const Configuracao& c) {
    ConfiguracaoFtp f;
    // Both switches fall back to true (the struct default), Pasta to "/", and the other keys to
    // empty text.
    f.EnviaFTP = valorLogico(c, Ftp, u"ENVIAFTP"_s, f.EnviaFTP);
    f.EnviaFTPMondrel = valorLogico(c, Ftp, u"ENVIAFTPMONDREL"_s, f.EnviaFTPMondrel);
    f.Servidor = c.valor(Ftp, u"SERVIDOR"_s);
    f.Porta = c.valor(Ftp, u"PORTA"_s);
    f.Usuario = c.valor(Ftp, u"USUARIO"_s);
    f.Senha = c.valor(Ftp, u"SENHA"_s);
    f.Pasta = c.valor(Ftp, u"PASTA"_s, f.Pasta);
    f.PastaCliente = c.valor(Ftp, u"PASTACLIENTEFTP"_s);
    return f;
}

ConfiguracaoFtp FtpEfetivo(const Configuracao& c, const ConfiguracaoFtp& ftp) {
    // Works on a copy; with EnviaFTPMondrel off the input comes back unchanged, and EnviaFTP and
    // PastaCliente are never replaced.
    ConfiguracaoFtp f = ftp;
    if (f.EnviaFTPMondrel) {
        f.Servidor = c.valor(Ftp, u"MONDREL_SERVIDOR"_s);
        f.Porta = c.valor(Ftp, u"MONDREL_PORTA"_s, u"21"_s);
        f.Usuario = c.valor(Ftp, u"MONDREL_USUARIO"_s);
        f.Senha = c.valor(Ftp, u"MONDREL_SENHA"_s);
        f.Pasta = c.valor(Ftp, u"MONDREL_PASTA"_s, u"/"_s);
    }
    return f;
}

void AplicaConfiguracaoFtp(const ConfiguracaoFtp& f, Sessao& s) {
    s.EnviaFTP = f.EnviaFTP;
    s.EnviaFTPMondrel = f.EnviaFTPMondrel;
    s.FTPServidor = f.Servidor;
    s.FTPPorta = f.Porta;
    s.FTPUsuario = f.Usuario;
    s.FTPSenha = f.Senha;
    s.FTPPasta = f.Pasta;
    s.FTPPastaCliente = f.PastaCliente;
}

void CarregaConfiguracaoLocal(const Configuracao& c, Sessao& s) {
    // The per-user path is built from s itself, so s.PastaSistema and s.UsuarioWindows must
    // already be set; the two Aplica calls write separate Sessao fields.
    AplicaConfiguracaoUsuario(LeConfiguracaoUsuario(ArquivoConfiguracaoUsuario(s.PastaSistema, s.UsuarioWindows)),
                              s);
    AplicaConfiguracaoFtp(FtpEfetivo(c, LeConfiguracaoFtp(c)), s);
}

ConfiguracaoInstalacao LeConfiguracaoInstalacao(const Configuracao& c) {
    // Server, port and user come from LeConfiguracaoBanco, so the dialog shows the values the
    // start-up connects with, not raw key text.
    const ConfiguracaoBanco b = LeConfiguracaoBanco(c);
    ConfiguracaoInstalacao v;
    v.Protocolo = c.valor(Banco, u"PROTOCOLO"_s, v.Protocolo);
    v.Servidor = b.params.host;
    v.Porta = QString::number(b.params.port);
    // The text as stored (a relative path stays relative: it is resolved at each start).
    const QString base = c.valor(Banco, u"BASE"_s).trimmed();
    // With BASE missing or blank, the database path LeConfiguracaoBanco resolved is shown instead.
    v.Banco = base.isEmpty() ? b.params.database : base;
    v.Usuario = b.params.user;
    v.TemSenha = !b.params.password.isEmpty();
    v.Atualiza = valorLogico(c, Banco, u"ATUALIZA"_s, false);
    v.Ftp = LeConfiguracaoFtp(c);
    // The dialog shows a switch missing from the file unticked (the start-up takes it as on), so
    // a save writes it on only when the user ticks it.
    v.Ftp.EnviaFTP = valorLogico(c, Ftp, u"ENVIAFTP"_s, false);
    v.Ftp.EnviaFTPMondrel = valorLogico(c, Ftp, u"ENVIAFTPMONDREL"_s, false);
    // Records that some FTP password is stored, then clears it so it never reaches the dialog; the
    // save skips SENHA while the field stays empty.
    v.TemSenhaFtp = !v.Ftp.Senha.isEmpty();
    v.Ftp.Senha.clear();
    return v;
}

QString NormalizaPastaClienteFtp(const QString& pasta) {
    QString p = pasta.trimmed();
    if (p.startsWith(u'/'))
        p.remove(0, 1);
    if (p.endsWith(u'/'))
        p.chop(1);
    return p;
}

std::optional<ErroConfiguracao> ValidaConfiguracaoInstalacao(const ConfiguracaoInstalacao& v) {
    // Trimmed text only: " 3050 " passes, "0", "65536" and "30a" fail.
    auto portaValida = [](const QString& t) {
        bool ok = false;
        const int n = t.trimmed().toInt(&ok);
        return ok && n >= 1 && n <= 65535;
    };
    // The database port is checked first, so when both ports are wrong only PORTA is reported.
    if (!portaValida(v.Porta))
        return ErroConfiguracao{u"PORTA"_s, u"Porta do banco de dados inválida: informe um número de 1 a 65535."_s};
    if (!v.Ftp.Porta.trimmed().isEmpty() && !portaValida(v.Ftp.Porta))
        return ErroConfiguracao{u"FTPPORTA"_s, u"Porta do FTP inválida: informe um número de 1 a 65535."_s};
    return std::nullopt;
}

bool GravaConfiguracaoInstalacao(const Configuracao& c, ConfiguracaoInstalacao v) {
    IniFile ini(c.arquivoInstalacao());
    // Every key is written, so the file holds what the dialog showed; a password only when one
    // was typed (the stored or shipped one is never read back into the dialog).
    auto grava = [&](const QString& secao, const QString& chave, const QString& valor) {
        ini.gravaTexto(secao, chave, valor);
    };
    auto gravaLogico = [&](const QString& secao, const QString& chave, bool valor) {
        ini.gravaLogico(secao, chave, valor);
    };
    grava(Banco, u"PROTOCOLO"_s, v.Protocolo);
    grava(Banco, u"IP"_s, v.Servidor.trimmed());
    // Stored as the parsed number: " 03050 " becomes "3050", and text that is not a number becomes
    // "0".
    grava(Banco, u"PORTA"_s, QString::number(v.Porta.trimmed().toInt()));
    grava(Banco, u"BASE"_s, v.Banco.trimmed());
    grava(Banco, u"USUARIO"_s, v.Usuario.trimmed());
    // The typed password is written as typed, without trimming.
    if (!v.Senha.isEmpty())
        ini.gravaTexto(Banco, u"SENHA"_s, v.Senha);
    gravaLogico(Banco, u"ATUALIZA"_s, v.Atualiza);

    gravaLogico(Ftp, u"ENVIAFTP"_s, v.Ftp.EnviaFTP);
    gravaLogico(Ftp, u"ENVIAFTPMONDREL"_s, v.Ftp.EnviaFTPMondrel);
    grava(Ftp, u"SERVIDOR"_s, v.Ftp.Servidor.trimmed());
    // Unlike PORTA, the FTP port is kept as trimmed text, so an empty one stays empty.
    grava(Ftp, u"PORTA"_s, v.Ftp.Porta.trimmed());
    grava(Ftp, u"USUARIO"_s, v.Ftp.Usuario.trimmed());
    if (!v.Ftp.Senha.isEmpty())
        ini.gravaTexto(Ftp, u"SENHA"_s, v.Ftp.Senha);
    grava(Ftp, u"PASTA"_s, v.Ftp.Pasta.trimmed());
    grava(Ftp, u"PASTACLIENTEFTP"_s, NormalizaPastaClienteFtp(v.Ftp.PastaCliente));
    // The folder is made first; a failure there skips the save and returns false.
    return garantePasta(c.arquivoInstalacao()) && ini.salva(true);
}
