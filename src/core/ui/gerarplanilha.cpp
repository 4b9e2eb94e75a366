/*
 * Builds and runs the spreadsheet export dialog. On the first show FormShow settles Origem, fills
 * the models for it and loads the remembered settings of its INI section. Every close, by either
 * button or the window, passes through done and FormClose, which write those settings back. An
 * Exportar click runs GeraPlanilha, which picks a free file name, builds the sheet from the
 * opener's grid and rows and writes it in the chosen format. BitBtn1Click then sends and opens the
 * file through the installed services.
 */
#include "core/ui/gerarplanilha.h"

#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/gradedados.h"
#include "core/ui/planilha.h"
#include "core/ui/campos.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// One set of services for the whole process, created on first use; ServicosPlanilhaInstalados
// swaps its contents and puts the old ones back.
ServicosPlanilha& servicosPlanilha() {
    static ServicosPlanilha s;
    return s;
}

namespace {

const QStringList Formatos{QStringLiteral("Excel 2 "), QStringLiteral("Excel 5"), QStringLiteral("Excel 8"),
                           QStringLiteral("Libre Office")};

// Format position 3 gives ".ods", 4 gives ".html", and 0-2 or any other number ".xlsx";
// GeraPlanilha picks the writer by the same numbers.
QString extensao(int formato) {
    switch (formato) {
    case 3:
        return QStringLiteral(".ods");
    case 4:
        return QStringLiteral(".html");
    default:
        return QStringLiteral(".xlsx");
    }
}

// The two account origins: each has its own INI section, and both store the summary ticks.
bool origemConta(const QString& o) {
    return o == u"CCR" || o == u"CCO";
}

} // namespace

TfrmGerarPlanilha::TfrmGerarPlanilha(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("frmGerarPlanilha"));
    setWindowTitle(QStringLiteral("Exportar Planilha"));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    editFormato = new QComboBox(this);
    editFormato->setObjectName(QStringLiteral("editFormato"));
    editFormato->addItems(Formatos);
    form->addRow(QStringLiteral("&Formato"), editFormato);
    editModelo = new QComboBox(this);
    editModelo->setObjectName(QStringLiteral("editModelo"));
    form->addRow(QStringLiteral("&Modelo"), editModelo);
    auto* pasta = new QHBoxLayout;
    DirectoryEdit1 = new QLineEdit(this);
    DirectoryEdit1->setObjectName(QStringLiteral("DirectoryEdit1"));
    MarcaSemColuna(DirectoryEdit1); // a folder of this workstation
    DirectoryEdit1->setMinimumWidth(320);
    btnPasta = new QToolButton(this);
    btnPasta->setText(QStringLiteral("..."));
    btnPasta->setToolTip(QStringLiteral("Escolher a pasta"));
    pasta->addWidget(DirectoryEdit1, 1);
    pasta->addWidget(btnPasta);
    auto* rotuloPasta = new QLabel(QStringLiteral("&Arquivo a ser gerado:"), this);
    rotuloPasta->setBuddy(DirectoryEdit1);
    form->addRow(rotuloPasta, pasta);
    raiz->addLayout(form);

    chkWhatsApp = new QCheckBox(QStringLiteral("Enviar &WhatsApp?"), this);
    chkWhatsApp->setObjectName(QStringLiteral("chkWhatsApp"));
    chkAbrirDocumento = new QCheckBox(QStringLiteral("Abrir &Documento"), this);
    chkAbrirDocumento->setObjectName(QStringLiteral("chkAbrirDocumento"));
    chkResumoConta = new QCheckBox(QStringLiteral("Resumo de &contas?"), this);
    chkResumoConta->setObjectName(QStringLiteral("chkResumoConta"));
    chkResumoPagEnt = new QCheckBox(QStringLiteral("Resumo de &pagamentos e enrtregas?"), this);
    chkResumoPagEnt->setObjectName(QStringLiteral("chkResumoPagEnt"));
    for (QCheckBox* c : {chkWhatsApp, chkAbrirDocumento, chkResumoConta, chkResumoPagEnt})
        raiz->addWidget(c);

    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    BitBtn1 = new QPushButton(QStringLiteral("&Exportar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("&Sair"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    raiz->addLayout(botoes);

    // The user's choice is recorded in formato_; changes made inside DefineFormato and the -1 of a
    // cleared list are ignored.
    connect(editFormato, &QComboBox::currentIndexChanged, this, [this](int i) {
        if (!ajustando_ && i >= 0)
            formato_ = i;
    });
    connect(btnPasta, &QToolButton::clicked, this, [this] {
        // An empty result, such as a cancelled picker, leaves the folder box as it was.
        const QString p = mensagens().pasta(QStringLiteral("Pasta das planilhas"), DirectoryEdit1->text());
        if (!p.isEmpty())
            DirectoryEdit1->setText(p);
    });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    // Without a data module DM() throws std::logic_error; the names then stay empty here and the
    // trade name falls back to the session's.
    try {
        const RegistroEmpresa& e = DM().qrempresas;
        Fantasia = e.FANTASIA;
        Cidade = e.CIDADE;
    } catch (const std::logic_error&) {
        // no data module (tests): the opener fills them
    }
    if (Fantasia.isEmpty())
        Fantasia = sessao().EmpFantasia;
}

TfrmGerarPlanilha::~TfrmGerarPlanilha() = default;

QString TfrmGerarPlanilha::PastaPadrao() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation) + QStringLiteral("/Planilhas");
}

