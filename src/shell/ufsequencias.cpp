/*
 * A dialog for listing, adding, editing and deleting the SEQUENCIAS rows of the session's company.
 * ServicoSequencias holds a transaction and the company code; each of its operations starts the
 * transaction when it is inactive, runs its statement and ends with commitRetaining; grava and
 * apaga roll back on failure and rethrow. Tfsequencias shows the rows in a two-column QTableWidget
 * under a button bar. Grid row i mirrors linhas_[i], except for one unsaved new row at the end.
 * linhaEditada_ and nova_ track the single row in edit, and carregando_ mutes itemChanged while
 * code fills cells. The service is created on the first show, so actions that use servico_ need
 * the dialog to have been shown.
 */
#include "shell/ufsequencias.h"

#include "core/db/database.h"
#include "core/sequencias.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "shell/direitos.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <stdexcept>

using namespace Qt::StringLiterals;

// ---- Service

ServicoSequencias::ServicoSequencias(db::Transaction& trans, QString codEmpresa)
    : t_(trans), codEmpresa_(std::move(codEmpresa)) {}

// Starts only when inactive, so operations can call this at their start without restarting a
// transaction already open.
void ServicoSequencias::inicia() {
    if (!t_.isActive())
        t_.start();
}

// Called only from catch blocks just before a rethrow; being noexcept and swallowing its own
// errors, a failed rollback cannot replace the exception being rethrown.
void ServicoSequencias::desfaz() noexcept {
    try {
        if (t_.isActive())
            t_.rollbackRetaining();
    } catch (const std::exception&) {
        // The error that brought us here is the one reported.
    }
}

// Reads every row of the company ordered by table name and commits once all rows are read.
QList<LinhaSequencia> ServicoSequencias::lista() {
    inicia();
    db::Query q(t_, u"select * from sequencias where codempresa = :codempresa order by tabela"_s);
    q.bind(u"codempresa"_s, codEmpresa_);
    q.execute();
    QList<LinhaSequencia> l;
    while (q.next())
        l << LinhaSequencia{q.asString(u"CODEMPRESA"_s), q.asString(u"TABELA"_s), q.asString(u"CAMPO"_s),
                            q.asString(u"PROXIMO"_s)};
    t_.commitRetaining();
    return l;
}

QString ServicoSequencias::valida(const LinhaSequencia& l) {
    // Built once. It accepts 1 to 12 digits after trimming: "007" passes, while "", "12a" or a
    // 13-digit value are refused. Twelve digits at most keeps toLongLong in salvar well inside
    // qint64.
    static const QRegularExpression digitos(u"^[0-9]{1,12}$"_s);
    // Compared after trimming and upper-casing, so a name typed in lower case with spaces still
    // matches its upper-case entry. grava stores the normalized form only after this check.
    if (!TabelasComSequencia().contains(l.tabela.trimmed().toUpper()))
        return u"Tabela inválida: use uma destas: "_s + TabelasComSequencia().join(u", "_s);
    if (!digitos.match(l.proximo.trimmed()).hasMatch())
        return u"O código deve ter de 1 a 12 dígitos."_s;
    return {};
}

// Tables outside the fixed list return 0 without touching the database.
qint64 ServicoSequencias::maiorChave(const QString& tabelaPedida) {
    const QString tabela = tabelaPedida.trimmed().toUpper();
    if (!TabelasComSequencia().contains(tabela))
        return 0;
    // Table and column come from the fixed list of counted tables.
    inicia();
    // Takes the maximum of ExpressaoCodigoNumerico over the table's key column (from
    // CampoChaveTabela), binding the company as a parameter.
    db::Query q(t_, u"select max("_s + ExpressaoCodigoNumerico(CampoChaveTabela(tabela)) + u") as maior from "_s +
                        tabela + u" where codempresa = :codempresa"_s);
    q.bind(u"codempresa"_s, codEmpresa_);
    q.execute();
    // Gives 0 when no row comes back or MAX is null, as it is when the company has no rows in that
    // table.
    const qint64 maior = q.next() && !q.isNull(u"MAIOR"_s) ? q.asInt(u"MAIOR"_s) : 0;
    q.close();
    t_.commitRetaining();
    return maior;
}

