#pragma once
// How the command line's files are written without costing data.
//
// Before the data are read, every target's folder must exist and take a
// file.  Before anything is opened for writing, every target is checked: it
// is a regular file or a name not yet taken (a directory, FIFO or device is
// refused by its type, so nothing blocks on a FIFO), and no two targets, nor
// a target and the data file, are the same file (the same device and inode,
// symbolic links followed, hard links alike; for the data file `-`, standard
// input where it is a file, `< data.txt`).  A symbolic link in a sticky
// folder that others may write (/tmp) is followed only when it is the
// caller's own or the folder owner's, as the kernel's protected-symlinks
// rule has it, whether or not the kernel applies that rule.
//
// A file replaced whole is written and synced to a temporary file in its
// target's folder, with the old file's owner, group and permission bits
// where the caller may set them.  Only when every output is ready are they
// renamed into place, each old file kept as a hidden backup (a hard link)
// until all are in place: a rename that fails puts back those already done,
// so a failure (a full disk, a file size limit, a signal) leaves every target
// byte for byte as it was.  A target that is a mount point (a file bound into
// a container) cannot be renamed over: it is written in place, last, once
// the others are in place.  A file appended to is locked (flock) for the
// run, the record is built under the lock and written in one write; a
// failure cuts the file back to its length before.  Failures carry the
// system's reason ("No space left on device").
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace errscope {

// An output and the option that names it, for messages ("-o out.csv").
struct OutputTarget {
  std::string option;
  std::string path;
  bool appended = false;  // --append: written at its end, in place
};

// An AnalysisFailure when a target's folder does not exist or does not take
// a file.
void CheckOutputFolders(std::span<const OutputTarget> targets);

// A UsageError when a target is no regular file, is reached through another
// user's link in a sticky folder, or when two of them, or one and the data
// file, are the same file.
void CheckOutputTargets(const std::string& dataFile, std::span<const OutputTarget> targets);

// Files replaced whole.  stage() writes the bytes to a temporary file beside
// the target; commit() puts every staged file in place, all or none;
// whatever was staged and not committed is removed.  Both throw an
// AnalysisFailure with the system's reason.
class StagedFiles {
 public:
  StagedFiles() = default;
  StagedFiles(const StagedFiles&) = delete;
  StagedFiles& operator=(const StagedFiles&) = delete;
  ~StagedFiles();

  void stage(const std::string& path, std::string_view bytes);
  void commit();

 private:
  struct Staged {
    std::string path, target;        // as given, and with its links followed
    std::string temporary, backup;   // the file written, the old file kept aside
    bool existed = false;
    int inPlaceFd = -1;              // a mount point, written in place: open for writing
    std::string bytes;               // its document
    int removalEntry = -1;           // the temporary file's entry for the signal handler
  };
  void rollBack(std::size_t renamed);
  void writeInPlace(const Staged& s);
  std::vector<Staged> staged_;
};

// What an append finds before it adds its record.
struct AppendedFile {
  std::uint64_t size = 0;
  std::string firstLine;   // without its line end (at most 64 KiB)
  std::string lastLine;    // the last line, without its line end
  bool lastLineWhole = true;  // its beginning lies within the last MiB
  bool endsWithLineEnd = true;
};

// Appends record(file) to the file (made when missing) under an exclusive
// lock, in one write; the builder sees what the file held when the lock was
// taken, and may refuse by throwing.  An AnalysisFailure with the system's
// reason leaves the file as it was.
void AppendRecord(const std::string& path, const std::function<std::string(const AppendedFile&)>& record);

// Test-only: called once every file is staged, before the first rename.
void SetStagedHookForTesting(void (*hook)());
// Test-only: the rename that commit() uses (nullptr: rename(2)).
void SetRenameForTesting(int (*rename)(const char* from, const char* to));

}  // namespace errscope
