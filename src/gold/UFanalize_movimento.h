#pragma once
// The assay movement screens:
//   TFanalize_movimento   "Movimento de Análise de ouro queimado" (actR007): the melted assays of a
//                         period by mining site and client, with the day's closing prices, totals,
//                         retention, ticket reprint and the report "relanalisemovimento.lrf".
//   TFanalize_movourinho  "Movimento de analize de ouro não queimado" (actR011): the unmelted
//                         assays of a period with their totals.
// Both list only the company's assays, and a user limited to the own assays sees only those.

#include "gold/movimentoanalise.h"
#include "gold/telaanalises.h"

#include <functional>

class QComboBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The totals both lists show under their grid, left to right.
struct TotaisMovimentoTela {
    QLineEdit* eFinoMedio = nullptr;
    QLineEdit* eTeorMedio = nullptr;
    QLineEdit* ePesoTotal = nullptr;
    QLineEdit* eTotalFino = nullptr;
    QLineEdit* eTotalPago = nullptr;

protected:
    // The boxes in columns 0 to 4 of `g`; the weight's title as each list words it.
    void criaTotais(QGridLayout* g, const QString& tituloPeso, QWidget* pai);
    void mostraTotais(const TotaisMovimento& t) const;
};

class TFanalize_movimento : public TelaRelatorioAnalises, public TotaisMovimentoTela {
    Q_OBJECT
public:
    explicit TFanalize_movimento(QWidget* parent = nullptr);

    MemDataSet qrticketsApagados;
    QComboBox* cbgarimpo;
    QComboBox* cbnome;
    QPushButton* BitBtn2;       // "Pesquisar"
    QPushButton* breimpresssao; // "Re-Imprimir"
    QPushButton* bCotacao;      // "Cotação" (closing price of a date's assays)
    QPushButton* bFechamento;   // the company's sale closing price
    QPushButton* BitBtn3;       // "&Sair"
    QLineEdit* eTotalInformado;
    QLabel* lbRetencao;
    QLineEdit* eRetencao;

    // Replaceable for tests: the quotation dialog in `modo` (true when it saved) and the ticket
    // printer.
    std::function<bool(int modo)> abreCotacao;
    std::function<void(const QString& idAnalize)> imprimeTicket;

    // The search; false when it stopped (a date missing, days without a closing price).
    bool BitBtn2Click();
    void breimpresssaoClick();
    void bCotacaoClick();
    void bFechamentoClick();
    const TotaisMovimento& totais() const { return totais_; }

protected:
    void showEvent(QShowEvent* e) override;
    void pesquisa() override { BitBtn2Click(); }
    void relatorio(bool editar) override;

private:
    void FormShow();
    void mostraTotaisMovimento();
    bool mostraRetencao() const;
    TotaisMovimento totais_;
};

class TFanalize_movourinho : public TelaAnalises, public TotaisMovimentoTela {
    Q_OBJECT
public:
    explicit TFanalize_movourinho(QWidget* parent = nullptr);

    QPushButton* BitBtn2;        // "Pesquisar"
    QPushButton* breimpresssao1; // "Imprimir"
    QPushButton* BitBtn3;        // "&Sair"

    void BitBtn2Click();
    const TotaisMovimento& totais() const { return totais_; }

protected:
    void showEvent(QShowEvent* e) override;
    void pesquisa() override { BitBtn2Click(); }

private:
    TotaisMovimento totais_;
};

void RegistraTelasMovimentoAnalise();
