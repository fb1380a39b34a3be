#pragma once
// Writing a figure's document, drawn whole in memory by the figure module.
#include <string>

namespace errscope {

// An AnalysisFailure when the file cannot be written.
void WriteFigure(const std::string& path, const std::string& document);

}  // namespace errscope
