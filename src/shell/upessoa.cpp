/*
 * Builds the account-holder register on the register kit, for one kind of holder. A table
 * definition restricts the kit to that kind, and the constructor binds each control to its column
 * through vinculo across four tab pages. The kit's hooks valoresNovos, valida and exclui add
 * defaults, a code check and a guarded delete. The linked account keeps only a code; its name is
 * read from the database again every time that code's text changes, and once on show. Three thin
 * subclasses fix the kind, and RegistraTelasCadastro hands the main window one factory per
 * register action.
 */
#include "shell/upessoa.h"

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/trataexcecao.h"
#include "shell/ucontabanco.h"
#include "shell/ucontaouro.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"

#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

using namespace Qt::StringLiterals;

namespace {

// Stored columns the kit reads and writes for a holder row; the key CODPESSOA is not in the list,
// and STATUSDESCRICAO is calculated (see defPessoa), so it is not here either.
const QStringList ColunasPessoa = {
    u"TIPO"_s,      u"NOME"_s,        u"RAZAO"_s,       u"CPF_CNPJ"_s,   u"FONE"_s,       u"FAX"_s,
    u"ENDERECO"_s,  u"BAIRRO"_s,      u"CIDADE"_s,      u"ESTADO"_s,     u"CEP"_s,        u"DT_CAD"_s,
    u"OBS"_s,       u"RENDAMENSAL"_s, u"LIMITE"_s,      u"DTNASC"_s,     u"CONJUGUE"_s,   u"SEXO"_s,
    u"PROF"_s,      u"CIVIL"_s,       u"TRABALHO"_s,    u"ENDTRAB"_s,    u"FONETRAB"_s,   u"DATAADM"_s,
    u"ORGAOEXP"_s,  u"UFORGAOEXP"_s,  u"CELULAR"_s,     u"CONTATO"_s,    u"EMAIL"_s,      u"FONE2"_s,
    u"FONEP"_s,     u"FONEM"_s,       u"PAI"_s,         u"MAE"_s,        u"SITE"_s,       u"MSN"_s,
    u"LOCALNASCIMENTO"_s, u"BLOQUEIALIMITE"_s, u"STATUS"_s, u"FISJUR"_s, u"RG_IE"_s,      u"TIPO2"_s,
    u"CODUSUARIO"_s, u"FORNECEDOR_CODPESSOA"_s, u"FECHAMENTO_CONTABIL"_s};

// Definition for one kind: rows are limited to TIPO equal to tipo. STATUSDESCRICAO is worked out
// by the SQL from STATUS: '2' gives 'Sim', and any other value, NULL included, falls to ELSE and
// gives 'Não'. mantemCodigoDigitado keeps a code the user typed instead of drawing one.
DefCadastro defPessoa(const QString& tipo) {
    DefCadastro d;
    d.tipos = {tipo};
    d.colunas = ColunasPessoa;
    d.calculadas = {{u"STATUSDESCRICAO"_s, u"CAST(CASE STATUS WHEN '2' THEN 'Sim' ELSE 'Não' END AS VARCHAR(30))"_s}};
    d.tabelaAuditoria = u"PESSOA"_s;
    d.mantemCodigoDigitado = true;
    return d;
}

} // namespace

// Only ".", "-" and "/" are dropped; spaces, letters and other signs stay. "123.456.789-09" gives
// "12345678909", "12.345.678/0001-95" gives "12345678000195", and an empty text stays empty.
QString TFPessoa::LimpaCpfCnpj(const QString& texto) {
    QString t = texto;
    t.remove(QLatin1Char('.')).remove(QLatin1Char('-')).remove(QLatin1Char('/'));
    return t;
}

