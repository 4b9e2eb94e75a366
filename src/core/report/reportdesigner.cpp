/*
 * Editor dialog that keeps a layout's JSON text beside a rendered preview. Each edit restarts a
 * 400 ms single-shot timer; when it fires, refresh() hands the text to the Report, renders it, and
 * updates the status line, the list of print faults and the page spinner. The preview shows one
 * page of the last good rendering as an image. save() writes the text through QSaveFile, and
 * closing or rejecting offers to save while modified_ is set. A file that cannot be opened starts
 * from the built-in skeleton.
 */
#include "core/report/reportdesigner.h"

#include "core/mensagens.h"
#include "core/report/reportoutput.h"

#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QScreen>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QVBoxLayout>

namespace {

// What a window manager's frame adds around a window: its borders, and its title bar above.
constexpr int MargemMoldura = 8;
constexpr int AlturaMoldura = 40;

} // namespace

ReportDesigner::ReportDesigner(Report& report, const QString& path, QWidget* parent)
    : QDialog(parent), report_(report), path_(path) {
    setObjectName(QStringLiteral("ReportDesigner"));
    setWindowTitle(QStringLiteral("Editor de layout - ") + QFileInfo(path).fileName());
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    // Within the screen's free area, its frame and title bar included.
    const QScreen* tela = parent ? parent->screen() : QGuiApplication::primaryScreen();
    // The whole window, frame included, stays inside the free area. Example: a free area of
    // 1366x728 leaves 1358x688, so the dialog opens at 1200x688. With no screen found it keeps
    // 1200x800.
    const QSize livre = tela ? tela->availableGeometry().size() - QSize(MargemMoldura, AlturaMoldura) : QSize(1200, 800);
    resize(QSize(1200, 800).boundedTo(livre));

    editor_ = new QPlainTextEdit(this);
    editor_->setObjectName(QStringLiteral("edLayout"));
    editor_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    editor_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Tab stops are two spaces wide in the fixed-pitch font, like the indent of the skeleton.
    editor_->setTabStopDistance(editor_->fontMetrics().horizontalAdvance(QLatin1Char(' ')) * 2);

    image_ = new QLabel;
    image_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    auto* scroll = new QScrollArea;
    scroll->setWidget(image_);
    scroll->setWidgetResizable(true);
    scroll->setBackgroundRole(QPalette::Dark);
    page_ = new QSpinBox;
    page_->setObjectName(QStringLiteral("spnPagina"));
    page_->setPrefix(QStringLiteral("Página "));
    page_->setMinimum(1);
    // Changing page only redraws from the document already rendered; it never renders again.
    connect(page_, &QSpinBox::valueChanged, this, [this] { showPreviewPage(); });
    auto* right = new QWidget;
    auto* rl = new QVBoxLayout(right);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->addWidget(page_);
    rl->addWidget(scroll, 1);

    auto* split = new QSplitter(this);
    split->addWidget(editor_);
    split->addWidget(right);
    split->setSizes({550, 650});

    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("lblStatus"));
    status_->setWordWrap(true);
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* salvar = new QPushButton(QStringLiteral("&Salvar"), this);
    salvar->setObjectName(QStringLiteral("btnSalvar"));
    connect(salvar, &QPushButton::clicked, this, [this] { save(); });
    auto* fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    connect(fechar, &QPushButton::clicked, this, &QDialog::close);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(salvar);
    bottom->addWidget(fechar);

    faults_ = new QListWidget(this);
    faults_->setObjectName(QStringLiteral("lstNaoCabe"));
    // Capped at about six text lines so it does not crowd out the editor and preview; it stays
    // hidden until a rendering reports faults.
    faults_->setMaximumHeight(faults_->fontMetrics().height() * 6);
    faults_->hide();

    auto* lay = new QVBoxLayout(this);
    lay->addWidget(split, 1);
    lay->addWidget(faults_);
    lay->addLayout(bottom);

    // Debounce: each textChanged restarts the interval, so refresh() runs once typing pauses
    // rather than on every keystroke.
    debounce_.setSingleShot(true);
    debounce_.setInterval(400);
    connect(&debounce_, &QTimer::timeout, this, [this] { refresh(); });

    QFile f(path_);
    if (f.open(QIODevice::ReadOnly))
        editor_->setPlainText(QString::fromUtf8(f.readAll()));
    else
        editor_->setPlainText(skeleton());
    // Connected only after the initial setPlainText, so loading the file or skeleton does not mark
    // the dialog as modified.
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        modified_ = true;
        debounce_.start();
    });
    // The first rendering happens at once instead of waiting for the timer.
    refresh();
}

QString ReportDesigner::text() const {
    return editor_->toPlainText();
}

void ReportDesigner::setText(const QString& text) {
    editor_->setPlainText(text);
    // setPlainText has just started the timer through textChanged; stopping it leaves the caller
    // to call refresh() when it wants. modified_ stays set.
    debounce_.stop();
}

QString ReportDesigner::status() const {
    return status_->text();
}

