#include "cli/data_input.h"

#include <algorithm>
#include <cctype>

#include "analysis/failure.h"
#include "analysis/rules.h"
#include "cli/progress_bar.h"
#include "cli/usage_error.h"
#include "core/text_util.h"

namespace errscope {

namespace {

constexpr std::size_t NamesListed = 20;  // names a refusal lists at most

// What the command line adds to the reader's messages.
constexpr FaultAdvice Advice{"read it with --decimal-comma", "--precision double holds it"};
constexpr std::string_view MissingAdvice = "; --missing skip leaves such observations out";

std::string NumberWord(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

template <typename Step>
decltype(auto) InFile(const std::string& file, Step&& step) {
  return WithContext(std::forward<Step>(step), [&] { return ShownFileName(file); });
}

// For a field the file lacks: the first line, read as data, may hold the names.
std::string HeadingHint(const DataTable& table) {
  if (!table.firstRowCouldBeHeading || !table.givenNames.empty()) return {};
  return "; line " + std::to_string(table.firstRowLine) + " was read as data: give --heading if it holds names";
}

std::string TooFewContext(const DataTable& table) {
  std::string context = ShownFileName(table.file) + " has " + std::to_string(table.observations);
  if (table.leftOut.count > 0)
    context += " with the values present; " + NumberWord(table.leftOut.count, "row was", "rows were") +
               " left out for a missing value";
  return context;
}

// The reader's text fields: the group field's, then the subject field's.
std::vector<std::size_t> TextFieldsOf(const ReadChoices& choices) {
  std::vector<std::size_t> fields;
  for (const std::size_t field : {choices.groupField, choices.subjectField})
    if (field != 0) fields.push_back(field);
  return fields;
}

void TakeTexts(const ReadChoices& choices, TableValues& values, DataTable& table) {
  std::size_t k = 0;
  if (choices.groupField != 0) {
    table.groupOf = values.takeTextNumbers(k);
    table.groupNames = values.takeTexts(k++);
  }
  if (choices.subjectField != 0) table.subjectOf = values.takeTextNumbers(k);
}

}  // namespace

std::string ShownFileName(const std::string& file) {
  return file == StandardInputName ? "standard input" : file;
}

std::string DataTable::name(std::size_t field) const {
  if (!givenNames.empty()) return givenNames[field - 1];
  if (!heading.empty() && field >= firstNamed) return std::string(heading[field - firstNamed]);
  return std::to_string(field);
}

// A binary search in keptFields, which must be ascending, gives the column's position: with fields
// 2 and 5 kept, field 5 is at index 1. The field must be a kept one and T must match the table's
// precision, because the vector of the other type is left empty.
template <typename T>
std::span<const T> DataTable::column(std::size_t field) const {
  const auto at = std::lower_bound(keptFields.begin(), keptFields.end(), field);
  const auto k = static_cast<std::size_t>(at - keptFields.begin());
  if constexpr (std::is_same_v<T, float>)
    return singles[k];
  else
    return doubles[k];
}
// The template's body is in this source file, so the two types that other files may use have to be
// instantiated here.
template std::span<const float> DataTable::column<float>(std::size_t) const;
template std::span<const double> DataTable::column<double>(std::size_t) const;

template <typename T>
std::span<T> DataTable::columnToHandOver(std::size_t field) {
  const auto at = std::lower_bound(keptFields.begin(), keptFields.end(), field);
  const auto k = static_cast<std::size_t>(at - keptFields.begin());
  if constexpr (std::is_same_v<T, float>)
    return singles[k];
  else
    return doubles[k];
}
template std::span<float> DataTable::columnToHandOver<float>(std::size_t);
template std::span<double> DataTable::columnToHandOver<double>(std::size_t);

std::optional<int> DataTable::decimalsOf(std::size_t field) const {
  if (decimals.empty()) return std::nullopt;
  const auto at = std::lower_bound(keptFields.begin(), keptFields.end(), field);
  return decimals[static_cast<std::size_t>(at - keptFields.begin())];
}

std::span<const double> DataTable::nearestOf(std::size_t field) const {
  if (nearest.empty()) return {};
  const auto at = std::lower_bound(keptFields.begin(), keptFields.end(), field);
  return nearest[static_cast<std::size_t>(at - keptFields.begin())];
}

DataTable OpenDataTable(const DataRequest& request) {
  DataTable table;
  table.file = request.file;
  table.reader = InFile(request.file, [&] {
    ReadingRules rules;
    rules.decimalComma = request.decimalComma;
    rules.comment = request.comment;
    const HeadingRule heading = !request.heading ? HeadingRule::Judged
                                : *request.heading ? HeadingRule::Present
                                                   : HeadingRule::Absent;
    return std::make_shared<TableReader>(request.file, rules, Advice, heading, request.checksum);
  });
  TableReader& reader = *table.reader;
  table.fields = reader.fields();
  table.fileBytes = reader.sizeAtOpen();
  if (table.fields == 0) throw AnalysisFailure(TooFewRowsMessage, ShownFileName(request.file) + " has 0");
  if (request.fields && static_cast<std::size_t>(*request.fields) != table.fields) {
    Fault wrong;
    wrong.kind = Fault::Kind::WrongCount;
    wrong.line = reader.firstRowLine();
    wrong.count = table.fields;
    wrong.expected = static_cast<std::size_t>(*request.fields);
    throw AnalysisFailure(wrong.message(), ShownFileName(request.file));
  }
  if (!request.names.empty() && request.names.size() != table.fields)
    throw UsageError("--names gives " + std::to_string(request.names.size()) + " names for " +
                     std::to_string(table.fields) + " fields");
  table.givenNames = request.names;
  const std::size_t names = reader.heading().size();
  if (names == table.fields || names + 1 == table.fields) {
    table.heading = reader.takeHeading();
    table.firstNamed = 1 + table.fields - names;
  } else {
    table.headingNames = names;
  }
  table.firstRowLine = reader.firstRowLine();
  table.firstRowCouldBeHeading = reader.firstRowCouldBeHeading();
  if (table.firstRowCouldBeHeading)
    table.notes.push_back("Line " + std::to_string(reader.firstRowLine()) +
                          " read as data: give --heading if it holds names.");
  return table;
}

void ReadDataValues(DataTable& table, const ReadChoices& choices, ProgressBar* progress) {
  ColumnRequest request;
  request.fields = choices.fields;
  request.expected = table.fields;
  request.missing = choices.missing;
  request.textFields = TextFieldsOf(choices);
  request.threads = choices.threads;
  request.parallel = choices.parallel;
  request.decimals = choices.decimals;
  bool started = false;
  if (progress)
    request.progress = [&](std::uint64_t done, std::uint64_t total) {
      if (!started) progress->start("reading", static_cast<std::size_t>(total));
      started = true;
      progress->update(static_cast<std::size_t>(done));
    };
  TableValues values = InFile(table.file, [&] { return table.reader->read(request); });
  table.checksum = InFile(table.file, [&] { return table.reader->checksum(); });
  table.window = table.reader->takeWindow();
  table.reader.reset();
  table.rows = values.rows();
  table.precision = choices.precision(table.rows);
  const Fault& fault = values.fault(table.precision);
  if (fault) {
    std::string message = fault.message(Advice);
    // The hint only where leaving such observations out lets the run go on.
    if (fault.kind == Fault::Kind::Missing && !values.faultIfSkipping(table.precision) &&
        values.observations() >= MinimumRows)
      message += MissingAdvice;
    throw AnalysisFailure(message, ShownFileName(table.file));
  }
  table.observations = values.observations();
  table.lines = values.lines();
  table.leftOut = values.leftOut();
  if (table.precision == Precision::Single) {
    TableColumns<float> taken = values.take<float>();
    table.keptFields = std::move(taken.fields);
    table.singles = std::move(taken.values);
    table.decimals = std::move(taken.decimals);
    table.nearest = std::move(taken.nearest);
  } else {
    TableColumns<double> taken = values.take<double>();
    table.keptFields = std::move(taken.fields);
    table.doubles = std::move(taken.values);
    table.decimals = std::move(taken.decimals);
  }
  TakeTexts(choices, values, table);
  const std::size_t fewest = choices.groupField != 0 ? 1 : MinimumRows;
  if (table.observations < fewest) throw AnalysisFailure(TooFewRowsMessage, TooFewContext(table));
}

std::size_t ResolveField(const std::string& given, const DataTable& table, const char* role) {
  const std::size_t count = table.fields;
  const std::string what = std::string(role) + " field ";
  // A whole number is a field's number; where it is also another field's
  // name (a heading of years or wavelengths) it is refused, and beyond the
  // fields it may be a name.
  if (!given.empty() && std::all_of(given.begin(), given.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const std::size_t number = given.size() > 12 ? 0 : std::stoul(given);
    std::vector<std::size_t> named;
    for (std::size_t f = 1; f <= count; ++f)
      if (table.name(f) == given) named.push_back(f);
    const bool inRange = number >= 1 && number <= count;
    if (inRange && (named.empty() || (named.size() == 1 && named.front() == number))) return number;
    if (inRange)
      throw UsageError(what + given + ": field " + std::to_string(number) + " has that number and field " +
                       std::to_string(named.front()) + " that name; give the fields other names with --names");
    if (named.size() == 1) return named.front();
    if (named.empty())
      throw UsageError(what + given + ": there is no field with that number (the file has " + std::to_string(count) +
                       ")" + HeadingHint(table));
  }
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  // The exact name, else the name ignoring letter case: one field, or a refusal naming them all.
  for (const bool exact : {true, false}) {
    std::vector<std::size_t> found;
    for (std::size_t f = 1; f <= count; ++f)
      if (exact ? table.name(f) == given : lower(table.name(f)) == lower(given)) found.push_back(f);
    if (found.size() == 1) return found.front();
    if (found.size() > 1) {
      std::string list;
      for (std::size_t k = 0; k < found.size(); ++k)
        list += (k == 0 ? "" : k + 1 == found.size() ? " and " : ", ") + std::to_string(found[k]);
      throw UsageError(what + InQuotes(given) + ": fields " + list +
                       (exact ? " have that name" : " have that name ignoring letter case") +
                       "; name the field by its number");
    }
  }
  std::string list;
  for (std::size_t f = 1; f <= std::min(count, NamesListed); ++f) list += (f == 1 ? "" : ", ") + table.name(f);
  if (count > NamesListed) list += ", ...";
  std::string why;
  if (table.givenNames.empty() && table.headingNames > 0)
    why = "; the heading line holds " + NumberWord(table.headingNames, "name", "names") + " for " +
          std::to_string(count) + " fields";
  throw UsageError(what + InQuotes(given) + ": no field has that name (the fields are " + list + ")" + why +
                   HeadingHint(table));
}

}  // namespace errscope
