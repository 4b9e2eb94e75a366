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
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPushButton;

class TFreimprimeanalizeouro : public TelaAnalises {
    Q_OBJECT
public:
    explicit TFreimprimeanalizeouro(QWidget* parent = nullptr);

    QPushButton* BitBtn2;         // "Pesquisar - F2"
    QPushButton* breimpresssao;   // "Imprimir - F3"
    QPushButton* BitBtn5;         // "Sair"
    QMenu* PopupMenu1;
    QAction* editarlayout;        // "Editar Layout" (ADMIN)

    // The ticket printer (ImprimeTicketAnalise with print on, ask-first and PDF off); tests
    // replace it.
    std::function<void(bool editaLayout, const QString& idAnalize)> imprimeTicket;

    void buscatickets();
    void breimpresssaoClick();
    void editarlayoutClick();

protected:
    void showEvent(QShowEvent* e) override;
    void pesquisa() override { buscatickets(); }
    bool tecla(int key) override;
};

class TFdeletaticket : public TelaAnalises {
    Q_OBJECT
public:
    explicit TFdeletaticket(QWidget* parent = nullptr);

    QPushButton* BitBtn2;       // "Pesquisar - F2"
    QPushButton* breimpresssao; // "Apagar - F3"
    QPushButton* BitBtn3;       // "&Sair - F4"

    void buscatickets();
    void breimpresssaoClick();
    // Archives and deletes the current assay; false when nothing was deleted.
    bool ApagaTicket();

protected:
    void showEvent(QShowEvent* e) override;
    void pesquisa() override { buscatickets(); }
    bool tecla(int key) override;
};

class TFanalizedeletado : public TelaAnalises {
    Q_OBJECT
public:
    explicit TFanalizedeletado(QWidget* parent = nullptr);

    QComboBox* cbusuario;      // "Usuário Apagou" ("Nenhum": all)
    QCheckBox* chWhatsApp;     // "Enviar WhatsApp?"
    QPushButton* BitBtn2;      // "Pesquisar - F2"
    QPushButton* brelatorio;   // "Relatório"
    QPushButton* beditar;      // "Editar" (ADMIN)
    QPushButton* BitBtn3;      // "&Sair - F4"
    QLabel* lUsuarioApagou;
    QLabel* lDataApagou;
    QLabel* lHorarioApagou;
    QLabel* lHorarioLancamento;

    // Sends the report's PDF (the WhatsApp flow unless replaced).
    std::function<void(const QString& pdf)> enviaWhatsApp;
    // Tests: write the report to this file only.
    QString arquivoPdf;

    void buscatickets();
    void brelatorioClick();
    void beditarClick();

protected:
    void showEvent(QShowEvent* e) override;
    void pesquisa() override { buscatickets(); }

private:
    void relatorio(bool editar);
    void mostraDelecao();
};

// Plugs the three screens into actR004, actR005 and actR008.
void RegistraTelasAnalisesGravadas();
