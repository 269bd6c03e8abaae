// The text-showing operators of the content interpreter: strings decoded through the state's font into
// device calls, and Type 3 glyph procedures run for devices that ask for it.
#include "kwvPDContentStream.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <exception>
#include <vector>

#include "kwvPD8bitFont.h"
#include "kwvPDArray.h"
#include "kwvPDCIDFont.h"
#include "kwvPDCMap.h"
#include "kwvPDDictionary.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFont.h"
#include "kwvPDFunction.h"
#include "kwvPDMatrix.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDUtils.h"

namespace kw {

namespace {

// Type 3 fonts whose glyph procedures run on this thread, by their font dictionary: a glyph's resources
// load the font again as an object of their own. A glyph that shows its own font, directly or through
// other Type 3 fonts or forms, is not run again: within the nesting bound alone a procedure showing two
// such glyphs would branch into billions of runs.
thread_local std::vector<const void*> tType3Fonts;

const void* Type3Key(const TkwPDFont& font) noexcept {
  return font.GetBaseObject() != nullptr ? static_cast<const void*>(font.GetBaseObject()) : &font;
}

class TType3Guard {
 public:
  explicit TType3Guard(const TkwPDFont& font) { tType3Fonts.push_back(Type3Key(font)); }
  ~TType3Guard() { tType3Fonts.pop_back(); }
  TType3Guard(const TType3Guard&) = delete;
  TType3Guard& operator=(const TType3Guard&) = delete;
};

bool IsType3(const TkwPDFont& font) noexcept { return font.GetFontType() == TkwPDFontType::Type3; }

// Glyph space to text space of a Type 3 font; without a font matrix the usual thousandths.
TkwPDMatrix GlyphMatrix(const TkwPDFont& font) noexcept {
  const TkwPDMatrix* matrix = font.GetFontMatrix();
  return matrix != nullptr ? *matrix : TkwPDMatrix(0.001, 0, 0, 0.001, 0, 0);
}

// The bytes of hexadecimal digits; characters that are no digits are passed over and a missing final
// digit is 0.
AnsiString HexBytes(std::string_view digits) {
  TBytes bytes;
  HexTextToBytes(digits, bytes);
  const auto isDigit = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) != 0; };
  if (std::count_if(digits.begin(), digits.end(), isDigit) % 2 != 0) {
    std::uint8_t last = 0;
    HexPairToByte(std::string_view(&*std::find_if(digits.rbegin(), digits.rend(), isDigit), 1), last);
    bytes.push_back(static_cast<std::uint8_t>(last << 4));
  }
  return AnsiString(bytes.begin(), bytes.end());
}

// The glyph procedure of a Type 3 code: the code's name in the font's encoding looked up in the font's own
// /CharProcs; nullptr when there is none.
TkwPDBaseObject* GlyphProcedure(TkwPDFont& font, std::uint8_t code) {
  const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
  auto* fontDict = dynamic_cast<TkwPDDictionary*>(font.GetBaseObject());
  if (simple == nullptr || fontDict == nullptr) return nullptr;
  const AnsiString& name = simple->GetEncoding()[code];
  if (name.empty()) return nullptr;
  auto* procedures = dynamic_cast<TkwPDDictionary*>(fontDict->LookUp("CharProcs"));
  if (procedures == nullptr) return nullptr;
  TkwPDBaseObject* procedure = procedures->LookUp(name);
  return dynamic_cast<TkwPDStream*>(procedure) != nullptr ? procedure : nullptr;
}

// One unit per byte, with the byte's value.
void SetUnits(std::u16string& units, std::string_view bytes) {
  units.resize(bytes.size());
  std::transform(bytes.begin(), bytes.end(), units.begin(), [](char c) { return static_cast<std::uint8_t>(c); });
}

}  // namespace

