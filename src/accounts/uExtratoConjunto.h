#pragma once
// TFExtratoConjunto ("Extrato Movimentação"): the joint statement of a client and the gold or
// supplier account linked to it, one running money balance, printed, written to PDF, sent by
// WhatsApp and exported to a spreadsheet. A page of the main window (actP011, "Ficha Conjunta").
// The query is ExtratoConjunto's (extratoconjunto.h).

#include "accounts/extratoconjunto.h"
#include "core/memdataset.h"
#include "core/ui/paginakit.h"

#include <QWidget>
#include <functional>
#include <optional>

class EditData;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QToolButton;
class TGradeDados;

// One print of the statement.
struct OpcoesFichaConjunta {
    QString codigo, nome;    // the searched account
    QString dataIni, dataFin; // the date fields' texts
    Decimal saldoFinal;
    bool whatsApp = false; // "Enviar WhatsApp?"
    bool pdf = false;      // "Exportar PDF?"
    bool editar = false;   // "Editar LayOut?" (ADMIN)
};

// The WhatsApp message a print starts from.
QString MensagemFichaConjunta(const QString& codigo, const QString& nome);

// Prints "fichaconjunta.lrf" from `bfdDados`. With WhatsApp or PDF the report goes to the PDF
// "FICHA_CONJUNTA_" + code of the PDF folder; with WhatsApp it is handed to `enviaWhatsApp` with the
// initial message. `arquivoPdf` (tests) writes that file and shows nothing. True when it ran.
bool ImprimeFichaConjunta(const MemDataSet& bfdDados, const OpcoesFichaConjunta& o,
                          const std::function<void(const QString& pdf, const QString& mensagem)>& enviaWhatsApp = {},
                          const QString& arquivoPdf = {});

class TFExtratoConjunto : public PaginaFechavel<QWidget> {
    Q_OBJECT
public:
    explicit TFExtratoConjunto(QWidget* parent = nullptr);
    ~TFExtratoConjunto() override;

    MemDataSet bfdDados;
    QLineEdit* ecod = nullptr;
    QLineEdit* edNome = nullptr;
    QToolButton* btnLocContraPartida = nullptr;
    EditData* edtDataIni = nullptr;
    EditData* edtDataFin = nullptr;
    QPushButton* bPesquisar = nullptr;
    QPushButton* bExtrato = nullptr;
    QRadioButton* rdReal = nullptr;
    QRadioButton* rdFino = nullptr;
    QPushButton* bSair = nullptr;
    TGradeDados* RxDBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;

    void LocalizaConta();
    void bPesquisarClick();
    void bExtratoClick();
    void MenuItem1Click();
    Decimal saldoFinal() const { return saldoFinal_; }
    QString vinculada() const { return vinculada_; }

    // The print options asked before each print (the dialog TFExtratoConta); nullopt ends the loop.
    std::function<std::optional<OpcoesFichaConjunta>()> pedeOpcoes;
    std::function<void(const QString& pdf, const QString& mensagem)> enviaWhatsApp;

protected:
    void FormShow() override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void limpaConta();
    void FormClose() override;
    QString codigo_, nome_, tipo_, vinculada_;
    QString codigoBusca_, nomeBusca_;
    Decimal saldoFinal_;
    bool codEntrou_ = false;
};

// Plugs the page into the main window's "Ficha Conjunta" (actP011).
void RegistraTelaExtratoConjunto();
