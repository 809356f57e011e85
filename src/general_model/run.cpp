/*
 * Runs a general-model simulation from already converted inputs or from the window's texts. Both
 * entry points set the pointer and message separators, then trap failures around one shared path.
 * That path builds the patient effects, publishes the visit slope and checks the groups and
 * dropout before handing the line-making to runToFiles. The order of these steps decides which
 * failure is raised when several inputs are bad.
 */
#include "general_model/run.h"

#include <algorithm>
#include <optional>

#include "common/cores.h"
#include "common/output_file.h"
#include "common/run_error.h"
#include "common/run_files.h"
#include "effects/replicate_streams.h"
#include "general_model/formats.h"
#include "general_model/lines.h"
#include "general_model/patient_effects.h"
#include "general_model/slopes.h"
#include "general_model/walk.h"
#include "numerics/message_numbers.h"
#include "numerics/number_text.h"
#include "stream/line_writer.h"
#include "stream/run_protocol.h"

namespace simensayo {
namespace {

// The lines, through a writer for the file's format (or no file).
template <class Format>
void writeLines(const GeneralModelInputs& in, RunEnvironment& env, const RunOutputs& outputs, const Format& format,
                TextFile* file, int32_t replicates, PatientEffectsSource& effects) {
  // Null unless patients have effects of their own; the expected line count then covers the whole
  // run instead of a range of replicates.
  ReplicateStreams* const streams = in.independentPatients ? env.replicates : nullptr;
  UniformSource* const uniform = env.random.replayable();
  const GeneralModelLines maker(in, uniform, streams);
  // The flag is false without a replayable source or when the line fields could not all be read.
  writeRunLines(maker, format, file, env, outputs, uniform && in.lineFieldsRead(),
                streams ? in.expectedLines(streams->range().first, streams->range().last) : in.expectedLines(),
                [&](auto& writer) { walkPatients(in, replicates, streams, effects, writer); });
}

// The replicate count is fetched first and discarded, so that its failure comes before those of
// the effects.
void simulate(const GeneralModelInputs& in, RunEnvironment& env, const RunOutputs& outputs) {
  (void)in.replicates.get();
  PatientEffectsSource effects(in, env.generators);

  env.outputs.setText(u"txtFijaVisita", regionalText(in.visitSlope.get(), env.regional));
  const int16_t groups = in.groups.get();
  for (int g = 1; g <= groups; ++g) {
    // Must precede the indexing below, which uses g - 1 as the row.
    checkTreatmentRow(g);
    (void)in.treatmentSlopes[g - 1].get();
  }

  in.dropout.checkOutcome();

  ReplicateStreams* const streams = in.independentPatients ? env.replicates : nullptr;
  const CertainFailures certain = streams ? in.failuresBeforeFirstLines(streams->range().first, streams->range().last)
                                          : in.failuresBeforeFirstLines();
  runToFiles(
      env, outputs, in.dataFile, certain,
      [&](auto&& use) { GeneralModelFormats::with(in.format, in.formatContext(env.regional), use); },
      [&](const auto& format, TextFile* file) {
        writeLines(in, env, outputs, format, file, in.replicateCount.get(), effects);
      });

  if (in.window == GeneralModelWindow::Form3) env.screen.showMessage(kSimulationDoneText);
}

// simulate, where a line's value beyond a 32-bit float that comes from one
// field's value says the field (the failure is a copy: the run's threads
// may have shared the one in flight).
void simulateNamingOverflows(const GeneralModelInputs& in, RunEnvironment& env, const RunOutputs& outputs) {
  try {
    simulate(in, env, outputs);
  } catch (const RunError& e) {
    // Only an overflow that names no control yet is looked up; other failures pass through
    // unchanged.
    if (e.kind() != ErrorKind::Overflow || !e.control().empty()) throw;
    const Text field = in.fieldBeyondSingle();
    if (field.empty()) throw;
    RunError named = e;
    throw named.readFrom(field);
  }
}

}  // namespace

[[noreturn]] void failTooManyVisits() {
  failInField(u"txtNumVisitas", ErrorKind::SubscriptOutOfRange, u"hay como máximo 10 visitas (V0 a V9)");
}

// Returns -1 when a count is unreadable or a group has no treatment row. Negative counts add
// nothing: two groups of 20 and -5 give 20.
int32_t replicatePatients(const GeneralModelInputs& in) {
  if (!in.groups.ok()) return -1;
  int32_t all = 0;
  for (int g = 1; g <= in.groups.get(); ++g) {
    if (g > kTreatmentRows || !in.patients[g - 1].ok()) return -1;
    all += std::max<int16_t>(in.patients[g - 1].get(), 0);
  }
  return all;
}

// Expects a value of zero or more. Digits are stored last first and read back in reverse: 307 is
// held as 7, 0, 3. The do loop makes 0 yield one digit.
Text counterText(int value) {
  char buf[12];
  int n = 0;
  do {
    buf[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value > 0);
  Text t;
  while (n > 0) t += static_cast<char16_t>(buf[--n]);
  return t;
}

bool simulateGeneralModel(const GeneralModelInputs& in, RunEnvironment& env, const RunOutputs& outputs) {
  BusyPointer busy(env.screen);
  MessageSeparators separators(env.regional);
  return runTrapped(env.screen, [&] { simulateNamingOverflows(in, env, outputs); });
}

bool mSimularModelGeneral(const ParametrosModelGeneral& p, RunEnvironment& env) {
  BusyPointer busy(env.screen);
  MessageSeparators separators(env.regional);
  // The texts are converted inside the trap, so a reading failure is also reported and returned as
  // an unsuccessful run.
  return runTrapped(env.screen, [&] { simulateNamingOverflows(readGeneralModelInputs(p, env.regional), env, {}); });
}

}  // namespace simensayo
