#pragma once
// The working tables of the two built-in tables: each built-in row copied in
// with its distance to the sample size sought and its row number, and the
// search for the row whose sample size is nearest.
#include <cstddef>
#include <functional>

#include "core/arith.h"
#include "core/arrays.h"

namespace errscope {

// Where a working table keeps its built-in rows and its two working columns.
struct WorkingTableShape {
  int rows;            // built-in rows, 1..rows
  int width;           // numbers per built-in row, into columns 1..width (column 1 the sample size)
  int distanceColumn;  // |n − sample size|
  int numberColumn;    // the row number, from a running row counter
};

// Re-creates `table` (rows 0..shape.rows, columns 0..shape.numberColumn, all
// zero) and loads row i from builtInRow(i) for i = 1..rows, in order, calling
// onRowLoaded(i) after each.
template <typename BuiltInRow>
void FillWorkingTable(SingleMatrix& table, const WorkingTableShape& shape, float n, BuiltInRow builtInRow,
                      const std::function<void(int)>& onRowLoaded = {}) {
  table.create(shape.rows, shape.numberColumn);
  float rowCounter = 0;
  for (int i = 1; i <= shape.rows; ++i) {
    const auto row = builtInRow(i);
    for (int col = 1; col <= shape.width; ++col) table(i, col) = row[static_cast<std::size_t>(col - 1)];
    rowCounter = Store(Ext{rowCounter} + 1);
    table(i, shape.numberColumn) = rowCounter;
    table(i, shape.distanceColumn) = Store(std::fabs(Ext{n} - Ext{table(i, 1)}));
    if (onRowLoaded) onRowLoaded(i);
  }
}

// The first row starts as the best; a later row replaces it only when
// strictly nearer, so a tie keeps the earlier row (the smaller sample size).
// Returns the number of the best row.
inline float NearestTableRowOf(const SingleMatrix& table, const WorkingTableShape& shape) {
  float best = table(1, shape.distanceColumn);
  float row = table(1, shape.numberColumn);
  for (int j = 2; j <= shape.rows; ++j) {
    if (table(j, shape.distanceColumn) < best) {
      best = table(j, shape.distanceColumn);
      row = table(j, shape.numberColumn);
    }
  }
  return row;
}

}  // namespace errscope
