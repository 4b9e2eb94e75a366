/*
 * Logs users in against the usuario table and fills the shared session. ServicoLogin lists active
 * users, creating an ADMIN row when none exists, finds a user by exact name, and checks the typed
 * password against a hash or the older scrambled form. acessa is the entry point: it may accept,
 * for ADMIN, a recovery code whose hash is kept in the configuration file, counts wrong passwords
 * in tentativas_ across calls, and audits each refusal. A user with no password, or one who
 * entered by recovery code, must choose one, and gravaSenha writes it only over the password this
 * login read.
 */
#include "core/login.h"

#include "core/inifile.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QFileInfo>
#include <stdexcept>

namespace {

const QString SecaoSeguranca = QStringLiteral("SEGURANCA");
const QString ChaveRecuperacao = QStringLiteral("CODIGORECUPERACAO");
const QString Atencao = QStringLiteral("Atenção");

QString hashRecuperacao(const QString& arquivo) {
    // A missing file gives an empty hash, so no recovery code counts as configured.
    if (arquivo.isEmpty() || !QFileInfo::exists(arquivo))
        return {};
    return IniFile(arquivo).leTexto(SecaoSeguranca, ChaveRecuperacao).trimmed();
}

// The name as it goes into audit text: one line, at most 60 characters, quoted and at the end of
// the text, where the audit viewer reads it back for its user column.
QString nomeParaAuditoria(const QString& nome) {
    // At most 60 characters before the quotes. A line break would split the audit text, so it
    // becomes a blank.
    QString n = nome.left(60);
    n.replace(u'\r', u' ').replace(u'\n', u' ');
    return u'"' + n + u'"';
}

} // namespace

bool DefineCodigoRecuperacao(const QString& arquivoConfiguracao, const QString& codigo) {
    IniFile ini(arquivoConfiguracao);
    // An empty code writes an empty value, which clears the recovery code. salva(true) keeps the
    // file readable by its owner only.
    ini.gravaTexto(SecaoSeguranca, ChaveRecuperacao, codigo.isEmpty() ? QString() : HashSenha(codigo));
    return ini.salva(true);
}

bool CodigoRecuperacaoConfigurado(const QString& arquivoConfiguracao) {
    return EhHashSenha(hashRecuperacao(arquivoConfiguracao));
}

bool ConfereCodigoRecuperacao(TDM& dm, const QString& arquivoConfiguracao, const QString& codigo,
                              const QString& onde, const QString& codUsuario) {
    const QString hash = hashRecuperacao(arquivoConfiguracao);
    // An empty code is refused before any hash check.
    if (codigo.isEmpty() || !VerificaHashSenha(codigo, hash))
        return false;
    const Sessao& s = sessao();
    // The audit row names codUsuario when given, else the session's user.
    dm.auditoria().grava({s.CodEmpresa, codUsuario.isEmpty() ? s.CodUsuario : codUsuario, s.Terminal},
                         QStringLiteral("Código de recuperação usado: ") + onde, QStringLiteral("USUARIO"),
                         QStringLiteral("CODIGO_RECUPERACAO"));
    return true;
}

ServicoLogin::ServicoLogin(TDM& dm, Mensagens& m, QString arquivoConfiguracao, QString chaveSenha)
    : dm_(dm), msg_(m), arquivoConfiguracao_(std::move(arquivoConfiguracao)), chaveSenha_(std::move(chaveSenha)) {}

QStringList ServicoLogin::carregausuarios() {
    // Sets the session's company before any query.
    sessao().CodEmpresa = QStringLiteral("1");
    bool existe = false;
    {
        // A read-only transaction scoped to this block, closed before the insert below. upper()
        // finds ADMIN in any case.
        db::Transaction t(dm_.Con, {.readOnly = true});
        db::Query q(t, QStringLiteral("select codusuario from usuario where upper(usuario) = :usuario"));
        q.bind(QStringLiteral("usuario"), QStringLiteral("ADMIN"));
        q.execute();
        existe = q.next();
    }
    if (!existe) {
        db::Transaction& t = dm_.trans();
        try {
            if (!t.isActive())
                t.start();
            db::Query q(t, QStringLiteral("insert into usuario (codusuario, codempresa, usuario, ativo) "
                                          "values (:codusuario, '1', 'ADMIN', 'S')"));
            q.bind(QStringLiteral("codusuario"), dm_.ProximoCodigo(QStringLiteral("USUARIO")));
            q.execute();
            // commitRetaining keeps the main transaction open for later steps. A failure is rolled
            // back and rethrown with "Erro: " in front.
            t.commitRetaining();
        } catch (const std::exception& e) {
            if (t.isActive())
                t.rollbackRetaining();
            throw std::runtime_error(std::string("Erro: ") + e.what());
        }
    }
    QStringList nomes;
    db::Transaction t(dm_.Con, {.readOnly = true});
    // The login list, in code order.
    db::Query q(t, QStringLiteral("select usuario from usuario where ativo = :ativo order by codusuario asc"));
    q.bind(QStringLiteral("ativo"), QStringLiteral("S"));
    q.execute();
    while (q.next())
        nomes << q.asString(QStringLiteral("USUARIO"));
    return nomes;
}

