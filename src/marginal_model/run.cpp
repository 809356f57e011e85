/*
 * Turns a design into data lines. The window is read, then checked, in trapped steps whose failure
 * ends the call with false before the run starts. After that the format picks the layout, and
 * nested loops over replicate, group and patient hand the writer one small record per patient,
 * which MarginalLines expands into a line per visit. The loops draw nothing themselves, but their
 * order settles which draws each patient gets.
 */
#include "marginal_model/run.h"

#include <algorithm>
#include <optional>

#include "common/interruption.h"
#include "common/run_error.h"
#include "common/run_failure.h"
#include "effects/replicate_streams.h"
#include "general_model/formats.h"
#include "marginal_model/lines.h"
#include "numerics/normal_draw.h"
#include "numerics/random_source.h"
#include "numerics/rounding.h"
#include "stream/run_protocol.h"

namespace simensayo {

bool simulateMarginalModel(const MarginalInputs& in, RunEnvironment& env, const RunOutputs& outputs) {
  // Checked before the busy pointer is made, so a refused design returns without it.
  if (!runTrapped(env.screen, [&] { in.check(); })) return false;
  BusyPointer busy(env.screen);
  return runTrapped(env.screen, [&] {
    ReplicateStreams* const streams = env.replicates;
    UniformSource* const uniform = env.random.replayable();
    const MarginalLines maker(in, uniform, streams);
    const int groups = in.groups.get();
    const int32_t replicates = in.replicates.get();
    const int first = streams ? streams->range().first : 1;
    // With streams the run covers a share only: 100 replicates and a range of 51..200 give
    // 51..100. Without them it covers 1..replicates.
    const int last = streams ? std::min<int>(replicates, streams->range().last) : replicates;
    runToFiles(
        env, outputs, in.dataFile, CertainFailures{},
        [&](auto&& use) { GeneralModelFormats::with(in.format, in.formatContext(env.regional), use); },
        [&](const auto& format, TextFile* file) {
          writeRunLines(maker, format, file, env, outputs, uniform != nullptr, in.expectedLines(first, last),
                        [&](auto& writer) {
                          // A 64-bit counter: a bound of 2,147,483,647 ends the loop.
                          for (int64_t r = first; r <= last; ++r) {
                            // p runs on across the groups while i starts again in each: with 50
                            // per group, patient 1 of group 2 has p = 51.
                            int p = 0;
                            // Must stay false without streams, because the maker calls streams_
                            // whenever a record has it set.
                            bool restart = streams != nullptr;
                            for (int g = 1; g <= groups; ++g)
                              for (int i = 1; i <= in.patients[static_cast<size_t>(g - 1)].get(); ++i) {
                                throwIfInterrupted();
                                writer.add(MarginalPatient{static_cast<int>(r), g, i, ++p, restart});
                                restart = false;
                              }
                            writer.endReplicate(static_cast<int>(r));
                          }
                        });
        });
  });
}

bool mSimularModeloMarginal(const WindowState& window, RunEnvironment& env) {
  std::optional<MarginalInputs> in;
  // The optional lets the reading happen inside the trap and still outlive it for the run.
  if (!runTrapped(env.screen, [&] { in.emplace(readMarginalInputs(window, env.regional)); })) return false;
  return simulateMarginalModel(*in, env);
}

}  // namespace simensayo
