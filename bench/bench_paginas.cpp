// The search pages at size, offscreen: an embedded database filled by the shared ledger generator
// (razao.h; the first argument the postings, default 1,000,000; the second the holders, default
// 10,000; a third argument names a kept database file, see razao::BaseGuardada) with payment orders
// (a fiftieth of the postings). Holders by code modulo 8: 0-4 clients, 5 gold supplier (linked to
// the busy client "1"), 6 employee, 7 expense account.
//
// First the program's start to its login window (this program started again as a new process on
// the database, as bench_inicio does; the first start's times on lines of their own). Then every
// page as the cashier opens it, "today" being the ledger's last day, timed to the first paint of
// its grid ("<page>_abertura", its rows and a digest of what it shows), and the posting dialog's
// lookup of the busy account ("lancamento_abertura"); BENCH_PAGINAS_SO_ABERTURA=1 stops there.
// Then every search page that reads the ledger is created, shown and searched as the user does
// over a longer period, timed to the first paint of its grid (the postings by date have no grid:
// to the rows read for the print), against the engine alone running and fetching the same
// statements, built from the page's own search. Medians of five rounds (the environment
// variable BENCH_PAGINAS_REPETICOES changes them); one line per measure ("name: value unit"), the
// ratios last, one a line. Nothing is checked.
#include "inicioatelogin.h"
#include "razao.h"

#include "accounts/caixadinheiro.h"
#include "accounts/caixaouro.h"
#include "accounts/extrato.h"
#include "accounts/extratoconjunto.h"
#include "accounts/lancamentosdata.h"
#include "accounts/movimentoconta.h"
#include "accounts/pesqcontacasa.h"
#include "accounts/saldoclientes.h"
#include "accounts/uExtratoConjunto.h"
#include "accounts/uapuracaocontas.h"
#include "accounts/ucontaclientes.h"
#include "accounts/ulancclientes.h"
#include "accounts/umovimentoconta.h"
#include "accounts/upesqcaixaouro.h"
#include "accounts/upesqconta.h"
#include "accounts/upesqcontaDespesas.h"
#include "accounts/upesqcontafuncionarios.h"
#include "accounts/urelcontalancdata.h"
#include "core/buscapessoa.h"
#include "core/db/database.h"
#include "core/inicio.h"
#include "core/login.h"
#include "core/memdataset.h"
#include "core/mensagens.h"
#include "core/senhas.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "gold/entradaouro.h"
#include "gold/ufrentecaixa.h"
#include "gold/upesquisaentradaourosaldos.h"
#include "gold/upesquisaentradaouro.h"
#include "payorders/opsdados.h"
#include "payorders/pesqop.h"
#include "shell/cadastro.h"
#include "shell/inicioprincipal.h"
#include "shell/ucadastro.h"
#include "shell/upessoa.h"
#include "shell/uprincipal.h"
#include "shell/usenha.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <functional>

using razao::leTudo;
using razao::mede;
using razao::mediana;

namespace {

using Comandos = QList<QPair<QString, ParametrosSQL>>;

// A message or question of a page goes to standard error (a refused search shows there) and is
// answered No, so nothing waits for a click.
class MensagensBench final : public Mensagens {
public:
    void mostra(Icone, const QString& texto, const QString& titulo) override {
        std::fprintf(stderr, "mensagem: %s: %s\n", qUtf8Printable(titulo), qUtf8Printable(texto));
    }
    bool pergunta(const QString& texto, const QString& titulo) override {
        mostra(Icone::Pergunta, texto, titulo);
        return false;
    }
    std::optional<QString> pedeTexto(const QString&, const QString&, const QString&, bool) override {
        return {};
    }
    QString arquivoParaAbrir(const QString&, const QString&, const QString&) override { return {}; }
    QString arquivoParaSalvar(const QString&, const QString&, const QString&) override { return {}; }
    QString pasta(const QString&, const QString&) override { return {}; }
};

// ---- The program's start, in a child process

// Milliseconds from starting this program on the folder `pasta` to its login window; -1 when the
// start-up failed. `total` gets the milliseconds to the child's end (on to the main window).
double inicioAteLogin(const QString& pasta, double& total) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    QElapsedTimer t;
    t.start();
    p.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--inicio"), pasta});
    double tempo = -1;
    QByteArray saida;
    while (p.state() != QProcess::NotRunning) {
        p.waitForReadyRead(20);
        saida += p.readAllStandardOutput();
        if (tempo < 0 && saida.contains("LOGIN\n"))
            tempo = razao::ms(t);
    }
    saida += p.readAllStandardOutput();
    if (tempo < 0 && saida.contains("LOGIN\n"))
        tempo = razao::ms(t);
    total = razao::ms(t);
    return p.exitCode() == 0 ? tempo : -1;
}

