#include "cli/figure_paths.h"

#include <filesystem>
#include <unordered_set>

namespace errscope {

namespace {

constexpr std::size_t LongestGroupPart = 64;

// FILE's stem, a hyphen and `part`, with FILE's folder and extension.
std::string WithPart(const std::string& plot, const std::string& part) {
  const std::filesystem::path p(plot);
  return (p.parent_path() / (p.stem().string() + "-" + part + p.extension().string())).string();
}

std::string SafePart(const std::string& name) {
  std::string safe;
  for (const char c : name) {
    const bool kept = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                      c == '_' || c == '+' || c == '-';
    safe += kept ? c : '_';
    if (safe.size() == LongestGroupPart) break;
  }
  return safe.empty() ? "_" : safe;
}

std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

}  // namespace

std::vector<std::string> FigurePaths(const std::string& plot, std::span<const FieldLabel> tested) {
  if (plot.empty()) return {};
  if (tested.size() == 1) return {plot};
  std::vector<std::string> paths;
  for (const FieldLabel& field : tested) paths.push_back(WithPart(plot, std::to_string(field.number)));
  return paths;
}

std::vector<std::vector<std::string>> GroupFigurePaths(const std::string& plot, std::span<const std::string> groups,
                                                       std::span<const FieldLabel> tested) {
  std::vector<std::vector<std::string>> paths;
  if (plot.empty()) return paths;
  std::unordered_set<std::string> taken;  // the group parts given, in lower case
  for (const std::string& group : groups) {
    const std::string safe = SafePart(group);
    std::string part = safe;
    for (int k = 2; !taken.insert(Lower(part)).second; ++k) part = safe + "-" + std::to_string(k);
    std::vector<std::string>& files = paths.emplace_back();
    // The field's number follows the group's part: a hyphen and digits, which
    // keeps the names apart as the parts are.
    for (const FieldLabel& field : tested)
      files.push_back(WithPart(plot, tested.size() == 1 ? part : part + "-" + std::to_string(field.number)));
  }
  return paths;
}

}  // namespace errscope
