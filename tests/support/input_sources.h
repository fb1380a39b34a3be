#pragma once
// Inputs for the tests of the command line's sources: text compressed with
// gzip (zlib) and zstd (libzstd) at test time, and standard input taken from
// a pipe that a thread writes in the pieces a test chooses.
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>
#include <zstd.h>

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace errscope::testing {

// One gzip member holding `text`.
inline std::string GzipOf(std::string_view text, int level = 6) {
  z_stream z{};
  if (deflateInit2(&z, level, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  std::string out(deflateBound(&z, static_cast<uLong>(text.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  z.avail_in = static_cast<uInt>(text.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

// One zstd frame holding `text`, with its checksum.
inline std::string ZstdOf(std::string_view text, int level = 3) {
  ZSTD_CCtx* context = ZSTD_createCCtx();
  ZSTD_CCtx_setParameter(context, ZSTD_c_compressionLevel, level);
  ZSTD_CCtx_setParameter(context, ZSTD_c_checksumFlag, 1);
  std::string out(ZSTD_compressBound(text.size()), '\0');
  const std::size_t size = ZSTD_compress2(context, out.data(), out.size(), text.data(), text.size());
  ZSTD_freeCCtx(context);
  if (ZSTD_isError(size)) throw std::runtime_error("ZSTD_compress2");
  out.resize(size);
  return out;
}

// A zstd skippable frame of `n` bytes of content.
inline std::string ZstdSkippableFrame(std::size_t n) {
  std::string frame = "\x50\x2A\x4D\x18";
  for (int shift = 0; shift < 32; shift += 8) frame.push_back(static_cast<char>((n >> shift) & 0xFF));
  return frame + std::string(n, 'x');
}

// While it lives, standard input is a pipe that a thread writes `bytes` into
// in pieces of the sizes given in turn (all at once when none), then closes.
class PipedStandardInput {
 public:
  explicit PipedStandardInput(std::string bytes, std::vector<std::size_t> pieces = {}) : bytes_(std::move(bytes)) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(ends[0], STDIN_FILENO);
    ::close(ends[0]);
    writer_ = std::thread([this, fd = ends[1], pieces = std::move(pieces)] {
      // A reader that stops early makes the write fail, not the process end.
      sigset_t pipeSignal;
      sigemptyset(&pipeSignal);
      sigaddset(&pipeSignal, SIGPIPE);
      pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
      std::size_t at = 0, k = 0;
      while (at < bytes_.size()) {
        const std::size_t want = pieces.empty() ? bytes_.size() - at : pieces[k++ % pieces.size()];
        const ssize_t done = ::write(fd, bytes_.data() + at, std::min(want, bytes_.size() - at));
        if (done <= 0) break;  // the reader is gone
        at += static_cast<std::size_t>(done);
      }
      ::close(fd);
    });
  }
  ~PipedStandardInput() {
    ::dup2(saved_, STDIN_FILENO);  // the reading end closed: a writer still writing is let go
    ::close(saved_);
    writer_.join();
  }
  PipedStandardInput(const PipedStandardInput&) = delete;
  PipedStandardInput& operator=(const PipedStandardInput&) = delete;

 private:
  std::string bytes_;
  int saved_ = -1;
  std::thread writer_;
};

// While it lives, standard input is the file at `path`.
class FileStandardInput {
 public:
  explicit FileStandardInput(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error("open " + path);
    saved_ = ::dup(STDIN_FILENO);
    ::dup2(fd, STDIN_FILENO);
    ::close(fd);
  }
  ~FileStandardInput() {
    ::dup2(saved_, STDIN_FILENO);
    ::close(saved_);
  }
  FileStandardInput(const FileStandardInput&) = delete;
  FileStandardInput& operator=(const FileStandardInput&) = delete;

 private:
  int saved_ = -1;
};

}  // namespace errscope::testing
