#pragma once

// The settings objects the RTF writer's elements and the RTF document carry: paragraph settings with their
// border, image settings, frame sides, text effects, page settings with the paper table and the recorded
// page items. Plain value holders: each constructor sets the defaults and Assign copies another instance.
//
// Lengths of TkwTextFormatting and TkwPageSettings are kept as stored values: a length setter stores the
// value times the object's native factor and the getter divides by it (factor 1 unless a caller sets one).

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "Colors.h"
#include "Lists.h"
#include "Object.h"
#include "kwClasses.h"
#include "kwvConvConsts.h"
#include "kwvUtils.h"
#include "kwWordDOMClasses.h"

namespace kw::rtf {

// The writer's own orders (the flow model's TkwHAlignment orders left, center, right, justify).
enum class TkwHAlignment : std::uint8_t { haLeft, haRight, haCenter, haJustify, haGeneral };
enum class TkwVAlignment : std::uint8_t { vaTop, vaCenter, vaBottom };
enum class TkwOutputImageFormat : std::uint8_t { ifBMP, ifJPEG, ifGIF, ifPNG, ifMetafile, ifCCITT3, ifCCITT4 };
enum class TkwTextRenderMode : std::uint8_t { trmFill, trmStroke, trmFillStroke };
enum class TkwTextRise : std::uint8_t { trNormal, trSuperscript, trSubscript };
enum class TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };

// Width and height in inches of each TkwPaperSize, in enumeration order (Custom is 0 by 0).
struct TkwPaperDimensions {
  double Width;
  double Height;
};
extern const std::array<TkwPaperDimensions, 41> kPaperSizes;

// One side of a border: width in twips (0: no line), colour, dash style and the lines drawn.
struct TkwRTFBorderLine {
  int Width = 0;
  TColor Color = clBlack;
  TkwPenStyle Style = TkwPenStyle::psSolid;
  TkwBorderKind Kind = TkwBorderKind::bkSingle;
};
enum class TkwRTFCellSide : std::uint8_t { csTop, csLeft, csBottom, csRight };

class TkwBorder : public TObject {
 public:
  void Assign(const TkwBorder& source);

  bool GetDrawBottom() const noexcept { return FDrawBottom; }
  bool GetDrawLeft() const noexcept { return FDrawLeft; }
  bool GetDrawTop() const noexcept { return FDrawTop; }
  bool GetDrawRight() const noexcept { return FDrawRight; }
  int GetWidth() const noexcept { return FWidth; }
  TColor GetColor() const noexcept { return FColor; }
  TkwPenStyle GetStyle() const noexcept { return FStyle; }
  void SetDrawBottom(bool value) noexcept { FDrawBottom = value; }
  void SetDrawLeft(bool value) noexcept { FDrawLeft = value; }
  void SetDrawTop(bool value) noexcept { FDrawTop = value; }
  void SetDrawRight(bool value) noexcept { FDrawRight = value; }
  void SetWidth(int value) noexcept { FWidth = value; }
  void SetColor(TColor value) noexcept { FColor = value; }
  void SetStyle(TkwPenStyle value) noexcept { FStyle = value; }

 private:
  bool FDrawBottom = false;
  bool FDrawLeft = false;
  bool FDrawTop = false;
  bool FDrawRight = false;
  int FWidth = 1;
  TColor FColor = 0;
  TkwPenStyle FStyle = TkwPenStyle::psSolid;
};

class TkwParaBorder : public TkwBorder {
 public:
  // Copies SpaceFromText and the sides' own lines too when source is a paragraph border.
  void Assign(const TkwBorder& source);
  int GetSpaceFromText() const noexcept { return FSpaceFromText; }
  void SetSpaceFromText(int value) noexcept { FSpaceFromText = value; }
  // A side drawn with its own line and distance from the text (twips), in place of the common line.
  void SetSide(TkwRTFCellSide side, const TkwRTFBorderLine& line, int space) noexcept {
    FSides[static_cast<std::size_t>(side)] = line;
    FSideSpaces[static_cast<std::size_t>(side)] = space;
    FHasSides = true;
  }
  bool GetHasSides() const noexcept { return FHasSides; }
  const TkwRTFBorderLine& GetSide(TkwRTFCellSide side) const noexcept {
    return FSides[static_cast<std::size_t>(side)];
  }
  int GetSideSpace(TkwRTFCellSide side) const noexcept { return FSideSpaces[static_cast<std::size_t>(side)]; }

