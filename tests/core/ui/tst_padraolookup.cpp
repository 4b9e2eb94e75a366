// The lookup frame and its search-query builder: the statement and bound values for each kind of
// typed text, the rows they find on a real database, and the frame's picking from the keyboard.

#include "core/ui/gradedados.h"
#include "core/ui/padraolookup.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

// Registers TipoCampo with Qt's meta-type system so it can be held in a QVariant.
Q_DECLARE_METATYPE(TipoCampo)

namespace {

struct CampoTeste {
    QString nome;
    TipoCampo tipo;
};

// Fixture: codes are texts; "A1" is no number, so an unquoted integer comparison would fail.
const char* const Pessoas[] = {
    "insert into pessoas (codempresa, codpessoa, nome, razao, dt_cad) values ('1', 'A1', 'ALFA', null, '2024-03-05')",
    "insert into pessoas (codempresa, codpessoa, nome, razao, dt_cad) values ('1', '123', 'BETA', 'BETA LTDA', '2024-03-06')",
    "insert into pessoas (codempresa, codpessoa, nome, razao, dt_cad) values ('1', '000045', 'GAMA D''AVILA', '', '2024-03-05')",
    "insert into pessoas (codempresa, codpessoa, nome, razao, dt_cad) values ('1', '7', '50% OFF', '', null)",
    "insert into pessoas (codempresa, codpessoa, nome, razao, dt_cad) values ('2', '9', 'OUTRA', '', null)",
};

// Flattens the bound values into "NAME=text" entries in the container's iteration order. The
// comparison in montaConsulta therefore depends on that order, BUSCA1 first.
QStringList valores(const ParametrosSQL& p) {
    QStringList l;
    for (const auto& [nome, v] : p)
        l << nome + u'=' + db::textoDe(v);
    return l;
}

} // namespace

class TstPadraoLookup : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void montaConsulta_data();
    void montaConsulta();
    void whereDaConsultaBase();
    void linhasEncontradas_data();
    void linhasEncontradas();
    void umaLinhaTomadaSemPopup();
    void nenhumaLinhaLimpaETrazCodigoVazio();
    void enterNoTextoExibidoNaoPesquisa();
    void variasLinhasAbremPopup();
    void larguraPopup_data();
    void larguraPopup();

private:
    Tfrmpadraolookup* novoFrame(QWidget& janela, int* consultas = nullptr);

    // Owns the database that the fixture rows are written to.
    std::unique_ptr<TestDatabase> db_;
    // One transaction shared by every test, opened after the fixture is inserted so it sees those
    // rows. Declared after db_, it is destroyed first.
    std::unique_ptr<db::Transaction> t_;
};

// Runs once before all test functions; each insert goes through db_ directly, outside t_.
void TstPadraoLookup::initTestCase() {
    db_ = std::make_unique<TestDatabase>();
    for (const char* s : Pessoas)
        db_->executa(QString::fromUtf8(s));
    t_ = std::make_unique<db::Transaction>(db_->conexao());
}

