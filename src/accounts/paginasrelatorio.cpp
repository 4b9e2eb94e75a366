#include "accounts/paginasrelatorio.h"

#include "core/relatorios.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/paginakit.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>

QGroupBox* EscolhaPagina(KitPagina& kit, const QString& nome, const QString& titulo,
                         std::initializer_list<OpcaoPagina> opcoes) {
    auto* grupo = new QGroupBox(titulo, kit.pagina());
    grupo->setObjectName(nome);
    auto* l = new QHBoxLayout(grupo);
    for (const OpcaoPagina& o : opcoes) {
        auto* r = new QRadioButton(o.texto, grupo);
        r->setChecked(l->isEmpty());
        l->addWidget(r);
        if (o.destino)
            *o.destino = r;
    }
    kit.itemAlto(grupo);
    return grupo;
}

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
