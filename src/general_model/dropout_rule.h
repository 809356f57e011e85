#pragma once
// Whether a line is a dropout: one rule for both ways a run makes its lines
// (one by one from any source, and in blocks on helper threads), so that
// both decide alike. Every line takes its dropout draw as mAbandona does (a
// reseed, then one draw unless the line's percentage rounds to 0), whatever
// the rule then makes of it, so that the values of every mode of one seed
// are the same.
//
// A line's decision sees the line (group, visit, its value, made before
// the decision) and what the patient carries from visit to visit: the rate
// of its group and visit, and, with a mechanism that depends on the
// outcome, the standardized value of the previous visit (the last one
// observed) or of its own visit (not observed when the patient leaves).

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "common/design_limits.h"
#include "common/reading.h"
#include "common/window_state.h"
#include "numerics/dropout_decision.h"

namespace simensayo {

// optMecanismo(1..3).
enum class DropoutMechanism : int8_t {
  CompletelyAtRandom = 1,  // MCAR: the draw alone
  LastObserved = 2,        // MAR: the value of the visit before, which was observed
  CurrentValue = 3,        // MNAR: the value of the visit itself
};

// The mechanisms as the windows offer them: the option button of each, in
// the order of optMecanismo(1..3), its caption, what the help calls it and
// what the window's tip says of it. The first is the default; the others
// depend on a value (chkAbandonoDefinitivo and txtEfectoAbandono).
struct DropoutMechanismName {
  DropoutMechanism mechanism;
  const char16_t* option;    // "optMecanismo(2)"
  const char16_t* caption;   // the button's caption
  const char* abbreviation;  // "MAR"
  const char16_t* tip;       // the button's tool tip
  const char* dependsOn;     // what the manual says of it: "depende del valor de la visita anterior"
};
inline constexpr DropoutMechanismName kDropoutMechanisms[] = {
    {DropoutMechanism::CompletelyAtRandom, u"optMecanismo(1)", u"Completamente al azar (MCAR)", "MCAR",
     u"Abandonar no depende de los valores del paciente", "no depende del valor"},
    {DropoutMechanism::LastObserved, u"optMecanismo(2)", u"Según el último valor observado (MAR)", "MAR",
     u"La probabilidad de abandonar depende del valor observado en la visita anterior",
     "depende del valor de la visita anterior"},
    {DropoutMechanism::CurrentValue, u"optMecanismo(3)", u"Según el valor actual no observado (MNAR)", "MNAR",
     u"La probabilidad de abandonar depende del valor de la propia visita, que el abandono oculta",
     "depende del de la propia visita"},
};

// Their option buttons in a window's table, the first selected.
constexpr std::array<ControlSpec, std::size(kDropoutMechanisms)> dropoutMechanismOptions() {
  std::array<ControlSpec, std::size(kDropoutMechanisms)> options{};
  for (size_t i = 0; i < options.size(); ++i)
    options[i] = {kDropoutMechanisms[i].option, ControlKind::Option, nullptr, i == 0 ? 1 : 0};
  return options;
}

// What the mechanism is made of; read before the data file is opened.
struct DropoutOutcome {
  DropoutMechanism mechanism = DropoutMechanism::CompletelyAtRandom;
  double beta = 0;  // txtEfectoAbandono: the change in the log-odds of leaving per sd of the value
};

// The model's mean and sd of the value of one group at one visit, by which
// a value is standardized; an sd of 0 (or none) gives every value z = 0.
struct ValueScale {
  double mean = 0;
  double inverseSd = 0;
  double z(double value) const { return inverseSd == 0.0 ? 0.0 : (value - mean) * inverseSd; }
};

class DropoutRule {
 public:
  static constexpr int kGroups = kTreatmentRows, kVisits = kVisitRows;

  struct Design {
    // The percentage of each line, rounded half to even as mAbandona rounds
    // it: group g, visit v at [g - 1][v - 1]. Each fails at the first line
    // that uses it.
    Reading<double> rates[kGroups][kVisits];
    // A patient who leaves does not come back, and the first visit is
    // always observed.
    bool monotone = false;
    // Fails where the run checks it (checkOutcome), before its data file.
    Reading<DropoutOutcome> outcome;
    // Used only when the outcome depends on the value: group g, visit v at
    // [g - 1][v - 1].
    ValueScale scales[kGroups][kVisits];
  };

