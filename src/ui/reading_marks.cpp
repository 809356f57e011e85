#include "ui/reading_marks.h"

#include <exception>
#include <optional>

#include <QApplication>
#include <QLineEdit>
#include <QPalette>

#include "numerics/tolerant_reading.h"
#include "numerics/number_text.h"
#include "numerics/regional_reading.h"
#include "ui/form_controls.h"
#include "ui/program_settings.h"
#include "ui/texts.h"

namespace simensayo::ui {
namespace {

const char kMarked[] = "simensayoMisread";

// Paths are texts, not numbers.
bool isNumberField(const ControlSpec& c) {
  if (c.kind != ControlKind::Text) return false;
  const Text name(c.name);
  return name != u"txtBaseDatos" && name != u"txtPath" && name != u"txtResultados";
}

std::optional<double> regionalValue(TextView text, const RegionalSettings& regional) {
  try {
    return regionalReading(text, regional);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

std::optional<double> tolerantValue(TextView text) {
  try {
    return mValorNumeric(text);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

QString numberText(double value, const RegionalSettings& regional) {
  return toQString(regionalText(value, regional));
}

void mark(QLineEdit* field, const RegionalSettings& regional) {
  const QString note = readingNote(field->text(), regional);
  const bool marked = !note.isEmpty();
  if (marked == field->property(kMarked).toBool() && field->toolTip() == note) return;
  field->setProperty(kMarked, marked);
  field->setToolTip(note);
  QPalette p = field->palette();
  p.setColor(QPalette::Base, marked ? QColor(0xff, 0xe0, 0x8a) : QApplication::palette().color(QPalette::Base));
  field->setPalette(p);
}

}  // namespace

QString readingNote(const QString& text, const RegionalSettings& regional) {
  const Text t = toText(text);
  const QString separator = quotedSeparator(regional.decimal);
  const std::optional<double> strict = regionalValue(t, regional);
  if (!strict)
    return QStringLiteral("con el separador %1, '%2' no se lee como número").arg(separator, text);
  const std::optional<double> tolerant = tolerantValue(t);
  if (!tolerant || *tolerant == *strict) return {};
  return QStringLiteral("con el separador %1, %2 se lee como %3\n(la lectura tolerante da %4)")
      .arg(separator, text, numberText(*strict, regional), numberText(*tolerant, regional));
}

void markMisreadFields(FormControls& controls) {
  QList<QLineEdit*> fields;
  for (const ControlSpec& c : controls.table().controls) {
    if (!isNumberField(c)) continue;
    if (auto* field = qobject_cast<QLineEdit*>(controls.find(toQString(c.name)))) fields.append(field);
  }
  for (QLineEdit* field : fields) {
    QObject::connect(field, &QLineEdit::textChanged, field,
                     [field] { mark(field, programSettings().regional()); });
    QObject::connect(&programSettings(), &ProgramSettings::separatorChanged, field,
                     [field] { mark(field, programSettings().regional()); });
    mark(field, programSettings().regional());
  }
}

bool isMarkedMisread(const QWidget* field) { return field && field->property(kMarked).toBool(); }

}  // namespace simensayo::ui
