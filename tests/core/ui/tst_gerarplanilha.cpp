// The spreadsheet export written into a temporary folder and read back: .xlsx and .ods unzipped with
// libzip and their sheet XML read with QXmlStreamReader, .html as text. The balances are also computed
// by LibreOffice (soffice, converting to CSV) after a credit was changed in the written file, so the
// cells are proven to be formulas the office program understands.

#include "core/ufuncoes.h"
#include "core/ui/gerarplanilha.h"
#include "core/ui/gradedados.h"
#include "core/ui/planilha.h"
#include "support/digitacao.h"
#include "support/scriptedmensagens.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QCheckBox>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QUuid>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <zip.h>

namespace {

// One cell as read back from a written file: texto is the shown text, formula is the formula text
// as the format spells it, and valor is the stored number; a part the cell lacks stays empty.
struct Celula {
    QString texto;
    QString formula;
    QString valor;
};

// Returns the whole uncompressed content of the entry `nome`, or an empty array when the file does
// not open as a zip or has no such entry; the readers below then simply find no cells.
QByteArray entradaZip(const QString& arquivo, const char* nome) {
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(arquivo).constData(), ZIP_RDONLY, &erro);
    if (!z)
        return {};
    QByteArray dados;
    zip_stat_t st;
    // zip_stat gives the uncompressed size, so the buffer is sized once and the entry is read in a
    // single zip_fread.
    if (zip_stat(z, nome, 0, &st) == 0) {
        zip_file_t* f = zip_fopen(z, nome, 0);
        dados.resize(qsizetype(st.size));
        zip_fread(f, dados.data(), st.size);
        zip_fclose(f);
    }
    zip_close(z);
    return dados;
}

// Cells of the first sheet by "A1" reference.
QHash<QString, Celula> leXlsx(const QString& arquivo) {
    // Each <c> start element sets the current reference from its r attribute, and the <f>, <v> and
    // <t> elements that follow fill that cell. Only text inside sheet1.xml is seen, because
    // sharedStrings.xml is not read.
    QHash<QString, Celula> c;
    // Only the first worksheet entry is read, so any other sheets of the workbook are ignored.
    QXmlStreamReader x(entradaZip(arquivo, "xl/worksheets/sheet1.xml"));
    QString ref;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement())
            continue;
        if (x.name() == u"c")
            ref = x.attributes().value("r").toString();
        else if (x.name() == u"f")
            c[ref].formula = x.readElementText();
        else if (x.name() == u"v")
            c[ref].valor = x.readElementText();
        else if (x.name() == u"t")
            c[ref].texto = x.readElementText();
    }
    return c;
}

// ODS cells carry no reference, so the position is counted instead. Each table-row adds one to the
// row, and each cell, including covered cells of a merged span, adds one to the column. For
// example, the second cell of the third row gives RefCelula(2, 1), which is "B3".
QHash<QString, Celula> leOds(const QString& arquivo) {
    QHash<QString, Celula> c;
    QXmlStreamReader x(entradaZip(arquivo, "content.xml"));
    int linha = 0, coluna = 0;
    QString ref;
    while (!x.atEnd()) {
        x.readNext();
        // QXmlStreamReader::name() is the local name, so "table-row" matches table:table-row
        // whatever the namespace prefix is.
        if (x.isStartElement() && x.name() == u"table-row") {
            ++linha;
            coluna = 0;
        } else if (x.isStartElement() && (x.name() == u"table-cell" || x.name() == u"covered-table-cell")) {
            ref = RefCelula(linha - 1, coluna++);
            const auto a = x.attributes();
            // These are looked up by qualified name, and an absent attribute gives an empty
            // string, so a plain text cell has no formula and no value.
            c[ref].formula = a.value("table:formula").toString();
            c[ref].valor = a.value("office:value").toString();
        } else if (x.isStartElement() && x.name() == u"p") {
            // A <text:p> belongs to the cell opened last; when a cell has several paragraphs, the
            // last one wins.
            c[ref].texto = x.readElementText();
        }
    }
    return c;
}

// Builds an in-memory dataset owned by `dono`. The fields come in the given order, and each
// Decimal field gets precision 15 and scale 2. Row values are positional and converted to their
// field's type, so each row should list its values in field order; a shorter row leaves the
// remaining cells as acrescenta created them.
MemDataSet* novoDataset(QObject* dono, const QList<QPair<QString, TipoCampo>>& campos,
                        const QList<QList<db::Value>>& linhas) {
    auto* ds = new MemDataSet(dono);
    for (const auto& [nome, tipo] : campos) {
        Campo c;
        c.nome = nome;
        c.tipo = tipo;
        if (tipo == TipoCampo::Decimal) {
            c.precisao = 15;
            c.escala = 2;
        }
        ds->adicionaCampo(c);
    }
    for (const auto& l : linhas) {
        // acrescenta returns the index of the new row, which the values are then written into.
        const int r = ds->acrescenta();
        for (int i = 0; i < l.size(); ++i)
            ds->defineCelula(r, i, MemDataSet::converte(l.at(i), ds->campo(i).tipo));
    }
    return ds;
}

// Decimals are built from text, so the test data names the exact digits, such as 30.25 or 1000.10.
Decimal D(const char* s) {
    return Decimal::fromString(QString::fromLatin1(s));
}

