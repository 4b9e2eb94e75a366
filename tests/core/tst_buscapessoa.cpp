// Account-holder lookup: kind filters, the gold-remittance client list, inactive holders and other
// companies, the linked account in both directions, and the accounts barred per user.

#include "core/buscapessoa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "support/testdatabase.h"

#include <QTest>

namespace {

// Exercises the account-holder lookup against a test database seeded once with thirteen holder
// rows. CodigosContaLista turns a typed list of codes into digit-only codes, which BuscaPessoa
// takes along with a company, a code and a one-letter kind filter to fill a TRetPessoa.
// Data-driven slots check which filter letters accept which kinds, that a miss clears the record,
// and how the linked account is chosen, directly or by reverse search. Other slots check the TDM
// overloads that read company, remittance list and user from sessao(), the per-user bar table, and
// a LIMITE column of floating type. The seed is committed in initTestCase, so later rollbacks drop
// only each test's own inserts.
struct Holder {
    const char* empresa;
    const char* codigo;
    const char* tipo;
    const char* nome;
    const char* status;
    const char* tipo2;
    const char* fornecedor; // nullptr: none
};

// 1 client linked to supplier 3; 2 client named by gold account 4 (reverse link); 5 inactive
// client; 6 bank; 7 client of company 2; 8 gold account H linked to a code that does not exist;
// 9 employee; 10 expense account (kind D), named by 100, 12 and 11 (stored in that order).
const Holder Holders[] = {
    {"1", "1", "C", "CLIENTE UM", "2", "2", "3"},
    {"1", "2", "C", "CLIENTE REMESSA", "2", "2", nullptr},
    {"1", "3", "O", "FORNECEDOR OURO", "2", "1", nullptr},
    {"1", "4", "G", "CONTA OURO", "2", "1", "2"},
    {"1", "5", "C", "CLIENTE INATIVO", "1", "2", nullptr},
    {"1", "6", "B", "BANCO", "2", "2", nullptr},
    {"2", "7", "C", "OUTRA EMPRESA", "2", "2", nullptr},
    {"1", "8", "H", "OURO H", "2", "1", "99"},
    {"1", "9", "F", "FUNCIONARIO", "2", "2", nullptr},
    {"1", "10", "D", "DESPESA", "2", "2", nullptr},
    {"1", "100", "C", "CLIENTE CEM", "2", "2", "10"},
    {"1", "12", "C", "CLIENTE DOZE", "2", "2", "10"},
    {"1", "11", "C", "CLIENTE ONZE", "2", "2", "10"},
};

// Inserts each Holders row through named parameters; a null fornecedor is bound as an empty
// db::Value so the column stays null. Only holder 1 gets bloqueialimite 2, limite 1500.50 and
// fechamento_contabil S; every other row gets 1, 0 and N, which registroCompleto reads back
// through holders 1 and 4.
void criaHolders(TDM& dm) {
    for (const Holder& h : Holders) {
        dm.ExecutaSQL(
            "insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, fornecedor_codpessoa,"
            " bloqueialimite, limite, fechamento_contabil)"
            " values (:e, :c, :t, :n, :s, :t2, :f, :bl, :l, :fc)",
            {{"e", QString(h.empresa)},
             {"c", QString(h.codigo)},
             {"t", QString(h.tipo)},
             {"n", QString(h.nome)},
             {"s", QString(h.status)},
             {"t2", QString(h.tipo2)},
             {"f", h.fornecedor ? db::Value(QString(h.fornecedor)) : db::Value{}},
             {"bl", QString(QLatin1String(h.codigo) == "1" ? "2" : "1")},
             {"l", Decimal::fromString(QLatin1String(h.codigo) == "1" ? u"1500.50" : u"0")},
             {"fc", QString(QLatin1String(h.codigo) == "1" ? "S" : "N")}});
    }
    // Committing lets the seeded holders outlast the rollbacks in pessoaBloqueada and
    // limiteDeBaseAtualizada, which would otherwise undo them mid-run.
    dm.trans().commit();
}

} // namespace

