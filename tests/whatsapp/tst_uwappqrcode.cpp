// The QR-code screen against the fake bot service with a stepped clock: a logged-in bot, a QR code
// waiting for a login, the state texts and colours, "Gerar" (remove, start, poll), a start that
// answers no state, a clock that jumps past the due minute, a refused connection, closing while a
// reply is delayed, and the schedule across midnight.

#include "core/ufuncoes.h"
#include "core/uwappapi.h"
#include "support/fakebotservice.h"
#include "whatsapp/uwappqrcode.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QMovie>
#include <QMutex>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Bot is the id written to Apiw.ini in init, and the remove-bot request must carry it as "id".
// CaminhoQr is the path the fake service matches queued QR-code replies against.
const QString Bot = "b0b0b0b0b0b0b0b0b0b0b0b0";
const QString CaminhoQr = "bot-get-qrcode/" + Bot;

// A clock the test moves by hand.
struct Relogio {
    // The mutex is needed because the screen's thread reads the time through le() while the test
    // thread moves it with define().
    QMutex m;
    QDateTime agora;
    void define(const QDateTime& t) {
        QMutexLocker l(&m);
        agora = t;
    }
    QDateTime le() {
        QMutexLocker l(&m);
        return agora;
    }
};

// A PNG picture well above 3000 bytes (noise does not compress), as base64.
QByteArray pngBase64(quint32 semente) {
    // The generator is seeded, so the same semente always gives the same 64x64 random pixels. Each
    // test can then compare the code the screen shows with the exact base64 it queued.
    QImage img(64, 64, QImage::Format_RGB32);
    QRandomGenerator g(semente);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            img.setPixel(x, y, g.generate());
    QByteArray bytes;
    QBuffer b(&bytes);
    b.open(QIODevice::WriteOnly);
    img.save(&b, "PNG");
    return bytes.toBase64();
}

// This returns the label's WindowText colour as "#rrggbb", so it can be compared directly with the
// screen's colour constants.
QString cor(const QLabel* l) {
    return l->palette().color(QPalette::WindowText).name();
}

// Every time falls on the same fixed day, so the midnight cases can expect the following day.
QDateTime hora(int h, int m, int s = 0) {
    return QDateTime(QDate(2024, 3, 5), QTime(h, m, s));
}

} // namespace

// Each slot runs between init and cleanup, against a fresh fake service and a clock that only
// moves when a test calls avanca.
class TstUwappQrCode : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void vencimentos_data();
    void vencimentos();
    void modosDaJanela();
    void situacoes_data();
    void situacoes();
    void recursosGravadosQuandoFaltam();

    void botConectado();
    void aguardandoLogin();
    void gerarRemoveIniciaEConsulta();
    void inicioSemEstadoPausaEReinicia();
    void saltoDeRelogioAindaExecuta();
    void conexaoRecusadaMostraERetenta();
    void fecharComRespostaAtrasada();

private:
    // The lambda captures its own copy of the shared_ptr, so the clock stays alive for as long as
    // the screen's thread can call it, even after relogio_ is replaced.
    std::unique_ptr<TFwappqrcode> abre();
    void avanca(const QDateTime& t) { relogio_->define(t); }

    // pasta_ serves as PastaSistema for every slot; init deletes the files the screen writes
    // there, so each slot starts without them.
    QTemporaryDir pasta_;
    std::unique_ptr<FakeBotService> servico_;
    std::shared_ptr<Relogio> relogio_;
};

// Session, API state, Apiw.ini and the written pictures are all reset before a new service is
// started and the client is pointed at it.
void TstUwappQrCode::init() {
    QVERIFY(pasta_.isValid());
    sessao().limpa();
    sessao().PastaSistema = pasta_.path() + "/";
    for (const char* f : {"Apiw.ini", "QR-CODE.GIF", "QRCODELOGADO.PNG"})
        QFile::remove(pasta_.path() + "/" + f);
    uwappapi::LimpaEstadoApi();
    QVERIFY(GravaApiw({{"IdBot", Bot}, {"Token", "tok"}}));
    servico_ = std::make_unique<FakeBotService>();
    ConfiguraClienteWhatsApp(servico_->url(), "conta@exemplo.com", "segredo");
    relogio_ = std::make_shared<Relogio>();
    // The clock starts at 10:00:30, so the first due minute is 10:01 and nothing is polled until a
    // test advances the clock.
    relogio_->define(hora(10, 0, 30));
}

