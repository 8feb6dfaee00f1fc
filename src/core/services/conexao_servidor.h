#pragma once

#include <QObject>

// How far a request to the server got. Any HTTP answer, whatever its status, is `respondida`;
// `naoEntregue` means that the server certainly has nothing (no connection was made: refused,
// unreachable, name not resolved, or the request never went out); `semResposta` means that the
// request went out and no answer came (time-out, connection dropped after sending): the server
// may or may not have acted on it.
enum class Entrega { respondida, naoEntregue, semResposta };

// Whether the server answers, as the GraphQL exchanges of the application see it: online after
// an answer, without connection after a request that got none, reconnecting while a request runs
// after a loss. The logging screen shows it.
class ConexaoServidor : public QObject {
    Q_OBJECT
public:
    enum class Estado { online, semConexao, reconectando };

    explicit ConexaoServidor(QObject *parent = nullptr) : QObject(parent) {}

    [[nodiscard]] Estado estado() const { return _estado; }
    [[nodiscard]] bool online() const { return _estado == Estado::online; }

    // A request is starting: after a loss the state becomes "reconectando".
    void tentativa()
    {
        if (_estado == Estado::semConexao) {
            mudar(Estado::reconectando);
        }
    }
    // A request ended: answered (online) or not (without connection).
    void registrar(Entrega entrega)
    {
        mudar(entrega == Entrega::respondida ? Estado::online : Estado::semConexao);
    }

Q_SIGNALS:
    void estadoChanged(ConexaoServidor::Estado estado);

private:
    void mudar(Estado novo)
    {
        if (novo != _estado) {
            _estado = novo;
            Q_EMIT estadoChanged(novo);
        }
    }

    Estado _estado = Estado::online;
};
