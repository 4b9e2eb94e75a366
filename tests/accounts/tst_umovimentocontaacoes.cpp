// The account movement screen's popup actions offscreen, against a real database: the refusals of
// every action as one table (exact text and caption), the quotation actions (one committed unit,
// all or nothing, marks kept after the refresh), "Zerar Fichar" handing the whole balance whatever
// the listing shows, "Limpar Ficha" kept to the company, transfers, the refresh's position and
// marks, the "Localizar" filter, the picker and the trace of a failed search.

#include "accounts/ulanczerarconta.h"
#include "accounts/umovimentoconta.h"
#include "accounts/umovimentoprecovenda.h"
#include "core/memdataset.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/gradedados.h"
#include "shell/upesqcli.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

namespace {

// Builds a person-search answer of type C with the given code and name; tests enqueue it on
// picker_->respostas before an action that may open the person picker.
PessoaEscolhida escolhida(const char* codigo, const char* nome) {
    PessoaEscolhida p;
    p.PesqTipo = "C";
    p.PesqCodPessoa = codigo;
    p.PesqNome = nome;
    return p;
}

// Parses a decimal from Latin-1 text so balances compare exactly, for example D("-630") against
// the zeroing dialog's SaldoValor.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Null becomes "-" so a null column never compares equal to an empty one; any other value is its
// text with surrounding spaces dropped, so a stored "N" compares to QString("N").
QString txt(const db::Value& v) {
    if (db::isNull(v))
        return QStringLiteral("-");
    return db::textoDe(v).trimmed();
}

} // namespace

// Qt Test runs init before and cleanup after each slot, so every test gets a fresh database,
// session and scripted message and picker doubles; recusas and cotacoes run once per row of their
// _data tables.
class TstUMovimentoContaAcoes : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void recusas_data();
    void recusas();
    void cotacoes_data();
    void cotacoes();
    void cotacaoFalhaNaoGravaNada();
    void zerarFichaEntregaSaldoTodo();
    void limparFichaSoDaEmpresa();
    void transferencia();
    void atualizaPesquisaMarcasEPosicao();
    void localizarEPicker();
    void buscaComFalhaDeixaSqlLog();
    void exportaPlanilha();

private:
    // Inserts one posting by plain SQL: operation L, not reversed, price and mil zero by default,
    // tipo3 and tipo4 always 'C', historico "LANC <id>", and credito_idconta set only when credId
    // is given.
    void lanca(const char* emp, const char* id, const char* data, const char* codigo, const char* t1, const char* t2,
               const char* valor, const char* fino, const char* op = "L", const char* est = "N", const char* preco = "0",
               const char* mil = "0", const char* credId = nullptr);
    std::unique_ptr<TFMovimentoConta> tela(const QString& tipo = "Todos");
    // Returns the listing row whose IDCONTA text equals id, or -1 when the row is not listed
    // (other account, outside the period or filtered by type); tests feed it to defineLinhaAtual
    // and marcada.
    int linha(TFMovimentoConta& t, const QString& id) {
        const int c = t.sqlconta.indiceCampo("IDCONTA");
        for (int i = 0; i < t.sqlconta.count(); ++i)
            if (txt(t.sqlconta.valor(i, c)) == id)
                return i;
        return -1;
    }
    // Reads one column of company 1's row through the test database's own query, apart from the
    // screen's transaction, so tests see only what was committed; "<sem linha>" marks a missing
    // row, and the field name is uppercased to match Registro's keys.
    QString coluna(const char* id, const char* campo) {
        const QList<Registro> r = base_->linhas(
            QString("select %1 from conta where codempresa = '1' and idconta = '%2'").arg(campo, id));
        return r.isEmpty() ? QString("<sem linha>") : txt(r.first().valor(QString::fromLatin1(campo).toUpper()));
    }

    // Holds the system, SqlLog and Temp folders the session points at; it is removed with the test
    // object.
    QTemporaryDir pasta_;
    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    std::unique_ptr<ScriptedMensagens> msg_;
    // Each installer keeps its double in effect while it lives, which is why cleanup resets
    // pickerInst_ before picker_ and inst_ before msg_.
    std::unique_ptr<MensagensInstaladas> inst_;
    std::unique_ptr<PesquisaPessoasRoteirizada> picker_;
    std::unique_ptr<PesquisaPessoasInstalada> pickerInst_;
};