// Replaces `de` by `para` in one entry of a zip file (the entry keeps its place, so an .ods keeps its
// mimetype first). False when the entry or the text is not there.
bool trocaNoZip(const QString& arquivo, const char* entrada, const QByteArray& de, const QByteArray& para) {
    QByteArray dados = entradaZip(arquivo, entrada);
    // Exactly one occurrence is required. If the text appeared twice, such as two cells holding
    // the same value, the call fails instead of changing an unintended cell.
    if (dados.count(de) != 1)
        return false;
    dados.replace(de, para);
    int erro = 0;
    // The archive is opened for writing this time, and zip_file_replace keeps the entry's index.
    zip_t* z = zip_open(QFile::encodeName(arquivo).constData(), 0, &erro);
    if (!z)
        return false;
    const zip_int64_t i = zip_name_locate(z, entrada, 0);
    // With freep 0, the buffer source points at `dados` without taking it over. libzip reads it
    // only in zip_close, so `dados` must stay alive until that call.
    zip_source_t* src = zip_source_buffer(z, dados.constData(), zip_uint64_t(dados.size()), 0);
    const bool ok = i >= 0 && src && zip_file_replace(z, zip_uint64_t(i), src, 0) == 0;
    // A source that was not handed to the archive is still ours to free; after a successful
    // replace, the archive owns it.
    if (!ok && src)
        zip_source_free(src);
    // zip_close is where the new archive is actually written, so its failure also counts as
    // failure.
    return zip_close(z) == 0 && ok;
}

// The cells of the first sheet as LibreOffice computes them on loading (formulas recalculated, raw
// values rather than the shown text), by "A1" reference. Each run has its own profile so tests can
// run side by side; an empty answer is a failure that `erro` explains.
QHash<QString, QString> calculadoPeloLibreOffice(const QString& arquivo, QString& erro) {
    // soffice is looked up on PATH. When it is absent, the reason goes to `erro` and the empty
    // hash makes the caller's check fail.
    const QString soffice = QStandardPaths::findExecutable("soffice");
    if (soffice.isEmpty()) {
        erro = "soffice não encontrado (o script de instalação instala libreoffice-calc-nogui)";
        return {};
    }
    // Id128 gives 32 hex digits without braces or dashes, so the profile path holds no characters
    // a URL or shell would mind.
    const QString perfil = QDir::temp().filePath("tarvo-lo-" + QUuid::createUuid().toString(QUuid::Id128));
    // Recalculate every formula on load, whatever the file's cached values say.
    QDir().mkpath(perfil + "/user");
    // registrymodifications.xcu is the user-settings file LibreOffice reads from the profile. It
    // is written before soffice first runs with this profile.
    QFile xcu(perfil + "/user/registrymodifications.xcu");
    if (!xcu.open(QIODevice::WriteOnly)) {
        erro = "perfil do LibreOffice";
        return {};
    }
    xcu.write("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<oor:items xmlns:oor=\"http://openoffice.org/2001/registry\""
              " xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">\n"
              "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"OOXMLRecalcMode\""
              " oor:op=\"fuse\"><value>0</value></prop></item>\n"
              "<item oor:path=\"/org.openoffice.Office.Calc/Formula/Load\"><prop oor:name=\"ODFRecalcMode\""
              " oor:op=\"fuse\"><value>0</value></prop></item>\n"
              "</oor:items>\n");
    xcu.close();
    const QString saida = perfil + "/csv";
    QProcess p;
    // -env:UserInstallation takes a file URL, hence QUrl::fromLocalFile. --headless runs without a
    // window and --norestore skips document recovery. The CSV lands in a fresh directory inside
    // the profile.
    p.start(soffice, {"-env:UserInstallation=" + QUrl::fromLocalFile(perfil).toString(), "--headless", "--norestore",
                      "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,1033,false,false,false,false",
                      "--outdir", saida, arquivo});
    // Waits up to 180000 ms, which is three minutes. A process still running after that is killed,
    // and the run counts as failed.
    const bool terminou = p.waitForFinished(180000);
    if (!terminou)
        p.kill();
    // The converter names its output after the input's base name; for example, Ops_05032024_1.xlsx
    // becomes Ops_05032024_1.csv in `saida`.
    QFile csv(saida + "/" + QFileInfo(arquivo).completeBaseName() + ".csv");
    QHash<QString, QString> c;
    // The failure path also removes the profile, so no temporary folder is left behind, and stderr
    // is kept as the explanation.
    if (!terminou || !csv.open(QIODevice::ReadOnly)) {
        erro = "soffice falhou: " + QString::fromUtf8(p.readAllStandardError());
        QDir(perfil).removeRecursively();
        return {};
    }
    const QStringList linhas = QString::fromUtf8(csv.readAll()).split('\n');
    // The line index is the zero-based row, so the first CSV line maps to row 1, and RefCelula(0,
    // 0) is "A1".
    for (int r = 0; r < linhas.size(); ++r) {
        // Fields separated by commas, texts in double quotes (a doubled quote inside).
        const QString l = QString(linhas[r]).remove('\r');
        QString campo;
        bool aspas = false;
        int col = 0;
        // The loop runs one past the end so that the last field of the line is stored at i ==
        // l.size().
        for (int i = 0; i <= l.size(); ++i) {
            if (i == l.size() || (l[i] == ',' && !aspas)) {
                // Empty fields are not stored, so the hash holds only filled cells and c.value()
                // gives an empty string for a blank one. A sheet with nothing in it gives an empty
                // hash, which counts as failure.
                if (!campo.isEmpty())
                    c[RefCelula(r, col)] = campo;
                campo.clear();
                ++col;
            } else if (l[i] == '"') {
                // Inside quotes, a doubled quote adds one quote and skips the second; for example,
                // "a""b" gives a"b.
                if (aspas && i + 1 < l.size() && l[i + 1] == '"')
                    campo += l[++i];
                else
                    aspas = !aspas;
            } else {
                campo += l[i];
            }
        }
    }
    QDir(perfil).removeRecursively();
    return c;
}

