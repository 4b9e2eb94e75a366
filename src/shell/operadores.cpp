/*
 * Keeps the rights tree, a user's editable rights, the user register, the user search SQL and the
 * session user's password change. The tree is built once from the ribbon layout and the action
 * list; AcessosUsuario loads the stored rights, fills in every tree leaf missing from them as "N",
 * lets the window toggle values in memory, and remembers what it loaded so that only rights
 * changed here are described and written. ServicoUsuarios::grava writes the user row, its audit
 * text (rights included) and the rights in one transaction. Every write first stores pending work
 * with commitRetaining, so a failure undoes only its own changes.
 */
#include "shell/operadores.h"

#include "core/memdataset.h"
#include "core/senhas.h"
#include "core/sequencias.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/acoes.h"
#include "shell/direitos.h"

#include <QHash>
#include <QSet>
#include <stdexcept>

using namespace Qt::StringLiterals;

// ---- The rights tree

namespace {

bool governada(const acoes::DefAcao* a) {
    // Only rights and release actions enter the tree; a null action never does.
    return a && (a->classe == acoes::ClasseDireito || a->classe == acoes::ClasseLiberacao);
}

NoAcesso noDaAcao(const acoes::DefAcao& a) {
    NoAcesso n;
    // The '&' mnemonic marks are removed from the caption, and the menu name is upper-cased.
    n.titulo = QString(a.caption).remove(u'&');
    n.menu = a.menu().toUpper();
    n.classe = a.classe;
    return n;
}

QList<NoAcesso> montaArvore() {
    QList<NoAcesso> raiz;
    QSet<QString> colocadas;
    // An action already placed is skipped, so an action reachable from two buttons appears once,
    // at the first place met.
    const auto coloca = [&](QList<NoAcesso>& destino, const QString& nomeAcao) {
        const acoes::DefAcao* a = acoes::Acao(nomeAcao);
        if (!governada(a) || colocadas.contains(a->nome))
            return;
        colocadas.insert(a->nome);
        destino << noDaAcao(*a);
    };
    for (const acoes::AbaRibbon& aba : acoes::LayoutRibbon()) {
        NoAcesso noAba;
        noAba.titulo = QString(aba.titulo).remove(u'&');
        for (const acoes::GrupoRibbon& g : aba.grupos)
            for (const acoes::BotaoRibbon& b : g.botoes) {
                if (b.dropDown()) {
                    NoAcesso noMenu;
                    noMenu.titulo = QString(b.rotulo).remove(u'&');
                    // Among drop-down buttons only the PopupLiberacoes menu contributes children;
                    // any other drop-down ends with no children and is left out.
                    if (b.menuDropDown == u"PopupLiberacoes")
                        for (const acoes::ItemMenu& i : acoes::LayoutPopupLiberacoes())
                            coloca(noMenu.filhos, i.acao);
                    if (!noMenu.filhos.isEmpty())
                        noAba.filhos << noMenu;
                } else {
                    coloca(noAba.filhos, b.acao);
                }
            }
        // A tab with no governed action is dropped.
        if (!noAba.filhos.isEmpty())
            raiz << noAba;
    }
    // Actions of no tab, under their category.
    for (const acoes::DefAcao& a : acoes::Acoes()) {
        // The remaining governed actions go under a folder titled by their category; a root node
        // with that title is reused (the last match), else a new one is appended.
        if (!governada(&a) || colocadas.contains(a.nome))
            continue;
        NoAcesso* pasta = nullptr;
        for (NoAcesso& n : raiz)
            if (n.titulo == a.categoria)
                pasta = &n;
        if (!pasta) {
            NoAcesso n;
            n.titulo = a.categoria;
            raiz << n;
            // The pointer is taken after the append and searched for again on each iteration, so
            // it never outlives a later append to raiz.
            pasta = &raiz.last();
        }
        coloca(pasta->filhos, a.nome);
    }
    return raiz;
}

// Depth-first, so leaves come in tree order; the pointers refer into the list passed in.
void folhas(const QList<NoAcesso>& nos, QList<const NoAcesso*>& saida) {
    for (const NoAcesso& n : nos) {
        if (n.pasta())
            folhas(n.filhos, saida);
        else
            saida << &n;
    }
}

} // namespace

