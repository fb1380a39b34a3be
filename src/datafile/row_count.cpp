/*
 * Loops over the reader's lines until its end, where each line's kind decides whether the count
 * grows or a watch callback hears of it.
 */
#include "datafile/row_count.h"

#include "core/arith.h"

namespace errscope {

float CountRows(std::string_view typedName, const RowCountWatch& watch) {
  DataFileReader reader(typedName);
  float rows = 0;
  while (!reader.atEnd()) {
    // Calling an empty std::function throws, so each callback is tested first.
    if (watch.beforeLine) watch.beforeLine();
    const DataFileReader::CountedLine line = reader.countLine();
    switch (line.kind) {
      case DataFileReader::LineKind::Blank:
        if (watch.blankLine) watch.blankLine(line.length, rows);
        break;
      case DataFileReader::LineKind::Heading:
        if (watch.headingLine) watch.headingLine();
        break;
      case DataFileReader::LineKind::Row:
        // Float steps are exact up to 16777216; there, adding 1 rounds back to 16777216.
        rows = Store(Ext{rows} + 1);
        break;
    }
  }
  reader.close();
  return rows;
}

}  // namespace errscope