// Fakes of the send and the opening.
struct EnvioFalso : EnvioWhatsAppPlanilha {
    // envia returns `resposta`, where false stands for a send the user cancelled. Each call is
    // recorded as "arquivo|mensagem".
    bool resposta = true;
    QStringList enviados;
    bool envia(const QString& arquivo, const QString& mensagem, QWidget*) override {
        enviados << arquivo + u'|' + mensagem;
        return resposta;
    }
};
// Records each path it is asked to open instead of opening it.
struct AbridorFalso : AbridorDocumento {
    QStringList abertos;
    void abre(const QString& a) override { abertos << a; }
};

} // namespace

// Each test gets a fresh temporary folder, owner widget, captured messages and fake send and open
// services from init(), and cleanup() drops them. Dialogs and grids are children of dono_, while
// datasets are children of the test object.
class TstGerarPlanilha : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void numeracaoDosArquivos();
    void modeloDeposito();
    void saldoCcrComFormula_data();
    void saldoCcrComFormula();
    void resumoDeContas_data();
    void resumoDeContas();
    void totalEmo();
    void resumoPorData();
    void html();
    void odsMimetypePrimeiroEArmazenado();
    void prefixoFicaNaPasta();
    void whatsAppEAbertura();
    void erroDeGravacao();
    void configuracoesLembradas();
    void calculadoPeloLibreOffice_data();
    void calculadoPeloLibreOffice();
    void nomesDosArquivos();

private:
    TfrmGerarPlanilha* dialogo(const QString& origem, int formato, const QString& modelo = {});
    TGradeDados* grade(MemDataSet* ds, const QStringList& campos);

    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<QWidget> dono_;
    // msgs_ collects what the code shows as messages while inst_ keeps it installed; ultimo() is
    // the latest one.
    ScriptedMensagens msgs_;
    std::unique_ptr<MensagensInstaladas> inst_;
    EnvioFalso envio_;
    AbridorFalso abridor_;
    // Keeps envio_ and abridor_ installed as the spreadsheet services while it lives, so sending
    // and opening reach the fakes.
    std::unique_ptr<ServicosPlanilhaInstalados> servicos_;
};

void TstGerarPlanilha::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    dono_ = std::make_unique<QWidget>();
    // The session points into the temporary folder, so the ini file and all output stay inside it
    // and vanish with it.
    sessao().PastaSistema = dir_->path() + u'/';
    QDir(dir_->path()).mkpath("Temp");
    sessao().ArquivoIniUsuario = "Temp/teste.ini";
    // DataDigitacao appears in file names (05032024), and DataLancamento appears in sheet titles
    // (Data:04/03/2024).
    sessao().DataDigitacao = QDate(2024, 3, 5);
    sessao().DataLancamento = QDate(2024, 3, 4);
    msgs_.limpa();
    inst_ = std::make_unique<MensagensInstaladas>(msgs_);
    // The fakes are reset so recorded sends and openings from an earlier test do not carry over,
    // then the services are installed again with them.
    envio_ = {};
    abridor_ = {};
    servicos_ = std::make_unique<ServicosPlanilhaInstalados>(ServicosPlanilha{&envio_, &abridor_});
}

void TstGerarPlanilha::cleanup() {
    // Services and message capture are removed first, then the widgets, which deletes every dialog
    // and grid, and the folder last, after nothing can write into it.
    servicos_.reset();
    inst_.reset();
    dono_.reset();
    dir_.reset();
}

TGradeDados* TstGerarPlanilha::grade(MemDataSet* ds, const QStringList& campos) {
    auto* g = new TGradeDados(dono_.get());
    QList<ColunaGrade> c;
    // Each field becomes a column titled by its lower-cased name with width 100; for example,
    // "NOME" gives the header "nome" seen in A2.
    for (const QString& f : campos)
        c << ColunaGrade(f, f.toLower(), 100);
    g->defineDados(ds, c);
    return g;
}

TfrmGerarPlanilha* TstGerarPlanilha::dialogo(const QString& origem, int formato, const QString& modelo) {
    auto* f = new TfrmGerarPlanilha(dono_.get());
    // The origin is set before show(), as in the settings test, where the origin chooses which
    // saved settings the form loads.
    f->Origem = origem;
    f->show();
    // Digita types the output folder "saida" inside the temporary folder into the folder field, as
    // a user would.
    Digita(f->DirectoryEdit1, dir_->filePath("saida"));
    f->DefineFormato(formato);
    if (!modelo.isEmpty())
        f->editModelo->setCurrentText(modelo);
    // Both boxes are unchecked so a remembered setting cannot make BitBtn1Click send or open; the
    // tests that need them check them again.
    f->chkWhatsApp->setChecked(false);
    f->chkAbrirDocumento->setChecked(false);
    // These appear in the OPS title, such as "OURO FINO/CUIABA".
    f->Fantasia = "OURO FINO";
    f->Cidade = "CUIABA";
    return f;
}

// A name is the prefix, DataDigitacao as ddMMyyyy and a counter. Two runs on the same day give _1
// and then _2, and format 0 writes .xlsx. The title is in row 1, the headers in row 2 and the data
// from row 3.
void TstGerarPlanilha::numeracaoDosArquivos() {
    auto* ds = novoDataset(this, {{"NOME", TipoCampo::Texto}, {"VALOR", TipoCampo::Decimal}},
                           {{QString("A"), D("1.5")}});
    auto* f = dialogo("OPS", 0);
    f->PrefixoArquivo = "Ops_";
    f->Dados = ds;
    f->Grade = grade(ds, {"NOME", "VALOR"});
    const QString a = f->GeraPlanilha();
    const QString b = f->GeraPlanilha();
    QCOMPARE(QFileInfo(a).fileName(), QString("Ops_05032024_1.xlsx"));
    QCOMPARE(QFileInfo(b).fileName(), QString("Ops_05032024_2.xlsx"));
    QCOMPARE(msgs_.ultimo().texto, "Arquivo gerado com sucesso.\r\n" + b);
    const auto c = leXlsx(b);
    QCOMPARE(c["A1"].texto, QString("OPS: OURO FINO/CUIABA Data:04/03/2024"));
    QCOMPARE(c["A2"].texto, QString("nome"));
    QCOMPARE(c["B3"].valor, QString("1.5"));
}

