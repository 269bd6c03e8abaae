// The text records of the metafile interpreter: each EMR_EXTTEXTOUTA/W becomes one text item with its
// spacing, clip, background box and the origin moved to the run's top-left corner.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>
#include <utility>

#include "CodePages.h"
#include "EmfRecords.h"
#include "FontFace.h"
#include "Fonts.h"
#include "Numbers.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {

namespace {

// Codes the desktop's ANSI code page leaves undefined, and DEL; writers have no glyph for them.
constexpr char16_t kUndefinedAnsi[] = {127, 129, 141, 143, 144, 157};

bool IsUndefinedAnsi(char32_t c) noexcept {
  return std::find(std::begin(kUndefinedAnsi), std::end(kUndefinedAnsi), c) != std::end(kUndefinedAnsi);
}

// Characters writers cannot show go, and their advances and widths with them.
void RemoveUndefinedAnsiChars(UnicodeString& text, std::vector<double>& spacing, std::vector<double>& widths) {
  for (std::size_t i = text.size(); i-- > 0;) {
    if (!IsUndefinedAnsi(text[i])) continue;
    text.erase(i, 1);
    if (i < spacing.size()) spacing.erase(spacing.begin() + std::ptrdiff_t(i));
    if (i < widths.size()) widths.erase(widths.begin() + std::ptrdiff_t(i));
  }
}

// Character sets whose fonts take wide text only through a Unicode face.
constexpr std::uint32_t kWesternCharsets[] = {0, 1};

}  // namespace

TkwCustomDocumentEngine::TkwSharedItems* TkwMetafileProcessor::TextList() const noexcept {
  return FEngine.GetSortTextItems() ? FEngine.GetCurrentTextItemList() : FEngine.GetCurrentDocumentItemList();
}

char32_t TkwMetafileProcessor::GlyphCharacter(const Font& font, unsigned glyph) {
  std::shared_ptr<const FontFace> face;
  try {
    face = Fonts::GetFace(font);
  } catch (const Exception&) {
    return 0;
  }
  if (face != FGlyphFace) {
    FGlyphFace = face;
    FGlyphCharacters = face->GetGlyphCharacters();
  }
  const auto found = FGlyphCharacters.find(glyph);
  return found == FGlyphCharacters.end() ? 0 : found->second;
}

void TkwMetafileProcessor::AlignTextOrigin(std::u16string_view text, const Font& font, double& x, double& y,
                                           double angle, double width) const {
  using A = TkwEMFAlignments;
  const TkwEMFAlignment& align = FTextAlignment;
  const bool baseline = align.Contains(A::TA_BASELINE), top = !baseline && !align.Contains(A::TA_BOTTOM);
  const bool left = !align.Contains(A::TA_CENTER) && !align.Contains(A::TA_RIGHT);
  if (top && left) return;
  const int yRes = FEngine.GetInputYRes();
  const double toPage = yRes > 0 ? double(EngineScreenPPI()) / yRes : 1.0;
  double rise = 0;  // from the reference point up to the top of the run
  if (!top) {
    std::shared_ptr<const FontFace> face;
    try {
      face = Fonts::GetFace(font);
    } catch (const Exception&) {
      return;
    }
    // Writers put the baseline at the item's top plus the face's ascent.
    rise = baseline ? face->GetTextMetrics().tmAscent * toPage
                    : FEngine.GetWideTextExtent(text, font).cy * toPage;
  }
  const double a = angle * std::numbers::pi / 180;
  if (left) {
    y -= std::cos(a) * rise;
    x -= std::sin(a) * rise;
    return;
  }
  const double d = align.Contains(A::TA_CENTER) ? width / 2 : width;
  if (top) {
    y += std::sin(a) * d;
    x -= std::cos(a) * d;
    return;
  }
  const double phi = a - std::atan2(rise, d);
  const double r = std::hypot(rise, d);
  y += std::sin(phi) * r;
  x -= std::cos(phi) * r;
}

