// The assay screen driven by the keyboard, offscreen, with a real database and the text ticket
// sent to a receipt printer listening on 127.0.0.1: the Enter walk stores one row and prints it,
// a seller's name never becomes a printer command, F5 without the right is refused, a failed save
// keeps the parcel on the screen, the paid-value dialog and the quotation dialog by keyboard.

#include "core/tickets/escpos.h"
#include "core/udm.h"
#include "core/ufuncoes.h"
#include "core/ui/campos.h"
#include "gold/uanalize.h"
#include "gold/uanlizecotacao.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"
#include "support/testdatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

Decimal D(const QString& s) {
    return Decimal::fromString(s);
}

// A receipt printer on a TCP port: every byte received, in order.
class ImpressoraTcp : public QObject {
public:
    ImpressoraTcp() {
        servidor_.listen(QHostAddress::LocalHost, 0);
        connect(&servidor_, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = servidor_.nextPendingConnection()) {
                connect(s, &QTcpSocket::readyRead, this, [this, s] { bytes += s->readAll(); });
                bytes += s->readAll();
            }
        });
    }
    quint16 porta() const { return servidor_.serverPort(); }
    QByteArray bytes;

private:
    QTcpServer servidor_;
};

void tecla(Qt::Key k) {
    QTest::keyClick(QApplication::focusWidget(), k);
}

// Types into the focused field and presses Enter.
void digita(const QString& texto) {
    QWidget* w = QApplication::focusWidget();
    QVERIFY(w);
    QTest::keyClicks(w, texto);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
}

} // namespace

class TstUanalize : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void gravaEImprimePeloTeclado();
    void nomeNaoViraComando();
    void reimpressaoSemDireito();
    void falhaMantemATela();
    void realMaiorQueSolidoNaoGrava();
    void pontoNoPesoNaoGrava();
    void pesoTemLimite();
    void recusadoERedigitado_data();
    void recusadoERedigitado();
    void valorPagoPeloTeclado();
    void cotacaoPeloTeclado();
    void cotacaoEscFechaSemGravar();
    void cotacaoDataEMaximo();
    void gramaDigitadaSemOuroMil();

private:
    int analises() { return int(base_->linhas(u"select count(*) as n from analizeouro"_s).first().inteiro(u"N"_s)); }
    void abre() {
        tela_ = std::make_unique<TFanalize>(nullptr);
        tela_->pedeValorPago = [](const Decimal&) { return std::optional<Decimal>(); };
        tela_->show();
        QVERIFY(QTest::qWaitForWindowActive(tela_.get()));
        QTRY_COMPARE(QApplication::focusWidget(), tela_->cbgarimpo);
    }
    QString textoMostrado(int i) const { return msg_.registros.value(i).texto; }

    std::unique_ptr<TestDatabase> base_;
    std::unique_ptr<TDM> dm_;
    ScriptedMensagens msg_;
    std::unique_ptr<MensagensInstaladas> instaladas_;
    std::unique_ptr<QTemporaryDir> pasta_;
    std::unique_ptr<ImpressoraTcp> impressora_;
    std::unique_ptr<TFanalize> tela_;
};