// ---- The pages

class EsperaPintura : public QObject {
public:
    bool pintou = false;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint)
            pintou = true;
        return false;
    }
};

struct Caso {
    const char* nome;
    std::function<QWidget*()> abre;
    std::function<void(QWidget*)> pesquisa;
    // The grid painted; none: the page ends at its rows (`linhas`).
    std::function<TGradeDados*(QWidget*)> grade;
    // The statements of the page's last search, for the engine alone (none: the page alone).
    std::function<Comandos(QWidget*)> comandos;
    std::function<int(QWidget*)> linhas = {};
};

// What a page shows: every cell of its grid and every label but the search's time, as a short
// digest, so two builds can be seen to show the same.
QString conteudoMostrado(QWidget* p, TGradeDados* g) {
    QCryptographicHash h(QCryptographicHash::Md5);
    if (g) {
        const QAbstractItemModel* m = g->model();
        for (int r = 0; r < m->rowCount(); ++r)
            for (int c = 0; c < m->columnCount(); ++c)
                h.addData(m->index(r, c).data().toString().toUtf8().append('\t'));
    }
    for (const QLabel* l : p->findChildren<QLabel*>())
        if (!l->text().startsWith(QLatin1String("Tempo")))
            h.addData(l->text().toUtf8().append('\n'));
    return QString::fromLatin1(h.result().toHex().left(12));
}

// Opens, shows and searches the page, then waits for the first paint of its grid's rows; returns
// the milliseconds from the start of the opening. The page's rows and statements are handed back
// (with `conteudo`, the digest of what it shows).
double abrePagina(const Caso& c, int& linhas, Comandos& comandos, QString* conteudo = nullptr) {
    QElapsedTimer t;
    t.start();
    QWidget* p = c.abre();
    p->resize(1366, 700);
    p->show();
    c.pesquisa(p);
    if (TGradeDados* g = c.grade ? c.grade(p) : nullptr) {
        EsperaPintura espera;
        g->viewport()->installEventFilter(&espera);
        g->viewport()->update();
        while (!espera.pintou)
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        g->viewport()->removeEventFilter(&espera);
        linhas = g->model()->rowCount();
    } else {
        linhas = c.linhas ? c.linhas(p) : 0;
    }
    const double tempo = razao::ms(t);
    if (conteudo)
        *conteudo = conteudoMostrado(p, c.grade ? c.grade(p) : nullptr);
    if (c.comandos)
        comandos = c.comandos(p);
    delete p;
    QApplication::processEvents();
    return tempo;
}

// The opening balance of an extract's filter before `inicio`, as the pages read it.
QPair<QString, ParametrosSQL> saldoAnterior(const FiltroExtrato& f, const QDate& inicio) {
    ParametrosSQL ps;
    const QString soma =
        QStringLiteral("coalesce(sum(case a.tipo1 when 'C' then a.%1 when 'D' then -a.%1 else 0 end), 0)");
    const QString sql =
        QStringLiteral("select %1 as valor, %2 as fino, %3 as bruto from conta a where a.data < :DATAANT")
            .arg(soma.arg(u"valor"), soma.arg(u"fino"), soma.arg(u"bruto")) +
        ClausulaFiltroExtrato(f, ps);
    ps.append({QStringLiteral("DATAANT"), inicio});
    return {sql, ps};
}

Comandos comandosContaCasa(const ParametrosContaCasa& p, bool funcionario) {
    ParametrosSQL ps;
    QString sql;
    if (funcionario) {
        sql = ContaFuncionario::SqlBase() + ClausulaFiltroExtrato(ContaFuncionario::FiltroLinhas(p), ps) +
              ClausulaPeriodoExtrato(p.inicio, p.fim, ps) +
              ContaFuncionario::ClausulaOrdem(p.campoIndex, p.orderBy, p.ordemSql);
        return {{sql, ps}, saldoAnterior(ContaFuncionario::FiltroAnterior(p), p.inicio)};
    }
    sql = ContaDespesa::SqlBase() + ClausulaFiltroExtrato(ContaDespesa::FiltroLinhas(p), ps) +
          ClausulaPeriodoExtrato(p.inicio, p.fim, ps) +
          QStringLiteral(" order by cast(a.idconta as bigint) asc");
    return {{sql, ps}, saldoAnterior(ContaDespesa::FiltroAnterior(p), p.inicio)};
}

