#include "dialogue/completed_line.h"

namespace errscope {

namespace {
constexpr int Row = 6;
constexpr int NumberColumn = 20;  // the percentage fills columns 20..25, before the label's '%'
}  // namespace

void ShowCompleted(Console& console, float percent) {
  console.locate(Row, 1);
  console.printLine("        Completed:       %");
  console.locate(Row, NumberColumn);
  console.printTemplate("###.##", percent, End::Line);
  console.progress();
}

}  // namespace errscope
