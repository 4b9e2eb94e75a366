/*
 * Builds the companies register on TFCadastro. The constructor binds a grid of line edits to the
 * company columns, adds the logo row, refills the search popup and defines the list columns. A
 * handed CodigoEmpresa narrows the service to that code on the first show and opens its row; save
 * and cancel then close the window with Tag 1 or 0. The logo bytes live in logo_: aoMostrar loads
 * them, the two logo buttons change them and valida writes them into the row.
 */
#include "shell/uempresa.h"

#include "core/inicio.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/carregaimagem.h"
#include "core/ui/gradedados.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QAction>
#include <QDialog>
#include <QMenu>
#include <QFile>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// empresas() casts servico() back to ServicoEmpresas, which holds because the service is created
// here.
TFempresa::TFempresa(QWidget* parent)
    : TFCadastro(u"Cadastro de Empresas"_s, std::make_unique<ServicoEmpresas>(DM(), sessao()), parent) {
    setObjectName(u"Fempresa"_s);
    navegador->hide();
    textoNomeObrigatorio = u"Fantasia e um campo obrigatório"_s;
    campoOrdem = u"CODEMPRESA"_s;

    auto* grade = new QGridLayout;
    int linha = 0;
    // par puts a label and a bound edit on the current row: col 0 fills grid columns 0 and 1, col
    // 2 fills columns 2 and 3. linha is captured by reference, so each ++linha starts a new row.
    const auto par = [&](const QString& coluna, const QString& rotulo, int tamanho, int col = 0) {
        QLineEdit* e = campo(coluna, rotulo, tamanho);
        grade->addWidget(new QLabel(rotulo, tab_cadastro), linha, col);
        grade->addWidget(e, linha, col + 1);
        return e;
    };
    par(u"FANTASIA"_s, u"Fantasia"_s, 100);
    par(u"RAZAO"_s, u"Razão Social"_s, 100, 2);
    ++linha;
    par(u"CNPJ"_s, u"CNPJ"_s, 20);
    par(u"IE"_s, u"I.E"_s, 20, 2);
    ++linha;
    par(u"ENDERECO"_s, u"Endereço"_s, 100);
    par(u"NUMERO"_s, u"Numero"_s, 20, 2);
    ++linha;
    par(u"BAIRRO"_s, u"Bairro"_s, 100);
    par(u"CIDADE"_s, u"Cidade"_s, 100, 2);
    ++linha;
    par(u"UF"_s, u"UF"_s, 2);
    par(u"CEP"_s, u"CEP"_s, 20, 2);
    ++linha;
    par(u"FONE1"_s, u"Telefone1"_s, 20);
    par(u"FONE2"_s, u"Telefone2"_s, 20, 2);
    ++linha;
    par(u"FONE3"_s, u"Telefone3"_s, 20);
    par(u"FONE4"_s, u"Telefone4"_s, 20, 2);
    ++linha;
    par(u"EMAIL"_s, u"E-mail"_s, 50);
    par(u"RESPONSAVEL"_s, u"Responsavel"_s, 100, 2);
    ++linha;
    par(u"USB"_s, u"Frequencia"_s, 15);
    lblUltimaAlteracao = new QLabel(tab_cadastro);
    lblUltimaAlteracao->setObjectName(u"lblUltimaAlteracao"_s);
    grade->addWidget(new QLabel(u"Data Ult. Alteração"_s, tab_cadastro), linha, 2);
    grade->addWidget(lblUltimaAlteracao, linha, 3);
    vinculo->liga(u"DATA_ULTIMAALTERACAO"_s, lblUltimaAlteracao);
    corpoCadastro->addLayout(grade);

    auto* linhaLogo = new QHBoxLayout;
    linhaLogo->addWidget(new QLabel(u"Logo Marca"_s, tab_cadastro));
    foto = new QLabel(tab_cadastro);
    foto->setObjectName(u"foto"_s);
    foto->setAlignment(Qt::AlignCenter);
    foto->setMinimumSize(240, 140);
    foto->setFrameShape(QFrame::StyledPanel);
    foto->setScaledContents(false);
    linhaLogo->addWidget(foto, 1);
    auto* botoes = new QVBoxLayout;
    BitBtn2 = new QToolButton(tab_cadastro);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    BitBtn2->setText(u"Carregar logo"_s);
    BitBtn2->setAutoRaise(true);
    BitBtn3 = new QToolButton(tab_cadastro);
    BitBtn3->setObjectName(u"BitBtn3"_s);
    BitBtn3->setText(u"Limpar logo"_s);
    BitBtn3->setAutoRaise(true);
    botoes->addWidget(BitBtn2);
    botoes->addWidget(BitBtn3);
    botoes->addStretch();
    linhaLogo->addLayout(botoes);
    corpoCadastro->addLayout(linhaLogo, 1);
    connect(BitBtn2, &QToolButton::clicked, this, Protege([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QToolButton::clicked, this, Protege([this] { BitBtn3Click(); }));

    // With a handed code the window closes once the row is saved or the edit cancelled.
    connect(bgravar, &QPushButton::clicked, this, [this] {
        // The window closes only when the click leaves the register browsing; fechaSeCodigoPassado
        // does nothing without a handed code.
        if (estado() == Estado::Navegando)
            fechaSeCodigoPassado(1);
    });
    connect(bcancelar, &QPushButton::clicked, this, [this] {
        if (estado() == Estado::Navegando)
            fechaSeCodigoPassado(0);
    });

    // The search page's popup names its keys in the caption, and F5 moves to the list.
    Popup_pesq->clear();
    itemPopup(Popup_pesq, u"F3 - Incluir"_s, {}, BINCLUIR2);
    itemPopup(Popup_pesq, u"F4 - Alterar"_s, {}, balterar2);
    itemPopup(Popup_pesq, u"F5 - Foco nos itens"_s, {}, [this] { focoNosItens(); }, [this] { return Tlista.count() > 0; });
    itemPopup(Popup_pesq, u"F7 - Sair"_s, {}, bsair2);
    // The popup only names F5 in its caption; this action on the search page and its children
    // makes the key work.
    auto* foco = new QAction(u"F5 - Foco nos itens"_s, tab_pesq);
    foco->setObjectName(u"actFocoItens"_s);
    foco->setShortcut(Qt::Key_F5);
    foco->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tab_pesq->addAction(foco);
    connect(foco, &QAction::triggered, this, [this] { focoNosItens(); });

    defineColunas({ColunaGrade(u"CODEMPRESA"_s, u"Código"_s, 88, {}, Qt::AlignRight | Qt::AlignVCenter),
                   ColunaGrade(u"FANTASIA"_s, u"Fantasia"_s, 375), ColunaGrade(u"RAZAO"_s, u"Razão"_s, 375)});
}

// An empty list keeps the focus where it is; otherwise the first row becomes current when none is.
void TFempresa::focoNosItens() {
    if (Tlista.count() == 0)
        return;
    if (Grid->linhaAtual() < 0)
        Grid->defineLinhaAtual(0);
    Grid->setFocus();
}

ServicoEmpresas& TFempresa::empresas() {
    return static_cast<ServicoEmpresas&>(servico());
}

// Edits are named "e" plus the lower-case column, so FANTASIA gives "efantasia".
QLineEdit* TFempresa::campo(const QString& coluna, const QString& rotulo, int tamanho) {
    auto* e = new QLineEdit(tab_cadastro);
    e->setObjectName(u"e"_s + coluna.toLower());
    e->setAccessibleName(rotulo);
    e->setMaxLength(tamanho);
    vinculo->liga(coluna, e);
    return e;
}

// codigoFixo is set before the base show, so the first listing already holds only the handed
// company. iniciado_ limits the opening to the first show: an existing row is opened for edit, an
// empty list starts an insert.
void TFempresa::showEvent(QShowEvent* e) {
    if (!iniciado_)
        empresas().codigoFixo = CodigoEmpresa.trimmed();
    TFCadastro::showEvent(e);
    if (iniciado_)
        return;
    iniciado_ = true;
    if (CodigoEmpresa.trimmed().isEmpty())
        return;
    if (Tlista.count() > 0) {
        balterar2Click();
        iniciaEdicao();
    } else {
        BINCLUIR2Click();
    }
}

void TFempresa::fechaSeCodigoPassado(int tag) {
    if (CodigoEmpresa.trimmed().isEmpty())
        return;
    Tag = tag;
    window()->close();
}

// Every company column starts null, and CODEMPRESA gets the trimmed handed code when there is one.
void TFempresa::valoresNovos(Registro& r) {
    for (const QString& c : DefinicaoEmpresas().colunas)
        r.define(c, db::Value{});
    r.define(u"CODEMPRESA"_s, CodigoEmpresa.trimmed().isEmpty() ? db::Value{} : db::Value(CodigoEmpresa.trimmed()));
}

void TFempresa::aoMostrar() {
    DBEdit1->setReadOnly(true);
    // In insert mode an empty record is read, so no logo shows; a LOGO that isn't a blob clears
    // logo_.
    const Registro& r = estado() == Estado::Incluindo ? Registro() : registro();
    const db::Value v = r.valor(u"LOGO"_s);
    if (const auto* b = std::get_if<db::Blob>(&v))
        logo_ = b->data;
    else
        logo_.reset();
    foto->clear();
    LoadPictureFromBlob(logo_, *foto);
}

void TFempresa::BitBtn2Click() {
    const QString arquivo =
        mensagens().arquivoParaAbrir(u"Logo Marca"_s, {}, u"Somente aquivos listados (*.jpg *.jpeg *.jpe)"_s);
    if (arquivo.isEmpty())
        return;
    QFile f(arquivo);
    if (!f.open(QIODevice::ReadOnly)) {
        MsgAtencao(u"Não foi possível abrir o arquivo "_s + arquivo, u"Atenção"_s);
        return;
    }
    const QByteArray dados = f.readAll();
    // The edit starts only after the file was read. Without a row, or when the edit can't start,
    // nothing changes.
    if (estado() == Estado::Navegando) {
        if (registro().isEmpty())
            return;
        iniciaEdicao();
        if (estado() == Estado::Navegando)
            return;
    }
    // A file that can't be shown as an image leaves logo_ as it was.
    if (!LoadPictureFromBlob(dados, *foto)) {
        MsgAtencao(u"O arquivo escolhido não é uma imagem JPEG."_s, u"Atenção"_s);
        return;
    }
    logo_ = dados;
}

// Clearing, like loading, needs a row and a started edit; the save then writes a null LOGO.
void TFempresa::BitBtn3Click() {
    if (estado() == Estado::Navegando) {
        if (registro().isEmpty())
            return;
        iniciaEdicao();
        if (estado() == Estado::Navegando)
            return;
    }
    logo_.reset();
    foto->clear();
}

// The checks stop at the first failure and focus its bound field; LOGO is set only after all of
// them pass.
bool TFempresa::valida(Registro& r) {
    const auto foca = [this](const QString& c) {
        if (QWidget* w = vinculo->widget(c))
            w->setFocus();
    };
    if (EstaVazio(r.texto(u"FANTASIA"_s))) {
        atencao(u"Fantasia e um campo obrigatório"_s);
        foca(u"FANTASIA"_s);
        return false;
    }
    if (EstaVazio(r.texto(u"CNPJ"_s))) {
        atencao(u"CNPJ e um campo obrigatório"_s);
        foca(u"CNPJ"_s);
        return false;
    }
    // A CNPJ the start-up takes for none (only zeros or no digits) would be saved only to end the
    // program at its next check: refused here with the start-up's own words.
    if (SequenciaInicio::CnpjAusente(r.texto(u"CNPJ"_s))) {
        atencao(u"CNPJ não informado"_s);
        foca(u"CNPJ"_s);
        return false;
    }
    r.define(u"LOGO"_s, logo_ ? db::Value(db::Blob{*logo_}) : db::Value{});
    return true;
}

void TFempresa::exclui() {
    const QString codigo = registro().texto(u"CODEMPRESA"_s).trimmed();
    // Codes are compared trimmed, so padding doesn't let the company in use through.
    if (codigo == sessao().CodEmpresa.trimmed()) {
        atencao(u"A empresa em uso não pode ser excluída"_s);
        return;
    }
    try {
        // The form stays on the row only when avisaExclusao returns true for TemLancamentos; any
        // other result goes on to clear the row and rerun the search.
        if (const auto r = empresas().apaga(registro());
            avisaExclusao(r, codigo) && r == ServicoCadastro::Exclusao::TemLancamentos)
            return;
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        // Other errors show the database message when there is one, else what(), and keep the row.
        QString texto = QString::fromUtf8(e.what());
        if (const auto* d = dynamic_cast<const db::Error*>(&e))
            texto = d->message();
        MsgAtencao(texto, u"Erro Excluindo"_s);
        return;
    }
    aplicaRegistroVazio();
    consulta(codigo);
    mostraPesquisa();
    epesquisa->setFocus();
}

// The form lives in a local modal dialog; Tag, read after exec, is 1 only when a handed-code save
// closed it.
bool AbreEmpresa(const QString& codEmpresa, QWidget* parent) {
    QDialog d(parent);
    d.setWindowTitle(u"Cadastro de Empresas"_s);
    auto* l = new QVBoxLayout(&d);
    l->setContentsMargins(0, 0, 0, 0);
    auto* f = new TFempresa(&d);
    f->CodigoEmpresa = codEmpresa;
    l->addWidget(f);
    d.resize(1000, 640);
    // Esc of the register belongs to its fields, not to the dialog.
    d.exec();
    return f->Tag == 1;
}

void RegistraTelaEmpresa() {
    TFprincipal::registraTela(u"actC006"_s, [](TFprincipal& p) { return new TFempresa(&p); });
}
