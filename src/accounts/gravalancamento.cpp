/*
 * Saves account postings. GravadorContas::grava runs a list of prepared rows inside one
 * ServicosConta unit. It first checks that every filtered account is still found and every amount
 * fits its column. It then executes each row: a checked update that touches other than one row
 * counts as already saved when the stored row matches, else as changed elsewhere. It commits only
 * without a refusal and reports refusals and errors through Mensagens. GravadorLancamento turns a
 * LancamentoConta into one row, or two for a transfer, keeps the keys of a save cut by a lost
 * connection, checks the credit limit after the writes, and on success copies keys back, may
 * update the closing price and prints the receipt. linhasJaGravadas is written by the unit's row
 * loop and read by the edit audit afterwards.
 */
#include "accounts/gravalancamento.h"

#include "core/buscapessoa.h"
#include "core/db/database.h"
#include "core/mensagens.h"
#include "core/precisaocolunas.h"
#include "core/servicosconta.h"
#include "core/somasconta.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/uticketimp.h"

namespace {

const QString Atencao = QStringLiteral("Atenção");
const QString Tabela = QStringLiteral("CONTA");

// Blank or whitespace-only text becomes NULL. Other text is kept untrimmed.
db::Value textoOuNulo(const QString& s) {
    return s.trimmed().isEmpty() ? db::Value{} : db::Value(s);
}

// A value given only when above 0 (TEOR, FINO).
db::Value positivoOuNulo(const Decimal& d, int casas) {
    // Zero or negative gives NULL. A positive value is rounded to `casas` places.
    return d > Decimal(0) ? db::Value(RoundABNT(d, casas)) : db::Value{};
}

// Database errors give their own message; any other exception gives its what() text.
QString textoErro(const std::exception& e) {
    if (const auto* d = dynamic_cast<const db::Error*>(&e))
        return d->message();
    return QString::fromUtf8(e.what());
}

// Returns an empty Registro when no row has this id in this company.
Registro leConta(db::Transaction& t, const QString& empresa, const QString& id) {
    db::Query q(t, QStringLiteral("select * from conta where idconta = :idconta and codempresa = :codempresa"));
    q.bind(QStringLiteral("idconta"), id).bind(QStringLiteral("codempresa"), empresa);
    q.execute();
    Registro r;
    if (q.next())
        r = Registro::daConsulta(q);
    q.close();
    return r;
}

// The value of parameter `nome` of `p` (NULL when absent).
db::Value parametro(const ParametrosSQL& p, const QString& nome) {
    for (const auto& [n, v] : p)
        if (n.compare(nome, Qt::CaseInsensitive) == 0)
            return v;
    return {};
}

} // namespace

bool GravadorContas::jaGravada(db::Transaction& t, const ParametrosSQL& p) const {
    // The row holds what this save writes, and its reversal flag is still the one read.
    ParametrosSQL valores;
    // OLD_ parameters are the values the update conditions on, not values it writes, so they are
    // left out. Example: VALOR 10, OLD_VALOR 8 and OLD_ESTORNADO 'N' compare VALOR 10 and
    // ESTORNADO 'N'.
    for (const auto& par : p)
        if (!par.first.startsWith(QLatin1String("OLD_"), Qt::CaseInsensitive))
            valores.append(par);
    valores.append({QStringLiteral("ESTORNADO"), parametro(p, QStringLiteral("OLD_ESTORNADO"))});
    return ContaConfere(t, db::textoDe(parametro(p, QStringLiteral("CODEMPRESA"))),
                        db::textoDe(parametro(p, QStringLiteral("IDCONTA"))), valores);
}

// Only keys without the zero id and with TIPO3 "C" count, signed by SomaComSinal. The empty date
// leaves the sums unbounded. `fino` picks the FINO total, else VALOR.
Decimal SaldoContaLancamento(db::Transaction& t, const QString& codEmpresa, const QString& codigo, bool fino) {
    // The account's client postings over every date, from the sums the database keeps: a lookup
    // costs the same on the busiest account as on a new one.
    const TotalSoma s = SomaComSinal(SomasContaAntes(t, codEmpresa, codigo.trimmed(), {}), [](const ChaveSoma& c) {
        return !c.idContaZero && c.tipo3 == QStringLiteral("C");
    });
    return fino ? s.fino : s.valor;
}