// QTest runs each private slot in declaration order between initTestCase and cleanupTestCase; each
// _data slot feeds its namesake one row at a time.
class TstBuscaPessoa : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void codigosContaLista_data();
    void codigosContaLista();
    void filtros_data();
    void filtros();
    void registroCompleto();
    void contaVinculada_data();
    void contaVinculada();
    void codigoEmBrancoNaoConsulta();
    void sessaoDoModulo();
    void pessoaBloqueada();
    void limiteDeBaseAtualizada();

private:
    // Temporary database queried by every slot except limiteDeBaseAtualizada; created in
    // initTestCase and deleted in cleanupTestCase.
    TestDatabase* base_ = nullptr;
    // Data module connected to base_; its trans() is the transaction the slots pass to
    // BuscaPessoa.
    TDM* dm_ = nullptr;
};

void TstBuscaPessoa::initTestCase() {
    base_ = new TestDatabase;
    dm_ = new TDM;
    // The connections must be open before criaHolders runs its inserts.
    dm_->AbreConexoes(base_->params());
    criaHolders(*dm_);
}

void TstBuscaPessoa::cleanupTestCase() {
    // Deleted in reverse order of creation, the data module first, since its connections were
    // opened with base_'s parameters.
    delete dm_;
    delete base_;
    // Clears session fields set by sessaoDoModulo and pessoaBloqueada, in case one of them failed
    // before its own limpa.
    sessao().limpa();
}

// Each row gives a typed list and the codes CodigosContaLista keeps. Entries are split on commas,
// lose surrounding blanks and single or double quotes, and survive only as 1 to 12 digits, each
// kept once in input order. In "'2'',3" the extra quote leaves a non-digit in the first entry, so
// only 3 is kept; "1234567890123" has 13 digits and is dropped, while the 12-digit row passes.
void TstBuscaPessoa::codigosContaLista_data() {
    QTest::addColumn<QString>("lista");
    QTest::addColumn<QStringList>("esperado");
    QTest::newRow("vazia") << "" << QStringList{};
    QTest::newRow("aspas simples") << "'2','25'" << QStringList{"2", "25"};
    QTest::newRow("sem aspas, com brancos") << " 2 , 25 ,,  " << QStringList{"2", "25"};
    QTest::newRow("repetidos uma vez") << "'2', 2" << QStringList{"2"};
    QTest::newRow("texto de comando nao e codigo") << "'2') or (1=1" << QStringList{};
    QTest::newRow("aspa dentro do codigo") << "'2'',3" << QStringList{"3"};
    QTest::newRow("longo demais") << "1234567890123,12" << QStringList{"12"};
    QTest::newRow("so digitos") << "'A1', \"7\", 8-9, ' 12 '" << QStringList{"7", "12"};
    QTest::newRow("doze digitos") << "'123456789012'" << QStringList{"123456789012"};
    QTest::newRow("lista guardada") << "'1500',150x,1501" << QStringList{"1500", "1501"};
}

// The whole list is compared, so order and duplicates count.
void TstBuscaPessoa::codigosContaLista() {
    QFETCH(QString, lista);
    QFETCH(QStringList, esperado);
    QCOMPARE(CodigosContaLista(lista), esperado);
}

