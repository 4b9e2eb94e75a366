#pragma once
// Session state of the program (who is logged in, the company, the dates, the company
// parameters, the local switches, the rights, the folders and files) and the small procedures
// every screen shares: the message boxes, INI keys, dates, month names, numbers and texts,
// the old password scrambler and the server-reachability test.
//
// The session is one process-wide value, read and written on the main thread. A background job
// that needs a value (the refresh jobs read UltimoIdConta and CodEmpresa) copies it when it is
// created, on the main thread.

#include "core/decimal.h"

#include <optional>
#include <QDate>
#include <QString>
#include <QStringList>

// A growable array of texts (ids of the contacts ticked in the contact picker).
using TArrayStr = QStringList;

struct Sessao {
    // User, company and dialog results
    QString NomeUsuario; // "ADMIN" is the superuser
    QString CodUsuario;
    QString UsuarioAuditoria; // "S" shows the audit functions
    QDate DataUltimoAcesso;
    QString CodEmpresa;
    QString EmpFantasia;
    QString EmpRazaoSocial;
    QString FoneEmp;
    QString FrequenciaEmp; // the company's USB value
    QString EndLogradouroEmp;
    QString EndNumeroEmp;
    QString EndBairroEmp;
    QString EndCepEmp;
    QString EndCidadeEmp; // city and state joined by " - "
    QString ResponsavelEmp;
    QString ContatoEmpresa;
    QString TotalPaginas; // offered to reports; never set
    QDate DataLancamento;
    QDate DataDigitacao;
    bool DialogoConfirmado = false;
    QString PesqCodPessoa;
    QString PesqNome;
    QString PesqTipo;
    QString PesqCpfCnpj;
    QString PesqFornecedor;
    QString PesqFechamentoContabil;
    QString PesqCodEmpresa;
    QString PesqCodUsuario;
    QString NovoCodigo; // up to 12 characters
    QString UltimoIdConta;
    bool ConexaoAtiva = false;

    // Workstation, files and folders
    QString Terminal;
    QString UsuarioWindows;
    QString PastaSistema; // the program folder, with a trailing "/"
    QString ArquivoConfiguracao;
    QString NomeConfiguracao;
    QString ArquivoIniUsuario; // "Temp/" + user + ".ini", relative to PastaSistema
    QString VersaoSistema;
    QString NomeExecutavel;
    QString ArquivoExecutavel;
    QString FormatoDataSQL;
    QString HostBanco;
    QString PastaLayouts;
    QString PastaPDF;
    QString PastaRelNotas;
    QString PastaVersoes;
    QString PastaSqlLog;
    QStringList ScriptSQL;
    bool DownloadConcluido = false;

    // Company parameters (PARAMETROS)
    QString ContaSalario;
    QString ContaCofre;
    QString ContaTaxaOps;
    QString ContaTicket;
    QString ContaFechamento;
    QString ContaZerar;
    QString UsaContaFechamento;
    QString ContaRemessaOuro;
    QString ContaClienteExcluida;
    QString UtilizaCotacaoAnalize;
    QString MostraAvulsoFechamento;
    QString InfTotalPagoAnalise;
    QString AnlzTrucVlrGr;
    QString AnlzTrucFino;
    QString AnlzPorUsuario;
    QString AnlzUUsaConsulta;
    Decimal Parametro1;
    Decimal Parametro2;
    Decimal PrecoFechamento;
    Decimal PrecoMilPadrao;
    QDate DataMilPadrao;
    // The highest closing price of fine gold among the posting date's assays that are not
    // consultations; reloaded whenever the assay screen is cleared, written into each new assay.
    Decimal PrecoFinoDia;
    bool ContaLancOuroSemTeor = false;
    int QtdCasasFinoAnalise = 0; // 0 to 2
    QString MascaraFino;

    // Local switches ("S"/"N" texts, integers)
    QString ImprimirRecCtaTexto;
    QString ImprimirRecTrfTexto;
    QString ImprimirOpsTexto;
    QString ImprimirAnalizeTexto;
    QString ImprimirAnalizeVisualiza;
    QString UtilizaMenuRibbon;
    QString ImpPadraoNao;
    QString AnalizeConfirmaImpressao;
    QString MonitorImp;
    QString SomenteAnalise;
    QString IniciaBackup;
    QString IniciaBotWhatsApp;
    QString AtualizaInicializador;
    int StyleRibbon = 0;
    int ImpressoraGraficaPadrao = 0;
    int ImpressoraGraficaAnalize = 0;
    int AnalizeCopias = 0;

    // FTP of the installation file (the maker's account in place of the stored one when
    // EnviaFTPMondrel is set)
    bool EnviaFTP = false;
    bool EnviaFTPMondrel = false;
    QString FTPServidor;
    QString FTPPorta;
    QString FTPUsuario;
    QString FTPSenha;
    QString FTPPasta;
    QString FTPPastaCliente;

