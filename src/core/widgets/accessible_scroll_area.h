#pragma once

// Screen readers (AT-SPI) ask for a widget's children by index, one request after the other; the
// client may change in between (a page is hidden, its scroll bars go with it). Qt's own view of a
// scroll area hands out the child at any index it is asked for, past the end of the list included,
// and a reader whose count is one request old then makes the client read a pointer that is not an
// object and crash. The client's view of scroll areas answers an index out of range with nothing.
namespace accessible_scroll_area {

// Installs the view for QScrollArea and QAbstractScrollArea (and the classes derived from them
// that have no view of their own). Safe to call more than once.
void install();

} // namespace accessible_scroll_area
