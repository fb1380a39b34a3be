#include "open_data_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <string>

#include "driver/console/fatal_error.h"

namespace errscope {

namespace {

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto lower = [](unsigned char c) { return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(static_cast<unsigned char>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// One table from errno to the file layer's messages.
std::string_view messageFor(int error) {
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

int openAsTyped(const std::string& name) {
  return ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
}

// After "no such file": the directory must exist ("Path not found" otherwise);
// then its one entry that matches the name ignoring case is taken.
int openIgnoringCase(const std::string& name) {
  const auto slash = name.find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : name.substr(0, slash));
  const std::string base = slash == std::string::npos ? name : name.substr(slash + 1);
  DIR* listing = ::opendir(dir.c_str());
  if (!listing) fail(errno == ENOENT || errno == ENOTDIR ? msg::PathNotFound : messageFor(errno));
  std::string match;
  int matches = 0;
  while (const dirent* entry = ::readdir(listing)) {
    if (sameIgnoringCase(entry->d_name, base)) {
      match = entry->d_name;
      ++matches;
    }
  }
  ::closedir(listing);
  if (matches != 1 || base.empty()) fail(msg::FileNotFound);
  const std::string path = slash == std::string::npos ? match : name.substr(0, slash + 1) + match;
  const int fd = openAsTyped(path);
  if (fd < 0) fail(messageFor(errno));
  return fd;
}

}  // namespace

int openDataFile(std::string_view typedName) {
  if (typedName.empty()) fail(msg::BadFileNameOrNumber);
  if (typedName.find('\0') != std::string_view::npos || typedName.size() >= PATH_MAX) fail(msg::BadFileName);
  const std::string name(typedName);
  int fd = openAsTyped(name);
  if (fd < 0) {
    if (errno != ENOENT) fail(messageFor(errno));
    fd = openIgnoringCase(name);
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(fd);
    fail(msg::PathFileAccess);
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace errscope
