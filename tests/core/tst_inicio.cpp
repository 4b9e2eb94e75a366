// The start-up: the whole sequence on a real database with its screens stood in for, and its date
// checks, the record of the access and the posting-date audit.

#include "core/inicio.h"
#include "core/inifile.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The screens of the start-up: each call is written down; the answers are set by the test.
class TelasTeste final : public TelasInicio {
public:
    // Names of the screens in the order the sequence called them; each test compares the whole
    // list, so an added, missing or reordered call fails it.
    QStringList passos;
    // When false, login answers as a refused login and the sequence stops right after it.
    bool loginAceito = true;
    // Makes login throw, standing for an unexpected error raised inside the start-up.
    bool erroLogin = false;
    // Makes atualizaBanco throw; the expected steps show that the start-up reports it and goes on
    // to the login.
    bool erroAtualizacao = false;
    QString cnpjCadastro;          // what the company register saves; empty: it is cancelled
    // Database the company register writes to; it must be set whenever cnpjCadastro is not empty,
    // because cadastroEmpresa writes through it.
    TestDatabase* base = nullptr;
    // What podeAlterarDataLancamento answers; only when true does the sequence call
    // mostraDataLancamento.
    bool podeAlterarData = false;
    int novaDataLancamento = 0;    // days added to the posting date by the posting-date dialog
    // The last caption passed to titulo, checked after the run.
    QString caption;

    void configuracao() override { passos << "configuracao"; }
    // Runs the creation step it is handed, so a new installation really gets its database file
    // while the step is recorded.
    void criaBanco(const std::function<void()>& cria) override {
        passos << "criaBanco";
        cria();
    }
    void atualizaBanco(const db::ConnectionParams&) override {
        passos << "atualizaBanco";
        if (erroAtualizacao)
            throw std::runtime_error("tabela em uso");
    }
    // On success fills the shared session as a login would, with user code 3 of company 1, the
    // codes of the rows the tests insert; DialogoConfirmado is set too, which servidorSemResposta
    // expects to stay false when no login happens.
    bool login() override {
        passos << "login";
        if (erroLogin)
            throw std::runtime_error("falha inesperada");
        if (!loginAceito)
            return false;
        Sessao& s = sessao();
        s.NomeUsuario = "CAIXA";
        s.CodUsuario = "3";
        s.CodEmpresa = "1";
        s.DialogoConfirmado = true;
        return true;
    }
    // Records the company code asked for. With cnpjCadastro empty it answers as a cancelled
    // register; otherwise it stores that value as company 1's CNPJ and answers that it was saved,
    // and the expected steps show the sequence judging the saved value again.
    bool cadastroEmpresa(const QString& codEmpresa) override {
        passos << "cadastroEmpresa:" + codEmpresa;
        if (cnpjCadastro.isEmpty())
            return false;
        base->executa("update empresa set cnpj = '" + cnpjCadastro + "' where codempresa = '1'");
        return true;
    }
    void titulo(const QString& c) override {
        passos << "titulo";
        caption = c;
    }
    void empresa(const QString& nome) override { passos << "empresa:" + nome; }
    void logo(const std::optional<QByteArray>&) override { passos << "logo"; }
    void menusUsuario() override { passos << "menusUsuario"; }
    bool podeAlterarDataLancamento() override { return podeAlterarData; }
    // Moves the session's posting date by novaDataLancamento days, as a user picking another date
    // would: 0 keeps it, -2 leaves it two days before the date it had.
    void mostraDataLancamento() override {
        passos << "mostraDataLancamento";
        sessao().DataLancamento = sessao().DataLancamento.addDays(novaDataLancamento);
    }
    void iniciaPrincipal() override { passos << "iniciaPrincipal"; }
    void criaJanelas() override { passos << "criaJanelas"; }
    void iniciaRelogio() override { passos << "iniciaRelogio"; }
    void somenteAnalise() override { passos << "somenteAnalise"; }
};

