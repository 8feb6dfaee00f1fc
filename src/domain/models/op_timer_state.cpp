/*
 * Converts the state of an OP timer to and from its stored JSON, makes changed copies of it, and
 * reads and writes the server's session record. Date-times pass through two helpers, one for each
 * direction, which agree on local time with milliseconds. A state is changed by copying its
 * fields, replacing some and wrapping them in a new object, so existing values stay as they were.
 * storageKey names the place where a state is kept.
 */
#include "domain/models/op_timer_state.h"

#include "core/helper/json_read.h"

namespace {

// An optional ISO-8601 date-time member: absent or null gives nothing; text that does not parse
// is an error, like a member of the wrong kind.
std::optional<QDateTime> optDateTime(const QJsonObject &o, const QString &key)
{
    const auto text = json::optString(o, key);
    if (!text) {
        return std::nullopt;
    }
    QDateTime t = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!t.isValid()) {
        throw JsonReadError(key, QStringLiteral("uma data-hora ISO-8601"));
    }
    // Text with a zone is converted to local time: 12:00:00Z becomes 09:00:00 on a machine three
    // hours behind UTC. Text without a zone is already taken as local.
    return t.toLocalTime();
}

// An absent time becomes null, so the member is still written and optDateTime reads it back as
// absent.
JValue dateTimeValue(const std::optional<QDateTime> &t)
{
    return t ? JValue(isoLocalDateTime(*t)) : JValue();
}

} // namespace

// Converting to local time first gives text without a zone suffix, which is the form optDateTime
// interprets as local when reading.
QString isoLocalDateTime(const QDateTime &t)
{
    return t.toLocalTime().toString(Qt::ISODateWithMs);
}

// Starts from a full copy and overwrites what is set. An empty member means "keep", so id,
// startTime and lastPauseTime can be replaced but not removed this way; motivoPausa has its own
// flag for that, tested before its new value.
OpTimerState OpTimerState::copyWith(const Changes &c) const
{
    Fields f = _f;
    if (c.id) {
        f.id = c.id;
    }
    if (c.codOperador) {
        f.codOperador = *c.codOperador;
    }
    if (c.elapsed) {
        f.elapsed = *c.elapsed;
    }
    if (c.isRunning) {
        f.isRunning = *c.isRunning;
    }
    if (c.startTime) {
        f.startTime = c.startTime;
    }
    if (c.lastPauseTime) {
        f.lastPauseTime = c.lastPauseTime;
    }
    if (c.isDentroDoHorario) {
        f.isDentroDoHorario = *c.isDentroDoHorario;
    }
    if (c.clearMotivoPausa) {
        f.motivoPausa.reset();
    } else if (c.motivoPausa) {
        f.motivoPausa = c.motivoPausa;
    }
    return OpTimerState(std::move(f));
}

JObject OpTimerState::toJson() const
{
    return JObject{
        {QStringLiteral("id"), JValue(_f.id)},
        {QStringLiteral("codOp"), _f.codOp},
        {QStringLiteral("codOperador"), _f.codOperador},
        {QStringLiteral("idApProd"), JValue(_f.idApProd)},
        {QStringLiteral("codMaq"), JValue(_f.codMaq)},
        {QStringLiteral("elapsedSeconds"), static_cast<qint64>(_f.elapsed.count())},
        {QStringLiteral("isRunning"), _f.isRunning},
        {QStringLiteral("startTime"), dateTimeValue(_f.startTime)},
        {QStringLiteral("lastPauseTime"), dateTimeValue(_f.lastPauseTime)},
        {QStringLiteral("motivoPausa"), JValue(_f.motivoPausa)},
    };
}

