// Each data file's format object writes its header and lines and reads its
// own lines back: what it writes reads back to the lines it was given, to
// the precision of its number texts, and a line that is not its own is
// named with what is wrong.

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "general_model/formats.h"
#include "stream/data_file_reader.h"
#include "support/fakes.h"
#include "viral_load/formats.h"

namespace simensayo {
namespace {

// Keeps what the reader hands over, joined across its pieces, for comparison with the lines
// written. The lines are copied, as a span does not own what it points to.
class RecordingObserver final : public LineObserver {
 public:
  void lines(std::span<const DataLine> lines) override { seen.insert(seen.end(), lines.begin(), lines.end()); }
  void replicateEnded(int replicate) override { ended.push_back(replicate); }
  std::vector<DataLine> seen;
  std::vector<int> ended;
};

// The bytes a format writes for these lines: its header, then each line.
template <class Format>
std::string written(const Format& format, const std::vector<DataLine>& lines) {
  testing::MemoryFileSystem files;
  {
    // The inner scope ends the TextFile before the bytes are read, while the file system that
    // holds them lives on.
    TextFile file(files.openForOutput(u"f"));
    format.writeHeader(file);
    typename Format::Cursor cursor;
    for (const DataLine& l : lines) {
      // Room is reserved for the longest line of the format. The call to line returns the end of
      // what it wrote, and just that many bytes are committed.
      char* start = file.reserve(Format::kLineMax);
      file.commit(static_cast<size_t>(format.line(start, cursor, l) - start));
    }
    file.close();
  }
  return files.files[u"f"];
}

DataLine line(int replicate, int group, int patient, int inReplicate, int visit, double time, float value,
              bool dropped = false) {
  DataLine l;
  l.replicate = replicate;
  l.group = static_cast<int16_t>(group);
  l.patient = patient;
  l.patientInReplicate = inReplicate;
  l.visit = static_cast<int16_t>(visit);
  l.time = time;
  l.value = value;
  l.dropped = dropped;
  return l;
}

// What each format carries of a line, and how closely its number text
// gives the value back.
struct FormatCase {
  std::string name;
  std::function<std::string(const std::vector<DataLine>&)> write;
  LineReading reading;
  bool carriesTime, carriesPatientInReplicate, general;
  // The permitted error is absolute + relative * |value|. The general model's 5e-7 allows about
  // 0.06 at -123456.7; the viral load's 5e-4 fits a text of three decimals such as 8,105.
  double absolute, relative;  // the value's rounding by the text
};

// Every kind of data file of each model (kDataFormats).
std::vector<FormatCase> formats() {
  GeneralModelFormatContext general;
  general.decimal = ',';
  general.dropoutText = u"12,5";
  for (int v = 0; v < 10; ++v) general.timeTexts[v] = csvNumber(v * 1.5);
  const ViralLoadFormatContext viral{','};
  std::vector<FormatCase> out;
  for (const DataFormatName& kind : kDataFormats) {
    // The text file leaves out the time and the patient's number in the
    // replicate; the separated values carry both.
    const bool separated = kind.separator != 0;
    GeneralModelFormats::withType(kind.format, [&](auto type) {
      using F = typename decltype(type)::type;
      out.push_back({std::string("general model, ") + kind.word, [=](const auto& l) { return written(F(general), l); },
                     F::kReading, separated, separated, true, 0, 5e-7});
    });
    ViralLoadFormats::withType(kind.format, [&](auto type) {
      using F = typename decltype(type)::type;
      out.push_back({std::string("viral load, ") + kind.word, [=](const auto& l) { return written(F(viral), l); },
                     F::kReading, true, false, false, 5e-4, 0});
    });
  }
  return out;
}

// Each format gets a grid of replicates, groups, patients and ten visits: 2 * 5 * 3 * 10 = 300
// lines for the general model, and 120 for the viral load with its two groups.
TEST(DataFormats, WhatAFormatWritesReadsBackToItsLines) {
  for (const FormatCase& f : formats()) {
    SCOPED_TRACE(f.name);
    // Counters of every width, both signs, the exponent forms, dropouts
    // (the viral load has none), and two replicates.
    std::vector<DataLine> lines;
    const float values[] = {12.33507f, -0.24f, 0.5f, 1.5e-05f, -123456.7f, 3.4e7f, 0.0f, 8.105f};
    const int viralTimes[] = {0, 1, 3, 6, 9, 12, 15, 18, 21, 24};
    int n = 0;
    for (int r : {1, 32767})
      for (int g = 1; g <= (f.general ? 5 : 2); ++g)
        for (int t : {1, 10, 32767})
          for (int v = 1; v <= 10; ++v, ++n) {
            const double time = f.general ? (v - 1) * 1.5 : viralTimes[v - 1];
            // One line in seven is a dropout. As 7 and 8 share no divisor, each of the eight
            // values turns up both dropped and kept.
            const bool dropped = f.general && n % 7 == 3;
            // The patient number within the replicate is shifted by 100 per group, so group 2's
            // patient 10 has 210 and a mix-up of the two columns would show.
            lines.push_back(line(r, g, t, t + g * 100, v, time, values[n % 8], dropped));
          }
    const std::string text = f.write(lines);
    EXPECT_TRUE(text.ends_with("\r\n"));
    std::istringstream in(text);
    RecordingObserver back;
    readDataFile(in, f.reading, back);
    ASSERT_EQ(back.seen.size(), lines.size());
    EXPECT_EQ(back.ended, (std::vector<int>{1, 32767}));
    for (size_t i = 0; i < lines.size(); ++i) {
      const DataLine& a = lines[i];
      const DataLine& b = back.seen[i];
      SCOPED_TRACE(i);
      EXPECT_EQ(b.replicate, a.replicate);
      EXPECT_EQ(b.group, a.group);
      EXPECT_EQ(b.patient, a.patient);
      EXPECT_EQ(b.visit, a.visit);
      EXPECT_EQ(b.dropped, a.dropped);
      if (f.carriesPatientInReplicate) {
        EXPECT_EQ(b.patientInReplicate, a.patientInReplicate);
      }
      // A viral load line such as 1 21 2 3 8,105 has one column for visit and time, from which the
      // reader gives back both.
      if (f.carriesTime) {
        EXPECT_EQ(b.time, a.time);
      }
      // A dropout is compared by its mark; its value need not survive the text.
      if (!a.dropped) {
        EXPECT_NEAR(b.value, a.value, f.absolute + f.relative * std::fabs(a.value)) << a.value;
      }
    }
  }
}

TEST(DataFormats, TheTextFilesHeadersAreTheSystemsOwn) {
  GeneralModelFormatContext c;
  c.dropoutText = u"10,4";
  // The patient number in the replicate, 13, and the time, 24, do not appear in this format: the
  // line keeps replicate 1, patient 3, group 2, visit 10 and the value.
  const std::string general = written(GeneralModelTextFormat(c), {line(1, 2, 3, 13, 10, 24, 2.5f)});
  EXPECT_EQ(general,
            "SIMULACION DE ENSAYO CLINICO LONGITUDINAL DE VARIOS GRUPOS: % Abandonos: 10,4\r\n"
            "REPLICA, INDIVIDUO, TRATAMIENTO, VISITA, VALOR_VARIABLE \r\n"
            "1 3 2 10 2,5\r\n");
  EXPECT_EQ(written(ViralLoadTextFormat(ViralLoadFormatContext{','}), {line(1, 2, 21, 21, 3, 3, 8.105f)}),
            "REPLICA, INDIVIDUO, TRATAMIENTO(0,1), VISITA(0,1,3,6,9,12,15,18,21,24), LOG_CV \r\n"
            "1 21 2 3 8,105\r\n");
}

// A line that is not the format's is named with its number and what is wrong.
TEST(DataFormats, ALineThatIsNotTheFormatsIsNamed) {
  const std::string text = "SIMULACION: % Abandonos: 10\r\nREPLICA, ...\r\n";
  struct Case {
    LineReading reading;
    std::string file, message;
  };
  const Case cases[] = {
      {GeneralModelTextFormat::kReading, "solo una línea\r\n", "las dos líneas de cabecera"},
      {GeneralModelTextFormat::kReading, text + "1 1 1 1 2,5\r\n1 1 1 x 2,5\r\n",
       "línea 4 del fichero de datos: se esperaba un número entero como visita, no 'x'"},
      {GeneralModelTextFormat::kReading, text + "1 1 1 1 2,5.3\r\n", "línea 3 del fichero de datos: el valor '2,5.3'"},
      {GeneralModelTextFormat::kReading, text + "1 1 1 1\r\n", "falta el valor"},
      {GeneralModelTextFormat::kReading, text + "1 1 1 1 2 7\r\n", "sobran campos"},
      {GeneralModelTextFormat::kReading, text + "1 1 0 1 2\r\n", "el tratamiento debe ser un grupo"},
      {GeneralModelTextFormat::kReading, text + "1 1 1 1 inf\r\n", "no es un número"},
      {GeneralModelTextFormat::kReading, text + "1 1 1 1 2\r\n2 1 1 1 2\r\n1 1 1 2 2\r\n",
       "línea 5 del fichero de datos: las líneas de la réplica 1 no van seguidas"},
      {GeneralModelCsvFormat::kReading, "h\r\n1,1,1,1,1,0,2.5\r\n1,1,1,1,x,1,2\r\n",
       "línea 3 del fichero de datos: se esperaba un número entero como visita"},
      {GeneralModelCsvFormat::kReading, "h\r\n1,1,1,1,1,0\r\n", "se esperaban 7 campos separados por comas y hay 6"},
      {GeneralModelCsvFormat::kReading, "h\r\n1,1,1,1,1,0,2,5\r\n", "sobran campos"},
      {GeneralModelCsvFormat::kReading, "h\r\n1,1,1,0,1,0,2\r\n", "el grupo debe ser de 1 en adelante"},
      {GeneralModelCsvFormat::kReading, "h\r\n1,1,1,1,1,0,\"2\"\r\n", "el valor '\"2\"'"},
      {GeneralModelCsvFormat::kReading, "h\r\n1 1 1 1 2\r\n", "se esperaban 7 campos"},
      {ViralLoadTextFormat::kReading, "h\r\n1 1 1 0\r\n", "falta el valor"},
      {ViralLoadTextFormat::kReading, "h\r\n1 1 1 0 .\r\n", "el valor '.'"},
      {ViralLoadCsvFormat::kReading, "h\r\n1,1,1,0\r\n", "se esperaban 5 campos separados por comas y hay 4"},
  };
  std::vector<Case> all(std::begin(cases), std::end(cases));
  // Each kind of separated values names its separator.
  for (const DataFormatName& kind : kDataFormats) {
    if (kind.separator == 0) continue;
    const std::string sep(1, kind.separator);
    all.push_back({generalModelReading(kind.format),
                   "h\r\n1" + sep + "1" + sep + "1" + sep + "1" + sep + "1" + sep + "0\r\n",
                   std::string("se esperaban 7 campos separados por ") + kind.separatorName + " y hay 6"});
    all.push_back({viralLoadReading(kind.format), "h\r\n1" + sep + "1" + sep + "1" + sep + "0\r\n",
                   std::string("se esperaban 5 campos separados por ") + kind.separatorName + " y hay 4"});
  }
  for (const Case& c : all) {
    std::istringstream in(c.file);
    RecordingObserver back;
    try {
      readDataFile(in, c.reading, back);
      ADD_FAILURE() << "accepted: " << c.file;
    } catch (const DataFileError& e) {
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace simensayo
