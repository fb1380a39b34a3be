#pragma once
// Counting the observations of a data file: its lines that are not blank.
#include <functional>
#include <string_view>

#include "datafile/data_file_reader.h"

namespace errscope {

struct RowCountWatch {
  // Called before each line is read (a long count lets the screen redraw).
  std::function<void()> beforeLine;
  // Called for each blank line (empty, or blanks only) with its shape and the
  // number of rows counted before it.
  std::function<void(const DataFileReader::LineShape&, float rowsBefore)> blankLine;
};

// Opens the file, counts its rows line by line (constant memory) and closes it.
float CountRows(std::string_view typedName, const RowCountWatch& watch = {});

}  // namespace errscope
