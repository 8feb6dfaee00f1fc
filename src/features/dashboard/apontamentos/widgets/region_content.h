#pragma once

#include <QString>

class QLabel;
class QLayout;
class QWidget;

// Replacing what a region of a screen shows: discarding its widgets, and the loading and failure
// states it shows meanwhile.

// Takes a widget out of its parent at once and deletes it when control returns to the event loop
// (safe while one of its own signals is being handled).
void discardLater(QWidget *widget);
// Discards every widget of a layout (and of the layouts inside it) and removes its items.
void clearLayout(QLayout *layout);
// A region's loading state: a centred spinner (in a strip that high, when given).
QWidget *centredSpinner(int stripHeight = 0);
// A region's failure: the text centred, in red.
QLabel *centredErrorText(const QString &text);
