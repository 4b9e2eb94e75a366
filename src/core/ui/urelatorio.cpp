/*
 * Prepares and prints reports. ImprimeRelatorio fetches a layout through BaixaLayout, loads it
 * into the Report and adds the system-variable and company datasets. It then opens the designer,
 * or renders the document to a PDF, a preview or both. The two datasets are static singletons read
 * lazily: each system-variable value comes from the session when asked, and the company row from
 * the data module's qrempresas. The designer and the preview can be replaced through
 * InstalaSaidaRelatorio; an empty slot falls back to a modal dialog on the active window.
 */
#include "core/ui/urelatorio.h"

#include "core/mensagens.h"
#include "core/report/reportdesigner.h"
#include "core/report/reportoutput.h"
#include "core/report/reportpreview.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QApplication>
#include <QFileInfo>
#include <optional>
#include <stdexcept>

namespace {

// The declared system variables: one row, read from the session when printed.
class DatasetVariaveisSistema final : public ReportDataset {
public:
    // The names are taken once, when the singleton is first built, and value() indexes them by
    // field number.
    DatasetVariaveisSistema() : nomes_(VariaveisSistemaRelatorio()) {}
    QString name() const override { return QString::fromLatin1(CategoriaVariaveisSistema); }
    QStringList fieldNames() const override { return nomes_; }
    int rowCount() const override { return 1; }
    QVariant value(int, int field) const override {
        // A name with no value in the session prints as an empty string rather than null.
        return ValorSistemaRelatorio(nomes_[field]).value_or(QVariant(QString()));
    }
    using ReportDataset::value;

private:
    QStringList nomes_;
};

const DatasetVariaveisSistema& variaveisSistema() {
    static const DatasetVariaveisSistema d;
    return d;
}

const DatasetEmpresa& empresa() {
    static const DatasetEmpresa d;
    return d;
}

// A logic_error from DM() means there is no data module. A company record that was not found also
// gives null, so the dataset then has no row.
const RegistroEmpresa* registroEmpresa() {
    try {
        const RegistroEmpresa& e = DM().qrempresas;
        return e.encontrada ? &e : nullptr;
    } catch (const std::logic_error&) {
        return nullptr; // no data module (tools, tests without a database)
    }
}

// Each entry maps a column name to the RegistroEmpresa member read through ->*, so value() finds a
// field's text from its index alone.
struct CampoEmpresa {
    const char* nome;
    QString RegistroEmpresa::*texto;
};

const CampoEmpresa camposEmpresa[] = {
    {"CODEMPRESA", &RegistroEmpresa::CODEMPRESA},
    {"FANTASIA", &RegistroEmpresa::FANTASIA},
    {"RAZAO", &RegistroEmpresa::RAZAO},
    {"CNPJ", &RegistroEmpresa::CNPJ},
    {"IE", &RegistroEmpresa::IE},
    {"ENDERECO", &RegistroEmpresa::ENDERECO},
    {"NUMERO", &RegistroEmpresa::NUMERO},
    {"BAIRRO", &RegistroEmpresa::BAIRRO},
    {"CIDADE", &RegistroEmpresa::CIDADE},
    {"UF", &RegistroEmpresa::UF},
    {"CEP", &RegistroEmpresa::CEP},
    {"FONE1", &RegistroEmpresa::FONE1},
    {"FONE2", &RegistroEmpresa::FONE2},
    {"FONE3", &RegistroEmpresa::FONE3},
    {"FONE4", &RegistroEmpresa::FONE4},
    {"EMAIL", &RegistroEmpresa::EMAIL},
    {"RESPONSAVEL", &RegistroEmpresa::RESPONSAVEL},
    {"USB", &RegistroEmpresa::USB},
    {"ESLOGAN", &RegistroEmpresa::ESLOGAN},
};
// With 19 entries, fields 0–18 are these texts, LOGO is field 19 and DATA_ULTIMAALTERACAO is field
// 20, matching the order of fieldNames.
constexpr int NumCamposTexto = int(std::size(camposEmpresa));

SaidaRelatorio& saida() {
    static SaidaRelatorio s;
    return s;
}

void visualizaPadrao(const RenderedDocument& doc) {
    ReportPreview w(doc, QApplication::activeWindow());
    w.exec();
}

void editaPadrao(Report& r, const QString& caminho) {
    ReportDesigner d(r, caminho, QApplication::activeWindow());
    d.exec();
}

} // namespace

QStringList DatasetEmpresa::fieldNames() const {
    QStringList l;
    for (const auto& c : camposEmpresa)
        l << QString::fromLatin1(c.nome);
    l << QStringLiteral("LOGO") << QStringLiteral("DATA_ULTIMAALTERACAO");
    return l;
}

int DatasetEmpresa::rowCount() const {
    return registroEmpresa() ? 1 : 0;
}

QVariant DatasetEmpresa::value(int, int field) const {
    const RegistroEmpresa* e = registroEmpresa();
    if (!e)
        return {};
    if (field < NumCamposTexto)
        return e->*camposEmpresa[field].texto;
    if (field == NumCamposTexto)
        return e->LOGO.isEmpty() ? QVariant() : QVariant(e->LOGO);
    return e->DATA_ULTIMAALTERACAO;
}

void VariaveisRelatorio(Report& r) {
    r.addDataset(variaveisSistema());
}

SaidaRelatorio InstalaSaidaRelatorio(SaidaRelatorio s) {
    // Swaps in the new outputs and returns the old ones, so the caller can put them back.
    SaidaRelatorio anterior = saida();
    saida() = std::move(s);
    return anterior;
}

bool ImprimeRelatorio(Report& r, const QString& layout, bool designer, const QString& arquivoPdf,
                      bool somentePdf) {
    const QString caminho = BaixaLayout(layout);
    if (caminho.isEmpty() || !QFileInfo(caminho).isFile()) {
        MsgAtencao(QStringLiteral("Layout de relatório ") + layout + QStringLiteral(" não encontrado"),
                   QStringLiteral("Atenção"));
        return false;
    }

    // Clearing before the load leaves nothing of a previous layout in the report.
    r.clear();
    r.load(caminho);
    VariaveisRelatorio(r);
    // The system variables are added on every call, but the company dataset only when the layout
    // has none of that name.
    if (!r.dataset(empresa().name()))
        r.addDataset(empresa());

    if (designer) {
        (saida().edita ? saida().edita : editaPadrao)(r, caminho);
        return false;
    }

    QString pdf = arquivoPdf.trimmed();
    // In effect a file name is asked for only when somentePdf is set and `arquivoPdf` is blank; a
    // name that was given skips the dialog.
    if ((somentePdf || !pdf.isEmpty()) && pdf.isEmpty()) {
        pdf = mensagens().arquivoParaSalvar(QStringLiteral("Salvar PDF"), sessao().PastaPDF,
                                            QStringLiteral("*.PDF (*.PDF *.pdf)"));
        // For example, "vendas" becomes "vendas.PDF" and "vendas.pdf" is kept. A cancelled dialog
        // leaves `pdf` empty, so nothing is exported.
        if (!pdf.isEmpty() && !pdf.endsWith(QStringLiteral(".PDF"), Qt::CaseInsensitive))
            pdf += QStringLiteral(".PDF");
    }

    // The report is rendered at most once: the PDF and the preview share the same document.
    std::optional<RenderedDocument> doc;
    if (!pdf.isEmpty()) {
        doc = r.render();
        report::exportPdf(*doc, pdf);
    }
    if (!somentePdf) {
        if (!doc)
            doc = r.render();
        (saida().visualiza ? saida().visualiza : visualizaPadrao)(*doc);
    }
    return true;
}
