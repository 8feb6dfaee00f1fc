/*
 * Builds small styled widgets from the shared ui helpers and hands them back to be placed in a
 * layout. The composed pieces (chip, empty state, section header, dialog header) each create a
 * plain container with its own layout and parent their parts to it, so deleting the container
 * frees them all. Empty states and section headers reuse heading() and subtitle(), so a change to
 * those two shows there as well.
 */
#include "presentation/widgets/produto_page_style.h"

#include "core/widgets/icons.h"
#include "core/widgets/theme.h"
#include "core/widgets/ui_kit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace pform {

QLabel *heading(const QString &text, QWidget *parent)
{
    auto *l = ui::label(text, 20, QFont::DemiBold, Colors::primary, parent);
    l->setObjectName(QStringLiteral("ProdutoHeading"));
    return l;
}

QLabel *subtitle(const QString &text, QWidget *parent)
{
    return ui::label(text, 14, QFont::Normal, kMuted, parent);
}

QLabel *infoTile(const QString &label, const QString &value, QWidget *parent)
{
    auto *l = ui::label(QString(), 14, QFont::Normal, Colors::primary, parent);
    l->setTextFormat(Qt::RichText);
    // The text is shown as rich text, so both parts are escaped first: a value "5 < 6" becomes "5
    // &lt; 6" instead of opening a tag. Passing both to one arg() call also keeps a "%2" inside
    // the label from being taken for a placeholder.
    l->setText(QStringLiteral("<b>%1: </b>%2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()));
    // Assistive tools get the plain, unescaped text without the bold markup.
    l->setAccessibleName(label + QStringLiteral(": ") + value);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

QWidget *infoChip(const QString &label, const QString &value, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    auto *caption = ui::label(label, 12, QFont::Normal, kMuted, w);
    // The caption stays on one line, so a long one widens the chip instead of making it taller.
    caption->setWordWrap(false);
    col->addWidget(caption);
    auto *box = ui::tintedBox(Colors::primary, 0.06, 0.0, 6, w);
    auto *row = new QHBoxLayout(box);
    row->setContentsMargins(10, 6, 10, 6);
    auto *v = ui::label(value, 14, QFont::DemiBold, Colors::primary, box);
    v->setObjectName(QStringLiteral("InfoChipValue"));
    row->addWidget(v);
    col->addWidget(box);
    return w;
}

QWidget *emptyState(const QString &icon, int iconSize, const QString &title, const QString &message,
                    QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *col = new QVBoxLayout(w);
    col->setContentsMargins(24, 32, 24, 32);
    col->setSpacing(12);
    // This stretch and the equal one at the end share the spare height, which keeps the content
    // vertically centred.
    col->addStretch(1);
    // The alpha is set on a copy, so the shared muted colour keeps its own.
    QColor faded = kMuted;
    faded.setAlphaF(0.5);
    col->addWidget(new IconLabel(icon, faded, iconSize, w), 0, Qt::AlignHCenter);
    auto *t = heading(title, w);
    t->setAlignment(Qt::AlignHCenter);
    col->addWidget(t);
    auto *m = subtitle(message, w);
    m->setAlignment(Qt::AlignHCenter);
    col->addWidget(m);
    col->addStretch(1);
    return w;
}

QWidget *sectionHeader(const QString &title, const QString &text, QWidget *action, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(16);
    auto *col = new QVBoxLayout;
    col->setSpacing(4);
    col->addWidget(heading(title, w));
    col->addWidget(subtitle(text, w));
    // The text column takes the spare width, which pushes the action to the right edge.
    row->addLayout(col, 1);
    if (action) {
        // The header takes the action over: whatever parent it had before, it is now deleted with
        // the header.
        action->setParent(w);
        row->addWidget(action, 0, Qt::AlignVCenter);
    }
    return w;
}

QPushButton *primaryButton(const QString &text, const QString &icon, QWidget *parent,
                           const QColor &color)
{
    auto *b = ui::filledButton(text, color, icon, parent);
    return b;
}
// --- dialogs -----------------------------------------------------------------------------------

QWidget *dialogHeader(const QString &title, QPushButton **closeButton, QWidget *parent)
{
    auto *w = new QWidget(parent);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *t = ui::label(title, 20, QFont::DemiBold, Colors::primary, w);
    t->setObjectName(QStringLiteral("DialogTitle"));
    row->addWidget(t, 1);
    auto *close = ui::iconButton(QStringLiteral("close"), kMuted, QStringLiteral("Fechar"), 36, w);
    close->setFocusPolicy(Qt::NoFocus); // Escape closes too; the keyboard starts in the form
    row->addWidget(close, 0, Qt::AlignTop);
    // Nothing is connected to the button here. A caller that wants it to close something asks for
    // the pointer and connects it; null is accepted when the pointer is not needed.
    if (closeButton) {
        *closeButton = close;
    }
    return w;
}

} // namespace pform
