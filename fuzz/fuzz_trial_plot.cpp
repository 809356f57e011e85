// The plot of a data file's first replicate (the windows' "Gráfico"), read
// from fuzz bytes as either model's file in either format: it draws what it
// can read, or says why it cannot, and never fails.

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>

#include "fuzz_support.h"
#include "general_model/window_controls.h"
#include "ui/trial_plot.h"
#include "viral_load/window_controls.h"

using namespace simensayo;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const bool general = data[0] & 1;
  WindowState window(general ? form2Table() : form1Table());
  if (data[0] & 2) window.setState(u"optFormato(2)", 1);
  const RegionalSettings regional = RegionalSettings::withDecimal(data[0] & 4 ? u'.' : u',');
  std::istringstream in(std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  const ui::TrialPlot plot = ui::readTrialPlot(in, QStringLiteral("fuzz"),
                                               general ? ui::DataFileKind::GeneralModel : ui::DataFileKind::ViralLoad,
                                               window, regional, 5000, 4);
  if (plot.linesRead > 5000) fuzzing::finding("the plot read past its bound");
  if (plot.linesRead == 0 && plot.problem.isEmpty()) fuzzing::finding("nothing read and no reason");
  for (const ui::GroupMeans& g : plot.groups)
    for (const QPointF& p : g.observed)
      if (!std::isfinite(p.y())) fuzzing::finding("a mean that is not a number");
  return 0;
}
