#pragma once
// Pages of the main window whose posting button follows one of the main window's posting actions:
// the button is available exactly while that action is (the user's right), asked at the moment
// of the click, so a right changed since the page opened counts.

#include "shell/uprincipal.h"

#include <QAction>
#include <QPointer>
#include <functional>

// True while the main window's action `acao` exists and is enabled.
inline std::function<bool()> AcaoPrincipalHabilitada(TFprincipal& p, const QString& acao) {
    QPointer<TFprincipal> principal(&p);
    return [principal, acao] {
        QAction* a = principal ? principal->acao(acao) : nullptr;
        return a && a->isEnabled();
    };
}

// Registers page `T` (a widget with `std::function<bool()> podeLancar`) on `acao`, its posting
// button following `acaoLancamento`.
template <class T>
void RegistraPaginaComLancamento(const QString& acao, const QString& acaoLancamento) {
    TFprincipal::registraTela(acao, [acaoLancamento](TFprincipal& p) -> QWidget* {
        auto* t = new T(&p);
        t->podeLancar = AcaoPrincipalHabilitada(p, acaoLancamento);
        return t;
    });
}