void TkwMetafileProcessor::GetFontInfo(const Font& font, TkwFontInfo& info) const {
  info = TkwFontInfo{};
  std::shared_ptr<const FontFace> face;
  try {
    face = Fonts::GetFace(font);
  } catch (const Exception&) {
    return;
  }
  const double ppi = EngineScreenPPI();
  const TextMetrics& tm = face->GetTextMetrics();
  if (!(tm.tmPitchAndFamily & TMPF_FIXED_PITCH)) info.FfiFlags |= 1;
  if (tm.tmPitchAndFamily & 0x10) info.FfiFlags |= 2;
  info.FfiFlags |= font.GetCharset() == SYMBOL_CHARSET ? 4 : 32;
  if (tm.tmPitchAndFamily & 0x40) info.FfiFlags |= 8;
  if (tm.tmItalic) info.FfiFlags |= 64;
  info.FfiAscent = info.FfiCapHeight = tm.tmAscent / ppi * 72;
  info.FfiDescent = -std::abs(tm.tmDescent) / ppi * 72;
  const double size = font.GetSize();
  const OutlineMetrics& om = face->GetOutlineMetrics();
  if ((tm.tmPitchAndFamily & TMPF_TRUETYPE) && om.otmEMSquare > 0) {
    const auto points = [&](int value) { return size * (value / ppi * 72) / 1000; };
    info.FfiStrikeoutSize = points(om.otmsStrikeoutSize);
    info.FfiStrikeoutPosition = points(om.otmsStrikeoutPosition);
    info.FfiUnderscoreSize = points(om.otmsUnderscoreSize);
    info.FfiUnderscorePosition = points(om.otmsUnderscorePosition) - 1;
  } else {
    info.FfiAscent = 800;
    info.FfiDescent = -200;
    info.FfiCapHeight = 700;
    info.FfiStrikeoutSize = size / 20;
    info.FfiStrikeoutPosition = std::abs(font.GetHeight()) / 5.0;
    info.FfiUnderscoreSize = size / 10;
    info.FfiUnderscorePosition = -1;
  }
}

bool TkwMetafileProcessor::DetectTextDecoration(const TkwRect& rect) {
  auto* list = TextList();
  if (!list) return false;
  const auto decoration = [&](const Font& font, double y) -> std::optional<FontStyle> {
    const double size = font.GetSize();
    if (FMapMode == emr::MM_TEXT || FMapMode == 0) {
      TkwFontInfo info;
      GetFontInfo(font, info);
      const double under = std::abs(info.FfiUnderscorePosition);
      if (y + under <= rect.Top && rect.Top <= y + under + info.FfiUnderscoreSize) return FontStyle::Underline;
      if (y - info.FfiStrikeoutPosition >= rect.Bottom && y - size <= rect.Bottom) return FontStyle::StrikeOut;
      return std::nullopt;
    }
    const double t = (rect.Top - y) * 72 / EngineScreenPPI();
    if (size - 2 < t && t < size + 2) return FontStyle::Underline;
    const double rise = size + y - rect.Top;
    if (0 < rise && rise < 4) return FontStyle::StrikeOut;
    return std::nullopt;
  };
  for (std::size_t i = list->size(); i-- > 0;) {
    auto* text = dynamic_cast<TkwTextItem*>((*list)[i].get());
    if (!text || !(text->GetX() == rect.Left || text->GetX() - 1 == rect.Left)) continue;
    const auto found = decoration(text->GetFont(), text->GetY());
    if (!found) continue;
    Font font = text->GetFont();
    FontStyles style = font.GetStyle();
    style.Include(*found);
    font.SetStyle(style);
    text->SetFont(font);
    for (std::size_t k = i + 1; k < list->size(); ++k) {
      auto* later = dynamic_cast<TkwTextItem*>((*list)[k].get());
      if (!later || later->GetY() != text->GetY()) continue;
      Font laterFont = later->GetFont();
      laterFont.SetStyle(style);
      later->SetFont(laterFont);
    }
    return true;
  }
  return false;
}