TFPessoa::TFPessoa(const QString& tipoCad, QWidget* parent)
    : TFCadastro(u"Cadastro de Pessoas"_s, defPessoa(tipoCad), parent), TipoCad(tipoCad) {
    setObjectName(u"FPessoa"_s);
    textoNomeObrigatorio = u"Nome e um campo obrigatorio pra cliente"_s;
    ordenaNoBanco = true;

    // Lines of text: the column, its length and whether it is kept in upper case.
    const auto linha = [this](QWidget* pai, const QString& coluna, int tamanho, bool maiusculo) {
        QLineEdit* e = maiusculo ? new EditMaiusculo(pai) : new QLineEdit(pai);
        e->setObjectName(u"ed"_s + coluna);
        e->setMaxLength(tamanho);
        vinculo->liga(coluna, e);
        return e;
    };

    DBEdit3 = linha(tab_cadastro, u"NOME"_s, 100, true);
    // Replaces the "edNOME" name linha gave it; eventFilter tells this field apart by its pointer,
    // not by its name.
    DBEdit3->setObjectName(u"DBEdit3"_s);
    formulario->addRow(u"Fantasia"_s, DBEdit3);
    // The two codes are the ones the list's "Ativo" column reads: STATUS '2' shows as 'Sim'.
    DBCheckBox1 = new CaixaCodigo(u"Ativo"_s, u"2"_s, u"1"_s, tab_cadastro);
    DBCheckBox1->setObjectName(u"DBCheckBox1"_s);
    formulario->addRow(QString(), DBCheckBox1);
    vinculo->liga(u"STATUS"_s, DBCheckBox1);

    PageControl2 = new QTabWidget(tab_cadastro);
    PageControl2->setObjectName(u"PageControl2"_s);
    corpoCadastro->addWidget(PageControl2);

    // ---- "Principal"
    tabprincipal = new QWidget(PageControl2);
    tabprincipal->setObjectName(u"tabprincipal"_s);
    auto* g = new QGridLayout(tabprincipal);
    int r = 0;
    // Each logical column c takes two grid columns: the label goes in 2c and the field in 2c+1,
    // and span counts grid columns. So par(1, …) fills grid columns 2 and 3, and edRazao with span
    // 3 covers columns 1 to 3. r is captured by reference, so each ++r moves the following pairs
    // down one row.
    const auto par = [&](int coluna, const QString& rotulo, QWidget* w, int span = 1) {
        auto* l = new QLabel(rotulo, tabprincipal);
        l->setBuddy(w);
        g->addWidget(l, r, coluna * 2);
        g->addWidget(w, r, coluna * 2 + 1, 1, span);
    };
    edRazao = linha(tabprincipal, u"RAZAO"_s, 100, true);
    par(0, u"Nome"_s, edRazao, 3);
    ++r;
    edCpfCnpj = linha(tabprincipal, u"CPF_CNPJ"_s, 20, false);
    par(0, u"CPF / CNPJ"_s, edCpfCnpj);
    par(1, u"RG / IE"_s, linha(tabprincipal, u"RG_IE"_s, 20, false));
    ++r;
    par(0, u"Orgão Expe.:"_s, linha(tabprincipal, u"ORGAOEXP"_s, 10, false));
    par(1, u"UF"_s, linha(tabprincipal, u"UFORGAOEXP"_s, 10, false));
    ++r;
    par(0, u"Fone 1"_s, linha(tabprincipal, u"FONE"_s, 15, false));
    par(1, u"Fax"_s, linha(tabprincipal, u"FAX"_s, 15, false));
    ++r;
    par(0, u"Endereço"_s, linha(tabprincipal, u"ENDERECO"_s, 100, true), 3);
    ++r;
    par(0, u"Bairro"_s, linha(tabprincipal, u"BAIRRO"_s, 60, true));
    par(1, u"Cidade"_s, linha(tabprincipal, u"CIDADE"_s, 60, true));
    ++r;
    par(0, u"UF"_s, linha(tabprincipal, u"ESTADO"_s, 2, true));
    par(1, u"Cep"_s, linha(tabprincipal, u"CEP"_s, 9, false));
    ++r;
    par(0, u"E-mail"_s, linha(tabprincipal, u"EMAIL"_s, 40, true));
    par(1, u"Home Page"_s, linha(tabprincipal, u"SITE"_s, 30, true));
    ++r;
    par(0, u"Fone 2"_s, linha(tabprincipal, u"FONE2"_s, 15, true));
    par(1, u"Celular"_s, linha(tabprincipal, u"CELULAR"_s, 15, true));
    ++r;
    par(0, u"Contato"_s, linha(tabprincipal, u"CONTATO"_s, 30, true));
    par(1, u"MSN"_s, linha(tabprincipal, u"MSN"_s, 30, true));
    ++r;
    // FISJUR codes: "2" for Fisica and "1" for Juridica; mostraDadosImportantes hides the "Dados
    // Importantes" page only for "1".
    RDFISJUR = new GrupoOpcoes(u"Fisica / Juridica"_s, {{u"Fisica"_s, u"2"_s}, {u"Juridica"_s, u"1"_s}}, tabprincipal);
    RDFISJUR->setObjectName(u"RDFISJUR"_s);
    vinculo->liga(u"FISJUR"_s, RDFISJUR);
    g->addWidget(RDFISJUR, r, 0, 1, 2);
    auto* dtCad = new QLabel(tabprincipal);
    dtCad->setObjectName(u"DBText1"_s);
    vinculo->liga(u"DT_CAD"_s, dtCad);
    auto* usuCad = new QLabel(tabprincipal);
    usuCad->setObjectName(u"DBText2"_s);
    vinculo->liga(u"USUARIO"_s, usuCad);
    auto* cad = new QFormLayout;
    cad->addRow(u"Data cadastro:"_s, dtCad);
    cad->addRow(u"Usuário cadastro:"_s, usuCad);
    g->addLayout(cad, r, 2, 1, 2);
    ++r;
    // The code field is read-only and takes no focus, so only the two buttons and the binding
    // change it.
    pnContraPartida = new QWidget(tabprincipal);
    pnContraPartida->setObjectName(u"pnContraPartida"_s);
    auto* lcp = new QHBoxLayout(pnContraPartida);
    lcp->setContentsMargins(0, 0, 0, 0);
    lcp->addWidget(new QLabel(u"Contra Partida / Fornecedor"_s, pnContraPartida));
    edCodContraPartida = new QLineEdit(pnContraPartida);
    edCodContraPartida->setObjectName(u"edCodContraPartida"_s);
    edCodContraPartida->setReadOnly(true);
    edCodContraPartida->setFocusPolicy(Qt::NoFocus);
    edCodContraPartida->setMaximumWidth(110);
    vinculo->liga(u"FORNECEDOR_CODPESSOA"_s, edCodContraPartida);
    lblNomeContraPartida = new QLabel(pnContraPartida);
    lblNomeContraPartida->setObjectName(u"lblNomeContraPartida"_s);
    btnLocContraPartida = new QPushButton(u"Localizar Conta"_s, pnContraPartida);
    btnLocContraPartida->setObjectName(u"btnLocContraPartida"_s);
    btnDelContraPartida = new QPushButton(u"Limpar Conta"_s, pnContraPartida);
    btnDelContraPartida->setObjectName(u"btnDelContraPartida"_s);
    lcp->addWidget(edCodContraPartida);
    lcp->addWidget(lblNomeContraPartida, 1);
    lcp->addWidget(btnLocContraPartida);
    lcp->addWidget(btnDelContraPartida);
    g->addWidget(pnContraPartida, r, 0, 1, 4);
    // The empty row after the last one takes the spare height, which keeps the fields packed at
    // the top.
    g->setRowStretch(r + 1, 1);
    PageControl2->addTab(tabprincipal, u"Principal"_s);

    // ---- "Dados Importantes"
    Pgdados_f = new QWidget(PageControl2);
    Pgdados_f->setObjectName(u"Pgdados_f"_s);
    auto* fd = new QFormLayout(Pgdados_f);
    edRenda = new EditValor(TipoValor::Dinheiro, Pgdados_f);
    edRenda->setObjectName(u"edRENDAMENSAL"_s);
    vinculo->liga(u"RENDAMENSAL"_s, edRenda);
    fd->addRow(u"Renda Mensal"_s, edRenda);
    fd->addRow(u"Cônjuge"_s, linha(Pgdados_f, u"CONJUGUE"_s, 40, true));
    fd->addRow(u"Profissão"_s, linha(Pgdados_f, u"PROF"_s, 30, true));
    fd->addRow(u"Local Trabalho"_s, linha(Pgdados_f, u"TRABALHO"_s, 50, true));
    fd->addRow(u"Endereço de Trabalho"_s, linha(Pgdados_f, u"ENDTRAB"_s, 40, true));
    fd->addRow(u"Fone Trab."_s, linha(Pgdados_f, u"FONETRAB"_s, 15, true));
    edAdmissao = new EditData(Pgdados_f);
    edAdmissao->setObjectName(u"edDATAADM"_s);
    vinculo->liga(u"DATAADM"_s, edAdmissao);
    fd->addRow(u"Admissão"_s, edAdmissao);
    fd->addRow(u"Naturalidade"_s, linha(Pgdados_f, u"LOCALNASCIMENTO"_s, 15, true));
    const auto comFone = [&](const QString& rotulo, const QString& coluna, const QString& fone) {
        auto* h = new QHBoxLayout;
        h->addWidget(linha(Pgdados_f, coluna, 50, true), 1);
        h->addWidget(new QLabel(u"Fone"_s, Pgdados_f));
        h->addWidget(linha(Pgdados_f, fone, 15, true));
        fd->addRow(rotulo, h);
    };
    comFone(u"Nome do Pai"_s, u"PAI"_s, u"FONEP"_s);
    comFone(u"Nome da Mãe"_s, u"MAE"_s, u"FONEM"_s);
    edNascimento = new EditData(Pgdados_f);
    edNascimento->setObjectName(u"edDTNASC"_s);
    vinculo->liga(u"DTNASC"_s, edNascimento);
    fd->addRow(u"Data Nascimento"_s, edNascimento);
    cbCivil = new ComboCodigos({{u"Casado(a)"_s, u"1"_s}, {u"Solteiro(a)"_s, u"2"_s}, {u"Divorciado(a)"_s, u"3"_s},
                                {u"Viuvo(a)"_s, u"4"_s}},
                               Pgdados_f);
    cbCivil->setObjectName(u"cbCIVIL"_s);
    vinculo->liga(u"CIVIL"_s, cbCivil);
    fd->addRow(u"Estado Civil"_s, cbCivil);
    cbSexo = new ComboCodigos({{u"Masculino"_s, u"1"_s}, {u"Feminino"_s, u"2"_s}}, Pgdados_f);
    cbSexo->setObjectName(u"cbSEXO"_s);
    vinculo->liga(u"SEXO"_s, cbSexo);
    fd->addRow(u"Sexo"_s, cbSexo);
    PageControl2->addTab(Pgdados_f, u"Dados Importantes"_s);

    // ---- "Confidencial"
    tabconf = new QWidget(PageControl2);
    tabconf->setObjectName(u"tabconf"_s);
    auto* fc = new QFormLayout(tabconf);
    rgMoeda = new GrupoOpcoes(QString(), {{u"Real"_s, u"2"_s}, {u"Ouro"_s, u"1"_s}}, tabconf);
    rgMoeda->setObjectName(u"rgTIPO2"_s);
    vinculo->liga(u"TIPO2"_s, rgMoeda);
    fc->addRow(u"Moeda Base:"_s, rgMoeda);
    rgBloqueia = new GrupoOpcoes(QString(), {{u"Sim"_s, u"2"_s}, {u"Não"_s, u"1"_s}}, tabconf);
    rgBloqueia->setObjectName(u"rgBLOQUEIALIMITE"_s);
    vinculo->liga(u"BLOQUEIALIMITE"_s, rgBloqueia);
    fc->addRow(u"Bloqueia Limite:"_s, rgBloqueia);
    edLimite = new EditValor(TipoValor::Dinheiro, tabconf);
    edLimite->setObjectName(u"edLIMITE"_s);
    // LIMITE stays bound, so its value shows, but it is never edited here.
    edLimite->setEnabled(false);
    edLimite->setToolTip(u"O limite não é digitado neste cadastro."_s);
    vinculo->liga(u"LIMITE"_s, edLimite);
    fc->addRow(u"Limite"_s, edLimite);
    PageControl2->addTab(tabconf, u"Confidencial"_s);

    // ---- "Observações"
    tabobs = new QWidget(PageControl2);
    tabobs->setObjectName(u"tabobs"_s);
    auto* lo = new QVBoxLayout(tabobs);
    mmObs = new QPlainTextEdit(tabobs);
    mmObs->setObjectName(u"DBMemo1"_s);
    vinculo->liga(u"OBS"_s, mmObs);
    lo->addWidget(mmObs);
    PageControl2->addTab(tabobs, u"Observações"_s);

    connect(RDFISJUR, &GrupoOpcoes::escolhido, this, Protege([this] { RDFISJURClick(); }));
    connect(btnLocContraPartida, &QPushButton::clicked, this, Protege([this] { btnLocContraPartidaClick(); }));
    connect(btnDelContraPartida, &QPushButton::clicked, this, Protege([this] { btnDelContraPartidaClick(); }));
    // QLineEdit emits textChanged for setText and clear as well as for typing, so both buttons,
    // and any programmatic change of the code, refresh the name label.
    connect(edCodContraPartida, &QLineEdit::textChanged, this, Protege([this] { edCodContraPartidaChange(); }));
    // Every tab change passes through entraPagina, which may send the user back to "Principal".
    connect(PageControl2, &QTabWidget::currentChanged, this, Protege([this](int i) { entraPagina(i); }));

    // The linked account belongs to clients and suppliers only.
    pnContraPartida->setVisible(TipoCad == u"C" || TipoCad == u"A");
    defineColunas({ColunaGrade(u"CODPESSOA"_s, u"Código"_s, 90, {}, Qt::AlignRight | Qt::AlignVCenter),
                   ColunaGrade(u"NOME"_s, u"Fantasia"_s, 300), ColunaGrade(u"RAZAO"_s, u"Nome"_s, 300),
                   ColunaGrade(u"STATUSDESCRICAO"_s, u"Ativo"_s, 60)});
    // STATUSDESCRICAO is computed by the query, so the grid does not sort on it.
    Grid->ignoraOrdenacao({u"STATUSDESCRICAO"_s});
    // Lets eventFilter see DBEdit3 lose focus, for the copy into "Nome".
    DBEdit3->installEventFilter(this);
}

