#pragma once
// TFwappqrcode ("Qr-Code"): the state of the WhatsApp bot's session on the bot service and, while
// the bot waits for a login, the QR code a phone must scan. TMyThread polls the service at due
// clock minutes (the first one minute after the window opens, then five minutes after a pass
// whose state was "SUCCESSCHAT" or "WAITFORLOGIN", else two) and hands each QR code and state to
// the window; "Gerar" makes the next due passes remove the bot and start it again.
//
// - The loop ticks about once a second; due times are whole minutes compared as date and time, so
//   a minute missed while busy runs at the next tick.
// - A failed request (refused, time-out, an answer that cannot be read) is shown on the label in
//   red and the next pass comes two minutes later; polling goes on.
// - The window mode crosses to the thread through a small shared holder (ModoQr) under a mutex,
//   and the QR code and state reach the window through a queued signal: the thread never waits
//   for the window, so closing it ("Fechar" or the title bar) stops the thread at once, a request
//   in flight included, and no late reply reaches the window.

#include <QDateTime>
#include <QDialog>
#include <QMutex>
#include <QPointer>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <functional>
#include <memory>

class QLabel;
class QMovie;
class QPushButton;
class QStackedWidget;

// The window mode: the mode the thread takes at its next due minute. 2 polls, 3 removes the bot,
// 1 starts it; after a 3 comes a 1, after a 1 a 2; 2 stays.
class ModoQr {
public:
    // ProximoModoQr: hands over the window mode and moves it on.
    int proximo();
    void define(int modo);
    int atual() const;

private:
    mutable QMutex mutex_;
    int modo_ = 2;
};

class TMyThread : public QThread {
    Q_OBJECT
public:
    using Relogio = std::function<QDateTime()>;

    // `modo` is shared with the window; `relogio` gives the time of day (tests step it);
    // `intervaloMs` is the pause between two repetitions of the loop.
    TMyThread(std::shared_ptr<ModoQr> modo, Relogio relogio, int intervaloMs = 1000, QObject* parent = nullptr);
    ~TMyThread() override;

    // The due time that follows a pass ended at `agora` whose working state was `estado`: the next
    // whole minute after agora + 5 minutes for "SUCCESSCHAT" and "WAITFORLOGIN" (any case), + 2
    // otherwise, counted from the start of agora's minute.
    static QDateTime ProximoVencimento(const QDateTime& agora, const QString& estado);
    // The first due time: the start of the minute after `agora`.
    static QDateTime PrimeiroVencimento(const QDateTime& agora);

    // Thread-safe reads for the window and tests.
    QDateTime vencimento() const;
    int modo() const;

    // Asks the loop to end and ends a request in flight at once; waits for the thread.
    void para();

signals:
    // The published QR code and state, and the failure of the last pass (empty when it went well).
    void OnSituacaoQr(const QString& qrCode, const QString& estado, const QString& falha);

protected:
    void run() override;

private:
    void passo(int modo);
    void espera();

    std::shared_ptr<ModoQr> modoJanela_;
    Relogio relogio_;
    int intervaloMs_;

    mutable QMutex mutex_;
    QWaitCondition acorda_;
    QDateTime vencimento_;
    int modo_ = 4;

    // Thread-side state.
    QString qrPublicado_;
    QString estadoPublicado_;
    QString qrTrabalho_;
    QString estadoTrabalho_;
    QString falha_;
};

class TFwappqrcode : public QDialog {
    Q_OBJECT
public:
    // `relogio` and `intervaloMs` go to the thread (tests step the clock); `iniciaThread` false
    // leaves the thread unstarted (tests of the status handler).
    explicit TFwappqrcode(QWidget* parent = nullptr, TMyThread::Relogio relogio = {}, int intervaloMs = 1000,
                          bool iniciaThread = true);
    ~TFwappqrcode() override;

    // The status handler (picture, label text and colour).
    void MostraSituacaoQr(const QString& qrCode, const QString& estado);
    // The mode hand-over given to the thread.
    void ProximoModoQr(int& modo);
    // "Gerar" and "Fechar".
    void BitBtn1Click();
    void BitBtn2Click();

    QString QrCodeMostrado() const { return qrMostrado_; }
    int ModoJanela() const { return modo_->atual(); }
    TMyThread* thread() const { return thread_; }
    // True while the picture (not the waiting animation) is in front.
    bool ImagemVisivel() const;

    QStackedWidget* areaImagem;
    QLabel* animacao;
    QMovie* filme;
    QLabel* Image1;
    QLabel* lbSituacao;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    // Label colours.
    static constexpr const char* CorVerde = "#008000";
    static constexpr const char* CorVermelha = "#ff0000";
    static constexpr const char* CorAzul = "#0000ff";

public slots:
    void done(int r) override;

private:
    void recebeSituacao(const QString& qrCode, const QString& estado, const QString& falha);
    void mostraImagem(bool imagem);
    void corRotulo(const char* cor);
    void paraThread();

    std::shared_ptr<ModoQr> modo_;
    QPointer<TMyThread> thread_;
    QString qrMostrado_;
};

// The program's status texts for a bot state (already upper-cased or not).
QString TextoSituacaoQr(const QString& estado);
