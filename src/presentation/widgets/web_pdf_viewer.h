#pragma once

#include <QBuffer>
#include <QCoro/QCoroTask>
#include <QLoggingCategory>
#include <QPointer>
#include <QString>
#include <QWidget>

class QLabel;
class QNetworkAccessManager;
class QNetworkReply;
class QPdfDocument;
class QPdfView;
class QPushButton;
class QStackedWidget;
class StateContainer;

// Diagnostic lines of the PDF viewer, under the source name "PDFViewer".
Q_DECLARE_LOGGING_CATEGORY(lcPdfViewer)

// One load of a PDF document from an HTTP address: downloads it, loads it from memory and shows
// its pages with page navigation ("Página n de N", previous/next), zoom and scrolling. A failure
// (HTTP error, no connection, a body that is not a PDF) is shown in place and reported by
// `failed` with its description. It loads once; to load again, replace it by a new one.
class PdfViewerComponent : public QWidget {
    Q_OBJECT
public:
    enum class Estado { Carregando, Pronto, Erro };

    PdfViewerComponent(QNetworkAccessManager &network, const QString &url,
                       QWidget *parent = nullptr);
    ~PdfViewerComponent() override;
    Q_DISABLE_COPY_MOVE(PdfViewerComponent)

    [[nodiscard]] Estado estado() const { return _estado; }
    [[nodiscard]] const QString &url() const { return _url; }
    // The description of the failure (Erro only).
    [[nodiscard]] const QString &errorDescription() const { return _erro; }
    [[nodiscard]] int pageCount() const;
    // The page shown at the top of the view, from 0.
    [[nodiscard]] int currentPage() const;
    [[nodiscard]] QString pageText() const;
    // The scale the pages are drawn at (1 = the document's own size).
    [[nodiscard]] double zoom() const;
    [[nodiscard]] QPdfView *view() const { return _view; }
    [[nodiscard]] QPdfDocument *document() const { return _document; }

    void goToPage(int page);
    void nextPage() { goToPage(currentPage() + 1); }
    void previousPage() { goToPage(currentPage() - 1); }
    void zoomIn();
    void zoomOut();

Q_SIGNALS:
    void loaded(int pageCount);
    void failed(const QString &description);

private:
    QCoro::Task<> load();
    void onDocumentStatus();
    void fail(const QString &description);
    void setZoom(double factor);
    void updateControls();

    QNetworkAccessManager &_network;
    QString _url;
    Estado _estado = Estado::Carregando;
    QString _erro;
    QPointer<QNetworkReply> _reply;
    bool _closing = false;
    QBuffer _buffer;
    QPdfDocument *_document;
    QStackedWidget *_pages;
    QWidget *_toolbar;
    QPdfView *_view;
    QLabel *_errorText;
    QLabel *_pageLabel;
    QLabel *_zoomLabel;
    QPushButton *_prev;
    QPushButton *_next;
};

// The PDF viewer: a title bar with the title and a refresh button, and below it the document of
// `url` (a PdfViewerComponent named "pdf_viewer_" + url + "_" + the reload count). The refresh
// button counts one more reload and replaces the component by a new one, which downloads the
// document again. A load failure shows the red notice "Erro ao carregar PDF: " + the description;
// the viewer stays open and refresh retries. Keys: PgUp/PgDn change page, +/- zoom.
class WebPdfViewer : public QWidget {
    Q_OBJECT
public:
    // Downloads through the container's shared network manager.
    WebPdfViewer(StateContainer &container, const QString &url, const QString &title,
                 QWidget *parent = nullptr);
    WebPdfViewer(QNetworkAccessManager &network, const QString &url, const QString &title,
                 QWidget *parent = nullptr);

    [[nodiscard]] const QString &url() const { return _url; }
    [[nodiscard]] const QString &title() const { return _title; }
    [[nodiscard]] int reloadCount() const { return _reloadCount; }
    [[nodiscard]] PdfViewerComponent *viewer() const { return _viewer; }
    [[nodiscard]] QPushButton *refreshButton() const { return _refresh; }

    // What the refresh button does: one more reload, with a new viewer component.
    void reload();

Q_SIGNALS:
    // The current component finished loading, or failed.
    void loaded(int pageCount);
    void failed(const QString &description);

private:
    void buildViewer();

    QNetworkAccessManager &_network;
    QString _url;
    QString _title;
    int _reloadCount = 0;
    QWidget *_body;
    QPushButton *_refresh;
    QPointer<PdfViewerComponent> _viewer;
};