LinhaSequencia ServicoSequencias::grava(LinhaSequencia l, const std::optional<LinhaSequencia>& anterior) {
    const QString recusa = valida(l);
    if (!recusa.isEmpty())
        throw std::invalid_argument(recusa.toStdString());
    // Normalized only after valida accepted the row, so " clientes " is stored as "CLIENTES".
    l.tabela = l.tabela.trimmed().toUpper();
    l.proximo = l.proximo.trimmed();
    // An insert takes the service's company and the key column of its table. An update keeps the
    // old company, and keeps the old CAMPO unless the table changed. Renaming row A to B gives
    // CampoChaveTabela(B), while saving A again keeps A's stored CAMPO.
    if (!anterior) {
        l.codEmpresa = codEmpresa_;
        l.campo = CampoChaveTabela(l.tabela);
    } else {
        l.codEmpresa = anterior->codEmpresa;
        l.campo = l.tabela == anterior->tabela.trimmed().toUpper() ? anterior->campo : CampoChaveTabela(l.tabela);
    }
    // Every database step is inside the try, so any failure rolls back through desfaz before the
    // exception reaches the caller.
    try {
        inicia();
        if (!anterior) {
            db::Query q(t_, u"INSERT INTO SEQUENCIAS (CODEMPRESA, TABELA, CAMPO, PROXIMO)"
                            " VALUES (:CODEMPRESA, :TABELA, :CAMPO, :PROXIMO)"_s);
            q.bind(u"CODEMPRESA"_s, l.codEmpresa).bind(u"TABELA"_s, l.tabela).bind(u"CAMPO"_s, l.campo).bind(u"PROXIMO"_s, l.proximo);
            q.execute();
        } else {
            // Keyed on the old company and table, not the new ones, so changing the table name of
            // a row updates that row instead of missing it.
            db::Query q(t_, u"UPDATE SEQUENCIAS SET TABELA = :TABELA, CAMPO = :CAMPO, PROXIMO = :PROXIMO"
                            " WHERE CODEMPRESA = :K_CODEMPRESA AND TABELA = :K_TABELA"_s);
            q.bind(u"TABELA"_s, l.tabela).bind(u"CAMPO"_s, l.campo).bind(u"PROXIMO"_s, l.proximo);
            q.bind(u"K_CODEMPRESA"_s, anterior->codEmpresa).bind(u"K_TABELA"_s, anterior->tabela);
            q.execute();
            // When no row matched the old key, the db::Error thrown here is caught below like any
            // other failure, so the statement is rolled back.
            if (q.rowsAffected() != 1)
                throw db::Error(u"O contador %1 não existe mais."_s.arg(anterior->tabela));
        }
        t_.commitRetaining();
    } catch (...) {
        desfaz();
        throw;
    }
    // Returns the normalized row, which the caller stores in place of what was typed.
    return l;
}

// Deletes by the given row's company and table, committing at once or rolling back and rethrowing.
void ServicoSequencias::apaga(const LinhaSequencia& l) {
    try {
        inicia();
        db::Query q(t_, u"DELETE FROM SEQUENCIAS WHERE CODEMPRESA = :CODEMPRESA AND TABELA = :TABELA"_s);
        q.bind(u"CODEMPRESA"_s, l.codEmpresa).bind(u"TABELA"_s, l.tabela);
        q.execute();
        t_.commitRetaining();
    } catch (...) {
        desfaz();
        throw;
    }
}

// ---- Window

