#pragma once
// Marks a number field whose text two readings take differently: the
// regional reading (the whole text under the separators in use) and the
// tolerant reading (every comma a decimal point, every point a group
// separator), or that is no number at all under the regional reading. The
// mark is a tinted field and a tooltip saying how the text will be read; the
// readings themselves do not change.

#include <QString>

#include "common/regional_settings.h"

class QWidget;

namespace simensayo::ui {

class FormControls;

// The tooltip of a misread text ("con el separador '.', 2,52 se lee como
// 252"); empty when both readings agree.
QString readingNote(const QString& text, const RegionalSettings& regional);

// Keeps the marks of every number field of the window up to date, as the
// fields are typed into and as the separator changes.
void markMisreadFields(FormControls& controls);

// Whether the field carries the mark now (tests).
bool isMarkedMisread(const QWidget* field);

}  // namespace simensayo::ui
