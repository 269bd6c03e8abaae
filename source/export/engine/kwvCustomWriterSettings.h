#pragma once

// The settings an export engine applies to what it records: page size and margins, paragraph formatting,
// table geometry, image output, frames and borders, text and line-art effects, and e-mail data.
//
// Page, paragraph and table settings keep their lengths in engine pixels and convert through a native
// factor (engine pixels per measurement unit): getters return stored / factor, setters store value * factor.
// On their own they have factor 1 and so speak engine pixels. Assign copies stored values and never the
// factor or the parent. None of the classes is thread-safe; each is owned by one engine, item or state.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "Colors.h"
#include "DateTime.h"
#include "Object.h"
#include "Strings.h"
#include "kwExceptions.h"
#include "kwvConvConsts.h"
#include "kwvUtils.h"

namespace kw {

// Image errors of the engines.
class EImageExceptions : public ExkwException {
 public:
  using ExkwException::ExkwException;
};

inline constexpr const char* kMsgInvalidImageFormat = "Invalid Image Format";
KW_DECLARE_EXCEPTION(ExInvalidImageFormat, EImageExceptions, kMsgInvalidImageFormat);

}  // namespace kw

namespace kw::writer {

enum class TkwHAlignment : std::uint8_t { haLeft, haRight, haCenter, haJustify, haGeneral };
enum class TkwVAlignment : std::uint8_t { vaTop, vaCenter, vaBottom };
enum class TkwOutputImageFormat : std::uint8_t {
  ifBMP, ifJPEG, ifGIF, ifPNG, ifMetafile, ifCCITT3, ifCCITT4
};
enum class TkwTextRenderMode : std::uint8_t { trmFill, trmStroke, trmFillStroke };
enum class TkwTextRise : std::uint8_t { trNormal, trSuperscript, trSubscript };
enum class TPrinterOrientation : std::uint8_t { poPortrait, poLandscape };
// Percent, 0 to 100.
using TkwRenderingOpacity = int;

// The screen resolution engines record; the nominal 96 before any engine has set it.
int EngineScreenPPI() noexcept;

// Width and height in inches of a named paper size, portrait. Custom has no entry.
struct TkwPaperDimensions {
  double Width;
  double Height;
};
inline constexpr std::size_t kNamedPaperSizes = std::size_t(TkwPaperSize::Custom);
extern const std::array<TkwPaperDimensions, kNamedPaperSizes> kPaperSizeInches;

// Page size, margins and band heights of a page. The parent (an engine, a shared settings component or
// none) is not owned. Under a shared settings component every change also reaches the pages of the
// attached engines whose value still equals this page's old one.
class TkwPageSettings : public TObject {
 public:
  explicit TkwPageSettings(TObject* parent = nullptr);
  TkwPageSettings(const TkwPageSettings&) = delete;
  TkwPageSettings& operator=(const TkwPageSettings&) = delete;

  void Assign(const TkwPageSettings& source);

  TkwPaperSize GetPaperSize() const noexcept { return FPaperSize; }
  // A named size sets Width and Height from the paper table at the screen resolution, swapped on a
  // landscape page; Custom keeps the current size.
  void SetPaperSize(TkwPaperSize value);
  TPrinterOrientation GetOrientation() const noexcept { return FOrientation; }
  // A change of orientation swaps Width and Height.
  void SetOrientation(TPrinterOrientation value);
  double GetWidth() const noexcept { return FWidth / FNativeFactor; }
  double GetHeight() const noexcept { return FHeight / FNativeFactor; }
  // Ignored unless PaperSize is Custom.
  void SetWidth(double value);
  void SetHeight(double value);
  double GetLeftMargin() const noexcept { return FLeftMargin / FNativeFactor; }
  double GetRightMargin() const noexcept { return FRightMargin / FNativeFactor; }
  double GetTopMargin() const noexcept { return FTopMargin / FNativeFactor; }
  double GetBottomMargin() const noexcept { return FBottomMargin / FNativeFactor; }
  double GetHeaderHeight() const noexcept { return FHeaderHeight / FNativeFactor; }
  double GetFooterHeight() const noexcept { return FFooterHeight / FNativeFactor; }
  void SetLeftMargin(double value) { SetLength(&TkwPageSettings::FLeftMargin, value); }
  void SetRightMargin(double value) { SetLength(&TkwPageSettings::FRightMargin, value); }
  void SetTopMargin(double value) { SetLength(&TkwPageSettings::FTopMargin, value); }
  void SetBottomMargin(double value) { SetLength(&TkwPageSettings::FBottomMargin, value); }
  void SetHeaderHeight(double value) { SetLength(&TkwPageSettings::FHeaderHeight, value); }
  void SetFooterHeight(double value) { SetLength(&TkwPageSettings::FFooterHeight, value); }
  int GetBinNumber() const noexcept { return FBinNumber; }
  void SetBinNumber(int value) noexcept { FBinNumber = value; }

