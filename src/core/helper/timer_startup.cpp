/*
 * Runs two separate chains of tests over one snapshot of facts. The first only words a diagnostic
 * line about which case holds; the second picks the action and its explanation. Nothing is started
 * or logged here: the caller gets both lines and the `start` flag.
 */
#include "core/helper/timer_startup.h"

#include "core/helper/date_time_text.h"

namespace timerstartup {

Decision decide(const Facts &f)
{
    const QString tag = QStringLiteral("🔍 [TELA_APONTAMENTO] ");
    Decision d;
    if (!f.hasLogging) {
        // This chain has no influence on `start`.
        d.caseLine = tag + QStringLiteral("Novo apontamento - timer começa do zero");
    } else if (!f.timerHasId || f.seconds < 0) {
        d.caseLine = tag + QStringLiteral("Timer provider não conhece este apontamento ainda - "
                                          "aguardando sincronização com servidor");
    } else {
        d.caseLine = tag +
                     QStringLiteral("Timer provider já conhece este apontamento - usando tempo: ") +
                     QString::number(f.seconds) + QStringLiteral("s (") +
                     datetext::hms(std::chrono::seconds(f.seconds)) + QStringLiteral(")");
    }

    // The order matters: running wins over paused, paused over accumulated time, and only what
    // passes all three can reach the branch that sets `start`. A new logging with 5 seconds on the
    // timer therefore stops at the third test.
    if (f.running) {
        d.decisionLine = tag + QStringLiteral("Timer já está rodando - não faz nada");
    } else if (f.motivoPausa) {
        d.decisionLine = tag + QStringLiteral("Timer está pausado (") + *f.motivoPausa +
                         QStringLiteral(") - mantém pausado");
    } else if (f.seconds >= 1) {
        d.decisionLine = tag + QStringLiteral("Timer tem tempo acumulado (") +
                         QString::number(f.seconds) +
                         QStringLiteral("s) mas não está rodando - mantém parado (hot reload "
                                        "detectado)");
    } else if (!f.hasLogging) {
        d.decisionLine = tag + QStringLiteral("Novo apontamento - iniciando timer com 0s");
        d.start = true;
    } else {
        // The id only appears in the text; a missing one prints as "null" and changes nothing.
        d.decisionLine =
            QStringLiteral("⚠️ [TELA_APONTAMENTO] Apontamento ativo existe (") +
            (f.idApProd ? QString::number(*f.idApProd) : QStringLiteral("null")) +
            QStringLiteral(") mas timer local está zerado. Evitando auto-start para prevenir "
                           "reset.");
    }
    return d;
}

} // namespace timerstartup