void TstUMovimentoContaAcoes::lanca(const char* emp, const char* id, const char* data, const char* codigo,
                                    const char* t1, const char* t2, const char* valor, const char* fino,
                                    const char* op, const char* est, const char* preco, const char* mil,
                                    const char* credId) {
    // The first multi-arg call fills %1 to %9 (%2 twice, also in the historico) and the second
    // fills the still-unused %10 to %13; valor, fino, preco and mil go in unquoted as numbers, and
    // a missing credId becomes SQL null.
    base_->executa(QString("insert into conta (codempresa, idconta, data, codigo, tipo1, tipo2, tipo3, tipo4, valor, "
                           "fino, operacao, estornado, precofechamento, mil, credito_idconta, historico) values "
                           "('%1', '%2', '%3', '%4', '%5', '%6', 'C', 'C', %7, %8, '%9', '%10', %11, %12, %13, "
                           "'LANC %2')")
                       .arg(emp, id, data, codigo, t1, t2, valor, fino, op)
                       .arg(est, preco, mil, credId ? QString("'%1'").arg(credId) : QString("null")));
}

// Seeds company 1 for account 10: client 10 linked through fornecedor_codpessoa to 20 (type G),
// another client 30, and 36 (type O) used as the zeroing counter-account.
void TstUMovimentoContaAcoes::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa("insert into parametros (codempresa, impticketconta) values ('1', 'N')");
    const auto pessoa = [&](const char* emp, const char* cod, const char* tipo, const char* nome, const char* vinc) {
        base_->executa(QString("insert into pessoas (codempresa, codpessoa, tipo, nome, status, tipo2, "
                               "fornecedor_codpessoa) values ('%1', '%2', '%3', '%4', '2', '2', %5)")
                           .arg(emp, cod, tipo, nome, vinc ? QString("'%1'").arg(vinc) : QString("null")));
    };
    pessoa("1", "10", "C", "CLIENTE DEZ", "20");
    pessoa("1", "20", "G", "OURO DO DEZ", nullptr);
    pessoa("1", "30", "C", "OUTRO CLIENTE", nullptr);
    pessoa("1", "36", "O", "ZERAMENTOS", nullptr);
    // The IDCONTA sequence starts at 100, above every seeded key.
    base_->executa("insert into sequencias (codempresa, tabela, campo, proximo) values ('1', 'CONTA', 'IDCONTA', '100')");
    // Account 10 in the period 01/01 to 28/02: credit 100, two F debits (700 at price 300.25/mil
    // 280, 50 at 50/50), a zero-value reversal pair 4/5 carrying fino 4 each, and credit 25 tied
    // to credit key 99, the only transfer row; posting 7 falls in March, outside the listing.
    lanca("1", "1", "2024-01-05", "10", "C", "R", "100", "0");
    lanca("1", "2", "2024-02-01", "10", "D", "R", "700", "2.5", "F", "N", "300.25", "280");
    lanca("1", "3", "2024-02-02", "10", "D", "R", "50", "1", "F", "N", "50", "50");
    lanca("1", "4", "2024-02-03", "10", "C", "O", "0", "4", "L", "S");
    lanca("1", "5", "2024-02-03", "10", "D", "O", "0", "4", "L", "E");
    lanca("1", "6", "2024-02-04", "10", "C", "R", "25", "0", "L", "N", "0", "0", "99");
    lanca("1", "7", "2024-03-10", "10", "C", "R", "40", "0");
    // Key 31 belongs to account 30 in this company and to account 10 in another.
    lanca("1", "31", "2024-02-05", "30", "C", "R", "9", "0");
    lanca("2", "31", "2024-02-05", "10", "C", "R", "9", "0");
    // The main transaction is committed after the parameters are read; cotacaoFalhaNaoGravaNada
    // restarts it only when inactive.
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros("1");
    dm_->trans().commit();
    // Rights default to off after limpa, so each test grants only what it needs; SqlLog is where
    // buscaComFalhaDeixaSqlLog expects its log, and Temp is created so the user ini path relative
    // to it has a folder.
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = "1";
    s.CodUsuario = "5";
    s.DataLancamento = QDate(2024, 2, 20);
    s.DataDigitacao = QDate(2024, 2, 20);
    s.PastaSistema = pasta_.path() + "/";
    s.PastaSqlLog = pasta_.path() + "/SqlLog/";
    s.ArquivoIniUsuario = "Temp/ANA.ini";
    QDir().mkpath(pasta_.path() + "/Temp");
    msg_ = std::make_unique<ScriptedMensagens>();
    inst_ = std::make_unique<MensagensInstaladas>(*msg_);
    picker_ = std::make_unique<PesquisaPessoasRoteirizada>();
    pickerInst_ = std::make_unique<PesquisaPessoasInstalada>(*picker_);
}

