#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace kw::test {

// Real documents lie beside the project in ../shared/corpus; a clone of the project alone has none, and the
// tests that read them skip.
inline constexpr const char* kNoCorpusMessage =
    "no document corpus beside the project (../shared/corpus): the checks on real documents are skipped";

inline bool HaveCorpus() { return std::filesystem::is_directory(KW_CORPUS_DIR); }

// A file or folder of the corpus, given relative to it ("pdf/tracemonkey.pdf").
inline std::string CorpusFile(const std::string& relative) { return std::string(KW_CORPUS_DIR) + "/" + relative; }

}  // namespace kw::test

// Ends the calling test as skipped, with one message for all such tests, when the corpus is absent.
#define KW_SKIP_WITHOUT_CORPUS() \
  if (!::kw::test::HaveCorpus()) GTEST_SKIP() << ::kw::test::kNoCorpusMessage
