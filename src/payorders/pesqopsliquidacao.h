#pragma once
// Tfrmpesqopsliquidacao ("Liquidação Financeira"): the page of the financial liquidations, from
// the main window's "OP. Liquidação Financeira". It lists every liquidation of the period (of any
// company), filters them by state and by the typed search, shows the three totals, and confirms,
// cancels and reprints the current one. The queries are ConsultaLiquidacaoOP's, the changes
// ServicosOP's.
#include "core/memdataset.h"
#include "payorders/liquidacaodados.h"
#include "core/ui/paginakit.h"

#include <QWidget>
#include <functional>

class EditData;
class QComboBox;
class QLineEdit;
class QMenu;
class QPushButton;
class ServicosOP;
class TCaixaLocaliza;
class TGradeDados;

class Tfrmpesqopsliquidacao : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    explicit Tfrmpesqopsliquidacao(QWidget* parent = nullptr);
    ~Tfrmpesqopsliquidacao() override;

    MemDataSet qrOpsLiquidacao;
    TGradeDados* Grid = nullptr;
    EditData* datainicial = nullptr;
    EditData* datafinal = nullptr;
    QComboBox* cbsituacao = nullptr;
    TCaixaLocaliza* caixaBusca = nullptr;
    QPushButton* BFILTRAR = nullptr;
    QPushButton* bImprimir = nullptr;
    QPushButton* bSair = nullptr;
    QLineEdit* totAberto = nullptr;
    QLineEdit* totConfirmado = nullptr;
    QLineEdit* totFechado = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void BFILTRARClick();
    void Confirmar();
    void Cancelar();
    // "Imprimir" (edita false) and "Editar Layout Impressão" (edita true).
    void Imprimir(bool edita);
    // The receipt call (tests replace it): ImprimeReciboLiquidacao(print, edita, ask, key, no).
    std::function<void(bool edita, const QString& cod)> imprimeRecibo;
    QString codigoAtual() const;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void atualizaCaixaBusca();
    void FormClose() override;
    void reabre(const QString& codigo, const QString& empresa);
    // "Confirmar" / "Cancelar" on the order under the cursor; the list is read again on it.
    void mudaSituacao(bool (ServicosOP::*muda)(const QString&, const QString&, int));
    ConsultaLiquidacaoOP consulta_;
    QStringList nomes_; // the hidden name combo
};

QWidget* CriaPesqOpsLiquidacao(QWidget* parent);
