#include "datafile/row_count.h"

#include "core/arith.h"

namespace errscope {

float CountRows(std::string_view typedName, const RowCountWatch& watch) {
  DataFileReader reader(typedName);
  float rows = 0;
  while (!reader.atEnd()) {
    if (watch.beforeLine) watch.beforeLine();
    const DataFileReader::LineShape line = reader.skipLine();
    if (line.blank) {
      if (watch.blankLine) watch.blankLine(line, rows);
    } else {
      rows = store(Ext{rows} + 1);
    }
  }
  reader.close();
  return rows;
}

}  // namespace errscope