// The service is stopped first, then the client config and API state are dropped, so the next
// slot's init starts from nothing.
void TstUwappQrCode::cleanup() {
    servico_.reset();
    uwappapi::EsqueceConfigServico();
    uwappapi::LimpaEstadoApi();
    sessao().limpa();
}

std::unique_ptr<TFwappqrcode> TstUwappQrCode::abre() {
    auto r = relogio_;
    auto j = std::make_unique<TFwappqrcode>(nullptr, [r] { return r->le(); }, 10);
    return j;
}

// In the worked rows, SUCCESSCHAT and WAITFORLOGIN (in any case) are due five minutes after the
// current minute, with seconds dropped: 10:01:59 gives 10:06. Any other or empty state is due two
// minutes later, and 23:59:10 crosses into the next day at 00:01.
void TstUwappQrCode::vencimentos_data() {
    QTest::addColumn<QDateTime>("agora");
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QDateTime>("esperado");
    QTest::newRow("conectado") << hora(10, 1, 0) << "SUCCESSCHAT" << hora(10, 6);
    QTest::newRow("aguardando, minusculas") << hora(10, 1, 59) << "waitforlogin" << hora(10, 6);
    QTest::newRow("outro") << hora(10, 1, 5) << "NOTLOGGED" << hora(10, 3);
    QTest::newRow("vazio") << hora(10, 1, 5) << "" << hora(10, 3);
    QTest::newRow("meia-noite") << hora(23, 59, 10) << "" << QDateTime(QDate(2024, 3, 6), QTime(0, 1));
}

void TstUwappQrCode::vencimentos() {
    QFETCH(QDateTime, agora);
    QFETCH(QString, estado);
    QFETCH(QDateTime, esperado);
    QCOMPARE(TMyThread::ProximoVencimento(agora, estado), esperado);
    // The first due time is the next whole minute: 23:59:30 rounds up to 00:00 on the following
    // day.
    QCOMPARE(TMyThread::PrimeiroVencimento(hora(23, 59, 30)), QDateTime(QDate(2024, 3, 6), QTime(0, 0)));
}

// By default proximo keeps returning 2. After define(3) it returns 3, then 1 once, and then 2
// again.
void TstUwappQrCode::modosDaJanela() {
    ModoQr m;
    QCOMPARE(m.proximo(), 2);
    QCOMPARE(m.proximo(), 2);
    m.define(3);
    QCOMPARE(m.proximo(), 3);
    QCOMPARE(m.proximo(), 1);
    QCOMPARE(m.proximo(), 2);
    QCOMPARE(m.proximo(), 2);
}

// Only SUCCESSCHAT is green and only NOTLOGGED is red; every other row is blue. An unknown state
// is shown as it stands, and an empty one reads "Aguardando".
void TstUwappQrCode::situacoes_data() {
    QTest::addColumn<QString>("estado");
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("cor");
    QTest::newRow("conectado") << "SUCCESSCHAT" << "Conectado" << TFwappqrcode::CorVerde;
    QTest::newRow("iniciando") << "initWhatsApp" << "Iniciando" << TFwappqrcode::CorAzul;
    QTest::newRow("desconectado") << "NOTLOGGED" << "Desconectado" << TFwappqrcode::CorVermelha;
    QTest::newRow("conectando") << "ISLOGGED" << "Conectando" << TFwappqrcode::CorAzul;
    QTest::newRow("navegador") << "OPENBROWSER" << "Iniciando sessão" << TFwappqrcode::CorAzul;
    QTest::newRow("pagina") << "SUCCESSPAGEWHATSAPP" << "Sessão criada" << TFwappqrcode::CorAzul;
    QTest::newRow("aguardando login") << "WAITFORLOGIN" << "Aguardando login" << TFwappqrcode::CorAzul;
    QTest::newRow("qrcode ok") << "QRCODEOK" << "Aguardando login" << TFwappqrcode::CorAzul;
    QTest::newRow("vazio") << "" << "Aguardando" << TFwappqrcode::CorAzul;
    QTest::newRow("invalido") << "INVALIDQRCODE" << "Qr-Code Inválido" << TFwappqrcode::CorAzul;
    QTest::newRow("desconhecido") << "desconhecidoX" << "desconhecidoX" << TFwappqrcode::CorAzul;
}

