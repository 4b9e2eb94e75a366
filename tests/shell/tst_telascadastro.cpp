// The register screens driven by keys, offscreen: the five-button modes through F3 to F7 (a key
// whose button is disabled does nothing), saving and cancelling, title sorting and colours, the
// contains filter, the duplicate-code refusal, the "Confidencial" guard, the linked-account pick,
// CPF/CNPJ cleaning, the supplier's kind by UsaContaFechamento, deleting a holder with postings.

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/ucontabanco.h"
#include "shell/ucontaouro.h"
#include "shell/upesqcli.h"
#include "shell/upessoa.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <memory>

namespace {

// Collects CODPESSOA from each row of the form's list, in the list's current order, so sort and
// filter results can be compared as plain strings; an empty list gives an empty QStringList.
QStringList codigosLista(const TFCadastro& f) {
    QStringList l;
    for (int i = 0; i < f.Tlista.count(); ++i)
        l << db::textoDe(f.Tlista.valor(i, "CODPESSOA"));
    return l;
}

// Wraps an expected message in TextoComUsuario, the form that every textosMostrados comparison
// below is made against.
QString comUsuario(const QString& texto) {
    return TextoComUsuario(texto);
}

} // namespace

// One database and one TDM are built once for all cases, and the scripted message sink and person
// picker are installed globally. Before every case, init resets the session and both scripts. Rows
// that a case inserts or deletes stay in the shared database for the cases that run after it.
class TstTelasCadastro : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void modosDosBotoesPorTeclas();
    void gravacaoQueFalhaMantemODigitado();
    void tituloOrdenaECores_data();
    void tituloOrdenaECores();
    void filtroContem();
    void codigoDuplicadoRecusado();
    void codigoDigitadoFicaNaPessoa();
    void confidencial_data();
    void confidencial();
    void contaLigada();
    void limpezaCpfCnpjEFantasia();
    void fornecedorPorParametro_data();
    void fornecedorPorParametro();
    void enterEEsc();
    void exclusaoDePessoaComLancamentos();
    void exclusaoJaFeitaEmOutraEstacao_data();
    void exclusaoJaFeitaEmOutraEstacao();
    void contaOuroGravaOTipo();
    void dadosImportantesPeloTeclado();

private:
    // abre creates a form of type T, gives it a fixed size, shows it and activates it. If the
    // window never becomes active, this only logs a warning, and the case goes on to its own focus
    // checks.
    template <typename T> std::unique_ptr<T> abre();
    void tecla(QWidget* w, Qt::Key k) { QTest::keyClick(w, k); }
    // umValor runs one query on a fresh connection and transaction, apart from the form's own
    // connection. It returns the first column of the first row, trimmed, or an empty string when
    // no row comes back.
    QString umValor(const QString& sql);

    // Owns the test database; dm_ is reset before it in cleanupTestCase, so the connections close
    // before the database goes away.
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    // msg_ and picker_ are installed by pointer as the global message sink and person search, so
    // cleanupTestCase uninstalls them before anything else is torn down.
    ScriptedMensagens msg_;
    PesquisaPessoasRoteirizada picker_;
};

void TstTelasCadastro::initTestCase() {
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    // Each seed row is code, kind, name. Codes 2, 9 and 10 exist both as clients and as bank
    // accounts, which lets the title-sort case compare how the two registers order the same codes.
    // 77 (kind G) and 78 (kind O) serve the linked-account and supplier cases.
    const char* pessoas[][3] = {{"2", "C", "JOSE SILVA"}, {"10", "C", "ANA SILVEIRA"}, {"9", "C", "BRUNO COSTA"},
                                {"77", "G", "OURO CLIENTE"}, {"78", "O", "OURO FORNECEDOR"}, {"9", "B", "BANCO NOVE"},
                                {"10", "B", "BANCO DEZ"}, {"2", "B", "BANCO DOIS"}};
    // Every row gets status '2' and fisjur '2'. Kind B goes into company 2 and every other kind
    // into company 1, the company that init selects.
    for (const auto& p : pessoas)
        // Bank accounts live in company 2 so that their codes may repeat those of the clients.
        base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status, fisjur) values "
                               "('%1', '%2', '%3', '%4', '2', '2')")
                           .arg(QString(p[1]) == "B" ? "2" : "1", p[0], p[1], p[2]));
    // Installed after the seed, so every form opened later sends its messages to msg_ and its
    // person searches to picker_.
    instalaMensagens(&msg_);
    instalaPesquisaPessoas(&picker_);
}

