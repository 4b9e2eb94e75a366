/*
 * Runs the program's start-up: it fills the session with folder and file names, reads the
 * installation file, creates or opens the database, copies layouts, upgrades the schema, prepares
 * per-user settings, logs the user in, checks the company and the dates, and hands over to the
 * main window or the analysis-only screen. SequenciaInicio::executa sets up paths and calls
 * executaProtegido, which performs the steps in order and turns any exception into erro_ and a
 * false result; executa then chooses the Resultado and the exit code. Screens are reached only
 * through TelasInicio and today's date only through amb_.hoje. The free functions check and record
 * access dates against the usuario table and the audit.
 */
#include "core/inicio.h"

#include "core/configuracaolocal.h"
#include "core/inifile.h"
#include "core/parametrosempresa.h"
#include "core/relatorios.h"
#include "core/ubase64.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

// Reads the server's current_date and the user's last access in one read-only transaction, stores
// both in the session, and returns the text of a refusal or an empty string.
QString ConfereDatasAcesso(TDM& dm, Sessao& s, const QDate& hoje) {
    {
        db::Transaction t(dm.Con, {.readOnly = true});
        db::Query q(t, QStringLiteral("select current_date as dataentrada from rdb$database"));
        q.execute();
        // The result of next() is not checked because rdb$database always holds exactly one row.
        q.next();
        s.DataDigitacao = q.asDate(QStringLiteral("DATAENTRADA"));
        db::Query u(t, QStringLiteral("select dt_ultimo_acesso from usuario where codusuario = :codusuario"));
        u.bind(QStringLiteral("codusuario"), s.CodUsuario);
        u.execute();
        // A user with no row gets a null date, which skips the last-access check below.
        s.DataUltimoAcesso = u.next() ? u.asDate(QStringLiteral("DT_ULTIMO_ACESSO")) : QDate();
    }
    // The server date must equal the workstation's today; this is checked before the last-access
    // rule.
    if (s.DataDigitacao != hoje)
        return QStringLiteral("Data do sistema diferente do Servidor de dados Verifique");
    // Example: server and workstation on 10/03, last access on 12/03: refused.
    if (s.DataUltimoAcesso.isValid() && s.DataDigitacao < s.DataUltimoAcesso)
        return QStringLiteral("Data do sistema inferior a data do ultimo acesso do usuario !");
    return {};
}

// Errors are logged and turned into false; the start continues without the record.
bool RegistraUltimoAcesso(TDM& dm, const QString& codUsuario) noexcept {
    try {
        db::Transaction t(dm.Con);
        // current_date is the server's date, not the workstation's.
        db::Query q(t, QStringLiteral("update usuario set dt_ultimo_acesso = current_date where codusuario = :codusuario"));
        q.bind(QStringLiteral("codusuario"), codUsuario);
        q.execute();
        t.commit();
        return true;
    } catch (const std::exception& e) {
        qWarning().noquote() << QStringLiteral("Último acesso não registrado:") << QString::fromUtf8(e.what());
        return false;
    }
}

bool AuditaDataLancamento(TDM& dm, const Sessao& s, const QDate& hoje) {
    // Writes an audit entry only when the launch date differs from today, and returns whether it
    // wrote one.
    if (s.DataLancamento == hoje)
        return false;
    const QString f = QStringLiteral("dd/MM/yyyy");
    dm.GravaAuditoria(QStringLiteral("Acessou o Sistema com data de lançamento alterada, data atual ") +
                          hoje.toString(f) + QStringLiteral(" Data de lançamento ") + s.DataLancamento.toString(f),
                      QStringLiteral("GERAL"), QStringLiteral("DATA_LANCAMENTO"));
    return true;
}

// ---- SequenciaInicio

namespace {

QString textoErro(const std::exception& e) {
    // A db::Error carries its own message(); any other exception falls back to what().
    if (const auto* erro = dynamic_cast<const db::Error*>(&e))
        return erro->message();
    return QString::fromUtf8(e.what());
}

const QString Banco = QStringLiteral("BASEDADOS");

// A folder setting as a path with "/" separators and a trailing "/".
QString pastaConfigurada(const Configuracao& c, const QString& chave, const QString& padrao) {
    // Example: "C:\dados\lay" becomes "C:/dados/lay/". A blank setting returns padrao unchanged,
    // so each default must end in '/' itself.
    QString p = QDir::fromNativeSeparators(c.valor(Banco, chave).trimmed());
    if (p.isEmpty())
        return padrao;
    return p.endsWith(u'/') ? p : p + u'/';
}

} // namespace