// The session is cleared too, so rights and UltimoIdConta set by one test never reach the next.
void TstUMovimentoContaAcoes::cleanup() {
    pickerInst_.reset();
    picker_.reset();
    inst_.reset();
    msg_.reset();
    dm_.reset();
    base_.reset();
    sessao().limpa();
}

// Opens the screen on account 10 for 01/01 to 28/02 with the given type filter and searches at
// once, listing postings 1 to 6 after the opening row with key 0.
std::unique_ptr<TFMovimentoConta> TstUMovimentoContaAcoes::tela(const QString& tipo) {
    auto t = std::make_unique<TFMovimentoConta>();
    t->ecodigo->setText("10");
    t->dtinicio->defineData(QDate(2024, 1, 1));
    t->dtfinal->defineData(QDate(2024, 2, 28));
    t->cbTipo->setCurrentText(tipo);
    t->BuscaConta(true);
    return t;
}

// Each row names an action, the current row, the single right granted and whether a search ran
// first; an empty expected text means no message may appear at all.
void TstUMovimentoContaAcoes::recusas_data() {
    QTest::addColumn<QString>("acao");
    QTest::addColumn<QString>("id");     // the current row
    QTest::addColumn<QString>("direito"); // the one right granted (empty: none)
    QTest::addColumn<bool>("busca");     // whether a search ran first
    QTest::addColumn<QString>("texto");
    QTest::addColumn<QString>("titulo");
    // The own-account transfer caption has no final period while the others do; both are compared
    // exactly.
    const QString negado = "Acesso Negado", estornado = "Lançamento já estornado",
                  impossivel = "Impossível continuar.";
    QTest::newRow("editar sem direito") << "Editar" << "2" << "" << true
                                        << "Usuário sem permissão para editar lançamento." << negado;
    QTest::newRow("editar estornado") << "Editar" << "4" << "LibEditaLancConta" << true << estornado << impossivel;
    QTest::newRow("apagar sem direito") << "Apagar" << "2" << "" << true << "Usuário sem permissão para deleção"
                                        << negado;
    QTest::newRow("apagar estornado") << "Apagar" << "5" << "LibDelecaoLancConta" << true << estornado << impossivel;
    QTest::newRow("apagar pergunta") << "Apagar" << "2" << "LibDelecaoLancConta" << true
                                     << "Confirma apagar lançamento?" << "Confirmação";
    QTest::newRow("estornar sem direito") << "Estornar" << "2" << "" << true << "Usuário sem permissão para estorno"
                                          << negado;
    QTest::newRow("estornar pergunta") << "Estornar" << "2" << "LibEstornoLanc" << true
                                       << "Confirma estornar o lançamento?" << "Confirmação";
    QTest::newRow("transferir sem direito") << "Transferir" << "2" << "" << true
                                            << "Usuário sem permissão para editar lançamento." << negado;
    QTest::newRow("transferir estornado") << "Transferir" << "4" << "LibEditaLancConta" << true << estornado
                                          << impossivel;
    // Posting 6 carries credito_idconta, which makes it a transfer.
    QTest::newRow("transferir uma transferência") << "Transferir" << "6" << "LibEditaLancConta" << true
                                                  << "Lançamento é uma transferência" << impossivel;
    // The queued picker answer is account 10 itself, the account being listed, so the destination
    // equals the origin.
    QTest::newRow("transferir para a própria conta") << "Transferir" << "2" << "LibEditaLancConta" << true
                                                     << "Destino não pode ser igual a origem"
                                                     << "Impossível continuar";
    QTest::newRow("cotação de venda sem direito") << "CotacaoVenda" << "2" << "" << true
                                                  << "Usuário sem permissão para editar cotação de venda" << negado;
    QTest::newRow("cotações de venda sem direito") << "VisualizaCotacoesVenda" << "2" << "" << true
                                                   << "Usuário sem permissão para visualizar de venda" << negado;
    QTest::newRow("limpar pergunta") << "LimparFicha" << "2" << "LibLimpaMovimento" << true
                                     << "Confirma limpar movimento da ficha?" << "Confirmação";
    QTest::newRow("limpar sem direito") << "LimparFicha" << "2" << "" << true << "" << "";
    QTest::newRow("zerar sem direito") << "ZerarFicha" << "2" << "" << true << "" << "";
    // Without a search there is no current row, hence the empty id.
    QTest::newRow("zerar sem busca") << "ZerarFicha" << "" << "LibZerarConta" << false << "Falta de dados" << "Atenção";
    // recusas leaves this search's end date empty, so the refusal comes from the date check.
    QTest::newRow("zerar sem data final") << "ZerarFicha" << "2" << "LibZerarConta" << true << "Data Inválida" << "";
}

