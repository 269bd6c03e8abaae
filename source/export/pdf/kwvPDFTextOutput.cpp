// Text output of the PDF engine: a text item's first line is cut into script runs, the runs that can share a
// font are merged, and each merged run becomes one text object, with a simple font and character codes or a
// composite font and glyph identifiers, with its background, underline and strike-out. Addresses and paths
// found in the line become link annotations. The fonts' objects are written at document end.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "FontFace.h"
#include "Numbers.h"
#include "kwvCustomPDFEngine.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

constexpr const char* CRLF = "\r\n";

bool StartsWithAt(std::u16string_view name) noexcept { return !name.empty() && name.front() == u'@'; }

// Characters that stand upright in a column written top to bottom: ideographs, kana, Hangul, full-width
// forms and CJK punctuation.
bool IsUprightInColumn(char16_t c) noexcept {
  return (c >= 0x3000 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) || (c >= 0xF900 && c <= 0xFAFF) ||
         (c >= 0xFF00 && c <= 0xFFEF);
}

// The point size of a font from its em height in pixels, fractions kept.
double PointSize(const Font& font) noexcept {
  return std::abs(double(font.GetHeight())) * 72.0 / kScreenPixelsPerInch;
}

std::u16string_view TrimBlanks(std::u16string_view text) noexcept {
  while (!text.empty() && text.front() <= u' ') text.remove_prefix(1);
  while (!text.empty() && text.back() <= u' ') text.remove_suffix(1);
  return text;
}

std::u16string_view WithoutTrailingCRLF(std::u16string_view text) noexcept {
  if (text.size() >= 2 && text[text.size() - 2] == u'\r' && text.back() == u'\n') text.remove_suffix(2);
  return text;
}

// Control characters have no glyph in any face: a tab becomes blanks to the next stop of eight characters
// (one blank where the characters carry their own advances), any other control a blank.
UnicodeString WithoutControls(std::u16string_view text, bool keepPositions) {
  UnicodeString out;
  out.reserve(text.size());
  for (const char16_t c : text) {
    if (c == u'\t' && !keepPositions) {
      do out.push_back(u' ');
      while (out.size() % 8 != 0);
    } else {
      out.push_back(c < u' ' ? u' ' : c);
    }
  }
  return out;
}

// Sentence punctuation after an address is not part of it.
std::u16string_view WithoutClosingPunctuation(std::u16string_view link) noexcept {
  while (!link.empty() && std::u16string_view(u".,;:!?").find(link.back()) != std::u16string_view::npos)
    link.remove_suffix(1);
  return link;
}

// Characters of a plain run as WinAnsi codes: every character of the run is below U+0100.
std::string LatinBytes(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char16_t c : text) out += c <= 0xFF ? char(c) : '?';
  return out;
}

std::string Hex4(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
  return buffer;
}

std::string Pt(double x, double y) {
  return TkwCustomPDFEngine::FloatToPDFStr(x) + " " + TkwCustomPDFEngine::FloatToPDFStr(y);
}

double Resolution(int value) noexcept { return value > 0 ? value : EngineScreenPPI(); }

// Width of a glyph in the font's recorded widths, thousandths of the em; 0 when it was not recorded.
double RecordedWidth(const TkwPDFFont& font, std::uint16_t glyph) {
  const auto& cid = font.GetCID();
  const auto at = std::find(cid.begin(), cid.end(), glyph);
  if (at == cid.end()) return 0;
  return font.GetWidths()[std::size_t(at - cid.begin())];
}

// A marked-content span whose text readers extract in place of the glyphs it holds.
std::string ActualTextSpan(std::u16string_view text) {
  return "/Span<</ActualText <FEFF" + WideStrToHex(text) + ">>> BDC ";
}

// The clusters of a shaped run drawn with the missing glyph (glyph 0), which need their characters beside
// them as no character map gives them: per glyph, the index of its cluster's first glyph when the cluster
// has a missing glyph (else -1), and per such first glyph the cluster's characters. Only these glyphs are
// spanned, as the font's character map gives the others and a span over more glyphs would be read out of
// order in right-to-left text.
struct TMissingClusters {
  std::vector<std::ptrdiff_t> SpanOf;
  std::vector<UnicodeString> Texts;
};

TMissingClusters MissingClusters(std::u16string_view text, const TkwGlyphInfoList& glyphs,
                                 const TkwWordArray& clusters) {
  TMissingClusters found{std::vector<std::ptrdiff_t>(glyphs.size(), -1), std::vector<UnicodeString>(glyphs.size())};
  if (std::none_of(glyphs.begin(), glyphs.end(), [](const TkwGlyphInfo& g) { return g.FID == 0; })) return found;
  std::vector<std::size_t> firstOf(glyphs.size());
  std::vector<bool> starts(glyphs.size(), false);
  const bool mapped = clusters.size() == text.size();
  if (mapped) {
    for (const std::uint16_t c : clusters)
      if (c < glyphs.size()) starts[c] = true;
  }
  if (!glyphs.empty()) starts[0] = true;
  for (std::size_t m = 0; m < glyphs.size(); ++m) firstOf[m] = !mapped || starts[m] ? m : firstOf[m - 1];
  std::vector<bool> missing(glyphs.size(), false);
  for (std::size_t m = 0; m < glyphs.size(); ++m)
    if (glyphs[m].FID == 0) missing[firstOf[m]] = true;
  if (mapped) {
    for (std::size_t p = 0; p < text.size(); ++p)
      if (clusters[p] < glyphs.size() && missing[clusters[p]]) found.Texts[clusters[p]].push_back(text[p]);
  } else {
    for (std::size_t m = 0; m < glyphs.size() && m < text.size(); ++m)
      if (missing[m]) found.Texts[m] = UnicodeString(1, text[m]);
  }
  for (std::size_t m = 0; m < glyphs.size(); ++m)
    if (missing[firstOf[m]] && !found.Texts[firstOf[m]].empty()) found.SpanOf[m] = std::ptrdiff_t(firstOf[m]);
  return found;
}

// The show operators of a run of glyph strings less the arrays left empty where a span closed and opened
// them.
std::string WithoutEmptyArrays(std::string show) {
  for (std::size_t at; (at = show.find("[] TJ ")) != std::string::npos;) show.erase(at, 6);
  for (std::size_t at; (at = show.find(" [] TJ")) != std::string::npos;) show.erase(at, 6);
  return show;
}

// The TJ operand of a run being written: moves between strings, each unit's codes inside one, and a unit drawn
// with the missing glyph in a TJ of its own inside its ActualText span.
class TShowBuilder {
 public:
  TShowBuilder(std::string& show, std::string_view open, std::string_view close)
      : FShow(show), FOpen(open), FClose(close) {}

