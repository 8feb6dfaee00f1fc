#pragma once

#include "core/helper/clock.h"
#include "domain/models/production_records.h"
#include "features/dashboard/apontamentos/active_apontamentos_card.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <optional>

class IconLabel;
class InfoCard;
class QLabel;
class QLineEdit;
class QPushButton;
class StateContainer;

// The status light of the badge reader: a small round dot with a soft glow.
class StatusLight : public QWidget {
    Q_OBJECT
public:
    explicit StatusLight(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    void setOpacity(double opacity);
    [[nodiscard]] const QColor &color() const { return _color; }
    [[nodiscard]] double opacity() const { return _opacity; }
    [[nodiscard]] QSize sizeHint() const override { return {18, 18}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor _color;
    double _opacity = 1.0;
};

// The first step of the logging flow: the operator presents his QR-code badge to a desk reader
// that types the code and Enter into the badge field (or types it by hand). A recognised operator
// sees his running loggings, each of which can be continued, and "NOVO APONTAMENTO".
//
// The identification itself leaves the flow alone: the flow learns the operator only through
// "NOVO APONTAMENTO" or through continuing a logging.
class IdentificacaoOperadorScreen : public QWidget {
    Q_OBJECT
public:
    // Typing that stops for this long processes the field's text.
    static constexpr int kQuietMs = 500;
    static constexpr int kBlinkMs = 1000;

    explicit IdentificacaoOperadorScreen(StateContainer &container, QWidget *parent = nullptr);
    ~IdentificacaoOperadorScreen() override;

    [[nodiscard]] QLineEdit *campoCracha() const { return _campo; }
    [[nodiscard]] bool isProcessing() const { return _isProcessing; }
    [[nodiscard]] const std::optional<Operador> &operadorIdentificado() const
    {
        return _operadorIdentificado;
    }
    // The identified operator, else the flow's.
    [[nodiscard]] std::optional<Operador> operadorExibido() const;
    // Forgets the operator shown (a terminal left unattended): the screen waits for a badge.
    void esquecerOperador();
    [[nodiscard]] ActiveApontamentosCard *cardApontamentosAtivos() const { return _cardAtivos; }
    [[nodiscard]] StatusLight *luzDeStatus() const { return _luz; }

    // Looks the badge up (trimmed); does nothing for an empty code or while a code is being
    // looked up. Never throws.
    QCoro::Task<> _processarQRCode(QString code);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void _aoMudarTexto();
    void _aoConfirmar();
    void _atualizarLeitor();
    void _atualizarOperador();
    void _focarCampo();
    void _novoApontamento();
    // "Sem conexão com o servidor: ..." over the running loggings while the server is away.
    void _mostrarConexao();

    StateContainer *_container;
    bool _isProcessing = false;
    bool _primeiraExibicao = true;
    std::optional<Operador> _operadorIdentificado;
    bool _secaoPronta = false;
    std::optional<int> _codOperadorNaTela; // whose loggings the section shows
    TimerHandle _quietTimer;
    QVariantAnimation _blink;

    InfoCard *_card;
    IconLabel *_iconeLeitor;
    QLabel *_linhaEstado;
    QLineEdit *_campo;
    StatusLight *_luz;
    QLabel *_rotuloLuz;
    QWidget *_secaoOperador;
    QPointer<ActiveApontamentosCard> _cardAtivos;
    QPointer<QLabel> _semConexao;
};
