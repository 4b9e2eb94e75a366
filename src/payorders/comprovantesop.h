#pragma once
// Proof files of payment orders: one OPS_COMPROVANTE row per order (the file's bytes and name),
// a viewing copy written into the "Comprovantes" folder of the program and opened by the
// program the system associates with its type (through QDesktopServices, never a shell).
#include "core/db/database.h"
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

// The name of a proof's viewing copy: the last part of the stored name (either slash) through
// NomeArquivoSeguro, cut to 120 characters with its extension kept; "comprovante" when nothing is
// left. It can only name a file inside the folder it is joined to. The stored name itself is the
// user's file name, cut the same way to the column's 120 characters.
QString NomeComprovante(const QString& nome);
// The open dialog's filter for a proof: "Png" and "Pdf", the remembered extension's filter first
// so the dialog opens on it (any other extension opens on "Pdf").
QString FiltroComprovante(const QString& extensaoPadrao);
// True for the extensions a proof may be stored with (".pdf", ".png").
bool ExtensaoInserivel(const QString& nomeArquivo);
// True for the extensions a viewing copy may be opened with (".pdf", ".png", ".jpg").
bool ExtensaoVisualizavel(const QString& nomeArquivo);

class ComprovantesOP {
public:
    // `t`: the main transaction; every change is committed at once (retaining).
    ComprovantesOP(db::Transaction& t, QString codEmpresa);

    // Stores the file `caminho` as the proof of order `codOps`, replacing any earlier one.
    // Raises std::runtime_error for an extension other than .pdf/.png or an unreadable file.
    void grava(const QString& codOps, const QString& caminho);
    // Removes the order's proof.
    void apaga(const QString& codOps);
    // True when the order has a proof.
    bool existe(const QString& codOps);
    // Writes the order's proof into `pastaPrograma`/Comprovantes (created when missing, an earlier
    // copy of the same name overwritten). Returns the path written, empty when there is no proof.
    QString extrai(const QString& codOps, const QString& pastaPrograma);
    // extrai, then opens the copy through `abridor` when its extension may be viewed. True when
    // the opener was called and answered true.
    bool abre(const QString& codOps, const QString& pastaPrograma);

    // Opens a local file; QDesktopServices::openUrl by default (tests replace it).
    std::function<bool(const QUrl&)> abridor;

private:
    db::Transaction& t_;
    QString codEmpresa_;
};
