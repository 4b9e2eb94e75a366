/*
 * Shows a client's statistics for a period and a monthly rate. EstatisticaCliente reads the
 * client's postings into tmp_cc_cliente and computes the per-day rows in `totais` plus the footer
 * figures. buscaconta runs the search with two progress panels and records the request it
 * answered. confereFiguras clears every result once the client, dates or rate differ from that
 * request, so stale figures are not printed. Extrato fills the footer and header datasets and
 * prints the analytic or synthetic layout; the dates and rate persist in the user's ini section.
 */
#include "accounts/ufestatiscacliente.h"

#include "core/buscapessoa.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/relatorios.h"
#include "core/report/reportengine.h"
#include "core/report/reportmemdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/imagensgrade.h"
#include "core/ui/paginakit.h"
#include "core/ui/urelatorio.h"
#include "shell/paginaprincipal.h"
#include "shell/trataexcecao.h"
#include "shell/upesqcli.h"
#include "shell/uprincipal.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// The ini section that keeps the two dates and the monthly rate between sessions.
const QString Secao = QStringLiteral("Estatistica1");

} // namespace

// The four datasets reach the layout by these names. A PDF path forces a run that writes only the
// PDF, and `editar` is ignored in that case.
bool ImprimeEstatisticaCliente(const MemDataSet& tmp_cc_cliente, const MemDataSet& totais, const MemDataSet& rodape,
                               const MemDataSet& temp_rel, bool sintetico, bool editar, const QString& arquivoPdf) {
    RelatorioPagina rel;
    rel.dados(QStringLiteral("tmp_cc_cliente"), tmp_cc_cliente)
        .dados(QStringLiteral("totais"), totais)
        .dados(QStringLiteral("rodape"), rodape)
        .dados(QStringLiteral("TEMP_REL"), temp_rel)
        .variaveis({{QStringLiteral("NomeRel"), QStringLiteral("Estatistica de cliente")}});
    // The synthetic model prints estatisticacliente2.lrf and the analytic model
    // estatisticacliente1.lrf.
    const QString layout = sintetico ? QStringLiteral("estatisticacliente2.lrf") : QStringLiteral("estatisticacliente1.lrf");
    if (!arquivoPdf.isEmpty())
        return rel.imprime(layout, false, arquivoPdf, true);
    return rel.imprime(layout, editar);
}

void RegistraTelaEstatisticaCliente() {
    RegistraPagina<TFESTATISCACLIENTE>(QStringLiteral("actP009"));
}

