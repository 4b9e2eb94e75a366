#pragma once
// The database work of the WhatsApp contacts (WBOTCONTATO): the search of the contact window, saving
// and deleting a contact, and the duplicate-phone lookup of the contact dialog. Contacts carry no
// company code and write no audit rows.
//
// Every call runs on a short transaction of its own on the given connection and commits it, so
// opening the contact picker inside a report's send never commits nor rolls back what the screen
// has pending in the main transaction. Errors reach the caller as db::Error.

#include "core/db/database.h"

#include <QString>
#include <optional>

class MemDataSet;

// The digits of a phone as typed ("+55 (11) 9999-8888" -> "551199998888").
QString DigitosTelefone(const QString& telefone);

struct ContatoWhatsApp {
    int id = 0;
    QString nome;
    QString nomeAgenda; // the nickname
    QString telefone;
};

class ContatosWhatsApp {
public:
    explicit ContatosWhatsApp(db::Connection& con) : con_(con) {}

    // The contacts whose nickname, name (both compared in capitals) or phone contain `texto`,
    // ordered by their description (the nickname, else the name); contacts with neither never
    // show. `destino` gets the columns SEL ("0"), ID, WBOTUSUARIO_ID, DESCRICAO, NOME,
    // NOME_AGENDA, BOT_BLOQUEADO, CONTATO and TELEFONE (the structure on its first use only, so a
    // grid bound to it keeps its columns, order and marks field).
    void Pesquisa(MemDataSet& destino, const QString& texto);

    // Saves the contact (`id` 0: a new one, its ID from the generator) and answers its id. The phone
    // is stored as its digits.
    int GravaContato(int id, const QString& nome, const QString& nomeAgenda, const QString& telefone);
    // Deletes the contact; false when no row had that id.
    bool ExcluiContato(int id);
    // The contact stored with exactly this phone text, if any.
    std::optional<ContatoWhatsApp> ContatoDoTelefone(const QString& telefone);

private:
    db::Connection& con_;
};
