#include "accounts/telacontacasa.h"

#include "accounts/localizaconta.h"
#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/report/reportmemdataset.h"
#include "core/ui/urelatorio.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {
const QString MascaraReal = QStringLiteral("R$ ,0.00;-R$ ,0.00");
const QString MascaraFino = QStringLiteral("KG ,0.00;-KG ,0.00");
const QString Atencao = QStringLiteral("Atenção");
} // namespace

TelaContaCasa::TelaContaCasa(const Config& c, QWidget* parent) : QWidget(parent), cfg_(c) {
    setAttribute(Qt::WA_DeleteOnClose);
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };
}

TelaContaCasa::~TelaContaCasa() = default;

void TelaContaCasa::montaTela() {
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QGridLayout;
    raiz->addLayout(topo);
    int c = 0;
    const auto rotulo = [&](const QString& t, QWidget* w) {
        topo->addWidget(new QLabel(t, this), 0, c);
        topo->addWidget(w, 1, c++);
    };
    ecod = new QLineEdit(this);
    ecod->setObjectName(QStringLiteral("ecod"));
    ecod->setMaximumWidth(90);
    rotulo(cfg_.rotuloConta, ecod);
    enome = new QLineEdit(this);
    enome->setObjectName(QStringLiteral("enome"));
    enome->setReadOnly(true);
    enome->setFocusPolicy(Qt::NoFocus);
    enome->setMinimumWidth(220);
    rotulo(QString(), enome);
    dtinicio = new EditData(this);
    dtinicio->setObjectName(QStringLiteral("dtinicio"));
    rotulo(QStringLiteral("Data inicial:"), dtinicio);
    dtfinal = new EditData(this);
    dtfinal->setObjectName(QStringLiteral("dtfinal"));
    rotulo(QStringLiteral("Data final"), dtfinal);
    cbTipo = new QComboBox(this);
    cbTipo->setObjectName(QStringLiteral("cbTipo"));
    cbTipo->addItems({QStringLiteral("Todos"), QStringLiteral("Credito"), QStringLiteral("Debito")});
    rotulo(QStringLiteral("Tipo"), cbTipo);
    cbMoeda = new QComboBox(this);
    cbMoeda->setObjectName(QStringLiteral("cbMoeda"));
    cbMoeda->addItems({QStringLiteral("Todos"), QStringLiteral("Real"), QStringLiteral("Ouro")});
    rotulo(QStringLiteral("Moeda"), cbMoeda);
    ckWhatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), this);
    ckWhatsApp->setObjectName(QStringLiteral("ckWhatsApp"));
    topo->addWidget(ckWhatsApp, 1, c++);
    const auto botao = [&](QPushButton*& b, const QString& nome, const QString& texto) {
        b = new QPushButton(texto, this);
        b->setObjectName(nome);
        b->setAutoDefault(false);
        topo->addWidget(b, 1, c++);
    };
    botao(bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar"));
    botao(bLancamento, QStringLiteral("bLancamento"), cfg_.rotuloLancamento);
    botao(bExtrato, QStringLiteral("bExtrato"), QStringLiteral("Extrato"));
    botao(bEditarLayout, QStringLiteral("bEditarLayout"), QStringLiteral("Editar Layout"));
    botao(bSair, QStringLiteral("bSair"), QStringLiteral("Sair"));
    bEditarLayout->setVisible(sessao().NomeUsuario == u"ADMIN");
    topo->setColumnStretch(c, 1);

    Grid = new TGradeDados(this);
    Grid->setObjectName(QStringLiteral("Grid"));
    raiz->addWidget(Grid, 1);
    defineColunas();

    auto* rodape = new QGridLayout;
    raiz->addLayout(rodape);
    const QStringList titulos{QStringLiteral("Saldo anterior:"), QStringLiteral("Debitos:"),
                              QStringLiteral("Creditos:"), QStringLiteral("Saldo:")};
    const QStringList nomes{QStringLiteral("SaldoAnterior"), QStringLiteral("Debitos"), QStringLiteral("Creditos"),
                            QStringLiteral("Saldo")};
    QLineEdit** reais[] = {&eSaldoAnteriorR, &eDebitosR, &eCreditosR, &eSaldoR};
    QLineEdit** finos[] = {&eSaldoAnteriorF, &eDebitosF, &eCreditosF, &eSaldoF};
    rodape->addWidget(new QLabel(QStringLiteral("Real:"), this), 1, 0);
    rodape->addWidget(new QLabel(QStringLiteral("Fino:"), this), 2, 0);
    for (int i = 0; i < 4; ++i) {
        rodape->addWidget(new QLabel(titulos[i], this), 0, i + 1);
        *reais[i] = CampoTotal(QStringLiteral("e") + nomes[i] + QStringLiteral("R"), this);
        *finos[i] = CampoTotal(QStringLiteral("e") + nomes[i] + QStringLiteral("F"), this);
        rodape->addWidget(*reais[i], 1, i + 1);
        rodape->addWidget(*finos[i], 2, i + 1);
    }
    rodape->setColumnStretch(5, 1);

    connect(bPesquisar, &QPushButton::clicked, this, Protege([this] { BuscaConta(true); }));
    connect(bLancamento, &QPushButton::clicked, this, Protege([this] { Lancamento(); }));
    connect(bExtrato, &QPushButton::clicked, this, Protege([this] { Extrato(false); }));
    connect(bEditarLayout, &QPushButton::clicked, this, Protege([this] { Extrato(true); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    for (QWidget* w : std::initializer_list<QWidget*>{ecod, dtinicio, dtfinal, cbTipo, cbMoeda, ckWhatsApp,
                                                      bPesquisar, bLancamento, bExtrato, bEditarLayout, bSair})
        w->installEventFilter(this);
    setTabOrder(ecod, dtinicio);
    setTabOrder(dtinicio, dtfinal);
    setTabOrder(dtfinal, cbTipo);
    setTabOrder(cbTipo, cbMoeda);
    setTabOrder(cbMoeda, ckWhatsApp);
    setTabOrder(ckWhatsApp, bPesquisar);
    setTabOrder(bPesquisar, bLancamento);
    setTabOrder(bLancamento, bExtrato);
    setTabOrder(bExtrato, bEditarLayout);
    setTabOrder(bEditarLayout, bSair);
    setTabOrder(bSair, Grid);
}

void TelaContaCasa::restauraEstado() {
    // The saved direction is not restored: a page opens in the default order.
    RestauraEstadoGrade(Grid, cfg_.secao, QStringLiteral("DATA"), false);
    const QString arq = sessao().ArquivoIniUsuario;
    dtinicio->defineData(LeIniData(cfg_.secao, arq, QStringLiteral("dtinicio")));
    dtfinal->defineData(LeIniData(cfg_.secao, arq, QStringLiteral("dtfinal")));
}

void TelaContaCasa::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    ecod->setFocus();
}

bool TelaContaCasa::LocalizaConta() {
    codigoLocalizado_.clear();
    if (!LocalizaContaCasa(ecod, enome, cfg_.tipoConta, cfg_.naoLocalizada))
        return false;
    codigoLocalizado_ = ecod->text().trimmed();
    return true;
}

void TelaContaCasa::BuscaConta(bool coresTitulos) {
    const QString codigo = ecod->text().trimmed();
    if (codigo.isEmpty()) {
        MsgAtencao(cfg_.semConta, Atencao);
        ecod->setFocus();
        return;
    }
    if (codigoLocalizado_ != codigo && !LocalizaConta())
        return;
    if (!validaBusca())
        return;
    if (PessoaBloqueadaUsuario(DM(), codigo)) {
        MsgAtencao(QStringLiteral("Conta restrita para esse usuário !"), Atencao);
        ecod->setFocus();
        return;
    }
    // "Pesquisar" returns to the default order before the query is built.
    if (coresTitulos)
        Grid->defineOrdem(Grid->campoIndex(), QString(), true);
    ParametrosContaCasa p;
    p.codEmpresa = sessao().CodEmpresa;
    p.codigo = codigo;
    p.inicio = dtinicio->data();
    p.fim = dtfinal->data();
    p.tipo = cbTipo->currentText();
    p.moeda = cbMoeda->currentText();
    p.campoIndex = Grid->campoIndex();
    p.orderBy = Grid->orderBy();
    db::Transaction& t = DM().trans();
    try {
        totais_ = busca(t, p);
        t.commitRetaining();
    } catch (const std::exception& e) {
        throw std::runtime_error((QStringLiteral("Erro: ") + TextoExcecao(e)).toStdString());
    }
    busca_ = p;
    nomeBusca_ = enome->text();
    mostraTotais();
    depoisDaBusca();
    if (!sqlconta.vazio())
        Grid->defineLinhaAtual(0);
}

void TelaContaCasa::mostraTotais() {
    const TotaisExtrato& t = totais_;
    const SaldoExtrato atual = t.atual();
    eSaldoAnteriorR->setText(ptbr::formataMascara(t.anterior.valor, MascaraReal));
    eDebitosR->setText(ptbr::formataMascara(t.debitos.valor, MascaraReal));
    eCreditosR->setText(ptbr::formataMascara(t.creditos.valor, MascaraReal));
    eSaldoR->setText(ptbr::formataMascara(atual.valor, MascaraReal));
    eSaldoAnteriorF->setText(ptbr::formataMascara(t.anterior.fino, MascaraFino));
    eDebitosF->setText(ptbr::formataMascara(t.debitos.fino, MascaraFino));
    eCreditosF->setText(ptbr::formataMascara(t.creditos.fino, MascaraFino));
    eSaldoF->setText(ptbr::formataMascara(atual.fino, MascaraFino));
}

void TelaContaCasa::Extrato(bool editar) {
    if (editar && sessao().NomeUsuario != u"ADMIN")
        return;
    if (ecod->text().trimmed().isEmpty()) {
        MsgAtencao(cfg_.semContaExtrato, Atencao);
        ecod->setFocus();
        return;
    }
    if (sqlconta.count() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), Atencao);
        return;
    }
    const bool whatsApp = ckWhatsApp->isChecked() && !editar;
    const QString pdf = whatsApp ? NomeArquivoPDF(sessao().PastaPDF + QLatin1Char('/') + prefixoPdf()) : QString();
    if (imprime(editar, pdf) && whatsApp && enviaWhatsApp)
        enviaWhatsApp(pdf);
}

