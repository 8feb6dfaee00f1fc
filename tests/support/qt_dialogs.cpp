/*
 * Drives Qt's file and print dialogs from a test: waits until one is shown, fills in its fields
 * and presses a button of its button box. The answering functions share one path: waitForShown()
 * finds the dialog, buttonsOf() its buttons, and pressAndWaitClosed() reports whether the dialog
 * really went away. The inner widgets are looked up by object name, and a missing one ends in
 * false or null, not in a crash.
 */
#include "support/qt_dialogs.h"

#include "support/widget_helpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPrintDialog>
#include <QPushButton>
#include <QTest>

namespace th {

namespace {

// Polls shownDialog() while events run; `found` keeps the result of the last poll.
template<typename D>
D *waitForShown(int timeoutMs)
{
    D *found = nullptr;
    return QTest::qWaitFor([&] { return (found = shownDialog<D>()) != nullptr; }, timeoutMs)
               ? found
               : nullptr;
}

QDialogButtonBox *buttonsOf(QWidget *dialog)
{
    for (auto *box : dialog->findChildren<QDialogButtonBox *>()) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

// False at once for a null or disabled button, so callers can pass a lookup's result unchecked.
bool pressAndWaitClosed(QWidget *dialog, QAbstractButton *button, int timeoutMs)
{
    if (!button || !button->isEnabled()) {
        return false;
    }
    // The dialog may be deleted as it closes. The guarded pointer then turns null, which counts as
    // closed, where a plain pointer would dangle.
    QPointer<QWidget> guard(dialog);
    click(button);
    return QTest::qWaitFor([&] { return !guard || !guard->isVisible(); }, timeoutMs);
}

} // namespace

QFileDialog *waitForFileDialog(int timeoutMs)
{
    return waitForShown<QFileDialog>(timeoutMs);
}

QAbstractButton *fileDialogAcceptButton(QFileDialog *dialog)
{
    QDialogButtonBox *box = dialog ? buttonsOf(dialog) : nullptr;
    if (!box) {
        return nullptr;
    }
    // Chosen by role, because the button's text changes with language and with opening or saving.
    for (QAbstractButton *b : box->buttons()) {
        if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) {
            return b;
        }
    }
    return nullptr;
}

bool answerFileDialog(const QString &path, int timeoutMs)
{
    QFileDialog *dialog = waitForFileDialog(timeoutMs);
    if (!dialog) {
        return false;
    }
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    if (!name) {
        return false;
    }
    // Selecting everything first makes the insert replace a name already in the field instead of
    // adding to it.
    name->setFocus(Qt::OtherFocusReason);
    name->selectAll();
    name->insert(path); // as if typed: the dialog follows the text
    return pressAndWaitClosed(dialog, fileDialogAcceptButton(dialog), timeoutMs);
}

bool cancelFileDialog(int timeoutMs)
{
    QFileDialog *dialog = waitForFileDialog(timeoutMs);
    QDialogButtonBox *box = dialog ? buttonsOf(dialog) : nullptr;
    return box && pressAndWaitClosed(dialog, box->button(QDialogButtonBox::Cancel), timeoutMs);
}

QPrintDialog *waitForPrintDialog(int timeoutMs)
{
    return waitForShown<QPrintDialog>(timeoutMs);
}

bool answerPrintDialogToPdf(const QString &path, int timeoutMs)
{
    QPrintDialog *dialog = waitForPrintDialog(timeoutMs);
    if (!dialog) {
        return false;
    }
    // The printer list ends with printing to a PDF file (the only entry without printers).
    auto *printers = dialog->findChild<QComboBox *>(QStringLiteral("printers"));
    auto *file = dialog->findChild<QLineEdit *>(QStringLiteral("filename"));
    if (!printers || !file) {
        return false;
    }
    // Choosing the last entry must enable the file name field. If it stays disabled, that entry
    // does not print to a file, and nothing is pressed.
    printers->setCurrentIndex(printers->count() - 1);
    if (!file->isEnabled()) {
        return false;
    }
    file->setFocus(Qt::OtherFocusReason);
    file->selectAll();
    file->insert(path);
    QDialogButtonBox *box = buttonsOf(dialog);
    return box && pressAndWaitClosed(dialog, box->button(QDialogButtonBox::Ok), timeoutMs);
}

} // namespace th