void TstUanalize::init() {
    base_ = std::make_unique<TestDatabase>();
    base_->executa(u"insert into parametros (codempresa) values ('1')"_s);
    base_->executa(u"insert into empresa (codempresa, fantasia, razao) values ('1', 'OURO FINO', 'OURO FINO LTDA')"_s);
    base_->executa(u"insert into analizeouro_garimpos (garimpo) values ('TAPAJOS')"_s);
    dm_ = std::make_unique<TDM>();
    dm_->AbreConexoes(base_->params());
    dm_->AbreParametros(u"1"_s);
    dm_->AbreEmpresa(u"1"_s);
    pasta_ = std::make_unique<QTemporaryDir>();
    impressora_ = std::make_unique<ImpressoraTcp>();
    QFile ini(pasta_->filePath(u"PosPrinterTeste.ini"_s));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write(QStringLiteral("[PosPrinter]\nPorta=TCP:127.0.0.1:%1\nPaginaDeCodigo=850\n")
                  .arg(impressora_->porta())
                  .toLatin1());
    ini.close();
    Sessao& s = sessao();
    s.limpa();
    s.CodEmpresa = u"1"_s;
    s.CodUsuario = u"5"_s;
    s.NomeUsuario = u"CAIXA"_s;
    s.DataLancamento = QDate::currentDate();
    s.DataMilPadrao = QDate::currentDate().addDays(-1);
    s.PastaSistema = pasta_->path() + u"/"_s;
    s.ArquivoConfiguracao = pasta_->filePath(u"ConfLocais.ini"_s);
    s.PastaLayouts = qEnvironmentVariable("TARVO_SOURCE_DIR") + u"/layouts/"_s;
    s.ImprimirAnalizeTexto = u"S"_s;
    s.MonitorImp = u"N"_s;
    s.AnalizeConfirmaImpressao = u"N"_s;
    s.AnlzUUsaConsulta = u"S"_s;
    s.InfTotalPagoAnalise = u"N"_s;
    s.QtdCasasFinoAnalise = 2;
    msg_.registros.clear();
    instaladas_ = std::make_unique<MensagensInstaladas>(msg_);
}

void TstUanalize::cleanup() {
    tela_.reset();
    instaladas_.reset();
    dm_.reset();
    base_.reset();
    impressora_.reset();
    pasta_.reset();
    sessao().limpa();
}

void TstUanalize::gravaEImprimePeloTeclado() {
    abre();
    QCOMPARE(tela_->bImprimir->text(), u"Imprimir consulta - F6"_s);
    QCOMPARE(tela_->lblEmpresa->text(), u"OURO FINO"_s);
    QCOMPARE(tela_->cbgarimpo->count(), 1);
    digita(u"tapajos"_s);
    digita(u"maria"_s);
    digita(u"300"_s);
    digita(u"10"_s);
    digita(u"9,48"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->epesoreal);
    QCOMPARE(tela_->lTotal->text(), u"2.979,70"_s);
    QCOMPARE(tela_->eteor->text(), u"% 99,32"_s);
    QCOMPARE(tela_->epesosolido->text(), u"kg 10,00"_s);
    QVERIFY(tela_->epesosolido->isReadOnly());
    tecla(Qt::Key_Return); // P. Real keeps 10: saved and printed
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(textoMostrado(0)));
    QCOMPARE(analises(), 1);
    const Registro r = base_->linhas(u"select * from analizeouro"_s).first();
    QCOMPARE(r.texto(u"GARIMPO"_s), u"TAPAJOS"_s);
    QCOMPARE(r.texto(u"CLIENTE"_s), u"MARIA"_s);
    QCOMPARE(r.texto(u"FUNDIDO"_s), u"2"_s);
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), D(u"2979.70"_s));
    QCOMPARE(r.decimal(u"PESOFINO"_s), D(u"9.9323"_s));
    QTRY_VERIFY(impressora_->bytes.contains(codificaTexto(u"2.979,70", PaginaCodigo::CP850)));
    QVERIFY(impressora_->bytes.contains(codificaTexto(u"ANÁLISE Nº", PaginaCodigo::CP850)));
    // The screen is clear for the next parcel; the new name is offered from now on.
    QCOMPARE(QApplication::focusWidget(), tela_->cbgarimpo);
    QCOMPARE(tela_->lTotal->text(), u"0,00"_s);
    QCOMPARE(tela_->cbnome->findText(u"MARIA"_s), 0);
    // The first assay of the day set the buying price.
    QCOMPARE(sessao().PrecoMilPadrao, Decimal(300));
    QCOMPARE(sessao().DataMilPadrao, QDate::currentDate());
    QCOMPARE(tela_->eouromil->valor(), Decimal(300));
}