// The Depósito model lays out its own fixed headers whatever the grid shows. The loop gathers the
// titles present in the first ten columns of row 2, so the grid's EXTRA column is absent, and
// VALOR lands in column F under "VALOR - R$".
void TstGerarPlanilha::modeloDeposito() {
    auto* ds = novoDataset(this, {{"REMETENTE", TipoCampo::Texto}, {"VALOR", TipoCampo::Decimal}, {"EXTRA", TipoCampo::Texto}},
                           {{QString("R"), D("10"), QString("x")}});
    auto* f = dialogo("OPS", 0, "Depósito");
    f->Dados = ds;
    f->Grade = grade(ds, {"REMETENTE", "VALOR", "EXTRA"});
    const auto c = leXlsx(f->GeraPlanilha());
    QStringList titulos;
    for (int col = 0; col < 10; ++col)
        if (c.contains(RefCelula(1, col)))
            titulos << c[RefCelula(1, col)].texto;
    QCOMPARE(titulos, (QStringList{"REMETENTE", "FAVORECIDO", "BANCO", "AGÊNCIA", "CONTA", "VALOR - R$",
                                   "CPF/CNPJ/PIX", "OBSVERVAÇÕES"}));
    QCOMPARE(c["F3"].valor, QString("10"));
}

void TstGerarPlanilha::saldoCcrComFormula_data() {
    // Formats 2 and 3 are checked with the same balance formula in each syntax; ODS adds the of:=
    // prefix, writes references as [.G3] and separates arguments with ';'.
    QTest::addColumn<int>("formato");
    QTest::addColumn<QString>("formula");
    QTest::newRow("xlsx") << 2 << "SUM(G3-F4+E4,0)";
    QTest::newRow("ods") << 3 << "of:=SUM([.G3]-[.F4]+[.E4];0)";
}

void TstGerarPlanilha::saldoCcrComFormula() {
    QFETCH(int, formato);
    QFETCH(QString, formula);
    // The stored SUBTOTALR of 999 in later rows is deliberately wrong, so a pass proves the cell
    // is a formula with a computed cached value.
    auto* ds = novoDataset(this,
                           {{"TIPO1", TipoCampo::Texto}, {"DATA", TipoCampo::Data}, {"HISTORICO", TipoCampo::Texto},
                            {"TIPO2", TipoCampo::Texto}, {"CREDITO", TipoCampo::Decimal}, {"DEBITO", TipoCampo::Decimal},
                            {"SUBTOTALR", TipoCampo::Decimal}},
                           {{QString("C"), QDate(2024, 3, 1), QString("ABERTURA"), QString("R"), D("100"), D("0"), D("100")},
                            {QString("D"), QDate(2024, 3, 2), QString("SAQUE"), QString("R"), D("0"), D("30.25"), D("999")},
                            {QString("C"), QDate(2024, 3, 3), QString("DEPOSITO"), QString("R"), D("1000.10"), D("0"), D("999")}});
    auto* f = dialogo("CCR", formato, "Completo");
    f->Titulo = "12 - JOSE";
    f->Dados = ds;
    f->Grade = grade(ds, {"TIPO1", "DATA", "HISTORICO", "TIPO2", "CREDITO", "DEBITO", "SUBTOTALR"});
    const QString arq = f->GeraPlanilha();
    const auto c = formato == 3 ? leOds(arq) : leXlsx(arq);
    QCOMPARE(c["A1"].texto, QString("Ficha: 12 - JOSE Data: 04/03/2024"));
    QCOMPARE(c["B3"].texto, QString("01/03/2024"));
    QCOMPARE(c["G3"].formula, QString()); // the first row keeps its stored value
    QCOMPARE(c["G3"].valor.toDouble(), 100.0);
    QCOMPARE(c["G4"].formula, formula);
    // G4 = G3 - F4 + E4 = 100 - 30.25 + 0 = 69.75, and G5 = 69.75 - 0 + 1000.10 = 1069.85.
    QCOMPARE(c["G4"].valor.toDouble(), 69.75); // not the stored 999
    QCOMPARE(c["G5"].valor.toDouble(), 1069.85);
    if (formato == 3)
        QCOMPARE(c["G5"].texto, QString("1.069,85"));
}

void TstGerarPlanilha::resumoDeContas_data() {
    QTest::addColumn<QString>("tipoConta");
    QTest::addColumn<QString>("liquido");
    QTest::newRow("cliente") << "C" << "-40";
    QTest::newRow("banco") << "B" << "40";
}

