#pragma once
// The percentage line of the long loops (the jackknife, the tolerance table).
#include "console/console.h"

namespace errscope {

// On row 6: "        Completed:       %", then `percent` through "###.##" at
// columns 20..25, so the label's percent sign at column 26 stays visible.
// Lets the terminal redraw.
void ShowCompleted(Console& console, float percent);

}  // namespace errscope
