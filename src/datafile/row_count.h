#pragma once
// Counting the observations of a data file: its lines that are neither blank
// nor the heading line.
#include <functional>
#include <string_view>

#include "datafile/data_file_reader.h"

namespace errscope {

struct RowCountWatch {
  // Called before each line is read (a long count lets the screen redraw).
  std::function<void()> beforeLine;
  // Called for each blank line (empty, or blanks only) with its length and
  // the number of rows counted before it.
  std::function<void(std::size_t length, float rowsBefore)> blankLine;
  // Called when the first line that is not blank is a heading line (none of
  // its values begins with a number): it is no row, and the loads skip it.
  std::function<void()> headingLine;
};

// Opens the file, counts its rows line by line (constant memory) and closes it.
float CountRows(std::string_view typedName, const RowCountWatch& watch = {});

}  // namespace errscope
