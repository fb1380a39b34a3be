// Writes the largest data file the array limits allow and the answers of one
// whole pass on it into a directory: make_largest_file DIRECTORY.
#include <exception>
#include <filesystem>
#include <iostream>

#include "support/largest_file.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_largest_file DIRECTORY\n";
    return 2;
  }
  try {
    std::filesystem::create_directories(argv[1]);
    errscope::bench::WriteLargestFiles(argv[1]);
  } catch (const std::exception& error) {
    std::cerr << "make_largest_file: " << error.what() << '\n';
    return 1;
  }
  return 0;
}
