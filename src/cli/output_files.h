#pragma once
// How the command line's files are written without costing data.
//
// Before anything is opened for writing, every target is checked: it is a
// regular file or a name not yet taken (a directory, FIFO or device is
// refused by its type, so nothing blocks on a FIFO), and no two targets, nor
// a target and the data file, are the same file (the same device and inode,
// symbolic links followed, hard links alike).
//
// A file replaced whole is written to a temporary file in its target's folder
// and renamed over it only when every output is ready, so a failure (a full
// disk, a file size limit) leaves the target byte for byte as it was.  A file
// appended to is locked (flock) for the run, the record is built under the
// lock and written in one write; a failure cuts the file back to its length
// before.  Failures carry the system's reason ("No space left on device").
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
};

// A UsageError when a target is no regular file, or when two of them, or one
// and the data file, are the same file.
void CheckOutputTargets(const std::string& dataFile, std::span<const OutputTarget> targets);

// Files replaced whole.  stage() writes the bytes to a temporary file beside
// the target; commit() renames every staged file into place; whatever was
// staged and not committed is removed.  Both throw an AnalysisFailure with
// the system's reason.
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
    std::string path, target, temporary;  // as given, with its links followed, and the file written
  };
  std::vector<Staged> staged_;
};

// Appends record(wasEmpty) to the file (made when missing) under an exclusive
// lock, in one write; `wasEmpty` tells the builder whether the file held
// nothing when the lock was taken.  An AnalysisFailure with the system's
// reason leaves the file as it was.
void AppendRecord(const std::string& path, const std::function<std::string(bool wasEmpty)>& record);

}  // namespace errscope
