/*
 * Shows a laid-out sheet one page at a time and prints a chosen range of it. setPage() changes the
 * page number that the view reads through a pointer, then asks for a repaint. The print button
 * starts a coroutine that waits for the print dialog, turns its choice into page indexes from 0
 * and passes them to a second coroutine, which paints in short slices. Both can outlast the
 * widget, so they hold a QPointer to it and check it after waiting.
 */
#include "features/dashboard/ops/excel_print_preview.h"

#include "core/helper/errors.h"
#include "core/widgets/dialog_result.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "features/dashboard/ops/excel_print.h"

#include <QCoro/QCoroTimer>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// A timer of zero length still goes through the event loop, which is what the print loop needs
// between slices.
constexpr std::chrono::milliseconds kNoDelay{0};

// Paints one page of the layout scaled to fit, on a grey desk with a shadow.
class PageView : public QWidget {
public:
    // Both pointers are borrowed from the preview, which is the view's parent. Reading the page
    // through a pointer means that a change of page needs no more than an update().
    PageView(const ExcelPrintLayout *layout, const int *page, QWidget *parent)
        : QWidget(parent), _layout(layout), _page(page)
    {
        setMinimumSize(200, 240);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0xEC, 0xEF, 0xF1));
        const double pw = ExcelPrintLayout::kPageWidth;
        const double ph = ExcelPrintLayout::kPageHeight;
        // Leaves 12 pixels on either side and keeps the page's proportions. A view of 800 by 600
        // gives min(1.30, 0.68), so the paper is about 407 by 576 pixels. A view smaller than the
        // border gives zero or less, and there is no page to draw.
        const double scale = std::min((width() - 24) / pw, (height() - 24) / ph);
        if (scale <= 0) {
            return;
        }
        const QRectF paper((width() - pw * scale) / 2, (height() - ph * scale) / 2, pw * scale,
                           ph * scale);
        p.fillRect(paper.translated(2, 3), QColor(0, 0, 0, 40));
        p.fillRect(paper, Qt::white);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(paper.topLeft());
        p.scale(scale, scale);
        // After the translation and the scaling, (0, 0) is the paper's corner and one unit is one
        // point, as paintPage() expects.
        _layout->paintPage(p, *_page);
    }

private:
    const ExcelPrintLayout *_layout;
    const int *_page;
};

} // namespace

// The dialog's body takes ownership of the preview; the returned pointer is for access and becomes
// invalid when the dialog is destroyed.
ExcelPrintPreview *ExcelPrintPreview::open(QWidget *anchor,
                                           std::shared_ptr<const ExcelPrintLayout> layout,
                                           QString jobName)
{
    OverlayDialog::Options options;
    // Built before jobName is moved into the preview below.
    options.title = QStringLiteral("Imprimir: ") + jobName;
    options.maxWidth = 0;
    // A page is taller than wide: a third of a wide window shows it whole; small windows give
    // it almost all their width.
    options.widthFraction = anchor && anchor->window()->width() < 1100 ? 0.92 : 0.6;
    options.heightFraction = 0.92;
    options.scrollBody = false;
    auto *d = OverlayDialog::open(anchor, options);
    d->titleLabel()->setFont(Theme::font(17, QFont::DemiBold));
    auto *preview = new ExcelPrintPreview(std::move(layout), std::move(jobName));
    d->body()->addWidget(preview, 1);
    d->addAction(QStringLiteral("Fechar"));
    return preview;
}

ExcelPrintPreview::ExcelPrintPreview(std::shared_ptr<const ExcelPrintLayout> layout,
                                     QString jobName, QWidget *parent)
    : QWidget(parent), _layout(std::move(layout)), _jobName(std::move(jobName))
{
    setObjectName(QStringLiteral("ExcelPrintPreview"));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(8);
    auto *bar = new QHBoxLayout;
    _previous = ui::iconButton(QStringLiteral("chevron_left"), Colors::primary,
                               QStringLiteral("Página anterior"), 36, this);
    _next = ui::iconButton(QStringLiteral("chevron_right"), Colors::primary,
                           QStringLiteral("Próxima página"), 36, this);
    _pageLabel = ui::label(QString(), 14, QFont::Medium);
    _pageLabel->setObjectName(QStringLiteral("PrintPageLabel"));
    auto *print =
        ui::filledButton(QStringLiteral("Imprimir"), Colors::info, QStringLiteral("print"), this);
    bar->addWidget(_previous);
    bar->addWidget(_pageLabel);
    bar->addWidget(_next);
    bar->addStretch(1);
    bar->addWidget(print);
    v->addLayout(bar);
    // The view keeps the address of `_page`, so the number may change but the member has to stay
    // in place.
    _view = new PageView(_layout.get(), &_page, this);
    v->addWidget(_view, 1);
    connect(_previous, &QPushButton::clicked, this, [this] { setPage(_page - 1); });
    connect(_next, &QPushButton::clicked, this, [this] { setPage(_page + 1); });
    // The returned task is not kept: the coroutine runs on by itself after the click.
    connect(print, &QPushButton::clicked, this, [this] { _imprimir(); });
    // Comes last because it touches the label, both buttons and the view.
    setPage(0);
}

// Out-of-range numbers are clamped, so the buttons can pass `_page - 1` or `_page + 1` unchecked.
// In a layout of 3 pages, index 2 shows "Página 3 de 3" and disables the next button.
void ExcelPrintPreview::setPage(int page)
{
    _page = std::clamp(page, 0, std::max(0, _layout->pageCount() - 1));
    _pageLabel->setText(QStringLiteral("Página %1 de %2").arg(_page + 1).arg(_layout->pageCount()));
    _previous->setEnabled(_page > 0);
    _next->setEnabled(_page + 1 < _layout->pageCount());
    _view->update();
}