  // A move in thousandths of the em, as TJ reads it; one that rounds to nothing is left out.
  void Move(double thousandths) {
    const std::string move = TkwCustomPDFEngine::FloatToPDFStr(thousandths);
    if (move.find_first_not_of("-0.") == std::string::npos) return;
    CloseString();
    FShow += move;
  }

  // actual: the text of a unit drawn with the missing glyph, empty for the others.
  void Unit(const std::string& codes, const UnicodeString& actual) {
    if (!actual.empty()) {
      CloseString();
      FShow += "] TJ " + ActualTextSpan(actual) + "[";
    }
    if (!FInString) FShow += FOpen;
    FInString = true;
    FShow += codes;
    if (!actual.empty()) {
      CloseString();
      FShow += "] TJ EMC [";
    }
  }

  void CloseString() {
    if (FInString) FShow += FClose;
    FInString = false;
  }

 private:
  std::string& FShow;
  std::string_view FOpen, FClose;
  bool FInString = false;
};

// A run of the metafile's text fitted to the advances the source drew it with.
struct TFittedRun {
  std::string Show;   // the TJ operand's contents
  double Scale = 1;   // horizontal scaling of the glyphs
  double Advance = 0; // pixels
};

// The units (characters or clusters) of a run with the substitute's widths and the source's advances
// (pixels at the run's size) and their codes: one horizontal scale fits the substitute to the source over
// the run, blanks left out, so glyphs neither overlap nor part where the source's did not; a unit is moved
// to the source's place after a blank (a word keeps its gap), yet a word starts at least a tenth of the em
// after the last glyph drawn, however narrow the source's blank or wide the substitute's glyphs, so that
// the gap still reads as a word break; inside a word glyphs that drift off it by more than a twentieth of
// the em are drawn back by at most that much, as a wider move would open a gap that reads as a word break.
// A run slanted off the page's axes (diagonal) has every drift over a five-hundredth of the em drawn back:
// readers part and join such glyphs by their exact places, so they keep the source's small kerns.
// codes: each unit's string contents, which the delimiters open and close ("(" ")" or "<" ">").
// actual: per unit, the text of a unit drawn with the missing glyph (empty for the others); such a unit is
// shown by a TJ of its own inside an ActualText span, so the TJ array is closed and opened around it.
TFittedRun FitRun(const std::vector<double>& widths, const std::vector<double>& advances,
                  const std::vector<bool>& blanks, const std::vector<std::string>& codes, double size,
                  double mult, bool diagonal, std::string_view open, std::string_view close,
                  const std::vector<UnicodeString>& actual = {}) {
  TFittedRun fitted;
  double substitute = 0, source = 0;
  for (std::size_t k = 0; k < widths.size(); ++k) {
    if (blanks[k]) continue;
    substitute += widths[k];
    source += advances[k];
  }
  if (substitute > 0 && source > 0) fitted.Scale = std::clamp(source / substitute, 0.25, 4.0);
  const double em = size / mult;  // pixels
  double pen = 0;
  double inkEnd = 0;  // where the last glyph that is not a blank ends
  bool inked = false;
  TShowBuilder show(fitted.Show, open, close);
  for (std::size_t k = 0; k < widths.size(); ++k) {
    double drift = fitted.Advance - pen;
    if (k > 0 && blanks[k - 1] && !blanks[k] && inked) drift = std::max(drift, inkEnd + em / 10 - pen);
    const bool afterBlank = k > 0 && (blanks[k - 1] || blanks[k]);
    if (k > 0 && size > 0 && std::abs(drift) >= 1e-4 && (afterBlank || std::abs(drift) > (diagonal ? em / 500 : em / 20))) {
      const double step = afterBlank ? drift : std::clamp(drift, -em / 20, em / 20);
      show.Move(-step * mult / (size * fitted.Scale) * 1000.0);
      pen += step;
    }
    show.Unit(codes[k], k < actual.size() ? actual[k] : UnicodeString());
    pen += widths[k] * fitted.Scale;
    fitted.Advance += advances[k];
    if (!blanks[k]) {
      inkEnd = pen;
      inked = true;
    }
  }
  show.CloseString();
  return fitted;
}

// As FitRun, for a run whose source glyphs' own widths are known (sources: per unit, pixels; 0 where not
// known): the scale fits the substitute's widths to them, so the spacing the source set between glyphs
// (character and word spacing, moves, glyphs placed one by one) stays spacing, and every unit starts where
// the source's started. Two limits keep the text reading as the source's: a word still starts at least a
// tenth of the em after the last glyph drawn, and inside a word whose glyphs the source set closer than a
// tenth of the em a glyph much narrower than the source's opens no gap of a tenth of the em.
TFittedRun PlaceRun(const std::vector<double>& widths, const std::vector<double>& advances,
                    const std::vector<double>& sources, const std::vector<bool>& blanks,
                    const std::vector<std::string>& codes, double size, double mult, std::string_view open,
                    std::string_view close, const std::vector<UnicodeString>& actual = {}) {
  TFittedRun fitted;
  double substitute = 0, source = 0;
  for (std::size_t k = 0; k < widths.size(); ++k) {
    if (blanks[k] || !(sources[k] > 0)) continue;
    substitute += widths[k];
    source += sources[k];
  }
  if (substitute > 0 && source > 0) fitted.Scale = std::clamp(source / substitute, 0.25, 4.0);
  const double em = size / mult;  // pixels
  double pen = 0;
  double inkEnd = 0;  // where the last glyph that is not a blank ends
  double sourceInkEnd = 0;
  bool inked = false;
  TShowBuilder show(fitted.Show, open, close);
  for (std::size_t k = 0; k < widths.size(); ++k) {
    double drift = fitted.Advance - pen;
    if (k > 0 && inked && !blanks[k]) {
      if (blanks[k - 1]) {
        drift = std::max(drift, inkEnd + em / 10 - pen);
      } else if (const double sourceGap = fitted.Advance - sourceInkEnd; sources[k - 1] > 0 && sourceGap < em / 10) {
        drift = std::min(drift, inkEnd + std::max(sourceGap, em / 12) - pen);
      }
    }
    if (k > 0 && size > 0 && std::abs(drift) >= 1e-4) {
      show.Move(-drift * mult / (size * fitted.Scale) * 1000.0);
      pen += drift;
    }
    show.Unit(codes[k], k < actual.size() ? actual[k] : UnicodeString());
    pen += widths[k] * fitted.Scale;
    if (!blanks[k]) {
      inkEnd = pen;
      sourceInkEnd = fitted.Advance + (sources[k] > 0 ? sources[k] : widths[k] * fitted.Scale);
      inked = true;
    }
    fitted.Advance += advances[k];
  }
  show.CloseString();
  return fitted;
}