void TstPadraoLookup::montaConsulta_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");     // empty: AUTOMATICO
    QTest::addColumn<QString>("codigo");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<bool>("zeros");
    QTest::addColumn<QString>("fixa");
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QStringList>("valores");

    const QString base = "select * from pessoas where ";
    // Empty text and "*" both reduce to a not-null test on the code column, but with different
    // case and spacing. The expected strings are compared exactly, so both spellings are pinned.
    QTest::newRow("em branco") << "" << "" << "codpessoa" << 0 << true << ""
                               << base + "  (codpessoa is not null) " << QStringList{};
    QTest::newRow("asterisco") << "*" << "" << "codpessoa" << 0 << true << ""
                               << base + "  (codpessoa IS NOT NULL) " << QStringList{};
    QTest::newRow("automatico texto")
        << "ALF" << "" << "codpessoa" << 0 << true << ""
        << base + "((codpessoa like :BUSCA1) or (UPPER(nome) like :BUSCA2))"
        << QStringList{"BUSCA1=%ALF%", "BUSCA2=%ALF%"};
    // A text that parses as a date adds a third equality bound to the ISO form, 2024-03-05,
    // alongside the two like patterns.
    QTest::newRow("automatico data")
        << "05/03/2024" << "" << "codpessoa" << 0 << true << ""
        << base + "((codpessoa like :BUSCA1) or (UPPER(nome) like :BUSCA2) or (dt_cad = :BUSCA3))"
        << QStringList{"BUSCA1=%05/03/2024%", "BUSCA2=%05/03/2024%", "BUSCA3=2024-03-05"};
    // On the date field itself, "5/3/2024" builds no date filter and falls back to the code
    // not-null test.
    QTest::newRow("data de um digito") << "5/3/2024" << "dt_cad" << "codpessoa" << 0 << true << ""
                                       << base + " (codpessoa IS NOT NULL)" << QStringList{};
    // A field not in the list is added as an integer; on the code column it compares by value.
    QTest::newRow("inteiro no codigo") << "123" << "id" << "id" << 0 << true << ""
                                       << base + "id = :BUSCA1" << QStringList{"BUSCA1=123"};
    // The same integer text on a field other than the code column gives only the fallback
    // condition, as does "12A", which is no integer.
    QTest::newRow("inteiro fora do codigo") << "123" << "id" << "codpessoa" << 0 << true << ""
                                            << base + " (codpessoa IS NOT NULL)" << QStringList{};
    QTest::newRow("inteiro com letras") << "12A" << "id" << "codpessoa" << 0 << true << ""
                                        << base + " (codpessoa IS NOT NULL)" << QStringList{};
    // With size 6 and padding on, 45 becomes 000045 and is compared with "=". With padding off
    // (next row), it becomes a like on %45%.
    QTest::newRow("zeros ate 6") << "45" << "codpessoa" << "codpessoa" << 6 << true << ""
                                 << base + "codpessoa = :BUSCA1" << QStringList{"BUSCA1=000045"};
    QTest::newRow("sem zeros") << "45" << "codpessoa" << "codpessoa" << 6 << false << ""
                               << base + "codpessoa like :BUSCA1" << QStringList{"BUSCA1=%45%"};
    // The aliased name a.codpessoa is still taken as the code column and padded the same way.
    QTest::newRow("apelido") << "45" << "a.codpessoa" << "codpessoa" << 6 << true << ""
                             << base + "a.codpessoa = :BUSCA1" << QStringList{"BUSCA1=000045"};
    QTest::newRow("decimal") << "1.234,5" << "limite" << "codpessoa" << 0 << true << ""
                             << base + " (codpessoa IS NOT NULL)" << QStringList{};
    // The fixed condition is joined with " and " after the search condition, even when the box is
    // empty.
    QTest::newRow("condicao fixa, caixa vazia")
        << "" << "" << "codpessoa" << 0 << true << "codempresa = '1'"
        << base + "  (codpessoa is not null)  and codempresa = '1'" << QStringList{};
    // Quotes and percent signs go into the bound value unchanged: "50%" yields %50%% and D'AV
    // needs no doubling because it is never spliced into the text.
    QTest::newRow("aspa") << "D'AV" << "nome" << "codpessoa" << 0 << true << ""
                          << base + "UPPER(nome) like :BUSCA1" << QStringList{"BUSCA1=%D'AV%"};
    QTest::newRow("por cento") << "50%" << "nome" << "codpessoa" << 0 << true << ""
                               << base + "UPPER(nome) like :BUSCA1" << QStringList{"BUSCA1=%50%%"};
}

