#pragma once
// The banner and the sample of the expected data file layout that open every pass.
#include "console/console.h"

namespace errscope {

// Eight banner lines and the sample layout; the cursor ends at the start of row 19.
void ShowBanner(Console& console);

}  // namespace errscope
