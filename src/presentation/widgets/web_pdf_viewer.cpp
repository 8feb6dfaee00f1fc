/*
 * Downloads a PDF into memory and shows it with page and zoom controls, or shows why it could not.
 * PdfViewerComponent handles one download: load() fetches the bytes, onDocumentStatus() waits for
 * the document to settle, and the state then moves once from loading to ready or failed. The
 * controls act only in the ready state. WebPdfViewer adds a title bar and shortcuts around it and
 * reloads by destroying the component and building a new one, so no state is carried over.
 */
#include "presentation/widgets/web_pdf_viewer.h"
#include "core/services/tls_trust.h"

#include "core/helper/errors.h"
#include "core/helper/logging.h"
#include "core/state/state_container.h"
#include "core/widgets/icons.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QCoro/QCoroNetworkReply>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPdfDocument>
#include <QPdfPageNavigator>
#include <QPdfView>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <functional>
#include <memory>

Q_LOGGING_CATEGORY(lcPdfViewer, "PDFViewer")

namespace {
const QColor kErro(0xF4, 0x43, 0x36);
// Zooming multiplies or divides by this, so one step in and one step out return to the same scale,
// unless a limit was reached.
constexpr double kZoomStep = 1.25;
constexpr double kZoomMin = 0.1;
constexpr double kZoomMax = 8.0;
constexpr int kTransferTimeoutMs = 60000;

// The results are lower-case fragments because callers put them after "Erro ao carregar PDF: ".
QString describe(QPdfDocument::Error error)
{
    switch (error) {
    case QPdfDocument::Error::InvalidFileFormat:
        return QStringLiteral("o conteúdo recebido não é um PDF válido");
    case QPdfDocument::Error::IncorrectPassword:
        return QStringLiteral("o PDF é protegido por senha");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
        return QStringLiteral("o PDF usa uma proteção não suportada");
    case QPdfDocument::Error::DataNotYetAvailable:
        return QStringLiteral("o PDF chegou incompleto");
    case QPdfDocument::Error::FileNotFound:
    case QPdfDocument::Error::Unknown:
    // These have no more specific wording and share the general text below the switch.
    case QPdfDocument::Error::None:
        break;
    }
    return QStringLiteral("não foi possível abrir o PDF");
}

QPushButton *toolButton(const QString &icon, const QString &tooltip, QWidget *parent)
{
    return ui::iconButton(icon, Colors::primary, tooltip, 36, parent);
}

// The page view, telling its owner when its viewport changed size. In a fitting zoom mode the
// scale the pages are drawn at follows the viewport without any zoom signal of the view (the
// first real size often comes after the document is ready), so the zoom label is refreshed
// from here. The scroll area routes its viewport's resizes to resizeEvent, after the viewport
// has its new geometry; the callback only reads sizes and sets label texts, so it never
// resizes the view again.
class FittingPdfView final : public QPdfView {
public:
    FittingPdfView(QWidget *parent, std::function<void()> onResized)
        : QPdfView(parent), _onResized(std::move(onResized))
    {
    }

protected:
    void resizeEvent(QResizeEvent *event) override
    {
        // The base class lays out its pages first, so the callback reads the scale that belongs to
        // the new size.
        QPdfView::resizeEvent(event);
        _onResized();
    }

private:
    std::function<void()> _onResized;
};
} // namespace

// --- PdfViewerComponent ----------------------------------------------------------------------

