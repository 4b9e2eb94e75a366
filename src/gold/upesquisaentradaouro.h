#pragma once
// TFpesquisaentradaouro ("Pesquisa entrada de ouro", the gold buyer's "ficha"): one gold account's
// statement over a period with its panels and locking panel, and everything done with its rows:
// posting, closing, zeroing, editing, deleting, reversing, moving, re-pricing, the spreadsheet and
// the statement. A page of the main window ("Ouro comprado", actR009). The search and its rules are
// BuscaEntradaOuro's (entradaouro.h); the row checks AcoesLancamento's; this form holds the
// controls and opens the dialogs.

#include "core/buscapessoa.h"
#include "core/memdataset.h"
#include "core/servicosconta.h"
#include "gold/entradaouro.h"
#include "core/ui/paginakit.h"

#include <QWidget>
#include <functional>
#include <optional>

class EditData;
class GrupoOpcoes;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class TGradeDados;
struct LinhaLancamento;

// What the statement options dialog (TFpesquisaentradaouroselext) answered.
struct OpcoesExtratoEntradaOuro {
    int tag = 0;                 // 1 print, 3 export to PDF, 2 edit the layout, 0 leave
    bool saldoEntregue = false;  // "Estilo impressão ?" = "Saldo Entregue"
    bool whatsApp = false;       // "Enviar WhatsApp?"
};

// What the sale-price dialog answered (OK only).
struct EscolhaPrecoVenda {
    Decimal preco;
    EntradaOuro::Replicar replicar = EntradaOuro::Replicar::Selecionado;
};

// The statement of the file: "entradadeouro.lrf" ("Normal") or "entradadeourovalorentregue.lrf"
// ("Saldo Entregue") over the statement rows (`ficha`, as shown) and the linked account's rows, the
// `totais` record from the panels. `pdf` non-empty writes that file and shows nothing; `designer`
// opens the layout editor. True when the report ran.
struct DadosExtratoEntradaOuro {
    const MemDataSet* ficha = nullptr;
    const MemDataSet* entrega = nullptr;
    PaineisEntradaOuro paineis;
    QString codigo;
    QString nome;
    QString dataInicial; // texts of the date fields
    QString dataFinal;
};
QString TituloExtratoEntradaOuro(bool saldoEntregue, const QString& codigo, const QString& nome);
bool ImprimeExtratoEntradaOuro(const DadosExtratoEntradaOuro& d, bool saldoEntregue, bool designer,
                               const QString& pdf, bool somentePdf);

class TFpesquisaentradaouro : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    explicit TFpesquisaentradaouro(QWidget* parent = nullptr);
    ~TFpesquisaentradaouro() override;

    MemDataSet TMP_CC_CLIENTE;
    MemDataSet TMP_CC_ENTREGA;

    QLineEdit* ecod = nullptr;
    QLineEdit* edNome = nullptr;
    EditData* dtinicio = nullptr;
    EditData* dtfinal = nullptr;
    QComboBox* rdmoeda = nullptr;
    GrupoOpcoes* rdFinoMedio = nullptr;
    QPushButton* bpesquisar = nullptr;
    QPushButton* bextrato = nullptr;
    QPushButton* bFechamento = nullptr;
    QPushButton* bRemesssa = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BSAIR = nullptr;
    TGradeDados* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QLineEdit *edsaldoanteriormil = nullptr, *edcreditomil = nullptr, *eddebitomil = nullptr,
              *edsaldoperiodo = nullptr, *edsaldogeral = nullptr, *edbruto = nullptr, *edvalorgasto = nullptr,
              *edteormedio = nullptr, *edpercentuallucro = nullptr, *edvalorfino = nullptr;
    QWidget* pnSaldoEntregue = nullptr;
    QLineEdit *edvalorfechado = nullptr, *edvalorentregue = nullptr, *edvalorrestante = nullptr,
              *edsaldofichaanterior = nullptr, *edsaldofichaperiodo = nullptr, *edsaldofichageral = nullptr,
              *eresumoreal = nullptr;

    // ---- The search
    void LocalizaConta();
    void BuscaConta();
    // The refresh handed to the dialogs: marks kept, the search, the cursor on UltimoIdConta (else
    // the last row).
    void AtualizaPesquisa();
    void AplicaMoeda();

    // ---- Buttons and popup items
    void bRemesssaClick();  // "Lançamento"
    void bFechamentoClick(); // "Fechamento"
    void BitBtn1Click();    // "Zerar Ficha"
    void bextratoClick();   // "Extrato"
    void Marca();           // "Marcar" / "Desmarcar" (both toggle)
    void MarcaTodos(bool sim);
    void Editar();
    void Apagar();
    void Estornar();
    void EditarConta();
    void ExportarPlanilha();
    void ConfigurarColunas();
    void CotacaoVenda();
    void CotacaoCompra();
    void VisualizaCotacoesVenda();

    const TRetPessoa& conta() const { return conta_; }
    const PaineisEntradaOuro& paineis() const { return paineis_; }
    bool pesquisado() const { return pesquisado_; }

    // ---- The dialogs it opens (tests replace them)
    // The posting dialog (TFlancClientes, group 3) for a new posting or the posting `idEdicao`.
    std::function<void(TFpesquisaentradaouro&, const QString& codigo, const QString& idEdicao)> abreLancamento;
    // The closing dialog (TFlancFechamento) prepared as the file prepares it.
    std::function<void(TFpesquisaentradaouro&)> abreFechamento;
    // The move dialog (TFLancManutencaoConta) for posting `idConta`.
    std::function<void(TFpesquisaentradaouro&, const QString& idConta)> abreManutencao;
    // The zeroing dialog: account, kind, fine-gold and money balances, date; true when it ended OK.
    std::function<bool(TFpesquisaentradaouro&, const QString& codigo, const QString& tipo, const Decimal& fino,
                       const Decimal& valor, const QDate& data)>
        zeraConta;
    // The sale-price dialog preset with `preco` (title "Cotação de venda" / "Cotação de compra");
    // nullopt when left.
    std::function<std::optional<EscolhaPrecoVenda>(TFpesquisaentradaouro&, const Decimal& preco, bool venda)>
        pedePreco;
    // The list of sale closings.
    std::function<void(TFpesquisaentradaouro&)> mostraFechamentosVenda;
    // The statement options dialog.
    std::function<OpcoesExtratoEntradaOuro(TFpesquisaentradaouro&)> opcoesExtrato;
    // The WhatsApp sending of a written PDF.
    std::function<void(const QString& pdf, const QString& mensagem)> enviaWhatsApp;
    // The main window's "Conta Corrente" right (the posting dialog); set by the opener.
    std::function<bool()> podeLancar;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;
    void FormShow() override;

private:
    void montaTela();
    void mostraPaineis();
    void FormClose() override;
    QString idAtual() const;
    // The posting on `linha`; its idConta is empty before a search and on the opening row.
    LinhaLancamento lancamentoAtual(int linha) const;
    // The sale (`venda`) or purchase price asked from `preco` on, set on the row (and the ones the
    // user chose), then the refresh.
    void reprecifica(const Decimal& preco, bool venda);
    QString textoAtual(const char* campo) const;

    TRetPessoa conta_;
    PaineisEntradaOuro paineis_;
    bool pesquisado_ = false;
};

// Plugs the screen into the main window's "Ouro comprado" (actR009).
void RegistraTelaEntradaOuro();
