#pragma once
// The SHA-256 of a file's bytes, added as they are read, by nettle's
// implementation (FIPS 180-4), for the report that names the file it was
// made from.
#include <cstddef>
#include <string>

#include <nettle/sha2.h>

namespace errscope {

class FileChecksum {
 public:
  FileChecksum();
  void add(const char* bytes, std::size_t count);
  // The digest of every byte added, in lower-case hexadecimal; the checksum
  // starts anew.
  std::string hex();

 private:
  sha256_ctx context_;
};

}  // namespace errscope
