/*
 * Edits and saves the company's closing gold price, PRECO_FECHAMENTO in the PARAMETROS table.
 * TFCotacao loads the company's parameters row once at construction and shows its price.
 * GravaCotacao rounds the price, then either inserts a new parameters row or updates the existing
 * one, depending on whether that loaded row is empty. It audits the change, commits, and returns
 * the operation name. On any error it rolls back and rethrows, and the dialog shows the error and
 * stays open.
 */
#include "gold/ucotacao.h"

#include "core/formato.h"
#include "core/mensagens.h"
#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/teclasformulario.h"
#include "shell/trataexcecao.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Table name used for the audit and the price column, shared by the insert, update, audit and
// load.
const QString Tabela = QStringLiteral("PARAMETROS");
const QString Coluna = QStringLiteral("PRECO_FECHAMENTO");

QString textoErro(const std::exception& e) {
    // A database error contributes its own message; any other exception contributes what().
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

} // namespace

QString GravaCotacao(TDM& dm, const Sessao& s, const Registro& linha, const Decimal& preco) {
    // The data module's shared transaction is started only if not already active; either way the
    // commit below ends it.
    db::Transaction& t = dm.trans();
    // The price is rounded once, so the stored and the audited value are always the same, ABNT
    // rounding to Casas::Preco.
    const Decimal valor = RoundABNT(preco, Casas::Preco);
    QString operacao;
    try {
        if (!t.isActive())
            t.start();
        // An empty row means the company has no parameters yet: a full new record is inserted,
        // with its column list and ":name" placeholders built in the same field order.
        if (linha.isEmpty()) {
            operacao = QStringLiteral("INCLUSSAO");
            Registro novo = parametros::NovoRegistro(s.CodEmpresa);
            novo.define(Coluna, valor);
            QStringList colunas, nomes;
            for (const CampoRegistro& c : novo.campos()) {
                colunas << c.nome;
                nomes << QLatin1Char(':') + c.nome;
            }
            db::Query q(t, QStringLiteral("insert into parametros (%1) values (%2)")
                               .arg(colunas.join(QStringLiteral(", ")), nomes.join(QStringLiteral(", "))));
            for (const CampoRegistro& c : novo.campos())
                q.bind(c.nome, c.valor);
            q.execute();
            dm.AuditaRegistro(t, novo, Tabela, operacao);
        } else {
            operacao = QStringLiteral("ALTERACAO");
            db::Query q(t, QStringLiteral("update parametros set preco_fechamento = :PRECO where codempresa = :CODEMPRESA"));
            q.bind(QStringLiteral("PRECO"), valor).bind(QStringLiteral("CODEMPRESA"), s.CodEmpresa);
            q.execute();
            // Anything but one updated row, such as a row deleted since loading, throws and rolls
            // back instead of reporting a save.
            if (q.rowsAffected() != 1)
                throw std::runtime_error("Parâmetros da empresa não encontrados para gravar.");
            Registro depois = linha;
            depois.define(Coluna, valor);
            // The audit receives the before and after records of the change.
            dm.AuditaRegistro(t, Registro::alteracao(linha, depois), Tabela, operacao);
        }
        t.commit();
    } catch (...) {
        try {
            if (t.isActive())
                t.rollback();
        } catch (const std::exception& e) {
            qWarning("rollback: %s", e.what());
        }
        throw;
    }
    // Returns "INCLUSSAO" after an insert or "ALTERACAO" after an update.
    return operacao;
}

TFCotacao::TFCotacao(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FCotacao"));
    setWindowTitle(QStringLiteral("Cotação"));
    preco_fechamento = new EditValor(TipoValor::Preco, this);
    preco_fechamento->defineCasas(4, 4);
    preco_fechamento->setObjectName(QStringLiteral("preco_fechamento"));
    // The price editor is disabled, so Gravar saves the value loaded into it.
    preco_fechamento->setEnabled(false);
    BGRAVAR = new QPushButton(QStringLiteral("&Gravar"), this);
    BGRAVAR->setObjectName(QStringLiteral("BGRAVAR"));
    BCANCELAR = new QPushButton(QStringLiteral("&Cancelar"), this);
    BCANCELAR->setObjectName(QStringLiteral("BCANCELAR"));
    BGRAVAR->setAutoDefault(false);
    BCANCELAR->setAutoDefault(false);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Cotação Fechamento:"), preco_fechamento);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch();
    botoes->addWidget(BGRAVAR);
    botoes->addWidget(BCANCELAR);
    auto* l = new QVBoxLayout(this);
    l->addLayout(form);
    l->addLayout(botoes);

    connect(BGRAVAR, &QPushButton::clicked, this, &TFCotacao::BGRAVARClick);
    connect(BCANCELAR, &QPushButton::clicked, this, &TFCotacao::BCANCELARClick);
    // Esc on "Gravar", the first control that takes the focus, closes as "Cancelar".
    new TeclasFormulario(this, BGRAVAR);

    // A load failure other than a lost connection is shown and leaves linha_ empty, so the dialog
    // then treats the save as an insert.
    try {
        DM().AbreParametros(sessao().CodEmpresa);
        linha_ = DM().qrParametros;
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        MsgErro(textoErro(e), QStringLiteral("Erro"));
    }
    Inserindo = linha_.isEmpty();
    // Without a row the editor shows 0; otherwise it shows the stored closing price.
    preco_fechamento->defineValor(linha_.isEmpty() ? std::optional<Decimal>(Decimal(0))
                                                   : std::optional<Decimal>(linha_.decimal(Coluna)));
    BGRAVAR->setFocus();
}

void TFCotacao::BGRAVARClick() {
    try {
        GravaCotacao(DM(), sessao(), linha_, preco_fechamento->valor());
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        // Save errors are shown and the dialog stays open; only a successful save accepts.
        MsgAtencao(textoErro(e), QStringLiteral("Erro salvando dados"));
        return;
    }
    accept();
}

void TFCotacao::BCANCELARClick() {
    reject();
}
