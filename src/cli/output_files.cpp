#include "cli/output_files.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <utility>

#include "analysis/failure.h"
#include "cli/interrupt_cleanup.h"
#include "cli/usage_error.h"
#include "datafile/byte_source.h"
#include "datafile/open_data_file.h"

namespace errscope {

namespace {

namespace fs = std::filesystem;

void (*stagedHookForTesting)() = nullptr;
int (*renameForTesting)(const char*, const char*) = nullptr;

int Rename(const std::string& from, const std::string& to) {
  return renameForTesting != nullptr ? renameForTesting(from.c_str(), to.c_str()) : ::rename(from.c_str(), to.c_str());
}

AnalysisFailure Failure(const std::string& path, int error, std::string_view doing = {}) {
  std::string reason = std::strerror(error);
  if (!doing.empty()) reason += " (" + std::string(doing) + ")";
  return AnalysisFailure("cannot write " + path, reason);
}

std::string FolderOf(const fs::path& file) { return file.has_parent_path() ? file.parent_path().string() : "."; }

// Why the link at `path` must not be followed, or nothing: in a sticky folder
// that others may write, only the caller's own links and the folder owner's
// are followed (the kernel's protected-symlinks rule), so that another user
// cannot point an output at a file of the caller's.
std::string LinkRefusal(const std::string& path, const struct stat& link) {
  struct stat folder;
  const std::string where = FolderOf(path);
  if (::stat(where.c_str(), &folder) != 0) return {};
  const bool shared = (folder.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
  if (!shared || link.st_uid == ::geteuid() || link.st_uid == folder.st_uid) return {};
  return "is a symbolic link of another user (uid " + std::to_string(link.st_uid) + ") in " + where +
         ", a sticky folder that everyone may write: it is not followed, as the kernel's protected-symlinks "
         "rule has it; remove the link or write elsewhere";
}

// The file a path writes to: its symbolic links followed, a link to a file
// not yet made included.  A loop is left for the write to report; a link
// that LinkRefusal refuses stops the walk with its reason.
struct FollowedPath {
  std::string file;
  std::string refusal;
};

FollowedPath FollowLinks(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {path, {}};
    if (std::string refusal = LinkRefusal(path, st); !refusal.empty()) return {path, std::move(refusal)};
    std::error_code error;
    const fs::path target = fs::read_symlink(path, error);
    if (error) return {path, {}};
    path = (target.is_absolute() ? target : fs::path(path).parent_path() / target).string();
  }
  return {path, {}};
}

// What makes two paths one file: the device and inode of the file, or, for a
// file not yet made, those of its folder and its name.
struct Identity {
  dev_t device = 0;
  ino_t inode = 0;
  std::string name;
  bool operator==(const Identity&) const = default;
};

std::optional<Identity> IdentityOf(const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) == 0) return Identity{st.st_dev, st.st_ino, {}};
  if (errno != ENOENT) return std::nullopt;
  if (::stat(FolderOf(file).c_str(), &st) != 0) return std::nullopt;
  return Identity{st.st_dev, st.st_ino, fs::path(file).filename().string()};
}

// The data file as the reader opens it, its name matched ignoring letter case
// where no file has the name as given; for `-`, standard input where it is a
// file (`< data.txt`): a pipe is no file an output could be.
std::optional<Identity> DataFileIdentity(const std::string& path) {
  if (path == StandardInputName) {
    struct stat st;
    if (::fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode)) return Identity{st.st_dev, st.st_ino, {}};
    return std::nullopt;
  }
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
void CheckKind(const OutputTarget& target, const std::string& file) {
  struct stat st;
  if (::stat(file.c_str(), &st) != 0 || S_ISREG(st.st_mode)) return;
  throw UsageError(target.option + " " + target.path + " is " + KindOf(st.st_mode) +
                   ": results and figures are written to regular files only");
}

