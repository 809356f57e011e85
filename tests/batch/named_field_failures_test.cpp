// A field the command could not take is named in the message it prints,
// once, right after the failure's kind: the batch command has no window to
// point at the field, so the message alone must say which it was.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "support/batch_process.h"
#include "support/fakes.h"

namespace simensayo {
namespace {

using testing::runLote;
using testing::TempDir;

struct Row {
  const char* name;
  std::vector<std::string> args;
  const char* control;
  const char* message;  // the whole of stderr but its warnings, without the line end
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

size_t occurrences(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

const Row kRows[] = {
    // A conversion that knows no field: the reading names it.
    {"TextThatIsNoNumber",
     {"carga-viral", "txtMedia(1)=abc"},
     "txtMedia(1)",
     "Se ha producido el error: No coinciden los tipos: txtMedia(1): 'abc' no es un número"},
    {"EmptyText",
     {"carga-viral", "txtSdv(0)="},
     "txtSdv(0)",
     "Se ha producido el error: No coinciden los tipos: txtSdv(0): '' no es un número"},
    // A value the run cannot take.
    {"ValueOutOfRange",
     {"modelo-general", "txtNumGrupos=6"},
     "txtNumGrupos",
     "Se ha producido el error: Subíndice fuera del intervalo: txtNumGrupos: hay como máximo 5 tratamientos "
     "(grupos)"},
    {"TimeOfZero",
     {"modelo-general", "txtVisita(1)=0"},
     "txtVisita(1)",
     "Se ha producido el error: División por cero: txtVisita(1): el tiempo de la visita V1 es 0"},
    {"Overflow",
     {"modelo-general", "Mu=1e400"},
     "Mu",
     "Se ha producido el error: Desbordamiento: Mu: el número no cabe en 64 bits"},
    // A count read as 0 (with a warning) leaves the group without patients.
    {"GroupWithoutPatients",
     {"potencia", "txtNumCasos=abc", "txtNumReplicas=3"},
     "txtNumCasos",
     "Se ha producido el error: Llamada a procedimiento o argumento no válidos: txtNumCasos: el grupo 1 no tiene "
     "pacientes: el estudio no puede estimar su pendiente"},
    // A message that names its field already is left as it is.
    {"NamedAlready",
     {"potencia", "txtNivel=abc", "txtNumReplicas=3"},
     "txtNivel",
     "Se ha producido el error: No coinciden los tipos: el nivel de significación (txtNivel) no es un número: "
     "'abc'"},
};

class NamedFieldFailure : public ::testing::TestWithParam<Row> {};

TEST_P(NamedFieldFailure, TheMessageNamesTheFieldOnce) {
  const Row& row = GetParam();
  TempDir dir;
  std::vector<std::string> args = row.args;
  args.insert(args.begin() + 1, {"--semilla", "7", "--decimal", ","});
  const testing::ProcessResult r = runLote(args, dir.path());
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.err, std::string(row.message) + "\n");
  EXPECT_EQ(occurrences(r.err, row.control), 1u) << r.err;
}

INSTANTIATE_TEST_SUITE_P(Rows, NamedFieldFailure, ::testing::ValuesIn(kRows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace simensayo