void ExcelPrintPreview::_setPrinting(bool printing)
{
    _printing = printing;
    Q_EMIT printingChanged(printing);
}

// The printer is shared so that it lives on in the coroutine while the dialog is open and while
// the pages are painted.
QCoro::Task<void> ExcelPrintPreview::_imprimir()
{
    if (_printing) {
        co_return;
    }
    QPointer<ExcelPrintPreview> self(this);
    auto printer = std::make_shared<QPrinter>(QPrinter::HighResolution);
    printer->setDocName(_jobName);
    // The margins equal kMargin of the layout.
    printer->setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                       QMarginsF(4, 4, 4, 4), QPageLayout::Point));
    printer->setFromTo(1, _layout->pageCount());
    auto *dialog = new QPrintDialog(printer.get(), window());
    dialog->setWindowTitle(QStringLiteral("Imprimir"));
    dialog->setMinMax(1, _layout->pageCount());
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog->setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    dialog->setWindowModality(Qt::WindowModal);
    const bool accepted = co_await ui::dialogAccepted(dialog);
    // The preview may have been destroyed while the dialog was open, so `self` is tested before a
    // member is read.
    if (!self || !accepted) {
        co_return;
    }
    int from = 0;
    int to = _layout->pageCount() - 1;
    // The dialog counts pages from 1 and the layout from 0: pages 2 to 4 become 1 to 3. A
    // fromPage() of 0 means that no range was set, and the whole layout is printed.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        from = printer->fromPage() - 1;
        to = printer->toPage() - 1;
    } else if (printer->printRange() == QPrinter::CurrentPage) {
        from = to = _page;
    }
    co_await _imprimirPaginas(printer, from, to);
}

// `printer` is taken by value because the run holds just a reference to it; the coroutine's copy
// keeps it alive until the run is gone.
QCoro::Task<void> ExcelPrintPreview::_imprimirPaginas(std::shared_ptr<QPrinter> printer, int from,
                                                      int to)
{
    QPointer<ExcelPrintPreview> self(this);
    ExcelPrintRun run(_layout, *printer, from, to);
    // A failure here comes before _setPrinting(true), so no printingChanged is emitted for a job
    // that did not start.
    if (!run.begin()) {
        Notices::failure(this,
                         QStringLiteral("Erro ao imprimir: não foi possível iniciar a impressão"));
        co_return;
    }
    _setPrinting(true);
    // Pages are painted a slice at a time; between slices the window stays live, the progress
    // moves and "Cancelar" can stop the job.
    OverlayDialog::Options options;
    options.title = QStringLiteral("Imprimindo");
    options.dismissible = false;
    options.maxWidth = 420;
    // The progress dialog can be destroyed along with its window while the loop waits, hence the
    // guarded pointer.
    QPointer<OverlayDialog> progress = OverlayDialog::open(this, options);
    progress->setObjectName(QStringLiteral("ProgressoImpressao"));
    auto *bar = new ColorProgressBar(6);
    bar->setFixedHeight(6);
    auto *text = ui::label(QString(), 14, QFont::Normal, QColor(0x61, 0x61, 0x61));
    text->setObjectName(QStringLiteral("ProgressoImpressaoTexto"));
    progress->body()->addWidget(bar);
    progress->body()->addWidget(text);
    // Shared with the button's handler, so the flag stays valid whichever of the handler and this
    // coroutine goes first.
    auto cancelled = std::make_shared<bool>(false);
    progress->addCustomAction(QStringLiteral("Cancelar"), [cancelled] { *cancelled = true; });
    // The bar shows pages finished, the text the page in work: after 3 of 10 pages the bar is at
    // 0.3 and the text reads "Página 4 de 10". The cap keeps the last text from reading 11.
    const auto show = [&] {
        if (progress) {
            bar->setValue(static_cast<double>(run.pagesDone()) / run.pageTotal(), Colors::info);
            text->setText(QStringLiteral("Página %1 de %2")
                              .arg(std::min(run.pagesDone() + 1, run.pageTotal()))
                              .arg(run.pageTotal()));
        }
    };
    show();
    bool more = true;
    while (more) {
        // Back to the event loop first: the progress is painted and clicks are taken.
        QCoro::Task<> turn = QCoro::sleepFor(kNoDelay);
        co_await turn;
        if (!self || !progress || *cancelled) {
            break;
        }
        // Slices of about 30 ms keep the window responsive; a single slow page can take longer.
        more = run.paintSome(30);
        show();
    }
    // `more` is still true when the loop was left by the break, that is, before the last page was
    // painted.
    if (more) {
        // The run has its own hold on the layout and the printer, so it can be cancelled even when
        // the preview is gone.
        run.cancel();
        if (self) {
            _setPrinting(false);
            if (progress) {
                progress->done();
            }
            Notices::warning(this, QStringLiteral("Impressão cancelada"));
        }
        co_return;
    }
    const bool ok = run.finish();
    _setPrinting(false);
    if (progress) {
        progress->done();
    }
    if (!ok) {
        Notices::failure(this, QStringLiteral("Erro ao imprimir: a impressão não foi concluída"));
    } else if (self) {
        // The job has gone to the printer or the file: say so, the window shows nothing else.
        Notices::success(this, run.pageTotal() == 1
                                   ? QStringLiteral("Impressão concluída: 1 página")
                                   : QStringLiteral("Impressão concluída: %1 páginas")
                                         .arg(run.pageTotal()));
    }
}
