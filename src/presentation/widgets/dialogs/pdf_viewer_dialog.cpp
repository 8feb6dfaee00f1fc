#include "presentation/widgets/dialogs/pdf_viewer_dialog.h"

#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/ui_kit.h"
#include "presentation/widgets/produto_form_kit.h"
#include "presentation/widgets/web_pdf_viewer.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>

namespace PdfViewerDialog {

OverlayDialog *open(QWidget *anchor, StateContainer &container, const QString &url,
                    const QString &title)
{
    auto *d = OverlayDialog::open(anchor, {.title = {},
                                           .maxWidth = 0,
                                           .widthFraction = 0.9,
                                           .heightFraction = 0.9,
                                           .scrollBody = false,
                                           .padding = 0,
                                           .bottomPadding = 0});
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("PdfViewerDialog"));
    auto *l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    auto *bar = new QFrame(content);
    bar->setObjectName(QStringLiteral("PdfViewerDialogBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#PdfViewerDialogBar { background: %1; "
                                      "border-top-left-radius: 12px; "
                                      "border-top-right-radius: 12px; }")
                           .arg(pform::kDark.name()));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 8, 8, 8);
    row->setSpacing(12);
    row->addWidget(new IconLabel(QStringLiteral("picture_as_pdf"), Qt::white, 24, bar));
    auto *titulo = ui::label(title, 18, QFont::Bold, Qt::white, bar);
    titulo->setObjectName(QStringLiteral("PdfViewerDialogTitle"));
    titulo->setWordWrap(false);
    row->addWidget(titulo, 1);
    auto *fechar =
        ui::iconButton(QStringLiteral("close"), Qt::white, QStringLiteral("Fechar"), 40, bar);
    fechar->setObjectName(QStringLiteral("PdfViewerDialogClose"));
    QPointer<OverlayDialog> host(d);
    QObject::connect(fechar, &QPushButton::clicked, d, [host] {
        if (host) {
            host->done();
        }
    });
    row->addWidget(fechar);
    l->addWidget(bar);
    auto *viewerHost = new QWidget(content);
    auto *vl = new QVBoxLayout(viewerHost);
    vl->setContentsMargins(8, 8, 8, 8);
    vl->addWidget(new WebPdfViewer(container, url, title, viewerHost), 1);
    l->addWidget(viewerHost, 1);
    d->body()->addWidget(content, 1);
    return d;
}

} // namespace PdfViewerDialog
