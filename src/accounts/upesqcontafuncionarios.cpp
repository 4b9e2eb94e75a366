/*
 * Builds the employee account page on top of TelaContaCasa. The constructor passes the page's
 * texts and grid layout file, reads whether subtotals are used, builds the screen, restores the
 * saved state and adds the popup items. The overrides supply the columns, the search, the sorting,
 * the printing and the PDF prefix: busca loads sqlconta through ContaFuncionario::Busca, and
 * imprime hands sqlconta, the stored totals and the last search to ImprimeExtratoFuncionario.
 * Deleting and reversing both go through acaoNaLinha, which searches again after a successful
 * action and returns to the same posting or its neighbour.
 */
#include "accounts/upesqcontafuncionarios.h"

#include "accounts/acoeslancamento.h"
#include "accounts/paginasconta.h"
#include "accounts/ulanccasa.h"
#include "core/mensagens.h"
#include "core/servicosconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "shell/trataexcecao.h"
#include "shell/paginaprincipal.h"
#include "shell/uprincipal.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>

namespace {

const QString ArquivoGrade = QStringLiteral("GridPesqContaFuncionario.ini");

void abreLancamentoPadrao(TelaContaCasa& tela, const QString& codigo, const QString& nome) {
    AbreLancamentoNaConta(CriaLancamentoFuncionarios(&tela), codigo, nome);
}

} // namespace

void RegistraTelaContaFuncionarios() {
    RegistraPaginaComLancamento<TFpesqcontafuncionarios>(QStringLiteral("actP004"), QStringLiteral("actL003"));
}

TFpesqcontafuncionarios::TFpesqcontafuncionarios(QWidget* parent)
    : TelaContaCasa({QStringLiteral("PesqContaFuncionarios"), QStringLiteral("F"), QStringLiteral("Funcionário"),
                     QStringLiteral("Cliente não localizado !"), QStringLiteral("Funcionário não selecionado !"),
                     QStringLiteral("Para emitir extrato e obrigatório escolher um Funcionário."),
                     QStringLiteral("Laçamento"), ArquivoGrade},
                    parent) {
    setObjectName(QStringLiteral("Fpesqcontafuncionarios"));
    setWindowTitle(QStringLiteral("Conta Corrente Funcionário"));
    // Only an exact "N" turns the subtotals off; any other value keeps them on.
    usaSubtotal_ = DM().qrParametros.texto(QStringLiteral("USASUBTOTALPESQUISA")) != u"N";
    abreLancamento = abreLancamentoPadrao;
    montaTela();
    // Title clicks on the subtotal fields don't sort, since their values depend on the order the
    // query produced.
    Grid->ignoraOrdenacao(ContaFuncionario::CamposSemOrdenacao());
    restauraEstado();
    // After the saved layout, which may show them.
    if (!usaSubtotal_)
        for (const QString& c : ContaFuncionario::CamposSemOrdenacao())
            Grid->setColumnHidden(Grid->colunaDoCampo(c), true);

    PopupMenu1 = MenuDaGrade(Grid, this);
    // Shorthand that adds each named item to PopupMenu1 with its handler.
    const auto item = [&](const QString& nome, const QString& texto, std::function<void()> f) {
        return ItemMenu(PopupMenu1, nome, texto, std::move(f));
    };
    item(QStringLiteral("Apagar"), QStringLiteral("Apagar"), [this] { DeletaConta(); });
    item(QStringLiteral("Estornar"), QStringLiteral("Estornar"), [this] { EstonaConta(); });
    item(QStringLiteral("ConfigurarColunas"), QStringLiteral("Configurar Colunas"), [this] { ConfigurarColunas(); });
}

TFpesqcontafuncionarios::~TFpesqcontafuncionarios() {
    fechaPagina();
}

