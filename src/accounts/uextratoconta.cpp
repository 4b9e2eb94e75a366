/*
 * Turns an account kind into its statement settings and prints the statement through the report
 * engine. OpcoesExtratoTipo picks the layout, PDF prefix and WhatsApp text for each kind, and the
 * dialog's aplica adds the three output switches. ImprimeExtratoConta then wraps the listed rows
 * in a report dataset, fills the running subtotals and the ORIGEMDESTINO column, and answers the
 * layout's variables by name. AjustaObjetosExtrato runs as the report's begin handler to show,
 * hide or resize objects of the client layouts. CriaOpcoesSaidaExtrato and CriaBotoesExtrato build
 * the dialog's switches and buttons.
 */
#include "accounts/uextratoconta.h"

#include "accounts/pesqcontacasa.h"
#include "core/formato.h"
#include "core/memdataset.h"
#include "core/report/reportengine.h"
#include "core/report/reportmemdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/posicaodialogos.h"
#include "core/ui/urelatorio.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace {

// A Windows-style line break, placed between the two lines of each WhatsApp message.
const QString QuebraLinha = QStringLiteral("\r\n");

// The money and gold groups of the general client layout.
const QStringList GrupoReal{QStringLiteral("Memo18"), QStringLiteral("Memo34"), QStringLiteral("Memo40"),
                            QStringLiteral("Memo46"), QStringLiteral("Memo52")};
// In the general layout these show unless the model is Real, and GrupoReal shows unless it is
// Ouro, so the Geral model shows both groups.
const QStringList GrupoOuro{QStringLiteral("Memo35"), QStringLiteral("Memo42"), QStringLiteral("Memo47"),
                            QStringLiteral("Memo53"), QStringLiteral("Memo29"), QStringLiteral("Memo56"),
                            QStringLiteral("Memo55")};

// The printed rows' running values: credits add, debits subtract, any other kind keeps them.
PoliticaExtrato PoliticaImpressao() {
    PoliticaExtrato p;
    p.contaSoTipo4C = false;
    p.soDebitoSubtrai = true;
    p.subtotalValor = QStringLiteral("SUBTOTALR");
    p.subtotalFino = QStringLiteral("SUBTOTALO");
    return p;
}

} // namespace

// A kind has a statement exactly when NomeRelExtrato gives it a title, so a kind added there is
// accepted here as well.
bool TipoComExtrato(const QString& tipo) {
    return !NomeRelExtrato(tipo).isEmpty();
}

// The comparisons are exact and case-sensitive: "c" or " C" gets no title.
QString NomeRelExtrato(const QString& tipo) {
    if (tipo == u"C")
        return QStringLiteral("Extrato de Cliente");
    if (tipo == u"F")
        return QStringLiteral("Extrato de Funcionário");
    if (tipo == u"D")
        return QStringLiteral("Extrato de Despesa");
    if (tipo == u"B")
        return QStringLiteral("Extrato de Banco");
    return {};
}

// Any value other than Real or Ouro, Geral included, falls back to the general layout
// extratocliente9.lrf.
QString LayoutExtratoCliente(int modelo) {
    if (modelo == OpcoesExtrato::Real)
        return QStringLiteral("extratocliente11.lrf");
    if (modelo == OpcoesExtrato::Ouro)
        return QStringLiteral("extratocliente10.lrf");
    return QStringLiteral("extratocliente9.lrf");
}

