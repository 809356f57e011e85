/*
 * Turns the comparisons of a fit into rows, rows into CSV lines, and CSV lines back into rows.
 * Writing keeps no state, while reading goes through PowerResultsReader::next, which learns the
 * column layout from the header on its first call and then parses and checks one data line per
 * call. After the fields themselves, next checks the row's place in its replicate, and
 * endReplicate closes a replicate when another begins or the file ends. The first replicate closed
 * fixes how many comparisons the later ones must have. Writer and reader agree on columns by
 * position alone, so a change to one needs the same change in the other.
 */
#include "analysis/power_results.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "numerics/number_text.h"

namespace simensayo {
namespace {

// Stands for a number that is absent. The reader gives it for an empty field, so later range
// checks must let NaN through.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// RFC 4180: a field with a comma, a quote or a line break goes in quotes,
// its quotes doubled.
void appendText(std::string& out, std::string_view text) {
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out += text;
    return;
  }
  out += '"';
  for (char c : text) {
    // Doubling keeps an inner quote apart from the closing one: a"b goes out as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
}

// The fields of one line; false for a quote that is never closed.
bool splitFields(std::string_view line, std::vector<std::string>& fields) {
  fields.clear();
  std::string field;
  size_t i = 0;
  // Each pass starts with i at the first character of a field. A comma at the end of the line
  // leaves i equal to the size, and one more pass adds the empty last field: "a," gives two
  // fields, "a" and "".
  for (;;) {
    field.clear();
    if (i < line.size() && line[i] == '"') {
      ++i;
      for (;;) {
        if (i >= line.size()) return false;
        if (line[i] == '"') {
          // Inside quotes, two quotes together are one literal quote and reading goes on; a single
          // one closes the field.
          if (i + 1 < line.size() && line[i + 1] == '"') {
            field += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
      // After the closing quote only a comma or the end of the line may follow, so "a"b is
      // refused.
      if (i < line.size() && line[i] != ',') return false;
    } else {
      const size_t comma = line.find(',', i);
      field.assign(line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i));
      i = comma == std::string_view::npos ? line.size() : comma;
    }
    fields.push_back(field);
    if (i >= line.size()) return true;
    ++i;  // the comma
  }
}

// "a, b o c".
template <typename Entry>
std::string wordsOf(std::span<const Entry> entries) {
  std::string out;
  for (size_t i = 0; i < entries.size(); ++i) {
    if (i) out += i + 1 == entries.size() ? " o " : ", ";
    out += entries[i].word;
  }
  return out;
}

// The text for a fit that failed without giving its own reason. rowsOf asks for it only when the
// status is not Converged, so a converged row keeps an empty reason.
const char* defaultReason(FitStatus status) {
  switch (status) {
    case FitStatus::Boundary:
      return "la covarianza de los efectos aleatorios es singular";
    case FitStatus::NotIdentifiable:
      return "los componentes de la varianza no son identificables";
    case FitStatus::NotConverged:
      return "el ajuste no ha dado estimaciones";
    case FitStatus::Converged:
      break;
  }
  return "";
}

// The rows of a fit's comparisons, whatever form the fit takes.
std::vector<PowerResultRow> rowsOf(long replicate, FitStatus status, const std::string& problem,
                                   std::span<const Coefficient> comparisons, double pGlobal, double logLikelihoodReml,
                                   AnalysisChoice analysis, std::span<const double> trueDifferences, int primaryVisit) {
  std::vector<PowerResultRow> rows;
  std::string reason;
  if (status != FitStatus::Converged) reason = problem.empty() ? defaultReason(status) : problem;
  for (size_t i = 0; i < comparisons.size(); ++i) {
    const Coefficient& c = comparisons[i];
    // Comparison i sets group i + 2 against group 1, so the first entry becomes group 2. A list of
    // true differences shorter than the comparisons leaves the rest NaN.
    rows.push_back({replicate, static_cast<int>(i) + 2, c.estimate, c.standardError, c.df, c.t, c.p, pGlobal, status,
                    logLikelihoodReml, i < trueDifferences.size() ? trueDifferences[i] : kNaN, reason, analysis,
                    primaryVisit});
  }
  return rows;
}

}  // namespace

std::vector<PowerResultRow> powerResultRows(long replicate, const AnalysisFit& fit, AnalysisChoice analysis,
                                            std::span<const double> trueDifferences, int primaryVisit) {
  return rowsOf(replicate, fit.status, fit.reason, fit.comparisons, fit.global.p, fit.logLikelihoodReml, analysis,
                trueDifferences, primaryVisit);
}

std::string powerResultsHeaderLine() { return std::string(kPowerResultsHeader) + "\r\n"; }

// Writes the 17 fields in the order of kPowerResultsHeader. PowerResultsReader::next picks them by
// index, so a column moved here must move in the header and there too.
std::string powerResultLine(const PowerResultRow& row) {
  std::string out = std::to_string(row.replicate) + "," + std::to_string(row.group) + ",";
  for (double v : {row.estimate, row.standardError, row.df, row.t, row.p, row.pGlobal}) {
    appendCsvNumber(out, v);
    out += ',';
  }
  out += statusWord(row.status);
  out += ',';
  appendCsvNumber(out, row.logLikelihoodReml);
  out += ',';
  appendCsvNumber(out, row.trueDifference);
  out += ',';
  appendText(out, row.reason);
  out += ',';
  out += analysisModel(row.analysis.model).word;
  out += ',';
  out += dfRule(row.analysis.rule).word;
  out += ',';
  // The field stays empty for a model that takes no structure; the reader refuses a word there.
  if (analysisModel(row.analysis.model).takesStructure) out += covarianceStructure(row.analysis.structure).word;
  // The literal brings the commas on both sides, closing covarianza and opening visita_principal.
  out += row.analysis.robust ? ",si," : ",no,";
  // Visit 0 means none and is written as an empty field, which reads back as 0. A written 0 would
  // be refused, since visits start at 1.
  if (row.primaryVisit > 0) out += std::to_string(row.primaryVisit);
  out += "\r\n";
  return out;
}

PowerResultsReader::PowerResultsReader(std::istream& in, std::string name) : in_(in), name_(std::move(name)) {}

void PowerResultsReader::fail(const std::string& what) const {
  throw ResultsFileError(name_ + ", línea " + std::to_string(line_) + ": " + what);
}

bool PowerResultsReader::nextLine() {
  if (!std::getline(in_, text_)) {
    // getline fails both at the end of the file and on a read error. Only bad() tells them apart,
    // and without this check a broken read would pass for a complete file.
    if (in_.bad()) throw ResultsFileError("no se ha podido leer el fichero de resultados " + name_);
    return false;
  }
  ++line_;
  // getline stops at LF, so a CR LF file leaves the CR on the text, where it would spoil the
  // header comparison and the last field.
  if (!text_.empty() && text_.back() == '\r') text_.pop_back();
  return true;
}

// The rows of the replicate just read are all there.
void PowerResultsReader::endReplicate() {
  // Replicate numbers start at 1, so 0 means that no row has been read yet.
  if (replicate_ == 0) return;
  // The first replicate sets the count for the file: if its last group is 4, there are 3
  // comparisons.
  if (comparisons_ == 0) comparisons_ = lastGroup_ - 1;
  if (lastGroup_ - 1 != comparisons_) {
    const long at = line_;
    // The gap is noticed only at a later line or at the end of the file, so line_ goes back to the
    // replicate's last row for the message. With 3 comparisons expected and a last group of 3, the
    // message asks for group 4.
    line_ = replicateLine_;
    if (lastGroup_ - 1 < comparisons_)
      fail("a la réplica " + std::to_string(replicate_) + " le falta la fila del grupo " +
           std::to_string(lastGroup_ + 1));
    line_ = at;
  }
}

bool PowerResultsReader::next(PowerResultRow& row) {
  if (!started_) {
    started_ = true;
    if (!nextLine()) throw ResultsFileError("el fichero de resultados " + name_ + " está vacío");
    // A UTF-8 byte order mark would keep the header from matching any of the known ones.
    if (text_.size() >= 3 && text_.compare(0, 3, "\xEF\xBB\xBF") == 0) text_.erase(0, 3);
    // The layouts are nested, each older header being the start of the newer one, so a flag is
    // never set without those of the older columns. The code below relies on this: the structure
    // columns need the model already read.
    if (text_ == kPowerResultsHeader) hasTruth_ = hasAnalysis_ = hasStructure_ = true;
    else if (text_ == kPowerResultsHeaderWithoutStructure) hasTruth_ = hasAnalysis_ = true;
    else if (text_ == kPowerResultsHeaderWithoutAnalysis) hasTruth_ = true;
    else if (text_ != kPowerResultsHeaderWithoutTruth)
      fail(std::string("la cabecera debe ser '") + kPowerResultsHeader + "' (o una de antes, sin " +
           "covarianza, robustos ni visita_principal, sin analisis ni grados_libertad, o sin diferencia_real, "
           "motivo, analisis ni grados_libertad)");
  }
  std::vector<std::string> f;
  for (;;) {
    if (!nextLine()) {
      // No further row comes to close the last replicate, so its completeness is checked here.
      endReplicate();
      return false;
    }
    if (!text_.empty()) break;
  }
  // The count must match exactly, which is what makes the fixed indices into f below valid.
  const size_t expected = hasStructure_ ? 17 : hasAnalysis_ ? 14 : hasTruth_ ? 12 : 10;
  if (!splitFields(text_, f)) fail("unas comillas no se cierran");
  if (f.size() != expected) fail("tiene " + std::to_string(f.size()) + " campos y no " + std::to_string(expected));

  auto whole = [&](const std::string& field, const char* name) {
    long value = 0;
    auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    // The whole field must be consumed: "3x", " 3" and "+3" all fail, as does a number too large
    // for a long.
    if (field.empty() || ec != std::errc() || ptr != field.data() + field.size())
      fail("'" + field + "' no es un número entero en " + name);
    return value;
  };
  // An empty field is a number the fit did not make; any other must be a
  // finite number.
  auto number = [&](const std::string& field, const char* name) {
    if (field.empty()) return kNaN;
    double value = 0;
    auto [ptr, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (ec != std::errc() || ptr != field.data() + field.size()) fail("'" + field + "' no es un número en " + name);
    // from_chars accepts "inf" and "nan" as numbers, so they have to be turned away separately.
    if (!std::isfinite(value)) fail("'" + field + "' no es un número finito en " + name);
    return value;
  };
  auto probability = [&](const std::string& field, const char* name) {
    const double p = number(field, name);
    // Both comparisons are false for NaN, so an empty field passes as a p that was not computed.
    if (p < 0 || p > 1) fail(std::string(name) + " = " + field + " no es una probabilidad (entre 0 y 1)");
    return p;
  };

  PowerResultRow r;
  r.replicate = whole(f[0], "replica");
  if (r.replicate < 1) fail("la réplica " + f[0] + " no existe: las réplicas se numeran desde 1");
  const long group = whole(f[1], "grupo");
  if (group < 2 || group > kHighestComparison)
    fail("grupo " + f[1] + " no es una comparación del modelo: grupo va de 2 a " + std::to_string(kHighestComparison));
  r.group = static_cast<int>(group);
  r.estimate = number(f[2], "estimacion");
  r.standardError = number(f[3], "error_estandar");
  if (r.standardError < 0) fail("error_estandar = " + f[3] + " es negativo");
  r.df = number(f[4], "gl");
  r.t = number(f[5], "t");
  r.p = probability(f[6], "p");
  r.pGlobal = probability(f[7], "p_global");
  // A test needs degrees of freedom above 0; a fit that had none wrote no p.
  if (r.df <= 0 && !std::isnan(r.p))
    fail("gl = " + f[4] + " no son grados de libertad de una prueba (deben ser más de 0, o p vacío)");
  if (f[8] == "ok") r.status = FitStatus::Converged;
  else if (f[8] == "frontera") r.status = FitStatus::Boundary;
  else if (f[8] == "no") r.status = FitStatus::NotConverged;
  else if (f[8] == "no_identificable") r.status = FitStatus::NotIdentifiable;
  else fail("convergencia debe ser ok, frontera, no o no_identificable, no '" + f[8] + "'");
  r.logLikelihoodReml = number(f[9], "logverosimilitud_reml");
  r.trueDifference = hasTruth_ ? number(f[10], "diferencia_real") : kNaN;
  if (hasTruth_) r.reason = f[11];
  if (hasAnalysis_) {
    const AnalysisModelEntry* model = findAnalysisModel(f[12]);
    if (!model) fail("analisis debe ser " + wordsOf(analysisModels()) + ", no '" + f[12] + "'");
    const DfRuleEntry* rule = findDfRule(f[13]);
    if (!rule) fail("grados_libertad debe ser " + wordsOf(dfRules()) + ", no '" + f[13] + "'");
    r.analysis = {model->model, rule->rule};
  }
  if (hasStructure_) {
    if (analysisModel(r.analysis.model).takesStructure) {
      const CovarianceStructureEntry* structure = findCovarianceStructure(f[14]);
      if (!structure)
        fail("covarianza debe ser " + wordsOf(covarianceStructures()) + " en el análisis " +
             analysisModel(r.analysis.model).word + ", no '" + f[14] + "'");
      r.analysis.structure = structure->structure;
    } else if (!f[14].empty()) {
      fail("covarianza debe estar vacía en el análisis " + std::string(analysisModel(r.analysis.model).word) +
           ", que no tiene estructura de covarianza, y no '" + f[14] + "'");
    }
    if (f[15] == "si") r.analysis.robust = true;
    else if (f[15] != "no") fail("robustos debe ser si o no, no '" + f[15] + "'");
    if (!f[16].empty()) {
      const long visit = whole(f[16], "visita_principal");
      // The upper bound also keeps the value within an int for the cast that follows.
      if (visit < 1 || visit > 1000000) fail("visita_principal = " + f[16] + " no es una visita (desde 1)");
      r.primaryVisit = static_cast<int>(visit);
    }
  }

  // A replicate's rows are its comparisons 2, 3, ... in order, as many as
  // the first replicate's.
  if (r.replicate != replicate_) {
    // Only the current replicate is compared, so numbers may skip or go down between replicates.
    // The previous one is closed before its state is replaced.
    endReplicate();
    if (r.group != 2) fail("a la réplica " + f[0] + " le falta la fila del grupo 2");
    replicate_ = r.replicate;
  } else if (r.group != lastGroup_ + 1) {
    fail(r.group <= lastGroup_
             ? "la réplica " + f[0] + " repite la fila del grupo " + f[1]
             : "a la réplica " + f[0] + " le falta la fila del grupo " + std::to_string(lastGroup_ + 1));
  }
  // comparisons_ is 0 until the first replicate closes, so this limit applies from the second one
  // on, and the error falls on the surplus row itself.
  if (comparisons_ > 0 && r.group - 1 > comparisons_)
    fail("la réplica " + f[0] + " tiene la fila del grupo " + f[1] + " y las anteriores solo " +
         std::to_string(comparisons_ + 1) + " grupos");
  lastGroup_ = r.group;
  replicateLine_ = line_;
  ++rows_;
  // The caller's row is assigned only after every check, so a row that fails leaves it as it was.
  row = std::move(r);
  return true;
}

std::vector<PowerResultRow> readPowerResults(std::istream& in, const std::string& name) {
  PowerResultsReader reader(in, name);
  std::vector<PowerResultRow> rows;
  // next replaces the whole row, so moving out of it between calls carries nothing over.
  PowerResultRow row;
  while (reader.next(row)) rows.push_back(std::move(row));
  return rows;
}

}  // namespace simensayo
