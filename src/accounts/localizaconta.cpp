/*
 * Resolves a typed account code to its holder's name, and clears the code and warns when the
 * lookup finds nothing.
 */
#include "accounts/localizaconta.h"

#include "core/buscapessoa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"

#include <QLineEdit>

bool LocalizaContaCasa(QLineEdit* codigo, QLineEdit* nome, const QString& tipo, const QString& aviso) {
    const QString cod = codigo->text().trimmed();
    // Cleared first, so a blank or unknown code never leaves the previous name showing.
    nome->clear();
    if (cod.isEmpty())
        return false;
    TRetPessoa r;
    BuscaPessoa(DM(), cod, tipo, r);
    if (r.CodPessoa.isEmpty()) {
        codigo->clear();
        MsgAtencao(aviso, QStringLiteral("Atenção"));
        codigo->setFocus();
        return false;
    }
    nome->setText(r.Nome);
    return true;
}
