#include "razao.h"

#include <algorithm>
#include <stdexcept>

#include "core/db/script.h"
#include "core/decimal.h"
#include "core/schema/esquema.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTime>

namespace razao {

namespace {

const char Tipos[] = "ABCDEFGH";

// A small fixed pseudo-random sequence, so every run writes the same ledger.
struct Aleatorio {
    quint64 s = 0x9E3779B97F4A7C15ULL;
    quint64 proximo() {
        s ^= s << 13;
        s ^= s >> 7;
        s ^= s << 17;
        return s;
    }
    int ate(int n) { return int(proximo() % quint64(n)); }
};

QString tipoDaConta(const QString& codigo, const Opcoes& o, const QString& empresa = Empresa) {
    if (empresa == Empresa && codigo == ContaMovimentada && !o.tipoMovimentada.isEmpty())
        return o.tipoMovimentada;
    const QString tipos = o.tipos.size() == 8 ? o.tipos : QString::fromLatin1(Tipos);
    return QString(tipos.at(codigo.toInt() % 8));
}

void criaPessoas(db::Connection& con, const Opcoes& o) {
    db::Transaction t(con);
    db::Query q(t, o.primeiraVersao
                       ? "insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                         " select cast(:e as varchar(12)), cast(:c as varchar(12)), cast(:t as varchar(1)),"
                         " cast(:n as varchar(100)), '2', cast(:t2 as varchar(1)) from rdb$database"
                         " where not exists (select 1 from pessoas p where p.codempresa = :e and p.codpessoa = :c)"
                       : "insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2)"
                         " values (:e, :c, :t, :n, '2', :t2)");
    const auto cria = [&](const QString& empresa, int n) {
        for (int i = 1; i <= n; ++i) {
            const QString c = QString::number(i);
            q.bind("e", empresa)
                .bind("c", c)
                .bind("t", tipoDaConta(c, o, empresa))
                .bind("n", QStringLiteral("CONTA %1").arg(i))
                .bind("t2", i % 3 == 0 ? QStringLiteral("1") : QStringLiteral("2"));
            q.execute();
        }
    };
    cria(Empresa, o.contas);
    cria(Empresa2, std::max(2, o.contas / 10));
    if (!o.vinculadaMovimentada.isEmpty()) {
        db::Query v(t, "update pessoas set fornecedor_codpessoa = :v where codempresa = :e and codpessoa = :c");
        v.bind("v", o.vinculadaMovimentada).bind("e", Empresa).bind("c", ContaMovimentada);
        v.execute();
    }
    t.commit();
}

} // namespace

QString ContaPequena(const Opcoes& o) {
    return QString::number(std::max(2, o.contas / 2));
}

Resultado GeraRazao(db::Connection& con, const Opcoes& o) {
    criaPessoas(con, o);
    Aleatorio g;
    const int dias = int(o.inicio.daysTo(o.fim)) + 1;
    const int movimentada = o.lancamentosMovimentada > 0 ? o.lancamentosMovimentada : o.total / 20;
    const int contas2 = std::max(2, o.contas / 10);

    Resultado r;
    QElapsedTimer relogio;
    relogio.start();
    qint64 nsDecimo = 0;
    db::Transaction t(con);
    const bool v1 = o.primeiraVersao;
    db::Query q(t, v1 ? "INSERT INTO CONTA (TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL, TEOR, FINO, "
                        "HISTORICO, CODIGO, CODUSUARIO, CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO) "
                        "VALUES (:TIPO1, :DATA, :TIPO2, :TIPO3, :TIPO4, :VALOR, :BRUTO, :MIL, :TEOR, :FINO, "
                        ":HISTORICO, :CODIGO, :CODUSUARIO, :CODEMPRESA, :IDCONTA, :DATADIGITACAO, :HORARIO)"
                      : "INSERT INTO CONTA (TIPO1, DATA, TIPO2, TIPO3, TIPO4, VALOR, BRUTO, MIL, TEOR, FINO, "
                   "HISTORICO, CODIGO, CODUSUARIO, CODEMPRESA, IDCONTA, DATADIGITACAO, HORARIO, "
                   "DEBITO_IDCONTA, CREDITO_IDCONTA, OPERACAO, PRECOFECHAMENTO, ESTORNADO, IDCONTA_ESTORNO) "
                   "VALUES (:TIPO1, :DATA, :TIPO2, :TIPO3, :TIPO4, :VALOR, :BRUTO, :MIL, :TEOR, :FINO, "
                   ":HISTORICO, :CODIGO, :CODUSUARIO, :CODEMPRESA, :IDCONTA, :DATADIGITACAO, :HORARIO, "
                   ":DEBITO_IDCONTA, :CREDITO_IDCONTA, :OPERACAO, :PRECOFECHAMENTO, :ESTORNADO, "
                   ":IDCONTA_ESTORNO)");
    const int decimo = std::max(1, o.total / 10);
    int i = 1;
    const auto conta = [&](const QString& empresa) {
        if (empresa == Empresa2)
            return QString::number(1 + g.ate(contas2));
        if (g.ate(o.total - o.total / 10) < movimentada) // company 1 draws nine tenths
            return ContaMovimentada;
        return QString::number(2 + g.ate(o.contas - 1));
    };
    const auto escreve = [&](const QString& empresa, const QString& codigo, bool credito, const QDate& data,
                             bool ouro, const Decimal& valor, const Decimal& fino, const Decimal& mil,
                             const QString& historico, const db::Value& debitoId, const db::Value& creditoId,
                             const QString& estornado, const db::Value& idEstorno) {
        q.bind("TIPO1", credito ? QStringLiteral("C") : QStringLiteral("D"))
            .bind("DATA", data)
            .bind("TIPO2", ouro ? QStringLiteral("O") : QStringLiteral("R"))
            .bind("TIPO3", tipoDaConta(codigo, o, empresa))
            .bind("TIPO4", g.ate(10) == 0 ? QStringLiteral("N") : QStringLiteral("C"))
            .bind("VALOR", valor)
            .bind("BRUTO", fino)
            .bind("MIL", mil)
            .bind("TEOR", Decimal::fromScaled(1000000, 4))
            .bind("FINO", fino)
            .bind("HISTORICO", historico)
            .bind("CODIGO", codigo)
            .bind("CODUSUARIO", QStringLiteral("1"))
            .bind("CODEMPRESA", empresa)
            .bind("IDCONTA", o.prefixoId + QString::number(i))
            .bind("DATADIGITACAO", data)
            .bind("HORARIO", QTime(8 + g.ate(10), g.ate(60)));
        if (!v1)
            q.bind("DEBITO_IDCONTA", debitoId)
            .bind("CREDITO_IDCONTA", creditoId)
            .bind("OPERACAO", QStringLiteral("L"))
            .bind("PRECOFECHAMENTO", mil)
            .bind("ESTORNADO", estornado)
            .bind("IDCONTA_ESTORNO", idEstorno);
        q.execute();
        if (i % o.loteCommit == 0)
            t.commitRetaining();
        if (i == decimo) {
            nsDecimo = relogio.nsecsElapsed();
            r.taxaInicio = decimo / (double(nsDecimo) / 1e9);
        }
        if (i == o.total - decimo)
            nsDecimo = relogio.nsecsElapsed();
        ++i;
    };

    while (i <= o.total) {
        const QDate data = o.inicio.addDays(qint64(i - 1) * dias / o.total);
        const QString empresa = g.ate(10) == 0 ? Empresa2 : Empresa;
        const QString codigo = conta(empresa);
        const bool ouro = g.ate(3) == 0;
        const bool credito = g.ate(2) == 0;
        const Decimal mil = Decimal::fromScaled(28000 + g.ate(4000), 2);
        const Decimal fino = Decimal::fromScaled(10 + g.ate(50000), 2);
        const Decimal valor = Decimal::fromScaled(100 + qint64(g.ate(20000000)), 2);
        const int forma = i + 1 <= o.total ? g.ate(50) : 49;
        const QString hist = QStringLiteral("LANCAMENTO %1").arg(i);
        if (forma == 0) {
            // A transfer: a debit here, its credit leg on another account of the company.
            const QString id = o.prefixoId + QString::number(i);
            const QString outro = o.prefixoId + QString::number(i + 1);
            escreve(empresa, codigo, false, data, ouro, valor, fino, mil, hist, {}, outro, "N", {});
            escreve(empresa, conta(empresa), true, data, ouro, valor, fino, mil, "TRANSF. " + hist, id, {}, "N",
                    {});
        } else if (forma == 1) {
            // A reversed posting and its reversing row.
            const QString id = o.prefixoId + QString::number(i);
            escreve(empresa, codigo, credito, data, ouro, valor, fino, mil, hist, {}, {}, "S", {});
            escreve(empresa, codigo, !credito, data, ouro, valor, fino, mil, "** ESTORNO ** " + hist, {}, {}, "E",
                    id);
        } else {
            escreve(empresa, codigo, credito, data, ouro, valor, fino, mil, hist, {}, {}, "N", {});
        }
    }
    if (!v1 && o.prefixoId.isEmpty()) {
        // The key counters as the program leaves them after writing these postings (it creates a
        // company's counter with its first posting); without them the first key drawn would pay
        // for a search of the largest key over the whole ledger.
        db::Query c(t, "UPDATE OR INSERT INTO SEQUENCIAS (CODEMPRESA, TABELA, CAMPO, PROXIMO)"
                       " VALUES (:e, 'CONTA', 'IDCONTA', :p) MATCHING (CODEMPRESA, TABELA)");
        for (const QString& e : {Empresa, Empresa2}) {
            c.bind("e", e).bind("p", QString::number(o.total));
            c.execute();
        }
    }
    t.commit();
    r.lancamentos = o.total;
    r.msInsercao = double(relogio.nsecsElapsed()) / 1e6;
    r.taxaFim = decimo / (double(relogio.nsecsElapsed() - nsDecimo) / 1e9);
    return r;
}

} // namespace razao

