/*
 * Cuts a line of text into items of one script and direction, finds a face for each and hands the
 * resulting runs to a callback in visual order. Plain Latin-1 runs go out without glyphs. Other
 * runs are shaped, first with the font asked for and then with fallback faces; a left-to-right run
 * that no face covers is split between several. Runs gather in a list before the first callback,
 * because splitting changes their number. A face that covers a whole run joins the map font's used
 * list, so later runs and lines try it before other fallbacks.
 */
#include <algorithm>
#include <map>
#include <set>

#include "kwvPDFFontSubstitution.h"

namespace kw::writer {
namespace {

bool StartsWithAt(std::u16string_view name) noexcept { return !name.empty() && name.front() == u'@'; }

bool IsAllLatin1(std::u16string_view text) noexcept {
  // The range matches the simple font written for plain runs, whose width table starts at code 32
  // and ends at 255. A tab or other control character fails the test, so its run is shaped.
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 32 && c <= 255; });
}

std::size_t MissingGlyphs(const std::vector<ShapedGlyph>& glyphs) noexcept {
  // Glyph 0 is the face's missing glyph, so this counts the glyphs the face could not supply.
  return std::size_t(std::count_if(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& g) { return g.Id == 0; }));
}

bool HasMissingGlyph(const std::vector<ShapedGlyph>& glyphs) noexcept {
  return std::any_of(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& g) { return g.Id == 0; });
}

// Per character of the run, the index of the first glyph (in list order) of the cluster it belongs to: the
// cluster with the greatest start not after the character.
std::vector<std::uint16_t> ClusterMap(const std::vector<ShapedGlyph>& glyphs, std::size_t length) {
  // Glyphs with clusters 0, 0, 2 over four characters give 0, 0, 2, 2. Right-to-left glyphs with
  // clusters 2, 1, 0 give 2, 1, 0.
  std::vector<std::uint16_t> map(length, 0);
  std::map<unsigned, std::uint16_t> firstGlyph;
  // emplace keeps the entry already there, so a cluster of several glyphs maps to its first one.
  for (std::size_t i = 0; i < glyphs.size(); ++i) firstGlyph.emplace(glyphs[i].Cluster, std::uint16_t(i));
  if (firstGlyph.empty()) return map;
  for (std::size_t p = 0; p < length; ++p) {
    auto it = firstGlyph.upper_bound(unsigned(p));
    // A character before the lowest cluster start has no entry to step back to and takes the
    // lowest cluster.
    if (it != firstGlyph.begin()) --it;
    map[p] = it->second;
  }
  return map;
}

// The glyphs of one run and the face that gave them.
struct ShapedRun {
  std::vector<ShapedGlyph> Glyphs;
  UnicodeString FontName;
  // False only while the glyphs come from the font that was asked for.
  bool IsFontMapped = false;
  bool GlyphsMissing = false;
  bool Found = false;  // some face with TrueType outlines shaped the run
};

