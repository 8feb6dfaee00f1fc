/*
 * Drives a WebPdfViewer widget end to end: each test scripts an answer on a local fake server,
 * builds the viewer on that URL and lets the event loop run until the inner PdfViewerComponent
 * changes state. Checks then read both the component (page, zoom, state) and the texts on screen,
 * so the two have to agree. The server and environment are shared by the tests, while the scripts
 * and recorded requests are cleared before each one. A script has to be in place before the viewer
 * is built or refreshed, since either one starts a request.
 */
#include "presentation/widgets/web_pdf_viewer.h"
#include "core/widgets/notices.h"
#include "support/fake_backend.h"
#include "support/test_env.h"
#include "support/widget_helpers.h"

#include <QBuffer>
#include <QLabel>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfView>
#include <QPdfWriter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

namespace {

// A small valid PDF with `pages` A4 pages, each saying its number.
QByteArray makePdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // At 72 dpi one painter unit is one point, so the frame below spans 60 to 460 across and fits
    // an A4 page about 595 points wide.
    writer.setResolution(72);
    QPainter painter(&writer);
    for (int i = 0; i < pages; ++i) {
        // The writer starts with its first page already open, so only later pages need newPage():
        // three pages take two calls.
        if (i > 0) {
            writer.newPage();
        }
        painter.setFont(QFont(QStringLiteral("Sans"), 24));
        painter.drawText(QPointF(72, 100), QStringLiteral("Página %1").arg(i + 1));
        painter.drawRect(QRectF(60, 60, 400, 600));
    }
    // Ending the painter writes out the rest of the document. It has to happen before the return,
    // because the writer's own destructor runs too late for the returned bytes.
    painter.end();
    return bytes;
}

const QString kPath = QStringLiteral("/api/pdfs/desenho.pdf");

} // namespace

// The PDF viewer against a scripted file store: loading, pages, zoom, failures and reloads.
class WebPdfViewerTest : public QObject {
    Q_OBJECT

    FakeBackend server;
    // Declared after the server because members are initialised in declaration order and this one
    // needs the server's base URL.
    TestEnv env{server.baseUrl(), true};

    QString url() const { return server.baseUrl() + kPath; }

    // A window holding the viewer (notices are shown in the viewer's window).
    struct Shown {
        // The viewer is a child of this window, so it dies with the Shown object and must not be
        // deleted separately.
        QWidget window;
        WebPdfViewer *viewer;
        Shown(StateContainer &c, const QString &url)
        {
            auto *layout = new QVBoxLayout(&window);
            viewer = new WebPdfViewer(c, url, QStringLiteral("Desenho Técnico"), &window);
            layout->addWidget(viewer);
            window.resize(900, 700);
            window.show();
        }
    };

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row, so request
    // counts start from zero.
    void init()
    {
        server.clearScripts();
        server.clearRequests();
    }