// Rows pair a holder code with a filter letter and a remittance list for company 1; encontra says
// whether the holder must come back. From the rows: T takes any active holder of the company. L
// takes client, bank, employee and expense holders but not kinds O or G. O and U take kind O
// always and a client only when its code is listed, and U also takes kinds G and H. B takes banks
// only and C clients only.
void TstBuscaPessoa::filtros_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("filtro");
    QTest::addColumn<QString>("remessa");
    QTest::addColumn<bool>("encontra");

    QTest::newRow("T cliente") << "1"
                               << "T"
                               << "" << true;
    QTest::newRow("T banco") << "6"
                             << "T"
                             << "" << true;
    QTest::newRow("T inativo") << "5"
                               << "T"
                               << "" << false;
    QTest::newRow("T outra empresa") << "7"
                                     << "T"
                                     << "" << false;
    QTest::newRow("T inexistente") << "77"
                                   << "T"
                                   << "" << false;

    QTest::newRow("L cliente") << "1"
                               << "L"
                               << "" << true;
    QTest::newRow("L banco") << "6"
                             << "L"
                             << "" << true;
    QTest::newRow("L funcionario") << "9"
                                   << "L"
                                   << "" << true;
    QTest::newRow("L despesa") << "10"
                               << "L"
                               << "" << true;
    QTest::newRow("L fornecedor ouro") << "3"
                                       << "L"
                                       << "" << false;
    QTest::newRow("L conta ouro") << "4"
                                  << "L"
                                  << "" << false;

    QTest::newRow("O fornecedor") << "3"
                                  << "O"
                                  << "" << true;
    QTest::newRow("O cliente sem lista") << "2"
                                         << "O"
                                         << "" << false;
    QTest::newRow("O cliente da lista") << "2"
                                        << "O"
                                        << "'2','9'" << true;
    QTest::newRow("O cliente fora da lista") << "1"
                                             << "O"
                                             << "'2','9'" << false;
    // Holder 9 is listed but is an employee, so the list admits clients only.
    QTest::newRow("O lista aceita so clientes") << "9"
                                                << "O"
                                                << "'2','9'" << false;
    QTest::newRow("O fornecedor com lista") << "3"
                                            << "O"
                                            << "'2'" << true;
    QTest::newRow("O conta ouro G") << "4"
                                    << "O"
                                    << "'2'" << false;
    // Listed but inactive: the status rule still applies.
    QTest::newRow("O inativo da lista") << "5"
                                        << "O"
                                        << "'5'" << false;

    QTest::newRow("U conta G") << "4"
                               << "U"
                               << "" << true;
    QTest::newRow("U conta H") << "8"
                               << "U"
                               << "" << true;
    QTest::newRow("U fornecedor O") << "3"
                                    << "U"
                                    << "" << true;
    QTest::newRow("U cliente sem lista") << "2"
                                         << "U"
                                         << "" << false;
    QTest::newRow("U cliente da lista") << "2"
                                        << "U"
                                        << "2" << true;
    // Bank 6 is listed yet refused, so the list widens the filter to clients only.
    QTest::newRow("U banco com lista") << "6"
                                       << "U"
                                       << "2,6" << false;

    QTest::newRow("B banco") << "6"
                             << "B"
                             << "" << true;
    QTest::newRow("B cliente") << "1"
                               << "B"
                               << "" << false;
    QTest::newRow("C cliente") << "1"
                               << "C"
                               << "" << true;
    QTest::newRow("C outra empresa") << "7"
                                     << "C"
                                     << "" << false;
    // A quote as the filter letter matches no kind and returns nothing.
    QTest::newRow("letra com aspa") << "1"
                                    << "'"
                                    << "" << false;
}

void TstBuscaPessoa::filtros() {
    QFETCH(QString, codigo);
    QFETCH(QString, filtro);
    QFETCH(QString, remessa);
    QFETCH(bool, encontra);

    TRetPessoa r;
    // BuscaPessoa receives the parsed list, so every row also goes through CodigosContaLista.
    BuscaPessoa(dm_->trans(), "1", CodigosContaLista(remessa), codigo, filtro, r);
    // A hit echoes the requested code; a miss must also leave the name and the linked code empty.
    QCOMPARE(r.CodPessoa, encontra ? codigo : QString());
    if (!encontra) {
        QCOMPARE(r.Nome, QString());
        QCOMPARE(r.FornecedorCodPessoa, QString());
    }
}

