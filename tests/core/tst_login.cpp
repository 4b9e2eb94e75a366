// The login's checks on a real database: the superuser, exact names, the wrong-password counter,
// the old scrambled passwords, the forced new password, the recovery code and the audit trail.

#include "core/inifile.h"
#include "core/login.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using R = ServicoLogin::Resultado;

class TstLogin : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void adminCriadoUmaVez();
    void nomeExato();
    void tresTentativas();
    void senhaAntigaConvertida();
    void novaSenhaObrigatoria();
    void novaSenhaCancelada();
    void codigoRecuperacao();
    void primeiraSenhaEmDuasEstacoes();

private:
    void usuario(const QString& cod, const QString& nome, const QString& senha, const QString& ativo = "S");
    QString senhaGravada(const QString& cod);
    QStringList auditoria(const QString& operacao = {});
    void textos(std::initializer_list<std::optional<QString>> t);

    // A fresh database, data module and temporary folder for every test, made in init.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<QTemporaryDir> pasta_;
    // The scripted box lives as long as the test object, so init empties its records and queued
    // answers.
    ScriptedMensagens msg_;
    // Path of a ConfLocais.ini in the test's folder; init does not create the file.
    QString ini_;
};

// Queues the answers to the next text prompts, in order, dropping earlier ones; an empty optional
// answers as a cancelled prompt, as novaSenhaCancelada shows.
void TstLogin::textos(std::initializer_list<std::optional<QString>> t) {
    msg_.textos.clear();
    for (const auto& x : t)
        msg_.textos.enqueue(x);
}

void TstLogin::init() {
    sessao().limpa();
    // Each test starts with a clean session on workstation CAIXA1.
    sessao().Terminal = "CAIXA1";
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    pasta_ = std::make_unique<QTemporaryDir>();
    ini_ = pasta_->filePath("ConfLocais.ini");
    msg_.registros.clear();
    msg_.textos.clear();
}

void TstLogin::cleanup() {
    // The data module is released before the database it was opened on.
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// A null senha is stored as SQL null; any other value, even an empty one, as a quoted string.
// Every user gets auditoria 'S', which a login copies to the session's UsuarioAuditoria.
void TstLogin::usuario(const QString& cod, const QString& nome, const QString& senha, const QString& ativo) {
    base_->executa(QString("insert into usuario (codempresa, codusuario, usuario, senha, ativo, auditoria) "
                           "values ('1', '%1', '%2', %3, '%4', 'S')")
                       .arg(cod, nome, senha.isNull() ? QString("null") : "'" + senha + "'", ativo));
}

QString TstLogin::senhaGravada(const QString& cod) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "select senha from usuario where codusuario = :c");
    q.bind("c", cod);
    q.execute();
    // "<sem linha>" marks a missing user, so it never equals a stored password.
    return q.next() ? q.asString("SENHA") : QString("<sem linha>");
}

// Audit contents in the order of codauditoria, all of them or only those of one operation.
QStringList TstLogin::auditoria(const QString& operacao) {
    db::Transaction t(base_->conexao());
    db::Query q(t, "select operacao, conteudo from auditoria order by codauditoria");
    q.execute();
    QStringList r;
    while (q.next())
        if (operacao.isEmpty() || q.asString("OPERACAO") == operacao)
            r << q.asString("CONTEUDO");
    return r;
}

void TstLogin::adminCriadoUmaVez() {
    ServicoLogin s(*dm_, msg_, ini_, "AURUM");
    // On a database without users the first load creates ADMIN and sets company 1 in the session;
    // loading again creates no second one.
    QCOMPARE(s.carregausuarios(), QStringList{"ADMIN"});
    QCOMPARE(sessao().CodEmpresa, QString("1"));
    QCOMPARE(s.carregausuarios(), QStringList{"ADMIN"});
    base_->executa("update usuario set ativo = 'N'");
    usuario("50", "MARIA", HashSenha("x"));
    // The listing holds only active users, and with the deactivated ADMIN still in the table none
    // is added.
    QCOMPARE(s.carregausuarios(), QStringList{"MARIA"}); // an inactive ADMIN is not created again
    db::Transaction t(base_->conexao());
    db::Query q(t, "select count(*) as n, max(senha) as s from usuario where upper(usuario) = 'ADMIN'");
    q.execute();
    QVERIFY(q.next());
    QCOMPARE(q.asInt("N"), 1);
    QVERIFY(q.isNull("S")); // the new superuser has no password

    // An empty password logs in at once, and a new one must be chosen.
    ServicoLogin s2(*dm_, msg_, ini_, "AURUM");
    base_->executa("update usuario set ativo = 'S'");
    // Two equal answers: the new password and its confirmation.
    textos({QString("primeira"), QString("primeira")});
    QCOMPARE(s2.acessa("ADMIN", ""), R::Entrou);
}