void TstPadraoLookup::montaConsulta() {
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    QFETCH(QString, codigo);
    QFETCH(int, tamanho);
    QFETCH(bool, zeros);
    QFETCH(QString, fixa);
    QFETCH(QString, sql);
    QFETCH(QStringList, valores);

    Tdmbuscaregistro b;
    b.Tabela = "pessoas";
    b.CampoCodigo = codigo;
    b.TamanhoCodigo = tamanho;
    b.PreencheZeros = zeros;
    b.CondicaoFixa = fixa;
    // For the "apelido" row the code field is registered under its aliased name, so the builder
    // finds it in its list.
    b.AdicionaCampoBusca(campo == "a.codpessoa" ? "a.codpessoa" : "codpessoa", "Código", TipoCampo::Texto);
    b.AdicionaCampoBusca("nome", "Nome", TipoCampo::Texto);
    b.AdicionaCampoBusca("dt_cad", "Cadastro", TipoCampo::Data);
    b.AdicionaCampoBusca("limite", "Limite", TipoCampo::Decimal);
    // The automatic choice is always prepended, ahead of the four fields added above, with an
    // accented label.
    QCOMPARE(b.NomesCampos().first(), QString("AUTOMATICO"));
    QCOMPARE(b.RotulosCampos().first(), QString("AUTOMÁTICO"));

    // An empty field name selects AUTOMATICO, per the column comment above.
    const ConsultaBusca c = b.FiltraPorCampo(texto, campo == "a.codpessoa" ? "a.codpessoa" : campo);
    QCOMPARE(c.sql, sql);
    QCOMPARE(::valores(c.parametros), valores);
}

void TstPadraoLookup::whereDaConsultaBase() {
    // A WHERE inside a derived table or a text is not the statement's own.
    QVERIFY(!TemWherePrincipal("select * from (select a from t where x = 1)"));
    QVERIFY(!TemWherePrincipal("select 'where' from t"));
    QVERIFY(TemWherePrincipal("select * from t\nwhere a = 1"));
    // "where" inside an identifier such as somewhere_x is not a keyword.
    QVERIFY(!TemWherePrincipal("select somewhere_x from t"));

    Tdmbuscaregistro b;
    b.CampoCodigo = "codpessoa";
    // The custom statement's lines are joined with a newline. Because it already has a WHERE, the
    // fallback condition is appended with " and " instead of opening a new WHERE.
    b.SQLCustom = {"select * from pessoas", "where codempresa = :E"};
    QCOMPARE(b.FiltraPorCampo("*").sql, QString("select * from pessoas\nwhere codempresa = :E and   (codpessoa IS NOT NULL) "));
}

void TstPadraoLookup::linhasEncontradas_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<int>("tamanho");
    QTest::addColumn<QStringList>("codigos");

    QTest::newRow("inteiro numa coluna de texto") << "123" << "codpessoa" << 0 << QStringList{"123"};
    QTest::newRow("zeros") << "45" << "codpessoa" << 6 << QStringList{"000045"};
    QTest::newRow("data") << "05/03/2024" << "dt_cad" << 0 << QStringList{"A1", "000045"};
    QTest::newRow("data por posicao") << "5/3/2024" << "dt_cad" << 0
                                      << QStringList{"A1", "123", "000045", "7"};
    QTest::newRow("aspa") << "D'AV" << "nome" << 0 << QStringList{"000045"};
    QTest::newRow("automatico") << "ALFA" << "" << 0 << QStringList{"A1"};
}

void TstPadraoLookup::linhasEncontradas() {
    QFETCH(QString, texto);
    QFETCH(QString, campo);
    QFETCH(int, tamanho);
    QFETCH(QStringList, codigos);

    Tdmbuscaregistro b;
    b.Tabela = "pessoas";
    b.CampoCodigo = "codpessoa";
    // Restricts results to company 1, so the row with code 9 never appears.
    b.CondicaoFixa = "codempresa = '1'";
    b.TamanhoCodigo = tamanho;
    // Without padding, the code column is declared Inteiro even though it holds text. The "123"
    // row checks that the bound value still matches the text '123' without failing on 'A1'.
    b.AdicionaCampoBusca("codpessoa", "Código", tamanho ? TipoCampo::Texto : TipoCampo::Inteiro);
    b.AdicionaCampoBusca("nome", "Nome", TipoCampo::Texto);
    b.AdicionaCampoBusca("dt_cad", "Cadastro", TipoCampo::Data);
    const ConsultaBusca c = b.FiltraPorCampo(texto, campo);
    // The ordering only keeps the query deterministic; both lists are sorted before comparing.
    db::Query q(*t_, c.sql + " order by dt_cad, codpessoa");
    ligaParametros(q, c.parametros);
    q.execute();
    QStringList achados;
    while (q.next())
        achados << q.asString("CODPESSOA");
    achados.sort();
    codigos.sort();
    QCOMPARE(achados, codigos);
}

