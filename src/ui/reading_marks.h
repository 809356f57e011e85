#pragma once
// Marks a number field that a run of its window will read as something the
// user likely did not mean ("8.34" in a field whose comma is the decimal
// separator is 834), or cannot read at all: a tinted field and a tooltip that
// says the reading the run will make. Before a run whose fields are so read,
// the window asks once whether to go on. The judgement is the core's
// (notes/reading_notes.h); the readings themselves do not change.

#include <QString>
#include <functional>
#include <vector>

#include "common/window_state.h"
#include "notes/field_readings.h"

class QWidget;

namespace simensayo::ui {

class FormControls;

// The runs whose readings a window's marks show: Form1 the viral load, Form2
// the power study (which reads all the general model reads, and more), Form3
// the general model and the scripts.
std::vector<RunKind> windowRuns(const WindowTable& table);

// Keeps the marks of every number field of the window up to date, as the
// fields are typed into, boxes ticked and the separator changed.
void markMisreadFields(FormControls& controls);

// Whether the field carries the mark now (tests).
bool isMarkedMisread(const QWidget* field);

// Before `run`: when it will read fields as something else, asks "Estos
// campos se leen así: … ¿Simular de todos modos?". True to go on (also when
// there is nothing to ask).
bool confirmReadings(FormControls& controls, RunKind run);

// Answers the question in place of the user (tests): the handler gets its
// text and returns the answer. An empty handler puts the real box back.
using ReadingQuestion = std::function<bool(const QString& text)>;
void setReadingQuestion(ReadingQuestion answer);

// After a run bound from `window` that wrote its data file: the status bar's
// message gains the dropout's warnings (dropoutWarnings) and the warning
// that its replicates share their patients, when they do.
void noteSharedPatients(QWidget* form, const WindowState& window);

}  // namespace simensayo::ui
