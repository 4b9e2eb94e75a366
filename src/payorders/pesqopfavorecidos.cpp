/*
 * A payee search dialog for payment orders. Text typed in editLoc is searched through
 * PesquisaFavorecidosOP on the grid's current index column, the matches fill DBGrid1 from
 * qrPesquisa, and the current row's address, district and city are shown below the grid. The
 * constructor runs a first search and restores the column layout, and done() saves that layout
 * once. An event filter on the edit and the grid handles the keys: Enter searches or picks, Down
 * enters the grid, and Escape backs out. Tag is set to 1 when a row is picked and to 0 when Escape
 * closes the dialog from the edit.
 */
#include "payorders/pesqopfavorecidos.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/configuracolunas.h"
#include "core/ui/gradedados.h"
#include "payorders/favorecidosop.h"
#include "core/ui/campos.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QVBoxLayout>

namespace {
// Settings section for the grid state, read and written only when the session has a user settings
// file.
const QString Secao = QStringLiteral("PesqOPFavorecidos");
const QString ArquivoGrade = QStringLiteral("GridPesqOPFavorecidos.ini");
} // namespace

TFrmPesqOPFavorecidos::TFrmPesqOPFavorecidos(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmPesqOPFavorecidos"));
    setWindowTitle(QStringLiteral("Pesquisa Favorecidos"));
    resize(900, 500);
    auto* raiz = new QVBoxLayout(this);
    raiz->addWidget(new QLabel(QStringLiteral("Conteúdo"), this));
    editLoc = new QLineEdit(this);
    editLoc->setObjectName(QStringLiteral("editLoc"));
    MarcaSemColuna(editLoc); // a search text
    raiz->addWidget(editLoc);
    DBGrid1 = new TGradeDados(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    raiz->addWidget(DBGrid1, 1);
    auto* baixo = new QGridLayout;
    raiz->addLayout(baixo);
    // Builds one labelled read-only field, with the label on row 0 and the edit on row 1 of column
    // c. NoFocus leaves tabbing to editLoc and the grid.
    auto ro = [&](const QString& r, const QString& nome, int c) {
        auto* e = new QLineEdit(this);
        e->setObjectName(nome);
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        baixo->addWidget(new QLabel(r, this), 0, c);
        baixo->addWidget(e, 1, c);
        return e;
    };
    edEndereco = ro(QStringLiteral("Endereço"), QStringLiteral("edEndereco"), 0);
    edBairro = ro(QStringLiteral("Bairro"), QStringLiteral("edBairro"), 1);
    edCidade = ro(QStringLiteral("Cidade"), QStringLiteral("edCidade"), 2);

    // Queries qrPesquisa on FAVORECIDO with a fixed text before defineDados, so the grid is bound
    // to a dataset that is already open.
    PesquisaFavorecidosOP(DM().trans()).pesquisa(qrPesquisa, QStringLiteral("FAVORECIDO"),
                                                 QStringLiteral("9999999999"));
    DBGrid1->defineDados(&qrPesquisa, {{"FAVORECIDO", "FAVORECIDO", 220},
                                       {"CPFCNPJFAVORECIDO", "CPF/CNPJ", 120},
                                       {"DESCTIPOPAGAMENTO", "TIPO PGTO.", 90},
                                       {"DOCPAGAMENTO", "CONTA / PIX / DOC", 150},
                                       {"AGENCIA", "AGENCIA", 70},
                                       {"BANCO", "BANCO", 100},
                                       {"REMETENTE", "REMETENTE", 160}});
    // DOCPAGAMENTO cannot be sorted on, and sorting on the description column orders by the
    // TIPOPAGAMENTO code instead.
    DBGrid1->ignoraOrdenacao({"DOCPAGAMENTO"});
    DBGrid1->remapeiaOrdenacao(QStringLiteral("DESCTIPOPAGAMENTO"), QStringLiteral("TIPOPAGAMENTO"));
    CarregaColunasGrid(DBGrid1, ArquivoGrade);
    // Default order, set before any saved grid state is restored.
    DBGrid1->defineOrdem(QStringLiteral("FAVORECIDO"), QStringLiteral("ASC"), false);
    if (!sessao().ArquivoIniUsuario.isEmpty())
        RestauraEstadoGrade(DBGrid1, Secao, QStringLiteral("FAVORECIDO"), true);
    auto* popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("PopupMenu1"));
    popup->addAction(QStringLiteral("Colunas"), this, [this] { ConfiguraColunasGrid(DBGrid1, {}, this); });
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            [this, popup](const QPoint& p) { popup->popup(DBGrid1->viewport()->mapToGlobal(p)); });
    editLoc->installEventFilter(this);
    DBGrid1->installEventFilter(this);
    // Every move of the current row refreshes the three address fields.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this] { mostraEndereco(); });
}

