#pragma once

#include "core/widgets/overlay_dialog.h"
#include "domain/models/auth_records.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <optional>

class AuthService;
class OverlayDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class Spinner;
class QAction;

// The login dialog that guards a job open only to members of one access group. It asks for a
// user name and a password, checks them with AuthService and closes with the answer only when
// the credentials are valid and the user belongs to the group `requiredPermission`; every
// other outcome stays in the dialog as a message. Closing it (close button, "Cancelar", a click
// beside it, Escape), even while a check runs, answers std::nullopt.
//
//     if (auto ok = co_await AuthDialog::ask(this, auth, "produto-BOM")) { ...open the job... }
class AuthDialog : public QWidget {
    Q_OBJECT
public:
    // Opens the dialog over the window of `anchor` and waits until it closes.
    static QCoro::Task<std::optional<AuthResponse>> ask(QWidget *anchor, AuthService &service,
                                                        QString requiredPermission);
    // Opens the dialog and answers it at once (tests drive it); await result() for the outcome.
    static AuthDialog *open(QWidget *anchor, AuthService &service, QString requiredPermission);
    QCoro::Task<std::optional<AuthResponse>> result();

    [[nodiscard]] OverlayDialog *host() const { return _host; }
    [[nodiscard]] const QString &requiredPermission() const { return _requiredPermission; }
    [[nodiscard]] bool isLoading() const { return _isLoading; }
    [[nodiscard]] const std::optional<QString> &errorMessage() const { return _errorMessage; }
    [[nodiscard]] bool obscurePassword() const { return _obscurePassword; }
    [[nodiscard]] QLineEdit *usuarioField() const { return _usuario; }
    [[nodiscard]] QLineEdit *senhaField() const { return _senha; }
    [[nodiscard]] QPushButton *entrarButton() const { return _entrar; }
    [[nodiscard]] QPushButton *cancelarButton() const { return _cancelar; }
    [[nodiscard]] QPushButton *eyeButton() const { return _eye; }

    // The login run by "Entrar" and by Enter in either field.
    QCoro::Task<> _handleAuthentication();

private:
    AuthDialog(AuthService &service, QString requiredPermission, OverlayDialog *host);
    void _setLoading(bool loading);
    void _setError(std::optional<QString> message);
    void _toggleObscure();
    void _applyObscure();

    AuthService *_service;
    QString _requiredPermission;
    QPointer<OverlayDialog> _host;
    bool _isLoading = false;
    std::optional<QString> _errorMessage;
    bool _obscurePassword = true;

    QLineEdit *_usuario;
    QLineEdit *_senha;
    QPushButton *_eye;
    QWidget *_errorBox;
    QLabel *_errorText;
    QPushButton *_cancelar;
    QPushButton *_entrar;
    Spinner *_spinner;
};
