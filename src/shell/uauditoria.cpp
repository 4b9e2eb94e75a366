/*
 * Builds and runs the audit-trail viewer. SqlAuditoria turns a FiltroAuditoria into one select
 * with named parameters, AbreAuditoria runs it into a MemDataSet, and TFauditoria's widgets supply
 * the filter. On first show the user combo is filled and the current day's rows are loaded. Each
 * change of the grid's current row reads that row's content into the memo. For an EXCLUSAO row
 * naming a posting or a payment order, it also loads the archived row into the tab panel. Grid
 * columns and the row-change connection are set only once, when a dataset first gets its
 * structure.
 */
#include "shell/uauditoria.h"

#include "core/sequencias.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gradedados.h"
#include "core/ui/paginakit.h"
#include "shell/trataexcecao.h"
#include "shell/uprincipal.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QTimeEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// A refused login is written before anyone is logged in, so its row has no user; the name typed
// is the quoted text that ends its content (see the login's audit texts), shown in its place.
const QString NomeDigitado =
    u"case when a.operacao = 'ACESSO_NEGADO' and position('\"' in a.conteudo) > 0 then"
    " cast(substring(a.conteudo from position('\"' in a.conteudo) + 1"
    " for char_length(a.conteudo) - position('\"' in a.conteudo) - 1) as varchar(60)) end"_s;

bool todos(const QString& s) {
    return s.trimmed().isEmpty() || s == u"Todos";
}
} // namespace

// The query starts from "where 1 = 1", so each active filter only appends an " and ..." clause
// together with its parameter; the text and the parameter list must grow in step. Example: only
// data1 set and tabela "CONTA" gives "... where 1 = 1 and a.data >= :data1 and a.tabela = :tabela
// order by ..." with exactly two parameters.
ConsultaAuditoria SqlAuditoria(const FiltroAuditoria& f) {
    ConsultaAuditoria c;
    // The user's name: the user of that code in the row's company first (codes repeat across
    // companies, and a plain join would list the row once per company).
    c.sql = u"select a.CODAUDITORIA, a.CODUSUARIO, a.DATA, a.HORARIO, a.TERMINAL, a.TABELA, a.OPERACAO,"
            " a.IDCONTA, a.CODOPS, a.CODEMPRESA,"
            " coalesce((select first 1 b.usuario from usuario b where b.codusuario = a.codusuario"
            " order by case when b.codempresa = a.codempresa then 0 else 1 end), "_s +
            NomeDigitado + u") as USUARIO from auditoria a where 1 = 1"_s;
    // A null date adds no lower bound; data2 below works the same way for the upper bound.
    if (f.data1.isValid()) {
        c.sql += u" and a.data >= :data1"_s;
        c.parametros << qMakePair(u"data1"_s, db::Value(f.data1));
    }
    if (f.data2.isValid()) {
        c.sql += u" and a.data <= :data2"_s;
        c.parametros << qMakePair(u"data2"_s, db::Value(f.data2));
    }
    // A time box left at 00:00:00 sets no bound, so a lower limit of exactly midnight cannot be
    // asked for.
    if (f.hora1.isValid() && f.hora1 != QTime(0, 0)) {
        c.sql += u" and a.horario >= :horario1"_s;
        c.parametros << qMakePair(u"horario1"_s, db::Value(f.hora1));
    }
    // Likewise an upper bound of 00:00:00 is dropped instead of keeping only rows stamped at
    // midnight.
    if (f.hora2.isValid() && f.hora2 != QTime(0, 0)) {
        c.sql += u" and a.horario <= :horario2"_s;
        c.parametros << qMakePair(u"horario2"_s, db::Value(f.hora2));
    }
    // A row matches when its user code belongs to a user of that name in any company. It also
    // matches when it is a refused login whose typed name equals the value. The same value is
    // bound once per placeholder.
    if (!todos(f.usuario)) {
        c.sql += u" and (exists (select 1 from usuario b"
                 " where b.codusuario = a.codusuario and b.usuario = :usuario) or "_s +
                 NomeDigitado + u" = :usuario_digitado)"_s;
        c.parametros << qMakePair(u"usuario"_s, db::Value(f.usuario));
        c.parametros << qMakePair(u"usuario_digitado"_s, db::Value(f.usuario));
    }
    if (!todos(f.tabela)) {
        c.sql += u" and a.tabela = :tabela"_s;
        c.parametros << qMakePair(u"tabela"_s, db::Value(f.tabela));
    }
    if (!todos(f.operacao)) {
        c.sql += u" and a.operacao = :operacao"_s;
        c.parametros << qMakePair(u"operacao"_s, db::Value(f.operacao));
    }
    // Not trimmed: spaces typed are part of the search, and a % or _ typed in the box keeps its
    // LIKE meaning.
    if (!f.conteudo.isEmpty()) {
        c.sql += u" and a.conteudo like '%' || :texto || '%'"_s;
        c.parametros << qMakePair(u"texto"_s, db::Value(f.conteudo));
    }
    // Newest first by the number, not the text ("99" sorts above "100" as text).
    c.sql += u" order by "_s + ExpressaoCodigoNumerico(u"a.CODAUDITORIA"_s) + u" desc nulls last, a.codauditoria desc"_s;
    return c;
}

