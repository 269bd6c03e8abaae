#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "ModelTestUtil.h"
#include "kwvPD8bitFont.h"
#include "kwvPDPage.h"
#include "kwvPDResource.h"

namespace kw::test {

// A one-page document whose page resources name object 4, the font body, as /F1; extra bodies are
// objects 5, 6 ...
class TFontDoc {
 public:
  explicit TFontDoc(std::string font, std::vector<std::string> extra = {}) : FDoc(Build(std::move(font), extra)) {}

  TkwPDFDocumentHandler& Doc() { return FDoc.Doc; }
  TkwPDResource& Resource() { return *FDoc.Doc.GetPage(1)->GetResource(); }
  TkwPDFont* Font() { return Resource().LookUpFont("F1"); }
  // The font as a simple font; nullptr (and a test failure) when it is none.
  TkwPD8bitFont* Simple() {
    auto* font = dynamic_cast<TkwPD8bitFont*>(Font());
    EXPECT_NE(font, nullptr);
    return font;
  }

 private:
  static std::string Build(std::string font, const std::vector<std::string>& extra) {
    std::vector<std::string> bodies = {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       Page(2, "/Resources << /Font << /F1 4 0 R >> >>"), std::move(font)};
    bodies.insert(bodies.end(), extra.begin(), extra.end());
    return BuildTree(std::move(bodies));
  }

  TModelDoc FDoc;
};

// A stream object body holding data.
inline std::string StreamBody(std::string_view data, std::string_view extraDict = {}) {
  return "<< /Length " + std::to_string(data.size()) + " " + std::string(extraDict) + " >>\nstream\n" +
         std::string(data) + "\nendstream";
}

// Output of a shell command, empty when it cannot run.
inline std::string RunCommand(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    while (const std::size_t got = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

}  // namespace kw::test