void TstLogin::nomeExato() {
    usuario("1", "ADMIN", HashSenha("segredo"));
    usuario("2", "João", HashSenha("outra"));
    ServicoLogin s(*dm_, msg_, ini_, "AURUM");
    s.carregausuarios();
    // Names must match exactly, case and accents included: "admin", "Joao" and "JOÃO" are all
    // unknown, each giving "Usuário inválido" and Continua.
    QCOMPARE(s.acessa("admin", "segredo"), R::Continua);
    QCOMPARE(msg_.ultimo().texto, QString("Usuário inválido"));
    QCOMPARE(msg_.ultimo().titulo, QString("Atenção"));
    QCOMPARE(s.acessa("Joao", "outra"), R::Continua);
    QCOMPARE(s.acessa("JOÃO", "outra"), R::Continua);
    QCOMPARE(s.tentativas(), 0); // unknown names never count
    QVERIFY(!sessao().DialogoConfirmado);
    // Each refusal is audited with the typed name in quotes and never with the password typed.
    const QStringList a = auditoria("ACESSO_NEGADO");
    QCOMPARE(a.size(), 3);
    QVERIFY(a[0].contains("\"admin\""));
    for (const QString& t : a)
        QVERIFY(!t.contains("segredo") && !t.contains("outra"));

    QCOMPARE(s.acessa("João", "outra"), R::Entrou);
    QCOMPARE(sessao().CodUsuario, QString("2"));
    QCOMPARE(sessao().NomeUsuario, QString("João"));
}

void TstLogin::tresTentativas() {
    usuario("3", "CAIXA", HashSenha("certa"));
    ServicoLogin s(*dm_, msg_, ini_, "AURUM");
    // The injected date becomes the session's posting date on a successful login.
    s.hoje = [] { return QDate(2026, 3, 5); };
    s.carregausuarios();
    QCOMPARE(s.acessa("CAIXA", "errada1"), R::SenhaInvalida);
    QCOMPARE(msg_.ultimo().texto, QString("Senha Inválida"));
    QCOMPARE(s.acessa("CAIXA", "errada2"), R::SenhaInvalida);
    // Two wrong passwords do not lock the user out; the right one on the third try enters.
    QCOMPARE(s.acessa("CAIXA", "certa"), R::Entrou);
    QVERIFY(sessao().DialogoConfirmado);
    QCOMPARE(sessao().CodUsuario, QString("3"));
    QCOMPARE(sessao().UsuarioAuditoria, QString("S"));
    QCOMPARE(sessao().DataLancamento, QDate(2026, 3, 5));

    sessao().DialogoConfirmado = false;
    // reiniciaTentativas sets the count back, so three new wrong tries in a row end the start with
    // Encerra.
    s.reiniciaTentativas();
    QCOMPARE(s.acessa("CAIXA", "errada3"), R::SenhaInvalida);
    QCOMPARE(s.acessa("CAIXA", "errada4"), R::SenhaInvalida);
    QCOMPARE(s.acessa("CAIXA", "errada5"), R::Encerra);
    QCOMPARE(msg_.ultimo().texto, QString("Acesso negado ao Sistema"));
    QCOMPARE(msg_.ultimo().titulo, QString("Senha inválida"));
    QVERIFY(!sessao().DialogoConfirmado);
    const QStringList a = auditoria("ACESSO_NEGADO");
    // Five refusals in all: two before the reset and three after.
    QCOMPARE(a.size(), 5);
    for (const QString& t : auditoria())
        QVERIFY2(!t.contains("errada") && !t.contains("certa"), qPrintable(t));
}

void TstLogin::senhaAntigaConvertida() {
    // The stored value is the old scrambled form of "velha".
    const QString velha = Embaralha("velha", "AURUM");
    usuario("4", "ANA", velha);
    ServicoLogin s(*dm_, msg_, ini_, "AURUM");
    s.carregausuarios();
    // The old form is compared with case; the wrong try leaves the stored value as it was.
    QCOMPARE(s.acessa("ANA", "VELHA"), R::SenhaInvalida);
    QCOMPARE(senhaGravada("4"), velha);
    QCOMPARE(s.acessa("ANA", "velha"), R::Entrou);
    // After the right password the stored value is replaced by a hash of it, holding no trace of
    // the old form.
    const QString nova = senhaGravada("4");
    QVERIFY(EhHashSenha(nova));
    QVERIFY(VerificaHashSenha("velha", nova));
    QVERIFY(!nova.contains(velha));
    // The old form no longer opens the door; the hash does.
    ServicoLogin s2(*dm_, msg_, ini_, "AURUM");
    QCOMPARE(s2.acessa("ANA", "velha"), R::Entrou);
    // The second service enters through the hash without rewriting it, and the conversion is
    // audited once under SENHA.
    QCOMPARE(senhaGravada("4"), nova);
    QCOMPARE(auditoria("SENHA").size(), 1);
}