// A file that a rename cannot replace: the root of a mount (a file bound
// over another), told by statx, or on older kernels by a device other than
// its folder's.
bool IsMountPoint(const std::string& file) {
  struct statx sx {};
  if (::statx(AT_FDCWD, file.c_str(), AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS, &sx) == 0 &&
      (sx.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) != 0)
    return (sx.stx_attributes & STATX_ATTR_MOUNT_ROOT) != 0;
  struct stat st, folder;
  return ::stat(file.c_str(), &st) == 0 && ::stat(FolderOf(file).c_str(), &folder) == 0 && st.st_dev != folder.st_dev;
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

std::uint64_t RandomNumber() {
  static std::mt19937_64 random(std::random_device{}() ^ static_cast<std::uint64_t>(::getpid()));
  return random();
}

// ".NAME.0123456789abcdef.tmp" (or ".old") beside the target.
std::string HiddenName(const fs::path& target, std::string_view suffix) {
  std::array<char, 16> hex{};
  const char* end = std::to_chars(hex.data(), hex.data() + hex.size(), RandomNumber(), 16).ptr;
  const std::string name = target.filename().string().substr(0, 200);
  return (target.parent_path() /
          ("." + name + "." + std::string(static_cast<const char*>(hex.data()), end) + std::string(suffix)))
      .string();
}

// Made with O_EXCL, so that no other file is ever written through it, and
// known to the signal handler from the moment it exists.
int CreateTemporary(const std::string& path, const std::string& target, std::string& temporary, int& entry) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const HeldInterrupts held;
    temporary = HiddenName(target, ".tmp");
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      entry = RemoveOnInterrupt(temporary);
      return fd;
    }
    if (errno != EEXIST) break;
  }
  const int error = errno;
  temporary.clear();
  // The file may be writable where its folder is not: say which is meant.
  throw Failure(path, error, error == EACCES || error == EPERM ? "its folder must take a temporary file" : "");
}

// The old file under a hidden name beside it (0), or the error: a second
// link to the same file, or where the file system has no hard links (FAT)
// or refuses one (protected_hardlinks), the file itself renamed aside.
int KeepBackup(const std::string& target, std::string& backup) {
  int error = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    backup = HiddenName(target, ".old");
    if (::link(target.c_str(), backup.c_str()) == 0) return 0;
    if ((error = errno) != EEXIST) break;
  }
  if (error == EPERM || error == EOPNOTSUPP || error == EMLINK) {
    struct stat taken;
    if (::lstat(backup.c_str(), &taken) != 0 && Rename(target, backup) == 0) return 0;
    error = errno;
  }
  backup.clear();
  return error;
}

}  // namespace

void SetStagedHookForTesting(void (*hook)()) { stagedHookForTesting = hook; }
void SetRenameForTesting(int (*rename)(const char*, const char*)) { renameForTesting = rename; }

void CheckOutputFolders(std::span<const OutputTarget> targets) {
  for (const OutputTarget& target : targets) {
    const std::string file = FollowLinks(target.path).file, folder = FolderOf(file);
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0) throw Failure(target.path, errno);
    if (!S_ISDIR(st.st_mode)) throw Failure(target.path, ENOTDIR);
    // A file appended to, or written in place, needs no room in its folder.
    const bool inPlace = ::stat(file.c_str(), &st) == 0 && (target.appended || IsMountPoint(file));
    if (!inPlace && ::access(folder.c_str(), W_OK | X_OK) != 0)
      throw Failure(target.path, errno, "its folder " + folder + " must take a file");
  }
}

