#include "result_values.h"

#include <string_view>

#include "results/csv_document.h"
#include "results/schema.h"
#include "results/shown_text.h"

namespace errscope::r {

namespace {

RValue Numbers(std::vector<double> numbers) {
  RValue v;
  v.kind = RValue::Kind::Numbers;
  v.numbers = std::move(numbers);
  return v;
}

RValue Texts(const std::vector<std::string>& texts) {
  RValue v;
  v.kind = RValue::Kind::Texts;
  v.texts.assign(texts.begin(), texts.end());
  return v;
}

// A member's value in the R form its type takes.
RValue ValueOf(MemberType type, const MemberValue& value) {
  if (const auto* number = std::get_if<double>(&value)) return RValue::Number(*number);
  if (const auto* whole = std::get_if<std::int64_t>(&value)) return RValue::Number(static_cast<double>(*whole));
  if (const auto* text = std::get_if<std::string>(&value)) return RValue::Text(*text);
  if (const auto* truth = std::get_if<bool>(&value)) return RValue::Truth(*truth ? TRUE : FALSE);
  if (const auto* interval = std::get_if<Interval<double>>(&value)) return Numbers({interval->lower, interval->upper});
  if (const auto* wholes = std::get_if<std::vector<std::int64_t>>(&value))
    return Numbers(std::vector<double>(wholes->begin(), wholes->end()));
  if (const auto* texts = std::get_if<std::vector<std::string>>(&value)) return Texts(*texts);
  if (const auto* numbers = std::get_if<NumberList>(&value)) {
    std::vector<double> v;
    for (const std::optional<double>& x : *numbers) v.push_back(x ? *x : NA_REAL);
    return Numbers(std::move(v));
  }
  if (const auto* intervals = std::get_if<IntervalList>(&value)) {
    RValue list = RValue::List();
    for (const std::optional<Interval<double>>& x : *intervals)
      list.add("", Numbers(x ? std::vector<double>{x->lower, x->upper} : std::vector<double>{NA_REAL, NA_REAL}));
    return list;
  }
  switch (type) {  // none: NA of the member's type
    case MemberType::Number:
    case MemberType::Whole: return RValue::Number(NA_REAL);
    case MemberType::Text: return RValue::Text(std::nullopt);
    case MemberType::Truth: return RValue::Truth(NA_LOGICAL);
    case MemberType::Interval: return Numbers({NA_REAL, NA_REAL});
    case MemberType::Wholes: return Numbers({});
    case MemberType::Texts: return Texts({});
    case MemberType::Numbers: return RValue::Number(NA_REAL);
    case MemberType::Intervals: break;
  }
  return Numbers({NA_REAL, NA_REAL});
}

// The list at `path`'s parent below `root`, created as needed, and the last key.
RValue& Parent(RValue& root, std::string_view path, std::string& key) {
  RValue* at = &root;
  for (std::size_t dot; (dot = path.find('.')) != std::string_view::npos; path.remove_prefix(dot + 1))
    at = &at->child(std::string(path.substr(0, dot)));
  key = std::string(path);
  return *at;
}

}  // namespace

RValue ResultObject(const AnalysisResult& result) {
  const AnalysisResult shown = WithDocumentTexts(result);
  RValue root = RValue::List();
  std::string key;
  for (const Member& member : ResultMembers()) {
    if (member.path.empty()) continue;
    if (const OptionalGroup* group = OptionalGroupOf(member.path); group && !group->present(shown)) {
      RValue& parent = Parent(root, group->path, key);
      if (parent.names.empty() || parent.names.back() != key) parent.add(key, RValue::Null());
      continue;
    }
    Parent(root, member.path, key).add(key, ValueOf(member.type, member.value(shown)));
  }
  return root;
}

RValue ResultRow(const AnalysisResult& result) {
  const AnalysisResult shown = WithDocumentTexts(result);
  RValue row = RValue::List();
  for (const Member& member : ResultMembers()) {
    const std::vector<std::string> columns = CsvColumnsOf(member);
    if (columns.empty()) continue;
    const MemberValue value = member.value(shown);
    if (member.type == MemberType::Wholes || member.type == MemberType::Texts ||
        member.type == MemberType::Numbers || member.type == MemberType::Intervals) {
      const std::vector<std::string> cells = CsvCellsOf(member, value, shown.precision);
      for (std::size_t k = 0; k < columns.size(); ++k) row.add(columns[k], RValue::Text(cells[k]));
      continue;
    }
    const RValue r = ValueOf(member.type, value);
    if (columns.size() == 1) {
      row.add(columns.front(), r);
      continue;
    }
    for (std::size_t k = 0; k < columns.size(); ++k) row.add(columns[k], RValue::Number(r.numbers[k]));
  }
  return row;
}

RValue SchemaDescription() {
  RValue paths, types, meanings;
  paths.kind = types.kind = meanings.kind = RValue::Kind::Texts;
  for (const Member& member : ResultMembers()) {
    if (member.path.empty()) continue;
    paths.texts.emplace_back(member.path);
    types.texts.emplace_back(MemberTypeName(member.type));
    meanings.texts.emplace_back(member.meaning);
  }
  RValue schema = RValue::List();
  schema.add("path", std::move(paths));
  schema.add("type", std::move(types));
  schema.add("meaning", std::move(meanings));
  return schema;
}

}  // namespace errscope::r
