/*
 * Puts a combo box and a round add button in one row and passes their signals on as activated and
 * addRequested. The widget stores no items, only their texts in the combo, so callers map an index
 * back to their own list. Changes made through its setters are silent.
 */
#include "presentation/widgets/dropdown_with_crud.h"

#include "core/widgets/icons.h"
#include "presentation/widgets/outlined_fields.h"
#include "presentation/widgets/produto_colors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

DropdownWithCrud::DropdownWithCrud(const QString &label, QWidget *parent)
    : QWidget(parent), _label(label)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // The field's own label is fixed: this dropdown only ever lists subproduct types.
    _field = new pform::ComboInput(QStringLiteral("Tipo de Subproduto"), this);
    row->addWidget(_field, 1);
    _add = new QPushButton(this);
    _add->setObjectName(QStringLiteral("DropdownAddButton"));
    _add->setIcon(Icons::icon(QStringLiteral("add_circle"), pform::kDark));
    _add->setIconSize(QSize(32, 32));
    _add->setFixedSize(40, 40);
    _add->setCursor(Qt::PointingHandCursor);
    // The label passed in is used for this tooltip, not for the field's title.
    _add->setToolTip(QStringLiteral("Adicionar novo ") + label);
    // The button shows only an icon, so screen readers need a name from here.
    _add->setAccessibleName(_add->toolTip());
    // A radius of 20 is half the fixed size of 40, which makes the hover and focus background a
    // circle.
    _add->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; border: none; border-radius: 20px; }"
                       "QPushButton:hover { background: rgba(33,47,61,0.08); }"
                       "QPushButton:focus { background: rgba(33,47,61,0.14); }"));
    auto *addCol = new QVBoxLayout;
    addCol->setContentsMargins(0, 8, 0, 0);
    addCol->addWidget(_add);
    // The stretch keeps the button at the top when the field grows taller.
    addCol->addStretch(1);
    row->addLayout(addCol);
    connect(_field->combo(), &QComboBox::activated, this, &DropdownWithCrud::activated);
    connect(_add, &QPushButton::clicked, this, &DropdownWithCrud::addRequested);
}

void DropdownWithCrud::setLabels(const QStringList &labels)
{
    const QSignalBlocker block(_field->combo());
    _field->combo()->clear();
    _field->combo()->addItems(labels);
    // QComboBox selects the first entry when an empty box is filled, so the choice is cleared
    // after adding.
    _field->combo()->setCurrentIndex(-1);
}

void DropdownWithCrud::setCurrentIndex(int index)
{
    // Blocked so that showing a choice from code isn't reported to listeners on the combo; -1
    // shows none.
    const QSignalBlocker block(_field->combo());
    _field->combo()->setCurrentIndex(index);
}

int DropdownWithCrud::currentIndex() const
{
    return _field->combo()->currentIndex();
}

QComboBox *DropdownWithCrud::combo() const
{
    return _field->combo();
}