const QList<NoAcesso>& ArvoreAcessos() {
    // Built on first call and kept for the program's life, so leaf pointers taken from it stay
    // valid.
    static const QList<NoAcesso> arvore = montaArvore();
    return arvore;
}

namespace {

// The rights stored for a user, by menu name; none for a user not saved yet.
QList<LinhaAcesso> acessosGravados(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario) {
    QList<LinhaAcesso> r;
    // A blank user code runs no query and gives no rows.
    if (codUsuario.trimmed().isEmpty())
        return r;
    db::Query q(t, u"select menu, nome_menu, acesso, grupo from usuario_acessos"
                   " where codusuario = :codusuario and codempresa = :codempresa order by menu"_s);
    q.bind(u"codusuario"_s, codUsuario.trimmed()).bind(u"codempresa"_s, codEmpresa.trimmed());
    q.execute();
    while (q.next())
        r << LinhaAcesso{q.asString(u"MENU"_s), q.asString(u"NOME_MENU"_s), q.asString(u"ACESSO"_s),
                         int(q.asInt(u"GRUPO"_s))};
    return r;
}

} // namespace

namespace {

QString marca(const QString& acesso) {
    // Any value other than exactly "S" (null, blank, lowercase) counts as "N".
    return acesso == u"S" ? u"S"_s : u"N"_s;
}

} // namespace

void AcessosUsuario::carrega(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario) {
    linhas_ = acessosGravados(t, codEmpresa, codUsuario);
    // For an unsaved user every row counts as changed, so grava writes them all.
    novo_ = codUsuario.trimmed().isEmpty();
    // lidos_ holds the normalized values as loaded; alteradaAqui compares against it.
    lidos_.clear();
    for (const LinhaAcesso& l : std::as_const(linhas_))
        lidos_.insert(l.menu, marca(l.acesso));
    completa();
}

void AcessosUsuario::copia(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario) {
    // Unlike carrega, lidos_ and novo_ keep their values from the last carrega, so each copied
    // right that differs from the loaded one counts as changed here.
    linhas_ = acessosGravados(t, codEmpresa, codUsuario);
    completa();
}

bool AcessosUsuario::alteradaAqui(const LinhaAcesso& l) const {
    // A menu missing from lidos_ counts as "N": a leaf added by completa at "N" is not a change
    // until it is toggled.
    return novo_ || marca(l.acesso) != lidos_.value(l.menu, u"N"_s);
}

void AcessosUsuario::completa() {
    // Leaves missing from the rows are appended as "N" with their class as the group; stored rows
    // for menus no longer in the tree are kept.
    QList<const NoAcesso*> acoes;
    folhas(ArvoreAcessos(), acoes);
    for (const NoAcesso* n : std::as_const(acoes))
        if (indice(n->menu) < 0)
            linhas_ << LinhaAcesso{n->menu, n->titulo, u"N"_s, n->classe};
}

int AcessosUsuario::indice(const QString& menu) const {
    // Linear search; the first row with that menu wins.
    for (int i = 0; i < linhas_.size(); ++i)
        if (linhas_.at(i).menu == menu)
            return i;
    return -1;
}

QString AcessosUsuario::acesso(const QString& menu) const {
    const int i = indice(menu);
    return i < 0 ? QString() : linhas_.at(i).acesso;
}

QString AcessosUsuario::alterna(const QString& menu) {
    const int i = indice(menu);
    if (i < 0)
        return {};
    LinhaAcesso& l = linhas_[i];
    // "S" becomes "N" and any other value becomes "S"; an unknown menu changes nothing and returns
    // an empty string.
    l.acesso = l.acesso == u"S" ? u"N"_s : u"S"_s;
    return l.acesso;
}

void AcessosUsuario::defineTodos(const QString& acesso) {
    // The value is set as given, without normalizing.
    for (LinhaAcesso& l : linhas_)
        l.acesso = acesso;
}