void TstUwappQrCode::situacoes() {
    QFETCH(QString, estado);
    QFETCH(QString, texto);
    QFETCH(QString, cor);
    // Before MostraSituacaoQr runs, the label reads "Aguardando" in blue.
    TFwappqrcode j(nullptr, {}, 1000, false);
    QCOMPARE(j.lbSituacao->text(), QString("Aguardando"));
    QCOMPARE(::cor(j.lbSituacao), QString(TFwappqrcode::CorAzul));
    j.MostraSituacaoQr({}, estado);
    QCOMPARE(j.lbSituacao->text(), texto);
    QCOMPARE(::cor(j.lbSituacao), cor);
}

// Both resource files are removed, so the constructor has to write them. The image stays hidden
// and the button disabled until a state arrives.
void TstUwappQrCode::recursosGravadosQuandoFaltam() {
    QFile::remove(pasta_.path() + "/QR-CODE.GIF");
    QFile::remove(pasta_.path() + "/QRCODELOGADO.PNG");
    {
        TFwappqrcode j(nullptr, {}, 1000, false);
        QVERIFY(!j.ImagemVisivel());
        QVERIFY(!j.BitBtn1->isEnabled());
        QVERIFY(j.filme->isValid());
    }
    QVERIFY(QFile::exists(pasta_.path() + "/QR-CODE.GIF"));
    QVERIFY(!QImage(pasta_.path() + "/QRCODELOGADO.PNG").isNull());
    // A file already there is kept as it is.
    QFile f(pasta_.path() + "/QRCODELOGADO.PNG");
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("proprio");
    f.close();
    { TFwappqrcode j(nullptr, {}, 1000, false); }
    QFile g(pasta_.path() + "/QRCODELOGADO.PNG");
    QVERIFY(g.open(QIODevice::ReadOnly));
    QCOMPARE(g.readAll(), QByteArray("proprio"));
}

// No request is made before 10:01. At that minute one GET returns SUCCESSCHAT: the label turns
// green, the logged-in picture shows, the button is enabled and the next due time becomes 10:06.
void TstUwappQrCode::botConectado() {
    servico_->enfileira(CaminhoQr, 200, FakeBotService::corpoQrCode("", "SUCCESSCHAT"));
    auto j = abre();
    // QTRY is used because the thread sets the due time on its own, after the screen opens.
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 1));
    // The wait gives the thread a chance to poll early if it would; with the clock at 10:00:30 it
    // must not.
    QTest::qWait(50);
    QCOMPARE(servico_->requisicoes().size(), 0); // nothing before the due minute
    QCOMPARE(j->lbSituacao->text(), QString("Aguardando"));

    avanca(hora(10, 1, 0));
    QTRY_COMPARE(j->lbSituacao->text(), QString("Conectado"));
    QCOMPARE(cor(j->lbSituacao), QString(TFwappqrcode::CorVerde));
    QVERIFY(j->ImagemVisivel());
    QVERIFY(!j->Image1->pixmap().isNull()); // QRCODELOGADO.PNG
    QVERIFY(j->BitBtn1->isEnabled());
    QCOMPARE(j->thread()->modo(), 2);
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 6));
    QCOMPARE(servico_->requisicoes().size(), 1);
    QCOMPARE(servico_->requisicoes().first().metodo, QByteArray("GET"));
}

