/*
 * Builds the download dialog and drives one transfer through DownloadArquivo.
 * BaixaArquivoComJanela fills the hidden address, file-name and folder fields. executa starts the
 * transfer through BitBtn1Click and runs a local event loop until terminou emits
 * downloadEncerrado. Progress arrives through progresso, which updates the bar and the speed text.
 * rodando_ blocks a second start and decides whether executa waits, sucesso_ carries the result
 * back, and InstalaJanelaDownload hands BaixaArquivoComJanela to InstalaBaixaArquivo.
 */
#include "core/ui/uftpdownload.h"

#include "core/ufuncoes.h"
#include "core/ui/campos.h"

#include <QEventLoop>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <climits>

namespace {

QLineEdit* campo(QWidget* pai, const char* nome, const QString& texto = {}) {
    // Settings of the download, no database column.
    auto* e = MarcaSemColuna(new QLineEdit(texto, pai));
    e->setObjectName(QLatin1String(nome));
    return e;
}

} // namespace

Tfftpdownload::Tfftpdownload(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QStringLiteral("fftpdownload"));
    setWindowTitle(QStringLiteral("Download "));

    lblTitulo = new QLabel(QStringLiteral("Baixando Atualizações"), this);
    lblTitulo->setObjectName(QStringLiteral("lblTitulo"));
    QFont f = lblTitulo->font();
    f.setBold(true);
    // The title is 1.3 times the default point size, e.g. 9 pt becomes 11.7 pt.
    f.setPointSizeF(f.pointSizeF() * 1.3);
    lblTitulo->setFont(f);
    lbarquivo = new QLabel(QStringLiteral("Baixando:"), this);
    lbarquivo->setObjectName(QStringLiteral("lbarquivo"));
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    // The bar starts with a 0–100 range; progresso replaces the maximum once the total size is
    // known.
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    lConnectionInfo = new QLabel(QStringLiteral("Connection Info"), this);
    lConnectionInfo->setObjectName(QStringLiteral("lConnectionInfo"));

    edurl = campo(this, "edurl", QStringLiteral("URL Download"));
    edArq = campo(this, "edArq", QStringLiteral("Nome Arquivo a baixar"));
    edfile = campo(this, "edfile");
    // The address, file-name and destination fields stay hidden. They carry the parameters set by
    // BaixaArquivoComJanela, and BitBtn1Click reads them.
    for (QLineEdit* e : {edurl, edArq, edfile})
        e->setVisible(false);

    // Kept from the older transfer component; the download is a web download.
    gbFtp = new QGroupBox(QStringLiteral("FTP "), this);
    gbFtp->setObjectName(QStringLiteral("gbFtp"));
    auto* ftp = new QFormLayout(gbFtp);
    ftp->addRow(QStringLiteral("Host"), campo(gbFtp, "edtFtpHost"));
    ftp->addRow(QStringLiteral("Porta"), campo(gbFtp, "edtFtpPort"));
    ftp->addRow(QStringLiteral("Usuário"), campo(gbFtp, "edtFtpUser"));
    auto* senhaFtp = campo(gbFtp, "edtFtpPass");
    senhaFtp->setEchoMode(QLineEdit::Password);
    ftp->addRow(QStringLiteral("Senha"), senhaFtp);
    // The group is disabled, and its four fields are not kept in members or read when the download
    // starts.
    gbFtp->setEnabled(false);

    auto* gbProxy = new QGroupBox(QStringLiteral("Proxy"), this);
    gbProxy->setObjectName(QStringLiteral("gbProxy"));
    auto* proxy = new QFormLayout(gbProxy);
    edtProxyHost = campo(gbProxy, "edtProxyHost");
    edtProxyPort = campo(gbProxy, "edtProxyPort");
    edtProxyUser = campo(gbProxy, "edtProxyUser");
    edtProxyPass = campo(gbProxy, "edtProxyPass");
    edtProxyPass->setEchoMode(QLineEdit::Password);
    proxy->addRow(QStringLiteral("Host"), edtProxyHost);
    proxy->addRow(QStringLiteral("Porta"), edtProxyPort);
    proxy->addRow(QStringLiteral("Usuário"), edtProxyUser);
    proxy->addRow(QStringLiteral("Senha"), edtProxyPass);

    BitBtn1 = new QPushButton(QStringLiteral("Download"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // The button stays hidden; executa starts the transfer by calling BitBtn1Click directly.
    BitBtn1->setVisible(false);
    connect(BitBtn1, &QPushButton::clicked, this, &Tfftpdownload::BitBtn1Click);

    fACBrDownload = new DownloadArquivo(this);
    fACBrDownload->setObjectName(QStringLiteral("fACBrDownload"));
    fACBrDownload->limiteMs = 90000;
    connect(fACBrDownload, &DownloadArquivo::progresso, this, &Tfftpdownload::progresso);
    connect(fACBrDownload, &DownloadArquivo::terminou, this, &Tfftpdownload::terminou);

    auto* grupos = new QHBoxLayout;
    grupos->addWidget(gbFtp);
    grupos->addWidget(gbProxy);
    auto* l = new QVBoxLayout(this);
    l->addWidget(lblTitulo);
    l->addWidget(lbarquivo);
    l->addWidget(ProgressBar1);
    l->addWidget(lConnectionInfo);
    for (QLineEdit* e : {edurl, edArq, edfile})
        l->addWidget(e);
    l->addLayout(grupos);
    l->addWidget(BitBtn1);
    // The width is fixed at 520 and the height taken from the layout's size hint, so every row
    // fits.
    resize(520, sizeHint().height());
}

bool Tfftpdownload::executa(bool mostra) {
    // With `mostra` false the dialog stays hidden and only the local loop runs.
    if (mostra) {
        if (const QScreen* tela = QGuiApplication::primaryScreen())
            move(tela->availableGeometry().center() - rect().center());
        show();
    }
    QEventLoop laco;
    // The loop is connected before the start and entered only while rodando_ is still set. A
    // transfer that ends, and emits, inside BitBtn1Click therefore never leaves exec waiting for a
    // signal that has already come.
    connect(this, &Tfftpdownload::downloadEncerrado, &laco, &QEventLoop::quit);
    // If a transfer is already running, BitBtn1Click returns at once and the loop waits for that
    // transfer to end.
    BitBtn1Click();
    if (rodando_)
        laco.exec();
    return sucesso_;
}

void Tfftpdownload::BitBtn1Click() {
    if (rodando_)
        return;
    // The label shows the URL's last path segment, e.g. .../setup/app.zip gives app.zip; an empty
    // address gives an empty name.
    arquivo_ = QUrl(edurl->text()).fileName();
    lbarquivo->setText(QStringLiteral("Baixando ") + arquivo_);
    fACBrDownload->tamanhoBuffer = 65536;
    fACBrDownload->proxyHost = edtProxyHost->text().trimmed();
    fACBrDownload->proxyPorta = edtProxyPort->text().trimmed().toInt();
    fACBrDownload->proxyUsuario = edtProxyUser->text();
    fACBrDownload->proxySenha = edtProxyPass->text();
    // The session flag and the result are cleared before starting, so a failed run never reports
    // an earlier success.
    sessao().DownloadConcluido = false;
    sucesso_ = false;
    rodando_ = true;
    // edfile holds the destination folder, ending in '/', and edArq the file name, as
    // BaixaArquivoComJanela sets them.
    fACBrDownload->inicia(QUrl(edurl->text()), edfile->text(), edArq->text());
}

void Tfftpdownload::progresso(qint64 recebidos, qint64 total, qint64 msDecorridos) {
    // Without a known total (0 or less) the bar keeps its last range and value, and only the text
    // changes.
    if (total > 0) {
        // Large files count in KB so that the bar's int range holds them.
        const bool kb = total > INT_MAX;
        ProgressBar1->setMaximum(int(kb ? total / 1024 : total));
        ProgressBar1->setValue(int(kb ? recebidos / 1024 : recebidos));
    }
    lConnectionInfo->setText(TextoProgressoDownload(recebidos, total, msDecorridos));
    repaint();
}

void Tfftpdownload::terminou(bool concluido) {
    // rodando_ is cleared before the emit, so executa's check and a new BitBtn1Click see the
    // transfer as over.
    rodando_ = false;
    // On success the dialog closes; on failure it stays open with the message. In both cases
    // downloadEncerrado ends executa's loop.
    if (concluido) {
        sessao().DownloadConcluido = true;
        sucesso_ = true;
        close();
    } else {
        ProgressBar1->setValue(0);
        lConnectionInfo->setText(QStringLiteral("Download Encerrado..."));
    }
    emit downloadEncerrado();
}

void Tfftpdownload::reject() {
    // Asks DownloadArquivo to cancel the transfer before the dialog is rejected and hidden.
    fACBrDownload->cancela();
    QDialog::reject();
}

bool BaixaArquivoComJanela(const QUrl& url, const QString& pastaDestino, const QString& titulo, bool mostra) {
    // The dialog lives on the stack for this one transfer, and executa's local loop keeps events
    // flowing while it runs.
    Tfftpdownload d;
    d.lblTitulo->setText(titulo.isEmpty() ? QStringLiteral("Download de Arquivo") : titulo);
    d.edurl->setText(url.toString(QUrl::FullyEncoded));
    d.edArq->setText(url.fileName());
    QString pasta = pastaDestino;
    // Adds a trailing slash when missing, e.g. /tmp/upd becomes /tmp/upd/, so edfile names a
    // folder to which edArq's name is added.
    if (!pasta.endsWith(u'/'))
        pasta += u'/';
    d.edfile->setText(pasta);
    return d.executa(mostra);
}

void InstalaJanelaDownload() {
    // Registers BaixaArquivoComJanela as the function BaixaArquivo calls.
    InstalaBaixaArquivo(&BaixaArquivoComJanela);
}
