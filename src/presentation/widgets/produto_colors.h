#pragma once

#include <QColor>

// The colours of the product-registration page that the UI kit's theme does not have.
namespace pform {

inline const QColor kDark{0x21, 0x2F, 0x3D};          // title bar, main buttons
inline const QColor kNoticeDefault{0x32, 0x32, 0x32}; // notices without a colour of their own
inline const QColor kBlue{0x21, 0x96, 0xF3};
inline const QColor kError{0xD3, 0x2F, 0x2F}; // field validation messages
inline const QColor kMuted{0x62, 0x75, 0x7E}; // secondary texts and icons

} // namespace pform
