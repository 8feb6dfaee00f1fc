#pragma once

#include <QAccessible>

// Widgets that act as one button without being a QAbstractButton (a tappable card, chip, row or
// tile) appear to screen readers as a push button: role Button, a "Press" action that calls the
// widget's invokable tap(), focusable, and disabled while its `tapEnabled` property is false.
// Its name is the accessible name set on it, or else the texts of the labels it shows.
// Registered as a radio button or a check box instead, it is checkable and its `checked` property
// says whether it is checked.
namespace tap_accessible {

// Registers the class (by its meta-object class name; subclasses are covered too). Safe to call
// more than once.
void expose(const char *className, QAccessible::Role role = QAccessible::Button);

} // namespace tap_accessible
