#pragma once
// The result's schema, written once: one table of members, each with its place
// in JSON, its CSV column, its type, its meaning and how it is read from an
// AnalysisResult.  JSON, CSV and both bindings are generated from this table
// alone, so a new member is one line here (and its computation in the
// analysis); no writer names a member of its own.
//
// A member's JSON path is its keys from the top, joined by '.'
// ("absolute.bias", "agreement.deming.slope"); its CSV column is a name of
// its own (intervals take two columns, COLUMN_lower and COLUMN_upper).  A
// member may stand in one format only: an empty path keeps it out of JSON, an
// empty column out of CSV.  The table's order is both formats' order.
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "analysis/result.h"

namespace errscope {

enum class MemberType {
  Number,    // a number in the analysis's precision
  Whole,     // a count or a field number
  Text,
  Truth,
  Interval,  // [lower, upper]
  Wholes,    // a list of whole numbers (JSON array; CSV: separated by blanks)
  Texts,     // a list of texts (JSON array; CSV: separated by blanks)
  Numbers,   // a list of numbers, one may be none (JSON array, null; CSV: separated by blanks, NA)
  Intervals, // a list of intervals, one may be none (JSON array of [lower, upper] or null; CSV: two
             // columns as an interval's, each separated by blanks, NA)
};

using NumberList = std::vector<std::optional<double>>;
using IntervalList = std::vector<std::optional<Interval<double>>>;

// A member's value in one analysis: none (JSON null, an empty CSV cell) or a
// value of the member's type.
using MemberValue = std::variant<std::monostate, double, std::int64_t, std::string, bool, Interval<double>,
                                 std::vector<std::int64_t>, std::vector<std::string>, NumberList, IntervalList>;

struct Member {
  std::string path;    // JSON keys from the top, joined by '.'; empty: not in JSON
  std::string column;  // CSV column; empty: not in CSV
  MemberType type;
  std::string meaning;  // one line, for the man page and the bindings' documentation
  std::function<MemberValue(const AnalysisResult&)> value;
  bool summary = false;  // a column of a report's summary table of several analyses
};

// Every member, in order.
std::span<const Member> ResultMembers();

// A group of members that is absent as a whole in some analyses: JSON writes
// the group itself as null, CSV leaves its cells empty.
struct OptionalGroup {
  std::string_view path;
  bool (*present)(const AnalysisResult&);
};
std::span<const OptionalGroup> OptionalGroups();

// The optional group `path` lies in, or none.
const OptionalGroup* OptionalGroupOf(std::string_view path);

// The heading of the members under `path` (an object of the JSON:
// "absolute", "agreement.passing_bablok"), for a document that heads them.
std::string TitleOf(std::string_view path);

// The type's one-word name in the bindings' tables of members ("number", "wholes", …).
const char* MemberTypeName(MemberType type);

// The warnings of an analysis, in the words every output gives them.
std::vector<std::string> WarningsOf(const AnalysisResult& result);

}  // namespace errscope
