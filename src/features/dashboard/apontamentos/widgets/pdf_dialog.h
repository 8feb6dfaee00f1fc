#pragma once

#include <QString>

class OverlayDialog;
class QWidget;
class StateContainer;

// A stored PDF in a dialog 90 % of the window wide and high: a header band with a PDF icon, the
// title and a close button, and the PDF viewer filling the rest. It answers nothing; the close
// button (or a tap outside) closes it.
namespace PdfDialog {

OverlayDialog *open(QWidget *anchor, StateContainer &container, const QString &url,
                    const QString &title);

} // namespace PdfDialog
