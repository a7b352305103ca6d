#include "measure/curve_file.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace woof {
namespace {

// Each kind of file that measurement tools write reads to the same numbers.
TEST(CurveFile, EveryVariantReadsToTheSameNumbers) {
  const struct {
    const char* name;
    const char* text;
  } variants[] = {
      {"spaces, star header",
       "* Impedance\n* Freq(Hz) Mag(ohm) Phase(deg)\n10 6.5 12.25\n"
       "20.5 30 -45\n1000 8.125 60\n"},
      {"tabs, text header, CRLF",
       "Freq\tMag\tPhase\r\nHz\tOhm\tDeg\r\n10\t6.5\t12.25\r\n20.5\t30\t-45\r\n1000\t8."
       "125\t60\r\n"},
      {"commas", "freq,mag,phase\n10,6.5,12.25\n20.5,30,-45\n1000,8.125,60\n"},
      {"semicolons, decimal comma",
       "Frequenz;Betrag;Phase\n10;6,5;12,25\n20,5;30;-45\n"
       "1000;8,125;60\n"},
      {"exponents, signs, blank lines, BOM",
       "\xEF\xBB\xBF\n  1.0e1  6.5E0 +1.225e+1\n\n2.05e1 3e1 -4.5e1\n1E3 8.125 6e1\n\n"},
      {"comments among the rows", "10 6.5 12.25\n* a remark\n20.5 30 -45\n1000 8.125 60\n"},
  };
  for (const auto& v : variants) {
    SCOPED_TRACE(v.name);
    CurveReadError e;
    const auto c = ReadCurveText(v.text, CurveKind::kImpedance, &e);
    ASSERT_TRUE(c) << CurveErrorText(e);
    EXPECT_EQ(c->f, (std::vector<double>{10, 20.5, 1000}));
    EXPECT_EQ(c->magnitude, (std::vector<double>{6.5, 30, 8.125}));
    EXPECT_EQ(c->phase, (std::vector<double>{12.25, -45, 60}));
  }
  // Two columns: the magnitude alone.
  const auto m = ReadCurveText("f mag\n10 6.5\n20 7\n", CurveKind::kImpedance, nullptr);
  ASSERT_TRUE(m);
  EXPECT_FALSE(m->HasPhase());
  EXPECT_EQ(m->magnitude, (std::vector<double>{6.5, 7}));
  // A response file may have levels of 0 dB and below.
  const auto r = ReadCurveText("10 -3.5 0\n20 0 10\n", CurveKind::kResponse, nullptr);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->magnitude, (std::vector<double>{-3.5, 0}));
}

// A file that breaks a rule is refused with the line and the rule.
TEST(CurveFile, RefusesAFileWithTheLineAndTheRule) {
  const struct {
    const char* text;
    CurveKind kind;
    const char* error;
  } cases[] = {
      {"* h\n10 6 0\n10 7 0\n", CurveKind::kImpedance, "line 3: frequencies must rise"},
      {"20 6 0\n10 7 0\n", CurveKind::kImpedance, "line 2: frequencies must rise"},
      {"0 6 0\n10 7 0\n", CurveKind::kImpedance, "line 1: frequencies must be above 0 Hz"},
      {"-5 6 0\n10 7 0\n", CurveKind::kImpedance, "line 1: frequencies must be above 0 Hz"},
      {"10 0 0\n20 7 0\n", CurveKind::kImpedance,
       "line 1: impedance magnitudes must be above 0 ohm"},
      {"10 6 0\n20 7\n", CurveKind::kImpedance,
       "line 2: every row holds as many numbers as the first (3), this one 2"},
      {"10\n20 7\n", CurveKind::kImpedance,
       "line 1: a row holds the frequency and the magnitude, and may add the phase: 2 or 3 "
       "numbers, not 1"},
      {"10 6 0 1\n", CurveKind::kImpedance,
       "line 1: a row holds the frequency and the magnitude, and may add the phase: 2 or 3 "
       "numbers, not 4"},
      {"10 6 0\n20 7x 0\n", CurveKind::kImpedance, "line 2: '7x' is not a number"},
      {"10 6 0\n20 inf 0\n", CurveKind::kImpedance, "line 2: numbers must be finite"},
      {"10 6 0\n20 1e999 0\n", CurveKind::kImpedance, "line 2: '1e999' is out of range"},
      {"10 6 0\nend of data\n", CurveKind::kImpedance,
       "line 2: a line of text among the rows of numbers"},
      {"10 6 400\n20 7 0\n", CurveKind::kImpedance,
       "line 1: impedance phases must lie within -360 and 360 degrees"},
      {"10 6 0\n20 7 \x1b[2J\n", CurveKind::kImpedance, "line 2: '?[2J' is not a number"},
      {"* only a header\n", CurveKind::kImpedance, "the file holds no rows of numbers"},
      {"", CurveKind::kResponse, "the file holds no rows of numbers"},
      {"10 6 0\n", CurveKind::kImpedance, "the file holds only one row; a curve needs two or more"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    CurveReadError e;
    EXPECT_FALSE(ReadCurveText(c.text, c.kind, &e));
    EXPECT_EQ(CurveErrorText(e), c.error);
  }
}

// What the writer writes, the reader reads back to the same numbers.
TEST(CurveFile, WrittenCurvesReadBackToTheSameNumbers) {
  MeasuredCurve c;
  c.kind = CurveKind::kImpedance;
  c.f = {10, 15.8489319, 25.1188643, 20000};
  c.magnitude = {6.21234567, 37.1, 5.99e-1, 123.456789};
  c.phase = {-0.000123456789, 45.5, -89.9, 12};
  for (const bool phase : {true, false}) {
    MeasuredCurve w = c;
    if (!phase) w.phase.clear();
    const std::string text = WriteCurveText(w, "Model of system A\nsecond line");
    EXPECT_EQ(text.rfind("* Model of system A second line\n", 0), 0u) << text;
    CurveReadError e;
    const auto back = ReadCurveText(text, CurveKind::kImpedance, &e);
    ASSERT_TRUE(back) << CurveErrorText(e);
    ASSERT_EQ(back->size(), w.size());
    for (size_t i = 0; i < w.size(); ++i) {
      EXPECT_NEAR(back->f[i], w.f[i], 1e-8 * w.f[i]);
      EXPECT_NEAR(back->magnitude[i], w.magnitude[i], 1e-8 * w.magnitude[i]);
      if (phase) {
        EXPECT_NEAR(back->phase[i], w.phase[i], 1e-8 * std::fabs(w.phase[i]));
      }
    }
    EXPECT_EQ(back->HasPhase(), phase);
  }
}

}  // namespace
}  // namespace woof
