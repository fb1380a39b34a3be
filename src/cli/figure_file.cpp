/*
 * Writes the bytes over any old content and closes the file before the last test, so that a failed
 * flush counts too.
 */
#include "cli/figure_file.h"

#include <fstream>

#include "analysis/failure.h"

namespace errscope {

void WriteFigure(const std::string& path, const std::string& document) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  if (file) file.write(document.data(), static_cast<std::streamsize>(document.size()));
  if (file) file.close();
  if (!file) throw AnalysisFailure(msg::PathFileAccess, "cannot write the figure " + path);
}

}  // namespace errscope