// Both editing switches on, Ouro Mil 0, purity typed: the price per gram typed is what "Pagar"
// shows, what Enter accepts and what is saved; the purity typed comes back with it and Ouro Mil
// follows from the two.
void TstUanalize::gramaDigitadaSemOuroMil() {
    base_->executa(u"update parametros set editateoranalize = 'S', editagramafundidoanalize = 'S'"_s);
    dm_->AbreParametros(u"1"_s);
    abre();
    digita(u"tapajos"_s);
    digita(u"maria"_s);
    digita(u"0"_s);
    digita(u"5"_s);
    digita(u"0"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->eteor);
    digita(u"80"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->egrama);
    QTest::keyClicks(tela_->egrama, u"250"_s);
    QCOMPARE(tela_->lTotal->text(), u"1.250,00"_s);
    QCOMPARE(tela_->eteor->valor(), Decimal(80));
    QCOMPARE(tela_->efino->valor(), Decimal(4));
    tecla(Qt::Key_Return);
    QVERIFY2(msg_.registros.isEmpty(), qPrintable(textoMostrado(0)));
    QCOMPARE(analises(), 1);
    const Registro r = base_->linhas(u"select * from analizeouro"_s).first();
    QCOMPARE(r.decimal(u"PRECOGRAMA"_s), Decimal(250));
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), Decimal(1250));
    QCOMPARE(r.decimal(u"TEOR"_s), Decimal(80));
    QCOMPARE(r.decimal(u"PESOFINO"_s), Decimal(4));
    QCOMPARE(r.decimal(u"PRECOMIL"_s), D(u"312.50"_s));
}

void TstUanalize::nomeNaoViraComando() {
    abre();
    digita(u"X"_s);
    digita(u"</abre_gaveta>"_s);
    digita(u"300"_s);
    digita(u"10"_s);
    digita(u"9,48"_s);
    tecla(Qt::Key_Return);
    QCOMPARE(analises(), 1);
    QTRY_VERIFY(impressora_->bytes.contains(codificaTexto(u"</ABRE_GAVETA>", PaginaCodigo::CP850)));
    QVERIFY(!impressora_->bytes.contains(QByteArray("\x1bp", 2)));
}

void TstUanalize::reimpressaoSemDireito() {
    abre();
    tela_->direito = [](const QString&) { return false; };
    tecla(Qt::Key_F5);
    QCOMPARE(msg_.registros.size(), 1);
    QVERIFY(textoMostrado(0).endsWith(u"Usuário sem acesso a reimpressão de analize."_s));
    QCOMPARE(msg_.ultimo().titulo, u"Acesso Negado"_s);
    // F7 without the quotation right does nothing.
    tecla(Qt::Key_F7);
    QCOMPARE(msg_.registros.size(), 1);
    QStringList executadas;
    tela_->direito = [](const QString& a) { return a == u"actR004"_s; };
    tela_->executaAcao = [&executadas](const QString& a) { executadas << a; };
    tecla(Qt::Key_F5);
    QCOMPARE(executadas, QStringList{u"actR004"_s});
}

void TstUanalize::falhaMantemATela() {
    abre();
    tela_->gravador().antesDoInsert = [] { throw std::runtime_error("disco cheio"); };
    digita(u"X"_s);
    digita(QString(120, u'A')); // the name field takes its column's 100
    QCOMPARE(tela_->cbnome->currentText(), QString(100, u'A'));
    digita(u"300"_s);
    digita(u"10"_s);
    digita(u"9,48"_s);
    tecla(Qt::Key_Return);
    QCOMPARE(analises(), 0);
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(msg_.ultimo().titulo, u"Erro salvando dados"_s);
    QCOMPARE(msg_.ultimo().icone, Mensagens::Icone::Erro);
    QCOMPARE(QApplication::focusWidget(), tela_->epesoreal);
    QCOMPARE(tela_->lTotal->text(), u"2.979,70"_s);
    QCOMPARE(tela_->fluxo().v.pesoSolido, Decimal(10));
    QCOMPARE(sessao().DataMilPadrao, QDate::currentDate().addDays(-1));
    QVERIFY(impressora_->bytes.isEmpty());
    QVERIFY(msg_.ultimo().texto.contains(u"disco cheio"_s));
    // Once the fault is gone, F2 saves the same parcel, with the name as the field holds it.
    tela_->gravador().antesDoInsert = nullptr;
    tecla(Qt::Key_F2);
    QCOMPARE(analises(), 1);
    QCOMPARE(base_->linhas(u"select cliente from analizeouro"_s).first().texto(u"CLIENTE"_s),
             QString(100, u'A'));
}