// Every right other than the one named is set false, so each row tests exactly one permission.
void TstUMovimentoContaAcoes::recusas() {
    QFETCH(QString, acao);
    QFETCH(QString, id);
    QFETCH(QString, direito);
    QFETCH(bool, busca);
    QFETCH(QString, texto);
    QFETCH(QString, titulo);
    Sessao& s = sessao();
    s.LibEditaLancConta = direito == "LibEditaLancConta";
    s.LibDelecaoLancConta = direito == "LibDelecaoLancConta";
    s.LibEstornoLanc = direito == "LibEstornoLanc";
    s.LibLimpaMovimento = direito == "LibLimpaMovimento";
    s.LibZerarConta = direito == "LibZerarConta";
    TFMovimentoConta t;
    int dialogos = 0;
    // Both hooks count instead of showing anything; a refused action must reach neither, checked
    // by dialogos staying 0.
    t.executa = [&](QDialog&) {
        ++dialogos;
        return int(QDialog::Rejected);
    };
    t.abreLancamento = [&](TFMovimentoConta&, const TFMovimentoConta::AberturaLancamento&) { ++dialogos; };
    picker_->respostas.enqueue(escolhida("10", "CLIENTE DEZ"));
    // linha returns -1 for an unlisted id, but the ids in the table are all listed postings of
    // account 10.
    if (busca) {
        t.ecodigo->setText("10");
        t.dtinicio->defineData(QDate(2024, 1, 1));
        t.dtfinal->defineData(acao == "ZerarFicha" ? QDate() : QDate(2024, 2, 28));
        t.BuscaConta(true);
        t.DBGrid1->defineLinhaAtual(linha(t, id));
    }
    // Messages raised by the search itself are dropped so only the action's message is counted.
    msg_->limpa();
    const QList<Registro> antes = base_->linhas("select * from conta order by codempresa, idconta");
    // t lives in this thread, so the functor runs at once; QVERIFY only confirms the call was
    // made.
    QVERIFY(QMetaObject::invokeMethod(&t, [&] {
        if (acao == "Editar") t.EditaConta();
        else if (acao == "Apagar") t.DeletaConta();
        else if (acao == "Estornar") t.EstornaConta();
        else if (acao == "Transferir") t.TransfereConta();
        else if (acao == "CotacaoVenda") t.CotacaoVenda();
        else if (acao == "VisualizaCotacoesVenda") t.VisualizaCotacoesVenda();
        else if (acao == "LimparFicha") t.LimparFicha();
        else if (acao == "ZerarFicha") t.ZerarFicha();
    }));
    if (texto.isEmpty()) {
        QVERIFY(msg_->registros.isEmpty());
    } else {
        QCOMPARE(msg_->registros.size(), 1);
        QCOMPARE(msg_->ultimo().texto, texto);
        QCOMPARE(msg_->ultimo().titulo, titulo);
    }
    // Nothing may change: same row count, posting 2 still not reversed and posting 6 still the
    // only linked row.
    QCOMPARE(dialogos, 0);
    QCOMPARE(base_->linhas("select * from conta order by codempresa, idconta").size(), antes.size());
    QCOMPARE(coluna("2", "ESTORNADO"), QString("N"));
    QCOMPARE(base_->linhas("select * from conta where coalesce(debito_idconta, credito_idconta) is not null").size(), 1);
}

void TstUMovimentoContaAcoes::cotacoes_data() {
    QTest::addColumn<bool>("venda");
    QTest::addColumn<int>("replicar");
    QTest::addColumn<QStringList>("marcados");
    QTest::addColumn<QString>("atual");
    QTest::addColumn<QStringList>("mudados"); // ids whose stored price became the new one
    QTest::newRow("venda, selecionado") << true << 0 << QStringList{} << "2" << QStringList{"2"};
    QTest::newRow("venda, marcados sem marca") << true << 1 << QStringList{} << "3" << QStringList{"3"};
    QTest::newRow("venda, dois marcados") << true << 1 << QStringList{"2", "3"} << "1" << QStringList{"2", "3"};
    QTest::newRow("venda, todos") << true << 2 << QStringList{"3"} << "1"
                                  << QStringList{"1", "2", "3", "4", "5", "6"};
    QTest::newRow("compra, selecionado") << false << 0 << QStringList{} << "2" << QStringList{"2"};
    QTest::newRow("compra, dois marcados") << false << 1 << QStringList{"2", "3"} << "1" << QStringList{"2", "3"};
}

