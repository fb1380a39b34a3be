#pragma once
// The data file as the command line reads it: the dialogue's reading rules
// (the row count, then the rows in order) through the datafile layer, with no
// array limit: the values go into vectors as long as memory allows.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/precision.h"

namespace errscope {

class ProgressBar;

struct DataTable {
  std::vector<std::string> names;           // field names, field 1 first
  std::size_t rows = 0;                     // observations: the non-blank lines
  // columns[f][i]: field f + 1 of observation i + 1, read as single values
  // (exactly as the dialogue reads them) or as double values.
  std::vector<std::vector<double>> columns;
  // "line 7" (or "observation 7" where the line is not known), for messages.
  std::string place(std::size_t observation) const;
  std::vector<long> lines;                  // the line of each observation's first value, when known
};

struct DataRequest {
  std::string file;
  std::optional<int> fields;       // values per observation; default: those of the first data line
  std::vector<std::string> names;  // default: the heading line's, else 1, 2, …
};

// Counts the rows and settles the fields and their names; no values yet.
// Fewer than 3 observations, and failures of the file, are AnalysisFailures;
// names that do not fit the field count are a UsageError.
DataTable OpenDataTable(const DataRequest& request, ProgressBar* progress = nullptr);

// Reads the values of every observation into table.columns, each correctly
// rounded to single precision or to double.
void ReadDataValues(const std::string& file, DataTable& table, Precision precision, ProgressBar* progress = nullptr);

// The field number (1-based) that `given` names: a whole number, or a field name
// (exact, else the one name that matches ignoring letter case); a UsageError
// otherwise.
int ResolveField(const std::string& given, const std::vector<std::string>& names, const char* role);

}  // namespace errscope
