#pragma once
// The three menus of an analysis, written once: the normality test's levels
// and the tolerance interval's confidences and proportions.  The dialogue
// shows their lines and asks for a reference number; the command line takes
// an entry by its value; the outputs name the chosen entries.
#include <span>
#include <string>
#include <string_view>

namespace errscope {

struct MenuEntry {
  int reference;           // the number the dialogue asks for (the normality level's table column)
  std::string_view text;   // the level as the menu writes it: ".05"
  double value;            // the number that text stands for
  std::string_view shown;  // as the result screen's sentence shows it (the proportions in percent: "95")
};

struct Menu {
  std::span<const std::string_view> lines;  // the menu as the dialogue shows it, each line ended
  std::span<const MenuEntry> entries;
  int defaultReference;  // the command line's default choice
};

namespace menu_data {
inline constexpr std::string_view NormalityLines[] = {
    "Probability levels available for normality check (.05 often used):",
    "Reference no: 2    3   4    5   6   7   8   9  10  11  12   13  14   15",
    "Prob:         0 .005 .01 .025 .05 .10 .25 .50 .75 .90 .95 .975 .99 .995",
};
inline constexpr MenuEntry NormalityEntries[] = {
    {2, "0", 0, "0"},          {3, ".005", 0.005, ".005"}, {4, ".01", 0.01, ".01"},   {5, ".025", 0.025, ".025"},
    {6, ".05", 0.05, ".05"},   {7, ".10", 0.10, ".10"},    {8, ".25", 0.25, ".25"},   {9, ".50", 0.50, ".50"},
    {10, ".75", 0.75, ".75"},  {11, ".90", 0.90, ".90"},   {12, ".95", 0.95, ".95"},  {13, ".975", 0.975, ".975"},
    {14, ".99", 0.99, ".99"},  {15, ".995", 0.995, ".995"},
};
inline constexpr std::string_view ConfidenceLines[] = {
    "Probability levels available for tolerance interval (.95 often used)",
    "Reference no:   1    2    3    4",
    "Prob:         .75  .90  .95  .99",
};
inline constexpr MenuEntry ConfidenceEntries[] = {
    {1, ".75", 0.75, ".75"}, {2, ".90", 0.90, ".90"}, {3, ".95", 0.95, ".95"}, {4, ".99", 0.99, ".99"}};
inline constexpr std::string_view ProportionLines[] = {
    "Proportion of errors to be within probability levels (.95 often used)",
    "Reference no:   1    2    3    4     5",
    "Proportion:   .75  .90  .95  .99  .999",
};
inline constexpr MenuEntry ProportionEntries[] = {{1, ".75", 0.75, "75"},
                                                  {2, ".90", 0.90, "90"},
                                                  {3, ".95", 0.95, "95"},
                                                  {4, ".99", 0.99, "99"},
                                                  {5, ".999", 0.999, "99.9"}};
}  // namespace menu_data

// The level of the normality test: its reference number is the column of the
// normality table (2 is level 0, 6 is .05).
inline constexpr Menu NormalityLevelMenu{menu_data::NormalityLines, menu_data::NormalityEntries, 6};
inline constexpr Menu ToleranceConfidenceMenu{menu_data::ConfidenceLines, menu_data::ConfidenceEntries, 3};
inline constexpr Menu ToleranceProportionMenu{menu_data::ProportionLines, menu_data::ProportionEntries, 3};

// The entry with that reference number, or none.
const MenuEntry* EntryWithReference(const Menu& menu, int reference);
// The entry whose level equals `value` (".1", "0.10" and "1e-1" all name .10), or none.
const MenuEntry* EntryWithValue(const Menu& menu, double value);
// The entry with that reference number, which must be one of the menu's.
const MenuEntry& ChosenEntry(const Menu& menu, int reference);
// The lowest and the highest reference number.
int FirstReference(const Menu& menu);
int LastReference(const Menu& menu);
// "0, .005, .01, …": the menu's levels, for a refusal.
std::string ListLevels(const Menu& menu);

}  // namespace errscope
