#include "support/golden.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace errscope::testing {

void expectGoldenFile(const std::string& text, const std::filesystem::path& path) {
  const std::filesystem::path file = std::filesystem::path(ERRSCOPE_TEST_DIR) / path;
  if (const char* update = std::getenv("ERRSCOPE_UPDATE_GOLDEN"); update && std::string(update) == "1") {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
    return;
  }
  std::ifstream in(file, std::ios::binary);
  ASSERT_TRUE(in) << "missing golden file " << file;
  std::stringstream golden;
  golden << in.rdbuf();
  EXPECT_EQ(text, golden.str()) << "differs from " << file;
}

}  // namespace errscope::testing
