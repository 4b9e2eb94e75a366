/*
 * Helpers the two order search pages share: reading a field of the grid's current row, applying
 * the grid's sort again after a reload, saving the sort, the period and the columns on close, and
 * creating and filling the three footer totals by state. Each function works only on what it is
 * given and keeps no state of its own.
 */
#include "payorders/paginasop.h"

#include "core/formato.h"
#include "core/memdataset.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"

#include <QLineEdit>

bool UsuarioAdminOP() {
    return sessao().NomeUsuario.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0;
}

QString ValorLinhaAtualOP(TGradeDados* grade, const MemDataSet& ds, const QString& campo) {
    if (ds.vazio() || grade->linhaAtual() < 0)
        return {};
    return db::textoDe(grade->valorAtual(campo));
}

// The grid gets back its own current sort column and direction, so rows that were just read again
// come in that order. The first row becomes current only when there are rows.
void ReordenaNoInicioOP(TGradeDados* grade, const MemDataSet& ds) {
    grade->defineOrdem(grade->campoIndex(), grade->orderBy());
    if (!ds.vazio())
        grade->defineLinhaAtual(0);
}

void GravaEstadoPaginaOP(TGradeDados* grade, const QString& secao, const QString& arquivoGrade,
                         const QDate& inicial, const QDate& fim) {
    try {
        // The period and sort go to the user's INI file only when the session has one. The column
        // layout is saved in either case.
        if (!sessao().ArquivoIniUsuario.isEmpty())
            GravaEstadoGrade(grade, secao, {{"datainicial", inicial}, {"datafinal", fim}});
        SalvaColunasGrid(grade, arquivoGrade);
    } catch (...) {
        // Nothing kept, nothing lost but the layout.
    }
}

void TotaisSituacaoOP(KitPagina& kit, QLineEdit*& aberto, QLineEdit*& confirmado, QLineEdit*& fechado) {
    aberto = kit.totalRodape(QStringLiteral("editaberto"), QStringLiteral("Aberto:"));
    confirmado = kit.totalRodape(QStringLiteral("editconfirmado"), QStringLiteral("Confirmado:"));
    fechado = kit.totalRodape(QStringLiteral("editfechado"), QStringLiteral("Fechado:"));
}

void MostraSituacaoOP(QLineEdit* aberto, QLineEdit* confirmado, QLineEdit* fechado, const Decimal& vAberto,
                      const Decimal& vConfirmado, const Decimal& vFechado) {
    aberto->setText(ptbr::formata(vAberto, 2));
    confirmado->setText(ptbr::formata(vConfirmado, 2));
    fechado->setText(ptbr::formata(vFechado, 2));
}