SequenciaInicio::SequenciaInicio(TDM& dm, TelasInicio& telas, AmbienteInicio ambiente)
    : dm_(dm), telas_(telas), amb_(std::move(ambiente)) {
    // A trailing '/' lets later code build paths by plain concatenation, as in pasta + "SqlLog/".
    if (!amb_.pasta.isEmpty() && !amb_.pasta.endsWith(u'/'))
        amb_.pasta += u'/';
    // Without an injected clock, the workstation's current date is used.
    if (!amb_.hoje)
        amb_.hoje = [] { return QDate::currentDate(); };
}

bool SequenciaInicio::NomeConfiguracaoValido(const QString& argumento) {
    const QString a = argumento.trimmed();
    // a == argumento rejects leading or trailing blanks; the other tests reject separators, "..",
    // ':' and a leading dot. So "Filial2" passes, while "../x", "c:x" and " x" fail.
    return !a.isEmpty() && a == argumento && !a.contains(u'/') && !a.contains(u'\\') &&
           !a.contains(QStringLiteral("..")) && !a.contains(u':') && !a.startsWith(u'.');
}

bool SequenciaInicio::CnpjAusente(const QString& cnpj) {
    // Only digits are looked at, so a value with no digits at all also counts as absent.
    const QString d = SomenteDigitos(cnpj);
    for (const QChar c : d)
        if (c != u'0')
            return false;
    return true;
}

SequenciaInicio::Resultado SequenciaInicio::executa() {
    Sessao& s = sessao();
    // Cleared on each call so that an error or exit code from an earlier run does not carry over.
    erro_.clear();
    codigoSaida_ = 0;
    s.ConexaoAtiva = false;

    // Names of this workstation, the program's folders and the installation file.
    const QString& pasta = amb_.pasta;
    QDir dir(pasta);
    s.Terminal = amb_.terminal;
    s.UsuarioWindows = amb_.usuarioSistema;
    // Relative names are resolved against pasta; the result of mkpath is not checked.
    dir.mkpath(QStringLiteral("Temp"));
    s.ArquivoIniUsuario = QStringLiteral("Temp/") + s.UsuarioWindows + QStringLiteral(".ini");
    s.PastaSqlLog = pasta + QStringLiteral("SqlLog/");
    dir.mkpath(QStringLiteral("SqlLog"));
    s.ArquivoExecutavel = amb_.executavel;
    s.ContatoEmpresa = amb_.contatoEmpresa;
    s.PastaSistema = pasta;
    // Only a plain file name of the program folder may name another installation file, so no
    // argument reaches a file elsewhere ("-SOMENTEANALISE" names none and leaves the default).
    s.NomeConfiguracao = QStringLiteral("ConfLocais");
    // The first argument replaces ConfLocais only when it passes the name check and pasta + name +
    // ".ini" exists.
    if (!amb_.argumentos.isEmpty() && NomeConfiguracaoValido(amb_.argumentos.first()) &&
        QFileInfo::exists(pasta + amb_.argumentos.first() + QStringLiteral(".ini")))
        s.NomeConfiguracao = amb_.argumentos.first();
    s.ArquivoConfiguracao = pasta + s.NomeConfiguracao + QStringLiteral(".ini");
    s.PastaPDF = pasta + QStringLiteral("PDF/");

    // Any failure that set erro_ ends with an error box and exit code 1; a refused login, company
    // or date leaves erro_ empty and exits with code 0.
    if (!executaProtegido() || !s.DialogoConfirmado) {
        if (!s.DialogoConfirmado && !erro_.isEmpty()) {
            MsgErro(erro_, QStringLiteral("Erro"));
            codigoSaida_ = 1;
        }
        return Resultado::Encerra;
    }

    dir.mkpath(QStringLiteral("backup"));
    // The comparison ignores case, so "-somenteanalise" also selects analysis-only mode.
    if (!amb_.argumentos.isEmpty() &&
        amb_.argumentos.first().toUpper() == QLatin1String("-SOMENTEANALISE"))
        s.SomenteAnalise = QStringLiteral("S");
    // Windows are created only after the whole protected sequence has succeeded.
    telas_.criaJanelas();
    telas_.iniciaRelogio();
    if (s.SomenteAnalise == QLatin1String("S")) {
        // Analysis-only mode: the assay screen alone; the main window is never used.
        telas_.somenteAnalise();
        return Resultado::Encerra;
    }
    return Resultado::Principal;
}