void TelaContaCasa::Lancamento() {
    if (podeLancar && !podeLancar())
        return;
    const QString codigo = ecod->text().trimmed();
    if (abreLancamento)
        abreLancamento(*this, codigo.isEmpty() ? QString() : codigo, codigo.isEmpty() ? QString() : enome->text());
}

bool TelaContaCasa::eventFilter(QObject* o, QEvent* e) {
    if (o == ecod && e->type() == QEvent::FocusOut) {
        // Leaving the box with a new code looks it up (after the focus has moved).
        if (!ecod->text().trimmed().isEmpty() && ecod->text().trimmed() != codigoLocalizado_)
            QTimer::singleShot(0, this, Protege([this] {
                                   if (!ecod->text().trimmed().isEmpty() &&
                                       ecod->text().trimmed() != codigoLocalizado_)
                                       LocalizaConta();
                               }));
        return QWidget::eventFilter(o, e);
    }
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (enter) {
        if (o == bPesquisar) {
            Protegido([this] { BuscaConta(true); });
        } else if (o == bExtrato) {
            Protegido([this] { Extrato(false); });
        } else if (o == bEditarLayout) {
            Protegido([this] { Extrato(true); });
        } else if (o == bLancamento) {
            Protegido([this] { Lancamento(); });
        } else if (o == bSair) {
            close();
        } else if (o == ecod && ecod->text().trimmed().isEmpty()) {
            Protegido([this] {
                if (PesquisaPessoa(cfg_.tipoConta)) {
                    ecod->setText(sessao().PesqCodPessoa);
                    enome->setText(sessao().PesqNome);
                    codigoLocalizado_ = ecod->text().trimmed();
                    dtinicio->setFocus();
                }
            });
        } else if (o == ecod) {
            Protegido([this] {
                if (ecod->text().trimmed() == codigoLocalizado_ || LocalizaConta())
                    dtinicio->setFocus();
            });
        } else {
            focusNextChild();
        }
        return true;
    }
    if (k->key() == Qt::Key_Escape) {
        if (o == ecod)
            close();
        else if (o == dtfinal)
            dtinicio->setFocus();
        else if (o == dtinicio)
            ecod->setFocus();
        else
            focusPreviousChild();
        return true;
    }
    return QWidget::eventFilter(o, e);
}