  // The stored values, in engine pixels.
  double GetStoredWidth() const noexcept { return FWidth; }
  double GetStoredHeight() const noexcept { return FHeight; }
  double GetStoredLeftMargin() const noexcept { return FLeftMargin; }
  double GetStoredRightMargin() const noexcept { return FRightMargin; }
  double GetStoredTopMargin() const noexcept { return FTopMargin; }
  double GetStoredBottomMargin() const noexcept { return FBottomMargin; }
  double GetStoredHeaderHeight() const noexcept { return FHeaderHeight; }
  double GetStoredFooterHeight() const noexcept { return FFooterHeight; }

  TObject* GetParent() const noexcept { return FParent; }
  double GetNativeFactor() const noexcept { return FNativeFactor; }
  void SetNativeFactor(double value) noexcept { FNativeFactor = value; }

 private:
  // The pages of the engines attached to the shared settings component that owns this page.
  std::vector<TkwPageSettings*> FollowerPages() const;
  void ApplyPaperSize();
  void SetLength(double TkwPageSettings::*field, double value);
  void SetSize(double TkwPageSettings::*field, double value);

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
  TObject* FParent;
  double FNativeFactor = 1.0;
};

// Which sides of a frame are drawn and its inner margin. With an engine as parent the margin is kept in
// engine pixels and converted through the engine's factor; otherwise it is kept as given.
class TkwFrame : public TObject {
 public:
  explicit TkwFrame(TObject* parent = nullptr) : FParent(parent) {}
  TkwFrame(const TkwFrame&) = delete;
  TkwFrame& operator=(const TkwFrame&) = delete;

  void Assign(const TkwFrame& source);

  bool GetIsLeft() const noexcept { return FIsLeft; }
  bool GetIsRight() const noexcept { return FIsRight; }
  bool GetIsTop() const noexcept { return FIsTop; }
  bool GetIsBottom() const noexcept { return FIsBottom; }
  void SetIsLeft(bool value) noexcept { FIsLeft = value; }
  void SetIsRight(bool value) noexcept { FIsRight = value; }
  void SetIsTop(bool value) noexcept { FIsTop = value; }
  void SetIsBottom(bool value) noexcept { FIsBottom = value; }
  TkwRect GetInternalMargin() const noexcept;
  void SetInternalMargin(const TkwRect& value) noexcept;
  const TkwRect& GetStoredInternalMargin() const noexcept { return FInternalMargin; }
  TObject* GetParent() const noexcept { return FParent; }

 private:
  double Factor() const noexcept;

  TObject* FParent;
  bool FIsLeft = true;
  bool FIsRight = true;
  bool FIsTop = true;
  bool FIsBottom = true;
  TkwRect FInternalMargin;
};

// The sides, width, colour and pen style of a border.
class TkwBorder : public TObject {
 public:
  TkwBorder() = default;
  TkwBorder(const TkwBorder&) = delete;
  TkwBorder& operator=(const TkwBorder&) = delete;

  virtual void Assign(const TkwBorder& source);

  bool GetDrawLeft() const noexcept { return FDrawLeft; }
  bool GetDrawRight() const noexcept { return FDrawRight; }
  bool GetDrawTop() const noexcept { return FDrawTop; }
  bool GetDrawBottom() const noexcept { return FDrawBottom; }
  void SetDrawLeft(bool value) noexcept { FDrawLeft = value; }
  void SetDrawRight(bool value) noexcept { FDrawRight = value; }
  void SetDrawTop(bool value) noexcept { FDrawTop = value; }
  void SetDrawBottom(bool value) noexcept { FDrawBottom = value; }
  int GetWidth() const noexcept { return FWidth; }
  void SetWidth(int value) noexcept { FWidth = value; }
  TColor GetColor() const noexcept { return FColor; }
  void SetColor(TColor value) noexcept { FColor = value; }
  CanvasPenStyle GetStyle() const noexcept { return FStyle; }
  void SetStyle(CanvasPenStyle value) noexcept { FStyle = value; }

 private:
  bool FDrawBottom = false;
  bool FDrawLeft = false;
  bool FDrawTop = false;
  bool FDrawRight = false;
  int FWidth = 1;
  TColor FColor = clBlack;
  CanvasPenStyle FStyle = CanvasPenStyle::Solid;
};

// A paragraph border: a border with a distance from the text.
class TkwParaBorder : public TkwBorder {
 public:
  // Takes SpaceFromText too when the source is a paragraph border.
  void Assign(const TkwBorder& source) override;

