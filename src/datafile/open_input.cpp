// The command line's input: a file by name or standard input, its first bytes
// looked at once to tell plain text from gzip and zstd data.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "datafile/byte_source.h"
#include "datafile/data_file_error.h"
#include "datafile/decompressed_source.h"
#include "datafile/file_checksum.h"
#include "datafile/open_data_file.h"
#include "datafile/read_ahead.h"

namespace errscope {

namespace {

constexpr std::size_t MagicBytes = 4;

// An open file descriptor: a regular file opened by name, or standard input,
// read from where it stands and never seeked.  Its first bytes, once looked
// at, are handed out first.
class DescriptorSource final : public ByteSource {
 public:
  DescriptorSource(int fd, bool named, bool checksum)
      : fd_(fd), named_(named), checksum_(checksum ? std::make_unique<FileChecksum>() : nullptr) {
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && S_ISREG(info.st_mode) && named_) sizeAtOpen_ = info.st_size;
  }
  ~DescriptorSource() override {
    if (named_) ::close(fd_);
  }
  DescriptorSource(const DescriptorSource&) = delete;
  DescriptorSource& operator=(const DescriptorSource&) = delete;

  // Reads the first bytes (fewer only where the input ends), to be handed out again.
  std::string_view firstBytes() {
    while (firstCount_ < MagicBytes) {
      const std::size_t got = readDescriptor(first_ + firstCount_, MagicBytes - firstCount_);
      if (got == 0) break;
      firstCount_ += got;
    }
    return {first_, firstCount_};
  }

  std::size_t read(char* into, std::size_t n) override {
    if (firstAt_ < firstCount_) {
      const std::size_t take = std::min(n, firstCount_ - firstAt_);
      std::memcpy(into, first_ + firstAt_, take);
      firstAt_ += take;
      delivered_ += take;
      return take;
    }
    const std::size_t got = readDescriptor(into, n);
    delivered_ += got;
    return got;
  }
  Progress progress() const override { return {delivered_, delivered_}; }
  std::uint64_t size() const override { return static_cast<std::uint64_t>(sizeAtOpen_); }
  std::string checksum() override {
    if (!checksum_) return {};
    std::vector<char> rest(65536);
    while (readDescriptor(rest.data(), rest.size()) > 0) {
    }
    return checksum_->hex();
  }
  // A file opened by name is a regular one, read at its own offsets.
  long lookAhead(std::uint64_t skip, char* into, std::size_t n) const override {
    if (!named_) return -1;
    for (;;) {
      const ssize_t got = ::pread(fd_, into, n, static_cast<off_t>(delivered_ + skip));
      if (got >= 0 || errno != EINTR) return got;
    }
  }

 private:
  std::size_t readDescriptor(char* into, std::size_t n) {
    for (;;) {
      const ssize_t got = ::read(fd_, into, n);
      if (got > 0) {
        bytesRead_ += got;
        if (checksum_) checksum_->add(into, static_cast<std::size_t>(got));
        return static_cast<std::size_t>(got);
      }
      if (got == 0) {
        // A pipe that closes early is a file that ends there; a named file
        // that ends before its size at opening has shrunk.
        if (bytesRead_ < sizeAtOpen_) throw DataFileError(ShrankMessage(sizeAtOpen_, bytesRead_));
        return 0;
      }
      if (errno != EINTR) FailReading(errno);
    }
  }

  int fd_;
  bool named_;
  std::unique_ptr<FileChecksum> checksum_;  // none unless asked for
  off_t sizeAtOpen_ = 0, bytesRead_ = 0;
  char first_[MagicBytes] = {};
  std::size_t firstCount_ = 0, firstAt_ = 0;
  std::uint64_t delivered_ = 0;
};

}  // namespace

Compression CompressionOf(std::string_view b) {
  const auto at = [&](std::size_t i, unsigned char c) { return i < b.size() && static_cast<unsigned char>(b[i]) == c; };
  if (at(0, 0x1F) && at(1, 0x8B)) return Compression::Gzip;
  if (at(0, 0x28) && at(1, 0xB5) && at(2, 0x2F) && at(3, 0xFD)) return Compression::Zstd;
  // A skippable frame (magic 0x184D2A50 to 0x184D2A5F) may open zstd data too.
  if (b.size() >= 4 && (static_cast<unsigned char>(b[0]) & 0xF0) == 0x50 && at(1, 0x2A) && at(2, 0x4D) && at(3, 0x18))
    return Compression::Zstd;
  return Compression::None;
}

std::unique_ptr<ByteSource> OpenInput(std::string_view typedName, bool checksum) {
  const bool standardInput = typedName == StandardInputName;
  const int fd = standardInput ? STDIN_FILENO : OpenDataFile(typedName);
  auto raw = std::make_unique<DescriptorSource>(fd, !standardInput, checksum);
  const Compression compression = CompressionOf(raw->firstBytes());
  if (compression == Compression::Gzip) return ReadAhead(GzipText(std::move(raw)));
  if (compression == Compression::Zstd) return ReadAhead(ZstdText(std::move(raw)));
  if (standardInput) {
    struct stat info {};
    if (::fstat(STDIN_FILENO, &info) != 0 || !S_ISREG(info.st_mode)) return ReadAhead(std::move(raw));
  }
  return raw;
}

}  // namespace errscope
