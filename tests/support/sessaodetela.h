#pragma once
// The workstation of a screen test: a fresh system folder, the test database open in a data
// module, a user ("MARIA" of company 1) whose settings file lives under the folder's Temp/, and
// every message box answered by a script; the program's rules of typing (RegrasEntrada) hold. The
// session is cleared again when the test ends, also when it stops early.

#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ui/regrasentrada.h"
#include "core/ufuncoes.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QDir>
#include <QTemporaryDir>

struct SessaoDeTela {
    QTemporaryDir pasta;
    TDM dm;
    ScriptedMensagens msg;
    MensagensInstaladas instaladas{msg};

    explicit SessaoDeTela(const TestDatabase& base) {
        dm.AbreConexoes(base.params());
        Sessao& s = sessao();
        s.limpa();
        s.CodEmpresa = QStringLiteral("1");
        s.NomeUsuario = QStringLiteral("MARIA");
        s.PastaSistema = pasta.path() + u'/';
        s.ArquivoIniUsuario = QStringLiteral("Temp/MARIA.ini");
        QDir(pasta.path()).mkpath(QStringLiteral("Temp"));
        // The keys and the focus behave as in the program.
        InstalaRegrasEntrada();
    }
    ~SessaoDeTela() { sessao().limpa(); }
    SessaoDeTela(const SessaoDeTela&) = delete;
    SessaoDeTela& operator=(const SessaoDeTela&) = delete;
};