  int GetSpaceFromText() const noexcept { return FSpaceFromText; }
  void SetSpaceFromText(int value) noexcept { FSpaceFromText = value; }

 private:
  int FSpaceFromText = 0;
};

// Indents, spacing, alignment and border of a paragraph.
class TkwTextFormatting : public TObject {
 public:
  TkwTextFormatting() = default;
  TkwTextFormatting(const TkwTextFormatting&) = delete;
  TkwTextFormatting& operator=(const TkwTextFormatting&) = delete;

  void Assign(const TkwTextFormatting& source);

  double GetBeforeSpace() const noexcept { return FBeforeSpace / FNativeFactor; }
  double GetLeftIndent() const noexcept { return FLeftIndent / FNativeFactor; }
  double GetRightIndent() const noexcept { return FRightIndent / FNativeFactor; }
  double GetFirstLineIndent() const noexcept { return FFirstLineIndent / FNativeFactor; }
  void SetBeforeSpace(double value) noexcept { FBeforeSpace = value * FNativeFactor; }
  void SetLeftIndent(double value) noexcept { FLeftIndent = value * FNativeFactor; }
  void SetRightIndent(double value) noexcept { FRightIndent = value * FNativeFactor; }
  void SetFirstLineIndent(double value) noexcept { FFirstLineIndent = value * FNativeFactor; }
  double GetLineSpacing() const noexcept { return FLineSpacing; }
  void SetLineSpacing(double value) noexcept { FLineSpacing = value; }
  TkwHAlignment GetAlignment() const noexcept { return FAlignment; }
  void SetAlignment(TkwHAlignment value) noexcept { FAlignment = value; }
  TkwParaBorder& GetBorder() noexcept { return FBorder; }
  const TkwParaBorder& GetBorder() const noexcept { return FBorder; }
  void SetBorder(const TkwParaBorder& value) { FBorder.Assign(value); }

  double GetStoredBeforeSpace() const noexcept { return FBeforeSpace; }
  double GetStoredLeftIndent() const noexcept { return FLeftIndent; }
  double GetStoredRightIndent() const noexcept { return FRightIndent; }
  double GetStoredFirstLineIndent() const noexcept { return FFirstLineIndent; }
  double GetNativeFactor() const noexcept { return FNativeFactor; }
  void SetNativeFactor(double value) noexcept { FNativeFactor = value; }

 private:
  double FBeforeSpace = 0;
  double FLeftIndent = 0;
  double FRightIndent = 0;
  double FFirstLineIndent = 0;
  double FLineSpacing = 1.0;
  TkwHAlignment FAlignment = TkwHAlignment::haLeft;
  double FNativeFactor = 1.0;
  TkwParaBorder FBorder;
};

// Column width, row and title heights and cell margins of a table.
class TkwTableSettings : public TObject {
 public:
  TkwTableSettings() = default;
  TkwTableSettings(const TkwTableSettings&) = delete;
  TkwTableSettings& operator=(const TkwTableSettings&) = delete;

  void Assign(const TkwTableSettings& source);

  double GetColumnWidth() const noexcept { return FColumnWidth / FNativeFactor; }
  double GetRowHeight() const noexcept { return FRowHeight / FNativeFactor; }
  double GetTitleHeight() const noexcept { return FTitleHeight / FNativeFactor; }
  void SetColumnWidth(double value) noexcept { FColumnWidth = value * FNativeFactor; }
  void SetRowHeight(double value) noexcept { FRowHeight = value * FNativeFactor; }
  void SetTitleHeight(double value) noexcept { FTitleHeight = value * FNativeFactor; }
  TkwRect GetInternalMargin() const noexcept;
  void SetInternalMargin(const TkwRect& value) noexcept { FInternalMargin = ScaleRect(value, FNativeFactor); }
  bool GetAutoAdjustColumnWidth() const noexcept { return FAutoAdjustColumnWidth; }
  void SetAutoAdjustColumnWidth(bool value) noexcept { FAutoAdjustColumnWidth = value; }
  bool GetEnableTitle() const noexcept { return FEnableTitle; }
  void SetEnableTitle(bool value) noexcept { FEnableTitle = value; }

