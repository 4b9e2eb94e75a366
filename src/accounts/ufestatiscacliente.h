#pragma once
// TFESTATISCACLIENTE ("Estatistica de cliente"): one client's (or every client's) money and
// fine-gold balance day by day over a period, the days in debt, the average balance and the
// interest at a monthly rate; prints an analytic or a synthetic report. A page of the main window
// (actP009). The work is EstatisticaCliente's (estatisticacliente.h).

#include "accounts/estatisticacliente.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QDate>
#include <QWidget>
#include <optional>

class EditData;
class EditValor;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TGradeDados;

// Prints "estatisticacliente1.lrf" (analytic) or "estatisticacliente2.lrf" (synthetic) over the
// four named datasets tmp_cc_cliente, totais, rodape and TEMP_REL. `arquivoPdf` (tests) writes
// that file and shows nothing; otherwise the preview, or the editor for ADMIN's "Editar Layout".
bool ImprimeEstatisticaCliente(const MemDataSet& tmp_cc_cliente, const MemDataSet& totais, const MemDataSet& rodape,
                               const MemDataSet& temp_rel, bool sintetico, bool editar,
                               const QString& arquivoPdf = {});

class TFESTATISCACLIENTE : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    explicit TFESTATISCACLIENTE(QWidget* parent = nullptr);
    ~TFESTATISCACLIENTE() override;

    MemDataSet tmp_cc_cliente, totais, rodape, TEMP_REL;
    QLineEdit* ecod = nullptr;
    QLineEdit* Edit1 = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    QLineEdit* diasperiodo = nullptr;
    EditValor* taxamenssal = nullptr;
    QRadioButton* rdAnalitico = nullptr;
    QRadioButton* rdSintetico = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* bExtrato = nullptr;
    QPushButton* beditar = nullptr;
    TGradeDados* DBGrid1 = nullptr;
    TGradeDados* DBGrid2 = nullptr;
    QLineEdit *esaldoantreal = nullptr, *esaldoantfino = nullptr, *subtotalantr = nullptr, *subtotalantf = nullptr;
    QLineEdit *medianegativar = nullptr, *medianegativaf = nullptr, *jurosr = nullptr, *jurosf = nullptr;
    QLineEdit* diasdevedor = nullptr;
    QWidget *pn1 = nullptr, *pn2 = nullptr;
    QProgressBar *pb1 = nullptr, *pb2 = nullptr;
    QLabel *lpb1 = nullptr, *lpb2 = nullptr;

    void buscaconta();
    void Extrato(bool editar);
    void LocalizaCliente();
    const ResultadoEstatistica& resultado() const { return resultado_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void calculaDiasPeriodo();
    void mostraResultado();
    void FormClose() override;
    // What the figures shown were searched with: client, period and rate as they stand on screen.
    struct Pedido {
        QString cliente;
        QDate inicio, fim;
        std::optional<Decimal> taxa;
        bool operator==(const Pedido&) const = default;
    };
    Pedido pedidoNaTela() const;
    // Drops the figures once the client, the period or the rate differ from those they were
    // searched with, so no report prints one period's header over another's days.
    void confereFiguras();
    ResultadoEstatistica resultado_;
    Pedido pedido_;
    bool calculou_ = false;
    bool clienteEntrou_ = false;
};

// Plugs the page into the main window's "Estatistica de Cliente" (actP009).
void RegistraTelaEstatisticaCliente();