Tfsequencias::Tfsequencias(QWidget* parent) : QDialog(parent) {
    setObjectName(u"fsequencias"_s);
    setWindowTitle(u"Sequencias"_s);
    auto* raiz = new QVBoxLayout(this);
    auto* barra = new QHBoxLayout;
    // A table of button specs drives the loop below. nbPost has no member pointer because salvar
    // returns bool and cannot be stored as a void() member pointer, so it gets its own lambda.
    struct Botao {
        const char* nome;
        QString texto;
        QString dica;
        void (Tfsequencias::*acao)();
    };
    const Botao botoes[] = {
        {"nbFirst", u"|<"_s, u"Primeiro"_s, &Tfsequencias::primeiro},
        {"nbPrior", u"<"_s, u"Anterior"_s, &Tfsequencias::anterior},
        {"nbNext", u">"_s, u"Próximo"_s, &Tfsequencias::proximo},
        {"nbLast", u">|"_s, u"Último"_s, &Tfsequencias::ultimo},
        {"nbInsert", u"+"_s, u"Novo"_s, &Tfsequencias::novo},
        {"nbDelete", u"-"_s, u"Apagar"_s, &Tfsequencias::apagar},
        {"nbEdit", u"▲"_s, u"Editar"_s, &Tfsequencias::editar},
        {"nbPost", u"✓"_s, u"Salvar"_s, nullptr},
        {"nbCancel", u"✗"_s, u"Cancelar"_s, &Tfsequencias::cancelar},
        {"nbRefresh", u"↻"_s, u"Atualizar"_s, &Tfsequencias::atualizar},
    };
    // Each button takes no focus, so clicking one leaves focus and any open cell editor in the
    // grid.
    for (const Botao& b : botoes) {
        auto* t = new QToolButton(this);
        t->setObjectName(QString::fromLatin1(b.nome));
        t->setText(b.texto);
        t->setToolTip(b.dica);
        t->setFocusPolicy(Qt::NoFocus);
        barra->addWidget(t);
        navegador << t;
        if (b.acao)
            connect(t, &QToolButton::clicked, this, Protege([this, a = b.acao] { (this->*a)(); }));
        else
            connect(t, &QToolButton::clicked, this, Protege([this] { salvar(); }));
    }
    barra->addStretch();
    raiz->addLayout(barra);
    grade = new QTableWidget(0, 2, this);
    grade->setObjectName(u"DBGrid1"_s);
    grade->setHorizontalHeaderLabels({u"Tabela"_s, u"Código"_s});
    grade->setColumnWidth(0, 160);
    grade->setColumnWidth(1, 72);
    grade->horizontalHeader()->setStretchLastSection(true);
    grade->setSelectionBehavior(QAbstractItemView::SelectRows);
    grade->setSelectionMode(QAbstractItemView::SingleSelection);
    // Editing starts by double click, the edit key or any typed key, and the itemChanged handler
    // below then marks the row as in edit.
    grade->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                           QAbstractItemView::AnyKeyPressed);
    raiz->addWidget(grade, 1);
    // Ignored while code fills cells (carregando_) or while a row is already in edit, so only the
    // first user change of an existing row starts an edit.
    connect(grade, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* i) {
        if (carregando_ || linhaEditada_ >= 0)
            return;
        linhaEditada_ = i->row(); // typing starts the edit, as in a data grid
        nova_ = false;
    });
    // When the user leaves the row in edit and salvar refuses it, the return to that row is
    // queued. It then runs after Qt has finished the current cell change that is still in
    // progress.
    connect(grade, &QTableWidget::currentCellChanged, this,
            Protege([this](int linha, int, int anteriorLinha, int) {
                // Leaving an edited row posts it, as a data grid does.
                if (linhaEditada_ >= 0 && linha != anteriorLinha && anteriorLinha == linhaEditada_ && !salvar())
                    QMetaObject::invokeMethod(this, [this] { vaiPara(linhaEditada_); }, Qt::QueuedConnection);
            }));
    resize(320, 400);
}

