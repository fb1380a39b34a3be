// Bounds-checked arrays: the 65,536-byte limit of one array, index checks,
// and the index given as a program number.
#include "core/arrays.h"

#include <gtest/gtest.h>

#include <string>

#include "support/fatal_message.h"

namespace errscope {
namespace {

using testing::fatalMessageOf;

// 16,384 elements of four bytes fill one array: bounds 0..16383.
TEST(Array, HoldsAtMostSixtyFiveThousandFiveHundredThirtySixBytes) {
  SingleArray a;
  a.create(16383);
  EXPECT_EQ(a.upper(), 16383);
  EXPECT_EQ(fatalMessageOf([&] { a.create(16384); }), msg::SubscriptOutOfRange);
  EXPECT_EQ(fatalMessageOf([&] { a.create(-1); }), msg::SubscriptOutOfRange);
  EXPECT_EQ(fatalMessageOf([&] { a.create(40000); }), msg::Overflow);  // no 16-bit bound
  TextArray names;
  EXPECT_EQ(fatalMessageOf([&] { names.create(16384); }), msg::SubscriptOutOfRange);
}

TEST(Array, CreatedZeroedWithTheBoundRoundedHalfToEven) {
  SingleArray a;
  EXPECT_FALSE(a.exists());
  a.create(2.5L);
  ASSERT_EQ(a.upper(), 2);
  a(1) = 7;
  a.create(3.5L);  // re-created: old contents discarded
  ASSERT_EQ(a.upper(), 4);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(a(i), 0.0f) << i;
  TextArray names;
  names.create(2);
  EXPECT_EQ(names(2), "");
}

TEST(Array, IndexesOutsideTheBoundsAreSubscriptOutOfRange) {
  SingleArray a;
  EXPECT_EQ(fatalMessageOf([&] { a(0); }), msg::SubscriptOutOfRange);  // absent: no element at all
  a.create(3);
  a(2) = 5;
  a(3) = 6;
  EXPECT_EQ(a.at(2.5L), 5);  // halves to even
  EXPECT_EQ(a.at(2.6L), 6);
  EXPECT_EQ(fatalMessageOf([&] { a(4); }), msg::SubscriptOutOfRange);
  EXPECT_EQ(fatalMessageOf([&] { a(-1); }), msg::SubscriptOutOfRange);
  EXPECT_EQ(fatalMessageOf([&] { a.at(3.5L); }), msg::SubscriptOutOfRange);
}

TEST(Array, ElementsOneToCountAsASpan) {
  SingleArray a;
  a.create(3);
  for (int i = 0; i <= 3; ++i) a(i) = static_cast<float>(10 * i);
  const auto series = a.oneTo(2);
  ASSERT_EQ(series.size(), 2u);
  EXPECT_EQ(series[0], 10);
  EXPECT_EQ(series[1], 20);
  EXPECT_TRUE(a.oneTo(0).empty());
  EXPECT_EQ(a.oneTo(3).size(), 3u);
  EXPECT_EQ(fatalMessageOf([&] { a.oneTo(4); }), msg::SubscriptOutOfRange);
}

// (rows + 1) × (fields + 1) <= 16,384: 5,460 observations of two fields,
// 4,095 of three, 3,275 of four.
TEST(SingleMatrix, DataMatrixLimits) {
  struct Case {
    int rows, cols;
    bool fits;
  };
  const Case cases[] = {{5460, 2, true}, {5461, 2, false}, {4095, 3, true}, {4096, 3, false},
                        {3275, 4, true}, {3276, 4, false}, {0, 16383, true}, {0, 16384, false}};
  for (const Case& c : cases) {
    SingleMatrix m;
    EXPECT_EQ(fatalMessageOf([&] { m.create(c.rows, c.cols); }), c.fits ? "" : msg::SubscriptOutOfRange)
        << c.rows << " x " << c.cols;
    EXPECT_EQ(m.exists(), c.fits);
  }
}

TEST(SingleMatrix, IndexesAreCheckedPerDimension) {
  SingleMatrix m;
  m.create(2, 3);
  EXPECT_EQ(m.rowUpper(), 2);
  EXPECT_EQ(m.colUpper(), 3);
  m(2, 3) = 1;
  m(1, 0) = 2;
  EXPECT_EQ(m(2, 3), 1);
  EXPECT_EQ(m(0, 3), 0);
  EXPECT_EQ(m(1, 0), 2);
  EXPECT_EQ(fatalMessageOf([&] { m(3, 0); }), msg::SubscriptOutOfRange);
  EXPECT_EQ(fatalMessageOf([&] { m(0, 4); }), msg::SubscriptOutOfRange);  // not the next row's first cell
  EXPECT_EQ(fatalMessageOf([&] { m(-1, 3); }), msg::SubscriptOutOfRange);
  m.release();
  EXPECT_FALSE(m.exists());
  EXPECT_EQ(fatalMessageOf([&] { m(0, 0); }), msg::SubscriptOutOfRange);
}

}  // namespace
}  // namespace errscope