bool ServicoLogin::localiza(const QString& nome, bool somenteAtivos, Usuario& u) {
    // The column's collation matches without case and accents; the name must match exactly.
    db::Transaction t(dm_.Con, {.readOnly = true});
    db::Query q(t, somenteAtivos
                       ? QStringLiteral("select codempresa, codusuario, usuario, senha, auditoria from usuario "
                                        "where ativo = :ativo and usuario = :usuario order by codusuario")
                       : QStringLiteral("select codempresa, codusuario, usuario, senha, auditoria from usuario "
                                        "where usuario = :usuario order by codusuario"));
    if (somenteAtivos)
        q.bind(QStringLiteral("ativo"), QStringLiteral("S"));
    // The collation may match rows that differ only in case or accents; the loop below keeps the
    // first row, in code order, whose name is exactly `nome`.
    q.bind(QStringLiteral("usuario"), nome.left(20));
    q.execute();
    while (q.next()) {
        if (q.asString(QStringLiteral("USUARIO")) != nome)
            continue;
        u.empresa = q.asString(QStringLiteral("CODEMPRESA"));
        u.codigo = q.asString(QStringLiteral("CODUSUARIO"));
        u.nome = q.asString(QStringLiteral("USUARIO"));
        u.senha = q.asString(QStringLiteral("SENHA"));
        u.auditoria = q.asString(QStringLiteral("AUDITORIA"));
        return true;
    }
    return false;
}

bool ServicoLogin::senhaConfere(const Usuario& u, const QString& senha, bool& antiga) {
    antiga = false;
    // No stored password: only an empty typed password passes.
    if (u.senha.isEmpty())
        return senha.isEmpty();
    if (EhHashSenha(u.senha))
        return VerificaHashSenha(senha, u.senha);
    // Any stored text that is not a hash counts as the old form, so antiga is set even when the
    // password is wrong. An empty typed password never matches it.
    antiga = true;
    return !senha.isEmpty() && Embaralha(senha, chaveSenha_) == u.senha;
}

bool ServicoLogin::gravaSenha(const Usuario& u, const QString& senha, const QString& textoAuditoria) {
    // Only over the password as this login read it: another workstation may have chosen or changed
    // it meanwhile (two workstations started on a new database both ask ADMIN for a first one).
    db::Transaction t(dm_.Con);
    // coalesce lets a null stored password match the empty text read for it, so a first password
    // can be written.
    db::Query q(t, QStringLiteral("update usuario set senha = :senha where codempresa = :codempresa "
                                  "and codusuario = :codusuario and coalesce(senha, '') = :lida"));
    q.bind(QStringLiteral("senha"), HashSenha(senha));
    q.bind(QStringLiteral("codempresa"), u.empresa);
    q.bind(QStringLiteral("codusuario"), u.codigo);
    q.bind(QStringLiteral("lida"), u.senha);
    q.execute();
    // Zero rows means the stored password changed after it was read; nothing is written.
    if (q.rowsAffected() != 1) {
        t.rollback();
        return false;
    }
    // In the same transaction, so the new password and its audit row are committed together.
    dm_.GravaAuditoria(t, textoAuditoria, QStringLiteral("USUARIO"), QStringLiteral("SENHA"));
    t.commit();
    return true;
}

ServicoLogin::NovaSenha ServicoLogin::pedeNovaSenha(const Usuario& u) {
    // Cancelling either dialog ends with Cancelada. A blank or mismatched password shows a warning
    // and asks again. A write that another workstation beat ends the loop.
    for (;;) {
        const auto nova = msg_.pedeTexto(QStringLiteral("Nova senha"),
                                         QStringLiteral("Defina a sua senha de acesso:"), {}, true);
        if (!nova)
            return NovaSenha::Cancelada;
        if (EstaVazio(*nova)) {
            msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("A senha não pode ficar em branco"), Atencao);
            continue;
        }
        const auto confirmacao =
            msg_.pedeTexto(QStringLiteral("Confirmação"), QStringLiteral("Digite a senha novamente:"), {}, true);
        if (!confirmacao)
            return NovaSenha::Cancelada;
        if (*confirmacao != *nova) {
            msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("As senhas digitadas não conferem"), Atencao);
            continue;
        }
        if (gravaSenha(u, *nova, QStringLiteral("Senha definida no acesso ao sistema")))
            return NovaSenha::Gravada;
        msg_.mostra(Mensagens::Icone::Atencao,
                    QStringLiteral("A senha de %1 já foi definida em outra estação. Entre com a senha definida "
                                   "lá.")
                        .arg(u.nome),
                    Atencao);
        return NovaSenha::DefinidaEmOutraEstacao;
    }
}

