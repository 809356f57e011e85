/*
 * Fits a trial by visits into the general power study. MarginalStudyDesign answers the study's
 * questions (checks, true differences, memory per replicate, the run itself) from MarginalInputs,
 * and simulateMarginalPower hands it to simulatePower. The primary visit is counted from 0 at the
 * baseline while the fits count from 1, and comparedVisit makes that conversion for both the
 * options and the design.
 */
#include "power/marginal_power.h"

#include <cmath>
#include <string>

#include "common/run_error.h"
#include "marginal_model/run.h"
#include "power/study_analysis.h"
#include "stream/line_observer.h"

namespace simensayo {
namespace {

Text number(int n) { return fromUtf8(std::to_string(n)); }

// The trial by visits as a study sees it: its patients are always their own.
class MarginalStudyDesign final : public StudyDesign {
 public:
  MarginalStudyDesign(const MarginalInputs& in, int primaryVisit) : in_(in), primaryVisit_(primaryVisit) {}

  void check(const AnalysisChoice& analysis, const ReplicateStreams* range) const override {
    in_.check();
    checkPrimaryVisit(in_, analysis.model, primaryVisit_);
    checkReplicatesInRange(in_.replicates.get(), range);
    checkRobustChoice(analysis);
    in_.checkEveryReplicateFits(true);
  }
  long replicatesOfTheRun(const ReplicateStreams* range) const override {
    // An unreadable count gives 0 here instead of failing; check reads the same field and reports
    // it.
    return in_.replicates.ok() ? replicatesInRange(in_.replicates.get(), range) : 0;
  }
  int groups() const override { return in_.groups.get(); }
  double timeOrNaN(int visit) const override {
    // Visits count from 1 and the array from 0, so visit must be at least 1. A visit past the
    // trial's count, or with an unreadable time, gives NaN.
    const Reading<double>& t = in_.times[static_cast<size_t>(visit - 1)];
    return in_.visits.ok() && visit <= in_.visits.get() && t.ok() ? t.get() : std::nan("");
  }
  // The value is dropped: the field is read so that an unreadable time fails here.
  void checkTime(int visit) const override { (void)in_.times[static_cast<size_t>(visit - 1)].get(); }
  std::vector<double> truth(AnalysisModel model) const override {
    return trueDifferences(in_, model, in_.groups.get(), primaryVisit_);
  }
  // The visit the MMRMs compare, for the results file.
  int primaryVisit(AnalysisModel model) const override { return comparedVisit(model, primaryVisit_); }
  size_t replicateBytes() const override {
    int64_t patients = 0;
    for (int g = 0; g < in_.groups.get(); ++g) patients += in_.patients[static_cast<size_t>(g)].get();
    return replicateBytesOf(in_.linesPerReplicate(), patients);
  }
  int64_t linesPerReplicate() const override { return in_.linesPerReplicate(); }
  ReplicateStreams* streams(const RunEnvironment& env) const override { return env.replicates; }
  bool run(RunEnvironment& env, const RunOutputs& outputs) const override {
    return simulateMarginalModel(in_, env, outputs);
  }

 private:
  // Kept by reference, so the inputs must outlive the design.
  const MarginalInputs& in_;
  const int primaryVisit_;
};

}  // namespace

// At the baseline itself the change from the baseline is zero for everyone, so models whose means
// are given the baseline have nothing to compare there.
void checkPrimaryVisit(const MarginalInputs& in, AnalysisModel model, int primaryVisit) {
  // The MMRMs compare any visit, the adjusted one any after the baseline.
  if (primaryVisit > 0 || !analysisModel(model).means.givenBaseline) return;
  (void)in;
  failInField(u"txtVisitaPrincipal", ErrorKind::InvalidArgument,
              u"txtVisitaPrincipal: el MMRM del cambio ajustado compara el cambio desde el basal (txtVisita(0)) en "
              u"una visita posterior, no en la visita " +
                  number(primaryVisit));
}

int comparedVisit(AnalysisModel model, int primaryVisit) {
  // A slope is estimated over the visits together, so there is no single visit to name; otherwise
  // primary visit 2 becomes the fits' visit 3.
  if (analysisModel(model).estimand->kind == EstimandKind::SlopeDifference) return 0;
  return primaryVisit + 1;
}

bool simulateMarginalPower(const MarginalInputs& in, int primaryVisit, const PowerRunOptions& options,
                           RunEnvironment& env, PowerRunOutcome& outcome) {
  // Works on a copy, so the caller's options keep their own comparedVisit.
  PowerRunOptions atVisit = options;
  atVisit.comparedVisit = comparedVisit(options.analysis.model, primaryVisit);
  return simulatePower(MarginalStudyDesign(in, primaryVisit), atVisit, env, outcome);
}

}  // namespace simensayo
