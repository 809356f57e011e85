/*
 * Draws a power curve from a window's texts, writes it as CSV and words the answer. The work goes
 * in stages: the texts are read and checked into a CurveSetup, the output files are taken, the
 * curve is drawn, its rows are written, and the message is built. A failure while drawing is held
 * back until the rows of the finished sizes are in the file, and only then is it sorted into an
 * interruption or an error. The message is assembled from the curve in memory, not from the file.
 */
#include "power/sample_size_study.h"

#include <optional>
#include <string_view>

#include "common/interruption.h"
#include "common/output_file.h"
#include "common/run_failure.h"
#include "common/run_files.h"
#include "design/design_file.h"
#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "numerics/message_numbers.h"
#include "power/curve_report.h"
#include "power/power_run.h"
#include "power/replicate_precision.h"
#include "power/sample_sizes.h"
#include "power/study_analysis.h"
#include "stream/missing_values.h"

namespace simensayo {
namespace {

std::string interruptedCurveNote(const PowerCurve& curve) {
  return "Curva interrumpida: " + std::to_string(curve.replicatesFitted) +
         " réplicas ajustadas; el fichero de la curva "
         "conserva las filas de " +
         std::to_string(curve.points.size()) + (curve.points.size() == 1 ? " tamaño terminado" : " tamaños terminados");
}

}  // namespace

// The pointer leads into this result's own curve, so it holds only while the result lives and its
// curve is not changed.
const PowerSummary* SampleSizeResult::answerSummary() const {
  if (curve.answer.kind == CurveAnswerKind::NotReached) return nullptr;
  const CurvePoint* p = curve.at(curve.answer.size);
  return p ? &p->summary : nullptr;
}

bool runSampleSizeStudy(WindowState& window, RunEnvironment& env, uint64_t seed, const SampleSizeOptions& options,
                        SampleSizeResult& result) {
  forceIndependentPatients(window);
  BusyPointer busy(env.screen);
  MessageSeparators separators(env.regional);

  // Everything the texts decide, before any file is touched.
  std::optional<CurveSetup> read;
  Text curvePath;  // txtCurva
  if (!runTrapped(env.screen, [&] {
        CurveSetup setup;
        StudyInputs study = readStudyInputs(window, env.regional);
        setup.level = study.level.get();
        setup.target = study.target.get();
        setup.sizes = study.sizes.get();
        // Chosen while study is still whole: the next statements move its design and its marginal
        // part into setup, and neither may be read from study afterwards.
        const AnalysisChoice analysis = analysisChoice(study);
        setup.in = std::move(study.design);
        if (study.marginal) {
          setup.marginal = std::move(study.marginal);
          setup.primaryVisit = study.primaryVisit.get();
        }
        curvePath = study.curveFile;
        setup.model = analysis.model;
        setup.rule = analysis.rule;
        setup.structure = analysis.structure;
        setup.robust = analysis.robust;
        checkRobustChoice(analysis);
        setup.seed = seed;
        setup.threads = options.threads;
        setup.growth.equal = study.equalGroups;
        if (const std::optional<MarginalInputs>& visits = setup.marginal) {
          const int groups = visits->groups.get();
          // The typed sizes are read only for unequal groups, so with equal ones a bad text in an
          // unused size does not stop the curve here.
          if (!setup.growth.equal)
            for (int g = 0; g < groups; ++g)
              setup.growth.typed.push_back(visits->patients[static_cast<size_t>(g)].get());
          setup.replicates = visits->replicates.ok() ? visits->replicates.get() : 0;
          checkCurveDesign(setup);
        } else {
          const int groups = setup.in.groups.get();
          if (!setup.growth.equal)
            for (int g = 1; g <= std::min(groups, 5); ++g) setup.growth.typed.push_back(setup.in.patients[g - 1].get());
          // A count that cannot be read goes on as 0 instead of failing at this point.
          setup.replicates = setup.in.replicateCount.ok() ? setup.in.replicateCount.get() : 0;
          checkCurveDesign(setup);
          setup.in.checkEveryReplicateFits(analysisModel(setup.model).means.lineInTime, false);
        }
        // Filled last, so read holds a value only once each check above has passed; the
        // dereference after the trap relies on it.
        read.emplace(std::move(setup));
      }))
    return false;
  const CurveSetup& setup = *read;
  result.level = setup.level;
  result.target = setup.target;

  PowerCurve& curve = result.curve;
  // Carries a failure of the drawing past the writing of the file. Left to escape, it would end
  // the trapped block before the finished sizes were written.
  std::exception_ptr failure;
  const bool written = runTrapped(env.screen, [&] {
    RunFiles files(env.files);
    TextFile file(files.take(curvePath, u"txtCurva"));
    // The design is taken together with the curve's file and before the commit, so both are
    // settled before the long computation begins.
    if (options.designBeside)
      files.takeWhole(designPathBeside(curvePath), u"txtCurva", u"el diseño junto a txtCurva", options.designBeside());
    files.commit();
    try {
      drawPowerCurve(setup, env.progress, curve);
    } catch (...) {
      failure = std::current_exception();
    }
    // The rows of every size finished, whatever stopped the others.
    // Each size's rows are one record: a disk that fills up leaves whole
    // sizes (every comparison of each), after the header.
    const std::string text = curveCsv(curve);
    std::string_view rest = text;
    std::string_view size;  // the size of the record being written (its rows' first field)
    // Rows are grouped by their first field. With first fields 10, 10, 20 after the header, a
    // record ends before the first 10 and before the 20, but not between the two 10s.
    while (!rest.empty()) {
      const size_t end = rest.find('\n');
      const std::string_view line = rest.substr(0, end == std::string_view::npos ? rest.size() : end + 1);
      const std::string_view first = line.substr(0, line.find(','));
      // The first line of the text has no record before it to end.
      if (first != size && (line.data() != text.data())) file.markRecordEnd();
      size = first;
      file.writeBytes(line.data(), line.size());
      rest.remove_prefix(line.size());
    }
    // Closed inside the trap, so a failure on closing counts as a curve not written.
    file.close();
  });
  if (!written) return false;
  result.drawn = true;
  // The stored exception is thrown again just to learn its type. It counts as an interruption when
  // it is a RunError of that kind and an outside cause is on record; any other leaves the flag
  // false.
  if (failure) {
    try {
      std::rethrow_exception(failure);
    } catch (const RunError& e) {
      result.interrupted = e.kind() == ErrorKind::Interrupted && interruptionCause() != 0;
    } catch (...) {
    }
    // Thrown once more inside runTrapped so that the screen reports it; the "&& false" makes the
    // return value false whatever the trap gives. The file and result.drawn stay as they are.
    if (!result.interrupted) return runTrapped(env.screen, [&] { std::rethrow_exception(failure); }) && false;
  }
  // A curve in which no fit counted fails, saying why, as a study does; the
  // curve's file keeps its rows.
  if (!result.interrupted && !anythingFitted(curve)) {
    // fail raises the error inside the trap, so this case is reported the same way as the others.
    runTrapped(env.screen, [&] {
      fail(ErrorKind::InvalidArgument,
           u"no se ha podido ajustar ninguna de las " + fromUtf8(std::to_string(curve.replicatesFitted)) +
               u" réplicas de la curva" +
               (curve.firstFailure.empty() ? Text() : u" (" + fromUtf8(curve.firstFailure) + u")"));
    });
    return false;
  }
  std::string text = curveTable(curve, env.regional.decimal);
  const std::string answer = curveAnswerLine(curve, setup.target, env.regional.decimal);
  if (!answer.empty()) text += answer + "\n";
  if (const std::string warning = curvePrecisionWarning(curve, env.regional.decimal); !warning.empty())
    text += warning + "\n";
  // The missing values are those of the answer's size alone, so a curve without an answer has no
  // such section.
  if (const CurvePoint* at = curve.answer.kind == CurveAnswerKind::NotReached ? nullptr : curve.at(curve.answer.size))
    if (const std::string shares =
            formatMissingValues(at->missing, setup.marginal || setup.in.dropout.monotone(), env.regional.decimal);
        !shares.empty())
      text += "\nCon " + curvePatientsText(*at) + ":\n" + shares;
  if (result.interrupted) text = interruptedCurveNote(curve) + "\n" + text;
  if (!text.empty() && text.back() == '\n') text.pop_back();
  result.message = text;
  if (options.showMessage) env.screen.showMessage(fromUtf8(text));
  // An interrupted curve has shown its message by now but still returns false.
  return !result.interrupted;
}

}  // namespace simensayo
