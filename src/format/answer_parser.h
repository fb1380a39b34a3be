#pragma once
// Keyboard answers: pure parsing of one typed line into the value asked for,
// or a refusal ("Redo from start", or "Overflow" then "Redo from start").
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace errscope {

enum class Refusal { None, Redo, Overflow };

struct TextAnswer {
  Refusal refusal = Refusal::None;
  std::string text;
};
struct NumberAnswer {
  Refusal refusal = Refusal::None;
  float value = 0;
};
struct WholeAnswer {
  Refusal refusal = Refusal::None;
  std::int16_t value = 0;
};

TextAnswer ParseTextAnswer(std::string_view line);
NumberAnswer ParseNumericAnswer(std::string_view line);
WholeAnswer ParseWholeAnswer(std::string_view line);

}  // namespace errscope