// The kit's defaults are applied first and then overridden. A new row starts as TipoCad, currency
// "2" (Real), FECHAMENTO_CONTABIL "N" and FISJUR "2" (Fisica), so "Dados Importantes" stays
// visible for it.
void TFPessoa::valoresNovos(Registro& r) {
    TFCadastro::valoresNovos(r);
    r.define(u"TIPO"_s, TipoCad);
    r.define(u"TIPO2"_s, u"2"_s);
    r.define(u"FECHAMENTO_CONTABIL"_s, u"N"_s);
    r.define(u"FISJUR"_s, u"2"_s);
}

bool TFPessoa::valida(Registro& r) {
    if (!TFCadastro::valida(r))
        return false;
    const QString codigo = r.texto(u"CODPESSOA"_s).trimmed();
    // Checked only while inserting and only for a non-blank code; a blank code passes. Editing an
    // existing row never checks it.
    if (estado() == Estado::Incluindo && !codigo.isEmpty() && !ServicoCadastro::codigoValido(codigo)) {
        atencao(u"O código deve ter de 1 a 12 dígitos."_s);
        DBEdit1->setFocus();
        return false;
    }
    return true;
}

// Brings the page visibility and the linked account's name in line with the values just loaded.
void TFPessoa::aoMostrar() {
    mostraDadosImportantes();
    edCodContraPartidaChange();
}

