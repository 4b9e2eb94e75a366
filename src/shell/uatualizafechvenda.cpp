/*
 * Dialog that collects a date range, optional start and end times, a closing price, a cash account
 * and a list of accounts, and hands them as a FiltroFechamento to
 * ManutencaoContas::AtualizaFechamentos. Accounts are added by code, either typed or found through
 * the person search. Each code passes a validity check and a lookup of a linked account, which
 * joins the list as well. No code is listed twice. When the update names a field it rejects, focus
 * moves to that field's editor.
 */
#include "shell/uatualizafechvenda.h"

#include "core/formato.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/teclasformulario.h"
#include "shell/manutencao.h"
#include "shell/upesqcli.h"
#include "shell/trataexcecao.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Builds a named line edit with an input mask; used for the two time fields.
QLineEdit* campo(QWidget* pai, const char* nome, const QString& mascara) {
    auto* e = new QLineEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setInputMask(mascara);
    return e;
}

// A "##:##" field: nullopt when nothing was typed; an invalid time when what was typed is no time.
std::optional<QTime> hora(const QLineEdit* e) {
    // The separator alone or no text at all counts as no time typed.
    const QString t = e->text().trimmed();
    if (t == u":"_s || t.isEmpty())
        return std::nullopt;
    // Blanks turn into zeros before parsing, so " 9:05" reads as 09:05. Text such as "25:00" gives
    // an invalid QTime rather than nullopt.
    return QTime::fromString(e->text().replace(u' ', u'0'), u"hh:mm"_s);
}

} // namespace

TFAtualizaFechVenda::TFAtualizaFechVenda(QWidget* parent) : QDialog(parent) {
    setObjectName(u"FAtualizaFechVenda"_s);
    setWindowTitle(u"Atualizar Fechamentos"_s);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    edtInicial = new EditData(this);
    edtInicial->setObjectName(u"edtInicial"_s);
    edtFinal = new EditData(this);
    edtFinal->setObjectName(u"edtFinal"_s);
    ehrInicial = campo(this, "ehrInicial", u"99:99; "_s);
    ehrFInal = campo(this, "ehrFInal", u"99:99; "_s);
    ePrecoFechamento = new EditValor(TipoValor::Preco, this);
    ePrecoFechamento->setObjectName(u"ePrecoFechamento"_s);
    ePrecoFechamento->defineValor(Decimal(0));
    ecodconta = new QLineEdit(this);
    ecodconta->setMaxLength(12);
    ecodconta->setObjectName(u"ecodconta"_s);
    // At most 12 digits can be typed; the maximum length and the validator agree.
    ecodconta->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,12}"_s), ecodconta));
    btnLocContraPartida = new QPushButton(u"..."_s, this);
    btnLocContraPartida->setObjectName(u"btnLocContraPartida"_s);
    btnLocContraPartida->setToolTip(u"Localizar Conta"_s);
    btnAddConta = new QPushButton(u"Adicionar"_s, this);
    btnAddConta->setObjectName(u"btnAddConta"_s);
    lstContas = new QListWidget(this);
    lstContas->setObjectName(u"lstContas"_s);
    lstContas->setSelectionMode(QAbstractItemView::ExtendedSelection);
    btnDelContraPartida = new QPushButton(u"Excluir"_s, this);
    btnDelContraPartida->setObjectName(u"btnDelContraPartida"_s);
    btnDelContraPartida1 = new QPushButton(u"Limpar"_s, this);
    btnDelContraPartida1->setObjectName(u"btnDelContraPartida1"_s);
    bExecutar = new QPushButton(u"&Executar"_s, this);
    bExecutar->setObjectName(u"bExecutar"_s);
    BSAIR = new QPushButton(u"&Sair"_s, this);
    BSAIR->setObjectName(u"BSAIR"_s);
    // No button is auto-default, so Enter is not taken by a default button.
    for (QPushButton* b : {btnLocContraPartida, btnAddConta, btnDelContraPartida, btnDelContraPartida1, bExecutar, BSAIR})
        b->setAutoDefault(false);

    auto* datas = new QGridLayout;
    datas->addWidget(new QLabel(u"Data inicial:"_s, this), 0, 0);
    datas->addWidget(edtInicial, 1, 0);
    datas->addWidget(new QLabel(u"Data final:"_s, this), 0, 1);
    datas->addWidget(edtFinal, 1, 1);
    datas->addWidget(new QLabel(u"Horário Inicial"_s, this), 2, 0);
    datas->addWidget(ehrInicial, 3, 0);
    datas->addWidget(new QLabel(u"Horário Final"_s, this), 2, 1);
    datas->addWidget(ehrFInal, 3, 1);
    datas->addWidget(new QLabel(u"Fechamento"_s, this), 4, 0);
    datas->addWidget(ePrecoFechamento, 5, 0);

    auto* conta = new QHBoxLayout;
    conta->addWidget(ecodconta, 1);
    conta->addWidget(btnLocContraPartida);
    conta->addWidget(btnAddConta);
    auto* lista = new QHBoxLayout;
    lista->addWidget(btnDelContraPartida);
    lista->addWidget(btnDelContraPartida1);
    lista->addStretch();
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(bExecutar);
    botoes->addWidget(BSAIR);

    auto* l = new QVBoxLayout(this);
    l->addLayout(datas);
    l->addWidget(new QLabel(u"Contas"_s, this));
    l->addLayout(conta);
    l->addWidget(lstContas, 1);
    l->addLayout(lista);
    l->addLayout(botoes);

    connect(bExecutar, &QPushButton::clicked, this, &TFAtualizaFechVenda::bExecutarClick);
    connect(BSAIR, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnLocContraPartida, &QPushButton::clicked, this, &TFAtualizaFechVenda::btnLocContraPartidaClick);
    connect(btnAddConta, &QPushButton::clicked, this, &TFAtualizaFechVenda::btnAddContaClick);
    connect(btnDelContraPartida, &QPushButton::clicked, this, &TFAtualizaFechVenda::btnDelContraPartidaClick);
    connect(btnDelContraPartida1, &QPushButton::clicked, this, &TFAtualizaFechVenda::btnDelContraPartida1Click);

    // FormCreate: both dates take the posting date.
    edtInicial->setText(ptbr::formataData(sessao().DataLancamento));
    edtFinal->setText(ptbr::formataData(sessao().DataLancamento));
    new TeclasFormulario(this, edtInicial);
    edtInicial->setFocus();
    resize(420, 460);
}

