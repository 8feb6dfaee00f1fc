#pragma once

#include "core/providers/apontamento_flow_notifier.h"
#include "domain/models/production_records.h"

#include <QList>
#include <QString>
#include <optional>

class Box;
class StateContainer;

// What this terminal remembers of the server for the moments it cannot reach it: the operators
// it identified (by badge), each operator's running loggings as last read, and, for each logging
// an operator worked on here, its OP, department, machine and operator. With them an operator
// identified here before can identify again, see his running loggings and go on logging on one
// while the server is away (what he types then waits in the journal of operator writes);
// starting a new logging still needs the server. Kept in the local store's box "terminal".
// One per state container: container.get<MemoriaTerminal>(). Without a local store it remembers
// nothing.
class MemoriaTerminal {
public:
    explicit MemoriaTerminal(StateContainer &container);

    void lembrarOperador(const QString &cracha, const Operador &operador);
    [[nodiscard]] std::optional<Operador> operador(const QString &cracha);

    void lembrarAtivos(int codOperador, const QList<ApontamentoProducao> &ativos);
    // The running loggings as last read, without those finished here since (a finish that waits
    // in the journal is the end of its logging).
    [[nodiscard]] std::optional<QList<ApontamentoProducao>> ativos(int codOperador);

    void lembrarRestauracao(const ApontamentoFlowNotifier::Restauracao &r);
    [[nodiscard]] std::optional<ApontamentoFlowNotifier::Restauracao> restauracao(int idApProd);

private:
    Box *box();

    StateContainer *_container;
    Box *_box = nullptr;
    bool _tentouAbrir = false;
};

// The request got no usable answer from the server (it could not be reached, or something other
// than the server answered): what the terminal remembers may stand in.
[[nodiscard]] bool servidorAusente(const std::exception_ptr &erro);