// After marking, the opening row is marked with MarcaRegistro(true) and the count must not grow.
void TstUMovimentoContaAcoes::cotacoes() {
    QFETCH(bool, venda);
    QFETCH(int, replicar);
    QFETCH(QStringList, marcados);
    QFETCH(QString, atual);
    QFETCH(QStringList, mudados);
    sessao().LibEditaCotacaoVenda = true;
    auto t = tela();
    for (const QString& id : marcados) {
        t->DBGrid1->defineLinhaAtual(linha(*t, id));
        t->MarcaRegistro();
    }
    // The opening row is never marked.
    t->DBGrid1->defineLinhaAtual(0);
    t->MarcaRegistro(true);
    QCOMPARE(t->sqlconta.marcadas(), marcados.size());
    t->DBGrid1->defineLinhaAtual(linha(*t, atual));
    QString preset, titulo;
    // Records the preset and caption, types "350,00" with a decimal comma, picks the scope and
    // saves; the return value stands in for the dialog's exec result.
    t->executa = [&](QDialog& d) {
        auto& p = dynamic_cast<TFMovimentoPrecoVenda&>(d);
        preset = p.ePrecoFechamento->text();
        titulo = p.windowTitle();
        p.ePrecoFechamento->setText("350,00");
        p.defineReplicar(TFMovimentoPrecoVenda::Replicar(replicar));
        p.bGravarClick();
        return p.result();
    };
    if (venda)
        t->CotacaoVenda();
    else
        t->CotacaoCompra();
    // On failure the shown texts are printed joined by '|'.
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    QCOMPARE(titulo, venda ? QString("Cotação de venda") : QString("Cotação de compra"));
    const QMap<QString, QString> precoAntes{{"1", "0.00"}, {"2", "300.25"}, {"3", "50.00"}, {"4", "0.00"},
                                            {"5", "0.00"}, {"6", "0.00"}};
    const QMap<QString, QString> milAntes{{"1", "0.00"}, {"2", "280.00"}, {"3", "50.00"}, {"4", "0.00"},
                                          {"5", "0.00"}, {"6", "0.00"}};
    // A sale presets the current row's precofechamento, a purchase its mil: current row 2 gives
    // "300,25" or "280,00", row 1 gives "0,00".
    QCOMPARE(preset, venda ? QString(atual == "2" ? "300,25" : atual == "3" ? "50,00" : "0,00")
                           : QString(atual == "2" ? "280,00" : atual == "3" ? "50,00" : "0,00"));
    // Stored (read on another connection: committed).
    for (const QString& id : precoAntes.keys()) {
        const bool mudou = mudados.contains(id);
        if (venda) {
            QCOMPARE(coluna(id.toLatin1(), "PRECOFECHAMENTO"), mudou ? QString("350.00") : precoAntes[id]);
            QCOMPARE(coluna(id.toLatin1(), "MIL"), milAntes[id]);
        } else {
            // A purchase changes only MIL and a sale only PRECOFECHAMENTO; the other column keeps
            // its seeded value.
            QCOMPARE(coluna(id.toLatin1(), "MIL"), mudou ? QString("350.00") : milAntes[id]);
            QCOMPARE(coluna(id.toLatin1(), "PRECOFECHAMENTO"), precoAntes[id]);
        }
    }
    if (!venda)
        QCOMPARE(coluna("2", "FINO"), QString("2.00")); // 700 / 350
    QCOMPARE(coluna("7", "PRECOFECHAMENTO"), QString("0.00")); // outside the listing
    // The refresh: the opening row first and untouched, the marks kept, the cursor on the row.
    QCOMPARE(txt(t->sqlconta.valor(0, "IDCONTA")), QString("0"));
    QCOMPARE(txt(t->sqlconta.valor(0, "HISTORICO")), QString("S A L D O   A N T E R I O R"));
    QCOMPARE(t->sqlconta.marcadas(), marcados.size());
    for (const QString& id : marcados)
        QVERIFY(t->sqlconta.marcada(linha(*t, id)));
    QCOMPARE(t->idAtual(), atual);
    // The reloaded grid shows the new value, not the cached one.
    QCOMPARE(txt(t->sqlconta.valor(linha(*t, mudados.first()), venda ? "PRECOFECHAMENTO" : "MIL")), QString("350.00"));
}

