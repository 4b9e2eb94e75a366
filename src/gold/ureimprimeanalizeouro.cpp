/*
 * Three screens over stored assays, built on TelaAnalises and TelaRelatorioAnalises.
 * ListaTicketsHoje gives the reprint and deletion lists their shared behaviour: on a show made by
 * the program, they set today's dates, search and focus the grid, and F3 runs the subclass's
 * breimpresssaoClick on the current row. Each screen builds its filter with filtroPeriodo and
 * hands it to busca. TFdeletaticket deletes through ApagadorAnalise and then searches again.
 * TFanalizedeletado searches the archive with apagadas set, refills its user list on each show,
 * and shows the deletion details of the current row in a panel.
 */
#include "gold/ureimprimeanalizeouro.h"

#include "core/db/database.h"
#include "core/formato.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/uticketimp.h"
#include "gold/apagaanalise.h"
#include "gold/relatorioanalise.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Decided by the session's user name alone: only "ADMIN" passes.
bool ehAdmin() {
    return sessao().NomeUsuario == u"ADMIN";
}

// The lists of today's assays: the price per thousandth as "Ouro Mil", wider names.
const QString OuroMil = u"Ouro Mil"_s;
// Column overrides (field, title, width) passed as the third argument of ColunasAnalise by the
// reprint and deletion lists.
const QList<ColunaGrade> ColunasHoje{{u"CLIENTE"_s, u"Cliente"_s, 160}, {u"GARIMPO"_s, u"Garimpo"_s, 130}};

// A db::Error gives its own message; any other exception gives its what() text, read as UTF-8.
QString textoErro(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace

// ---- The lists of today's assays

ListaTicketsHoje::ListaTicketsHoje(const QString& acao, QWidget* parent) : TelaAnalises(parent) {
    // These lists open on their rows of today: the grid takes the focus.
    setFocusProxy(DBGrid1);
    linhaFiltros()->addStretch(1);
    botoes({{&BitBtn2, u"BitBtn2"_s, u"Pesquisar - F2"_s}, {&breimpresssao, u"breimpresssao"_s, acao}});
    connect(BitBtn2, &QPushButton::clicked, this, ProtegeConsulta([this] { buscatickets(); }));
    connect(breimpresssao, &QPushButton::clicked, this, Protege([this] { breimpresssaoClick(); }));
}

// Spontaneous shows, which come from the window system (such as restoring a minimized window),
// return early. That way the dates the user typed and the current search survive being shown
// again.
void ListaTicketsHoje::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    datasDeHoje();
    ConsultaProtegida([this] { buscatickets(); });
    DBGrid1->setFocus();
}

// True marks F3 as handled here; any other key answers false and is left unhandled by this list.
bool ListaTicketsHoje::tecla(int key) {
    if (key != Qt::Key_F3)
        return false;
    Protegido([this] { breimpresssaoClick(); });
    return true;
}

// ---- Reprint

TFreimprimeanalizeouro::TFreimprimeanalizeouro(QWidget* parent)
    : ListaTicketsHoje(u"Imprimir - F3"_s, parent) {
    setObjectName(u"Freimprimeanalizeouro"_s);
    setWindowTitle(u"Reimpressão de Ticket"_s);
    BitBtn5 = botaoSair(u"BitBtn5"_s, u"Sair"_s);
    colunas(ColunasAnalise({u"DATA"_s, u"PRECOMIL"_s, u"TEOR"_s, u"PESOREAL"_s, u"PRECOGRAMA"_s, u"TOTALPAGO"_s,
                            u"TOTALINFORMADO"_s, u"CLIENTE"_s, u"GARIMPO"_s, u"USUARIO"_s},
                           {{u"DATA"_s, u"DATA"_s}, {u"PRECOMIL"_s, OuroMil}}, ColunasHoje));
    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(u"PopupMenu1"_s);
    editarlayout = PopupMenu1->addAction(u"Editar Layout"_s);
    editarlayout->setObjectName(u"editarlayout"_s);
    // Hidden for everyone but ADMIN. The context-menu handlers below test this visibility, so
    // other users get no menu at all.
    editarlayout->setVisible(ehAdmin());
    // The grid and the action button both open the same menu on right-click.
    for (QWidget* w : {static_cast<QWidget*>(DBGrid1), static_cast<QWidget*>(breimpresssao)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this, [this, w](const QPoint& p) {
            if (editarlayout->isVisible())
                PopupMenu1->exec(w->mapToGlobal(p));
        });
    }
    imprimeTicket = [](bool edita, const QString& id) {
        ImprimeTicketAnalise(true, edita, false, id, false);
    };

    connect(editarlayout, &QAction::triggered, this, Protege([this] { editarlayoutClick(); }));
    // Accepting a grid row reprints it, the same as the button.
    connect(DBGrid1, &TGradeDados::linhaAceita, this, Protege([this] { breimpresssaoClick(); }));
}

