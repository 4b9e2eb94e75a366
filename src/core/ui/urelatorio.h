#pragma once
// The report runner: every report of the program runs through ImprimeRelatorio. It finds the
// layout (fetching it from the update server when missing), declares the system report variables
// and the company row, and then previews the report, writes it to a PDF file, or opens the layout
// editor.
//
//   Report rel;
//   rel.addDataset(tabela);
//   rel.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
//       QVariant v;
//       if (ValorVariavelRelatorio(n, v))
//           return v;
//       if (n.compare(u"NomeRel", Qt::CaseInsensitive) == 0)
//           return titulo;
//       return std::nullopt;
//   });
//   ImprimeRelatorio(rel, "extratofuncionario.lrf", editar, NomeArquivoPDF(sessao().PastaPDF + "/CONTA_"),
//   soPdf);

#include "core/relatorios.h"
#include "core/report/reportdataset.h"
#include "core/report/reportengine.h"

#include <QString>
#include <functional>

// Declares the category "Variaveis Sistema" and its thirteen variables on `r`: a one-row dataset of
// that name whose fields are the variables, answering the session values (NomeRel empty). Names
// reach it after the screen's value handler, so a screen's own answer (NomeRel) wins, and a
// declared variable that no one answers prints its session value, never as unknown.
void VariaveisRelatorio(Report& r);

// Runs layout `layout` (a name as "extratofuncionario.lrf") on `r`:
// - the layout missing and not fetched: warning "Layout de relatório <name> não encontrado", false;
// - `designer`: the layout editor; false;
// - a PDF path, or `somentePdf`: the PDF file (asked for when the path is blank; ".PDF" appended
//   when the name chosen lacks it; a cancelled choice writes nothing);
// - unless `somentePdf`: the preview; true.
// Engine errors (a broken layout, an unwritable PDF path) pass to the caller as ReportError.
bool ImprimeRelatorio(Report& r, const QString& layout, bool designer = false, const QString& arquivoPdf = {},
                      bool somentePdf = false);

// Where a run goes besides the PDF file. The program shows the preview window and the layout
// editor; tests install their own. Returns the previous one; an empty member restores its default.
struct SaidaRelatorio {
    std::function<void(const RenderedDocument& doc)> visualiza;
    std::function<void(Report& r, const QString& caminhoLayout)> edita;
};
SaidaRelatorio InstalaSaidaRelatorio(SaidaRelatorio saida);

// The company row (DM().qrempresas) as the dataset "qrempresas": the columns of EMPRESA, LOGO as
// image bytes; no row when there is no data module or no company row. Declared by every run, so a
// layout prints [qrempresas.FANTASIA] or the picture expression [LOGO].
class DatasetEmpresa final : public ReportDataset {
public:
    QString name() const override { return QStringLiteral("qrempresas"); }
    QStringList fieldNames() const override;
    int rowCount() const override;
    QVariant value(int row, int field) const override;
    using ReportDataset::value;
};
