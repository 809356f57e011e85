#include "notes/field_readings.h"

#include <algorithm>
#include <exception>

#include "numerics/leading_number.h"
#include "numerics/rounding.h"

namespace simensayo {
namespace {

constexpr int kTreatmentRows = 5;
constexpr int kVisitRows = 10;

bool ticked(const WindowState& w, TextView name) { return w.has(name) && w.state(name) == 1; }

// A count as the run takes it; 0 when it cannot be read.
int countOf(const WindowState& w, TextView name) {
  if (!w.has(name)) return 0;
  try {
    return round16(leadingNumber(w.text(name)));
  } catch (const std::exception&) {
    return 0;
  }
}

class Readings {
 public:
  explicit Readings(const WindowState& w) : w_(w) {}

  void add(TextView control, NumberReading reading, Rounding rounding = Rounding::None, TextView use = {}) {
    const ControlSpec* c = w_.find(control);
    if (!c || c->kind != ControlKind::Text) return;
    out_.push_back({Text(control), reading, rounding, Text(use)});
  }
  void tolerant(TextView control, TextView use = {}) { add(control, NumberReading::Tolerant, Rounding::None, use); }
  void count(TextView control, Rounding rounding = Rounding::Whole16) {
    add(control, NumberReading::LeadingNumber, rounding);
  }
  void regional(TextView control, TextView use = {}) { add(control, NumberReading::Regional, Rounding::None, use); }

  std::vector<FieldReading> inTableOrder() && {
    auto position = [&](const FieldReading& r) {
      const auto& cs = w_.table().controls;
      return std::find_if(cs.begin(), cs.end(), [&](const ControlSpec& c) { return TextView(c.name) == r.control; }) -
             cs.begin();
    };
    std::stable_sort(out_.begin(), out_.end(),
                     [&](const FieldReading& a, const FieldReading& b) { return position(a) < position(b); });
    return std::move(out_);
  }

 private:
  const WindowState& w_;
  std::vector<FieldReading> out_;
};

// power: a power study's, which fits the replicates; sizes: the curve's,
// whose sizes stand for txtNumCasos.
void generalModel(const WindowState& w, Readings& r, bool power, bool sizes = false) {
  const bool mixed = ticked(w, u"chkModelMixte");
  const bool patients = ticked(w, u"chkVariacionPaciente");
  const bool formula1 = mixed && patients, formula2 = mixed && !patients, formula3 = !mixed;
  const int groups = std::clamp(countOf(w, u"txtNumGrupos"), 0, kTreatmentRows);
  const int visits = std::clamp(countOf(w, u"txtNumVisitas"), 0, kVisitRows);

  r.count(u"txtNumReplicas");
  if (!sizes) r.count(u"txtNumCasos", Rounding::Whole32);
  if (!ticked(w, u"chkNumPac"))
    for (int g = 0; g < groups; ++g) r.count(elementName(u"txtNumPacGrupo", g));
  r.count(u"txtNumGrupos");
  r.count(u"txtNumVisitas");
  r.tolerant(u"txtAbanonosGenerales");
  // The rates of a group and of a visit, where typed: empty takes the
  // general one. The effect of the value, where a mechanism uses it.
  auto typed = [&](TextView name) {
    if (!w.has(name)) return false;
    const Text& t = w.text(name);
    return std::any_of(t.begin(), t.end(), [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\n'; });
  };
  for (int g = 1; g <= groups; ++g)
    if (const Text rate = elementName(u"txtAbandonoGrupo", g); typed(rate)) r.tolerant(rate);
  for (int k = 1; k < visits; ++k)
    if (const Text rate = elementName(u"txtAbandonoVisita", k); typed(rate)) r.tolerant(rate);
  if (ticked(w, u"optMecanismo(2)") || ticked(w, u"optMecanismo(3)")) r.tolerant(u"txtEfectoAbandono");
  r.tolerant(u"Mu");
  // The random effects enter formula 1 only.
  if (formula1) {
    r.tolerant(u"txtCov(2)");
    if (w.state(u"optTipusMatriu(1)") == 1) {
      r.tolerant(u"txtSdv(0)");
      r.tolerant(TextView(w.table().name) == u"Form3" ? u"txtSdv(1)" : u"txtSdv(2)");
    }
  }
  // The visit slope, shown in txtFijaVisita whatever the formula.
  r.tolerant(u"txtEfectoMedioVisita(1)");
  r.tolerant(u"txtVisita(1)");
  if (formula2 || formula3) {
    if (ticked(w, u"chkCV")) r.tolerant(u"txtCV");
    else r.tolerant(u"txtSdvModel");
  }
  if (formula1 || formula3) {
    r.tolerant(u"txtMediaError");
    r.tolerant(u"txtSdvError");
  }
  // The treatment: a slope per unit of the time of V1, or under formula 3 a
  // shift, the effect size itself by regional reading.
  for (int g = 0; g < groups; ++g) {
    const Text effect = elementName(u"txtEffectSize", g);
    if (formula3) r.regional(effect);
    else r.tolerant(effect);
  }
  // The times of the visits: the slopes' and, in a power study, the fit's.
  for (int v = 0; v < visits; ++v) {
    if (v != 1 && (formula1 || formula2 || power)) r.tolerant(elementName(u"txtVisita", v));
    if (formula3) r.tolerant(elementName(u"txtCorrelacion", v));
  }
  if (power) r.tolerant(u"txtNivel");
  if (sizes) r.tolerant(u"txtPotenciaObjetivo");
}

void viralLoad(const WindowState& w, Readings& r) {
  r.count(u"txtNumCasos");
  r.count(u"txtNumReplicas");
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
    case RunKind::PowerSummary:
      r.tolerant(u"txtNivel");
      break;
    case RunKind::SampleSize:
      generalModel(window, r, true, true);
      break;
  }
  return std::move(r).inTableOrder();
}

}  // namespace simensayo
