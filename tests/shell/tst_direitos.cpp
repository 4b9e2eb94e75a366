// The rights engine: classes, USUARIO_ACESSOS rows, the session's rights flags and what of the ribbon
// and the classic menu a user sees; the action list itself.

#include "core/db/database.h"
#include "shell/acoes.h"
#include "shell/direitos.h"
#include "support/testdatabase.h"

#include <QSet>
#include <QTest>

using namespace direitos;

class TstDireitos : public QObject {
    Q_OBJECT

private slots:
    void acaoHabilitada_data();
    void acaoHabilitada();
    void listaDeAcoes();
    void semLinhasSoClasse99();
    void linhasDoBanco();
    void liberacoesNaSessao();
    void ribbonGruposEAbasVazios();
    void menuClassico_data();
    void menuClassico();
};

// Class 99 is enabled with or without a row, even when the row says "N". Class 0 is enabled only
// for ADMIN. Classes 2 and 30 need a row whose access is exactly "S", so "s", "" and "N" refuse,
// while ADMIN enables every class whether or not there is a row.
void TstDireitos::acaoHabilitada_data() {
    QTest::addColumn<int>("classe");
    QTest::addColumn<bool>("temLinha");
    QTest::addColumn<QString>("acesso");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("esperado");

    QTest::newRow("99 sem linha") << 99 << false << "" << false << true;
    QTest::newRow("99 com N") << 99 << true << "N" << false << true;
    QTest::newRow("0 com S") << 0 << true << "S" << false << false;
    QTest::newRow("0 sem linha") << 0 << false << "" << false << false;
    QTest::newRow("0 ADMIN") << 0 << false << "" << true << true;
    QTest::newRow("2 com S") << 2 << true << "S" << false << true;
    QTest::newRow("2 com N") << 2 << true << "N" << false << false;
    QTest::newRow("2 sem linha") << 2 << false << "" << false << false;
    QTest::newRow("2 minusculo") << 2 << true << "s" << false << false;
    QTest::newRow("2 vazio") << 2 << true << "" << false << false;
    QTest::newRow("2 ADMIN sem linha") << 2 << false << "" << true << true;
    QTest::newRow("2 ADMIN com N") << 2 << true << "N" << true << true;
    QTest::newRow("30 com S") << 30 << true << "S" << false << true;
    QTest::newRow("30 com N") << 30 << true << "N" << false << false;
    QTest::newRow("30 sem linha") << 30 << false << "" << false << false;
    QTest::newRow("30 ADMIN") << 30 << false << "" << true << true;
}

void TstDireitos::acaoHabilitada() {
    QFETCH(int, classe);
    QFETCH(bool, temLinha);
    QFETCH(QString, acesso);
    QFETCH(bool, admin);
    QFETCH(bool, esperado);
    // A missing row is passed as nullopt, which keeps "no row" apart from a row whose access is
    // empty.
    QCOMPARE(AcaoHabilitada(classe, admin, temLinha ? std::optional<QString>(acesso) : std::nullopt),
             esperado);
}

