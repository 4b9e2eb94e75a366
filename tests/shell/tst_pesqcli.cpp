// The account picker: kind filters with and without the gold-remittance accounts, ordering,
// typing to filter, accepting and leaving, the saved search field; the locate box; the picker
// interface other screens' tests use.

#include "core/buscapessoa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "shell/upesqcli.h"
#include "support/digitacao.h"
#include "support/testdatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Tests the person-search dialog TFPesqCli against a test database seeded from the pessoas table.
// One dialog, made in initTestCase, is shared by every test, so init resets the session and the
// search-field combo before each one. Most tests pick a kind with SetTipoPesquisa, run
// buscacliente and read the rows left in Tpessoas through codigos. Some tests call the query
// builders CodigosContaLista and SqlPesquisaPessoas directly. Others drive the PesquisaPessoa
// entry point through the real modal window and through a scripted replacement, and the locate box
// TFcontaclientesLoc is tested on its own grid.
struct Pessoa {
    const char* empresa;
    const char* codigo;
    const char* tipo;
    const char* nome;
    const char* status;
};

// Every row but the last is in company 1, which init selects, so code 12 never shows. The tests
// treat status "1" as inactive: codes 9 and 11 appear under "T" only. "ABC" is the one non-numeric
// code. Each row gets the CPF "000.000.000-<code>" and supplier 5, which enterNaGradeAceita reads
// back.
const Pessoa pessoas[] = {
    {"1", "1", "C", "JOSE SILVA", "2"},      {"1", "2", "C", "maria da silveira", "2"},
    {"1", "10", "F", "PEDRO FUNC", "2"},     {"1", "3", "D", "DESPESA LUZ", "2"},
    {"1", "4", "B", "BANCO X", "2"},         {"1", "5", "A", "FORNEC A", "2"},
    {"1", "6", "O", "OURO FORNECEDOR", "2"}, {"1", "7", "G", "CLIENTE AU", "2"},
    {"1", "8", "H", "ESTOQUE", "2"},         {"1", "9", "C", "INATIVO SIL", "1"},
    {"1", "11", "O", "OURO INATIVO", "1"},   {"1", "ABC", "C", "CODIGO TEXTO", "2"},
    {"2", "12", "C", "OUTRA EMPRESA", "2"},
};

// Reads CODPESSOA of every row in the dataset's current order, so a test can check either the
// order or, through ordenados, just the set.
QStringList codigos(const TFPesqCli& f) {
    QStringList l;
    for (int i = 0; i < f.Tpessoas.count(); ++i)
        l << MemDataSet::textoBruto(f.Tpessoas.valor(i, "CODPESSOA"));
    return l;
}

// Plain text sort: "10" comes before "2", which is why the expected lists in filtroPorTipo_data
// are written that way.
QStringList ordenados(QStringList l) {
    l.sort();
    return l;
}

} // namespace

class TstPesqCli : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void filtroPorTipo_data();
    void filtroPorTipo();
    void listaDeContasLigada();
    void ordemPorCodigoEPorNome();
    void digitarFiltraEmQualquerCaixa();
    void enterNaGradeAceita();
    void teclasEFoco();
    void resultadoVazioMantemJanela();
    void escNaoConfirma();
    void campoDePesquisaSalvo();
    void padraoDeChamada();
    void pesquisaRoteirizada();
    void localizaNome();

private:
    // base_ and dm_ are owned here and deleted in cleanupTestCase; pasta_ receives the user ini;
    // f_ comes from CriaFPesqCli and goes back through LiberaFPesqCli.
    TestDatabase* base_ = nullptr;
    TDM* dm_ = nullptr;
    QTemporaryDir pasta_;
    TFPesqCli* f_ = nullptr;
};

void TstPesqCli::initTestCase() {
    base_ = new TestDatabase;
    dm_ = new TDM;
    dm_->AbreConexoes(base_->params());
    for (const Pessoa& p : pessoas)
        dm_->ExecutaSQL("insert into pessoas (codempresa, codpessoa, tipo, nome, status, cpf_cnpj,"
                        " fornecedor_codpessoa) values (:e, :c, :t, :n, :s, :cpf, :forn)",
                        {{"e", QString(p.empresa)},
                         {"c", QString(p.codigo)},
                         {"t", QString(p.tipo)},
                         {"n", QString(p.nome)},
                         {"s", QString(p.status)},
                         {"cpf", QString("000.000.000-%1").arg(p.codigo)},
                         {"forn", QString("5")}});
    // Committed so the dialog's own queries see the seeded rows; the dialog is created only after
    // that.
    dm_->trans().commit();
    f_ = CriaFPesqCli();
}

