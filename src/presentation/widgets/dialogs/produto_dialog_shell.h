#pragma once

#include "core/widgets/overlay_dialog.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVBoxLayout>
#include <QWidget>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
namespace pform {
class BusyButton;
} // namespace pform

// The frame shared by the record dialogs of the product form: the widget in the overlay's body
// with its column of fields, the "Cancelar" / "Salvar" row at its foot, the spinner on "Salvar"
// while a save runs, and the typed answer. A dialog class derives from it, builds its fields into
// column(), calls addButtons() last (so that Tab walks the fields first) and implements
// _handleSave().
class ProdutoDialogShell : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] OverlayDialog *host() const { return _host; }
    [[nodiscard]] pform::BusyButton *saveButton() const { return _save; }
    [[nodiscard]] QPushButton *cancelButton() const { return _cancel; }

    // What "Salvar" and Enter in a field do.
    virtual QCoro::Task<> _handleSave() = 0;

protected:
    ProdutoDialogShell(OverlayDialog *host, const QString &objectName, int topMargin);

    // Opens an overlay over the window of `anchor` and puts the dialog `make(host)` in it; the
    // cursor starts in its first field.
    template<typename D, typename Make>
    static D *openIn(QWidget *anchor, OverlayDialog::Options options, Make make)
    {
        options.focusFirstField = true;
        auto *host = OverlayDialog::open(anchor, options);
        D *d = make(host);
        host->body()->addWidget(d);
        return d;
    }

    // The answer: the record the dialog closed with, or nothing.
    template<typename T> QCoro::Task<std::optional<T>> resultOf()
    {
        OverlayDialog *host = _host;
        co_return co_await host->resultAs<T>();
    }

    [[nodiscard]] QVBoxLayout *column() const { return _column; }
    // Enter in `edit` saves.
    void saveOnEnter(QLineEdit *edit);
    // Adds the "Cancelar" (closes with nothing) and "Salvar" row at the foot of the column.
    void addButtons();
    // While a save runs: a spinner on "Salvar", which is then disabled, and "Cancelar" disabled.
    void showBusy(bool busy);
    // Closes the dialog with `result` (empty: nothing), unless it is already gone.
    void finish(const QVariant &result = {});
    // A dialog closed without a result (Esc, a click beside it) while a save was on its way: the
    // request ends with the dialog, and `reload` runs in case the server had already taken it.
    void reloadIfClosedWhileBusy(std::function<bool()> busy, std::function<void()> reload);

private:
    QPointer<OverlayDialog> _host;
    QVBoxLayout *_column;
    pform::BusyButton *_save = nullptr;
    QPushButton *_cancel = nullptr;
};