// Makes the copy a database the program starts on: its company, an ADMIN user and the company's
// parameters row (the ledger has holders and postings only).
void preparaParaPrograma(db::Connection& con) {
    db::Transaction t(con);
    for (const char* sql :
         {"update or insert into parametros (codempresa) values ('1') matching (codempresa)",
          "update or insert into empresa (codempresa, fantasia, razao, cnpj)"
          " values ('1', 'BENCH', 'Bench Ltda', '11222333000181') matching (codempresa)",
          "update or insert into usuario (codempresa, codusuario, usuario, ativo)"
          " values ('1', '1', 'ADMIN', 'S') matching (codempresa, codusuario)"}) {
        db::Query q(t, QString::fromLatin1(sql));
        q.execute();
    }
    t.commit();
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 && QByteArray(argv[1]) == "--inicio")
        return benchinicio::filho(argc, argv, QString::fromLocal8Bit(argv[2]));

    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    razao::Opcoes opcoes;
    opcoes.total = 1000000;
    opcoes.contas = 10000;
    opcoes.tipos = QStringLiteral("CCCCCOFD");
    opcoes.vinculadaMovimentada = QStringLiteral("5");
    if (argc > 1)
        opcoes.total = QString::fromLocal8Bit(argv[1]).toInt();
    if (argc > 2)
        opcoes.contas = QString::fromLocal8Bit(argv[2]).toInt();
    const QString modelo = argc > 3 ? QString::fromLocal8Bit(argv[3]) : QString();
    if (opcoes.total < 1 || opcoes.contas < 8) {
        std::fprintf(stderr, "uso: bench_paginas [lancamentos [titulares (8 ou mais) [base guardada]]]\n");
        return 2;
    }
    const int ordens = std::max(10, opcoes.total / 50);
    const QString vinculada = opcoes.vinculadaMovimentada;
    const QString funcionario = QStringLiteral("6"), despesa = QStringLiteral("7");
    // BENCH_PAGINAS_REPETICOES changes the rounds of each page (at least 1).
    const int Repeticoes = std::max(1, qEnvironmentVariableIntValue("BENCH_PAGINAS_REPETICOES") > 0
                                           ? qEnvironmentVariableIntValue("BENCH_PAGINAS_REPETICOES")
                                           : 5);
    MensagensBench mensagensBench;
    MensagensInstaladas instaladas(mensagensBench);
    QTemporaryDir pasta;
    try {
        db::ConnectionParams params;
        params.database = pasta.filePath(QStringLiteral("Dados.FDB"));
        db::Connection con;
        QElapsedTimer copia;
        copia.start();
        if (razao::BaseGuardada(con, params, modelo, [&] {
                const razao::Resultado r = razao::GeraRazao(con, opcoes);
                mede("geracao", r.msInsercao / 1000.0, "s");
                mede("geracao_lancamentos_por_s", r.lancamentos / (r.msInsercao / 1000.0), "linhas/s");
                mede("geracao_linhas", r.msLinhas / 1000.0, "s");
                mede("geracao_linhas_primeiro_decimo", r.taxaInicio, "linhas/s");
                mede("geracao_linhas_ultimo_decimo", r.taxaFim, "linhas/s");
                mede("geracao_indices", r.msIndices / 1000.0, "s");
                mede("geracao_saldos", r.msSaldos / 1000.0, "s");
                mede("geracao_estatisticas", r.msEstatisticas / 1000.0, "s");
                mede("geracao_conferencia", r.msConferencia / 1000.0, "s");
                QElapsedTimer o;
                o.start();
                razao::GeraOrdens(con, ordens, opcoes);
                mede("geracao_ordens", razao::ms(o) / 1000.0, "s");
            })) {
            mede("geracao_total", double(copia.elapsed()) / 1000.0, "s");
        } else {
            mede("copia_da_base_guardada", double(copia.elapsed()) / 1000.0, "s");
        }
        mede("lancamentos", opcoes.total, "linhas");
        mede("arquivo", double(QFileInfo(params.database).size()) / (1024.0 * 1024.0), "MB");
        preparaParaPrograma(con);
        con.close();

        // The program's start on this database (the embedded engine keeps the file to one process:
        // before this one attaches again). The first start also recomputes the index statistics
        // on its worker, as on a database new to the workstation.
        {
            QFile conf(pasta.filePath(QStringLiteral("ConfLocais.ini")));
            if (!conf.open(QIODevice::WriteOnly))
                throw std::runtime_error("ConfLocais.ini");
            conf.write("[BASEDADOS]\nIP=\nBASE=Dados.FDB\nCOPIARLAYOUTS=N\n");
        }
        // The first start on a database new to the program also adds the program's own objects
        // to it (and fills what they keep from the ledger): its times stand on their own lines.
        std::vector<double> inicios;
        for (int i = 0; i < 3; ++i) {
            double total = 0;
            const double ms = inicioAteLogin(pasta.path() + u'/', total);
            if (ms < 0)
                std::fprintf(stderr, "bench_paginas: o programa nao chegou ao login\n");
            else
                inicios.push_back(ms);
            if (i == 0) {
                mede("inicio_ate_login_primeiro", ms, "ms");
                mede("inicio_ate_principal_primeiro", total, "ms");
            }
        }
        mede("inicio_ate_login", mediana(inicios), "ms");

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
        // A year for the account pages, a month for the company-wide ones.
        const QDate inicio = opcoes.fim.addYears(-1).addDays(1);
        const QDate mes(2024, 6, 1), fimMes(2024, 6, 30);

        // ---- Every page opened as the cashier opens it, "today" being the ledger's last day: the
        // cash books on the day, the balances at the day, the movement page of the busy account on
        // its last month, the pages that open on the dates they keep (a new workstation keeps
        // today) on the day, the cash desk as its show refreshes it, and the posting dialog's
        // lookup of the busy account (its balance panel), timed alone.
        {
            const QDate hoje = opcoes.fim;
            const QDate inicioMesHoje(hoje.year(), hoje.month(), 1);
            const QList<Caso> aberturas{
                {"caixa_dinheiro", [] { return new TFpesqConta; }, [](QWidget*) {}, // its show searches the day
                 [](QWidget* p) { return static_cast<TFpesqConta*>(p)->Grid; }, {}},
                {"caixa_ouro", [] { return new TFpesqcaixaouro; },
                 [&](QWidget* w) {
                     auto* p = static_cast<TFpesqcaixaouro*>(w);
                     p->dtinicio->defineData(hoje);
                     p->dtfinal->defineData(hoje);
                     p->BuscaConta();
                 },
                 [](QWidget* p) { return static_cast<TFpesqcaixaouro*>(p)->DBGrid1; }, {}},
                {"saldo_clientes", [] { return new TFcontaclientes; },
                 [](QWidget* w) { static_cast<TFcontaclientes*>(w)->BuscaConta(); }, // its show sets the day
                 [](QWidget* p) { return static_cast<TFcontaclientes*>(p)->DBGrid1; }, {}},
                {"saldo_fornecedores", [] { return new TFpesquisaentradaourosaldos; },
                 [](QWidget* w) { static_cast<TFpesquisaentradaourosaldos*>(w)->BuscaConta(); },
                 [](QWidget* p) { return static_cast<TFpesquisaentradaourosaldos*>(p)->DBGrid1; }, {}},
                {"apuracao_contas", [] { return new TFapuracaocontas; },
                 [](QWidget* w) { static_cast<TFapuracaocontas*>(w)->BuscaConta(); }, // the day's month
                 [](QWidget* p) { return static_cast<TFapuracaocontas*>(p)->DBGrid1; }, {}},
                {"conta_corrente", [] { return new TFMovimentoConta; },
                 [&](QWidget* w) {
                     auto* p = static_cast<TFMovimentoConta*>(w);
                     p->ecodigo->setText(razao::ContaMovimentada);
                     p->dtinicio->defineData(inicioMesHoje);
                     p->dtfinal->defineData(hoje);
                     p->BuscaConta(true);
                 },
                 [](QWidget* p) { return static_cast<TFMovimentoConta*>(p)->DBGrid1; }, {}},
                {"conta_funcionario", [] { return new TFpesqcontafuncionarios; },
                 [&](QWidget* w) {
                     auto* p = static_cast<TelaContaCasa*>(w);
                     p->ecod->setText(funcionario);
                     p->LocalizaConta();
                     p->dtinicio->defineData(hoje);
                     p->dtfinal->defineData(hoje);
                     p->BuscaConta(true);
                 },
                 [](QWidget* w) { return static_cast<TelaContaCasa*>(w)->Grid; }, {}},
                {"conta_despesas", [] { return new TFpesqcontaDespesas; },
                 [&](QWidget* w) {
                     auto* p = static_cast<TelaContaCasa*>(w);
                     p->ecod->setText(despesa);
                     p->LocalizaConta();
                     p->dtinicio->defineData(hoje);
                     p->dtfinal->defineData(hoje);
                     p->BuscaConta(true);
                 },
                 [](QWidget* w) { return static_cast<TelaContaCasa*>(w)->Grid; }, {}},
                {"extrato_conjunto", [] { return new TFExtratoConjunto; },
                 [&](QWidget* w) {
                     auto* p = static_cast<TFExtratoConjunto*>(w);
                     p->ecod->setText(razao::ContaMovimentada);
                     p->LocalizaConta();
                     p->edtDataIni->defineData(hoje);
                     p->edtDataFin->defineData(hoje);
                     p->bPesquisarClick();
                 },
                 [](QWidget* p) { return static_cast<TFExtratoConjunto*>(p)->RxDBGrid1; }, {}},
                {"entrada_ouro", [] { return new TFpesquisaentradaouro; },
                 [&](QWidget* w) {
                     auto* p = static_cast<TFpesquisaentradaouro*>(w);
                     p->ecod->setText(vinculada);
                     p->LocalizaConta();
                     p->dtinicio->defineData(hoje);
                     p->dtfinal->defineData(hoje);
                     p->BuscaConta();
                 },
                 [](QWidget* p) { return static_cast<TFpesquisaentradaouro*>(p)->DBGrid1; }, {}},
                {"frente_caixa", [] { return new TFfrentecaixa; }, [](QWidget*) {}, // its show refreshes
                 [](QWidget* p) { return static_cast<TFfrentecaixa*>(p)->DBGrid1; }, {}},
            };
            for (const Caso& c : aberturas) {
                std::vector<double> v;
                int linhas = 0;
                QString conteudo;
                for (int i = 0; i < Repeticoes; ++i) {
                    Comandos nenhum;
                    v.push_back(abrePagina(c, linhas, nenhum, &conteudo));
                    if (dm.trans().isActive())
                        dm.trans().commitRetaining();
                }
                const QString nome = QLatin1String(c.nome);
                mede(nome + QStringLiteral("_abertura"), mediana(v), "ms");
                mede(nome + QStringLiteral("_abertura_linhas"), linhas, "linhas");
                razao::saida() << nome << "_abertura_conteudo: " << conteudo << Qt::endl;
            }
            // The posting dialog: leaving its account field on the busy account (the lookup, the
            // user's restriction, the balance panel and the last closing price).
            {
                TFlancClientes d;
                std::vector<double> v;
                int linhas = 0;
                for (int i = 0; i < Repeticoes; ++i) {
                    d.ecodCliente->setText(razao::ContaMovimentada);
                    QElapsedTimer m;
                    m.start();
                    d.ChecaCliente();
                    v.push_back(razao::ms(m));
                    linhas = d.ContaDebito.CodPessoa.isEmpty() ? 0 : 1;
                    if (dm.trans().isActive())
                        dm.trans().commitRetaining();
                }
                mede(QStringLiteral("lancamento_abertura"), mediana(v), "ms");
                mede(QStringLiteral("lancamento_abertura_linhas"), linhas, "linhas");
                razao::saida() << "lancamento_abertura_saldo: " << d.SaldoConta.toString() << Qt::endl;
            }
        }
        // BENCH_PAGINAS_SO_ABERTURA=1 stops here.
        if (qEnvironmentVariableIntValue("BENCH_PAGINAS_SO_ABERTURA") > 0) {
            dm.FechaConexoes();
            return 0;
        }

        const auto dinheiro = [&](QWidget* w) {
            auto* p = static_cast<TFpesqConta*>(w);
            ParametrosSQL ps;
            FiltroExtrato linhas = CaixaDinheiro::Filtro(p->parametros());
            linhas.semIdZero = true;
            const QString sql = CaixaDinheiro::SqlBase() + ClausulaFiltroExtrato(linhas, ps) +
                                ClausulaPeriodoExtrato(p->inicioBusca(), p->fimBusca(), ps) +
                                CaixaDinheiro::ClausulaOrdem(p->Grid->campoIndex(), p->Grid->orderBy());
            return Comandos{{sql, ps},
                            saldoAnterior(CaixaDinheiro::Filtro(p->parametros()), p->inicioBusca())};
        };
        const auto ouro = [&](QWidget*) {
            ParametrosCaixaOuro po;
            po.codEmpresa = razao::Empresa; // the company's parameters name no account to leave out
            FiltroExtrato linhas = CaixaOuro::FiltroSaldo(po);
            linhas.tipo4 = {QStringLiteral("C")};
            ParametrosSQL ps;
            const QString sql = CaixaOuro::SqlBase() + ClausulaFiltroExtrato(linhas, ps) +
                                ClausulaPeriodoExtrato(mes, fimMes, ps) +
                                QStringLiteral(" order by a.data asc, cast(a.idconta as bigint) asc");
            return Comandos{{sql, ps}, saldoAnterior(CaixaOuro::FiltroSaldo(po), mes)};
        };
        const auto movimento = [&](QWidget* w) {
            const ParametrosMovimentoConta& pm = static_cast<TFMovimentoConta*>(w)->ultimaBusca();
            ParametrosSQL pl, pr;
            const QString linhas = MovimentoConta::SqlLinhas(pm, pl);
            // The summary's opening row and the average purity come from the kept sums; the
            // opening balance's statement stays as the reference the other pages keep too.
            const QString resumo = MovimentoConta::SqlResumoPagEnt(pm, SaldoExtrato{}, pr);
            return Comandos{{linhas, pl}, saldoAnterior(MovimentoConta::Filtro(pm), pm.inicio), {resumo, pr}};
        };
        const auto contaCasa = [&](bool ehFuncionario, const QString& codigo) {
            return Caso{ehFuncionario ? "conta_funcionario" : "conta_despesas",
                        [ehFuncionario]() -> QWidget* {
                            if (ehFuncionario)
                                return new TFpesqcontafuncionarios;
                            return new TFpesqcontaDespesas;
                        },
                        [&, codigo](QWidget* w) {
                            auto* p = static_cast<TelaContaCasa*>(w);
                            p->ecod->setText(codigo);
                            p->LocalizaConta();
                            p->dtinicio->defineData(opcoes.inicio);
                            p->dtfinal->defineData(opcoes.fim);
                            p->BuscaConta(true);
                        },
                        [](QWidget* w) { return static_cast<TelaContaCasa*>(w)->Grid; },
                        [ehFuncionario](QWidget* w) {
                            return comandosContaCasa(static_cast<TelaContaCasa*>(w)->ultimaBusca(),
                                                     ehFuncionario);
                        }};
        };

        const QList<Caso> casos{
            {"cadastro_clientes", [] { return new TFCliente; }, [](QWidget*) {},
             [](QWidget* p) { return static_cast<TFCadastro*>(p)->Grid; },
             [](QWidget*) {
                 TFCliente f;
                 ParametrosSQL ps{{QStringLiteral("CODEMPRESA"), razao::Empresa}};
                 for (int i = 0; i < f.servico().def().tipos.size(); ++i)
                     ps << qMakePair(QStringLiteral("T") + QString::number(i),
                                     db::Value(f.servico().def().tipos.at(i)));
                 // The register opens by name.
                 return Comandos{{f.servico().sqlLista(QStringLiteral("NOME"), QStringLiteral("ASC")), ps}};
             }},
            {"conta_corrente", [] { return new TFMovimentoConta; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFMovimentoConta*>(w);
                 p->ecodigo->setText(razao::ContaMovimentada);
                 p->dtinicio->defineData(inicio);
                 p->dtfinal->defineData(opcoes.fim);
                 p->BuscaConta(true);
             },
             [](QWidget* p) { return static_cast<TFMovimentoConta*>(p)->DBGrid1; }, movimento},
            contaCasa(true, funcionario),
            contaCasa(false, despesa),
            {"caixa_dinheiro", [] { return new TFpesqConta; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFpesqConta*>(w);
                 p->datacaixa->defineData(mes);
                 p->datafinal->defineData(fimMes);
                 p->Buscaconta(true);
             },
             [](QWidget* p) { return static_cast<TFpesqConta*>(p)->Grid; }, dinheiro},
            {"caixa_ouro", [] { return new TFpesqcaixaouro; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFpesqcaixaouro*>(w);
                 p->dtinicio->defineData(mes);
                 p->dtfinal->defineData(fimMes);
                 p->BuscaConta();
             },
             [](QWidget* p) { return static_cast<TFpesqcaixaouro*>(p)->DBGrid1; }, ouro},
            {"extrato_conjunto", [] { return new TFExtratoConjunto; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFExtratoConjunto*>(w);
                 p->ecod->setText(razao::ContaMovimentada);
                 p->LocalizaConta();
                 p->edtDataIni->defineData(inicio);
                 p->edtDataFin->defineData(opcoes.fim);
                 p->bPesquisarClick();
             },
             [](QWidget* p) { return static_cast<TFExtratoConjunto*>(p)->RxDBGrid1; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFExtratoConjunto*>(w);
                 FiltroFichaConjunta f;
                 f.codEmpresa = razao::Empresa;
                 f.cliente = razao::ContaMovimentada;
                 f.vinculada = p->vinculada();
                 f.inicio = p->edtDataIni->data();
                 f.fim = p->edtDataFin->data();
                 ParametrosSQL ps;
                 const QString sql = ExtratoConjunto::Sql(f, ps);
                 return Comandos{{sql, ps}};
             }},
            {"saldo_clientes", [] { return new TFcontaclientes; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFcontaclientes*>(w);
                 p->datacaixa->defineData(opcoes.fim);
                 p->BuscaConta();
             },
             [](QWidget* p) { return static_cast<TFcontaclientes*>(p)->DBGrid1; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFcontaclientes*>(w);
                 FiltroSaldoClientes f;
                 f.codEmpresa = razao::Empresa;
                 f.dataCaixa = p->datacaixa->data();
                 f.contasExcluidas = CodigosContaLista(sessao().ContaClienteExcluida);
                 f.contasRemessaOuro = CodigosContaLista(sessao().ContaRemessaOuro);
                 f.fechamento = p->rbReal->isChecked()   ? TipoFechamento::Real
                                : p->rbOuro->isChecked() ? TipoFechamento::Ouro
                                                         : TipoFechamento::Todos;
                 f.somenteDiferenteZero = p->chsaldozero->isChecked();
                 ParametrosSQL ps;
                 const QString sql = SaldoClientes::Sql(f, ps);
                 return Comandos{{sql, ps}};
             }},
            {"apuracao_contas", [] { return new TFapuracaocontas; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFapuracaocontas*>(w);
                 p->dtinicio->defineData(inicio);
                 p->dtfinal->defineData(opcoes.fim);
                 p->BuscaConta();
             },
             [](QWidget* p) { return static_cast<TFapuracaocontas*>(p)->DBGrid1; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFapuracaocontas*>(w);
                 FiltroApuracao f;
                 f.codEmpresa = razao::Empresa;
                 f.inicio = p->dtinicio->data();
                 f.fim = p->dtfinal->data();
                 f.somenteDiferenteZero = p->chsaldozero->isChecked();
                 ParametrosSQL ps;
                 const QString sql = ApuracaoContas::Sql(f, ps);
                 QString interno = sql;
                 interno.truncate(interno.lastIndexOf(QStringLiteral("ORDER BY")));
                 return Comandos{
                     {sql, ps},
                     {QStringLiteral("SELECT SUM(CREDITOREAL) AS CREDITOREAL, SUM(DEBITOREAL) AS DEBITOREAL,"
                                     " SUM(CREDITOFINO) AS CREDITOFINO, SUM(DEBITOFINO) AS DEBITOFINO,"
                                     " SUM(SALDOREAL) AS SALDOREAL, SUM(SALDOFINO) AS SALDOFINO FROM (") +
                          interno + QStringLiteral(") X"),
                      ps}};
             }},
            {"lancamentos_por_data",
             [] { return new Tfrelcontalancdata; },
             [&](QWidget* w) {
                 auto* p = static_cast<Tfrelcontalancdata*>(w);
                 p->dtinicio->defineData(mes);
                 p->dtfinal->defineData(fimMes);
                 p->combo_tipo_data->setCurrentIndex(int(TipoDataLanc::Todos));
                 // What "Imprimir" reads before the print.
                 LancamentosPorData::Busca(DM().trans(), p->qrlancamentos, p->filtro());
                 DM().trans().commitRetaining();
             },
             {},
             [](QWidget* w) {
                 ParametrosSQL ps;
                 const QString sql =
                     LancamentosPorData::Sql(static_cast<Tfrelcontalancdata*>(w)->filtro(), ps);
                 return Comandos{{sql, ps}};
             },
             [](QWidget* w) { return static_cast<Tfrelcontalancdata*>(w)->qrlancamentos.totalRegistros(); }},
            {"entrada_ouro", [] { return new TFpesquisaentradaouro; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFpesquisaentradaouro*>(w);
                 p->ecod->setText(vinculada);
                 p->LocalizaConta();
                 p->dtinicio->defineData(inicio);
                 p->dtfinal->defineData(opcoes.fim);
                 p->BuscaConta();
             },
             [](QWidget* p) { return static_cast<TFpesquisaentradaouro*>(p)->DBGrid1; },
             [&](QWidget*) {
                 // The gold account's file and the money postings of the client linked to it.
                 Comandos c;
                 const auto ficha = [&](const QString& codigo, bool soDinheiro) {
                     c.append({EntradaOuro::SqlFicha(soDinheiro),
                               ParametrosSQL{{QStringLiteral("CODEMPRESA"), razao::Empresa},
                                             {QStringLiteral("CODIGO"), codigo},
                                             {QStringLiteral("DATAINI"), inicio},
                                             {QStringLiteral("DATAFIM"), opcoes.fim}}});
                     FiltroExtrato f;
                     f.codEmpresa = razao::Empresa;
                     f.codigo = codigo;
                     if (soDinheiro)
                         f.tipo2 = {QStringLiteral("R")};
                     c.append(saldoAnterior(f, inicio));
                 };
                 ficha(vinculada, false);
                 ficha(razao::ContaMovimentada, true);
                 return c;
             }},
            {"ordens_pagamento", [] { return new TFrmPesqOP; },
             [&](QWidget* w) {
                 auto* p = static_cast<TFrmPesqOP*>(w);
                 p->datainicial->setDate(mes);
                 p->datafinal->setDate(fimMes);
                 p->BFILTRARClick();
             },
             [](QWidget* p) { return static_cast<TFrmPesqOP*>(p)->Grid; },
             [&](QWidget*) {
                 return Comandos{
                     {ConsultaOP::SqlOps() + " and OPS.EMISSAO >= :EMISSAO1 and OPS.EMISSAO < :EMISSAO2",
                      ParametrosSQL{
                          {QStringLiteral("CODEMPRESA"), razao::Empresa},
                          {QStringLiteral("EMISSAO1"), QDateTime(mes, QTime(0, 0))},
                          {QStringLiteral("EMISSAO2"), QDateTime(fimMes.addDays(1), QTime(0, 0))}}}};
             }},
        };

        {
            // The register's list alone (query, copy into the dataset, its indexes), no widgets,
            // and the register's construction.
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

        QList<QPair<QString, double>> razoes;
        for (const Caso& c : casos) {
            std::vector<double> pagina, motor;
            int linhas = 0, linhasMotor = 0;
            for (int i = 0; i < Repeticoes; ++i) {
                Comandos comandos;
                pagina.push_back(abrePagina(c, linhas, comandos));
                db::Transaction& t = dm.trans();
                if (!t.isActive())
                    t.start();
                QElapsedTimer m;
                m.start();
                for (qsizetype k = 0; k < comandos.size(); ++k) {
                    const int n = leTudo(t, comandos[k].first, comandos[k].second);
                    if (k == 0)
                        linhasMotor = n;
                }
                motor.push_back(razao::ms(m));
                t.commitRetaining();
            }
            const double a = mediana(pagina), b = mediana(motor);
            const QString nome = QLatin1String(c.nome);
            mede(nome + QStringLiteral("_linhas"), linhas, "linhas");
            mede(nome + QStringLiteral("_linhas_motor"), linhasMotor, "linhas");
            mede(nome + QStringLiteral("_pagina"), a, "ms");
            mede(nome + QStringLiteral("_motor"), b, "ms");
            razoes.append({nome, b > 0 ? a / b : 0});
        }
        for (const auto& [nome, r] : razoes)
            mede(nome + QStringLiteral("_razao"), r, "x");
        dm.FechaConexoes();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "erro: %s\n", e.what());
        return 1;
    }
    return 0;
}
