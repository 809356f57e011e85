#pragma once
// The core's 16-bit texts and Qt's QString hold the same characters.

#include <QString>

#include "common/text.h"

namespace simensayo::ui {

inline QString toQString(TextView text) {
  return QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
}

inline Text toText(const QString& s) { return Text(reinterpret_cast<const char16_t*>(s.utf16()), s.size()); }

}  // namespace simensayo::ui
