#pragma once

#include <QString>

class OverlayDialog;
class QWidget;
class StateContainer;

// A stored PDF of product registration in a dialog 90 % of the window wide and high: a dark bar
// (#212F3D) with a PDF icon, the title and a close button, and under it, with an 8-pixel margin,
// the PDF viewer on `url`. It answers nothing; the close button, Esc or a click beside it closes.
namespace PdfViewerDialog {

OverlayDialog *open(QWidget *anchor, StateContainer &container, const QString &url,
                    const QString &title);

} // namespace PdfViewerDialog