// Only clients take the model, subtotal and price given. Other kinds keep the struct defaults, so
// those three arguments are ignored for them.
OpcoesExtrato OpcoesExtratoTipo(const QString& tipo, const QString& codigo, const QString& nome, int modelo,
                                int subTotal, int precoMil) {
    OpcoesExtrato o;
    // For example, codigo "12" and nome "ANA" give "12 - ANA", which ends the message.
    const QString conta = codigo + QStringLiteral(" - ") + nome;
    if (tipo == u"C") {
        o.modelo = modelo;
        o.subTotal = subTotal;
        o.precoMil = precoMil;
        o.prefixoPdf = QStringLiteral("CONTA_CLIENTE_") + codigo;
        o.layout = LayoutExtratoCliente(modelo);
        // A client message reads "Ficha Vrb ", then a line break, then "Cliente 12 - ANA".
        o.mensagemWhatsApp = QStringLiteral("Ficha Vrb ") + QuebraLinha + QStringLiteral("Cliente ") + conta;
        return o;
    }
    QString prefixo, layout, titulo;
    if (tipo == u"F") {
        prefixo = QStringLiteral("CONTA_FUNCIONARIO_");
        layout = QStringLiteral("extratofuncionario.lrf");
        titulo = QStringLiteral("Funcionário ");
    } else if (tipo == u"D") {
        prefixo = QStringLiteral("CONTA_DESPESA_");
        layout = QStringLiteral("extratolanccontas.lrf");
        titulo = QStringLiteral("Despesa ");
    } else if (tipo == u"B") {
        prefixo = QStringLiteral("CONTA_BANCO_");
        layout = QStringLiteral("extratocontacorrente.lrf");
        titulo = QStringLiteral("Conta Banco ");
    } else {
        // An unknown kind returns the defaults with an empty layout, PDF prefix and message.
        return o;
    }
    o.prefixoPdf = prefixo + codigo;
    o.layout = layout;
    o.mensagemWhatsApp = QStringLiteral("Ficha ") + QuebraLinha + titulo + conta;
    return o;
}

void AjustaObjetosExtrato(Report& r, const OpcoesExtrato& o) {
    // Layout names are compared trimmed and upper-cased, so " ExtratoCliente9.lrf" still matches.
    const QString layout = o.layout.trimmed().toUpper();
    // The price-per-gram objects show only for MilSim; MilNao or any other value hides them.
    const bool mil = o.precoMil == OpcoesExtrato::MilSim;
    const bool geral = layout == u"EXTRATOCLIENTE9.LRF";
    if (geral || layout == u"EXTRATOCLIENTE11.LRF") {
        r.setObjectVisible(QStringLiteral("Memo7"), mil);
        r.setObjectVisible(QStringLiteral("Memo14"), mil);
    } else if (layout == u"EXTRATOCLIENTE10.LRF") {
        // On the gold layout, the history column Memo4 narrows to 72 mm when the price column
        // shows. It widens to 94 mm when the price column is hidden, taking up the freed space.
        r.setObjectWidth(QStringLiteral("Memo4"), mil ? LarguraHistoricoComMil : LarguraHistoricoSemMil);
        r.setObjectVisible(QStringLiteral("Memo6"), mil);
        r.setObjectVisible(QStringLiteral("Memo8"), mil);
    }
    // Only the general layout goes on to the group switches and subtotal texts.
    if (!geral)
        return;
    for (const QString& n : GrupoReal)
        r.setObjectVisible(n, o.modelo != OpcoesExtrato::Ouro);
    for (const QString& n : GrupoOuro)
        r.setObjectVisible(n, o.modelo != OpcoesExtrato::Real);
    // Fine subtotals print for the Ouro model, or for Geral when SubTotalFino is chosen; Real
    // always prints money subtotals. Memo19, Memo28 and Memo24 switch together, so the column, its
    // caption and the opening balance stay in agreement.
    const bool fino = o.modelo == OpcoesExtrato::Ouro ||
                      (o.modelo == OpcoesExtrato::Geral && o.subTotal == OpcoesExtrato::SubTotalFino);
    r.setObjectText(QStringLiteral("Memo19"), fino ? QStringLiteral("[SubTotalO]") : QStringLiteral("[SubTotalR]"));
    r.setObjectText(QStringLiteral("Memo28"),
                    fino ? QStringLiteral("Sub-Total Fino") : QStringLiteral("Sub-Total Real"));
    r.setObjectText(QStringLiteral("Memo24"),
                    fino ? QStringLiteral("[SAnteriorO]") : QStringLiteral("[SAnteriorR]"));
}