void TstLogin::novaSenhaObrigatoria() {
    usuario("5", "ADMIN", QString());
    ServicoLogin s(*dm_, msg_, ini_, "AURUM");
    s.carregausuarios();
    QCOMPARE(s.acessa("ADMIN", "algo"), R::SenhaInvalida); // no password: only an empty one enters
    // Traced answers: "" is refused as blank, "nova1" then "nova2" do not match, "nova1" twice is
    // accepted; the empty queue afterwards shows all five were used.
    textos({QString(""), QString("nova1"), QString("nova2"), QString("nova1"), QString("nova1")});
    QCOMPARE(s.acessa("ADMIN", ""), R::Entrou);
    const QStringList mostrados = msg_.textosMostrados();
    QVERIFY(mostrados.contains("A senha não pode ficar em branco"));
    QVERIFY(mostrados.contains("As senhas digitadas não conferem"));
    QVERIFY(msg_.textos.isEmpty());
    QVERIFY(VerificaHashSenha("nova1", senhaGravada("5")));
    QVERIFY(sessao().DialogoConfirmado);
    // No audit text holds either typed password.
    for (const QString& t : auditoria())
        QVERIFY(!t.contains("nova1") && !t.contains("nova2"));
}

void TstLogin::novaSenhaCancelada() {
    usuario("6", "ADMIN", "");
    ServicoLogin s(*dm_, msg_, ini_, "AURUM");
    // acessa works here without carregausuarios; the first answer is taken and the confirmation
    // prompt is cancelled, so the start ends and the empty password stays.
    textos({QString("abc"), std::nullopt});
    QCOMPARE(s.acessa("ADMIN", ""), R::Encerra);
    QVERIFY(!sessao().DialogoConfirmado);
    QCOMPARE(senhaGravada("6"), QString());
}

void TstLogin::codigoRecuperacao() {
    // ADMIN exists but is inactive, with a password nobody remembers.
    usuario("7", "ADMIN", HashSenha("esquecida"), "N");
    ServicoLogin s(*dm_, msg_, ini_, "AURUM");
    s.carregausuarios();
    // None configured: refused like any unknown name (the ADMIN row is inactive).
    QCOMPARE(s.acessa("ADMIN", "R3cupera"), R::Continua);
    // With no code configured the check fails as well.
    QVERIFY(!ConfereCodigoRecuperacao(*dm_, ini_, "R3cupera", "teste"));

    // The code goes into the installation file, readable and writable by the owner only, and the
    // file does not contain it as typed.
    QVERIFY(DefineCodigoRecuperacao(ini_, "R3cupera"));
    const auto permissoes = QFile::permissions(ini_);
    QVERIFY(permissoes.testFlag(QFile::ReadOwner) && permissoes.testFlag(QFile::WriteOwner));
    // 0x00FF covers the group and other bits of QFile::Permissions.
    QCOMPARE(int(permissoes & 0x00FF), 0); // nothing for the group and others
    QFile f(ini_);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(!f.readAll().contains("R3cupera"));
    QVERIFY(CodigoRecuperacaoConfigurado(ini_));

    QCOMPARE(s.acessa("admin", "R3cupera"), R::Continua); // only the exact name
    textos({QString("nova"), QString("nova")});
    // The exact name plus the code, then a new password typed twice: the user enters as code 7 and
    // the new password is stored as a hash.
    QCOMPARE(s.acessa("ADMIN", "R3cupera"), R::Entrou);
    QCOMPARE(sessao().CodUsuario, QString("7"));
    QCOMPARE(sessao().NomeUsuario, QString("ADMIN"));
    QVERIFY(VerificaHashSenha("nova", senhaGravada("7")));
    QCOMPARE(auditoria("CODIGO_RECUPERACAO").size(), 1);
    // Its audit row names the user it let in (the audit viewer's user column and filter).
    {
        db::Transaction t(base_->conexao());
        db::Query q(t, "select codusuario from auditoria where operacao = 'CODIGO_RECUPERACAO'");
        q.execute();
        QVERIFY(q.next());
        QCOMPARE(q.asString("CODUSUARIO"), QString("7"));
    }
    // The code never appears in any audit text.
    for (const QString& t : auditoria())
        QVERIFY(!t.contains("R3cupera"));

    // Defining an empty code removes it, and the old code stops working.
    QVERIFY(DefineCodigoRecuperacao(ini_, ""));
    QVERIFY(!CodigoRecuperacaoConfigurado(ini_));
    QVERIFY(!ConfereCodigoRecuperacao(*dm_, ini_, "R3cupera", "teste"));
}