void TstTelasCadastro::cleanupTestCase() {
    // Reverse order of setup: the global hooks are dropped before the objects they point to, TDM
    // closes before the database is removed, and the session is cleared last.
    instalaPesquisaPessoas(nullptr);
    instalaMensagens(nullptr);
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Each case starts as company 1 and user JOAO with a fixed typing date, no recorded messages and
// no queued answers. A case that needs another company or right sets it after this.
void TstTelasCadastro::init() {
    sessao().limpa();
    sessao().CodEmpresa = "1";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "JOAO";
    sessao().DataDigitacao = QDate(2024, 3, 5);
    msg_.limpa();
    msg_.respostas.clear();
    picker_.respostas.clear();
    picker_.tiposPedidos.clear();
}

template <typename T> std::unique_ptr<T> TstTelasCadastro::abre() {
    auto f = std::make_unique<T>();
    f->resize(1000, 700);
    f->show();
    f->activateWindow();
    if (!QTest::qWaitForWindowActive(f.get()))
        qWarning("janela não ativa");
    return f;
}

QString TstTelasCadastro::umValor(const QString& sql) {
    db::Connection c;
    c.open(base_->params());
    db::Transaction t(c);
    db::Query q(t, sql);
    q.execute();
    // A count on an empty company comes back as "0", which is why the checks compare strings.
    return q.next() ? db::textoDe(q.value(0)).trimmed() : QString();
}

void TstTelasCadastro::modosDosBotoesPorTeclas() {
    // Company 3 has no seeded rows, so the list starts empty and every company-3 count below sees
    // only what this case saves.
    sessao().CodEmpresa = "3";
    auto f = abre<TFContaBanco>();
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    QCOMPARE(QApplication::focusWidget(), f->epesquisa);
    QVERIFY(f->Tlista.vazio());
    tecla(f->epesquisa, Qt::Key_F4); // nothing to change
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);

    // F3 opens an inclusion on the record page with only save and cancel enabled and the navigator
    // off, so the F7 and F6 below change nothing and raise no message.
    tecla(f->epesquisa, Qt::Key_F3);
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QVERIFY(f->bgravar->isEnabled() && f->bcancelar->isEnabled());
    QVERIFY(!f->bnovo->isEnabled() && !f->bexcluir->isEnabled() && !f->bsair->isEnabled());
    QVERIFY(!f->navegador->isEnabled());
    QCOMPARE(QApplication::focusWidget(), f->DBEdit1);
    tecla(f->DBEdit1, Qt::Key_F7); // exit disabled while editing
    tecla(f->DBEdit1, Qt::Key_F6); // delete disabled too
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
    QVERIFY(msg_.registros.isEmpty());

    // A blank name is refused before any database work.
    tecla(f->DBEdit1, Qt::Key_F4);
    // The first required field left blank gives exactly one message and moves focus to the name
    // box, and the company-3 count still reads "0".
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Despesa e um campo obrigatório")});
    QCOMPARE(QApplication::focusWidget(), f->DBEdit2);
    QCOMPARE(umValor("select count(*) from pessoas where codempresa = '3'"), QString("0"));

    // Typed in lowercase, the name box shows it in uppercase.
    QTest::keyClicks(f->DBEdit2, "caixa loja");
    QCOMPARE(f->DBEdit2->text(), QString("CAIXA LOJA"));
    tecla(f->DBEdit2, Qt::Key_F4);
    // After the save, the form is browsing again and the code box holds the key that was assigned.
    // One row exists with that key, kind B and status 2, along with one INCLUSAO audit record for
    // DESPESA.
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    QVERIFY(!f->bgravar->isEnabled() && f->bnovo->isEnabled() && f->bsair->isEnabled());
    QVERIFY(f->navegador->isEnabled());
    const QString codigo = f->DBEdit1->text();
    QVERIFY(!codigo.isEmpty());
    // Name, kind and status concatenated: "CAIXA LOJA" + "B" + "2" gives "CAIXA LOJAB2".
    QCOMPARE(umValor("select nome || tipo || status from pessoas where codempresa = '3' and codpessoa = '" + codigo + "'"),
             QString("CAIXA LOJAB2"));
    QCOMPARE(codigosLista(*f), QStringList{codigo});
    QCOMPARE(umValor("select operacao || tabela from auditoria where codempresa = '3'"), QString("INCLUSAODESPESA"));

    // Save and cancel do nothing until a field changes; the first keystroke starts the edit.
    tecla(f->DBEdit2, Qt::Key_F4);
    tecla(f->DBEdit2, Qt::Key_F5);
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    // One typed "X" switches to Editando and disables Novo, and F5 then puts back the saved name.
    QTest::keyClicks(f->DBEdit2, "X");
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    QVERIFY(f->bgravar->isEnabled() && !f->bnovo->isEnabled());
    tecla(f->DBEdit2, Qt::Key_F5);
    QCOMPARE(f->DBEdit2->text(), QString("CAIXA LOJA"));
    QVERIFY(f->bnovo->isEnabled());

    // F7 from the record page returns to the search page with focus in the search box, and a
    // second F7 there closes the window.
    tecla(f->DBEdit2, Qt::Key_F7);
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    QCOMPARE(QApplication::focusWidget(), f->epesquisa);
    tecla(f->epesquisa, Qt::Key_F7);
    QVERIFY(!f->isVisible());
}

