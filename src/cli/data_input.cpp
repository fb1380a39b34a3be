#include "cli/data_input.h"

#include <algorithm>
#include <cctype>

#include "cli/analysis.h"
#include "cli/failure.h"
#include "cli/progress_bar.h"
#include "datafile/data_file_reader.h"
#include "datafile/row_count.h"

namespace errscope {

namespace {

constexpr std::string_view TooFewRows = "An analysis needs at least 3 rows of data; this file has too few.";

std::size_t countRows(const std::string& file, ProgressBar* progress) {
  std::size_t lines = 0;
  RowCountWatch watch;
  if (progress) {
    progress->start("counting", 0);
    watch.beforeLine = [&] { progress->update(++lines); };
  }
  const float rows = WithContext([&] { return CountRows(file, watch); }, [&] { return file; });
  return static_cast<std::size_t>(rows);
}

int firstLineValues(const std::string& file) {
  return WithContext(
      [&] {
        DataFileReader reader(file);
        while (!reader.atEnd()) {
          const std::string line = reader.readLine();
          if (line.find_first_not_of(' ') != std::string::npos) return CountLineValues(line);
        }
        return 0;
      },
      [&] { return file; });
}

std::vector<std::string> settleNames(const DataRequest& request, int fields) {
  if (request.names.empty()) {
    std::vector<std::string> names;
    for (int f = 1; f <= fields; ++f) names.push_back(std::to_string(f));
    return names;
  }
  if (static_cast<int>(request.names.size()) != fields)
    throw UsageError("--names gives " + std::to_string(request.names.size()) + " names for " +
                     std::to_string(fields) + " fields");
  return request.names;
}

}  // namespace

void ReadDataValues(const std::string& file, DataTable& table, ProgressBar* progress) {
  const std::size_t rows = table.rows;
  const std::size_t fields = table.names.size();
  table.columns.assign(fields, std::vector<float>(rows));
  if (progress) progress->start("reading", rows);
  DataFileReader reader(file);
  for (std::size_t i = 0; i < rows; ++i) {
    for (std::size_t f = 0; f < fields; ++f) {
      table.columns[f][i] = WithContext([&] { return reader.readValue(); },
                                        [&] {
                                          return "value " + std::to_string(f + 1) + " of " + table.place(i) +
                                                 " (" + file + ")";
                                        });
    }
    if (progress) progress->update(i + 1);
  }
  reader.close();
}

std::string DataTable::place(std::size_t observation) const {
  if (observation < lines.size() && lines[observation] > 0) return "line " + std::to_string(lines[observation]);
  return "observation " + std::to_string(observation + 1);
}

int CountLineValues(std::string_view line) {
  int count = 0;
  std::size_t pos = 0;
  const auto skipBlanks = [&] {
    while (pos < line.size() && line[pos] == ' ') ++pos;
  };
  for (bool afterComma = false;;) {
    skipBlanks();
    if (pos == line.size()) return afterComma ? count + 1 : count;
    while (pos < line.size() && line[pos] != ' ' && line[pos] != ',') ++pos;
    ++count;
    skipBlanks();
    afterComma = pos < line.size() && line[pos] == ',';
    if (afterComma) ++pos;
  }
}

int ResolveField(const std::string& spec, const std::vector<std::string>& names, const char* role) {
  const int count = static_cast<int>(names.size());
  if (!spec.empty() && std::all_of(spec.begin(), spec.end(), [](unsigned char c) { return std::isdigit(c); })) {
    const long number = spec.size() > 6 ? 0 : std::stol(spec);
    if (number >= 1 && number <= count) return static_cast<int>(number);
    throw UsageError(std::string(role) + " field " + spec + ": there is no field with that number (the file has " +
                     std::to_string(count) + ")");
  }
  for (int f = 0; f < count; ++f)
    if (names[static_cast<std::size_t>(f)] == spec) return f + 1;
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
  };
  int found = 0, matches = 0;
  for (int f = 0; f < count; ++f)
    if (lower(names[static_cast<std::size_t>(f)]) == lower(spec)) found = f + 1, ++matches;
  if (matches == 1) return found;
  std::string list;
  for (const std::string& name : names) list += (list.empty() ? "" : ", ") + name;
  throw UsageError(std::string(role) + " field '" + spec + "': no field has that name (the fields are " + list + ")");
}

DataTable OpenDataTable(const DataRequest& request, ProgressBar* progress) {
  DataTable table;
  table.rows = countRows(request.file, progress);
  if (table.rows < MinimumObservations)
    throw AnalysisFailure(TooFewRows, request.file + " has " + std::to_string(table.rows));
  const int fields = request.fields ? *request.fields : firstLineValues(request.file);
  table.names = settleNames(request, fields);
  return table;
}

}  // namespace errscope
