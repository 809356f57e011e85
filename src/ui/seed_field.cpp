/*
 * Builds the seed row of a window and carries seeds between it and the runs as decimal text. What
 * is typed is parsed before a run; the seed a run took goes to the label and to a property of the
 * "Usar" button, whose click copies it into the field. The widgets are looked up by name at each
 * call, and a window without them is tolerated.
 */
#include "ui/seed_field.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <variant>

#include "design/run_options.h"
#include "ui/appearance.h"
#include "ui/form_controls.h"

namespace simensayo::ui {

// The row is returned without a parent: the caller must add it to a layout, which then owns it.
QLayout* seedRow(FormControls& c) {
  auto* row = new QHBoxLayout;
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  QLabel* caption = c.label("lblSemilla", "Semilla");
  // As the other run settings' captions.
  onDesktopColour(caption);
  caption->setMargin(2);
  QLineEdit* field = c.runField("txtSemilla");
  // Wide enough for the seeds a run draws (nine digits) and a little more.
  field->setFixedWidth(field->fontMetrics().horizontalAdvance(QStringLiteral("0000000000000")) + 12);
  field->setPlaceholderText(QStringLiteral("al azar"));
  field->setToolTip(
      QStringLiteral("Vacía: una semilla nueva en cada simulación. Con un número entero, "
                     "la simulación se repite igual (como --semilla de simensayo-lote)."));
  caption->setBuddy(field);
  caption->setToolTip(field->toolTip());
  QLabel* last = c.label("lblUltimaSemilla", QString());
  last->setTextInteractionFlags(Qt::TextSelectableByMouse);
  QPushButton* use = c.button("cmdUsarSemilla", "Usar");
  use->setToolTip(QStringLiteral("Escribe en «Semilla» la de la última simulación"));
  // In a dialog, an auto-default button could be clicked by Enter pressed in a field, which would
  // overwrite the typed seed.
  use->setAutoDefault(false);
  // Hidden until showRunSeed has a seed to offer.
  use->hide();
  row->addWidget(caption);
  row->addWidget(field);
  row->addWidget(last);
  row->addWidget(use);
  // The property is read at the click, not when connecting, so the button gives the seed of the
  // latest run.
  QObject::connect(use, &QPushButton::clicked, field,
                   [field, use] { field->setText(use->property("seed").toString()); });
  return row;
}

// No value has two meanings: nothing typed (blanks count as nothing) or a text that is no seed.
// Only the second writes to problem, so a caller that must tell them apart passes an empty string
// and looks whether it was filled.
std::optional<uint64_t> typedSeed(FormControls& c, QString* problem) {
  auto* field = qobject_cast<QLineEdit*>(c.find(QStringLiteral("txtSemilla")));
  const QString text = field ? field->text().trimmed() : QString();
  if (text.isEmpty()) return std::nullopt;
  const auto parsed = parseSeed(text.toStdString());
  if (const auto* seed = std::get_if<uint64_t>(&parsed)) return *seed;
  if (problem)
    *problem = QStringLiteral("La semilla debe ser un número entero entre 0 y 18446744073709551615, no «%1»").arg(text);
  return std::nullopt;
}

void showSeedInField(FormControls& c, std::optional<uint64_t> seed) {
  // The optional is tested, not the number, so seed 0 shows as "0" and only a missing seed empties
  // the field.
  if (auto* field = qobject_cast<QLineEdit*>(c.find(QStringLiteral("txtSemilla"))))
    field->setText(seed ? QString::number(*seed) : QString());
}

void showRunSeed(FormControls& c, uint64_t seed) {
  auto* last = qobject_cast<QLabel*>(c.find(QStringLiteral("lblUltimaSemilla")));
  auto* use = qobject_cast<QPushButton*>(c.find(QStringLiteral("cmdUsarSemilla")));
  if (!last || !use) return;
  const QString text = QString::number(seed);
  last->setText(QStringLiteral("Última: %1").arg(text));
  use->setProperty("seed", text);
  // A seed already in the field needs no button to put it there.
  auto* field = qobject_cast<QLineEdit*>(c.find(QStringLiteral("txtSemilla")));
  // Compared as text: with 123 typed and 123 used the button hides, while "0123" or an empty field
  // leaves it visible. This is decided here, after a run, and not as the user types.
  use->setVisible(!field || field->text().trimmed() != text);
}

}  // namespace simensayo::ui
