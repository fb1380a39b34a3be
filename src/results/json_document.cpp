#include "results/json_document.h"

#include <nlohmann/json.hpp>

#include "results/schema.h"
#include "results/shown_text.h"

namespace errscope {

namespace {

// Numbers held in the value type of the precision used, so that each is
// written as the shortest decimal that reads back as the same value.
template <typename Number>
using JsonOf = nlohmann::basic_json<nlohmann::ordered_map, std::vector, std::string, bool, std::int64_t,
                                    std::uint64_t, Number>;

template <typename Json>
Json Number(double value) {
  return Json(static_cast<typename Json::number_float_t>(value));
}

template <typename Json>
Json ValueOf(const MemberValue& value) {
  struct Visitor {
    Json operator()(std::monostate) const { return Json(nullptr); }
    Json operator()(double v) const { return Number<Json>(v); }
    Json operator()(std::int64_t v) const { return Json(v); }
    Json operator()(const std::string& v) const { return Json(v); }
    Json operator()(bool v) const { return Json(v); }
    Json operator()(const Interval<double>& v) const { return Json::array({Number<Json>(v.lower), Number<Json>(v.upper)}); }
    Json operator()(const std::vector<std::int64_t>& v) const { return Json(v); }
    Json operator()(const std::vector<std::string>& v) const { return Json(v); }
    Json operator()(const NumberList& v) const {
      Json list = Json::array();
      for (const std::optional<double>& x : v) list.push_back(x ? Number<Json>(*x) : Json(nullptr));
      return list;
    }
    Json operator()(const IntervalList& v) const {
      Json list = Json::array();
      for (const std::optional<Interval<double>>& x : v) list.push_back(x ? (*this)(*x) : Json(nullptr));
      return list;
    }
  };
  return std::visit(Visitor{}, value);
}

// The object at `path` below `root` ("a.b.c": root["a"]["b"], key "c").
template <typename Json>
Json& Place(Json& root, std::string_view path, std::string& key) {
  Json* at = &root;
  for (std::size_t dot; (dot = path.find('.')) != std::string_view::npos; path.remove_prefix(dot + 1))
    at = &(*at)[std::string(path.substr(0, dot))];
  key = std::string(path);
  return *at;
}

template <typename Json>
Json Analysis(const AnalysisResult& shown) {
  Json j = Json::object();
  std::string key;
  for (const Member& member : ResultMembers()) {
    if (member.path.empty()) continue;
    if (const OptionalGroup* group = OptionalGroupOf(member.path); group && !group->present(shown)) {
      Place(j, group->path, key)[key] = nullptr;
      continue;
    }
    Place(j, member.path, key)[key] = ValueOf<Json>(member.value(shown));
  }
  return j;
}

// One analysis is an object; several, and a grouped run's however many
// groups it found, an array.
template <typename Json>
Json Whole(std::span<const AnalysisResult> results) {
  if (results.size() == 1 && !results.front().group) return Analysis<Json>(WithDocumentTexts(results.front()));
  Json all = Json::array();
  for (const AnalysisResult& r : results) all.push_back(Analysis<Json>(WithDocumentTexts(r)));
  return all;
}

template <typename Json>
std::string Lines(std::span<const AnalysisResult> results) {
  std::string lines;
  for (const AnalysisResult& r : results) lines += Analysis<Json>(WithDocumentTexts(r)).dump() + '\n';
  return lines;
}

// The analyses of one document share one precision.
bool Single(std::span<const AnalysisResult> results) {
  return !results.empty() && results.front().precision == Precision::Single;
}

}  // namespace

std::string JsonDocument(std::span<const AnalysisResult> results) {
  return (Single(results) ? Whole<JsonOf<float>>(results).dump(2) : Whole<JsonOf<double>>(results).dump(2)) + '\n';
}

std::string JsonLines(std::span<const AnalysisResult> results) {
  return Single(results) ? Lines<JsonOf<float>>(results) : Lines<JsonOf<double>>(results);
}

bool IsJsonRecord(std::string_view line) {
  const nlohmann::json record = nlohmann::json::parse(line, nullptr, false);
  if (!record.is_object()) return false;
  for (const Member& member : ResultMembers()) {
    if (member.path.empty() || OptionalGroupOf(member.path)) continue;
    const nlohmann::json* at = &record;
    for (std::string_view path = member.path; at;) {
      const std::size_t dot = path.find('.');
      const std::string key(path.substr(0, dot));
      at = at->is_object() && at->contains(key) ? &(*at)[key] : nullptr;
      if (dot == std::string_view::npos) break;
      path.remove_prefix(dot + 1);
    }
    if (!at) return false;
  }
  return true;
}

}  // namespace errscope