// CopiaRegistros is asked to take the field list from the query only while the dataset has none,
// so later filters keep the columns the grid was set up with.
void AbreAuditoria(db::Transaction& t, const FiltroAuditoria& f, MemDataSet& ds) {
    const ConsultaAuditoria c = SqlAuditoria(f);
    db::Query q(t, c.sql);
    ligaParametros(q, c.parametros);
    CopiaRegistros(ds, q, ds.campoCount() == 0);
}

// The row is picked by both company and code. When no row matches, the result is an empty string,
// which clears the memo.
QString ConteudoAuditoria(db::Transaction& t, const QString& codEmpresa, const QString& codAuditoria) {
    db::Query q(t, u"select conteudo from auditoria where codempresa = :codempresa and codauditoria = :codauditoria"_s);
    q.bind(u"codempresa"_s, codEmpresa).bind(u"codauditoria"_s, codAuditoria);
    q.execute();
    return q.next() ? db::textoDe(q.value(0)) : QString();
}

// Values are shown signed by tipo1. A 'D' row with valor 50 and fino 2 gives DEBITO -50, CREDITO
// null and FINO -2; a 'C' row gives CREDITO 50 and FINO 2. An empty or null historico is shown as
// 'Histórico padrão', and user names prefer the row's own company.
QString SqlContaApagada() {
    return u"select a.IDCONTA, a.CODEMPRESA, a.DATA,"
           " case when coalesce(a.historico, '') = '' then 'Histórico padrão' else a.historico end as HISTORICO,"
           " a.CODIGO, a.TIPO1, a.TIPO2, a.TIPO3, a.TIPO4, coalesce(a.valor, 0) as VALOR,"
           " case when a.tipo1 = 'D' then -coalesce(a.valor, 0) end as DEBITO,"
           " case when a.tipo1 = 'C' then coalesce(a.valor, 0) end as CREDITO,"
           " case when a.tipo1 = 'C' then coalesce(a.fino, 0) else -coalesce(a.fino, 0) end as FINO,"
           " a.TEOR, a.BRUTO, coalesce(a.mil, 0) as MIL,"
           " (select first 1 p.nome from pessoas p where p.codpessoa = a.codigo and p.codempresa = a.codempresa) as NOME,"
           " (select first 1 u.usuario from usuario u where u.codusuario = a.codusuario"
           "   order by case when u.codempresa = a.codempresa then 0 else 1 end) as USUARIO,"
           " (select first 1 u.usuario from usuario u where u.codusuario = a.codusuarioapagou"
           "   order by case when u.codempresa = a.codempresa then 0 else 1 end) as USUARIO_APAGOU,"
           " a.DATAAPAGOU, a.HORARIOAPAGOU"
           " from conta_apagados a where 1 = 1 and a.idconta = :idconta and a.codempresa = :codempresa"_s;
}

// Every column of the archived order, plus the name of whoever deleted it, again preferring a user
// of the order's company.
QString SqlOpApagada() {
    return u"select o.*, (select first 1 u.usuario from usuario u where u.codusuario = o.codusuarioapagou"
           " order by case when u.codempresa = o.codempresa then 0 else 1 end) as USUARIO_APAGOU"
           " from ops_apagados o where o.codempresa = :codempresa and o.codops = :codops"_s;
}

