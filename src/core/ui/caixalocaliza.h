#pragma once
// TCaixaLocaliza: the "Localizar:" box of the search screens, three boxes in one place of which
// one shows at a time, chosen by the sort column: `elocTexto` (upper-case text), `elocData` (a date
// of the kit: Enter with an impossible or partial date says "Data inválida" and searches nothing)
// and `eLocLista` (a drop-down list of the column's known values). The screen decides which box
// fits its sort column and hands the list its values; the box reports Enter (search), Esc in the
// text or date box (cleared) and Down in them (go to the grid).
#include "core/ui/campos.h"

#include <QStackedWidget>
#include <QStringList>

class QComboBox;
class QLineEdit;

class TCaixaLocaliza : public QStackedWidget {
    Q_OBJECT
public:
    enum class Tipo { Texto, Data, Lista };

    explicit TCaixaLocaliza(QWidget* parent = nullptr);

    QLineEdit* elocTexto = nullptr;
    EditData* elocData = nullptr;
    QComboBox* eLocLista = nullptr;

    void mostraTexto();
    void mostraData();
    // Shows the list with `itens`, nothing chosen and no text.
    void mostraLista(const QStringList& itens);
    void mostra(Tipo t, const QStringList& itens = {});
    Tipo tipo() const;
    QWidget* caixaAtual() const { return currentWidget(); }

    // The text of the box shown: the typed text, the list's text, or the date as typed
    // ("dd/mm/aaaa"; empty while the mask holds no digit).
    QString texto() const;
    // Empties the box shown.
    void limpa();
    // Focus to the box shown.
    void focaCaixa();

signals:
    void localizar();        // Enter in the box shown
    void limpou();           // Esc in the text or date box, after emptying it
    void desceParaGrade();   // Down arrow in the text or date box

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
};
