#pragma once

#include "core/helper/errors.h"
#include "core/services/rest_client.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <optional>

class ProdutoModeloProviders;
class ProdutoModeloRepository;
class StateContainer;

// What a record editor's save ended in.
enum class SaveKind {
    Invalid,    // not sent: a field is wrong (the form shows it) or a save is already running
    Incomplete, // not sent: a required choice is missing; `message` says which
    Saved,      // sent and taken; `record` is what was saved
    Failed,     // sent and refused, or no answer; `message` is the notice's text
};
template<typename R> struct SaveOutcome {
    using Kind = SaveKind;
    Kind kind = Kind::Invalid;
    std::optional<R> record;
    QString message;
};

// The part every record editor of product registration shares: the busy state of its one save at
// a time, and the path a save takes once the form is valid (see sendRecord). An editor keeps only
// what is its own: its fields, their rules, the body it sends and the request that sends it.
class RecordEditor : public QObject {
    Q_OBJECT
public:
    [[nodiscard]] bool isBusy() const { return _busy; }
    // Whether a save may start now (a dialog's "Salvar" and Enter do nothing otherwise).
    [[nodiscard]] virtual bool canSave() const { return !_busy; }

Q_SIGNALS:
    void busyChanged(bool busy);

protected:
    RecordEditor(StateContainer &container, QObject *parent);

    [[nodiscard]] StateContainer &container() const { return *_container; }
    [[nodiscard]] ProdutoModeloProviders &providers() const;
    [[nodiscard]] ProdutoModeloRepository &repository() const;
    void setBusy(bool busy);

    // Sends a record: `send()` sends it (and reloads what shows it) and answers what was saved,
    // as an R or an optional R; `savedMessage` is the outcome's message when it was saved. The
    // editor is busy meanwhile; a save while one runs sends nothing. A failure becomes
    // "Erro ao salvar: " + its text. A request cancelled because the editor went ends in Invalid
    // with nothing touched, the editor included.
    //
    // An editor's save() calls it, or notSent(), as a plain function returning the task (not
    // from a coroutine of its own: GCC 12 destroys a lambda made inside a co_await expression
    // twice).
    template<typename R, typename Send>
    QCoro::Task<SaveOutcome<R>> sendRecord(Send send, QString savedMessage = {})
    {
        SaveOutcome<R> out;
        if (_busy) {
            co_return out;
        }
        QPointer<RecordEditor> self(this);
        setBusy(true);
        try {
            out.record = co_await send();
            out.kind = SaveKind::Saved;
            out.message = std::move(savedMessage);
        } catch (const RequestCancelledError &) {
            co_return out;
        } catch (const std::exception &e) {
            out.kind = SaveKind::Failed;
            out.message = QStringLiteral("Erro ao salvar: ") + errorText(e);
        }
        if (self) {
            setBusy(false);
        }
        co_return out;
    }
    // A save that sends nothing: the form is invalid (Invalid) or incomplete (Incomplete, with
    // the message that says what is missing).
    template<typename R>
    static QCoro::Task<SaveOutcome<R>> notSent(SaveKind kind = SaveKind::Invalid,
                                               QString message = {})
    {
        co_return SaveOutcome<R>{kind, std::nullopt, std::move(message)};
    }

private:
    StateContainer *_container;
    bool _busy = false;
};
