/*
 * Builds a PDF viewer dialog in one function, with the differences between the two looks gathered
 * in a Frame. open() picks the Frame, opens the overlay with matching padding, then stacks a
 * header bar over the viewer. The overlay is returned to the caller, and the close button ends it
 * without a result.
 */
#include "presentation/widgets/dialogs/pdf_viewer_dialog.h"

#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/web_pdf_viewer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace PdfViewerDialog {

namespace {

// What tells the two looks apart; everything else is the same dialog.
struct Frame {
    QString barBackground;    // CSS colour of the header bar
    QColor ink;               // icon, title and close button
    int iconSize;
    QMargins barMargins;
    bool titleWraps;
    bool edgeToEdge;          // the bar touches the dialog's edges (no card padding)
    int viewerMargin;         // space around the viewer under the bar
};

Frame frameFor(Look look)
{
    switch (look) {
    case Look::TintedBand:
        return {Theme::cssAlpha(Colors::primary, 0.1), Colors::primary, 26, {16, 10, 8, 10},
                true, false, 0};
    // DarkBar leaves the switch for the return below, which also gives the function a value for a
    // Look outside the enum's names.
    case Look::DarkBar:
        break;
    }
    return {pform::kDark.name(), Qt::white, 24, {16, 8, 8, 8}, false, true, 8};
}

} // namespace

OverlayDialog *open(QWidget *anchor, StateContainer &container, const QString &url,
                    const QString &title, Look look)
{
    const Frame f = frameFor(look);
    // Both sides follow the window: at 1000 by 800 the dialog is 900 by 720. The body does not
    // scroll, so the viewer has to fit the height it is given.
    OverlayDialog::Options options{.title = {},
                                   .maxWidth = 0,
                                   .widthFraction = 0.9,
                                   .heightFraction = 0.9,
                                   .scrollBody = false};
    // Without card padding the bar can reach the dialog's border. TintedBand skips this and keeps
    // the default padding of Options.
    if (f.edgeToEdge) {
        options.padding = 0;
        options.bottomPadding = 0;
    }
    auto *d = OverlayDialog::open(anchor, options);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("PdfViewerDialog"));
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *bar = new QFrame(content);
    bar->setObjectName(QStringLiteral("PdfViewerDialogBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    // The id selector keeps the background and the rounded corners on the bar itself, away from
    // the icon, title and button inside it. It must match the object name set above.
    bar->setStyleSheet(QStringLiteral("#PdfViewerDialogBar { background: %1; "
                                      "border-top-left-radius: 12px; "
                                      "border-top-right-radius: 12px; }")
                           .arg(f.barBackground));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(f.barMargins);
    row->setSpacing(12);
    row->addWidget(new IconLabel(QStringLiteral("picture_as_pdf"), f.ink, f.iconSize, bar));
    auto *titulo = ui::label(title, 18, QFont::Bold, f.ink, bar);
    titulo->setObjectName(QStringLiteral("PdfViewerDialogTitle"));
    titulo->setWordWrap(f.titleWraps);
    // The stretch gives the title the spare width and pushes the close button to the right end.
    // With titleWraps set, a long title can take more lines instead of widening the row.
    row->addWidget(titulo, 1);
    auto *fechar = ui::iconButton(QStringLiteral("close"), f.ink, QStringLiteral("Fechar"), 40, bar);
    fechar->setObjectName(QStringLiteral("PdfViewerDialogClose"));
    QPointer<OverlayDialog> host(d);
    // The dialog is the connection's context, so the connection ends with it; the QPointer covers
    // a dialog that has already been deleted.
    QObject::connect(fechar, &QPushButton::clicked, d, [host] {
        if (host) {
            host->done();
        }
    });
    row->addWidget(fechar);
    l->addWidget(bar);
    auto *viewerHost = new QWidget(content);
    auto *vl = new QVBoxLayout(viewerHost);
    vl->setContentsMargins(f.viewerMargin, f.viewerMargin, f.viewerMargin, f.viewerMargin);
    vl->addWidget(new WebPdfViewer(container, url, title, viewerHost), 1);
    // The bar has no stretch and the viewer has 1, so extra height goes to the viewer. With
    // DarkBar, the 8 pixel margin takes 16 pixels from its width and its height.
    l->addWidget(viewerHost, 1);
    // content was created without a parent; adding it to the body hands it to the dialog, which
    // then deletes it.
    d->body()->addWidget(content, 1);
    return d;
}

} // namespace PdfViewerDialog
