// The messages the OP timer receives on its WebSocket: text that may or may not be JSON, of any
// type, and the session of an UPDATE. A session read without fault is applied to a timer state
// the way an update is, and the state is stored and read back as the timer does on disk.
#include "core/helper/errors.h"
#include "core/providers/op_timer_provider.h"
#include "fuzz_support.h"

#include <chrono>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::quietLogs();
    try {
        const auto session =
            OpTimerNotifier::readMessage(QString::fromUtf8(fuzzsupport::bytes(data, size)));
        if (!session) {
            return 0;
        }
        (void)session->toJson().toJson();
        const OpTimerState base =
            OpTimerState::fromJson(QJsonObject{{QStringLiteral("codOp"), session->codOp},
                                               {QStringLiteral("codOperador"), 1},
                                               {QStringLiteral("elapsedSeconds"), 0},
                                               {QStringLiteral("isRunning"), false}});
        const OpTimerState updated =
            base.copyWith({.id = session->id,
                           .codOperador = session->codOperador,
                           .elapsed = std::chrono::seconds(session->tempoDecorridoSegundos),
                           .isRunning = session->isAtivo,
                           .motivoPausa = session->motivoPausa});
        if (!(OpTimerState::fromJson(updated.toJson().toQJson()) == updated)) {
            std::abort(); // the stored state does not read back as it was
        }
    } catch (const OrvantoError &) {
        // Not JSON, or a malformed session: the timer logs it and goes on.
    }
    return 0;
}