TFESTATISCACLIENTE::TFESTATISCACLIENTE(QWidget* parent) : PaginaFechavel(parent) {
    IniciaPagina(this, QStringLiteral("FESTATISCACLIENTE"), QStringLiteral("Estatistica de cliente"));
    // The three datasets get their columns before the grids are bound to them.
    EstatisticaCliente::EstruturaLancamentos(tmp_cc_cliente);
    EstatisticaCliente::EstruturaTotais(totais);
    EstatisticaCliente::EstruturaRodape(rodape);

    KitPagina kit(this);
    QVBoxLayout* raiz = kit.raiz();
    const KitPagina::Conta conta = kit.conta(QStringLiteral("Cliente"), QStringLiteral("ecod"), QStringLiteral("Edit1"));
    ecod = conta.codigo;
    Edit1 = conta.nome;
    // The name box is display only; it is filled by the lookup or by the picker.
    Edit1->setEnabled(false);
    Edit1->setMinimumWidth(200);
    dtinicio = kit.data(QStringLiteral("dtinicio"), QStringLiteral("Data inicial:"));
    dtfinal = kit.data(QStringLiteral("dtfinal"), QStringLiteral("Data final"));
    diasperiodo = TotalPagina(QStringLiteral("diasperiodo"), this, QStringLiteral("Dias 99999"));
    kit.campo(QStringLiteral("Dias corridos:"), diasperiodo);
    taxamenssal = new EditValor(2, 4, this);
    taxamenssal->setObjectName(QStringLiteral("taxamenssal"));
    taxamenssal->setMaximumWidth(90);
    kit.campo(QStringLiteral("Taxa menssal:"), taxamenssal);
    kit.opcoes(QStringLiteral("rdmodelo"), QStringLiteral("Modelo relatorio:"),
               {{&rdAnalitico, QStringLiteral("Analitico")}, {&rdSintetico, QStringLiteral("Sintetico")}});
    kit.botoes({{&bPesquisar, QStringLiteral("bPesquisar"), QStringLiteral("Pesquisar")},
                {&bExtrato, QStringLiteral("bExtrato"), QStringLiteral("Extrato")}});
    beditar = kit.botaoEditar(QStringLiteral("beditar"));
    kit.fechaFiltros();

    auto* divisor = new QSplitter(Qt::Vertical, this);
    raiz->addWidget(divisor, 1);
    DBGrid1 = new TGradeDados(divisor);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    const QStringList lancamentos{"TIPO1", "DATA", "CODIGO", "NOME", "HISTORICO", "TIPO2", "VALOR", "FINO",
                                  "SUBTOTAL", "SUBTOTALF", "TEOR", "BRUTO", "MIL", "USUARIO"};
    DBGrid1->defineDados(&tmp_cc_cliente,
                         ColunasLancamento(lancamentos, {{"BRUTO", "BRUTO"}},
                                           {{"NOME", "Cliente", 180}, {"HISTORICO", "Histórico", 220}}));
    DBGrid2 = new TGradeDados(divisor);
    DBGrid2->setObjectName(QStringLiteral("DBGrid2"));
    const QStringList dias{"DC", "DIA", "DATA", "REAL", "FINO", "SUBREAL", "SUBFINO"};
    DBGrid2->defineDados(&totais, ColunasLancamento(dias, {},
                                                    {ColunaGrade::icone("DC", ImagensGrade::tipo1()),
                                                     {"DIA", "Dia", 50},
                                                     {"REAL", "Real", 100, "#,##0.00"},
                                                     {"FINO", "Fino", 90, "#,##0.00"},
                                                     {"SUBREAL", "Sub-Total Real", 110, "#,##0.00"},
                                                     {"SUBFINO", "Sub-Total Fino", 110, "#,##0.00"}}));
    // The running balances follow the days' order: the titles do not re-sort the rows.
    DBGrid1->ignoraOrdenacao(lancamentos);
    DBGrid2->ignoraOrdenacao(dias);

    const KitPagina::TotaisRealFino totais = kit.totaisRealFino(
        {QStringLiteral("Saldo anterior:"), QStringLiteral("Acumulado negativo:"), QStringLiteral("Média negativa:"),
         QStringLiteral("Total Juros:")},
        {QStringLiteral("esaldoantreal"), QStringLiteral("subtotalantr"), QStringLiteral("medianegativar"),
         QStringLiteral("jurosr")},
        {QStringLiteral("esaldoantfino"), QStringLiteral("subtotalantf"), QStringLiteral("medianegativaf"),
         QStringLiteral("jurosf")});
    QGridLayout* rodapeTela = totais.layout;
    totais.atribui({&esaldoantreal, &subtotalantr, &medianegativar, &jurosr},
                   {&esaldoantfino, &subtotalantf, &medianegativaf, &jurosf});
    // Column 5 of the footer grid holds the debtor-days caption and value. Column 6 takes the
    // spare width.
    rodapeTela->addWidget(new QLabel(QStringLiteral("Dias calc:"), this), 0, 5);
    diasdevedor = kit.total(QStringLiteral("diasdevedor"), QStringLiteral("99999"));
    rodapeTela->addWidget(diasdevedor, 1, 5);
    // Each panel pairs a caption with a progress bar. It starts hidden and is shown only while
    // buscaconta runs.
    const auto painel = [&](const char* p, const char* b, const char* l, QWidget*& pn, QProgressBar*& pb, QLabel*& lb) {
        pn = new QWidget(this);
        pn->setObjectName(QString::fromLatin1(p));
        auto* h = new QHBoxLayout(pn);
        h->setContentsMargins(0, 0, 0, 0);
        lb = new QLabel(pn);
        lb->setObjectName(QString::fromLatin1(l));
        pb = new QProgressBar(pn);
        pb->setObjectName(QString::fromLatin1(b));
        h->addWidget(lb);
        h->addWidget(pb, 1);
        pn->hide();
        raiz->addWidget(pn);
    };
    painel("pn1", "pb1", "lpb1", pn1, pb1, lpb1);
    painel("pn2", "pb2", "lpb2", pn2, pb2, lpb2);
    rodapeTela->setColumnStretch(6, 1);

    // The saved dates and rate come back before the first day count and the initial empty display.
    RestauraDatas(Secao, {dtinicio, dtfinal});
    taxamenssal->defineValor(LeIniReal(Secao, sessao().ArquivoIniUsuario, QStringLiteral("taxamenssal")));
    calculaDiasPeriodo();
    mostraResultado();

    // Pesquisar runs under ProtegeConsulta and both print buttons run under Protege. beditar asks
    // for design mode.
    connect(bPesquisar, &QPushButton::clicked, this, ProtegeConsulta([this] { buscaconta(); }));
    connect(bExtrato, &QPushButton::clicked, this, Protege([this] { Extrato(false); }));
    connect(beditar, &QPushButton::clicked, this, Protege([this] { Extrato(true); }));
    TeclasPadrao(this, {ecod, dtinicio, dtfinal, taxamenssal, rdAnalitico, rdSintetico, bPesquisar, bExtrato, beditar});
    FiltraTeclas(this, {ecod, dtinicio, dtfinal, taxamenssal, rdAnalitico, rdSintetico, bPesquisar, bExtrato, beditar});
    // Both options stand in the chain: the walk enters the group on the chosen one, whichever it is.
    OrdemTab({ecod, dtinicio, dtfinal, taxamenssal, rdAnalitico, rdSintetico, bPesquisar, bExtrato, beditar});
    // Any edit to the client, dates or rate checks whether the figures still answer the screen.
    // The casts let the date and value boxes join this QLineEdit list.
    for (QLineEdit* campo : {ecod, static_cast<QLineEdit*>(dtinicio), static_cast<QLineEdit*>(dtfinal),
                             static_cast<QLineEdit*>(taxamenssal)})
        connect(campo, &QLineEdit::textChanged, this, [this] { confereFiguras(); });
    kit.focoInicial(ecod);
}