// A Firebird exception and before-update trigger reject any update of posting 3, so replicating to
// all rows from row 2 fails partway.
void TstUMovimentoContaAcoes::cotacaoFalhaNaoGravaNada() {
    base_->executa("create exception e_teste 'linha travada'");
    base_->executa("create trigger t_teste for conta before update as begin "
                   "if (new.idconta = '3') then exception e_teste; end");
    sessao().LibEditaCotacaoVenda = true;
    auto t = tela();
    t->DBGrid1->defineLinhaAtual(linha(*t, "2"));
    t->executa = [&](QDialog& d) {
        auto& p = dynamic_cast<TFMovimentoPrecoVenda&>(d);
        p.ePrecoFechamento->setText("350,00");
        p.defineReplicar(TFMovimentoPrecoVenda::Todos);
        p.bGravarClick();
        return p.result();
    };
    t->CotacaoVenda();
    QCOMPARE(msg_->registros.size(), 1);
    // The trigger's exception text reaches the message shown under "Erro salvando dados".
    QCOMPARE(msg_->ultimo().titulo, QString("Erro salvando dados"));
    QVERIFY(msg_->ultimo().texto.contains("linha travada"));
    // Row 2 came before the failing row 3: undone with it.
    QCOMPARE(coluna("2", "PRECOFECHAMENTO"), QString("300.25"));
    QCOMPARE(coluna("1", "PRECOFECHAMENTO"), QString("0.00"));
    // The main transaction carries nothing of it either.
    const QList<Registro> r = [&] {
        db::Transaction& tr = DM().trans();
        if (!tr.isActive())
            tr.start();
        db::Query q(tr, "select precofechamento from conta where codempresa = '1' and idconta = '2'");
        q.execute();
        QList<Registro> l;
        if (q.next())
            l << Registro::daConsulta(q);
        return l;
    }();
    QCOMPARE(txt(r.first().valor("PRECOFECHAMENTO")), QString("300.25"));
}

// ContaZerar names 36 as the counter-account that receives the second zeroing posting.
void TstUMovimentoContaAcoes::zerarFichaEntregaSaldoTodo() {
    Sessao& s = sessao();
    s.LibZerarConta = true;
    s.ContaZerar = "36";
    // The listing shows credits only; the zeroing still gets the whole balance.
    auto t = tela("Credito");
    QCOMPARE(linha(*t, "2"), -1);
    // Another workstation posts after the search, inside the period and after it.
    lanca("1", "40", "2024-02-10", "10", "D", "R", "5", "0.5");
    lanca("1", "41", "2024-02-29", "10", "D", "R", "1000", "0");
    // The listing's last row (a credit) is current; the zeroing does not read it.
    Decimal valor, fino;
    QDate data;
    QString codigo, tipo;
    // The saldo fields are read before FormShow, so the screen fills them before the dialog runs.
    t->executa = [&](QDialog& d) {
        auto& z = dynamic_cast<TFLancZerarConta&>(d);
        valor = z.SaldoValor;
        fino = z.SaldoFino;
        data = z.DataZeramento;
        codigo = z.CodigoConta;
        tipo = z.TipoPessoa;
        z.FormShow();
        z.bGravarClick();
        return z.result();
    };
    t->ZerarFicha();
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    // 100 - 700 - 50 + 4 - 4 + 25 - 5 (rows up to 28/02 of every kind, reversals included)
    QCOMPARE(valor, D("-630"));
    // Fino: -2.5 - 1 + 4 - 4 - 0.5 gives -4.
    QCOMPARE(fino, D("-4"));
    // 10/02 is posting 40's date, the latest of account 10 up to the end date.
    QCOMPARE(data, QDate(2024, 2, 10));
    QCOMPARE(codigo, QString("10"));
    QCOMPARE(tipo, QString("C"));
    // Stored and committed; the balance up to the end date is now zero.
    const QList<Registro> z = base_->linhas("select * from conta where operacao = 'Z' order by idconta");
    // Ordered by key, the first Z posting credits account 10 with the balance's opposite (630 and
    // fino 4) and the second falls on account 36.
    QCOMPARE(z.size(), 2);
    QCOMPARE(txt(z[0].valor("CODIGO")), QString("10"));
    QCOMPARE(txt(z[0].valor("TIPO1")), QString("C"));
    QCOMPARE(txt(z[0].valor("VALOR")), QString("630.00"));
    QCOMPARE(txt(z[0].valor("FINO")), QString("4.00"));
    QCOMPARE(txt(z[1].valor("CODIGO")), QString("36"));
    // The screen reloaded on the account's zeroing posting.
    QCOMPARE(t->idAtual(), txt(z[0].valor("IDCONTA")));
    // Recomputed through the end date on DM's transaction, account 10 now balances to zero in
    // value and fino.
    const MovimentoConta::SaldoZeramento depois =
        MovimentoConta::SaldoAte(DM().trans(), "1", "10", QDate(2024, 2, 28));
    QCOMPARE(depois.valor, D("0"));
    QCOMPARE(depois.fino, D("0"));
}

