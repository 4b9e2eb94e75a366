/*
 * Keeps the process-wide Mensagens that mensagens() returns. Until another is installed it is a
 * silent implementation whose questions answer No and whose choosers return cancel.
 */
#include "core/mensagens.h"

namespace {

class MensagensSilenciosas final : public Mensagens {
public:
    void mostra(Icone, const QString&, const QString&) override {}
    bool pergunta(const QString&, const QString&) override { return false; }
    std::optional<QString> pedeTexto(const QString&, const QString&, const QString&, bool) override
    {
        return std::nullopt;
    }
    QString arquivoParaAbrir(const QString&, const QString&, const QString&) override { return {}; }
    QString arquivoParaSalvar(const QString&, const QString&, const QString&) override { return {}; }
    QString pasta(const QString&, const QString&) override { return {}; }
};

MensagensSilenciosas silenciosas;
Mensagens* atual = &silenciosas;

} // namespace

Mensagens& mensagens() { return *atual; }

Mensagens* instalaMensagens(Mensagens* m)
{
    Mensagens* anterior = atual;
    // A null pointer puts the silent implementation back, so mensagens() always has an object to
    // return.
    atual = m ? m : &silenciosas;
    return anterior;
}