TFESTATISCACLIENTE::~TFESTATISCACLIENTE() {
    fechaPagina();
}

void TFESTATISCACLIENTE::FormClose() {
    // Saves the dates and rate into the same section the constructor reads them from.
    GravaDatas(Secao, {dtinicio, dtfinal});
    GravaIniReal(Secao, sessao().ArquivoIniUsuario, QStringLiteral("taxamenssal"), taxamenssal->valor());
}

void TFESTATISCACLIENTE::calculaDiasPeriodo() {
    const QDate a = dtinicio->data(), b = dtfinal->data();
    // Both ends are counted, so the 1st to the 10th of a month gives "Dias 10". Invalid or
    // reversed dates clear the box.
    if (a.isValid() && b.isValid() && b >= a)
        diasperiodo->setText(QStringLiteral("Dias ") + QString::number(a.daysTo(b) + 1));
    else
        diasperiodo->clear();
}

void TFESTATISCACLIENTE::mostraResultado() {
    const ResultadoEstatistica& r = resultado_;
    MostraValores({esaldoantreal, subtotalantr, medianegativar, jurosr},
                  {r.saldoAnteriorReal, r.acumuladoReal, r.mediaReal, r.jurosReal}, MascaraTotalReal);
    MostraValores({esaldoantfino, subtotalantf, medianegativaf, jurosf},
                  {r.saldoAnteriorFino, r.acumuladoFino, r.mediaFino, r.jurosFino}, MascaraTotalFino);
    // After a reset, resultado_ is default-constructed, so the display shows those default values.
    diasdevedor->setText(QStringLiteral("Dias ") + QString::number(resultado_.diasDevedor));
}

