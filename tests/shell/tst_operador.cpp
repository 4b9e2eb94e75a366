// The users register, its rights tree, the user search and the password change, on a real
// database: hashes and rights rows under the saved user's own code, the ADMIN guards, the name
// refusals, a failed save leaving nothing, the tree built from the action registry.

#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/regrasentrada.h"
#include "shell/acoes.h"
#include "shell/operadores.h"
#include "shell/uoperador.h"
#include "shell/upesqoperador.h"
#include "shell/utrocasenha.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <memory>

namespace {

// Messages shown to the user go through TextoComUsuario, so expected texts are wrapped the same
// way before comparing.
QString comUsuario(const QString& texto) {
    return TextoComUsuario(texto);
}

// Walks the rights tree depth first and keeps only leaves that carry a menu code in RoleMenu,
// which are the rights; folders, and leaves without a code, are skipped. Leaves come back in tree
// order, top to bottom.
QList<QTreeWidgetItem*> folhasArvore(QTreeWidget* t) {
    QList<QTreeWidgetItem*> l;
    std::function<void(QTreeWidgetItem*)> anda = [&](QTreeWidgetItem* i) {
        if (i->childCount() == 0 && !i->data(0, TFOperador::RoleMenu).toString().isEmpty())
            l << i;
        for (int c = 0; c < i->childCount(); ++c)
            anda(i->child(c));
    };
    for (int i = 0; i < t->topLevelItemCount(); ++i)
        anda(t->topLevelItem(i));
    return l;
}

} // namespace

// One database serves the whole class, created in initTestCase, so rows saved by one test are
// still there in later ones. Tests that insert fixed codes therefore check for them first, and
// counts are compared as before and after values.
class TstOperador : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void arvoreTemTodasAsAcoesComDireito();
    void novoUsuarioGravaHashDireitosEAuditoria();
    void edicaoSemSenhaMantemOHash();
    void copiarAcessosNaoAlteraOOriginal();
    void liberarTudoEBloquearTudo();
    void auditoriaListaDireitosAlterados();
    void dicaDaSenhaSoComSenhaGuardada();
    void duploCliqueAlternaIconeEAcesso();
    void guardasDoAdmin();
    void nomesRecusados_data();
    void nomesRecusados();
    void falhaNaGravacaoNaoDeixaNada();
    void exclusaoMarcaE();
    void modosDosBotoesPorTeclas();
    void popupsDasPaginas();
    void pesquisaDeUsuarios();
    void pesquisaEscapaCuringas();
    void trocaSenha_data();
    void trocaSenha();
    void trocaSenhaRedigitada();
    void alteracaoEmOutraEstacaoRecusada();
    void direitosDeOutraEstacaoMantidos();

private:
    // Shows the form at a fixed size and waits for it to become active, so that QTest key clicks
    // reach the focused widgets. If it never becomes active, only a warning is logged.
    std::unique_ptr<TFOperador> abre();
    QList<Registro> linhas(const QString& sql, const ParametrosSQL& p = {}) { return base_->linhas(sql, p); }
    // Returns the first column of the first row, trimmed, or an empty string when the query
    // returns no rows.
    QString umValor(const QString& sql, const ParametrosSQL& p = {});
    // Includes a user through the screen; returns its code.
    QString incluiUsuario(TFOperador& f, const QString& nome, const QString& senha);
    // Goes back to the search page with F7 if needed, positions on the code, and opens it with F4.
    // It then checks that the record shown is the one asked for.
    void abreLinha(TFOperador& f, const QString& codigo);

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
    PesquisaOperadoresRoteirizada picker_;
};

void TstOperador::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    // The ADMIN row is code 1 with an empty password and auditing on; guardasDoAdmin relies on
    // this code.
    base_->executa("insert into usuario (codempresa, codusuario, usuario, senha, ativo, auditoria)"
                   " values ('1', '1', 'ADMIN', '', 'S', 'S')");
    // The message and user-search hooks stay installed for the whole class. cleanupTestCase
    // removes them with nullptr before the data module and database are dropped.
    instalaMensagens(&msg_);
    instalaPesquisaOperadores(&picker_);
    InstalaRegrasEntrada();
}

