// Restricted accounts on a real database: the screen's lists, the accounts the lookup offers, each
// change committed at once, and the prefix search of the users.

#include "core/buscapessoa.h"
#include "core/memdataset.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/ui/padraolookup.h"
#include "shell/contasrestritas.h"
#include "shell/uContasrestritas.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QAction>
#include <QLineEdit>
#include <QTest>

namespace {

// Company 1 has three users, with ativo 'S', 'N' and 'E', and company 2 has one user. Company 1's
// people include an empty nome and razao (12) and a null nome with a non-numeric code (X1), and
// company 2 has one person (20). The expectations below depend on these rows: only JOSE and MARIA
// are listed, and only accounts 10 and 11 are offered.
const char* const Fixture[] = {
    "insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '1', 'MARIA', 'S')",
    "insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '2', 'JOSE', 'N')",
    "insert into usuario (codempresa, codusuario, usuario, ativo) values ('1', '3', 'APAGADO', 'E')",
    "insert into usuario (codempresa, codusuario, usuario, ativo) values ('2', '4', 'OUTRA EMPRESA', 'S')",
    "insert into pessoas (codempresa, codpessoa, nome, razao) values ('1', '10', 'CLIENTE DEZ', null)",
    "insert into pessoas (codempresa, codpessoa, nome, razao) values ('1', '11', 'ONZE', 'ONZE LTDA')",
    "insert into pessoas (codempresa, codpessoa, nome, razao) values ('1', '12', '', '')",
    "insert into pessoas (codempresa, codpessoa, nome, razao) values ('1', 'X1', null, null)",
    "insert into pessoas (codempresa, codpessoa, nome, razao) values ('2', '20', 'DE FORA', null)",
};

// Collects one column of the dataset as trimmed text in row order, so comparisons with plain
// string lists do not depend on trailing blanks in the stored values.
QStringList coluna(const MemDataSet& ds, const QString& campo) {
    QStringList l;
    for (int i = 0; i < ds.count(); ++i)
        l << db::textoDe(ds.valor(i, campo)).trimmed();
    return l;
}

} // namespace

class TstContasRestritas : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void usuariosListados();
    void contasOferecidas();
    void restricaoVistaPorOutraConexao();
    void usuariosIndependentes();
    void telaIncluiEExclui();
    void excluirListaVaziaNadaFaz();
    void buscaUsuarioPorPrefixo();

private:
    QStringList oferecidas(const QString& usuario, const QString& texto = "*");

    // Recreated in init and dropped in cleanup, so each slot starts from the Fixture rows alone.
    std::unique_ptr<TestDatabase> db_;
    ScriptedMensagens msgs_;
    // Holds msgs_ installed for the length of one slot; cleanup releases it before the database.
    std::unique_ptr<MensagensInstaladas> instaladas_;
};

void TstContasRestritas::init() {
    db_ = std::make_unique<TestDatabase>();
    for (const char* s : Fixture)
        db_->executa(QString::fromUtf8(s));
    // The screens built below receive only a connection, and they are expected to list company 1's
    // users and people.
    sessao().CodEmpresa = "1";
    msgs_.limpa();
    // Installed after msgs_ is cleared, so msgs_.registros holds only what the current slot shows.
    instaladas_ = std::make_unique<MensagensInstaladas>(msgs_);
}

void TstContasRestritas::cleanup() {
    instaladas_.reset();
    db_.reset();
}

// Builds the account lookup the same way the screen's lookup frame does. MontaSQLContas fills
// b.SQLCustom and p for the given user, then FiltraPorCampo applies texto to the code or
// description field. Both parameter sets are bound to the one query, which is ordered by code so
// the returned CODPESSOA list can be compared directly. With the default "*", the first check in
// contasOferecidas expects every eligible account.
QStringList TstContasRestritas::oferecidas(const QString& usuario, const QString& texto) {
    // What the lookup frame runs for the screen.
    ServicoContasRestritas s(db_->conexao(), "1");
    Tdmbuscaregistro b;
    b.CampoCodigo = "codpessoa";
    b.AdicionaCampoBusca("codpessoa", "Código", TipoCampo::Inteiro);
    b.AdicionaCampoBusca("conta", "Descrição", TipoCampo::Texto);
    ParametrosSQL p;
    s.MontaSQLContas(b.SQLCustom, p, usuario);
    const ConsultaBusca c = b.FiltraPorCampo(texto);
    db::Transaction t(db_->conexao());
    db::Query q(t, c.sql + " order by codpessoa");
    ligaParametros(q, p);
    ligaParametros(q, c.parametros);
    q.execute();
    QStringList l;
    while (q.next())
        l << q.asString("CODPESSOA");
    return l;
}

void TstContasRestritas::usuariosListados() {
    MemDataSet ds;
    // A temporary service is enough because CarregaUsuarios fills the dataset passed to it.
    ServicoContasRestritas(db_->conexao(), "1").CarregaUsuarios(ds);
    QCOMPARE(coluna(ds, "USUARIO"), (QStringList{"JOSE", "MARIA"})); // inactive listed, deleted not
    QCOMPARE(ds.campoCount(), 2);                                    // code and name only
}

// The filter matches "ONZE" on the description and "11" on the code. "20" finds nothing because
// that person belongs to company 2. Restrictions are per user: after account 10 is restricted for
// user 1, only 11 is still offered to user 1, but user 2 is still offered both.
void TstContasRestritas::contasOferecidas() {
    // Empty names and another company's accounts are never offered.
    QCOMPARE(oferecidas("1"), (QStringList{"10", "11"}));
    QCOMPARE(oferecidas("1", "ONZE"), QStringList{"11"});
    QCOMPARE(oferecidas("1", "11"), QStringList{"11"});
    QCOMPARE(oferecidas("1", "20"), QStringList{});
    // The first argument is the account (codpessoa) and the second is the user, as the checks that
    // follow show.
    ServicoContasRestritas(db_->conexao(), "1").Inclui("10", "1");
    QCOMPARE(oferecidas("1"), QStringList{"11"});
    QCOMPARE(oferecidas("2"), (QStringList{"10", "11"}));
}

