#pragma once
// The stored assays as the reprint, deletion, deleted-assays and movement screens list them,
// without widgets: one query over ANALIZEOURO (or its archive ANALIZEOURO_APAGADOS) with the
// user's name, every filter value bound.
//
// Columns: CODEMPRESA, IDANALIZE, HORARIO, DATA, PESOREAL, PESOSECO, PESOMOLHADO, PRECOGRAMA
// (stored, else TOTALPAGO / PESOREAL, 0 without weight), TOTALPAGO, PRECOMIL, CLIENTE,
// TOTALINFORMADO (stored, else TOTALPAGO), GARIMPO, CODUSUARIO, TEOR, PESOFINO, PRECOFINO,
// FUNDIDO ('0' when null), PRECOFECHAMENTO, USUARIO; the archive adds USUARIOAPAGOU,
// CODUSUARIOAPAGOU, DATAAPAGOU and HORARIOAPAGOU. Ordered by date and numeric key.
//
//   FiltroAnalises f = FiltroAnalises::daSessao(sessao(), EstadoAnalise::NaoConsulta);
//   f.inicio = f.fim = QDate::currentDate();
//   ListaAnalises::Busca(DM().trans(), qrtickets, f);

#include "core/auditoria.h"
#include "core/db/database.h"
#include "core/decimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

class MemDataSet;
struct Sessao;

// Which assays count by their FUNDIDO.
enum class EstadoAnalise {
    NaoConsulta, // FUNDIDO <> '0': every assay but consultations
    Fundida,     // FUNDIDO = '2'
    NaoFundida,  // FUNDIDO = '1'
};

// The melted-gold movement counts only melted assays when the company's MostraAvulsoFechamento is
// "N", else every assay but consultations.
EstadoAnalise EstadoMovimento(const QString& mostraAvulsoFechamento);

// A user limited to the own assays: AnlzPorUsuario "S" without "Visualiza análise usuários"
// (the user "ADMIN" is never limited).
bool RestritoAoUsuario(const Sessao& s);

struct FiltroAnalises {
    QString codEmpresa; // required
    EstadoAnalise estado = EstadoAnalise::NaoConsulta;
    QDate inicio;       // invalid: no lower bound
    QDate fim;          // invalid: no upper bound
    QString garimpo;    // empty or "GERAL": any
    QString cliente;    // empty or "GERAL": any
    QString codUsuario; // not empty: only the assays saved under this user
    bool apagadas = false;    // the archive of deleted assays
    QString codUsuarioApagou; // archive only; empty: whoever deleted it

    // The session's company and, for a user limited to the own assays, the user.
    static FiltroAnalises daSessao(const Sessao& s, EstadoAnalise estado);
};

namespace textosanalise {
inline const QString Geral = QStringLiteral("GERAL");
inline const QString SemCotacao = QStringLiteral("Lançamentos sem cotação");
} // namespace textosanalise

class ListaAnalises {
public:
    // The statement text, its values appended to `params`. Throws std::invalid_argument without
    // a company.
    static QString Sql(const FiltroAnalises& f, ParametrosSQL& params);
    // Runs the query on `t` (started when inactive) into `ds` (structure from the query the first
    // time) and gives the numeric fields their display formats: PESOREAL "#,##0.00" (",#0.00" for
    // the archive), PRECOGRAMA, TOTALPAGO, TOTALINFORMADO, PRECOFINO, TEOR, PRECOMIL ",#0.00",
    // PESOFINO `mascaraFino`. Database errors are raised.
    static void Busca(db::Transaction& t, MemDataSet& ds, const FiltroAnalises& f, const QString& mascaraFino);

    // The dates of the filter's assays without a closing price (PRECOFINO null or 0), ascending.
    static QList<QDate> DatasSemCotacao(db::Transaction& t, const FiltroAnalises& f);
    // "Lançamentos sem cotação" and one "Data: dd/mm/yyyy" line per date, joined by "\r".
    static QString MensagemSemCotacao(const QList<QDate>& datas);

    // The lists of the movement's filters: "GERAL" and then the non-blank entries of
    // ANALIZEOURO_GARIMPOS / ANALIZEOURO_CLIENTES, each once, in alphabetical order.
    static QStringList Garimpos(db::Transaction& t);
    static QStringList Clientes(db::Transaction& t);
};