void TstOperador::cleanupTestCase() {
    instalaPesquisaOperadores(nullptr);
    instalaMensagens(nullptr);
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Every test starts as user 1, "JOAO", of company 1 at terminal T1, with no messages recorded and
// no answers queued.
void TstOperador::init() {
    sessao().limpa();
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "JOAO";
    sessao().Terminal = "T1";
    sessao().DataDigitacao = QDate(2024, 3, 5);
    msg_.limpa();
    msg_.respostas.clear();
    picker_.respostas.clear();
    picker_.chamadas = 0;
}

std::unique_ptr<TFOperador> TstOperador::abre() {
    auto f = std::make_unique<TFOperador>();
    f->resize(1000, 700);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("janela não ativa");
    return f;
}

QString TstOperador::umValor(const QString& sql, const ParametrosSQL& p) {
    const QList<Registro> l = linhas(sql, p);
    if (l.isEmpty() || l.first().campos().isEmpty())
        return {};
    return db::textoDe(l.first().campos().first().valor).trimmed();
}

QString TstOperador::incluiUsuario(TFOperador& f, const QString& nome, const QString& senha) {
    if (f.paginas->currentWidget() == f.tab_pesq)
        QTest::keyClick(f.epesquisa, Qt::Key_F3);
    else
        QTest::keyClick(f.eusuario, Qt::Key_F3);
    f.eusuario->setFocus();
    QTest::keyClicks(f.eusuario, nome);
    f.esenha->setFocus();
    QTest::keyClicks(f.esenha, senha);
    QTest::keyClick(f.esenha, Qt::Key_F4);
    return f.DBEdit1->text();
}

void TstOperador::abreLinha(TFOperador& f, const QString& codigo) {
    if (f.paginas->currentWidget() != f.tab_pesq)
        QTest::keyClick(f.eusuario, Qt::Key_F7);
    f.consulta(codigo);
    QTest::keyClick(f.epesquisa, Qt::Key_F4);
    QCOMPARE(f.DBEdit1->text(), codigo);
}

void TstOperador::arvoreTemTodasAsAcoesComDireito() {
    QSet<QString> esperadas;
    // Only actions of the right and release classes become tree leaves; other classes must not
    // show up there.
    for (const acoes::DefAcao& a : acoes::Acoes())
        if (a.classe == acoes::ClasseDireito || a.classe == acoes::ClasseLiberacao)
            esperadas.insert(a.menu());
    QVERIFY(esperadas.contains("R003") && esperadas.contains("L008") && esperadas.contains("K005"));

    auto f = abre();
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    QSet<QString> naArvore;
    for (QTreeWidgetItem* i : folhasArvore(f->trvacessos)) {
        naArvore.insert(i->data(0, TFOperador::RoleMenu).toString());
        // Every leaf starts with image 0, meaning refused.
        QCOMPARE(i->data(0, TFOperador::RoleImagem).toInt(), 0); // a new user starts refused
    }
    QCOMPARE(naArvore, esperadas);
    // Tabs are folders (picture 2); the rights-only actions sit in the "Liberações" drop-down.
    QStringList topo;
    for (int i = 0; i < f->trvacessos->topLevelItemCount(); ++i) {
        topo << f->trvacessos->topLevelItem(i)->text(0);
        // Image 2 marks a folder; each tab of the menu is one top-level folder.
        QCOMPARE(f->trvacessos->topLevelItem(i)->data(0, TFOperador::RoleImagem).toInt(), 2);
    }
    QCOMPARE(topo, (QStringList{"Movimentação", "Rendimento", "Utilitários"}));
    const auto lib = f->trvacessos->findItems("Liberações", Qt::MatchRecursive | Qt::MatchExactly);
    QCOMPARE(lib.size(), 1);
    QVERIFY(lib.first()->childCount() >= 15);
    // The form keeps exactly one rights line for each expected action.
    QCOMPARE(f->acessos().linhas().size(), esperadas.size());
}

void TstOperador::novoUsuarioGravaHashDireitosEAuditoria() {
    auto f = abre();
    const int auditoriasAntes = umValor("select count(*) from auditoria").toInt();
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    QTest::keyClicks(f->eusuario, "MARIA");
    // Grant one right by double click before the first save.
    const auto itens = f->trvacessos->findItems("Analise", Qt::MatchRecursive | Qt::MatchExactly);
    QCOMPARE(itens.size(), 1);
    // Granting a right before the first save must work: the row for R003 (Analise) is written
    // under the code the save assigns.
    f->trvacessosDblClick(itens.first());
    f->esenha->setFocus();
    QTest::keyClicks(f->esenha, "segredo1");
    QTest::keyClick(f->esenha, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    const QString codigo = f->DBEdit1->text();
    QVERIFY(!codigo.isEmpty() && codigo != "1");

    const QString senha = umValor("select senha from usuario where codusuario = :c", {{"c", codigo}});
    QVERIFY(EhHashSenha(senha));
    QVERIFY(VerificaHashSenha("segredo1", senha));
    // The concatenated flags "SN1" mean active S, auditing N and company 1 for a user created on
    // this screen.
    QCOMPARE(umValor("select ativo || auditoria || codempresa from usuario where codusuario = :c", {{"c", codigo}}),
             QString("SN1"));

    // Rights rows only under the new user's own code, never the placeholder.
    const int total = f->acessos().linhas().size();
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = :c", {{"c", codigo}}).toInt(), total);
    // Checked over the whole table, not just this user: it holds only because no earlier test in
    // this class saves rights rows.
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario <> :c", {{"c", codigo}}).toInt(), 0);
    QCOMPARE(umValor("select acesso from usuario_acessos where codusuario = :c and menu = 'R003'", {{"c", codigo}}),
             QString("S"));
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = :c and acesso = 'S'", {{"c", codigo}}),
             QString("1"));

    // One audit row, naming that the password was set but never its value.
    const QList<Registro> aud =
        linhas("select tabela, operacao, conteudo from auditoria order by cast(codauditoria as bigint)");
    QCOMPARE(aud.size(), auditoriasAntes + 1);
    const Registro& a = aud.last();
    QCOMPARE(a.texto("TABELA"), QString("USUARIO"));
    QCOMPARE(a.texto("OPERACAO"), QString("INCLUSAO"));
    QVERIFY(a.texto("CONTEUDO").contains("MARIA"));
    QVERIFY(a.texto("CONTEUDO").contains("SENHA = ******"));
    QVERIFY(!a.texto("CONTEUDO").contains("segredo1"));
    // Neither the typed password nor its stored hash may show up in the audit text; only the
    // "******" mask is written.
    QVERIFY(!a.texto("CONTEUDO").contains(senha));
    // The tree shows the stored rights after the save.
    QCOMPARE(f->trvacessos->findItems("Analise", Qt::MatchRecursive | Qt::MatchExactly)
                 .first()->data(0, TFOperador::RoleImagem).toInt(), 1);
}

void TstOperador::edicaoSemSenhaMantemOHash() {
    auto f = abre();
    const QString codigo = incluiUsuario(*f, "PEDRO", "abc123");
    const QString hash = umValor("select senha from usuario where codusuario = :c", {{"c", codigo}});
    abreLinha(*f, codigo);
    // The password box opens empty even though a hash is stored.
    QCOMPARE(f->esenha->text(), QString()); // never shows the stored value
    // The name comes up selected: End first, to add to it.
    QTest::keyClick(f->eusuario, Qt::Key_End);
    QTest::keyClicks(f->eusuario, "X");
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    // The audit text lists the field as new value , old value: "USUARIO = PEDROX , PEDRO".
    QCOMPARE(umValor("select usuario from usuario where codusuario = :c", {{"c", codigo}}), QString("PEDROX"));
    // With the password box left blank, the stored hash is kept as it was.
    QCOMPARE(umValor("select senha from usuario where codusuario = :c", {{"c", codigo}}), hash);
    QCOMPARE(umValor("select conteudo from auditoria where tabela = 'USUARIO' and operacao = 'ALTERACAO'"
                     " order by cast(codauditoria as bigint) desc rows 1"),
             QString("USUARIO = PEDROX , PEDRO"));

    // A typed password replaces the hash; typing alone starts the edit.
    f->esenha->setFocus();
    // Typing in the password box alone is enough to put the form in editing mode, with no change
    // to the name.
    QTest::keyClicks(f->esenha, "nova");
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    QTest::keyClick(f->esenha, Qt::Key_F4);
    const QString novo = umValor("select senha from usuario where codusuario = :c", {{"c", codigo}});
    QVERIFY(novo != hash && VerificaHashSenha("nova", novo));
}

void TstOperador::copiarAcessosNaoAlteraOOriginal() {
    auto f = abre();
    const QString a = incluiUsuario(*f, "ORIGEM", "x");
    abreLinha(*f, a);
    f->MenuItem1Click(); // grant all to A
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    // Firebird's list() joins the menu code and access flag of every right, ordered by menu, into
    // one string, so any change to A's rights changes this value.
    const QString somaA = "select list(menu || acesso, ',') from (select menu, acesso from usuario_acessos"
                          " where codusuario = :c order by menu)";
    const QString antesA = umValor(somaA, {{"c", a}});
    QVERIFY(!antesA.contains("N"));

    const QString b = incluiUsuario(*f, "DESTINO", "y");
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = :c and acesso = 'S'", {{"c", b}}),
             QString("0"));
    abreLinha(*f, b);
    // The search answers with A's code and company "1". MenuItem11Click copies A's rights into B's
    // form and leaves it in editing mode, with every leaf shown granted.
    picker_.respostas.enqueue(qMakePair(a, QString("1")));
    f->MenuItem11Click();
    QCOMPARE(picker_.chamadas, 1);
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    for (QTreeWidgetItem* i : folhasArvore(f->trvacessos))
        QCOMPARE(i->data(0, TFOperador::RoleImagem).toInt(), 1);
    // Toggling a copied right changes only what B will get.
    f->trvacessosDblClick(f->trvacessos->findItems("Analise", Qt::MatchRecursive | Qt::MatchExactly).first());
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    // B's later toggle of Analise must not reach A: A's joined string is unchanged, and B ends
    // with every right except R003.
    QCOMPARE(umValor(somaA, {{"c", a}}), antesA);
    QCOMPARE(umValor("select acesso from usuario_acessos where codusuario = :c and menu = 'R003'", {{"c", b}}),
             QString("N"));
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = :c and acesso = 'S'", {{"c", b}}).toInt(),
             f->acessos().linhas().size() - 1);

    // Leaving the search with Esc copies nothing.
    abreLinha(*f, b);
    // An empty answer stands for leaving the search with Esc; B's rights stay as they are, with
    // R003 still refused.
    picker_.respostas.enqueue(std::nullopt);
    f->MenuItem11Click();
    QCOMPARE(f->acessos().acesso("R003"), QString("N"));
}