namespace razao {

void CriaBase(db::Connection& con, const db::ConnectionParams& params) {
    db::CreateParams criacao;
    criacao.forcedWrites = false; // a throwaway file
    con.create(params, criacao);
    db::executaScriptAgrupado(con, esquema::baselineSql());
}

bool BaseGuardada(db::Connection& con, const db::ConnectionParams& params, const QString& modelo,
                  const std::function<void()>& gera) {
    if (!modelo.isEmpty() && QFile::exists(modelo)) {
        if (!QFile::copy(modelo, params.database))
            throw std::runtime_error("cópia da base guardada falhou");
        con.open(params);
        return false;
    }
    CriaBase(con, params);
    gera();
    if (!modelo.isEmpty()) {
        con.close(); // everything on disk before the copy
        QFile::remove(modelo);
        if (!QFile::copy(params.database, modelo))
            throw std::runtime_error("cópia para a base guardada falhou");
        con.open(params);
    }
    return true;
}

QTextStream& saida() {
    static QTextStream out(stdout);
    return out;
}

void mede(const QString& nome, double valor, const char* unidade) {
    saida() << nome << ": " << QString::number(valor, 'f', 2) << ' ' << unidade << Qt::endl;
}

double ms(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

double mediana(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double medianaDe(int vezes, const std::function<void()>& f) {
    std::vector<double> t;
    for (int i = 0; i < vezes; ++i) {
        QElapsedTimer r;
        r.start();
        f();
        t.push_back(ms(r));
    }
    return mediana(t);
}

int leTudo(db::Transaction& t, const QString& sql, const ParametrosSQL& params) {
    db::Query q(t, sql);
    for (const auto& p : params)
        q.bind(p.first, p.second);
    q.execute();
    int n = 0;
    while (q.next()) {
        for (int c = 0; c < q.columnCount(); ++c)
            (void)q.value(c);
        ++n;
    }
    return n;
}

} // namespace razao