// Shapes a run with the font, else with the fallback candidates in turn until one has every glyph; when
// none has, the glyphs of the candidate that lacks fewest are kept.
ShapedRun ShapeRun(std::u16string_view run, const ScriptItem& item, const Font& font, TkwMapFont& mapFont) {
  ShapedRun best;
  std::size_t bestMissing = 0;
  Font current = font;
  int usedIndex = 0;
  int installedIndex = 0;
  bool mappedTried = false;
  bool mapped = false;
  std::set<std::pair<std::string, int>> tried;  // families often lead to the same face
  // The order of search is the font itself, the used fonts, one proposal from the map font, then
  // the installed fonts.
  const int usedCount = int(mapFont.GetAllUsedFonts().size());
  const int installedCount = int(mapFont.GetSysFontList().size());
  for (;;) {
    const auto face = mapFont.GetShapingFace(current);
    // A face is known by its file and its index in that file, so two family names that open the
    // same face cost one shaping.
    if (face != nullptr && face->IsTrueType() && tried.emplace(face->GetFileName(), face->GetIndex()).second) {
      std::vector<ShapedGlyph> glyphs = face->Shape(run, item.Script, item.IsRightToLeft());
      const std::size_t missing = MissingGlyphs(glyphs);
      // The strict comparison lets the earlier candidate win a tie, which keeps the font asked for
      // when a fallback is no better.
      if (!best.Found || missing < bestMissing) {
        best = {std::move(glyphs), current.GetName(), mapped, missing > 0, true};
        bestMissing = missing;
      }
      if (missing == 0) return best;
    }
    std::unique_ptr<Font> candidate;
    if (usedIndex < usedCount) {
      candidate = mapFont.GetNextFontFromUsedList(font, usedIndex);
      // A used font may carry the "@" of vertical writing; horizontal text must not inherit it.
      if (StartsWithAt(candidate->GetName()) && !StartsWithAt(font.GetName()))
        candidate->SetName(candidate->GetName().substr(1));
    } else if (!mappedTried) {
      mappedTried = true;
      candidate = mapFont.GetMappedFont(run, font);
      // A proposal that was not found, or that is the font already tried, is replaced at once by
      // the first installed font.
      if (!mapFont.GetLastMappedFound() || SameTextAscii(candidate->GetName(), font.GetName())) {
        if (installedIndex >= installedCount) break;
        candidate = mapFont.GetNextInstalledFont(font, installedIndex);
      }
    } else {
      if (installedIndex >= installedCount) break;
      candidate = mapFont.GetNextInstalledFont(font, installedIndex);
    }
    if (candidate == nullptr) break;
    current = *candidate;
    mapped = true;
  }
  // Found is still false here when no candidate opened with TrueType outlines; the caller must
  // test it before using the glyphs.
  return best;
}

// A part of a run shaped with one face: its characters' offset and length in the run.
struct ShapedPart {
  std::size_t Start = 0;
  std::size_t Length = 0;
  ShapedRun Shaped;
};

// Where no face has every character of a run, each character goes to the first face that has it: the face
// the run was shaped with, the font asked for, the faces used so far (the latest first), then the face
// fontconfig proposes for it; one no face has stays with the run's face. Consecutive characters of one face
// are shaped together.
std::vector<ShapedPart> ShapeByCharacter(std::u16string_view run, const ScriptItem& item, const Font& font,
                                         const ShapedRun& whole, TkwMapFont& mapFont) {
  std::vector<UnicodeString> candidates = {whole.FontName, font.GetName()};
  const auto& used = mapFont.GetAllUsedFonts();
  candidates.insert(candidates.end(), used.rbegin(), used.rend());
  std::map<UnicodeString, std::shared_ptr<const ShapingFace>> faces;
  const auto faceOf = [&](const UnicodeString& name) {
    // A null face is cached too, so a name that opens no TrueType face is looked up once per run.
    auto [at, fresh] = faces.emplace(name, nullptr);
    if (fresh) {
      Font probe = font;
      probe.SetName(name);
      auto face = mapFont.GetShapingFace(probe);
      if (face != nullptr && face->IsTrueType()) at->second = std::move(face);
    }
    return at->second;
  };
  std::vector<ShapedPart> parts;
  std::vector<UnicodeString> names;
  for (std::size_t i = 0; i < run.size();) {
    std::size_t n = 1;
    char32_t ch = run[i];
    // A surrogate pair counts as one character of two units: D83D DE00 gives 10000 + F400 + 200 =
    // 1F600 in hexadecimal. An unpaired surrogate is looked up by itself.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < run.size() && run[i + 1] >= 0xDC00 && run[i + 1] <= 0xDFFF) {
      ch = 0x10000 + ((ch - 0xD800) << 10) + (run[i + 1] - 0xDC00);
      n = 2;
    }
    const UnicodeString* chosen = nullptr;
    for (const UnicodeString& name : candidates) {
      const auto face = faceOf(name);
      if (face != nullptr && face->HasCharacter(ch)) {
        chosen = &name;
        break;
      }
    }
    if (chosen == nullptr) {
      const std::unique_ptr<Font> proposed = mapFont.GetMappedFont(run.substr(i, n), font);
      if (mapFont.GetLastMappedFound()) {
        const auto face = faceOf(proposed->GetName());
        if (face != nullptr && face->HasCharacter(ch)) {
          // Joining the candidates lets the following characters find this face without another
          // proposal. The pointer is taken after push_back, which may move the strings.
          candidates.push_back(proposed->GetName());
          chosen = &candidates.back();
        }
      }
    }
    const UnicodeString name = chosen != nullptr ? *chosen : whole.FontName;
    // names runs parallel to parts. If only the middle character of three needs another face, the
    // parts are (0,1), (1,1) and (2,1).
    if (!parts.empty() && names.back() == name) {
      parts.back().Length += n;
    } else {
      parts.push_back({i, n, {}});
      names.push_back(name);
    }
    i += n;
  }
  for (std::size_t k = 0; k < parts.size(); ++k) {
    ShapedPart& part = parts[k];
    const auto face = faceOf(names[k]);
    if (face == nullptr) {
      part.Shaped = whole;
      continue;
    }
    // The face sees just the part's text, so clusters count from the start of the part, as the
    // cluster map built for it expects.
    std::vector<ShapedGlyph> glyphs = face->Shape(run.substr(part.Start, part.Length), item.Script,
                                                  item.IsRightToLeft());
    // This must be known before the glyphs are moved into the result below.
    const bool missing = HasMissingGlyph(glyphs);
    part.Shaped = {std::move(glyphs), names[k], names[k] != font.GetName(), missing, true};
  }
  return parts;
}

}  // namespace

