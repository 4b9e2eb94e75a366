/*
 * Builds the "Lançamentos por Data" report page and prints it. The form collects a client code, a
 * date range, a date type, a user and a posting type; Imprimir or Editar turns them into a
 * FiltroLancamentosData, loads qrlancamentos through LancamentosPorData::Busca inside a
 * transaction and passes the rows with the formatted choices to ImprimeLancamentosData. The client
 * code is looked up when the field loses focus after being entered or edited, or on Enter, driven
 * by the buscaCliente_ flag. ImprimeLancamentosData prints rellancdata.lrf, to a PDF when one is
 * chosen, and may hand that PDF to the WhatsApp sender.
 */
#include "accounts/urelcontalancdata.h"

#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/report/reportengine.h"
#include "core/report/reportmemdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/paginakit.h"
#include "core/ui/teclasformulario.h"
#include "core/ui/urelatorio.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/paginaprincipal.h"
#include "shell/uprincipal.h"
#include "whatsapp/enviorelatoriowhatsapp.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

bool ImprimeLancamentosData(const MemDataSet& linhas, const OpcoesLancamentosData& o,
                            const std::function<void(const QString& pdf)>& enviaWhatsApp,
                            const QString& arquivoPdf) {
    // An empty result stops with a warning, except in edit mode, where the layout can be opened
    // without rows.
    if (linhas.count() == 0 && !o.editar) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir relatório"), QStringLiteral("Atenção"));
        return false;
    }
    // RelatorioPagina::pdf decides from the WhatsApp, edit and file choices whether a PDF path is
    // used.
    const QString pdf =
        RelatorioPagina::pdf(QStringLiteral("REL_LANC_DATA_DIFERENTE"), o.whatsApp, o.editar, arquivoPdf);
    RelatorioPagina rel;
    rel.dados(QStringLiteral("qrlancamentos"), linhas)
        .variaveis({{QStringLiteral("NomeRel"), QStringLiteral(" Relação de Lancamento por Data")},
                    {QStringLiteral("DataIniLanc"), o.dataIni},
                    {QStringLiteral("DataFinlanc"), o.dataFin},
                    {QStringLiteral("UsuarioLanc"), o.usuario},
                    {QStringLiteral("TipoDataLanc"), o.tipoData},
                    {QStringLiteral("TipoLanc"), o.tipoLanc}});
    // Any PDF path switches the print to output into that file only.
    const bool somentePdf = !pdf.isEmpty();
    const bool rodou = rel.imprime(QStringLiteral("rellancdata.lrf"), o.editar, pdf, somentePdf);
    // WhatsApp gets the PDF only after a print that ran, not in edit mode, not when a test file
    // was given, and only when a sender is set.
    if (rodou && o.whatsApp && !o.editar && arquivoPdf.isEmpty() && enviaWhatsApp)
        enviaWhatsApp(pdf);
    return rodou;
}

void RegistraTelaLancamentosData() {
    RegistraPagina<Tfrelcontalancdata>(QStringLiteral("actK006"));
}