// Forces a failing insert. The form shows "Erro salvando dados" and stays in Incluindo with the
// typed name and no code, and neither the person nor an audit row is written.
void TstTelasCadastro::gravacaoQueFalhaMantemODigitado() {
    auto f = abre<TFCliente>();
    tecla(f->epesquisa, Qt::Key_F3);
    QTest::keyClicks(f->DBEdit3, QString(20, 'A'));
    // The widget's limit is raised first; otherwise QLineEdit would cut the typing at its own
    // maxLength, and the overlong value would never reach the insert.
    f->edRazao->setMaxLength(200);
    Digita(f->edRazao, QString(120, 'B')); // more than the column holds
    tecla(f->DBEdit3, Qt::Key_F4);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().titulo, QString("Erro salvando dados"));
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QCOMPARE(f->DBEdit3->text(), QString(20, 'A'));
    // The code box stays empty, so the failed insert left no key behind.
    QVERIFY(f->DBEdit1->text().isEmpty());
    QCOMPARE(umValor("select count(*) from pessoas where nome = '" + QString(20, 'A') + "'"), QString("0"));
    QCOMPARE(umValor("select count(*) from auditoria where tabela = 'PESSOA'"), QString("0"));
    // F5 drops the inclusion, and the form goes back to browsing.
    tecla(f->DBEdit3, Qt::Key_F5);
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
}

// Both rows use the seeded codes 2, 9 and 10. Clients order them as numbers (2, 9, 10), and bank
// accounts order them as text, giving "10", "2", "9".
void TstTelasCadastro::tituloOrdenaECores_data() {
    QTest::addColumn<bool>("pessoa");
    QTest::addColumn<QStringList>("ascendente");
    QTest::newRow("clientes: código numérico") << true << QStringList({"2", "9", "10"});
    QTest::newRow("bancos: código como texto") << false << QStringList({"10", "2", "9"});
}

void TstTelasCadastro::tituloOrdenaECores() {
    QFETCH(bool, pessoa);
    QFETCH(QStringList, ascendente);
    // Bank accounts were seeded in company 2, so the session moves there before the form opens.
    if (!pessoa)
        sessao().CodEmpresa = "2";
    std::unique_ptr<TFCadastro> f;
    if (pessoa)
        f = abre<TFCliente>();
    else
        f = abre<TFContaBanco>();
    // The list opens sorted by NOME, which shows as the ascending colour on that title.
    const int nome = f->Grid->colunaDoCampo("NOME");
    QCOMPARE(f->Grid->modelo()->corTitulo(nome), CorTitulo::Ascendente);
    QHeaderView* h = f->Grid->horizontalHeader();
    // Clicks 5 pixels into the column's header section, halfway down, through the header viewport,
    // the way a mouse user would.
    const auto clica = [&](int coluna) {
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(coluna) + 5, h->height() / 2));
    };
    const int codigo = f->Grid->colunaDoCampo("CODPESSOA");
    // The first click on the code title sorts ascending, gives that title the ascending colour and
    // returns the name title to normal.
    clica(codigo);
    QCOMPARE(codigosLista(*f), ascendente);
    QCOMPARE(f->Grid->modelo()->corTitulo(codigo), CorTitulo::Ascendente);
    QCOMPARE(f->Grid->modelo()->corTitulo(nome), CorTitulo::Normal);
    // The second click on the same title reverses the order to descending.
    clica(codigo);
    QStringList descendente = ascendente;
    std::reverse(descendente.begin(), descendente.end());
    QCOMPARE(codigosLista(*f), descendente);
    QCOMPARE(f->Grid->modelo()->corTitulo(codigo), CorTitulo::Descendente);
    clica(codigo); // two steps: back to ascending, never to the default order
    QCOMPARE(codigosLista(*f), ascendente);
}

