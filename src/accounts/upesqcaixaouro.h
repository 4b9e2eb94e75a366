#pragma once
// TFpesqcaixaouro ("Caixa Ouro"): the gold cash book, a page of the main window. The search and
// the subtotals are CaixaOuro's (caixaouro.h); this form holds the controls, the marks, the
// deletion and the statement in the fine-gold or gross-weight model. The assay result check opens
// through the screen registry (it belongs to the gold library).

#include "accounts/caixaouro.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QDate>
#include <QWidget>

class EditData;
class EditValor;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TGradeDados;

// The name under which the gold library registers the assay result check (AbreTela).
inline constexpr char TelaConferenciaAnalize[] = "TFconferencia_analize";

class TFpesqcaixaouro : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    explicit TFpesqcaixaouro(QWidget* parent = nullptr);
    ~TFpesqcaixaouro() override;

    MemDataSet sqlconta;
    TGradeDados* DBGrid1 = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    EditValor* eBruto = nullptr;
    EditValor* eFIno = nullptr;
    QComboBox* cbModelo = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* bImprimir = nullptr;
    QPushButton* bConfAnalize = nullptr;
    QPushButton* bSair = nullptr;
    QLineEdit* eSaldoAnteriorB = nullptr;
    QLineEdit* eDebitosB = nullptr;
    QLineEdit* eCreditosB = nullptr;
    QLineEdit* eSaldoB = nullptr;
    QLineEdit* eSaldoAnteriorF = nullptr;
    QLineEdit* eDebitosF = nullptr;
    QLineEdit* eCreditosF = nullptr;
    QLineEdit* eSaldoF = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void BuscaConta();
    void Deletaconta();
    void Imprimir();
    void ConfAnalize();
    void Marca(bool sim);
    void MarcaTodos(bool sim);

    const TotaisExtrato& totais() const { return totais_; }

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void montaTela();
    void FormClose() override;
    void mostraTotais();

    TotaisExtrato totais_;
    ParametrosCaixaOuro parametros_;
    QDate inicioBusca_;
    QDate fimBusca_;
};

// Prints the gold cash statement of `linhas` in the model "Fino" (true) or "Bruto": the warning
// "Não existem dados filtrados para impressão" for an empty result; for "ADMIN" the layout editor
// first, then the preview; for anyone else the preview. True when the preview ran.
bool ImprimeExtratoCaixaOuro(const MemDataSet& linhas, const TotaisExtrato& totais, const QDate& inicio,
                             const QDate& fim, bool modeloFino);

// Plugs the screen into the main window's "Caixa Ouro" (actP006).
void RegistraTelaPesqCaixaOuro();
