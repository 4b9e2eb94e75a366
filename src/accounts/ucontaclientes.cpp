/*
 * Shows client balances as of a cash date and prints the general client statement. BuscaConta
 * combines the page's controls with the session's excluded and gold-remittance account lists into
 * a filter, loads sqlconta in a transaction and keeps the totals. mostraTotais copies those totals
 * to ten fields. Extrato, Exportar PDF and Editar all go through Button1Click, which differs only
 * by the clicked button, and hand the loaded rows and stored totals to
 * ImprimeExtratoGeralClientes. That function decides whether the report is shown, edited or
 * written to a PDF, and sends the PDF by WhatsApp when asked.
 */
#include "accounts/ucontaclientes.h"

#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/report/reportengine.h"
#include "core/report/reportmemdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

bool ImprimeExtratoGeralClientes(const MemDataSet& linhas, const TotaisSaldoClientes& t,
                                 const OpcoesExtratoGeralClientes& o,
                                 const std::function<void(const QString& pdf)>& enviaWhatsApp,
                                 const QString& arquivoPdf) {
    // An empty result warns and returns false before a PDF path is made.
    if (linhas.totalRegistros() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return false;
    }
    // The prefix names the PDF; a given arquivoPdf is passed along to the path choice.
    const QString pdf =
        RelatorioPagina::pdf(QStringLiteral("SALDO_GERAL_CLIENTES_"), o.whatsApp, o.editar, arquivoPdf);
    RelatorioPagina rel;
    rel.dados(QStringLiteral("sqlconta"), linhas)
        .variaveis({{QStringLiteral("NomeRel"), QStringLiteral("Extrato Geral de Clientes")},
                    {QStringLiteral("CreditoReal"), QVariant::fromValue(t.creditoReal)},
                    {QStringLiteral("DebitoReal"), QVariant::fromValue(t.debitoReal)},
                    {QStringLiteral("SaldoReal"), QVariant::fromValue(t.saldoReal)},
                    {QStringLiteral("CreditoFino"), QVariant::fromValue(t.creditoFino)},
                    {QStringLiteral("DebitoFino"), QVariant::fromValue(t.debitoFino)},
                    {QStringLiteral("SaldoFino"), QVariant::fromValue(t.saldoFino)},
                    {QStringLiteral("DataCaixa"), o.dataCaixa},
                    {QStringLiteral("TipoFechamento"), o.tipoFechamento},
                    {QStringLiteral("SaldoDifZero"), o.saldoDifZero ? QStringLiteral("Sim") : QStringLiteral("Todos")}});
    // The report is written to file without being shown when a test path was given, when Exportar
    // PDF was clicked without the editor, or when WhatsApp is on and a path exists; Extrato with
    // WhatsApp off shows the preview.
    const bool somentePdf = !arquivoPdf.isEmpty() || (o.exportaPdf && !o.editar) || (!pdf.isEmpty() && o.whatsApp);
    const bool rodou = rel.imprime(QStringLiteral("extratogeralclientes.lrf"), o.editar, pdf, somentePdf);
    // The send needs a successful run and is skipped for editor runs, an empty path or an unset
    // callback.
    if (rodou && o.whatsApp && !o.editar && !pdf.isEmpty() && enviaWhatsApp)
        enviaWhatsApp(pdf);
    return rodou;
}

void RegistraTelaContaClientes() {
    RegistraPagina<TFcontaclientes>(QStringLiteral("actP007"));
}

