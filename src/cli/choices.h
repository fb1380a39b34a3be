#pragma once
// The levels the command line accepts, as the dialogue's menus offer them,
// and the strict reading of a number given as an option's value.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "report/result_screen.h"

namespace errscope {

// The normality menu's levels; the level at index k is the table column k + 2.
inline constexpr std::string_view NormalityLevelTexts[] = {"0",   ".005", ".01", ".025", ".05", ".10", ".25",
                                                           ".50", ".75",  ".90", ".95",  ".975", ".99", ".995"};
// The tolerance menus; index k is reference no. k + 1.  The confidences are
// the texts the result screen shows; the proportions are written as
// fractions here, where the screen shows percents.
inline constexpr const auto& ConfidenceLevelTexts = ToleranceConfidenceTexts;
inline constexpr std::string_view ProportionLevelTexts[] = {".75", ".90", ".95", ".99", ".999"};

// The whole text as a number (sign, digits, point, exponent as the data file
// writes them); nothing else may follow.  No value for a text that is not
// one number or lies beyond the double range.
std::optional<double> StrictNumber(std::string_view text);

// The index in `allowed` of the level whose value equals the number `text`
// stands for (".1", "0.10" and "1e-1" all name .10); none when it names none.
std::optional<int> MatchLevel(std::string_view text, std::span<const std::string_view> allowed);

// "0, .005, .01, …": the allowed values for a refusal.
std::string ListLevels(std::span<const std::string_view> allowed);

// The value of a level text (".05" → 0.05).
double LevelValue(std::string_view text);

}  // namespace errscope
