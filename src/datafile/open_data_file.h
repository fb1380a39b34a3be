#pragma once
// Opening the data file by the name the user typed, with the file layer's
// failure messages.
#include <string_view>

namespace errscope {

// Returns a descriptor open for reading.  The name is opened as typed; when no
// such file exists, the one entry of its directory whose name matches it
// ignoring letter case is used.  Only regular files are accepted.
int OpenDataFile(std::string_view typedName);

}  // namespace errscope