// The account summary groups rows by CODORIGEMCONTA and reads fields the grid does not show.
// Account 7 has credit 10 and debit 50, so the client net is 10 - 50 = -40 and the bank sign is
// flipped to 40. A row without an account goes to code "0", "CONTA NAO DEFINIDA", with 5 or -5.
void TstGerarPlanilha::resumoDeContas() {
    QFETCH(QString, tipoConta);
    QFETCH(QString, liquido);
    auto* ds = novoDataset(this,
                           {{"TIPO1", TipoCampo::Texto}, {"VALOR", TipoCampo::Decimal}, {"CODORIGEMCONTA", TipoCampo::Texto},
                            {"NOMEORIGEMCONTA", TipoCampo::Texto}},
                           {{QString("C"), D("10"), QString("7"), QString("BANCO X")},
                            {QString("D"), D("50"), QString("7"), QString("BANCO X")},
                            {QString("C"), D("5"), db::Value{}, db::Value{}}});
    auto* f = dialogo("CCR", 0, "Completo");
    f->TipoConta = tipoConta;
    f->chkResumoConta->setChecked(true);
    f->Dados = ds;
    f->Grade = grade(ds, {"TIPO1", "VALOR"});
    const auto c = leXlsx(f->GeraPlanilha());
    QCOMPARE(c["A7"].texto, QString("RESUMO DE PAGAMENTOS POR CONTA"));
    QCOMPARE(c["A8"].texto, QString("7"));
    QCOMPARE(c["B8"].texto, QString("BANCO X"));
    QCOMPARE(c["E8"].valor, liquido);
    QCOMPARE(c["A9"].texto, QString("0"));
    QCOMPARE(c["B9"].texto, QString("CONTA NAO DEFINIDA"));
    QCOMPARE(c["E9"].valor, QString(tipoConta == "B" ? "-5" : "5"));
}

// The second row's stored SUBTOTAL of 0 is replaced by the formula. E4 = 100 - 40 + 0 = 60, and
// the TOTAL row sums credits as SUM(C3:C4,0) = 100 and debits as 40, and repeats the last balance
// in E5 = 60.
void TstGerarPlanilha::totalEmo() {
    auto* ds = novoDataset(this,
                           {{"DATA", TipoCampo::Data}, {"TIPO", TipoCampo::Texto}, {"CREDITO", TipoCampo::Decimal},
                            {"DEBITO", TipoCampo::Decimal}, {"SUBTOTAL", TipoCampo::Decimal}, {"HISTORICO", TipoCampo::Texto}},
                           {{QDate(2024, 3, 1), QString("C"), D("100"), D("0"), D("100"), QString("A")},
                            {QDate(2024, 3, 2), QString("D"), D("0"), D("40"), D("0"), QString("B")}});
    auto* f = dialogo("EMO", 0);
    f->Dados = ds;
    f->Grade = grade(ds, {"HISTORICO", "DATA"});
    const auto c = leXlsx(f->GeraPlanilha());
    QCOMPARE(c["F2"].texto, QString(" "));
    QCOMPARE(c["G2"].texto, QString("Histórico"));
    QCOMPARE(c["F3"].texto, QString("   "));
    QCOMPARE(c["E4"].formula, QString("SUM(E3-D4+C4,0)"));
    QCOMPARE(c["A5"].texto, QString("TOTAL"));
    QCOMPARE(c["C5"].formula, QString("SUM(C3:C4,0)"));
    QCOMPARE(c["C5"].valor, QString("100"));
    QCOMPARE(c["D5"].valor, QString("40"));
    QCOMPARE(c["E5"].formula, QString("E4"));
    QCOMPARE(c["E5"].valor, QString("60"));
}

// The summary sits below the single data row: its title is in A5 and its headers in row 6. The "A"
// row, with no date, is the previous balance: E7 = D7. The "P" row gives E8 = E7 + D8 = 100 - 50 =
// 50, and H8 = 2 + 1.5 = 3.5. SALDO VALOR is E9 = F8 * H8 = 300 * 3.5 = 1050.
void TstGerarPlanilha::resumoPorData() {
    auto* ds = novoDataset(this, {{"CREDITO", TipoCampo::Decimal}}, {{D("1")}});
    auto* rd = novoDataset(this,
                           {{"TIPO", TipoCampo::Texto}, {"DATA", TipoCampo::Data}, {"VALOR", TipoCampo::Decimal},
                            {"MIL", TipoCampo::Decimal}, {"FINO", TipoCampo::Decimal}},
                           {{QString("A"), db::Value{}, D("100"), D("0"), D("2")},
                            {QString("P"), QDate(2024, 3, 1), D("-50"), D("300"), D("1.5")}});
    auto* f = dialogo("CCR", 0, "Completo");
    f->chkResumoPagEnt->setChecked(true);
    f->Dados = ds;
    f->ResumoData = rd;
    f->Grade = grade(ds, {"CREDITO"});
    const auto c = leXlsx(f->GeraPlanilha());
    QCOMPARE(c["A5"].texto, QString("RESUMO POR DATA"));
    QCOMPARE(c["H6"].texto, QString("Saldo Fino"));
    QCOMPARE(c["A7"].texto, QString("SALDO ANTERIOR"));
    QCOMPARE(c["E7"].formula, QString("D7"));
    QCOMPARE(c["B8"].texto, QString("PAGAMENTOS"));
    QCOMPARE(c["E8"].formula, QString("E7+D8"));
    QCOMPARE(c["E8"].valor, QString("50"));
    QCOMPARE(c["H8"].valor, QString("3.5"));
    QCOMPARE(c["A9"].texto, QString("SALDO VALOR"));
    QCOMPARE(c["E9"].formula, QString("F8*H8"));
    QCOMPARE(c["E9"].valor, QString("1050"));
    QCOMPARE(c["H10"].valor, QString("3.5"));
}

void TstGerarPlanilha::html() {
    auto* ds = novoDataset(this, {{"HISTORICO", TipoCampo::Texto}, {"VALOR", TipoCampo::Decimal}},
                           {{QString("<b>&"), D("1234.5")}});
    // The saved format is written to the PesqOP section before the form is shown, and the new form
    // picks it up, so Formato() is 4 without DefineFormato.
    GravaIniInteiro("PesqOP", sessao().ArquivoIniUsuario, "FormatoExporta", 4);
    auto* f = new TfrmGerarPlanilha(dono_.get());
    f->show();
    QCOMPARE(f->Formato(), 4);
    Digita(f->DirectoryEdit1, dir_->filePath("saida"));
    f->Dados = ds;
    f->Grade = grade(ds, {"HISTORICO", "VALOR"});
    const QString arq = f->GeraPlanilha();
    QVERIFY(arq.endsWith(".html"));
    QFile h(arq);
    QVERIFY(h.open(QIODevice::ReadOnly));
    const QString t = QString::fromUtf8(h.readAll());
    // Markup characters in data are escaped rather than emitted, and decimals use Brazilian
    // formatting: 1234.5 becomes 1.234,50.
    QVERIFY(t.contains("&lt;b&gt;&amp;"));
    QVERIFY(!t.contains("<b>&"));
    QVERIFY(t.contains("1.234,50"));
}