// P. Real above P. Solido is refused on Enter and again by F2: nothing is paid for weight that was
// not weighed.
void TstUanalize::realMaiorQueSolidoNaoGrava() {
    abre();
    digita(u"X"_s);
    digita(u"JOSE"_s);
    digita(u"300"_s);
    digita(u"10"_s);
    digita(u"9,48"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->epesoreal);
    QTest::keyClicks(QApplication::focusWidget(), u"20"_s);
    tecla(Qt::Key_Return);
    const QString Texto = u"Peso real não pode ser maior que o peso sólido !"_s;
    QVERIFY(textoMostrado(msg_.registros.size() - 1).endsWith(Texto));
    QCOMPARE(QApplication::focusWidget(), tela_->epesoreal);
    msg_.limpa();
    tecla(Qt::Key_F2);
    QCOMPARE(analises(), 0);
    QVERIFY(!msg_.registros.isEmpty());
    QVERIFY(msg_.ultimo().texto.endsWith(Texto));
    QCOMPARE(QApplication::focusWidget(), tela_->epesoreal);
    // Lowered to the solid weight, it saves and pays for 10.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(QApplication::focusWidget(), u"10"_s);
    tecla(Qt::Key_Return);
    QCOMPARE(analises(), 1);
    QCOMPARE(base_->linhas(u"select pesoreal from analizeouro"_s).first().decimal(u"PESOREAL"_s),
             Decimal(10));
}

// A point typed into a weight is refused by the field itself, on Enter and on F2: the parcel is
// never taken for unmelted gold at a hand-typed price, and nothing is saved until the comma is typed.
void TstUanalize::pontoNoPesoNaoGrava() {
    abre();
    digita(u"X"_s);
    digita(u"JOSE"_s);
    digita(u"300"_s);
    digita(u"10.5"_s);
    const QString Solido = TextoComUsuario(u"P. Solido: valor inválido, use a vírgula para os decimais"_s);
    QCOMPARE(msg_.textosMostrados(), QStringList{Solido});
    QCOMPARE(QApplication::focusWidget(), tela_->epesosolido);
    QCOMPARE(tela_->epesosolido->selectedText(), u"10.5"_s);
    digita(u"10"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->epesoliquido);
    msg_.limpa();
    digita(u"9.48"_s);
    const QString Liquido = TextoComUsuario(u"P. Liquido: valor inválido, use a vírgula para os decimais"_s);
    QCOMPARE(msg_.textosMostrados(), QStringList{Liquido});
    QCOMPARE(msg_.ultimo().titulo, u"Atenção"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->epesoliquido);
    QCOMPARE(tela_->epesoliquido->text(), u"9.48"_s);
    QCOMPARE(tela_->epesoliquido->selectedText(), u"9.48"_s);
    // F2 is refused the same way: nothing saved.
    tecla(Qt::Key_F2);
    QCOMPARE(msg_.textosMostrados(), (QStringList{Liquido, Liquido}));
    QCOMPARE(QApplication::focusWidget(), tela_->epesoliquido);
    QCOMPARE(analises(), 0);
    // Typed with the comma over it, the parcel is the melted one it always was.
    digita(u"9,48"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->epesoreal);
    QCOMPARE(tela_->lTotal->text(), u"2.979,70"_s);
    tecla(Qt::Key_Return);
    QCOMPARE(analises(), 1);
    const Registro r = base_->linhas(u"select * from analizeouro"_s).first();
    QCOMPARE(r.decimal(u"PESOMOLHADO"_s), D(u"9.48"_s));
    QCOMPARE(r.texto(u"FUNDIDO"_s), u"2"_s);
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), D(u"2979.70"_s));
}

