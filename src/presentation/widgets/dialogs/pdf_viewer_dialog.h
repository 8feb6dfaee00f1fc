#pragma once

#include <QString>

class OverlayDialog;
class QWidget;
class StateContainer;

// A stored PDF in a dialog 90 % of the window wide and high: a header bar with a PDF icon, the
// title and a close button ("Fechar"), and under it the PDF viewer on `url` with the same title.
// It answers nothing; the close button, Esc or a click beside it closes.
//
// Product registration frames it with a dark bar (#212F3D, white icon and text) right at the
// dialog's edge and the viewer 8 pixels in; the operator screens with a band in the primary colour
// at 10 % (icon and text in the primary colour) inside the dialog's usual margins.
namespace PdfViewerDialog {

enum class Look { DarkBar, TintedBand };

OverlayDialog *open(QWidget *anchor, StateContainer &container, const QString &url,
                    const QString &title, Look look = Look::DarkBar);

} // namespace PdfViewerDialog
