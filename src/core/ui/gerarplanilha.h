#pragma once
// TfrmGerarPlanilha ("Exportar Planilha"): writes the rows a screen shows to a spreadsheet file in
// the chosen folder, then optionally sends it by WhatsApp and opens it. The opener fills the public
// settings and shows the dialog modally; ArquivoGerado then names the file written (empty: none).
//
//   TfrmGerarPlanilha f(this);
//   f.Origem = "CCR";                      // "OPS" (default), "CCR", "CCO", "EMO": the layout (planilha.h)
//   f.Titulo = codigo + " - " + nome;      // the title line of the sheet
//   f.TipoConta = tipo;                    // kind letter of the account ("B" reverses the summary's net)
//   f.PrefixoArquivo = codigo + " - " + nome; // start of the file name (reduced to safe characters)
//   f.MensagemWhatsApp = "Ficha Vrb \r\nCliente " + codigo + " - " + nome;
//   f.Grade = grade; f.Dados = dados;      // the screen's grid and its rows (visible rows, in order)
//   f.ResumoData = resumo;                 // "CCR" only: the date summary rows, or nullptr
//   f.exec();
//
// Formats by position in "Formato" ("Excel 2 ", "Excel 5", "Excel 8", "Libre Office"): 0-2 write
// .xlsx (the old binary .xls is not written), 3 .ods; 4, reachable only through a remembered setting,
// .html. The settings of each origin are remembered in the user's INI file (section "PesqOP",
// "PesqExtConj", "PesqContaCCR" or "PesqContaCCO").
//
// The file goes to <folder>/<prefix><ddmmyyyy of DataDigitacao>_<n>.<ext>, n the first number from 1
// for which no file exists. A writer error shows "Erro gerando arquivo" with its cause and nothing is
// sent or opened. The WhatsApp send and the opening go through ServicosPlanilha (tests fake them).

#include <QDialog>
#include <QString>

class MemDataSet;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QToolButton;
class TGradeDados;

// The send of an exported file: contact picker, message (preset with `mensagemInicial`), sends and
// result box. False when the user cancelled the picker or the message (then nothing is opened).
class EnvioWhatsAppPlanilha {
public:
    virtual ~EnvioWhatsAppPlanilha() = default;
    virtual bool envia(const QString& arquivo, const QString& mensagemInicial, QWidget* parent) = 0;
};

// Opens a file with the program the system associates with it.
class AbridorDocumento {
public:
    virtual ~AbridorDocumento() = default;
    virtual void abre(const QString& arquivo) = 0;
};

struct ServicosPlanilha {
    // Installed by the program (the WhatsApp library sits above this one); while none is installed
    // a send ends with an error box.
    EnvioWhatsAppPlanilha* whatsapp = nullptr;
    AbridorDocumento* abridor = nullptr; // nullptr: QDesktopServices
};
ServicosPlanilha& servicosPlanilha();

class ServicosPlanilhaInstalados {
public:
    explicit ServicosPlanilhaInstalados(const ServicosPlanilha& s) : anterior_(servicosPlanilha()) {
        servicosPlanilha() = s;
    }
    ~ServicosPlanilhaInstalados() { servicosPlanilha() = anterior_; }
    ServicosPlanilhaInstalados(const ServicosPlanilhaInstalados&) = delete;
    ServicosPlanilhaInstalados& operator=(const ServicosPlanilhaInstalados&) = delete;

private:
    ServicosPlanilha anterior_;
};

class TfrmGerarPlanilha : public QDialog {
    Q_OBJECT

public:
    explicit TfrmGerarPlanilha(QWidget* parent = nullptr);
    ~TfrmGerarPlanilha() override;

    QString Origem = QStringLiteral("OPS");
    QString Titulo;
    QString TipoConta;
    QString PrefixoArquivo;
    QString MensagemWhatsApp;
    TGradeDados* Grade = nullptr;
    MemDataSet* Dados = nullptr;
    MemDataSet* ResumoData = nullptr;
    // The company's trade name and city for the "OPS" title (read from the data module when it has them).
    QString Fantasia;
    QString Cidade;

    QString ArquivoGerado; // the file written by the last export

    // Position of the format (0-4) and model texts in force.
    int Formato() const { return formato_; }
    void DefineFormato(int posicao);
    // The folder used when the box is blank: the desktop + "/Planilhas".
    static QString PastaPadrao();
    // The section of the remembered settings for `origem`.
    static QString SecaoIni(const QString& origem);

    void FormShow();
    void FormClose();
    // Writes the file; its path, or empty when none was written (the message box says why).
    QString GeraPlanilha();
    void BitBtn1Click();

    QComboBox* editFormato = nullptr;
    QComboBox* editModelo = nullptr;
    QLineEdit* DirectoryEdit1 = nullptr;
    QToolButton* btnPasta = nullptr;
    QCheckBox* chkWhatsApp = nullptr;
    QCheckBox* chkAbrirDocumento = nullptr;
    QCheckBox* chkResumoConta = nullptr;
    QCheckBox* chkResumoPagEnt = nullptr;
    QPushButton* BitBtn1 = nullptr;
    QPushButton* BitBtn2 = nullptr;

    void done(int r) override;

protected:
    void showEvent(QShowEvent* e) override;

private:
    int formato_ = 0;
    bool mostrado_ = false;
    bool ajustando_ = false;
};