  double GetStoredColumnWidth() const noexcept { return FColumnWidth; }
  double GetStoredRowHeight() const noexcept { return FRowHeight; }
  double GetStoredTitleHeight() const noexcept { return FTitleHeight; }
  const TkwRect& GetStoredInternalMargin() const noexcept { return FInternalMargin; }
  double GetNativeFactor() const noexcept { return FNativeFactor; }
  void SetNativeFactor(double value) noexcept { FNativeFactor = value; }

 private:
  double FColumnWidth = 0;
  double FRowHeight = 0;
  TkwRect FInternalMargin;
  bool FAutoAdjustColumnWidth = false;
  bool FEnableTitle = false;
  double FTitleHeight = 0;
  double FNativeFactor = 1.0;
};

// Placement and output of an image. With an engine as parent, an output format the engine does not
// support is refused with ExInvalidImageFormat. The parent is not owned.
class TkwImageSettings : public TObject {
 public:
  explicit TkwImageSettings(TObject* parent = nullptr);
  TkwImageSettings(const TkwImageSettings&) = delete;
  TkwImageSettings& operator=(const TkwImageSettings&) = delete;

  // The output format goes first, through its check, so a refused format leaves this object unchanged.
  void Assign(const TkwImageSettings& source);

  bool GetCenter() const noexcept { return FCenter; }
  void SetCenter(bool value) noexcept { FCenter = value; }
  bool GetAutoSize() const noexcept { return FAutosize; }
  void SetAutoSize(bool value) noexcept { FAutosize = value; }
  bool GetStretch() const noexcept { return FStretch; }
  void SetStretch(bool value) noexcept { FStretch = value; }
  bool GetTransparent() const noexcept { return FTransparent; }
  void SetTransparent(bool value) noexcept { FTransparent = value; }
  bool GetKeepAspectRatio() const noexcept { return FKeepAspectRatio; }
  void SetKeepAspectRatio(bool value) noexcept { FKeepAspectRatio = value; }
  int GetInclination() const noexcept { return FInclination; }
  void SetInclination(int value) noexcept { FInclination = value; }
  bool GetIsFrame() const noexcept { return FIsFrame; }
  void SetIsFrame(bool value) noexcept { FIsFrame = value; }
  TkwOutputImageFormat GetOutputImageFormat() const noexcept { return FOutputImageFormat; }
  void SetOutputImageFormat(TkwOutputImageFormat value);
  PixelFormat GetImagePixelFormat() const noexcept { return FImagePixelFormat; }
  void SetImagePixelFormat(PixelFormat value) noexcept { FImagePixelFormat = value; }
  int GetJPEGQuality() const noexcept { return FJPEGQuality; }
  // Kept within 1 .. 100.
  void SetJPEGQuality(int value) noexcept;
  int GetSourceDPI() const noexcept { return FSourceDPI; }
  void SetSourceDPI(int value) noexcept { FSourceDPI = value; }
  TkwRenderingOpacity GetOpacity() const noexcept { return FOpacity; }
  // Kept within 0 .. 100.
  void SetOpacity(TkwRenderingOpacity value) noexcept;
  TObject* GetParent() const noexcept { return FParent; }

 private:
  TObject* FParent;
  bool FCenter = false;
  bool FAutosize = false;
  bool FStretch = false;
  bool FTransparent = false;
  bool FKeepAspectRatio = false;
  int FInclination = 0;
  bool FIsFrame = false;
  TkwOutputImageFormat FOutputImageFormat = TkwOutputImageFormat::ifJPEG;
  PixelFormat FImagePixelFormat = PixelFormat::Rgb24;
  int FJPEGQuality = 100;
  int FSourceDPI;
  TkwRenderingOpacity FOpacity = 100;
};

// Render mode, rise and opacity of text.
class TkwTextEffects : public TObject {
 public:
  TkwTextEffects() = default;
  TkwTextEffects(const TkwTextEffects&) = delete;
  TkwTextEffects& operator=(const TkwTextEffects&) = delete;

  void Assign(const TkwTextEffects& source);

  TkwTextRenderMode GetTextRenderMode() const noexcept { return FTextRenderMode; }
  void SetTextRenderMode(TkwTextRenderMode value) noexcept { FTextRenderMode = value; }
  TkwTextRise GetTextRise() const noexcept { return FTextRise; }
  void SetTextRise(TkwTextRise value) noexcept { FTextRise = value; }
  TkwRenderingOpacity GetOpacity() const noexcept { return FOpacity; }
  // Kept within 0 .. 100.
  void SetOpacity(TkwRenderingOpacity value) noexcept;