void TstGerarPlanilha::odsMimetypePrimeiroEArmazenado() {
    auto* ds = novoDataset(this, {{"NOME", TipoCampo::Texto}}, {{QString("X")}});
    auto* f = dialogo("OPS", 3);
    f->Dados = ds;
    f->Grade = grade(ds, {"NOME"});
    const QString arq = f->GeraPlanilha();
    QVERIFY(arq.endsWith(".ods"));
    int erro = 0;
    zip_t* z = zip_open(QFile::encodeName(arq).constData(), ZIP_RDONLY, &erro);
    QVERIFY(z);
    zip_stat_t st;
    // The first entry of the archive must be named mimetype and be stored without compression.
    QCOMPARE(zip_stat_index(z, 0, 0, &st), 0);
    QCOMPARE(QString(st.name), QString("mimetype"));
    QCOMPARE(int(st.comp_method), int(ZIP_CM_STORE));
    QVERIFY(zip_name_locate(z, "META-INF/manifest.xml", 0) >= 0);
    zip_close(z);
    QCOMPARE(entradaZip(arq, "mimetype"), QByteArray("application/vnd.oasis.opendocument.spreadsheet"));
    // The file starts with the stored mimetype, as readers expect.
    QFile bruto(arq);
    QVERIFY(bruto.open(QIODevice::ReadOnly));
    // A zip local file header has 30 fixed bytes before the file name, so bytes 30 to 37 of the
    // file spell the first entry's name.
    QCOMPARE(bruto.read(38).mid(30, 8), QByteArray("mimetype"));
    QCOMPARE(leOds(arq)["A3"].texto, QString("X"));
}

void TstGerarPlanilha::prefixoFicaNaPasta() {
    auto* ds = novoDataset(this, {{"NOME", TipoCampo::Texto}}, {{QString("X")}});
    auto* f = dialogo("CCR", 0, "Completo");
    // The prefix holds "/.." that would climb out of the folder; the file still lands in saida,
    // with the slashes dropped, so it is named "12 - JOSE..X...".
    f->PrefixoArquivo = "12 - JOSE/../X";
    f->Dados = ds;
    f->Grade = grade(ds, {"NOME"});
    const QString arq = f->GeraPlanilha();
    QVERIFY(!arq.isEmpty());
    QCOMPARE(QFileInfo(arq).absolutePath(), QDir(dir_->filePath("saida")).absolutePath());
    QVERIFY(QFileInfo(arq).fileName().startsWith("12 - JOSE..X"));
}

void TstGerarPlanilha::whatsAppEAbertura() {
    auto* ds = novoDataset(this, {{"NOME", TipoCampo::Texto}}, {{QString("X")}});
    auto* f = dialogo("OPS", 0);
    f->Dados = ds;
    f->Grade = grade(ds, {"NOME"});
    f->MensagemWhatsApp = "Ficha";
    f->chkWhatsApp->setChecked(true);
    f->chkAbrirDocumento->setChecked(true);

    // BitBtn1Click generates, then sends, and opens the file only after the send succeeded. A
    // cancelled send is still recorded but opens nothing, and the next click with success opens
    // exactly ArquivoGerado.
    envio_.resposta = false; // picker or message cancelled
    f->BitBtn1Click();
    QCOMPARE(envio_.enviados.size(), 1);
    QVERIFY(envio_.enviados.first().endsWith("|Ficha"));
    QVERIFY(abridor_.abertos.isEmpty());

    envio_.resposta = true;
    f->BitBtn1Click();
    QCOMPARE(envio_.enviados.size(), 2);
    QCOMPARE(abridor_.abertos, QStringList{f->ArquivoGerado});
}

void TstGerarPlanilha::erroDeGravacao() {
    // The folder is a file: nothing is written, sent or opened.
    QFile bloqueio(dir_->filePath("arquivo"));
    QVERIFY(bloqueio.open(QIODevice::WriteOnly));
    bloqueio.close();
    auto* ds = novoDataset(this, {{"NOME", TipoCampo::Texto}}, {{QString("X")}});
    // Every format, xlsx, ods and html, is checked against a folder path that is really a file.
    for (int formato : {0, 3, 4}) {
        auto* f = dialogo("OPS", formato);
        Digita(f->DirectoryEdit1, dir_->filePath("arquivo"));
        f->Dados = ds;
        f->Grade = grade(ds, {"NOME"});
        f->chkWhatsApp->setChecked(true);
        f->chkAbrirDocumento->setChecked(true);
        // The messages are cleared before each click, so ultimo() is the message of this run.
        msgs_.limpa();
        f->BitBtn1Click();
        QVERIFY(f->ArquivoGerado.isEmpty());
        QVERIFY(msgs_.ultimo().texto.startsWith("Erro gerando arquivo"));
        QVERIFY(envio_.enviados.isEmpty());
        QVERIFY(abridor_.abertos.isEmpty());
    }
    // A writer's own error (an unwritable path inside an existing folder).
    Planilha p;
    // A minimal sheet with one text cell is enough to reach the writer's file creation, which
    // throws ErroPlanilha.
    p.nome = "OPS";
    p.texto(0, 0, "x");
    QVERIFY_THROWS_EXCEPTION(ErroPlanilha, GravaXlsx(p, dir_->filePath("arquivo/x.xlsx")));
    QVERIFY_THROWS_EXCEPTION(ErroPlanilha, GravaOds(p, dir_->filePath("arquivo/x.ods")));
}