QString AcessosUsuario::descreveAlteracoes(db::Transaction& t, const QString& codEmpresa,
                                           const QString& codUsuario) const {
    // The stored values are reread now, so a right toggled here that another workstation has
    // already stored with the same value is not described. For example: loaded "N", toggled to
    // "S", already stored as "S".
    QHash<QString, QString> gravados;
    for (const LinhaAcesso& l : acessosGravados(t, codEmpresa, codUsuario))
        gravados.insert(l.menu, l.acesso);
    QStringList partes;
    for (const LinhaAcesso& l : linhas_) {
        if (!alteradaAqui(l))
            continue;
        const QString antes = gravados.value(l.menu, u"N"_s) == u"S" ? u"S"_s : u"N"_s;
        const QString depois = l.acesso == u"S" ? u"S"_s : u"N"_s;
        if (antes != depois)
            partes << u"Acesso "_s + l.nomeMenu + u" ("_s + l.menu + u") = "_s + depois;
    }
    // Parts are joined with " ; "; the result is empty when nothing differs.
    return partes.join(u" ; "_s);
}

void AcessosUsuario::grava(db::Transaction& t, const QString& codEmpresa, const QString& codUsuario) const {
    // UPDATE OR INSERT ... MATCHING updates the row with that company, user and menu, or inserts
    // it when there is none.
    db::Query q(t, u"UPDATE OR INSERT INTO USUARIO_ACESSOS (ACESSO, CODEMPRESA, CODUSUARIO, GRUPO, MENU, NOME_MENU, VALOR)"
                   " VALUES (:ACESSO, :CODEMPRESA, :CODUSUARIO, :GRUPO, :MENU, :NOME_MENU, :VALOR)"
                   " MATCHING (CODEMPRESA, CODUSUARIO, MENU)"_s);
    for (const LinhaAcesso& l : linhas_) {
        // A right left as loaded keeps what is stored now, which another workstation may have
        // changed since; a right changed here has only one other value, so both agree on it.
        if (!alteradaAqui(l))
            continue;
        q.bind(u"ACESSO"_s, l.acesso)
            .bind(u"CODEMPRESA"_s, codEmpresa)
            .bind(u"CODUSUARIO"_s, codUsuario)
            .bind(u"GRUPO"_s, qint64(l.grupo))
            .bind(u"MENU"_s, l.menu)
            .bind(u"NOME_MENU"_s, l.nomeMenu.left(60))
            .bind(u"VALOR"_s, 0.0);
        q.execute();
    }
}

// ---- The register

DefCadastro DefinicaoUsuarios() {
    DefCadastro d;
    d.colunas = {u"USUARIO"_s, u"SENHA"_s, u"ATIVO"_s, u"AUDITORIA"_s, u"DT_ULTIMO_ACESSO"_s, u"PRIMEIROACESSO"_s};
    d.tabelaAuditoria = u"USUARIO"_s;
    d.campoCodigo = u"CODUSUARIO"_s;
    d.tabela = u"USUARIO"_s;
    d.campoNome = u"USUARIO"_s;
    return d;
}

ServicoUsuarios::ServicoUsuarios(TDM& dm, const Sessao& s) : ServicoCadastro(dm, s, DefinicaoUsuarios()) {}

bool ServicoUsuarios::ehAdmin(const Registro& r) {
    // Decided by the trimmed user name alone, through direitos::EhAdmin.
    return direitos::EhAdmin(r.texto(u"USUARIO"_s).trimmed());
}

void ServicoUsuarios::lista(MemDataSet& ds, const QString&, const QString&) {
    db::Query q(iniciaTransacao(), u"select ATIVO, AUDITORIA, CODEMPRESA, CODUSUARIO, DT_ULTIMO_ACESSO, PRIMEIROACESSO,"
                                   " USUARIO from usuario where coalesce(ativo, '') <> 'E' order by usuario, codusuario"_s);
    // The structure is copied and the indices created only while the dataset has no fields; later
    // calls just refill it.
    const bool estrutura = ds.campoCount() == 0;
    CopiaRegistros(ds, q, estrutura);
    if (estrutura)
        CriaIndices(ds);
}

