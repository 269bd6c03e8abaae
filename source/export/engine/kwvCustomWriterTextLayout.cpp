// Text the engine lays out before recording it: text wrapped at the band's edge, tag-styled runs, text boxes
// and paragraphs that continue on following pages.

#include <cmath>
#include <cstdlib>

#include "kwvCustomWriterHelper.h"

namespace kw::writer {

namespace {

// A wrapped line carries the CR LF of a line break at its end; the item shows the line without it.
UnicodeString WithoutLineBreak(UnicodeString line) {
  if (line.size() >= 2 && line[line.size() - 2] == u'\r' && line.back() == u'\n') line.resize(line.size() - 2);
  return line;
}

bool IsEmptyBand(const TkwRect& band) noexcept { return !(band.Right > band.Left) || !(band.Bottom > band.Top); }

}  // namespace

std::shared_ptr<TkwTextItem> TkwCustomDocumentEngine::NewNativeTextItem(double x, double y, const WideString& text) {
  auto item = std::make_shared<TkwTextItem>();
  item->SetX(x);
  item->SetY(y);
  item->GetLines().Add(text);
  item->SetFont(FFont);
  item->SetBrush(TextBrush());
  item->SetRotationAngle(FTextRotationAngle);
  item->SetAlignment(FTextAlignment);
  item->SetTextEffects(FTextEffects);
  return item;
}

// --- Wrapped text ---------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::TextOut(double x, double y, const WideString& text, bool wrapAtMargin) {
  if (!wrapAtMargin) {
    TextOut(x, y, text);
    return;
  }
  FNoSorting = false;
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckText) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irText)) {
    return;
  }
  x = XToNative(x) + FBandRect.Left;
  y = YToNative(y) + FBandRect.Top;
  if (!IsPointInBand(x, y)) return;
  // Both widths end at the band's right edge: the first line starts at x, the others at the band's left.
  std::vector<UnicodeString> lines;
  WrapText(text, lines, FFont, false, FBandRect.Right - x, FBandRect.Right - FBandRect.Left);
  for (const UnicodeString& line : lines) {
    // Lines below the band are recorded as well: only the first point decides.
    auto item = NewNativeTextItem(x, y, WithoutLineBreak(line));
    item->SetBiDiMode(FBiDiMode);
    AddItem(item);
    y += GetTextExtent(line, FFont).cy;
    x = FBandRect.Left;
  }
}

// --- Tag-styled text ------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::HTMLTextOut(double x, double y, const WideString& htmlText) {
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckText) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irText)) {
    return;
  }
  FNoSorting = false;
  // To pixels by the measurement unit, then as pixels of the input resolution.
  const double factor = EngineUnitToPixelFactor(FMeasurementUnit);
  const int ppi = EngineScreenPPI();
  x *= factor;
  y *= factor;
  if (FInputXRes > 0) x = x * ppi / FInputXRes;
  if (FInputYRes > 0) y = y * ppi / FInputYRes;
  x += FBandRect.Left;
  y += FBandRect.Top;

  FontStyles switchedOn;
  UnicodeString run;
  const auto emit = [&] {
    if (IsPointInBand(x, y)) {
      AddItem(NewNativeTextItem(x, y, run));
      x += GetTextExtent(run, FFont).cx;
    }
    run.clear();
  };
  const auto applyTag = [&](std::u16string_view tag) {
    static constexpr std::pair<char16_t, FontStyle> kStyles[] = {
        {u'b', FontStyle::Bold}, {u'u', FontStyle::Underline}, {u'i', FontStyle::Italic}, {u's', FontStyle::StrikeOut}};
    const bool closing = tag.size() == 4 && tag[1] == u'/';
    if (tag.size() != (closing ? 4u : 3u)) return;
    const char16_t letter = tag[closing ? 2 : 1];
    const char16_t lower = letter >= u'A' && letter <= u'Z' ? char16_t(letter + (u'a' - u'A')) : letter;
    for (const auto& [name, style] : kStyles) {
      if (name != lower) continue;
      FontStyles styles = FFont.GetStyle();
      if (closing) {
        styles.Exclude(style);
      } else {
        styles.Include(style);
        switchedOn.Include(style);
      }
      FFont.SetStyle(styles);
    }
  };

  const std::size_t n = htmlText.size();
  bool escape = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = htmlText[i];
    const bool afterSlash = i > 0 && htmlText[i - 1] == u'/';
    if (c == u'/') {
      if (i + 1 < n && htmlText[i + 1] == u'/') {
        run += u'/';
        ++i;
        escape = true;
      } else {
        escape = false;
      }
    } else if (c == u'<') {
      if (afterSlash && !escape) {
        run += c;
        continue;
      }
      emit();
      std::size_t end = i + 1;
      while (end < n && htmlText[end] != u'>' && htmlText[end] != u' ') ++end;
      if (end < n && htmlText[end] == u'>') {
        applyTag(std::u16string_view(htmlText).substr(i, end - i + 1));
        i = end;
      }
    } else if (c == u'>') {
      if (afterSlash && !escape) run += c;
    } else {
      run += c;
    }
  }
  emit();
  FontStyles styles = FFont.GetStyle();
  for (FontStyle style : {FontStyle::Bold, FontStyle::Italic, FontStyle::Underline, FontStyle::StrikeOut}) {
    if (switchedOn.Contains(style)) styles.Exclude(style);
  }
  FFont.SetStyle(styles);
}

