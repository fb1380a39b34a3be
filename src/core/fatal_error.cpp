#include "core/fatal_error.h"

#include <cstdio>

namespace errscope {

namespace {
// Fletcher-16 checksum of the file name's last component, so the segment part
// of the address does not depend on where the source tree was built.
std::uint16_t FileChecksum(std::string_view path) {
  if (auto slash = path.find_last_of('/'); slash != std::string_view::npos) path.remove_prefix(slash + 1);
  std::uint32_t a = 0, b = 0;
  for (unsigned char c : path) {
    a = (a + c) % 255;
    b = (b + a) % 255;
  }
  return static_cast<std::uint16_t>((b << 8) | a);
}
}  // namespace

std::string FatalError::locationText() const {
  char buffer[96];
  std::snprintf(buffer, sizeof buffer, " in line %u of module ERRSCOPE at address %04X:%04X",
                static_cast<unsigned>(where_.line_number()), FileChecksum(where_.file_name()),
                static_cast<unsigned>(where_.line_number() & 0xFFFFu));
  return buffer;
}

void Fail(std::string_view message, SourceLocation where) { throw FatalError(message, where); }

}  // namespace errscope