PdfViewerComponent::PdfViewerComponent(QNetworkAccessManager &network, const QString &url,
                                       QWidget *parent)
    : QWidget(parent), _network(network), _url(url)
{
    _document = new QPdfDocument(this);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Page navigation and zoom.
    _toolbar = new QWidget(this);
    _toolbar->setObjectName(QStringLiteral("pdfToolbar"));
    auto *bar = new QHBoxLayout(_toolbar);
    bar->setContentsMargins(8, 4, 8, 4);
    bar->setSpacing(4);
    _prev = toolButton(QStringLiteral("chevron_left"), QStringLiteral("Página anterior"), _toolbar);
    _pageLabel = ui::label(QString(), 13, QFont::Medium, Colors::primary, _toolbar);
    _pageLabel->setObjectName(QStringLiteral("pdfPagina"));
    _pageLabel->setWordWrap(false);
    _next = toolButton(QStringLiteral("chevron_right"), QStringLiteral("Próxima página"), _toolbar);
    auto *zoomOutButton =
        toolButton(QStringLiteral("zoom_out"), QStringLiteral("Reduzir"), _toolbar);
    _zoomLabel = ui::label(QString(), 13, QFont::Medium, Colors::primary, _toolbar);
    _zoomLabel->setObjectName(QStringLiteral("pdfZoom"));
    _zoomLabel->setWordWrap(false);
    _zoomLabel->setMinimumWidth(48);
    _zoomLabel->setAlignment(Qt::AlignCenter);
    auto *zoomInButton = toolButton(QStringLiteral("zoom_in"), QStringLiteral("Ampliar"), _toolbar);
    bar->addWidget(_prev);
    bar->addWidget(_pageLabel);
    bar->addWidget(_next);
    bar->addStretch(1);
    bar->addWidget(zoomOutButton);
    bar->addWidget(_zoomLabel);
    bar->addWidget(zoomInButton);
    // Stays hidden until a document is ready, since there is nothing to page through or zoom
    // before.
    _toolbar->setVisible(false);
    column->addWidget(_toolbar);
    connect(_prev, &QPushButton::clicked, this, &PdfViewerComponent::previousPage);
    connect(_next, &QPushButton::clicked, this, &PdfViewerComponent::nextPage);
    connect(zoomOutButton, &QPushButton::clicked, this, &PdfViewerComponent::zoomOut);
    connect(zoomInButton, &QPushButton::clicked, this, &PdfViewerComponent::zoomIn);

    // The pages are added in the order loading, view, error. fail() selects the error page by its
    // index 2, so this order must be kept.
    _pages = new QStackedWidget(this);
    column->addWidget(_pages, 1);

    auto *loading = new QWidget(_pages);
    auto *loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addStretch(1);
    loadingLayout->addWidget(new Spinner(40, Colors::primary, loading), 0, Qt::AlignCenter);
    loadingLayout->addStretch(1);
    _pages->addWidget(loading);

    // The view is a child of this component and is deleted first in its destructor, so the
    // callback never outlives `this`.
    _view = new FittingPdfView(_pages, [this] { updateControls(); });
    _view->setObjectName(QStringLiteral("pdfView"));
    _view->setPageMode(QPdfView::PageMode::MultiPage);
    // Starts by fitting a whole page; the first zoom step switches to a custom factor.
    _view->setZoomMode(QPdfView::ZoomMode::FitInView);
    _view->setPageSpacing(12);
    _view->setDocumentMargins(QMargins(12, 12, 12, 12));
    _view->setFrameShape(QFrame::NoFrame);
    // QPdfView fills the area around the pages with the Dark role, so that role needs the light
    // grey as well.
    QPalette pal = _view->palette();
    pal.setColor(QPalette::Dark, QColor(0xEC, 0xEF, 0xF1));
    pal.setColor(QPalette::Window, QColor(0xEC, 0xEF, 0xF1));
    _view->setPalette(pal);
    _view->setDocument(_document);
    _pages->addWidget(_view);
    // Scrolling changes the current page without going through goToPage(), so the label and the
    // buttons follow the navigator's signal.
    connect(_view->pageNavigator(), &QPdfPageNavigator::currentPageChanged, this,
            [this] { updateControls(); });
    connect(_view, &QPdfView::zoomFactorChanged, this, [this] { updateControls(); });
    connect(_view, &QPdfView::zoomModeChanged, this, [this] { updateControls(); });

    auto *error = new QWidget(_pages);
    auto *errorLayout = new QVBoxLayout(error);
    errorLayout->setContentsMargins(24, 24, 24, 24);
    errorLayout->addStretch(1);
    errorLayout->addWidget(new IconLabel(QStringLiteral("error_outline"), kErro, 48, error), 0,
                           Qt::AlignCenter);
    _errorText = ui::label(QString(), 14, QFont::Normal, kErro, error);
    _errorText->setObjectName(QStringLiteral("pdfErro"));
    _errorText->setAlignment(Qt::AlignCenter);
    _errorText->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLayout->addWidget(_errorText);
    errorLayout->addStretch(1);
    _pages->addWidget(error);

    // Connected before load() starts, so no status change is missed.
    connect(_document, &QPdfDocument::statusChanged, this, [this] { onDocumentStatus(); });
    // Comes last because the coroutine runs inside the constructor up to its first wait, and its
    // results are shown in widgets that must exist by then.
    load();
}

