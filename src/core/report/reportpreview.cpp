/*
 * Shows a rendered document one page at a time, as an image in a scroll area, with a toolbar for
 * navigation, zoom, printing and PDF saving. Every page change or zoom change ends in
 * refreshImage, which renders the current page with pageImage at 96 dpi times the zoom. The two
 * fitted zoom choices are computed again from the scroll viewport's size whenever the dialog or
 * the viewport resizes. Printing goes through a replaceable routine shared by every preview, and
 * only a completed print sets printed_ and emits documentPrinted.
 */
#include "core/report/reportpreview.h"

#include "core/mensagens.h"
#include "core/report/reporterror.h"
#include "core/report/reportoutput.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QAbstractButton>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace {
constexpr double ScreenDpi = 96;
// These are the indices of the first two zoom list entries; the fixed steps follow them, so list
// entry i ≥ 2 is zoomSteps[i - 2].
enum ZoomChoice { FitWidth, FitPage };
const double zoomSteps[] = {0.5, 0.75, 1.0, 1.5, 2.0};

// One routine serves the whole program, held in a function-local static; an empty routine means
// the default dialog print.
ReportPreview::PrintRoutine& printRoutine() {
    static ReportPreview::PrintRoutine routine;
    return routine;
}
} // namespace

ReportPreview::PrintRoutine ReportPreview::setPrintRoutine(PrintRoutine routine) {
    // Installs the new routine and hands back the one it replaced, so a caller can restore it.
    return std::exchange(printRoutine(), std::move(routine));
}

ReportPreview::ReportPreview(RenderedDocument doc, QWidget* parent) : QDialog(parent), doc_(std::move(doc)) {
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(doc_.title.isEmpty() ? QStringLiteral("Visualização do relatório")
                                        : QStringLiteral("Visualização - ") + doc_.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    resize(900, 700);

    auto* bar = new QHBoxLayout;
    const auto button = [&](const QString& name, const QString& text, const QString& tip, auto slot) {
        auto* b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, slot);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("btnPrimeira"), QStringLiteral("|<"), QStringLiteral("Primeira página"),
           [this] { showPage(0); });
    button(QStringLiteral("btnAnterior"), QStringLiteral("<"), QStringLiteral("Página anterior"),
           [this] { showPage(page_ - 1); });
    pageBox_ = new QSpinBox(this);
    pageBox_->setObjectName(QStringLiteral("spnPagina"));
    pageBox_->setRange(1, qMax(1, doc_.pageCount()));
    // showPage blocks this box's signals while it sets the value, so the two never call each other
    // back.
    connect(pageBox_, &QSpinBox::valueChanged, this, [this](int v) { showPage(v - 1); });
    bar->addWidget(pageBox_);
    pageCount_ = new QLabel(QStringLiteral("de %1").arg(doc_.pageCount()), this);
    pageCount_->setObjectName(QStringLiteral("lblPaginas"));
    bar->addWidget(pageCount_);
    button(QStringLiteral("btnProxima"), QStringLiteral(">"), QStringLiteral("Próxima página"),
           [this] { showPage(page_ + 1); });
    button(QStringLiteral("btnUltima"), QStringLiteral(">|"), QStringLiteral("Última página"),
           [this] { showPage(doc_.pageCount() - 1); });
    zoomBox_ = new QComboBox(this);
    zoomBox_->setObjectName(QStringLiteral("cbZoom"));
    zoomBox_->addItems({QStringLiteral("Largura da página"), QStringLiteral("Página inteira")});
    for (double z : zoomSteps)
        zoomBox_->addItem(QStringLiteral("%1%").arg(qRound(z * 100)));
    // activated fires only for a user's choice, so setting the index in code does not change the
    // zoom.
    connect(zoomBox_, &QComboBox::activated, this, &ReportPreview::zoomChosen);
    bar->addWidget(zoomBox_);
    bar->addStretch();
    auto* imprimir = new QPushButton(QStringLiteral("&Imprimir"), this);
    imprimir->setObjectName(QStringLiteral("btnImprimir"));
    connect(imprimir, &QPushButton::clicked, this, &ReportPreview::print);
    bar->addWidget(imprimir);
    auto* pdf = new QPushButton(QStringLiteral("Salvar &PDF"), this);
    pdf->setObjectName(QStringLiteral("btnSalvarPdf"));
    connect(pdf, &QPushButton::clicked, this, &ReportPreview::askAndSavePdf);
    bar->addWidget(pdf);
    auto* fechar = new QPushButton(QStringLiteral("&Fechar"), this);
    fechar->setObjectName(QStringLiteral("btnFechar"));
    connect(fechar, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(fechar);

    image_ = new QLabel;
    image_->setObjectName(QStringLiteral("lblPagina"));
    image_->setAlignment(Qt::AlignCenter);
    scroll_ = new QScrollArea(this);
    scroll_->setWidget(image_);
    scroll_->setWidgetResizable(true);
    scroll_->setBackgroundRole(QPalette::Dark);
    // The fitted zooms follow the room the page really has: the viewport gets its size only
    // when the window is laid out on show, after the dialog's own resize.
    scroll_->viewport()->installEventFilter(this);

    auto* lay = new QVBoxLayout(this);
    lay->addLayout(bar);
    lay->addWidget(scroll_, 1);
    // No default button: Enter runs the focused button only (keyPressEvent), never "Imprimir"
    // from the page box, the zoom list or a page button. The preview opens on "Imprimir".
    for (QPushButton* b : {imprimir, pdf, fechar})
        b->setAutoDefault(false);
    imprimir->setFocus();
    // setCurrentIndex does not emit activated, so the first zoom is applied by calling zoomChosen
    // directly.
    zoomBox_->setCurrentIndex(FitWidth);
    zoomChosen(FitWidth);
}

void ReportPreview::showPage(int index) {
    if (doc_.pages.empty())
        return;
    // Indices out of range are clamped: "next" on the last page stays there.
    index = qBound(0, index, doc_.pageCount() - 1);
    const bool changed = index != page_;
    page_ = index;
    if (pageBox_->value() != index + 1) {
        QSignalBlocker b(pageBox_);
        pageBox_->setValue(index + 1);
    }
    // The page is rendered again only when it changed or nothing has been shown yet; the view
    // always returns to the top of the page.
    if (changed || image_->pixmap().isNull())
        refreshImage();
    scroll_->verticalScrollBar()->setValue(0);
}

void ReportPreview::setZoom(double zoom) {
    zoom_ = qBound(0.1, zoom, 8.0);
    refreshImage();
}

void ReportPreview::zoomChosen(int index) {
    if (doc_.pages.empty())
        return;
    const QSizeF mm = doc_.pages[std::size_t(page_)].size;
    // 24 pixels are kept free around the page, so a scroll bar that appears does not force another
    // fit.
    const QSize view = scroll_->viewport()->size() - QSize(24, 24);
    // This is the zoom that makes the page's 96-dpi width fill the viewport: 210 mm is 793.7 px,
    // so an 818-pixel viewport (794 after the allowance) gives about 1.0.
    const double wz = view.width() / (mm.width() / 25.4 * ScreenDpi);
    const double hz = view.height() / (mm.height() / 25.4 * ScreenDpi);
    // Fit page takes the smaller of the two factors, so both the width and the height fit.
    if (index == FitWidth)
        setZoom(wz);
    else if (index == FitPage)
        setZoom(qMin(wz, hz));
    else
        setZoom(zoomSteps[index - 2]);
}

void ReportPreview::refreshImage() {
    if (doc_.pages.empty()) {
        image_->setText(QStringLiteral("O relatório não tem páginas"));
        return;
    }
    // The image is rendered at the screen's physical pixel density and tagged with it, so it shows
    // at its logical size but sharp: zoom 1 on a ratio-2 screen renders at 192 dpi.
    const qreal dpr = devicePixelRatioF();
    QImage img = report::pageImage(doc_.pages[std::size_t(page_)], ScreenDpi * zoom_ * dpr);
    img.setDevicePixelRatio(dpr);
    image_->setPixmap(QPixmap::fromImage(img));
}

void ReportPreview::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
    case Qt::Key_PageDown:
        showPage(page_ + 1);
        return;
    case Qt::Key_PageUp:
        showPage(page_ - 1);
        return;
    case Qt::Key_Home:
        showPage(0);
        return;
    case Qt::Key_End:
        showPage(doc_.pageCount() - 1);
        return;
    case Qt::Key_Plus:
        // Plus and minus step by a factor of 1.25, clamped by setZoom to 0.1–8, while the zoom
        // list keeps its selected entry.
        setZoom(zoom_ * 1.25);
        return;
    case Qt::Key_Minus:
        setZoom(zoom_ / 1.25);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Enter presses only a focused button; from any other widget it does nothing, since no
        // button is a default.
        if (auto* b = qobject_cast<QAbstractButton*>(focusWidget()))
            b->click();
        return;
    default:
        QDialog::keyPressEvent(e);
    }
}