// One record is reused across lookups to show that each call overwrites every field, including the
// linked supplier's name and kind taken from holder 3.
void TstBuscaPessoa::registroCompleto() {
    TRetPessoa r;
    BuscaPessoa(dm_->trans(), "1", {}, "1", "T", r);
    QCOMPARE(r.CodPessoa, QString("1"));
    QCOMPARE(r.Nome, QString("CLIENTE UM"));
    QCOMPARE(r.Tipo, QString("C"));
    QCOMPARE(r.Tipo2, QString("2"));
    QCOMPARE(r.BloqueiaLimite, QString("2"));
    QCOMPARE(r.Limite, Decimal::fromString(u"1500.50"));
    QVERIFY(r.FechamentoContabil);
    QCOMPARE(r.FornecedorCodPessoa, QString("3"));
    QCOMPARE(r.FornecedorNome, QString("FORNECEDOR OURO"));
    QCOMPARE(r.FornecedorTipo, QString("O"));

    // A gold account reports its base currency; a record reused for a code not found comes back empty.
    BuscaPessoa(dm_->trans(), "1", {}, "4", "U", r);
    QCOMPARE(r.Tipo2, QString("1"));
    QCOMPARE(r.BloqueiaLimite, QString("1"));
    QVERIFY(!r.FechamentoContabil);
    // Holder 5 is inactive, so filter T misses. Fields left by holder 4, such as Tipo2 1 and the
    // linked kind, must be cleared, and Limite returns to a default Decimal.
    BuscaPessoa(dm_->trans(), "1", {}, "5", "T", r);
    QCOMPARE(r.CodPessoa, QString());
    QCOMPARE(r.Tipo2, QString());
    QCOMPARE(r.Limite, Decimal());
    QCOMPARE(r.FornecedorTipo, QString());

    // A code longer than any holder's is simply not found.
    BuscaPessoa(dm_->trans(), "1", {}, "1234567890123", "T", r);
    QCOMPARE(r.CodPessoa, QString());
}

// Rows give a holder and the linked code, name and kind expected under filter T. Holder 1 names 3
// directly; holder 2 names nobody, but holder 4 names it, so 4 is reported; holder 3 is named by
// 1. Holder 10 is named by 100, 12 and 11, inserted in that order, and 11 wins: the smallest code
// by number, not the first inserted nor the textually smallest 100.
void TstBuscaPessoa::contaVinculada_data() {
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<QString>("vinculo");
    QTest::addColumn<QString>("nome");
    QTest::addColumn<QString>("tipo");
    QTest::newRow("direta") << "1"
                            << "3"
                            << "FORNECEDOR OURO"
                            << "O";
    QTest::newRow("inversa: quem aponta para ela") << "2"
                                                   << "4"
                                                   << "CONTA OURO"
                                                   << "G";
    QTest::newRow("direta tem precedencia sobre a inversa") << "4"
                                                            << "2"
                                                            << "CLIENTE REMESSA"
                                                            << "C";
    QTest::newRow("inversa do fornecedor") << "3"
                                           << "1"
                                           << "CLIENTE UM"
                                           << "C";
    QTest::newRow("inversa com varias: o menor codigo") << "10"
                                                        << "11"
                                                        << "CLIENTE ONZE"
                                                        << "C";
    // Holder 8 names 99, which no row has; the code is still reported, but name and kind are
    // empty.
    QTest::newRow("vinculo a conta inexistente") << "8"
                                                 << "99"
                                                 << ""
                                                 << "";
    // Bank 6 names nobody and nobody names it.
    QTest::newRow("nenhum") << "6"
                            << ""
                            << ""
                            << "";
}

void TstBuscaPessoa::contaVinculada() {
    QFETCH(QString, codigo);
    QFETCH(QString, vinculo);
    QFETCH(QString, nome);
    QFETCH(QString, tipo);
    TRetPessoa r;
    // Filter T is used so that kinds O, G, H and D are all found; the holder itself must come back
    // for its link to be checked.
    BuscaPessoa(dm_->trans(), "1", {}, codigo, "T", r);
    QCOMPARE(r.CodPessoa, codigo);
    QCOMPARE(r.FornecedorCodPessoa, vinculo);
    QCOMPARE(r.FornecedorNome, nome);
    QCOMPARE(r.FornecedorTipo, tipo);
}

// Uses the TDM overload, which takes the company and the list from the session.
void TstBuscaPessoa::codigoEmBrancoNaoConsulta() {
    // A data module without connections: any query would raise.
    TDM fechado;
    TRetPessoa r;
    r.CodPessoa = "1";
    r.Nome = "X";
    r.FornecedorCodPessoa = "3";
    // The code is blank after trimming, so the preset stale values must be cleared without
    // touching the closed module.
    BuscaPessoa(fechado, "   ", "T", r);
    QCOMPARE(r.CodPessoa, QString());
    QCOMPARE(r.Nome, QString());
    QCOMPARE(r.FornecedorCodPessoa, QString());
    BuscaPessoa(fechado, "", "O", r);
    QCOMPARE(r.CodPessoa, QString());
    // A real code does reach the database, and the unconnected module raises db::Error, which
    // shows the blank cases above never queried.
    QVERIFY_THROWS_EXCEPTION(db::Error, BuscaPessoa(fechado, "1", "T", r));
}

