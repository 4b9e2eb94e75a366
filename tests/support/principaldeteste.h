#pragma once
// The main window of a screen test on the reference screen (1366x768): a fresh database, ADMIN of
// company 1 in ribbon mode, every screen registered, message boxes answered by a script. A test
// calls abre() in its initTestCase (after its own fixture rows, when the window should see them)
// and fecha() in its cleanupTestCase.

#include "app/registrotelas.h"
#include "core/parametrosempresa.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/acoes.h"
#include "shell/uprincipal.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QScrollArea>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <memory>

struct PrincipalDeTeste {
    static inline const QSize Tela{1366, 768};
    // A window manager's title bar takes this much of the screen's height from a maximised window.
    static constexpr int BarraTitulo = 28;

    std::unique_ptr<TestDatabase> base = std::make_unique<TestDatabase>();
    std::unique_ptr<TDM> dm;
    QTemporaryDir pasta;
    ScriptedMensagens msg;
    std::unique_ptr<MensagensInstaladas> instaladas;
    std::unique_ptr<TFprincipal> principal;

    void abre() {
        dm = std::make_unique<TDM>();
        dm->AbreConexoes(base->params());
        instaladas = std::make_unique<MensagensInstaladas>(msg);
        Sessao& s = sessao();
        s.limpa();
        s.CodEmpresa = "1";
        s.CodUsuario = "1";
        s.NomeUsuario = "ADMIN";
        s.UsuarioAuditoria = "S";
        s.Terminal = "TESTE";
        s.PastaSistema = pasta.path() + "/";
        s.PastaPDF = pasta.filePath("PDF") + "/";
        s.PastaLayouts = pasta.filePath("LayOuts") + "/";
        s.ArquivoIniUsuario = "Temp/teste.ini";
        s.DataLancamento = QDate::currentDate();
        s.DataDigitacao = QDate::currentDate();
        s.UtilizaMenuRibbon = "S";
        s.EmpFantasia = "OURO FINO COMERCIO DE METAIS";
        parametros::CarregaParametros(DM(), s);
        RegistraTelas();

        principal = std::make_unique<TFprincipal>();
        principal->IniciaPrincipal();
        principal->Timer2->stop();
        principal->setGeometry(QRect(QPoint(0, 0), Tela));
        principal->show();
        principal->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(principal.get()));
        QCOMPARE(principal->size(), Tela);
    }

    void fecha() {
        principal.reset();
        TFprincipal::limpaRegistros();
        instaladas.reset();
        dm.reset();
        base.reset();
    }

    // The holder the window gives a page (its tab's scroll area), and the room it leaves the page.
    static QScrollArea* areaDaPagina(QWidget* pagina) {
        return qobject_cast<QScrollArea*>(pagina->parentWidget()->parentWidget());
    }
    static QSize salaDaPagina(const QScrollArea* area) {
        return area->maximumViewportSize() - QSize(0, BarraTitulo);
    }
};

// A table of one row per page the program opens (column "acao": the action's name).
inline void LinhasDasPaginas() {
    QTest::addColumn<QString>("acao");
    for (const acoes::DefAcao& a : acoes::Acoes())
        if (a.execucao == acoes::Execucao::Pagina)
            QTest::newRow(qPrintable(a.nome + u' ' + a.caption)) << a.nome;
}