// Filter boxes sit in a grid layout above a vertical splitter, which gives the audit grid 3 parts
// and the memo/archive area 2.
TFauditoria::TFauditoria(QWidget* parent) : QWidget(parent) {
    setObjectName(u"Fauditoria"_s);
    setWindowTitle(u"Auditoria do sistema"_s);
    auto* raiz = new QVBoxLayout(this);
    auto* filtros = new QGroupBox(this);
    auto* g = new QGridLayout(filtros);
    data1 = new EditData(filtros);
    data1->setObjectName(u"data1"_s);
    data2 = new EditData(filtros);
    data2->setObjectName(u"data2"_s);
    hora1 = new QTimeEdit(filtros);
    hora1->setObjectName(u"hora1"_s);
    hora1->setDisplayFormat(u"HH:mm:ss"_s);
    hora2 = new QTimeEdit(filtros);
    hora2->setObjectName(u"hora2"_s);
    hora2->setDisplayFormat(u"HH:mm:ss"_s);
    CBUSUARIO = new QComboBox(filtros);
    CBUSUARIO->setObjectName(u"CBUSUARIO"_s);
    CBTABELAS = new QComboBox(filtros);
    CBTABELAS->setObjectName(u"CBTABELAS"_s);
    CBTABELAS->addItems({u"Todos"_s, u"GERAL"_s, u"USUARIO"_s, u"USUARIO_ACESSOS"_s, u"CLIENTE"_s, u"FUNCIONARIO"_s,
                         u"DESPESA"_s, u"CONTA"_s, u"OPS"_s, u"PARAMETROS"_s});
    CBOPERACAO = new QComboBox(filtros);
    CBOPERACAO->setObjectName(u"CBOPERACAO"_s);
    CBOPERACAO->addItems({u"Todos"_s, u"ACESSO"_s, u"ALTERACAO "_s, u"EXCLUSAO"_s, u"INCLUSAO"_s, u"DATA_LANCAMENTO"_s});
    edconteudo = new QLineEdit(filtros);
    edconteudo->setObjectName(u"edconteudo"_s);
    MarcaSemColuna(edconteudo); // a search text
    Button1 = new QPushButton(u"Filtrar"_s, filtros);
    Button1->setObjectName(u"Button1"_s);
    BitBtn5 = new QPushButton(u"Sair"_s, filtros);
    BitBtn5->setObjectName(u"BitBtn5"_s);
    auto* periodo = new QHBoxLayout;
    periodo->addWidget(data1);
    periodo->addWidget(new QLabel(u"a"_s, filtros));
    periodo->addWidget(data2);
    auto* horario = new QHBoxLayout;
    horario->addWidget(hora1);
    horario->addWidget(new QLabel(u"a"_s, filtros));
    horario->addWidget(hora2);
    g->addWidget(new QLabel(u"Período"_s, filtros), 0, 0);
    g->addLayout(periodo, 1, 0);
    g->addWidget(new QLabel(u"Horário"_s, filtros), 0, 1);
    g->addLayout(horario, 1, 1);
    g->addWidget(new QLabel(u"Usuários"_s, filtros), 0, 2);
    g->addWidget(CBUSUARIO, 1, 2);
    g->addWidget(new QLabel(u"Tabelas"_s, filtros), 0, 3);
    g->addWidget(CBTABELAS, 1, 3);
    g->addWidget(new QLabel(u"Operação"_s, filtros), 0, 4);
    g->addWidget(CBOPERACAO, 1, 4);
    g->addWidget(new QLabel(u"Conteúdo"_s, filtros), 2, 0);
    // The content box spans three columns, leaving the last two cells for Filtrar and Sair.
    g->addWidget(edconteudo, 3, 0, 1, 3);
    g->addWidget(Button1, 3, 3);
    g->addWidget(BitBtn5, 3, 4);
    raiz->addWidget(filtros);

    auto* divisor = new QSplitter(Qt::Vertical, this);
    grade = new TGradeDados(divisor);
    grade->setObjectName(u"DBGrid1"_s);
    auto* baixo = new QWidget(divisor);
    auto* lb = new QHBoxLayout(baixo);
    lb->setContentsMargins(0, 0, 0, 0);
    auto* caixaMemo = new QGroupBox(u"Conteúdo alterado"_s, baixo);
    auto* lm = new QVBoxLayout(caixaMemo);
    memo = new QPlainTextEdit(caixaMemo);
    memo->setObjectName(u"DBMemo1"_s);
    memo->setReadOnly(true);
    lm->addWidget(memo);
    lb->addWidget(caixaMemo, 1);
    pgdeletados = new QTabWidget(baixo);
    pgdeletados->setObjectName(u"pgdeletados"_s);
    gradeConta = new TGradeDados(pgdeletados);
    gradeConta->setObjectName(u"gradeContaApagada"_s);
    gradeOp = new TGradeDados(pgdeletados);
    gradeOp->setObjectName(u"gradeOpApagada"_s);
    pgdeletados->addTab(gradeConta, u"Conta Apagada"_s);
    pgdeletados->addTab(gradeOp, u"OP Apagada"_s);
    // Hidden until the current row is an EXCLUSAO that names a posting or an order (see
    // tauditoriaAfterScroll).
    pgdeletados->hide();
    lb->addWidget(pgdeletados, 2);
    divisor->addWidget(grade);
    divisor->addWidget(baixo);
    divisor->setStretchFactor(0, 3);
    divisor->setStretchFactor(1, 2);
    raiz->addWidget(divisor, 1);

    connect(Button1, &QPushButton::clicked, this, ProtegeConsulta([this] { Button1Click(); }));
    connect(BitBtn5, &QPushButton::clicked, this, [this] { close(); });
    TeclasPadrao(this, {data1, data2, hora1, hora2, CBUSUARIO, CBTABELAS, CBOPERACAO, edconteudo, Button1, BitBtn5});
    // Lets Enter in the content box run the filter (see eventFilter).
    edconteudo->installEventFilter(this);
}