// The TDM overload takes the company from sessao().CodEmpresa and the remittance list from
// sessao().ContaRemessaOuro, in the same quoted form CodigosContaLista accepts.
void TstBuscaPessoa::sessaoDoModulo() {
    sessao().CodEmpresa = "1";
    // With an empty list, client 2 is refused under filter O.
    sessao().ContaRemessaOuro = "";
    TRetPessoa r;
    BuscaPessoa(*dm_, "2", "O", r);
    QCOMPARE(r.CodPessoa, QString());
    sessao().ContaRemessaOuro = "'2'";
    BuscaPessoa(*dm_, "2", "O", r);
    QCOMPARE(r.CodPessoa, QString("2"));
    // Holder 7 belongs to company 2, so it is found only after the session's company changes.
    sessao().CodEmpresa = "2";
    BuscaPessoa(*dm_, "7", "T", r);
    QCOMPARE(r.Nome, QString("OUTRA EMPRESA"));
    // Reset so later slots do not inherit company 2.
    sessao().limpa();
}

// A holder is barred only when a pessoabloqusuario row matches company, user and holder together;
// each changed argument below misses.
void TstBuscaPessoa::pessoaBloqueada() {
    db::Transaction& t = dm_->trans();
    QVERIFY(!PessoaBloqueadaUsuario(t, "1", "7", "1")); // no rows for the user: nothing barred
    dm_->ExecutaSQL(
        "insert into pessoabloqusuario (codempresa, codusuario, codpessoa) values ('1', '7', '1')");
    QVERIFY(PessoaBloqueadaUsuario(t, "1", "7", "1"));
    QVERIFY(!PessoaBloqueadaUsuario(t, "1", "7", "2"));
    QVERIFY(!PessoaBloqueadaUsuario(t, "1", "8", "1"));
    QVERIFY(!PessoaBloqueadaUsuario(t, "2", "7", "1"));

    // The TDM overload takes company and user from the session.
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "7";
    QVERIFY(PessoaBloqueadaUsuario(*dm_, "1"));
    QVERIFY(!PessoaBloqueadaUsuario(*dm_, "6"));
    sessao().limpa();
    // Rolling back removes the bar row; the seeded holders were committed and stay.
    t.rollback();
}

// Runs on its own TestDatabase so that altering pessoas leaves the shared base_ untouched.
void TstBuscaPessoa::limiteDeBaseAtualizada() {
    // A database upgraded from the old layout keeps LIMITE as DOUBLE PRECISION.
    TestDatabase base;
    base.conexao().executeImmediate("alter table pessoas drop limite");
    base.conexao().executeImmediate("alter table pessoas add limite double precision");
    TDM dm;
    dm.AbreConexoes(base.params());
    dm.ExecutaSQL("insert into pessoas (codempresa, codpessoa, tipo, nome, status, limite)"
                  " values ('1', '1', 'C', 'CLIENTE', '2', 1500.1)");
    dm.ExecutaSQL("insert into pessoas (codempresa, codpessoa, tipo, nome, status, limite)"
                  " values ('1', '2', 'C', 'SEM LIMITE', '2', null)");
    TRetPessoa r;
    BuscaPessoa(dm.trans(), "1", {}, "1", "T", r);
    QCOMPARE(r.CodPessoa, QString("1"));
    // The double 1500.1 must come back in Decimal as exactly 1500.1, with no binary rounding tail
    // in its text.
    QCOMPARE(r.Limite.toString(), QString("1500.1"));
    BuscaPessoa(dm.trans(), "1", {}, "2", "T", r);
    QCOMPARE(r.CodPessoa, QString("2"));
    // A null LIMITE reads as a default Decimal, the same value a missed lookup leaves.
    QCOMPARE(r.Limite, Decimal());
    // The inserts were never committed; rolling back leaves the temporary database as it was
    // created.
    dm.trans().rollback();
}

QTEST_GUILESS_MAIN(TstBuscaPessoa)
#include "tst_buscapessoa.moc"