// A second connection checks what is committed. A transaction on the service's own connection is
// left pending with an update while Inclui runs, then rolled back. The restriction is still seen
// from the other connection afterwards, so Inclui commits on its own.
void TstContasRestritas::restricaoVistaPorOutraConexao() {
    db::Connection outra;
    outra.open(db_->params());
    db::Transaction t(outra);
    QVERIFY(!PessoaBloqueadaUsuario(t, "1", "1", "10"));
    t.commit();

    // Work pending on another transaction of the same connection is neither committed nor needed.
    db::Transaction pendente(db_->conexao());
    db::Query(pendente, "update pessoas set nome = 'MUDOU' where codpessoa = '11'").execute();
    ServicoContasRestritas(db_->conexao(), "1").Inclui("10", "1");
    // The rollback comes after Inclui, so the check below passes only if Inclui did not depend on
    // this transaction being committed.
    pendente.rollback();

    QVERIFY(PessoaBloqueadaUsuario(t, "1", "1", "10"));
    QVERIFY(!PessoaBloqueadaUsuario(t, "1", "2", "10"));
    t.commit();
}

// The same account is restricted for two users. Deleting user 1's row by its CODPESSOABLOQUSUARIO
// key leaves user 2's row in place. CONTA shows the nome CLIENTE DEZ for account 10, whose razao
// is null.
void TstContasRestritas::usuariosIndependentes() {
    ServicoContasRestritas s(db_->conexao(), "1");
    s.Inclui("10", "1");
    s.Inclui("10", "2");
    MemDataSet maria, jose;
    s.CarregaContasUsuario(maria, "1");
    QCOMPARE(coluna(maria, "CONTA"), QStringList{"CLIENTE DEZ"});
    QVERIFY(s.Exclui(db::textoDe(maria.valor(0, "CODPESSOABLOQUSUARIO"))));
    // The same dataset is reloaded and is expected to come back empty after the deletion.
    s.CarregaContasUsuario(maria, "1");
    s.CarregaContasUsuario(jose, "2");
    QVERIFY(maria.vazio());
    QCOMPARE(coluna(jose, "CODPESSOA"), QStringList{"10"});
}

void TstContasRestritas::telaIncluiEExclui() {
    TFContasrestritas f(db_->conexao());
    f.show();
    QCOMPARE(f.windowTitle(), QString("Contas Restritas"));
    // JOSE sorts before MARIA, and the user with ativo 'E' is not listed, so code 2 is chosen
    // first.
    QCOMPARE(f.UsuarioEscolhido(), QString("2")); // JOSE, first in name order
    QVERIFY(f.qrContas->vazio());

    // A search that finds a single account adds it for the chosen user at once. CONTA then shows
    // the razao ONZE LTDA, whereas account 10, which has no razao, showed its nome.
    f.frmpadraolookup1->Pesquisa("ONZE");
    QCOMPARE(coluna(*f.qrContas, "CONTA"), QStringList{"ONZE LTDA"});
    QCOMPARE(f.frmpadraolookup1->edtDescricao->text(), QString()); // ready for the next account
    QCOMPARE(f.frmpadraolookup1->Codigo, QString());

    // Nothing found: nothing added.
    f.frmpadraolookup1->Pesquisa("NINGUEM");
    QCOMPARE(f.qrContas->count(), 1);

    // MenuItem1 deletes the grid's current row. No message is recorded, so the deletion asks for
    // no confirmation.
    f.RxDBGrid2->defineLinhaAtual(0);
    f.MenuItem1->trigger();
    QVERIFY(f.qrContas->vazio());
    QVERIFY(msgs_.registros.isEmpty());

    // The change was committed: another connection sees the list empty again.
    db::Connection outra;
    outra.open(db_->params());
    db::Transaction t(outra);
    QVERIFY(!PessoaBloqueadaUsuario(t, "1", "2", "11"));
}

// MenuItem1Click is called directly with no rows, and the list stays empty with no message.
void TstContasRestritas::excluirListaVaziaNadaFaz() {
    TFContasrestritas f(db_->conexao());
    f.show();
    QVERIFY(f.qrContas->vazio());
    f.MenuItem1Click();
    QVERIFY(f.qrContas->vazio());
    QVERIFY(msgs_.registros.isEmpty());
}

// Account 10 is restricted for MARIA before the screen opens. Typing the lowercase prefix "ma"
// picks MARIA (code 1), and her accounts are reloaded, so account 10 is shown.
void TstContasRestritas::buscaUsuarioPorPrefixo() {
    ServicoContasRestritas(db_->conexao(), "1").Inclui("10", "1");
    TFContasrestritas f(db_->conexao());
    f.show();
    QCOMPARE(f.UsuarioEscolhido(), QString("2"));
    Digita(f.edtFiltro, "ma");
    QCOMPARE(f.UsuarioEscolhido(), QString("1"));
    QCOMPARE(coluna(*f.qrContas, "CODPESSOA"), QStringList{"10"});
    Digita(f.edtFiltro, "ZZ"); // no match: stays
    QCOMPARE(f.UsuarioEscolhido(), QString("1"));
}

QTEST_MAIN(TstContasRestritas)
#include "tst_contasrestritas.moc"
