// Radio groups by keyboard: the Enter walk enters a group on its checked option, not on the one
// that had the focus before the program checked another, and the arrow keys check the option they
// move to; in a plain dialog (a button group and auto-exclusive buttons) and in the gold account
// register, whose stored kind is read back.

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gruposexclusivos.h"
#include "core/ui/teclasformulario.h"
#include "shell/ucontaouro.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
#include <QVBoxLayout>
#include <memory>

namespace {

void tecla(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
}

} // namespace

class TstGruposExclusivos : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void dialogo_data();
    void dialogo();
    void abreNaOpcaoMarcada_data();
    void abreNaOpcaoMarcada();
    void contaOuroPeloTeclado();

private:
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
};

void TstGruposExclusivos::initTestCase() {
    InstalaGruposExclusivos();
    base_ = std::make_unique<TestDatabase>();
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    instalaMensagens(&msg_);
}

void TstGruposExclusivos::cleanupTestCase() {
    instalaMensagens(nullptr);
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstGruposExclusivos::dialogo_data() {
    QTest::addColumn<bool>("grupoDeBotoes");
    QTest::newRow("QButtonGroup") << true;
    QTest::newRow("autoexclusivos") << false;
}

void TstGruposExclusivos::dialogo() {
    QFETCH(bool, grupoDeBotoes);
    QDialog d;
    auto* l = new QVBoxLayout(&d);
    auto* antes = new QLineEdit(&d);
    auto* g = new QGroupBox(&d);
    auto* gl = new QHBoxLayout(g);
    QList<QRadioButton*> r;
    auto* bg = grupoDeBotoes ? new QButtonGroup(g) : nullptr;
    for (const char* t : {"Um", "Dois", "Tres"}) {
        r << new QRadioButton(QString::fromLatin1(t), g);
        gl->addWidget(r.last());
        if (bg)
            bg->addButton(r.last());
    }
    auto* depois = new QLineEdit(&d);
    l->addWidget(antes);
    l->addWidget(g);
    l->addWidget(depois);
    new TeclasFormulario(&d, antes);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));

    // "Tres" chosen by keys, then the program checks "Um" (a new record): the walk enters on "Um".
    r.at(2)->setFocus(Qt::TabFocusReason);
    r.at(2)->setChecked(true);
    r.at(0)->setChecked(true);
    antes->setFocus();
    tecla(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), r.at(0));
    // The arrows check what they reach.
    tecla(Qt::Key_Right);
    QCOMPARE(QApplication::focusWidget(), r.at(1));
    QVERIFY(r.at(1)->isChecked());
    tecla(Qt::Key_Right);
    QVERIFY(r.at(2)->isChecked());
    tecla(Qt::Key_Left);
    QVERIFY(r.at(1)->isChecked());
    QVERIFY(!r.at(2)->isChecked());
    // Walking back from the next field enters on the checked option too.
    r.at(0)->setChecked(true);
    depois->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    QCOMPARE(QApplication::focusWidget(), r.at(0));
    // An option focused while unchecked (by the program): the arrow checks the one it reaches.
    r.at(2)->setFocus(Qt::OtherFocusReason);
    tecla(Qt::Key_Left);
    QCOMPARE(QApplication::focusWidget(), r.at(1));
    QVERIFY(r.at(1)->isChecked());
    QVERIFY(!r.at(0)->isChecked());
}

void TstGruposExclusivos::abreNaOpcaoMarcada_data() {
    dialogo_data();
}

// A window whose first control is a group ("Mostra preço do mil ?": "Sim", "Não" chosen) opens on
// the chosen option: a Space there changes nothing.
void TstGruposExclusivos::abreNaOpcaoMarcada() {
    QFETCH(bool, grupoDeBotoes);
    QDialog d;
    auto* l = new QVBoxLayout(&d);
    auto* g = new QGroupBox(&d);
    auto* gl = new QHBoxLayout(g);
    auto* sim = new QRadioButton(QStringLiteral("Sim"), g);
    auto* nao = new QRadioButton(QStringLiteral("Não"), g);
    gl->addWidget(sim);
    gl->addWidget(nao);
    if (grupoDeBotoes) {
        auto* bg = new QButtonGroup(g);
        bg->addButton(sim);
        bg->addButton(nao);
    }
    nao->setChecked(true);
    l->addWidget(g);
    l->addWidget(new QLineEdit(&d));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QTRY_COMPARE(QApplication::focusWidget(), nao);
    tecla(Qt::Key_Space);
    QVERIFY(nao->isChecked());
    QVERIFY(!sim->isChecked());
}

// A record saved as "Estoque" leaves that option as the group's stop; the next record starts as
// "Fornecedor", and one Right from where the walk enters makes it "Cliente".
void TstGruposExclusivos::contaOuroPeloTeclado() {
    sessao().limpa();
    sessao().CodEmpresa = "5";
    sessao().CodUsuario = "1";
    sessao().NomeUsuario = "JOAO";
    sessao().DataDigitacao = QDate(2024, 3, 5);
    TFContaOuro f;
    f.resize(1000, 700);
    f.show();
    f.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&f));
    const auto registro = [&](const char* nome, int direitas) {
        tecla(Qt::Key_F3);
        tecla(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.DBEdit2);
        QTest::keyClicks(QApplication::focusWidget(), QString::fromLatin1(nome));
        tecla(Qt::Key_Return);
        tecla(Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), f.RadioGroup1->botoes().at(0));
        for (int i = 0; i < direitas; ++i)
            tecla(Qt::Key_Right);
        tecla(Qt::Key_F4);
    };
    registro("COFRE", 2);
    registro("OURO JOAO", 1);
    const QList<Registro> l = base_->linhas("select nome, tipo from pessoas where codempresa = '5' order by nome");
    QCOMPARE(l.size(), 2);
    QCOMPARE(l.at(0).texto("NOME"), QString("COFRE"));
    QCOMPARE(l.at(0).texto("TIPO"), QString("H"));
    QCOMPARE(l.at(1).texto("NOME"), QString("OURO JOAO"));
    QCOMPARE(l.at(1).texto("TIPO"), QString("G"));
    QVERIFY(msg_.registros.isEmpty());
}

QTEST_MAIN(TstGruposExclusivos)
#include "tst_gruposexclusivos.moc"
