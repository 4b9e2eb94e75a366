#pragma once
// The workstation's local settings as the start-up and the configuration dialog both see them:
//   - the per-user switches, section GERAL of PastaSistema + "Temp/" + UsuarioWindows + "_Config.ini"
//     (printing, menu and start switches);
//   - the installation file's (ConfLocais.ini) database keys of section BASEDADOS and its section FTP,
//     read through Configuracao (ConfLocais.ini over Padroes.ini over the start-up's defaults).
// One reader for each, so the dialog shows exactly what the start-up uses, and one writer, which
// keeps stored passwords unless new ones are typed and writes the installation file readable by
// its owner only.

#include "core/configuracao.h"

#include <QString>
#include <optional>

struct Sessao;

// ---- Per-user switches ("S"/"N" texts and integers; the defaults are the start-up's).
struct ConfiguracaoUsuario {
    QString SomenteAnalise = QStringLiteral("N");
    QString ImprimirAnalizeTexto = QStringLiteral("N");
    QString ImprimirOpsTexto = QStringLiteral("N");
    QString ImprimirRecCtaTexto = QStringLiteral("N");
    QString ImprimirRecTrfTexto = QStringLiteral("N");
    QString AtualizaInicializador = QStringLiteral("N");
    QString UtilizaMenuRibbon = QStringLiteral("S");
    QString ImpPadraoNao = QStringLiteral("S");
    QString AnalizeConfirmaImpressao = QStringLiteral("S");
    QString ImprimirAnalizeVisualiza = QStringLiteral("S");
    QString IniciaBackup = QStringLiteral("N");
    QString IniciaBotWhatsApp = QStringLiteral("N");
    QString MonitorImp = QStringLiteral("N");
    int ImpressoraGraficaPadrao = 0;
    int ImpressoraGraficaAnalize = -1;
    int AnalizeCopias = 1;
    int StyleRibbon = 0;
};

// PastaSistema + "Temp/" + UsuarioWindows + "_Config.ini".
QString ArquivoConfiguracaoUsuario(const QString& pastaSistema, const QString& usuarioWindows);
// The start-up's first touch of the file: when GERAL has no IMPRIMIRANALIZETEXTO, writes it "S"
// (a new workstation starts with assay tickets on the text printer). False when the write failed.
bool PreparaConfiguracaoUsuario(const QString& arquivo);
ConfiguracaoUsuario LeConfiguracaoUsuario(const QString& arquivo);
// Writes every key of GERAL (other keys and sections of the file are kept). False when the file
// could not be written.
bool GravaConfiguracaoUsuario(const QString& arquivo, const ConfiguracaoUsuario& c);
void AplicaConfiguracaoUsuario(const ConfiguracaoUsuario& c, Sessao& s);

// ---- FTP section of the installation file.
struct ConfiguracaoFtp {
    bool EnviaFTP = true;
    bool EnviaFTPMondrel = true;
    QString Servidor;
    QString Porta;
    QString Usuario;
    QString Senha;
    QString Pasta = QStringLiteral("/");
    QString PastaCliente;
};
// The stored keys (defaults above).
ConfiguracaoFtp LeConfiguracaoFtp(const Configuracao& c);
// What the session works with: with EnviaFTPMondrel the maker's account (keys MONDREL_SERVIDOR,
// MONDREL_PORTA (default "21"), MONDREL_USUARIO, MONDREL_SENHA, MONDREL_PASTA of section FTP of
// Padroes.ini) replaces server, port, user, password and folder; the client folder stays.
ConfiguracaoFtp FtpEfetivo(const Configuracao& c, const ConfiguracaoFtp& ftp);
void AplicaConfiguracaoFtp(const ConfiguracaoFtp& efetivo, Sessao& s);

// Reads both the per-user file and the FTP section into the session (the start-up and the
// dialog's save): s.PastaSistema and s.UsuarioWindows name the per-user file.
void CarregaConfiguracaoLocal(const Configuracao& c, Sessao& s);

// ---- The dialog's view of the installation file.
struct ConfiguracaoInstalacao {
    QString Protocolo = QStringLiteral("Firebird");
    QString Servidor; // IP; empty: this workstation's own database file (embedded engine)
    QString Porta;
    QString Banco; // BASE
    QString Usuario;
    QString Senha; // typed by the user; empty keeps the stored password
    bool TemSenha = false; // a password is configured (never read back into the dialog)
    bool Atualiza = false;
    ConfiguracaoFtp Ftp; // Senha: typed, empty keeps the stored one
    bool TemSenhaFtp = false;
};

// The values the start-up uses (LeConfiguracaoBanco), passwords left out; the FTP switches
// ENVIAFTP and ENVIAFTPMONDREL read false when missing (the start-up's default is true).
ConfiguracaoInstalacao LeConfiguracaoInstalacao(const Configuracao& c);

// Removes one leading and one trailing "/" ("/a/" -> "a", "//a//" -> "/a/", "/" -> "").
QString NormalizaPastaClienteFtp(const QString& pasta);

// A field the dialog refuses: its key ("PORTA" or "FTPPORTA") and the message.
struct ErroConfiguracao {
    QString campo;
    QString mensagem;
};
// Ports must be whole numbers from 1 to 65535 (the FTP port may be empty).
std::optional<ErroConfiguracao> ValidaConfiguracaoInstalacao(const ConfiguracaoInstalacao& v);

// Writes every key of BASEDADOS (PROTOCOLO, IP, PORTA, BASE, USUARIO, ATUALIZA) and FTP (ENVIAFTP,
// ENVIAFTPMONDREL, SERVIDOR, PORTA, USUARIO, PASTA, PASTACLIENTEFTP), whether changed or not; a
// password (SENHA of either section) only when one was typed, so an empty one keeps the stored
// one. The client folder is normalised. The file is written readable by its owner only. False
// when the file could not be written.
bool GravaConfiguracaoInstalacao(const Configuracao& c, ConfiguracaoInstalacao v);
