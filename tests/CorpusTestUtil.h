#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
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

// Oracle comparisons repeated over many fonts, glyphs or files check all of them only when KW_FULL_ORACLES is
// set (scripts/run_full_oracles.sh); an ordinary test run, CI's among them, checks a spread sample.
inline bool FullOracleRun() {
  const char* value = std::getenv("KW_FULL_ORACLES");
  return value != nullptr && *value != '\0' && *value != '0';
}

// Whether item `index` of `count` is checked: every item in a full run, else every `step`th and the last.
inline bool InOracleSample(std::size_t index, std::size_t count, std::size_t step) {
  return FullOracleRun() || index % step == 0 || index + 1 == count;
}

}  // namespace kw::test

// Ends the calling test as skipped, with one message for all such tests, when the corpus is absent.
#define KW_SKIP_WITHOUT_CORPUS() \
  if (!::kw::test::HaveCorpus()) GTEST_SKIP() << ::kw::test::kNoCorpusMessage