// Checks the action list itself: 68 actions with distinct names, each in class 0, 2, 30 or 99.
// Every action that carries a Sessao flag is in category Liberacoes, and 17 distinct flags are
// used.
void TstDireitos::listaDeAcoes() {
    const auto& lista = acoes::Acoes();
    QCOMPARE(lista.size(), 68);
    QSet<QString> nomes;
    // Pointers to bool members of Sessao, so the set counts distinct flags rather than actions.
    QSet<bool Sessao::*> flags;
    for (const acoes::DefAcao& a : lista) {
        QVERIFY2(!nomes.contains(a.nome), qPrintable(a.nome));
        nomes << a.nome;
        QVERIFY(QList<int>({0, 2, 30, 99}).contains(a.classe));
        if (a.liberacao) {
            QCOMPARE(a.categoria, QString("Liberacoes"));
            flags << a.liberacao;
        }
    }
    QCOMPARE(flags.size(), 17);
    QCOMPARE(acoes::Acao(u"actC003")->classe, 0);
    QCOMPARE(acoes::Acao(u"actK003")->classe, 2);
    QCOMPARE(acoes::Acao(u"actL024")->classe, 0);
    // menu() gives the code kept in USUARIO_ACESSOS.menu: "actC002" becomes "C002", just as the
    // rows in linhasDoBanco use "C003" for actC003.
    QCOMPARE(acoes::Acao(u"actC002")->menu(), QString("C002"));

    // Every place names an existing action.
    for (const auto& aba : acoes::LayoutRibbon())
        for (const auto& g : aba.grupos)
            for (const auto& b : g.botoes)
                QVERIFY2(b.dropDown() || acoes::Acao(b.acao), qPrintable(b.acao));
    // Items of the classic "Utilitários" menu, recorded by action name, or by their text when they
    // have no action.
    QStringList utilitarios;
    for (const auto* layout : {&acoes::LayoutMainMenu1(), &acoes::LayoutMainMenu2()})
        for (const auto& topo : *layout)
            for (const auto& i : topo.itens) {
                QVERIFY2(i.acao.isEmpty() || acoes::Acao(i.acao), qPrintable(i.acao));
                if (layout == &acoes::LayoutMainMenu1() && topo.titulo == QString("Utilitários"))
                    utilitarios << (i.acao.isEmpty() ? i.texto : i.acao);
            }
    // Each item of the Liberações popup must name an action in category Liberacoes.
    for (const auto& i : acoes::LayoutPopupLiberacoes())
        QCOMPARE(acoes::Acao(i.acao)->categoria, QString("Liberacoes"));
    // The classic "Utilitários" holds its list and no more ("WhatsApp Qr-Code" is the ribbon's).
    QCOMPARE(utilitarios, QStringList({"actK002", "actK003", "actK004", "actK005", "actK006", "actK014", "actK012",
                                       "actK013", "actK008", "actK009", "actK010", "Dados Servidor",
                                       "Data Lançamento", "actK016", "actK017", "actK018", "actSair"}));
}

// Without rows a non-admin user gets only the six actions listed, compared in the order of
// Acoes(). With ADMIN and no rows, every action is enabled.
void TstDireitos::semLinhasSoClasse99() {
    const Direitos d = CalculaDireitos(false, {});
    QStringList habilitadas;
    for (const acoes::DefAcao& a : acoes::Acoes())
        if (d.habilita(a.nome))
            habilitadas << a.nome;
    QCOMPARE(habilitadas, QStringList({"actL003", "actL004", "actL006", "actP004", "actK002", "actSair"}));

    const Direitos admin = CalculaDireitos(true, {});
    for (const acoes::DefAcao& a : acoes::Acoes())
        QVERIFY2(admin.habilita(a.nome), qPrintable(a.nome));
}

// The user code holds a quote and a comment marker. The rows inserted below are found only if
// CarregaDireitos matches this text exactly.
void TstDireitos::linhasDoBanco() {
    TestDatabase base;
    const QString usuario = "7'; --";
    {
        db::Transaction t(base.conexao());
        db::Query q(t,
                    "insert into usuario_acessos (codempresa, codusuario, menu, acesso) values (?, ?, ?, ?)");
        // Each row is company, user, menu code and access. The row for company 2 and the row for
        // user "8" must not count for company 1 and this user.
        const struct {
            const char* empresa;
            QString usuario;
            const char* menu;
            const char* acesso;
        } linhas[] = {
            {"1", usuario, "C003", "S"}, // class 0: never for anyone but ADMIN
            {"1", usuario, "K003", "S"}, {"1", usuario, "R003", "N"},
            {"1", usuario, "L007", "S"}, {"1", usuario, "L024", "S"}, // class 0 rights-only
            {"2", usuario, "K008", "S"},                              // another company
            {"1", "8", "R004", "S"},                                  // another user
        };
        for (const auto& l : linhas) {
            q.bind(0, QString(l.empresa))
                .bind(1, l.usuario)
                .bind(2, QString(l.menu))
                .bind(3, QString(l.acesso));
            q.execute();
        }
        t.commit();
    }
    db::Transaction t(base.conexao());
    Sessao s;
    s.NomeUsuario = "MARIA";
    s.CodUsuario = usuario;
    s.CodEmpresa = "1";
    // Traced row by row: C003 and L024 are class 0, so they stay off despite "S". K003 and L007
    // are on with "S", while R003 is off with "N". K008 belongs to another company and R004 to
    // another user, so both are off. actSair is class 99 and on with no row.
    const Direitos d = CarregaDireitos(t, s);
    QVERIFY(!d.admin);
    QCOMPARE(d.habilita("actC003"), false);
    QCOMPARE(d.habilita("actK003"), true);
    QCOMPARE(d.habilita("actR003"), false);
    QCOMPARE(d.habilita("actL007"), true);
    QCOMPARE(d.habilita("actL024"), false);
    QCOMPARE(d.habilita("actK008"), false);
    QCOMPARE(d.habilita("actR004"), false);
    QCOMPARE(d.habilita("actSair"), true);

    // ADMIN holds everything without reading a row.
    s.NomeUsuario = "ADMIN";
    QVERIFY(CarregaDireitos(t, s).habilita("actC003"));
}