void TFreimprimeanalizeouro::buscatickets() {
    FiltroAnalises f = filtroPeriodo(EstadoAnalise::NaoConsulta);
    busca(f);
}

// Without a current row, the id is empty and nothing is printed. Focus returns to the grid so F3
// can be pressed again.
void TFreimprimeanalizeouro::breimpresssaoClick() {
    const QString id = idAtual();
    if (id.isEmpty())
        return;
    imprimeTicket(false, id);
    DBGrid1->setFocus();
}

void TFreimprimeanalizeouro::editarlayoutClick() {
    const QString id = idAtual();
    // ADMIN is checked again here, apart from the menu's visibility.
    if (id.isEmpty() || !ehAdmin())
        return;
    imprimeTicket(true, id);
}

// ---- Deletion

TFdeletaticket::TFdeletaticket(QWidget* parent) : ListaTicketsHoje(u"Apagar - F3"_s, parent) {
    setObjectName(u"Fdeletaticket"_s);
    setWindowTitle(u"Deletar Analise"_s);
    BitBtn3 = botaoSair(u"BitBtn3"_s, u"&Sair - F4"_s);
    colunas(ColunasAnalise({u"DATA"_s, u"CLIENTE"_s, u"GARIMPO"_s, u"PRECOMIL"_s, u"TEOR"_s, u"PESOREAL"_s,
                            u"PRECOFINO"_s, u"TOTALPAGO"_s, u"TOTALINFORMADO"_s, u"USUARIO"_s},
                           {{u"PRECOMIL"_s, OuroMil}, {u"PRECOFINO"_s, u"Grama"_s}}, ColunasHoje));
}

void TFdeletaticket::buscatickets() {
    FiltroAnalises f = filtroPeriodo(EstadoAnalise::NaoConsulta);
    // Both bounds always apply: an empty date lists nothing.
    if (!f.inicio.isValid() || !f.fim.isValid()) {
        qrtickets.limpa();
        return;
    }
    busca(f);
}

// Does nothing when there is no current row, so the button is never disabled for nothing.
void TFdeletaticket::breimpresssaoClick() {
    if (idAtual().isEmpty())
        return;
    // Disabled while the confirmation dialog and the deletion run, so a second click cannot start
    // another deletion meanwhile.
    breimpresssao->setEnabled(false);
    // Enabled again on every path, errors included.
    struct Reabilita {
        QPushButton* b;
        ~Reabilita() { b->setEnabled(true); }
    } reabilita{breimpresssao};
    // Answering no returns here; the Reabilita destructor still enables the button again.
    if (!Confirma(textosanalise::ConfirmaApagar, textosanalise::Confirmacao))
        return;
    ApagaTicket();
}

// Answers false in three cases: when there is no current row, when apaga reports that the assay
// was already gone (shown as JaApagada), and after a shown error. Id and company are read before
// any work, from the row current at the call.
bool TFdeletaticket::ApagaTicket() {
    const QString id = idAtual();
    const QString empresa = empresaAtual();
    if (id.isEmpty())
        return false;
    bool apagou = false;
    try {
        ApagadorAnalise a(DM(), sessao());
        apagou = a.apaga(empresa, id);
        if (!apagou)
            MsgAtencao(textosanalise::JaApagada, u"Atenção"_s);
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        // Errors other than a lost connection are shown, and the list is still searched again
        // below.
        MsgAtencao(textoErro(e), textosanalise::ErroExcluindo);
    }
    // The list as it now stands (also when another workstation deleted it first).
    const int linha = DBGrid1->linhaAtual();
    ConsultaProtegida([this] { buscatickets(); });
    if (!qrtickets.vazio()) {
        DBGrid1->defineLinhaAtual(qMin(linha, qrtickets.count() - 1));
        DBGrid1->setFocus();
    }
    return apagou;
}

// ---- Deleted assays

