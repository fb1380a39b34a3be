#pragma once
// Golden files: screens and transcripts kept under tests/ and compared byte
// for byte.
#include <filesystem>
#include <string>

namespace errscope::testing {

// Compares `text` with the file at `path` under tests/ (for example
// "scenarios/golden/banner.txt").  With ERRSCOPE_UPDATE_GOLDEN=1 in the
// environment the file is written instead.
void expectGoldenFile(const std::string& text, const std::filesystem::path& path);

}  // namespace errscope::testing