void CheckOutputTargets(const std::string& dataFile, std::span<const OutputTarget> targets) {
  std::vector<std::string> files;
  for (const OutputTarget& target : targets) {
    FollowedPath followed = FollowLinks(target.path);
    if (!followed.refusal.empty()) throw UsageError(target.option + " " + target.path + " " + followed.refusal);
    CheckKind(target, followed.file);
    files.push_back(std::move(followed.file));
  }
  std::vector<std::pair<std::string, std::optional<Identity>>> seen = {
      {dataFile == StandardInputName ? "standard input, which the data are read from," : "the data file " + dataFile,
       DataFileIdentity(dataFile)}};
  for (std::size_t k = 0; k < targets.size(); ++k) {
    const std::optional<Identity> identity = IdentityOf(files[k]);
    for (const auto& [what, other] : seen)
      if (identity && other && *identity == *other)
        throw UsageError(targets[k].option + " " + targets[k].path + " and " + what + " are the same file");
    seen.emplace_back(targets[k].option + " " + targets[k].path, identity);
  }
}

StagedFiles::~StagedFiles() {
  for (const Staged& s : staged_) {
    if (!s.temporary.empty()) ::unlink(s.temporary.c_str());
    Forget(s.removalEntry);
    if (s.inPlaceFd >= 0) ::close(s.inPlaceFd);
  }
}

void StagedFiles::stage(const std::string& path, std::string_view bytes) {
  FollowedPath followed = FollowLinks(path);
  if (!followed.refusal.empty()) throw AnalysisFailure("cannot write " + path, path + " " + followed.refusal);
  Staged& s = staged_.emplace_back();
  s.path = path;
  s.target = std::move(followed.file);
  struct stat existing;
  s.existed = ::stat(s.target.c_str(), &existing) == 0;
  // A file that may not be written in place is not replaced either.
  if (s.existed && ::access(s.target.c_str(), W_OK) != 0) throw Failure(path, errno);
  if (s.existed && IsMountPoint(s.target)) {
    s.inPlaceFd = ::open(s.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (s.inPlaceFd < 0) throw Failure(path, errno);
    s.bytes = bytes;
    return;
  }
  const int fd = CreateTemporary(path, s.target, s.temporary, s.removalEntry);
  int error = 0;
  if (s.existed) {
    // The owner and group where the caller may set them (as root); then the
    // permission bits, which a change of owner would clear.
    if (::fchown(fd, existing.st_uid, existing.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), existing.st_gid) != 0) {
      // The caller's own owner and group stay: only root may give a file away.
    }
    if (::fchmod(fd, existing.st_mode & 07777) != 0) error = errno;
  }
  if (error == 0) error = WriteAll(fd, bytes);
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) throw Failure(path, error);
}

// Puts back the first `renamed` files: the old file from its backup, or no
// file where there was none.
void StagedFiles::rollBack(std::size_t renamed) {
  for (std::size_t k = renamed; k-- > 0;) {
    Staged& s = staged_[k];
    if (s.inPlaceFd >= 0) continue;
    if (s.existed ? Rename(s.backup, s.target) == 0 : ::unlink(s.target.c_str()) == 0) s.backup.clear();
  }
}

void StagedFiles::writeInPlace(const Staged& s) {
  int error = WriteAll(s.inPlaceFd, s.bytes);
  if (error == 0 && ::ftruncate(s.inPlaceFd, static_cast<off_t>(s.bytes.size())) != 0) error = errno;
  if (error == 0 && ::fsync(s.inPlaceFd) != 0) error = errno;
  if (error != 0)
    throw Failure(s.path, error,
                  "it is a mount point, so it was written in place and may now hold part of the new results");
}

void StagedFiles::commit() {
  if (stagedHookForTesting != nullptr) stagedHookForTesting();
  const HeldInterrupts held;  // a signal waits until every file is in place or put back
  std::size_t renamed = 0;
  // (A backup that could not be put back stays, under its hidden name.)
  const auto fail = [&](const std::string& path, int error) {
    rollBack(renamed);
    throw Failure(path, error);
  };
  for (Staged& s : staged_) {
    if (s.inPlaceFd >= 0) {
      ++renamed;
      continue;
    }
    if (s.existed) {
      if (const int error = KeepBackup(s.target, s.backup); error != 0) fail(s.path, error);
    }
    if (Rename(s.temporary, s.target) != 0) {
      const int error = errno;
      // The old file is still in place, or (renamed aside) is put back.
      struct stat st;
      if (s.existed && (::lstat(s.target.c_str(), &st) == 0 ? ::unlink(s.backup.c_str()) : Rename(s.backup, s.target)) == 0)
        s.backup.clear();
      fail(s.path, error);
    }
    s.temporary.clear();
    Forget(s.removalEntry);
    ++renamed;
  }
  // Written in place last: they cannot be put back once begun.
  for (const Staged& s : staged_) {
    if (s.inPlaceFd < 0) continue;
    try {
      writeInPlace(s);
    } catch (...) {
      rollBack(renamed);
      throw;
    }
  }
  for (Staged& s : staged_)
    if (!s.backup.empty()) ::unlink(std::exchange(s.backup, {}).c_str());
}

