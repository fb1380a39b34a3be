#include "datafile/decompressed_source.h"

#include <zlib.h>
#include <zstd.h>
#include <zstd_errors.h>

#include <algorithm>
#include <new>
#include <string>
#include <vector>

#include "datafile/data_file_error.h"

namespace errscope {

namespace {

constexpr std::size_t InputChunk = std::size_t{256} << 10;
constexpr std::size_t FrameHeaderBytes = 18;  // the longest zstd frame header

[[noreturn]] void Truncated(const char* format, std::uint64_t size) {
  throw DataFileError("The data file is truncated: its " + std::string(format) + " data end after " +
                      std::to_string(size) + " bytes, before their stream does");
}
[[noreturn]] void Damaged(const char* format, std::uint64_t offset, std::string_view why) {
  throw DataFileError("The data file's " + std::string(format) + " data are damaged at offset " +
                      std::to_string(offset) + " (" + std::string(why) + ")");
}
[[noreturn]] void TrailingBytes(const char* format, std::uint64_t offset) {
  throw DataFileError("The data file holds other bytes after its " + std::string(format) + " data, from offset " +
                      std::to_string(offset) + ": only more " + format + " data may follow them");
}

// The compressed bytes, taken in chunks: what the decompressor has not used
// yet, and where in the file it stands.
class CompressedInput {
 public:
  explicit CompressedInput(std::unique_ptr<ByteSource> source) : source_(std::move(source)), chunk_(InputChunk) {}
  // More bytes when all were used; false at the file's end.
  bool refill() {
    if (at_ < size_) return true;
    at_ = 0;
    size_ = source_->read(chunk_.data(), chunk_.size());
    return size_ > 0;
  }
  const unsigned char* data() const { return reinterpret_cast<const unsigned char*>(chunk_.data()) + at_; }
  std::size_t left() const { return size_ - at_; }
  void use(std::size_t n) { at_ += n; }
  // The file's offset of the next byte not used.
  std::uint64_t offset() const { return taken() - left(); }
  // The file's bytes taken so far.
  std::uint64_t taken() const { return source_->progress().fileBytes; }
  const ByteSource& source() const { return *source_; }
  // The SHA-256 of the compressed file, when asked for.
  std::string checksum() { return source_->checksum(); }

 private:
  std::unique_ptr<ByteSource> source_;
  std::vector<char> chunk_;
  std::size_t at_ = 0, size_ = 0;
};

class GzipSource final : public ByteSource {
 public:
  explicit GzipSource(std::unique_ptr<ByteSource> compressed) : in_(std::move(compressed)) {
    // 16 + the largest window: a gzip header and trailer, no other format.
    if (inflateInit2(&stream_, 16 + MAX_WBITS) != Z_OK) throw std::bad_alloc();
  }
  ~GzipSource() override { inflateEnd(&stream_); }
  std::string checksum() override { return in_.checksum(); }
  GzipSource(const GzipSource&) = delete;
  GzipSource& operator=(const GzipSource&) = delete;

  std::size_t read(char* into, std::size_t n) override {
    std::size_t done = 0;
    while (done < n && !finished_) {
      if (memberEnded_ && !nextMember()) break;
      // Output may still wait in the inflater after its input is used.
      const bool more = in_.refill();
      stream_.next_in = const_cast<unsigned char*>(in_.data());
      stream_.avail_in = static_cast<uInt>(in_.left());
      stream_.next_out = reinterpret_cast<unsigned char*>(into + done);
      stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(n - done, std::size_t{1} << 30));
      const std::size_t before = stream_.avail_out;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      in_.use(in_.left() - stream_.avail_in);
      const std::size_t made = before - stream_.avail_out;
      done += made;
      if (status == Z_STREAM_END) {
        memberEnded_ = true;
      } else if (status == Z_MEM_ERROR) {
        throw std::bad_alloc();
      } else if (status == Z_BUF_ERROR || (status == Z_OK && made == 0)) {
        if (!more) Truncated("gzip", in_.taken());
      } else if (status != Z_OK) {
        Damaged("gzip", in_.offset(), stream_.msg != nullptr ? stream_.msg : "not gzip data");
      }
    }
    produced_ += done;
    return done;
  }
  Progress progress() const override { return {in_.taken(), produced_}; }
  std::uint64_t size() const override { return in_.source().size(); }

 private:
  // After a member's end: the file's end, or another member.
  bool nextMember() {
    if (!in_.refill()) {
      finished_ = true;
      return false;
    }
    // inflate checks the rest of the next member's header.
    if (in_.data()[0] != 0x1F) TrailingBytes("gzip", in_.offset());
    inflateReset(&stream_);
    memberEnded_ = false;
    return true;
  }

  CompressedInput in_;
  z_stream stream_{};
  bool memberEnded_ = false, finished_ = false;
  std::uint64_t produced_ = 0;
};

class ZstdSource final : public ByteSource {
 public:
  explicit ZstdSource(std::unique_ptr<ByteSource> compressed)
      : in_(std::move(compressed)), stream_(ZSTD_createDStream()) {
    if (stream_ == nullptr) throw std::bad_alloc();
  }
  ~ZstdSource() override { ZSTD_freeDStream(stream_); }
  std::string checksum() override { return in_.checksum(); }
  ZstdSource(const ZstdSource&) = delete;
  ZstdSource& operator=(const ZstdSource&) = delete;

  std::size_t read(char* into, std::size_t n) override {
    ZSTD_outBuffer out{into, n, 0};
    while (out.pos < n && !finished_) {
      // A frame's last bytes may wait in the decoder after its input is used.
      const bool more = in_.refill();
      if (!more && frameEnded_) {
        finished_ = true;
        break;
      }
      // The decoder is given what it asks for next, a block at most, so that a
      // failure is named by the offset of the block (or check) it is in.
      const std::uint64_t offset = in_.offset();
      ZSTD_inBuffer chunk{in_.data(), std::min(in_.left(), wanted_), 0};
      const std::size_t outBefore = out.pos;
      const std::size_t status = ZSTD_decompressStream(stream_, &out, &chunk);
      if (ZSTD_isError(status)) {
        if (ZSTD_getErrorCode(status) == ZSTD_error_memory_allocation) throw std::bad_alloc();
        // Bytes that begin no frame, after a whole one, are bytes of another kind.
        if (frameEnded_ && ZSTD_getErrorCode(status) == ZSTD_error_prefix_unknown) TrailingBytes("zstd", offset);
        Damaged("zstd", offset, ZSTD_getErrorName(status));
      }
      in_.use(chunk.pos);
      wanted_ = status == 0 ? FrameHeaderBytes : std::max<std::size_t>(status, 1);
      frameEnded_ = status == 0;
      if (!more && !frameEnded_ && out.pos == outBefore) Truncated("zstd", in_.taken());
    }
    produced_ += out.pos;
    return out.pos;
  }
  Progress progress() const override { return {in_.taken(), produced_}; }
  std::uint64_t size() const override { return in_.source().size(); }

 private:
  CompressedInput in_;
  ZSTD_DStream* stream_;
  bool frameEnded_ = false, finished_ = false;
  std::size_t wanted_ = FrameHeaderBytes;  // the input the decoder asks for next
  std::uint64_t produced_ = 0;
};

}  // namespace

std::unique_ptr<ByteSource> GzipText(std::unique_ptr<ByteSource> compressed) {
  return std::make_unique<GzipSource>(std::move(compressed));
}

std::unique_ptr<ByteSource> ZstdText(std::unique_ptr<ByteSource> compressed) {
  return std::make_unique<ZstdSource>(std::move(compressed));
}

}  // namespace errscope