// Creates the service on the first show only, on the counters' own transaction; later shows keep
// the same service and rows.
void Tfsequencias::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (servico_)
        return;
    servico_ = std::make_unique<ServicoSequencias>(DM().TransSequencia(), sessao().CodEmpresa);
    carrega();
    grade->setFocus();
}

// Replaces linhas_ with a fresh read and rebuilds every grid row from it, clearing any edit state.
void Tfsequencias::carrega() {
    linhas_ = servico_->lista();
    carregando_ = true;
    // Resizing the row count drops extra rows or adds empty ones before they are filled.
    grade->setRowCount(int(linhas_.size()));
    for (int i = 0; i < linhas_.size(); ++i) {
        grade->setItem(i, 0, new QTableWidgetItem(linhas_.at(i).tabela));
        auto* c = new QTableWidgetItem(linhas_.at(i).proximo);
        c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        grade->setItem(i, 1, c);
    }
    carregando_ = false;
    linhaEditada_ = -1;
    nova_ = false;
    if (!linhas_.isEmpty())
        grade->setCurrentCell(0, 0);
}

// Clamps the target into range. With 5 rows, proximo from row 4 asks for 5 and stays on 4;
// anterior with no current row (-1) asks for -2 and lands on 0. The current column is kept, or 0
// when there is none.
void Tfsequencias::vaiPara(int linha) {
    if (grade->rowCount() == 0)
        return;
    linha = std::clamp(linha, 0, grade->rowCount() - 1);
    grade->setCurrentCell(linha, std::max(0, grade->currentColumn()));
}

void Tfsequencias::primeiro() { vaiPara(0); }
void Tfsequencias::anterior() { vaiPara(grade->currentRow() - 1); }
void Tfsequencias::proximo() { vaiPara(grade->currentRow() + 1); }
void Tfsequencias::ultimo() { vaiPara(grade->rowCount() - 1); }

// A row already in edit is posted first, and a refusal means no new row is added. The new row is
// added only to the grid; linhas_ gets its entry once salvar succeeds.
void Tfsequencias::novo() {
    if (linhaEditada_ >= 0 && !salvar())
        return;
    carregando_ = true;
    const int l = grade->rowCount();
    grade->insertRow(l);
    grade->setItem(l, 0, new QTableWidgetItem());
    auto* c = new QTableWidgetItem();
    c->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grade->setItem(l, 1, c);
    carregando_ = false;
    linhaEditada_ = l;
    nova_ = true;
    grade->setCurrentCell(l, 0);
    grade->editItem(grade->item(l, 0));
}

// Refused when no row is current or another row is already in edit.
void Tfsequencias::editar() {
    const int l = grade->currentRow();
    if (l < 0 || linhaEditada_ >= 0)
        return;
    linhaEditada_ = l;
    nova_ = false;
    grade->editItem(grade->item(l, std::max(0, grade->currentColumn())));
}

