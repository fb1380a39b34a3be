#include "cli/data_input.h"

#include <algorithm>
#include <cctype>
#include <type_traits>

#include "analysis/failure.h"
#include "analysis/rules.h"
#include "cli/progress_bar.h"
#include "cli/usage_error.h"
#include "datafile/data_file_reader.h"

namespace errscope {

namespace {

// The rows by the row count's rules (neither blank nor the heading line),
// counted in a whole number: the dialogue's single-precision count would stop
// at 2^24.
std::size_t CountRows(const std::string& file, ProgressBar* progress) {
  if (progress) progress->start("counting", 0);
  return WithContext(
      [&] {
        DataFileReader reader(file);
        std::size_t rows = 0, lines = 0;
        while (!reader.atEnd()) {
          if (progress) progress->update(++lines);
          if (reader.countLine().kind == DataFileReader::LineKind::Row) ++rows;
        }
        return rows;
      },
      [&] { return file; });
}

// The number of values on the first row.
int FirstRowValues(const std::string& file) {
  return WithContext(
      [&] {
        DataFileReader reader(file);
        std::vector<float> row;
        reader.readRowOfAnyLength(row);
        return static_cast<int>(row.size());
      },
      [&] { return file; });
}

// The heading line's values, when the file has a heading line.
std::vector<std::string> HeadingNames(const std::string& file) {
  return WithContext([&] { return DataFileReader(file).readHeading(); }, [&] { return file; });
}

// Given names must fit the fields; the heading line names them when it has one
// value per field; otherwise they are numbered.
std::vector<std::string> SettleNames(const DataRequest& request, int fields) {
  if (!request.names.empty()) {
    if (static_cast<int>(request.names.size()) != fields)
      throw UsageError("--names gives " + std::to_string(request.names.size()) + " names for " +
                       std::to_string(fields) + " fields");
    return request.names;
  }
  std::vector<std::string> names = HeadingNames(request.file);
  if (static_cast<int>(names.size()) == fields) return names;
  names.clear();
  for (int f = 1; f <= fields; ++f) names.push_back(std::to_string(f));
  return names;
}

// What made a row fail: the reader names the line in its own messages; an
// overflow it meets inside a value is placed here.
std::string RowFailure(const FatalError& error, const DataFileReader& reader, const std::string& file,
                       const char* precision) {
  if (error.message() == msg::Overflow)
    return "a value on line " + std::to_string(reader.lineNumber()) + " of " + file + " is beyond the " + precision +
           "-precision range";
  return file;
}

}  // namespace

namespace {

template <typename T>
void ReadRows(const std::string& file, DataTable& table, ProgressBar* progress) {
  const std::size_t rows = table.rows;
  const std::size_t fields = table.names.size();
  table.columns.assign(fields, std::vector<double>(rows));
  table.lines.assign(rows, 0);
  if (progress) progress->start("reading", rows);
  DataFileReader reader = WithContext([&]() -> DataFileReader { return DataFileReader(file); }, [&] { return file; });
  std::vector<T> row(fields);
  for (std::size_t i = 0; i < rows; ++i) {
    try {
      table.lines[i] = static_cast<long>(reader.readRow(row));
    } catch (const FatalError& error) {
      throw AnalysisFailure(error.message(), RowFailure(error, reader, file, std::is_same_v<T, float> ? "single" : "double"));
    }
    for (std::size_t f = 0; f < fields; ++f) table.columns[f][i] = row[f];
    if (progress) progress->update(i + 1);
  }
  reader.close();
}

}  // namespace

void ReadDataValues(const std::string& file, DataTable& table, Precision precision, ProgressBar* progress) {
  if (precision == Precision::Double)
    ReadRows<double>(file, table, progress);
  else
    ReadRows<float>(file, table, progress);
}

std::string DataTable::place(std::size_t observation) const {
  if (observation < lines.size() && lines[observation] > 0) return "line " + std::to_string(lines[observation]);
  return "observation " + std::to_string(observation + 1);
}

int ResolveField(const std::string& given, const std::vector<std::string>& names, const char* role) {
  const int count = static_cast<int>(names.size());
  if (!given.empty() && std::all_of(given.begin(), given.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const long number = given.size() > 6 ? 0 : std::stol(given);
    if (number >= 1 && number <= count) return static_cast<int>(number);
    throw UsageError(std::string(role) + " field " + given + ": there is no field with that number (the file has " +
                     std::to_string(count) + ")");
  }
  for (int f = 0; f < count; ++f)
    if (names[static_cast<std::size_t>(f)] == given) return f + 1;
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  int found = 0, matches = 0;
  for (int f = 0; f < count; ++f)
    if (lower(names[static_cast<std::size_t>(f)]) == lower(given)) found = f + 1, ++matches;
  if (matches == 1) return found;
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  throw UsageError(std::string(role) + " field '" + given + "': no field has that name (the fields are " + list + ")");
}

DataTable OpenDataTable(const DataRequest& request, ProgressBar* progress) {
  DataTable table;
  table.rows = CountRows(request.file, progress);
  if (table.rows < MinimumRows)
    throw AnalysisFailure(TooFewRowsMessage, request.file + " has " + std::to_string(table.rows));
  const int fields = request.fields ? *request.fields : FirstRowValues(request.file);
  table.names = SettleNames(request, fields);
  return table;
}

}  // namespace errscope