bool SequenciaInicio::executaProtegido() {
    Sessao& s = sessao();
    try {
        const Configuracao conf(amb_.pasta, s.NomeConfiguracao);
        banco_ = LeConfiguracaoBanco(conf);
        try {
            // Any connection from an earlier attempt is closed before the database is created or
            // opened again.
            dm_.FechaConexoes();
            // Creates the local database from the baseline when it does not exist yet (the wait
            // window shows the version too).
            s.VersaoSistema = amb_.versao;
            if (BancoACriar(banco_)) {
                const ConfiguracaoBanco banco = banco_;
                // The settings are captured by value, and the creation uses a connection local to
                // the callback, separate from dm_.
                telas_.criaBanco([banco] {
                    db::Connection nova;
                    AbreBancoConfigurado(nova, banco);
                });
            }
            // A failure in creating or opening the database lands in the catch below, not in the
            // outer one.
            dm_.AbreConexoes(banco_.params);
        } catch (const std::exception& e) {
            // The settings may be wrong: the configuration dialog, then the end; the next start
            // uses the corrected settings.
            erro_ = TextoFalhaConexao(e, banco_.params);
            MsgAtencao(QStringLiteral("Problema de configuração com banco de dados, Verifique\n") + erro_,
                       QStringLiteral("Atenção"));
            // After the configuration dialog the start ends; executa shows erro_ and exits with
            // code 1.
            telas_.configuracao();
            s.DialogoConfirmado = false;
            return false;
        }
        // An embedded database records no host.
        s.HostBanco = banco_.embutido ? QString() : banco_.params.host;
        s.FormatoDataSQL = QStringLiteral("yyyy-mm-dd");

        s.PastaLayouts = pastaConfigurada(conf, QStringLiteral("LAYOUTS"), amb_.pasta + QStringLiteral("LayOuts/"));
        s.PastaRelNotas = pastaConfigurada(conf, QStringLiteral("RELNOTAS"), amb_.pasta + QStringLiteral("relnotas/"));
        s.PastaVersoes = pastaConfigurada(conf, QStringLiteral("VERSOES"), amb_.pasta + QStringLiteral("versoes/"));
        AplicaConfiguracaoFtp(FtpEfetivo(conf, LeConfiguracaoFtp(conf)), s);

        // Layouts shipped beside the program go into the layouts folder once.
        QDir(amb_.pasta).mkpath(QStringLiteral("LayOuts"));
        // A missing key means "S". After a successful copy "N" is written to the installation file
        // so later starts skip it; a false from AtualizaLayoutsEm leaves the key as it was.
        if (conf.valor(Banco, QStringLiteral("COPIARLAYOUTS"), QStringLiteral("S")).trimmed().toUpper() ==
            QLatin1String("S")) {
            try {
                if (AtualizaLayoutsEm(amb_.pasta)) {
                    IniFile ini(s.ArquivoConfiguracao);
                    ini.gravaTexto(Banco, u"COPIARLAYOUTS", QStringLiteral("N"));
                    if (!ini.salva(true))
                        qWarning().noquote() << "COPIARLAYOUTS não gravado em" << s.ArquivoConfiguracao;
                }
            } catch (const std::exception& e) {
                // The layouts stay as they were; the next start tries again.
                qWarning().noquote() << "Layouts não copiados:" << textoErro(e);
            }
        }

        // Taken from the audit connection after it has been opened above.
        s.ConexaoAtiva = dm_.ConAuditoria.isOpen();
        s.VersaoSistema = amb_.versao;
        s.NomeExecutavel = QFileInfo(amb_.executavel).fileName().toUpper();
        telas_.titulo(QStringLiteral("Tarvo PDV (Análise de Ouro) Versão : ") + s.VersaoSistema);

        // The wait windows' picture.
        if (!QFileInfo::exists(amb_.pasta + QStringLiteral("loading.gif"))) {
            try {
                TDM::ExtraiRecurso(QStringLiteral("loading.gif"), amb_.pasta);
            } catch (const std::exception& e) {
                qWarning().noquote() << "loading.gif não gravado:" << textoErro(e);
            }
        }

        // The schema upgrade shows its own error; the start goes on either way.
        try {
            // The upgrade runs after the connections are open and before the login; its error is
            // shown and the start goes on.
            telas_.atualizaBanco(banco_.params);
        } catch (const std::exception& e) {
            MsgErro(QStringLiteral("Erro ao atualizar banco de dados:\r\n") + textoErro(e), QString());
        }

        // The per-user switches (a new file starts with assay tickets on the text printer).
        const QString arquivoUsuario = ArquivoConfiguracaoUsuario(amb_.pasta, s.UsuarioWindows);
        if (!PreparaConfiguracaoUsuario(arquivoUsuario))
            qWarning().noquote() << "Configuração do usuário não gravada:" << arquivoUsuario;
        QDir().mkpath(s.PastaPDF);
        AplicaConfiguracaoUsuario(LeConfiguracaoUsuario(arquivoUsuario), s);

        // Cleared before the login, so the start continues only if the flag is set again during
        // the login; a false return from login clears it again.
        s.DialogoConfirmado = false;
        if (!telas_.login())
            s.DialogoConfirmado = false;
        if (!s.DialogoConfirmado)
            return false;

        // The company must have a CNPJ before its data is copied into the session and the
        // parameters are loaded.
        if (!confereEmpresa())
            return false;
        copiaEmpresa();
        parametros::CarregaParametros(dm_, s);
        if (!dm_.qrempresas.LOGO.isEmpty())
            telas_.logo(dm_.qrempresas.LOGO);
        telas_.menusUsuario();

        // Read once, so the launch date, the date check and the audit all use the same day.
        const QDate hoje = amb_.hoje();
        s.DataLancamento = hoje;
        // A refusal leaves erro_ empty: the message is shown here and executa exits with code 0.
        const QString recusa = ConfereDatasAcesso(dm_, s, hoje);
        if (!recusa.isEmpty()) {
            MsgAtencao(recusa, QStringLiteral("Data inválida"));
            return false;
        }
        if (telas_.podeAlterarDataLancamento())
            telas_.mostraDataLancamento();
        // The result is ignored; a failure was already logged.
        RegistraUltimoAcesso(dm_, s.CodUsuario);
        telas_.iniciaPrincipal();
        // Runs after mostraDataLancamento and iniciaPrincipal, so it compares the session's launch
        // date as it stands at that point.
        AuditaDataLancamento(dm_, s, hoje);
        return true;
    } catch (const std::exception& e) {
        // Any other failure: its text is kept for executa and an open transaction is rolled back.
        // A failure of the rollback is only logged, so the error shown stays the original one.
        erro_ = textoErro(e);
        try {
            if (dm_.Conectado() && dm_.trans().isActive())
                dm_.trans().rollbackRetaining();
        } catch (const std::exception& f) {
            qWarning().noquote() << "Falha ao desfazer a transação:" << textoErro(f);
        }
        s.DialogoConfirmado = false;
        return false;
    }
}

