// Misc > Compare Systems: four different systems side by side as a golden screen (plain text
// rows, read by eye before they were kept), the figures against the engine's own functions, and
// the units of the table.
#include "core/compare.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "core/program.h"
#include "core/wcscr.h"
#include "core/wcses.h"
#include "engine/align.h"
#include "engine/figures.h"
#include "engine/speaker.h"
#include "engine/units.h"
#include "platform/clock.h"
#include "ui/screen_fixture.h"

namespace woof {
namespace {

class CompareTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    SetFixedDate(Date{1995, 5, 3});
    StartUp();
    CreateMainScreen();
    // A: the default passive radiator with its equaliser. B: a closed box without equaliser.
    // C: a vented box of two parallel drivers, aligned. D: an aperiodic box without VAS.
    systems[1].box.kind = kClosed;
    systems[1].eq.order = 0;
    systems[1].driver.Mfr = "Acme";
    systems[1].driver.Mdl = "W8";
    systems[2].box.kind = kVented;
    systems[2].driver.arrangement = kParallelIsobaric;
    systems[2].eq.order = 2;
    AlignSystem(systems[2]);
    systems[3].box.kind = kAperiodic;
    systems[3].driver.VAS = 0;
    systems[3].box.QLS = 100000;
  }
  void TearDown() override {
    DestroyMainScreen();
    SetFixedDate(std::nullopt);
    ScreenTest::TearDown();
  }
  static std::string Golden(const std::string& name, const std::string& actual) {
    std::string dir = __FILE__;
    dir = dir.substr(0, dir.rfind('/'));
    const std::string path = dir + "/golden/" + name;
    if (std::getenv("WOOF_UPDATE_GOLDEN")) std::ofstream(path) << actual;
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
};

TEST_F(CompareTest, FourSystemsMatchTheGoldenScreen) {
  std::vector<TextPage> shown;
  term.onRead = [&](const TextPage& p) { shown.push_back(p); };
  term.PushText("Mm");  // Misc > Compare Systems
  term.PushText(" ");   // any key closes it
  try {
    MainLoop();
  } catch (const InputEnded&) {
  }
  ASSERT_EQ(shown.size(), 4u);  // bar, Misc, the window, the bar again
  const std::string actual = PageText(shown[2]);
  EXPECT_EQ(actual, Golden("compare_four.txt", actual));
  EXPECT_EQ(Text(shown[3], 3, 28, 46), ">> SYSTEM A DATA <<");  // closed again
}

TEST_F(CompareTest, FiguresAreTheEnginesAndFollowTheUnits) {
  const SystemFigures c = ComputeSystemFigures(systems[2]);
  EXPECT_EQ(c.tuningName, "fB");
  EXPECT_EQ(c.tuning, systems[2].box.fB);
  EXPECT_TRUE(c.maxFlat);
  EXPECT_EQ(c.sysf3, CutoffSearch(systems[2], true));
  for (size_t i = 0; i < kCompareFrequencies.size(); ++i) {
    EXPECT_EQ(c.maxSpl[i], MaxLinearSplAt(systems[2], kCompareFrequencies[i]));
    EXPECT_EQ(c.maxPower[i], MaxLinearPower(systems[2], kCompareFrequencies[i]));
  }
  CurveValues x{};
  ASSERT_TRUE(FillCurveValues(systems[2], DriverExcursion, x));
  EXPECT_EQ(c.excursion, *std::max_element(x.begin(), x.end()));
  ASSERT_TRUE(FillCurveValues(systems[2], VentAirSpeed, x));
  EXPECT_EQ(c.ventSpeed, *std::max_element(x.begin(), x.end()));
  EXPECT_TRUE(c.hasVent);

  const SystemFigures b = ComputeSystemFigures(systems[1]);
  EXPECT_EQ(b.tuningName, "fC");
  EXPECT_EQ(b.QTC, ClosedBoxQ(systems[1]));
  EXPECT_FALSE(b.hasVent);
  EXPECT_FALSE(ComputeSystemFigures(systems[3]).arrangementFigures);  // no VAS

  metric = false;
  const std::vector<FigureRow> us = CompareTable(systems);
  metric = true;
  const std::vector<FigureRow> si = CompareTable(systems);
  ASSERT_EQ(us.size(), si.size());
  EXPECT_EQ(si[3].name, "VB (l)");
  EXPECT_EQ(si[3].values[0], "20.00");
  EXPECT_EQ(us[3].name, "VB (ft^3)");
  EXPECT_EQ(us[3].values[0], "0.706");
  for (const FigureRow& r : si)
    for (const std::string& v : r.values) {
      EXPECT_LE(v.size(), 14u) << r.name;
      EXPECT_EQ(v.find("nan"), std::string::npos) << r.name;
      EXPECT_EQ(v.find("inf") == std::string::npos || r.name == "QAS/QLS/QPS", true) << r.name;
    }
}

}  // namespace
}  // namespace woof