void ServicoLogin::entra(const Usuario& u, const QString& nomeDigitado) {
    Sessao& s = sessao();
    s.NomeUsuario = nomeDigitado;
    s.CodUsuario = u.codigo;
    // The company is always "1", whatever u.empresa holds. The posting date starts again at today.
    s.CodEmpresa = QStringLiteral("1");
    s.UsuarioAuditoria = u.auditoria;
    s.DialogoConfirmado = true;
    s.DataLancamento = hoje();
}

void ServicoLogin::sai() {
    // Keeps CodEmpresa and DataLancamento. Only the user, its audit flag and the confirmation are
    // cleared.
    Sessao& s = sessao();
    s.NomeUsuario.clear();
    s.CodUsuario.clear();
    s.UsuarioAuditoria.clear();
    s.DialogoConfirmado = false;
}

ServicoLogin::Resultado ServicoLogin::aposNovaSenha(NovaSenha r) {
    switch (r) {
    case NovaSenha::Gravada:
        return Resultado::Entrou;
    case NovaSenha::Cancelada:
        sai();
        return Resultado::Encerra;
    case NovaSenha::DefinidaEmOutraEstacao:
        // Not logged in: the password field waits for the one chosen at the other workstation.
        sai();
        return Resultado::SenhaInvalida;
    }
    // Reached only for a value outside the enum.
    return Resultado::Encerra;
}

void ServicoLogin::auditaFalha(const QString& texto) {
    try {
        // Any exception is swallowed, so a failing audit never changes the refusal.
        dm_.GravaAuditoria(texto, QStringLiteral("USUARIO"), QStringLiteral("ACESSO_NEGADO"));
    } catch (const std::exception&) {
        // The refusal stands even when its trace could not be written.
    }
}

ServicoLogin::Resultado ServicoLogin::acessa(const QString& nome, const QString& senha) {
    Usuario u;
    const bool achou = localiza(nome, true, u);
    bool antiga = false;
    const bool confere = achou && senhaConfere(u, senha, antiga);

    // Tried only for the exact name "ADMIN" after the usual check failed. The search includes
    // inactive rows, so an inactive ADMIN can still enter by code and must then choose a password.
    // A wrong code falls through to the usual refusal.
    if (!confere && nome == QStringLiteral("ADMIN") && CodigoRecuperacaoConfigurado(arquivoConfiguracao_)) {
        Usuario admin;
        if (localiza(nome, false, admin) &&
            ConfereCodigoRecuperacao(dm_, arquivoConfiguracao_, senha, QStringLiteral("acesso ao sistema como ADMIN"),
                                     admin.codigo)) {
            entra(admin, nome);
            return aposNovaSenha(pedeNovaSenha(admin));
        }
    }

    // An unknown name does not count as an attempt.
    if (!achou) {
        auditaFalha(QStringLiteral("Acesso recusado: usuário inválido ") + nomeParaAuditoria(nome));
        msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Usuário inválido"), Atencao);
        return Resultado::Continua;
    }
    if (!confere) {
        // tentativas_ lives across calls: the first two wrong passwords return SenhaInvalida, and
        // the third ends the program.
        if (tentativas_ < 2) {
            ++tentativas_;
            auditaFalha(QStringLiteral("Acesso recusado: senha inválida para o usuário ") + nomeParaAuditoria(nome));
            msg_.mostra(Mensagens::Icone::Atencao, QStringLiteral("Senha Inválida"), Atencao);
            return Resultado::SenhaInvalida;
        }
        auditaFalha(QStringLiteral("Acesso negado ao sistema após três senhas inválidas para o usuário ") +
                    nomeParaAuditoria(nome));
        msg_.mostra(Mensagens::Icone::Erro, QStringLiteral("Acesso negado ao Sistema"), QStringLiteral("Senha inválida"));
        sessao().DialogoConfirmado = false;
        return Resultado::Encerra;
    }

    entra(u, nome);
    if (antiga)
        // Not converted when another workstation changed it meanwhile: its password stands.
        gravaSenha(u, senha, QStringLiteral("Senha convertida para o formato atual no acesso ao sistema"));
    // Reached with antiga set only if the stored text was non-empty, so a converted password never
    // asks for a new one.
    if (u.senha.isEmpty())
        return aposNovaSenha(pedeNovaSenha(u));
    return Resultado::Entrou;
}