    // Rights, copied at login
    bool LibDelecaoLancConta = false;
    bool LibAlteraDataLancConta = false;
    bool LibAlteraDataLancOps = false;
    bool LibDelecaoLancOps = false;
    bool LibMilAbaixoMinimo = false;
    bool LibLancSemLimite = false;
    bool LibAlteraConfidencial = false;
    bool LibBloqueiaContatoBot = false;
    bool LibEstornoLanc = false;
    bool LibVisualizaRetencao = false;
    bool LibEditaLancConta = false;
    bool LibEditaCotacaoVenda = false;
    bool LibVisualizaCotacaoVenda = false;
    bool LibVisualizaLucro = false;
    bool LibLimpaMovimento = false;
    bool LibVisualizaAnaliseUsuarios = false;
    bool LibZerarConta = false;

    // Every value back to empty, 0 or false (program end, tests).
    void limpa() { *this = Sessao{}; }
};

// The one session of the process.
Sessao& sessao();

// ---- Message boxes (through mensagens()). When NomeUsuario is not blank the text shown is
// NomeUsuario + ", " + CR LF + the text.
void MsgErro(const QString& texto, const QString& titulo = {});
void MsgAtencao(const QString& texto, const QString& titulo = {});
bool Confirma(const QString& texto, const QString& titulo = {});
// The text as the boxes above show it, for the user of `s` (the boxes use the one session).
QString TextoComUsuario(const Sessao& s, const QString& texto);
QString TextoComUsuario(const QString& texto);

// ---- INI keys. `arquivo` is relative to PastaSistema unless absolute ("\" read as "/"). Each
// call opens the file, does one read or write and closes it; writes create the file and the
// section as needed and answer false (with a warning in the log) when the file could not be
// written. The installation's configuration file (ArquivoConfiguracao, which holds the database
// and FTP passwords) is always written readable by its owner only. Formats: see IniFile.
QString CaminhoIni(const QString& arquivo);
bool GravaIniTexto(const QString& secao, const QString& arquivo, const QString& chave, const QString& texto);
bool GravaIniData(const QString& secao, const QString& arquivo, const QString& chave, const QDate& data);
bool GravaIniLogico(const QString& secao, const QString& arquivo, const QString& chave, bool valor);
bool GravaIniInteiro(const QString& secao, const QString& arquivo, const QString& chave, int valor);
bool GravaIniReal(const QString& secao, const QString& arquivo, const QString& chave, const Decimal& valor);
QString LeIniTexto(const QString& secao, const QString& arquivo, const QString& chave,
                   const QString& padrao = {});
QDate LeIniData(const QString& secao, const QString& arquivo, const QString& chave); // today when missing
int LeIniInteiro(const QString& secao, const QString& arquivo, const QString& chave);
Decimal LeIniReal(const QString& secao, const QString& arquivo, const QString& chave);
bool LeIniLogico(const QString& secao, const QString& arquivo, const QString& chave);

// ---- Dates, numbers and texts. Day, weekday and month names are our own Portuguese tables,
// never the locale's.
QString DataSQL(const QDate& data);         // "yyyy-mm-dd"; empty for a null date
QString TextoDataSQL(const QString& texto); // "dd/mm/yyyy" -> "yyyy-mm-dd"; empty when no date
bool DataValida(const QString& texto);      // reads as "dd/mm/yyyy"
QString DataPorExtenso(const QDate& data);  // "Terça-feira, 05 de Março de 2024"
QString NomeDiaSemana(int dia);             // 1 = "Domingo" .. 7 = "Sábado"; empty otherwise
QString NomeMes(int mes);                   // 1 = "Janeiro" .. 12 = "Dezembro"; empty otherwise
// Days from `inicial` to `atual` as text, or the error text when `atual` is earlier.
QString DiferencaDatas(const QDate& atual, const QDate& inicial);
QString ValorSQL(const Decimal& valor); // 1234,5 -> "1234.5": no thousands, point, own decimals
bool EstaVazio(const QString& texto);   // empty or blanks only
QString TextoAposPonto(const QString& texto);
QString RemoveCaractere(const QString& texto, QChar caractere);
QString AlinhaDireita(const QString& texto, int largura);
// Pads with `preenche` on the left ("E"), on the right ("D") or on both sides ("C", up to the size
// rounded down to an even number), then cuts to `tamanho` (keeping the leftmost characters).
// An empty fill text only cuts.
QString PreencheTexto(const QString& texto, int tamanho, const QString& preenche, const QString& lado);
QString NomeComputador();
// A hook searches call before opening their query; does nothing.
void RegistraSQL(const QString& nome, const QStringList& sql);

// ---- Old password scrambler, kept only to recognise passwords stored by the older program:
// each character's Windows-1252 code XOR the key character at the same position (the key
// repeating); a character equal to its key character is kept. Applying it twice gives the text
// back.
inline constexpr char ChaveSenha[] = "AURUM";
QString Embaralha(const QString& texto, const QString& chave = QString::fromLatin1(ChaveSenha));

// ---- Server reachability (the reconnect dialog's server test), each within `limiteMs`; the name
// lookup itself is not bounded by the limit.
// One ICMP echo to `host` (IPv4): true when the echo came back in time. nullopt when the system
// gives this process no ICMP socket (no privilege, or unprivileged echo sockets switched off).
std::optional<bool> EcoIcmp(const QString& host, int limiteMs = 5000);
// A TCP connection to `porta` of `host`: true when it opens in time.
bool PortaResponde(const QString& host, int porta, int limiteMs = 5000);
// The ICMP echo where the system allows it, else a connection to the database port.
bool ServidorResponde(const QString& host, int porta = 3050, int limiteMs = 5000);