TFcontaclientes::TFcontaclientes(QWidget* parent) : PaginaAbrivel(parent) {
    IniciaPagina(this, QStringLiteral("Fcontaclientes"), QStringLiteral("Saldo Clientes"));
    // The default send passes no message text and uses this page as parent.
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };

    KitPagina kit(this);
    kit.botoes({{&BitBtn1, QStringLiteral("BitBtn1"), QStringLiteral("Pesquisar")},
                {&BitBtn2, QStringLiteral("BitBtn2"), QStringLiteral("Localizar")}});
    chsaldozero = new QCheckBox(QStringLiteral("Somente saldo diferente de 0 ?"), this);
    chsaldozero->setObjectName(QStringLiteral("chsaldozero"));
    kit.item(chsaldozero);
    kit.opcoes(QStringLiteral("rdtipofechamento"), QStringLiteral("Tipo de Fechamento:"),
               {{&rbTodos, QStringLiteral("Todos")},
                {&rbReal, QStringLiteral("Real")},
                {&rbOuro, QStringLiteral("Ouro")}});
    datacaixa = kit.data(QStringLiteral("datacaixa"), QStringLiteral("Data Caixa:"));
    kit.botoes({{&Button1, QStringLiteral("Button1"), QStringLiteral("Extrato")},
                {&bExportPDF, QStringLiteral("bExportPDF"), QStringLiteral("Exportar PDF")}});
    chkWhatsApp = kit.whatsApp(QStringLiteral("chkWhatsApp"));
    BEDITAR = kit.botaoEditar(QStringLiteral("BEDITAR"));
    bSair = kit.botaoFiltro(QStringLiteral("bSair"), QStringLiteral("Sair"));
    kit.fechaFiltros();

    DBGrid1 = kit.grade(QStringLiteral("DBGrid1"));
    DBGrid1->defineDados(&sqlconta, ColunasLancamento({"CODPESSOA", "NOME", "SALDOREAL", "SALDOFINO"}, {},
                                                      {{"NOME", "Nome", 320}}));

    kit.amostrasRealFino(AmostraTotal, AmostraTotal);
    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(
        {QStringLiteral("Debitos:"), QStringLiteral("Creditos:"), QStringLiteral("Saldo:"),
         QStringLiteral("Cliente Crédito"), QStringLiteral("Cliente Débito")},
        {QStringLiteral("debitoreal"), QStringLiteral("creditoreal"), QStringLiteral("saldoreal"),
         QStringLiteral("eclientecreditor"), QStringLiteral("eclientedebitor")},
        {QStringLiteral("debitomil"), QStringLiteral("creditomil"), QStringLiteral("saldomil"),
         QStringLiteral("eclientecreditof"), QStringLiteral("eclientedebitof")});
    totais.atribui({&debitoreal, &creditoreal, &saldoreal, &eclientecreditor, &eclientedebitor},
                   {&debitomil, &creditomil, &saldomil, &eclientecreditof, &eclientedebitof});
    totais.layout->setColumnStretch(6, 1);

    connect(BitBtn1, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(); }));
    connect(BitBtn2, &QPushButton::clicked, this, Protege([this] { Localizar(); }));
    connect(Button1, &QPushButton::clicked, this, Protege([this] { Button1Click(Button1); }));
    connect(bExportPDF, &QPushButton::clicked, this, Protege([this] { Button1Click(bExportPDF); }));
    connect(BEDITAR, &QPushButton::clicked, this, Protege([this] { Button1Click(BEDITAR); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    // Fills the total fields from totais_ as it stands before any search.
    mostraTotais();
    kit.focoInicial(BitBtn1);
}

void TFcontaclientes::FormShow() {
    // Each show resets the cash date to the session's posting date, replacing a date typed
    // earlier.
    datacaixa->defineData(sessao().DataLancamento);
    BitBtn1->setFocus();
}

QString TFcontaclientes::tipoFechamentoTexto() const {
    // Real is checked before Ouro, and with neither checked the text is rbTodos's; the button's
    // own caption is what the report prints, for example "Real".
    return rbReal->isChecked() ? rbReal->text() : rbOuro->isChecked() ? rbOuro->text() : rbTodos->text();
}

void TFcontaclientes::BuscaConta() {
    if (!DatasValidas(this))
        return;
    FiltroSaldoClientes f;
    f.codEmpresa = sessao().CodEmpresa;
    f.dataCaixa = datacaixa->data();
    // The session's account-code lists become the filter's excluded accounts and gold-remittance
    // accounts.
    f.contasExcluidas = CodigosContaLista(sessao().ContaClienteExcluida);
    f.contasRemessaOuro = CodigosContaLista(sessao().ContaRemessaOuro);
    f.fechamento = rbReal->isChecked() ? TipoFechamento::Real
                   : rbOuro->isChecked() ? TipoFechamento::Ouro
                                         : TipoFechamento::Todos;
    f.somenteDiferenteZero = chsaldozero->isChecked();
    QList<QPair<QString, db::Value>> params;
    // params is used only for this log; Busca receives the filter alone.
    RegistraSQL(QStringLiteral("QryResumoConta"), SaldoClientes::Sql(f, params).split(u'\n'));
    // If Busca throws, totais_ and the fields keep the previous search's values.
    DM().NaTransacao([&](db::Transaction& t) { totais_ = SaldoClientes::Busca(t, sqlconta, f); });
    mostraTotais();
    // Selects the first row only when the search found rows.
    if (!sqlconta.vazio())
        DBGrid1->defineLinhaAtual(0);
}

void TFcontaclientes::mostraTotais() {
    const TotaisSaldoClientes& t = totais_;
    // All ten fields, the fine-gold ones included, use MascaraTotalReal.
    MostraValores({debitoreal, creditoreal, saldoreal, debitomil, creditomil, saldomil, eclientecreditor,
                   eclientecreditof, eclientedebitor, eclientedebitof},
                  {t.debitoReal, t.creditoReal, t.saldoReal, t.debitoFino, t.creditoFino, t.saldoFino,
                   t.clienteCreditoReal, t.clienteCreditoFino, t.clienteDebitoReal, t.clienteDebitoFino},
                  MascaraTotalReal);
}

void TFcontaclientes::Localizar() {
    // The find dialog works on this page's grid; focus returns to the grid only when there are
    // rows.
    TFcontaclientesLoc d(this);
    d.defineGrade(DBGrid1);
    d.exec();
    if (!sqlconta.vazio())
        DBGrid1->setFocus();
}

void TFcontaclientes::Button1Click(QPushButton* origem) {
    // Invalid dates block all three print buttons, even though the rows come from the last search.
    if (!DatasValidas(this))
        return;
    OpcoesExtratoGeralClientes o;
    o.dataCaixa = ptbr::formataData(datacaixa->data());
    o.tipoFechamento = tipoFechamentoTexto();
    o.saldoDifZero = chsaldozero->isChecked();
    // Editar opens the editor only for ADMIN; for anyone else it runs exactly like Extrato.
    o.editar = origem == BEDITAR && sessao().NomeUsuario == u"ADMIN";
    o.exportaPdf = origem == bExportPDF;
    o.whatsApp = chkWhatsApp->isChecked();
    // totais_ comes from the last search, while the cash date, closing type and checkbox are read
    // now, so the printed texts can differ from what loaded the rows.
    ImprimeExtratoGeralClientes(sqlconta, totais_, o, enviaWhatsApp);
}
