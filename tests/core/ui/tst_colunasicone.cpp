// The grid kit's icon columns (a value shows a picture of the shared image list, no text) and its
// two-level titles ("Origem|Cod." draws "Origem" over "Cod.", the header twice as tall).

#include "core/memdataset.h"
#include "core/ui/gradedados.h"
#include "core/ui/imagensgrade.h"

#include <QHeaderView>
#include <QPixmap>
#include <QTest>

class TstColunasIcone : public QObject {
    Q_OBJECT
private slots:
    // Each row pairs a cell value with the picture expected for it. An empty picture name means no
    // decoration at all. "D " expects the Debito picture, so a trailing space in the cell must not
    // change the lookup.
    void iconePorValor_data() {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<QString>("imagem");
        QTest::newRow("credito") << "C" << ImagensGrade::Credito;
        QTest::newRow("debito") << "D" << ImagensGrade::Debito;
        QTest::newRow("com espacos") << "D " << ImagensGrade::Debito;
        QTest::newRow("desconhecido") << "X" << "";
    }
    void iconePorValor() {
        QFETCH(QString, valor);
        QFETCH(QString, imagem);
        MemDataSet ds;
        Campo c;
        c.nome = "TIPO1";
        ds.adicionaCampo(c);
        ds.defineCelula(ds.acrescenta(), 0, valor);
        TGradeDados g;
        // One icon column over TIPO1, mapping values through the tipo1 table of the shared image
        // list.
        g.defineDados(&ds, {ColunaGrade::icone("TIPO1", ImagensGrade::tipo1())});
        const QModelIndex i = g.model()->index(0, 0);
        // An icon column shows no text, whatever the value.
        QVERIFY(g.model()->data(i, Qt::DisplayRole).toString().isEmpty());
        const QVariant d = g.model()->data(i, Qt::DecorationRole);
        if (imagem.isEmpty()) {
            // An unknown value such as "X" gives no decoration at all, not an empty picture.
            QVERIFY(!d.isValid());
        } else {
            // Pixmaps are compared as QImages, pixel by pixel.
            QCOMPARE(d.value<QPixmap>().toImage(), ImagensGrade::imagem(imagem).toImage());
        }
    }
    void imagensDistintas() {
        const QStringList nomes{ImagensGrade::Credito, ImagensGrade::Debito,        ImagensGrade::Dinheiro,
                                ImagensGrade::Ouro,    ImagensGrade::Transferencia, ImagensGrade::Normal,
                                ImagensGrade::Estornado, ImagensGrade::Estorno};
        // Every pair is checked once, so the 8 names need 28 comparisons. Each name must also load
        // to a non-null picture.
        for (int i = 0; i < nomes.size(); ++i) {
            QVERIFY2(!ImagensGrade::imagem(nomes[i]).isNull(), qPrintable(nomes[i]));
            for (int j = i + 1; j < nomes.size(); ++j)
                QVERIFY(ImagensGrade::imagem(nomes[i]).toImage() != ImagensGrade::imagem(nomes[j]).toImage());
        }
        // A name outside the list gives a null pixmap.
        QVERIFY(ImagensGrade::imagem("nenhuma").isNull());
    }
    void tituloDoisNiveis() {
        MemDataSet ds;
        for (const char* n : {"CODIGO", "NOME"}) {
            Campo c;
            c.nome = n;
            ds.adicionaCampo(c);
        }
        TGradeDados simples;
        simples.defineDados(&ds, {ColunaGrade("CODIGO", "Cod."), ColunaGrade("NOME", "Conta")});
        TGradeDados duplo;
        duplo.defineDados(&ds, {ColunaGrade("CODIGO", "Origem|Cod."), ColunaGrade("NOME", "Origem|Conta")});
        // Both grids get the same size so that their header heights can be compared.
        simples.resize(300, 200);
        duplo.resize(300, 200);
        simples.show();
        duplo.show();
        // Header heights are only settled once the window is shown and laid out.
        QVERIFY(QTest::qWaitForWindowExposed(&duplo));
        // A 4-pixel margin is allowed: a 24-pixel simple header needs a double header of at least
        // 44.
        QVERIFY(duplo.horizontalHeader()->height() >= 2 * simples.horizontalHeader()->height() - 4);
        // The title keeps its text for the layouts and the clicks; only the drawing splits it.
        QCOMPARE(duplo.model()->headerData(0, Qt::Horizontal).toString(), QString("Origem|Cod."));
        // Grabbing makes the header paint its split titles; the test only checks that the painting
        // yields an image.
        const QImage img = duplo.horizontalHeader()->grab().toImage();
        QVERIFY(!img.isNull());
    }
};

QTEST_MAIN(TstColunasIcone)
#include "tst_colunasicone.moc"