// Builds a lookup frame on the shared transaction, showing code and name of company 1's rows. When
// consultas is given, each statement build increments it.
Tfrmpadraolookup* TstPadraoLookup::novoFrame(QWidget& janela, int* consultas) {
    auto* f = new Tfrmpadraolookup(&janela);
    f->SetConexao(*t_);
    f->Tabela = "pessoas";
    f->CampoCodigo = "codpessoa";
    f->CampoDescricao = "nome";
    f->CondicaoFixa = "codempresa = '1'";
    // OnMontaSQL runs once per statement built, so the counter tells how many searches were made.
    if (consultas)
        f->OnMontaSQL = [consultas](QStringList&, ParametrosSQL&) { ++*consultas; };
    janela.resize(400, 100);
    janela.show();
    QApplication::setActiveWindow(&janela);
    // QVERIFY returns from the enclosing function, which here must return a pointer. Wrapping it
    // in a lambda that returns void keeps it compiling while still recording a failure.
    [&] { QVERIFY(QTest::qWaitForWindowActive(&janela)); }();
    f->edtDescricao->setFocus();
    return f;
}

void TstPadraoLookup::umaLinhaTomadaSemPopup() {
    QWidget janela;
    int consultas = 0;
    Tfrmpadraolookup* f = novoFrame(janela, &consultas);
    QString escolhido = "?";
    f->OnSelecionado = [&](const QString& c, const MemDataSet&, int) { escolhido = c; };
    QTest::keyClicks(f->edtDescricao, "beta");
    // Typed text is upper-cased as it is entered.
    QCOMPARE(f->edtDescricao->text(), QString("BETA"));
    QTest::keyClick(f->edtDescricao, Qt::Key_Return);
    QCOMPARE(consultas, 1);
    // A single matching row is taken directly: no popup, the code and name are copied, and the box
    // shows "code - name".
    QVERIFY(!f->Popup());
    QCOMPARE(escolhido, QString("123"));
    QCOMPARE(f->Codigo, QString("123"));
    QCOMPARE(f->Descricao, QString("BETA"));
    QVERIFY(f->Selecionado);
    QCOMPARE(f->edtDescricao->text(), QString("123 - BETA"));
}

void TstPadraoLookup::nenhumaLinhaLimpaETrazCodigoVazio() {
    QWidget janela;
    Tfrmpadraolookup* f = novoFrame(janela);
    f->Codigo = "123";
    int disparos = 0;
    QString escolhido = "?";
    // With no match, the callback must still fire, once, with an empty code and row -1.
    f->OnSelecionado = [&](const QString& c, const MemDataSet&, int linha) {
        ++disparos;
        escolhido = c;
        QCOMPARE(linha, -1);
    };
    QTest::keyClicks(f->edtDescricao, "NINGUEM");
    QTest::keyClick(f->edtDescricao, Qt::Key_Return);
    QCOMPARE(disparos, 1);
    QCOMPARE(escolhido, QString());
    // The code set beforehand is cleared and the box emptied.
    QCOMPARE(f->Codigo, QString());
    QCOMPARE(f->edtDescricao->text(), QString());
}