void TFPessoa::enterPesquisa() {
    Grid->setFocus();
}

void TFPessoa::mostraDadosImportantes() {
    // Any code other than "1", empty included, shows the page.
    PageControl2->setTabVisible(PageControl2->indexOf(Pgdados_f), RDFISJUR->codigo() != u"1");
}

void TFPessoa::RDFISJURClick() {
    // iniciaEdicao comes before the text changes, so the record is put into editing first.
    iniciaEdicao();
    edCpfCnpj->setText(LimpaCpfCnpj(edCpfCnpj->text()));
    mostraDadosImportantes();
}

void TFPessoa::btnLocContraPartidaClick() {
    iniciaEdicao();
    // Kind "A" searches the "O" accounts and every other kind the "G" accounts. A cancelled search
    // writes an empty code, which through textChanged also clears the name.
    const bool escolhida = PesquisaPessoa(TipoCad == u"A" ? u"O"_s : u"G"_s);
    edCodContraPartida->setText(escolhida ? sessao().PesqCodPessoa : QString());
}

void TFPessoa::btnDelContraPartidaClick() {
    iniciaEdicao();
    edCodContraPartida->clear();
}

void TFPessoa::edCodContraPartidaChange() {
    const QString codigo = edCodContraPartida->text().trimmed();
    // A blank code clears the name without touching the database.
    if (codigo.isEmpty()) {
        lblNomeContraPartida->clear();
        return;
    }
    db::Transaction& t = DM().trans();
    // Starts the data module's main transaction when none is active; this method does not end it.
    if (!t.isActive())
        t.start();
    // The lookup is limited to the session's company. With no matching row, the label is left
    // empty.
    db::Query q(t, u"select codpessoa, nome from pessoas where codpessoa = :codpessoa and codempresa = :codempresa"_s);
    q.bind("codpessoa", codigo).bind("codempresa", sessao().CodEmpresa);
    q.execute();
    lblNomeContraPartida->setText(q.next() ? q.asString("NOME") : QString());
}