PdfViewerComponent::~PdfViewerComponent()
{
    // Set before the abort: aborting finishes the reply at once and can resume load() while this
    // destructor is running. The QPointer there is not null yet at that point, so this flag is
    // what stops it from touching the widgets.
    _closing = true;
    if (_reply) {
        _reply->abort(); // the download has nobody to show it to any more
    }
    // The view renders the document on a thread of its own, and the document reads the buffer:
    // take them down in that order, before the buffer (a member) goes.
    delete _view;
    _view = nullptr;
    delete _document;
    _document = nullptr;
}

QCoro::Task<> PdfViewerComponent::load()
{
    // The component can be destroyed while the download runs, for instance by a reload. The guard
    // lets the coroutine notice that after its wait.
    QPointer<PdfViewerComponent> self(this);
    OLOG(lcPdfViewer) << QStringLiteral("📄 [PDF_VIEWER] Carregando PDF: ") + _url;
    try {
        QNetworkRequest request{QUrl(_url)};
        // Aborts a transfer that has stalled for 60 seconds, so the spinner does not turn forever.
        request.setTransferTimeout(kTransferTimeoutMs);
        // Follows redirects but refuses one that leads from https to http.
        request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                             QNetworkRequest::NoLessSafeRedirectPolicy);
        // The coroutine owns the reply on every way out. It uses deleteLater because the code may
        // be resuming from one of the reply's own signals, where deleting it directly would be
        // wrong.
        std::unique_ptr<QNetworkReply, void (*)(QNetworkReply *)> reply(
            _network.get(request), [](QNetworkReply *r) { r->deleteLater(); });
        // Lets the destructor abort the download; it is reset after the wait so that a finished
        // reply is not aborted.
        _reply = reply.get();
        co_await reply.get();
        // The order matters: _closing is a member and may be read only once self is known to
        // exist.
        if (!self || _closing) {
            co_return;
        }
        _reply = nullptr;
        const QVariant statusAttr = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        // 0 stands for no HTTP answer at all, such as a failed connection, which the error check
        // further down reports.
        const int status = statusAttr.isValid() ? statusAttr.toInt() : 0;
        // Checked before reply->error(), because Qt reports such answers as errors too and the
        // status says more: a 404 gives "o servidor respondeu HTTP 404 (Not Found)". The brackets
        // are left out when the server sends no reason.
        if (status >= 400) {
            const QString reason =
                reply->attribute(QNetworkRequest::HttpReasonPhraseAttribute).toString();
            fail(QStringLiteral("o servidor respondeu HTTP ") + QString::number(status) +
                 (reason.isEmpty() ? QString() : QStringLiteral(" (") + reason + QLatin1Char(')')));
            co_return;
        }
        if (reply->error() != QNetworkReply::NoError) {
            fail(tls::transportErrorText(*reply));
            co_return;
        }
        const QByteArray body = reply->readAll();
        // An empty answer gets its own message instead of being reported as an invalid PDF.
        if (body.isEmpty()) {
            fail(QStringLiteral("o servidor respondeu sem conteúdo"));
            co_return;
        }
        // The document reads from this buffer as long as it is open, so the bytes are kept in a
        // member and not in a local of this coroutine. QBuffer accepts new data only while closed,
        // hence the order of these two lines.
        _buffer.setData(body);
        _buffer.open(QIODevice::ReadOnly);
        _document->load(&_buffer);
        onDocumentStatus(); // in case the document settled while loading
    } catch (const std::exception &e) {
        // An exception may also surface after the component is gone, so the same guard applies
        // before the error is shown.
        if (self && !_closing) {
            fail(errorText(e));
        }
    }
}