// Per unit of a run, the source glyphs' own widths from the item's (the sum over a unit's characters); empty
// when the item has none.
std::vector<double> SourceWidths(const TkwTextItem& item, std::size_t start, std::size_t length,
                                 const TkwWordArray* clusters, std::size_t units) {
  const std::vector<double>& all = item.GetCharWidthArray();
  if (all.size() != item.GetCharSpaceArray().size() || all.size() < start + length || units == 0) return {};
  std::vector<double> widths(units, 0);
  for (std::size_t j = 0; j < length; ++j) {
    const std::size_t unit = clusters == nullptr ? j : j < clusters->size() ? std::min<std::size_t>((*clusters)[j], units - 1) : 0;
    if (unit < units) widths[unit] += all[start + j];
  }
  if (std::none_of(widths.begin(), widths.end(), [](double w) { return w > 0; })) return {};
  return widths;
}

}  // namespace

// --- Lines and runs ---

void TkwCustomPDFEngine::RenderText(TkwTextItem& item) {
  if (item.GetLines().Count() == 0) return;
  FCurrentLine = WithoutControls(WithoutTrailingCRLF(CalculateVariables(item.GetLines().Get(0), true)),
                                 !item.GetCharSpaceArray().empty());
  if (FCurrentLine.empty()) return;

  const Font original = item.GetFont();
  Font font = original;
  // Text renamed for its wide characters is written in a face chosen for the font it came in; its characters
  // are Unicode already, so a symbol font's built-in encoding does not apply to them.
  if (!item.GetSourceFontName().empty() && !TkwMapFont::SymbolTextToUnicode(item.GetSourceFontName(), {}))
    font.SetName(item.GetSourceFontName());
  for (const UnicodeString& name : GetMapFont().GetSysFontList()) {
    if (SameTextAscii(name, font.GetName())) {
      font.SetName(name);
      break;
    }
  }
  // Symbol and ZapfDingbats codes become the characters they show before the face is replaced: the
  // replacement keeps no trace of the built-in encoding.
  if (auto unicode = TkwMapFont::SymbolTextToUnicode(font.GetName(), FCurrentLine)) FCurrentLine = std::move(*unicode);
  const bool vertical = StartsWithAt(font.GetName());
  GetMapFont().GetTrueTypeFont(FCurrentLine, font);
  if (vertical && !StartsWithAt(font.GetName())) font.SetName(u"@" + font.GetName());
  if (font.GetSize() < 0) font.SetSize(GetMapFont().GetFontSize(font));
  item.SetFont(font);

  struct TStateReset {
    TkwCustomPDFEngine& Engine;
    ~TStateReset() {
      Engine.FRunFont.reset();
      Engine.FRunStore.reset();
      Engine.FRunStoreList.clear();
      Engine.FCurrentTextObj = nullptr;
    }
  } reset{*this};
  FRunFont = std::make_unique<Font>(font);
  FRunAscent = -1;
  try {
    // The face the engine laid the line out with: the item's font before it was replaced.
    Font plain = original;
    if (StartsWithAt(plain.GetName())) plain.SetName(plain.GetName().substr(1));
    FRunAscent = Fonts::GetFace(plain)->GetTextMetrics().tmAscent;
  } catch (const EFontError&) {
    // no face at all: each run takes its font's own box
  }
  FCurrentTextObj = &item;
  FRunTextX = item.GetX();
  FRunTextY = item.GetY();
  TkwStringAnalyzer analyzer;
  analyzer.StringAnalyze(
      FCurrentLine, item.GetBiDiMode(), font,
      [this](std::u16string_view text, int runIndex, int runCount, TkwGlyphInfoList& glyphs, const TkwRunInfo& info,
             const std::vector<std::uint16_t>& logClust) {
        CollectRun(text, runIndex, runCount, glyphs, info, logClust);
      },
      GetMapFont());
  // The analyser gave up the line's last run, or it was skipped: the line is written all the same.
  if (FRunStore || !FRunStoreList.empty()) {
    FinishRunStore();
    FlushRuns();
  }
}

void TkwCustomPDFEngine::FinishRunStore() {
  if (!FRunStore) return;
  FRunStore->SetAngle(FCurrentTextObj->GetRotationAngle());
  FRunStoreList.push_back(std::move(FRunStore));
}

void TkwCustomPDFEngine::CollectRun(std::u16string_view text, int runIndex, int runCount, TkwGlyphInfoList& glyphs,
                                    const TkwRunInfo& info, const std::vector<std::uint16_t>& logClust) {
  // A shaped run without glyphs has nothing to show.
  const bool skip = info.ScriptProcessingRequired && glyphs.empty();
  if (!skip) {
    TkwRunStore* store = FRunStore.get();
    if (runIndex > 0 && store != nullptr && store->GetFont().GetName() == info.MappedFontName &&
        store->GetRunInfo().GlyphType == info.GlyphType &&
        store->GetRunInfo().ScriptProcessingRequired == info.ScriptProcessingRequired &&
        store->GetRunInfo().EndPos == info.StartPos) {
      store->SetRunText(store->GetRunText() + UnicodeString(text));
      // Cluster entries index the store's glyph list: the run's glyphs follow those already held.
      const auto offset = std::uint16_t(store->GetGlyphInfoList().size());
      TkwWordArray clusters = store->GetLogClust();
      for (const std::uint16_t entry : logClust) clusters.push_back(std::uint16_t(entry + offset));
      store->SetLogClust(std::move(clusters));
      auto& held = store->GetGlyphInfoList();
      held.insert(held.end(), std::make_move_iterator(glyphs.begin()), std::make_move_iterator(glyphs.end()));
      glyphs.clear();
      TkwRunInfo merged = store->GetRunInfo();
      merged.VisAttr.insert(merged.VisAttr.end(), info.VisAttr.begin(), info.VisAttr.end());
      merged.EndPos = info.EndPos;
      store->SetRunInfo(merged);
    } else {
      if (runIndex > 0) FinishRunStore();
      auto fresh = std::make_unique<TkwRunStore>();
      Font font = *FRunFont;
      font.SetName(info.MappedFontName);
      fresh->SetFont(std::move(font));
      fresh->SetRunInfo(info);
      fresh->SetRunText(UnicodeString(text));
      fresh->SetGlyphInfoList(std::move(glyphs));
      glyphs.clear();
      fresh->SetLogClust(logClust);
      FRunStore = std::move(fresh);
    }
  }
  if (runCount == runIndex + 1) {
    FinishRunStore();
    FlushRuns();
  }
}

