#include <algorithm>
#include <map>
#include <set>

#include "kwvPDFFontSubstitution.h"

namespace kw::writer {
namespace {

bool StartsWithAt(std::u16string_view name) noexcept { return !name.empty() && name.front() == u'@'; }

bool IsAllLatin1(std::u16string_view text) noexcept {
  return std::all_of(text.begin(), text.end(), [](char16_t c) { return c >= 32 && c <= 255; });
}

bool HasMissingGlyph(const std::vector<ShapedGlyph>& glyphs) noexcept {
  return std::any_of(glyphs.begin(), glyphs.end(), [](const ShapedGlyph& g) { return g.Id == 0; });
}

// Per character of the run, the index of the first glyph (in list order) of the cluster it belongs to: the
// cluster with the greatest start not after the character.
std::vector<std::uint16_t> ClusterMap(const std::vector<ShapedGlyph>& glyphs, std::size_t length) {
  std::vector<std::uint16_t> map(length, 0);
  std::map<unsigned, std::uint16_t> firstGlyph;
  for (std::size_t i = 0; i < glyphs.size(); ++i) firstGlyph.emplace(glyphs[i].Cluster, std::uint16_t(i));
  if (firstGlyph.empty()) return map;
  for (std::size_t p = 0; p < length; ++p) {
    auto it = firstGlyph.upper_bound(unsigned(p));
    if (it != firstGlyph.begin()) --it;
    map[p] = it->second;
  }
  return map;
}

// The glyphs of one run and the face that gave them.
struct ShapedRun {
  std::vector<ShapedGlyph> Glyphs;
  UnicodeString FontName;
  bool IsFontMapped = false;
  bool GlyphsMissing = false;
  bool Found = false;  // some face with TrueType outlines shaped the run
};

// Shapes a run with the font, else with the fallback candidates in turn until one has every glyph; when
// none has, the last candidate's glyphs are kept.
ShapedRun ShapeRun(std::u16string_view run, const ScriptItem& item, const Font& font, TkwMapFont& mapFont) {
  ShapedRun best;
  Font current = font;
  int usedIndex = 0;
  int installedIndex = 0;
  bool mappedTried = false;
  bool mapped = false;
  std::set<std::pair<std::string, int>> tried;  // families often lead to the same face
  const int usedCount = int(mapFont.GetAllUsedFonts().size());
  const int installedCount = int(mapFont.GetSysFontList().size());
  for (;;) {
    const auto face = mapFont.GetShapingFace(current);
    if (face != nullptr && face->IsTrueType() && tried.emplace(face->GetFileName(), face->GetIndex()).second) {
      std::vector<ShapedGlyph> glyphs = face->Shape(run, item.Script, item.IsRightToLeft());
      const bool missing = HasMissingGlyph(glyphs);
      best = {std::move(glyphs), current.GetName(), mapped, missing, true};
      if (!missing) return best;
    }
    std::unique_ptr<Font> candidate;
    if (usedIndex < usedCount) {
      candidate = mapFont.GetNextFontFromUsedList(font, usedIndex);
      if (StartsWithAt(candidate->GetName()) && !StartsWithAt(font.GetName()))
        candidate->SetName(candidate->GetName().substr(1));
    } else if (!mappedTried) {
      mappedTried = true;
      candidate = mapFont.GetMappedFont(run, font);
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
  return best;
}

}  // namespace

void TkwStringAnalyzer::StringAnalyze(std::u16string_view text, TBiDiMode biDiMode, const Font& font,
                                      const TkwScriptRunCallback& callback, TkwMapFont& mapFont) {
  FMapFont = &mapFont;
  if (text.empty() || !callback) return;
  const bool rightToLeft = biDiMode == TBiDiMode::bdRightToLeft;
  Font baseFont = font;
  UnicodeString converted;
  if (auto unicode = TkwMapFont::SymbolTextToUnicode(font.GetName(), text)) {
    converted = std::move(*unicode);
    text = converted;
    baseFont.SetName(UnicodeString(TkwMapFont::kSymbolTextFace));
  }
  const std::vector<ScriptItem> items = ItemizeText(text, rightToLeft);
  std::vector<std::uint8_t> levels;
  levels.reserve(items.size());
  for (const ScriptItem& item : items) levels.push_back(item.Level);
  const std::vector<int> order = LayoutItems(levels);
  const bool latin = mapFont.IsLatinUnicodeRangePresent(baseFont);
  const int runCount = int(items.size());
  bool shapeAll = false;
  int position = 0;
  for (int k = 0; k < runCount; ++k) {
    const ScriptItem& item = items[std::size_t(order[std::size_t(k)])];
    const std::u16string_view run = text.substr(std::size_t(item.Start), std::size_t(item.End - item.Start));
    const bool complex = ScriptIsComplex(run, item.Script);
    TkwRunInfo info;
    info.StartPos = item.Start;
    info.EndPos = item.End;
    TkwGlyphInfoList glyphs;
    if (latin && !rightToLeft && !complex && IsAllLatin1(run) && !shapeAll) {
      info.MappedFontName = baseFont.GetName();
      callback(run, k, runCount, glyphs, info, std::vector<std::uint16_t>(run.size(), 0));
      continue;
    }
    ShapedRun shaped = ShapeRun(run, item, baseFont, mapFont);
    if (!shaped.Found) {
      // No face with TrueType outlines opens at all: the characters go as they are, marked.
      info.MappedFontName = baseFont.GetName();
      info.GlyphsMissing = true;
      callback(run, k, runCount, glyphs, info, std::vector<std::uint16_t>(run.size(), 0));
      continue;
    }
    if (!shaped.GlyphsMissing) mapFont.AddUsedFont(shaped.FontName);
    info.MappedFontName = shaped.FontName;
    info.IsFontMapped = shaped.IsFontMapped;
    info.GlyphsMissing = shaped.GlyphsMissing;
    info.ScriptProcessingRequired = true;
    if (complex) info.GlyphType.Include(TkwGlyphType::gdComplex);
    if (!complex && shaped.Glyphs.size() < run.size()) info.GlyphType.Include(TkwGlyphType::gdLigature);
    if (item.IsRightToLeft()) info.GlyphType.Include(TkwGlyphType::gdRTL);
    if (info.GlyphType.Contains(TkwGlyphType::gdComplex) || info.GlyphType.Contains(TkwGlyphType::gdLigature) ||
        info.GlyphType.Contains(TkwGlyphType::gdRTL))
      shapeAll = true;
    const std::vector<std::uint16_t> logClust = ClusterMap(shaped.Glyphs, run.size());
    std::set<unsigned> clusters;
    glyphs.reserve(shaped.Glyphs.size());
    info.VisAttr.reserve(shaped.Glyphs.size());
    for (const ShapedGlyph& g : shaped.Glyphs) {
      TkwGlyphInfo glyph;
      glyph.FID = std::uint16_t(g.Id);
      glyph.FAdvWidth = g.Advance;
      glyph.FABCWidth = {g.XBearing, unsigned(std::max(g.Width, 0)), g.Advance - g.XBearing - std::max(g.Width, 0)};
      glyph.FXOffset = g.XOffset;
      glyph.FYOffset = g.YOffset;
      glyph.FPosition = position++;
      glyph.FFontName = shaped.FontName;
      glyphs.push_back(std::move(glyph));
      TkwScriptVisAttrs attrs;
      const bool clusterStart = clusters.insert(g.Cluster).second;
      if (clusterStart) attrs.Include(TkwScriptVisAttr::svClusterStart);
      if (g.Advance == 0) attrs.Include(TkwScriptVisAttr::svZeroWidth);
      if (g.Advance == 0 && !clusterStart) attrs.Include(TkwScriptVisAttr::svDiacritic);
      info.VisAttr.push_back(attrs);
    }
    callback(run, k, runCount, glyphs, info, logClust);
  }
}

}  // namespace kw::writer