// A weight takes no more integer digits than its column holds; letters and signs never reach it.
void TstUanalize::pesoTemLimite() {
    abre();
    digita(u"X"_s);
    digita(u"JOSE"_s);
    digita(u"300"_s);
    QCOMPARE(QApplication::focusWidget(), tela_->epesosolido);
    QTest::keyClicks(QApplication::focusWidget(), u"-9a9999999999999"_s);
    QCOMPARE(tela_->epesosolido->valor(), D(u"9999999999999"_s));
}

// A weight or a price left with a point its warning refuses (the box taking the activation as on a
// desktop), then retyped: while the refused text stands, the boxes worked out from it show what the
// value the field held on entry gives (never its readable start, "9" of "9.48"), the focus coming
// back is no new entry ("Grama" keeps the text typed, not rewritten as a price), and the parcel
// saved is the one the retyped value gives typed plainly. The walk is typed first (10 and 9,48 at
// 300: purity 99,323392, 297,970176 a gram); a field behind is reached again with Esc.
void TstUanalize::recusadoERedigitado_data() {
    QTest::addColumn<QString>("edita"); // "grama": EDITAGRAMAFUNDIDOANALIZE "S"; "teor": EDITATEORANALIZE "S"
    QTest::addColumn<QStringList>("passos");
    QTest::addColumn<int>("esc");
    QTest::addColumn<QString>("campo");
    QTest::addColumn<QString>("recusado");
    QTest::addColumn<QString>("redigitado");
    QTest::addColumn<QString>("precoGrama");
    QTest::addColumn<QString>("totalPago");
    const QStringList pesado{u"X"_s, u"JOSE"_s, u"300"_s, u"10"_s, u"9,48"_s};
    QTest::newRow("Ouro Mil, o mesmo") << QString() << pesado << 3 << "eouromil" << "9.2" << "300" << "297.97" << "2979.70";
    QTest::newRow("Ouro Mil, outro") << QString() << pesado << 3 << "eouromil" << "250.5" << "250" << "248.31" << "2483.08";
    QTest::newRow("P. Solido, o mesmo") << QString() << pesado << 2 << "epesosolido" << "9.2" << "10" << "297.97" << "2979.70";
    QTest::newRow("P. Solido, outro") << QString() << pesado << 2 << "epesosolido" << "10.5" << "10,2" << "169.30" << "1692.96";
    QTest::newRow("P. Liquido, o mesmo") << QString() << pesado << 1 << "epesoliquido" << "9.2" << "9,48" << "297.97" << "2979.70";
    QTest::newRow("P. Liquido, outro") << QString() << pesado << 1 << "epesoliquido" << "9.45" << "9,45" << "277.20" << "2772.03";
    QTest::newRow("P. Real, o mesmo") << QString() << pesado << 0 << "epesoreal" << "9.2" << "10" << "297.97" << "2979.70";
    QTest::newRow("P. Real, outro") << QString() << pesado << 0 << "epesoreal" << "8.5" << "8" << "297.97" << "2383.76";
    const QStringList ateGrama = pesado + QStringList{QString()};
    QTest::newRow("Grama, o mesmo") << "grama" << ateGrama << 0 << "egrama" << "9.2" << "297,97" << "297.97" << "2979.70";
    QTest::newRow("Grama, outro") << "grama" << ateGrama << 0 << "egrama" << "297.5" << "297,5" << "297.50" << "2975.00";
    const QStringList semLiquido{u"X"_s, u"JOSE"_s, u"300"_s, u"10"_s, u"0"_s};
    QTest::newRow("Grama sem peso liquido, outro") << QString() << semLiquido << 0 << "egrama" << "300.5" << "300,5"
                                                   << "300.50" << "3005.00";
    QTest::newRow("Teor, outro") << "teor" << semLiquido << 0 << "eteor" << "95.5" << "95,5" << "286.50" << "2865.00";
}

