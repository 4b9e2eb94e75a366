#pragma once
// What the screens over stored assays share (reprint, deletion, deleted assays, the two movement
// screens): a modal dialog with the period's two date fields, a row of buttons, the grid over
// `qrtickets` (ListaAnalises) and the keys F2 (search) and F4 / Esc (close). Enter walks the
// fields and presses the focused button.

#include "core/memdataset.h"
#include "gold/listaanalises.h"

#include <QDialog>
#include <QList>

class EditData;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QVBoxLayout;
class TGradeDados;
struct ColunaGrade;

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
    QPushButton* botao(const char* nome, const QString& texto);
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
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    QVBoxLayout* raiz_;
    QHBoxLayout* filtros_;
    QHBoxLayout* botoes_;
};