// Only codOp and codOperador are required. Without "elapsedSeconds" the timer starts at 0, and
// without "isRunning" it is stopped.
OpTimerState OpTimerState::fromJson(const QJsonObject &json)
{
    Fields f;
    f.id = json::optInt(json, QStringLiteral("id"));
    f.codOp = json::reqInt(json, QStringLiteral("codOp"));
    f.codOperador = json::reqInt(json, QStringLiteral("codOperador"));
    f.idApProd = json::optInt(json, QStringLiteral("idApProd"));
    f.codMaq = json::optInt(json, QStringLiteral("codMaq"));
    f.elapsed = std::chrono::seconds(json::optInt(json, QStringLiteral("elapsedSeconds")).value_or(0));
    f.isRunning = json::optBool(json, QStringLiteral("isRunning")).value_or(false);
    f.startTime = optDateTime(json, QStringLiteral("startTime"));
    f.lastPauseTime = optDateTime(json, QStringLiteral("lastPauseTime"));
    f.isDentroDoHorario = true;
    f.motivoPausa = json::optString(json, QStringLiteral("motivoPausa"));
    return OpTimerState(std::move(f));
}

// OP 1234 on machine 7 gives "timer_1234_7", and without a machine "timer_1234_null". These are
// the same two values that decide equality of TimerIdentifier, so changing one rule means changing
// the other.
QString OpTimerState::storageKey(int codOp, const std::optional<int> &codMaq)
{
    return QStringLiteral("timer_") + QString::number(codOp) + QLatin1Char('_') +
           (codMaq ? QString::number(*codMaq) : QStringLiteral("null"));
}

// Compares each member of Fields by hand, so a new field must be added here too. isDentroDoHorario
// takes part although it is not stored: a state where it is false differs from its own copy read
// back from JSON.
bool operator==(const OpTimerState &a, const OpTimerState &b)
{
    const auto &x = a._f;
    const auto &y = b._f;
    return x.id == y.id && x.codOp == y.codOp && x.codOperador == y.codOperador &&
           x.idApProd == y.idApProd && x.codMaq == y.codMaq && x.elapsed == y.elapsed &&
           x.isRunning == y.isRunning && x.startTime == y.startTime &&
           x.lastPauseTime == y.lastPauseTime && x.isDentroDoHorario == y.isDentroDoHorario &&
           x.motivoPausa == y.motivoPausa;
}

OpTimerSessionDTO OpTimerSessionDTO::fromJson(const QJsonObject &json)
{
    OpTimerSessionDTO d;
    d.id = json::optInt(json, QStringLiteral("id"));
    d.codOp = json::reqInt(json, QStringLiteral("codOp"));
    d.codOperador = json::reqInt(json, QStringLiteral("codOperador"));
    d.idApProd = json::optInt(json, QStringLiteral("idApProd"));
    d.codMaq = json::optInt(json, QStringLiteral("codMaq"));
    d.tempoDecorridoSegundos = json::optInt(json, QStringLiteral("tempoDecorridoSegundos")).value_or(0);
    (void)optDateTime(json, QStringLiteral("inicioSessao"));
    (void)optDateTime(json, QStringLiteral("ultimaAtualizacao"));
    // A session without this member counts as active, the opposite of the stopped default in
    // OpTimerState::fromJson.
    d.isAtivo = json::optBool(json, QStringLiteral("isAtivo")).value_or(true);
    d.motivoPausa = json::optString(json, QStringLiteral("motivoPausa"));
    return d;
}

// id is read by fromJson but left out here, so writing a session and reading it again loses it.
JObject OpTimerSessionDTO::toJson() const
{
    return JObject{
        {QStringLiteral("codOp"), codOp},
        {QStringLiteral("codOperador"), codOperador},
        {QStringLiteral("idApProd"), JValue(idApProd)},
        {QStringLiteral("codMaq"), JValue(codMaq)},
        {QStringLiteral("tempoDecorridoSegundos"), tempoDecorridoSegundos},
        {QStringLiteral("isAtivo"), isAtivo},
        {QStringLiteral("motivoPausa"), JValue(motivoPausa)},
    };
}
