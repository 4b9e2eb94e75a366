#include "accounts/uapuracaocontas.h"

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
#include "shell/uprincipal.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* total(const QString& nome, QWidget* pai) {
    return CampoTotal(nome, pai, 110);
}

} // namespace

bool ImprimeApuracaoContas(const MemDataSet& linhas, const QDate& inicio, const QDate& fim,
                           const QString& arquivoPdf) {
    if (linhas.count() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return false;
    }
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), linhas);
    dados.recarrega();
    Report r;
    r.addDataset(dados);
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        if (n.compare(u"NomeRel", Qt::CaseInsensitive) == 0)
            return QStringLiteral("Apuração de Contas");
        if (n.compare(u"DataIni", Qt::CaseInsensitive) == 0)
            return inicio.isValid() ? ptbr::formataData(inicio) : QString();
        if (n.compare(u"DataFin", Qt::CaseInsensitive) == 0)
            return fim.isValid() ? ptbr::formataData(fim) : QString();
        return std::nullopt;
    });
    const QString layout = QStringLiteral("apuracaodecontas.lrf");
    if (!arquivoPdf.isEmpty())
        return ImprimeRelatorio(r, layout, false, arquivoPdf, true);
    // "ADMIN" gets the layout editor (its own live preview); the runner's design mode ends there.
    return ImprimeRelatorio(r, layout, sessao().NomeUsuario == u"ADMIN");
}

void RegistraTelaApuracaoContas() {
    TFprincipal::registraTela(QStringLiteral("actP008"), [](TFprincipal& p) -> QWidget* {
        return new TFapuracaocontas(&p);
    });
}

