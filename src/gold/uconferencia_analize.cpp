/*
 * Builds the assay settlement dialog: read-only fields describing one posting, plus two
 * four-decimal fine-gold editors and two buttons. abre loads the posting through
 * ConferenciaAnalise and fills the fields; typing in "Resultado Fino" recomputes "Diferença Fino"
 * from the posting's fine gold, and BGRAVARClick passes both values with the CONTA_ANALIZE
 * parameter to ConferenciaAnalise::grava, which decides whether the dialog closes. The event
 * filter makes Enter walk the editors and click buttons.
 */
#include "gold/uconferencia_analize.h"

#include "core/abretela.h"
#include "core/formato.h"
#include "core/mensagens.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "shell/trataexcecao.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {
// Display mask for the two editors, with a positive and a negative section, both showing four
// decimals.
const QString MascaraFino4 = u" ,0.0000;- ,0.0000"_s;
}

TFconferencia_analize::TFconferencia_analize(QWidget* parent)
    : QDialog(parent), conferencia_(std::make_unique<ConferenciaAnalise>(DM(), mensagens(), sessao())) {
    setObjectName(u"Fconferencia_analize"_s);
    setWindowTitle(u"Conferência de analize"_s);
    // Display fields are read-only and out of the focus chain, so Enter and Tab only visit the two
    // editors and the two buttons.
    const auto leitura = [this](const char* nome) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(nome));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        return e;
    };
    idconta = leitura("idconta");
    codigo = leitura("codigo");
    nome = leitura("nome");
    historico = leitura("historico");
    data = leitura("data");
    bruto = leitura("bruto");
    teor = leitura("teor");
    fino = leitura("fino");
    // The numeric fields are right-aligned.
    for (QLineEdit* e : {bruto, teor, fino})
        e->setAlignment(Qt::AlignRight);
    rresultado = new EditValor(TipoValor::Fino, this);
    // Both editors keep exactly four decimals.
    rresultado->defineCasas(4, 4);
    rresultado->setObjectName(u"rresultado"_s);
    rresultado->defineMascara(MascaraFino4);
    rdiferencafino = new EditValor(TipoValor::Fino, this);
    rdiferencafino->defineCasas(4, 4);
    rdiferencafino->setObjectName(u"rdiferencafino"_s);
    rdiferencafino->defineMascara(MascaraFino4);
    BGRAVAR = new QPushButton(u"&Gravar"_s, this);
    BGRAVAR->setObjectName(u"BGRAVAR"_s);
    BCANCELAR = new QPushButton(u"&Cancelar"_s, this);
    BCANCELAR->setObjectName(u"BCANCELAR"_s);

    auto* form = new QFormLayout;
    form->addRow(u"Id Lanc:"_s, idconta);
    form->addRow(u"Código"_s, codigo);
    form->addRow(u"Descrição"_s, nome);
    form->addRow(u"Descrição"_s, historico);
    form->addRow(u"Data"_s, data);
    form->addRow(u"Bruto"_s, bruto);
    form->addRow(u"Teor"_s, teor);
    form->addRow(u"Fino"_s, fino);
    form->addRow(u"&Resultado Fino"_s, rresultado);
    form->addRow(u"&Diferença Fino"_s, rdiferencafino);
    auto* botoes = new QHBoxLayout;
    botoes->addStretch(1);
    for (QPushButton* b : {BGRAVAR, BCANCELAR}) {
        // With autoDefault off, Enter does not fire a default button; the filter clicks the
        // focused button instead.
        b->setAutoDefault(false);
        b->installEventFilter(this);
        botoes->addWidget(b);
    }
    auto* raiz = new QVBoxLayout(this);
    raiz->addLayout(form);
    raiz->addLayout(botoes);
    rresultado->installEventFilter(this);
    rdiferencafino->installEventFilter(this);
    // This order fixes where focusNextChild in the filter goes: result, difference, Gravar,
    // Cancelar.
    setTabOrder(rresultado, rdiferencafino);
    setTabOrder(rdiferencafino, BGRAVAR);
    setTabOrder(BGRAVAR, BCANCELAR);

    // textEdited fires only on typing, not on defineValor, so the zero reset in abre does not
    // recompute, and a typed difference stays until the result is edited again.
    connect(rresultado, &QLineEdit::textEdited, this, [this] { rresultadoChange(); });
    connect(BGRAVAR, &QPushButton::clicked, this, Protege([this] { BGRAVARClick(); }));
    connect(BCANCELAR, &QPushButton::clicked, this, &QDialog::reject);
    setMinimumWidth(420);
}

TFconferencia_analize::~TFconferencia_analize() = default;

bool TFconferencia_analize::abre(const QString& codEmpresa, const QString& idConta) {
    // An empty result means the posting was not found; the caller then does not run the dialog.
    const auto l = conferencia_->carrega(codEmpresa, idConta);
    if (!l) {
        MsgAtencao(u"Lançamento não encontrado."_s, u"Atenção"_s);
        return false;
    }
    // The posting is kept by value so rresultadoChange and BGRAVARClick use its fine gold after
    // loading.
    lancamento_ = *l;
    idconta->setText(l->idConta);
    codigo->setText(l->codigo);
    nome->setText(l->nome);
    historico->setText(l->historico);
    // An invalid date shows as an empty field rather than as formatted text.
    data->setText(l->data.isValid() ? ptbr::formataData(l->data) : QString());
    bruto->setText(ptbr::formataMascara(l->bruto, u",0.00"_s));
    teor->setText(ptbr::formataMascara(l->teor, u",0.00"_s));
    fino->setText(ptbr::formataMascara(l->fino, u",0.00"_s));
    // Both editors restart at zero for each loaded posting.
    rresultado->defineValor(Decimal(0));
    rdiferencafino->defineValor(Decimal(0));
    rresultado->setFocus();
    return true;
}

void TFconferencia_analize::rresultadoChange() {
    // The difference is derived from the typed result and the posting's fine gold by
    // DiferencaConferencia.
    rdiferencafino->defineValor(DiferencaConferencia(rresultado->valor(), lancamento_.fino));
}

void TFconferencia_analize::BGRAVARClick() {
    using R = ConferenciaAnalise::Resultado;
    const R r = conferencia_->grava(lancamento_, rresultado->valor(), rdiferencafino->valor(),
                                    DM().qrParametros.texto(u"CONTA_ANALIZE"_s));
    // Gravado, NadaAGravar and Falhou close the dialog as accepted; Recusado keeps it open with
    // the focus on the result; any other outcome leaves the dialog as it is.
    if (r == R::Gravado || r == R::NadaAGravar || r == R::Falhou)
        accept();
    else if (r == R::Recusado)
        rresultado->setFocus();
}

bool TFconferencia_analize::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            // Enter on a focused button presses it.
            if (auto* b = qobject_cast<QPushButton*>(o)) {
                b->click();
            } else {
                // As Tab would: the button reached shows its focus.
                setAttribute(Qt::WA_KeyboardFocusChange);
                focusNextChild();
            }
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void RegistraConferenciaAnalise() {
    // The dialog is modal and lives only for the call; it runs only when the posting named by
    // CODEMPRESA and IDCONTA loads.
    RegistraAbreTela(u"TFconferencia_analize"_s, [](QWidget* pai, const QVariantMap& a) {
        TFconferencia_analize d(pai);
        if (d.abre(a.value(u"CODEMPRESA"_s).toString(), a.value(u"IDCONTA"_s).toString()))
            d.exec();
    });
}