// "sil" matches SILVA and SILVEIRA (codes 2 and 10) but not COSTA. The order 10, 2 follows the
// names, ANA before JOSE. Clearing the box brings back all three clients.
void TstTelasCadastro::filtroContem() {
    auto f = abre<TFCliente>();
    QTest::keyClicks(f->epesquisa, "sil");
    QCOMPARE(codigosLista(*f), QStringList({"10", "2"}));
    f->epesquisa->clear();
    QCOMPARE(f->Tlista.count(), 3);
}

// The code box keeps digits only and at most 12 of them: "9x9" becomes "99", and 13 digits keep
// their first 12. Leaving the box with 10, an existing client, gives the duplicate warning titled
// "Atenção" and keeps focus in the box.
void TstTelasCadastro::codigoDuplicadoRecusado() {
    auto f = abre<TFCliente>();
    tecla(f->epesquisa, Qt::Key_F3);
    QTest::keyClicks(f->DBEdit1, "9x9");
    QCOMPARE(f->DBEdit1->text(), QString("99")); // digits only
    Digita(f->DBEdit1, "1234567890123");
    QCOMPARE(f->DBEdit1->text(), QString("123456789012"));
    Digita(f->DBEdit1, "10");
    tecla(QApplication::focusWidget(), Qt::Key_Tab);
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Registro já cadastrado com esse codigo !")});
    QCOMPARE(msg_.ultimo().titulo, QString("Atenção"));
    QCOMPARE(QApplication::focusWidget(), f->DBEdit1);
    // F5 drops the pending inclusion before the form is destroyed.
    tecla(f->DBEdit1, Qt::Key_F5);
}

// On the employee register, a code typed by hand is the key that gets saved, along with the kind
// and flags the form fills in. The next inclusion left without a code receives 801.
void TstTelasCadastro::codigoDigitadoFicaNaPessoa() {
    auto f = abre<TFFuncionario>();
    tecla(f->epesquisa, Qt::Key_F3);
    QTest::keyClicks(f->DBEdit1, "800");
    tecla(f->DBEdit1, Qt::Key_Tab);
    QTest::keyClicks(f->DBEdit3, "func oitocentos");
    tecla(f->DBEdit3, Qt::Key_F4);
    // If any message appeared, QVERIFY2 prints every message shown, joined by '|'.
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(msg_.textosMostrados().join('|')));
    QCOMPARE(f->DBEdit1->text(), QString("800"));
    // tipo F, tipo2 2, fisjur 2, fechamento_contabil N and status 2 concatenate to "F22N2".
    QCOMPARE(umValor("select tipo || tipo2 || fisjur || fechamento_contabil || status from pessoas where codpessoa = '800'"),
             QString("F22N2"));
    // The next blank-code holder gets a key above the one kept.
    tecla(f->DBEdit3, Qt::Key_F3);
    QTest::keyClicks(f->DBEdit3, "outro");
    tecla(f->DBEdit3, Qt::Key_F4);
    QCOMPARE(f->DBEdit1->text(), QString("801"));
}

// The confidential page opens for JOAO only with the right, and for ADMIN even without it; JOAO
// without the right is refused.
void TstTelasCadastro::confidencial_data() {
    QTest::addColumn<QString>("usuario");
    QTest::addColumn<bool>("direito");
    QTest::addColumn<bool>("permitida");
    QTest::newRow("sem direito") << "JOAO" << false << false;
    QTest::newRow("com direito") << "JOAO" << true << true;
    QTest::newRow("ADMIN") << "ADMIN" << false << true;
}

void TstTelasCadastro::confidencial() {
    QFETCH(QString, usuario);
    QFETCH(bool, direito);
    QFETCH(bool, permitida);
    sessao().NomeUsuario = usuario;
    sessao().LibAlteraConfidencial = direito;
    auto f = abre<TFCliente>();
    f->Grid->setFocus();
    // F4 from the grid opens the current row on the record page.
    tecla(f->Grid, Qt::Key_F4);
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
    // The page change is tried directly. A refusal shows one message and leaves the main page
    // current.
    f->PageControl2->setCurrentWidget(f->tabconf);
    QCOMPARE(f->PageControl2->currentWidget() == f->tabconf, permitida);
    if (permitida) {
        QVERIFY(msg_.registros.isEmpty());
        // Even when the page opens, the limit box stays disabled until an edit starts.
        QVERIFY(!f->edLimite->isEnabled());
    } else {
        QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario("Usuário sem permissão,\rDados confidenciais do cliente")});
        QCOMPARE(f->PageControl2->currentWidget(), f->tabprincipal);
    }
}

