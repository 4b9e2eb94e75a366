#pragma once
// What the screens over stored assays share (reprint, deletion, deleted assays, the two movement
// screens): a modal dialog with the period's two date fields, a row of buttons, the grid over
// `qrtickets` (ListaAnalises) and the keys F2 (search) and F4 / Esc (close). Enter walks the
// fields and presses the focused button (the pages' default keys).

#include "core/memdataset.h"
#include "core/ui/paginakit.h"
#include "gold/listaanalises.h"
#include "gold/relatorioanalise.h"

#include <QDialog>
#include <QList>
#include <functional>

class EditData;
class QCheckBox;
class QComboBox;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TGradeDados;
struct ColunaGrade;

// The assay lists' columns: the catalogue's, with the purity shown as their other figures
// (",#0.00"); `titulos` and `proprias` as for ColunasLancamento.
QList<ColunaGrade> ColunasAnalise(const QStringList& campos, const QHash<QString, QString>& titulos = {},
                                  QList<ColunaGrade> proprias = {});

// The company's UTILIZACOTACAOANALIZE: the lists price the fine gold by the day's quotation.
bool UtilizaCotacaoAnalise();

class TelaAnalises : public QDialog {
    Q_OBJECT
public:
    explicit TelaAnalises(QWidget* parent = nullptr);

    MemDataSet qrtickets;
    TGradeDados* DBGrid1 = nullptr;
    EditData* edtInicial = nullptr;
    EditData* edtFinal = nullptr;

    // The current row's IDANALIZE and CODEMPRESA (empty when there is no row).
    QString idAtual() const;
    QString empresaAtual() const;

protected:
    // The filter row of the screen (dates, buttons); `rotuloInicial`/`rotuloFinal` label the dates.
    QHBoxLayout* linhaFiltros() const { return filtros_; }
    QHBoxLayout* linhaBotoes() const { return botoes_; }
    QVBoxLayout* raiz() const { return raiz_; }
    QPushButton* botao(const QString& nome, const QString& texto);
    // The next buttons of the row, in order, each handed to its member.
    void botoes(std::initializer_list<KitPagina::Botao> lista);
    // The last button of the row: it closes the screen.
    QPushButton* botaoSair(const QString& nome, const QString& texto);
    // A list in the filter row under its label `rotulo`, at least `largura` wide.
    QComboBox* lista(const QString& nome, const QString& rotulo, int largura);
    void colunas(const QList<ColunaGrade>& c);
    // The session's list filter for `estado` over the two date boxes.
    FiltroAnalises filtroPeriodo(EstadoAnalise estado) const;
    // Both date boxes on today (the lists open on today's rows).
    void datasDeHoje();
    // Runs the list query with `f` on the main transaction (committed retaining).
    void busca(const FiltroAnalises& f);
    // F3 and further keys of a screen; true when handled.
    virtual bool tecla(int key) {
        Q_UNUSED(key);
        return false;
    }
    virtual void pesquisa() = 0;

    void keyPressEvent(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    // Esc closes the screen from any field.
    bool eventFilter(QObject* o, QEvent* e) override;
    // The keys of a field or button of the screen: the pages' defaults, and Esc as above.
    void teclas(QWidget* w);

private:
    QVBoxLayout* raiz_;
    QHBoxLayout* filtros_;
    QHBoxLayout* botoes_;
};

// The lists with a report: "Enviar WhatsApp?" in the filter row, "Relatório" and "Editar" (the
// layout editor, shown to ADMIN only) in the button row. The report goes out as a PDF by WhatsApp
// when the box is ticked.
class TelaRelatorioAnalises : public TelaAnalises {
    Q_OBJECT
public:
    QCheckBox* chWhatsApp = nullptr;  // "Enviar WhatsApp?"
    QPushButton* brelatorio = nullptr; // "Relatório"
    QPushButton* beditar = nullptr;    // "Editar" (ADMIN)

    // Sends the report's PDF (the WhatsApp flow unless replaced).
    std::function<void(const QString& pdf)> enviaWhatsApp;
    // Tests: write the report to this file only.
    QString arquivoPdf;

    void brelatorioClick();
    void beditarClick();

protected:
    explicit TelaRelatorioAnalises(QWidget* parent = nullptr);
    // The check box at the end of the filter row so far.
    void criaWhatsApp();
    // "Relatório" and "Editar" next in the button row.
    void criaBotoesRelatorio();
    // How the report runs: the layout editor or not, WhatsApp, the price column, the test's file.
    OpcoesRelatorioAnalise opcoesRelatorio(bool editar) const;
    virtual void relatorio(bool editar) = 0;
};