void TFPessoa::entraPagina(int indice) {
    // The check runs only on entering tabconf on a client register; "ADMIN" is compared exactly,
    // case included.
    if (PageControl2->widget(indice) == tabconf && TipoCad == u"C" && !sessao().LibAlteraConfidencial &&
        sessao().NomeUsuario != u"ADMIN") {
        atencao(u"Usuário sem permissão,\rDados confidenciais do cliente"_s);
        // Blocking the tab widget's signals keeps the switch back to "Principal" from calling
        // entraPagina again; paginaAnterior_ then still holds the last page that was allowed.
        const QSignalBlocker b(PageControl2);
        PageControl2->setCurrentWidget(tabprincipal);
        return;
    }
    paginaAnterior_ = indice;
}

bool TFPessoa::eventFilter(QObject* o, QEvent* e) {
    // Copies only while inserting or editing, and only into an empty "Nome". The event always goes
    // on to the kit's filter.
    if (o == DBEdit3 && e->type() == QEvent::FocusOut && estado() != Estado::Navegando &&
        EstaVazio(edRazao->text()))
        edRazao->setText(DBEdit3->text());
    return TFCadastro::eventFilter(o, e);
}

void TFPessoa::exclui() {
    const QString codigo = registro().texto(u"CODPESSOA"_s);
    int apagados = 0;
    ServicoCadastro::Exclusao resultado;
    try {
        // Counts the postings before asking. With none, the delete goes on without any question.
        const int n = servico().contaLancamentos(codigo);
        if (n > 0 && !sessao().LibLimpaMovimento) {
            atencao(u"Atenção este registro não pode ser excluido, verifique lancamentos no financeiro do mesmo"_s);
            return;
        }
        if (n > 0 &&
            !Confirma(u"A conta %1 tem %2 lançamento(s). Excluir a conta apaga todos eles (guardando uma cópia nos"
                      " lançamentos apagados) e também as pernas de transferência deles em outras contas. Continuar?"_s
                          .arg(codigo)
                          .arg(n),
                      u"Atenção"_s))
            return;
        // The second argument says whether the postings go too; apagados receives how many rows
        // were removed.
        resultado = servico().apaga(registro(), n > 0, &apagados);
    } catch (const std::exception& e) {
        // Other errors are shown through falha and stop the delete, leaving the record on screen.
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        falha(e);
        return;
    }
    // Postings arrived from another workstation after the question: refused. Deleted there
    // meanwhile: said, and the list shown as it is now.
    if (avisaExclusao(resultado, codigo) && resultado == ServicoCadastro::Exclusao::TemLancamentos)
        return;
    // The list is run again around the deleted code, then the search box takes the keyboard.
    consulta(codigo);
    mostraPesquisa();
    epesquisa->setFocus();
    aplicaRegistroVazio();
}