GravadorContas::GravadorContas(TDM& dm, Mensagens& msg, Sessao& s) : dm_(dm), msg_(msg), s_(s) {
    // The default receipt printer. `recibo` is a member, so a caller may replace it or clear it to
    // skip printing.
    recibo = [](const QString& id) { ImprimeReciboConta(true, false, true, id, false); };
}

bool GravadorContas::grava(const Linhas& linhas, const Depois& depois) {
    // erro and the changed-elsewhere flag are reset on each call, so they describe only this save.
    erro.clear();
    ServicosConta srv(dm_, msg_, s_);
    if (limiteEsperaMs > 0)
        srv.limiteEspera = std::chrono::milliseconds(limiteEsperaMs);
    alteradoEmOutraEstacao = false;
    db::Transaction& t = dm_.trans();
    QString recusa;
    try {
        recusa = srv.ExecutaUnidade([&](UnidadeLancamentos& u) -> QString {
            // Cleared at the start of each run of the unit, so a repeated run keeps no indices
            // from an earlier one.
            linhasJaGravadas.clear();
            const QList<LinhaConta> rows = linhas(u);
            // Before any row is written: each account as it is now (another workstation may have
            // deactivated it since the screen looked it up), and each computed amount against its
            // column's declared size.
            for (const LinhaConta& r : rows) {
                // Only rows carrying an account filter are looked up, by their CODIGO parameter
                // trimmed. An account no longer found refuses the whole save before any write.
                if (!r.filtroConta.isEmpty()) {
                    const QString codigo = db::textoDe(parametro(r.parametros, QStringLiteral("CODIGO"))).trimmed();
                    TRetPessoa p;
                    BuscaPessoa(u.trans(), s_.CodEmpresa, CodigosContaLista(s_.ContaRemessaOuro), codigo,
                                r.filtroConta, p);
                    if (p.CodPessoa.isEmpty())
                        return TextoContaNaoLocalizada(codigo);
                }
                // The first amount too large for its column refuses the save, and nothing has been
                // written yet.
                if (QString fora = ValorForaDaColuna(u.trans(), Tabela, r.parametros); !fora.isEmpty())
                    return fora;
            }
            for (int i = 0; i < rows.size(); ++i) {
                const LinhaConta& r = rows.at(i);
                db::Query q(u.trans(), r.sql);
                ligaParametros(q, r.parametros);
                q.execute();
                // Only checked updates are examined. If the row already holds this save's values,
                // its index is recorded and its audit and aposLinha are skipped. Otherwise the
                // save is refused as changed at another workstation.
                if (r.conferida && q.rowsAffected() != 1) {
                    if (!jaGravada(u.trans(), r.parametros)) {
                        alteradoEmOutraEstacao = true;
                        return TextoLancamentoAlterado;
                    }
                    linhasJaGravadas.append(i);
                    continue;
                }
                // Rows with an empty audit tag, such as the checked updates, are not audited here.
                // The caller audits them itself.
                if (!r.auditoria.isEmpty())
                    u.audita(DescreveParametros(r.parametros), Tabela, r.auditoria);
                if (aposLinha)
                    aposLinha(i);
            }
            // `depois` runs inside the same unit, after every row. Its non-empty text refuses the
            // save like any row check.
            return depois ? depois(u) : QString();
        });
        // The commit happens only when neither the rows nor `depois` refused.
        if (recusa.isEmpty())
            t.commit();
    } catch (const std::exception& e) {
        // A failing rollback is only logged, so the error reported is the one that stopped the
        // save.
        try {
            if (t.isActive())
                t.rollback();
        } catch (const std::exception& f) {
            qWarning("Rollback da gravação falhou: %s", f.what());
        }
        erro = prefixoErro + textoErro(e);
        // erro is already set when the lost-connection exception is rethrown, and no message box
        // is shown for it.
        if (ConexaoBancoPerdida(e)) {
            // Not a failure of the save: the reconnection takes it, and what was typed stays.
            qWarning("Conexão perdida ao gravar: %s", e.what());
            throw;
        }
        msg_.mostra(Mensagens::Icone::Erro, erro, tituloErro);
        return false;
    }
    // The user sees the refusal prefixed through TextoComUsuario, while erro keeps the bare text.
    if (!recusa.isEmpty()) {
        erro = recusa;
        msg_.mostra(Mensagens::Icone::Atencao, TextoComUsuario(s_, recusa), Atencao);
        return false;
    }
    return true;
}

