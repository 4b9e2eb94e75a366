#pragma once
// The WhatsApp send entry of the data module: one file with a message to one contact of
// WBOTCONTATO through the bot service (uwappapi), each acknowledged send logged in
// WBOTMENSAGEMAENVIAR. Every "Enviar WhatsApp?" of the program (reports, statements, receipts,
// spreadsheets) ends here, once per ticked contact; the screens reach it through the send flow of
// the whatsapp library (EnviaRelatorioWhatsApp), never one by one.
//
// - The caption is the company header (Empresa, Responsável, Telefone lines, bold in WhatsApp)
//   followed by the message; the log row keeps the message alone.
// - The contact's row is read and the log row written on short transactions of their own on the
//   main connection: a send never commits nor rolls back the work a screen has pending in trans.
// - A send is "sent" when the service acknowledged it. When the log row then fails (the database
//   refuses the text, the connection dropped) the send stays sent and the failure is reported
//   apart: the message is on its way and sending it again would duplicate it.
// - An answer the service did not acknowledge stores Auth = false, so the next send signs in first.
// - The account comes from the service settings (uwappapi::ConfigAtual), never from the code.

#include "core/db/database.h"

#include <QByteArray>
#include <QString>

struct Sessao;

struct ResultadoEnvioWhatsApp {
    bool enviado = false;  // the service acknowledged the send
    bool naoConfirmado = false; // the file went out whole but no answer came in time: it may have arrived
    QString contato;       // nickname of the contact, else its name; empty when it has no row
    QString telefone;      // the phone the file went to
    QString erro;          // why it was not sent (empty when sent)
    QString erroRegistro;  // sent, but the log row could not be written
    qint64 idMensagem = 0; // ID of the log row written (0 when none)
};

// The caption sent with the file: "Empresa: *<trade name, else company name>*", then
// "Responsável: *...*" and "Telefone: *...*" when the session has them, then the message; lines
// joined by CR LF.
QString LegendaWhatsApp(const Sessao& s, const QString& mensagem);

// Sends `conteudo` as the file `nomeArquivo` with `mensagem` to the contact `idContato` (its phone
// read from WBOTCONTATO when `telefone` is empty; id 0 sends to `telefone` alone). Signs in first
// when Auth is false (the send goes on whatever the sign-in answered). Transport errors, unreadable
// answers and database errors while reading the contact end as a failed send with the cause in
// `erro` ("Erro: " + message); nothing is thrown. A file that went out whole without an answer in
// time is not sent but `naoConfirmado` (the cause in `erro`, no log row, the sign-in kept): it
// may have arrived, and sending it again may deliver it twice. Uses `con` for the database work.
ResultadoEnvioWhatsApp EnviaMensagemWhatsApp(db::Connection& con, int idContato, const QString& telefone,
                                             const QString& mensagem, const QString& nomeArquivo,
                                             const QByteArray& conteudo);

// Loads the file `arquivo` whole and sends it under its name without folder. A missing or
// unreadable file is a failed send (nothing goes to the service).
ResultadoEnvioWhatsApp EnviaArquivoWhatsAppResultado(db::Connection& con, int idContato,
                                                     const QString& telefone, const QString& arquivo,
                                                     const QString& mensagem);

// The routines of the data module, on DM().Con. True when the service acknowledged the send.
bool EnviaArquivoWhatsAppTelefone(int idContato, const QString& telefone, const QString& arquivo,
                                  const QString& mensagem);
bool EnviaArquivoWhatsApp(int idContato, const QString& mensagem, const QString& arquivo);
