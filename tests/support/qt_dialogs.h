#pragma once

#include <QApplication>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QFileDialog;
class QPrintDialog;

// Qt's own dialogs (file, print) as a user answers them: they are separate top-level windows of
// the application, found among QApplication::topLevelWidgets() once shown.
namespace th {

// The shown top-level dialog of type D, or null.
template<typename D>
D *shownDialog()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *d = qobject_cast<D *>(w); d && d->isVisible()) {
            return d;
        }
    }
    return nullptr;
}

// Waits for a file dialog to be shown.
QFileDialog *waitForFileDialog(int timeoutMs = 10000);
// The accept button of a file dialog ("Abrir" or "Salvar" in Portuguese).
QAbstractButton *fileDialogAcceptButton(QFileDialog *dialog);
// Waits for the file dialog, writes `path` into its file name field and presses its accept
// button; false when no dialog came or it did not close.
bool answerFileDialog(const QString &path, int timeoutMs = 10000);
// Waits for the file dialog and presses its cancel button.
bool cancelFileDialog(int timeoutMs = 10000);

// Waits for a print dialog to be shown.
QPrintDialog *waitForPrintDialog(int timeoutMs = 10000);
// Waits for the print dialog, chooses printing to a PDF file at `path` and presses its print
// button; false when no dialog came or it did not close.
bool answerPrintDialogToPdf(const QString &path, int timeoutMs = 10000);

} // namespace th
