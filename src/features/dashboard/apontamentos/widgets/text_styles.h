#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QLabel;
class QWidget;

// Coloured texts of the logging screen's components: labels whose colour keeps its alpha, tinted
// badges and bold section titles.

// A colour with its alpha set to `alpha` (0..1).
[[nodiscard]] QColor withAlpha(QColor color, double alpha);

// A small rounded badge: a text in `color`, bold, on the same colour at `alpha`.
QLabel *tintedBadge(const QString &text, const QColor &color, double pixelSize = 11,
                    double alpha = 0.1, QWidget *parent = nullptr);

class ExpandableSection;
// Draws the title of a UI-kit expandable section in bold.
void sectionTitleBold(ExpandableSection *section);

// A label like ui::label whose colour keeps its alpha (black at 87 %, white at 70 %).
QLabel *textLabel(const QString &text, double pixelSize, QFont::Weight weight, const QColor &color,
                  QWidget *parent = nullptr);
