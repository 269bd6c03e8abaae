// kw_pdftrace FILE [PAGES]: every output-device call the content interpreter makes for the given pages
// (comma-separated numbers and ranges such as "1,3-5,7-N", N the last page; all pages by default), one
// line per call with paths in device space at 72 dpi (origin at the lower-left corner of the page box,
// y up), for comparing with a peer tool's trace (scripts/compare_trace.py).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "kwvPDColorSpace.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvPDState.h"
#include "pdf/content/RecordingDevice.h"

namespace {

// The recording device's lines; fills in a Pattern space are marked " cs=Pattern", since their colour is
// the pattern's and not the components'.
class TTraceDevice : public kw::test::TRecordingDevice {
 public:
  void Fill(kw::TkwPDState& state) override {
    TRecordingDevice::Fill(state);
    Mark(state);
  }
  void EvenOddFill(kw::TkwPDState& state) override {
    TRecordingDevice::EvenOddFill(state);
    Mark(state);
  }
  std::string Line(std::size_t index) const {
    const bool pattern = std::find(FPatternLines.begin(), FPatternLines.end(), index) != FPatternLines.end();
    return GetLog()[index] + (pattern ? " cs=Pattern" : "");
  }

 private:
  void Mark(const kw::TkwPDState& state) {
    const kw::TkwPDColorSpace* space = state.GetFillColorSpace();
    if (space != nullptr && space->GetMode() == kw::TkwColorSpaceMode::csPattern)
      FPatternLines.push_back(GetLog().size() - 1);
  }
  std::vector<std::size_t> FPatternLines;
};

int PageNumber(std::string_view text, int last) {
  if (text == "N") return last;
  return std::atoi(std::string(text).c_str());
}

// The pages of a list such as "1,3-5,7-N", in the order given; numbers outside 1..last are left out.
std::vector<int> ParsePages(std::string_view spec, int last) {
  std::vector<int> pages;
  while (!spec.empty()) {
    const std::size_t comma = spec.find(',');
    const std::string_view item = spec.substr(0, comma);
    spec = comma == std::string_view::npos ? std::string_view() : spec.substr(comma + 1);
    const std::size_t dash = item.find('-');
    const int from = PageNumber(item.substr(0, dash), last);
    const int to = dash == std::string_view::npos ? from : PageNumber(item.substr(dash + 1), last);
    for (int page = from; from <= to ? page <= to : page >= to; page += from <= to ? 1 : -1)
      if (page >= 1 && page <= last) pages.push_back(page);
  }
  return pages;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: kw_pdftrace FILE [PAGES]\n");
    return 2;
  }
  kw::TkwPDFDocumentHandler doc;
  try {
    doc.LoadDocument(argv[1]);
    const int count = doc.GetPageCount();
    for (const int number : ParsePages(argc > 2 ? argv[2] : "1-N", count)) {
      std::printf("page %d\n", number);
      kw::TkwPDPage* page = doc.GetPage(number);
      if (page == nullptr) continue;
      TTraceDevice device;
      try {
        page->Display(device, 72, 72, 0, false, false, false, false);
      } catch (const std::exception& e) {
        std::printf("error %s\n", e.what());
      }
      for (std::size_t i = 0; i < device.GetLog().size(); ++i) std::printf("%s\n", device.Line(i).c_str());
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "kw_pdftrace: %s\n", e.what());
    return 1;
  }
  return 0;
}
