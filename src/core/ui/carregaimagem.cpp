/*
 * Shows a blob's picture in a label, picking JPEG or PNG from its leading bytes.
 */
#include "core/ui/carregaimagem.h"

#include <QPixmap>

bool LoadPictureFromBlob(const std::optional<QByteArray>& blob, QLabel& imagem) {
    if (!blob || blob->isEmpty()) {
        imagem.clear();
        return false;
    }
    static const QByteArray Png("\x89PNG\r\n\x1a\n", 8);
    const char* formato = nullptr;
    if (blob->startsWith(QByteArray("\xFF\xD8", 2)))
        formato = "JPEG";
    else if (blob->startsWith(Png))
        formato = "PNG";
    // Unknown bytes return before setPixmap, so the label keeps its previous picture.
    if (!formato)
        return false;
    QPixmap p;
    if (!p.loadFromData(*blob, formato))
        return false;
    imagem.setPixmap(p);
    return true;
}