Registro ServicoUsuarios::carrega(const QString& codigo) {
    // The code is searched in every company: the session company's row first, otherwise the lowest
    // company code. Deleted rows are skipped, and no row gives an empty Registro.
    db::Query q(iniciaTransacao(),
                u"select CODEMPRESA, CODUSUARIO, USUARIO, SENHA, ATIVO, AUDITORIA, DT_ULTIMO_ACESSO, PRIMEIROACESSO"
                " from usuario where codusuario = :codusuario and coalesce(ativo, '') <> 'E'"
                " order by case when codempresa = :codempresa then 0 else 1 end, codempresa"_s);
    q.bind(u"codusuario"_s, codigo.trimmed()).bind(u"codempresa"_s, s_.CodEmpresa);
    q.execute();
    if (!q.next())
        return {};
    return Registro::daConsulta(q);
}

int ServicoUsuarios::contaNome(db::Transaction& t, const QString& nome, const QString& codEmpresa,
                               const QString& codUsuario) {
    // Counts users with that name in any company, other than the row identified by (company,
    // code); for a new user the code is empty.
    db::Query q(t, u"select coalesce(count(*), 0) as qtd from usuario where usuario = :usuario"
                   " and not (codempresa = :codempresa and codusuario = :codusuario)"_s);
    q.bind(u"usuario"_s, nome.trimmed()).bind(u"codempresa"_s, codEmpresa).bind(u"codusuario"_s, codUsuario);
    q.execute();
    return q.next() ? int(q.asInt(u"QTD"_s)) : 0;
}

int ServicoUsuarios::contaNome(const QString& nome, const QString& codEmpresa, const QString& codUsuario) {
    return contaNome(iniciaTransacao(), nome, codEmpresa, codUsuario);
}