TkwMetafileProcessor::TextGeometry TkwMetafileProcessor::MeasureTextGeometry() const noexcept {
  TextGeometry result;
  const double escapement = FCurrentFont.FRotateFont / 10.0;
  result.Angle = escapement;
  // The logical axes on the page. Text turns with the x axis and the escapement on top of it; mapping
  // modes that count y upwards flip no glyph.
  const TkwPoint ex = LogicalToPageVector(1, 0), ey = LogicalToPageVector(0, 1);
  const double xLength = std::hypot(ex.X, ex.Y);
  const double area = std::abs(ex.X * ey.Y - ex.Y * ey.X);
  if (!std::isfinite(xLength) || !std::isfinite(area) || xLength == 0 || area == 0) return result;
  result.Angle = std::atan2(-ex.Y, ex.X) * 180 / std::numbers::pi + escapement;
  // An escapement runs the baseline off the x axis: its advances take the transform's mean scale.
  result.AdvanceScale = escapement == 0 ? xLength : std::sqrt(area);
  // The em: the glyphs' height across the x axis (a skew leans them without making them taller).
  const double across = area / xLength;
  if (FCurrentFont.FActualHieght < 0) {
    result.EmHeight = -FCurrentFont.FActualHieght * across;
    result.HorizontalScale = xLength / across;
  }
  return result;
}