 private:
  int FSpaceFromText = 0;
  bool FHasSides = false;
  std::array<TkwRTFBorderLine, 4> FSides{};
  std::array<int, 4> FSideSpaces{};
};

// A tab stop of a paragraph: its position (a length like the indents, from the paragraph's start side), its
// kind (start, end, centre, decimal or bar) and the leader that fills the space before it.
struct TkwRTFTabStop {
  double Position = 0;
  TkwTabStopValue Kind = TkwTabStopValue::tsvStart;
  TkwTabStopChar Leader = TkwTabStopChar::tscNone;
};
using TkwRTFTabStops = std::vector<TkwRTFTabStop>;

// Paragraph settings. AfterSpace is not scaled by the native factor. In a right-to-left paragraph left and
// right of the alignment and the indents count from the side its lines start on, the right.
class TkwTextFormatting : public TObject {
 public:
  TkwTextFormatting();
  TkwTextFormatting(const TkwTextFormatting&) = delete;
  TkwTextFormatting& operator=(const TkwTextFormatting&) = delete;

  // Copies the stored values; the native factor stays.
  void Assign(const TkwTextFormatting& source);

  double GetBeforeSpace() const noexcept { return FBeforeSpace / FNativeFactor; }
  double GetAfterSpace() const noexcept { return FAfterSpace; }
  double GetLeftIndent() const noexcept { return FLeftIndent / FNativeFactor; }
  double GetRightIndent() const noexcept { return FRightIndent / FNativeFactor; }
  double GetFirstLineIndent() const noexcept { return FFirstLineIndent / FNativeFactor; }
  double GetLineSpacing() const noexcept { return FLineSpacing / FNativeFactor; }
  TkwHAlignment GetAlignment() const noexcept { return FAlignment; }
  TkwParaBorder& GetBorder() const noexcept { return *FBorder; }
  bool GetUseLineSpacing() const noexcept { return FUseLineSpacing; }
  TkwLineSpacing GetLineSpacingOption() const noexcept { return FLineSpacingOption; }
  bool GetRightToLeft() const noexcept { return FRightToLeft; }
  // The paragraph starts a new page.
  bool GetPageBreakBefore() const noexcept { return FPageBreakBefore; }
  // The paragraph's tab stops, in the order they were added.
  const TkwRTFTabStops& GetTabStops() const noexcept { return FTabStops; }
  void AddTabStop(const TkwRTFTabStop& stop) { FTabStops.push_back(stop); }
  void ClearTabStops() noexcept { FTabStops.clear(); }

  void SetBeforeSpace(double value) noexcept { FBeforeSpace = value * FNativeFactor; }
  void SetAfterSpace(double value) noexcept { FAfterSpace = value; }
  void SetLeftIndent(double value) noexcept { FLeftIndent = value * FNativeFactor; }
  void SetRightIndent(double value) noexcept { FRightIndent = value * FNativeFactor; }
  void SetFirstLineIndent(double value) noexcept { FFirstLineIndent = value * FNativeFactor; }
  void SetLineSpacing(double value) noexcept { FLineSpacing = value * FNativeFactor; }
  void SetAlignment(TkwHAlignment value) noexcept { FAlignment = value; }
  void SetBorder(const TkwParaBorder& value) { FBorder->Assign(value); }
  void SetUseLineSpacing(bool value) noexcept { FUseLineSpacing = value; }
  void SetLineSpacingOption(TkwLineSpacing value) noexcept { FLineSpacingOption = value; }
  void SetRightToLeft(bool value) noexcept { FRightToLeft = value; }
  void SetPageBreakBefore(bool value) noexcept { FPageBreakBefore = value; }
  void SetConversionFactor(double nativeFactor) noexcept { FNativeFactor = nativeFactor; }

