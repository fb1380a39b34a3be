#pragma once
// Readable, stable names for the cases of parameterized tests, made from
// what a case reads or prints: letters and digits stay, every other
// character becomes a word, and the parts are joined by '_'.
//
//   "-3.5"      -> minus_3_point_5        " 1E+07 " -> blank_1E_plus_07_blank
//   "a,b"       -> a_comma_b              ""        -> empty
//   0.1f        -> 0_point_1 (the shortest text that reads back as the float)
#include <charconv>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace errscope::testing {

inline std::string caseName(std::string_view text) {
  if (text.empty()) return "empty";
  std::string name;
  const auto append = [&name](std::string_view part) {
    if (!name.empty() && name.back() != '_') name += '_';
    name += part;
  };
  bool inWord = false;
  for (const char c : text) {
    const auto u = static_cast<unsigned char>(c);
    const bool alnum = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z');
    if (alnum) {
      if (!inWord) append("");
      name += c;
      inWord = true;
      continue;
    }
    inWord = false;
    switch (c) {
      case ' ': append("blank"); break;
      case '\t': append("tab"); break;
      case '\n': append("lf"); break;
      case '\r': append("cr"); break;
      case '.': append("point"); break;
      case '-': append("minus"); break;
      case '+': append("plus"); break;
      case ',': append("comma"); break;
      case '"': append("quote"); break;
      case '#': append("hash"); break;
      case '%': append("percent"); break;
      default: {
        char hex[8];
        std::snprintf(hex, sizeof hex, "x%02X", u);
        append(hex);
      }
    }
  }
  return name;
}

// The float by its shortest round-trip decimal form, so distinct values get
// distinct names (0 and -0 included).
inline std::string caseName(float value) {
  char text[32];
  const auto [end, error] = std::to_chars(text, text + sizeof text, value);
  return error == std::errc{} ? caseName(std::string_view(text, static_cast<std::size_t>(end - text))) : "unprintable";
}

}  // namespace errscope::testing
