#pragma once
// TFMovimentoPrecoVenda ("Cotação de venda"): asks for a closing price and how far to apply it
// ("Selecionado", "Marcados", "Todos"). The opener presets both, shows it modally and, on OK,
// applies the price itself through the posting services.

#include "core/decimal.h"

#include <QDialog>
#include <optional>

class EditValor;
class GrupoOpcoes;
class QPushButton;

class TFMovimentoPrecoVenda : public QDialog {
    Q_OBJECT
public:
    // The choices of "Replicar", in the order shown.
    enum Replicar { Selecionado = 0, Marcados = 1, Todos = 2 };

    explicit TFMovimentoPrecoVenda(QWidget* parent = nullptr);

    EditValor* ePrecoFechamento = nullptr;
    GrupoOpcoes* rdgReplicar = nullptr;
    QPushButton* bGravar = nullptr;
    QPushButton* BSAIR = nullptr;

    // The price as typed; nullopt when nothing is.
    std::optional<Decimal> preco() const;
    void definePreco(const Decimal& preco);
    Replicar replicar() const;
    void defineReplicar(Replicar r);

    // A price above 0 closes with OK; otherwise "Valor não informado !" and the focus on the price.
    void bGravarClick();
    void BSAIRClick();

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;
};