void TstUwappQrCode::aguardandoLogin() {
    // Two identical replies are queued; the second is used by the pass at 10:06.
    const QByteArray qr = pngBase64(7);
    servico_->enfileira(CaminhoQr, 200, FakeBotService::corpoQrCode(FakeBotService::dataUriPng(qr), "WAITFORLOGIN"));
    servico_->enfileira(CaminhoQr, 200, FakeBotService::corpoQrCode(FakeBotService::dataUriPng(qr), "WAITFORLOGIN"));
    auto j = abre();
    avanca(hora(10, 1, 0));
    QTRY_COMPARE(j->lbSituacao->text(), QString("Aguardando login"));
    QCOMPARE(cor(j->lbSituacao), QString(TFwappqrcode::CorAzul));
    QCOMPARE(j->QrCodeMostrado(), QString::fromLatin1(qr));
    QVERIFY(j->ImagemVisivel());
    QVERIFY(!j->Image1->pixmap().isNull());
    QVERIFY(j->BitBtn1->isEnabled());
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 6));
    // A replaced pixmap gets a new cacheKey, so an unchanged key proves the same code was not
    // loaded again.
    const qint64 chave = j->Image1->pixmap().cacheKey();

    // Polled again at the due minute: the same code is not loaded again.
    avanca(hora(10, 4, 0));
    QTest::qWait(50);
    QCOMPARE(servico_->requisicoes().size(), 1);
    avanca(hora(10, 6, 0));
    QTRY_COMPARE(servico_->requisicoes().size(), 2);
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 11));
    QCOMPARE(j->Image1->pixmap().cacheKey(), chave);
}

// Clicking Gerar sets mode 3. The 10:06 pass sends remove-bot and sets 10:08, and the window mode
// falls back to 1. The 10:08 pass sends start-bot and sets 10:10. The 10:10 poll then shows the
// waiting QR code.
void TstUwappQrCode::gerarRemoveIniciaEConsulta() {
    const QByteArray qr = pngBase64(9);
    servico_->enfileira(CaminhoQr, 200, FakeBotService::corpoQrCode("", "SUCCESSCHAT"));
    servico_->enfileira("remove-bot", 200, FakeBotService::corpoErro(false));
    servico_->enfileira("start-bot", 200, FakeBotService::corpoInicio(FakeBotService::dataUriPng(qr), "INITWHATSAPP"));
    servico_->enfileira(CaminhoQr, 200, FakeBotService::corpoQrCode(FakeBotService::dataUriPng(qr), "WAITFORLOGIN"));
    auto j = abre();
    avanca(hora(10, 1, 0));
    QTRY_COMPARE(j->lbSituacao->text(), QString("Conectado"));
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 6));

    // The button stays disabled until a later pass shows a state again.
    QTest::mouseClick(j->BitBtn1, Qt::LeftButton);
    QVERIFY(!j->BitBtn1->isEnabled());
    QCOMPARE(j->ModoJanela(), 3);

    avanca(hora(10, 6, 0));
    QTRY_COMPARE(servico_->requisicoes("remove-bot").size(), 1);
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 8));
    QCOMPARE(j->thread()->modo(), 3);
    QCOMPARE(servico_->requisicoes("remove-bot").first().objeto().value("id").toString(), Bot);
    QTest::qWait(50);
    QCOMPARE(j->lbSituacao->text(), QString("Conectado")); // the label keeps its text
    QCOMPARE(j->ModoJanela(), 1);

    avanca(hora(10, 8, 0));
    QTRY_COMPARE(servico_->requisicoes("start-bot").size(), 1);
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 10));
    QCOMPARE(j->thread()->modo(), 1);
    // The start reply carried a state, so no pause-bot is sent.
    QCOMPARE(servico_->requisicoes("pause-bot").size(), 0);
    QCOMPARE(j->ModoJanela(), 2);

    avanca(hora(10, 10, 0));
    QTRY_COMPARE(j->lbSituacao->text(), QString("Aguardando login"));
    QCOMPARE(j->QrCodeMostrado(), QString::fromLatin1(qr));
    QVERIFY(j->BitBtn1->isEnabled());
    QCOMPARE(j->thread()->modo(), 2);
    QStringList caminhos;
    for (const auto& r : servico_->requisicoes())
        caminhos << r.caminho;
    QCOMPARE(caminhos, (QStringList{CaminhoQr, "remove-bot", "start-bot", CaminhoQr}));
}