void TstOperador::liberarTudoEBloquearTudo() {
    auto f = abre();
    // Refused while the user is being included.
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    // Granting everything needs a saved user; while including, the form only shows the warning. F5
    // then cancels the inclusion.
    f->MenuItem1Click();
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Usuário precisa estar gravado para executar esta operação")});
    msg_.limpa();
    QTest::keyClick(f->eusuario, Qt::Key_F5);
    const QString c = incluiUsuario(*f, "TODOS", "t");
    abreLinha(*f, c);
    f->MenuItem1Click();
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    // After "grant all" and a save, no right is left other than S, and there is one row for every
    // right the form knows.
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = :c and acesso <> 'S'", {{"c", c}}),
             QString("0"));
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = :c", {{"c", c}}).toInt(),
             f->acessos().linhas().size());
    // "Block all" followed by a save leaves no right granted.
    f->MenuItem2Click();
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = :c and acesso = 'S'", {{"c", c}}),
             QString("0"));
}

// "blank keeps the current password" is offered only where there is one to keep.
void TstOperador::dicaDaSenhaSoComSenhaGuardada() {
    auto f = abre();
    const QString dica = "(em branco: mantém a senha atual)";
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QCOMPARE(f->esenha->placeholderText(), QString());
    QTest::keyClick(f->eusuario, Qt::Key_F5);

    const QString c = incluiUsuario(*f, "COMSENHA", "s");
    abreLinha(*f, c);
    QCOMPARE(f->esenha->placeholderText(), dica);

    // With the stored password set to null, the hint disappears on the next open, so it depends on
    // what is stored now and not on what was saved earlier.
    base_->executa("update usuario set senha = null where codusuario = '" + c + "'");
    abreLinha(*f, c);
    QCOMPARE(f->esenha->placeholderText(), QString());

    // F3 from the record page starts a new user too, and the hint is cleared again.
    QTest::keyClick(f->eusuario, Qt::Key_F3); // a new user again, from the register page
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QCOMPARE(f->esenha->placeholderText(), QString());
}

