/*
 * Lays out a vertically centred logo and spinner in the constructor, but starts no countdown
 * there. The first show event arms a one-shot timer on the container's clock, whose callback sends
 * the router to the stored target.
 */
#include "features/splash/splash_page.h"

#include "core/routes/router.h"
#include "core/state/state_container.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QLabel>
#include <QVBoxLayout>

SplashPage::SplashPage(StateContainer &container, QString target, QWidget *parent)
    : QWidget(parent), _container(&container), _target(std::move(target))
{
    setObjectName(QStringLiteral("SplashPage"));
    ui::setBackground(this, Colors::background);

    auto *layout = new QVBoxLayout(this);
    layout->addStretch(1);
    auto *logo = new QLabel(this);
    logo->setObjectName(QStringLiteral("SplashLogo"));
    const QPixmap image(QStringLiteral(":/assets/images/logo_zelvo.png"));
    const qreal dpr = devicePixelRatioF();
    // Scaled in device pixels, then tagged with the ratio, to stay sharp: at 1.5 the pixmap is 300
    // pixels wide but fills 200 logical ones.
    QPixmap scaled = image.scaledToWidth(qRound(200 * dpr), Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(dpr);
    logo->setPixmap(scaled);
    logo->setFixedWidth(200);
    logo->setAlignment(Qt::AlignCenter);
    layout->addWidget(logo, 0, Qt::AlignHCenter);
    layout->addSpacing(24);
    layout->addWidget(new Spinner(36, Colors::primary, this), 0, Qt::AlignHCenter);
    layout->addStretch(1);
}

void SplashPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Hiding and showing the page again delivers another show event; the flag keeps that from
    // restarting the wait.
    if (!_started) {
        _started = true;
        _navigateToDashboard();
    }
}

void SplashPage::_navigateToDashboard()
{
    // The handle belongs to the page: if the page goes first, the navigation never happens.
    _wait = _container->clock().singleShot(kWaitMs, this, [this] {
        auto *router = Router::of(this);
        // Without the current-page check, a late timer would pull the user off another route.
        if (router && router->currentPage() == this) {
            router->go(_target);
        }
    });
}
