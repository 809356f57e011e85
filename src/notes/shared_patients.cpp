/*
 * Decides from the window's state alone whether replicates will repeat the same patients, giving
 * no note when a control is missing, the box is ticked or the count cannot be read.
 */
#include "notes/shared_patients.h"

#include <exception>

#include "numerics/leading_number.h"
#include "numerics/rounding.h"

namespace simensayo {

std::optional<Text> sharedPatientsNote(const WindowState& window) {
  constexpr char16_t kBox[] = u"chkEfectosIndependientes";
  if (!window.has(kBox) || window.state(kBox) == 1 || !window.has(u"txtNumReplicas")) return std::nullopt;
  int replicates = 0;
  try {
    replicates = round16(leadingNumber(window.text(u"txtNumReplicas")));
  } catch (const std::exception&) {
    return std::nullopt;  // the run fails on the count
  }
  // Compared after rounding; Form2's defaults, 2 replicates and an unticked box, do produce the
  // note.
  if (replicates <= 1) return std::nullopt;
  const bool viralLoad = TextView(window.table().name) == u"Form1";
  return Text(viralLoad ? u"las réplicas comparten" : u"las réplicas y los grupos comparten") +
         u" los efectos de los pacientes (chkEfectosIndependientes=0)";
}

}  // namespace simensayo