QString ServicoUsuarios::grava(const Registro& r, const Registro& anterior) {
    // An empty `anterior` means a new user.
    const bool inclusao = anterior.isEmpty();
    const QString nome = r.texto(u"USUARIO"_s).trimmed();
    // Checks run in order: name required, ADMIN never edited, password required only for a new
    // user.
    if (EstaVazio(nome))
        throw std::invalid_argument("Usuario e um campo obrigatório");
    if (!inclusao && ehAdmin(anterior))
        throw std::invalid_argument("Usuário ADMIN não pode ser alterado");
    if (inclusao && EstaVazio(senhaDigitada))
        throw std::invalid_argument("Senha e um campo obrigatório");

    Registro gravado = r;
    gravado.define(u"USUARIO"_s, nome);
    // A typed password is stored hashed; with none typed, the previous stored value is kept as is.
    if (!senhaDigitada.isEmpty())
        gravado.define(u"SENHA"_s, HashSenha(senhaDigitada));
    else
        gravado.define(u"SENHA"_s, anterior.valor(u"SENHA"_s));
    // A new user takes the session's company; an edit keeps the row's own company.
    const QString empresa = inclusao ? s_.CodEmpresa : anterior.texto(u"CODEMPRESA"_s);
    QString codigo = inclusao ? QString() : anterior.texto(u"CODUSUARIO"_s).trimmed();

    try {
        db::Transaction& t = dm_.trans();
        // Work other screens left pending is theirs: stored first, so a failure here undoes only ours.
        if (t.isActive())
            t.commitRetaining();
        else
            t.start();
        // The name checked again where it counts: another workstation may have taken it.
        if (contaNome(t, nome, empresa, codigo) > 0)
            throw std::invalid_argument("Usuário já cadastro");
        if (inclusao)
            codigo = dm_.sequencia().proximoCodigo(u"USUARIO"_s, empresa);
        gravado.define(u"CODUSUARIO"_s, codigo);
        gravado.define(u"CODEMPRESA"_s, empresa);
        if (inclusao) {
            db::Query q(t, u"INSERT INTO USUARIO (CODEMPRESA, CODUSUARIO, USUARIO, SENHA, ATIVO, AUDITORIA,"
                           " DT_ULTIMO_ACESSO, PRIMEIROACESSO) VALUES (:CODEMPRESA, :CODUSUARIO, :USUARIO, :SENHA,"
                           " :ATIVO, :AUDITORIA, :DT_ULTIMO_ACESSO, :PRIMEIROACESSO)"_s);
            // Each parameter of the INSERT is bound from the column of the same name.
            for (const QString& c : q.paramNames())
                q.bind(c, gravado.valor(c));
            q.execute();
        } else {
            // Only while the row is what the screen read: a password or a flag changed meanwhile at
            // another workstation is never put back by this save.
            const QStringList colunas{u"USUARIO"_s, u"SENHA"_s, u"ATIVO"_s, u"AUDITORIA"_s};
            // ComoLido adds conditions on these columns' values as read; no row matched (changed
            // or deleted meanwhile) raises RegistroAlteradoEmOutraEstacao, which rolls back.
            const CondicaoComoLido confere = ComoLido(colunas, anterior);
            db::Query q(t, u"UPDATE USUARIO SET USUARIO = :USUARIO, SENHA = :SENHA, ATIVO = :ATIVO,"
                           " AUDITORIA = :AUDITORIA WHERE CODEMPRESA = :CODEMPRESA AND CODUSUARIO = :CODUSUARIO"
                           " AND COALESCE(ATIVO, '') <> 'E'"_s +
                               confere.sql);
            for (const QString& c : colunas)
                q.bind(c, gravado.valor(c));
            q.bind(u"CODEMPRESA"_s, gravado.valor(u"CODEMPRESA"_s)).bind(u"CODUSUARIO"_s, gravado.valor(u"CODUSUARIO"_s));
            ligaParametros(q, confere.parametros);
            q.execute();
            if (q.rowsAffected() != 1)
                throw RegistroAlteradoEmOutraEstacao(codigo);
        }
        const QString operacao = inclusao ? u"INCLUSAO"_s : u"ALTERACAO"_s;
        // For an edit only the changed columns are described; the "Não teve alterações" text is
        // replaced when only rights changed.
        Registro descrito = inclusao ? gravado : Registro::alteracao(anterior, gravado);
        QString texto = DescreveRegistro(descrito, operacao);
        // The rights belong to the user's record: a change of rights alone is a change of the user.
        if (acessos) {
            // Must run before acessos->grava, since it compares the new rights with those stored
            // now; if it ran after, nothing would differ.
            const QString direitos = acessos->descreveAlteracoes(t, empresa, codigo);
            if (!direitos.isEmpty())
                texto = texto == u"Não teve alterações" ? direitos : texto + u" ; "_s + direitos;
        }
        audita(t, texto, operacao);
        if (acessos)
            acessos->grava(t, empresa, codigo);
        t.commit();
    } catch (...) {
        // Any exception rolls the save back and is rethrown; codigo is returned only after a
        // commit.
        desfaz();
        throw;
    }
    return codigo;
}

ServicoCadastro::Exclusao ServicoUsuarios::apaga(const Registro& anterior, bool, int* apagados) {
    // The postings flag is ignored and apagados is always 0.
    if (apagados)
        *apagados = 0;
    if (ehAdmin(anterior))
        throw std::invalid_argument("Usuário ADMIN não pode ser excluído");
    try {
        db::Transaction& t = dm_.trans();
        if (t.isActive())
            t.commitRetaining();
        else
            t.start();
        // A soft delete: ATIVO becomes 'E'. An already deleted or missing row matches nothing, so
        // the transaction is rolled back and NaoEncontrado is returned.
        db::Query q(t, u"UPDATE USUARIO SET ATIVO = 'E' WHERE CODEMPRESA = :CODEMPRESA AND CODUSUARIO = :CODUSUARIO"
                       " AND COALESCE(ATIVO, '') <> 'E'"_s);
        q.bind(u"CODEMPRESA"_s, anterior.texto(u"CODEMPRESA"_s))
            .bind(u"CODUSUARIO"_s, anterior.texto(u"CODUSUARIO"_s).trimmed());
        q.execute();
        if (q.rowsAffected() != 1) {
            desfaz();
            return Exclusao::NaoEncontrado;
        }
        Registro r = anterior;
        // The audit describes the row as it is after the delete.
        r.define(u"ATIVO"_s, u"E"_s);
        audita(t, DescreveRegistro(r, u"EXCLUSAO"_s), u"EXCLUSAO"_s);
        t.commit();
    } catch (...) {
        desfaz();
        throw;
    }
    return Exclusao::Apagado;
}