void PdfViewerComponent::onDocumentStatus()
{
    // This is reached from the status signal and directly from load(), so it can run twice for one
    // result. The state check makes the second call do nothing, and loaded or failed is emitted
    // once.
    if (_estado != Estado::Carregando || !_buffer.isOpen()) {
        return;
    }
    switch (_document->status()) {
    case QPdfDocument::Status::Ready:
        // A document without pages is treated as invalid, so the ready state implies at least one
        // page. goToPage() relies on this for its clamp.
        if (_document->pageCount() < 1) {
            fail(describe(QPdfDocument::Error::InvalidFileFormat));
            return;
        }
        // The state changes before updateControls(), which returns early in any other state.
        _estado = Estado::Pronto;
        _pages->setCurrentWidget(_view);
        _toolbar->setVisible(true);
        updateControls();
        OLOG(lcPdfViewer) << QStringLiteral("✅ [PDF_VIEWER] PDF carregado: ") +
                                 QString::number(_document->pageCount()) +
                                 QStringLiteral(" página(s)");
        Q_EMIT loaded(_document->pageCount());
        break;
    case QPdfDocument::Status::Error:
        fail(describe(_document->error()));
        break;
    case QPdfDocument::Status::Null:
    // Not settled yet: a later status change calls this again.
    case QPdfDocument::Status::Loading:
    case QPdfDocument::Status::Unloading:
        break;
    }
}

void PdfViewerComponent::fail(const QString &description)
{
    // Also closes the way for later status signals, which onDocumentStatus() then ignores.
    _estado = Estado::Erro;
    _erro = description;
    _errorText->setText(QStringLiteral("Erro ao carregar PDF: ") + description);
    _pages->setCurrentIndex(2);
    _toolbar->setVisible(false);
    OLOG(lcPdfViewer) << QStringLiteral("🔴 [PDF_VIEWER] Erro ao carregar PDF: ") + description +
                             QStringLiteral(" (") + _url + QLatin1Char(')');
    // The signal carries the bare description, without the prefix shown on the page; a receiver
    // adds its own. It comes last, when the error page is already in place.
    Q_EMIT failed(description);
}

int PdfViewerComponent::pageCount() const
{
    // Reports 0 until the document is ready, even if the document already knows its pages.
    return _estado == Estado::Pronto ? _document->pageCount() : 0;
}

int PdfViewerComponent::currentPage() const
{
    return _view->pageNavigator()->currentPage();
}

QString PdfViewerComponent::pageText() const
{
    return _pageLabel->text();
}

void PdfViewerComponent::goToPage(int page)
{
    if (_estado != Estado::Pronto) {
        return;
    }
    // Pages count from 0. A number out of range goes to the nearest page, so in a document of 3
    // pages both 3 and 10 lead to page 2.
    page = std::clamp(page, 0, _document->pageCount() - 1);
    // Jumping to the page's origin shows its top, and passing the navigator's current zoom keeps
    // that value unchanged.
    _view->pageNavigator()->jump(page, QPointF(), _view->pageNavigator()->currentZoom());
    updateControls();
}