void TstPesqCli::cleanupTestCase() {
    // The shared dialog is released before the data module and the database it queried are
    // deleted.
    LiberaFPesqCli();
    delete dm_;
    delete base_;
    sessao().limpa();
}

void TstPesqCli::init() {
    // Clearing the session drops the previous test's choice, for example PesqCodPessoa and
    // DialogoConfirmado.
    sessao().limpa();
    sessao().CodEmpresa = "1";
    // The user ini resolves to <temp>/Temp/joao.ini, so the Temp folder must exist before
    // campoDePesquisaSalvo saves to it.
    sessao().PastaSistema = pasta_.path() + "/";
    sessao().ArquivoIniUsuario = "Temp/joao.ini";
    QDir().mkpath(pasta_.path() + "/Temp");
    // f_ outlives each test: it is hidden and set back to index 0 (name order), so no test depends
    // on where the last one left it.
    f_->hide();
    f_->cbcampo->setCurrentIndex(0);
}

void TstPesqCli::filtroPorTipo_data() {
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("remessaOuro");
    QTest::addColumn<QStringList>("esperado");
    // "T" returns all twelve company-1 codes, inactive 9 and 11 included; the list entry '1' adds
    // nothing new.
    QTest::newRow("T: todos, inativos também")
        << "T"
        << "'1'" << QStringList{"1", "10", "11", "2", "3", "4", "5", "6", "7", "8", "9", "ABC"};
    // Kind C only, active only: 9 is inactive and 12 belongs to company 2.
    QTest::newRow("C: só ativos") << "C"
                                  << "" << QStringList{"1", "2", "ABC"};
    // The active rows of kinds C, F, D, B and A.
    QTest::newRow("L: contas em dinheiro") << "L"
                                           << "" << QStringList{"1", "10", "2", "3", "4", "5", "ABC"};
    // Only the active O row; 11 is an inactive O.
    QTest::newRow("O sem lista") << "O"
                                 << "" << QStringList{"6"};
    // Account codes are digits: "ABC" in the list names no gold-remittance client.
    QTest::newRow("O com lista") << "O"
                                 << "'1', 'ABC'" << QStringList{"1", "6"};
    // A listed client that is inactive (9) is not added.
    QTest::newRow("O com cliente inativo") << "O"
                                           << "'9'" << QStringList{"6"};
    // 10 exists but has kind F, so listing it adds nothing.
    QTest::newRow("O lista não é cliente") << "O"
                                           << "'10'" << QStringList{"6"};
    QTest::newRow("U sem lista") << "U"
                                 << "" << QStringList{"6", "7", "8"};
    QTest::newRow("U com lista") << "U"
                                 << "'2'" << QStringList{"2", "6", "7", "8"};
    // Unquoted entries with spaces around them are still read as codes 2 and 1.
    QTest::newRow("U lista sem aspas") << "U"
                                       << " 2 ,1" << QStringList{"1", "2", "6", "7", "8"};
}

void TstPesqCli::filtroPorTipo() {
    QFETCH(QString, tipo);
    QFETCH(QString, remessaOuro);
    QFETCH(QStringList, esperado);
    // The list is read from the session, so it is set before the search runs.
    sessao().ContaRemessaOuro = remessaOuro;
    f_->SetTipoPesquisa(tipo);
    f_->FechaPesquisa();
    f_->buscacliente();
    QCOMPARE(ordenados(codigos(*f_)), esperado);
}