// A change of rights alone is described in the user's audit row: each right that changed, with
// its new value; rights left as they were are not listed.
void TstOperador::auditoriaListaDireitosAlterados() {
    auto f = abre();
    const QString c = incluiUsuario(*f, "DIREITOS", "d");
    const QString ultima = "select conteudo from auditoria where tabela = 'USUARIO' and operacao = :o"
                           " order by cast(codauditoria as bigint) desc rows 1";
    // A new user's row lists the rights granted at once (none here).
    QVERIFY(!umValor(ultima, {{"o", "INCLUSAO"}}).contains("Acesso "));

    abreLinha(*f, c);
    f->trvacessosDblClick(f->trvacessos->findItems("Analise", Qt::MatchRecursive | Qt::MatchExactly).first());
    f->trvacessosDblClick(f->trvacessos->findItems("Sequencias", Qt::MatchRecursive | Qt::MatchExactly).first());
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    // Each changed right is written as name, code in parentheses, "= new value", joined by " ; ".
    QCOMPARE(umValor(ultima, {{"o", "ALTERACAO"}}), QString("Acesso Sequencias (K005) = S ; Acesso Analise (R003) = S"));

    // "Bloquear tudo" lists exactly the two rights it took away, with the name change beside them.
    abreLinha(*f, c);
    f->MenuItem2Click();
    QTest::keyClick(f->eusuario, Qt::Key_End);
    QTest::keyClicks(f->eusuario, "X");
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    // The name change comes first, then the two rights that "block all" took away; rights that
    // were already refused are not listed.
    QCOMPARE(umValor(ultima, {{"o", "ALTERACAO"}}),
             QString("USUARIO = DIREITOSX , DIREITOS ; Acesso Sequencias (K005) = N ; Acesso Analise (R003) = N"));

    // Saving again with nothing changed says so.
    abreLinha(*f, c);
    f->MenuItem2Click();
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    // Blocking rights that are already blocked changes nothing, and the audit row says so.
    QCOMPARE(umValor(ultima, {{"o", "ALTERACAO"}}), QString("Não teve alterações"));
}

void TstOperador::duploCliqueAlternaIconeEAcesso() {
    auto f = abre();
    const QString c = incluiUsuario(*f, "CLIQUE", "c");
    abreLinha(*f, c);
    QTreeWidgetItem* item = f->trvacessos->findItems("Sequencias", Qt::MatchRecursive | Qt::MatchExactly).first();
    QCOMPARE(item->data(0, TFOperador::RoleImagem).toInt(), 0);
    // The row must be scrolled into view and laid out before its rectangle can be used for real
    // mouse clicks on the viewport.
    f->trvacessos->scrollToItem(item);
    QApplication::processEvents();
    const QRect r = f->trvacessos->visualItemRect(item);
    QVERIFY(f->trvacessos->viewport()->rect().contains(r.center()));
    QTest::mouseClick(f->trvacessos->viewport(), Qt::LeftButton, {}, r.center());
    QCOMPARE(f->trvacessos->currentItem(), item);
    QTest::mouseDClick(f->trvacessos->viewport(), Qt::LeftButton, {}, r.center());
    // The item is looked up again after the double click because the tree may be rebuilt and the
    // old pointer may no longer be valid.
    item = f->trvacessos->findItems("Sequencias", Qt::MatchRecursive | Qt::MatchExactly).first();
    QCOMPARE(item->data(0, TFOperador::RoleImagem).toInt(), 1);
    QCOMPARE(f->acessos().acesso("K005"), QString("S"));
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    // Space does the same from the keyboard.
    f->trvacessos->setFocus();
    f->trvacessos->setCurrentItem(item);
    QTest::keyClick(f->trvacessos, Qt::Key_Space);
    QCOMPARE(item->data(0, TFOperador::RoleImagem).toInt(), 0);
    QCOMPARE(f->acessos().acesso("K005"), QString("N"));
    // A folder is no right.
    f->trvacessosDblClick(f->trvacessos->topLevelItem(0));
    QVERIFY(msg_.registros.isEmpty());
}

void TstOperador::guardasDoAdmin() {
    auto f = abre();
    abreLinha(*f, "1");
    QCOMPARE(f->eusuario->text(), QString("ADMIN"));
    // Typing into ADMIN's name is refused at once: the text stays "ADMIN" and the form does not go
    // into editing.
    QTest::keyClicks(f->eusuario, "X");
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Usuário ADMIN não pode ser alterado")});
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    QCOMPARE(f->eusuario->text(), QString("ADMIN"));
    msg_.limpa();
    f->MenuItem1Click();
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Usuário ADMIN não pode ser alterado")});
    msg_.limpa();
    QTest::keyClick(f->eusuario, Qt::Key_F6);
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Usuário ADMIN não pode ser excluído")});
    QCOMPARE(umValor("select ativo from usuario where codusuario = '1'"), QString("S"));
    // Besides the warnings, the database shows no effect: ADMIN is still active and has no rights
    // rows.
    QCOMPARE(umValor("select count(*) from usuario_acessos where codusuario = '1'"), QString("0"));
    // The service refuses too, whatever the screen does.
    ServicoUsuarios s(*dm_, sessao());
    const Registro admin = s.carrega("1");
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.apaga(admin));
    s.senhaDigitada = "x";
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, s.grava(admin, admin));
}

void TstOperador::nomesRecusados_data() {
    QTest::addColumn<QString>("nome");
    // The three names are refused in different ways. APAGADO matches a deleted user (ativo 'E').
    // "admin" matches ADMIN in another case. "Joâo" matches JOAO, which differs in accent and case
    // and belongs to company 2, while the session is company 1.
    QTest::newRow("apagado") << "APAGADO";
    QTest::newRow("admin minúsculo") << "admin";
    QTest::newRow("acento e caixa") << "Joâo";
}

