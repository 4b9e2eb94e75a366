/*
 * Expense account page built on TelaContaCasa. The constructor passes the saved-state section, the
 * account type "D" and the page's labels and messages, sets the posting opener, then builds the
 * controls and restores the saved state. The overrides supply the grid columns, the check that
 * both dates are set, the search through ContaDespesa::Busca, the sort kept after a search, and
 * the statement print with its PDF name prefix.
 */
#include "accounts/upesqcontaDespesas.h"

#include "accounts/paginasconta.h"
#include "accounts/ulanccasa.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/trataexcecao.h"
#include "shell/paginaprincipal.h"
#include "shell/uprincipal.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPointer>

namespace {

// Default posting opener: the expense posting dialog, opened on the chosen account code and name.
void abreLancamentoPadrao(TelaContaCasa& tela, const QString& codigo, const QString& nome) {
    AbreLancamentoNaConta(CriaLancamentoDespesas(&tela), codigo, nome);
}

} // namespace

void RegistraTelaContaDespesas() {
    RegistraPaginaComLancamento<TFpesqcontaDespesas>(QStringLiteral("actP005"), QStringLiteral("actL004"));
}

TFpesqcontaDespesas::TFpesqcontaDespesas(QWidget* parent)
    : TelaContaCasa({QStringLiteral("PesqContaDespesas"), QStringLiteral("D"), QStringLiteral("Conta:"),
                     QStringLiteral("Conta não localizada !"), QStringLiteral("Cliente não selecionado para a pesquisa !"),
                     QStringLiteral("Para emitir extrato e obrigatório escolher um cliente"),
                     QStringLiteral("Lançamento")},
                    parent) {
    setObjectName(QStringLiteral("FpesqcontaDespesas"));
    setWindowTitle(QStringLiteral("Pesquisa Lancamentos de Plano de Contas"));
    abreLancamento = abreLancamentoPadrao;
    // The controls must exist before restauraEstado fills them with the saved state.
    montaTela();
    restauraEstado();
}

TFpesqcontaDespesas::~TFpesqcontaDespesas() {
    fechaPagina();
}

QList<ColunaGrade> TFpesqcontaDespesas::colunas() const {
    return ColunasLancamento({"TIPO1", "DATA", "HISTORICO", "TIPO2", "VALOR", "FINO", "TEOR", "BRUTO", "MIL", "USUARIO"},
                             {}, {{"HISTORICO", "Histórico", 260}, ColunaTeorMilesimos()});
}

bool TFpesqcontaDespesas::validaBusca() {
    // Both dates are required, the start date checked first; focus goes to the one that is
    // missing.
    if (dtinicio->data().isNull()) {
        MsgAtencao(QStringLiteral("Data inicial para a pesquisa não selecionada !"), QStringLiteral("Atenção"));
        dtinicio->setFocus();
        return false;
    }
    if (dtfinal->data().isNull()) {
        MsgAtencao(QStringLiteral("Data final para a pesquisa não selecionada !"), QStringLiteral("Atenção"));
        dtfinal->setFocus();
        return false;
    }
    return true;
}

TotaisExtrato TFpesqcontaDespesas::busca(db::Transaction& t, const ParametrosContaCasa& p) {
    return ContaDespesa::Busca(t, sqlconta, p);
}

void TFpesqcontaDespesas::depoisDaBusca() {
    // A sort chosen before stays on the new rows.
    if (!Grid->orderBy().isEmpty())
        Grid->defineOrdem(Grid->campoIndex(), Grid->orderBy(), true);
}

bool TFpesqcontaDespesas::imprime(bool editar, const QString& pdf) {
    // busca_ and nomeBusca_ hold the last search, so the print covers that search and not what is
    // typed in the fields now.
    return ImprimeExtratoDespesa({sqlconta, totais_, busca_.codigo, nomeBusca_, busca_.inicio, busca_.fim}, editar,
                                 pdf);
}

QString TFpesqcontaDespesas::prefixoPdf() const {
    // e.g. account code 123 gives "CONTA_DESPESA_123".
    return QStringLiteral("CONTA_DESPESA_") + busca_.codigo;
}
