#pragma once

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "StoreTestUtil.h"

namespace kw::test {

// Saves the store into memory and answers the bytes.
inline std::string SaveToBytes(TkwPDBaseDoc& doc) {
  MemoryStream out;
  doc.SaveDocument(&out);
  const auto bytes = out.GetBytes();
  return std::string(bytes.begin(), bytes.end());
}

inline std::string TempPath(std::string_view name) {
  return (std::filesystem::temp_directory_path() / (std::to_string(::getpid()) + "-" + std::string(name))).string();
}

inline void WriteBytes(const std::string& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Runs command and answers its exit status and standard output.
inline int RunTool(const std::string& command, std::string* output = nullptr) {
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return -1;
  std::array<char, 4096> buffer{};
  std::string text;
  while (std::fgets(buffer.data(), buffer.size(), pipe) != nullptr) text += buffer.data();
  const int status = ::pclose(pipe);
  if (output != nullptr) *output = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline bool HaveTool(std::string_view name) { return RunTool("command -v " + std::string(name)) == 0; }

}  // namespace kw::test