  DropoutRule() : DropoutRule(Design{}) {}
  explicit DropoutRule(const Design& d);

  // What one line tells the rule.
  struct Line {
    int group;  // 1 .. 5
    int visit;  // 1 .. 10
    float value;
  };
  // What a patient carries from one visit to the next.
  struct Course {
    bool gone = false;  // left for good (monotone)
    double lastZ = 0;   // the standardized value of the visit before
  };

  bool monotone() const { return monotone_; }
  // The reading of the percentage of group g at visit v, and of the
  // mechanism (for the fields they read).
  const Reading<double>& rate(int group, int visit) const { return design(group, visit); }
  const Reading<DropoutOutcome>& outcome() const { return outcome_; }
  // Raises the failure of the mechanism or of its effect, before any line.
  void checkOutcome() const { (void)outcome_.get(); }
  // Raises the failure of the percentage of the lines of group g at visit v.
  void checkRate(int group, int visit) const { (void)design(group, visit).get(); }
  // Whether the mechanism and every line's percentage were read (else the
  // first line that uses a failing one fails on it).
  bool read() const { return read_; }
  // Whether the lines of group g at visit v take a draw after their reseed.
  // REQUIRES read().
  bool takesDraw(int group, int visit) const { return cell(group, visit).rounded != 0.0; }
  // The chance that the draw alone makes a line of group g at visit v a
  // dropout (its percentage over 100, within 0 and 1); NaN where the line's
  // value enters the decision. REQUIRES read().
  double chance(int group, int visit) const {
    if (dependent_) return std::nan("");
    return std::min(std::max(cell(group, visit).rounded, 0.0), 100.0) / 100.0;
  }

  // The line's reseed and draw, as the line takes them from `random` (0 for
  // no draw). Fails with the percentage's reading before the reseed.
  template <class Source>
  double draw(Source& random, int group, int visit) const {
    const double rounded = design(group, visit).get();
    random.reseedFromClock();
    return rounded != 0.0 ? random.draw() : 0.0;
  }

  // The line's decision from its draw u (see draw()). course starts anew
  // with each patient (a default Course) and goes through its visits in order.
  bool dropped(Course& course, const Line& line, double u) const {
    (void)design(line.group, line.visit).get();
    checkOutcome();
    return decide(course, line, u);
  }

  // The same decisions, everything read: for a loop over many lines.
  // REQUIRES read(). Borrows the rule.
  class Decider {
   public:
    bool takesDraw(int group, int visit) const { return rule_.takesDraw(group, visit); }
    bool dropped(Course& course, const Line& line, double u) const { return rule_.decide(course, line, u); }

   private:
    friend class DropoutRule;
    explicit Decider(const DropoutRule& rule) : rule_(rule) {}
    const DropoutRule& rule_;
  };
  Decider decider() const { return Decider(*this); }

 private:
  struct Cell {
    double rounded = 0;  // the percentage, rounded
    double logit = 0;    // of the percentage as a probability; +-inf at 100 and above, 0 and below
    ValueScale scale;
  };

  const Reading<double>& design(int group, int visit) const { return rates_[group - 1][visit - 1]; }
  const Cell& cell(int group, int visit) const { return cells_[group - 1][visit - 1]; }

  bool decide(Course& course, const Line& line, double u) const {
    const Cell& c = cell(line.group, line.visit);
    bool drawn;
    if (!dependent_) {
      drawn = c.rounded != 0.0 && dropoutOfDraw(u, c.rounded);
    } else {
      const double own = c.scale.z(line.value);
      const double z = lastObserved_ ? course.lastZ : own;
      course.lastZ = own;
      drawn = c.rounded != 0.0 && u < 1.0 / (1.0 + std::exp(-(c.logit + beta_ * z)));
    }
    if (!monotone_) return drawn;
    course.gone = line.visit > 1 && (course.gone || drawn);
    return course.gone;
  }

  Reading<double> rates_[kGroups][kVisits];
  Reading<DropoutOutcome> outcome_;
  Cell cells_[kGroups][kVisits];
  bool monotone_ = false;
  bool read_ = false;
  // The outcome, where it was read: whether a line's value enters its
  // decision (a mechanism by the value with an effect other than 0).
  bool dependent_ = false;
  bool lastObserved_ = false;
  double beta_ = 0;
};

}  // namespace simensayo
