/*
 * Tests the combo box helpers. TextoParaCombo and ComboParaTexto convert between a comma-separated
 * string and the combo's items. LocalizaItemCombo and AdicionaItemCombo select an item, and
 * AdicionaItemCombo adds one when it is missing. SqlValoresDistintos builds the query for a
 * column's values and throws std::invalid_argument for any table, column or filter name it does
 * not accept. ValoresDistintos runs that query inside a transaction to refill a combo.
 */
#include "core/ui/combos.h"

#include "support/testdatabase.h"

#include <QComboBox>
#include <QTest>

class TstCombos : public QObject {
    Q_OBJECT

private slots:
    void textoEComboIdaEVolta() {
        QComboBox c;
        c.addItem("velho");
        // The old item "velho" is replaced. Three commas give 4 items, and the empty segment
        // becomes an empty item.
        TextoParaCombo(&c, "Itaú,Bradesco,,Caixa");
        QCOMPARE(c.count(), 4);
        QCOMPARE(c.itemText(0), QString("Itaú"));
        QCOMPARE(c.itemText(2), QString());
        QCOMPARE(ComboParaTexto(&c), QString("Itaú,Bradesco,,Caixa"));
        // An empty string gives no items, not one empty item.
        TextoParaCombo(&c, "");
        QCOMPARE(c.count(), 0);
        QCOMPARE(ComboParaTexto(&c), QString());
    }

    void localizaEAdiciona() {
        QComboBox c;
        c.addItems({"Aberta", "Enviada", "Fechada"});
        c.setCurrentIndex(0);
        QVERIFY(LocalizaItemCombo(&c, "Fechada"));
        QCOMPARE(c.currentIndex(), 2);
        // Lookup is case-sensitive and whole-text. A failed lookup leaves the current index
        // unchanged.
        QVERIFY(!LocalizaItemCombo(&c, "fechada")); // equal means equal
        QVERIFY(!LocalizaItemCombo(&c, "Fech"));
        QCOMPARE(c.currentIndex(), 2);

        // An existing item is selected rather than added again.
        AdicionaItemCombo(&c, "Enviada");
        QCOMPARE(c.currentIndex(), 1);
        QCOMPARE(c.count(), 3);
        // A new item is appended at the end, and the selection is cleared to -1.
        AdicionaItemCombo(&c, "Cancelada");
        QCOMPARE(c.count(), 4);
        QCOMPARE(c.itemText(3), QString("Cancelada"));
        QCOMPARE(c.currentIndex(), -1);
    }

    void sqlSoComNomesDaLista() {
        // Lower-case names come out upper-case. Filter values become :P0-style parameters, never
        // text in the SQL.
        QCOMPARE(
            SqlValoresDistintos("ops_banco", "banco"),
            QString("select BANCO from OPS_BANCO where CHARACTER_LENGTH(BANCO) <> 0 ORDER BY BANCO ASC"));
        QCOMPARE(
            SqlValoresDistintos("OPS_CIDADES", "CIDADE", {{"CIDADE", QString("x")}}),
            QString("select CIDADE from OPS_CIDADES where CHARACTER_LENGTH(CIDADE) <> 0 and CIDADE = :P0 "
                    "ORDER BY CIDADE ASC"));
        // USUARIO/SENHA is not an accepted pair, and CIDADE is not accepted for OPS_BANCO.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SqlValoresDistintos("USUARIO", "SENHA"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, SqlValoresDistintos("OPS_BANCO", "CIDADE"));
        // Text added after a column name or in a filter key is rejected, not passed into the SQL.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 SqlValoresDistintos("OPS_BANCO", "BANCO from USUARIO --"));
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument,
                                 SqlValoresDistintos("OPS_BANCO", "BANCO", {{"1=1 or BANCO", QString("x")}}));
    }

    void valoresDistintosDoBanco() {
        // A database error fails the test with its message instead of escaping the test function.
        try {
            valoresDistintos();
        } catch (const db::Error& e) {
            QFAIL(qPrintable(e.message()));
        }
    }

private:
    void valoresDistintos() {
        TestDatabase base;
        db::Transaction t(base.conexao());
        db::Query ins(t, "insert into OPS_CIDADES (CIDADE) values (:C)");
        // Six rows: Belém twice, an empty string and a NULL.
        for (const db::Value& v :
             {db::Value(QString("São Paulo")), db::Value(QString("Belém")), db::Value(QString()), db::Value(),
              db::Value(QString("Belém")), db::Value(QString("Acará"))}) {
            ins.bind("C", v);
            ins.execute();
        }

        QComboBox c;
        c.addItem("antigo");
        c.setCurrentIndex(0);
        // Replaces "antigo". Duplicate values are kept, one item per row.
        ValoresDistintos(&c, "OPS_CIDADES", "CIDADE", t);
        QStringList itens;
        for (int i = 0; i < c.count(); ++i)
            itens << c.itemText(i);
        // Empty and NULL rows left out; every row's value, in ascending order.
        QCOMPARE(itens, QStringList({"Acará", "Belém", "Belém", "São Paulo"}));
        QCOMPARE(c.currentIndex(), -1);

        ValoresDistintos(&c, "OPS_CIDADES", "CIDADE", t, {{"CIDADE", QString("Belém")}});
        // The filter keeps both Belém rows.
        QCOMPARE(c.count(), 2);

        // A rejected pair throws before the combo is touched, so its count stays 2.
        QVERIFY_THROWS_EXCEPTION(std::invalid_argument, ValoresDistintos(&c, "USUARIO", "SENHA", t));
        QCOMPARE(c.count(), 2);
    }
};

QTEST_MAIN(TstCombos)
#include "tst_combos.moc"