    void loadsPagesAndNavigates()
    {
        server.on("GET", kPath, ScriptedResponse::text(makePdf(3), 200, "application/pdf"));
        Shown shown(env.container(), url());
        WebPdfViewer *viewer = shown.viewer;
        QVERIFY(th::hasText(viewer, QStringLiteral("Desenho Técnico")));
        // The suffix is the reload count: _0 for the first load, _1 after one refresh.
        QCOMPARE(viewer->viewer()->objectName(),
                 QStringLiteral("pdf_viewer_") + url() + QStringLiteral("_0"));
        QVERIFY(th::waitUntil(
            [&] { return viewer->viewer()->estado() == PdfViewerComponent::Estado::Pronto; }));
        QCOMPARE(viewer->viewer()->pageCount(), 3);
        QVERIFY(th::hasText(viewer, QStringLiteral("Página 1 de 3")));
        QVERIFY(viewer->viewer()->view()->isVisible());

        th::click(th::findButton(viewer, QStringLiteral("Próxima página")));
        // currentPage() counts from zero and the label from one, so index 1 reads as page 2 of 3.
        QVERIFY(th::waitUntil([&] { return viewer->viewer()->currentPage() == 1; }));
        QVERIFY(th::hasText(viewer, QStringLiteral("Página 2 de 3")));
        QTest::keyClick(viewer->viewer()->view(), Qt::Key_PageDown);
        QVERIFY(th::waitUntil([&] { return viewer->viewer()->currentPage() == 2; }));
        QVERIFY(!th::findButton(viewer, QStringLiteral("Próxima página"))->isEnabled());
        QTest::keyClick(viewer->viewer()->view(), Qt::Key_PageUp);
        QVERIFY(th::waitUntil([&] { return viewer->viewer()->currentPage() == 1; }));

        const double before = viewer->viewer()->zoom();
        QTest::keyClick(viewer->viewer()->view(), Qt::Key_Plus);
        // One zoom step is a factor of 1.25. Starting from 1.0, the key gives 1.25, and the two
        // reductions below give 1.0 and then 0.8, which is before / 1.25.
        QVERIFY(qAbs(viewer->viewer()->zoom() - before * 1.25) < 0.01);
        th::click(th::findButton(viewer, QStringLiteral("Reduzir")));
        th::click(th::findButton(viewer, QStringLiteral("Reduzir")));
        QVERIFY(qAbs(viewer->viewer()->zoom() - before / 1.25) < 0.01);
        QCOMPARE(viewer->viewer()->currentPage(), 1); // zooming keeps the page
    }

    // The zoom label names the scale the pages are drawn at, also when the document was ready
    // before the view had its size (a small file, a window shown late) and after a resize.
    void zoomLabelFollowsTheViewSize()
    {
        server.on("GET", kPath, ScriptedResponse::text(makePdf(1), 200, "application/pdf"));
        // Built by hand because Shown displays its window at once, and here the document must be
        // ready while the window is still hidden.
        QWidget window;
        auto *layout = new QVBoxLayout(&window);
        auto *viewer =
            new WebPdfViewer(env.container(), url(), QStringLiteral("Desenho Técnico"), &window);
        layout->addWidget(viewer);
        PdfViewerComponent *pdf = viewer->viewer();
        QVERIFY(th::waitUntil([&] { return pdf->estado() == PdfViewerComponent::Estado::Pronto; }));
        auto *label = pdf->findChild<QLabel *>(QStringLiteral("pdfZoom"));
        QVERIFY(label);
        // Computes the expected label from the current zoom on each call, so 0.834 gives 83%.
        const auto inUse = [&]() -> QString {
            return QString::number(qRound(pdf->zoom() * 100)) + QLatin1Char('%');
        };

        window.resize(900, 700);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(th::waitUntil([&] { return pdf->zoom() > 0.2; }));
        QCOMPARE(label->text(), inUse());

        // Read before the resize, so that the wait below proves the zoom really shrank with the
        // window.
        const double before = pdf->zoom();
        window.resize(500, 400);
        QVERIFY(th::waitUntil([&] { return pdf->zoom() < before; }));
        QCOMPARE(label->text(), inUse());
    }

