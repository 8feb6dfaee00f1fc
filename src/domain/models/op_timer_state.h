#pragma once

#include "core/helper/ordered_json.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// The key of an OP timer. There is one timer per OP and machine: two identifiers are the same key
// when their codOp and codMaq are equal (both absent counts as equal); codOperador and idApProd
// only seed a timer when it is created.
struct TimerIdentifier {
    int codOp = 0;
    int codOperador = 0;
    std::optional<int> idApProd{};
    std::optional<int> codMaq{};

    friend bool operator==(const TimerIdentifier &a, const TimerIdentifier &b)
    {
        return a.codOp == b.codOp && a.codMaq == b.codMaq;
    }
};

template<>
struct std::hash<TimerIdentifier> {
    std::size_t operator()(const TimerIdentifier &k) const noexcept
    {
        return std::hash<int>{}(k.codOp) ^ std::hash<std::optional<int>>{}(k.codMaq);
    }
};

// The state of one OP timer, as shown by the screens and kept in the box "timers". Immutable:
// changes make a new value through copyWith.
class OpTimerState {
public:
    struct Fields {
        std::optional<int> id{};
        int codOp = 0;
        int codOperador = 0;
        std::optional<int> idApProd{};
        std::optional<int> codMaq{};
        std::chrono::seconds elapsed{0};
        bool isRunning = false;
        std::optional<QDateTime> startTime{};
        std::optional<QDateTime> lastPauseTime{};
        bool isDentroDoHorario = true;
        std::optional<QString> motivoPausa{};
    };

    // What copyWith replaces; a member left empty keeps its value. motivoPausa becomes absent
    // when clearMotivoPausa is set, whatever motivoPausa says.
    struct Changes {
        std::optional<int> id{};
        std::optional<int> codOperador{};
        std::optional<std::chrono::seconds> elapsed{};
        std::optional<bool> isRunning{};
        std::optional<QDateTime> startTime{};
        std::optional<QDateTime> lastPauseTime{};
        std::optional<bool> isDentroDoHorario{};
        std::optional<QString> motivoPausa{};
        bool clearMotivoPausa = false;
    };

    OpTimerState() = default;
    explicit OpTimerState(Fields f) : _f(std::move(f)) {}

    [[nodiscard]] const std::optional<int> &id() const { return _f.id; }
    [[nodiscard]] int codOp() const { return _f.codOp; }
    [[nodiscard]] int codOperador() const { return _f.codOperador; }
    [[nodiscard]] const std::optional<int> &idApProd() const { return _f.idApProd; }
    [[nodiscard]] const std::optional<int> &codMaq() const { return _f.codMaq; }
    [[nodiscard]] std::chrono::seconds elapsed() const { return _f.elapsed; }
    [[nodiscard]] bool isRunning() const { return _f.isRunning; }
    [[nodiscard]] const std::optional<QDateTime> &startTime() const { return _f.startTime; }
    [[nodiscard]] const std::optional<QDateTime> &lastPauseTime() const { return _f.lastPauseTime; }
    [[nodiscard]] bool isDentroDoHorario() const { return _f.isDentroDoHorario; }
    [[nodiscard]] const std::optional<QString> &motivoPausa() const { return _f.motivoPausa; }
    [[nodiscard]] const Fields &fields() const { return _f; }

    // codOp, idApProd and codMaq cannot be changed.
    [[nodiscard]] OpTimerState copyWith(const Changes &c) const;

    // The stored form: id, codOp, codOperador, idApProd, codMaq, elapsedSeconds, isRunning,
    // startTime, lastPauseTime, motivoPausa, in this order (isDentroDoHorario is not stored).
    [[nodiscard]] JObject toJson() const;
    // Reads the stored form back; raises JsonReadError on a member of the wrong kind or a
    // date-time that does not parse. isDentroDoHorario reads back as true.
    static OpTimerState fromJson(const QJsonObject &json);

    // The key under which the timer of an OP and machine is kept: "timer_<codOp>_<codMaq>",
    // with "null" for a timer without machine.
    [[nodiscard]] static QString storageKey(int codOp, const std::optional<int> &codMaq);

    friend bool operator==(const OpTimerState &a, const OpTimerState &b);

private:
    Fields _f;
};

// The server's view of a timer session, as carried by an UPDATE message.
struct OpTimerSessionDTO {
    std::optional<int> id{};
    int codOp = 0;
    int codOperador = 0;
    std::optional<int> idApProd{};
    std::optional<int> codMaq{};
    int tempoDecorridoSegundos = 0;
    bool isAtivo = true;
    std::optional<QString> motivoPausa{};

    // Raises JsonReadError on a missing codOp/codOperador, a member of the wrong kind, or an
    // inicioSessao/ultimaAtualizacao that does not parse (they are checked, not kept).
    static OpTimerSessionDTO fromJson(const QJsonObject &json);
    // codOp, codOperador, idApProd, codMaq, tempoDecorridoSegundos, isAtivo, motivoPausa.
    [[nodiscard]] JObject toJson() const;
};

// ISO-8601 text of a local date-time ("2026-03-02T10:00:00.000"), as stored.
[[nodiscard]] QString isoLocalDateTime(const QDateTime &t);