double TkwCustomPDFEngine::PlainTextWidth(std::u16string_view text, const TkwPDFFont& font,
                                          const Font& itemFont) const {
  const double size = PointSize(itemFont);
  double width = 0;
  double widths = 0;
  for (const char16_t c : text) {
    if (c >= 32 && c <= 255) {
      widths += font.GetFontInfo().FfiWidths[std::size_t(c - 32)];
    } else {
      width += GetWideTextExtent(std::u16string_view(&c, 1), itemFont).cx;
    }
  }
  return width + double(PointsToPixels(widths)) * size / 1000.0;
}

double TkwCustomPDFEngine::StoreAdvance(const TkwRunStore& store, double a) {
  if (store.GetRunInfo().ScriptProcessingRequired) {
    double sum = 0;
    for (const TkwGlyphInfo& glyph : store.GetGlyphInfoList()) sum += glyph.FAdvWidth;
    return double(PointsToPixels(sum)) * PointSize(*FRunFont) / 1000.0;
  }
  return PlainTextWidth(store.GetRunText(), FindRunFont(store), *FRunFont) +
         a * double(store.GetRunText().size());
}

void TkwCustomPDFEngine::FlushRuns() {
  TkwTextItem& item = *FCurrentTextObj;
  double a = 0;
  const bool shaped = std::any_of(FRunStoreList.begin(), FRunStoreList.end(), [](const auto& store) {
    return store->GetRunInfo().ScriptProcessingRequired;
  });
  const double n = double(FCurrentLine.size());
  if (!shaped && !item.GetIsFromMetafile() && n >= 2) {
    const double whole = GetWideTextExtent(FCurrentLine, *FRunFont).cx;
    double sum = 0;
    for (const auto& store : FRunStoreList) sum += PlainTextWidth(store->GetRunText(), FindRunFont(*store), *FRunFont);
    a = (whole - sum) / (n - 1);
  }
  if (!GetPDFPreferences().GetApplyEmfCharSpacing()) a = 0;  // no Tc is written to show it
  if (item.GetBiDiMode() == TBiDiMode::bdRightToLeft && !item.GetIsFromMetafile()) {
    double total = 0;
    for (const auto& store : FRunStoreList) total += StoreAdvance(*store, a);
    FRunTextX -= total * EngineScreenPPI() / Resolution(GetInputXRes());
  }
  for (std::size_t k = 0; k < FRunStoreList.size(); ++k) WriteTextRun(*FRunStoreList[k], a, int(k));
  FRunStoreList.clear();
  FRunStore.reset();
}

// --- Fonts ---

TkwPDFFont& TkwCustomPDFEngine::FindFont(const Font& font, bool cid, bool identityH) {
  const TkwFontEncoding encoding = cid ? TkwFontEncoding::feCID : TkwFontEncoding::feWinAnsi;
  // One font object serves every size of a face: widths are per em, and decorations are scaled to the run.
  for (const auto& known : FPDFFonts) {
    if (known->IsEqual(font) && known->GetFontEncoding() == encoding && known->GetIsIdentityH() == identityH)
      return *known;
  }
  const auto& excluded = GetFontEmbedExcludeList();
  const bool listed = std::any_of(excluded.begin(), excluded.end(),
                                  [&](const UnicodeString& name) { return SameTextAscii(name, font.GetName()); });
  const bool subset = GetPDFPreferences().GetEmbedTrueTypeFonts() == TkwTTFontEmbedding::etfSubset && !listed;
  const int objNo = NextObjNo();
  auto created = std::make_unique<TkwPDFFont>(font, objNo, cid, subset, true);
  // The face the text was shaped and measured with is used even where its family does not list the
  // character set the text asked for: left out, the text would be lost.
  if (created->GetFontInfo().FfiType != TkwFontType::ftTrueType)
    created = std::make_unique<TkwPDFFont>(font, objNo, cid, subset, false);
  created->SetIsIdentityH(identityH);
  FFontTable.push_back(objNo);
  FPDFFonts.push_back(std::move(created));
  // PDF/A files embed every font they use.
  if (IsPDFALevel(GetPDFPreferences().GetVersion())) EmbedFontAlways(int(FPDFFonts.size()) - 1);
  return *FPDFFonts.back();
}

int TkwCustomPDFEngine::FontTableIndex(const Font& font, bool cid) {
  const TkwPDFFont& found = FindFont(font, cid, true);
  return int(std::find_if(FPDFFonts.begin(), FPDFFonts.end(), [&](const auto& f) { return f.get() == &found; }) -
             FPDFFonts.begin());
}

void TkwCustomPDFEngine::EmbedFontAlways(int index) {
  if (GetPDFPreferences().GetEmbedTrueTypeFonts() == TkwTTFontEmbedding::etfNone) GetPDFFont(index).SetSubset(true);
  FEmbedAlways.insert(index);
}

TkwPDFFont& TkwCustomPDFEngine::FindRunFont(const TkwRunStore& store) {
  return FindFont(store.GetFont(), store.GetRunInfo().ScriptProcessingRequired, true);
}

// --- One run ---

