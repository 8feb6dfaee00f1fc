/*
 * Opens an overlay dialog, fills its body with a tinted header band above a PDF viewer, and
 * returns the dialog to the caller. The band, and not the dialog's own options, carries the title
 * and the close button. No state is kept between calls, so each call opens a new dialog.
 */
#include "features/dashboard/apontamentos/widgets/pdf_dialog.h"

#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/web_pdf_viewer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace PdfDialog {

OverlayDialog *open(QWidget *anchor, StateContainer &container, const QString &url,
                    const QString &title)
{
    auto *d = OverlayDialog::open(anchor, {.title = {},
                                           .maxWidth = 0,
                                           .widthFraction = 0.9,
                                           .heightFraction = 0.9,
                                           .scrollBody = false});
    auto *content = new QWidget;
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *band = new QFrame(content);
    band->setObjectName(QStringLiteral("PdfDialogHeader"));
    band->setAttribute(Qt::WA_StyledBackground);
    // The selector names the band itself, so the background and rounded corners don't spread to
    // the label and button inside it.
    band->setStyleSheet(
        QStringLiteral("#PdfDialogHeader { background: %1; border-top-left-radius: 12px; "
                       "border-top-right-radius: 12px; }")
            .arg(Theme::cssAlpha(Colors::primary, 0.1)));
    auto *row = new QHBoxLayout(band);
    row->setContentsMargins(16, 10, 8, 10);
    row->setSpacing(12);
    row->addWidget(new IconLabel(QStringLiteral("picture_as_pdf"), Colors::primary, 26, band));
    auto *titulo = ui::label(title, 18, QFont::Bold, Colors::primary, band);
    titulo->setObjectName(QStringLiteral("PdfDialogTitle"));
    row->addWidget(titulo, 1);
    auto *fechar = ui::iconButton(QStringLiteral("close"), Colors::primary,
                                  QStringLiteral("Fechar"), 40, band);
    // The guarded pointer turns null once the dialog is destroyed, so a click handled late does
    // nothing.
    QPointer<OverlayDialog> host(d);
    QObject::connect(fechar, &QPushButton::clicked, d, [host] {
        if (host) {
            host->done();
        }
    });
    row->addWidget(fechar);
    l->addWidget(band);
    // The viewer alone has a stretch factor in this column, so it takes the height the band
    // leaves.
    l->addWidget(new WebPdfViewer(container, url, title, content), 1);
    d->body()->addWidget(content, 1);
    return d;
}

} // namespace PdfDialog
