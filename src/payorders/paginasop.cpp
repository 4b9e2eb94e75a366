#include "payorders/paginasop.h"

#include "core/memdataset.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"

bool UsuarioAdminOP() {
    return sessao().NomeUsuario.compare(QLatin1String("ADMIN"), Qt::CaseInsensitive) == 0;
}

QString ValorLinhaAtualOP(TGradeDados* grade, const MemDataSet& ds, const QString& campo) {
    if (ds.vazio() || grade->linhaAtual() < 0)
        return {};
    return db::textoDe(grade->valorAtual(campo));
}

void ReordenaNoInicioOP(TGradeDados* grade, const MemDataSet& ds) {
    grade->defineOrdem(grade->campoIndex(), grade->orderBy());
    if (!ds.vazio())
        grade->defineLinhaAtual(0);
}

void GravaEstadoPaginaOP(TGradeDados* grade, const QString& secao, const QString& arquivoGrade, const QDate& inicial,
                         const QDate& fim) {
    try {
        if (!sessao().ArquivoIniUsuario.isEmpty())
            GravaEstadoGrade(grade, secao, {{"datainicial", inicial}, {"datafinal", fim}});
        SalvaColunasGrid(grade, arquivoGrade);
    } catch (...) {
        // Nothing kept, nothing lost but the layout.
    }
}
