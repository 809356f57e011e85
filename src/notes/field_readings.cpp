/*
 * Builds the list of text fields that one run reads as numbers, each with its reading, its
 * rounding and where the value is used. fieldReadings picks a collector by run kind, and the
 * collector appends entries to a single Readings object according to the window's current counts
 * and options. For the general-model and power runs the entries come from the study inputs
 * themselves; the viral load and the scripts spell theirs out here. Entries gather in call order
 * and are sorted into table order at the end.
 */
#include "notes/field_readings.h"

#include <algorithm>
#include <exception>

#include "general_model/general_model_binding.h"
#include "general_model/inputs.h"
#include "general_model/study_inputs.h"
#include "numerics/leading_number.h"
#include "numerics/rounding.h"

namespace simensayo {
namespace {

// A count as the run takes it; 0 when it cannot be read.
int countOf(const WindowState& w, TextView name) {
  // Tested before the text is asked for, so a window without the control counts as 0.
  if (!w.has(name)) return 0;
  try {
    // The comma ends a leading number, so "3,9" counts as 3. A number too large throws and becomes
    // 0 here, which keeps the list buildable; the count field is still listed by its caller and
    // judged on its own.
    return round16(leadingNumber(w.text(name)));
  } catch (const std::exception&) {
    return 0;
  }
}

class Readings {
 public:
  explicit Readings(const WindowState& w) : w_(w) {}

  void add(TextView control, NumberReading reading, Rounding rounding = Rounding::None, TextView use = {},
           bool valueUsed = true) {
    // Names the window lacks and controls that are not text boxes are dropped silently, so the
    // collectors can name fields without checking that the window has them.
    const ControlSpec* c = w_.find(control);
    if (!c || c->kind != ControlKind::Text) return;
    out_.push_back({Text(control), reading, rounding, Text(use), valueUsed});
  }
  void add(const FieldOfRun& f) { add(f.read.control, f.read.reading, f.read.rounding, f.read.use, f.valueUsed); }
  void tolerant(TextView control, TextView use = {}) { add(control, NumberReading::Tolerant, Rounding::None, use); }
  void count(TextView control, Rounding rounding = Rounding::Whole16) {
    add(control, NumberReading::LeadingNumber, rounding);
  }
  void regional(TextView control, TextView use = {}) { add(control, NumberReading::Regional, Rounding::None, use); }

  // Callable only on an rvalue because it moves the entries out and leaves the object spent.
  std::vector<FieldReading> inTableOrder() && {
    auto position = [&](const FieldReading& r) {
      const auto& cs = w_.table().controls;
      return std::find_if(cs.begin(), cs.end(), [&](const ControlSpec& c) { return TextView(c.name) == r.control; }) -
             cs.begin();
    };
    // Stability matters: a field read two ways has two entries at the same position, and they must
    // keep the order they were added in, group 1 before group 2.
    std::stable_sort(out_.begin(), out_.end(),
                     [&](const FieldReading& a, const FieldReading& b) { return position(a) < position(b); });
    return std::move(out_);
  }

 private:
  const WindowState& w_;
  std::vector<FieldReading> out_;
};

// The fields the general-model run of the window reads, as its inputs
// record them (general_model/inputs.h): whatever the run reads is judged.
// power: a power study's, which fits the replicates; sizes: the curve's,
// whose sizes stand for txtNumCasos.
void generalModel(const WindowState& w, Readings& r, bool power, bool sizes = false) {
  const StudyInputs study = readStudyInputs(w, RegionalSettings::withDecimal(u','));
  // The curve passes both flags, so sizes has to be tested before power or its run would be taken
  // for a plain fit.
  const InputsUse use = sizes ? InputsUse::Curve : power ? InputsUse::Fit : InputsUse::Lines;
  // A power study asks the whole study for its fields, even when a marginal part is present;
  // otherwise the marginal part, if there is one, replaces the design.
  const std::vector<FieldOfRun> fields = power            ? study.fieldsRead(use)
                                         : study.marginal ? study.marginal->fieldsRead(use)
                                                          : study.design.fieldsRead(use);
  for (const FieldOfRun& f : fields) r.add(f);
}

void viralLoad(const WindowState& w, Readings& r) {
  r.count(u"txtNumCasos");
  r.count(u"txtNumReplicas");
  // The only count here rounded to 32 bits; the others go through the 16-bit rounding and fail
  // beyond its range.
  r.count(u"txtNumVariables", Rounding::Whole32);
  r.tolerant(u"txtFijaIntercept");
  r.tolerant(u"txtFijaTratamiento");
  r.tolerant(u"txtFijaVisita");
  for (const char16_t* cov : {u"txtCov(2)", u"txtCov(3)", u"txtCov(5)"}) r.tolerant(cov);
  const bool covariances = w.state(u"optTipusMatriu(1)") == 1;
  for (int v = 1; v <= 3; ++v) {
    const Text sd = elementName(u"txtSdv", v);
    r.regional(elementName(u"txtMedia", v));
    // In the covariance kind the matrix reads the sd tolerantly, the effect's
    // scale regionally.
    if (covariances) {
      r.tolerant(sd, u"en la matriz de dispersión");
      r.regional(sd, u"en la escala del efecto");
    } else {
      r.regional(sd);
    }
  }
  // The error: regional reading in the first group, tolerant in the second.
  for (const char16_t* error : {u"txtMedia(0)", u"txtSdv(0)"}) {
    r.regional(error, u"en el grupo 1");
    r.tolerant(error, u"en el grupo 2");
  }
}

void scripts(const WindowState& w, Readings& r) {
  // Clamped so that a negative count lists no effect sizes and a huge one stops at kTreatmentRows.
  // A count of 2 lists txtEffectSize(0) and txtEffectSize(1).
  const int groups = std::clamp(countOf(w, u"txtNumGrupos"), 0, kTreatmentRows);
  r.tolerant(u"txtEfectoMedioVisita(1)");
  r.tolerant(u"txtVisita(1)");
  r.count(u"txtNumGrupos");
  for (int g = 0; g < groups; ++g) r.tolerant(elementName(u"txtEffectSize", g));
  // The condition file writes the regional reading plus one; the visit row is
  // the count.
  r.add(u"txtNumVisitas", NumberReading::Regional, Rounding::None, u"en el fichero de condición");
  r.add(u"txtNumVisitas", NumberReading::LeadingNumber, Rounding::Whole16, u"como fila de visita");
}

}  // namespace

std::vector<FieldReading> fieldReadings(const WindowState& window, RunKind run) {
  Readings r(window);
  switch (run) {
    case RunKind::GeneralModel:
      generalModel(window, r, false);
      break;
    case RunKind::Power:
      generalModel(window, r, true);
      break;
    case RunKind::ViralLoad:
      viralLoad(window, r);
      break;
    case RunKind::Scripts:
      scripts(window, r);
      break;
    case RunKind::PowerSummary: {
      const StudyInputs study = readStudyInputs(window, RegionalSettings::withDecimal(u','));
      // The whole study is read, but only the fields of its level are listed.
      for (const FieldRead& f : study.level.fields()) r.add(FieldOfRun{f});
      break;
    }
    case RunKind::SampleSize:
      generalModel(window, r, true, true);
      break;
    // Same call as the general model: the two differ only in whether the window's inputs carry a
    // marginal part.
    case RunKind::MarginalModel:
      generalModel(window, r, false);
      break;
  }
  return std::move(r).inTableOrder();
}

}  // namespace simensayo