// The first click takes the queued person 77 and fills in its code and name. The second click gets
// nullopt and clears both, so a cancelled pick empties the link instead of keeping the old one.
void TstTelasCadastro::contaLigada() {
    auto f = abre<TFCliente>();
    QVERIFY(!f->pnContraPartida->isHidden());
    tecla(f->epesquisa, Qt::Key_F3);
    PessoaEscolhida p;
    p.PesqCodPessoa = "77";
    picker_.respostas.enqueue(p);
    picker_.respostas.enqueue(std::nullopt); // the user leaves the picker with Esc
    f->btnLocContraPartida->click();
    // The client register asks the picker for kind G only.
    QCOMPARE(picker_.tiposPedidos, QStringList{"G"});
    QCOMPARE(f->edCodContraPartida->text(), QString("77"));
    QCOMPARE(f->lblNomeContraPartida->text(), QString("OURO CLIENTE"));
    f->btnLocContraPartida->click();
    QCOMPARE(f->edCodContraPartida->text(), QString());
    QCOMPARE(f->lblNomeContraPartida->text(), QString());

    // The third pick, during a new inclusion, sets 77 again, and the save writes it to
    // fornecedor_codpessoa.
    picker_.respostas.enqueue(p);
    f->btnLocContraPartida->click();
    QTest::keyClicks(f->DBEdit3, "ligado");
    tecla(f->DBEdit3, Qt::Key_F4);
    const QString codigo = f->DBEdit1->text();
    QCOMPARE(umValor("select fornecedor_codpessoa from pessoas where codpessoa = '" + codigo + "'"), QString("77"));
    f->btnDelContraPartida->click(); // starts editing and empties it
    QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    tecla(f->DBEdit3, Qt::Key_F4);
    // coalesce turns only a null into "-", so this proves the cleared link is stored as null and
    // not as an empty string.
    QCOMPARE(umValor("select coalesce(fornecedor_codpessoa, '-') from pessoas where codpessoa = '" + codigo + "'"),
             QString("-"));
}

// The name left with Tab shows up in the razão box. Choosing "Juridica" strips the CPF/CNPJ mask
// down to its 14 digits and hides the natural-person page, and the first button brings that page
// back.
void TstTelasCadastro::limpezaCpfCnpjEFantasia() {
    auto f = abre<TFCliente>();
    tecla(f->epesquisa, Qt::Key_F3);
    f->DBEdit3->setFocus();
    QTest::keyClicks(f->DBEdit3, "loja da praca");
    tecla(f->DBEdit3, Qt::Key_Tab);
    QCOMPARE(f->edRazao->text(), QString("LOJA DA PRACA"));
    QTest::keyClicks(f->edCpfCnpj, "12.345.678/0001-90");
    QVERIFY(f->PageControl2->isTabVisible(f->PageControl2->indexOf(f->Pgdados_f)));
    f->RDFISJUR->botoes().at(1)->click(); // "Juridica"
    QCOMPARE(f->edCpfCnpj->text(), QString("12345678000190"));
    QVERIFY(!f->PageControl2->isTabVisible(f->PageControl2->indexOf(f->Pgdados_f)));
    f->RDFISJUR->botoes().at(0)->click();
    QVERIFY(f->PageControl2->isTabVisible(f->PageControl2->indexOf(f->Pgdados_f)));
    // F5 discards the inclusion, so nothing from this case is saved.
    tecla(f->DBEdit3, Qt::Key_F5);
}

// With UsaContaFechamento "S", the supplier register works on kind A and shows the linked-account
// panel, whose picker asks for kind O. With "N" or an empty value, it works on kind O with no
// panel.
void TstTelasCadastro::fornecedorPorParametro_data() {
    QTest::addColumn<QString>("parametro");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<QString>("filtroPicker");
    QTest::newRow("S") << "S" << "A" << "O";
    QTest::newRow("N") << "N" << "O" << "";
    QTest::newRow("vazio") << "" << "O" << "";
}

void TstTelasCadastro::fornecedorPorParametro() {
    QFETCH(QString, parametro);
    QFETCH(QString, tipo);
    QFETCH(QString, filtroPicker);
    sessao().UsaContaFechamento = parametro;
    auto f = abre<TFFornecedor>();
    QCOMPARE(f->TipoCad, tipo);
    QCOMPARE(!f->pnContraPartida->isHidden(), !filtroPicker.isEmpty());
    // Only the seeded 78 is of kind O, and no row is of kind A, so that list is empty.
    QCOMPARE(codigosLista(*f), tipo == "O" ? QStringList{"78"} : QStringList{});
    if (!filtroPicker.isEmpty()) {
        tecla(f->epesquisa, Qt::Key_F3);
        f->btnLocContraPartida->click();
        QCOMPARE(picker_.tiposPedidos, QStringList{filtroPicker});
        tecla(f->DBEdit3, Qt::Key_F5);
    }
    // The employee register hides the panel whatever the parameter.
    auto g = abre<TFFuncionario>();
    QVERIFY(g->pnContraPartida->isHidden());
}

