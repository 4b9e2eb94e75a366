// The opener registry: a screen opens by name with its arguments, and a name nobody registered opens
// nothing.

#include "core/abretela.h"

#include <QTest>

class TstAbreTela : public QObject {
    Q_OBJECT
private slots:
    void abrePorNome() {
        QVariantMap recebidos;
        int vezes = 0;
        RegistraAbreTela("TelaTeste", [&](QWidget* pai, const QVariantMap& a) {
            QVERIFY(pai == nullptr);
            recebidos = a;
            ++vezes;
        });
        QVERIFY(TelaRegistrada("TelaTeste"));
        QVERIFY(AbreTela("TelaTeste", nullptr, {{"IDCONTA", "15"}, {"CODEMPRESA", "1"}}));
        QCOMPARE(vezes, 1);
        QCOMPARE(recebidos.value("IDCONTA").toString(), QString("15"));
        QVERIFY(!AbreTela("OutraTela", nullptr));
        RegistraAbreTela("TelaTeste", {});
        QVERIFY(!TelaRegistrada("TelaTeste"));
        QVERIFY(!AbreTela("TelaTeste", nullptr));
        QCOMPARE(vezes, 1);
    }
};

QTEST_GUILESS_MAIN(TstAbreTela)
#include "tst_abretela.moc"