// --- Text boxes -----------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::TextBox(const TkwRect& textRect, const WideString& text, TkwHAlignment hAlignment,
                                      TkwVAlignment vAlignment) {
  FNoSorting = false;
  if (!FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckText) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irText)) {
    return;
  }
  TkwRect rect = RectToNative(textRect);
  rect.Left += FBandRect.Left;
  rect.Top += FBandRect.Top;
  if (!IsPointInBand(rect.Left, rect.Top)) return;
  rect.Right = std::min(rect.Right + FBandRect.Left, FBandRect.Right);
  rect.Bottom = std::min(rect.Bottom + FBandRect.Top, FBandRect.Bottom);
  auto item = std::make_shared<TkwTextBoxItem>();
  item->SetX(rect.Left);
  item->SetY(rect.Top);
  item->SetFont(FFont);
  item->SetBrush(FBrush);
  item->SetPen(FPen);
  item->SetFrame(FFrame);
  item->SetBoxWidth(rect.Right - rect.Left);
  item->SetBoxheight(rect.Bottom - rect.Top);
  item->SetHAlign(hAlignment);
  item->SetVAlign(vAlignment);
  const TkwRect& margin = FFrame.GetStoredInternalMargin();
  const double width = item->GetBoxWidth() - margin.Left - margin.Right;
  WrapWideText(CalculateVariables(text, false), item->GetLines(), FFont, false, width, width);
  AddItem(item);
}

// --- Paragraphs -----------------------------------------------------------------------------------------

std::shared_ptr<TkwParagraphItem> TkwCustomDocumentEngine::NewParagraphItem(double x, double y, double height) {
  auto item = std::make_shared<TkwParagraphItem>();
  item->SetX(x);
  item->SetY(y);
  item->SetSettings(FTextFormatting);
  item->SetFont(FFont);
  item->SetBrush(TextBrush());
  item->SetTextEffects(FTextEffects);
  item->SetWidth(FBandRect.Right - x - FTextFormatting.GetStoredRightIndent() -
                 FTextFormatting.GetStoredLeftIndent());
  item->SetHeight(height);
  return item;
}

double TkwCustomDocumentEngine::ParagraphHeight(const TkwParagraphItem& item) const {
  return double(GetLineHeight(item.GetFont())) * item.GetLines().Count() * item.GetSettings().GetLineSpacing();
}