void TstPesqCli::listaDeContasLigada() {
    // Single and double quotes, spaces, empty entries and a repeat are all dropped, and first-seen
    // order is kept.
    QCOMPARE(CodigosContaLista("'1500', \"1501\",, ' 7 ',1500"), QStringList({"1500", "1501", "7"}));
    QCOMPARE(CodigosContaLista(""), QStringList());
    // A code too long for the column is left out instead of failing the search.
    QCOMPARE(CodigosContaLista("'1234567890123','1'"), QStringList({"1"}));

    // Text written to change the statement is just a code that matches nothing.
    sessao().ContaRemessaOuro = "'1', ' or 1=1 --', '2'') or (''1''=''1'";
    // SqlPesquisaPessoas returns both the statement and its parameters; the list reaches the
    // statement only as a placeholder.
    const ConsultaPessoas c = SqlPesquisaPessoas("O", 0, "1", sessao().ContaRemessaOuro);
    QVERIFY(!c.sql.contains("1=1"));
    QVERIFY(c.sql.contains("a.codpessoa in (?)"));
    f_->SetTipoPesquisa("O");
    f_->buscacliente();
    // The hostile entries match no code, so only listed client 1 and active O row 6 remain.
    QCOMPARE(ordenados(codigos(*f_)), QStringList({"1", "6"}));

    // The company and a kind letter are bound too.
    QVERIFY(!SqlPesquisaPessoas("X", 0, "1'--", {}).sql.contains("1'--"));
    // With an empty list, two values are bound: the kind and the company.
    QCOMPARE(SqlPesquisaPessoas("X", 0, "1'--", {}).parametros.size(), 2);
}

void TstPesqCli::ordemPorCodigoEPorNome() {
    f_->SetTipoPesquisa("T");
    // Index 1 of cbcampo is code order, index 0 is name order.
    f_->cbcampo->setCurrentIndex(1);
    f_->buscacliente();
    // Numeric order (2 before 10); a code that is no number does not fail the search.
    QCOMPARE(codigos(*f_), QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "ABC"}));

    // Changing the field re-runs the search in the new order.
    f_->cbcampo->setCurrentIndex(0);
    // "BANCO X" first and "PEDRO FUNC" last: lowercase "maria da silveira" does not sort after
    // them, so the name order ignores case.
    QCOMPARE(MemDataSet::textoBruto(f_->Tpessoas.valor(0, "NOME")), QString("BANCO X"));
    QCOMPARE(MemDataSet::textoBruto(f_->Tpessoas.valor(f_->Tpessoas.count() - 1, "NOME")),
             QString("PEDRO FUNC"));
    // TIPO_CAD is a label derived from the kind letter; B gives "CONTA/BANCO".
    QCOMPARE(MemDataSet::textoBruto(f_->Tpessoas.valor(0, "TIPO_CAD")), QString("CONTA/BANCO"));
}

void TstPesqCli::digitarFiltraEmQualquerCaixa() {
    f_->SetTipoPesquisa("T");
    f_->buscacliente();
    Digita(f_->EditCliente, "sil");
    // Typed text is shown upper-cased, and the match ignores case and may fall anywhere in the
    // name: "SIL" matches JOSE SILVA, maria da silveira and INATIVO SIL.
    QCOMPARE(f_->EditCliente->text(), QString("SIL"));
    QCOMPARE(ordenados(codigos(*f_)), QStringList({"1", "2", "9"}));
    Digita(f_->EditCliente, "Silv");
    QCOMPARE(ordenados(codigos(*f_)), QStringList({"1", "2"}));
    Digita(f_->EditCliente, "");
    // An empty text brings back all twelve rows.
    QCOMPARE(f_->Tpessoas.count(), 12);

    // By code: the text anywhere in the code.
    f_->cbcampo->setCurrentIndex(1);
    Digita(f_->EditCliente, "1");
    // Every company-1 code containing "1", still in numeric order.
    QCOMPARE(codigos(*f_), QStringList({"1", "10", "11"}));

    // A character typed on the grid starts a new text.
    f_->cbcampo->setCurrentIndex(0);
    QTest::keyClick(f_->GRID_PESSOAS, Qt::Key_O);
    QCOMPARE(f_->EditCliente->text(), QString("O"));
    QVERIFY(f_->Tpessoas.count() < 12);
}