    void failures_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("fragment");
        QTest::newRow("404") << 0 << QStringLiteral("HTTP 404");
        QTest::newRow("not a PDF") << 1 << QStringLiteral("não é um PDF válido");
        QTest::newRow("connection refused") << 2 << QString();
    }
    void failures()
    {
        QFETCH(int, kind);
        QFETCH(QString, fragment);
        QString address = url();
        if (kind == 0) {
            server.on("GET", kPath, ScriptedResponse::text("não encontrado", 404));
        } else if (kind == 1) {
            server.on("GET", kPath, ScriptedResponse::text("<html>login</html>", 200, "text/html"));
        } else {
            // This address bypasses the fake server, so no script is needed for the row.
            address = unreachableBaseUrl() + kPath;
        }
        Shown shown(env.container(), address);
        WebPdfViewer *viewer = shown.viewer;
        // The spy is attached after the viewer has started loading, so the test relies on the
        // failure being reported later, from the event loop. A signal emitted inside the
        // constructor would be missed and the wait would time out.
        QSignalSpy failed(viewer, &WebPdfViewer::failed);
        QVERIFY(failed.wait(10000));
        const QString description = failed.at(0).at(0).toString();
        QVERIFY2(!description.isEmpty(), "a failure has a description");
        QVERIFY2(description.contains(fragment), qPrintable(description));
        const QString text = QStringLiteral("Erro ao carregar PDF: ") + description;
        // The red notice and the same text in place; the refresh button stays usable.
        const auto notice = NoticeHost::of(viewer)->current();
        QVERIFY(notice);
        QCOMPARE(notice->text, text);
        QCOMPARE(notice->color.name(), QStringLiteral("#f44336"));
        QVERIFY(th::hasText(viewer, text));
        QVERIFY(viewer->refreshButton()->isEnabled());
    }

    void refreshReloadsAndRecovers()
    {
        server.on("GET", kPath, ScriptedResponse::text("falha", 500), 1);
        Shown shown(env.container(), url());
        WebPdfViewer *viewer = shown.viewer;
        QVERIFY(th::waitUntil(
            [&] { return viewer->viewer()->estado() == PdfViewerComponent::Estado::Erro; }));
        QVERIFY(viewer->viewer()->errorDescription().contains(QStringLiteral("HTTP 500")));

        // Scripted before the click so that the reload meets the good answer.
        server.on("GET", kPath, ScriptedResponse::text(makePdf(1), 200, "application/pdf"));
        th::click(viewer->refreshButton());
        // Checked without waiting: the click itself must raise the count and put the renamed
        // component in place, before any answer arrives.
        QCOMPARE(viewer->reloadCount(), 1);
        QCOMPARE(viewer->viewer()->objectName(),
                 QStringLiteral("pdf_viewer_") + url() + QStringLiteral("_1"));
        QVERIFY(th::waitUntil(
            [&] { return viewer->viewer()->estado() == PdfViewerComponent::Estado::Pronto; }));
        QVERIFY(th::hasText(viewer, QStringLiteral("Página 1 de 1")));
        QVERIFY(!th::hasTextContaining(viewer, QStringLiteral("Erro ao carregar PDF")));

        // Refresh loads again from the network even when nothing changed.
        QTest::mouseClick(viewer->refreshButton(), Qt::LeftButton);
        QVERIFY(th::waitUntil(
            [&] { return viewer->viewer()->estado() == PdfViewerComponent::Estado::Pronto; }));
        // One failed load plus two refreshes makes three requests, so the second refresh was not
        // served from a cache.
        QCOMPARE(server.requests(kPath).size(), 3);
        // Each reload must also remove the previous component, or old ones would pile up under the
        // viewer.
        QCOMPARE(viewer->findChildren<PdfViewerComponent *>().size(), 1);
    }

    void closingWhileDownloadingIsSafe()
    {
        ScriptedResponse slow = ScriptedResponse::text(makePdf(1), 200, "application/pdf");
        slow.delayMs = 400;
        server.on("GET", kPath, slow);
        {
            Shown shown(env.container(), url());
            // Waits until the request has reached the server, so the window closes with the
            // download under way rather than before it began.
            QVERIFY(server.waitForRequests(1));
        }
        // Keeps the event loop running past the 400 ms delay, with 200 ms to spare. Nothing is
        // asserted afterwards: the test passes if the late answer causes no crash.
        QTest::qWait(600); // the answer arrives for nobody
    }
};

// The moc include below is needed because the Q_OBJECT class is defined in a source file rather
// than a header.
QTEST_MAIN(WebPdfViewerTest)
#include "web_pdf_viewer.moc"
