// kw_word_dump FILE: loads a word-processing file through the document type registered for its extension
// and prints "pages: N", the load and layout time ("load+layout: T ms"), then each page as a line
// "--- page I" followed by its text lines. A load error prints "error: MESSAGE" and exits with status 1; a
// file no document type opens exits with status 1 too.

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <string>

#include "kwvBuiltins.h"
#include "kwvDOCXDocument.h"
#include "kwvDocumentFramework.h"
#include "readers/WordPageText.h"

int main(int argc, char** argv) {
  using namespace kw;
  if (argc != 2) {
    std::fprintf(stderr, "usage: kw_word_dump FILE\n");
    return 2;
  }
  const std::string path = argv[1];
  RegisterBuiltins();
  const TkwDocumentClass* documentClass = BrevoFramework().LookupDocument(UTF8ToUnicode(path));
  if (documentClass == nullptr || documentClass->Create == nullptr) {
    std::printf("error: no document type for %s\n", path.c_str());
    return 1;
  }
  std::unique_ptr<TkwBaseDocument> document = documentClass->Create();
  const auto start = std::chrono::steady_clock::now();
  try {
    document->LoadFromFile(UTF8ToUnicode(path), u"");
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!document->GetIsLoaded()) {
    std::printf("error: not loaded\n");
    return 1;
  }
  const int count = document->GetPageCount();
  std::printf("pages: %d\nload+layout: %.1f ms\n", count, ms);
  for (int index = 1; index <= count; ++index) {
    std::printf("--- page %d\n", index);
    auto* page = dynamic_cast<TkwvDOCXPage*>(document->GetPage(index));
    if (page == nullptr) continue;
    for (const std::string& line : test::DrawableLines(page->GetDrawables())) std::printf("%s\n", line.c_str());
  }
  return 0;
}
