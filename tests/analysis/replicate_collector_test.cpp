/*
 * Feeds texts in the data file's format to readGeneralModelData and checks what its callback
 * receives: a replicate number and that replicate's patients. Good input is compared field by
 * field on a small text and by volume on the fixture files. Bad input must throw a DataFileError,
 * whose message is matched on a fragment, so the rest of its wording may change.
 */
#include "analysis/replicate_collector.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "analysis/fixture_csv.h"
#include "support/general_model_data.h"

namespace simensayo {
namespace {

const std::string kHeader =
    "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: 10\r\n"
    "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE \r\n";

std::vector<std::pair<int, ReplicateData>> read(const std::string& text, std::vector<double> times) {
  std::istringstream in(text);
  std::vector<std::pair<int, ReplicateData>> out;
  readGeneralModelData(in, times, [&](int r, ReplicateData&& d) { out.emplace_back(r, std::move(d)); });
  return out;
}

TEST(DataFileReader, ReadsReplicatesPatientsAndDropouts) {
  // Values come with a decimal comma, an exponent or a decimal point, and a lone dot marks a
  // missing one; the last patient has one line instead of three, which is accepted too.
  const auto reps = read(kHeader +
                             "1 1 1 1 9,785239\r\n1 1 1 2 .\r\n1 1 1 3 16,83683\r\n"
                             "1 1 2 1 -1,5E-05\r\n1 1 2 2 2\r\n1 1 2 3 .\r\n"
                             "2 1 1 1 .\r\n2 1 1 2 .\r\n2 1 1 3 .\r\n"
                             "2 1 2 1 3.25\r\n",
                         {0, 1, 3});
  ASSERT_EQ(reps.size(), 2u);
  EXPECT_EQ(reps[0].first, 1);
  const ReplicateData& r1 = reps[0].second;
  ASSERT_EQ(r1.size(), 2u);
  EXPECT_EQ(r1[0].group, 1);
  ASSERT_EQ(r1[0].visits.size(), 2u);  // the dropout is left out
  // Visit 2 was missing, so index 1 holds visit 3, with the third entry of {0, 1, 3} as its time:
  // a kept visit is not renumbered.
  EXPECT_EQ(r1[0].visits[1].time, 3);
  EXPECT_EQ(r1[0].visits[1].visit, 3);
  EXPECT_EQ(r1[0].visits[1].value, 16.83683);
  EXPECT_EQ(r1[1].group, 2);
  EXPECT_EQ(r1[1].visits[0].value, -1.5e-05);
  // Patient 1 of group 1 is the same number as patient 1 of group 2, not the same patient.
  const ReplicateData& r2 = reps[1].second;
  ASSERT_EQ(r2.size(), 1u);  // all of group 1's lines were dropouts
  EXPECT_EQ(r2[0].group, 2);
  EXPECT_EQ(r2[0].visits[0].value, 3.25);
}

TEST(DataFileReader, ReadsEveryFixture) {
  for (const char* name : {"balanced.txt", "dropouts.txt", "unbalanced3.txt", "boundary.txt"}) {
    std::ifstream in(testing::analysisFixture(name), std::ios::binary);
    size_t lines = 0;
    readGeneralModelData(in, std::vector<double>{0, 1, 3, 6, 9, 12}, [&](int, ReplicateData&& d) {
      for (const auto& p : d) lines += p.visits.size();
    });
    EXPECT_GT(lines, 50u) << name;
  }
}

TEST(DataFileReader, NamesTheLineThatIsWrong) {
  struct Case {
    std::string text, message;
  };
  const Case cases[] = {
      {"solo una línea\r\n", "cabecera"},
      {kHeader + "1 1 1 1 2,5\r\n1 1 1 x 2,5\r\n",
       "línea 4 del fichero de datos: se esperaba un número entero como visita"},
      {kHeader + "1 1 1 1 2,5.3\r\n", "línea 3 del fichero de datos: el valor '2,5.3'"},
      {kHeader + "1 1 1 1\r\n", "falta el valor"},
      {kHeader + "1 1 1 1 2 7\r\n", "sobran campos"},
      {kHeader + "1 1 1 4 2\r\n", "la visita 4 no tiene tiempo (hay 3 visitas)"},
      {kHeader + "1 1 0 1 2\r\n", "el tratamiento debe ser un grupo"},
      {kHeader + "1 1 1 1 2\r\n2 1 1 1 2\r\n1 1 1 2 2\r\n", "las líneas de la réplica 1 no van seguidas"},
      {kHeader + "1 1 1 1 inf\r\n", "no es un número"},
  };
  for (const Case& c : cases) {
    try {
      // Reaching the next line means nothing was thrown; an exception of another type is not
      // caught here and fails the test as well.
      read(c.text, {0, 1, 3});
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const DataFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace simensayo
