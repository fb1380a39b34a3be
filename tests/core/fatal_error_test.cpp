// The fatal error and its location text " in line N of module ERRSCOPE at
// address SSSS:OOOO".
#include "core/fatal_error.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace errscope {
namespace {

std::string locationOf(const char* file, unsigned line) {
  return FatalError(msg::Overflow, SourceLocation{file, line}).locationText();
}

bool isUpperHex(std::string_view digits) {
  return !digits.empty() && digits.find_first_not_of("0123456789ABCDEF") == std::string_view::npos;
}

TEST(FatalError, LocationTextNamesTheLineTwice) {
  const std::string text = locationOf("src/stats/normal_measures.cpp", 300);
  const std::string prefix = " in line 300 of module ERRSCOPE at address ";
  ASSERT_EQ(text.size(), prefix.size() + 9) << text;
  EXPECT_EQ(text.substr(0, prefix.size()), prefix);
  EXPECT_TRUE(isUpperHex(text.substr(prefix.size(), 4))) << text;
  EXPECT_EQ(text.substr(prefix.size() + 4), ":012C");
  // Beyond 65,535 the offset keeps the line's low sixteen bits.
  const std::string beyond = locationOf("a.cpp", 70000);
  EXPECT_EQ(beyond.substr(0, 15), " in line 70000 ");
  EXPECT_EQ(beyond.substr(beyond.size() - 5), ":1170");
}

// The segment depends on the file's name only, not on where the tree was
// built, so the same fault always reads alike.
TEST(FatalError, SegmentDependsOnTheFileNameOnly) {
  const auto segment = [](const char* file) { return locationOf(file, 1).substr(41, 4); };
  EXPECT_EQ(segment("/home/a/src/stats/t_quantile.cpp"), segment("/tmp/b/t_quantile.cpp"));
  EXPECT_EQ(segment("t_quantile.cpp"), segment("/tmp/b/t_quantile.cpp"));
  EXPECT_NE(segment("t_quantile.cpp"), segment("normal_quantile.cpp"));
}

TEST(FatalError, FailCarriesTheMessageAndTheCallersLine) {
  const unsigned line = __LINE__ + 2;
  try {
    Fail(msg::DivisionByZero);
    FAIL() << "fail returned";
  } catch (const FatalError& error) {
    EXPECT_EQ(error.message(), msg::DivisionByZero);
    EXPECT_EQ(error.where().line_number(), line);
    EXPECT_NE(std::string(error.where().file_name()).find("fatal_error_test.cpp"), std::string::npos);
  }
}

}  // namespace
}  // namespace errscope
