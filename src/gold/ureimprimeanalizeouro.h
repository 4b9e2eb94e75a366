#pragma once
// The screens over stored assays of the main window's analysis group:
//   TFreimprimeanalizeouro  "Reimpressão de Ticket" (actR004, F5 of the assay screen): reprints
//                           an assay's ticket; "Editar Layout" (ADMIN) opens its layout.
//   TFdeletaticket          "Deletar Analise" (actR005): moves an assay into the archive of
//                           deleted assays (ApagadorAnalise), after "Confirma apagar ticket?".
//   TFanalizedeletado       "Analises Apagadas" (actR008): searches the archive by period and
//                           deleting user, shows who deleted an assay and when, prints
//                           "relanalisemovimentodel.lrf" and sends it by WhatsApp.
// Consultations never appear. Keys: F2 search, F3 print / delete, F4 and Esc close.

#include "gold/telaanalises.h"

#include <functional>

class QAction;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

// The reprint and deletion lists: they open on today's assays with the grid focused;
// "Pesquisar - F2" searches and F3 runs the list's action on the current assay.
class ListaTicketsHoje : public TelaAnalises {
    Q_OBJECT
public:
    QPushButton* BitBtn2 = nullptr;       // "Pesquisar - F2"
    QPushButton* breimpresssao = nullptr; // the list's action, F3

    virtual void buscatickets() = 0;
    virtual void breimpresssaoClick() = 0;

protected:
    // The search button and the action button captioned `acao`.
    ListaTicketsHoje(const QString& acao, QWidget* parent);
    void showEvent(QShowEvent* e) override;
    void pesquisa() override { buscatickets(); }
    bool tecla(int key) override;
};

class TFreimprimeanalizeouro : public ListaTicketsHoje {
    Q_OBJECT
public:
    explicit TFreimprimeanalizeouro(QWidget* parent = nullptr);

    QPushButton* BitBtn5;       // "Sair"
    QMenu* PopupMenu1;
    QAction* editarlayout; // "Editar Layout" (ADMIN)

    // The ticket printer (ImprimeTicketAnalise with print on, ask-first and PDF off); tests
    // replace it.
    std::function<void(bool editaLayout, const QString& idAnalize)> imprimeTicket;

    void buscatickets() override;
    void breimpresssaoClick() override;
    void editarlayoutClick();
};

class TFdeletaticket : public ListaTicketsHoje {
    Q_OBJECT
public:
    explicit TFdeletaticket(QWidget* parent = nullptr);

    QPushButton* BitBtn3;       // "&Sair - F4"

    void buscatickets() override;
    void breimpresssaoClick() override;
    // Archives and deletes the current assay; false when nothing was deleted.
    bool ApagaTicket();
};

class TFanalizedeletado : public TelaRelatorioAnalises {
    Q_OBJECT
public:
    explicit TFanalizedeletado(QWidget* parent = nullptr);

    QComboBox* cbusuario;    // "Usuário Apagou" ("Nenhum": all)
    QPushButton* BitBtn2;    // "Pesquisar - F2"
    QPushButton* BitBtn3;    // "&Sair - F4"
    QLabel* lUsuarioApagou;
    QLabel* lDataApagou;
    QLabel* lHorarioApagou;
    QLabel* lHorarioLancamento;

    void buscatickets();

protected:
    void showEvent(QShowEvent* e) override;
    void pesquisa() override { buscatickets(); }
    void relatorio(bool editar) override;

private:
    void mostraDelecao();
};

// Plugs the three screens into actR004, actR005 and actR008.
void RegistraTelasAnalisesGravadas();