 private:
  TkwTextRenderMode FTextRenderMode = TkwTextRenderMode::trmFill;
  TkwTextRise FTextRise = TkwTextRise::trNormal;
  TkwRenderingOpacity FOpacity = 100;
};

// Opacity of vector shapes.
class TkwLineArtSettings : public TObject {
 public:
  TkwLineArtSettings() = default;
  TkwLineArtSettings(const TkwLineArtSettings&) = delete;
  TkwLineArtSettings& operator=(const TkwLineArtSettings&) = delete;

  void Assign(const TkwLineArtSettings& source) noexcept { FOpacity = source.FOpacity; }

  TkwRenderingOpacity GetOpacity() const noexcept { return FOpacity; }
  // Kept within 0 .. 100.
  void SetOpacity(TkwRenderingOpacity value) noexcept;

 private:
  TkwRenderingOpacity FOpacity = 100;
};

// What the e-mail adapter sends: server, sender, recipients, subject, body and attachments. Data only.
class TkwEmailSettings : public TObject {
 public:
  using TStringList = std::vector<UnicodeString>;

  TkwEmailSettings() = default;
  TkwEmailSettings(const TkwEmailSettings&) = delete;
  TkwEmailSettings& operator=(const TkwEmailSettings&) = delete;

  void Assign(const TkwEmailSettings& source);
  // A copy of everything but ReceiptRecipient, which stays empty.
  [[nodiscard]] std::unique_ptr<TkwEmailSettings> Clone() const;

  const UnicodeString& GetHost() const noexcept { return FHost; }
  void SetHost(UnicodeString value) { FHost = std::move(value); }
  const UnicodeString& GetUserID() const noexcept { return FUserID; }
  void SetUserID(UnicodeString value) { FUserID = std::move(value); }
  const UnicodeString& GetPassword() const noexcept { return FPassword; }
  void SetPassword(UnicodeString value) { FPassword = std::move(value); }
  TStringList& GetAttachments() noexcept { return FAttachments; }
  const TStringList& GetAttachments() const noexcept { return FAttachments; }
  void SetAttachments(const TStringList& value) { FAttachments = value; }
  TStringList& GetBody() noexcept { return FBody; }
  const TStringList& GetBody() const noexcept { return FBody; }
  void SetBody(const TStringList& value) { FBody = value; }
  TDateTime GetDate() const noexcept { return FDate; }
  void SetDate(TDateTime value) noexcept { FDate = value; }
  const UnicodeString& GetFromAddress() const noexcept { return FFromAddress; }
  void SetFromAddress(UnicodeString value) { FFromAddress = std::move(value); }
  const UnicodeString& GetFromName() const noexcept { return FFromName; }
  void SetFromName(UnicodeString value) { FFromName = std::move(value); }
  const UnicodeString& GetReplyTo() const noexcept { return FReplyTo; }
  void SetReplyTo(UnicodeString value) { FReplyTo = std::move(value); }
  const UnicodeString& GetSubject() const noexcept { return FSubject; }
  void SetSubject(UnicodeString value) { FSubject = std::move(value); }
  TStringList& GetRecipientList() noexcept { return FRecipientList; }
  const TStringList& GetRecipientList() const noexcept { return FRecipientList; }
  void SetRecipientList(const TStringList& value) { FRecipientList = value; }
  const UnicodeString& GetReceiptRecipient() const noexcept { return FReceiptRecipient; }
  void SetReceiptRecipient(UnicodeString value) { FReceiptRecipient = std::move(value); }
  TStringList& GetCCList() noexcept { return FCCList; }
  const TStringList& GetCCList() const noexcept { return FCCList; }
  void SetCCList(const TStringList& value) { FCCList = value; }
  TStringList& GetBCCList() noexcept { return FBCCList; }
  const TStringList& GetBCCList() const noexcept { return FBCCList; }
  void SetBCCList(const TStringList& value) { FBCCList = value; }
  bool GetAuthenticationRequired() const noexcept { return FAuthenticationRequired; }
  void SetAuthenticationRequired(bool value) noexcept { FAuthenticationRequired = value; }
  int GetPort() const noexcept { return FPort; }
  void SetPort(int value) noexcept { FPort = value; }

 private:
  UnicodeString FHost;
  UnicodeString FUserID;
  UnicodeString FPassword;
  TStringList FAttachments;
  TStringList FBody;
  TDateTime FDate = 0;
  UnicodeString FFromAddress;
  UnicodeString FFromName;
  UnicodeString FReplyTo;
  UnicodeString FSubject;
  TStringList FRecipientList;
  UnicodeString FReceiptRecipient;
  TStringList FCCList;
  TStringList FBCCList;
  bool FAuthenticationRequired = false;
  int FPort = 25;
};

}  // namespace kw::writer