Tfrelcontalancdata::Tfrelcontalancdata(QWidget* parent) : PaginaAbrivel(parent) {
    setObjectName(QStringLiteral("frelcontalancdata"));
    setWindowTitle(QStringLiteral("Lançamentos por Data"));
    // Sends from this page by default; the member is public, so it can be replaced before
    // printing.
    enviaWhatsApp = [this](const QString& pdf) { EnviaRelatorioWhatsApp(pdf, QString(), this); };

    auto* raiz = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    raiz->addLayout(form);
    ecod = new QLineEdit(this);
    ecod->setObjectName(QStringLiteral("ecod"));
    ecod->setMaximumWidth(90);
    MarcaSemColuna(ecod); // a code to look up, saved nowhere
    edNome = new QLineEdit(this);
    edNome->setObjectName(QStringLiteral("edNome"));
    MostraInicio(edNome)->setReadOnly(true);
    // The name is filled only by the client lookup, so it is read-only and skipped by focus.
    edNome->setFocusPolicy(Qt::NoFocus);
    auto* linhaCliente = new QHBoxLayout;
    linhaCliente->addWidget(ecod);
    linhaCliente->addWidget(edNome, 1);
    auto* lCliente = new QLabel(QStringLiteral("Cliente"), this);
    lCliente->setBuddy(ecod);
    form->addRow(lCliente, linhaCliente);
    dtinicio = new EditData(this);
    dtinicio->setObjectName(QStringLiteral("dtinicio"));
    dtfinal = new EditData(this);
    dtfinal->setObjectName(QStringLiteral("dtfinal"));
    form->addRow(QStringLiteral("Data inicial:"), dtinicio);
    form->addRow(QStringLiteral("Data final"), dtfinal);
    combo_tipo_data = new QComboBox(this);
    combo_tipo_data->setObjectName(QStringLiteral("combo_tipo_data"));
    combo_tipo_data->addItems(LancamentosPorData::TiposData());
    combo_tipo_data->setCurrentIndex(0);
    form->addRow(QStringLiteral("Tipo data:"), combo_tipo_data);
    cbusuario = new QComboBox(this);
    cbusuario->setObjectName(QStringLiteral("cbusuario"));
    form->addRow(QStringLiteral("Usuários:"), cbusuario);
    cbtipolancamento = new QComboBox(this);
    cbtipolancamento->setObjectName(QStringLiteral("cbtipolancamento"));
    // Each entry shows its first value and keeps the second as item data, which filtro sends as
    // tipo3.
    for (const auto& t : LancamentosPorData::TiposLancamento())
        cbtipolancamento->addItem(t.first, t.second);
    form->addRow(QStringLiteral("Tipo Lançamento"), cbtipolancamento);
    chkWhatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), this);
    chkWhatsApp->setObjectName(QStringLiteral("chkWhatsApp"));
    form->addRow(QString(), chkWhatsApp);

    auto* botoes = new QHBoxLayout;
    raiz->addLayout(botoes);
    BREIMPRIMIR = BotaoPagina(QStringLiteral("BREIMPRIMIR"), QStringLiteral("&Imprimir"), this);
    beditar = BotaoPagina(QStringLiteral("beditar"), QStringLiteral("Editar"), this);
    // Shown only to the ADMIN user; BREIMPRIMIRClick checks the user again before editing.
    beditar->setVisible(sessao().NomeUsuario == u"ADMIN");
    BSAIR = BotaoPagina(QStringLiteral("BSAIR"), QStringLiteral("&Sair"), this);
    botoes->addStretch(1);
    botoes->addWidget(BREIMPRIMIR);
    botoes->addWidget(beditar);
    botoes->addWidget(BSAIR);

    if (DM().Con.isOpen()) {
        db::Transaction& t = DM().trans();
        cbusuario->addItems(LancamentosPorData::Usuarios(t, sessao().CodEmpresa));
    } else {
        cbusuario->addItem(QStringLiteral("Todos"));
    }
    cbusuario->setCurrentIndex(0);

    connect(BREIMPRIMIR, &QPushButton::clicked, this, Protege([this] { BREIMPRIMIRClick(false); }));
    // Both buttons share one handler; the flag chooses edit mode.
    connect(beditar, &QPushButton::clicked, this, Protege([this] { BREIMPRIMIRClick(true); }));
    connect(BSAIR, &QPushButton::clicked, this, &QDialog::reject);
    // Typing in the code marks it for a lookup when the field loses focus.
    connect(ecod, &QLineEdit::textEdited, this, [this] { buscaCliente_ = true; });

    // Esc moves back one field; on the start date, where the window opens, it closes.
    new TeclasFormulario(this, dtinicio);
    ecod->installEventFilter(this);
}

// Each show resets both dates to the session's typing date and starts on the start date.
void Tfrelcontalancdata::FormShow() {
    dtinicio->defineData(sessao().DataDigitacao);
    dtfinal->defineData(sessao().DataDigitacao);
    dtinicio->setFocus();
}