TFCliente::TFCliente(QWidget* parent) : TFPessoa(u"C"_s, parent) {
    setObjectName(u"FCliente"_s);
}

TFFuncionario::TFFuncionario(QWidget* parent) : TFPessoa(u"F"_s, parent) {
    setObjectName(u"FFuncionario"_s);
}

QString TFFornecedor::TipoFornecedor(const QString& usaContaFechamento) {
    // Only an exact "S" gives "A"; any other value, empty included, gives "O".
    return usaContaFechamento == u"S" ? u"A"_s : u"O"_s;
}

// The kind is read from the session once, at construction, and TipoCad is const. A supplier screen
// already open keeps its kind if the parameter changes.
TFFornecedor::TFFornecedor(QWidget* parent) : TFPessoa(TipoFornecedor(sessao().UsaContaFechamento), parent) {
    setObjectName(u"FFornecedor"_s);
}

// Each action name maps to a factory that makes the screen as a child of the main window.
// Registering the same action again replaces the earlier factory.
void RegistraTelasCadastro() {
    TFprincipal::registraTela(u"actC003"_s, [](TFprincipal& p) { return new TFCliente(&p); });
    TFprincipal::registraTela(u"actC004"_s, [](TFprincipal& p) { return new TFFuncionario(&p); });
    TFprincipal::registraTela(u"actC005"_s, [](TFprincipal& p) { return new TFFornecedor(&p); });
    TFprincipal::registraTela(u"actC008"_s, [](TFprincipal& p) { return new TFContaBanco(&p); });
    TFprincipal::registraTela(u"actC009"_s, [](TFprincipal& p) { return new TFContaOuro(&p); });
}