void TkwCustomPDFEngine::WriteTextRun(TkwRunStore& store, double a, int k) {
  TkwTextItem& item = *FCurrentTextObj;
  const TkwPDFPreferences& preferences = GetPDFPreferences();
  const int page = GetCurrentPage();
  const double X = FRunTextX, Y = FRunTextY;
  // Metafile text keeps the fraction of its size.
  const double size = item.GetEmHeight() > 0 ? item.GetEmHeight() * 72.0 / kScreenPixelsPerInch : PointSize(*FRunFont);
  const std::u16string_view T = store.GetRunText();
  const Font& F = store.GetFont();
  const bool cid = store.GetRunInfo().ScriptProcessingRequired;
  const TkwGlyphInfoList& glyphs = store.GetGlyphInfoList();
  const bool rightToLeft = store.GetRunInfo().GlyphType.Contains(TkwGlyphType::gdRTL);
  const double inputScale = EngineScreenPPI() / Resolution(GetInputXRes());
  const double mult = GetPixelToPointMultiplier();

  // 1. Vertical writing for ideographs in an "@" face: the run's baseline goes down the column, and its
  // glyphs are written upright, turned back by a quarter turn, in a font that writes top to bottom.
  double angle = store.GetAngle();
  if (item.GetEmHeight() > 0) angle += item.GetExactAngle() - item.GetRotationAngle();
  const double lineAngle = angle;
  bool identityH = true;
  if (!T.empty() && IsUprightInColumn(T[0]) && StartsWithAt(F.GetName())) {
    identityH = false;
    angle += 90;
  }
  const bool diagonal = std::abs(std::remainder(angle, 90.0)) >= 1;
  // 2, 3. The font and what the run uses of it.
  TkwPDFFont& font = FindFont(F, cid, identityH);
  const int fontIndex =
      int(std::find_if(FPDFFonts.begin(), FPDFFonts.end(), [&](const auto& f) { return f.get() == &font; }) -
          FPDFFonts.begin());
  const bool trueType = font.GetFontInfo().FfiType == TkwFontType::ftTrueType;
  if (cid) {
    font.AddUsedGlyphs(T, glyphs, store.GetLogClust());
  } else {
    font.AddUsedCharacters(T);
  }
  // A face the font cannot embed is written with a standard font: plain codes only.
  if (!trueType && cid) return;

  // 4, 5. Geometry.
  const TSize extent = GetWideTextExtent(T, F);
  const double theta = angle * std::numbers::pi / 180;
  const double sn = std::sin(theta), cs = std::cos(theta);
  // The origin and the pen go along the line, which a column turns away from its glyphs.
  const double lineTheta = lineAngle * std::numbers::pi / 180;
  const double lineSn = std::sin(lineTheta), lineCs = std::cos(lineTheta);
  // Every run of the line stands on the baseline the engine lays text on: the item font's ascent below its top.
  const double ascent = FRunAscent >= 0 ? FRunAscent
                                        : size * double(PointsToPixels(trueType ? font.GetFontInfo().FfiFontBBox.Top
                                                                                : 900.0)) /
                                              1000.0;
  const double asc = ascent * inputScale;
  const double A = PixelToPointY(page, Y) - PixelToPointY(page, Y + asc);
  const double x0 = PixelToPointX(X) + A * lineSn;
  const double y0 = PixelToPointY(page, Y) - A * lineCs;
  const double tlx = PixelToPointX(X), tly = PixelToPointY(page, Y);
  const double w = extent.cx * mult, h = extent.cy * mult;
  const double blx = tlx + h * sn, bly = tly - h * cs;
  const double trx = tlx + w * cs, try_ = tly + w * sn;
  const double brx = trx + h * sn, bry = try_ - h * cs;

  // 6. Background: the item's brush decides.
  std::string background;
  const EngineBrush& brush = item.GetBrush();
  if (brush.Style != CanvasBrushStyle::Clear) {
    const std::string outline =
        Pt(blx, bly) + " m " + Pt(brx, bry) + " l " + Pt(trx, try_) + " l " + Pt(tlx, tly) + " l";
    std::string pattern;
    if (brush.Style != CanvasBrushStyle::Solid) pattern = RegisterPattern(brush.Style);
    if (!pattern.empty()) {
      background = "\r\nq\r\n/CSP cs " + ColorToPDFRGB(brush.Color) + " /" + pattern + " scn n " + outline + " f" +
                   CRLF + "Q";
    } else {
      background = "\r\nq\r\n" + GetCSForFill(ColorToPDFRGB(brush.Color)) + " " + outline + " f" + CRLF + "Q";
    }
  }
  WriteContent(CRLF + background + CRLF);

  // 8. Spacing: the metafile's own advances (TJ) or the font's widths with the line-fit spacing.
  const std::vector<double>& spacing = item.GetCharSpaceArray();
  const std::size_t start = std::size_t(std::max(store.GetRunInfo().StartPos, 0));
  const bool tjMode = trueType && preferences.GetApplyEmfCharSpacing() && item.GetIsFromMetafile() &&
                      spacing.size() >= start + T.size() && spacing.size() >= glyphs.size();
  const auto s = [&](std::size_t j) { return spacing[start + j]; };
  double advance = 0;
  double horizontalScale = item.GetHorizontalScale();
  std::string show;
  if (!trueType) {
    advance = extent.cx;
    show = "(" + EscapePDFLiteral(LatinBytes(T)) + ") Tj";
  } else if (cid && tjMode && !identityH) {
    // Down a column each glyph steps by the written font's vertical advance, one em; a move after it puts
    // the next where the source's advance put it.
    const TkwWordArray& clusters = store.GetLogClust();
    std::vector<double> stepOf(glyphs.size(), 0);
    for (std::size_t j = 0; j < T.size() && !glyphs.empty(); ++j)
      stepOf[j < clusters.size() ? std::min<std::size_t>(clusters[j], glyphs.size() - 1) : 0] += s(j);
    show = "[<";
    for (std::size_t m = 0; m < glyphs.size(); ++m) {
      show += Hex4(glyphs[m].FID);
      advance += stepOf[m];
      const std::string move = size > 0 ? FloatToPDFStr((stepOf[m] * mult / size - 1) * 1000.0) : "0";
      if (m + 1 < glyphs.size() && move.find_first_not_of("-0.") != std::string::npos) show += "> " + move + " <";
    }
    show += ">] TJ";
  } else if (cid && tjMode && !rightToLeft) {
    // Per cluster (in glyph order): the widths of its glyphs and the advances of its characters.
    const TkwWordArray& clusters = store.GetLogClust();
    std::vector<double> spaceOf(glyphs.size() + 1, 0);
    std::vector<bool> blankOf(glyphs.size() + 1, true);
    for (std::size_t j = 0; j < T.size(); ++j) {
      const std::size_t g = j < clusters.size() ? std::min<std::size_t>(clusters[j], glyphs.size()) : 0;
      spaceOf[g] += s(j);
      if (T[j] != u' ' && T[j] != 0xA0) blankOf[g] = false;
    }
    std::vector<bool> startsCluster(glyphs.size(), false);
    for (std::size_t j = 0; j < T.size() && j < clusters.size(); ++j)
      if (clusters[j] < glyphs.size()) startsCluster[clusters[j]] = true;
    if (!glyphs.empty()) startsCluster[0] = true;
    const TMissingClusters missing = MissingClusters(T, glyphs, clusters);
    std::vector<double> widths, advances;
    std::vector<bool> blanks;
    std::vector<std::string> codes;
    std::vector<UnicodeString> actual;
    for (std::size_t m = 0; m < glyphs.size(); ++m) {
      if (startsCluster[m]) {
        widths.push_back(0);
        advances.push_back(spaceOf[m]);
        blanks.push_back(blankOf[m]);
        codes.emplace_back();
        actual.emplace_back();
      }
      widths.back() += double(PointsToPixels(RecordedWidth(font, glyphs[m].FID))) * size / 1000.0;
      codes.back() += Hex4(glyphs[m].FID);
      if (missing.SpanOf[m] == std::ptrdiff_t(m)) actual.back() += missing.Texts[m];
    }
    std::vector<double> sources = SourceWidths(item, start, T.size(), &clusters, glyphs.size());
    if (!sources.empty()) {
      std::vector<double> perUnit;
      for (std::size_t m = 0; m < glyphs.size(); ++m)
        if (startsCluster[m]) perUnit.push_back(sources[m]);
      sources = std::move(perUnit);
    }
    const TFittedRun fitted =
        sources.empty() ? FitRun(widths, advances, blanks, codes, size, mult, diagonal, "<", ">", actual)
                        : PlaceRun(widths, advances, sources, blanks, codes, size, mult, "<", ">", actual);
    show = WithoutEmptyArrays("[" + fitted.Show + "] TJ");
    horizontalScale = fitted.Scale;
    advance = fitted.Advance;
  } else if (cid) {
    // Each glyph where shaping put it (kerning, marks). A right-to-left run is written in reading order,
    // each glyph moved back to its place, so that readers take its characters in that order too.
    // Clusters drawn with the missing glyph are shown by TJs of their own inside ActualText spans.
    std::vector<double> x(glyphs.size(), 0);
    for (std::size_t m = 1; m < glyphs.size(); ++m) x[m] = x[m - 1] + glyphs[m - 1].FAdvWidth;
    const TMissingClusters missing = MissingClusters(T, glyphs, store.GetLogClust());
    std::string array;
    bool moved = false, spanned = false;
    std::ptrdiff_t openSpan = -1;
    double pen = 0;
    for (std::size_t n = 0; n < glyphs.size(); ++n) {
      const std::size_t m = rightToLeft ? glyphs.size() - 1 - n : n;
      if (missing.SpanOf[m] != openSpan) {
        array += openSpan >= 0 ? "] TJ EMC [" : "";
        openSpan = missing.SpanOf[m];
        if (openSpan >= 0) array += "] TJ " + ActualTextSpan(missing.Texts[std::size_t(openSpan)]) + "[";
        spanned = spanned || openSpan >= 0;
      }
      const double shift = pen - x[m];
      if (identityH && std::abs(shift) >= 0.00005) {
        array += FloatToPDFStr(shift);
        moved = true;
      }
      array += "<" + Hex4(glyphs[m].FID) + ">";
      pen = x[m] + RecordedWidth(font, glyphs[m].FID);
    }
    if (openSpan >= 0) array += "] TJ EMC [";
    if (moved || spanned) {
      show = WithoutEmptyArrays("[" + array + "] TJ");
    } else {
      show = "<";
      for (const TkwGlyphInfo& glyph : glyphs) show += Hex4(glyph.FID);
      show += "> Tj";
    }
    advance = StoreAdvance(store, a);
    if (tjMode) {
      advance = 0;
      for (std::size_t j = 0; j < T.size(); ++j) advance += s(j);
      // A right-to-left run fills the source's width as a whole: a wider or narrower face is scaled to it.
      double natural = 0;
      for (const TkwGlyphInfo& glyph : glyphs)
        natural += double(PointsToPixels(RecordedWidth(font, glyph.FID))) * size / 1000.0;
      if (rightToLeft && natural > 0 && advance > 0) horizontalScale = std::clamp(advance / natural, 0.25, 4.0);
    }
  } else if (tjMode) {
    std::vector<double> widths, advances;
    std::vector<bool> blanks;
    std::vector<std::string> codes;
    for (std::size_t j = 0; j < T.size(); ++j) {
      const char16_t c = T[j];
      widths.push_back(c >= 32 && c <= 255
                           ? double(PointsToPixels(font.GetFontInfo().FfiWidths[std::size_t(c - 32)])) * size / 1000.0
                           : GetTextExtent(std::u16string_view(&c, 1), F).cx);
      advances.push_back(s(j));
      blanks.push_back(c == u' ' || c == 0xA0);
      codes.push_back(EscapePDFLiteral(LatinBytes(std::u16string_view(&c, 1))));
    }
    const std::vector<double> sources = SourceWidths(item, start, T.size(), nullptr, T.size());
    const TFittedRun fitted = sources.empty()
                                  ? FitRun(widths, advances, blanks, codes, size, mult, diagonal, "(", ")")
                                  : PlaceRun(widths, advances, sources, blanks, codes, size, mult, "(", ")");
    show = "[" + fitted.Show + "] TJ";
    horizontalScale = fitted.Scale;
    advance = fitted.Advance;
  } else {
    // A tab becomes blanks to the next tab stop, as fonts seldom show one.
    const UnicodeString escaped = EscapePDFString(T);
    std::string bytes;
    for (const char16_t c : escaped) bytes += c <= 0xFF ? char(c) : '?';
    show = "(" + bytes + ") Tj";
    advance = StoreAdvance(store, a);
  }
  if (size == 0 && tjMode) advance = 0;

  // 9. Body: the line-fit spacing, then the show operator.
  std::string body;
  const double d = double(PixelsToPoints(a));
  if (preferences.GetApplyEmfCharSpacing()) body = std::string(" 0 Tw") + CRLF + FloatToPDFStr(d) + " Tc" + CRLF;
  body += show;
  // 10. Placement.
  std::string placed;
  const bool turned = std::abs(std::remainder(angle, 360.0)) > 1e-9;
  if (turned) {
    placed = FloatToPDFStr(cs) + " " + FloatToPDFStr(sn) + " " + FloatToPDFStr(-sn) + " " + FloatToPDFStr(cs) + " " +
             FloatToPDFStr(x0) + " " + FloatToPDFStr(y0) + " Tm " + CRLF + body + CRLF + "ET Q " + CRLF;
  } else {
    placed = FloatToPDFStr(x0) + " " + FloatToPDFStr(y0) + " Td " + body + CRLF + "ET Q " + CRLF;
  }
  // 11. Head: clip, text state, colour, font and opacity.
  std::string clip;
  if (item.GetIsClipRect()) {
    const TkwRect& r = item.GetClipRect();
    clip = FloatToPDFStr(PixelToPointX(r.Left)) + " " + FloatToPDFStr(PixelToPointY(page, r.Bottom)) + " " +
           FloatToPDFStr((r.Right - r.Left) * mult * Resolution(GetInputXRes()) / EngineScreenPPI()) + " " +
           FloatToPDFStr((r.Bottom - r.Top) * mult * Resolution(GetInputYRes()) / EngineScreenPPI()) + " re W n" +
           CRLF;
  }
  const TkwTextEffects& effects = item.GetTextEffects();
  std::string state;
  switch (effects.GetTextRenderMode()) {
    case TkwTextRenderMode::trmStroke: state = "1 Tr"; break;
    case TkwTextRenderMode::trmFillStroke: state = "2 Tr"; break;
    default: state = "0 Tr"; break;
  }
  // Text of no opacity is there to be read: written invisible, which every level allows.
  const bool invisible = effects.GetOpacity() <= 0;
  if (invisible) state = "3 Tr";
  if (effects.GetTextRise() == TkwTextRise::trSuperscript) state += " " + FloatToPDFStr(size / 2) + " Ts";
  if (effects.GetTextRise() == TkwTextRise::trSubscript) state += " " + FloatToPDFStr(-size / 2) + " Ts";
  std::string text = std::string(CRLF) + " q " + clip + "BT" + CRLF + state + CRLF +
                     GetCSForFill(ColorToPDFRGB(F.GetColor())) + CRLF + "/F" + std::to_string(fontIndex) + " " +
                     FloatToPDFStr(size) + " Tf" + CRLF;
  if (std::abs(horizontalScale - 1) >= 0.00005 && std::isfinite(horizontalScale))
    text += FloatToPDFStr(horizontalScale * 100) + " Tz" + CRLF;
  if (effects.GetOpacity() < 100 && !invisible) {
    const std::string opacity = AddOpacityGState(effects.GetOpacity());
    if (!opacity.empty()) text += opacity + CRLF;
  }
  WriteContent(text + placed);

  // 12. Pen.
  FRunTextX += lineCs * inputScale * advance;
  FRunTextY -= lineSn * inputScale * advance;

  // 13. Underline and strike-out, from the baseline at the run's size.
  const TkwPDFFontInfo& info = font.GetFontInfo();
  const double fontSize = std::abs(double(font.GetFont().GetSize()));
  const double scale = trueType && fontSize > 0 ? size / fontSize : 0;
  std::string decorations;
  const auto decoration = [&](double lineWidth, double position) {
    const double f = A - position * scale;
    const double sx = tlx + f * sn, sy = tly - f * cs;
    double t = advance * mult;
    if (!item.GetIsFromMetafile()) t *= 96.0 / EngineScreenPPI();
    const double ex = sx + t * cs, ey = sy + t * sn;
    return std::string(CRLF) + "q" + CRLF + GetCSForStroke(ColorToPDFRGB(F.GetColor())) + " " +
           FloatToPDFStr(lineWidth * scale) + " w " + Pt(sx, sy) + " m " + Pt(ex, ey) + " l S" + CRLF + "Q";
  };
  if (F.GetStyle().Contains(FontStyle::Underline))
    decorations += decoration(info.FfiUnderscoreSize, info.FfiUnderscorePosition);
  if (F.GetStyle().Contains(FontStyle::StrikeOut))
    decorations += decoration(info.FfiStrikeoutSize, info.FfiStrikeoutPosition);
  if (!decorations.empty()) WriteContent(decorations + CRLF);

  // 14. Links of the line, on a horizontal line only.
  if (k == 0 && preferences.GetActiveHyperLinks() && !turned) WriteLineLinks(tlx, tly, bry);
}

