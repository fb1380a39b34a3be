#pragma once
// A failure of the file layer or of the arithmetic ends the program through the
// fatal-error display.  It travels as one exception type, caught once, by the
// session.  Preconditions that only a programming error can break are checked
// with ERRSCOPE_EXPECTS (core/contract.h) instead.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace errscope {

// The message texts the program can end with.
namespace msg {
inline constexpr std::string_view BadFileNameOrNumber = "Bad file name or number";
inline constexpr std::string_view BadFileName = "Bad file name";
inline constexpr std::string_view FileNotFound = "File not found";
inline constexpr std::string_view PathNotFound = "Path not found";
inline constexpr std::string_view PathFileAccess = "Path/File access error";
inline constexpr std::string_view PermissionDenied = "Permission denied";
inline constexpr std::string_view DiskNotReady = "Disk not ready";
inline constexpr std::string_view DiskMedia = "Disk-media error";
inline constexpr std::string_view DeviceIO = "Device I/O error";
inline constexpr std::string_view InputPastEnd = "Input past end of file";
inline constexpr std::string_view Overflow = "Overflow";
inline constexpr std::string_view DivisionByZero = "Division by zero";
inline constexpr std::string_view IllegalFunctionCall = "Illegal function call";
inline constexpr std::string_view SubscriptOutOfRange = "Subscript out of range";
inline constexpr std::string_view OutOfMemory = "Out of memory";
// Beyond the classic messages: a data file the reader cannot take as text.
inline constexpr std::string_view Utf16File = "Data file in UTF-16: save it as plain 8-bit text";
}  // namespace msg

// Where a failing operation stands in the source.  Filled by the compiler at
// the call site, as SourceLocation would be (which clang 14 with
// libstdc++ lacks).
struct SourceLocation {
  const char* file = "";
  unsigned line = 0;
  static constexpr SourceLocation current(const char* file = __builtin_FILE(),
                                          unsigned line = __builtin_LINE()) noexcept {
    return {file, line};
  }
  const char* file_name() const noexcept { return file; }
  unsigned line_number() const noexcept { return line; }
};

class FatalError : public std::runtime_error {
 public:
  FatalError(std::string_view message, SourceLocation where)
      : std::runtime_error(std::string(message)), where_(where) {}

  std::string_view message() const noexcept { return what(); }
  const SourceLocation& where() const noexcept { return where_; }

  // " in line N of module ERRSCOPE at address SSSS:OOOO": N is the source line
  // of the failing operation, SSSS a checksum of its source file's name and
  // OOOO the line again in hexadecimal, so the same fault always reads alike.
  std::string locationText() const;

 private:
  SourceLocation where_;
};

[[noreturn]] void Fail(std::string_view message,
                       SourceLocation where = SourceLocation::current());

}  // namespace errscope
