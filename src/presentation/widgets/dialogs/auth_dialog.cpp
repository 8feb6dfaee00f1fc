/*
 * Builds a login form inside an overlay dialog and turns the outcome of one or more login attempts
 * into the result of that overlay. open() creates the overlay and puts the form in it; ask() and
 * result() wait on the overlay, not on the form. "Entrar" and Enter run _handleAuthentication(),
 * which ends the overlay with the response when the login succeeds and the permission is held, and
 * otherwise writes to the error box and leaves the form usable for another try. The overlay can go
 * away at any await, so it is held through QPointer and tested before use.
 */
#include "presentation/widgets/dialogs/auth_dialog.h"

#include "core/helper/errors.h"
#include "core/widgets/icons.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"
#include "data/services/auth_service.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The overlay is given the content width, which is the panel less its padding on both sides: 450 -
// 2 * 32 = 386. Minimum and maximum are both set to it, so the panel does not change width with
// its text.
constexpr int kPanelWidth = 450;
constexpr int kPanelPadding = 32;

// A text field filled in the page colour with rounded corners and a leading icon.
QLineEdit *campo(const QString &placeholder, const QString &icon, QWidget *parent)
{
    auto *f = new QLineEdit(parent);
    f->setPlaceholderText(placeholder);
    // The placeholder vanishes as soon as something is typed; the accessible name keeps the field
    // identified after that.
    f->setAccessibleName(placeholder);
    f->setFont(Theme::font(15));
    f->setMinimumHeight(48);
    ui::fieldIcon(f, icon, Colors::textMuted);
    f->setStyleSheet(QStringLiteral(
        "QLineEdit { background: #F5F7FA; border: 1px solid transparent; border-radius: 8px;"
        " padding: 0 10px; color: #2C3E50; lineedit-password-character: 8226; }"
        "QLineEdit:focus { border: 2px solid #2C3E50; }"
        "QLineEdit:disabled { color: #90A4AE; }"));
    return f;
}

QLabel *legenda(const QString &text, QWidget *parent)
{
    return ui::label(text, 13, QFont::Medium, Colors::primary, parent);
}

} // namespace

QCoro::Task<std::optional<AuthResponse>> AuthDialog::ask(QWidget *anchor, AuthService &service,
                                                         QString requiredPermission)
{
    // The form is needed only to reach its overlay. The answer comes from the overlay, so nothing
    // here touches the form after the wait.
    QPointer<OverlayDialog> host = open(anchor, service, std::move(requiredPermission))->host();
    std::optional<AuthResponse> answer = co_await host->resultAs<AuthResponse>();
    co_return answer;
}

AuthDialog *AuthDialog::open(QWidget *anchor, AuthService &service, QString requiredPermission)
{
    auto *host = OverlayDialog::open(anchor, {.title = {},
                                              .maxWidth = kPanelWidth - 2 * kPanelPadding,
                                              .minWidth = kPanelWidth - 2 * kPanelPadding,
                                              .scrollBody = false,
                                              .padding = kPanelPadding,
                                              .bottomPadding = kPanelPadding,
                                              .focusFirstField = true}); // "Usuário"
    host->setObjectName(QStringLiteral("AuthDialogHost"));
    // The constructor passes no parent to QWidget; adding the form to the body on the next line is
    // what places it under the overlay, and ties its life to it.
    auto *content = new AuthDialog(service, std::move(requiredPermission), host);
    host->body()->addWidget(content);
    return content;
}

// Waits on a local copy of the overlay pointer, so the coroutine does not read a member of the
// form once it has been suspended. If the overlay is already gone when this is called, the answer
// is std::nullopt at once.
QCoro::Task<std::optional<AuthResponse>> AuthDialog::result()
{
    QPointer<OverlayDialog> host = _host;
    if (!host) {
        co_return std::nullopt;
    }
    co_return co_await host->resultAs<AuthResponse>();
}