 private:
  double FBeforeSpace = 0;
  double FAfterSpace = 0;
  double FLeftIndent = 0;
  double FRightIndent = 0;
  double FFirstLineIndent = 0;
  double FLineSpacing = 0.1;
  TkwHAlignment FAlignment = TkwHAlignment::haLeft;
  std::unique_ptr<TkwParaBorder> FBorder;
  double FNativeFactor = 1;
  bool FUseLineSpacing = true;
  TkwLineSpacing FLineSpacingOption = TkwLineSpacing::lsExact;
  bool FRightToLeft = false;
  bool FPageBreakBefore = false;
  TkwRTFTabStops FTabStops;
};

class TkwImageSettings : public TObject {
 public:
  TkwImageSettings() = default;
  void Assign(const TkwImageSettings& source);

  bool GetCenter() const noexcept { return FCenter; }
  bool GetAutoSize() const noexcept { return FAutoSize; }
  bool GetStretch() const noexcept { return FStretch; }
  bool GetTransparent() const noexcept { return FTransparent; }
  bool GetKeepAspectRatio() const noexcept { return FKeepAspectRatio; }
  int GetInclination() const noexcept { return FInclination; }
  bool GetIsFrame() const noexcept { return FIsFrame; }
  TkwOutputImageFormat GetOutputImageFormat() const noexcept { return FOutputImageFormat; }
  PixelFormat GetImagePixelFormat() const noexcept { return FImagePixelFormat; }
  int GetJPEGQuality() const noexcept { return FJPEGQuality; }
  int GetSourceDPI() const noexcept { return FSourceDPI; }
  bool GetBehindText() const noexcept { return FBehindText; }
  void SetCenter(bool value) noexcept { FCenter = value; }
  void SetAutoSize(bool value) noexcept { FAutoSize = value; }
  void SetStretch(bool value) noexcept { FStretch = value; }
  void SetTransparent(bool value) noexcept { FTransparent = value; }
  void SetKeepAspectRatio(bool value) noexcept { FKeepAspectRatio = value; }
  void SetInclination(int value) noexcept { FInclination = value; }
  void SetIsFrame(bool value) noexcept { FIsFrame = value; }
  void SetOutputImageFormat(TkwOutputImageFormat value) noexcept { FOutputImageFormat = value; }
  void SetImagePixelFormat(PixelFormat value) noexcept { FImagePixelFormat = value; }
  // Kept within 1 .. 100.
  void SetJPEGQuality(int value) noexcept { FJPEGQuality = value < 1 ? 1 : value > 100 ? 100 : value; }
  void SetSourceDPI(int value) noexcept { FSourceDPI = value; }
  void SetBehindText(bool value) noexcept { FBehindText = value; }

 private:
  bool FCenter = false;
  bool FAutoSize = false;
  bool FStretch = false;
  bool FTransparent = false;
  bool FKeepAspectRatio = false;
  int FInclination = 0;
  bool FIsFrame = false;
  TkwOutputImageFormat FOutputImageFormat = TkwOutputImageFormat::ifBMP;
  PixelFormat FImagePixelFormat = PixelFormat::Rgb24;
  int FJPEGQuality = 100;
  int FSourceDPI = ScreenPixelsPerInch;
  bool FBehindText = false;
};

class TkwFrame : public TObject {
 public:
  void Assign(const TkwFrame& source);

  bool GetIsLeft() const noexcept { return FIsLeft; }
  bool GetIsRight() const noexcept { return FIsRight; }
  bool GetIsTop() const noexcept { return FIsTop; }
  bool GetIsBottom() const noexcept { return FIsBottom; }
  const TkwRect& GetInternalMargin() const noexcept { return FInternalMargin; }
  void SetIsLeft(bool value) noexcept { FIsLeft = value; }
  void SetIsRight(bool value) noexcept { FIsRight = value; }
  void SetIsTop(bool value) noexcept { FIsTop = value; }
  void SetIsBottom(bool value) noexcept { FIsBottom = value; }
  void SetInternalMargin(const TkwRect& value) noexcept { FInternalMargin = value; }

 private:
  bool FIsLeft = true;
  bool FIsRight = true;
  bool FIsTop = true;
  bool FIsBottom = true;
  TkwRect FInternalMargin{};
};

class TkwTextEffects : public TObject {
 public:
  void Assign(const TkwTextEffects& source);
  TkwTextRenderMode GetTextRenderMode() const noexcept { return FTextRenderMode; }
  TkwTextRise GetTextRise() const noexcept { return FTextRise; }
  void SetTextRenderMode(TkwTextRenderMode value) noexcept { FTextRenderMode = value; }
  void SetTextRise(TkwTextRise value) noexcept { FTextRise = value; }

