#include "datafile/open_data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <climits>
#include <string>

#include "core/fatal_error.h"
#include "datafile/data_file_error.h"

namespace errscope {

namespace {

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

constexpr std::string_view SymbolicLinkLoop =
    "The data file's name leads round a loop of symbolic links: no file can be opened by it";
constexpr std::string_view Vanished = "The data file vanished while it was read (its file system no longer has it)";

// One table from errno to the file layer's messages.
std::string_view MessageFor(int error) {
  switch (error) {
    case ENOTDIR: return msg::PathNotFound;
    case EACCES: case EPERM: case EISDIR: return msg::PathFileAccess;
    case ENAMETOOLONG: case EILSEQ: case EINVAL: return msg::BadFileName;
    case ETXTBSY: case EAGAIN: return msg::PermissionDenied;
    case ENOMEDIUM: case ENXIO: case ENODEV: return msg::DiskNotReady;
    case EIO: return msg::DeviceIO;
    case EMEDIUMTYPE: return msg::DiskMedia;
    case ENOMEM: return msg::OutOfMemory;
    default: return msg::FileNotFound;
  }
}

// The file layer's message for `error`; a loop of symbolic links, which no
// classic message describes, says so in a sentence.
[[noreturn]] void FailOpening(int error) {
  if (error == ELOOP) throw DataFileError(SymbolicLinkLoop);
  Fail(MessageFor(error));
}

// Only regular files are data files.  The type is looked at before the file
// is opened, since opening a FIFO or a device already acts on it (a writer
// waiting on a FIFO would be let go, and die when it is closed again).  The
// open itself never blocks, and the opened file is checked once more in case
// the name was replaced in between.
int OpenRegularFile(const std::string& name) {
  struct stat info {};
  if (::stat(name.c_str(), &info) != 0) return -1;
  if (!S_ISREG(info.st_mode)) Fail(msg::PathFileAccess);
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    Fail(msg::PathFileAccess);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

// The one entry of `directory` whose name matches `part` ignoring case, or
// an empty text when none or several do.
std::string UniqueEntryIgnoringCase(const std::string& directory, std::string_view part, bool isLastPart) {
  DIR* listing = ::opendir(directory.empty() ? "." : directory.c_str());
  if (!listing) {
    if (errno == ENOENT || errno == ENOTDIR) Fail(msg::PathNotFound);
    FailOpening(errno);
  }
  std::string match;
  int matches = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (SameIgnoringCase(entry->d_name, part)) {
      match = entry->d_name;
      ++matches;
    }
  }
  ::closedir(listing);
  if (matches != 1) Fail(isLastPart ? msg::FileNotFound : msg::PathNotFound);
  return match;
}

// After "no such file": each part of the path that does not exist as typed
// is replaced by the one entry of its directory that matches it ignoring
// case.  A directory part without such an entry is "Path not found", the
// file's own part "File not found".
int OpenIgnoringCase(const std::string& name) {
  std::string path = name.starts_with('/') ? "/" : "";
  std::size_t start = path.size();
  while (start <= name.size()) {
    const std::size_t slash = std::min(name.find('/', start), name.size());
    const std::string part = name.substr(start, slash - start);
    const bool isLastPart = slash == name.size();
    const bool special = part.empty() || part == "." || part == "..";
    if (special || ::access((path + part).c_str(), F_OK) == 0)
      path += part;
    else
      path += UniqueEntryIgnoringCase(path, part, isLastPart);
    if (!isLastPart) path += '/';
    start = slash + 1;
  }
  const int fd = OpenRegularFile(path);
  if (fd < 0) FailOpening(errno);
  return fd;
}

}  // namespace

int OpenDataFile(std::string_view typedName) {
  if (typedName.empty()) Fail(msg::BadFileNameOrNumber);
  if (typedName.find('\0') != std::string_view::npos || typedName.size() >= PATH_MAX) Fail(msg::BadFileName);
  const std::string name(typedName);
  const int fd = OpenRegularFile(name);
  if (fd >= 0) return fd;
  if (errno != ENOENT) FailOpening(errno);
  return OpenIgnoringCase(name);
}

void FailReading(int error) {
  if (error == ESTALE || error == ENOENT) throw DataFileError(Vanished);
  Fail(error == EISDIR ? msg::PathFileAccess : msg::DeviceIO);
}

std::string ShrankMessage(off_t sizeAtOpen, off_t sizeRead) {
  return "The data file shrank while it was read: it held " + std::to_string(sizeAtOpen) +
         " bytes when it was opened and ended after " + std::to_string(sizeRead);
}

}  // namespace errscope