// "EMO" gives "PesqExtConj", "CCR" gives "PesqContaCCR", and any other text, "OPS" included, gives
// "PesqOP".
QString TfrmGerarPlanilha::SecaoIni(const QString& origem) {
    if (origem == u"EMO")
        return QStringLiteral("PesqExtConj");
    if (origemConta(origem))
        return QStringLiteral("PesqConta") + origem;
    return QStringLiteral("PesqOP");
}

void TfrmGerarPlanilha::DefineFormato(int posicao) {
    // Out-of-range remembered values are clamped, so 7 becomes 4 and -1 becomes 0; position 4 has
    // no item, so the list shows no selection while formato_ keeps 4.
    formato_ = qBound(0, posicao, 4);
    // Set while the index changes so that the list's signal does not overwrite the value just
    // clamped.
    ajustando_ = true;
    editFormato->setCurrentIndex(formato_ < Formatos.size() ? formato_ : -1);
    ajustando_ = false;
}

void TfrmGerarPlanilha::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // FormShow runs once, on the first show, after the opener has set Origem and the other public
    // fields; later shows keep what the user changed.
    if (!mostrado_) {
        mostrado_ = true;
        FormShow();
    }
}

void TfrmGerarPlanilha::FormShow() {
    if (DirectoryEdit1->text().trimmed().isEmpty())
        DirectoryEdit1->setText(PastaPadrao());
    // Any other origin is treated as "OPS", so the models, the INI section and the sheet layout
    // all agree.
    if (Origem != u"CCR" && Origem != u"CCO" && Origem != u"EMO")
        Origem = QStringLiteral("OPS");

    editModelo->clear();
    if (Origem == u"CCR")
        editModelo->addItems({QStringLiteral("Completo"), QStringLiteral("Resumido")});
    else if (Origem == u"CCO")
        editModelo->addItems({QStringLiteral("Completo")});
    else
        editModelo->addItems({QStringLiteral("Padrão"), QStringLiteral("Depósito")});

    const QString secao = SecaoIni(Origem);
    const QString ini = sessao().ArquivoIniUsuario;
    // The remembered folder replaces the default set above; if it is blank, GeraPlanilha falls
    // back to PastaPadrao at export time.
    DirectoryEdit1->setText(LeIniTexto(secao, ini, QStringLiteral("DirExporta")));
    DefineFormato(LeIniInteiro(secao, ini, QStringLiteral("FormatoExporta")));
    const int modelo = LeIniInteiro(secao, ini, QStringLiteral("ModeloExporta"));
    // A remembered model index outside the list selects the first model: 1 for "CCO", whose list
    // has one item, gives 0.
    editModelo->setCurrentIndex(modelo >= 0 && modelo < editModelo->count() ? modelo : 0);
    chkWhatsApp->setChecked(LeIniLogico(secao, ini, QStringLiteral("EnviaWhatsApp")));
    chkAbrirDocumento->setChecked(LeIniLogico(secao, ini, QStringLiteral("AbrirDocumento")));
    const bool ccr = Origem == u"CCR";
    // The summary ticks apply only to "CCR"; for other origins they are unticked, disabled and
    // carry a tooltip saying why.
    chkResumoConta->setChecked(ccr && LeIniLogico(secao, ini, QStringLiteral("ResumoConta")));
    chkResumoPagEnt->setChecked(ccr && LeIniLogico(secao, ini, QStringLiteral("ResumoPagEnt")));
    chkResumoConta->setEnabled(ccr);
    chkResumoPagEnt->setEnabled(ccr);
    const QString porque = QStringLiteral("Somente na exportação da movimentação de conta.");
    chkResumoConta->setToolTip(ccr ? QString() : porque);
    chkResumoPagEnt->setToolTip(ccr ? QString() : porque);
}

void TfrmGerarPlanilha::FormClose() {
    const QString secao = SecaoIni(Origem);
    const QString ini = sessao().ArquivoIniUsuario;
    GravaIniTexto(secao, ini, QStringLiteral("DirExporta"), DirectoryEdit1->text());
    GravaIniInteiro(secao, ini, QStringLiteral("FormatoExporta"), formato_);
    // qMax keeps an empty selection (-1) from being stored.
    GravaIniInteiro(secao, ini, QStringLiteral("ModeloExporta"), qMax(0, editModelo->currentIndex()));
    GravaIniLogico(secao, ini, QStringLiteral("EnviaWhatsApp"), chkWhatsApp->isChecked());
    GravaIniLogico(secao, ini, QStringLiteral("AbrirDocumento"), chkAbrirDocumento->isChecked());
    // For "CCO" this stores false for both, since FormShow leaves them unticked.
    if (origemConta(Origem)) {
        GravaIniLogico(secao, ini, QStringLiteral("ResumoConta"), chkResumoConta->isChecked());
        GravaIniLogico(secao, ini, QStringLiteral("ResumoPagEnt"), chkResumoPagEnt->isChecked());
    }
}

