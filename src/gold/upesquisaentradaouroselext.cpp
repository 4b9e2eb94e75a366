/*
 * Builds the modal choice for the statement: a two-option style group (code "0" Normal, "1" Saldo
 * Entregue), a WhatsApp check box and four buttons. Each button stores its number in Tag and
 * closes the dialog, so the caller reads Tag, saldoEntregue() and chkWhatsApp after exec returns.
 */
#include "gold/upesquisaentradaouroselext.h"

#include "core/ufuncoes.h"
#include "core/ui/campos.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFpesquisaentradaouroselext::TFpesquisaentradaouroselext(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("Fpesquisaentradaouroselext"));
    setWindowTitle(QStringLiteral("Modelo Extrato"));
    auto* raiz = new QVBoxLayout(this);
    rdestilo = new GrupoOpcoes(QStringLiteral("Estilo impressão ?"),
                               {{QStringLiteral("Normal"), QStringLiteral("0")},
                                {QStringLiteral("Saldo Entregue"), QStringLiteral("1")}},
                               this, Qt::Vertical);
    rdestilo->setObjectName(QStringLiteral("rdestilo"));
    // Starts on Normal, so saldoEntregue() is false unless the user changes it.
    rdestilo->defineCodigo(QStringLiteral("0"));
    raiz->addWidget(rdestilo);
    chkWhatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), this);
    chkWhatsApp->setObjectName(QStringLiteral("chkWhatsApp"));
    raiz->addWidget(chkWhatsApp);
    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    const auto botao = [&](const char* nome, const QString& texto, int tag) {
        auto* b = new QPushButton(texto, this);
        b->setObjectName(QString::fromLatin1(nome));
        botoes->addWidget(b);
        // Tag is set before closing. Sair (0) rejects and the other three accept, so exec alone
        // tells leaving from any action.
        connect(b, &QPushButton::clicked, this, [this, tag] {
            Tag = tag;
            if (tag == 0)
                reject();
            else
                accept();
        });
        return b;
    };
    BREIMPRIMIR = botao("BREIMPRIMIR", QStringLiteral("&Imprimir"), 1);
    bExportPDF = botao("bExportPDF", QStringLiteral("Exportar PDF"), 3);
    beditar = botao("beditar", QStringLiteral("Editar"), 2);
    BSAIR = botao("BSAIR", QStringLiteral("&Sair"), 0);
    // The button stays visible for everyone, but only the ADMIN user can click it; the tooltip
    // tells others why.
    beditar->setEnabled(sessao().NomeUsuario == u"ADMIN");
    if (!beditar->isEnabled())
        beditar->setToolTip(QStringLiteral("Somente o usuário ADMIN edita o layout."));
    // As the default button, Enter prints.
    BREIMPRIMIR->setDefault(true);
    BREIMPRIMIR->setFocus();
}

bool TFpesquisaentradaouroselext::saldoEntregue() const {
    // True only when the selected code is "1", the Saldo Entregue option.
    return rdestilo->codigo() == u"1";
}