// --- Link annotations ---

void TkwCustomPDFEngine::WriteLineLinks(double left, double top, double bottom) {
  const Font& font = FCurrentTextObj->GetFont();
  const double mult = GetPixelToPointMultiplier();
  const double toPage = EngineScreenPPI() / Resolution(GetInputXRes());
  const auto s = [&](double v) { return FloatToPDFStr(v * toPage); };
  const bool pdfa = IsPDFALevel(GetPDFPreferences().GetVersion());
  std::u16string_view rest = FCurrentLine;
  double x1 = left;
  while (!rest.empty()) {
    int pos = 0;
    UnicodeString found;
    FindNextLink(rest, pos, found);
    if (found.empty() || pos < 1) break;
    const UnicodeString link(WithoutClosingPunctuation(found));
    x1 += GetWideTextExtent(rest.substr(0, std::size_t(pos - 1)), font).cx * mult;
    const std::u16string_view target = TrimBlanks(link);
    const double x2 = x1 + GetWideTextExtent(target, font).cx * mult;
    const bool mail = link.find(u'@') != UnicodeString::npos;
    const std::size_t drive = link.find(u":\\");
    // A launch action is not allowed in PDF/A: the path stays text only.
    if (mail || drive == UnicodeString::npos || !pdfa) {
      const int objNo = NextObjNo();
      AddPageAnnotation(objNo);
      std::string text = "/Type/Annot/Border [0 0 0]/H/I/Subtype/Link";
      text += pdfa ? "/F 4" : "/F 0";
      text += "/C [00 00 00]/Rect [" + s(x1) + " " + s(top) + " " + s(x2) + " " + s(bottom) + "]" + CRLF + "/A" +
              CRLF + "<<" + CRLF;
      if (mail) {
        text += "/S/URI /URI<" + AnsiStrToHex(EncryptString(UnicodeToUTF8(TrimBlanks(u"mailto:" + link)), objNo)) +
                ">" + CRLF;
      } else if (drive != UnicodeString::npos) {
        UnicodeString path = link;
        path.replace(drive, 2, u"/");
        std::replace(path.begin(), path.end(), u'\\', u'/');
        if (path.find(u'/') != UnicodeString::npos && path.find(u"..") == UnicodeString::npos) path.insert(0, u"/");
        const std::string bytes = UnicodeToUTF8(path);
        const std::string value = GetPDFEncrypt() != nullptr ? "<" + AnsiStrToHex(EncryptString(bytes, objNo)) + ">"
                                                             : "(" + EscapePDFLiteral(bytes) + ")";
        text += "/Type /Action/S /Launch/F " + value + " /NewWindow true";
      } else {
        text += "/S/URI /URI<" + AnsiStrToHex(EncryptString(UnicodeToUTF8(target), objNo)) + ">" + CRLF;
      }
      text += ">>";
      WriteObjStr(text, objNo, true);
    }
    x1 = x2;
    const std::size_t next = std::size_t(pos - 1) + found.size();
    if (next > rest.size()) break;
    rest.remove_prefix(next);
  }
}