void GravadorContas::imprimeRecibo(const QString& id) {
    // Nothing is printed without an id or a printer, or unless parameter IMPTICKETCONTA, trimmed,
    // reads "S". Printing errors are shown, not rethrown.
    if (id.isEmpty() || !recibo)
        return;
    if (dm_.qrParametros.texto(QStringLiteral("IMPTICKETCONTA")).trimmed() != QLatin1String("S"))
        return;
    try {
        recibo(id);
    } catch (const std::exception& e) {
        msg_.mostra(Mensagens::Icone::Erro, QStringLiteral("Erro: ") + textoErro(e), QStringLiteral("Erro"));
    }
}

GravadorLancamento::GravadorLancamento(TDM& dm, Mensagens& msg, Sessao& s) : GravadorContas(dm, msg, s) {}

// `segunda` builds the credit leg of a transfer. It takes the opposite TIPO1, tipoCredito,
// codCredito and idCredito, and links back through DEBITO_IDCONTA. The first leg links forward
// through CREDITO_IDCONTA. Example: a credit posting writes "C" on the first leg and "D" on the
// second.
ParametrosSQL GravadorLancamento::parametros(const LancamentoConta& l, bool segunda) const {
    const Tipo4Linhas t4 = Tipo4Conta(l.operacao, l.tipo, l.ouro, l.tipoDebito, l.tipoCredito, l.codCliente,
                                      s_.ContaSalario);
    const QString tipo1Primeira = l.tipo == TipoLanc::Credito ? QStringLiteral("C") : QStringLiteral("D");
    const QString tipo1 = segunda ? (tipo1Primeira == QLatin1String("C") ? QStringLiteral("D") : QStringLiteral("C"))
                                  : tipo1Primeira;
    const Decimal zero(0);
    // BRUTO is 0 rather than NULL for money postings or a non-positive gross weight, unlike TEOR
    // and FINO.
    const Decimal bruto = (l.ouro && l.v.bruto > zero) ? RoundABNT(l.v.bruto, Casas::Fino) : Decimal(0);
    // Only the first leg's history is uppercased.
    const QString historico = segunda ? l.historico : l.historico.toUpper();
    ParametrosSQL p{
        {QStringLiteral("TIPO1"), tipo1},
        {QStringLiteral("DATA"), l.data},
        {QStringLiteral("TIPO2"), l.ouro ? QStringLiteral("O") : QStringLiteral("R")},
        {QStringLiteral("TIPO3"), textoOuNulo(segunda ? l.tipoCredito : l.tipoDebito)},
        {QStringLiteral("TIPO4"), textoOuNulo(segunda ? t4.segunda : t4.primeira)},
        {QStringLiteral("VALOR"), RoundABNT(l.v.valor, Casas::Dinheiro)},
        {QStringLiteral("BRUTO"), bruto},
        {QStringLiteral("MIL"), RoundABNT(l.v.mil, Casas::Preco)},
        {QStringLiteral("TEOR"), positivoOuNulo(l.v.teor, Casas::Teor)},
        {QStringLiteral("FINO"), positivoOuNulo(l.v.fino, Casas::Fino)},
        {QStringLiteral("HISTORICO"), historico},
        {QStringLiteral("CODIGO"), segunda ? l.codCredito.trimmed() : l.codCliente.trimmed()},
        {QStringLiteral("CODUSUARIO"), l.usuario},
        {QStringLiteral("CODEMPRESA"), s_.CodEmpresa},
        {QStringLiteral("IDCONTA"), segunda ? l.idCredito : l.idDebito},
        {QStringLiteral("DATADIGITACAO"), l.dataDigitacao},
        {QStringLiteral("HORARIO"), l.horario},
        {QStringLiteral("DEBITO_IDCONTA"), segunda ? textoOuNulo(l.idDebito) : db::Value{}},
        {QStringLiteral("CREDITO_IDCONTA"), segunda ? db::Value{} : textoOuNulo(l.idCredito)},
        // OPERACAO is NOT NULL: the operations without a code ("Salário", the empty item) get
        // the column's default, as an insert that does not name it would.
        {QStringLiteral("OPERACAO"), CodigoOperacao(l.operacao).isEmpty() ? QStringLiteral("L")
                                                                           : CodigoOperacao(l.operacao)},
        {QStringLiteral("PRECOFECHAMENTO"), RoundABNT(l.precoFechamento, Casas::Preco)},
    };
    if (l.edicao) {
        // The dialog does not show these; the stored values stay.
        const Registro& antes = segunda ? l.anteriorCredito : l.anteriorDebito;
        p << qMakePair(QStringLiteral("CODOPS"), antes.valor(QStringLiteral("CODOPS")))
          << qMakePair(QStringLiteral("IDCONTA_ESTORNO"), antes.valor(QStringLiteral("IDCONTA_ESTORNO")));
    }
    return p;
}

