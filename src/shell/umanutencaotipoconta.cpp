/*
 * A dialog that changes the kind letter of one account. The user types a code or picks one, then
 * chooses a kind from radio buttons built from OpcoesTipoConta; Executar passes the trimmed code
 * and the chosen letter to ManutencaoContas::MudaTipoConta. Leaving the code field by keyboard or
 * mouse and the "..." button both run LocalizaConta, which fills in the name or opens the picker.
 * Radio button i stands for entry i of OpcoesTipoConta.
 */
#include "shell/umanutencaotipoconta.h"

#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/teclasformulario.h"
#include "shell/manutencao.h"
#include "shell/upesqcli.h"
#include "core/ui/campos.h"
#include "shell/trataexcecao.h"

#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TFManutencaoTipoConta::TFManutencaoTipoConta(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FManutencaoTipoConta"_s);
    setWindowTitle(u"Manutenção tipo conta"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    ecod = new QLineEdit(this);
    ecod->setObjectName(u"ecod"_s);
    ecod->setMaxLength(12);
    // Digits only, up to 12. Empty is allowed, so the field can be cleared, and an empty code
    // sends the lookup straight to the picker.
    ecod->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,12}"_s), ecod));
    edNome = new QLineEdit(this);
    edNome->setObjectName(u"edNome"_s);
    MostraInicio(edNome)->setReadOnly(true);
    edNome->setFocusPolicy(Qt::NoFocus);
    btnLocContraPartida = new QPushButton(u"..."_s, this);
    btnLocContraPartida->setObjectName(u"btnLocContraPartida"_s);
    btnLocContraPartida->setToolTip(u"Localizar Conta"_s);
    btnLocContraPartida->setFocusPolicy(Qt::NoFocus);
    btnLocContraPartida->setAutoDefault(false);

    rdTipo = new QGroupBox(u"Tipo Conta"_s, this);
    rdTipo->setObjectName(u"rdTipo"_s);
    auto* grade = new QGridLayout(rdTipo);
    const auto& lista = OpcoesTipoConta();
    // Options fill two columns top to bottom with ceil(n/2) rows. With 5 options there are 3 rows,
    // and option 3 goes to row 0, column 1.
    const int linhas = int((lista.size() + 1) / 2);
    for (int i = 0; i < lista.size(); ++i) {
        auto* r = new QRadioButton(lista.at(i).texto, rdTipo);
        r->setObjectName(u"rdTipo_%1"_s.arg(i));
        grade->addWidget(r, i % linhas, i / linhas);
        opcoes << r;
    }
    // The first option starts checked, so a choice always exists; this needs OpcoesTipoConta to be
    // non-empty.
    opcoes.first()->setChecked(true);

    bExecutar = new QPushButton(u"&Executar"_s, this);
    bExecutar->setObjectName(u"bExecutar"_s);
    BSAIR = new QPushButton(u"&Sair"_s, this);
    BSAIR->setObjectName(u"BSAIR"_s);
    bExecutar->setAutoDefault(false);
    BSAIR->setAutoDefault(false);

    auto* conta = new QHBoxLayout;
    conta->addWidget(ecod);
    conta->addWidget(btnLocContraPartida);
    conta->addWidget(edNome, 1);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bExecutar);
    botoes->addWidget(BSAIR);
    auto* l = new QVBoxLayout(this);
    l->addWidget(new QLabel(u"Conta"_s, this));
    l->addLayout(conta);
    l->addWidget(rdTipo);
    l->addLayout(botoes);

    connect(bExecutar, &QPushButton::clicked, this, &TFManutencaoTipoConta::bExecutarClick);
    connect(BSAIR, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLocContraPartida, &QPushButton::clicked, this, &TFManutencaoTipoConta::btnLocContraPartidaClick);
    ecod->installEventFilter(this);
    new TeclasFormulario(this, ecod);
    ecod->setFocus();
    resize(460, 260);
}

bool TFManutencaoTipoConta::eventFilter(QObject* o, QEvent* e) {
    // Leaving "Conta" by the keyboard or the mouse looks the account up (not when another window
    // takes the focus, such as the picker itself).
    if (o == ecod && e->type() == QEvent::FocusOut) {
        const auto motivo = static_cast<QFocusEvent*>(e)->reason();
        if (motivo == Qt::TabFocusReason || motivo == Qt::BacktabFocusReason || motivo == Qt::MouseFocusReason)
            ecodExit();
    }
    return QDialog::eventFilter(o, e);
}

void TFManutencaoTipoConta::ecodExit() {
    LocalizaConta();
}

void TFManutencaoTipoConta::btnLocContraPartidaClick() {
    LocalizaConta();
}

void TFManutencaoTipoConta::LocalizaConta() {
    // Blocks a nested lookup while a message box or the picker opened below is still running.
    if (localizando_)
        return;
    localizando_ = true;
    Sessao& s = sessao();
    const QString codigo = ecod->text().trimmed();
    // An empty code opens the picker directly. An unknown code shows a message, then opens the
    // picker.
    bool escolhe = codigo.isEmpty();
    if (!escolhe) {
        // Cleared first and set only when the code is found, so the session flag tells whether
        // this lookup succeeded.
        s.DialogoConfirmado = false;
        try {
            if (const auto nome = ManutencaoContas(DM(), mensagens(), s).NomeConta(codigo)) {
                s.DialogoConfirmado = true;
                edNome->setText(*nome);
            } else {
                MsgAtencao(u"Conta não localizada !"_s, u"Atenção"_s);
                edNome->clear();
                escolhe = true;
            }
        } catch (const std::exception& e) {
            if (ConexaoPerdida(e))
                throw; // for the reconnection: what was typed stays
            // Other errors are shown, and escolhe stays false, so the picker does not open.
            MsgErro(QString::fromUtf8(e.what()), u"Erro"_s);
        }
    }
    if (escolhe) {
        if (PesquisaPessoa(u"T"_s)) {
            ecod->setText(s.PesqCodPessoa);
            edNome->setText(s.PesqNome);
        } else {
            ecod->clear();
            edNome->clear();
        }
    }
    localizando_ = false;
}

// Returns the letter of the checked button's entry, or of the first entry when none is checked.
QString TFManutencaoTipoConta::LetraEscolhida() const {
    for (int i = 0; i < opcoes.size(); ++i)
        if (opcoes.at(i)->isChecked())
            return OpcoesTipoConta().at(i).letra;
    return OpcoesTipoConta().first().letra;
}

void TFManutencaoTipoConta::bExecutarClick() {
    // Only a non-empty code is required; the lookup need not have succeeded before the change
    // runs.
    if (ecod->text().trimmed().isEmpty()) {
        MsgAtencao(u"Conta não informada!"_s, u"Atenção"_s);
        ecod->setFocus();
        return;
    }
    ManutencaoContas(DM(), mensagens(), sessao()).MudaTipoConta(ecod->text().trimmed(), LetraEscolhida());
}
