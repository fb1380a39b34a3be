#include "cli/appended_file_check.h"

#include <string_view>

#include "analysis/failure.h"
#include "results/csv_document.h"
#include "results/json_document.h"
#include "results/shown_text.h"

namespace errscope {

namespace {

// A line as a message shows it: its first 40 characters.
std::string Shown(std::string_view line) {
  constexpr std::size_t Shown = 40;
  return "\"" + TerminalText(line.substr(0, Shown)) + (line.size() > Shown ? "...\"" : "\"");
}

// The cells of one CSV line (RFC 4180), or -1 when a quote is left open.
long CsvCells(std::string_view line) {
  long cells = 1;
  bool quoted = false;
  for (const char c : line) {
    if (c == '"') quoted = !quoted;
    else if (c == ',' && !quoted) ++cells;
  }
  return quoted ? -1 : cells;
}

// What is wrong with the file for `format`, or nothing.
std::string Fault(OutputFormat format, const AppendedFile& file) {
  if (file.size == 0) return {};
  if (!file.endsWithLineEnd)
    return "its last line, " + Shown(file.lastLine) + ", has no line end, so the record would be glued onto it";
  if (!file.lastLineWhole) return "its last line is longer than any record (over a MiB)";
  switch (format) {
    case OutputFormat::Json:
      if (IsJsonRecord(file.lastLine)) return {};
      return "its last line, " + Shown(file.lastLine) +
             ", is not a JSON Lines record of results (appended JSON is one object a line)";
    case OutputFormat::Csv: {
      const std::string document = CsvDocument({}, true);
      const std::string_view heading(document.data(), document.size() - 1);
      if (file.firstLine != heading)
        return "its first line, " + Shown(file.firstLine) + ", is not the CSV heading of these results";
      if (CsvCells(file.lastLine) != CsvCells(heading))
        return "its last line, " + Shown(file.lastLine) + ", is not a whole CSV record under that heading";
      return {};
    }
    case OutputFormat::Html: return "a page is written whole, never appended to";
    case OutputFormat::Screen: break;
  }
  // A result screen, or a group's line above one.
  if (file.firstLine != "ERRSCOPE" && !file.firstLine.starts_with("Group: "))
    return "its first line, " + Shown(file.firstLine) + ", does not begin a result screen";
  return {};
}

}  // namespace

void CheckAppendable(OutputFormat format, const AppendedFile& file, const std::string& path) {
  if (const std::string fault = Fault(format, file); !fault.empty())
    throw AnalysisFailure("cannot append to " + path, fault + "; nothing was written");
}

}  // namespace errscope