// showEvent runs on every show; mostrado_ limits the user list, the default dates and the first
// query to the first time.
void TFauditoria::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (mostrado_)
        return;
    mostrado_ = true;
    CBUSUARIO->clear();
    CBUSUARIO->addItem(u"Todos"_s);
    db::Transaction& t = DM().trans();
    // The shared transaction is started on demand here and in each method that reads.
    if (!t.isActive())
        t.start();
    {
        db::Query q(t, u"select distinct usuario from usuario order by usuario"_s);
        q.execute();
        while (q.next())
            CBUSUARIO->addItem(q.asString(u"USUARIO"_s));
    }
    CBUSUARIO->setCurrentIndex(0);
    // The session's typing date when set, otherwise today, for both ends of the period.
    const QDate hoje = sessao().DataDigitacao.isValid() ? sessao().DataDigitacao : QDate::currentDate();
    data1->defineData(hoje);
    data2->defineData(hoje);
    data1->setFocus();
    // The day's rows at once: the viewer is opened to see what just happened.
    ConsultaProtegida([this] { Button1Click(); });
}

FiltroAuditoria TFauditoria::filtro() const {
    FiltroAuditoria f;
    f.data1 = data1->data();
    f.data2 = data2->data();
    f.hora1 = hora1->time();
    f.hora2 = hora2->time();
    f.usuario = CBUSUARIO->currentText();
    f.tabela = CBTABELAS->currentText();
    f.operacao = CBOPERACAO->currentText();
    f.conteudo = edconteudo->text();
    return f;
}

void TFauditoria::Button1Click() {
    // A date box showing no date is never searched as an empty one.
    if (!data1->confere() || !data2->confere())
        return;
    db::Transaction& t = DM().trans();
    if (!t.isActive())
        t.start();
    // Captured before AbreAuditoria, because that call gives the dataset its fields. Tested
    // afterwards, it would never be true, and the grid would get no columns and no row-change
    // connection.
    const bool estrutura = tauditoria.campoCount() == 0;
    AbreAuditoria(t, filtro(), tauditoria);
    if (estrutura) {
        // Wide enough for the longest operation the program writes and a name of the register's size.
        const QFontMetrics fm = grade->fontMetrics();
        // At least 110 px, or the width of the text plus a 24 px margin when the font makes it
        // wider.
        const int operacao = qMax(110, fm.horizontalAdvance(u"CODIGO_RECUPERACAO"_s) + 24);
        const int usuario = qMax(150, fm.horizontalAdvance(u"MMMMMMMMMMMMMMM"_s));
        grade->defineDados(&tauditoria, {ColunaGrade(u"USUARIO"_s, u"Usuário"_s, usuario),
                                         ColunaGrade(u"DATA"_s, u"Data"_s, 80),
                                         ColunaGrade(u"HORARIO"_s, u"Horário"_s, 70),
                                         ColunaGrade(u"TABELA"_s, u"Tabela"_s, 130),
                                         ColunaGrade(u"OPERACAO"_s, u"Operação"_s, operacao),
                                         ColunaGrade(u"TERMINAL"_s, u"Terminal"_s, 160)});
    }
    // Connected once only, so each row change calls tauditoriaAfterScroll a single time.
    if (estrutura)
        connect(grade->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                Protege([this] { tauditoriaAfterScroll(); }));
    // Row 0 is the newest, because of the descending order.
    if (tauditoria.count() > 0)
        grade->defineLinhaAtual(0);
    // Called directly so the memo and panel also follow a result with no rows.
    tauditoriaAfterScroll();
}

