#pragma once

#include "core/services/conexao_servidor.h"

#include <QColor>
#include <QFrame>
#include <QList>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <map>
#include <optional>

class QLabel;
class QPushButton;
class QVBoxLayout;
class OverlayDialog;
struct JournalEntry;
class WriteJournalNotifier;

// The connection to the server as the logging screen shows it: a dot and "online", "sem conexão"
// or "reconectando".
class IndicadorConexao : public QFrame {
    Q_OBJECT
public:
    // On a light background (a card) or a dark one (the title bar).
    enum class Fundo { claro, escuro };

    IndicadorConexao(ConexaoServidor &conexao, Fundo fundo, QWidget *parent = nullptr);

    [[nodiscard]] QString texto() const;
    [[nodiscard]] static QString texto(ConexaoServidor::Estado estado);

private:
    void mostrar(ConexaoServidor::Estado estado);

    QPointer<ConexaoServidor> _conexao;
    Fundo _fundo;
    QLabel *_ponto;
    QLabel *_texto;
};

// "Não enviados": what the operator typed that the server does not have yet (waiting for the
// connection, or sent without an answer and still to be checked), one line per entry with its
// state, and "Reenviar" / "Descartar" (each confirmed in a dialog that names the entry) on the
// entries the operator must decide; entries the server refused out of his sight stay listed with
// the server's text and "Ciente" until he has seen them. Hidden while nothing of the operator
// waits. The card brings 16 pixels of space below it.
class NaoEnviadosPanel : public QWidget {
    Q_OBJECT
public:
    // At most this many entries are listed; a line says how many more wait.
    static constexpr int kMaxLinhas = 5;

    explicit NaoEnviadosPanel(WriteJournalNotifier &journal, QWidget *parent = nullptr);

    // The entries of this operator are listed (none without one).
    void setOperador(std::optional<int> codOperador);
    // Every operator's entries of this terminal are listed, each with its operator's name (for
    // the next operator or a supervisor to see and settle them).
    void setTodosOsOperadores();

    // The listed lines' texts ("<what> — <state>"), oldest first.
    [[nodiscard]] QStringList linhas() const;
    [[nodiscard]] QList<QPushButton *> botoesReenviar() const { return _reenviar; }
    [[nodiscard]] QList<QPushButton *> botoesDescartar() const { return _descartar; }
    [[nodiscard]] QList<QPushButton *> botoesCiente() const { return _cientes; }

private:
    enum class Acoes { nenhuma, decidir, ciente };
    struct Linha {
        QWidget *widget = nullptr;
        QLabel *texto = nullptr;
        Acoes acoes = Acoes::nenhuma;
        QPushButton *reenviar = nullptr;
        QPushButton *descartar = nullptr;
        QPushButton *ciente = nullptr;
        QColor cor;
    };
    void reconstruir();
    void agendar();
    [[nodiscard]] QString textoDe(const JournalEntry &e) const;
    Linha novaLinha(const JournalEntry &e, Acoes acoes);
    // "Reenviar" / "Descartar" once the operator confirmed it in a dialog naming the entry.
    QCoro::Task<> decidir(qint64 id, QString oque, bool reenviar);

    QPointer<WriteJournalNotifier> _journal;
    std::optional<int> _codOperador;
    QLabel *_titulo;
    QVBoxLayout *_lista;
    std::map<qint64, Linha> _linhas; // the listed entries' rows, by entry
    QLabel *_mais = nullptr;         // "e mais N aguardando"
    QList<QLabel *> _textos;
    QList<QPushButton *> _reenviar;
    QList<QPushButton *> _descartar;
    QList<QPushButton *> _cientes;
    bool _agendado = false;
    bool _todos = false;
    QPointer<OverlayDialog> _pergunta; // the question of a decision, while it is open
};
