// Prints the man page's list of the result's members, generated from the
// schema (src/results/schema.h), so that the page names every member JSON
// and CSV write, with its meaning, and nothing else.  The block stands in
// doc/errscope.1 between the lines ".\" BEGIN MEMBERS" and ".\" END MEMBERS";
// a test checks that it is what this prints.
//
//   gen_schema_doc > members.roff
#include <iostream>
#include <string>

#include "results/schema.h"

namespace {

// Roff's special characters in running text: a backslash, and a leading
// period or apostrophe.
std::string Escaped(const std::string& text) {
  std::string out;
  for (const char c : text) out += c == '\\' ? std::string("\\e") : c == '-' ? std::string("\\-") : std::string(1, c);
  if (!out.empty() && (out[0] == '.' || out[0] == '\'')) out = "\\&" + out;
  return out;
}

const char* TypeName(errscope::MemberType type) {
  switch (type) {
    case errscope::MemberType::Number: return "number";
    case errscope::MemberType::Whole: return "whole number";
    case errscope::MemberType::Text: return "text";
    case errscope::MemberType::Truth: return "true or false";
    case errscope::MemberType::Interval: return "interval [lower, upper]; in CSV two columns, _lower and _upper";
    case errscope::MemberType::Wholes: return "whole numbers; in CSV separated by blanks";
    case errscope::MemberType::Texts: return "texts; in CSV one cell, separated by blanks";
    case errscope::MemberType::Numbers: return "numbers, null where one is not defined; in CSV separated by blanks, NA";
    case errscope::MemberType::Intervals: break;
  }
  return "intervals, null where one is not defined; in CSV two columns, _lower and _upper, each separated by blanks, NA";
}

}  // namespace

int main() {
  std::cout << ".\\\" BEGIN MEMBERS\n";
  for (const errscope::Member& m : errscope::ResultMembers()) {
    std::cout << ".TP\n";
    if (!m.path.empty() && !m.column.empty())
      std::cout << ".BR " << Escaped(m.path) << " \" (CSV \" " << Escaped(m.column) << " )\n";
    else if (!m.path.empty())
      std::cout << ".BR " << Escaped(m.path) << " \" (JSON only)\"\n";
    else
      std::cout << ".BR " << Escaped(m.column) << " \" (CSV only)\"\n";
    std::cout << Escaped(m.meaning) << "; " << TypeName(m.type) << ".\n";
  }
  std::cout << ".\\\" END MEMBERS\n";
}
