#pragma once
// Whether a line is a dropout: one rule for both ways a run makes its lines
// (one by one from any source, and in blocks on helper threads), so that
// both decide alike. Every line takes its dropout draw as mAbandona does (a
// reseed, then one draw unless the percentage rounds to 0), whatever the
// rule then makes of it, so that the values of every mode of one seed are
// the same.
//
// A line's decision sees the line (group, visit, its value, made before
// the decision) and what the patient carries from visit to visit, so that
// a rate per group or visit, or a dropout that depends on the values, is a
// change of this rule alone.

#include "common/reading.h"
#include "numerics/dropout_decision.h"

namespace simensayo {

class DropoutRule {
 public:
  DropoutRule() = default;
  // percentage: txtAbanonosGenerales as mAbandona rounds it (half to even);
  // its failure strikes the first line. monotone: a patient who leaves does
  // not come back, and the first visit is always observed.
  DropoutRule(Reading<double> percentage, bool monotone)
      : percentage_(std::move(percentage)), monotone_(monotone) {}

  // What one line tells the rule.
  struct Line {
    int group;
    int visit;  // from 1
    float value;
  };
  // What a patient carries from one visit to the next.
  struct Course {
    bool gone = false;  // left for good (monotone)
  };

  // Whether the percentage was read (else the first line fails on it).
  bool read() const { return percentage_.ok(); }
  // Whether every line takes a draw after its reseed.
  bool takesDraw() const { return percentage_.get() != 0.0; }

  // The line's reseed and draw, as the line takes them from `random` (0 for
  // no draw). Fails with the percentage's reading before the reseed.
  template <class Source>
  double draw(Source& random) const {
    const double rounded = percentage_.get();
    random.reseedFromClock();
    return rounded != 0.0 ? random.draw() : 0.0;
  }

  // The line's decision from its draw u (see draw()). course starts anew
  // with each patient (a default Course) and goes through its visits in order.
  bool dropped(Course& course, const Line& line, double u) const { return decider().dropped(course, line, u); }

  // The same decisions, the percentage read: for a loop over many lines.
  // REQUIRES read().
  class Decider {
   public:
    bool dropped(Course& course, const Line& line, double u) const {
      const bool drawn = rounded_ != 0.0 && dropoutOfDraw(u, rounded_);
      if (!monotone_) return drawn;
      course.gone = line.visit > 1 && (course.gone || drawn);
      return course.gone;
    }

   private:
    friend class DropoutRule;
    Decider(double rounded, bool monotone) : rounded_(rounded), monotone_(monotone) {}
    double rounded_;
    bool monotone_;
  };
  Decider decider() const { return Decider(percentage_.get(), monotone_); }

 private:
  Reading<double> percentage_;
  bool monotone_ = false;
};

}  // namespace simensayo
