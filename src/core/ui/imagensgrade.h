#pragma once
// The one image list of the posting grids: small pictures for credit and debit, money and gold, a
// transfer, and the reversal states of a posting. Icon columns (ColunaGrade::icones) map a value
// of their field to one of these names.

#include <QHash>
#include <QPixmap>
#include <QString>

namespace ImagensGrade {

inline const QString Credito = QStringLiteral("credito");
inline const QString Debito = QStringLiteral("debito");
inline const QString Dinheiro = QStringLiteral("dinheiro");
inline const QString Ouro = QStringLiteral("ouro");
inline const QString Transferencia = QStringLiteral("transferencia");
inline const QString SemTransferencia = QStringLiteral("semtransferencia");
inline const QString Normal = QStringLiteral("normal");       // ESTORNADO "N"
inline const QString Estornado = QStringLiteral("estornado"); // "S": reversed
inline const QString Estorno = QStringLiteral("estorno");     // "E": the reversing row

// The picture of `nome` (16 x 16); a null pixmap for an unknown name.
QPixmap imagem(const QString& nome);

// The usual value maps of the posting columns.
QHash<QString, QString> tipo1();         // "C" credit, "D" debit
QHash<QString, QString> tipo2();         // "R" money, "O" gold
QHash<QString, QString> transferencia(); // "S" transfer, "N" none
QHash<QString, QString> estornado();     // "N", "S", "E"

} // namespace ImagensGrade