void TstPesqCli::enterNaGradeAceita() {
    // FechaPesquisa and buscacliente run as in filtroPorTipo, then the window is shown so keys go
    // to its widgets.
    f_->SetTipoPesquisa("C");
    f_->FechaPesquisa();
    f_->buscacliente();
    f_->show();
    // Name order for kind C: CODIGO TEXTO, JOSE SILVA, maria da silveira.
    QCOMPARE(codigos(*f_), QStringList({"ABC", "1", "2"})); // by name
    QTest::keyClick(f_->EditCliente, Qt::Key_Down);
    // Row 2 (code 2) is made current after Down has moved focus to the grid.
    f_->GRID_PESSOAS->defineLinhaAtual(2);
    QTest::keyClick(f_->GRID_PESSOAS, Qt::Key_Return);
    QVERIFY(!f_->isVisible());
    QCOMPARE(f_->result(), int(QDialog::Accepted));
    const Sessao& s = sessao();
    QVERIFY(s.DialogoConfirmado);
    QCOMPARE(s.PesqCodPessoa, QString("2"));
    // The name comes back upper-cased although it was stored in lowercase.
    QCOMPARE(s.PesqNome, QString("MARIA DA SILVEIRA"));
    QCOMPARE(s.PesqTipo, QString("C"));
    QCOMPARE(s.PesqCpfCnpj, QString("000.000.000-2"));
    QCOMPARE(s.PesqCodEmpresa, QString("1"));
    QCOMPARE(s.PesqFornecedor, QString("5"));
    // No value was seeded for the closing flag; "N" is what the accepted row yields.
    QCOMPARE(s.PesqFechamentoContabil, QString("N"));
}

void TstPesqCli::teclasEFoco() {
    f_->SetTipoPesquisa("C");
    f_->buscacliente();
    f_->show();
    f_->activateWindow();
    // Focus checks only hold once the window is really active.
    QVERIFY(QTest::qWaitForWindowActive(f_));
    f_->cbcampo->setCurrentIndex(0);

    // Enter on the field list goes to the text; Down, from the text or the list, to the result
    // (the list keeps its choice).
    f_->cbcampo->setFocus();
    QTest::keyClick(f_->cbcampo, Qt::Key_Return);
    QVERIFY(f_->EditCliente->hasFocus());
    QTest::keyClick(f_->EditCliente, Qt::Key_Down);
    QVERIFY(f_->GRID_PESSOAS->hasFocus());
    f_->cbcampo->setFocus();
    QTest::keyClick(f_->cbcampo, Qt::Key_Down);
    QVERIFY(f_->GRID_PESSOAS->hasFocus());
    // Down from the list moves focus without changing the chosen field.
    QCOMPARE(f_->cbcampo->currentIndex(), 0);
    QTest::keyClick(f_->cbcampo, Qt::Key_Escape);
    // Esc on the field list does not close the dialog.
    QVERIFY(f_->isVisible());

    // A character typed on the result starts a new text there; characters 37 to 40 stay.
    QTest::keyClick(f_->GRID_PESSOAS, 'm');
    QVERIFY(f_->EditCliente->hasFocus());
    QCOMPARE(f_->EditCliente->text(), QString("M"));
    f_->GRID_PESSOAS->setFocus();
    // '%' and '(' are the ends of that range (37 and 40): they neither change the text nor move
    // focus.
    QTest::keyClick(f_->GRID_PESSOAS, '%');
    QTest::keyClick(f_->GRID_PESSOAS, '(');
    QCOMPARE(f_->EditCliente->text(), QString("M"));
    QVERIFY(f_->GRID_PESSOAS->hasFocus());

    // Esc on the result goes back to the text, the caret after it.
    f_->EditCliente->setCursorPosition(0);
    QTest::keyClick(f_->GRID_PESSOAS, Qt::Key_Escape);
    QVERIFY(f_->EditCliente->hasFocus());
    // The caret was put at 0 on purpose: Esc places it after the single character "M".
    QCOMPARE(f_->EditCliente->cursorPosition(), 1);
    QVERIFY(f_->isVisible());
    f_->hide();
}

void TstPesqCli::resultadoVazioMantemJanela() {
    // Company 99 has no rows, so the result is empty.
    sessao().CodEmpresa = "99";
    f_->SetTipoPesquisa("T");
    f_->buscacliente();
    f_->show();
    QVERIFY(f_->Tpessoas.vazio());
    QTest::keyClick(f_->GRID_PESSOAS, Qt::Key_Return);
    // Neither Return on the grid nor the accept button closes the dialog or confirms a choice when
    // there is no row.
    f_->btaceitarClick();
    QVERIFY(f_->isVisible());
    QVERIFY(!sessao().DialogoConfirmado);

    // A filter that hides every row counts as empty too.
    sessao().CodEmpresa = "1";
    // Back in company 1 the search returns rows again; only the typed filter empties the grid.
    f_->buscacliente();
    Digita(f_->EditCliente, "NINGUEM");
    f_->btaceitarClick();
    QVERIFY(f_->isVisible());
    QVERIFY(!sessao().DialogoConfirmado);
    f_->hide();
}