// Writes the bytes as given; a failed open records the failure and returns from this helper only,
// so the calling test goes on and fails on a later check.
void escreve(const QString& arquivo, const QByteArray& texto) {
    QFile f(arquivo);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

// The texts shown, without the logged user's name put before them.
QStringList textos(const ScriptedMensagens& m) {
    QStringList l;
    for (const auto& r : m.registros) {
        QString t = r.texto;
        // The prefix is "CAIXA", a comma, a space and CR LF: 5 + 2 + 2 = 9 characters, so mid(9)
        // keeps only what follows; texts without it stay whole.
        if (t.startsWith("CAIXA, \r\n"))
            t = t.mid(9);
        // Text and title joined with " | " give one string per message, as written in
        // sequencia_data; a message with an empty title ends in " | ".
        l << t + " | " + r.titulo;
    }
    return l;
}

} // namespace

class TstInicio : public QObject {
    Q_OBJECT

private slots:
    // The session is shared by every test in the process, so it is cleared before and after each
    // one; otherwise a login in one test would leave its user and company codes for the next.
    void init() { sessao().limpa(); }
    void cleanup() { sessao().limpa(); }
    void datas_data();
    void datas();
    void registraAcessoEAuditoria();
    void sequencia_data();
    void sequencia();
    void servidorSemResposta();
    void nomeConfiguracao_data();
    void nomeConfiguracao();
    void bancoNovo();
};

