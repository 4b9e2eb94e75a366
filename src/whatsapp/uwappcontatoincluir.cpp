/*
 * Builds the contact dialog's three edits and two buttons and decides what "Gravar" does. In edit
 * mode it just closes with OK. In new mode it first asks ContatosWhatsApp for a stored contact
 * with the typed phone. A lost connection is rethrown, and any other lookup error shows a message
 * and keeps the dialog open. When a match is found and the user confirms, the dialog switches in
 * place to editing that contact, so the caller should read Tag, IdContato and the edits only after
 * OK.
 */
#include "whatsapp/uwappcontatoincluir.h"

#include "core/ufuncoes.h"
#include "core/ui/teclasformulario.h"
#include "whatsapp/contatoswhatsapp.h"
#include "core/servicosconta.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFwappcontatoIncluir::TFwappcontatoIncluir(db::Connection& con, QWidget* parent)
    : QDialog(parent), con_(con) {
    setObjectName(QStringLiteral("FwappcontatoIncluir"));
    setWindowTitle(QStringLiteral("Contato"));

    // Each edit gets an object name, so it can be found by name, and a maximum length: 100 for the
    // two names and 30 for the phone.
    const auto edit = [this](const char* nome, int tamanho) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setMaxLength(tamanho);
        return e;
    };
    edtNome = edit("edtNome", 100);
    edtNomeAgenda = edit("edtNomeAgenda", 100);
    edtTelefone = edit("edtTelefone", 30);
    lbDDI = new QLabel(QStringLiteral("Informar o codigo DDI (Brasil = 55)"), this);
    lbDDI->setObjectName(QStringLiteral("lbDDI"));

    BitBtn1 = new QPushButton(QStringLiteral("Gravar"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn2 = new QPushButton(QStringLiteral("Cancelar"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    // Enter walks the fields; only a click (or Enter on the button itself) saves.
    BitBtn1->setAutoDefault(false);
    BitBtn2->setAutoDefault(false);

    auto* fone = new QHBoxLayout;
    fone->addWidget(edtTelefone);
    fone->addWidget(lbDDI);
    auto* campos = new QFormLayout;
    campos->addRow(QStringLiteral("Nome"), edtNome);
    campos->addRow(QStringLiteral("Apelido"), edtNomeAgenda);
    campos->addRow(QStringLiteral("Telefone"), fone);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BitBtn1);
    botoes->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(campos);
    layout->addLayout(botoes);

    connect(BitBtn1, &QPushButton::clicked, this, &TFwappcontatoIncluir::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
    // Enter moves to the next field (on a button it presses it), Esc to the previous one; Esc on
    // the first field closes as "Cancelar".
    new TeclasFormulario(this, edtNome);
}

void TFwappcontatoIncluir::BitBtn1Click() {
    // Any Tag other than 1 counts as edit, not only 0.
    if (Tag != 1) {
        accept();
        return;
    }
    std::optional<ContatoWhatsApp> existente;
    try {
        // The lookup receives the edit's text passed through DigitosTelefone, not the raw text.
        existente = ContatosWhatsApp(con_).ContatoDoTelefone(DigitosTelefone(edtTelefone->text()));
    } catch (const db::Error& e) {
        if (ConexaoBancoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(QStringLiteral("Não foi possível consultar os contatos.\r\n") + e.message(),
                QStringLiteral("Erro"));
        return;
    }
    // No stored contact has that phone, so the new contact may be saved and the dialog closes with
    // OK.
    if (!existente) {
        accept();
        return;
    }
    // Answering No returns with the dialog open and Tag still 1, so the next Gravar repeats the
    // lookup.
    if (!Confirma(QStringLiteral("Contato já cadastro.\r\nDeseja Visualizar?"), QStringLiteral("Atenção")))
        return;
    // From here the dialog edits the stored contact. Tag 0 makes the next Gravar accept without a
    // lookup, and IdContato names the row to update. The fields now show the stored values instead
    // of what was typed.
    Tag = 0;
    IdContato = existente->id;
    edtTelefone->setText(existente->telefone);
    edtNome->setText(existente->nome);
    edtNomeAgenda->setText(existente->nomeAgenda);
}