void TstOperador::nomesRecusados() {
    QFETCH(QString, nome);
    // The rows are inserted only once, since the database is shared by every data row and test.
    if (umValor("select count(*) from usuario where usuario = 'APAGADO'") == "0") {
        base_->executa("insert into usuario (codempresa, codusuario, usuario, senha, ativo)"
                       " values ('1', '900', 'APAGADO', '', 'E')");
        base_->executa("insert into usuario (codempresa, codusuario, usuario, senha, ativo)"
                       " values ('2', '901', 'JOAO', '', 'S')");
    }
    auto f = abre();
    const int antes = umValor("select count(*) from usuario").toInt();
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    // The password first: once the name is refused, leaving it brings the user back to it.
    Digita(f->esenha, "s");
    Digita(f->eusuario, nome);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // leaving the name checks it
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Usuário já cadastro")});
    QCOMPARE(QApplication::focusWidget(), f->eusuario);
    msg_.limpa();
    // Saving repeats the same refusal, and no row is added.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(msg_.textosMostrados().last(), comUsuario("Usuário já cadastro"));
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QCOMPARE(umValor("select count(*) from usuario").toInt(), antes);
    // The deleted user stays out of the list.
    for (int i = 0; i < f->Tlista.count(); ++i)
        QVERIFY(db::textoDe(f->Tlista.valor(i, "USUARIO")) != "APAGADO");
}

void TstOperador::falhaNaGravacaoNaoDeixaNada() {
    // The trigger fails only when rights rows are inserted for a user named FALHA. By then the
    // user row has been inserted in the same save, so nothing may be left behind in any of the
    // three tables.
    base_->executa("create exception e_teste_falha 'falha forcada'");
    base_->executa("create trigger tg_teste_falha for usuario_acessos before insert as begin"
                   " if (exists(select 1 from usuario u where u.codusuario = new.codusuario"
                   " and u.codempresa = new.codempresa and u.usuario = 'FALHA')) then exception e_teste_falha; end");
    auto f = abre();
    const int usuarios = umValor("select count(*) from usuario").toInt();
    const int auditorias = umValor("select count(*) from auditoria").toInt();
    const int acessos = umValor("select count(*) from usuario_acessos").toInt();
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    QTest::keyClicks(f->eusuario, "FALHA");
    Digita(f->esenha, "zz");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().titulo, QString("Erro salvando dados"));
    QVERIFY(msg_.ultimo().texto.contains("falha forcada"));
    // The failed save leaves the form as it was, still including, with the name kept, so the same
    // F4 can be retried.
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QVERIFY(f->bgravar->isEnabled());
    QCOMPARE(f->eusuario->text(), QString("FALHA"));
    QCOMPARE(umValor("select count(*) from usuario").toInt(), usuarios);
    QCOMPARE(umValor("select count(*) from auditoria").toInt(), auditorias);
    QCOMPARE(umValor("select count(*) from usuario_acessos").toInt(), acessos);
    base_->executa("drop trigger tg_teste_falha");
    base_->executa("drop exception e_teste_falha");
    // Once the cause is gone the same save goes through.
    msg_.limpa();
    // With the trigger and exception dropped, the unchanged form saves and adds exactly one user.
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(umValor("select count(*) from usuario").toInt(), usuarios + 1);
}

void TstOperador::exclusaoMarcaE() {
    auto f = abre();
    const QString c = incluiUsuario(*f, "SAIDA", "s");
    abreLinha(*f, c);
    // F6 marks the user as deleted (ativo 'E') instead of removing the row, writes an EXCLUSAO
    // audit row, and returns to the search page without that user.
    QTest::keyClick(f->eusuario, Qt::Key_F6);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(umValor("select ativo from usuario where codusuario = :c", {{"c", c}}), QString("E"));
    QCOMPARE(umValor("select operacao from auditoria where tabela = 'USUARIO'"
                     " order by cast(codauditoria as bigint) desc rows 1"),
             QString("EXCLUSAO"));
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    for (int i = 0; i < f->Tlista.count(); ++i)
        QVERIFY(db::textoDe(f->Tlista.valor(i, "CODUSUARIO")) != c);
}

void TstOperador::modosDosBotoesPorTeclas() {
    auto f = abre();
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    QTest::keyClick(f->epesquisa, Qt::Key_F3);
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
    QCOMPARE(QApplication::focusWidget(), f->eusuario);
    // While including, only save and cancel are enabled; new, delete and exit are not.
    QVERIFY(f->bgravar->isEnabled() && f->bcancelar->isEnabled());
    QVERIFY(!f->bnovo->isEnabled() && !f->bexcluir->isEnabled() && !f->bsair->isEnabled());
    QTest::keyClick(f->eusuario, Qt::Key_F4); // blank name
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Usuario e um campo obrigatório")});
    msg_.limpa();
    QTest::keyClicks(f->eusuario, "SEMSENHA");
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    // A missing password is reported and focus moves to the password box.
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Senha e um campo obrigatório")});
    QCOMPARE(QApplication::focusWidget(), f->esenha);
    QTest::keyClick(f->esenha, Qt::Key_F5);
    // After F5 cancels, the buttons switch back to their browsing states.
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    QVERIFY(f->bnovo->isEnabled() && f->bsair->isEnabled() && !f->bgravar->isEnabled());
    QTest::keyClick(f->eusuario, Qt::Key_F7);
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    QCOMPARE(QApplication::focusWidget(), f->epesquisa);
}