 private:
  TkwTextRenderMode FTextRenderMode = TkwTextRenderMode::trmFill;
  TkwTextRise FTextRise = TkwTextRise::trNormal;
};

// Page size and margins. A paper size fills Width and Height in screen pixels from the paper table.
class TkwPageSettings : public TObject {
 public:
  TkwPageSettings();
  // Copies the stored values, paper size, orientation and bin; the native factor stays.
  void Assign(const TkwPageSettings& source);

  TkwPaperSize GetPaperSize() const noexcept { return FPaperSize; }
  // Custom keeps Width and Height; any other size sets them from the table, exchanged in landscape.
  void SetPaperSize(TkwPaperSize value) noexcept;
  TPrinterOrientation GetOrientation() const noexcept { return FOrientation; }
  // A change of orientation exchanges Width and Height; margins stay.
  void SetOrientation(TPrinterOrientation value) noexcept;

  double GetWidth() const noexcept { return FWidth / FNativeFactor; }
  double GetHeight() const noexcept { return FHeight / FNativeFactor; }
  double GetLeftMargin() const noexcept { return FLeftMargin / FNativeFactor; }
  double GetRightMargin() const noexcept { return FRightMargin / FNativeFactor; }
  double GetTopMargin() const noexcept { return FTopMargin / FNativeFactor; }
  double GetBottomMargin() const noexcept { return FBottomMargin / FNativeFactor; }
  double GetHeaderHeight() const noexcept { return FHeaderHeight / FNativeFactor; }
  double GetFooterHeight() const noexcept { return FFooterHeight / FNativeFactor; }
  int GetBinNumber() const noexcept { return FBinNumber; }
  double GetNativeFactor() const noexcept { return FNativeFactor; }

  void SetWidth(double value) noexcept { FWidth = value * FNativeFactor; }
  void SetHeight(double value) noexcept { FHeight = value * FNativeFactor; }
  void SetLeftMargin(double value) noexcept { FLeftMargin = value * FNativeFactor; }
  void SetRightMargin(double value) noexcept { FRightMargin = value * FNativeFactor; }
  void SetTopMargin(double value) noexcept { FTopMargin = value * FNativeFactor; }
  void SetBottomMargin(double value) noexcept { FBottomMargin = value * FNativeFactor; }
  void SetHeaderHeight(double value) noexcept { FHeaderHeight = value * FNativeFactor; }
  void SetFooterHeight(double value) noexcept { FFooterHeight = value * FNativeFactor; }
  void SetBinNumber(int value) noexcept { FBinNumber = value; }
  void SetNativeFactor(double value) noexcept { FNativeFactor = value; }

 private:
  double FFooterHeight = 0;
  double FWidth = 0;
  double FBottomMargin = 0;
  double FTopMargin = 0;
  double FHeight = 0;
  double FRightMargin = 0;
  double FLeftMargin = 0;
  double FHeaderHeight = 0;
  TkwPaperSize FPaperSize = TkwPaperSize::A4;
  TPrinterOrientation FOrientation = TPrinterOrientation::poPortrait;
  int FBinNumber = 0;
  double FNativeFactor = 1;
};

// Bookkeeping of a recorded band: the items placed in it (not owned) and its vertical offset.
class TkwBandItem : public TObject {
 public:
  RefList<TObject>& GetDocumentItems() noexcept { return FDocumentItems; }
  RefList<TObject>& GetTextItems() noexcept { return FTextItems; }
  double GetOffsetY() const noexcept { return FOffsetY; }
  void SetOffsetY(double value) noexcept { FOffsetY = value; }

 private:
  RefList<TObject> FDocumentItems;
  RefList<TObject> FTextItems;
  double FOffsetY = 0;
};

// A recorded page: a band with its own page settings. Setting the settings does nothing; callers Assign
// into GetSettings().
class TkwPageItem : public TkwBandItem {
 public:
  TkwPageSettings& GetSettings() noexcept { return FSettings; }
  void SetSettings(const TkwPageSettings&) noexcept {}

 private:
  TkwPageSettings FSettings;
};

}  // namespace kw::rtf