// The grid columns in display order, with captions replaced for the two subtotals and the account
// id, plus the extra column from ColunaTeorMilesimos.
QList<ColunaGrade> TFpesqcontafuncionarios::colunas() const {
    return ColunasLancamento({"TIPO1", "DATA", "HISTORICO", "TIPO2", "VALOR", "FINO", "SUBTOTALR", "SUBTOTALO", "TEOR",
                              "BRUTO", "MIL", "USUARIO", "IDCONTA", "DATADIGITACAO", "ESTORNADO"},
                             {{QStringLiteral("SUBTOTALR"), QStringLiteral("Subtotal Real")},
                              {QStringLiteral("SUBTOTALO"), QStringLiteral("Subtotal Ouro")},
                              {QStringLiteral("IDCONTA"), QStringLiteral("ID.Conta")}},
                             {ColunaTeorMilesimos()});
}

// With subtotals the running values come from the query in the order it sorts by, so sorting the
// loaded rows in memory would leave them wrong.
void TFpesqcontafuncionarios::ordena(const QString& campo, const QString& direcao) {
    if (usaSubtotal_) {
        // The subtotals follow the order shown: search again in the new order.
        BuscaConta(false);
        return;
    }
    TelaContaCasa::ordena(campo, direcao);
}

TotaisExtrato TFpesqcontafuncionarios::busca(db::Transaction& t, const ParametrosContaCasa& p) {
    ParametrosContaCasa q = p;
    // With subtotals on, the database sorts the rows, so the running subtotals are computed in the
    // order shown.
    q.ordemSql = usaSubtotal_;
    // The walk follows the rows as listed by the query, whatever the order in memory.
    if (!usaSubtotal_)
        Grid->defineOrdem(Grid->campoIndex(), QString(), true);
    const TotaisExtrato r = ContaFuncionario::Busca(t, sqlconta, q);
    // The chosen title order is put back only when one was requested; an empty orderBy leaves the
    // index order set above.
    if (!usaSubtotal_ && !p.orderBy.isEmpty())
        Grid->defineOrdem(p.campoIndex, p.orderBy, true);
    return r;
}

// Prints from the last search's code, name and dates, not from the current fields, so the header
// matches the rows held in sqlconta.
bool TFpesqcontafuncionarios::imprime(bool editar, const QString& pdf) {
    return ImprimeExtratoFuncionario({sqlconta, totais_, busca_.codigo, nomeBusca_, busca_.inicio, busca_.fim},
                                     editar, pdf);
}

QString TFpesqcontafuncionarios::prefixoPdf() const {
    return QStringLiteral("CONTA_FUNCIONARIO_");
}

void TFpesqcontafuncionarios::DeletaConta() {
    acaoNaLinha(AcaoLancamento::Apagar);
}

void TFpesqcontafuncionarios::EstonaConta() {
    acaoNaLinha(AcaoLancamento::Estornar);
}

void TFpesqcontafuncionarios::acaoNaLinha(AcaoLancamento acao) {
    // The posting under the grid cursor; the actions class decides whether the delete or reversal
    // runs.
    const LinhaLancamento l = LinhaLancamento::de(sqlconta, Grid->linhaAtual());
    ServicosConta servicos(DM(), mensagens());
    const AcoesLancamento acoes(mensagens(), sessao());
    // When the call returns false nothing is searched again and the grid stays as it was.
    if (acao == AcaoLancamento::Apagar ? acoes.apaga(servicos, l) : acoes.estorna(servicos, l)) {
        // The posting acted on, or its neighbour when it is gone.
        const TGradeDados::Posicao antes = Grid->posicao(QStringLiteral("IDCONTA"));
        BuscaConta(true);
        Grid->voltaPara(antes);
    }
    // Focus returns to the grid only when rows remain, whether or not the action ran.
    if (!sqlconta.vazio())
        Grid->setFocus();
}

void TFpesqcontafuncionarios::ConfigurarColunas() {
    ConfiguraColunasGrid(Grid, ArquivoGrade, this);
}
