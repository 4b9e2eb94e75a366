// Sale closings and the sale-price dialog: the closings list over the four date combinations on a
// real database (reversed and null ESTORNADO left out, a holder code kept by two companies listed
// once, other operations and unmarked accounts left out); the price read in pt-BR, 0 refused.

#include "accounts/fechamentosvenda.h"
#include "accounts/ulistafechvenda.h"
#include "accounts/umovimentoprecovenda.h"
#include "core/memdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

class TstFechamentosVenda : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void periodo_data();
    void periodo();
    void tela();
    void dataImpossivelNaoPesquisa();
    void preco_data();
    void preco();
    void tituloInteiro_data();
    void tituloInteiro();

private:
    QStringList historicos(const MemDataSet& ds) {
        QStringList r;
        const int c = ds.indiceCampo("VALOR");
        for (int i = 0; i < ds.count(); ++i)
            r << db::textoDe(ds.valor(i, c));
        return r;
    }

    QTemporaryDir pasta_;
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    std::unique_ptr<MensagensInstaladas> inst_;
};

void TstFechamentosVenda::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa) values ('1')");
    const auto pessoa = [&](const char* emp, const char* cod, const char* nome, const char* fech) {
        base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, "
                               "fechamento_contabil) values ('%1', '%2', 'O', '%3', '2', '2', '%4')")
                           .arg(emp, cod, nome, fech));
    };
    pessoa("1", "30", "FORNECEDOR", "S");
    pessoa("2", "30", "OUTRA EMPRESA", "S"); // same code in another company
    pessoa("1", "31", "SEM FECHAMENTO", "N");
    // VALOR tells the rows apart.
    const auto conta = [&](const char* id, const char* cod, const char* data, const char* op, const char* est,
                           const char* valor) {
        base_->executa(QString("insert into conta (codempresa, idconta, codigo, data, horario, tipo1, tipo2, operacao, "
                               "estornado, valor, fino, mil) values ('1', '%1', '%2', '%3', '10:00:00', 'D', 'R', "
                               "'%4', %5, %6, 1, 300)")
                           .arg(id, cod, data, op, est, valor));
    };
    conta("1", "30", "2024-03-01", "F", "'N'", "1");
    conta("2", "30", "2024-03-10", "F", "'N'", "2");
    conta("3", "30", "2024-03-20", "F", "'N'", "3");
    conta("4", "30", "2024-03-10", "F", "'S'", "4");  // reversed
    conta("5", "30", "2024-03-10", "F", "null", "5"); // null: left out too
    conta("6", "30", "2024-03-10", "F", "'E'", "6");  // a reversing row is no reversed row
    conta("7", "30", "2024-03-10", "L", "'N'", "7");  // not a closing
    conta("8", "31", "2024-03-10", "F", "'N'", "8");  // account not marked
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    dm_->trans().commit();
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.PastaSistema = pasta_.path() + "/";
    s.ArquivoIniUsuario = "Temp/ANA.ini";
    QDir().mkpath(pasta_.path() + "/Temp");
    s.DataLancamento = QDate(2024, 3, 10);
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
}

void TstFechamentosVenda::cleanup() {
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

void TstFechamentosVenda::periodo_data() {
    QTest::addColumn<QDate>("inicio");
    QTest::addColumn<QDate>("fim");
    QTest::addColumn<QStringList>("valores");
    QTest::newRow("neither") << QDate() << QDate() << QStringList{"1.00", "2.00", "6.00", "3.00"};
    QTest::newRow("start only") << QDate(2024, 3, 10) << QDate() << QStringList{"2.00", "6.00", "3.00"};
    QTest::newRow("end only") << QDate() << QDate(2024, 3, 10) << QStringList{"1.00", "2.00", "6.00"};
    QTest::newRow("both") << QDate(2024, 3, 2) << QDate(2024, 3, 19) << QStringList{"2.00", "6.00"};
}

void TstFechamentosVenda::periodo() {
    QFETCH(QDate, inicio);
    QFETCH(QDate, fim);
    QFETCH(QStringList, valores);
    MemDataSet ds;
    FechamentosVenda::Consulta(DM().trans(), ds, inicio, fim);
    QStringList obtido = historicos(ds);
    // Rows of one date come in no fixed order between them but by time; sort those for the check.
    QCOMPARE(obtido.size(), valores.size());
    QCOMPARE(QSet<QString>(obtido.begin(), obtido.end()), QSet<QString>(valores.begin(), valores.end()));
    const int data = ds.indiceCampo("DATA");
    for (int i = 1; i < ds.count(); ++i)
        QVERIFY(std::get<QDate>(ds.valor(i - 1, data)) <= std::get<QDate>(ds.valor(i, data)));
    QCOMPARE(db::textoDe(ds.valor(0, "NOME")).trimmed(), QString("FORNECEDOR"));
}

void TstFechamentosVenda::tela() {
    {
        TFListaFechVenda t;
        // Never saved: both dates start at the posting date.
        QCOMPARE(t.edtDataIni->data(), QDate(2024, 3, 10));
        QCOMPARE(t.edtDataFin->data(), QDate(2024, 3, 10));
        t.show();
        QVERIFY(QTest::qWaitForWindowExposed(&t));
        QCOMPARE(historicos(t.qryFechamentos).size(), 2);
        t.edtDataIni->clear();
        t.edtDataFin->setFocus();
        QTest::keyClick(t.edtDataFin, Qt::Key_Return);
        QCOMPARE(historicos(t.qryFechamentos).size(), 3);
        t.edtDataFin->defineData(QDate(2024, 3, 31));
        t.accept();
    }
    // The period is kept for the next time; a date left empty reads as the posting date.
    {
        TFListaFechVenda t2;
        QCOMPARE(t2.edtDataIni->data(), QDate(2024, 3, 10));
        QCOMPARE(t2.edtDataFin->data(), QDate(2024, 3, 31));
        t2.edtDataIni->defineData(QDate(2024, 3, 2));
        t2.reject();
    }
    TFListaFechVenda t3;
    QCOMPARE(t3.edtDataIni->data(), QDate(2024, 3, 2));
    QVERIFY(msg_->registros.isEmpty());
}

// The price typed over the proposed one (Delete first, as the cashier clears the field), then
// Enter up to "Gravar": letters, signs and a 14th integer digit never reach the price.
// Enter in the end date with 31/02/2026: "Data inválida", the list keeps the rows of the period
// it last showed, and the focus stays in the box with the date selected.
void TstFechamentosVenda::dataImpossivelNaoPesquisa() {
    TFListaFechVenda t;
    t.show();
    QVERIFY(QTest::qWaitForWindowActive(&t));
    const QStringList antes = historicos(t.qryFechamentos);
    QCOMPARE(QApplication::focusWidget(), t.edtDataIni);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), t.edtDataFin);
    QTest::keyClicks(QApplication::focusWidget(), "31022026");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(msg_->registros.size(), 1);
    QCOMPARE(msg_->ultimo().texto, QString("Data inválida"));
    QCOMPARE(historicos(t.qryFechamentos), antes);
    QCOMPARE(QApplication::focusWidget(), t.edtDataFin);
    QCOMPARE(t.edtDataFin->selectedText(), t.edtDataFin->text());
    QTest::keyClicks(QApplication::focusWidget(), "10032024");
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QStringList depois = historicos(t.qryFechamentos);
    depois.sort();
    QCOMPARE(depois, (QStringList{"1.00", "2.00", "6.00"}));
    t.reject();
}

