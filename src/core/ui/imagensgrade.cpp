/*
 * Draws the posting grids' 16 x 16 status pictures on demand and keeps each one by name, so it is
 * drawn once. The value-map functions turn a field's stored code into one of those names;
 * ModeloTabela's icon columns look the trimmed value up in such a map and pass the name to imagem,
 * which returns the cached picture or draws it through desenha.
 */
#include "core/ui/imagensgrade.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

namespace ImagensGrade {

namespace {

// Paints on a transparent 16 x 16 pixmap. A name with no branch returns a null pixmap, while
// SemTransferencia returns the transparent, empty one, so a known name with nothing to show still
// differs from an unknown name.
QPixmap desenha(const QString& nome) {
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A block arrow: with cima its tip is at (8,2) and its shaft runs down to y 14; otherwise the
    // same shape is mirrored, with the tip at (8,14). The outline is the fill colour darkened.
    const auto seta = [&](bool cima, const QColor& cor) {
        QPolygonF s;
        if (cima)
            s << QPointF(8, 2) << QPointF(14, 9) << QPointF(10.5, 9) << QPointF(10.5, 14) << QPointF(5.5, 14)
              << QPointF(5.5, 9) << QPointF(2, 9);
        else
            s << QPointF(8, 14) << QPointF(14, 7) << QPointF(10.5, 7) << QPointF(10.5, 2) << QPointF(5.5, 2)
              << QPointF(5.5, 7) << QPointF(2, 7);
        p.setPen(cor.darker(140));
        p.setBrush(cor);
        p.drawPolygon(s);
    };
    // A filled 13-pixel circle with a darker rim, with `t` centred on it in bold white 10-pixel
    // type. The font stays set on the painter for any later drawing on this pixmap.
    const auto letra = [&](const QString& t, const QColor& fundo) {
        p.setPen(fundo.darker(150));
        p.setBrush(fundo);
        p.drawEllipse(QRectF(1.5, 1.5, 13, 13));
        QFont f = p.font();
        f.setPixelSize(10);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, t);
    };
    if (nome == Credito)
        seta(true, QColor(0, 150, 0));
    else if (nome == Debito)
        seta(false, QColor(200, 0, 0));
    else if (nome == Dinheiro)
        letra(QStringLiteral("$"), QColor(0, 120, 0));
    else if (nome == Ouro)
        letra(QStringLiteral("O"), QColor(212, 160, 0));
    else if (nome == Transferencia) {
        // Two arrows pointing opposite ways: the upper one points right, with its head at (13,5),
        // and the lower one points left, with its head at (3,11).
        p.setPen(QPen(QColor(0, 70, 200), 1.8));
        p.drawLine(QPointF(2, 5), QPointF(13, 5));
        p.drawLine(QPointF(10, 2), QPointF(13, 5));
        p.drawLine(QPointF(14, 11), QPointF(3, 11));
        p.drawLine(QPointF(6, 14), QPointF(3, 11));
    } else if (nome == SemTransferencia) {
        // Nothing to show: an empty cell reads best.
    } else if (nome == Normal) {
        // A tick, drawn as two strokes that meet at (7,12).
        p.setPen(QPen(QColor(0, 150, 0), 2));
        p.drawLine(QPointF(3, 8), QPointF(7, 12));
        p.drawLine(QPointF(7, 12), QPointF(13, 4));
    } else if (nome == Estornado) {
        p.setPen(QPen(QColor(200, 0, 0), 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
    } else if (nome == Estorno) {
        letra(QStringLiteral("E"), QColor(230, 120, 0));
    } else if (nome == OPAberta || nome == OPEnviada || nome == OPFechada || nome == OPCancelada) {
        // The four order states share one circle and differ only in its fill. The open state is
        // white, so its rim is a fixed grey rather than a darkened white, which would barely show.
        const QColor cor = nome == OPAberta    ? QColor(255, 255, 255)
                           : nome == OPEnviada ? QColor(255, 200, 0)
                           : nome == OPFechada ? QColor(0, 160, 0)
                                               : QColor(210, 0, 0);
        p.setPen(QPen(nome == OPAberta ? QColor(120, 120, 120) : cor.darker(150), 1));
        p.setBrush(cor);
        p.drawEllipse(QRectF(2.5, 2.5, 11, 11));
    } else if (nome == Comprovante || nome == SemComprovante) {
        // A sheet with its top-right corner cut off. With a proof it is white with lines at y 6.5,
        // 9 and 11.5 (the next step, 14, fails the loop test); without a proof only a dotted grey
        // outline is drawn.
        const QPolygonF folha{{3.5, 1.5}, {9.5, 1.5}, {12.5, 4.5}, {12.5, 14.5}, {3.5, 14.5}};
        if (nome == Comprovante) {
            p.setPen(QPen(QColor(40, 40, 40), 1));
            p.setBrush(Qt::white);
            p.drawPolygon(folha);
            p.setPen(QPen(QColor(0, 0, 160), 1));
            for (qreal y = 6.5; y < 14; y += 2.5)
                p.drawLine(QPointF(5.5, y), QPointF(10.5, y));
        } else {
            p.setPen(QPen(QColor(170, 170, 170), 1, Qt::DotLine));
            p.setBrush(Qt::NoBrush);
            p.drawPolygon(folha);
        }
    } else {
        return {};
    }
    return pm;
}

} // namespace

// QPixmap is implicitly shared, so returning the cached entry does not copy its pixels. Unknown
// names are stored too, as null pixmaps, so later calls with the same name skip desenha.
QPixmap imagem(const QString& nome) {
    static QHash<QString, QPixmap> cache;
    const auto it = cache.constFind(nome);
    if (it != cache.constEnd())
        return it.value();
    const QPixmap pm = desenha(nome);
    cache.insert(nome, pm);
    return pm;
}

// The keys are matched against the trimmed text of the field's value; a value missing from the map
// shows no picture.
QHash<QString, QString> tipo1() {
    return {{QStringLiteral("C"), Credito}, {QStringLiteral("D"), Debito}};
}
QHash<QString, QString> tipo2() {
    return {{QStringLiteral("R"), Dinheiro}, {QStringLiteral("O"), Ouro}};
}
QHash<QString, QString> transferencia() {
    return {{QStringLiteral("S"), Transferencia}, {QStringLiteral("N"), SemTransferencia}};
}
QHash<QString, QString> estornado() {
    return {{QStringLiteral("N"), Normal}, {QStringLiteral("S"), Estornado}, {QStringLiteral("E"), Estorno}};
}
QHash<QString, QString> situacaoOP() {
    return {{QStringLiteral("0"), OPAberta},
            {QStringLiteral("1"), OPEnviada},
            {QStringLiteral("2"), OPFechada},
            {QStringLiteral("3"), OPCancelada}};
}
QHash<QString, QString> comprovanteOP() {
    return {{QStringLiteral("1"), SemComprovante}, {QStringLiteral("2"), Comprovante}};
}

} // namespace ImagensGrade
