#include "gold/telaanalises.h"

#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "shell/trataexcecao.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TelaAnalises::TelaAnalises(QWidget* parent) : QDialog(parent) {
    KitPagina kit(this);
    raiz_ = kit.raiz();
    filtros_ = new QHBoxLayout;
    raiz_->addLayout(filtros_);
    edtInicial = DataPagina(u"edtInicial"_s, this);
    edtFinal = DataPagina(u"edtFinal"_s, this);
    auto* l1 = new QLabel(u"Data &inicial:"_s, this);
    l1->setBuddy(edtInicial);
    auto* l2 = new QLabel(u"Data &final:"_s, this);
    l2->setBuddy(edtFinal);
    filtros_->addWidget(l1);
    filtros_->addWidget(edtInicial);
    filtros_->addWidget(l2);
    filtros_->addWidget(edtFinal);
    botoes_ = new QHBoxLayout;
    raiz_->addLayout(botoes_);
    DBGrid1 = new TGradeDados(this);
    DBGrid1->setObjectName(u"DBGrid1"_s);
    raiz_->addWidget(DBGrid1, 1);
    edtInicial->installEventFilter(this);
    edtFinal->installEventFilter(this);
    kit.focoInicial(edtInicial);
    resize(1000, 560);
}

QPushButton* TelaAnalises::botao(const char* nome, const QString& texto) {
    auto* b = new QPushButton(texto, this);
    b->setObjectName(QString::fromLatin1(nome));
    b->setAutoDefault(false);
    b->installEventFilter(this);
    botoes_->addWidget(b);
    return b;
}

void TelaAnalises::colunas(const QList<ColunaGrade>& c) {
    DBGrid1->defineDados(&qrtickets, c);
}

QString TelaAnalises::idAtual() const {
    const int l = DBGrid1->linhaAtual();
    return l < 0 ? QString() : db::textoDe(qrtickets.valor(l, u"IDANALIZE"_s)).trimmed();
}

QString TelaAnalises::empresaAtual() const {
    const int l = DBGrid1->linhaAtual();
    return l < 0 ? QString() : db::textoDe(qrtickets.valor(l, u"CODEMPRESA"_s)).trimmed();
}

FiltroAnalises TelaAnalises::filtroPeriodo(EstadoAnalise estado) const {
    FiltroAnalises f = FiltroAnalises::daSessao(sessao(), estado);
    f.inicio = edtInicial->data();
    f.fim = edtFinal->data();
    return f;
}

void TelaAnalises::datasDeHoje() {
    const QDate hoje = QDate::currentDate();
    edtInicial->defineData(hoje);
    edtFinal->defineData(hoje);
}

void TelaAnalises::busca(const FiltroAnalises& f) {
    if (!DatasValidas(this))
        return;
    db::Transaction& t = DM().trans();
    try {
        ListaAnalises::Busca(t, qrtickets, f, sessao().MascaraFino);
        t.commitRetaining();
    } catch (...) {
        if (t.isActive())
            t.rollbackRetaining();
        throw;
    }
    if (!qrtickets.vazio())
        DBGrid1->defineLinhaAtual(0);
}

void TelaAnalises::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_F2:
        Protegido([this] { pesquisa(); });
        return;
    case Qt::Key_F4:
    case Qt::Key_Escape:
        reject();
        return;
    default:
        if (tecla(e->key()))
            return;
        QDialog::keyPressEvent(e);
    }
}

bool TelaAnalises::eventFilter(QObject* o, QEvent* e) {
    if (e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            if (auto* b = qobject_cast<QPushButton*>(o))
                b->click();
            else
                focusNextChild();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
