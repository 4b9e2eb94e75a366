#pragma once
// TFlanctickets (caption "Lançamento de Tickets"): the purchase of a gold ticket from a client,
// typed at the cash desk (F2). The client's account is debited and a bank or cash account
// credited with "Total a Pagar"; "Teor", "Fino" and "Total a Pagar" follow "Bruto", "Valor Grama"
// and "Mil" on every change. The rules live in lanctickets.h; this form reads and shows.
//
// Keyboard: Enter moves to the next field (on an empty account code it opens the account picker,
// on "F4 - Gravar" it saves); Esc closes from the client code and moves back elsewhere; F4 saves;
// F5 cancels. Closes with OK after a save; a failed save keeps the window and its two ids.

#include "core/buscapessoa.h"
#include "gold/lanctickets.h"

#include <QDialog>
#include <memory>

class EditValor;
class QLineEdit;
class QPushButton;

class TFlanctickets : public QDialog {
    Q_OBJECT
public:
    explicit TFlanctickets(QWidget* parent = nullptr);
    ~TFlanctickets() override;

    QLineEdit* ecodCliente;
    QLineEdit* eNomeCliente;
    QLineEdit* ecodCredito;
    QLineEdit* enomeCredito;
    EditValor* rbruto;
    EditValor* rgrama;
    EditValor* rmil;
    EditValor* rteor;
    EditValor* rfino;
    EditValor* rtotalpagar;
    QLineEdit* eHistorico;
    QPushButton* BGRAVAR;
    QPushButton* BCANCELAR;

    TRetPessoa ContaCliente;
    TRetPessoa ContaCredito;

    // Looks the typed code up ("C" client, "B" bank or cash); "Conta não localizada !" clears the
    // code and name and keeps the focus there. True when found.
    bool BuscaCliente();
    bool BuscaContaCredito();
    void Calcula();
    void Gravar();
    GravadorTicket& gravador() { return *gravador_; }

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    bool busca(QLineEdit* codigo, QLineEdit* nome, const QString& filtro, TRetPessoa& ret);
    void pesquisa(QLineEdit* codigo, QLineEdit* nome, bool credito);
    void historicoPadrao();

    std::unique_ptr<GravadorTicket> gravador_;
};
