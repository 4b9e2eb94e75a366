/*
 * Picks the PDF a report writes: a given path always wins, and a new name is made only when
 * generating outside the editor.
 */
#include "accounts/paginasrelatorio.h"

#include "core/relatorios.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"

QString PdfDoRelatorio(const QString& nome, bool gera, bool editar, const QString& arquivoPdf) {
    if (!arquivoPdf.isEmpty() || !gera || editar)
        return arquivoPdf;
    return NomeArquivoPDF(sessao().PastaPDF + u'/' + nome);
}