void ReportPreview::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    // Only the fitted choices depend on the window's size; a fixed zoom keeps its value.
    if (zoomBox_->currentIndex() == FitWidth || zoomBox_->currentIndex() == FitPage)
        zoomChosen(zoomBox_->currentIndex());
}

bool ReportPreview::eventFilter(QObject* watched, QEvent* e) {
    if (watched == scroll_->viewport() && e->type() == QEvent::Resize && !fitting_ &&
        (zoomBox_->currentIndex() == FitWidth || zoomBox_->currentIndex() == FitPage)) {
        // A new image can show or hide a scroll bar and resize the viewport again: one refit
        // per resize is enough, the 24-pixel allowance absorbs the bar.
        fitting_ = true;
        zoomChosen(zoomBox_->currentIndex());
        fitting_ = false;
    }
    return QDialog::eventFilter(watched, e);
}

void ReportPreview::print() {
    try {
        const PrintRoutine& routine = printRoutine();
        // A false answer means a cancelled dialog: nothing is marked and no signal is sent.
        if (!(routine ? routine(doc_, this) : report::printWithDialog(doc_, this)))
            return;
    } catch (const ReportError& e) {
        // A failed print is reported to the user and also leaves printed_ false.
        mensagens().mostra(Mensagens::Icone::Erro, e.mensagem(), QStringLiteral("Erro"));
        return;
    }
    printed_ = true;
    emit documentPrinted();
}

bool ReportPreview::savePdf(const QString& chosen) {
    QString path = chosen;
    // The extension check ignores case: "a.PDF" is kept as it is, while "a" becomes "a.pdf".
    if (!path.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    try {
        report::exportPdf(doc_, path);
        return true;
    } catch (const ReportError& e) {
        mensagens().mostra(Mensagens::Icone::Erro, e.mensagem(), QStringLiteral("Erro"));
        return false;
    }
}

void ReportPreview::askAndSavePdf() {
    const QString path =
        mensagens().arquivoParaSalvar(QStringLiteral("Salvar PDF"), doc_.title + QStringLiteral(".pdf"),
                                      QStringLiteral("PDF (*.pdf *.PDF)"));
    // An empty path means the save dialog was cancelled.
    if (!path.isEmpty())
        savePdf(path);
}
