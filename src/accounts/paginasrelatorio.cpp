#include "accounts/paginasrelatorio.h"

#include "core/relatorios.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"

QString PdfDoRelatorio(const QString& nome, bool gera, bool editar, const QString& arquivoPdf) {
    if (!arquivoPdf.isEmpty() || !gera || editar)
        return arquivoPdf;
    return NomeArquivoPDF(sessao().PastaPDF + u'/' + nome);
}

void RestauraDatas(const QString& secao, std::initializer_list<EditData*> datas) {
    const QString arquivo = sessao().ArquivoIniUsuario;
    for (EditData* d : datas)
        d->defineData(LeIniData(secao, arquivo, d->objectName()));
}

void GravaDatas(const QString& secao, std::initializer_list<EditData*> datas) {
    const QString arquivo = sessao().ArquivoIniUsuario;
    for (EditData* d : datas)
        GravaIniData(secao, arquivo, d->objectName(), d->data());
}