// CopiaLiberacoes sets each action's Sessao flag from the computed rights. Of the rows granted,
// flags of class-0 actions stay false, as does every flag whose action was not granted or was
// granted "N".
void TstDireitos::liberacoesNaSessao() {
    Sessao s;
    CopiaLiberacoes(CalculaDireitos(false, {{"L007", "S"}, {"L016", "S"}, {"L025", "S"}, {"L009", "N"}}), s);
    QVERIFY(s.LibDelecaoLancConta);
    QVERIFY(s.LibEstornoLanc);
    QVERIFY(!s.LibZerarConta); // class 0
    QVERIFY(!s.LibAlteraDataLancOps);
    QVERIFY(!s.LibVisualizaLucro);

    // A second copy starts from the rights alone: a flag taken away is cleared.
    CopiaLiberacoes(CalculaDireitos(false, {}), s);
    QVERIFY(!s.LibDelecaoLancConta);

    // For ADMIN every action that carries a flag must leave that flag true.
    CopiaLiberacoes(CalculaDireitos(true, {}), s);
    for (const acoes::DefAcao& a : acoes::Acoes())
        if (a.liberacao)
            QVERIFY2(s.*a.liberacao, qPrintable(a.nome));
}

void TstDireitos::ribbonGruposEAbasVazios() {
    const auto& layout = acoes::LayoutRibbon();
    // Both lambdas return the index of the tab or group with that title, or -1 when there is none.
    auto aba = [&](const QString& titulo) {
        for (int i = 0; i < layout.size(); ++i)
            if (layout[i].titulo == titulo)
                return i;
        return -1;
    };
    auto grupo = [&](int a, const QString& titulo) {
        for (int g = 0; g < layout[a].grupos.size(); ++g)
            if (layout[a].grupos[g].titulo == titulo)
                return g;
        return -1;
    };
    const int cad = aba("Cadastros"), mov = aba("Movimentação"), ren = aba("Rendimento"),
              uti = aba("Utilitários");

    // No rows: only "Trocar Senha" is left on the ribbon (the other class-99 buttons are hidden at design).
    VisibilidadeRibbon v = CalculaRibbon(CalculaDireitos(false, {}));
    QCOMPARE(v.abas[cad], false);
    QCOMPARE(v.abas[mov], false);
    QCOMPARE(v.abas[ren], false);
    QCOMPARE(v.abas[uti], true);
    QCOMPARE(v.grupos[uti][grupo(uti, "Segurança")], true);
    QCOMPARE(v.grupos[uti][grupo(uti, "Parametros")], false);
    QCOMPARE(v.grupos[uti][grupo(uti, "Diversos")], false);
    QCOMPARE(v.grupos[mov][grupo(mov, "Lançamentos")], false);

    // One right of "Rendimento" shows that tab with that group alone.
    v = CalculaRibbon(CalculaDireitos(false, {{"R009", "S"}, {"R003", "N"}}));
    QCOMPARE(v.abas[ren], true);
    QCOMPARE(v.grupos[ren][grupo(ren, "Análise")], false);
    QCOMPARE(v.grupos[ren][grupo(ren, "Fechamento")], true);
    QCOMPARE(v.botoes[ren][grupo(ren, "Fechamento")], QList<bool>({false, true, false}));

    // The "Liberações" drop-down (class 30) stays hidden even with every rights-only action granted.
    Acessos todas;
    for (const acoes::DefAcao& a : acoes::Acoes())
        todas.insert(a.menu(), "S");
    v = CalculaRibbon(CalculaDireitos(false, todas));
    // Index 6 of the Movimentação "Lançamentos" group is the class-30 Liberações drop-down, which
    // stays hidden.
    QCOMPARE(v.botoes[mov][grupo(mov, "Lançamentos")][6], false);
    QCOMPARE(v.abas[cad], false); // all class 0
    QCOMPARE(v.abas[ren], true);

    // An action hidden by a rule does not keep its group alive.
    v = CalculaRibbon(CalculaDireitos(false, {{"R009", "S"}}),
                      [](const QString& a) { return a == "actR009"; });
    QCOMPARE(v.abas[ren], false);

    // ADMIN: the design state.
    v = CalculaRibbon(CalculaDireitos(true, {}));
    for (int a = 0; a < layout.size(); ++a) {
        QVERIFY(v.abas[a]);
        for (int g = 0; g < layout[a].grupos.size(); ++g) {
            QVERIFY(v.grupos[a][g]);
            for (int b = 0; b < layout[a].grupos[g].botoes.size(); ++b)
                QCOMPARE(v.botoes[a][g][b], layout[a].grupos[g].botoes[b].visivelDesign);
        }
    }
}