// ---- The user search

ConsultaOperadores SqlPesquisaOperadores(const QString& texto, bool porCodigo, const QString& codEmpresa) {
    ConsultaOperadores c;
    // The first condition is always present, so each filter below can be appended with " and".
    c.sql = u"select CODUSUARIO, USUARIO, ATIVO, CODEMPRESA from usuario where codusuario <> :nada"_s;
    c.parametros << qMakePair(u"nada"_s, db::Value(u"-99999"_s));
    if (!texto.isEmpty()) {
        if (porCodigo) {
            c.sql += u" and codusuario = :texto"_s;
            c.parametros << qMakePair(u"texto"_s, db::Value(texto));
        } else {
            QString padrao = texto;
            // The backslash is escaped first, then % and _, so the typed text matches literally as
            // a prefix: "a_b" becomes "a\_b%".
            padrao.replace(u'\\', u"\\\\"_s).replace(u'%', u"\\%"_s).replace(u'_', u"\\_"_s);
            c.sql += u" and usuario like :texto escape '\\'"_s;
            c.parametros << qMakePair(u"texto"_s, db::Value(padrao + u'%'));
        }
    }
    // The company filter is always applied; the rows are sorted by name.
    c.sql += u" and codempresa = :codempresa order by usuario"_s;
    c.parametros << qMakePair(u"codempresa"_s, db::Value(codEmpresa));
    return c;
}

// ---- The password change

ServicoTrocaSenha::ServicoTrocaSenha(TDM& dm, const Sessao& s, QString chaveSenha)
    : dm_(dm), s_(s), chave_(std::move(chaveSenha)) {}

bool ServicoTrocaSenha::confereSenhaAtual(const QString& senha) {
    // An empty password never matches, and no query is run.
    if (senha.isEmpty())
        return false;
    db::Transaction& t = dm_.trans();
    if (!t.isActive())
        t.start();
    db::Query q(t, u"select senha from usuario where (codempresa = :codempresa) and (codusuario = :codusuario)"_s);
    q.bind(u"codempresa"_s, s_.CodEmpresa).bind(u"codusuario"_s, s_.CodUsuario);
    q.execute();
    if (!q.next())
        return false;
    const QString armazenada = q.asString(u"SENHA"_s);
    // A missing row or an empty stored password never matches.
    if (armazenada.isEmpty())
        return false;
    if (EhHashSenha(armazenada))
        return VerificaHashSenha(senha, armazenada);
    // A stored value that is not a hash is compared with the typed password scrambled with the
    // configured key.
    return Embaralha(senha, chave_) == armazenada;
}

void ServicoTrocaSenha::grava(const QString& nova) {
    if (EstaVazio(nova))
        throw std::invalid_argument("Senha e um campo obrigatório");
    // The new password is always stored hashed, whatever form the old one had.
    const QString hash = HashSenha(nova);
    db::Transaction& t = dm_.trans();
    try {
        if (t.isActive())
            t.commitRetaining();
        else
            t.start();
        db::Query q(t, u"UPDATE USUARIO SET SENHA = :SENHA WHERE (CODEMPRESA = :CODEMPRESA) AND (CODUSUARIO = :CODUSUARIO)"_s);
        q.bind(u"SENHA"_s, hash).bind(u"CODEMPRESA"_s, s_.CodEmpresa).bind(u"CODUSUARIO"_s, s_.CodUsuario);
        q.execute();
        // Anything other than exactly one row updated fails the change and is rolled back.
        if (q.rowsAffected() != 1)
            throw db::Error(u"O usuário não foi encontrado."_s);
        dm_.GravaAuditoria(t, u"Senha alterada pelo usuário"_s, u"USUARIO"_s, u"ALTERACAO"_s);
        // commitRetaining stores the change and keeps the transaction active for the other
        // screens.
        t.commitRetaining();
    } catch (...) {
        try {
            // A failed rollback is swallowed, so the original error is the one rethrown.
            if (t.isActive())
                t.rollbackRetaining();
        } catch (const std::exception&) {
            // The error that brought us here is the one reported.
        }
        throw;
    }
}
