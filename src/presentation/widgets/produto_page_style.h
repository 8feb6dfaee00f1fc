#pragma once

#include "presentation/widgets/produto_colors.h"

#include <QColor>
#include <QString>

class QLabel;
class QPushButton;
class QWidget;

// The styled pieces the product-registration page, its tabs and dialogs are built of: headings,
// information tiles and chips, empty states, section and dialog headers and the main button.
namespace pform {

// A section heading and its explanatory line.
QLabel *heading(const QString &text, QWidget *parent = nullptr);
QLabel *subtitle(const QString &text, QWidget *parent = nullptr);
// "label: " in bold followed by the value.
QLabel *infoTile(const QString &label, const QString &value, QWidget *parent = nullptr);
// A small label over its value in a rounded tinted box.
QWidget *infoChip(const QString &label, const QString &value, QWidget *parent = nullptr);
// A centred icon, a heading and a message (a list with nothing in it yet).
QWidget *emptyState(const QString &icon, int iconSize, const QString &title, const QString &message,
                    QWidget *parent = nullptr);
// A heading with its line at the left and `action` (may be null) at the right.
QWidget *sectionHeader(const QString &title, const QString &text, QWidget *action,
                       QWidget *parent = nullptr);
// The rounded filled button of the page (#212F3D, white text) with an optional icon.
QPushButton *primaryButton(const QString &text, const QString &icon = {}, QWidget *parent = nullptr,
                           const QColor &color = kDark);

// A dialog's top row: its title at the left and a close icon at the right.
QWidget *dialogHeader(const QString &title, QPushButton **closeButton, QWidget *parent = nullptr);

} // namespace pform
