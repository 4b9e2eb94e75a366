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
#include "core/ui/urelatorio.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

const QString MascaraTotal = QStringLiteral(" ,0.00");

QPushButton* botao(const QString& nome, const QString& texto, QWidget* pai) {
    auto* b = new QPushButton(texto, pai);
    b->setObjectName(nome);
    b->setAutoDefault(false);
    return b;
}

QLineEdit* total(const QString& nome, QWidget* pai) {
    return CampoTotal(nome, pai, 110);
}

} // namespace

bool ImprimeExtratoGeralClientes(const MemDataSet& linhas, const TotaisSaldoClientes& t,
                                 const OpcoesExtratoGeralClientes& o,
                                 const std::function<void(const QString& pdf)>& enviaWhatsApp,
                                 const QString& arquivoPdf) {
    if (linhas.totalRegistros() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return false;
    }
    QString pdf = arquivoPdf;
    if (pdf.isEmpty() && o.whatsApp && !o.editar)
        pdf = NomeArquivoPDF(sessao().PastaPDF + QStringLiteral("/SALDO_GERAL_CLIENTES_"));
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), linhas);
    dados.recarrega();
    Report r;
    r.addDataset(dados);
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        const auto eh = [&](const char* nome) { return n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
        if (eh("NomeRel"))
            return QStringLiteral("Extrato Geral de Clientes");
        if (eh("CreditoReal"))
            return QVariant::fromValue(t.creditoReal);
        if (eh("DebitoReal"))
            return QVariant::fromValue(t.debitoReal);
        if (eh("SaldoReal"))
            return QVariant::fromValue(t.saldoReal);
        if (eh("CreditoFino"))
            return QVariant::fromValue(t.creditoFino);
        if (eh("DebitoFino"))
            return QVariant::fromValue(t.debitoFino);
        if (eh("SaldoFino"))
            return QVariant::fromValue(t.saldoFino);
        if (eh("DataCaixa"))
            return o.dataCaixa;
        if (eh("TipoFechamento"))
            return o.tipoFechamento;
        if (eh("SaldoDifZero"))
            return o.saldoDifZero ? QStringLiteral("Sim") : QStringLiteral("Todos");
        return std::nullopt;
    });
    const bool somentePdf = !arquivoPdf.isEmpty() || (o.exportaPdf && !o.editar) || (!pdf.isEmpty() && o.whatsApp);
    const bool rodou = ImprimeRelatorio(r, QStringLiteral("extratogeralclientes.lrf"), o.editar, pdf, somentePdf);
    if (rodou && o.whatsApp && !o.editar && !pdf.isEmpty() && enviaWhatsApp)
        enviaWhatsApp(pdf);
    return rodou;
}

void RegistraTelaContaClientes() {
    TFprincipal::registraTela(QStringLiteral("actP007"), [](TFprincipal& p) -> QWidget* {
        return new TFcontaclientes(&p);
    });
}