namespace {
// Opens the popup of the page holding `w` as a right click on `w` would; the items' texts.
QStringList abrePopup(QWidget* w, QMenu* menu) {
    // The event is sent with local point (5,5) and its global position, as a right click would.
    // Each action's text comes back with " (off)" added when it is disabled.
    QContextMenuEvent e(QContextMenuEvent::Mouse, QPoint(5, 5), w->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(w, &e);
    QStringList textos;
    for (QAction* a : menu->actions())
        textos << a->text() + (a->isEnabled() ? "" : " (off)");
    return textos;
}

// Returns the first action whose text starts with inicio, or nullptr; the callers use the result
// without checking it.
QAction* item(QMenu* menu, const QString& inicio) {
    for (QAction* a : menu->actions())
        if (a->text().startsWith(inicio))
            return a;
    return nullptr;
}
} // namespace

void TstOperador::popupsDasPaginas() {
    auto f = abre();
    // A right click on the list (not handled there) opens the search page's popup.
    QCOMPARE(abrePopup(f->Grid->viewport(), f->Popup_pesq), (QStringList{"Incluir\tF3", "Alterar\tF4", "Sair\tF7"}));
    QTRY_VERIFY(f->Popup_pesq->isVisible());
    f->Popup_pesq->hide();
    item(f->Popup_pesq, "Incluir")->trigger();
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    // The record page's popup follows the buttons' modes; the tree keeps its own popup.
    QCOMPARE(abrePopup(f->tab_cadastro, f->popup_cad),
             (QStringList{"Incluir\tF3 (off)", "Gravar\tF4", "Cancelar\tF5", "Excluir\tF6 (off)", "Sair\tF7 (off)"}));
    f->popup_cad->hide();
    // A right click on the tree opens MenuTr, not the record page popup.
    abrePopup(f->trvacessos->viewport(), f->MenuTr);
    QTRY_VERIFY(f->MenuTr->isVisible());
    QVERIFY(!f->popup_cad->isVisible());
    f->MenuTr->hide();
    // trigger() does nothing on a disabled action, so exit has no effect while including.
    item(f->popup_cad, "Sair")->trigger(); // off while including: nothing happens
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    item(f->popup_cad, "Cancelar")->trigger();
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    // After cancelling, the popup flips to the browsing states, and exit then goes back to the
    // search page.
    QCOMPARE(abrePopup(f->tab_cadastro, f->popup_cad),
             (QStringList{"Incluir\tF3", "Gravar\tF4 (off)", "Cancelar\tF5 (off)", "Excluir\tF6", "Sair\tF7"}));
    f->popup_cad->hide();
    item(f->popup_cad, "Sair")->trigger();
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
}

void TstOperador::pesquisaDeUsuarios() {
    if (umValor("select count(*) from usuario where codusuario = '50'") == "0") {
        // BETO is inactive and BETINA active, both in company 1; BETO2 is in company 2. This is
        // why the "bet" search returns two rows.
        base_->executa("insert into usuario (codempresa, codusuario, usuario, senha, ativo) values ('1', '50', 'BETO', '', 'N')");
        base_->executa("insert into usuario (codempresa, codusuario, usuario, senha, ativo) values ('1', '51', 'BETINA', '', 'S')");
        base_->executa("insert into usuario (codempresa, codusuario, usuario, senha, ativo) values ('2', '52', 'BETO2', '', 'S')");
    }
    TFPesqOperador f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QVERIFY(f.rbDescricao->isChecked());
    f.epesquisa->setFocus();
    QTest::keyClicks(f.epesquisa, "bet");
    QTest::keyClick(f.epesquisa, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.ListView1);
    QCOMPARE(f.ListView1->topLevelItemCount(), 2); // company 1 only
    // BETINA comes first; the second row, BETO, shows "Não" for active and company "1".
    QCOMPARE(f.ListView1->topLevelItem(0)->text(2), QString("BETINA"));
    QCOMPARE(f.ListView1->topLevelItem(1)->text(3), QString("Não"));
    QCOMPARE(f.ListView1->topLevelItem(1)->text(4), QString("1"));
    QTest::keyClick(f.ListView1, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), f.epesquisa);
    // F2 switches to search by code and focuses that radio button; Return moves focus to the box.
    QTest::keyClick(f.epesquisa, Qt::Key_F2);
    QVERIFY(f.rbCodigo->isChecked());
    QCOMPARE(QApplication::focusWidget(), f.rbCodigo);
    QTest::keyClick(f.rbCodigo, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f.epesquisa);
    QTest::keyClicks(QApplication::focusWidget(), "50");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(f.ListView1->topLevelItemCount(), 1);
    // F3 on the list returns to the box, F4 on the box returns to the list, and F1 on the list
    // switches back to search by description.
    QTest::keyClick(f.ListView1, Qt::Key_F3);
    QCOMPARE(QApplication::focusWidget(), f.epesquisa);
    QTest::keyClick(f.epesquisa, Qt::Key_F4);
    QCOMPARE(QApplication::focusWidget(), f.ListView1);
    QTest::keyClick(f.ListView1, Qt::Key_F1);
    QVERIFY(f.rbDescricao->isChecked());
    sessao().DialogoConfirmado = false;
    f.ListView1->setFocus();
    // Return on the list confirms the choice: the chosen code and company go into the session, and
    // the window hides.
    QTest::keyClick(f.ListView1, Qt::Key_Return);
    QVERIFY(sessao().DialogoConfirmado);
    QCOMPARE(sessao().PesqCodUsuario, QString("50"));
    QCOMPARE(sessao().PesqCodEmpresa, QString("1"));
    QVERIFY(!f.isVisible());

    // The long-lived window of the program.
    QVERIFY(!FPesqOperador());
    TFPesqOperador* w = CriaFPesqOperador();
    QCOMPARE(FPesqOperador(), w);
    QCOMPARE(CriaFPesqOperador(), w);
    LiberaFPesqOperador();
    QVERIFY(!FPesqOperador());
}