void TstUMovimentoContaAcoes::limparFichaSoDaEmpresa() {
    sessao().LibLimpaMovimento = true;
    auto t = tela();
    // The queued true answers the confirmation, the only message expected.
    msg_->respostas.enqueue(true);
    t->LimparFicha();
    QCOMPARE(msg_->textosMostrados(), QStringList{"Confirma limpar movimento da ficha?"});
    // Every company 1 posting of account 10 goes, including 7 outside the period, and those seven
    // rows (1 to 7) land in conta_apagados.
    QCOMPARE(base_->linhas("select * from conta where codempresa = '1' and codigo = '10'").size(), 0);
    // The other company's posting of this account and this company's posting of key 31 stay.
    QCOMPARE(base_->linhas("select * from conta where codempresa = '2' and idconta = '31'").size(), 1);
    QCOMPARE(coluna("31", "CODIGO"), QString("30"));
    QCOMPARE(base_->linhas("select * from conta_apagados where codempresa = '1'").size(), 7);
    // The search ran again: only the opening row.
    QCOMPARE(t->sqlconta.count(), 1);
}

// Posting 3 (debit 50) is moved to client 30; the picker is asked for type C, the account's type.
void TstUMovimentoContaAcoes::transferencia() {
    sessao().LibEditaLancConta = true;
    auto t = tela();
    t->DBGrid1->defineLinhaAtual(linha(*t, "3"));
    picker_->respostas.enqueue(escolhida("30", "OUTRO CLIENTE"));
    t->TransfereConta();
    QVERIFY2(msg_->registros.isEmpty(), qPrintable(msg_->textosMostrados().join('|')));
    QCOMPARE(picker_->tiposPedidos, QStringList{"C"});
    // Key 31 is excluded so only the posting created by the transfer is counted.
    const QList<Registro> novo = base_->linhas("select * from conta where codempresa = '1' and codigo = '30' "
                                               "and idconta <> '31'");
    QCOMPARE(novo.size(), 1);
    QCOMPARE(txt(novo.first().valor("TIPO1")), QString("C"));
    QCOMPARE(txt(novo.first().valor("VALOR")), QString("50.00"));
    // The grid is not reloaded.
    QCOMPARE(txt(t->sqlconta.valor(linha(*t, "3"), "TRANSFERENCIA")), QString("N"));
}

// Row 3 stays marked while row 1 is marked and unmarked again.
void TstUMovimentoContaAcoes::atualizaPesquisaMarcasEPosicao() {
    auto t = tela();
    t->DBGrid1->defineLinhaAtual(linha(*t, "3"));
    t->MarcaRegistro();
    t->DBGrid1->defineLinhaAtual(linha(*t, "1"));
    t->MarcaRegistro();
    t->MarcaRegistro(); // toggled off again
    // With UltimoIdConta set, the refresh lands on that posting; once cleared, it lands on the
    // last row.
    sessao().UltimoIdConta = "2";
    t->AtualizaPesquisa();
    QCOMPARE(t->sqlconta.marcadas(), 1);
    QVERIFY(t->sqlconta.marcada(linha(*t, "3")));
    QCOMPARE(t->idAtual(), QString("2"));
    sessao().UltimoIdConta.clear();
    t->AtualizaPesquisa();
    QCOMPARE(t->DBGrid1->linhaAtual(), t->sqlconta.count() - 1);
    t->MarcaTodos(true);
    // Marking all leaves one row unmarked, the opening row.
    QCOMPARE(t->sqlconta.marcadas(), t->sqlconta.count() - 1);
    t->MarcaTodos(false);
    QCOMPARE(t->sqlconta.marcadas(), 0);
}

