#pragma once

#include "core/state/async_value.h"
#include "domain/models/production_records.h"

#include <QFrame>
#include <QList>
#include <optional>

class ExpandableSection;
class QScrollArea;
class QVBoxLayout;

// The logging history of the screen: a white box with the collapsible section "Histórico de
// Apontamentos" (collapsed at first), whose entries scroll inside at most 600 pixels. Loading
// shows a spinner, an error its text, an empty list "Nenhum apontamento encontrado."; the
// loggings come oldest first (by id, an absent id counting as 0).
//
// The entries are rebuilt only when what they show changes: a reload that brings the same
// loggings keeps them, with the section's state and the scroll position.
class HistoricoApontamentosBox : public QFrame {
    Q_OBJECT
public:
    explicit HistoricoApontamentosBox(QWidget *parent = nullptr);

    void setApontamentos(const AsyncValue<QList<ApontamentoProducao>> &value);

    [[nodiscard]] ExpandableSection *section() const { return _section; }
    [[nodiscard]] QScrollArea *scrollArea() const { return _scroll; }

private:
    // What the entries show: the kind of value, its error text or its loggings in order.
    enum class Kind { loading, error, data };
    struct Shown {
        Kind kind = Kind::loading;
        QString error;
        QList<ApontamentoProducao> apontamentos;
        friend bool operator==(const Shown &, const Shown &) = default;
    };

    ExpandableSection *_section;
    QScrollArea *_scroll;
    QVBoxLayout *_items;
    std::optional<Shown> _shown;
};
