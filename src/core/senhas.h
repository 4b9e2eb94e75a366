#pragma once
// User passwords: salted PBKDF2-HMAC-SHA256 hashes, stored as
//   "$pbkdf2-sha256$<iterations>$<salt base64>$<hash base64>"
// with 16 random bytes of salt and the iteration count kept beside the hash, so a later raise of
// the count still verifies the older hashes. A stored value not in this form is the older
// program's scrambled text (Embaralha with the password key), accepted once by the login and then
// replaced by a hash.

#include <QString>

inline constexpr int IteracoesSenha = 210000;

// A new hash of `senha` (UTF-8) with fresh salt.
QString HashSenha(const QString& senha, int iteracoes = IteracoesSenha);
// Whether `armazenado` is in the hash form above (well formed, iterations >= 1).
bool EhHashSenha(const QString& armazenado);
// Whether `senha` gives `armazenado` (a hash); false for anything not in the hash form. The
// comparison takes the same time wherever the bytes differ.
bool VerificaHashSenha(const QString& senha, const QString& armazenado);

// The password key of the older scrambled form: BASEDADOS/CHAVESENHA of the settings (Padroes.ini
// ships it), the old built-in key when no file holds it.
QString ChaveSenhaConfigurada();
