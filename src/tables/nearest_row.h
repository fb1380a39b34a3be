#pragma once
// The row of a working table whose sample size is nearest to the one sought.
#include "driver/console/arrays.h"

namespace errscope {

// Rows 1..rows hold their distance to the sample size in distanceColumn and
// their row number in numberColumn.  The first row starts as the best; a later
// row replaces it only when strictly nearer, so a tie keeps the earlier row
// (the smaller sample size).  Returns the number of the best row.
inline float NearestTableRowOf(const SingleMatrix& table, int rows, int distanceColumn, int numberColumn) {
  float best = table(1, distanceColumn);
  float row = table(1, numberColumn);
  for (int j = 2; j <= rows; ++j) {
    if (table(j, distanceColumn) < best) {
      best = table(j, distanceColumn);
      row = table(j, numberColumn);
    }
  }
  return row;
}

}  // namespace errscope
