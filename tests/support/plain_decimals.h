#pragma once
// Decimal texts whose correctly rounded float and double are hard to get
// right: ties between floats, numbers just beside them, the range's edges,
// long digit strings, and random plain decimals.
#include <random>
#include <string>
#include <vector>

namespace errscope::testing {

inline std::vector<std::string> PlainDecimalTexts() {
  std::vector<std::string> texts = {"0",   "-0",   "-0.000", "00.000", "1.",  ".5",  "-.5", "007",
                                    "1.000000059604644775390625",  // the midpoint between 1 and the next float
                                    "1.0000000596046447753906251", "1.0000000596046447753906249",
                                    "16777217",  // a tie between the floats 16777216 and 16777218
                                    "-16777219",  // a tie rounded away from the odd float
                                    "340282356779733661637539395458142568447",  // just below the midpoint to 2^128
                                    "0.0000000000000000000000000000000000000000000014",  // a subnormal float
                                    "0.000123456789012345678901234567890123456789012345"};  // longer than the short path
  std::mt19937 random(7);
  for (int i = 0; i < 2000; ++i) {
    std::string text = i % 3 == 0 ? "-" : "";
    const int digits = std::uniform_int_distribution<int>(1, 30)(random);
    const int point = std::uniform_int_distribution<int>(0, digits)(random);
    for (int d = 0; d < digits; ++d) {
      if (d == point) text += '.';
      text += static_cast<char>('0' + std::uniform_int_distribution<int>(0, 9)(random));
    }
    texts.push_back(text);
  }
  return texts;
}

}  // namespace errscope::testing
