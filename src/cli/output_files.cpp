#include "cli/output_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

#include "analysis/failure.h"
#include "cli/usage_error.h"
#include "datafile/open_data_file.h"

namespace errscope {

namespace {

namespace fs = std::filesystem;

AnalysisFailure Failure(const std::string& path, int error, std::string_view doing = {}) {
  std::string reason = std::strerror(error);
  if (!doing.empty()) reason += " (" + std::string(doing) + ")";
  return AnalysisFailure("cannot write " + path, reason);
}

// The file a path writes to: its symbolic links followed, a link to a file
// not yet made included.  A loop is left for the write to report.
std::string FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return path;
    path = (target.is_absolute() ? target : fs::path(path).parent_path() / target).string();
  }
  return path;
}

// What makes two paths one file: the device and inode of the file, or, for a
// file not yet made, those of its folder and its name.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const std::string& path) {
  const fs::path file = FollowLinks(path);
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) return Identity{st.st_dev, st.st_ino, {}};
  if (errno != ENOENT) return std::nullopt;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
  if (::stat(folder.c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino, file.filename().string()};
}

// The data file as the reader opens it, its name matched ignoring letter case
// where no file has the name as given.
std::optional<Identity> DataFileIdentity(const std::string& path) {
  try {
    const int fd = OpenDataFile(path);
    struct stat st;
    const bool known = ::fstat(fd, &st) == 0;
    ::close(fd);
    if (known) return Identity{st.st_dev, st.st_ino, {}};
  } catch (const FatalError&) {
  }
  return std::nullopt;
}

const char* KindOf(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a named pipe";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

// By its type, without opening it: a FIFO is never opened, so nothing blocks.
void CheckKind(const OutputTarget& target) {
  struct stat st;
  if (::stat(target.path.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
  throw UsageError(target.option + " " + target.path + " is " + KindOf(st.st_mode) +
                   ": results and figures are written to regular files only");
}

// 0 or the error of the first write that failed.
int WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return 0;
}

// ".NAME.0123456789abcdef.tmp" beside the target, made with O_EXCL so that no
// other file is ever written through it.
std::string TemporaryName(const fs::path& target, std::uint64_t random) {
  std::array<char, 16> hex{};
  const char* end = std::to_chars(hex.data(), hex.data() + hex.size(), random, 16).ptr;
  const std::string name = target.filename().string().substr(0, 200);
  return (target.parent_path() / ("." + name + "." + std::string(static_cast<const char*>(hex.data()), end) + ".tmp")).string();
}

int CreateTemporary(const std::string& path, const std::string& target, std::string& temporary) {
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = TemporaryName(target, random());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temporary.clear();
  // The file may be writable where its folder is not: say which is meant.
  throw Failure(path, error, error == EACCES || error == EPERM ? "its folder must take a temporary file" : "");
}

}  // namespace

void CheckOutputTargets(const std::string& dataFile, std::span<const OutputTarget> targets) {
  for (const OutputTarget& target : targets) CheckKind(target);
  std::vector<std::pair<std::string, std::optional<Identity>>> seen = {
      {"the data file " + dataFile, DataFileIdentity(dataFile)}};
  for (const OutputTarget& target : targets) {
    const std::optional<Identity> identity = IdentityOf(target.path);
    for (const auto& [what, other] : seen)
      if (identity && other && *identity == *other)
        throw UsageError(target.option + " " + target.path + " and " + what + " are the same file");
    seen.emplace_back(target.option + " " + target.path, identity);
  }
}

StagedFiles::~StagedFiles() {
  for (const Staged& s : staged_)
    if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
}

void StagedFiles::stage(const std::string& path, std::string_view bytes) {
  Staged& s = staged_.emplace_back(Staged{path, FollowLinks(path), {}});
  struct stat existing;
  const bool exists = ::stat(s.target.c_str(), &existing) == 0;
  // A file that may not be written in place is not replaced either.
  if (exists && ::access(s.target.c_str(), W_OK) != 0) throw Failure(path, errno);
  const int fd = CreateTemporary(path, s.target, s.temporary);
  int error = exists && ::fchmod(fd, existing.st_mode & 07777) != 0 ? errno : 0;
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) throw Failure(path, error);
}

void StagedFiles::commit() {
  for (Staged& s : staged_) {
    if (::rename(s.temporary.c_str(), s.target.c_str()) != 0) throw Failure(s.path, errno);
    s.temporary.clear();
  }
}

void AppendRecord(const std::string& path, const std::function<std::string(bool wasEmpty)>& record) {
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  };
  // O_NONBLOCK: should the name have become a FIFO since it was checked, the
  // open fails rather than waits for a reader.
  Descriptor file{::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666)};
  if (file.fd < 0) throw Failure(path, errno);
  while (::flock(file.fd, LOCK_EX) != 0)
    if (errno != EINTR) throw Failure(path, errno);
  struct stat st;
  if (::fstat(file.fd, &st) != 0) throw Failure(path, errno);
  if (!S_ISREG(st.st_mode)) throw AnalysisFailure("cannot write " + path, "not a regular file");
  int error = WriteAll(file.fd, record(st.st_size == 0));
  // A failed write is cut back to the length before it.
  if (error != 0 && ::ftruncate(file.fd, st.st_size) != 0) {
    // Nothing more can be done here: the write's error is the one to tell.
  }
  if (::close(std::exchange(file.fd, -1)) != 0 && error == 0) error = errno;
  if (error != 0) throw Failure(path, error);
}

}  // namespace errscope