TFanalizedeletado::TFanalizedeletado(QWidget* parent) : TelaRelatorioAnalises(parent) {
    setObjectName(u"Fanalizedeletado"_s);
    setWindowTitle(u"Analises Apagadas"_s);
    cbusuario = lista(u"cbusuario"_s, u"&Usuário Apagou"_s, 140);
    criaWhatsApp();
    linhaFiltros()->addStretch(1);
    BitBtn2 = botao(u"BitBtn2"_s, u"Pesquisar - F2"_s);
    criaBotoesRelatorio();
    BitBtn3 = botaoSair(u"BitBtn3"_s, u"&Sair - F4"_s);
    // The archive shows its weights as its other figures.
    colunas(ColunasAnalise({u"DATA"_s, u"PESOREAL"_s, u"PRECOGRAMA"_s, u"TOTALPAGO"_s, u"PRECOMIL"_s, u"TEOR"_s,
                            u"PESOFINO"_s, u"TOTALINFORMADO"_s, u"CLIENTE"_s, u"GARIMPO"_s, u"USUARIO"_s},
                           {}, {{u"PESOREAL"_s, u"P. Real"_s, 70, u",#0.00"_s}}));

    // A panel of label pairs, each a caption and a selectable value, below the grid; mostraDelecao
    // fills the values.
    auto* painel = new QGroupBox(u"Informações Deleção:"_s, this);
    painel->setObjectName(u"pnDelecao"_s);
    auto* form = new QHBoxLayout(painel);
    const auto campo = [&](const char* nome, const QString& rotulo) {
        form->addWidget(new QLabel(rotulo, painel));
        auto* l = new QLabel(painel);
        l->setObjectName(QString::fromLatin1(nome));
        l->setMinimumWidth(90);
        l->setTextInteractionFlags(Qt::TextSelectableByMouse);
        form->addWidget(l);
        return l;
    };
    lUsuarioApagou = campo("lUsuarioApagou", u"Usuário:"_s);
    lDataApagou = campo("lDataApagou", u"Data:"_s);
    lHorarioApagou = campo("lHorarioApagou", u"Horário:"_s);
    lHorarioLancamento = campo("lHorarioLancamento", u"Horário Lançamento:"_s);
    form->addStretch(1);
    raiz()->addWidget(painel);

    connect(BitBtn2, &QPushButton::clicked, this, ProtegeConsulta([this] { buscatickets(); }));
    // Moving to another row refreshes the deletion panel.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraDelecao(); });
}

void TFanalizedeletado::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (e->spontaneous())
        return;
    // The user list is rebuilt on each show made by the program. "Nenhum" carries empty data and
    // comes first; each user carries its trimmed code as data. The transaction is started when it
    // is not yet active.
    Protegido([this] {
        cbusuario->clear();
        cbusuario->addItem(u"Nenhum"_s, QString());
        db::Transaction& t = DM().trans();
        if (!t.isActive())
            t.start();
        db::Query q(
            t, u"select codusuario, usuario from usuario where codempresa = :codempresa order by usuario"_s);
        q.bind(u"codempresa"_s, sessao().CodEmpresa);
        q.execute();
        while (q.next())
            cbusuario->addItem(q.asString(u"USUARIO"_s).trimmed(), q.asString(u"CODUSUARIO"_s).trimmed());
    });
    datasDeHoje();
    ConsultaProtegida([this] { buscatickets(); });
    edtInicial->setFocus();
}

void TFanalizedeletado::buscatickets() {
    FiltroAnalises f = filtroPeriodo(EstadoAnalise::NaoConsulta);
    f.apagadas = true;
    // An empty code, from "Nenhum", is passed as is in the filter.
    f.codUsuarioApagou = cbusuario->currentData().toString();
    busca(f);
    // Refreshes the panel for whatever row the new result leaves current.
    mostraDelecao();
}

// Each label shows the current row's field. With no current row (index below 0), all four labels
// are cleared. Dates go through ptbr::formataData, times as hh:mm:ss (a QTime of 14:05:09 gives
// "14:05:09"), and any other value as trimmed text.
void TFanalizedeletado::mostraDelecao() {
    const int l = DBGrid1->linhaAtual();
    const auto texto = [&](const char* campo) {
        if (l < 0)
            return QString();
        const db::Value& v = qrtickets.valor(l, QString::fromLatin1(campo));
        if (const auto* d = std::get_if<QDate>(&v))
            return ptbr::formataData(*d);
        if (const auto* h = std::get_if<QTime>(&v))
            return h->toString(u"hh:mm:ss"_s);
        return db::textoDe(v).trimmed();
    };
    lUsuarioApagou->setText(texto("USUARIOAPAGOU"));
    lDataApagou->setText(texto("DATAAPAGOU"));
    lHorarioApagou->setText(texto("HORARIOAPAGOU"));
    lHorarioLancamento->setText(texto("HORARIO"));
}

void TFanalizedeletado::relatorio(bool editar) {
    // The report gets the listed rows, the typed period and the user name as shown in the list,
    // which may be "Nenhum".
    ImprimeAnalisesApagadas(qrtickets, edtInicial->data(), edtFinal->data(), cbusuario->currentText(),
                            opcoesRelatorio(editar));
}

void RegistraTelasAnalisesGravadas() {
    // Each screen is tied to its own action name.
    RegistraPagina<TFreimprimeanalizeouro>(u"actR004"_s);
    RegistraPagina<TFdeletaticket>(u"actR005"_s);
    RegistraPagina<TFanalizedeletado>(u"actR008"_s);
}
