#pragma once
// Pictures kept in blob columns (the company logo).

#include <QByteArray>
#include <QLabel>
#include <optional>

// Shows the picture of the current row's blob in `imagem`. nullopt (no row, or a NULL column) and
// an empty blob clear the image; a JPEG (starts FF D8) or a PNG (the eight-byte PNG signature) is
// shown; anything else (a GIF, damaged bytes) leaves the image as it was. True when a picture was
// loaded.
bool LoadPictureFromBlob(const std::optional<QByteArray>& blob, QLabel& imagem);
