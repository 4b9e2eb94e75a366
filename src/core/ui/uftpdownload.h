#pragma once
// Tfftpdownload, the download dialog: fetches one file from the update server into a folder,
// showing its name, a progress bar and the transfer's speed and time left. BaixaArquivo
// (core/relatorios.h) runs it once the program has installed it (InstalaJanelaDownload).

#include "core/relatorios.h"

#include <QDialog>
#include <QUrl>

class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

class Tfftpdownload : public QDialog {
    Q_OBJECT
public:
    explicit Tfftpdownload(QWidget* parent = nullptr);

    // Shows the dialog (not modal) when `mostra` is set, starts the download and returns when the
    // transfer has ended; true when it completed.
    bool executa(bool mostra);
    bool sucesso() const { return sucesso_; }
    QString arquivo() const { return arquivo_; }

    QLabel* lblTitulo = nullptr;
    QLabel* lbarquivo = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QLabel* lConnectionInfo = nullptr;
    QLineEdit* edurl = nullptr;
    QLineEdit* edArq = nullptr;
    QLineEdit* edfile = nullptr;
    QGroupBox* gbFtp = nullptr;
    QLineEdit* edtProxyHost = nullptr;
    QLineEdit* edtProxyPort = nullptr;
    QLineEdit* edtProxyUser = nullptr;
    QLineEdit* edtProxyPass = nullptr;
    QPushButton* BitBtn1 = nullptr;
    DownloadArquivo* fACBrDownload = nullptr;

    // The "Download" button: starts fetching edurl into edfile / edArq.
    void BitBtn1Click();

signals:
    void downloadEncerrado();

protected:
    // Esc stops the transfer ("Download Encerrado...").
    void reject() override;

private:
    void progresso(qint64 recebidos, qint64 total, qint64 msDecorridos);
    void terminou(bool concluido);

    QString arquivo_;
    bool sucesso_ = false;
    bool rodando_ = false;
};

// BaixaArquivo's work in the dialog: title (empty: "Download de Arquivo"), address, destination.
bool BaixaArquivoComJanela(const QUrl& url, const QString& pastaDestino, const QString& titulo, bool mostra);
// Makes BaixaArquivo use the dialog; the program calls it once at start-up.
void InstalaJanelaDownload();