// A snapshot of the inputs a result answers. An unreadable rate leaves p.taxa unset, so it is
// recorded as absent.
TFESTATISCACLIENTE::Pedido TFESTATISCACLIENTE::pedidoNaTela() const {
    Pedido p;
    p.cliente = ecod->text().trimmed();
    p.inicio = dtinicio->data();
    p.fim = dtfinal->data();
    if (!taxamenssal->ilegivel())
        p.taxa = taxamenssal->valorOpcional();
    return p;
}

void TFESTATISCACLIENTE::confereFiguras() {
    // Before any search there is nothing to clear, and an unchanged request keeps the figures.
    // Otherwise the datasets and footer reset, which also blocks Extrato until the next search.
    if (!calculou_ || pedidoNaTela() == pedido_)
        return;
    calculou_ = false;
    tmp_cc_cliente.limpa();
    totais.limpa();
    resultado_ = {};
    mostraResultado();
}

void TFESTATISCACLIENTE::LocalizaCliente() {
    // The lookup consumes the focus-entry mark, so a later focus-out does not repeat it.
    clienteEntrou_ = false;
    const QString codigo = ecod->text().trimmed();
    if (codigo.isEmpty()) {
        Edit1->clear();
        return;
    }
    TRetPessoa p;
    BuscaPessoa(DM(), codigo, QStringLiteral("C"), p);
    // An empty CodPessoa means not found: warn, clear both boxes and return focus to the code.
    if (p.CodPessoa.isEmpty()) {
        MsgAtencao(QStringLiteral("Cliente não localizado !"), QStringLiteral("Atenção"));
        ecod->clear();
        Edit1->clear();
        ecod->setFocus();
        return;
    }
    Edit1->setText(p.Nome);
}