void TkwCustomDocumentEngine::BeginPara() {
  if (!FIsDocumentStarted) return;
  if (FIsParagraphStarted) EndPara();
  FParaItem.clear();
  FCurrentOffsetY += FTextFormatting.GetStoredBeforeSpace();
  double y = FBandRect.Top + FCurrentOffsetY;
  // A band without room never holds the point: such a paragraph opens at the band's top.
  while (!IsEmptyBand(FBandRect) && !IsPointInBand(FBandRect.Left, y)) {
    const double oldBottom = FBandRect.Bottom;
    NewPage();
    if (!FIsDocumentStarted) return;
    y = std::abs(y - oldBottom) + FBandRect.Top;
  }
  if (IsEmptyBand(FBandRect)) y = FBandRect.Top;
  FParagraphItem = NewParagraphItem(FBandRect.Left, y, FBandRect.Bottom - y);
  FIsParagraphStarted = true;
}

double TkwCustomDocumentEngine::TextOut(const WideString& text) {
  if (!FIsParagraphStarted || !FIsDocumentStarted || !FCapabilities.Contains(TkwCapabilityKind::ckText) ||
      !FItemsToRender.Contains(TkwItemsToRenderKind::irText)) {
    return 0;
  }
  FNoSorting = false;
  const auto wrapInto = [this](TkwParagraphItem& paragraph, std::u16string_view piece) {
    const double width = paragraph.GetWidth();
    WrapWideText(CalculateVariables(piece, false), paragraph.GetLines(), paragraph.GetFont(), false,
                 width - paragraph.GetSettings().GetStoredFirstLineIndent(), width);
    return paragraph.GetHeight() - ParagraphHeight(paragraph);
  };
  TkwParagraphItem* last = FParaItem.empty() ? FParagraphItem.get() : FParaItem.back().get();
  double remaining = wrapInto(*last, text);
  while (!(remaining > 0)) {
    // Lines that cannot move stay where they are: nothing is made in the footer band, for a line pitch of
    // zero, or when the paragraph would keep nothing.
    if (FBandType == TkwBandType::btFooter) return -1 / FNativeConversionFactor;
    const double pitch = double(GetLineHeight(last->GetFont())) * last->GetSettings().GetLineSpacing();
    if (!(pitch > 0)) break;
    TWideStrings& lines = last->GetLines();
    const bool continuation = last != FParagraphItem.get();
    const double overflow = std::ceil(std::fabs(remaining) / pitch) + (continuation ? 1 : 0);
    const int keep = continuation ? 1 : 0;
    const int moved = int(std::min(overflow, double(lines.Count() - keep)));
    if (moved <= 0) break;
    UnicodeString piece;
    std::size_t kept = 0;
    for (int i = 0; i < lines.Count() - moved; ++i) kept += lines.Get(i).size();
    for (int i = lines.Count() - moved; i < lines.Count(); ++i) piece += lines.Get(i);
    // The moved text must be shorter than what the paragraph held, so that the overflow ends.
    if (continuation && kept == 0) break;
    for (int i = 0; i < moved; ++i) lines.Delete(lines.Count() - 1);
    auto next = NewParagraphItem(FBandRect.Left, FBandRect.Top, FBandRect.Bottom - FBandRect.Top);
    FParaItem.push_back(next);
    last = next.get();
    remaining = wrapInto(*last, piece);
  }
  return remaining / FNativeConversionFactor;
}

void TkwCustomDocumentEngine::EndPara() {
  if (!FIsParagraphStarted) return;
  FIsParagraphStarted = false;
  auto paragraph = std::move(FParagraphItem);
  auto continuations = std::move(FParaItem);
  FParaItem.clear();
  if (!FIsDocumentStarted) return;
  paragraph->SetHeight(ParagraphHeight(*paragraph));
  FCurrentOffsetY += paragraph->GetHeight();
  AddItem(paragraph);
  if (!FIsAutoPaginate) return;
  for (std::size_t i = 0; i < continuations.size(); ++i) {
    NewPage();
    if (!FIsDocumentStarted) return;
    if (i + 1 == continuations.size()) {
      continuations[i]->SetHeight(ParagraphHeight(*continuations[i]));
      FCurrentOffsetY += continuations[i]->GetHeight();
    }
    AddItem(continuations[i]);
  }
}

}  // namespace kw::writer