void TstUMovimentoContaAcoes::localizarEPicker() {
    TFMovimentoConta t;
    // An unknown code: the warning, then the picker of money accounts.
    picker_->respostas.enqueue(escolhida("10", "CLIENTE DEZ"));
    // Code 77 belongs to no person, so the warning comes first, then the picker asked for type L.
    t.ecodigo->setText("77");
    t.LocalizaConta();
    QCOMPARE(msg_->textosMostrados(), QStringList{"Conta não localizada !"});
    QCOMPARE(picker_->tiposPedidos, QStringList{"L"});
    QCOMPARE(t.ecodigo->text(), QString("10"));
    QCOMPARE(t.enome->text(), QString("CLIENTE DEZ"));
    // The chosen account brings its linked supplier 20 and that person's type G from pessoas.
    QCOMPARE(t.conta().FornecedorCodPessoa, QString("20"));
    QCOMPARE(t.conta().FornecedorTipo, QString("G"));
    // An empty code opens the picker at once; cancelling it clears the account.
    t.ecodigo->clear();
    // nullopt cancels the picker; no warning is added since the code box was empty.
    picker_->respostas.enqueue(std::nullopt);
    t.LocalizaConta();
    QCOMPARE(picker_->tiposPedidos.size(), 2);
    QCOMPARE(msg_->registros.size(), 1);
    QVERIFY(t.conta().CodPessoa.isEmpty());
    QVERIFY(t.enome->text().isEmpty());

    // "Localizar" filters the listing on the sort column.
    t.ecodigo->setText("10");
    t.dtinicio->defineData(QDate(2024, 1, 1));
    t.dtfinal->defineData(QDate(2024, 2, 28));
    t.BuscaConta(true);
    const int todas = t.sqlconta.count();
    // Clicking a title makes that field the sort column and picks the matching filter box.
    t.DBGrid1->clicaTitulo(t.DBGrid1->colunaDoCampo("HISTORICO"));
    QCOMPARE(t.DBGrid1->campoIndex(), QString("HISTORICO"));
    QCOMPARE(t.caixaLocaliza->currentWidget(), t.elocTexto);
    // Only posting 3's historico "LANC 3" matches the lowercase text; "LANC 31" belongs to account
    // 30 and is not listed.
    QTest::keyClicks(t.elocTexto, "lanc 3");
    QCOMPARE(t.sqlconta.count(), 1);
    // Select-all then backspace empties the box, which brings back every row.
    QTest::keyClick(t.elocTexto, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(t.elocTexto, Qt::Key_Backspace);
    QCOMPARE(t.sqlconta.count(), todas);
    // A date column switches the box to dates.
    t.DBGrid1->clicaTitulo(t.DBGrid1->colunaDoCampo("DATA"));
    QCOMPARE(t.caixaLocaliza->currentWidget(), t.elocData);
}

void TstUMovimentoContaAcoes::buscaComFalhaDeixaSqlLog() {
    // A key that is no number fails the row query's conversion.
    lanca("1", "X1", "2024-02-07", "10", "C", "R", "1", "0");
    TFMovimentoConta t;
    t.ecodigo->setText("10");
    bool falhou = false;
    try {
        t.BuscaConta(true);
    } catch (const std::exception& e) {
        // Only an exception whose message starts with "Erro: " counts as the expected failure.
        falhou = QString::fromUtf8(e.what()).startsWith("Erro: ");
    }
    QVERIFY(falhou);
    // Exactly one log file matching "_*_sqlconta.txt" must exist, holding the failed query.
    const QStringList logs = QDir(pasta_.path() + "/SqlLog").entryList({"_*_sqlconta.txt"}, QDir::Files);
    QCOMPARE(logs.size(), 1);
    QFile f(pasta_.path() + "/SqlLog/" + logs.first());
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(QString::fromUtf8(f.readAll()).contains("where a.idconta <> 0"));
}

void TstUMovimentoContaAcoes::exportaPlanilha() {
    auto t = tela();
    // The boxes change after the search; the export still describes the search.
    t->ecodigo->setText("30");
    QString origem, titulo, mensagem, tipo, prefixo;
    QStringList resumo;
    int linhas = -1;
    t->executa = [&](QDialog& d) {
        auto& f = dynamic_cast<TfrmGerarPlanilha&>(d);
        origem = f.Origem;
        titulo = f.Titulo;
        mensagem = f.MensagemWhatsApp;
        tipo = f.TipoConta;
        linhas = f.Dados ? f.Dados->count() : -1;
        for (int i = 0; f.ResumoData && i < f.ResumoData->count(); ++i)
            resumo << txt(f.ResumoData->valor(i, "TIPO")) + ":" + txt(f.ResumoData->valor(i, "VALOR"));
        prefixo = f.PrefixoArquivo;
        // Rejecting ends the export without writing a file.
        return int(QDialog::Rejected);
    };
    t->ExportarPlanilha();
    QCOMPARE(origem, QString("CCR"));
    QCOMPARE(titulo, QString("10 - CLIENTE DEZ"));
    QCOMPARE(mensagem, QString("Ficha Vrb \r\nCliente 10 - CLIENTE DEZ"));
    QCOMPARE(tipo, QString("C"));
    QVERIFY(prefixo.startsWith("10_CLIENTE DEZ_"));
    QCOMPARE(linhas, t->sqlconta.count());
    // The linked account 20 has no postings: its opening row and the money paid out per date.
    QCOMPARE(resumo, (QStringList{"A:0.00", "P:-700.00", "P:-50.00"}));
}

// QTEST_MAIN builds the QApplication and runs every slot; the moc include is needed because the
// Q_OBJECT class is declared in this file.
QTEST_MAIN(TstUMovimentoContaAcoes)
#include "tst_umovimentocontaacoes.moc"