// In the fitting modes zoomFactor() does not tell the scale in use, so it is worked out here from
// the viewport, the margins and the page size.
double PdfViewerComponent::zoom() const
{
    if (_view->zoomMode() == QPdfView::ZoomMode::Custom || _document->pageCount() < 1) {
        return _view->zoomFactor();
    }
    // The scale the view fits the current page at.
    const QScreen *screen = _view->screen() ? _view->screen() : QGuiApplication::primaryScreen();
    // Page sizes are in points, 72 to the inch, so 96 dots per inch give a factor of 1.333.
    const double dotsPerPoint = (screen ? screen->logicalDotsPerInch() : 96.0) / 72.0;
    // A page of 595 x 842 points becomes about 793 x 1123 pixels. In a viewport of 824 x 624, less
    // 12 pixels of margin on each side, 800 x 600 remain: the width would allow 1.008 and the
    // height 0.534, so fitting the whole page gives 0.534.
    const QSizeF page = _document->pagePointSize(std::max(0, currentPage())) * dotsPerPoint;
    const QMargins m = _view->documentMargins();
    const QSize area =
        _view->viewport()->size() - QSize(m.left() + m.right(), m.top() + m.bottom());
    // Before the first layout the area can be empty, and a page size can be missing; 1.0 avoids a
    // meaningless ratio or a division by zero.
    if (page.isEmpty() || area.isEmpty()) {
        return 1.0;
    }
    const double fitWidth = area.width() / page.width();
    if (_view->zoomMode() == QPdfView::ZoomMode::FitToWidth) {
        return fitWidth;
    }
    return std::min(fitWidth, area.height() / page.height());
}

void PdfViewerComponent::setZoom(double factor)
{
    if (_estado != Estado::Pronto) {
        return;
    }
    // The page is noted first because rescaling can leave the scroll position on another one;
    // goToPage() then returns to its top and refreshes the controls.
    const int page = currentPage();
    _view->setZoomMode(QPdfView::ZoomMode::Custom);
    // Keeps the scale between 10% and 800%.
    _view->setZoomFactor(std::clamp(factor, kZoomMin, kZoomMax));
    goToPage(page);
}

void PdfViewerComponent::zoomIn()
{
    // Steps from the scale actually shown, so leaving a fitting mode does not jump: 0.534 becomes
    // about 0.668.
    setZoom(zoom() * kZoomStep);
}
void PdfViewerComponent::zoomOut()
{
    setZoom(zoom() / kZoomStep);
}

// Reached from the view's signals, its resizes and the methods above. It only reads the view and
// sets the toolbar, so it cannot trigger itself again.
void PdfViewerComponent::updateControls()
{
    if (_estado != Estado::Pronto) {
        return;
    }
    const int n = _document->pageCount();
    const int page = std::clamp(currentPage(), 0, std::max(0, n - 1));
    // Shown from 1 while counted from 0: page 0 of 3 reads "Página 1 de 3", with the previous
    // button disabled and the next one enabled.
    _pageLabel->setText(QStringLiteral("Página ") + QString::number(page + 1) +
                        QStringLiteral(" de ") + QString::number(n));
    _prev->setEnabled(page > 0);
    _next->setEnabled(page + 1 < n);
    _zoomLabel->setText(QString::number(qRound(zoom() * 100)) + QLatin1Char('%'));
}

// --- WebPdfViewer ----------------------------------------------------------------------------

WebPdfViewer::WebPdfViewer(StateContainer &container, const QString &url, const QString &title,
                           QWidget *parent)
    : WebPdfViewer(container.network(), url, title, parent)
{
}

