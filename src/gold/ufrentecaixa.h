#pragma once
// TFfrentecaixa (caption "Frente de Caixa"): the counter's cash screen, a page of the main window
// (action actL014). The left panel shows the last closing, the money available since then and the
// gold bought from clients with its averages and retention; the grid lists the postings of the
// cash since the closing. From here the cashier posts tickets (F2), postings (F3), safe (F5) and
// gold (F6) postings and deletes a posting ("Apagar" on the grid's menu). The figures come from
// AtualizaCaixa (frentecaixa.h).

#include "gold/frentecaixa.h"
#include "core/ui/paginakit.h"

#include <QWidget>
#include <functional>

class MemDataSet;
class QAction;
class QLabel;
class QMenu;
class QPushButton;
class TGradeDados;
class QDialog;

class TFfrentecaixa : public PaginaAbrivel<QWidget> {
    Q_OBJECT
public:
    explicit TFfrentecaixa(QWidget* parent = nullptr);
    ~TFfrentecaixa() override;

    QLabel* lbDataFechado;
    QLabel* lbvalorfechado;
    QLabel* lbfinofechado;
    QLabel* lbsaldoanterior;
    QLabel* lbdebitos;
    QLabel* lbcreditos;
    QLabel* lbsaldo;
    QLabel* lbcotacao;
    QPushButton* bcotacao;
    QLabel* lbcompradobruto;
    QLabel* lbcompradofino;
    QLabel* lbteormedio;
    QLabel* lbmediagramab;
    QLabel* lbmediagramaf;
    QLabel* lbvalorgasto;
    QLabel* lbretencao;
    QPushButton* batualizar;
    TGradeDados* DBGrid1;
    MemDataSet* sqlconta;
    QMenu* PopOpcoes;
    QMenu* PopGrade;
    QAction* actTickets;
    QAction* actConta;
    QAction* actMedia;
    QAction* actCofre;
    QAction* actOuro;
    QAction* actSair;
    QAction* actApagar;

    ResumoCaixa Resumo;

    void AtualizaCaixa();
    void AtualizaPesquisa();
    void deletaconta();
    void bcotacaoClick();
    void LancTickets();   // F2
    void LancConta();     // F3
    void MediaFechamento(); // F4
    void LancCofre();     // F5
    void LancOuro();      // F6

    // How the dialogs are run (exec by default); tests replace it to drive them.
    std::function<int(QDialog&)> executa;

protected:
    void FormShow() override;

private:
    void mostraCotacao();
    void lancamentoGrupo3(bool cofre);
    QList<QLabel*> rotulos() const;
};

// Plugs the cash desk into the main window's action "actL014".
void RegistraFrenteCaixa();