TFrmPesqOPFavorecidos::~TFrmPesqOPFavorecidos() = default;

void TFrmPesqOPFavorecidos::done(int r) {
    // gravado_ limits the layout save to the first call of done().
    if (!gravado_) {
        gravado_ = true;
        // A failed save is swallowed, so the dialog still closes with r.
        try {
            if (!sessao().ArquivoIniUsuario.isEmpty())
                GravaEstadoGrade(DBGrid1, Secao);
            SalvaColunasGrid(DBGrid1, ArquivoGrade);
        } catch (...) {
            // The layout is a convenience only.
        }
    }
    QDialog::done(r);
}

QString TFrmPesqOPFavorecidos::valorAtual(const QString& campo) const {
    return db::textoDe(DBGrid1->valorAtual(campo));
}

void TFrmPesqOPFavorecidos::AbrePesquisaFavorecidos(const QString& texto) {
    // The text is matched against the grid's current index column, so the column the grid is
    // ordered by decides what is searched. That column's order is then applied again.
    PesquisaFavorecidosOP(DM().trans()).pesquisa(qrPesquisa, DBGrid1->campoIndex(), texto);
    DBGrid1->defineOrdem(DBGrid1->campoIndex(), DBGrid1->orderBy());
    // Selects the first match so Enter in the grid can pick it at once. With no match,
    // mostraEndereco clears the fields.
    if (!qrPesquisa.vazio())
        DBGrid1->defineLinhaAtual(0);
    mostraEndereco();
}

void TFrmPesqOPFavorecidos::mostraEndereco() {
    // The fields are cleared when the result is empty or there is no current row (linhaAtual below
    // 0).
    const bool tem = !qrPesquisa.vazio() && DBGrid1->linhaAtual() >= 0;
    edEndereco->setText(tem ? valorAtual(QStringLiteral("ENDERECO")) : QString());
    edBairro->setText(tem ? valorAtual(QStringLiteral("BAIRRO")) : QString());
    edCidade->setText(tem ? valorAtual(QStringLiteral("CIDADE")) : QString());
}

void TFrmPesqOPFavorecidos::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Runs only on the first show. Text put in editLoc before showing is searched at once, and
    // focus moves to the grid only if something matched.
    if (mostrado_)
        return;
    mostrado_ = true;
    if (!editLoc->text().trimmed().isEmpty()) {
        AbrePesquisaFavorecidos(editLoc->text());
        if (!qrPesquisa.vazio())
            DBGrid1->setFocus();
    }
}

bool TFrmPesqOPFavorecidos::eventFilter(QObject* o, QEvent* e) {
    if (e->type() != QEvent::KeyPress)
        return QDialog::eventFilter(o, e);
    auto* k = static_cast<QKeyEvent*>(e);
    const bool enter = k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter;
    if (o == editLoc) {
        if (enter) {
            if (!editLoc->text().trimmed().isEmpty()) {
                AbrePesquisaFavorecidos(editLoc->text());
                if (!qrPesquisa.vazio())
                    DBGrid1->setFocus();
            }
            // Enter is consumed even with blank text, so it does not go on to the dialog.
            return true;
        }
        // Down enters the grid only when there are rows.
        if (k->key() == Qt::Key_Down && !qrPesquisa.vazio()) {
            DBGrid1->setFocus();
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            // Escape in the edit closes the dialog as rejected, with Tag 0.
            Tag = 0;
            reject();
            return true;
        }
    } else if (o == DBGrid1) {
        if (enter) {
            // A pick needs a current row with a non-blank FAVORECIDO. Otherwise Enter is swallowed
            // and the dialog stays open.
            if (!qrPesquisa.vazio() && DBGrid1->linhaAtual() >= 0 &&
                !valorAtual(QStringLiteral("FAVORECIDO")).trimmed().isEmpty()) {
                Tag = 1;
                accept();
            }
            return true;
        }
        if (k->key() == Qt::Key_Escape) {
            // Escape in the grid returns to the search text instead of closing the dialog.
            editLoc->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
