#include "results/html_document.h"

#include <sstream>
#include <vector>

#include "analysis/rules.h"
#include "report/result_screen.h"
#include "results/csv_document.h"
#include "results/schema.h"
#include "results/screen_document.h"
#include "results/shown_text.h"

namespace errscope {

namespace {

// Print: A4, small enough that one analysis with its agreement measures and
// its figure takes two pages.
constexpr const char* Style = R"(body { font-family: "DejaVu Sans", Verdana, sans-serif; font-size: 10pt; margin: 1.5em; color: #000; background: #fff; }
h1 { font-size: 15pt; margin: 0 0 .4em; }
h2 { font-size: 12.5pt; margin: 1.2em 0 .3em; border-bottom: 1px solid #888; }
h3 { font-size: 11pt; margin: .8em 0 .2em; }
h4 { font-size: 10pt; margin: .6em 0 .2em; }
table { border-collapse: collapse; margin: .2em 0 .4em; }
caption { text-align: left; font-weight: bold; padding: .2em 0; }
th, td { border: 1px solid #bbb; padding: 1px 5px; text-align: left; vertical-align: top; }
th { font-weight: normal; }
thead th, th.part { font-weight: bold; background: #eee; }
td.number { text-align: right; white-space: nowrap; }
code { font-size: 85%; color: #444; }
ul.words { margin: .2em 0 .4em; padding-left: 1.4em; }
p.failure { font-weight: bold; color: #900; }
figure { margin: .6em 0; break-inside: avoid; }
figure svg { width: 100%; height: auto; max-width: 56em; display: block; }
figcaption { font-size: 90%; color: #444; }
.agreement { display: flex; flex-wrap: wrap; column-gap: 1.2em; }
@page { size: A4; margin: 11mm; }
@media print { body { margin: 0; font-size: 7pt; line-height: 1.15; } th, td { padding: 0 4px; } h2 { break-after: avoid; } section.group { break-before: page; } figure svg { max-width: 38em; } }
)";

std::string Escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Capitalised(std::string text) {
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') text[0] = static_cast<char>(text[0] - 'a' + 'A');
  return text;
}

// The key of a path's first object ("absolute" of "absolute.bias"); empty
// for a member at the top.
std::string_view FirstKey(std::string_view path) {
  const std::size_t dot = path.find('.');
  return dot == std::string_view::npos ? std::string_view{} : path.substr(0, dot);
}

std::string_view AfterFirstKey(std::string_view path) {
  const std::size_t dot = path.find('.');
  return dot == std::string_view::npos ? path : path.substr(dot + 1);
}

bool IsNone(const MemberValue& value) { return std::holds_alternative<std::monostate>(value); }

bool IsNumeric(MemberType type) {
  return type == MemberType::Number || type == MemberType::Whole || type == MemberType::Interval;
}

// A value as the page shows it: numbers as JSON and CSV write them, truth
// values in words, lists joined.
std::string Shown(const MemberValue& value, Precision precision) {
  struct Visitor {
    Precision p;
    std::string operator()(std::monostate) const { return "not defined"; }
    std::string operator()(double v) const { return ShortestDecimal(v, p); }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(const std::string& v) const { return Escaped(v); }
    std::string operator()(bool v) const { return v ? "yes" : "no"; }
    std::string operator()(const Interval<double>& v) const {
      return "[" + ShortestDecimal(v.lower, p) + ", " + ShortestDecimal(v.upper, p) + "]";
    }
    std::string operator()(const std::vector<std::int64_t>& v) const {
      std::string text;
      for (const std::int64_t n : v) text += (text.empty() ? "" : ", ") + std::to_string(n);
      return text.empty() ? "none" : text;
    }
    std::string operator()(const std::vector<std::string>& v) const {
      std::string text;
      for (const std::string& t : v) text += (text.empty() ? "" : "; ") + Escaped(t);
      return text.empty() ? "none" : text;
    }
    std::string operator()(const NumberList& v) const {
      std::string text;
      for (const std::optional<double>& x : v)
        text += (text.empty() ? "" : ", ") + (x ? ShortestDecimal(*x, p) : std::string("not defined"));
      return text.empty() ? "none" : text;
    }
    std::string operator()(const IntervalList& v) const {
      std::string text;
      for (const std::optional<Interval<double>>& x : v)
        text += (text.empty() ? "" : ", ") + (x ? (*this)(*x) : std::string("not defined"));
      return text.empty() ? "none" : text;
    }
  };
  return std::visit(Visitor{precision}, value);
}

std::string Label(const Member& member) {
  return Escaped(Capitalised(member.meaning)) + " <code>" + Escaped(member.path) + "</code>";
}

std::string Cell(const Member& member, const MemberValue& value, Precision precision) {
  return std::string(IsNumeric(member.type) ? "<td class=\"number\">" : "<td>") + Shown(value, precision) + "</td>";
}

struct Row {
  const Member* member;
  MemberValue value;
};

// Consecutive members under one first key.
struct Block {
  std::string key;
  std::vector<Row> rows;
};

// The members of one analysis in JSON's order, those of an absent group
// left out, in blocks by their first key.
std::vector<Block> BlocksOf(const AnalysisResult& shown) {
  std::vector<Block> blocks;
  for (const Member& member : ResultMembers()) {
    if (member.path.empty()) continue;
    if (const OptionalGroup* group = OptionalGroupOf(member.path); group && !group->present(shown)) continue;
    const std::string key(FirstKey(member.path));
    if (blocks.empty() || blocks.back().key != key) blocks.push_back({key, {}});
    blocks.back().rows.push_back({&member, member.value(shown)});
  }
  return blocks;
}

bool SameSuffixes(const Block& a, const Block& b) {
  if (a.key.empty() || b.key.empty() || a.rows.size() != b.rows.size()) return false;
  for (std::size_t k = 0; k < a.rows.size(); ++k)
    if (AfterFirstKey(a.rows[k].member->path) != AfterFirstKey(b.rows[k].member->path)) return false;
  return true;
}

bool Nested(const Block& block) {
  for (const Row& row : block.rows)
    if (AfterFirstKey(row.member->path).find('.') != std::string_view::npos) return true;
  return false;
}

class Page {
 public:
  void line(const std::string& text) { out_ << text << '\n'; }
  std::string str() const { return out_.str(); }

 private:
  std::ostringstream out_;
};

// The rows of simple blocks in one table, each keyed block under its
// title; rows without a value are left out.
class Definitions {
 public:
  Definitions(Page& page, Precision precision) : page_(page), precision_(precision) {}
  ~Definitions() { close(); }
  void add(const Block& block, const std::string& title = {}) {
    const std::string heading = !title.empty() ? title : block.key.empty() ? "" : TitleOf(block.key);
    // Untitled rows after a titled part start a table of their own, so that
    // they never read as the part's.
    if (heading.empty() && titledOpen_) close();
    bool titled = false;
    for (const Row& row : block.rows) {
      if (IsNone(row.value)) continue;
      if (!open_) page_.line("<table>");
      open_ = true;
      if (!titled && !heading.empty()) page_.line("<tr><th colspan=\"2\" class=\"part\">" + Escaped(heading) + "</th></tr>");
      titledOpen_ |= !titled && !heading.empty();
      titled = true;
      page_.line("<tr><th scope=\"row\">" + Label(*row.member) + "</th>" + Cell(*row.member, row.value, precision_) +
                 "</tr>");
    }
  }
  void close() {
    if (open_) page_.line("</table>");
    open_ = titledOpen_ = false;
  }

 private:
  Page& page_;
  Precision precision_;
  bool open_ = false, titledOpen_ = false;
};

void Words(Page& page, const std::vector<std::string>& sentences) {
  if (sentences.empty()) return;
  page.line("<ul class=\"words\">");
  for (const std::string& s : sentences) page.line("<li>" + Escaped(DocumentText(s)) + "</li>");
  page.line("</ul>");
}

bool AllNone(const Block& block) {
  for (const Row& row : block.rows)
    if (!IsNone(row.value)) return false;
  return true;
}

// Two objects of the same members (the standard and the tested field, the
// two error series) side by side: one row per member, one column each.
void SideBySide(Page& page, const Block& a, const Block& b, Precision precision) {
  if (AllNone(a) && AllNone(b)) return;
  page.line("<table>");
  page.line("<thead><tr><th></th><th>" + Escaped(TitleOf(a.key)) + "</th><th>" + Escaped(TitleOf(b.key)) +
            "</th></tr></thead>");
  for (std::size_t k = 0; k < a.rows.size(); ++k) {
    const Member& member = *a.rows[k].member;
    page.line("<tr><th scope=\"row\">" + Escaped(Capitalised(member.meaning)) + " <code>" +
              Escaped(std::string(AfterFirstKey(member.path))) + "</code></th>" +
              Cell(member, a.rows[k].value, precision) + Cell(*b.rows[k].member, b.rows[k].value, precision) + "</tr>");
  }
  page.line("</table>");
}

// An object of objects (the agreement measures): its own members, then one
// table per inner object.
void NestedBlock(Page& page, const Block& block, Precision precision, const std::string& h) {
  page.line("<" + h + ">" + Escaped(TitleOf(block.key)) + "</" + h + ">");
  page.line("<div class=\"agreement\">");
  std::vector<Block> parts;
  for (const Row& row : block.rows) {
    const std::string_view rest = AfterFirstKey(row.member->path);
    const std::string inner(FirstKey(rest));
    if (parts.empty() || parts.back().key != inner) parts.push_back({inner, {}});
    parts.back().rows.push_back(row);
  }
  for (const Block& part : parts) {
    Definitions table(page, precision);
    table.add(part, part.key.empty() ? std::string() : TitleOf(block.key + "." + part.key));
  }
  page.line("</div>");
}

// The lists (the warnings) under their meaning.
void Lists(Page& page, const Block& block, const std::string& h) {
  for (const Row& row : block.rows) {
    const auto* texts = std::get_if<std::vector<std::string>>(&row.value);
    if (!texts || texts->empty()) continue;
    page.line("<" + h + ">" + Escaped(Capitalised(row.member->meaning)) + "</" + h + ">");
    page.line("<ul>");
    for (const std::string& text : *texts) page.line("<li>" + Escaped(text) + "</li>");
    page.line("</ul>");
  }
}

std::string Heading(int level) { return "h" + std::to_string(level); }

// What the screen format says in words beside the numbers: the result
// screen's sentences, the observations left out, the agreement block.
std::vector<std::string> Sentences(const AnalysisResult& result) {
  if (!result.failure.empty()) return {};
  std::vector<std::string> sentences = ResultSentences(result);
  for (const std::string& s : {LeftOutSentence(result), PercentLeftOutSentence(result)})
    if (!s.empty()) sentences.push_back(s);
  if (!result.percent.defined) sentences.emplace_back(PercentNotDefined);
  for (std::string& s : AgreementSentences(result)) sentences.push_back(std::move(s));
  return sentences;
}

void Figure(Page& page, const PageFigure& figure, const std::string& prefix) {
  if (figure.svg.empty()) {
    if (!figure.absence.empty()) page.line("<p>" + Escaped(DocumentText(figure.absence)) + "</p>");
    return;
  }
  page.line("<figure>");
  page.line(InlineSvg(figure.svg, prefix));
  page.line("<figcaption>The differences tested - standard against the standard, absolute and in percent; tested "
            "against standard; the normal probability plots of both series.</figcaption>");
  page.line("</figure>");
}

std::string AnalysisTitle(const AnalysisResult& shown) {
  return "Standard " + Escaped(shown.standard.name) + ", tested " + Escaped(shown.tested.name);
}

// One analysis: its members, its sentences and its figure.
void AnalysisSection(Page& page, const AnalysisResult& result, const PageFigure* figure, int level, std::size_t index) {
  const AnalysisResult shown = WithDocumentTexts(result);
  const std::string h = Heading(level + 1);
  page.line("<section id=\"a" + std::to_string(index + 1) + "\">");
  page.line("<" + Heading(level) + ">" + AnalysisTitle(shown) + "</" + Heading(level) + ">");
  if (!shown.failure.empty()) page.line("<p class=\"failure\">Not analysed: " + Escaped(shown.failure) + "</p>");
  const std::vector<Block> blocks = BlocksOf(shown);
  Definitions definitions(page, shown.precision);
  for (std::size_t k = 0; k < blocks.size(); ++k) {
    const Block& block = blocks[k];
    const bool lists = !block.rows.empty() && block.rows.front().member->type == MemberType::Texts;
    if (k + 1 < blocks.size() && SameSuffixes(block, blocks[k + 1])) {
      definitions.close();
      SideBySide(page, block, blocks[k + 1], shown.precision);
      ++k;
    } else if (Nested(block)) {
      definitions.close();
      NestedBlock(page, block, shown.precision, h);
    } else if (lists) {
      definitions.close();
      Lists(page, block, h);
    } else {
      definitions.add(block);
    }
  }
  definitions.close();
  if (const std::vector<std::string> sentences = Sentences(shown); !sentences.empty()) {
    page.line("<" + h + ">In words</" + h + ">");
    Words(page, sentences);
  }
  if (figure) Figure(page, *figure, "f" + std::to_string(index + 1) + "-");
  page.line("</section>");
}

// One row per analysis, the schema's summary members as columns; the first
// cell links to the analysis's section.
void Summary(Page& page, std::span<const AnalysisResult> results) {
  std::vector<const Member*> columns;
  for (const Member& member : ResultMembers())
    if (member.summary) columns.push_back(&member);
  page.line("<h2>Summary</h2>");
  page.line("<table>");
  std::string heading = "<thead><tr>";
  for (const Member* member : columns)
    heading += "<th title=\"" + Escaped(member->meaning) + "\"><code>" + Escaped(member->path) + "</code></th>";
  page.line(heading + "</tr></thead>");
  for (std::size_t k = 0; k < results.size(); ++k) {
    const AnalysisResult shown = WithDocumentTexts(results[k]);
    std::string row = "<tr>";
    for (std::size_t c = 0; c < columns.size(); ++c) {
      const MemberValue value = columns[c]->value(shown);
      std::string cell = IsNone(value) ? "" : Shown(value, shown.precision);
      if (c == 0) cell = "<a href=\"#a" + std::to_string(k + 1) + "\">" + (cell.empty() ? "analysis" : cell) + "</a>";
      row += std::string(IsNumeric(columns[c]->type) ? "<td class=\"number\">" : "<td>") + cell + "</td>";
    }
    page.line(row + "</tr>");
  }
  page.line("</table>");
}

}  // namespace

std::string InlineSvg(std::string_view svg, std::string_view prefix) {
  if (svg.starts_with("<?xml")) svg.remove_prefix(std::min(svg.size(), svg.find('\n') + 1));
  std::string out;
  const std::size_t tagEnd = svg.find('>');
  std::string tag(svg.substr(0, tagEnd == std::string_view::npos ? 0 : tagEnd));
  for (const char* attribute : {" width=\"", " height=\""}) {
    if (const std::size_t at = tag.find(attribute); at != std::string::npos) {
      const std::size_t close = tag.find('"', at + std::char_traits<char>::length(attribute));
      tag.erase(at, close + 1 - at);
    }
  }
  out += tag;
  const std::string_view rest = svg.substr(tag.empty() ? 0 : tagEnd);
  const std::string ids[] = {" id=\"", "href=\"#", "url(#"};
  for (std::size_t i = 0; i < rest.size();) {
    bool matched = false;
    for (const std::string& id : ids) {
      if (rest.compare(i, id.size(), id) == 0) {
        out.append(id).append(prefix);
        i += id.size();
        matched = true;
        break;
      }
    }
    if (!matched) out += rest[i++];
  }
  while (!out.empty() && (out.back() == '\n' || out.back() == ' ')) out.pop_back();
  return out;
}

std::string HtmlDocument(std::span<const AnalysisResult> results, std::span<const PageFigure> figures) {
  Page page;
  const std::string file = results.empty() ? "" : DocumentText(results.front().file);
  page.line("<!DOCTYPE html>");
  page.line("<html lang=\"en\">");
  page.line("<head>");
  page.line("<meta charset=\"utf-8\">");
  page.line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
  page.line("<title>ERRSCOPE report" + (file.empty() ? "" : ": " + Escaped(file)) + "</title>");
  page.line("<style>");
  page.line(Style);
  page.line("</style>");
  page.line("</head>");
  page.line("<body>");
  page.line("<h1>ERRSCOPE report" + (file.empty() ? "" : ": " + Escaped(file)) + "</h1>");
  page.line("<p>Inside the analysis the errors are standard - tested; every number shown is the tested variable's "
            "bias against the standard, tested - standard.</p>");
  const bool grouped = !results.empty() && results.front().group.has_value();
  if (results.size() > 1) Summary(page, results);
  for (std::size_t k = 0; k < results.size(); ++k) {
    const PageFigure* figure = k < figures.size() ? &figures[k] : nullptr;
    const AnalysisResult& r = results[k];
    const bool opensGroup = grouped && (k == 0 || results[k - 1].group->name != r.group->name);
    if (opensGroup) {
      page.line("<section class=\"group\">");
      page.line("<h2>" + Escaped(DocumentText(GroupLine(r))) + "</h2>");
    }
    AnalysisSection(page, r, figure, grouped ? 3 : 2, k);
    const bool closesGroup = grouped && (k + 1 == results.size() || results[k + 1].group->name != r.group->name);
    if (closesGroup) page.line("</section>");
  }
  page.line("</body>");
  page.line("</html>");
  return page.str();
}

}  // namespace errscope