bool GravadorLancamento::grava(LancamentoConta& l) {
    // A posting is a transfer exactly when it names a non-blank credit account.
    const bool transferencia = !l.codCredito.trimmed().isEmpty();
    // All work happens on a copy. `l` changes only after a save, an earlier stored save, or a lost
    // connection.
    LancamentoConta trabalho = l;
    // Keys of a new posting whose save was cut by a lost connection: used again, never twice.
    const QString reservaDebito = l.edicao ? QString() : l.idDebito;
    // On a new posting, ids already in `l` are keys kept from a cut save. A credit key is kept
    // only for a transfer.
    const QString reservaCredito = l.edicao || !transferencia ? QString() : l.idCredito;
    if (!trabalho.edicao) {
        trabalho.usuario = s_.CodUsuario;
        trabalho.dataDigitacao = s_.DataDigitacao;
        trabalho.horario = relogio().time();
        trabalho.idDebito = reservaDebito;
        trabalho.idCredito = reservaCredito;
        // A stored row under the kept debit key means the cut save reached the server. It is
        // concluded as saved, with no second write.
        if (!reservaDebito.isEmpty() && jaGravado(reservaDebito)) {
            msg_.mostra(Mensagens::Icone::Atencao,
                        TextoComUsuario(s_, QStringLiteral("Este lançamento já estava gravado: a gravação "
                                                           "interrompida pela queda da conexão chegou ao "
                                                           "servidor. Ele não foi gravado de novo.")),
                        Atencao);
            // What the interrupted save stored stands; the keys name it.
            return concluido(l, trabalho);
        }
    }
    const auto linhas = [&](UnidadeLancamentos& u) {
        if (!trabalho.edicao) {
            // The same keys on every run of the unit: the credit leg's first.
            if (transferencia)
                trabalho.idCredito = reservaCredito.isEmpty() ? u.proximoCodigo(Tabela) : reservaCredito;
            // The credit leg draws its key before the debit leg.
            trabalho.idDebito = reservaDebito.isEmpty() ? u.proximoCodigo(Tabela) : reservaDebito;
        }
        const auto linha = [&](bool segunda) {
            const QString filtro = segunda ? trabalho.filtroCredito : trabalho.filtroCliente;
            if (!trabalho.edicao)
                return LinhaConta{.sql = SqlInsertConta(),
                                  .parametros = parametros(trabalho, segunda),
                                  .auditoria = QStringLiteral("INCLUSAO"),
                                  .filtroConta = filtro};
            // Changed only while it is what the dialog read.
            ParametrosSQL p = parametros(trabalho, segunda);
            // The conference parameters make the update match only the row as the dialog read it.
            p += ParametrosConferencia(segunda ? trabalho.anteriorCredito : trabalho.anteriorDebito);
            return LinhaConta{.sql = SqlUpdateContaConferida(),
                              .parametros = p,
                              .auditoria = QString(),
                              .filtroConta = filtro,
                              .conferida = true};
        };
        // The debit leg is index 0 and the credit leg index 1, the indices `depois` looks up in
        // linhasJaGravadas.
        QList<LinhaConta> r{linha(false)};
        if (transferencia)
            r.append(linha(true));
        return r;
    };
    const auto depois = [&](UnidadeLancamentos& u) -> QString {
        if (trabalho.edicao) {
            // The old values are the stored ones: the update changed the rows only as read.
            if (!linhasJaGravadas.contains(0)) {
                const Registro novoD = leConta(u.trans(), s_.CodEmpresa, trabalho.idDebito);
                u.audita(ComparaCampos(novoD, trabalho.anteriorDebito), Tabela, QStringLiteral("ALTERACAO"));
            }
            if (!trabalho.anteriorCredito.isEmpty() && !trabalho.idCredito.isEmpty() && !linhasJaGravadas.contains(1)) {
                const Registro novoC = leConta(u.trans(), s_.CodEmpresa, trabalho.idCredito);
                u.audita(ComparaCampos(novoC, trabalho.anteriorCredito), Tabela, QStringLiteral("ALTERACAO"));
            }
        }
        if (trabalho.verificaLimite) {
            // The unit now holds the account's balance row: what others committed is counted.
            const Decimal saldo =
                SaldoContaLancamento(u.trans(), s_.CodEmpresa, trabalho.codCliente, trabalho.moedaSaldo == 1);
            // Example: a balance of -150 with a limit of 100 sums to -50, below 0, so the save is
            // refused and not committed. moedaSaldo 1 checks fine gold.
            if (saldo + trabalho.limite < Decimal(0))
                return TextoLimiteEstourado;
        }
        return {};
    };
    bool gravou = false;
    try {
        // Any exception escaping here, a lost connection included, hands the keys drawn back to
        // `l` for a new posting and is rethrown.
        gravou = GravadorContas::grava(linhas, depois);
    } catch (...) {
        // A lost connection: the keys drawn go back with the posting, for the save given again.
        if (!trabalho.edicao) {
            l.idDebito = trabalho.idDebito;
            l.idCredito = trabalho.idCredito;
        }
        throw;
    }
    if (!gravou)
        return false;
    return concluido(l, trabalho);
}