void TstPadraoLookup::enterNoTextoExibidoNaoPesquisa() {
    QWidget janela;
    int consultas = 0;
    Tfrmpadraolookup* f = novoFrame(janela, &consultas);
    QTest::keyClicks(f->edtDescricao, "ALFA");
    QTest::keyClick(f->edtDescricao, Qt::Key_Return);
    QCOMPARE(consultas, 1);
    QCOMPARE(f->edtDescricao->text(), QString("A1 - ALFA"));
    // A second Enter on the displayed "A1 - ALFA" text must not search again; the counter stays at
    // 1.
    QTest::keyClick(f->edtDescricao, Qt::Key_Return);
    QCOMPARE(consultas, 1);
    QCOMPARE(f->Codigo, QString("A1"));
    // Typing drops the chosen code.
    QTest::keyClick(f->edtDescricao, Qt::Key_Backspace);
    QCOMPARE(f->Codigo, QString());
}

void TstPadraoLookup::variasLinhasAbremPopup() {
    QWidget janela;
    Tfrmpadraolookup* f = novoFrame(janela);
    QString escolhido;
    f->OnSelecionado = [&](const QString& c, const MemDataSet&, int) { escolhido = c; };
    // "A" matches three company-1 rows; "50% OFF" has no A and OUTRA belongs to company 2.
    f->Pesquisa("A"); // ALFA, BETA, GAMA D'AVILA
    QVERIFY(f->Popup());
    // The width of 360 equals the minimum that larguraPopup checks below.
    QCOMPARE(f->Popup()->height(), 200);
    QCOMPARE(f->Popup()->width(), 360);
    QCOMPARE(f->Popup()->GridConsulta()->objectName(), QString("FGridConsulta"));
    QCOMPARE(f->Popup()->GridConsulta()->model()->headerData(0, Qt::Horizontal).toString(), QString("Código"));
    QCOMPARE(f->qrPesquisa().count(), 3);
    // Escape closes the popup without a choice, so the callback never fires.
    QTest::keyClick(f->Popup()->GridConsulta(), Qt::Key_Escape);
    QVERIFY(!f->Popup());
    QVERIFY(escolhido.isEmpty());

    f->Pesquisa("A");
    TGradeDados* g = f->Popup()->GridConsulta();
    g->defineLinhaAtual(1);
    // The expected code is read from the same dataset row that is selected, so the test does not
    // depend on the query's row order.
    const QString esperado = db::textoDe(f->qrPesquisa().valor(1, "CODPESSOA"));
    QTest::keyClick(g, Qt::Key_Return);
    QVERIFY(!f->Popup());
    QCOMPARE(escolhido, esperado);
}

void TstPadraoLookup::larguraPopup_data() {
    QTest::addColumn<int>("caixa");
    QTest::addColumn<QList<int>>("larguras");
    QTest::addColumn<int>("largura");
    QTest::newRow("minimo 360") << 200 << QList<int>{50, 280} << 360;
    QTest::newRow("caixa larga") << 500 << QList<int>{50, 280} << 500;
    QTest::newRow("colunas largas") << 400 << QList<int>{300, 200} << 520;
}

void TstPadraoLookup::larguraPopup() {
    QFETCH(int, caixa);
    QFETCH(QList<int>, larguras);
    QFETCH(int, largura);
    QList<ColunaGrade> colunas;
    for (int l : larguras)
        colunas << ColunaGrade("X", "X", l);
    // A hidden column 1000 px wide is added to every row; if it were counted, every expected width
    // would be exceeded.
    ColunaGrade oculta("Y", "Y", 1000);
    oculta.visivel = false;
    colunas << oculta;
    // The three rows fit the larger of the box width, visible column widths plus 20, and 360. For
    // example, 50+280+20=350 gives 360 for a 200 box, 500 for a 500 box, and 300+200+20=520 for a
    // 400 box.
    QCOMPARE(Tfrmpadraolookup::LarguraPopup(caixa, colunas), largura);
}

QTEST_MAIN(TstPadraoLookup)
#include "tst_padraolookup.moc"