// Returns true at once when nothing is in edit. Otherwise it validates, asks about a code below
// the table's largest key, stores the row and clears the edit state, leaving the row in edit on
// any refusal.
bool Tfsequencias::salvar() {
    if (linhaEditada_ < 0)
        return true;
    // Commit an editor still open.
    if (QWidget* ed = grade->focusWidget(); ed && ed != grade)
        grade->setFocus();
    const int l = linhaEditada_;
    LinhaSequencia nova;
    nova.tabela = grade->item(l, 0)->text().trimmed().toUpper();
    nova.proximo = grade->item(l, 1)->text().trimmed();
    // An existing row uses its stored copy as the update key; a new row uses nullopt, which makes
    // grava insert.
    const std::optional<LinhaSequencia> anterior = nova_ ? std::nullopt : std::optional(linhas_.at(l));
    // Validated here to show the refusal as a message. grava checks again and would throw instead.
    const QString recusa = ServicoSequencias::valida(nova);
    if (!recusa.isEmpty()) {
        MsgAtencao(recusa, u"Atenção"_s);
        return false;
    }
    const qint64 maior = servico_->maiorChave(nova.tabela);
    // Example: PROXIMO "50" while the table's largest key is 120 asks for confirmation; "120" or
    // more does not.
    if (nova.proximo.toLongLong() < maior &&
        !Confirma(u"O código %1 é menor que o maior código já usado na tabela %2 (%3): as próximas inclusões podem "
                  "falhar por código repetido. Confirma ?"_s.arg(nova.proximo, nova.tabela).arg(maior),
                  u"Confirmação"_s))
        return false;
    try {
        const LinhaSequencia gravada = servico_->grava(nova, anterior);
        // The new row is the last grid row, index linhas_.size(), so appending keeps grid row l
        // and linhas_[l] aligned.
        if (nova_)
            linhas_.append(gravada);
        else
            linhas_[l] = gravada;
    } catch (const std::exception& e) {
        if (ConexaoPerdida(e))
            throw; // for the reconnection: what was typed stays
        QString texto = QString::fromUtf8(e.what());
        // For a db::Error its own message is shown in place of what().
        if (const auto* d = dynamic_cast<const db::Error*>(&e))
            texto = d->message();
        MsgAtencao(texto, u"Erro salvando dados"_s);
        return false;
    }
    // The cell shows the normalized name, such as "CLIENTES" for "clientes". carregando_ keeps
    // that write from starting a new edit.
    carregando_ = true;
    grade->item(l, 0)->setText(linhas_.at(l).tabela);
    carregando_ = false;
    linhaEditada_ = -1;
    nova_ = false;
    return true;
}

// A new row is removed from the grid; an existing row gets its stored values back from linhas_.
void Tfsequencias::cancelar() {
    if (linhaEditada_ < 0)
        return;
    const int l = linhaEditada_;
    carregando_ = true;
    if (nova_) {
        grade->removeRow(l);
    } else {
        grade->item(l, 0)->setText(linhas_.at(l).tabela);
        grade->item(l, 1)->setText(linhas_.at(l).proximo);
    }
    carregando_ = false;
    linhaEditada_ = -1;
    nova_ = false;
}

void Tfsequencias::apagar() {
    const int l = grade->currentRow();
    if (l < 0)
        return;
    // An unsaved new row has no database row, so deleting it just discards it.
    if (linhaEditada_ == l && nova_) {
        cancelar();
        return;
    }
    if (!Confirma(u"Apagar o contador %1 ?"_s.arg(linhas_.at(l).tabela), u"Confirmação"_s))
        return;
    servico_->apaga(linhas_.at(l));
    // Reloads everything, since removing a row shifts the indices shared by the grid and linhas_.
    carrega();
}

void Tfsequencias::atualizar() {
    // Drops any pending edit before reloading.
    cancelar();
    carrega();
}

void Tfsequencias::keyPressEvent(QKeyEvent* e) {
    // Escape and Enter are handled here only while a row is in edit; otherwise they reach
    // QDialog's default handling.
    if (e->key() == Qt::Key_Escape && linhaEditada_ >= 0) {
        cancelar();
        return;
    }
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && linhaEditada_ >= 0) {
        Protege([this] { salvar(); })();
        return;
    }
    if (e->key() == Qt::Key_Insert) {
        Protege([this] { novo(); })();
        return;
    }
    QDialog::keyPressEvent(e);
}

void RegistraSequencias() {
    // Registers routine actK005. Users for whom direitos::EhAdmin is false get a message; others
    // get the dialog run modally over the main window.
    TFprincipal::registraRotina(u"actK005"_s, [](TFprincipal& p) {
        if (!direitos::EhAdmin(sessao().NomeUsuario)) {
            MsgAtencao(u"Usuário não e administrador."_s, u"Atenção"_s);
            return;
        }
        Tfsequencias d(&p);
        d.exec();
    });
}