void TfrmGerarPlanilha::done(int r) {
    // Accept, reject and closing the window all end in done, so the settings are saved however the
    // dialog is left.
    FormClose();
    QDialog::done(r);
}

QString TfrmGerarPlanilha::GeraPlanilha() {
    // Cleared first so that a failed export leaves ArquivoGerado empty.
    ArquivoGerado.clear();
    QString pasta = DirectoryEdit1->text().trimmed();
    if (pasta.isEmpty()) {
        pasta = PastaPadrao();
        DirectoryEdit1->setText(pasta);
    }
    // Backslashes become slashes so Qt treats them as separators on every platform.
    pasta.replace(u'\\', u'/');
    const QString ext = extensao(formato_);
    QString caminho;
    try {
        if (!QDir().mkpath(pasta))
            throw ErroPlanilha("não foi possível criar a pasta " + pasta.toStdString());
        // Files are dated by the session's typing date, or by today when that date is not set.
        const QDate dia = sessao().DataDigitacao.isValid() ? sessao().DataDigitacao : QDate::currentDate();
        // The opener's prefix is outside text (an account name): reduced so it stays in the folder.
        const QString base = QDir(pasta).filePath(NomeArquivoSeguro(PrefixoArquivo) + dia.toString(QStringLiteral("ddMMyyyy")));
        // The first free number wins: with ..._1.xlsx and ..._2.xlsx present, the new file is
        // ..._3.xlsx.
        for (int n = 1;; ++n) {
            caminho = base + u'_' + QString::number(n) + ext;
            if (!QFileInfo::exists(caminho))
                break;
        }

        OpcoesPlanilha o;
        o.origem = Origem;
        o.modelo = editModelo->currentText();
        o.titulo = Titulo;
        o.tipoConta = TipoConta;
        // A tick counts only while its box is enabled, which is only for "CCR".
        o.resumoConta = chkResumoConta->isEnabled() && chkResumoConta->isChecked();
        o.resumoPagEnt = chkResumoPagEnt->isEnabled() && chkResumoPagEnt->isChecked();
        o.fantasia = Fantasia;
        o.cidade = Cidade;
        o.dataLancamento = sessao().DataLancamento;
        MemDataSet vazio;
        // Without rows from the opener, the sheet is built from an empty data set.
        const MemDataSet& dados = Dados ? *Dados : vazio;
        const Planilha p = MontaPlanilha(o, ColunasPlanilha(o, Grade, dados), dados, ResumoData);
        // These are the same numbers extensao uses: 3 writes ODS, 4 HTML, and anything else XLSX.
        if (formato_ == 3)
            GravaOds(p, caminho);
        else if (formato_ == 4)
            GravaHtml(p, caminho);
        else
            GravaXlsx(p, caminho);
    } catch (const std::exception& e) {
        MsgAtencao(QStringLiteral("Erro gerando arquivo") + QStringLiteral("\r\n") + QString::fromUtf8(e.what()),
                   QStringLiteral("Atenção"));
        return {};
    }
    // A writer that returns without throwing but leaves no file is also reported as a failure.
    if (!QFileInfo::exists(caminho)) {
        MsgAtencao(QStringLiteral("Erro gerando arquivo"), QStringLiteral("Atenção"));
        return {};
    }
    ArquivoGerado = caminho;
    MsgAtencao(QStringLiteral("Arquivo gerado com sucesso.") + QStringLiteral("\r\n") + caminho, QStringLiteral("Atenção"));
    return caminho;
}

void TfrmGerarPlanilha::BitBtn1Click() {
    const QString arquivo = GeraPlanilha();
    if (arquivo.isEmpty())
        return;
    if (chkWhatsApp->isChecked()) {
        EnvioWhatsAppPlanilha* envio = servicosPlanilha().whatsapp;
        // A missing WhatsApp service only shows an error; the file is still opened below if that
        // was asked.
        if (!envio) {
            MsgErro(QStringLiteral("Mensagem WhatsApp não enviada.") + QStringLiteral("\r\n") +
                        QStringLiteral("Envio por WhatsApp indisponível."),
                    QStringLiteral("Erro"));
        } else if (!envio->envia(arquivo, MensagemWhatsApp, this)) {
            return; // a cancelled picker or message ends the click
        }
    }
    if (chkAbrirDocumento->isChecked()) {
        // An installed opener takes precedence; otherwise the system's handler for the file type
        // opens it.
        if (AbridorDocumento* a = servicosPlanilha().abridor)
            a->abre(arquivo);
        else
            QDesktopServices::openUrl(QUrl::fromLocalFile(arquivo));
    }
}