void TelaContaCasa::closeEvent(QCloseEvent* e) {
    FormClose();
    QWidget::closeEvent(e);
}

void TelaContaCasa::FormClose() {
    if (fechado_)
        return;
    fechado_ = true;
    Protegido([this] {
        GravaEstadoGrade(Grid, cfg_.secao,
                         {{QStringLiteral("dtinicio"), dtinicio->data()}, {QStringLiteral("dtfinal"), dtfinal->data()}});
    });
}

// ---------------------------------------------------------------- statements

namespace {

std::optional<QVariant> variavelExtrato(const QString& n, const ExtratoContaCasa& e, const QString& nomeRel) {
    QVariant v;
    const auto eh = [&](const char* nome) { return n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
    const SaldoExtrato atual = e.totais.atual();
    const auto dec = [](const Decimal& d) { return QVariant::fromValue(d); };
    if (eh("NomeRel"))
        return nomeRel;
    if (eh("CodConta"))
        return e.codigo;
    if (eh("NomeConta"))
        return e.nome;
    if (eh("DataIniLanc"))
        return e.inicio.isValid() ? ptbr::formataData(e.inicio) : QString();
    if (eh("DataFinlanc"))
        return e.fim.isValid() ? ptbr::formataData(e.fim) : QString();
    if (eh("SAnteriorR"))
        return dec(e.totais.anterior.valor);
    if (eh("CreditosR"))
        return dec(e.totais.creditos.valor);
    if (eh("DebitosR"))
        return dec(e.totais.debitos.valor);
    if (eh("SAtualR"))
        return dec(atual.valor);
    if (eh("SAnteriorO"))
        return dec(e.totais.anterior.fino);
    if (eh("CreditosO"))
        return dec(e.totais.creditos.fino);
    if (eh("DebitosO"))
        return dec(e.totais.debitos.fino);
    if (eh("SAtualO"))
        return dec(atual.fino);
    if (ValorVariavelRelatorio(n, v))
        return v;
    return std::nullopt;
}

} // namespace

bool ImprimeExtratoFuncionario(const ExtratoContaCasa& e, bool editar, const QString& pdf) {
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), e.linhas);
    dados.recarrega();
    // The running values restart at the opening balance, over the rows in print order.
    PreencheSubtotaisRelatorio(dados, ContaFuncionario::Politica(), e.totais.anterior);
    MemDataSet cabecalho;
    ContaFuncionario::CabecalhoExtrato(DM().trans(), cabecalho, sessao().CodEmpresa, e.codigo, e.nome, e.inicio,
                                       e.fim, sessao().NomeUsuario);
    RelatorioMemDataSet temprel(QStringLiteral("TEMP_REL"), cabecalho);
    temprel.recarrega();
    Report r;
    r.addDataset(dados);
    r.addDataset(temprel);
    r.setValueHandler([&](const QString& n) { return variavelExtrato(n, e, QStringLiteral("Extrato de Funcionário")); });
    return ImprimeRelatorio(r, QStringLiteral("extratofuncionario.lrf"), editar, pdf, !pdf.isEmpty());
}

bool ImprimeExtratoDespesa(const ExtratoContaCasa& e, bool editar, const QString& pdf) {
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), e.linhas);
    dados.recarrega();
    PreencheSubtotaisRelatorio(dados, ContaDespesa::PoliticaRelatorio(), e.totais.anterior);
    Report r;
    r.addDataset(dados);
    r.setValueHandler([&](const QString& n) { return variavelExtrato(n, e, QStringLiteral("Extrato de Conta")); });
    return ImprimeRelatorio(r, QStringLiteral("extratolanccontas.lrf"), editar, pdf, !pdf.isEmpty());
}
