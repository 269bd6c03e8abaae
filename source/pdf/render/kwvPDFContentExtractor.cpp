#include "kwvPDFContentExtractor.h"

#include <algorithm>
#include <cmath>

#include "Path.h"
#include "kwvPDAdobeGlyphList.h"
#include "kwvPDCIDFont.h"
#include "kwvPDCMap.h"
#include "kwvPDCMapParser.h"
#include "kwvPDContentStream.h"
#include "kwvPDFRenderingDevice.h"
#include "kwvPDFont.h"
#include "kwvPDForm.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"

namespace kw {

namespace {

constexpr double kPlaceholderWidth = 3.6;
constexpr double kPlaceholderHeight = 7;

void EraseFirst(UnicodeString& text, std::u16string_view part) {
  if (const std::size_t at = text.find(part); at != UnicodeString::npos) text.erase(at, part.size());
}

bool Usable(const TRectF& box) noexcept {
  return box.Width() != 0 && box.Height() != 0 && std::isfinite(box.Left) && std::isfinite(box.Top) &&
         std::isfinite(box.Right) && std::isfinite(box.Bottom);
}

}  // namespace

TkwPDFContentExtractor::TkwPDFContentExtractor()
    : FGlyphs(std::make_unique<TkwPDImageDevice>(nullptr, false, false, false)),
      FText(std::make_unique<TkwPDFPageText>()) {
  FUseDrawChar = true;
  // Composite fonts then reach DrawChar one code at a time with their advances.
  FCIDToGIDNeeded = true;
}

TkwPDFContentExtractor::~TkwPDFContentExtractor() = default;

void TkwPDFContentExtractor::SetFontList(const TkwFontMap* value) { FGlyphs->SetFontList(value); }

bool TkwPDFContentExtractor::CheckPageSlice(TkwObject*, double, double, int, bool, bool, double, double, double,
                                            double) {
  return true;
}

void TkwPDFContentExtractor::StartPage(int, TkwPDState& state) {
  FPageHeight = std::abs(state.GetPageHeight());
}

void TkwPDFContentExtractor::UpdateFont(TkwPDState& state) {
  // A program that cannot be read leaves its glyphs without outlines: they get placeholders.
  try {
    FGlyphs->UpdateFont(state);
  } catch (const std::exception&) {
  }
}

void TkwPDFContentExtractor::BeginStringOp(TkwPDState&) { FNewElement = true; }

bool TkwPDFContentExtractor::BeginType3Char(TkwPDState&, double, double, double, double, std::uint16_t,
                                            const TkwUnicodes&, int) {
  return false;
}

void TkwPDFContentExtractor::DrawFormXObject(TkwPDState& state, TkwPDForm& form) {
  std::shared_ptr<TkwPDState> inner = state.CopyWithoutSaves();
  if (const TkwPDMatrix* matrix = form.GetMatrix()) inner->ConcatCTM(*matrix);
  // A form without resources of its own uses those it was found in.
  TkwPDResource* resources = form.GetResources();
  if (resources == nullptr) resources = dynamic_cast<TkwPDResource*>(form.GetParentElement());
  TkwPDContentStream content(form.GetParentDoc(), &form, form.GetBaseObject());
  content.SetIsNestedCall(true);
  content.DispalyObject(*this, std::move(inner), resources);
}

char16_t TkwPDFContentExtractor::UnicodeOf(TkwPDFont& font, std::uint16_t code, const AnsiString& charName) {
  // A composite font without a program already hands the ToUnicode value.
  const bool mapped = font.IsCIDFont() && font.GetEmbeddedFontStream() == nullptr;
  if (!mapped && code != 32) {
    if (const TkwPDCMapParser* toUnicode = font.GetToUnicode()) {
      const int unicode = toUnicode->MapCode(code);
      if (unicode >= 0 && unicode != 0xFFFF) return static_cast<char16_t>(unicode);
    }
  }
  // A CID of a registered collection: the Unicode companion of its CMap. Glyph indices of a CIDToGIDMap
  // have none.
  if (const auto* composite = dynamic_cast<const TkwPDCIDFont*>(&font); composite != nullptr && !mapped) {
    const TkwPDCMap* cMap = composite->GetCMap();
    const bool glyphIndex = font.GetFontType() == TkwPDFontType::CIDType2 && composite->GetCIDToGID() != nullptr;
    if (cMap != nullptr && cMap->GetUCSParser() != nullptr && !glyphIndex) {
      const int unicode = cMap->GetUCSParser()->MapCode(code);
      if (unicode >= 0 && unicode != 0xFFFF) return static_cast<char16_t>(unicode);
    }
  }
  if (!font.IsCIDFont() && !charName.empty()) {
    if (const std::uint16_t unicode = GlyphNameToUnicode(charName, false); unicode != 0 && unicode != 0xFFFF)
      return static_cast<char16_t>(unicode);
  }
  return static_cast<char16_t>(code);
}

void TkwPDFContentExtractor::ElementFont(const TkwPDFont& font, TkwFont& result) {
  const AnsiString& name = font.GetName();
  UnicodeString text(name.size(), u'\0');
  std::transform(name.begin(), name.end(), text.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
  result.Style = {};
  if (font.IsItalic() || text.find(u"Italic") != UnicodeString::npos) result.Style.Include(TkwFontStyle::fsItalic);
  if (font.IsBold() || text.find(u"Bold") != UnicodeString::npos) result.Style.Include(TkwFontStyle::fsBold);
  if (const std::size_t plus = text.find(u'+'); plus != UnicodeString::npos) text.erase(0, plus + 1);
  std::erase_if(text, [](char16_t c) { return c == u',' || c == u'-'; });
  for (const std::u16string_view part : {u"PS", u"MT", u"Bold", u"Italic"}) EraseFirst(text, part);
  result.Name = std::move(text);
}

TkWRectF* TkwPDFContentExtractor::AddBox(double x, double y, double width, double height) {
  return FText->Boxes.emplace_back(std::make_unique<TkWRectF>(x, y, width, height)).get();
}

void TkwPDFContentExtractor::CloseElement() noexcept {
  if (FElement == nullptr) return;
  const TkWRectFList& boxes = FElement->GetCharBoundingRect();
  TkWRectF& bounds = *FElement->GetBoundingRect();
  if (boxes.GetCount() > 0) {
    bounds.SetWidth(boxes.GetItem(boxes.GetCount() - 1)->GetRight() - bounds.GetX());
    double height = 0;
    for (int i = 0; i < boxes.GetCount(); ++i) height = std::max(height, boxes.GetItem(i)->GetHeight());
    bounds.SetHeight(height);
  }
  FElement = nullptr;
}

void TkwPDFContentExtractor::DrawChar(TkwPDState& state, double x, double y, double, double, std::uint16_t code,
                                      const AnsiString& charName) {
  TkwPDFont* font = state.GetFont();
  if (font == nullptr) return;
  // Page space: the CTM, then y measured down from the top.
  const TkwPDMatrix& ctm = state.GetCTM();
  const Matrix toPage(ctm.GetM11(), -ctm.GetM12(), -ctm.GetM21(), ctm.GetM22(), ctm.GetDx(),
                      FPageHeight - ctm.GetDy());
  TRectF box;
  const int mode = static_cast<int>(state.GetRender());
  if (mode != 3 && mode != 7) {
    // A glyph whose outline fails keeps its character with a placeholder.
    try {
      Path path;
      if (FGlyphs->GlyphPath(state, x, y, code, charName, path)) box = path.GetBounds(&toPage);
    } catch (const std::exception&) {
      box = {};
    }
  }
  // The glyph's origin on the baseline.
  double ux = 0;
  double uy = 0;
  state.GetTextMatrix().Transform(x, y, ux, uy);
  double px = 0;
  double py = 0;
  ctm.Transform(ux, uy, px, py);
  py = FPageHeight - py;
  if (!std::isfinite(px) || !std::isfinite(py)) px = py = 0;

  if (FNewElement || FElement == nullptr) {
    FNewElement = false;
    CloseElement();
    auto& element = FText->Elements.emplace_back(std::make_unique<TkwTextElement>());
    FElement = element.get();
    FElement->SetBoundingRect(std::make_unique<TkWRectF>(px, py, 0, 0));
    FText->Items.Add(FElement);
  }
  TkWRectFList& boxes = FElement->GetCharBoundingRect();
  if (Usable(box)) {
    boxes.Add(AddBox(box.Left, box.Top, box.Width(), box.Height()));
  } else {
    const double height = boxes.GetCount() > 0 ? boxes.GetItem(boxes.GetCount() - 1)->GetHeight() : kPlaceholderHeight;
    boxes.Add(AddBox(px, py - height, kPlaceholderWidth, height));
  }
  UnicodeString text = FElement->GetText();
  text += UnicodeOf(*font, code, charName);
  FElement->SetText(std::move(text));
  auto elementFont = std::make_unique<TkwFont>();
  ElementFont(*font, *elementFont);
  const double size = state.GetTransformedFontSize();
  elementFont->Size = std::isfinite(size) && std::abs(size) < 1e9 ? static_cast<int>(std::nearbyint(size)) : 0;
  FElement->SetFont(std::move(elementFont));
}

std::unique_ptr<TkwPDFPageText> TkwPDFContentExtractor::TakePageText() {
  CloseElement();
  FNewElement = true;
  return std::exchange(FText, std::make_unique<TkwPDFPageText>());
}

}  // namespace kw
