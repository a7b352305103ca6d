// Building the box: the gross volume, sides and panels of boxes worked by hand, the panels'
// wood adding up to the outer volume less the inner one, and the vent length against the Vent
// Length window's own formula.
#include "engine/boxbuild.h"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/boxfig.h"

namespace woof {
namespace {

TEST(BoxBuildTest, HandWorkedClosedBox) {
  BoxBuildInput in;
  in.VB = 0.020;
  in.driverVolume = 0.003;
  in.bracingVolume = 0.001;
  in.widthRatio = 1.5;
  in.lengthRatio = 2;
  in.wall = 0.018;
  const BoxBuild b = BuildBox(in, Ambient{});
  ASSERT_EQ(b.problem, "");
  EXPECT_NEAR(b.grossVolume, 0.024, 1e-15);
  // 0.024 / 3 = 0.008 = 0.2^3.
  EXPECT_NEAR(b.innerHeight, 0.2, 1e-12);
  EXPECT_NEAR(b.innerWidth, 0.3, 1e-12);
  EXPECT_NEAR(b.innerLength, 0.4, 1e-12);
  EXPECT_NEAR(b.outerHeight, 0.236, 1e-12);
  EXPECT_NEAR(b.outerWidth, 0.336, 1e-12);
  EXPECT_NEAR(b.outerLength, 0.436, 1e-12);
  const double expected[3][2] = {{0.336, 0.436}, {0.2, 0.436}, {0.2, 0.3}};
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(b.panels[i].a, expected[i][0], 1e-12) << b.panels[i].name;
    EXPECT_NEAR(b.panels[i].b, expected[i][1], 1e-12) << b.panels[i].name;
  }
  EXPECT_EQ(b.ventVolume, 0);
}

TEST(BoxBuildTest, PanelsMakeUpTheWallsOfEveryBox) {
  const struct {
    double VB, wall, w, l;
    bool vented;
  } cases[] = {{0.02, 0.018, 1.4, 1.9, false},
               {0.150, 0.025, 1.25, 1.6, true},
               {0.005, 0.012, 1.0, 1.0, true},
               {0.3, 0, 1.6, 2.5, false}};
  for (const auto& c : cases) {
    BoxBuildInput in;
    in.VB = c.VB;
    in.wall = c.wall;
    in.widthRatio = c.w;
    in.lengthRatio = c.l;
    in.vented = c.vented;
    in.ventDiameter = 0.05;
    in.fB = 25;
    const BoxBuild b = BuildBox(in, Ambient{});
    ASSERT_EQ(b.problem, "") << c.VB;
    double wood = 0;
    for (const Panel& p : b.panels) wood += 2 * p.a * p.b * c.wall;
    const double outer = b.outerHeight * b.outerWidth * b.outerLength;
    EXPECT_NEAR(wood, outer - b.grossVolume, 1e-12 * outer) << c.VB;
    EXPECT_NEAR(b.innerHeight * b.innerWidth * b.innerLength, b.grossVolume, 1e-12 * outer);
    EXPECT_NEAR(b.grossVolume, c.VB + b.ventVolume, 1e-15);
    EXPECT_EQ(b.ventVolume > 0, c.vented);
  }
}

TEST(BoxBuildTest, VentLengthOfRoundAndSlotVents) {
  BoxPart box;
  box.kind = kVented;
  for (const auto& [VB, fB, VD, n] :
       {std::tuple{0.05, 40.0, 0.1, 1}, std::tuple{0.02, 55.0, 0.05, 2},
        std::tuple{0.2, 25.0, 0.15, 3}}) {
    box.VB = VB, box.fB = fB, box.VD = VD, box.nVents = static_cast<uint16_t>(n);
    const double area = n * 3.141592653589793 * VD * VD / 4;
    for (uint8_t ends : {kVentFlangedFree, kVentBothFlanged, kVentBothFree}) {
      box.ventEnds = ends;
      EXPECT_NEAR(VentLengthForArea(area, box.nVents, ends, VB, fB, Ambient{}),
                  VentLength(box, Ambient{}), 1e-12)
          << VB;
    }
    box.ventEnds = kVentFlangedFree;
    BoxBuildInput in;
    in.VB = VB, in.fB = fB, in.vented = true, in.nVents = static_cast<uint16_t>(n);
    in.ventDiameter = VD;
    const BoxBuild round = BuildBox(in, Ambient{});
    in.slotWidth = 2 * VD;
    in.slotHeight = area / n / in.slotWidth;
    const BoxBuild slot = BuildBox(in, Ambient{});
    EXPECT_TRUE(slot.slot);
    EXPECT_NEAR(slot.ventLength, round.ventLength, 1e-12);
    EXPECT_NEAR(round.ventVolume, area * round.ventLength, 1e-15);
  }
  // 0.05 m^3 at 40 Hz with one 10 cm vent, c = 343.32 m/s at 20 C: 22.00 cm (worked by hand).
  EXPECT_NEAR(VentLengthForArea(0.00785398, 1, kVentFlangedFree, 0.05, 40, Ambient{}), 0.21997,
              1e-5);
}

// The cut list warns of the four 7.62 cm vents of the default 20 l box tuned to 40 Hz: they would
// hold about 30 l of air and resonate as pipes near 101 Hz.
TEST(BoxBuildTest, VentsThatDoNotFitTheBoxAreWarnedOf) {
  BoxBuildInput in;
  in.vented = true;
  in.nVents = 4;
  const BoxBuild b = BuildBox(in, Ambient{});
  ASSERT_EQ(b.problem, "");
  EXPECT_NEAR(b.ventLength, 1.6463, 0.0001);
  EXPECT_NEAR(b.pipeResonance, 101, 0.5);
  EXPECT_NE(b.ventWarning.find("Vents take 150 % of the box"), std::string::npos) << b.ventWarning;
  EXPECT_NE(b.ventWarning.find("first pipe resonance 101 Hz"), std::string::npos) << b.ventWarning;
  in.nVents = 1;
  in.VB = 0.1;
  in.fB = 30;
  in.ventDiameter = 0.05;  // a short vent in a large box: nothing to warn of
  EXPECT_EQ(BuildBox(in, Ambient{}).ventWarning, "");
}

TEST(BoxBuildTest, WhatCannotBeBuiltIsSaid) {
  BoxBuildInput in;
  in.VB = 0;
  EXPECT_NE(BuildBox(in, Ambient{}).problem, "");
  in.VB = 0.02;
  in.widthRatio = 0;
  EXPECT_NE(BuildBox(in, Ambient{}).problem, "");
  in.widthRatio = 1.4;
  in.vented = true;
  in.ventDiameter = 0;
  EXPECT_NE(BuildBox(in, Ambient{}).problem, "");
  in.ventDiameter = 0.3;
  in.VB = 1;
  in.fB = 200;  // the end correction alone is longer than the vent would be
  EXPECT_NE(BuildBox(in, Ambient{}).problem.find("too large"), std::string::npos);
}

}  // namespace
}  // namespace woof