TFcontaclientes::TFcontaclientes(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fcontaclientes"));
    setWindowTitle(QStringLiteral("Saldo Clientes"));
    setAttribute(Qt::WA_DeleteOnClose);
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };

    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    raiz->addLayout(topo);
    BitBtn1 = botao(QStringLiteral("BitBtn1"), QStringLiteral("Pesquisar"), this);
    BitBtn2 = botao(QStringLiteral("BitBtn2"), QStringLiteral("Localizar"), this);
    chsaldozero = new QCheckBox(QStringLiteral("Somente saldo diferente de 0 ?"), this);
    chsaldozero->setObjectName(QStringLiteral("chsaldozero"));
    auto* grupo = new QGroupBox(QStringLiteral("Tipo de Fechamento:"), this);
    grupo->setObjectName(QStringLiteral("rdtipofechamento"));
    auto* lg = new QHBoxLayout(grupo);
    rbTodos = new QRadioButton(QStringLiteral("Todos"), grupo);
    rbReal = new QRadioButton(QStringLiteral("Real"), grupo);
    rbOuro = new QRadioButton(QStringLiteral("Ouro"), grupo);
    for (QRadioButton* r : {rbTodos, rbReal, rbOuro})
        lg->addWidget(r);
    rbTodos->setChecked(true);
    datacaixa = new EditData(this);
    datacaixa->setObjectName(QStringLiteral("datacaixa"));
    Button1 = botao(QStringLiteral("Button1"), QStringLiteral("Extrato"), this);
    bExportPDF = botao(QStringLiteral("bExportPDF"), QStringLiteral("Exportar PDF"), this);
    chkWhatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), this);
    chkWhatsApp->setObjectName(QStringLiteral("chkWhatsApp"));
    BEDITAR = botao(QStringLiteral("BEDITAR"), QStringLiteral("Editar Layout"), this);
    BEDITAR->setVisible(sessao().NomeUsuario == u"ADMIN");
    bSair = botao(QStringLiteral("bSair"), QStringLiteral("Sair"), this);
    topo->addWidget(BitBtn1);
    topo->addWidget(BitBtn2);
    topo->addWidget(chsaldozero);
    topo->addWidget(grupo);
    auto* lData = new QLabel(QStringLiteral("Data Caixa:"), this);
    lData->setBuddy(datacaixa);
    topo->addWidget(lData);
    topo->addWidget(datacaixa);
    for (QWidget* w : std::initializer_list<QWidget*>{Button1, bExportPDF, chkWhatsApp, BEDITAR, bSair})
        topo->addWidget(w);
    topo->addStretch(1);

    DBGrid1 = new TGradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1, 1);
    DBGrid1->defineDados(&sqlconta, {{"CODPESSOA", "Código", 70},
                                     {"NOME", "Nome", 320},
                                     {"SALDOREAL", "Saldo Real", 120, "#,##0.00"},
                                     {"SALDOFINO", "Saldo Ouro", 120, "#,##0.00"}});

    auto* rodape = new QGridLayout;
    raiz->addLayout(rodape);
    const QStringList titulos{QStringLiteral("Debitos:"), QStringLiteral("Creditos:"), QStringLiteral("Saldo:"),
                              QStringLiteral("Cliente Crédito"), QStringLiteral("Cliente Débito")};
    for (int i = 0; i < titulos.size(); ++i)
        rodape->addWidget(new QLabel(titulos.at(i), this), 0, i + 1);
    rodape->addWidget(new QLabel(QStringLiteral("Real:"), this), 1, 0);
    rodape->addWidget(new QLabel(QStringLiteral("Fino:"), this), 2, 0);
    debitoreal = total(QStringLiteral("debitoreal"), this);
    creditoreal = total(QStringLiteral("creditoreal"), this);
    saldoreal = total(QStringLiteral("saldoreal"), this);
    eclientecreditor = total(QStringLiteral("eclientecreditor"), this);
    eclientedebitor = total(QStringLiteral("eclientedebitor"), this);
    debitomil = total(QStringLiteral("debitomil"), this);
    creditomil = total(QStringLiteral("creditomil"), this);
    saldomil = total(QStringLiteral("saldomil"), this);
    eclientecreditof = total(QStringLiteral("eclientecreditof"), this);
    eclientedebitof = total(QStringLiteral("eclientedebitof"), this);
    int c = 1;
    for (QLineEdit* e : {debitoreal, creditoreal, saldoreal, eclientecreditor, eclientedebitor})
        rodape->addWidget(e, 1, c++);
    c = 1;
    for (QLineEdit* e : {debitomil, creditomil, saldomil, eclientecreditof, eclientedebitof})
        rodape->addWidget(e, 2, c++);
    rodape->setColumnStretch(6, 1);

    connect(BitBtn1, &QPushButton::clicked, this, Protege([this] { BuscaConta(); }));
    connect(BitBtn2, &QPushButton::clicked, this, Protege([this] { Localizar(); }));
    connect(Button1, &QPushButton::clicked, this, Protege([this] { Button1Click(Button1); }));
    connect(bExportPDF, &QPushButton::clicked, this, Protege([this] { Button1Click(bExportPDF); }));
    connect(BEDITAR, &QPushButton::clicked, this, Protege([this] { Button1Click(BEDITAR); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    mostraTotais();
}

void TFcontaclientes::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    datacaixa->defineData(sessao().DataLancamento);
    BitBtn1->setFocus();
}

QString TFcontaclientes::tipoFechamentoTexto() const {
    return rbReal->isChecked() ? rbReal->text() : rbOuro->isChecked() ? rbOuro->text() : rbTodos->text();
}

void TFcontaclientes::BuscaConta() {
    FiltroSaldoClientes f;
    f.codEmpresa = sessao().CodEmpresa;
    f.dataCaixa = datacaixa->data();
    f.contasExcluidas = CodigosContaLista(sessao().ContaClienteExcluida);
    f.contasRemessaOuro = CodigosContaLista(sessao().ContaRemessaOuro);
    f.fechamento = rbReal->isChecked() ? TipoFechamento::Real
                   : rbOuro->isChecked() ? TipoFechamento::Ouro
                                         : TipoFechamento::Todos;
    f.somenteDiferenteZero = chsaldozero->isChecked();
    QList<QPair<QString, db::Value>> params;
    RegistraSQL(QStringLiteral("QryResumoConta"), SaldoClientes::Sql(f, params).split(u'\n'));
    db::Transaction& t = DM().trans();
    try {
        totais_ = SaldoClientes::Busca(t, sqlconta, f);
        t.commitRetaining();
    } catch (...) {
        if (t.isActive())
            t.rollbackRetaining();
        throw;
    }
    mostraTotais();
    if (!sqlconta.vazio())
        DBGrid1->defineLinhaAtual(0);
}

void TFcontaclientes::mostraTotais() {
    const auto mostra = [](QLineEdit* e, const Decimal& v) { e->setText(ptbr::formataMascara(v, MascaraTotal)); };
    mostra(debitoreal, totais_.debitoReal);
    mostra(creditoreal, totais_.creditoReal);
    mostra(saldoreal, totais_.saldoReal);
    mostra(debitomil, totais_.debitoFino);
    mostra(creditomil, totais_.creditoFino);
    mostra(saldomil, totais_.saldoFino);
    mostra(eclientecreditor, totais_.clienteCreditoReal);
    mostra(eclientecreditof, totais_.clienteCreditoFino);
    mostra(eclientedebitor, totais_.clienteDebitoReal);
    mostra(eclientedebitof, totais_.clienteDebitoFino);
}

void TFcontaclientes::Localizar() {
    TFcontaclientesLoc d(this);
    d.defineGrade(DBGrid1);
    d.exec();
    if (!sqlconta.vazio())
        DBGrid1->setFocus();
}

void TFcontaclientes::Button1Click(QPushButton* origem) {
    OpcoesExtratoGeralClientes o;
    o.dataCaixa = datacaixa->data().isValid() ? ptbr::formataData(datacaixa->data()) : QString();
    o.tipoFechamento = tipoFechamentoTexto();
    o.saldoDifZero = chsaldozero->isChecked();
    o.editar = origem == BEDITAR && sessao().NomeUsuario == u"ADMIN";
    o.exportaPdf = origem == bExportPDF;
    o.whatsApp = chkWhatsApp->isChecked();
    ImprimeExtratoGeralClientes(sqlconta, totais_, o, enviaWhatsApp);
}