// Enter in the search box moves to the grid, and Esc in the grid moves back.
void TstTelasCadastro::enterEEsc() {
    auto f = abre<TFCliente>();
    tecla(f->epesquisa, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), f->Grid);
    tecla(f->Grid, Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), f->epesquisa);
    // Down in the search box, then Enter on the grid, opens the row on the record page with focus
    // in the name box.
    tecla(f->epesquisa, Qt::Key_Down);
    f->Grid->setFocus();
    tecla(f->Grid, Qt::Key_Return); // opens the row
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
    QCOMPARE(QApplication::focusWidget(), f->DBEdit3);
    // Enter in a record box moves focus onward, and Esc returns it to the name box.
    tecla(f->DBEdit3, Qt::Key_Return);
    QVERIFY(QApplication::focusWidget() != f->DBEdit3);
    tecla(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(QApplication::focusWidget(), f->DBEdit3);
    tecla(f->DBEdit3, Qt::Key_F5);

    // The small registers re-query on Enter in the search box.
    sessao().CodEmpresa = "2";
    auto b = abre<TFContaBanco>();
    // The row goes in behind the open form, so the list still counts 3 until Enter in the search
    // box reads it again and finds 4.
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('2', '50', 'B', 'NOVA', '2')");
    QCOMPARE(b->Tlista.count(), 3);
    tecla(b->epesquisa, Qt::Key_Return);
    QCOMPARE(b->Tlista.count(), 4);
    QCOMPARE(QApplication::focusWidget(), b->epesquisa);
}

// Employee 600 has two postings. Without LibLimpaMovimento, the delete is refused outright. With
// it, a question counts the postings; "no" keeps everything, and "yes" moves both postings to
// conta_apagados, deletes the person, audits the EXCLUSAO and returns to a list without 600.
void TstTelasCadastro::exclusaoDePessoaComLancamentos() {
    base_->executa("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('1', '600', 'F', 'SAI', '2')");
    for (const char* id : {"9001", "9002"})
        base_->executa(QString("insert into conta (codempresa, idconta, codigo, data, tipo1, tipo2, tipo3, valor, fino,"
                               " historico) values ('1', '%1', '600', '2024-03-01', 'D', 'R', 'F', 10, 0, 'X')")
                           .arg(id));
    const auto abreLinha = [&](TFPessoa& f) {
        // Puts the grid on the row with code 600 before F4 opens it.
        f.Grid->defineLinhaAtual(f.Tlista.localiza(f.Tlista.campoObrigatorio("CODPESSOA"), QString("600")));
        f.Grid->setFocus();
        tecla(f.Grid, Qt::Key_F4);
        QCOMPARE(f.registro().texto("CODPESSOA"), QString("600"));
        tecla(f.DBEdit3, Qt::Key_F5); // out of edit mode: delete is enabled
    };
    auto f = abre<TFFuncionario>();
    abreLinha(*f);
    tecla(f->DBEdit3, Qt::Key_F6);
    QCOMPARE(msg_.textosMostrados(), QStringList{comUsuario(
                                         "Atenção este registro não pode ser excluido, verifique lancamentos no "
                                         "financeiro do mesmo")});

    sessao().LibLimpaMovimento = true;
    // Clears the refusal so the single message counted next is the question.
    msg_.limpa();
    // The scripted answer to the question is "no", so nothing may change.
    msg_.respostas.enqueue(false);
    tecla(f->DBEdit3, Qt::Key_F6);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().icone, Mensagens::Icone::Pergunta);
    QVERIFY(msg_.ultimo().texto.contains("2 lançamento(s)"));
    QVERIFY(msg_.ultimo().texto.contains("transferência"));
    QCOMPARE(umValor("select count(*) from conta where codigo = '600'"), QString("2"));
    QCOMPARE(umValor("select count(*) from pessoas where codpessoa = '600'"), QString("1"));

    // This time the answer is "yes".
    msg_.respostas.enqueue(true);
    tecla(f->DBEdit3, Qt::Key_F6);
    QCOMPARE(umValor("select count(*) from conta where codigo = '600'"), QString("0"));
    QCOMPARE(umValor("select count(*) from conta_apagados where codigo = '600'"), QString("2"));
    QCOMPARE(umValor("select count(*) from pessoas where codpessoa = '600'"), QString("0"));
    QCOMPARE(umValor("select operacao || tabela from auditoria where operacao = 'EXCLUSAO'"), QString("EXCLUSAOPESSOA"));
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    QVERIFY(!codigosLista(*f).contains("600"));
}

