#include "app/my_app.h"

#include "core/routes/router.h"
#include "core/widgets/accessible_scroll_area.h"
#include "core/widgets/notices.h"
#include "core/widgets/overlay_dialog.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QCoro/QCoroTask>
#include <QVBoxLayout>

MyApp::MyApp(StateContainer &container, Options options, QWidget *parent)
    : QWidget(parent), _container(&container), _options(std::move(options))
{
    // Before any scroll area is asked for its accessible view (a screen reader may read the
    // window from its first frame on).
    accessible_scroll_area::install();
    setObjectName(QStringLiteral("MyApp"));
    setWindowTitle(QStringLiteral("Orvanto"));
    setMinimumSize(360, 480);
    resize(1280, 800);
    ui::setBackground(this, Colors::background);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    _router = new Router(this);
    layout->addWidget(_router);
    NoticeHost::of(this);

    qApp->installEventFilter(this);
    registerRoutes(*_router, container, _options);
    _router->go(_options.initialPath);
}

void MyApp::closeEvent(QCloseEvent *event)
{
    if (!_options.kiosk || _fecharConfirmado) {
        QWidget::closeEvent(event);
        return;
    }
    // A terminal at a machine is not closed by a stray tap: asked first.
    event->ignore();
    if (_perguntandoFechar) {
        return;
    }
    _perguntandoFechar = true;
    QPointer<MyApp> self(this);
    auto pergunta = [](QPointer<MyApp> app) -> QCoro::Task<> {
        auto *d = OverlayDialog::open(app, {.title = QStringLiteral("Fechar o Orvanto"),
                                            .maxWidth = 460,
                                            .focusDialog = true});
        auto *texto = ui::label(QStringLiteral("Fechar o Orvanto neste terminal? Os apontamentos "
                                               "em andamento continuam no servidor."),
                                14, QFont::Normal, QColor(0, 0, 0, 222));
        texto->setWordWrap(true);
        d->body()->addWidget(texto);
        d->addAction(QStringLiteral("Cancelar"), false);
        d->addAction(QStringLiteral("Fechar"), true, true);
        // Answered, the question is over at once (the dialog itself goes a moment later).
        QObject::connect(d, &OverlayDialog::finished, app, [app] { app->_perguntandoFechar = false; });
        const std::optional<bool> fechar = co_await d->resultAs<bool>();
        if (!app) {
            co_return;
        }
        if (fechar.value_or(false)) {
            app->_fecharConfirmado = true;
            app->close();
        }
    };
    pergunta(self);
}

bool MyApp::eventFilter(QObject *watched, QEvent *event)
{
    // The first paint of any widget of this window: the first frame is on its way to the screen.
    if (!_painted && event->type() == QEvent::Paint) {
        auto *w = qobject_cast<QWidget *>(watched);
        if (w && w->window() == this) {
            _painted = true;
            qApp->removeEventFilter(this);
            QMetaObject::invokeMethod(this, &MyApp::firstFramePainted, Qt::QueuedConnection);
        }
    }
    return QWidget::eventFilter(watched, event);
}