// The device hears of a font change once, before the next text; false without a font.
bool TkwPDContentStream::StartShowing() {
  if (FState->GetFont() == nullptr) return false;
  if (FFontChanged) {
    FFontChanged = false;
    FExportDev->UpdateFont(*FState);
  }
  return true;
}

void TkwPDContentStream::OpShowText(TArgs& args, int) {
  if (!StartShowing()) return;
  FExportDev->BeginStringOp(*FState);
  FExportDev->SetNewTJ(true);
  ShowText(static_cast<const TkwPDString&>(*args[0]));
  FExportDev->EndStringOp(*FState);
}

// Without a font nothing reaches the device, but the line still moves, so that text shown after a later
// "Tf" stands on its line.
void TkwPDContentStream::OpMoveShowText(TArgs& args, int) {
  const bool showing = StartShowing();
  FState->TextMoveTo(FState->GetLineX(), FState->GetLineY() - FState->GetLeading());
  if (!showing) return;
  FExportDev->UpdateTextPos(*FState);
  FExportDev->BeginStringOp(*FState);
  ShowText(static_cast<const TkwPDString&>(*args[0]));
  FExportDev->EndStringOp(*FState);
}

void TkwPDContentStream::OpMoveSetShowText(TArgs& args, int) {
  const bool showing = StartShowing();
  FState->SetWordSpace(PDNumberValue(args[0].get()));
  FState->SetCharSpace(PDNumberValue(args[1].get()));
  FState->TextMoveTo(FState->GetLineX(), FState->GetLineY() - FState->GetLeading());
  if (!showing) return;
  FExportDev->UpdateWordSpace(*FState);
  FExportDev->UpdateCharSpace(*FState);
  FExportDev->UpdateTextPos(*FState);
  FExportDev->BeginStringOp(*FState);
  ShowText(static_cast<const TkwPDString&>(*args[2]));
  FExportDev->EndStringOp(*FState);
}

// The elements run inside one save and restore: devices see one pair per "TJ", and the restored state
// keeps the text position.
void TkwPDContentStream::OpShowSpaceText(TArgs& args, int) {
  if (!StartShowing()) return;
  FExportDev->BeginStringOp(*FState);
  SaveState();
  try {
    const auto& array = static_cast<const TkwPDArray&>(*args[0]);
    for (int i = 0; i < array.GetLength(); ++i) {
      const TkwPDBaseObject* item = array.Get(i);
      if (item == nullptr) continue;
      if (item->IsNumber()) {
        ShiftText(PDNumberValue(item));
      } else if (item->IsString()) {
        FIsCapitalTJ = true;
        ShowText(static_cast<const TkwPDString&>(*item));
      }
    }
  } catch (const std::exception&) {
    // A failing glyph procedure ends the run; the state goes back to its level first.
    FIsCapitalTJ = false;
    RestoreState();
    throw;
  }
  RestoreState();
  FExportDev->EndStringOp(*FState);
}

// A "TJ" number in thousandths of text space units, against the writing direction horizontally; scaled by
// the font size with its sign, and horizontally by the horizontal scaling, as glyph advances are.
void TkwPDContentStream::ShiftText(double shift) {
  const double distance = -shift / 1000.0 * FState->GetFontSize();
  if (FState->GetFont()->WritingMode() == TkwWritingMode::wmVertical)
    FState->Shift(0.0, distance);
  else
    FState->Shift(distance * FState->GetHorizScaling(), 0.0);
  FExportDev->UpdateTextShift(*FState, shift);
}

void TkwPDContentStream::ShowText(const TkwPDString& text) {
  if (text.IsHexString())
    ShowHexString(text.GetValue());
  else
    ShowString(text.GetValue());
}

void TkwPDContentStream::ShowString(std::string_view s) {
  ShowCodes(s, false);
  FIsCapitalTJ = false;
}