void TFauditoria::tauditoriaAfterScroll() {
    const int l = grade->linhaAtual();
    // With no current row the memo is cleared and the panel hidden, so nothing from an earlier row
    // stays in view.
    if (l < 0 || tauditoria.count() == 0) {
        memo->clear();
        pgdeletados->hide();
        return;
    }
    db::Transaction& t = DM().trans();
    if (!t.isActive())
        t.start();
    // The company is trimmed before binding, and the same value keys the content and the archive
    // lookups.
    const QString empresa = db::textoDe(tauditoria.valor(l, u"CODEMPRESA"_s)).trimmed();
    memo->setPlainText(ConteudoAuditoria(t, empresa, db::textoDe(tauditoria.valor(l, u"CODAUDITORIA"_s))));
    const QString operacao = db::textoDe(tauditoria.valor(l, u"OPERACAO"_s)).trimmed();
    const QString idConta = db::textoDe(tauditoria.valor(l, u"IDCONTA"_s)).trimmed();
    const QString codOps = db::textoDe(tauditoria.valor(l, u"CODOPS"_s)).trimmed();
    // The archive panel is shown only for deletions that carry an IDCONTA or a CODOPS.
    if (operacao != u"EXCLUSAO" || (idConta.isEmpty() && codOps.isEmpty())) {
        pgdeletados->hide();
        return;
    }
    // Binds the key under the given name plus the row's company, then refills the dataset. The
    // first time only, it formats its value fields and gives the grid its columns.
    const auto abre = [&](MemDataSet& ds, TGradeDados* g, const QString& sql, const char* chave, const QString& valor,
                          const QList<ColunaGrade>& colunas) {
        db::Query q(t, sql);
        q.bind(QString::fromLatin1(chave), valor).bind(u"codempresa"_s, empresa);
        const bool estrutura = ds.campoCount() == 0;
        CopiaRegistros(ds, q, estrutura);
        if (estrutura) {
            FormataCamposValor(ds);
            g->defineDados(&ds, colunas);
        }
    };
    // When a row carries both keys, the archived posting is shown and the order is not.
    if (!idConta.isEmpty()) {
        abre(sqlconta_apagada, gradeConta, SqlContaApagada(), "idconta", idConta,
             {ColunaGrade(u"DATA"_s, u"Data"_s, 80), ColunaGrade(u"CODIGO"_s, u"Conta"_s, 60),
              ColunaGrade(u"NOME"_s, u"Nome"_s, 160), ColunaGrade(u"HISTORICO"_s, u"Histórico"_s, 180),
              ColunaGrade(u"DEBITO"_s, u"Débito"_s, 90), ColunaGrade(u"CREDITO"_s, u"Crédito"_s, 90),
              ColunaGrade(u"FINO"_s, u"Fino"_s, 80), ColunaGrade(u"USUARIO"_s, u"Usuário"_s, 90),
              ColunaGrade(u"USUARIO_APAGOU"_s, u"Apagado por"_s, 90), ColunaGrade(u"DATAAPAGOU"_s, u"Em"_s, 80),
              ColunaGrade(u"HORARIOAPAGOU"_s, u"Às"_s, 70)});
        pgdeletados->setCurrentWidget(gradeConta);
    } else {
        // The OP column list includes HORAAPAGOU, which must exist in ops_apagados because the
        // query selects o.*.
        abre(tbop, gradeOp, SqlOpApagada(), "codops", codOps,
             {ColunaGrade(u"CODOPS"_s, u"OP"_s, 60), ColunaGrade(u"FAVORECIDO"_s, u"Favorecido"_s, 180),
              ColunaGrade(u"VALOR"_s, u"Valor"_s, 90), ColunaGrade(u"EMISSAO"_s, u"Emissão"_s, 120),
              ColunaGrade(u"USUARIO_APAGOU"_s, u"Apagado por"_s, 90), ColunaGrade(u"HORAAPAGOU"_s, u"Em"_s, 80),
              ColunaGrade(u"HORARIOAPAGOU"_s, u"Às"_s, 70)});
        pgdeletados->setCurrentWidget(gradeOp);
    }
    pgdeletados->show();
}

// Only Enter or Return in the content box is handled: it runs the filter and is consumed. Every
// other event passes on.
bool TFauditoria::eventFilter(QObject* o, QEvent* e) {
    if (o == edconteudo && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            ProtegeConsulta([this] { Button1Click(); })();
            return true;
        }
    }
    return false;
}

// Registers a factory under actK004, so the main window creates the screen with itself as parent.
void RegistraAuditoria() {
    TFprincipal::registraTela(u"actK004"_s, [](TFprincipal& p) { return new TFauditoria(&p); });
}