namespace {

// Answers as a scripted box does, but runs `antes` once, just before the first text is asked for:
// what another workstation does while this one waits for its user.
class MensagensComIntervalo final : public Mensagens {
public:
    ScriptedMensagens roteiro;
    // Cleared when it runs.
    std::function<void()> antes;

    void mostra(Icone i, const QString& texto, const QString& titulo) override { roteiro.mostra(i, texto, titulo); }
    bool pergunta(const QString& texto, const QString& titulo) override { return roteiro.pergunta(texto, titulo); }
    std::optional<QString> pedeTexto(const QString& titulo, const QString& rotulo, const QString& inicial,
                                     bool senha) override {
        // std::exchange empties antes before calling it, so it runs only on the first prompt.
        if (antes)
            std::exchange(antes, {})();
        return roteiro.pedeTexto(titulo, rotulo, inicial, senha);
    }
    QString arquivoParaAbrir(const QString& a, const QString& b, const QString& c) override {
        return roteiro.arquivoParaAbrir(a, b, c);
    }
    QString arquivoParaSalvar(const QString& a, const QString& b, const QString& c) override {
        return roteiro.arquivoParaSalvar(a, b, c);
    }
    QString pasta(const QString& a, const QString& b) override { return roteiro.pasta(a, b); }
};

} // namespace

void TstLogin::primeiraSenhaEmDuasEstacoes() {
    // Two workstations on a new database: both read ADMIN without a password and ask for a first
    // one; A stores "senha1" while B's user is still typing.
    TDM dmB;
    // B has its own data module on the same database, standing for the second workstation's
    // connections.
    dmB.AbreConexoes(base_->params());
    ServicoLogin a(*dm_, msg_, ini_, "AURUM");
    MensagensComIntervalo msgB;
    ServicoLogin b(dmB, msgB, ini_, "AURUM");
    QCOMPARE(a.carregausuarios(), QStringList{"ADMIN"});
    QCOMPARE(b.carregausuarios(), QStringList{"ADMIN"});
    // Runs when B first asks for the new password: A logs in, storing "senha1", then the shared
    // session is cleared and given another terminal, as B's own process would have it.
    msgB.antes = [&] {
        textos({QString("senha1"), QString("senha1")});
        QCOMPARE(a.acessa("ADMIN", ""), R::Entrou);
        sessao().limpa();
        sessao().Terminal = "CAIXA2";
    };
    // B's own answers, which it must not get to store.
    msgB.roteiro.textos << QString("senha2") << QString("senha2");

    // B is told, is not let in, and its password field waits for A's password.
    QCOMPARE(b.acessa("ADMIN", ""), R::SenhaInvalida);
    QCOMPARE(msgB.roteiro.ultimo().texto,
             QString("A senha de ADMIN já foi definida em outra estação. Entre com a senha definida lá."));
    QCOMPARE(msgB.roteiro.ultimo().titulo, QString("Atenção"));
    QVERIFY(!sessao().DialogoConfirmado);
    QVERIFY(sessao().CodUsuario.isEmpty());
    // The refusal does not count as a wrong try.
    QCOMPARE(b.tentativas(), 0);
    const QString cod = base_->linhas("select codusuario from usuario where usuario = 'ADMIN'").first().texto("CODUSUARIO");
    QVERIFY(VerificaHashSenha("senha1", senhaGravada(cod)));
    // Only A's password was stored, and it was audited once.
    QCOMPARE(auditoria("SENHA").size(), 1);

    // B must now use A's password: its own "senha2" is refused, while "senha1" enters and leaves
    // the stored hash unchanged.
    QCOMPARE(b.acessa("ADMIN", "senha2"), R::SenhaInvalida);
    QCOMPARE(b.acessa("ADMIN", "senha1"), R::Entrou);
    QVERIFY(sessao().DialogoConfirmado);
    QVERIFY(VerificaHashSenha("senha1", senhaGravada(cod)));
}

QTEST_GUILESS_MAIN(TstLogin)
#include "tst_login.moc"