WebPdfViewer::WebPdfViewer(QNetworkAccessManager &network, const QString &url, const QString &title,
                           QWidget *parent)
    : QWidget(parent), _network(network), _url(url), _title(title)
{
    setObjectName(QStringLiteral("WebPdfViewer"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto *titleBar = new QFrame(this);
    titleBar->setObjectName(QStringLiteral("pdfTitleBar"));
    titleBar->setAttribute(Qt::WA_StyledBackground);
    // The selector names this frame, so the border is not inherited by the label and the button
    // inside.
    titleBar->setStyleSheet(QStringLiteral(
        "#pdfTitleBar { background: white; border-bottom: 1px solid rgba(199,208,216,0.5); }"));
    auto *row = new QHBoxLayout(titleBar);
    row->setContentsMargins(16, 6, 8, 6);
    auto *titleLabel = ui::label(title, 16, QFont::DemiBold, Colors::primary, titleBar);
    titleLabel->setObjectName(QStringLiteral("pdfTitulo"));
    titleLabel->setWordWrap(false);
    // With its width ignored, a long title is cut off instead of forcing the window to be wider;
    // the tooltip holds the full text.
    titleLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    titleLabel->setToolTip(ui::plainToolTip(title)); // the title holds a stored code
    row->addWidget(titleLabel, 1);
    _refresh = ui::iconButton(QStringLiteral("refresh"), Colors::primary,
                              QStringLiteral("Recarregar"), 40, titleBar);
    _refresh->setObjectName(QStringLiteral("pdfRecarregar"));
    row->addWidget(_refresh);
    column->addWidget(titleBar);

    // A lasting place for the viewer, so that a reload replaces the content without disturbing the
    // title bar.
    _body = new QWidget(this);
    auto *bodyLayout = new QVBoxLayout(_body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    column->addWidget(_body, 1);
    connect(_refresh, &QPushButton::clicked, this, &WebPdfViewer::reload);

    const auto shortcut = [this](const QKeySequence &keys, auto fn) {
        auto *s = new QShortcut(keys, this);
        // The keys work while the focus is anywhere inside this widget, but not elsewhere in the
        // window.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, [this, fn] {
            // The viewer is looked up when the key is pressed, not when the shortcut is made, so
            // the shortcuts keep working after a reload has replaced it.
            if (_viewer) {
                fn(_viewer.data());
            }
        });
    };
    shortcut(QKeySequence(Qt::Key_PageDown), [](PdfViewerComponent *v) { v->nextPage(); });
    shortcut(QKeySequence(Qt::Key_PageUp), [](PdfViewerComponent *v) { v->previousPage(); });
    shortcut(QKeySequence(Qt::Key_Plus), [](PdfViewerComponent *v) { v->zoomIn(); });
    // On many keyboards plus is the shifted equals key, so zooming in also works without Shift.
    shortcut(QKeySequence(Qt::Key_Equal), [](PdfViewerComponent *v) { v->zoomIn(); });
    shortcut(QKeySequence(Qt::Key_Minus), [](PdfViewerComponent *v) { v->zoomOut(); });

    buildViewer();
}

void WebPdfViewer::reload()
{
    // The count goes into the new viewer's object name, which tells it apart from the earlier ones
    // for the same address.
    ++_reloadCount;
    buildViewer();
}

void WebPdfViewer::buildViewer()
{
    if (_viewer) {
        _viewer->hide();
        // Deleted directly rather than later, so the old viewer cannot report a result after its
        // successor exists. The QPointer becomes null by itself.
        delete _viewer.data(); // stops its download at once
    }
    _viewer = new PdfViewerComponent(_network, _url, _body);
    _viewer->setObjectName(QStringLiteral("pdf_viewer_") + _url + QLatin1Char('_') +
                           QString::number(_reloadCount));
    _body->layout()->addWidget(_viewer);
    connect(_viewer, &PdfViewerComponent::loaded, this, &WebPdfViewer::loaded);
    connect(_viewer, &PdfViewerComponent::failed, this, [this](const QString &description) {
        // The notice is shown on top of the component's own error page, and the bare description
        // is passed on so that a listener can word it differently.
        Notices::failure(this, QStringLiteral("Erro ao carregar PDF: ") + description);
        Q_EMIT failed(description);
    });
}