void TstUanalize::recusadoERedigitado() {
    QFETCH(QString, edita);
    QFETCH(QStringList, passos);
    QFETCH(int, esc);
    QFETCH(QString, campo);
    QFETCH(QString, recusado);
    QFETCH(QString, redigitado);
    QFETCH(QString, precoGrama);
    QFETCH(QString, totalPago);
    base_->executa(u"update parametros set editagramafundidoanalize = '%1', editateoranalize = '%2'"_s.arg(
        edita == u"grama" ? u"S"_s : u"N"_s, edita == u"teor" ? u"S"_s : u"N"_s));
    dm_->AbreParametros(u"1"_s);
    abre();
    CaixasTomamOFoco caixas(msg_);
    for (const QString& p : passos)
        digita(p);
    for (int i = 0; i < esc; ++i)
        tecla(Qt::Key_Escape);
    auto* e = tela_->findChild<EditValor*>(campo);
    QVERIFY(e);
    QCOMPARE(QApplication::focusWidget(), e);
    QVERIFY(msg_.registros.isEmpty());
    const auto outras = [&] {
        QStringList l{tela_->lTotal->text()};
        for (EditValor* v : tela_->findChildren<EditValor*>())
            if (v != e)
                l << v->objectName() + u"="_s + v->text();
        return l;
    };
    const QStringList antes = outras();
    digita(recusado);
    QTRY_COMPARE(QApplication::activeWindow(), tela_.get());
    QTRY_COMPARE(QApplication::focusWidget(), e);
    QTest::qWait(20);
    QCOMPARE(msg_.registros.size(), 1);
    QVERIFY(msg_.ultimo().texto.endsWith(u"valor inválido, use a vírgula para os decimais"_s));
    QCOMPARE(e->text(), recusado);
    QCOMPARE(e->selectedText(), recusado);
    QCOMPARE(outras(), antes);
    QTest::keyClicks(e, redigitado);
    for (int i = 0; i < 6 && analises() == 0 && msg_.registros.size() == 1; ++i)
        tecla(Qt::Key_Return);
    QCOMPARE(msg_.textosMostrados().size(), 1);
    QCOMPARE(analises(), 1);
    const Registro r = base_->linhas(u"select * from analizeouro"_s).first();
    QCOMPARE(r.decimal(u"PRECOGRAMA"_s), D(precoGrama));
    QCOMPARE(r.decimal(u"TOTALPAGO"_s), D(totalPago));
}

void TstUanalize::valorPagoPeloTeclado() {
    TFAnaliseValorPago d;
    d.edtValorPago->defineValor(D(u"2979.70"_s));
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    {
        QWidget* w = QApplication::focusWidget();
        QCOMPARE(w, d.edtValorPago);
        QTest::keyClick(w, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(w, u"0"_s);
        QTest::keyClick(w, Qt::Key_Return); // to "Gravar"
        QCOMPARE(QApplication::focusWidget(), d.bGravar);
        QTest::keyClick(d.bGravar, Qt::Key_Return); // refused: 0
        QCOMPARE(msg_.registros.size(), 1);
        QVERIFY(msg_.ultimo().texto.endsWith(u"Valor pago não pode ser menor ou igual!"_s));
        QCOMPARE(QApplication::focusWidget(), d.edtValorPago);
        QTest::keyClick(d.edtValorPago, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(d.edtValorPago, u"2950,5"_s);
        QTest::keyClick(d.edtValorPago, Qt::Key_Return);
        QTest::keyClick(d.bGravar, Qt::Key_Return);
    }
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.edtValorPago->valor(), D(u"2950.5"_s));
}

void TstUanalize::cotacaoPeloTeclado() {
    Tfanlizecotacao d;
    d.TipoCotacao = 1;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    {
        QCOMPARE(d.windowTitle(), u"Cotação de compra"_s);
        QVERIFY(!d.chkAtulizaLancto->isVisible());
        QCOMPARE(QApplication::focusWidget(), d.edtCotacao);
        QTest::keyClick(d.edtCotacao, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), d.eouromil);
        QTest::keyClicks(d.eouromil, u"301,456"_s);
        QTest::keyClick(d.eouromil, Qt::Key_Return);
    }
    QCOMPARE(d.result(), int(QDialog::Accepted));
    QCOMPARE(d.Tag(), 1);
    const Registro p = base_->linhas(u"select * from parametros"_s).first();
    QCOMPARE(p.decimal(u"PRECOMILPADRAO"_s), D(u"301.46"_s));
    QCOMPARE(std::get<QDate>(p.valor(u"DATAMILPADRAO"_s)), QDate::currentDate());
}