QString OrigemDestinoExtrato(const QString& codigo, const QString& nome) {
    // A blank or whitespace-only code gives an empty text, so a row without a counterpart prints
    // nothing.
    const QString c = codigo.trimmed();
    if (c.isEmpty())
        return {};
    // For example, code "7" gives "0007 - NAME" and "123456" gives "1234 - NAME"; the name is
    // trimmed too.
    return c.left(4).rightJustified(4, QLatin1Char('0')) + QStringLiteral(" - ") + nome.trimmed();
}

bool ImprimeExtratoConta(const MemDataSet& linhas, const DadosExtrato& d, const OpcoesExtrato& o,
                         const QString& arquivoPdf, bool somentePdf) {
    // The layout sees `linhas` as the dataset "sqlconta".
    RelatorioMemDataSet dados(QStringLiteral("sqlconta"), linhas);
    // Synthetic rows are excluded from the printed dataset. recarrega comes after defineExclusao
    // and before any filling, so the subtotals and ORIGEMDESTINO line up with the rows that
    // remain.
    dados.defineExclusao([](const MemDataSet& ds, int r) { return LinhaSintetica(ds, r); });
    dados.recarrega();
    // The running values start from the opening balance: with an opening of 100, a credit of 50
    // prints 150 and a following debit of 30 prints 120.
    PreencheSubtotaisRelatorio(dados, PoliticaImpressao(), d.totais.anterior);
    {
        const int cCod = linhas.indiceCampo(QStringLiteral("CODORIGEMCONTA"));
        const int cNome = linhas.indiceCampo(QStringLiteral("NOMEORIGEMCONTA"));
        QVariantList origem;
        // linhasReais gives the source row of each printed row, so the column holds exactly one
        // value per printed row, in print order.
        for (int r : dados.linhasReais())
            origem << OrigemDestinoExtrato(linhas.textoCelula(r, cCod), linhas.textoCelula(r, cNome));
        dados.defineColuna(QStringLiteral("ORIGEMDESTINO"), origem);
    }
    // The current balance is computed once, before the handler that captures it by reference.
    const SaldoExtrato atual = d.totais.atual();
    const QString nomeRel = NomeRelExtrato(d.tipo);
    Report r;
    r.addDataset(dados);
    // The employee layout prints its header (address, dates, user) from a TEMP_REL row.
    MemDataSet cabecalho;
    // It is optional because only the employee layout needs a second dataset. It and `cabecalho`
    // live at function scope, so they outlast the print call.
    std::optional<RelatorioMemDataSet> temprel;
    if (o.layout.compare(QStringLiteral("extratofuncionario.lrf"), Qt::CaseInsensitive) == 0) {
        // The header rows are read in a read-only transaction that is committed before the report
        // runs.
        db::Transaction leitura(DM().Con, {.readOnly = true});
        ContaFuncionario::CabecalhoExtrato(leitura, cabecalho, sessao().CodEmpresa, d.codigo, d.nome, d.inicio,
                                           d.fim, sessao().NomeUsuario);
        leitura.commit();
        temprel.emplace(QStringLiteral("TEMP_REL"), cabecalho);
        temprel->recarrega();
        r.addDataset(*temprel);
    }
    // Names known to ValorVariavelRelatorio take precedence. Other names match case-insensitively,
    // and the handler answers nullopt for any name it does not know.
    r.setValueHandler([&](const QString& n) -> std::optional<QVariant> {
        QVariant v;
        if (ValorVariavelRelatorio(n, v))
            return v;
        const auto eh = [&](const char* nome) { return n.compare(QLatin1String(nome), Qt::CaseInsensitive) == 0; };
        const auto dec = [](const Decimal& x) { return QVariant::fromValue(x); };
        if (eh("NomeRel"))
            return nomeRel;
        if (eh("CodConta"))
            return d.codigo;
        if (eh("NomeConta"))
            return d.nome;
        if (eh("DataIniLanc"))
            return d.inicio.isValid() ? ptbr::formataData(d.inicio) : QString();
        if (eh("DataFinlanc"))
            return d.fim.isValid() ? ptbr::formataData(d.fim) : QString();
        if (eh("SAnteriorR"))
            return dec(d.totais.anterior.valor);
        if (eh("CreditosR"))
            return dec(d.totais.creditos.valor);
        if (eh("DebitosR"))
            return dec(d.totais.debitos.valor);
        if (eh("SAtualR"))
            return dec(atual.valor);
        if (eh("SAnteriorO"))
            return dec(d.totais.anterior.fino);
        if (eh("CreditosO"))
            return dec(d.totais.creditos.fino);
        if (eh("DebitosO"))
            return dec(d.totais.debitos.fino);
        if (eh("SAtualO"))
            return dec(atual.fino);
        if (eh("MediaFino"))
            return dec(d.mediaFino);
        return std::nullopt;
    });
    // `o` is captured by reference; it is a parameter, so it stays alive until ImprimeRelatorio
    // returns.
    r.setBeginHandler([&o](Report& rep) { AjustaObjetosExtrato(rep, o); });
    return ImprimeRelatorio(r, o.layout, o.editar, arquivoPdf, somentePdf);
}