// Five rows cover the client and bank registers, by delete and by save, and the gold register by
// save only. Each row seeds code 601 in its own company and kind.
void TstTelasCadastro::exclusaoJaFeitaEmOutraEstacao_data() {
    QTest::addColumn<QString>("tela");
    QTest::addColumn<QString>("empresa");
    QTest::addColumn<QString>("tipo");
    QTest::addColumn<bool>("gravando"); // F4 on a typed change, else F6
    QTest::newRow("clientes") << "cliente" << "1" << "C" << false;
    QTest::newRow("contas de banco") << "banco" << "2" << "B" << false;
    QTest::newRow("clientes gravando") << "cliente" << "1" << "C" << true;
    QTest::newRow("contas de banco gravando") << "banco" << "2" << "B" << true;
    QTest::newRow("contas de ouro gravando") << "ouro" << "1" << "G" << true;
}

void TstTelasCadastro::exclusaoJaFeitaEmOutraEstacao() {
    // F6, or F4 on a change typed, on a holder that another workstation deleted after it was
    // opened here: said, and the list shown as it is now, taking keys again.
    QFETCH(QString, tela);
    QFETCH(QString, empresa);
    QFETCH(QString, tipo);
    QFETCH(bool, gravando);
    sessao().CodEmpresa = empresa;
    base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status) values ('%1', '601', '%2',"
                           " 'JA EXCLUIDO', '2')")
                       .arg(empresa, tipo));
    std::unique_ptr<TFCadastro> f;
    if (tela == "cliente")
        f = abre<TFCliente>();
    else if (tela == "banco")
        f = abre<TFContaBanco>();
    else
        f = abre<TFContaOuro>();
    // Selects 601 and opens it on the record page.
    f->Grid->defineLinhaAtual(f->Tlista.localiza(f->Tlista.campoObrigatorio("CODPESSOA"), QString("601")));
    f->Grid->setFocus();
    tecla(f->Grid, Qt::Key_F4);
    QCOMPARE(f->registro().texto("CODPESSOA"), QString("601"));
    if (gravando) {
        // End, then " NOVO", appends to the focused box, and that first keystroke starts the edit.
        tecla(QApplication::focusWidget(), Qt::Key_End);
        QTest::keyClicks(QApplication::focusWidget(), " NOVO");
        QCOMPARE(f->estado(), TFCadastro::Estado::Editando);
    } else {
        tecla(QApplication::focusWidget(), Qt::Key_F5); // out of edit mode: delete is enabled
    }
    // Deletes the row outside the form after it was opened here, standing in for the other
    // workstation.
    base_->executa(QString("delete from pessoas where codempresa = '%1' and codpessoa = '601'").arg(empresa));
    // The audit count is read before the key, so the check below can show that the failed
    // operation added no audit record.
    const QString auditorias = umValor("select count(*) from auditoria");
    msg_.limpa();
    tecla(QApplication::focusWidget(), gravando ? Qt::Key_F4 : Qt::Key_F6);
    // A save reports the RegistroAlteradoEmOutraEstacao message for 601, and a delete reports its
    // own text naming 601; both are titled "Atenção".
    QCOMPARE(msg_.textosMostrados(),
             QStringList{comUsuario(gravando ? RegistroAlteradoEmOutraEstacao("601").message()
                                             : "O registro 601 foi excluído em outra estação depois de aberto aqui.")});
    QCOMPARE(msg_.ultimo().titulo, QString("Atenção"));
    // Back on the search page, with focus in the search box and 601 gone from the list that was
    // read again.
    QCOMPARE(f->paginas->currentWidget(), f->tab_pesq);
    QCOMPARE(QApplication::focusWidget(), f->epesquisa);
    QVERIFY(!codigosLista(*f).contains("601"));
    QCOMPARE(umValor("select count(*) from auditoria"), auditorias);
    QCOMPARE(umValor("select count(*) from pessoas where codpessoa = '601'"), QString("0"));
    // The register takes keys again: F3 starts an inclusion.
    tecla(QApplication::focusWidget(), Qt::Key_F3);
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QCOMPARE(f->paginas->currentWidget(), f->tab_cadastro);
}

