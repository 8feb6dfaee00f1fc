#pragma once

#include "core/widgets/overlay_dialog.h"
#include "presentation/widgets/dialogs/record_editor.h"
#include "presentation/widgets/produto_colors.h"
#include "presentation/widgets/produto_notices.h"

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
// while a save runs, the one way a save goes from "Salvar" to the answer (saveRecord), and the
// typed answer. A dialog class derives from it, creates its editor and hands it to setEditor(),
// builds its fields into column(), calls addButtons() last (so that Tab walks the fields first)
// and implements _handleSave() with saveRecord().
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
    // The editor goes first, while the dialog is whole: a save that runs ends with it and
    // resumes saveRecord at once, which must see the dialog going (left to QWidget's teardown of
    // the children, it would resume inside a half-destroyed dialog).
    ~ProdutoDialogShell() override;

    // The editor whose record the dialog saves (a child of the dialog): "Salvar" follows its
    // busy state.
    void setEditor(RecordEditor *editor);

    // What a dialog adds to its save.
    struct SaveSteps {
        std::function<void()> before = {}; // when a save starts: the dialog shows its errors
        QString savedNotice = {};          // shown when saved, as the dialog closes
        pform::NoticeKind failureKind = pform::NoticeKind::Failure;
    };
    // What "Salvar" does, the same in every dialog: nothing while the editor cannot save;
    // otherwise `before`, the editor's save, and then, if the dialog is still open: saved closes
    // it with the record (after the saved notice, if any); incomplete warns with the editor's
    // message; failed shows the failure and keeps what was typed; invalid leaves the form to
    // show what is wrong.
    template<typename Editor> QCoro::Task<> saveRecord(Editor *editor, SaveSteps steps = {})
    {
        if (!editor->canSave()) {
            co_return;
        }
        if (steps.before) {
            steps.before();
        }
        QPointer<ProdutoDialogShell> self(this);
        const auto r = co_await editor->save();
        if (!self || _gone || !_host) {
            co_return;
        }
        QVariant record;
        if (r.record) {
            record = QVariant::fromValue(*r.record);
        }
        _settle(r.kind, record, r.message, steps);
    }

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
    // Adds the "Cancelar" (closes with nothing) and "Salvar" row at the foot of the column
    // (another text and colour for the save button where the dialog says "Criar", "Adicionar").
    void addButtons(const QString &saveText = QStringLiteral("Salvar"),
                    const QColor &saveColor = pform::kDark);
    // While a save runs: a spinner on "Salvar", which is then disabled, and "Cancelar" disabled.
    void showBusy(bool busy);
    // Closes the dialog with `result` (empty: nothing), unless it is already gone.
    void finish(const QVariant &result = {});
    // A dialog closed without a result (Esc, a click beside it) while a save was on its way: the
    // request ends with the dialog, and `reload` runs in case the server had already taken it.
    void reloadIfClosedWhileBusy(std::function<void()> reload);

private:
    void _settle(SaveKind kind, const QVariant &record, const QString &message,
                 const SaveSteps &steps);

    QPointer<OverlayDialog> _host;
    QPointer<RecordEditor> _editor;
    bool _gone = false;
    QVBoxLayout *_column;
    pform::BusyButton *_save = nullptr;
    QPushButton *_cancel = nullptr;
};