bool TkwMetafileProcessor::TextRecord(std::uint32_t type, const EmfRecordView& v) {
  if (type != emr::EXTTEXTOUTA && type != emr::EXTTEXTOUTW) return false;
  // The opacity comment just before the record holds for this text only.
  const int opacity = std::exchange(FNextOpacity, 100);
  std::vector<double> glyphWidths = std::exchange(FNextGlyphWidths, {});
  if (!FProcessText || !v.Has(8, 68)) return true;
  const bool wideRecord = type == emr::EXTTEXTOUTW;
  const TPoint reference = v.Point(36);
  const std::uint32_t count = v.U32(44), offString = v.U32(48), options = v.U32(52);
  const TRect rcl = v.Rect(56);
  const std::uint32_t offDx = v.U32(72) & ~3u;

  // The background box.
  if ((options & emr::ETO_OPAQUE) && !(rcl.Left == 0 && rcl.Top == 0 && rcl.Right == -1 && rcl.Bottom == -1) &&
      FProcessShape) {
    const TkwPoint a = MapPoint(rcl.Left, rcl.Top), b = MapPoint(rcl.Right, rcl.Bottom);
    const TkwPoint points[] = {a, b};
    if (a.X == b.X || a.Y == b.Y) {
      auto item = std::make_shared<TkwShapeItem>(true, TkwShapeType::stLine);
      CanvasPen pen = FCurrentPen;
      pen.Color = FCurrentBrush.Color;
      item->SetPen(pen);
      item->SetBrush(FCurrentBrush);
      item->SetPoints(points);
      AddDocumentItem(std::move(item));
    } else {
      auto item = std::make_shared<TkwShapeItem>(true, TkwShapeType::stRectangle);
      EngineBrush brush = FCurrentBrush;
      if (brush.Style != CanvasBrushStyle::Clear) brush.Color = FBKColor;
      CanvasPen pen = FCurrentPen;
      pen.Style = CanvasPenStyle::Clear;
      item->SetPen(pen);
      item->SetBrush(brush);
      item->SetPoints(points);
      AddDocumentItem(std::move(item));
    }
  }
  if (count == 0) return true;
  const std::size_t unit = wideRecord ? 2 : 1;
  if (!v.Bytes(offString, count, unit)) return true;
  const bool glyphs = (options & emr::ETO_GLYPH_INDEX) != 0;
  const bool pdy = (options & emr::ETO_PDY) != 0;

  // The spacing array: one advance per unit, or (dx, dy) pairs of which the dx counts.
  std::vector<double> dx;
  if (offDx != 0 && v.Bytes(offDx, std::size_t(count) * (pdy ? 2 : 1), 4)) {
    dx.resize(count);
    for (std::size_t i = 0; i < count; ++i) dx[i] = v.I32(offDx + 4 * i * (pdy ? 2 : 1));
  }
  // The glyphs' own widths go along with the advances they belong to.
  if (dx.empty() || glyphWidths.size() != count) glyphWidths.clear();
  // The font's logical height is read under the transform of the moment the text is drawn: a font made
  // once serves text of every size the transform gives it.
  Font font = FCurrentFont;
  if (FCurrentFont.FActualHieght != 0) font.SetHeight(ScaleFontHeight(FCurrentFont.FActualHieght));
  const TextGeometry geometry = MeasureTextGeometry();
  // Logical advances to page pixels along the baseline.
  const double advanceScale = geometry.AdvanceScale;

  UnicodeString text;
  std::vector<double> spacing;
  std::vector<double> widths;
  text.reserve(count);
  if (!dx.empty()) spacing.reserve(count);
  bool wide = false;
  const auto keep = [&](char16_t c, std::size_t from, std::size_t n) {
    text.push_back(c);
    if (dx.empty()) return;
    double sum = 0;
    for (std::size_t k = from; k < from + n && k < dx.size(); ++k) sum += dx[k];
    spacing.push_back(sum);
    if (glyphWidths.empty()) return;
    sum = 0;
    for (std::size_t k = from; k < from + n && k < glyphWidths.size(); ++k) sum += glyphWidths[k];
    widths.push_back(sum);
  };
  if (glyphs) {
    // Glyph indices name glyphs of the font: back to the characters that reach them.
    for (std::uint32_t i = 0; i < count; ++i) {
      const unsigned glyph = wideRecord ? v.U16(offString + 2 * i) : v.U8(offString + i);
      const char32_t ch = GlyphCharacter(font, glyph);
      if (ch == 0) continue;
      if (ch > 0xFFFF) {
        const char32_t c = ch - 0x10000;
        keep(char16_t(0xD800 + (c >> 10)), i, 1);
        text.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        if (!dx.empty()) spacing.push_back(0);
        if (!glyphWidths.empty()) widths.push_back(0);
      } else {
        keep(char16_t(ch), i, 1);
      }
      if (ch > 0xFF) wide = true;
    }
  } else if (wideRecord) {
    for (std::uint32_t i = 0; i < count; ++i) {
      std::uint16_t c = v.U16(offString + 2 * i);
      // A face of symbols alone takes its codes as bytes, also those given at U+F000..F0FF; other
      // characters are characters.
      if (FSymbolCharsetFontIdx != 1 && (c <= 0xFF || (c >= 0xF000 && c <= 0xF0FF))) c &= 0xFF;
      if (c == 0) continue;
      if (c > 0xFF) wide = true;
      keep(char16_t(c), i, 1);
    }
  } else {
    // Bytes in the code page of the font's character set.
    const int codePage = CharsetToCodePage(font.GetCharset());
    std::string bytes;
    std::vector<double> byteDx, byteWidths;
    for (std::uint32_t i = 0; i < count; ++i) {
      const std::uint8_t b = v.U8(offString + i);
      if (b == 0 || (codePage == 1252 && IsUndefinedAnsi(b))) continue;
      bytes.push_back(char(b));
      if (!dx.empty()) byteDx.push_back(dx[i]);
      if (!glyphWidths.empty()) byteWidths.push_back(glyphWidths[i]);
    }
    std::vector<std::uint8_t> unitBytes;
    const UnicodeString decoded = CodePageToUnicode(codePage, bytes, &unitBytes);
    dx = std::move(byteDx);
    glyphWidths = std::move(byteWidths);
    std::size_t at = 0;
    for (std::size_t u = 0; u < decoded.size(); ++u) {
      const std::size_t n = u < unitBytes.size() ? unitBytes[u] : 1;
      keep(decoded[u], at, n);
      at += n;
    }
  }
  if (!wide) RemoveUndefinedAnsiChars(text, spacing, widths);
  if (text.empty()) return true;

  auto item = std::make_shared<TkwTextItem>();
  item->SetIsFromMetafile(true);
  using A = TkwEMFAlignments;
  if (FTextAlignment.Contains(A::TA_LEFT)) item->SetAlignment(TkwHAlignment::haLeft);
  if (FTextAlignment.Contains(A::TA_RIGHT)) item->SetAlignment(TkwHAlignment::haRight);
  if (FTextAlignment.Contains(A::TA_CENTER)) item->SetAlignment(TkwHAlignment::haCenter);
  item->SetIsWideString(wide);

  double width = 0;
  for (double& s : spacing) {
    s *= advanceScale;
    width += s;
  }
  item->GetCharSpaceArray() = spacing;
  if (widths.size() == spacing.size()) {
    for (double& w : widths) w *= advanceScale;
    item->GetCharWidthArray() = std::move(widths);
  }

  const bool updateCP = FTextAlignment.Contains(A::TA_UPDATECP) && CombineCharsToSentence;
  TkwPoint at = updateCP ? LogicalToPage(FCurrentPathPoint.X, FCurrentPathPoint.Y)
                         : LogicalToPage(reference.X, reference.Y);
  if (updateCP) at.X += FUpdatePathX;
  at.X += FStartX;
  at.Y += FStartY;

  if (options & emr::ETO_CLIPPED) {
    const TkwRect clip = RectToPage(rcl);
    item->SetIsClipRect(true);
    item->SetClipRect({clip.Left + FStartX, clip.Top + FStartY, clip.Right + FStartX, clip.Bottom + FStartY});
  }

  if (wide && std::find(std::begin(kWesternCharsets), std::end(kWesternCharsets), font.GetCharset()) !=
                  std::end(kWesternCharsets)) {
    font.SetCharset(161);
    item->SetSourceFontName(font.GetName());
    font.SetName(u"Arial Unicode MS");
  }
  item->SetRotationAngle(RoundInt(geometry.Angle));
  if (geometry.EmHeight > 0) {
    item->SetEmHeight(geometry.EmHeight);
    item->SetHorizontalScale(geometry.HorizontalScale);
    item->SetExactAngle(geometry.Angle);
  }

  if (updateCP) {
    const double w = FEngine.GetWideTextExtent(text, font).cx;
    FUpdatePathX += FTextAlignment.Contains(A::TA_RIGHT) ? -w : w;
  }
  // Complex-script text is drawn shaped as one run in the direction of its script: text shaped right to left
  // reads so, its blanks and digits where the drawing puts them.
  if (FTextAlignment.Contains(A::TA_RTLREADING) ||
      (!glyphs && FontFace::IsShapedText(text) && FontFace::IsRightToLeftShapedText(text)))
    item->SetBiDiMode(TBiDiMode::bdRightToLeft);
  AlignTextOrigin(text, font, at.X, at.Y, geometry.EmHeight > 0 ? geometry.Angle : item->GetRotationAngle(), width);
  if (!std::isfinite(at.X) || !std::isfinite(at.Y)) return true;
  item->SetX(at.X);
  item->SetY(at.Y);

  font.SetColor(FTextColor);
  item->SetFont(font);
  if (opacity < 100) {
    TkwTextEffects effects;
    effects.Assign(item->GetTextEffects());
    effects.SetOpacity(opacity);
    item->SetTextEffects(effects);
  }
  EngineBrush brush = item->GetBrush();
  brush.Color = FBKColor;
  if (FBKMode == 1) brush.Style = CanvasBrushStyle::Clear;
  item->SetBrush(brush);
  item->GetLines().Add(text);

  if (auto* list = TextList()) list->push_back(std::move(item));
  FIsClipRect = false;
  FJustProcessedTextItem = 3;
  return true;
}

}  // namespace kw::writer
