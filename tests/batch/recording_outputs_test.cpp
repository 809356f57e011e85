// The batch command's output sink, fed the window's own text: the view it is
// given points into the entry it rewrites.

#include "batch/recording_outputs.h"

#include <gtest/gtest.h>

#include "common/window_state.h"
#include "scripts/window_controls.h"

namespace simensayo {
namespace {

TEST(RecordingOutputs, KeepsATextThatPointsIntoTheWindowItWrites) {
  const Text earlier = u"7,250000 de una orden anterior";
  WindowState window(form3Table());
  window.setText(u"txtParTrat(4)", earlier);
  RecordingOutputs outputs(window);
  for (int pass = 0; pass < 2; ++pass) {
    outputs.setText(u"txtParTrat(4)", window.text(u"txtParTrat(4)"));
    EXPECT_EQ(window.text(u"txtParTrat(4)"), earlier) << pass;
    ASSERT_EQ(outputs.written().size(), 1u);
    EXPECT_EQ(outputs.written()[0].first, u"txtParTrat(4)");
    EXPECT_EQ(outputs.written()[0].second, earlier) << pass;
  }
}

}  // namespace
}  // namespace simensayo
