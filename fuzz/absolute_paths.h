#pragma once
// For targets that change the working directory: libFuzzer reads and writes
// its corpus, artifacts and dictionary by the paths given on its command line
// long after the target has moved, so relative ones are made absolute first.
// Called from LLVMFuzzerInitialize, before libFuzzer reads its arguments.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace errscope::fuzz {

inline void MakePathsAbsolute(int* argc, char*** argv) {
  static std::vector<std::string> kept;  // the rewritten arguments live as long as the process
  static std::vector<char*> pointers;
  const auto absolute = [](std::string_view path) {
    return path.empty() ? std::string() : std::filesystem::absolute(std::filesystem::path(path)).string();
  };
  kept.reserve(static_cast<std::size_t>(*argc));
  for (int k = 0; k < *argc; ++k) {
    const std::string_view arg((*argv)[k]);
    std::string rewritten(arg);
    if (k > 0 && !arg.empty() && arg[0] != '-') rewritten = absolute(arg);  // a corpus folder or an input
    for (const std::string_view flag : {"-artifact_prefix=", "-exact_artifact_path=", "-dict=", "-features_dir=",
                                        "-merge_control_file=", "-seed_inputs="})
      if (arg.rfind(flag, 0) == 0) {
        // An artifact prefix may end in a slash, which is kept.
        rewritten = std::string(flag) + absolute(arg.substr(flag.size())) +
                    (arg.back() == '/' && arg.size() > flag.size() ? "/" : "");
      }
    kept.push_back(rewritten);
  }
  for (std::string& arg : kept) pointers.push_back(arg.data());
  pointers.push_back(nullptr);
  *argv = pointers.data();
}

}  // namespace errscope::fuzz