// Each row gives an item of the first classic menu, whether the user is ADMIN, and the user's
// AUDITORIA flag. The Auditoria item (actK004) follows that flag even for ADMIN, while class-30
// items such as actP006 and actP011 stay visible without a right.
void TstDireitos::menuClassico_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<bool>("admin");
    QTest::addColumn<bool>("visivel");
    QTest::addColumn<QString>("auditoria"); // the user's AUDITORIA flag
    QTest::newRow("tag 0 sem direito") << "actP002" << false << false << "N";
    QTest::newRow("tag 30 sem direito fica: Caixa Ouro") << "actP006" << false << true << "N";
    QTest::newRow("tag 30 sem direito fica: Ficha Conjunta") << "actP011" << false << true << "N";
    QTest::newRow("tag 30 oculto no projeto") << "actL003" << false << false << "N";
    QTest::newRow("tag 99") << "actK002" << false << true << "N";
    QTest::newRow("classe 2 com direito") << "actK003" << false << true << "N";
    QTest::newRow("ADMIN") << "actP002" << true << true << "N";
    QTest::newRow("Auditoria com AUDITORIA S") << "actK004" << false << true << "S";
    QTest::newRow("Auditoria com AUDITORIA N") << "actK004" << false << false << "N";
    QTest::newRow("Auditoria ADMIN com N") << "actK004" << true << false << "N";
    QTest::newRow("Auditoria ADMIN com S") << "actK004" << true << true << "S";
}

void TstDireitos::menuClassico() {
    QFETCH(QString, acao);
    QFETCH(bool, admin);
    QFETCH(bool, visivel);
    QFETCH(QString, auditoria);
    // The "Pesquisas" rights withheld; K004 granted, which a class-0 action ignores.
    const Direitos d = CalculaDireitos(admin, {{"K003", "S"}, {"K004", "S"}, {"P006", "N"}});
    // Looks up the item by action in the first classic menu. Reaching QFAIL means the action has
    // no item there.
    for (const auto& topo : acoes::LayoutMainMenu1())
        for (const auto& i : topo.itens)
            if (i.acao == acao) {
                QCOMPARE(ItemClassicoVisivel(i, d, auditoria), visivel);
                return;
            }
    QFAIL("item not found");
}

QTEST_GUILESS_MAIN(TstDireitos)
#include "tst_direitos.moc"