void TkwStringAnalyzer::StringAnalyze(std::u16string_view text, TBiDiMode biDiMode, const Font& font,
                                      const TkwScriptRunCallback& callback, TkwMapFont& mapFont) {
  FMapFont = &mapFont;
  if (text.empty() || !callback) return;
  const bool rightToLeft = biDiMode == TBiDiMode::bdRightToLeft;
  Font baseFont = font;
  UnicodeString converted;
  // The runs reported later are views into this converted string, so it has to live until the last
  // callback returns.
  if (auto unicode = TkwMapFont::SymbolTextToUnicode(font.GetName(), text)) {
    converted = std::move(*unicode);
    text = converted;
    baseFont.SetName(UnicodeString(mapFont.SymbolTextFace(font.GetName(), text)));
  }
  const std::vector<ScriptItem> items = ItemizeText(text, rightToLeft);
  std::vector<std::uint8_t> levels;
  levels.reserve(items.size());
  for (const ScriptItem& item : items) levels.push_back(item.Level);
  const std::vector<int> order = LayoutItems(levels);
  const bool latin = mapFont.IsLatinUnicodeRangePresent(baseFont);
  // The runs in visual order, reported once all are known: a run whose characters no single face has
  // becomes one run per face.
  struct Report {
    std::u16string_view Text;
    TkwRunInfo Info;
    TkwGlyphInfoList Glyphs;
    std::vector<std::uint16_t> LogClust;
  };
  std::vector<Report> reports;
  // Set by the first complex, ligature or right-to-left run; Latin runs after it in visual order
  // are then shaped too, while plain runs already listed stay plain.
  bool shapeAll = false;
  // Counts glyphs across all shaped runs of the line, not within one.
  int position = 0;
  const auto addShaped = [&](std::u16string_view run, int start, const ScriptItem& item, bool complex,
                             ShapedRun& shaped) {
    Report report;
    report.Text = run;
    TkwRunInfo& info = report.Info;
    info.StartPos = start;
    info.EndPos = start + int(run.size());
    // A face that lacks glyphs is kept out of the used list, so it does not become an early
    // candidate for later runs.
    if (!shaped.GlyphsMissing) mapFont.AddUsedFont(shaped.FontName);
    info.MappedFontName = shaped.FontName;
    info.IsFontMapped = shaped.IsFontMapped;
    info.GlyphsMissing = shaped.GlyphsMissing;
    info.ScriptProcessingRequired = true;
    if (complex) info.GlyphType.Include(TkwGlyphType::gdComplex);
    // Fewer glyphs than UTF-16 units counts as a ligature, so a surrogate pair drawn with one
    // glyph sets this as well.
    if (!complex && shaped.Glyphs.size() < run.size()) info.GlyphType.Include(TkwGlyphType::gdLigature);
    if (item.IsRightToLeft()) info.GlyphType.Include(TkwGlyphType::gdRTL);
    if (info.GlyphType.Contains(TkwGlyphType::gdComplex) || info.GlyphType.Contains(TkwGlyphType::gdLigature) ||
        info.GlyphType.Contains(TkwGlyphType::gdRTL))
      shapeAll = true;
    report.LogClust = ClusterMap(shaped.Glyphs, run.size());
    std::set<unsigned> clusters;
    report.Glyphs.reserve(shaped.Glyphs.size());
    info.VisAttr.reserve(shaped.Glyphs.size());
    for (const ShapedGlyph& g : shaped.Glyphs) {
      TkwGlyphInfo glyph;
      glyph.FID = std::uint16_t(g.Id);
      glyph.FAdvWidth = g.Advance;
      // The three widths add up to the advance: bearing 50, width 400 and advance 500 leave 50 on
      // the right. That last part is negative where the ink passes the advance.
      glyph.FABCWidth = {g.XBearing, unsigned(std::max(g.Width, 0)), g.Advance - g.XBearing - std::max(g.Width, 0)};
      glyph.FXOffset = g.XOffset;
      glyph.FYOffset = g.YOffset;
      glyph.FPosition = position++;
      glyph.FFontName = shaped.FontName;
      report.Glyphs.push_back(std::move(glyph));
      TkwScriptVisAttrs attrs;
      const bool clusterStart = clusters.insert(g.Cluster).second;
      if (clusterStart) attrs.Include(TkwScriptVisAttr::svClusterStart);
      if (g.Advance == 0) attrs.Include(TkwScriptVisAttr::svZeroWidth);
      // A mark that shares its base's cluster and has no advance is a diacritic; a zero-width
      // glyph that opens a cluster is not.
      if (g.Advance == 0 && !clusterStart) attrs.Include(TkwScriptVisAttr::svDiacritic);
      info.VisAttr.push_back(attrs);
    }
    reports.push_back(std::move(report));
  };
  for (std::size_t k = 0; k < items.size(); ++k) {
    // order gives, for each place from left to right, the index of the item shown there.
    const ScriptItem& item = items[std::size_t(order[k])];
    const std::u16string_view run = text.substr(std::size_t(item.Start), std::size_t(item.End - item.Start));
    const bool complex = ScriptIsComplex(run, item.Script);
    if (latin && !rightToLeft && !complex && IsAllLatin1(run) && !shapeAll) {
      Report report;
      report.Text = run;
      report.Info.StartPos = item.Start;
      report.Info.EndPos = item.End;
      report.Info.MappedFontName = baseFont.GetName();
      report.LogClust.assign(run.size(), 0);
      reports.push_back(std::move(report));
      continue;
    }
    ShapedRun shaped = ShapeRun(run, item, baseFont, mapFont);
    if (!shaped.Found) {
      // No face with TrueType outlines opens at all: the characters go as they are, marked.
      Report report;
      report.Text = run;
      report.Info.StartPos = item.Start;
      report.Info.EndPos = item.End;
      report.Info.MappedFontName = baseFont.GetName();
      report.Info.GlyphsMissing = true;
      report.LogClust.assign(run.size(), 0);
      reports.push_back(std::move(report));
      continue;
    }
    // Parts come in reading order, which is the visual order only for left-to-right text. A
    // right-to-left run therefore stays whole, with its missing glyphs flagged.
    if (shaped.GlyphsMissing && !item.IsRightToLeft()) {
      for (ShapedPart& part : ShapeByCharacter(run, item, baseFont, shaped, mapFont))
        addShaped(run.substr(part.Start, part.Length), item.Start + int(part.Start), item, complex, part.Shaped);
      continue;
    }
    addShaped(run, item.Start, item, complex, shaped);
  }
  const int runCount = int(reports.size());
  for (int k = 0; k < runCount; ++k) {
    Report& report = reports[std::size_t(k)];
    // The receiver recognises the last run by its index and the count and then writes the line, so
    // the count must be final. It may move the glyphs out, as the list is not read again.
    callback(report.Text, k, runCount, report.Glyphs, report.Info, report.LogClust);
  }
}

}  // namespace kw::writer