void TstFechamentosVenda::preco_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<bool>("aceito");
    QTest::addColumn<QString>("preco");
    QTest::newRow("zero") << "0,00" << false << "";
    QTest::newRow("only a sign and letters") << "-abc" << false << "";
    QTest::newRow("empty") << "" << false << "";
    QTest::newRow("second comma refused") << "3,1,2" << true << "3.12";
    QTest::newRow("typed point ignored") << "1.234,56" << true << "1234.56";
    QTest::newRow("plain") << "310,5" << true << "310.5";
    QTest::newRow("14 digits: 13 kept") << "99999999999999" << true << "9999999999999";
}

void TstFechamentosVenda::preco() {
    QFETCH(QString, texto);
    QFETCH(bool, aceito);
    QFETCH(QString, preco);
    TFMovimentoPrecoVenda d;
    d.definePreco(Decimal::fromString(u"300.25"));
    QCOMPARE(d.ePrecoFechamento->text(), QString("300,25"));
    QCOMPARE(d.replicar(), TFMovimentoPrecoVenda::Selecionado);
    d.defineReplicar(TFMovimentoPrecoVenda::Todos);
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(QApplication::focusWidget(), d.ePrecoFechamento);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
    QTest::keyClicks(QApplication::focusWidget(), texto);
    for (int i = 0; i < 3 && QApplication::focusWidget() != d.bGravar; ++i)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d.bGravar);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    if (aceito) {
        QCOMPARE(d.result(), int(QDialog::Accepted));
        QCOMPARE(*d.preco(), Decimal::fromString(preco));
        QCOMPARE(d.replicar(), TFMovimentoPrecoVenda::Todos);
        QVERIFY(msg_->registros.isEmpty());
    } else {
        QVERIFY(d.isVisible());
        // A minus typed in the price is refused with its own warning before anything else.
        const bool sinal = texto.contains(u'-');
        QCOMPARE(msg_->registros.size(), sinal ? 2 : 1);
        if (sinal)
            QVERIFY(msg_->registros.first().texto.endsWith(u"não aceita valor negativo"));
        QCOMPARE(msg_->ultimo().texto, QString("Valor não informado !"));
        QCOMPARE(msg_->ultimo().titulo, QString("Atenção"));
        QCOMPARE(QApplication::focusWidget(), d.ePrecoFechamento);
    }
}

void TstFechamentosVenda::tituloInteiro_data() {
    QTest::addColumn<QString>("titulo");
    QTest::newRow("venda") << "Cotação de venda";
    QTest::newRow("compra") << "Cotação de compra"; // given by the opener after the dialog was built
}

void TstFechamentosVenda::tituloInteiro() {
    QFETCH(QString, titulo);
    TFMovimentoPrecoVenda d;
    d.setWindowTitle(titulo);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    // The title bar draws the caption in bold beside the window's icon and its three buttons.
    QFont negrito = d.font();
    negrito.setBold(true);
    QVERIFY2(d.width() >= QFontMetrics(negrito).horizontalAdvance(titulo) + 100, qPrintable(QString::number(d.width())));
}

QTEST_MAIN(TstFechamentosVenda)
#include "tst_fechamentosvenda.moc"
