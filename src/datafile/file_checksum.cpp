#include "datafile/file_checksum.h"

#include <cstdint>

namespace errscope {

FileChecksum::FileChecksum() { sha256_init(&context_); }

void FileChecksum::add(const char* bytes, std::size_t count) {
  sha256_update(&context_, count, reinterpret_cast<const std::uint8_t*>(bytes));
}

std::string FileChecksum::hex() {
  std::uint8_t digest[SHA256_DIGEST_SIZE];
  sha256_digest(&context_, sizeof digest, digest);
  constexpr char Digits[] = "0123456789abcdef";
  std::string text;
  for (const std::uint8_t byte : digest) {
    text += Digits[byte >> 4];
    text += Digits[byte & 15];
  }
  return text;
}

}  // namespace errscope
