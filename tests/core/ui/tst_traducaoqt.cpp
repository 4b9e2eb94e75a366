// Qt's own dialogs and buttons come in pt-BR once the program installs Qt's translation.

#include "core/ui/traducaoqt.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

class TstTraducaoQt : public QObject {
    Q_OBJECT
private slots:
    void botoesEmPortugues();
};

void TstTraducaoQt::botoesEmPortugues() {
    {
        // Built and destroyed before the translation is installed, so its "Cancel" shows the
        // untranslated text and the pt-BR texts checked later can only come from
        // InstalaTraducaoQt.
        QDialogButtonBox antes(QDialogButtonBox::Cancel);
        // The mnemonic ampersand is removed first, so "&Cancel" and "Cancel" compare equal.
        QCOMPARE(antes.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QString("Cancel"));
    }
    // A false return fails the test with the reason that the pt-BR catalogue was not found.
    QVERIFY2(InstalaTraducaoQt(*qApp), "qtbase_pt_BR.qm (qt6-translations-l10n) not found");
    QDialogButtonBox caixa(QDialogButtonBox::Cancel | QDialogButtonBox::Save);
    QCOMPARE(caixa.button(QDialogButtonBox::Cancel)->text().remove(u'&'), QString("Cancelar"));
    QCOMPARE(caixa.button(QDialogButtonBox::Save)->text().remove(u'&'), QString("Salvar"));
}

QTEST_MAIN(TstTraducaoQt)
#include "tst_traducaoqt.moc"