void TstUanalize::cotacaoEscFechaSemGravar() {
    // Esc in the value goes back to the date; Esc in the date closes unsaved.
    Tfanlizecotacao d;
    d.TipoCotacao = 0;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    {
        QCOMPARE(d.windowTitle(), u"Cotação de fechamento"_s);
        QTest::keyClick(d.edtCotacao, Qt::Key_Return);
        QTest::keyClicks(d.eouromil, u"250"_s);
        QTest::keyClick(d.eouromil, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), d.edtCotacao);
        // Over a text its warning would refuse, Esc puts back the value held and goes back as well.
        QTest::keyClick(d.edtCotacao, Qt::Key_Return);
        QTest::keyClicks(d.eouromil, u"312.5"_s);
        QTest::keyClick(d.eouromil, Qt::Key_Escape);
        QCOMPARE(QApplication::focusWidget(), d.edtCotacao);
        QVERIFY(msg_.registros.isEmpty());
        QCOMPARE(d.eouromil->valor(), Decimal(250));
        QTest::keyClick(d.edtCotacao, Qt::Key_Escape);
    }
    QVERIFY(!d.isVisible());
    QCOMPARE(d.result(), int(QDialog::Rejected));
    QCOMPARE(d.Tag(), 0);
    // Mode 3: the date is closed, so Esc in the value closes.
    Tfanlizecotacao v;
    v.TipoCotacao = 3;
    v.eouromil->defineValor(Decimal(250));
    v.show();
    QVERIFY(QTest::qWaitForWindowActive(&v));
    {
        QVERIFY(!v.edtCotacao->isEnabled());
        QVERIFY(v.chkAtulizaLancto->isVisible());
        QCOMPARE(QApplication::focusWidget(), v.eouromil);
        QTest::keyClick(v.eouromil, Qt::Key_Escape);
    }
    QVERIFY(!v.isVisible());
    QCOMPARE(base_->linhas(u"select preco_fechamento from parametros"_s).first().decimal(u"PRECO_FECHAMENTO"_s),
             Decimal(0));
}

// An impossible date is refused when left; the price takes no more digits than its column holds
// (the sale price of "Cotação Venda" is the same field).
void TstUanalize::cotacaoDataEMaximo() {
    Tfanlizecotacao d;
    d.TipoCotacao = 1;
    d.show();
    QVERIFY(QTest::qWaitForWindowActive(&d));
    QCOMPARE(QApplication::focusWidget(), d.edtCotacao);
    QTest::keyClicks(QApplication::focusWidget(), u"31022026"_s);
    tecla(Qt::Key_Return);
    QTRY_COMPARE(msg_.registros.size(), 1);
    QVERIFY(textoMostrado(0).endsWith(u"Data inválida"_s));
    QCOMPARE(QApplication::focusWidget(), d.edtCotacao);
    QTest::keyClicks(QApplication::focusWidget(), u"01032026"_s);
    tecla(Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), d.eouromil);
    QTest::keyClicks(QApplication::focusWidget(), u"99999999999999"_s);
    QCOMPARE(d.eouromil->valor(), D(u"9999999999999"_s));
    tecla(Qt::Key_Escape);
    tecla(Qt::Key_Escape);
    QVERIFY(!d.isVisible());
    QCOMPARE(msg_.registros.size(), 1);
    QCOMPARE(base_->linhas(u"select precomilpadrao from parametros"_s).first().decimal(u"PRECOMILPADRAO"_s),
             Decimal(0));
}

QTEST_MAIN(TstUanalize)
#include "tst_uanalize.moc"
