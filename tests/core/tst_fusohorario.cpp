// The process's local time zone named in TZ once at start: the same zone as before, a zone the
// user set left alone.

#include "core/fusohorario.h"

#include <QDateTime>
#include <QTest>
#include <QTimeZone>

class TstFusoHorario : public QObject {
    Q_OBJECT

private slots:
    void semTzNomeiaOPadrao();
    void tzDefinidoFicaComoEsta_data();
    void tzDefinidoFicaComoEsta();
};

// With TZ unset, the system zone id and the epoch times of a January and a July local noon are
// captured first. After FixaFusoHorarioLocal sets TZ, all three must be unchanged, so both the
// winter and the summer offsets are kept.
void TstFusoHorario::semTzNomeiaOPadrao() {
    qunsetenv("TZ");
    const QByteArray zona = QTimeZone::systemTimeZoneId();
    const QDateTime inverno(QDate(2024, 1, 15), QTime(12, 0)), verao(QDate(2024, 7, 15), QTime(12, 0));
    const qint64 msInverno = inverno.toMSecsSinceEpoch(), msVerao = verao.toMSecsSinceEpoch();

    FixaFusoHorarioLocal();
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
    QCOMPARE(QTimeZone::systemTimeZoneId(), zona);
    QCOMPARE(QDateTime(QDate(2024, 1, 15), QTime(12, 0)).toMSecsSinceEpoch(), msInverno);
    QCOMPARE(QDateTime(QDate(2024, 7, 15), QTime(12, 0)).toMSecsSinceEpoch(), msVerao);
    // A second call changes nothing.
    FixaFusoHorarioLocal();
    QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
}

void TstFusoHorario::tzDefinidoFicaComoEsta_data() {
    QTest::addColumn<QByteArray>("tz");
    QTest::newRow("zona") << QByteArray("America/Sao_Paulo");
    QTest::newRow("vazio (UTC)") << QByteArray("");
}

// A preset TZ is kept byte for byte, and qEnvironmentVariableIsSet shows that an empty value is
// not removed.
void TstFusoHorario::tzDefinidoFicaComoEsta() {
    QFETCH(QByteArray, tz);
    qputenv("TZ", tz);
    FixaFusoHorarioLocal();
    QVERIFY(qEnvironmentVariableIsSet("TZ"));
    QCOMPARE(qgetenv("TZ"), tz);
}

QTEST_GUILESS_MAIN(TstFusoHorario)
#include "tst_fusohorario.moc"
