#pragma once
// TFrmPesqOP ("ORDENS DE PAGAMENTO"): the payment-order list, a page of the main window. The
// queries, totals and marks are ConsultaOP's (opsdados.h); this form holds the controls.
// The state changes, the liquidation and the order statement run from its buttons; a command
// registered in Acoes() by name runs in place of the built one.
#include "core/memdataset.h"
#include "payorders/opsdados.h"
#include "core/ui/paginakit.h"
#include <QHash>
#include <QWidget>
#include <functional>
#include <memory>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TCaixaLocaliza;
class TGradeDados;
struct MarcadaOP;

class TFrmPesqOP : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    explicit TFrmPesqOP(QWidget* parent = nullptr);
    ~TFrmPesqOP() override;

    // Commands built elsewhere, by name: "Confirmar", "Cancelar", "Fechar", "Apagar",
    // "AJustar OPS Fechadas", "Liq.Financeira", "Extrato OPS". Each gets the list.
    using Acao = std::function<void(TFrmPesqOP&)>;
    static QHash<QString, Acao>& Acoes();

    MemDataSet TbOp_temp;
    ConsultaOP& consulta() { return *consulta_; }
    TGradeDados* Grid = nullptr;

    QDateEdit* datainicial = nullptr;
    QDateEdit* datafinal = nullptr;
    QPushButton* Button5 = nullptr; // "T"
    QPushButton* Button4 = nullptr; // "H"
    QComboBox* cbmarcadas = nullptr;
    QComboBox* cbsituacao = nullptr;
    QComboBox* cbtipoPagamento = nullptr;
    TCaixaLocaliza* caixaBusca = nullptr; // "Localizar:": elocTexto, elocData, eLocLista
    QLineEdit* elocTexto = nullptr;
    QLineEdit* elocData = nullptr;
    QComboBox* eLocLista = nullptr;
    QLineEdit* ecodDebito = nullptr;
    QLineEdit* eNomeDebito = nullptr;
    QLineEdit* ecodCredito = nullptr;
    QLineEdit* eNomeCredito = nullptr;
    QPushButton* BFILTRAR = nullptr;
    QPushButton* bIncluirOps = nullptr;
    QPushButton* bEditarOps = nullptr;
    QLineEdit* totMarcado = nullptr;
    QLineEdit* totNaoMarcado = nullptr;
    QLineEdit* totGeral = nullptr;
    QLineEdit* totAberto = nullptr;
    QLineEdit* totConfirmado = nullptr;
    QLineEdit* totFechado = nullptr;
    QLineEdit* totTaxa = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    // Hidden value lists (banks, cities, closings) for the search box and the entry form.
    QStringList editBanco, editcidade, EditCompraOuro;

    void BFILTRARClick();
    void Button5Click();
    void Button4Click();
    void FiltraOps(); // the totals
    void bIncluirOpsClick();
    void bEditarOpsClick();
    void GridDblClick();
    void MarcaDesmarcaOP();
    void MarcaTodas(bool marcar);
    void ImprimeRecibo(bool pergunta, bool edita, bool whatsApp);
    void GerarPlanilha();
    void LiquidacaoFinanceira(); // "Liq.Financeira"
    void ExtratoOps();           // "Extrato OPS"
    // The receipt offered after a liquidation is saved (tests replace it).
    std::function<void(const QString& codLiquidacao)> imprimeReciboLiquidacao;
    void GravaComprovante();
    void ApagaComprovante();
    void AbreComprovante();
    // The current order's key, empty when the list is empty.
    QString codOpsAtual() const;
    // After an entry form closes: the typed lists gain the new values.
    static void AdicionaItemCombo(QStringList& lista, const QString& valor);
    void localizaDigitado();
    void atualizaCaixaBusca();
    void AbreDataSet(); // re-reads after a change and returns to the current order

protected:
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void montaTela();
    void FormShow();
    void FormClose() override;
    void pedeConta(QLineEdit* cod, QLineEdit* nome);
    void executaAcao(const QString& nome);
    void executaEstado(const QString& nome);
    QList<MarcadaOP> ordensMarcadas() const;
    void abreFicha(int modo); // 2 insert, 1 edit, 3 copy
    bool usaContaFechamento() const;
    FiltroOP filtroAtual() const;
    std::unique_ptr<ConsultaOP> consulta_;
};

QWidget* CriaPesqOP(QWidget* parent);
