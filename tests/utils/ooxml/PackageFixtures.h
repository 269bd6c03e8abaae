#pragma once

#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "Streams.h"

namespace kw::test {

// A package made by scripts/make_ooxml_fixtures.py (python3's zipfile) into a temporary file; its bytes, or
// none (with a test failure) when the script fails.
inline std::vector<std::uint8_t> MakePackageFixture(const std::string& name) {
  const std::string path =
      (std::filesystem::temp_directory_path() / ("kw_ooxml_" + name + "_" + std::to_string(::getpid()) + ".zip"))
          .string();
  const std::string command =
      std::string("/usr/bin/python3 ") + KW_SCRIPTS_DIR + "/make_ooxml_fixtures.py " + name + " " + path;
  if (std::system(command.c_str()) != 0) {
    ADD_FAILURE() << "fixture script failed: " << command;
    return {};
  }
  std::vector<std::uint8_t> bytes = ReadFileBytes(path);
  std::filesystem::remove(path);
  return bytes;
}

// A package of the given files (name inside the archive -> content), zipped by the fixture script.
inline std::vector<std::uint8_t> MakeFolderPackage(const std::map<std::string, std::string>& files) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("kw_ooxml_folder_" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  for (const auto& [name, text] : files) {
    const std::filesystem::path path = folder / name;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  const std::string output = folder.string() + ".zip";
  const std::string command = std::string("/usr/bin/python3 ") + KW_SCRIPTS_DIR + "/make_ooxml_fixtures.py --folder " +
                              folder.string() + " " + output;
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::vector<std::uint8_t> bytes = ReadFileBytes(output);
  std::filesystem::remove_all(folder);
  std::filesystem::remove(output);
  return bytes;
}

inline std::vector<std::uint8_t> Bytes(std::string_view text) { return {text.begin(), text.end()}; }

}  // namespace kw::test
