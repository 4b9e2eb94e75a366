// Password hashes, base64 text of streams and the digits of a text.

#include "core/senhas.h"
#include "core/ubase64.h"

#include <QBuffer>
#include <QTest>

// Qt data-driven test: each *_data slot fills a table of rows, and the slot of the same name runs
// once per row and reads its values with QFETCH.
class TstSenhas : public QObject {
    Q_OBJECT

private slots:
    void hash_data();
    void hash();
    void hashMalFormado_data();
    void hashMalFormado();
    void base64();
    void somenteDigitos_data();
    void somenteDigitos();
};

// Three passwords: plain ASCII, one with characters beyond Latin-1 so the text must be encoded
// before hashing, and an empty one, which must still hash and verify.
void TstSenhas::hash_data() {
    QTest::addColumn<QString>("senha");
    QTest::newRow("simples") << "segredo";
    QTest::newRow("acentos e euro") << QString::fromUtf8("ção€");
    QTest::newRow("vazia") << "";
}

void TstSenhas::hash() {
    QFETCH(QString, senha);
    const QString h = HashSenha(senha);
    // The stored text begins with '$', so splitting gives five parts: an empty one, the algorithm
    // name, the iteration count, the base64 salt and the base64 hash.
    const QStringList partes = h.split('$');
    QCOMPARE(partes.size(), 5);
    QCOMPARE(partes[1], QString("pbkdf2-sha256"));
    // Without an explicit count the hash uses at least 210000 iterations.
    QVERIFY(partes[2].toInt() >= 210000);
    QCOMPARE(QByteArray::fromBase64(partes[3].toLatin1()).size(), 16);
    QVERIFY(EhHashSenha(h));
    QVERIFY(VerificaHashSenha(senha, h));
    // Any change to the password, added character or changed case, must fail verification.
    QVERIFY(!VerificaHashSenha(senha + "x", h));
    QVERIFY(!VerificaHashSenha(senha.toUpper() + "A", h));
    QVERIFY(HashSenha(senha) != h); // fresh salt each time
    // A smaller count kept in the text is honoured.
    const QString rapido = HashSenha(senha, 1000);
    QVERIFY(VerificaHashSenha(senha, rapido));
}

// Each row breaks one part: empty text, garbled text, empty hash part, zero iterations, a '*' in
// the salt that base64 lacks, and another algorithm name.
void TstSenhas::hashMalFormado_data() {
    QTest::addColumn<QString>("armazenado");
    QTest::newRow("vazio") << "";
    QTest::newRow("embaralhada") << "\x10\x05" "AB";
    QTest::newRow("sem hash") << "$pbkdf2-sha256$1000$AAAAAAAAAAAAAAAAAAAAAA==$";
    QTest::newRow("iteracoes") << "$pbkdf2-sha256$0$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    QTest::newRow("base64 ruim") << "$pbkdf2-sha256$1000$AA*A$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
    QTest::newRow("outro algoritmo") << "$pbkdf2-sha1$1000$AAAAAAAAAAAAAAAAAAAAAA==$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";
}

void TstSenhas::hashMalFormado() {
    QFETCH(QString, armazenado);
    QVERIFY(!EhHashSenha(armazenado));
    // Malformed texts are rejected by returning false, so verifying against them never matches.
    QVERIFY(!VerificaHashSenha("", armazenado));
}

void TstSenhas::base64() {
    // The length is given because the data holds a zero byte; the six visible characters plus the
    // two UTF-8 bytes of "á" make seven bytes after the leading zero and 0x01.
    QByteArray dados("\x00\x01\xFFolá", 7);
    QBuffer origem(&dados);
    QVERIFY(origem.open(QIODevice::ReadOnly));
    origem.seek(1); // from the current position
    const QString texto = StreamParaBase64(origem);
    QCOMPARE(texto, QString::fromLatin1(dados.mid(1).toBase64()));

    QBuffer destino;
    QVERIFY(destino.open(QIODevice::WriteOnly));
    // The default mode decodes the clean text back to the bytes read after position 1.
    QVERIFY(Base64ParaStream(texto, destino));
    QCOMPARE(destino.data(), dados.mid(1));

    // Strict mode rejects an invalid character, a line break, a length that is not a multiple of
    // four, text after the padding and a non-ASCII letter.
    for (const QString& ruim : {QString("AB*C"), QString("QUJD\nRA=="), QString("QUJ"), QString("QUJDRA==x"),
                                QString::fromUtf8("QUJDÇ")}) {
        QBuffer d;
        QVERIFY(d.open(QIODevice::WriteOnly));
        QVERIFY2(!Base64ParaStream(ruim, d, ModoBase64::Estrito), qPrintable(ruim));
        // A rejected text writes nothing: the stream stays empty, with no partial output.
        QCOMPARE(d.size(), 0);
    }
    QBuffer tolerante;
    QVERIFY(tolerante.open(QIODevice::WriteOnly));
    QVERIFY(Base64ParaStream("QUJD\nRA==", tolerante, ModoBase64::Tolerante));
    QCOMPARE(tolerante.data(), QByteArray("ABCD"));
}

void TstSenhas::somenteDigitos_data() {
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("digitos");
    QTest::newRow("cnpj") << "12.345.678/0001-95" << "12345678000195";
    QTest::newRow("cpf") << "123.456.789-09" << "12345678909";
    QTest::newRow("fone") << "(11) 9 8765-4321" << "11987654321";
    QTest::newRow("vazio") << "" << "";
    QTest::newRow("sem digitos") << "abc ç" << "";
    // Digits of another script are dropped; only the ASCII "3" is kept.
    QTest::newRow("digitos de outra escrita") << QString::fromUtf8("١٢3") << "3";
}

void TstSenhas::somenteDigitos() {
    QFETCH(QString, texto);
    QFETCH(QString, digitos);
    QCOMPARE(SomenteDigitos(texto), digitos);
}

QTEST_GUILESS_MAIN(TstSenhas)
#include "tst_senhas.moc"
