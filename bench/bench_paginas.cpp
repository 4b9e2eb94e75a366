// Opening the pages at size, offscreen: a fresh embedded database filled by the shared ledger
// generator (razao.h; the first argument the postings, default 1,000,000; the second the holders,
// default 10,000; a third argument names a kept database file, see razao::BaseGuardada). Each page
// is created, shown and searched (the busiest account and the ledger's year for the movement and
// cash-book pages) and timed to the first paint of its grid, against the engine alone running and
// fetching the same rows. One line per measure ("name: value unit"); nothing is checked.
#include "razao.h"

#include "accounts/caixadinheiro.h"
#include "accounts/extrato.h"
#include "accounts/movimentoconta.h"
#include "accounts/umovimentoconta.h"
#include "accounts/upesqconta.h"
#include "core/db/database.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "shell/cadastro.h"
#include "shell/ucadastro.h"
#include "shell/upessoa.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>

using razao::leTudo;
using razao::mede;
using razao::mediana;

namespace {

// Waits for the first paint of the grid's rows after `abre` and returns the milliseconds from
// the start of `abre`.
class EsperaPintura : public QObject {
public:
    bool pintou = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            pintou = true;
        return false;
    }
};

double mede(const std::function<QWidget*()>& abre, const std::function<void(QWidget*)>& pesquisa,
            const std::function<TGradeDados*(QWidget*)>& grade, int& linhas) {
    QElapsedTimer t;
    t.start();
    QWidget* p = abre();
    p->resize(1366, 700);
    p->show();
    pesquisa(p);
    TGradeDados* g = grade(p);
    EsperaPintura espera;
    g->viewport()->installEventFilter(&espera);
    g->viewport()->update();
    while (!espera.pintou)
        QApplication::processEvents(QEventLoop::AllEvents, 5);
    const double tempo = razao::ms(t);
    linhas = g->model()->rowCount();
    g->viewport()->removeEventFilter(&espera);
    delete p;
    QApplication::processEvents();
    return tempo;
}

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    opcoes.contas = 10000;
    // Every holder a client: the clients register lists them all.
    opcoes.tipos = QStringLiteral("CCCCCCCC");
    if (argc > 1)
        opcoes.total = QString::fromLocal8Bit(argv[1]).toInt();
    if (argc > 2)
        opcoes.contas = QString::fromLocal8Bit(argv[2]).toInt();
    const QString modelo = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (opcoes.total < 1 || opcoes.contas < 1) {
        std::fprintf(stderr, "uso: bench_paginas [lancamentos [titulares [base guardada]]]\n");
        return 2;
    }
    constexpr int Repeticoes = 5;
    QTemporaryDir pasta;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("paginas.fdb"));
        db::Connection con;
        QElapsedTimer geracao;
        geracao.start();
        if (razao::BaseGuardada(con, params, modelo, [&] { razao::GeraRazao(con, opcoes); }))
            mede("geracao", double(geracao.elapsed()) / 1000.0, "s");
        {
            db::Transaction t(con);
            if (!t.isActive())
                t.start();
            db::Query q(t, "update or insert into parametros (codempresa) values ('1') matching (codempresa)");
            q.execute();
            t.commit();
        }
        con.close();

        TDM dm;
        dm.AbreConexoes(params);
        dm.AbreParametros(razao::Empresa);
        Sessao& s = sessao();
        s.CodEmpresa = razao::Empresa;
        s.CodUsuario = QStringLiteral("1");
        s.NomeUsuario = QStringLiteral("BENCH");
        s.PastaSistema = pasta.path() + QStringLiteral("/");
        s.ArquivoIniUsuario = pasta.filePath(QStringLiteral("u.ini"));
        s.DataDigitacao = opcoes.fim;
        s.DataLancamento = opcoes.fim;
        const QDate inicio = opcoes.fim.addYears(-1).addDays(1);

        struct Caso {
            const char* nome;
            std::function<QWidget*()> abre;
            std::function<void(QWidget*)> pesquisa;
            std::function<TGradeDados*(QWidget*)> grade;
            // The statements the page sends, run and fetched by the engine alone.
            QList<QPair<QString, ParametrosSQL>> sqls;
        };
        ParametrosMovimentoConta pm;
        pm.codEmpresa = razao::Empresa;
        pm.codigo = razao::ContaMovimentada;
        pm.inicio = inicio;
        pm.fim = opcoes.fim;
        pm.campoIndex = QStringLiteral("DATA");
        pm.orderBy = QStringLiteral("ASC");
        ParametrosSQL paramsMov, paramsAnt, paramsRes;
        const QString sqlMov = MovimentoConta::SqlLinhas(pm, paramsMov);
        const QString soma =
            QStringLiteral("coalesce(sum(case a.tipo1 when 'C' then a.%1 when 'D' then -a.%1 else 0 end), 0)");
        const QString sqlAnterior =
            QStringLiteral("select %1 as valor, %2 as fino, %3 as bruto from conta a where a.data < :DATAANT")
                .arg(soma.arg(u"valor"), soma.arg(u"fino"), soma.arg(u"bruto")) +
            ClausulaFiltroExtrato(MovimentoConta::Filtro(pm), paramsAnt);
        paramsAnt.append({QStringLiteral("DATAANT"), pm.inicio});
        const ParametrosSQL paramsMedia{{QStringLiteral("codigo"), pm.codigo}, {QStringLiteral("codempresa"), pm.codEmpresa}};
        const QString sqlResumo = MovimentoConta::SqlResumoPagEnt(pm, paramsRes);
        QString sqlCli;
        ParametrosSQL paramsCli{{QStringLiteral("CODEMPRESA"), razao::Empresa}};
        {
            TFCliente f;
            sqlCli = f.servico().sqlLista(QStringLiteral("NOME"), QStringLiteral("ASC")); // the register opens by name
            for (int i = 0; i < f.servico().def().tipos.size(); ++i)
                paramsCli << qMakePair(QStringLiteral("T") + QString::number(i), db::Value(f.servico().def().tipos.at(i)));
        }

        const QList<Caso> casos{
            {"cadastro_clientes", [] { return new TFCliente; }, [](QWidget*) {},
             [](QWidget* p) { return static_cast<TFCadastro*>(p)->Grid; }, {{sqlCli, paramsCli}}},
            {"conta_corrente", [] { return new TFMovimentoConta; },
             [&](QWidget* p) {
                 auto* t = static_cast<TFMovimentoConta*>(p);
                 t->ecodigo->setText(razao::ContaMovimentada);
                 t->dtinicio->defineData(inicio);
                 t->dtfinal->defineData(opcoes.fim);
                 t->BuscaConta(true);
             },
             [](QWidget* p) { return static_cast<TFMovimentoConta*>(p)->DBGrid1; },
             {{sqlMov, paramsMov}, {sqlAnterior, paramsAnt}, {MovimentoConta::SqlMediaFino(), paramsMedia},
              {sqlResumo, paramsRes}}},
        };
        {
            // The register's list alone (query, copy into the dataset, its indexes), no widgets.
            TFCliente f;
            std::vector<double> v;
            for (int i = 0; i < Repeticoes; ++i) {
                MemDataSet ds;
                QElapsedTimer m;
                m.start();
                f.servico().lista(ds);
                v.push_back(razao::ms(m));
            }
            mede(QStringLiteral("cadastro_clientes_lista"), mediana(v), "ms");
            v.clear();
            for (int i = 0; i < Repeticoes; ++i) {
                QElapsedTimer m;
                m.start();
                delete new TFCliente;
                v.push_back(razao::ms(m));
            }
            mede(QStringLiteral("cadastro_clientes_construcao"), mediana(v), "ms");
        }
        for (const Caso& c : casos) {
            std::vector<double> pagina, motor;
            int linhas = 0;
            for (int i = 0; i < Repeticoes; ++i) {
                pagina.push_back(mede(c.abre, c.pesquisa, c.grade, linhas));
                db::Transaction& t = dm.trans();
                if (!t.isActive())
                    t.start();
                QElapsedTimer m;
                m.start();
                for (const auto& [sql, ps] : c.sqls)
                    leTudo(t, sql, ps);
                motor.push_back(razao::ms(m));
                t.commitRetaining();
            }
            const double a = mediana(pagina), b = mediana(motor);
            mede(QStringLiteral("%1_linhas").arg(QLatin1String(c.nome)), linhas, "linhas");
            mede(QStringLiteral("%1_pagina").arg(QLatin1String(c.nome)), a, "ms");
            mede(QStringLiteral("%1_motor").arg(QLatin1String(c.nome)), b, "ms");
            mede(QStringLiteral("%1_razao").arg(QLatin1String(c.nome)), b > 0 ? a / b : 0, "x");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
    return 0;
}