// Only the address of the service is kept, so the service must outlive the form. The overlay is a
// QPointer that turns null when it is deleted, which is why each button handler tests it before
// calling done().
AuthDialog::AuthDialog(AuthService &service, QString requiredPermission, OverlayDialog *host)
    : _service(&service), _requiredPermission(std::move(requiredPermission)), _host(host)
{
    setObjectName(QStringLiteral("AuthDialog"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Header: lock, title, close.
    auto *header = new QHBoxLayout;
    header->setSpacing(12);
    header->addWidget(new IconLabel(QStringLiteral("lock"), Colors::primary, 28, this));
    auto *title = ui::label(QStringLiteral("Autenticação Necessária"), 22, QFont::Bold,
                            Colors::primary, this);
    title->setObjectName(QStringLiteral("AuthDialogTitle"));
    header->addWidget(title, 1);
    auto *fechar = ui::iconButton(QStringLiteral("close"), Colors::textMuted,
                                  QStringLiteral("Fechar"), 36, this);
    fechar->setObjectName(QStringLiteral("AuthDialogFechar"));
    connect(fechar, &QPushButton::clicked, this, [this] {
        if (_host) {
            _host->done();
        }
    });
    header->addWidget(fechar, 0, Qt::AlignTop);
    layout->addLayout(header);
    layout->addSpacing(8);
    layout->addWidget(ui::label(QStringLiteral("Digite suas credenciais para acessar o sistema"),
                                14, QFont::Normal, Colors::textMuted, this));
    layout->addSpacing(24);

    // The two fields.
    layout->addWidget(legenda(QStringLiteral("Usuário"), this));
    layout->addSpacing(6);
    _usuario = campo(QStringLiteral("Usuário"), QStringLiteral("person"), this);
    _usuario->setObjectName(QStringLiteral("CampoUsuario"));
    layout->addWidget(_usuario);
    layout->addSpacing(16);
    layout->addWidget(legenda(QStringLiteral("Senha"), this));
    layout->addSpacing(6);
    _senha = campo(QStringLiteral("Senha"), QStringLiteral("lock"), this);
    _senha->setObjectName(QStringLiteral("CampoSenha"));
    _senha->setEchoMode(QLineEdit::Password);
    // The eye button at the end of the password field.
    _eye = new QPushButton(_senha);
    _eye->setObjectName(QStringLiteral("BotaoMostrarSenha"));
    _eye->setCursor(Qt::PointingHandCursor);
    _eye->setFixedSize(36, 36);
    _eye->setIconSize(QSize(20, 20));
    _eye->setStyleSheet(QStringLiteral("QPushButton { background: transparent; border: none; "
                                       "border-radius: 18px; }"
                                       "QPushButton:hover { background: rgba(44,62,80,0.08); }"
                                       "QPushButton:focus { background: rgba(44,62,80,0.14); }"));
    // The layout sits inside the line edit itself and pins the eye button to its right end,
    // whatever width the field gets.
    auto *senhaRow = new QHBoxLayout(_senha);
    senhaRow->setContentsMargins(0, 0, 6, 0);
    senhaRow->addStretch(1);
    senhaRow->addWidget(_eye, 0, Qt::AlignVCenter);
    // Keeps long passwords from running under the eye button. The button covers the last 42 px (36
    // wide, 6 from the edge); this margin and the 10 px padding of the field's style leave 46
    // free.
    _senha->setTextMargins(0, 0, 36, 0);
    connect(_eye, &QPushButton::clicked, this, &AuthDialog::_toggleObscure);
    layout->addWidget(_senha);
    // Needs both the field and the eye button, so it comes after they are made; it gives the
    // button its first icon, tooltip and accessible name.
    _applyObscure();

    // The returned task is not awaited. A QCoro task starts running at once and carries on from
    // the event loop, so the handler can return while the check is still under way.
    connect(_usuario, &QLineEdit::returnPressed, this, [this] { _handleAuthentication(); });
    connect(_senha, &QLineEdit::returnPressed, this, [this] { _handleAuthentication(); });

    // The error box, shown when there is a message.
    layout->addSpacing(16);
    _errorBox = new QFrame(this);
    _errorBox->setObjectName(QStringLiteral("AuthErrorBox"));
    _errorBox->setAttribute(Qt::WA_StyledBackground);
    // The style selects by object name, so it applies only while that name stays "AuthErrorBox". A
    // selector on QFrame would also put the border around the labels inside, since QLabel is a
    // QFrame too.
    _errorBox->setStyleSheet(
        QStringLiteral("#AuthErrorBox { background: %1; border: 1px solid "
                       "%2; border-radius: 8px; }")
            .arg(Theme::cssAlpha(Colors::danger, 0.08), Theme::cssAlpha(Colors::danger, 0.5)));
    auto *errorRow = new QHBoxLayout(_errorBox);
    errorRow->setContentsMargins(12, 10, 12, 10);
    errorRow->setSpacing(10);
    errorRow->addWidget(
        new IconLabel(QStringLiteral("error_outline"), Colors::danger, 20, _errorBox), 0,
        Qt::AlignTop);
    _errorText = ui::label(QString(), 13, QFont::Normal, Colors::danger, _errorBox);
    _errorText->setObjectName(QStringLiteral("AuthErrorText"));
    _errorText->setWordWrap(true);
    _errorText->setStyleSheet(QStringLiteral("background: transparent; border: none; color: %1;")
                                  .arg(Theme::css(Colors::danger)));
    errorRow->addWidget(_errorText, 1);
    _errorBox->setVisible(false);
    layout->addWidget(_errorBox);
    layout->addSpacing(8);

    // "Cancelar" and "Entrar", of equal width.
    auto *buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    _cancelar = ui::outlinedButton(QStringLiteral("Cancelar"), Colors::textMuted, {}, this);
    _cancelar->setObjectName(QStringLiteral("BotaoCancelar"));
    _cancelar->setMinimumHeight(44);
    connect(_cancelar, &QPushButton::clicked, this, [this] {
        if (_host) {
            _host->done();
        }
    });
    _entrar = ui::filledButton(QStringLiteral("Entrar"), Colors::primary, {}, this);
    _entrar->setObjectName(QStringLiteral("BotaoEntrar"));
    // Busy, it keeps its colour behind the white spinner.
    _entrar->setStyleSheet(_entrar->styleSheet() +
                           QStringLiteral("QPushButton:disabled { background: %1; }")
                               .arg(Theme::cssAlpha(Colors::primary, 0.8)));
    _entrar->setMinimumHeight(44);
    // A layout inside the button keeps the spinner centred at any button width, with no resize
    // handling here.
    auto *entrarLayout = new QHBoxLayout(_entrar);
    entrarLayout->setContentsMargins(0, 0, 0, 0);
    _spinner = new Spinner(20, Qt::white, _entrar);
    _spinner->setVisible(false);
    entrarLayout->addWidget(_spinner, 0, Qt::AlignCenter);
    connect(_entrar, &QPushButton::clicked, this, [this] { _handleAuthentication(); });
    buttons->addWidget(_cancelar, 1);
    buttons->addWidget(_entrar, 1);
    layout->addLayout(buttons);
    layout->addSpacing(16);

    // Which permission the job needs.
    auto *info = new QFrame(this);
    info->setObjectName(QStringLiteral("AuthInfoBox"));
    info->setAttribute(Qt::WA_StyledBackground);
    info->setStyleSheet(QStringLiteral("#AuthInfoBox { background: %1; border-radius: 8px; }")
                            .arg(Theme::cssAlpha(Colors::primary, 0.1)));
    auto *infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(12, 10, 12, 10);
    infoRow->setSpacing(8);
    infoRow->addWidget(new IconLabel(QStringLiteral("info_outline"), Colors::primary, 18, info));
    auto *infoText = ui::label(QStringLiteral("Permissão necessária: ") + _requiredPermission, 12,
                               QFont::Medium, Colors::primary, info);
    infoText->setStyleSheet(QStringLiteral("background: transparent;"));
    infoRow->addWidget(infoText, 1);
    layout->addWidget(info);

    _usuario->setFocus(Qt::OtherFocusReason);
}

void AuthDialog::_toggleObscure()
{
    _obscurePassword = !_obscurePassword;
    _applyObscure();
}

// Brings the echo mode, icon, tooltip and accessible name in line with _obscurePassword. All four
// are derived from that flag in one place, so a change of the flag must be followed by a call to
// this.
void AuthDialog::_applyObscure()
{
    _senha->setEchoMode(_obscurePassword ? QLineEdit::Password : QLineEdit::Normal);
    // An open eye while the text is hidden (press to show), crossed out while it is shown.
    const QString icon =
        _obscurePassword ? QStringLiteral("visibility") : QStringLiteral("visibility_off");
    _eye->setIcon(Icons::icon(icon, Colors::textMuted));
    // The icon's name is kept as a dynamic property, so which eye is showing can be read without
    // comparing pictures.
    _eye->setProperty("iconName", icon);
    const QString acao =
        _obscurePassword ? QStringLiteral("Mostrar senha") : QStringLiteral("Ocultar senha");
    _eye->setToolTip(acao);
    _eye->setAccessibleName(acao);
}

// Locks the form for the time of a check and releases it afterwards. "Cancelar" is locked too, but
// the close button in the header is left alone, so the form can still be closed during a check.
// _isLoading also blocks a second run of _handleAuthentication().
void AuthDialog::_setLoading(bool loading)
{
    _isLoading = loading;
    _usuario->setEnabled(!loading);
    _senha->setEnabled(!loading);
    _eye->setEnabled(!loading);
    _cancelar->setEnabled(!loading);
    _entrar->setEnabled(!loading);
    _entrar->setText(loading ? QString() : QStringLiteral("Entrar"));
    _spinner->setVisible(loading);
}

// Whether there is a message decides if the box shows, not whether the text is empty: std::nullopt
// hides the box and clears the old text.
void AuthDialog::_setError(std::optional<QString> message)
{
    _errorMessage = std::move(message);
    _errorText->setText(_errorMessage.value_or(QString()));
    _errorBox->setVisible(_errorMessage.has_value());
    // The panel takes the new height once the layout has taken the box in.
    QTimer::singleShot(0, this, [this] {
        // This runs one turn of the event loop later, when the overlay may already be gone. If the
        // form itself has been destroyed, the timer drops the call, because the form is its
        // context object.
        if (_host) {
            _host->relayout();
        }
    });
}

QCoro::Task<> AuthDialog::_handleAuthentication()
{
    if (_isLoading) {
        co_return; // one check at a time
    }
    const QString usuario = _usuario->text();
    const QString senha = _senha->text();
    if (usuario.isEmpty() || senha.isEmpty()) {
        _setError(QStringLiteral("Por favor, preencha todos os campos"));
        co_return;
    }
    // Set before the first await, so a second Enter or click finds _isLoading already true. The
    // message of the previous try is cleared at the same time and does not stand beside the
    // spinner.
    _setLoading(true);
    _setError(std::nullopt);

    // Lives in the coroutine's own frame, so it can still be read when the form was destroyed
    // during the wait. After the await it must be tested first, because _host is a member and
    // reading it needs a living form.
    QPointer<AuthDialog> alive(this);
    AuthResponse response;
    // An exception is only noted in the catch block. Its message is shown further down, after the
    // test for a closed dialog, so a failed check touches the form no earlier than a successful
    // one does.
    std::optional<QString> failure;
    try {
        // Spaces around the user name are dropped, so " ana " is sent as "ana"; the password goes
        // out exactly as typed, since a space may be part of it.
        response = co_await _service->authenticate(usuario.trimmed(), senha);
    } catch (const std::exception &e) {
        failure = QStringLiteral("Erro ao autenticar: ") + errorText(e);
    }
    // Closed while the check ran: the answer is dropped.
    if (!alive || !_host || _host->isFinished()) {
        co_return;
    }
    if (failure) {
        _setError(failure);
        _setLoading(false);
        co_return;
    }
    if (response.success && response.hasPermission(_requiredPermission)) {
        // The response travels as a QVariant and is read back by resultAs<AuthResponse>() in ask()
        // or result(), so both ends must name the same type. Nothing of the form is used after
        // this call.
        _host->done(QVariant::fromValue(response));
        co_return;
    }
    // A valid login without the permission gets its own message, which names the permission. For a
    // refused login the text of the service is used, and the general one only if the service sent
    // none.
    if (response.success) {
        _setError(QStringLiteral("Você não tem permissão para acessar esta funcionalidade.\n"
                                 "Permissão necessária: ") +
                  _requiredPermission);
    } else {
        _setError(response.message.value_or(QStringLiteral("Falha na autenticação")));
    }
    // Must come before the focus call: a disabled field cannot take the focus, and disabling the
    // fields for the check took it away. The cursor then waits in the password field for the next
    // try.
    _setLoading(false);
    if (alive) {
        _senha->setFocus(Qt::OtherFocusReason);
    }
}