TFapuracaocontas::TFapuracaocontas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("Fapuracaocontas"));
    setWindowTitle(QStringLiteral("Apuração de Contas"));
    setAttribute(Qt::WA_DeleteOnClose);
    auto* raiz = new QVBoxLayout(this);
    auto* topo = new QHBoxLayout;
    raiz->addLayout(topo);
    dtinicio = new EditData(this);
    dtinicio->setObjectName(QStringLiteral("dtinicio"));
    dtfinal = new EditData(this);
    dtfinal->setObjectName(QStringLiteral("dtfinal"));
    chsaldozero = new QCheckBox(QStringLiteral("Somente saldo diferente de 0 ?"), this);
    chsaldozero->setObjectName(QStringLiteral("chsaldozero"));
    const auto botao = [this](const char* nome, const QString& texto) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        b->setAutoDefault(false);
        return b;
    };
    bPesquisar = botao("bPesquisar", QStringLiteral("Pesquisar"));
    Button1 = botao("Button1", QStringLiteral("Extrato"));
    bSair = botao("bSair", QStringLiteral("Sair"));
    auto* l1 = new QLabel(QStringLiteral("Data Inicial:"), this);
    l1->setBuddy(dtinicio);
    auto* l2 = new QLabel(QStringLiteral("Data Final:"), this);
    l2->setBuddy(dtfinal);
    for (QWidget* w : std::initializer_list<QWidget*>{l1, dtinicio, l2, dtfinal, chsaldozero, bPesquisar, Button1, bSair})
        topo->addWidget(w);
    topo->addStretch(1);

    DBGrid1 = new TGradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1, 1);
    DBGrid1->defineDados(&sqlconta, {{"CODPESSOA", "Código", 70},
                                     {"NOME", "Nome", 320},
                                     {"SALDOREAL", "Saldor Real", 120, "#,##0.00"},
                                     {"SALDOFINO", "Saldo Ouro", 120, "#,##0.00"}});
    DBGrid1->defineOrdenador([this](const QString& campo, const QString& direcao) {
        Protegido([&] { DBGrid1TitleClick(campo, direcao); });
    });

    auto* rodape = new QGridLayout;
    raiz->addLayout(rodape);
    const QStringList titulos{QStringLiteral("Debitos:"), QStringLiteral("Creditos:"), QStringLiteral("Saldo:")};
    for (int i = 0; i < titulos.size(); ++i)
        rodape->addWidget(new QLabel(titulos.at(i), this), 0, i + 1);
    rodape->addWidget(new QLabel(QStringLiteral("Real:"), this), 1, 0);
    rodape->addWidget(new QLabel(QStringLiteral("Fino:"), this), 2, 0);
    debitoreal = total(QStringLiteral("debitoreal"), this);
    creditoreal = total(QStringLiteral("creditoreal"), this);
    saldoreal = total(QStringLiteral("saldoreal"), this);
    debitomil = total(QStringLiteral("debitomil"), this);
    creditomil = total(QStringLiteral("creditomil"), this);
    saldomil = total(QStringLiteral("saldomil"), this);
    int c = 1;
    for (QLineEdit* e : {debitoreal, creditoreal, saldoreal})
        rodape->addWidget(e, 1, c++);
    c = 1;
    for (QLineEdit* e : {debitomil, creditomil, saldomil})
        rodape->addWidget(e, 2, c++);
    rodape->setColumnStretch(4, 1);

    const auto mes = ApuracaoContas::MesDe(sessao().DataDigitacao);
    dtinicio->defineData(mes.first);
    dtfinal->defineData(mes.second);

    connect(bPesquisar, &QPushButton::clicked, this, Protege([this] { BuscaConta(); }));
    connect(Button1, &QPushButton::clicked, this, Protege([this] { Button1Click(); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
}

void TFapuracaocontas::BuscaConta() {
    FiltroApuracao f;
    f.codEmpresa = sessao().CodEmpresa;
    f.inicio = dtinicio->data();
    f.fim = dtfinal->data();
    f.somenteDiferenteZero = chsaldozero->isChecked();
    QList<QPair<QString, db::Value>> params;
    RegistraSQL(QStringLiteral("ApuracaoContas"), ApuracaoContas::Sql(f, params).split(u'\n'));
    db::Transaction& t = DM().trans();
    try {
        totais_ = ApuracaoContas::Busca(t, sqlconta, f);
        t.commitRetaining();
    } catch (...) {
        if (t.isActive())
            t.rollbackRetaining();
        throw;
    }
    const QString fino = QStringLiteral("KG ,0.00;-KG ,0.00");
    const QString real = QStringLiteral(" ,0.00");
    debitoreal->setText(ptbr::formataMascara(totais_.debitoReal, real));
    creditoreal->setText(ptbr::formataMascara(totais_.creditoReal, real));
    saldoreal->setText(ptbr::formataMascara(totais_.saldoReal, real));
    debitomil->setText(ptbr::formataMascara(totais_.debitoFino, fino));
    creditomil->setText(ptbr::formataMascara(totais_.creditoFino, fino));
    saldomil->setText(ptbr::formataMascara(totais_.saldoFino, fino));
}

void TFapuracaocontas::DBGrid1TitleClick(const QString& campo, const QString& direcao) {
    if (sqlconta.campoCount() == 0)
        return;
    if (direcao.isEmpty()) {
        sqlconta.ordemPadrao();
        BuscaConta();
    } else if (direcao == u"DESC" && sqlconta.indiceCampo(campo) >= 0) {
        const QString idx = QStringLiteral("IDX_") + campo.toUpper();
        bool temIndice = false;
        for (const IndiceMem& i : sqlconta.indices())
            temIndice = temIndice || i.nome.compare(idx, Qt::CaseInsensitive) == 0;
        if (temIndice)
            sqlconta.usaIndice(idx);
        else
            sqlconta.ordena(campo, false);
    } else if (sqlconta.indiceCampo(campo) >= 0) {
        sqlconta.ordena(campo, true);
    }
}

void TFapuracaocontas::Button1Click() {
    ImprimeApuracaoContas(sqlconta, dtinicio->data(), dtfinal->data());
}