bool GravadorLancamento::jaGravado(const QString& id) {
    db::Transaction& t = dm_.trans();
    // Starts the shared transaction when needed, since the lookup may run before any save.
    if (!t.isActive())
        t.start();
    return !leConta(t, s_.CodEmpresa, id).isEmpty();
}

bool GravadorLancamento::concluido(LancamentoConta& l, const LancamentoConta& trabalho) {
    // Stored: what follows never undoes or repeats the save.
    l.idDebito = trabalho.idDebito;
    l.idCredito = trabalho.idCredito;
    l.usuario = trabalho.usuario;
    l.dataDigitacao = trabalho.dataDigitacao;
    l.horario = trabalho.horario;
    ultimoIdConta = UltimoIdContaLanc(l.tipoConta, l.tipo, l.codigoConta, l.codCredito, l.idDebito, l.idCredito);
    s_.UltimoIdConta = ultimoIdConta;
    atualizaCotacao(l);
    imprimeRecibo();
    return true;
}

void GravadorLancamento::atualizaCotacao(const LancamentoConta& l) {
    // Runs only for a new posting with debit type "A" and operation Travamento, dated on the
    // session's posting date, and only when the user agrees.
    if (l.edicao || l.tipoDebito != QLatin1String("A") || l.data != s_.DataLancamento ||
        l.operacao != OperacaoLanc::Travamento)
        return;
    if (!msg_.pergunta(TextoComUsuario(s_, QStringLiteral("Atualizar cotação?")), Atencao))
        return;
    const Decimal preco = RoundABNT(l.v.mil, Casas::Preco);
    try {
        dm_.ExecutaSQL(QStringLiteral("update PARAMETROS set PRECO_FECHAMENTO = :PRECO_FECHAMENTO "
                                      "where CODEMPRESA = :CODEMPRESA"),
                       {{QStringLiteral("PRECO_FECHAMENTO"), preco}, {QStringLiteral("CODEMPRESA"), s_.CodEmpresa}});
        // This commits the data module's transaction directly. The session price changes only
        // after that commit succeeds. On failure, rollback errors are swallowed and the message is
        // shown.
        dm_.trans().commit();
        s_.PrecoFechamento = preco;
    } catch (const std::exception& e) {
        try {
            if (dm_.trans().isActive())
                dm_.trans().rollback();
        } catch (...) {
        }
        msg_.mostra(Mensagens::Icone::Erro, QStringLiteral("Erro: ") + textoErro(e), QStringLiteral("Erro"));
    }
}