void TstGerarPlanilha::configuracoesLembradas() {
    {
        auto* f = new TfrmGerarPlanilha(dono_.get());
        f->Origem = "CCR";
        f->show();
        // For CCR, the account summary is enabled and there are two models.
        QVERIFY(f->chkResumoConta->isEnabled());
        QCOMPARE(f->editModelo->count(), 2);
        Digita(f->DirectoryEdit1, "/tmp/x");
        f->DefineFormato(3);
        f->editModelo->setCurrentIndex(1);
        f->chkResumoConta->setChecked(true);
        // FormClose saves the folder, format, model and summary choice, and FormShow of a new form
        // with the same origin restores them.
        f->FormClose();
    }
    auto* f = new TfrmGerarPlanilha(dono_.get());
    f->Origem = "CCR";
    f->FormShow();
    QCOMPARE(f->DirectoryEdit1->text(), QString("/tmp/x"));
    QCOMPARE(f->Formato(), 3);
    QCOMPARE(f->editModelo->currentText(), QString("Resumido"));
    QVERIFY(f->chkResumoConta->isChecked());
    // Another origin has its own section; summaries off there.
    auto* g = new TfrmGerarPlanilha(dono_.get());
    // An unknown origin is changed to "OPS" on FormShow, and its section gives format 0, a
    // disabled, unchecked account summary and Depósito as second model.
    g->Origem = "XYZ";
    g->FormShow();
    QCOMPARE(g->Origem, QString("OPS"));
    QCOMPARE(g->Formato(), 0);
    QVERIFY(!g->chkResumoConta->isEnabled());
    QVERIFY(!g->chkResumoConta->isChecked());
    QCOMPARE(g->editModelo->itemText(1), QString("Depósito"));
}

void TstGerarPlanilha::calculadoPeloLibreOffice_data() {
    QTest::addColumn<QString>("origem");
    QTest::addColumn<int>("formato");
    // Each origin is run as both xlsx (format 2) and ods (format 3).
    for (const char* o : {"CCR", "EMO", "CCO"}) {
        QTest::addRow("%s xlsx", o) << o << 2;
        QTest::addRow("%s ods", o) << o << 3;
    }
}

