/*
 * Shows and prints the account settlement for a period. BuscaConta builds a filter from the
 * company, the two dates and the non-zero checkbox and logs its SQL. Inside a database transaction
 * it loads sqlconta and keeps the returned totals, which then fill the money and fine-gold fields.
 * The grid shows sqlconta directly; title clicks reorder it, or restore the default order and
 * search again when the direction is cleared. The Extrato button prints the loaded rows with the
 * current date fields.
 */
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
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool ImprimeApuracaoContas(const MemDataSet& linhas, const QDate& inicio, const QDate& fim,
                           const QString& arquivoPdf) {
    // An empty dataset warns and returns false before any report is built.
    if (linhas.count() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return false;
    }
    RelatorioPagina rel;
    rel.dados(QStringLiteral("sqlconta"), linhas)
        .variaveis({{QStringLiteral("NomeRel"), QStringLiteral("Apuração de Contas")},
                    {QStringLiteral("DataIni"), ptbr::formataData(inicio)},
                    {QStringLiteral("DataFin"), ptbr::formataData(fim)}});
    const QString layout = QStringLiteral("apuracaodecontas.lrf");
    // A file path runs without the editor and writes only that file.
    if (!arquivoPdf.isEmpty())
        return rel.imprime(layout, false, arquivoPdf, true);
    // "ADMIN" gets the layout editor (its own live preview); the runner's design mode ends there.
    return rel.imprime(layout, sessao().NomeUsuario == u"ADMIN");
}

void RegistraTelaApuracaoContas() {
    RegistraPagina<TFapuracaocontas>(QStringLiteral("actP008"));
}

TFapuracaocontas::TFapuracaocontas(QWidget* parent) : QWidget(parent) {
    IniciaPagina(this, QStringLiteral("Fapuracaocontas"), QStringLiteral("Apuração de Contas"));
    KitPagina kit(this);
    dtinicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data Inicial:"));
    dtfinal = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data Final:"));
    chsaldozero = new QCheckBox(QStringLiteral("Somente saldo diferente de 0 ?"), this);
    chsaldozero->setObjectName(QStringLiteral("chsaldozero"));
    kit.item(chsaldozero);
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&Button1, QStringLiteral("Button1"), QStringLiteral("Extrato")},
                {&bSair, QStringLiteral("bSair"), QStringLiteral("Sair")}});
    kit.fechaFiltros();

    DBGrid1 = kit.grade(QStringLiteral("DBGrid1"));
    DBGrid1->defineDados(&sqlconta, ColunasLancamento({"CODPESSOA", "NOME", "SALDOREAL", "SALDOFINO"},
                                                      {{"SALDOREAL", "Saldor Real"}}, {{"NOME", "Nome", 320}}));
    DBGrid1->defineOrdenador([this](const QString& campo, const QString& direcao) {
        ConsultaProtegida([&] { DBGrid1TitleClick(campo, direcao); });
    });

    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(
        {QStringLiteral("Debitos:"), QStringLiteral("Creditos:"), QStringLiteral("Saldo:")},
        {QStringLiteral("debitoreal"), QStringLiteral("creditoreal"), QStringLiteral("saldoreal")},
        {QStringLiteral("debitomil"), QStringLiteral("creditomil"), QStringLiteral("saldomil")});
    totais.atribui({&debitoreal, &creditoreal, &saldoreal}, {&debitomil, &creditomil, &saldomil});
    totais.layout->setColumnStretch(4, 1);

    // The opening period is the pair MesDe derives from the session's typing date: first fills the
    // start date, second the end date.
    const auto mes = ApuracaoContas::MesDe(sessao().DataDigitacao);
    dtinicio->defineData(mes.first);
    dtfinal->defineData(mes.second);

    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { BuscaConta(); }));
    connect(Button1, &QPushButton::clicked, this, Protege([this] { Button1Click(); }));
    connect(bSair, &QPushButton::clicked, this, [this] { close(); });
    kit.focoInicial(dtinicio);
}

void TFapuracaocontas::BuscaConta() {
    if (!DatasValidas(this))
        return;
    FiltroApuracao f;
    f.codEmpresa = sessao().CodEmpresa;
    f.inicio = dtinicio->data();
    f.fim = dtfinal->data();
    f.somenteDiferenteZero = chsaldozero->isChecked();
    QList<QPair<QString, db::Value>> params;
    // params is used only for this log; Busca receives the filter alone.
    RegistraSQL(QStringLiteral("ApuracaoContas"), ApuracaoContas::Sql(f, params).split(u'\n'));
    // If Busca throws, totais_ keeps the previous values and the fields below are not refreshed.
    DM().NaTransacao([&](db::Transaction& t) { totais_ = ApuracaoContas::Busca(t, sqlconta, f); });
    const TotaisApuracao& t = totais_;
    // Money totals use the real mask and fine-gold totals use the fine mask.
    MostraValores({debitoreal, creditoreal, saldoreal}, {t.debitoReal, t.creditoReal, t.saldoReal}, MascaraTotalReal);
    MostraValores({debitomil, creditomil, saldomil}, {t.debitoFino, t.creditoFino, t.saldoFino}, MascaraTotalFino);
}

void TFapuracaocontas::DBGrid1TitleClick(const QString& campo, const QString& direcao) {
    // Before the first search the dataset has no fields, so title clicks do nothing.
    if (sqlconta.campoCount() == 0)
        return;
    // A cleared direction restores the default order and searches again, so rows and totals follow
    // the current date fields, not those of the earlier search.
    if (direcao.isEmpty()) {
        sqlconta.ordemPadrao();
        BuscaConta();
    } else if (direcao == u"DESC" && sqlconta.indiceCampo(campo) >= 0) {
        // A descending click uses the index named IDX_ plus the upper-case field when one exists,
        // compared without case (SALDOREAL uses IDX_SALDOREAL); otherwise it sorts the field
        // descending.
        const QString idx = QStringLiteral("IDX_") + campo.toUpper();
        bool temIndice = false;
        for (const IndiceMem& i : sqlconta.indices())
            temIndice = temIndice || i.nome.compare(idx, Qt::CaseInsensitive) == 0;
        if (temIndice)
            sqlconta.usaIndice(idx);
        else
            sqlconta.ordena(campo, false);
    } else if (sqlconta.indiceCampo(campo) >= 0) {
        // Any other direction sorts ascending, but only on a field the dataset has.
        sqlconta.ordena(campo, true);
    }
}

void TFapuracaocontas::Button1Click() {
    // Invalid dates block the print too, even though the rows come from the last search.
    if (!DatasValidas(this))
        return;
    ImprimeApuracaoContas(sqlconta, dtinicio->data(), dtfinal->data());
}
