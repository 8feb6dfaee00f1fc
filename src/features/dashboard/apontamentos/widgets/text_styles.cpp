/*
 * Builds labels whose colours are written into a style sheet and changes the weight of an existing
 * section's title. The functions share no state and each can be called alone. A label made without
 * a parent belongs to the caller until it is placed in a layout or under another widget.
 */
#include "features/dashboard/apontamentos/widgets/text_styles.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QLabel>
#include <algorithm>

QColor withAlpha(QColor color, double alpha)
{
    color.setAlphaF(std::clamp(alpha, 0.0, 1.0));
    return color;
}

QLabel *tintedBadge(const QString &text, const QColor &color, double pixelSize, double alpha,
                    QWidget *parent)
{
    auto *badge = new QLabel(text, parent);
    badge->setFont(Theme::font(pixelSize, QFont::Bold));
    badge->setAlignment(Qt::AlignCenter);
    badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    badge->setStyleSheet(
        QStringLiteral("color: %1; background: %2; border: none; border-radius: 10px; "
                       "padding: 4px 10px;")
            .arg(Theme::css(color), Theme::cssAlpha(color, alpha)));
    return badge;
}

void sectionTitleBold(ExpandableSection *section)
{
    for (QLabel *l : section->header()->findChildren<QLabel *>()) {
        // Icons in the header can turn up among its labels; they are skipped, so only the text
        // labels change weight.
        if (!qobject_cast<IconLabel *>(l)) {
            QFont f = l->font();
            f.setWeight(QFont::Bold);
            l->setFont(f);
        }
    }
}

QLabel *textLabel(const QString &text, double pixelSize, QFont::Weight weight, const QColor &color,
                  QWidget *parent)
{
    auto *l = ui::label(text, pixelSize, weight, color, parent);
    l->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                         .arg(Theme::cssAlpha(color, color.alphaF())));
    return l;
}