// Focus-in arms the lookup, so leaving the field looks the client up; the flag is cleared before
// each lookup so focus moves made during it don't start another. Esc disarms it and jumps to the
// posting type without a lookup; Enter looks up at once. Both keys are consumed.
bool Tfrelcontalancdata::eventFilter(QObject* o, QEvent* e) {
    if (o == ecod) {
        if (e->type() == QEvent::FocusIn) {
            buscaCliente_ = true;
        } else if (e->type() == QEvent::FocusOut && buscaCliente_) {
            buscaCliente_ = false;
            ConsultaProtegida([this] { LocalizaCliente(); });
        } else if (e->type() == QEvent::KeyPress) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            if (k == Qt::Key_Escape) {
                buscaCliente_ = false;
                cbtipolancamento->setFocus();
                return true;
            }
            if (k == Qt::Key_Return || k == Qt::Key_Enter) {
                buscaCliente_ = false;
                ConsultaProtegida([this] { LocalizaCliente(); });
                return true;
            }
        }
    }
    return QDialog::eventFilter(o, e);
}

void Tfrelcontalancdata::LocalizaCliente() {
    const QString codigo = ecod->text().trimmed();
    // A code that is found fills the name and moves on. A code that is not found warns, clears the
    // name and falls through to the search window, as an empty code does.
    if (!codigo.isEmpty()) {
        TRetPessoa p;
        BuscaPessoa(DM(), codigo, QStringLiteral("C"), p);
        if (!p.CodPessoa.isEmpty()) {
            edNome->setText(p.Nome);
            dtinicio->setFocus();
            return;
        }
        MsgAtencao(QStringLiteral("Cliente não localizado !"), QStringLiteral("Atenção"));
        edNome->clear();
    }
    // Picking a client in the search window copies its code and name; cancelling clears both
    // fields.
    if (PesquisaPessoa(QStringLiteral("C"))) {
        ecod->setText(sessao().PesqCodPessoa);
        edNome->setText(sessao().PesqNome);
    } else {
        ecod->clear();
        edNome->clear();
    }
    // Cleared just before focus leaves ecod, so the move to the start date does not start another
    // lookup.
    buscaCliente_ = false;
    dtinicio->setFocus();
}

FiltroLancamentosData Tfrelcontalancdata::filtro() const {
    FiltroLancamentosData f;
    f.codEmpresa = sessao().CodEmpresa;
    f.cliente = ecod->text().trimmed();
    f.inicio = dtinicio->data();
    f.fim = dtfinal->data();
    // The index is clamped to 0 through 3, so an empty combo's index of -1 maps to the first type.
    f.tipoData = TipoDataLanc(qBound(0, combo_tipo_data->currentIndex(), 3));
    // Index 0 leaves usuario empty; any later entry filters by its text.
    if (cbusuario->currentIndex() > 0)
        f.usuario = cbusuario->currentText();
    f.tipo3 = cbtipolancamento->currentData().toString();
    return f;
}

void Tfrelcontalancdata::BREIMPRIMIRClick(bool editar) {
    // Invalid dates stop here, before any query runs.
    if (!DatasValidas(this))
        return;
    const FiltroLancamentosData f = filtro();
    // The rows are reloaded on every click, so the report always reflects the current filter.
    DM().NaTransacao([&](db::Transaction& t) { LancamentosPorData::Busca(t, qrlancamentos, f); });
    OpcoesLancamentosData o;
    o.dataIni = ptbr::formataData(f.inicio);
    o.dataFin = ptbr::formataData(f.fim);
    // The report shows the combos' visible texts, while the query used the index and item data.
    o.usuario = cbusuario->currentText();
    o.tipoData = combo_tipo_data->currentText();
    o.tipoLanc = cbtipolancamento->currentText();
    // Edit mode needs both the Editar button and the ADMIN user.
    o.editar = editar && sessao().NomeUsuario == u"ADMIN";
    o.whatsApp = chkWhatsApp->isChecked();
    // No test file is passed, so with WhatsApp checked the printed PDF goes to enviaWhatsApp.
    ImprimeLancamentosData(qrlancamentos, o, enviaWhatsApp);
}
