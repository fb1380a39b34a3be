#pragma once
// The largest data file the array limits allow, for the performance checks:
// (5,460 + 1) × (2 + 1) single values fill one 65,536-byte array, so 5,460
// observations of two fields (standard, tested).  The errors are drawn so that
// both the absolute and the percent series fail the normality check at the
// .05 level, which sends both through the jackknife, the slowest path.
#include <filesystem>
#include <string>

namespace errscope::bench {

inline constexpr int LargestObservations = 5460;
inline constexpr int LargestFieldCount = 2;
inline constexpr const char* LargestFileName = "largest.dat";
inline constexpr const char* LargestAnswersName = "largest.answers";

// The file's text: one "standard tested" line per observation, deterministic.
std::string LargestDataText();

// The answers of one whole pass on `fileName`: its name and field count, the
// two field names, standard 1 and tested 2, normality level .05, the default
// two-sided level, tolerance .95 / 95 %, the key at the result screen, and
// "n" at the reuse question.
std::string WholePassAnswers(const std::string& fileName);

// Writes LargestFileName and LargestAnswersName into `directory`.
void WriteLargestFiles(const std::filesystem::path& directory);

// A private directory holding the two files, made on first use and removed
// when the process ends.
const std::filesystem::path& LargestFilesDirectory();

}  // namespace errscope::bench