bool SequenciaInicio::confereEmpresa() {
    Sessao& s = sessao();
    dm_.AbreEmpresa(s.CodEmpresa);
    if (!CnpjAusente(dm_.qrempresas.CNPJ))
        return true;
    const bool gravou = telas_.cadastroEmpresa(s.CodEmpresa);
    // The company is read again whatever the screen returned, so the check uses the stored CNPJ,
    // not the screen's answer.
    dm_.AbreEmpresa(s.CodEmpresa);
    if (gravou && !CnpjAusente(dm_.qrempresas.CNPJ))
        return true;
    MsgAtencao(QStringLiteral("CNPJ não informado"), QStringLiteral("Atenção"));
    return false;
}

void SequenciaInicio::copiaEmpresa() {
    Sessao& s = sessao();
    const RegistroEmpresa& e = dm_.qrempresas;
    // The display name is the trade name, or the legal name when the trade name is blank.
    telas_.empresa(e.FANTASIA.trimmed().isEmpty() ? e.RAZAO : e.FANTASIA);
    s.EmpFantasia = e.FANTASIA;
    s.EmpRazaoSocial = e.RAZAO;
    s.EndLogradouroEmp = e.ENDERECO;
    s.EndNumeroEmp = e.NUMERO;
    s.EndBairroEmp = e.BAIRRO;
    s.EndCepEmp = e.CEP;
    // Stored as "city - UF".
    s.EndCidadeEmp = e.CIDADE + QStringLiteral(" - ") + e.UF;
    s.FoneEmp = e.FONE1;
    s.FrequenciaEmp = e.USB;
    s.ResponsavelEmp = e.RESPONSAVEL;
}