// A new installation has no database file yet, so the start-up runs the creation step first and
// shows no message; the test then checks the file it made.
void TstInicio::bancoNovo() {
    // A new installation: the local database is made through the screens' creation step (which
    // shows what happens), at the current version, before the upgrade and the login.
    QTemporaryDir pasta;
    QVERIFY(pasta.isValid());
    const QString arquivo = pasta.filePath("Dados.FDB");
    // IP is left empty and BASE names a file in the temporary folder that does not exist yet; the
    // expected steps show this sends the sequence through criaBanco before anything else.
    escreve(pasta.filePath("ConfLocais.ini"), "[BASEDADOS]\nIP=\nBASE=" + arquivo.toUtf8() + "\n");
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    TelasTeste telas;
    // A refused login ends the run right after the login screen, so only the steps up to it and
    // the Encerra result are checked.
    telas.loginAceito = false;
    AmbienteInicio amb;
    amb.pasta = pasta.path();
    amb.usuarioSistema = "joana";
    amb.terminal = "CAIXA01";
    amb.executavel = pasta.filePath("TarvoPDV");
    amb.versao = "1.2.3.4";
    TDM dm;
    SequenciaInicio inicio(dm, telas, amb);
    QVERIFY(inicio.executa() == SequenciaInicio::Resultado::Encerra);
    QCOMPARE(telas.passos, (QStringList{"criaBanco", "titulo", "atualizaBanco", "login"}));
    // No message at all: creating and upgrading a new database shows nothing to the user.
    QCOMPARE(textos(msg), QStringList());
    QVERIFY(QFileInfo::exists(arquivo));
    // The data module's connections are closed before the test opens its own connection on the
    // file and drops the database at the end.
    dm.FechaConexoes();
    db::ConnectionParams p;
    p.database = arquivo;
    db::Connection c;
    c.open(p);
    {
        db::Transaction t(c, {.readOnly = true});
        // The configuration row '000001' holds the version the new database was made at.
        db::Query q(t, "select versaodb from configuracoes where codigo = '000001'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asInt("VERSAODB"), 59);
        // Built fast without synchronous writes, it is left with them like any database of the program.
        db::Query fw(t, "select mon$forced_writes as fw from mon$database");
        fw.execute();
        QVERIFY(fw.next());
        QCOMPARE(fw.asInt("FW"), 1);
    }
    // Drops the database the run created inside the temporary folder.
    c.drop();
}

void TstInicio::sequencia_data() {
    QTest::addColumn<QStringList>("argumentos");
    QTest::addColumn<QString>("cnpj");             // stored; "<none>": no company row
    QTest::addColumn<QString>("cnpjCadastro");     // saved by the register; empty: cancelled
    QTest::addColumn<int>("deslocamentoHoje");
    QTest::addColumn<QString>("ultimoAcesso");
    QTest::addColumn<int>("novaDataLancamento");   // 99: no right to change it
    QTest::addColumn<QString>("falha");            // "login", "erroLogin", "atualizacao" or empty
    QTest::addColumn<QString>("configuracao");     // the installation file expected
    QTest::addColumn<bool>("principal");
    QTest::addColumn<int>("codigo");
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<QStringList>("mensagens");

    // Steps every run reaches: the caption, the upgrade and the login screen.
    const QStringList login{"titulo", "atualizaBanco", "login"};
    // Steps after the company check when the start reaches the main window; the date checks fall
    // between menusUsuario and iniciaPrincipal, which is why rows refused on dates end at
    // menusUsuario.
    const QStringList fim{"empresa:OURO FINO", "menusUsuario", "iniciaPrincipal", "criaJanelas", "iniciaRelogio"};
    const QString valido = "11.222.333/0001-81";
    const QString ontem = "current_date - 1";
    // Expected messages, in the "text | title" form built by textos.
    const QString cnpjAusente = "CNPJ não informado | Atenção";
    const QString dataDiferente = "Data do sistema diferente do Servidor de dados Verifique | Data inválida";
    const QString dataInferior = "Data do sistema inferior a data do ultimo acesso do usuario ! | Data inválida";

    // Baseline: no arguments, a valid CNPJ, the workstation on the server's date and a last access
    // yesterday; ConfLocais is read and the main window is reached without any message.
    QTest::newRow("sem argumentos") << QStringList{} << valido << "" << 0 << ontem << 99 << "" << "ConfLocais"
                                    << true << 0 << login + fim << QStringList{};
    QTest::newRow("filial2 existente") << QStringList{"filial2"} << valido << "" << 0 << ontem << 99 << ""
                                       << "filial2" << true << 0 << login + fim << QStringList{};
    // A name whose file does not exist falls back to ConfLocais instead of failing.
    QTest::newRow("arquivo inexistente") << QStringList{"filial3"} << valido << "" << 0 << ontem << 99 << ""
                                         << "ConfLocais" << true << 0 << login + fim << QStringList{};
    // "../x" would reach the x.ini the test puts one folder up; it is refused and ConfLocais is
    // read instead.
    QTest::newRow("fora da pasta") << QStringList{"../x"} << valido << "" << 0 << ontem << 99 << ""
                                   << "ConfLocais" << true << 0 << login + fim << QStringList{};
    // The analysis-only option runs the whole start plus somenteAnalise and ends without the
    // Principal result, yet with exit code 0.
    QTest::newRow("somente analise") << QStringList{"-somenteanalise"} << valido << "" << 0 << ontem << 99 << ""
                                     << "ConfLocais" << false << 0 << login + fim + QStringList{"somenteAnalise"}
                                     << QStringList{};
    QTest::newRow("login recusado") << QStringList{} << valido << "" << 0 << ontem << 99 << "login" << "ConfLocais"
                                    << false << 0 << login << QStringList{};
    // An exception out of a screen ends the start with exit code 1 and shows its text under the
    // title "Erro".
    QTest::newRow("erro durante o inicio") << QStringList{} << valido << "" << 0 << ontem << 99 << "erroLogin"
                                           << "ConfLocais" << false << 1 << login
                                           << QStringList{"falha inesperada | Erro"};
    // A failed upgrade is shown with an empty title and the start still reaches the main window.
    QTest::newRow("erro na atualizacao segue") << QStringList{} << valido << "" << 0 << ontem << 99 << "atualizacao"
                                               << "ConfLocais" << true << 0 << login + fim
                                               << QStringList{"Erro ao atualizar banco de dados:\r\ntabela em uso | "};
    // Steps of rows stopped at the company check: the register is opened for company 1.
    const QStringList cadastro = login + QStringList{"cadastroEmpresa:1"};
    QTest::newRow("cnpj vazio cancelado") << QStringList{} << "" << "" << 0 << ontem << 99 << "" << "ConfLocais"
                                          << false << 0 << cadastro << QStringList{cnpjAusente};
    QTest::newRow("sem empresa cancelado") << QStringList{} << "<none>" << "" << 0 << ontem << 99 << ""
                                           << "ConfLocais" << false << 0 << cadastro << QStringList{cnpjAusente};
    // A CNPJ made only of zeros counts as missing even with its punctuation; the -1 shift is never
    // used, since the run stops at the register.
    QTest::newRow("cnpj zeros pontuado cancelado") << QStringList{} << "00.000.000/0000-00" << "" << 0 << ontem << -1
                                                   << "" << "ConfLocais" << false << 0 << cadastro
                                                   << QStringList{cnpjAusente};
    // A stored CPF of zeros is missing too; the register saves a valid CNPJ and the start goes on
    // without a message.
    QTest::newRow("cpf zeros gravado") << QStringList{} << "00000000000" << valido << 0 << ontem << 99 << ""
                                       << "ConfLocais" << true << 0 << cadastro + fim << QStringList{};
    // A register that saves zeros still leaves the document missing, so the warning is shown and
    // the start stops.
    QTest::newRow("cadastro grava zeros") << QStringList{} << "" << "000.000.000-00" << 0 << ontem << 99 << ""
                                          << "ConfLocais" << false << 0 << cadastro << QStringList{cnpjAusente};
    const QStringList ateMenus = login + QStringList{"empresa:OURO FINO", "menusUsuario"};
    // The workstation one day ahead of the server is refused even though the last access is valid.
    QTest::newRow("estacao um dia adiante") << QStringList{} << valido << "" << 1 << ontem << 99 << ""
                                            << "ConfLocais" << false << 0 << ateMenus << QStringList{dataDiferente};
    // With a null last access, the only failing check is the workstation being one day behind.
    QTest::newRow("estacao um dia atras") << QStringList{} << valido << "" << -1 << "null" << 99 << ""
                                          << "ConfLocais" << false << 0 << ateMenus << QStringList{dataDiferente};
    // A last access after today is refused with a text of its own.
    QTest::newRow("ultimo acesso amanha") << QStringList{} << valido << "" << 0 << "current_date + 1" << 99 << ""
                                          << "ConfLocais" << false << 0 << ateMenus << QStringList{dataInferior};
    QTest::newRow("nunca acessou") << QStringList{} << valido << "" << 0 << "null" << 99 << "" << "ConfLocais"
                                   << true << 0 << login + fim << QStringList{};
    // With the right to change the date, the posting-date dialog comes between the menus and the
    // main window.
    const QStringList comData = ateMenus + QStringList{"mostraDataLancamento", "iniciaPrincipal", "criaJanelas",
                                                       "iniciaRelogio"};
    // A shift of 0 keeps the date and writes no audit row; -2 moves it and one audit row is
    // expected.
    QTest::newRow("data mantida") << QStringList{} << valido << "" << 0 << ontem << 0 << "" << "ConfLocais" << true
                                  << 0 << comData << QStringList{};
    QTest::newRow("data alterada") << QStringList{} << valido << "" << 0 << ontem << -2 << "" << "ConfLocais"
                                   << true << 0 << comData << QStringList{};
}

void TstInicio::sequencia() {
    QFETCH(QStringList, argumentos);
    QFETCH(QString, cnpj);
    QFETCH(QString, cnpjCadastro);
    QFETCH(int, deslocamentoHoje);
    QFETCH(QString, ultimoAcesso);
    QFETCH(int, novaDataLancamento);
    QFETCH(QString, falha);
    QFETCH(QString, configuracao);
    QFETCH(bool, principal);
    QFETCH(int, codigo);
    QFETCH(QStringList, passos);
    QFETCH(QStringList, mensagens);

    // Each run gets its own database holding user 3 as CAIXA, with ultimoAcesso spliced in as an
    // SQL expression such as "current_date - 1" or "null".
    TestDatabase base;
    base.executa("insert into usuario (codempresa, codusuario, usuario, ativo, dt_ultimo_acesso) "
                 "values ('1', '3', 'CAIXA', 'S', " + ultimoAcesso + ")");
    if (cnpj != "<none>")
        base.executa("insert into empresa (codempresa, fantasia, razao, cnpj, cidade, uf) values "
                     "('1', 'OURO FINO', 'Ouro Fino Ltda', '" + cnpj + "', 'Itaituba', 'PA')");
    // The program folder inside a folder holding x.ini, so "../x" would name a real file.
    QTemporaryDir raiz;
    QVERIFY(raiz.isValid());
    const QString pasta = raiz.filePath("programa") + '/';
    QVERIFY(QDir().mkpath(pasta));
    const QByteArray ini = "[BASEDADOS]\nIP=\nBASE=" + base.caminho().toUtf8() + "\n";
    // The default file, filial2.ini and the one outside the program folder all point at the same
    // database, so the run goes on whichever is chosen; only the session fields tell which was
    // read.
    escreve(pasta + "ConfLocais.ini", ini);
    escreve(pasta + "filial2.ini", ini);
    escreve(raiz.filePath("x.ini"), ini);

    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    TelasTeste telas;
    telas.base = &base;
    telas.cnpjCadastro = cnpjCadastro;
    // One failure at a time: "login" refuses, "erroLogin" throws from login, "atualizacao" throws
    // from the upgrade.
    telas.loginAceito = falha != "login";
    telas.erroLogin = falha == "erroLogin";
    telas.erroAtualizacao = falha == "atualizacao";
    // 99 means no right to change the posting date, so the dialog never appears.
    telas.podeAlterarData = novaDataLancamento != 99;
    telas.novaDataLancamento = novaDataLancamento;

    const QDate hoje = QDate::currentDate().addDays(deslocamentoHoje); // the embedded server's clock
    AmbienteInicio amb;
    amb.pasta = pasta;
    amb.argumentos = argumentos;
    // The injected date is what the date checks compare with the server's date; a shift of 1 or -1
    // makes them differ.
    amb.hoje = [hoje] { return hoje; };
    amb.usuarioSistema = "joana";
    amb.terminal = "CAIXA01";
    amb.executavel = pasta + "TarvoPDV";
    amb.versao = "1.2.3.4";
    TDM dm;
    SequenciaInicio inicio(dm, telas, amb);
    const auto resultado = inicio.executa();

    QCOMPARE(telas.passos, passos);
    QCOMPARE(textos(msg), mensagens);
    // The exit code is checked only for runs that ended without the main window.
    QCOMPARE(resultado == SequenciaInicio::Resultado::Principal, principal);
    if (!principal)
        QCOMPARE(inicio.codigoSaida(), codigo);
    const Sessao& s = sessao();
    // Every row, even one stopped early, records which installation file was read: "filial2" gives
    // filial2.ini in the program folder.
    QCOMPARE(s.NomeConfiguracao, configuracao);
    QCOMPARE(s.ArquivoConfiguracao, pasta + configuracao + ".ini");
    // The caption is set before the upgrade and the login, so even a refused login leaves it.
    QCOMPARE(telas.caption, QString("Tarvo PDV (Análise de Ouro) Versão : 1.2.3.4"));
    QCOMPARE(s.SomenteAnalise == "S", argumentos == QStringList{"-somenteanalise"});
    // A new per-user file starts with assay tickets on the text printer.
    QCOMPARE(IniFile(pasta + "Temp/joana_Config.ini").leTexto(u"GERAL", u"IMPRIMIRANALIZETEXTO"), QString("S"));
    QCOMPARE(s.ImprimirAnalizeTexto, QString("S"));
    // These folders are made on every run, refused ones included; backup exists only when
    // criaJanelas ran.
    for (const char* sub : {"Temp", "SqlLog", "PDF", "LayOuts"})
        QVERIFY2(QDir(pasta + sub).exists(), sub);
    QCOMPARE(QDir(pasta + "backup").exists(), telas.passos.contains("criaJanelas"));

    // Once past the company check the session holds the company row.
    if (telas.passos.contains("empresa:OURO FINO")) {
        QCOMPARE(s.EmpRazaoSocial, QString("Ouro Fino Ltda"));
        // The city and the state are joined with " - ".
        QCOMPARE(s.EndCidadeEmp, QString("Itaituba - PA"));
    }
    // The access is recorded only by a start that went through the date checks.
    const auto acesso = base.linhas("select dt_ultimo_acesso from usuario where codusuario = '3'");
    const bool registrou = telas.passos.contains("iniciaPrincipal");
    // The access date is today only when iniciaPrincipal ran; the second term covers a last access
    // already equal to current_date, which would match without any write.
    QCOMPARE(acesso.first().data("DT_ULTIMO_ACESSO") == QDate::currentDate(),
             registrou || ultimoAcesso == "current_date");
    const auto auditoria = base.linhas("select conteudo from auditoria where operacao = 'DATA_LANCAMENTO'");
    // No audit row when the date could not be changed or the run stopped before the access was
    // recorded; a shift of 0 leaves the date unchanged and writes none either.
    if (novaDataLancamento == 99 || !registrou) {
        QCOMPARE(auditoria.size(), 0);
    } else if (novaDataLancamento == 0) {
        QCOMPARE(auditoria.size(), 0);
    } else {
        QCOMPARE(auditoria.size(), 1);
        const QString f = "dd/MM/yyyy";
        // For "data alterada", with the workstation on the server's date and a shift of -2, the
        // text holds today followed by the date two days earlier, both as dd/MM/yyyy.
        QCOMPARE(auditoria.first().texto("CONTEUDO"),
                 "Acessou o Sistema com data de lançamento alterada, data atual " + hoje.toString(f) +
                     " Data de lançamento " + hoje.addDays(novaDataLancamento).toString(f));
    }
}

// A server where nothing listens: the hint, the configuration dialog, the message again under "Erro".
void TstInicio::servidorSemResposta() {
    // Listening on port 0 lets the system pick a free port; closing it at once leaves a port where
    // nothing accepts, so the connection attempt fails.
    QTcpServer livre;
    QVERIFY(livre.listen(QHostAddress::LocalHost, 0));
    const quint16 porta = livre.serverPort();
    livre.close();
    QTemporaryDir pasta;
    escreve(pasta.filePath("ConfLocais.ini"),
            "[BASEDADOS]\nIP=127.0.0.1\nPORTA=" + QByteArray::number(porta) + "\nBASE=/tmp/nada.fdb\nTEMPOCONEXAO=2\n");
    ScriptedMensagens msg;
    MensagensInstaladas instaladas(msg);
    TelasTeste telas;
    AmbienteInicio amb;
    amb.pasta = pasta.path();
    amb.usuarioSistema = "joana";
    TDM dm;
    SequenciaInicio inicio(dm, telas, amb);
    QCOMPARE(inicio.executa(), SequenciaInicio::Resultado::Encerra);
    QCOMPARE(inicio.codigoSaida(), 1);
    // Only the configuration screen is opened; no database creation, caption or login follows.
    QCOMPARE(telas.passos, QStringList{"configuracao"});
    QCOMPARE(msg.registros.size(), 2);
    // The hint and the reason on lines of their own, never run together.
    const QString dica = "Problema de configuração com banco de dados, Verifique\n";
    QVERIFY(msg.registros[0].texto.startsWith(dica));
    QCOMPARE(msg.registros[0].titulo, QString("Atenção"));
    // The second message repeats the first without the hint: its text equals the first one's text
    // from the hint's length on.
    QCOMPARE(msg.registros[1].texto, msg.registros[0].texto.mid(dica.size()));
    QVERIFY(!msg.registros[1].texto.isEmpty());
    QCOMPARE(msg.registros[1].titulo, QString("Erro"));
    // No login took place and the data module is left unconnected.
    QVERIFY(!sessao().DialogoConfirmado);
    QVERIFY(!dm.Conectado());
}

void TstInicio::nomeConfiguracao_data() {
    // Accepted are plain names: a dot inside is fine, but a leading dot, parent references, either
    // kind of separator, absolute paths, drive-letter prefixes and the empty string are refused.
    QTest::addColumn<QString>("argumento");
    QTest::addColumn<bool>("valido");
    QTest::newRow("simples") << "filial2" << true;
    QTest::newRow("com ponto") << "loja.2" << true;
    QTest::newRow("acima") << "../x" << false;
    QTest::newRow("pontos") << ".." << false;
    QTest::newRow("barra") << "a/b" << false;
    QTest::newRow("contrabarra") << "a\\b" << false;
    QTest::newRow("absoluto") << "/etc/x" << false;
    QTest::newRow("unidade") << "C:x" << false;
    QTest::newRow("oculto") << ".x" << false;
    QTest::newRow("vazio") << "" << false;
    QTest::newRow("opcao") << "-SOMENTEANALISE" << true; // a name; no such file exists
}

void TstInicio::nomeConfiguracao() {
    QFETCH(QString, argumento);
    QFETCH(bool, valido);
    QCOMPARE(SequenciaInicio::NomeConfiguracaoValido(argumento), valido);
}

void TstInicio::datas_data() {
    QTest::addColumn<int>("deslocamentoHoje");  // workstation's today against the server's date
    QTest::addColumn<QString>("ultimoAcesso");  // SQL expression
    QTest::addColumn<QString>("recusa");
    // Accepted: a past access, no access yet and an access today; refusals come from a different
    // workstation date or an access after today.
    QTest::newRow("tudo certo") << 0 << "current_date - 3" << "";
    QTest::newRow("nunca acessou") << 0 << "null" << "";
    QTest::newRow("mesmo dia") << 0 << "current_date" << "";
    QTest::newRow("estacao um dia adiante") << 1 << "null" << "Data do sistema diferente do Servidor de dados Verifique";
    QTest::newRow("estacao um dia atras") << -1 << "null" << "Data do sistema diferente do Servidor de dados Verifique";
    QTest::newRow("ultimo acesso amanha") << 0 << "current_date + 1"
                                          << "Data do sistema inferior a data do ultimo acesso do usuario !";
}

void TstInicio::datas() {
    QFETCH(int, deslocamentoHoje);
    QFETCH(QString, ultimoAcesso);
    QFETCH(QString, recusa);
    TestDatabase base;
    base.executa("insert into usuario (codempresa, codusuario, usuario, ativo, dt_ultimo_acesso) "
                 "values ('1', '3', 'CAIXA', 'S', " + ultimoAcesso + ")");
    TDM dm;
    // Opens the data module straight on the test database, without the start-up sequence; the user
    // is then found through the session's CodUsuario.
    dm.AbreConexoes(base.params());
    sessao().CodUsuario = "3";
    const QDate servidor = QDate::currentDate(); // embedded engine: the same clock
    // ConfereDatasAcesso takes the workstation's date and returns an empty text when it accepts,
    // the refusal text otherwise.
    QCOMPARE(ConfereDatasAcesso(dm, sessao(), servidor.addDays(deslocamentoHoje)), recusa);
    // Whatever the outcome, the session's typing date is left at the server's date.
    QCOMPARE(sessao().DataDigitacao, servidor);
}

void TstInicio::registraAcessoEAuditoria() {
    TestDatabase base;
    // The user starts with no last access.
    base.executa("insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '3', 'CAIXA', 'S')");
    TDM dm;
    dm.AbreConexoes(base.params());
    Sessao& s = sessao();
    s.CodUsuario = "3";
    s.CodEmpresa = "1";
    // Returns true and stamps the server's current date on the user.
    QVERIFY(RegistraUltimoAcesso(dm, "3"));
    {
        db::Transaction t(base.conexao());
        db::Query q(t, "select dt_ultimo_acesso from usuario where codusuario = '3'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asDate("DT_ULTIMO_ACESSO"), QDate::currentDate());
    }
    const QDate hoje(2026, 3, 10);
    s.DataLancamento = hoje;
    // A posting date equal to today is not audited: the call returns false and writes nothing.
    QVERIFY(!AuditaDataLancamento(dm, s, hoje));
    s.DataLancamento = QDate(2026, 3, 9);
    // A posting date one day earlier writes one row and returns true.
    QVERIFY(AuditaDataLancamento(dm, s, hoje));
    db::Transaction t(base.conexao());
    db::Query q(t, "select conteudo, tabela from auditoria where operacao = 'DATA_LANCAMENTO'");
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asString("CONTEUDO"), QString("Acessou o Sistema com data de lançamento alterada, data atual "
                                             "10/03/2026 Data de lançamento 09/03/2026"));
    QCOMPARE(q.asString("TABELA"), QString("GERAL"));
    // A single row: the call with the unchanged date wrote nothing.
    QVERIFY(!q.next());
}

QTEST_GUILESS_MAIN(TstInicio)
#include "tst_inicio.moc"