void TstOperador::pesquisaEscapaCuringas() {
    // The typed text is bound as a parameter, never placed in the SQL. In parameter 1, % and _ are
    // escaped with a backslash and a % is appended, so "a%_b' or 1=1" becomes "a\%\_b' or 1=1%".
    const ConsultaOperadores c = SqlPesquisaOperadores("a%_b' or 1=1", false, "1");
    QVERIFY(!c.sql.contains("or 1=1"));
    QCOMPARE(db::textoDe(c.parametros.at(1).second), QString("a\\%\\_b' or 1=1%"));
    TFPesqOperador f;
    Digita(f.epesquisa, "%");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // "%" is searched as a plain character and matches no name; an empty search lists at least one
    // user.
    QCOMPARE(f.ListView1->topLevelItemCount(), 0); // "%" is a plain character
    Digita(f.epesquisa, "");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.ListView1->topLevelItemCount() >= 1);
}

void TstOperador::trocaSenha_data() {
    QTest::addColumn<QString>("armazenada"); // "hash:<text>" stores a hash of <text>
    QTest::addColumn<QString>("atual");
    QTest::addColumn<QString>("nova1");
    QTest::addColumn<QString>("nova2");
    QTest::addColumn<QString>("mensagem");
    QTest::addColumn<bool>("grava");
    // Each row tries a current password, the new password twice, a message, and whether a change
    // is stored. An empty stored password never accepts any current password. The Embaralha row
    // stores a value in another format, which is accepted and replaced by a hash.
    QTest::newRow("atual vazia com senha gravada") << "hash:velha" << "" << "n" << "n" << "Senha Inválida" << false;
    QTest::newRow("senha gravada vazia") << "" << "" << "n" << "n" << "Senha Inválida" << false;
    QTest::newRow("atual errada") << "hash:velha" << "outra" << "n" << "n" << "Senha Inválida" << false;
    QTest::newRow("não conferem") << "hash:velha" << "velha" << "n1" << "n2" << "Senhas não conferem !" << false;
    QTest::newRow("nova vazia") << "hash:velha" << "velha" << "" << "" << "Senha e um campo obrigatório" << false;
    QTest::newRow("antiga embaralhada aceita") << Embaralha("velha", "AURUM") << "velha" << "n" << "n" << "" << true;
    QTest::newRow("sucesso") << "hash:velha" << "velha" << "nova" << "nova" << "" << true;
}

void TstOperador::trocaSenha() {
    QFETCH(QString, armazenada);
    QFETCH(QString, atual);
    QFETCH(QString, nova1);
    QFETCH(QString, nova2);
    QFETCH(QString, mensagem);
    QFETCH(bool, grava);
    // A "hash:" prefix is turned into HashSenha of the text after it; any other value is stored as
    // given.
    if (armazenada.startsWith("hash:"))
        armazenada = HashSenha(armazenada.mid(5), 1000);
    // User 77 is rebuilt for each data row. The value is bound as a parameter, so an empty or
    // scrambled value goes in exactly as given.
    base_->executa("delete from usuario where codusuario = '77'");
    {
        db::Transaction t(base_->conexao());
        db::Query q(t, "insert into usuario (codempresa, codusuario, usuario, senha, ativo) values ('1', '77', 'TROCA', :s, 'S')");
        q.bind("s", armazenada);
        q.execute();
        t.commit();
    }
    sessao().CodUsuario = "77";
    sessao().NomeUsuario = "TROCA";
    // The queued yes answers the confirmation asked before saving a new password.
    msg_.respostas.enqueue(true);
    Tftrocasenha f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(f.Label4->text(), QString("TROCA"));
    QCOMPARE(QApplication::focusWidget(), f.esenhaatual);
    QTest::keyClicks(f.esenhaatual, atual);
    QTest::keyClick(f.esenhaatual, Qt::Key_Return);
    // If the current password was refused, typing the new one twice and pressing Enter must store
    // nothing and keep the window open.
    if (!f.senhaConferida()) {
        QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario(mensagem)});
        // Typing the new password twice without the current one confirmed stores nothing.
        Digita(f.enovasenha1, nova1);
        Digita(f.enovasenha2, nova1);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QVERIFY(f.isVisible());
    } else {
        // When the current password is accepted, each Enter moves focus on to the next box.
        QCOMPARE(QApplication::focusWidget(), f.enovasenha1);
        QTest::keyClicks(f.enovasenha1, nova1);
        QTest::keyClick(f.enovasenha1, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.enovasenha2);
        QTest::keyClicks(f.enovasenha2, nova2);
        QTest::keyClick(f.enovasenha2, Qt::Key_Return);
        if (grava) {
            QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario("Confirma alteração de senha")});
            QVERIFY(!f.isVisible());
        } else {
            QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario(mensagem)});
            QVERIFY(f.isVisible());
        }
    }
    const QString depois = umValor("select senha from usuario where codusuario = '77'");
    if (grava) {
        QVERIFY(EhHashSenha(depois));
        QVERIFY(VerificaHashSenha(nova1, depois));
        QCOMPARE(umValor("select operacao from auditoria where tabela = 'USUARIO'"
                         " order by cast(codauditoria as bigint) desc rows 1"),
                 QString("ALTERACAO"));
    } else {
        // When nothing is stored, the row keeps exactly the value it started with, hash or not.
        QCOMPARE(depois, armazenada);
    }
}