QStringList TFAtualizaFechVenda::contas() const {
    QStringList l;
    for (int i = 0; i < lstContas->count(); ++i)
        l << lstContas->item(i)->text();
    return l;
}

void TFAtualizaFechVenda::btnLocContraPartidaClick() {
    // When the search returns true, its result comes back through the session's PesqCodPessoa.
    if (PesquisaPessoa(u"T"_s))
        ecodconta->setText(sessao().PesqCodPessoa);
}

void TFAtualizaFechVenda::btnAddContaClick() {
    const QString codigo = ecodconta->text().trimmed();
    if (codigo.isEmpty())
        return;
    // An invalid code is refused with a warning, and focus returns to the field with the text kept
    // for correction.
    if (!CodigoContaValido(codigo)) {
        MsgAtencao(u"Conta inválida !"_s, u"Atenção"_s);
        ecodconta->setFocus();
        return;
    }
    // A code already in the list is only cleared from the field.
    if (contas().contains(codigo)) {
        ecodconta->clear();
        return;
    }
    QString vinculada;
    try {
        vinculada = ManutencaoContas(DM(), mensagens(), sessao()).BuscaContaVinculada(codigo);
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(QString::fromUtf8(e.what()), u"Erro"_s);
        return;
    }
    lstContas->addItem(codigo);
    // The linked account, if there is one, is added after the code unless it is already listed.
    // Adding 101 linked to 202 lists 101 and then 202.
    if (!vinculada.isEmpty() && !contas().contains(vinculada))
        lstContas->addItem(vinculada);
    ecodconta->clear();
}

void TFAtualizaFechVenda::btnDelContraPartidaClick() {
    // Deleting the selected items removes them from the list, because a QListWidgetItem's
    // destructor takes it out of its list widget.
    qDeleteAll(lstContas->selectedItems());
}

void TFAtualizaFechVenda::btnDelContraPartida1Click() {
    lstContas->clear();
}

void TFAtualizaFechVenda::bExecutarClick() {
    // A date box showing no date is never run as an empty date.
    if (!edtInicial->confere() || !edtFinal->confere())
        return;
    FiltroFechamento f;
    f.inicial = edtInicial->data();
    f.final = edtFinal->data();
    f.horaInicial = hora(ehrInicial);
    f.horaFinal = hora(ehrFInal);
    f.preco = ePrecoFechamento->valor();
    // The typed code goes as the cash account even when it was not added to the list.
    f.contaCaixa = ecodconta->text();
    f.contas = contas();
    using C = ManutencaoContas::Campo;
    // AtualizaFechamentos sets campo to the field it rejects. Nenhum means none, and focus then
    // stays where it is.
    C campo = C::Nenhum;
    ManutencaoContas(DM(), mensagens(), sessao()).AtualizaFechamentos(f, &campo);
    switch (campo) {
    case C::DataInicial: edtInicial->setFocus(); break;
    case C::DataFinal: edtFinal->setFocus(); break;
    case C::Preco: ePrecoFechamento->setFocus(); break;
    case C::HoraInicial: ehrInicial->setFocus(); break;
    case C::HoraFinal: ehrFInal->setFocus(); break;
    case C::Conta: ecodconta->setFocus(); break;
    case C::Nenhum: break;
    }
}