void TFESTATISCACLIENTE::buscaconta() {
    if (!DatasValidas(this))
        return;
    const QDate inicio = dtinicio->data(), fim = dtfinal->data();
    if (!inicio.isValid() || !fim.isValid() || fim < inicio) {
        // Invalid or reversed dates warn through DiferencaDatas. An invalid end date is passed as
        // 1 January of year 1, so the message can still be built.
        MsgAtencao(DiferencaDatas(fim.isValid() ? fim : QDate(1, 1, 1), inicio), QStringLiteral("Atenção"));
        dtfinal->setFocus();
        return;
    }
    calculaDiasPeriodo();
    FiltroEstatistica f;
    f.codEmpresa = sessao().CodEmpresa;
    f.cliente = ecod->text().trimmed();
    f.inicio = inicio;
    f.fim = fim;
    const Decimal taxa = taxamenssal->valor();
    // The buttons are off while the search runs, which sends the focus elsewhere: it comes back
    // where it was, and from "Pesquisar" to "Extrato", so the next Enter prints what was found.
    struct Restaura {
        TFESTATISCACLIENTE* t;
        QPointer<QWidget> foco;
        ~Restaura() {
            t->pn1->hide();
            t->pn2->hide();
            t->bPesquisar->setEnabled(true);
            t->bExtrato->setEnabled(true);
            // QPointer becomes null if the widget is deleted during the search, and a widget that
            // is no longer visible is skipped.
            if (foco && foco->isVisible())
                foco->setFocus(Qt::OtherFocusReason);
        }
    } restaura{this, focusWidget()};
    bPesquisar->setEnabled(false);
    bExtrato->setEnabled(false);
    pn1->show();
    pn2->show();
    // Texts starting "Calculando dia" drive pb1 and reset lpb2's caption; any other text only
    // updates lpb2. Events are processed every 32 steps and at the last one, excluding user input,
    // so keys and clicks cannot re-enter the page mid-search.
    const auto progresso = [this](const QString& texto, int passo, int total) {
        if (texto.startsWith(u"Calculando dia")) {
            lpb1->setText(texto);
            lpb2->setText(QStringLiteral("Lendo lancamentos"));
            pb1->setMaximum(total);
            pb1->setValue(passo);
        } else {
            lpb2->setText(texto);
        }
        if (passo % 32 == 0 || passo == total)
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    ResultadoEstatistica r;
    // The postings are read inside a DM transaction. The day calculation then works on the
    // in-memory rows outside it.
    DM().NaTransacao(
        [&](db::Transaction& t) { EstatisticaCliente::BuscaLancamentos(t, f, tmp_cc_cliente, r, progresso); });
    EstatisticaCliente::CalculaDias(tmp_cc_cliente, inicio, fim, taxa, totais, r, progresso);
    // The result, the request snapshot and calculou_ are set only after both steps finish. An
    // exception skips them, while Restaura still hides the panels and re-enables the buttons.
    resultado_ = r;
    pedido_ = pedidoNaTela();
    calculou_ = true;
    mostraResultado();
    // The focus move to Extrato happens in Restaura's destructor, which runs after this line.
    if (restaura.foco == bPesquisar)
        restaura.foco = bExtrato;
}

void TFESTATISCACLIENTE::Extrato(bool editar) {
    if (!DatasValidas(this))
        return;
    const QString cliente = ecod->text().trimmed();
    if (cliente.isEmpty()) {
        MsgAtencao(QStringLiteral("Para emitir extrato e obrigatório escolher um cliente"), QStringLiteral("Atenção"));
        ecod->setFocus();
        return;
    }
    // A completed search is required, because `totais` is empty before one and after
    // confereFiguras resets.
    if (totais.count() == 0) {
        MsgAtencao(QStringLiteral("Não existem dados filtrados para emitir extrato"), QStringLiteral("Atenção"));
        return;
    }
    const Decimal taxa = taxamenssal->valor();
    // The footer takes the rate as it reads now, together with the stored result.
    EstatisticaCliente::PreencheRodape(rodape, resultado_, taxa);
    db::Transaction& t = DM().trans();
    EstatisticaCliente::PreencheCabecalho(t, TEMP_REL, sessao().CodEmpresa, cliente, Edit1->text(), dtinicio->data(),
                                          dtfinal->data(), sessao().NomeUsuario, rdSintetico->isChecked());
    // Design mode is given only to the ADMIN user, whichever button was pressed.
    ImprimeEstatisticaCliente(tmp_cc_cliente, totais, rodape, TEMP_REL, rdSintetico->isChecked(),
                              editar && sessao().NomeUsuario == u"ADMIN");
}

bool TFESTATISCACLIENTE::eventFilter(QObject* o, QEvent* e) {
    // clienteEntrou_ marks that the code box received focus, so leaving it with a code looks the
    // client up once. Enter and Escape clear the mark to avoid a second lookup.
    if (o == ecod && e->type() == QEvent::FocusIn)
        clienteEntrou_ = true;
    if (o == ecod && e->type() == QEvent::FocusOut && clienteEntrou_ && !ecod->text().trimmed().isEmpty())
        ConsultaProtegida([this] { LocalizaCliente(); });
    // Leaving the end date refreshes the day count.
    if (o == dtfinal && e->type() == QEvent::FocusOut)
        calculaDiasPeriodo();
    if (e->type() != QEvent::KeyPress)
        return QWidget::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    if ((k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) && o == ecod) {
        clienteEntrou_ = false;
        // An empty box opens the picker; a code is looked up and searched at once.
        if (ecod->text().trimmed().isEmpty()) {
            // The picker's choice arrives through the session's PesqCodPessoa and PesqNome.
            if (PesquisaPessoa(QStringLiteral("C"))) {
                ecod->setText(sessao().PesqCodPessoa);
                Edit1->setText(sessao().PesqNome);
            }
        } else {
            ConsultaProtegida([this] { LocalizaCliente(); });
            // A failed lookup clears the code, so the search runs only for a client that was
            // found, after focus moves on.
            if (!ecod->text().trimmed().isEmpty()) {
                focusNextChild();
                ConsultaProtegida([this] { buscaconta(); });
            }
        }
        // Enter on the code box is consumed in both branches.
        return true;
    }
    // Escape closes the page from the code box and steps back to the start date from the end date.
    // From any other widget it passes on.
    if (k->key() == Qt::Key_Escape) {
        if (o == ecod) {
            clienteEntrou_ = false;
            close();
            return true;
        }
        if (o == dtfinal) {
            dtinicio->setFocus();
            return true;
        }
    }
    return QWidget::eventFilter(o, e);
}
