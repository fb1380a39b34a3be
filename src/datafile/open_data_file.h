#pragma once
// Opening the data file by the name the user typed, with the file layer's
// failure messages.
#include <sys/types.h>

#include <string>
#include <string_view>

namespace errscope {

// Returns a descriptor open for reading.  The name is opened as typed; when no
// such file exists, the one entry of its directory whose name matches it
// ignoring letter case is used.  Only regular files are accepted.
int OpenDataFile(std::string_view typedName);

// A read of the open data file that failed with `error`: the file layer's
// message, or a DataFileError saying what happened to the file.
[[noreturn]] void FailReading(int error);

// The message for a file that ends before the size it had when it was opened.
std::string ShrankMessage(off_t sizeAtOpen, off_t sizeRead);

}  // namespace errscope