// --- Font objects at document end ---

void TkwCustomPDFEngine::WriteFontObjects() {
  const TkwTTFontEmbedding embedding = GetPDFPreferences().GetEmbedTrueTypeFonts();
  const bool pdfa = IsPDFALevel(GetPDFPreferences().GetVersion());
  for (std::size_t i = 0; i < FPDFFonts.size(); ++i) {
    TkwPDFFont& font = *FPDFFonts[i];
    const TkwPDFFontInfo& info = font.GetFontInfo();
    const int dictionaryObj = FFontTable[i];
    const auto& excluded = GetFontEmbedExcludeList();
    const bool listed = std::any_of(excluded.begin(), excluded.end(), [&](const UnicodeString& name) {
      return SameTextAscii(name, font.GetFont().GetName());
    });
    const bool trueType = info.FfiType == TkwFontType::ftTrueType;
    const bool always = FEmbedAlways.count(int(i)) > 0;
    const bool embed = trueType && ((embedding != TkwTTFontEmbedding::etfNone && !listed) || always);
    // Only a subset's font records the glyphs its text uses.
    const bool subset = font.GetSubset();
    if (!trueType) {
      // A face that cannot be embedded: its plain text is shown with a standard font.
      WriteObjStr("/Type /Font/Subtype /Type1/Name /F" + std::to_string(i) +
                      "/BaseFont /Helvetica/Encoding /WinAnsiEncoding" + CRLF,
                  dictionaryObj, true);
      continue;
    }
    int fontFileObj = 0;
    std::vector<std::uint8_t> program;
    bool haveProgram = false;
    if (font.GetFontEncoding() == TkwFontEncoding::feWinAnsi) {
      const int descriptorObj = NextObjNo();
      const int unicodeObj = NextObjNo();
      std::string widths;
      for (const double width : info.FfiWidths) widths += FloatToStrDot(width) + " ";
      if (!widths.empty()) widths.pop_back();
      const std::string name = font.GetPDFFontName();
      WriteObjStr("/Type /Font/Subtype /TrueType/Name /F" + std::to_string(i) + "/BaseFont /" + name +
                      " /Encoding /WinAnsiEncoding/FirstChar 32/LastChar 255/Widths [" + widths +
                      "]/FontDescriptor " + GetObjRef(descriptorObj) + "/ToUnicode " + GetObjRef(unicodeObj) + CRLF,
                  dictionaryObj, true);
      const int italicAngle =
          font.GetFont().GetStyle().Contains(FontStyle::Italic) && info.FfiItalicAngle == 0 ? -12 : info.FfiItalicAngle;
      char box[96];
      std::snprintf(box, sizeof box, "/FontBBox[%d %d %d %d]", int(std::lround(info.FfiFontBBox.Left)),
                    int(std::lround(info.FfiFontBBox.Bottom)), int(std::lround(info.FfiFontBBox.Right)),
                    int(std::lround(info.FfiFontBBox.Top)));
      std::string descriptor = "/Type /FontDescriptor/FontName /" + name + " /Flags " + std::to_string(info.FfiFlags) +
                               box + "/Ascent " + FloatToStrDot(info.FfiAscent) + "/Descent " +
                               FloatToStrDot(info.FfiDescent) + "/CapHeight " + FloatToStrDot(info.FfiCapHeight) +
                               "/AvgWidth " + FloatToStrDot(info.FfiAvgWidth) + "/MaxWidth " +
                               FloatToStrDot(info.FfiMaxWidth) + "/MissingWidth " + FloatToStrDot(info.FfiMaxWidth) +
                               "/StemH " + std::to_string(info.FfiStemV) + "/StemV " + std::to_string(info.FfiStemV) +
                               "/FontWeight " + std::to_string(info.FfiFontWeight) + "/ItalicAngle " +
                               std::to_string(italicAngle);
      if (embed) {
        fontFileObj = NextObjNo();
        descriptor += "/FontFile2 " + GetObjRef(fontFileObj);
      }
      WriteObjStr(descriptor + CRLF, descriptorObj, true);
      // The codes 32 to 255 as the WinAnsi characters they stand for, so that text extracts as written.
      std::string cmap =
          "/CIDInit /ProcSet findresource begin\r\n12 dict begin\r\nbegincmap\r\n/CIDSystemInfo\r\n"
          "<</Registry(Adobe)/Ordering(UCS)/Supplement 0>> def\r\n/CMapName /Adobe-Identity-UCS def\r\n"
          "/CMapType 2 def\r\n1 begincodespacerange\r\n<00><FF>\r\nendcodespacerange\r\n";
      for (int first = 32; first <= 255; first += 100) {
        const int last = std::min(255, first + 99);
        cmap += std::to_string(last - first + 1) + " beginbfchar\r\n";
        for (int code = first; code <= last; ++code) {
          char entry[24];
          std::snprintf(entry, sizeof entry, "<%02X><%04X>\r\n", code,
                        unsigned(code < 128 ? char16_t(code) : AnsiCharToWide(std::uint8_t(code))));
          cmap += entry;
        }
        cmap += "endbfchar\r\n";
      }
      cmap += "endcmap\r\nCMapName currentdict /CMap defineresource pop\r\nend end";
      WriteStreamObj(unicodeObj, {}, {reinterpret_cast<const std::uint8_t*>(cmap.data()), cmap.size()});
    } else {
      const int unicodeObj = NextObjNo();
      const int descendantObj = NextObjNo();
      WriteObjStr(font.GetType0FontDictionary(int(i), GetObjRef(unicodeObj), GetObjRef(descendantObj)), dictionaryObj,
                  true);
      const int descriptorObj = NextObjNo();
      const std::string registry = "<" + AnsiStrToHex(EncryptString(TkwPDFFont::GetCIDFontRegistryEntry(), descendantObj)) + ">";
      const std::string ordering = "<" + AnsiStrToHex(EncryptString(TkwPDFFont::GetCIDFontOrderingEntry(), descendantObj)) + ">";
      // A subset keeps only its glyphs, numbered anew: the CIDs (the face's glyphs) reach them through a map.
      int cidToGidObj = 0;
      std::vector<std::uint8_t> cidToGid;
      if (embed && subset) {
        program = font.GetCompactFontFile2(cidToGid);
        if (!program.empty() && !cidToGid.empty()) {
          haveProgram = true;
          cidToGidObj = NextObjNo();
        }
      }
      WriteObjStr("<<" +
                      font.GetCIDFontDictionary(GetObjRef(descriptorObj), registry, ordering,
                                                cidToGidObj > 0 ? GetObjRef(cidToGidObj) : std::string()) +
                      ">>",
                  descendantObj, true);
      if (cidToGidObj > 0) WriteStreamObj(cidToGidObj, {}, cidToGid);
      if (embed) fontFileObj = NextObjNo();
      int cidSetObj = 0;
      std::vector<std::uint8_t> cidSet;
      if (embed && pdfa && subset && font.GetSubset()) {
        cidSet = font.GetCIDSet();
        if (!cidSet.empty()) cidSetObj = NextObjNo();
      }
      WriteObjStr(font.GetFontDescriptor(embed ? GetObjRef(fontFileObj) : std::string(),
                                         cidSetObj > 0 ? GetObjRef(cidSetObj) : std::string()),
                  descriptorObj, true);
      const std::string cmap = font.GetCMap();
      WriteStreamObj(unicodeObj, {}, {reinterpret_cast<const std::uint8_t*>(cmap.data()), cmap.size()});
      if (cidSetObj > 0) WriteStreamObj(cidSetObj, {}, cidSet);
    }
    if (fontFileObj > 0) {
      if (!haveProgram) program = subset ? font.GetFontFile2Subset() : font.GetFontFile2();
      WriteStreamObj(fontFileObj, "/Length1 " + std::to_string(program.size()), program);
    }
  }
}

}  // namespace kw::writer
