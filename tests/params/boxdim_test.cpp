#include "params/boxdim.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/boxcalc.h"
#include "params/params_fixture.h"

namespace woof {
namespace {

constexpr double kDefaultVB = 0.02;

class BoxDimTest : public ParamsTest {
 protected:
  static std::string Pad(std::string t, size_t n) {
    t.resize(n, ' ');
    return t;
  }
  // Inner row y of the small windows at (20, 4)-(60, 11), from inner column x to the frame.
  static std::string Small(const TextPage& p, int y, int x = 1) {
    return Text(p, 4 + y, 20 + x, 59);
  }
  // The page at the last key: the window with its results, waiting for any key.
  const TextPage& Result() const { return pages.back(); }
};

TEST_F(BoxDimTest, StandardRatioTable) {
  Push(kEnterKey);
  BoxDimensions(kDefaultVB, 2);
  ASSERT_EQ(pages.size(), 1u);
  const TextPage& p = pages[0];
  EXPECT_EQ(p.At(0, 0).ch, 218) << Dump(p);
  EXPECT_EQ(p.At(79, 24).ch, 217);
  EXPECT_NE(Text(p, 0).find(" Box Dimensions "), std::string::npos);
  EXPECT_EQ(Text(p, 1, 3, 37), "Volume of Box : C     20.000 liters");
  EXPECT_EQ(Text(p, 2, 20, 35), "      0.706 Ft^3");
  std::string heads(66, ' ');
  heads.replace(7 - 1, 6, "Ratios");
  heads.replace(21 - 1, 6, "Height");
  heads.replace(41 - 1, 5, "Width");
  heads.replace(61 - 1, 6, "Length");
  EXPECT_EQ(Text(p, 4, 1, 66), heads);
  EXPECT_EQ(Text(p, 5, 1, 78), std::string(78, '\xC4'));
  EXPECT_TRUE(AllAttr(p, 5, 1, 78, Attr(Blue, White)));
  const auto rows = StandardRatioSides(kDefaultVB);
  for (int k = 1; k <= 9; ++k) {
    const int y = 4 + 2 * k;
    EXPECT_EQ(Text(p, y, 3, 15), standardRatios[k - 1].label) << k;
    EXPECT_EQ(Text(p, y, 20, 39), Pad(rows[k - 1].height, 20)) << k;
    EXPECT_EQ(Text(p, y, 40, 59), Pad(rows[k - 1].width, 20)) << k;
    EXPECT_EQ(Text(p, y, 60, 78), Pad(rows[k - 1].length, 19)) << k;
    EXPECT_EQ(Text(p, y + 1, 1, 78), std::string(78, ' ')) << k;
  }
  // Rows 2 and 3 have the same product of ratios and so the same height; row 7 is 1, 1.4, 1.9.
  EXPECT_EQ(Text(p, 8, 20, 26), "6 3/4 \"");
  EXPECT_EQ(Text(p, 10, 20, 26), "6 3/4 \"");
  EXPECT_EQ(Text(p, 18, 3, 15), "1.0,1.40,1.90");
  EXPECT_EQ(Text(p, 18, 20, 28), "7 11/16 \"");
  EXPECT_EQ(Text(p, 18, 40, 49), "10 13/16 \"");
  EXPECT_EQ(Text(p, 18, 60, 69), "14 11/16 \"");
  // The key closes the window.
  EXPECT_EQ(Page().At(0, 0).ch, ' ');
}

TEST_F(BoxDimTest, FixedDimensionsWithTheStartValues) {
  for (Key k : {kEnterKey, kEscKey}) {
    ResetWindows();
    pages.clear();
    Push(k);  // leaves the fields as they are
    Push(kEnterKey);
    FixedBoxDimensions(kDefaultVB, 0);
    ASSERT_EQ(pages.size(), 2u);
    const TextPage& entry = pages[0];
    EXPECT_NE(Text(entry, 4).find(" Fixed Box Dimensions "), std::string::npos) << Dump(entry);
    EXPECT_EQ(Small(entry, 1), Pad("Volume of Box : A  "
                                   "     20.000 liters",
                                   39));
    EXPECT_EQ(Small(entry, 2), Pad("                   "
                                   "      0.706 Ft^3",
                                   39));
    EXPECT_EQ(Small(entry, 3), Pad("Enter any two dimensions in inches", 39));
    EXPECT_EQ(Small(entry, 4), Pad("Dimension 1     =    8.000", 39));
    EXPECT_EQ(Small(entry, 5), Pad("Dimension 2     =   14.000", 39));
    EXPECT_EQ(Small(entry, 6), Pad("Dimension 3     =   10.897", 39));

    const TextPage& p = Result();
    EXPECT_EQ(Small(p, 4, 21), Pad("8 0/16 \"", 19)) << Dump(p);
    EXPECT_EQ(Small(p, 5, 21), Pad("14 0/16 \"", 19));
    EXPECT_EQ(Small(p, 6, 21), Pad("10 7/8 \"", 19));
    EXPECT_EQ(Small(p, 4), Pad("Dimension 1     =   8 0/16 \"", 39));
  }
}

TEST_F(BoxDimTest, FixedDimensionsFromTypedSides) {
  struct Case {
    const char* name;
    std::function<void()> type;
    const char *a, *b, *c;
  } cases[] = {
      {"12 and 10",
       [this] {
         Push(kRightKey);
         Push(kLeftKey);  // from the 8 to the blank before it
         Type("12");
         Push(kEnterKey);
         Push(kRightKey);
         Type("10");
         Push(kEnterKey);
       },
       "12 0/16 \"", "10 0/16 \"", "10 3/16 \""},
      // A three-digit entry fills the field from its first column: no digit of it stays.
      {"100 and 14",
       [this] {
         Push(kRightKey);
         Push(kLeftKey, 2);
         Type("100");
         Push(kEnterKey);
       },
       "100 0/16 \"", "14 0/16 \"", "0 7/8 \""},
      // A side that rounds to nothing leaves no third side.
      {"0 and 14",
       [this] {
         Push(kRightKey);
         Type("0");
         Push(kEnterKey);
       },
       "0 0/16 \"", "14 0/16 \"", "out of range"},
      // Two sides of 1/16 inch would need a third of some 312,000 inches.
      {"0.063 and 0.063",
       [this] {
         Push(kRightKey);
         Type("0.063");
         Push(kEnterKey);
         Push(kRightKey);
         Type("0.063");
         Push(kEnterKey);
       },
       "0 1/16 \"", "0 1/16 \"", "out of range"},
  };
  for (const Case& c : cases) {
    ResetWindows();
    pages.clear();
    c.type();
    Push(kEnterKey);  // leaves the window
    Push(kEnterKey);  // any key after the result
    FixedBoxDimensions(kDefaultVB, 0);
    const TextPage& p = Result();
    EXPECT_EQ(Small(p, 4, 21), Pad(c.a, 19)) << c.name << Dump(p);
    EXPECT_EQ(Small(p, 5, 21), Pad(c.b, 19)) << c.name;
    EXPECT_EQ(Small(p, 6, 21), Pad(c.c, 19)) << c.name;
    EXPECT_EQ(Small(p, 4), Pad(std::string("Dimension 1     =   ") + c.a, 39)) << c.name;
    EXPECT_EQ(term.Pending(), 0u) << c.name;
  }
}

TEST_F(BoxDimTest, CustomRatiosWithTheStartValues) {
  Push(kEnterKey);
  Push(kEnterKey);
  CustomBoxRatios(kDefaultVB, 1);
  ASSERT_EQ(pages.size(), 2u);
  const TextPage& entry = pages[0];
  EXPECT_NE(Text(entry, 4).find(" Custom Box Ratios "), std::string::npos) << Dump(entry);
  EXPECT_EQ(Small(entry, 1), Pad("Volume of Box : B  "
                                 "     20.000 liters",
                                 39));
  EXPECT_EQ(Small(entry, 3), Pad("Enter remaining ratios", 39));
  EXPECT_EQ(Small(entry, 4), Pad("Height Ratio =    1.0", 39));
  EXPECT_EQ(Small(entry, 5), Pad("Width  Ratio =    1.400", 39));
  EXPECT_EQ(Small(entry, 6), Pad("Length Ratio =    1.900", 39));

  const TextPage& p = Result();
  EXPECT_EQ(Small(p, 3), Pad("Box Dimensions in inches", 39)) << Dump(p);
  EXPECT_EQ(Small(p, 4), Pad("Height =       7 11/16 \"", 39));
  EXPECT_EQ(Small(p, 5), Pad("Width  =       10 13/16 \"", 39));
  EXPECT_EQ(Small(p, 6), Pad("Length =       14 11/16 \"", 39));
  EXPECT_EQ(Small(p, 2), Pad("                   "
                             "      0.706 Ft^3",
                             39));
}

TEST_F(BoxDimTest, CustomRatioOfZero) {
  Push(kRightKey);
  Type("0000");  // "  1.400" -> "   .000"
  Push(kEnterKey);
  Push(kEnterKey);
  Push(kEnterKey);
  CustomBoxRatios(kDefaultVB, 0);
  const TextPage& p = Result();
  EXPECT_EQ(Small(p, 4), Pad("Height =       out of range", 39)) << Dump(p);
  EXPECT_EQ(Small(p, 5), Pad("Width  =       out of range", 39));
  EXPECT_EQ(Small(p, 6), Pad("Length =       out of range", 39));
}

}  // namespace
}  // namespace woof
