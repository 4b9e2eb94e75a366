/*
 * Hashes and checks user passwords with PBKDF2-HMAC-SHA256. Each hash carries its own salt and
 * iteration count in one '$'-separated text. Verification splits that text back into its parts,
 * derives again with the stored salt and count, and compares in constant time. The key for the
 * older scrambled form comes from the session settings.
 */
#include "core/senhas.h"

#include "core/configuracao.h"
#include "core/ufuncoes.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <QStringList>

namespace {

// Salt length in bytes. It must be a multiple of 4, because the salt is filled as quint32 words.
constexpr int TamanhoSal = 16;
// Hash length in bytes. separa refuses any stored hash that does not decode to exactly this size.
constexpr int TamanhoHash = 32;
const QString Prefixo = QStringLiteral("$pbkdf2-sha256$");

QByteArray deriva(const QString& senha, const QByteArray& sal, int iteracoes) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, senha.toUtf8(), sal, iteracoes,
                                              TamanhoHash);
}

// The size check returns early, but same-sized inputs always run the whole loop. The differing
// bits are ORed together, so the time does not depend on where the first difference lies.
bool iguaisTempoConstante(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diferenca = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diferenca |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diferenca == 0;
}

struct Partes {
    int iteracoes = 0;
    QByteArray sal;
    QByteArray hash;
};

// Accepts only the prefix followed by exactly three fields: "iterations$salt$hash". The count must
// be 1 or more, both parts must be strict base64, the salt must not be empty, and the hash must be
// 32 bytes. p is partly written even when the function returns false.
bool separa(const QString& armazenado, Partes& p) {
    if (!armazenado.startsWith(Prefixo))
        return false;
    const QStringList campos = armazenado.mid(Prefixo.size()).split(u'$');
    if (campos.size() != 3)
        return false;
    bool ok = false;
    p.iteracoes = campos[0].toInt(&ok);
    if (!ok || p.iteracoes < 1)
        return false;
    const auto sal = QByteArray::fromBase64Encoding(campos[1].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(campos[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!sal || !hash || sal.decoded.isEmpty() || hash.decoded.size() != TamanhoHash)
        return false;
    p.sal = sal.decoded;
    p.hash = hash.decoded;
    return true;
}

} // namespace

QString HashSenha(const QString& senha, int iteracoes) {
    QByteArray sal(TamanhoSal, Qt::Uninitialized);
    // 16 / 4 = 4 words of 32 bits each, which fill the 16 salt bytes from the system's secure
    // generator.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(sal.data()), TamanhoSal / 4);
    return Prefixo + QString::number(iteracoes) + u'$' + QString::fromLatin1(sal.toBase64()) + u'$' +
           QString::fromLatin1(deriva(senha, sal, iteracoes).toBase64());
}

bool EhHashSenha(const QString& armazenado) {
    Partes p;
    return separa(armazenado, p);
}

bool VerificaHashSenha(const QString& senha, const QString& armazenado) {
    Partes p;
    if (!separa(armazenado, p))
        return false;
    return iguaisTempoConstante(deriva(senha, p.sal, p.iteracoes), p.hash);
}

QString ChaveSenhaConfigurada() {
    const QString chave = ConfiguracaoSessao().valor(QStringLiteral("BASEDADOS"), QStringLiteral("CHAVESENHA"));
    // An empty or missing setting falls back to the built-in ChaveSenha.
    return chave.isEmpty() ? QString::fromLatin1(ChaveSenha) : chave;
}