QStringList ReportDesigner::faults() const {
    QStringList r;
    for (int i = 0; i < faults_->count(); ++i)
        r << faults_->item(i)->text();
    return r;
}

bool ReportDesigner::refresh() {
    // A direct call makes any pending timed refresh redundant.
    debounce_.stop();
    try {
        // loadText replaces the report's layout. A ReportError from parsing or rendering goes to
        // the catch below before doc_ is assigned, so the preview, spinner and fault list keep the
        // last good rendering.
        report_.loadText(text().toUtf8(), path_);
        doc_ = report_.render();
        QString s = QStringLiteral("%1 página(s)").arg(doc_.pageCount());
        if (!report_.warnings().isEmpty())
            s += QStringLiteral(" - nomes sem valor: ") + report_.warnings().join(QStringLiteral(", "));
        // What the layout cannot print as designed: how many here, each one in the list below.
        const auto faults = doc_.faults();
        faults_->clear();
        for (const RenderFault& f : faults)
            faults_->addItem(f.describe());
        faults_->setVisible(!faults.empty());
        if (!faults.empty())
            s += QStringLiteral(" - não cabe: %1 (listados abaixo)").arg(faults.size());
        status_->setText(s);
        // Drops the error colour that a failed refresh may have left.
        status_->setStyleSheet(QString());
        // The spinner never goes below 1, even for a document with no pages. If lowering the
        // maximum clamps the current value, valueChanged redraws; the explicit call covers an
        // unchanged value.
        page_->setMaximum(qMax(1, doc_.pageCount()));
        showPreviewPage();
        return true;
    } catch (const ReportError& e) {
        status_->setText(e.mensagem());
        // Only the status line changes on error; the caller gets false.
        status_->setStyleSheet(QStringLiteral("color: #b00000"));
        return false;
    }
}

void ReportDesigner::showPreviewPage() {
    const int i = page_->value() - 1;
    // The spinner is 1-based and doc_.pages is 0-based; a page that does not exist (for example
    // with an empty document) shows no image.
    if (i < 0 || i >= doc_.pageCount()) {
        image_->clear();
        return;
    }
    image_->setPixmap(QPixmap::fromImage(report::pageImage(doc_.pages[std::size_t(i)], 80)));
}

bool ReportDesigner::save() {
    // Creates the layout's folder first, so a file in a directory that does not exist yet can
    // still be written.
    QDir().mkpath(QFileInfo(path_).absolutePath());
    QSaveFile f(path_);
    // QSaveFile writes to a temporary file and replaces the layout only on commit(), so a failed
    // write leaves the old file as it was. The short-circuit stops at the first failing step,
    // whose message errorString() then gives.
    if (!f.open(QIODevice::WriteOnly) || f.write(text().toUtf8()) < 0 || !f.commit()) {
        mensagens().mostra(
            Mensagens::Icone::Erro,
            QStringLiteral("Não foi possível gravar o layout %1: %2").arg(path_, f.errorString()),
            QStringLiteral("Erro"));
        return false;
    }
    modified_ = false;
    return true;
}

bool ReportDesigner::confirmDiscard() {
    // True when the user declines to save and after a successful save; false only when the save
    // the user asked for fails, which keeps the dialog open.
    if (!modified_)
        return true;
    if (mensagens().pergunta(
            QStringLiteral("Salvar as alterações do layout %1?").arg(QFileInfo(path_).fileName()),
            QStringLiteral("Confirmação")))
        return save();
    return true;
}

void ReportDesigner::closeEvent(QCloseEvent* e) {
    if (confirmDiscard())
        e->accept();
    else
        e->ignore();
}

void ReportDesigner::reject() {
    if (confirmDiscard()) {
        // Cleared so that no later close of the dialog asks a second time.
        modified_ = false;
        QDialog::reject();
    }
}

// A small valid starting layout: an A4 portrait page with a title, a page count and a rule in the
// page header, and a centred footer. The bracketed names are evaluated when rendering, and any
// that nothing supplies shows up in the status as "nomes sem valor".
QString ReportDesigner::skeleton() {
    return QStringLiteral(R"({
  "format": "tarvo-report-1",
  "title": "Novo relatório",
  "page": { "size": "A4", "orientation": "portrait", "margins": [10, 10, 10, 10] },
  "font": { "family": "DejaVu Sans", "size": 9 },
  "bands": [
    { "type": "pageHeader", "height": 12, "objects": [
      { "name": "Titulo", "x": 0, "y": 0, "width": 150, "height": 7, "text": "[NomeRel]", "font": { "size": 13, "bold": true } },
      { "name": "Paginas", "x": 150, "y": 0, "width": 40, "height": 5, "text": "Página [PAGE#] / [TotalPaginas]", "align": "right" },
      { "name": "Linha1", "type": "line", "x": 0, "y": 10, "width": 190, "height": 0 }
    ]},
    { "type": "pageFooter", "height": 6, "objects": [
      { "name": "Contato", "x": 0, "y": 0, "width": 190, "height": 5, "text": "[ContatoEmpresa]", "align": "center" }
    ]}
  ]
}
)");
}