namespace {

// The first line (at most 64 KiB) and the last line (its beginning within
// the last MiB) of an open file.
AppendedFile ReadEnds(int fd, std::uint64_t size, const std::string& path) {
  constexpr std::uint64_t FirstBytes = 64 * 1024, LastBytes = 1024 * 1024;
  AppendedFile file;
  file.size = size;
  if (size == 0) return file;
  const auto readAt = [&](std::uint64_t from, std::uint64_t count) {
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(fd, bytes.data() + got, count - got, static_cast<off_t>(from + got));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) throw AnalysisFailure("cannot append to " + path, std::strerror(errno));
      if (n == 0) break;
      got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
    return bytes;
  };
  const std::string head = readAt(0, std::min(size, FirstBytes));
  file.firstLine = head.substr(0, head.find('\n'));
  const std::uint64_t tailFrom = size > LastBytes ? size - LastBytes : 0;
  std::string tail = readAt(tailFrom, size - tailFrom);
  file.endsWithLineEnd = !tail.empty() && tail.back() == '\n';
  if (file.endsWithLineEnd) tail.pop_back();
  const std::size_t start = tail.rfind('\n');
  file.lastLineWhole = start != std::string::npos || tailFrom == 0;
  file.lastLine = start == std::string::npos ? tail : tail.substr(start + 1);
  return file;
}

}  // namespace

void AppendRecord(const std::string& path, const std::function<std::string(const AppendedFile&)>& record) {
  struct Descriptor {
    int fd;
    ~Descriptor() {
      if (fd >= 0) ::close(fd);
    }
  };
  FollowedPath followed = FollowLinks(path);
  if (!followed.refusal.empty()) throw AnalysisFailure("cannot write " + path, path + " " + followed.refusal);
  // O_NONBLOCK: should the name have become a FIFO since it was checked, the
  // open fails rather than waits for a reader; O_NOFOLLOW: nor has it become
  // a link since its links were followed.
  Descriptor file{::open(followed.file.c_str(),
                         O_RDWR | O_APPEND | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW, 0666)};
  if (file.fd < 0) throw Failure(path, errno);
  while (::flock(file.fd, LOCK_EX) != 0)
    if (errno != EINTR) throw Failure(path, errno);
  struct stat st;
  if (::fstat(file.fd, &st) != 0) throw Failure(path, errno);
  if (!S_ISREG(st.st_mode)) throw AnalysisFailure("cannot write " + path, "not a regular file");
  const std::string bytes = record(ReadEnds(file.fd, static_cast<std::uint64_t>(st.st_size), path));
  int error = 0;
  {
    const HeldInterrupts held;
    TruncateOnInterrupt(file.fd, st.st_size);
  }
  error = WriteAll(file.fd, bytes);
  // A failed write is cut back to the length before it.
  if (error != 0 && ::ftruncate(file.fd, st.st_size) != 0) {
    // Nothing more can be done here: the write's error is the one to tell.
  }
  {
    const HeldInterrupts held;
    ForgetTruncation();
  }
  if (::close(std::exchange(file.fd, -1)) != 0 && error == 0) error = errno;
  if (error != 0) throw Failure(path, error);
}

}  // namespace errscope
