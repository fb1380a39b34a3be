#pragma once
// The data file as the command line reads it: the dialogue's reading rules
// through the datafile layer's TableReader, with no array limit.  The file is
// read once: OpenDataTable reads up to the first row (the heading line and the
// number of fields), the fields are resolved by their numbers or names, and
// ReadDataValues reads every row on several threads, keeping the values of
// the fields asked for only, in the precision chosen once the rows are
// counted.  Only those fields must hold numbers; the others may hold text or
// nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datafile/table_reader.h"

namespace errscope {

class ProgressBar;

struct DataRequest {
  std::string file;                // `-`: standard input
  std::optional<int> fields;       // values per observation; default: those of the first data line
  std::vector<std::string> names;  // default: the heading line's, else 1, 2, …
  bool decimalComma = false;       // ';' between the values, ',' marking the decimals
  std::optional<bool> heading = std::nullopt;  // whether the first line holds names; none: judged from the first two lines
  char comment = 0;                // lines beginning with it are skipped; 0: none
  bool checksum = false;           // compute the SHA-256 of the file's bytes
};

struct DataTable {
  std::string file;
  std::size_t fields = 0;  // values on every row
  std::uint64_t fileBytes = 0;  // the file's size when it was opened

  // After ReadDataValues:
  std::size_t rows = 0;          // the lines read as rows, left-out ones included
  std::size_t observations = 0;  // the rows kept: the values of every kept field
  Precision precision = Precision::Single;
  // The kept fields (1-based, ascending) and their values in the precision
  // chosen, by observation: singles in single precision, doubles in double.
  std::vector<std::size_t> keptFields;
  std::vector<Column<float>> singles;
  std::vector<Column<double>> doubles;
  // With ReadChoices::decimals, the decimals written of each kept field: its
  // most places after the point, and in single precision the doubles
  // nearest its values' texts that carry them (in double precision the
  // values themselves do).
  std::vector<int> decimals;
  std::vector<Column<double>> nearest;
  LineMap lines;    // the file line of each observation
  LeftOut leftOut;  // observations left out for a missing value (--missing skip)
  // The reading window's memory, kept for the analysis's working arrays.
  GrowingBytes window;
  // With a group field: each observation's group number (FirstSeenNames::None:
  // its group is missing) and the groups' names, in the order first seen.
  std::vector<std::uint32_t> groupOf;
  std::vector<std::string> groupNames;
  // With a subject field: each observation's subject number, in the order
  // first seen (FirstSeenNames::None: its subject is missing).
  std::vector<std::uint32_t> subjectOf;
  std::string checksum;  // the SHA-256 of the file's bytes, when asked for
  // What the reading assumed where the file left it open, for every output
  // and standard error.
  std::vector<std::string> notes;

  // The name of field f (1-based): given, else from the heading line when it
  // has one name per field, or one fewer (R's row names have none: then the
  // names are those of fields 2, 3, …), else its number.
  std::string name(std::size_t field) const;
  // "line 7", for messages.
  std::string place(std::size_t observation) const { return "line " + std::to_string(lines.lineOf(observation)); }
  // The values of a kept field, in the precision read.
  template <typename T>
  std::span<const T> column(std::size_t field) const;
  // The same memory, writable: for handing it over to the analysis.
  template <typename T>
  std::span<T> columnToHandOver(std::size_t field);
  // A kept field's places after the point (none when the decimals were not
  // read) and the doubles that carry its decimals (empty: the values).
  std::optional<int> decimalsOf(std::size_t field) const;
  std::span<const double> nearestOf(std::size_t field) const;

  // Internal: the names, and the reader open between the two steps.
  std::vector<std::string> givenNames;
  NameList heading;
  std::size_t firstNamed = 1;  // the field the heading's first name names
  std::size_t headingNames = 0;  // the names of a heading that does not fit the fields
  std::size_t firstRowLine = 0;
  bool firstRowCouldBeHeading = false;  // read as data, though it could be a heading
  std::shared_ptr<TableReader> reader;
};

// The data file as messages name it: `-` is "standard input".
std::string ShownFileName(const std::string& file);

// Opens the file and reads up to its first row: the fields and their names,
// no values yet.  A file without rows, and failures of the file, are
// AnalysisFailures; a first row of other than `fields` values too, at once;
// names that do not fit the field count are a UsageError.
DataTable OpenDataTable(const DataRequest& request);

struct ReadChoices {
  std::vector<std::size_t> fields;  // the fields to keep (1-based)
  // The precision, decided once the rows are counted.
  std::function<Precision(std::size_t rows)> precision = [](std::size_t) { return Precision::Single; };
  MissingValues missing = MissingValues::Stop;
  std::size_t groupField = 0;  // the field whose texts group the observations (1-based; 0: none)
  std::size_t subjectField = 0;  // the field whose texts name each observation's subject (1-based; 0: none)
  unsigned threads = 0;  // 0: UsableCores()
  ParallelFor parallel = {};  // the run's threads (empty: `threads` of the reader's own)
  bool decimals = false;      // also the decimals written (DataTable::decimals)
};

// Reads every row, keeping the chosen fields' values.  The first fault in
// file order (a row of the wrong length, a kept value that is not a number,
// a missing one unless skipped) and fewer than 3 observations (with a group
// field: none, the groups being counted one by one) are AnalysisFailures.
void ReadDataValues(DataTable& table, const ReadChoices& choices, ProgressBar* progress = nullptr);

// The field number (1-based) that `given` names: a whole number, or a field
// name (exact, else the one name that matches ignoring letter case); a
// UsageError otherwise, and where two fields have the name.
std::size_t ResolveField(const std::string& given, const DataTable& table, const char* role);

}  // namespace errscope