void TstPesqCli::escNaoConfirma() {
    f_->SetTipoPesquisa("C");
    f_->buscacliente();
    f_->show();
    // Esc on the grid goes back to the text; on the text it leaves without a choice.
    QTest::keyClick(f_->GRID_PESSOAS, Qt::Key_Escape);
    QVERIFY(f_->isVisible());
    QTest::keyClick(f_->EditCliente, Qt::Key_Escape);
    QVERIFY(!f_->isVisible());
    QCOMPARE(f_->result(), int(QDialog::Rejected));
    QVERIFY(!sessao().DialogoConfirmado);
    // PesqCodPessoa stays empty, as init's cleared session left it.
    QVERIFY(sessao().PesqCodPessoa.isEmpty());
}

void TstPesqCli::campoDePesquisaSalvo() {
    f_->show();
    f_->cbcampo->setCurrentIndex(1);
    // reject writes the chosen field into the user ini, under section "Pesqcli" and key "cbcampo".
    f_->reject();
    QCOMPARE(LeIniInteiro("Pesqcli", sessao().ArquivoIniUsuario, "cbcampo"), 1);
    f_->cbcampo->setCurrentIndex(0);
    // The index was put back to 0 first, so the 1 seen after show can only come from the ini.
    f_->show(); // FormActivate reads it back
    QCOMPARE(f_->cbcampo->currentIndex(), 1);
    f_->reject();
}

void TstPesqCli::padraoDeChamada() {
    // The real window, modal: Enter on the first row.
    QTimer::singleShot(0, this, [this] { QTest::keyClick(f_->GRID_PESSOAS, Qt::Key_Return); });
    QVERIFY(PesquisaPessoa("U"));
    QCOMPARE(f_->TipoPesquisa(), QString("U"));
    // The first row of kind U in name order must be one of the three U codes.
    QVERIFY(QStringList({"6", "7", "8"}).contains(sessao().PesqCodPessoa));

    QTimer::singleShot(0, this, [this] { QTest::keyClick(f_->EditCliente, Qt::Key_Escape); });
    QVERIFY(!PesquisaPessoa("C"));
    QVERIFY(!sessao().DialogoConfirmado);
}

void TstPesqCli::pesquisaRoteirizada() {
    // PesquisaPessoasInstalada routes PesquisaPessoa to the script while it is in scope. Each call
    // dequeues one answer; std::nullopt means no choice, and the call returns false.
    PesquisaPessoasRoteirizada roteiro;
    PessoaEscolhida p;
    p.PesqCodPessoa = "77";
    p.PesqNome = "FULANO";
    p.PesqTipo = "C";
    roteiro.respostas.enqueue(p);
    roteiro.respostas.enqueue(std::nullopt);
    PesquisaPessoasInstalada instalada(roteiro);
    QVERIFY(PesquisaPessoa("L"));
    QCOMPARE(sessao().PesqCodPessoa, QString("77"));
    QVERIFY(!PesquisaPessoa("O"));
    // The script records the kind asked for by each call, in order.
    QCOMPARE(roteiro.tiposPedidos, QStringList({"L", "O"}));
}

void TstPesqCli::localizaNome() {
    MemDataSet ds;
    // Column NOME is text, 40 wide; rows are ANA, MARCOS, MARIA, Mario, at indexes 0 to 3.
    ds.adicionaCampo({"NOME", {}, TipoCampo::Texto, 40});
    for (const char* n : {"ANA", "MARCOS", "MARIA", "Mario"}) {
        const int r = ds.acrescenta();
        ds.defineCelula(r, 0, QString(n));
    }
    TGradeDados g;
    g.defineDados(&ds, {{"NOME"}});
    TFcontaclientesLoc loc;
    loc.defineGrade(&g);
    Digita(loc.Edit1, "MARI");
    // "MARI" lands on MARIA (row 2), not on Mario.
    QCOMPARE(g.linhaAtual(), 2);
    Digita(loc.Edit1, "Mar"); // case as typed
    // Case counts: "Mar" skips MARCOS and MARIA and lands on Mario (row 3).
    QCOMPARE(g.linhaAtual(), 3);
    Digita(loc.Edit1, "ZZ"); // no match: stays
    QCOMPARE(g.linhaAtual(), 3);
    // Return goes to whichever widget has focus in the locate box, and it closes the box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(!loc.isVisible());
}

QTEST_MAIN(TstPesqCli)
#include "tst_pesqcli.moc"
