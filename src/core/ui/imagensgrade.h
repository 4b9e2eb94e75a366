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
// Payment orders: the states (SITUACAO 0-3) and the proof file (1 none, 2 present).
inline const QString OPAberta = QStringLiteral("opaberta");
inline const QString OPEnviada = QStringLiteral("openviada");
inline const QString OPFechada = QStringLiteral("opfechada");
inline const QString OPCancelada = QStringLiteral("opcancelada");
inline const QString SemComprovante = QStringLiteral("semcomprovante");
inline const QString Comprovante = QStringLiteral("comprovante");

// The picture of `nome` (16 x 16); a null pixmap for an unknown name.
QPixmap imagem(const QString& nome);

// The usual value maps of the posting columns.
QHash<QString, QString> tipo1();         // "C" credit, "D" debit
QHash<QString, QString> tipo2();         // "R" money, "O" gold
QHash<QString, QString> transferencia(); // "S" transfer, "N" none
QHash<QString, QString> estornado();     // "N", "S", "E"
QHash<QString, QString> situacaoOP();    // "0" open, "1" sent, "2" closed, "3" cancelled
QHash<QString, QString> comprovanteOP(); // "1" no proof, "2" a proof
} // namespace ImagensGrade