void TstTelasCadastro::contaOuroGravaOTipo() {
    // Company 4 starts empty. A new gold account defaults to choice O, and the third button
    // selects "Estoque", which is stored as kind H and shown through TIPODESCRICAO.
    sessao().CodEmpresa = "4";
    auto f = abre<TFContaOuro>();
    tecla(f->epesquisa, Qt::Key_F3);
    QCOMPARE(f->RadioGroup1->codigo(), QString("O"));
    QTest::keyClicks(f->DBEdit2, "estoque cofre");
    f->RadioGroup1->botoes().at(2)->click();
    tecla(f->DBEdit2, Qt::Key_F4);
    QCOMPARE(f->Tlista.count(), 1);
    QCOMPARE(db::textoDe(f->Tlista.valor(0, "TIPODESCRICAO")), QString("Estoque"));
    QCOMPARE(umValor("select tipo from pessoas where codempresa = '4'"), QString("H"));
}


// The holder register stores what was typed: letters in "Renda Mensal" never reach the field,
// an impossible birth date is refused when leaving the box and again at the save (nothing is
// stored as an empty date), and the text boxes take their columns' sizes.
void TstTelasCadastro::dadosImportantesPeloTeclado() {
    auto f = abre<TFCliente>();
    // PROF must have a known size, or comparing maxLength against it would prove nothing.
    QVERIFY(TamanhoColuna("PESSOAS", "PROF") > 0);
    QCOMPARE(f->DBEdit3->maxLength(), TamanhoColuna("PESSOAS", "NOME"));
    auto* prof = f->findChild<QLineEdit*>("edPROF");
    QCOMPARE(prof->maxLength(), TamanhoColuna("PESSOAS", "PROF"));

    tecla(f->epesquisa, Qt::Key_F3);
    QTest::keyClicks(f->DBEdit3, "RENDA TESTE");
    f->PageControl2->setCurrentWidget(f->Pgdados_f);
    f->edRenda->setFocus();
    // The letters never reach the field: "1a5b00,5x0" keeps 1, 5, 0, 0, the comma, 5 and 0, which
    // gives "1500,50".
    QTest::keyClicks(QApplication::focusWidget(), "1a5b00,5x0");
    QCOMPARE(f->edRenda->text(), QString("1500,50"));
    f->edNascimento->setFocus();
    // February has no 31st, so Tab shows "Data inválida" and returns focus to the date box. QTRY_
    // lets queued events run before each check.
    QTest::keyClicks(QApplication::focusWidget(), "31022000");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QTRY_COMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().texto, comUsuario("Data inválida"));
    QCOMPARE(msg_.ultimo().titulo, QString("Atenção"));
    QTRY_COMPARE(QApplication::focusWidget(), f->edNascimento);

    // Saved from another page: the date is refused again and its page comes up.
    f->PageControl2->setCurrentWidget(f->tabprincipal);
    f->DBEdit3->setFocus();
    // Saving from the main page shows the same message a second time, stays in Incluindo, brings
    // the data page forward and puts focus back in the date. Nothing is stored.
    tecla(f->DBEdit3, Qt::Key_F4);
    QCOMPARE(msg_.registros.size(), 2);
    QCOMPARE(msg_.ultimo().texto, comUsuario("Data inválida"));
    QCOMPARE(f->estado(), TFCadastro::Estado::Incluindo);
    QCOMPARE(f->PageControl2->currentWidget(), f->Pgdados_f);
    QTRY_COMPARE(QApplication::focusWidget(), f->edNascimento);
    QCOMPARE(umValor("select count(*) from pessoas where nome = 'RENDA TESTE'"), QString("0"));

    // The date selected: what is typed replaces it.
    QCOMPARE(f->edNascimento->selectedText(), f->edNascimento->displayText());
    QTest::keyClicks(QApplication::focusWidget(), "28022000");
    // F4 straight from the date box saves with no new message. The stored income and date read
    // back in the database's own format, with a decimal point instead of the comma.
    tecla(f->edNascimento, Qt::Key_F4);
    QCOMPARE(msg_.registros.size(), 2);
    QCOMPARE(f->estado(), TFCadastro::Estado::Navegando);
    QCOMPARE(umValor("select rendamensal from pessoas where nome = 'RENDA TESTE'"), QString("1500.50"));
    QCOMPARE(umValor("select dtnasc from pessoas where nome = 'RENDA TESTE'"), QString("2000-02-28"));
}

// QTEST_MAIN creates the application and runs each private slot in declaration order, with init
// before each one. Because the database is shared, that order decides which rows later cases find.
QTEST_MAIN(TstTelasCadastro)
#include "tst_telascadastro.moc"
