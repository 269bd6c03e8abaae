// kw_pdftrace FILE [PAGES]: every output-device call the content interpreter makes for the given pages
// (comma-separated numbers and ranges such as "1,3-5,7-N", N the last page; all pages by default), one
// line per call with paths in device space at 72 dpi (origin at the lower-left corner of the page box,
// y up), for comparing with a peer tool's trace (scripts/compare_trace.py). Text arrives glyph by glyph,
// composite fonts decoded; after each DrawChar line a line
//   Glyph X Y code=C name=N unicode=U [mapped] adv=A
// gives the glyph's origin in device space, its code and glyph name as the interpreter passes them, its
// Unicode value in hexadecimal ("mapped" when a map or the glyph name gave it, else the code) and its
// advance per unit of font size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "kwvPD8bitFont.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDCIDFont.h"
#include "kwvPDCMap.h"
#include "kwvPDColorSpace.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFont.h"
#include "kwvPDPage.h"
#include "kwvPDState.h"
#include "pdf/content/RecordingDevice.h"

namespace {

// The recording device's lines; fills in a Pattern space are marked " cs=Pattern", since their colour is
// the pattern's and not the components'.
class TTraceDevice : public kw::test::TRecordingDevice {
 public:
  TTraceDevice() : TRecordingDevice(true) { SetCIDToGIDNeeded(true); }
  void BeginString(kw::TkwPDState& state, const kw::AnsiString& str) override {
    TRecordingDevice::BeginString(state, str);
    FString.assign(str.begin(), str.end());
    for (char16_t& unit : FString) unit &= 0xFF;
    FAt = 1;
  }
  void DrawChar(kw::TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                const kw::AnsiString& charName) override {
    TRecordingDevice::DrawChar(state, x, y, dx, dy, code, charName);
    double ox = 0, oy = 0;
    VerticalOrigin(state, ox, oy);
    const int unicode = Unicode(state, code);
    double ux = 0, uy = 0, devX = 0, devY = 0;
    const double size = state.GetFontSize();
    state.GetTextMatrix().Transform(x - ox * size * state.GetHorizScaling(), y + state.GetRise() - oy * size, ux, uy);
    state.Transform(ux, uy, devX, devY);
    char text[32];
    std::snprintf(text, sizeof text, "%04X", unicode);
    Log("Glyph " + Num(devX) + " " + Num(devY) + " code=" + std::to_string(code) + " name=" + charName +
        " unicode=" + text + (FMapped ? " mapped" : "") + " adv=" + Num(size != 0 ? state.GetCurCharW() / size : 0.0));
  }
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
  // A vertical glyph's origin from the pen position, per unit of font size: half its horizontal advance
  // across and its /W2 (or /DW2) origin up; 0, 0 in horizontal writing.
  void VerticalOrigin(kw::TkwPDState& state, double& ox, double& oy) const {
    ox = oy = 0;
    const auto* font = dynamic_cast<const kw::TkwPDCIDFont*>(state.GetFont());
    if (font == nullptr || font->WritingMode() != kw::TkwWritingMode::wmVertical || font->GetCMap() == nullptr ||
        FAt < 1 || static_cast<std::size_t>(FAt) > FString.size())
      return;
    int processed = 0;
    const std::uint16_t cid = font->GetCMap()->GetCID(FString, FAt, processed, true);
    const kw::TCIDWidths& widths = font->GetWidths();
    double width = widths.DefWidth;
    for (const kw::TCIDWidthExcep& entry : widths.Exceps)
      if (cid >= entry.First && cid <= entry.Last) {
        width = entry.Width;
        break;
      }
    ox = width / 2;
    oy = widths.DefVY;
    for (const kw::TCIDWidthExcepV& entry : widths.ExcepsV)
      if (cid >= entry.First && cid <= entry.Last) {
        ox = entry.Vx;
        oy = entry.Vy;
        break;
      }
  }
  // The Unicode value of the glyph whose code starts at FAt of the current string: the font's ToUnicode
  // map, else the CID's entry in a composite font's companion map, else the Unicode value of the glyph
  // name of a simple font's encoding (FMapped set for these three); else the code the interpreter passed.
  int Unicode(kw::TkwPDState& state, std::uint16_t code) {
    kw::TkwPDFont* font = state.GetFont();
    if (font == nullptr || FAt < 1 || static_cast<std::size_t>(FAt) > FString.size()) return code;
    const auto* composite = dynamic_cast<const kw::TkwPDCIDFont*>(font);
    const kw::TkwPDCMap* cMap = composite != nullptr ? composite->GetCMap() : nullptr;
    int length = 1;
    if (composite != nullptr) length = cMap != nullptr ? cMap->GetCodeLength(FString, FAt) : 2;
    std::uint32_t raw = 0;
    for (int i = 0; i < length; ++i) raw = raw << 8 | FString[static_cast<std::size_t>(FAt - 1 + i)];
    int unicode = -1;
    if (font->GetToUnicode() != nullptr) unicode = font->GetToUnicode()->MapCode(raw);
    if (unicode < 0 && cMap != nullptr && cMap->GetUCSParser() != nullptr) {
      int processed = 0;
      unicode = cMap->GetUCSParser()->MapCode(cMap->GetCID(FString, FAt, processed, true));
    }
    if (unicode < 0 && composite == nullptr) {
      const auto* simple = dynamic_cast<const kw::TkwPD8bitFont*>(font);
      if (simple != nullptr && raw < 256 && !simple->GetEncoding()[raw].empty())
        unicode = kw::GlyphNameToUnicode(simple->GetEncoding()[raw], false);
      if (unicode <= 0) unicode = -1;
    }
    FAt += length;
    FMapped = unicode >= 0;
    return FMapped ? unicode : code;
  }
  void Mark(const kw::TkwPDState& state) {
    const kw::TkwPDColorSpace* space = state.GetFillColorSpace();
    if (space != nullptr && space->GetMode() == kw::TkwColorSpaceMode::csPattern)
      FPatternLines.push_back(GetLog().size() - 1);
  }
  std::vector<std::size_t> FPatternLines;
  std::u16string FString;
  int FAt = 1;
  bool FMapped = false;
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