// One code at a time: a simple font's codes are bytes, a composite font's codes are as long as its CMap's
// code space says.
void TkwPDContentStream::ShowHexString(std::string_view h) {
  const AnsiString bytes = HexBytes(h);
  TkwPDFont& font = *FState->GetFont();
  const auto* composite = dynamic_cast<const TkwPDCIDFont*>(&font);
  const TkwPDCMap* cMap = composite != nullptr ? composite->GetCMap() : nullptr;
  std::u16string units;
  if (cMap != nullptr) SetUnits(units, bytes);
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t length = 1;
    if (font.IsCIDFont()) {
      const int codeLength = cMap != nullptr ? cMap->GetCodeLength(units, static_cast<int>(at) + 1) : 2;
      length = std::clamp<std::size_t>(static_cast<std::size_t>(codeLength), 1, bytes.size() - at);
    }
    ShowCodes(std::string_view(bytes).substr(at, length), true);
    at += length;
  }
  FIsCapitalTJ = false;
}

// One string, or one code of a hexadecimal string (oneCode), to the device.
void TkwPDContentStream::ShowCodes(std::string_view bytes, bool oneCode) {
  TkwPDFont& font = *FState->GetFont();
  const bool useDrawChar = FExportDev->GetUseDrawChar();
  if (useDrawChar) FExportDev->BeginString(*FState, AnsiString(bytes));
  if (IsType3(font) && FExportDev->GetInterpretType3Chars())
    ShowType3(bytes);
  else if (useDrawChar)
    ShowGlyphs(bytes, oneCode);
  else
    FExportDev->RawTextOut(*FState, FState->GetCurX(), FState->GetCurY(), AnsiString(bytes));
  if (useDrawChar) FExportDev->EndString(*FState);
}

// One DrawChar per code with its displacement in text space; the text position moves by each one. Word
// spacing applies to the single-byte code 32 only.
void TkwPDContentStream::ShowGlyphs(std::string_view bytes, bool oneCode) {
  TkwPDFont& font = *FState->GetFont();
  const bool vertical = font.WritingMode() == TkwWritingMode::wmVertical;
  // Without decoding, a composite font's text reaches the device as raw codes without advance.
  const bool raw = font.IsCIDFont() && !FExportDev->GetCIDToGIDNeeded();
  // A Type 3 width is in glyph space.
  const double widthScale = IsType3(font) ? GlyphMatrix(font).GetM11() : 1.0;
  SetUnits(FUnits, bytes);
  AnsiString charName;
  const int length = static_cast<int>(FUnits.size());
  int i = 1;
  while (i <= length) {
    int processed = 1;
    std::uint16_t code = 0;
    double dx = 0.0;
    double dy = 0.0;
    double ox = 0.0;
    double oy = 0.0;
    charName.clear();
    if (raw) {
      if (oneCode) {
        for (const char16_t unit : FUnits) code = static_cast<std::uint16_t>(code << 8 | unit);
        processed = length;
      } else {
        code = FUnits[static_cast<std::size_t>(i) - 1];
      }
    } else {
      font.GetNextChar(FUnits, i, processed, code, charName, dx, dy, ox, oy);
      processed = std::clamp(processed, 1, length - i + 1);
      if (code == 0 && charName.empty()) code = FUnits[static_cast<std::size_t>(i) - 1];
    }
    const bool space = processed == 1 && FUnits[static_cast<std::size_t>(i) - 1] == 32;
    std::uint32_t shown = 0;
    for (int k = 0; k < processed && k < 4; ++k) shown = shown << 8 | (FUnits[static_cast<std::size_t>(i + k) - 1] & 0xFFu);
    FExportDev->SetCharCode(shown, std::min(processed, 4));
    i += processed;
    const double size = FState->GetFontSize();
    const double spacing = FState->GetCharSpace() + (space ? FState->GetWordSpace() : 0.0);
    double tx = 0.0;
    double ty = 0.0;
    if (vertical) {
      // Dy steps down; the spacing is added to the displacement as written, so positive spacing shortens
      // the step.
      FState->SetCurCharW(dy * size);
      ty = -dy * size + spacing;
    } else {
      FState->SetCurCharW(dx * widthScale * size);
      tx = (dx * widthScale * size + spacing) * FState->GetHorizScaling();
    }
    FExportDev->DrawChar(*FState, FState->GetCurX(), FState->GetCurY(), tx, ty, code, charName);
    FState->Shift(tx, ty);
  }
}