// The first start-bot reply has no state. With the clock held at 10:03, pause-bot and a second
// start-bot both follow, and the QRCODEOK reply is then shown as "Aguardando login".
void TstUwappQrCode::inicioSemEstadoPausaEReinicia() {
    const QByteArray qr = pngBase64(11);
    servico_->enfileira("remove-bot", 200, FakeBotService::corpoErro(false));
    servico_->enfileira("start-bot", 200, FakeBotService::corpoInicio("", ""));
    servico_->enfileira("pause-bot", 200, FakeBotService::corpoErro(false));
    servico_->enfileira("start-bot", 200, FakeBotService::corpoInicio(FakeBotService::dataUriPng(qr), "QRCODEOK"));
    auto j = abre();
    j->BitBtn1Click();
    avanca(hora(10, 1, 0));
    // After remove-bot at 10:01, the start is due two minutes later.
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 3));
    avanca(hora(10, 3, 0));
    QTRY_COMPARE(j->lbSituacao->text(), QString("Aguardando login"));
    QCOMPARE(j->QrCodeMostrado(), QString::fromLatin1(qr));
    QStringList caminhos;
    for (const auto& r : servico_->requisicoes())
        caminhos << r.caminho;
    QCOMPARE(caminhos, (QStringList{"remove-bot", "start-bot", "pause-bot", "start-bot"}));
}

// The pass still runs when the clock is already past the due minute. The next due time counts from
// the current minute: 10:03:40 gives 10:05.
void TstUwappQrCode::saltoDeRelogioAindaExecuta() {
    servico_->enfileira(CaminhoQr, 200, FakeBotService::corpoQrCode("", "NOTLOGGED"));
    auto j = abre();
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 1));
    // The machine was busy: the clock is already past the due minute.
    avanca(hora(10, 3, 40));
    QTRY_COMPARE(j->lbSituacao->text(), QString("Desconectado"));
    QCOMPARE(cor(j->lbSituacao), QString(TFwappqrcode::CorVermelha));
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 5));
}

// With the connection refused, the label turns red with a message naming WhatsApp. The next pass
// is still due two minutes later and the thread keeps running.
void TstUwappQrCode::conexaoRecusadaMostraERetenta() {
    ConfiguraClienteWhatsApp(FakeBotService::urlRecusada(), "conta@exemplo.com", "segredo");
    auto j = abre();
    avanca(hora(10, 1, 0));
    // A refused connection is answered at once, but a loaded machine may take a while to run the pass.
    QTRY_VERIFY_WITH_TIMEOUT(j->lbSituacao->text() != QString("Aguardando"), 20000);
    QCOMPARE(cor(j->lbSituacao), QString(TFwappqrcode::CorVermelha));
    QVERIFY(j->lbSituacao->text().contains("WhatsApp"));
    QTRY_COMPARE(j->thread()->vencimento(), hora(10, 3));
    QVERIFY(j->thread()->isRunning());

    // The service is back: the next pass shows its state again.
    ConfiguraClienteWhatsApp(servico_->url(), "conta@exemplo.com", "segredo");
    servico_->enfileira(CaminhoQr, 200, FakeBotService::corpoQrCode("", "SUCCESSCHAT"));
    avanca(hora(10, 3, 0));
    QTRY_COMPARE(j->lbSituacao->text(), QString("Conectado"));
    QCOMPARE(cor(j->lbSituacao), QString(TFwappqrcode::CorVerde));
}

// The reply is held for 4000 ms. Closing with BitBtn2 must return within a second, hide the window
// and clear thread(), and the late reply must leave the label as it was.
void TstUwappQrCode::fecharComRespostaAtrasada() {
    FakeBotService::Resposta r;
    r.corpo = FakeBotService::corpoQrCode("", "SUCCESSCHAT");
    r.atrasoMs = 4000;
    servico_->enfileira(CaminhoQr, r);
    auto j = abre();
    j->show();
    avanca(hora(10, 1, 0));
    // The click waits until the request has reached the service, so the close happens while the
    // reply is still pending.
    QVERIFY(servico_->esperaRequisicoes(1));
    QElapsedTimer t;
    t.start();
    QTest::mouseClick(j->BitBtn2, Qt::LeftButton);
    QVERIFY(t.elapsed() < 1000);
    QVERIFY(!j->isVisible());
    QCOMPARE(j->thread(), nullptr);
    QTest::qWait(100);
    QCOMPARE(j->lbSituacao->text(), QString("Aguardando"));
    // The window is destroyed, and the wait lets any queued events run afterwards.
    j.reset();
    QTest::qWait(50);
}

// QTEST_MAIN creates the application object that the widgets and the event loop used by QTRY need.
QTEST_MAIN(TstUwappQrCode)
#include "tst_uwappqrcode.moc"
