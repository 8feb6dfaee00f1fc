#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <optional>

class FormTextField;
class OverlayDialog;
class QVBoxLayout;
class Spinner;

// One of the panel's three main buttons: a coloured tile with an icon above a one-line label,
// white on its colour; while loading it shows a small white spinner instead.
class ControlActionButton : public QAbstractButton {
    Q_OBJECT
public:
    ControlActionButton(const QString &label, const QString &icon, const QColor &color,
                        QWidget *parent = nullptr);
    void setLoading(bool loading);
    [[nodiscard]] bool isLoading() const { return _loading; }
    [[nodiscard]] const QColor &color() const { return _color; }
    [[nodiscard]] QSize sizeHint() const override { return {120, 56}; }
    [[nodiscard]] QSize minimumSizeHint() const override { return {60, 56}; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    QString _icon;
    QColor _color;
    bool _loading = false;
    bool _hover = false;
    Spinner *_spinner;
};

// The production control panel of the logging screen: the produced-quantity field, the scrap
// button, and confirm / pause-or-continue / finish. Its own rule is the department limit: an
// entry that would take the department past the pieces it may log is refused with a dialog
// that explains the numbers. Everything else calls the actions the screen gives it.
class CombinedControlWidget : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(int)> registrar; // registers a produced quantity (not awaited)
        std::function<void()> pausar;
        std::function<void()> continuar;
        std::function<void()> finalizar;
        std::function<void()> refugo;
    };
    struct Inputs {
        bool isRunning = false;
        bool isLoading = false;
        std::optional<int> qtdeMaxima{}; // the department's limit; absent: no limit
        int qtdeJaApontada = 0;        // pieces already logged in the department
        bool departamentoCompleto = false;

        friend bool operator==(const Inputs &, const Inputs &) = default;
    };

    explicit CombinedControlWidget(Actions actions, QWidget *parent = nullptr);

    // Applies the screen's current inputs; the typed quantity is kept.
    void setInputs(const Inputs &inputs);
    [[nodiscard]] const Inputs &inputs() const { return _inputs; }

    // The confirm button's handler: validates, checks the department limit, registers.
    void _handleRegistrar();

    [[nodiscard]] FormTextField *quantidadeField() const { return _quantidade; }
    [[nodiscard]] ControlActionButton *confirmarButton() const { return _confirmar; }
    [[nodiscard]] ControlActionButton *pausarButton() const { return _pausar; }
    [[nodiscard]] ControlActionButton *continuarButton() const { return _continuar; }
    [[nodiscard]] ControlActionButton *finalizarButton() const { return _finalizar; }
    [[nodiscard]] QAbstractButton *refugoButton() const { return _refugo; }

    // The validation message of a quantity text, or nothing when it is valid.
    [[nodiscard]] static std::optional<QString> validarQuantidade(const QString &text);

private:
    QWidget *_buildInputSection();
    QWidget *_buildActionButtons();
    ControlActionButton *_buildActionButton(const QString &label, const QString &icon,
                                            const QColor &color, const std::function<void()> &onTap);
    void _showQuantidadeExcedidaDialog(int quantidade, qint64 total, int disponivel, int limite,
                                       int jaApontado);
    void applyInputs();

    Actions _actions;
    Inputs _inputs;
    FormTextField *_quantidade = nullptr;
    QAbstractButton *_refugo = nullptr;
    QWidget *_banner = nullptr;
    ControlActionButton *_confirmar = nullptr;
    ControlActionButton *_pausar = nullptr;
    ControlActionButton *_continuar = nullptr;
    ControlActionButton *_finalizar = nullptr;
};