// Each glyph procedure runs in its own saved state (RunGlyphProcedure). The text position then moves by the
// glyph's advance in text space, as for other fonts; nothing stays on the CTM.
void TkwPDContentStream::ShowType3(std::string_view bytes) {
  TkwPDFont& font = *FState->GetFont();
  const auto* simple = dynamic_cast<const TkwPD8bitFont*>(&font);
  const double widthScale = GlyphMatrix(font).GetM11();
  const bool running = std::find(tType3Fonts.begin(), tType3Fonts.end(), Type3Key(font)) != tType3Fonts.end();
  for (const char c : bytes) {
    const auto code = static_cast<std::uint8_t>(c);
    if (TkwPDBaseObject* procedure = running ? nullptr : GlyphProcedure(font, code))
      RunGlyphProcedure(font, *procedure);
    const double width = (simple != nullptr ? simple->GetWidth(code) : 0.0) * widthScale * FState->GetFontSize();
    FState->SetCurCharW(width);
    const double spacing = FState->GetCharSpace() + (code == 32 ? FState->GetWordSpace() : 0.0);
    FState->Shift((width + spacing) * FState->GetHorizScaling(), 0.0);
  }
}

// The procedure runs over a copy of the glyph's state, whose CTM maps glyph space onto the glyph's place:
// font matrix, font size, horizontal scaling and rise, the text position, the text matrix. The copy has
// nothing saved, so unbalanced "Q"s in the procedure cannot reach the page's states, and the procedure's
// own text operators do not move the string's position. It draws with the font's resources, or without its own with those of the stream showing the
// text.
void TkwPDContentStream::RunGlyphProcedure(TkwPDFont& font, TkwPDBaseObject& procedure) {
  const double size = FState->GetFontSize();
  const double curX = FState->GetCurX();
  const double curY = FState->GetCurY();
  const double lineX = FState->GetLineX();
  const double lineY = FState->GetLineY();
  const TkwPDMatrix place = FState->GetTextMatrix()
                                .PreMultiply(TkwPDMatrix(1, 0, 0, 1, curX, curY))
                                .PreMultiply(TkwPDMatrix(size * FState->GetHorizScaling(), 0, 0, size, 0,
                                                         FState->GetRise()))
                                .PreMultiply(GlyphMatrix(font));
  SaveState();
  try {
    FState->ConcatCTM(place);
    FExportDev->UpdateCTM(*FState, place);
    const TType3Guard guard(font);
    TkwPDResource* resources = font.GetResources();
    if (resources == nullptr) resources = FPageResource;
    TkwPDContentStream glyph(GetParentDoc(), this, &procedure);
    glyph.SetIsNestedCall(true);
    struct TGlyphScope {
      TkwPDExportDevice& Device;
      TkwPDState& State;
      TGlyphScope(TkwPDExportDevice& device, TkwPDState& state) : Device(device), State(state) {
        Device.BeginType3Glyph(State);
      }
      ~TGlyphScope() { Device.EndType3Glyph(State); }
      TGlyphScope(const TGlyphScope&) = delete;
      TGlyphScope& operator=(const TGlyphScope&) = delete;
    } const scope(*FExportDev, *FState);
    glyph.DispalyObject(*FExportDev, FState->CopyWithoutSaves(), resources);
  } catch (const std::exception&) {
    RestoreState();
    throw;
  }
  RestoreState();
  FState->SetCurX(curX);
  FState->SetCurY(curY);
  FState->TextSetPos(lineX, lineY);
}

}  // namespace kw