// "Senhas não conferem !": the new password's box comes back with its text selected, and so does
// the confirmation when Enter reaches it: the two passwords typed again replace the old ones.
void TstOperador::trocaSenhaRedigitada() {
    base_->executa("delete from usuario where codusuario = '78'");
    base_->executa(QString("insert into usuario (codempresa, codusuario, usuario, senha, ativo) "
                           "values ('1', '78', 'REDIGITA', '%1', 'S')").arg(HashSenha("velha", 1000)));
    sessao().CodUsuario = "78";
    sessao().NomeUsuario = "REDIGITA";
    msg_.limpa();
    Tftrocasenha f;
    f.show();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    QCOMPARE(QApplication::focusWidget(), f.esenhaatual);
    // Enter after each box: the current password, then two new ones that differ, which brings the
    // mismatch message.
    for (const char* t : {"velha", "nova2", "nova1"}) {
        QTest::keyClicks(QApplication::focusWidget(), t);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QCOMPARE(msg_.textosMostrados(), QStringList{TextoComUsuario("Senhas não conferem !")});
    // Focus returns to the first new password box with its text selected, so the next typing
    // replaces the text.
    QCOMPARE(QApplication::focusWidget(), f.enovasenha1);
    QCOMPARE(f.enovasenha1->selectedText(), QString("nova2"));
    // No yes answer was queued earlier, because a mismatch never asks for confirmation.
    msg_.respostas.enqueue(true);
    for (const char* t : {"nova1", "nova1"}) {
        QTest::keyClicks(QApplication::focusWidget(), t);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    QVERIFY(!f.isVisible());
    QVERIFY(VerificaHashSenha("nova1", umValor("select senha from usuario where codusuario = '78'")));
}

// A user edited here while another workstation changed the password: the save is refused, the new
// password stands (this screen never puts the hash it read back), and the row is shown as it is now.
void TstOperador::alteracaoEmOutraEstacaoRecusada() {
    auto f = abre();
    const QString codigo = incluiUsuario(*f, "MARTA", "abc123");
    abreLinha(*f, codigo);
    // The password is changed directly in the database, as another workstation would, while the
    // user is open here.
    base_->executa("update usuario set senha = 'NOVA SENHA DE OUTRA ESTACAO' where codusuario = '" + codigo + "'");
    const int auditorias = umValor("select count(*) from auditoria").toInt();
    QTest::keyClick(f->eusuario, Qt::Key_End);
    QTest::keyClicks(f->eusuario, "X");
    msg_.limpa();
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QCOMPARE(msg_.textosMostrados(),
             QStringList{TextoComUsuario(RegistroAlteradoEmOutraEstacao(codigo).message())});
    QCOMPARE(umValor("select usuario || '|' || senha from usuario where codusuario = :c", {{"c", codigo}}),
             QString("MARTA|NOVA SENHA DE OUTRA ESTACAO"));
    QCOMPARE(umValor("select count(*) from auditoria").toInt(), auditorias);
    // After the refusal the form reloads the row, so it shows the name as stored and is back to
    // browsing.
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    QCOMPARE(f->eusuario->text(), QString("MARTA"));
    // Read again, the edit saves and keeps the other workstation's password.
    QTest::keyClick(f->eusuario, Qt::Key_End);
    QTest::keyClicks(f->eusuario, "X");
    msg_.limpa();
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    // The second save starts from the reloaded row; it changes the name and leaves the password in
    // place.
    QCOMPARE(umValor("select usuario || '|' || senha from usuario where codusuario = :c", {{"c", codigo}}),
             QString("MARTAX|NOVA SENHA DE OUTRA ESTACAO"));
}

// Rights changed at another workstation while this screen had the user open: saving here writes
// only the rights changed here, so the others' grant and revocation stand.
void TstOperador::direitosDeOutraEstacaoMantidos() {
    auto f = abre();
    const QString c = incluiUsuario(*f, "RITA", "r");
    abreLinha(*f, c);
    // K005 is granted and saved first, so the change made by the other workstation below is a
    // revocation.
    f->trvacessosDblClick(f->trvacessos->findItems("Sequencias", Qt::MatchRecursive | Qt::MatchExactly).first());
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));

    abreLinha(*f, c);
    // This stands in for another workstation: it grants R003 and revokes K005 while the form still
    // holds the old values.
    base_->executa("update usuario_acessos set acesso = case menu when 'R003' then 'S' when 'K005' then 'N' end"
                   " where codusuario = '" + c + "' and menu in ('R003', 'K005')");
    // Two double clicks leave Analise as it was loaded, so the form has no change of its own to
    // write for R003.
    f->trvacessosDblClick(f->trvacessos->findItems("Analise", Qt::MatchRecursive | Qt::MatchExactly).first());
    f->trvacessosDblClick(f->trvacessos->findItems("Analise", Qt::MatchRecursive | Qt::MatchExactly).first());
    QTreeWidgetItem* outro = nullptr; // a third right, granted here
    // Takes the first leaf that is neither R003 nor K005, as a right changed only here.
    for (QTreeWidgetItem* i : folhasArvore(f->trvacessos))
        if (const QString m = i->data(0, TFOperador::RoleMenu).toString(); !outro && m != "R003" && m != "K005")
            outro = i;
    QVERIFY(outro);
    const QString menu = outro->data(0, TFOperador::RoleMenu).toString();
    f->trvacessosDblClick(outro); // the tree is drawn again
    QTest::keyClick(f->eusuario, Qt::Key_F4);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QStringList liberados;
    for (const Registro& r : linhas("select menu from usuario_acessos where codusuario = :c and acesso = 'S'"
                                    " order by menu", {{"c", c}}))
        liberados << r.texto("MENU").trimmed();
    // Only R003 (granted elsewhere) and the right granted here end up as S; K005's revocation
    // elsewhere stands. The list is sorted to match the query's order by menu.
    QStringList esperados{menu, "R003"};
    esperados.sort();
    QCOMPARE(liberados, esperados);
    // The audit row ends with the right granted here, written as "(code) = S".
    QVERIFY(umValor("select conteudo from auditoria where tabela = 'USUARIO' and operacao = 'ALTERACAO'"
                    " order by cast(codauditoria as bigint) desc rows 1")
                .endsWith("(" + menu + ") = S"));
}

QTEST_MAIN(TstOperador)
#include "tst_operador.moc"
