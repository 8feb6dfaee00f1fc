#include "app/my_app.h"

#include "core/routes/router.h"
#include "core/widgets/accessible_scroll_area.h"
#include "core/widgets/notices.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QApplication>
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