void CriaOpcoesSaidaExtrato(QDialog* pai, QBoxLayout* l, QCheckBox*& whatsApp, QCheckBox*& pdf,
                            QCheckBox*& editar) {
    whatsApp = new QCheckBox(QStringLiteral("Enviar WhatsApp?"), pai);
    whatsApp->setObjectName(QStringLiteral("cbWhatsApp"));
    pdf = new QCheckBox(QStringLiteral("Exportar PDF?"), pai);
    pdf->setObjectName(QStringLiteral("cbPDF"));
    editar = new QCheckBox(QStringLiteral("Editar LayOut?"), pai);
    editar->setObjectName(QStringLiteral("cbEditar"));
    editar->setChecked(false);
    // Only the exact user name "ADMIN" may edit. For anyone else the box stays unticked and
    // disabled, with a tooltip saying why.
    editar->setEnabled(sessao().NomeUsuario == u"ADMIN");
    if (!editar->isEnabled())
        editar->setToolTip(QStringLiteral("Somente o usuário ADMIN edita o layout."));
    for (QCheckBox* c : {whatsApp, pdf, editar})
        l->addWidget(c);
}

void CriaBotoesExtrato(QDialog* pai, QBoxLayout* l, QPushButton*& imprimir, QPushButton*& sair) {
    auto* botoes = new QHBoxLayout;
    l->addLayout(botoes);
    imprimir = new QPushButton(QStringLiteral("&Imprimir"), pai);
    imprimir->setObjectName(QStringLiteral("bImprimir"));
    sair = new QPushButton(QStringLiteral("&Sair"), pai);
    sair->setObjectName(QStringLiteral("bSair"));
    // Enter triggers Imprimir. Sair is not auto-default, so focusing it does not take Enter away
    // from Imprimir.
    imprimir->setDefault(true);
    sair->setAutoDefault(false);
    botoes->addWidget(imprimir);
    botoes->addWidget(sair);
    // The dialog's accepted or rejected result tells the caller whether to print.
    QObject::connect(imprimir, &QPushButton::clicked, pai, &QDialog::accept);
    QObject::connect(sair, &QPushButton::clicked, pai, &QDialog::reject);
    ReservaLarguraTitulo(pai);
}

TFExtratoConta::TFExtratoConta(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FExtratoConta"));
    setWindowTitle(QStringLiteral("FExtratoConta"));
    auto* raiz = new QVBoxLayout(this);
    CriaOpcoesSaidaExtrato(this, raiz, cbWhatsApp, cbPDF, cbEditar);
    CriaBotoesExtrato(this, raiz, bImprimir, bSair);
}

void TFExtratoConta::aplica(OpcoesExtrato& o) const {
    o.whatsApp = cbWhatsApp->isChecked();
    o.pdf = cbPDF->isChecked();
    // A disabled editor box never turns on editing, even if it is ticked.
    o.editar = cbEditar->isEnabled() && cbEditar->isChecked();
}
