#pragma once
// Postings by typing date, without widgets: the postings of the company whose typing date
// (DATADIGITACAO) lies in a range, filtered by how the posting date compares with it, by client,
// by the user who typed them and by the kind of account. Every value is bound; the user is looked
// up by login inside the company (a login may exist in several companies).

#include "core/auditoria.h"
#include "core/db/database.h"

#include <QDate>
#include <QString>
#include <QStringList>

class MemDataSet;

// The "Tipo data:" items in their order.
enum class TipoDataLanc {
    Diferente = 0, // "Data Lanc. <> Data Atual": DATA <> DATADIGITACAO
    Depois = 1,    // "Data Lanc. >> Data Atual": dated after the day it was typed
    Antes = 2,     // "Data Lanc. << Data Atual": dated before the day it was typed
    Todos = 3,     // the empty item: no condition
};

struct FiltroLancamentosData {
    QString codEmpresa; // required
    QString cliente;    // empty: every account
    QDate inicio;       // typing date from; invalid: no bound
    QDate fim;          // typing date to; invalid: no bound
    TipoDataLanc tipoData = TipoDataLanc::Diferente;
    QString usuario; // login; empty ("Todos"): every user
    QString tipo3;   // "C", "F", "D"; empty ("Todos"): every kind
};

class LancamentosPorData {
public:
    // The "Tipo data:" captions and the "Tipo Lançamento" captions with their codes.
    static QStringList TiposData();
    static QList<QPair<QString, QString>> TiposLancamento();

    // The statement with its parameter values appended to `params`; rows ordered by typing date,
    // posting date and id. Throws std::invalid_argument without a company.
    static QString Sql(const FiltroLancamentosData& f, ParametrosSQL& params);
    // The rows into `ds` (structure from the query the first time) on `t` (started when inactive).
    // Database errors are raised.
    static void Busca(db::Transaction& t, MemDataSet& ds, const FiltroLancamentosData& f);
    // The active users' logins of the company, "Todos" first.
    static QStringList Usuarios(db::Transaction& t, const QString& codEmpresa);
};
