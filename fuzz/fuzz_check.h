#pragma once
// Invariant checks for the fuzz targets: a broken invariant prints what was
// expected and aborts, which libFuzzer records as a crash with its input.
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace errscope::fuzz {

// The bytes as a C-like literal, for messages; a run of more than 16 equal
// bytes is shown once with its length in braces ("\x20{65000}").
inline std::string quoted(std::string_view bytes) {
  std::string out = "\"";
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    const auto c = static_cast<unsigned char>(ch);
    std::size_t run = 1;
    while (i + run < bytes.size() && bytes[i + run] == ch) ++run;
    if (run > 16) {
      char text[32];
      std::snprintf(text, sizeof text, "\\x%02X{%zu}", c, run);
      out += text;
      i += run - 1;
      continue;
    }
    if (c == '"' || c == '\\') {
      out += '\\';
      out += ch;
    } else if (c >= 32 && c < 127) {
      out += ch;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  return out + '"';
}

// A value with every digit needed to tell it from its neighbours.
inline std::string exact(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

[[noreturn]] inline void invariantFailed(const char* condition, const std::string& detail, const char* file,
                                         int line) {
  std::fprintf(stderr, "%s:%d: invariant failed: %s\n  %s\n", file, line, condition, detail.c_str());
  std::abort();
}

}  // namespace errscope::fuzz

// FUZZ_CHECK(condition, detail): detail is any expression convertible to std::string.
#define FUZZ_CHECK(condition, detail) \
  ((condition) ? (void)0 : ::errscope::fuzz::invariantFailed(#condition, (detail), __FILE__, __LINE__))
