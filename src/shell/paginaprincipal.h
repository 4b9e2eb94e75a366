#pragma once
// Pages of the main window whose posting button follows one of the main window's posting actions:
// the button is available exactly while that action is (the user's right), asked at the moment
// of the click, so a right changed since the page opened counts.

#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QAbstractItemView>
#include <QAction>
#include <QMenu>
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

// Registers page `T`, built on the main window.
template <class T>
void RegistraPagina(const QString& acao) {
    TFprincipal::registraTela(acao, [](TFprincipal& p) -> QWidget* { return new T(&p); });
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

// ---- The grid's popup menu of a page.

// A menu named `nome` that the grid opens where the context menu was asked for.
inline QMenu* MenuDaGrade(QAbstractItemView* grade, QWidget* dono, const QString& nome = QStringLiteral("PopupMenu1")) {
    auto* m = new QMenu(dono);
    m->setObjectName(nome);
    grade->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grade, &QWidget::customContextMenuRequested, m,
                     [m, grade](const QPoint& p) { m->popup(grade->viewport()->mapToGlobal(p)); });
    return m;
}

// An entry `nome` of `menu` running `f`, its errors shown by the program's handler.
inline QAction* ItemMenu(QMenu* menu, const QString& nome, const QString& texto, std::function<void()> f) {
    QAction* a = menu->addAction(texto);
    a->setObjectName(nome);
    QObject::connect(a, &QAction::triggered, menu, Protege(std::move(f)));
    return a;
}