void TstGerarPlanilha::calculadoPeloLibreOffice() {
    QFETCH(QString, origem);
    QFETCH(int, formato);
    // Rows as the screens list them, their balance columns as the screens show them; the third
    // row's credit (1000,10) is changed to 2000,10 in the file before LibreOffice opens it.
    MemDataSet* ds = nullptr;
    QStringList campos;
    // balance column -> balances before and after the change (data rows 3 to 5, then a total row)
    QList<std::tuple<QString, QStringList, QStringList>> esperado;
    if (origem == "CCR") {
        // The expected balances list what the screen shows. After the credit becomes 2000.10, G5 =
        // 69.75 + 2000.10 = 2069.85, while the rows above it stay the same.
        campos = {"TIPO1", "DATA", "HISTORICO", "TIPO2", "CREDITO", "DEBITO", "SUBTOTALR"};
        ds = novoDataset(this,
                         {{"TIPO1", TipoCampo::Texto}, {"DATA", TipoCampo::Data}, {"HISTORICO", TipoCampo::Texto},
                          {"TIPO2", TipoCampo::Texto}, {"CREDITO", TipoCampo::Decimal}, {"DEBITO", TipoCampo::Decimal},
                          {"SUBTOTALR", TipoCampo::Decimal}},
                         {{QString("C"), QDate(2024, 3, 1), QString("SALDO ANTERIOR"), QString("R"), D("100"), D("0"), D("100")},
                          {QString("D"), QDate(2024, 3, 2), QString("SAQUE"), QString("R"), D("0"), D("30.25"), D("69.75")},
                          {QString("C"), QDate(2024, 3, 3), QString("DEPOSITO"), QString("R"), D("1000.10"), D("0"), D("1069.85")}});
        esperado = {{"G", {"100", "69.75", "1069.85"}, {"100", "69.75", "2069.85"}}};
    } else if (origem == "EMO") {
        // EMO lists four values per column, rows 3 to 5 plus the TOTAL row 6. After the change,
        // the total credit is 100 + 0 + 2000.1 = 2100.1.
        campos = {"DATA", "TIPO", "CREDITO", "DEBITO", "SUBTOTAL", "HISTORICO"};
        ds = novoDataset(this,
                         {{"DATA", TipoCampo::Data}, {"TIPO", TipoCampo::Texto}, {"CREDITO", TipoCampo::Decimal},
                          {"DEBITO", TipoCampo::Decimal}, {"SUBTOTAL", TipoCampo::Decimal}, {"HISTORICO", TipoCampo::Texto}},
                         {{QDate(2024, 3, 1), QString("C"), D("100"), D("0"), D("100"), QString("A")},
                          {QDate(2024, 3, 2), QString("D"), D("0"), D("40"), D("60"), QString("B")},
                          {QDate(2024, 3, 3), QString("C"), D("1000.10"), D("0"), D("1060.10"), QString("C")}});
        // Balance column E with the TOTAL row's last balance, and the TOTAL row's credit sum.
        esperado = {{"E", {"100", "60", "1060.1", "1060.1"}, {"100", "60", "2060.1", "2060.1"}},
                    {"C", {"100", "0", "1000.1", "1100.1"}, {"100", "0", "2000.1", "2100.1"}}};
    } else {
        // CCO keeps a money balance in C and a fine balance in E. The change touches VALOR only,
        // so C5 becomes 69.75 + 2000.10 = 2069.85 while E stays 2.65.
        campos = {"DATA", "VALOR", "SUBTOTALGERALR", "FINO", "SUBTOTALGERALF"};
        ds = novoDataset(this,
                         {{"DATA", TipoCampo::Data}, {"VALOR", TipoCampo::Decimal}, {"SUBTOTALGERALR", TipoCampo::Decimal},
                          {"FINO", TipoCampo::Decimal}, {"SUBTOTALGERALF", TipoCampo::Decimal}},
                         {{QDate(2024, 3, 1), D("100"), D("100"), D("0.5"), D("0.5")},
                          {QDate(2024, 3, 2), D("-30.25"), D("69.75"), D("-0.1"), D("0.4")},
                          {QDate(2024, 3, 3), D("1000.10"), D("1069.85"), D("2.25"), D("2.65")}});
        esperado = {{"C", {"100", "69.75", "1069.85"}, {"100", "69.75", "2069.85"}},
                    {"E", {"0.5", "0.4", "2.65"}, {"0.5", "0.4", "2.65"}}};
    }
    // EMO is generated without a model, the other origins with "Completo".
    auto* f = dialogo(origem, formato, origem == "EMO" ? QString() : QString("Completo"));
    f->Titulo = "12 - JOSE";
    f->Dados = ds;
    f->Grade = grade(ds, campos);
    const QString arq = f->GeraPlanilha();
    QVERIFY(!arq.isEmpty());
    // The screen's balances, as LibreOffice computes them from the file.
    QString erro;
    // Each expected cell must be neither a LibreOffice error text (Err:... or #...) nor a wrong
    // number, and the values are compared as Decimal values rather than as text.
    auto confere = [&](bool depois) {
        const auto c = ::calculadoPeloLibreOffice(arq, erro);
        QVERIFY2(!c.isEmpty(), qPrintable(erro));
        for (const auto& [coluna, antes, apos] : esperado) {
            const QStringList& valores = depois ? apos : antes;
            for (int i = 0; i < valores.size(); ++i) {
                const QString ref = coluna + QString::number(3 + i);
                QVERIFY2(!c.value(ref).startsWith("Err:") && !c.value(ref).startsWith("#"), qPrintable(ref + " " + c.value(ref)));
                QCOMPARE(Decimal::fromString(c.value(ref)), Decimal::fromString(valores.at(i)));
            }
        }
    };
    confere(false);
    // A failed QVERIFY inside the lambda only leaves the lambda, so the failure is checked here
    // before the file is changed and recalculated.
    if (QTest::currentTestFailed())
        return;
    // The credit changed in the file: every balance below it follows.
    const bool ods = formato == 3;
    // The search text follows how each writer spells the credit: the ODS office:value keeps two
    // decimals, while the xlsx <v> drops the trailing zero.
    const QByteArray de = ods ? QByteArray("office:value=\"1000.10\"") : QByteArray("<v>1000.1</v>");
    const QByteArray para = ods ? QByteArray("office:value=\"2000.1\"") : QByteArray("<v>2000.1</v>");
    // trocaNoZip requires exactly one match, so this also proves that the credit appears once in
    // the sheet XML.
    QVERIFY(trocaNoZip(arq, ods ? "content.xml" : "xl/worksheets/sheet1.xml", de, para));
    confere(true);
}

void TstGerarPlanilha::nomesDosArquivos() {
    auto* ds = novoDataset(this, {{"NOME", TipoCampo::Texto}}, {{QString("X")}});
    // Accented letters and the punctuation of a name stay; what a file name cannot hold goes.
    auto* f = dialogo("CCR", 3, "Completo");
    // Accented letters, apostrophes and spaces survive, and the counter starts at 1 for a prefix
    // not used before.
    f->PrefixoArquivo = "1_JOÃO D'ÁVILA_";
    f->Dados = ds;
    f->Grade = grade(ds, {"NOME"});
    QCOMPARE(QFileInfo(f->GeraPlanilha()).fileName(), QString("1_JOÃO D'ÁVILA_05032024_1.ods"));
    // Characters a file name cannot hold are removed: A:B*C?"<D>|E_ gives ABCDE_.
    f->PrefixoArquivo = "A:B*C?\"<D>|E_";
    QCOMPARE(QFileInfo(f->GeraPlanilha()).fileName(), QString("ABCDE_05032024_1.ods"));
    // A full file name typed in "Arquivo a ser gerado" is the file itself, written over.
    auto* g = dialogo("OPS", 2);
    g->Dados = ds;
    g->Grade = grade(ds, {"NOME"});
    // A path ending in the format's own extension is used as the output file itself. The second
    // run writes over it instead of numbering a new file, so saida holds a single .xlsx.
    Digita(g->DirectoryEdit1, dir_->filePath("saida/ops.xlsx"));
    QCOMPARE(g->GeraPlanilha(), dir_->filePath("saida/ops.xlsx"));
    QVERIFY(QFileInfo(dir_->filePath("saida/ops.xlsx")).isFile());
    QCOMPARE(g->GeraPlanilha(), dir_->filePath("saida/ops.xlsx"));
    QCOMPARE(QDir(dir_->filePath("saida")).entryList({"*.xlsx"}), QStringList{"ops.xlsx"});
    // Another extension than the format's names a folder, as before.
    Digita(g->DirectoryEdit1, dir_->filePath("saida/ops.ods"));
    QVERIFY(QFileInfo(g->GeraPlanilha()).absolutePath() == QDir(dir_->filePath("saida/ops.ods")).absolutePath());
}

QTEST_MAIN(TstGerarPlanilha)
#include "tst_gerarplanilha.moc"
