#pragma once

// The settings of the PDF writer engine and the small records it keeps of the objects it writes.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Fonts.h"
#include "Set.h"

#include "kwvCustomWriterInfo.h"
#include "kwvCustomWriterItems.h"
#include "kwvCustomWriterSettings.h"

namespace kw::writer {

enum class TkwPDFSubVersion : std::uint8_t {
  sPDF_VER14, sPDF_VER15, sPDF_VER16, sPDF_VER17, sPDFA_VER1B, sPDFA_VER2B, sPDFA_VER3B
};
enum class TkwTTFontEmbedding : std::uint8_t { etfNone, etfFull, etfSubset };
enum class TkwCompressionLevel : std::uint8_t { cFastest, cNormal, cMaxCompress };
enum class TkwPDFFontEncoding : std::uint8_t {
  feWinAnsiEncoding, feMacRomanEncoding, feMacExpertEncoding, feStandardEncoding, fePDFDocEncoding
};
enum class TkwPageLayout : std::uint8_t { plSinglePage, plOneColumn, plTwoColumnLeft, plTwoColumnRight };
enum class TkwPageMode : std::uint8_t { pmUseNone, pmUseOutlines, pmUseThumbs, pmFullScreen };
enum class TkwNonFullScreenPageMode : std::uint8_t { nfspmUseNone, nfspmUseOutlines, nfspmUseThumbs };
enum class TkwTransitionEffect : std::uint8_t {
  teNone, teSplitHorizontalInward, teSplitHorizontalOutward, teSplitVerticalInward, teSplitVerticalOutward,
  teBlindsHorizontal, teBlindsVertical, teBoxInward, teBoxOutward, teWipeLeftToRight, teWipeBottomToTop,
  teWipeRightToLeft, teWipeTopToBottom, teDissolve, teGlitterLeftToRight, teGlitterTopToBottom,
  teGlitterTopLeftToBottomRight
};

// A PDF/A level: sPDFA_VER1B, sPDFA_VER2B or sPDFA_VER3B.
constexpr bool IsPDFALevel(TkwPDFSubVersion version) noexcept {
  return version == TkwPDFSubVersion::sPDFA_VER1B || version == TkwPDFSubVersion::sPDFA_VER2B ||
         version == TkwPDFSubVersion::sPDFA_VER3B;
}

// The PDF engine's preferences: font embedding, metafile character spacing and the file version.
class TkwPDFPreferences : public TkwPlainSheetPreferences {
 public:
  using TkwPlainSheetPreferences::TkwPlainSheetPreferences;

  void Assign(const TkwPreferences& source) override;

  TkwTTFontEmbedding GetEmbedTrueTypeFonts() const noexcept { return FEmbedTrueTypeFonts; }
  void SetEmbedTrueTypeFonts(TkwTTFontEmbedding value) noexcept { FEmbedTrueTypeFonts = value; }
  bool GetApplyEmfCharSpacing() const noexcept { return FApplyEmfCharSpacing; }
  void SetApplyEmfCharSpacing(bool value) noexcept { FApplyEmfCharSpacing = value; }
  TkwPDFSubVersion GetVersion() const noexcept { return FVersion; }
  void SetVersion(TkwPDFSubVersion value) noexcept { FVersion = value; }

 private:
  TkwTTFontEmbedding FEmbedTrueTypeFonts = TkwTTFontEmbedding::etfNone;
  bool FApplyEmfCharSpacing = true;
  TkwPDFSubVersion FVersion = TkwPDFSubVersion::sPDF_VER14;
};

// Flate compression of the written streams. Levels map to zlib's 0 (stored blocks), 1 and its default.
class TkwCompression : public TObject {
 public:
  TkwCompression() = default;
  TkwCompression(const TkwCompression&) = delete;
  TkwCompression& operator=(const TkwCompression&) = delete;

  void Assign(const TkwCompression& source) noexcept;
  bool GetEnabled() const noexcept { return FEnabled; }
  void SetEnabled(bool value) noexcept { FEnabled = value; }
  TkwCompressionLevel GetLevel() const noexcept { return FLevel; }
  void SetLevel(TkwCompressionLevel value) noexcept { FLevel = value; }
  // The zlib level of Level.
  int GetZLibLevel() const noexcept;

 private:
  bool FEnabled = true;
  TkwCompressionLevel FLevel = TkwCompressionLevel::cMaxCompress;
};

// How long each page shows in a presentation (seconds) and the transition to it.
class TkwPresentationMode : public TObject {
 public:
  TkwPresentationMode() = default;
  TkwPresentationMode(const TkwPresentationMode&) = delete;
  TkwPresentationMode& operator=(const TkwPresentationMode&) = delete;

  void Assign(const TkwPresentationMode& source) noexcept;
  int GetDuration() const noexcept { return FDuration; }
  void SetDuration(int value) noexcept { FDuration = value; }
  TkwTransitionEffect GetTransitionEffect() const noexcept { return FTransitionEffect; }
  void SetTransitionEffect(TkwTransitionEffect value) noexcept { FTransitionEffect = value; }

 private:
  int FDuration = 1;
  TkwTransitionEffect FTransitionEffect = TkwTransitionEffect::teNone;
};

// What a viewer shows when it opens the written file. Owns its presentation mode.
class TkwViewerPreferences : public TObject {
 public:
  TkwViewerPreferences() = default;
  TkwViewerPreferences(const TkwViewerPreferences&) = delete;
  TkwViewerPreferences& operator=(const TkwViewerPreferences&) = delete;

  void Assign(const TkwViewerPreferences& source);

  TkwPageLayout GetPageLayout() const noexcept { return FPageLayout; }
  void SetPageLayout(TkwPageLayout value) noexcept { FPageLayout = value; }
  TkwPageMode GetPageMode() const noexcept { return FPageMode; }
  void SetPageMode(TkwPageMode value) noexcept { FPageMode = value; }
  bool GetHideToolBar() const noexcept { return FHideToolBar; }
  void SetHideToolBar(bool value) noexcept { FHideToolBar = value; }
  bool GetHideMenuBar() const noexcept { return FHideMenuBar; }
  void SetHideMenuBar(bool value) noexcept { FHideMenuBar = value; }
  bool GetHideWindowUI() const noexcept { return FHideWindowUI; }
  void SetHideWindowUI(bool value) noexcept { FHideWindowUI = value; }
  bool GetFitWindow() const noexcept { return FFitWindow; }
  void SetFitWindow(bool value) noexcept { FFitWindow = value; }
  bool GetCenterWindow() const noexcept { return FCenterWindow; }
  void SetCenterWindow(bool value) noexcept { FCenterWindow = value; }
  TkwNonFullScreenPageMode GetNonFullScreenPageMode() const noexcept { return FNonFullScreenPageMode; }
  void SetNonFullScreenPageMode(TkwNonFullScreenPageMode value) noexcept { FNonFullScreenPageMode = value; }
  TkwPresentationMode& GetPresentationMode() noexcept { return *FPresentationMode; }
  const TkwPresentationMode& GetPresentationMode() const noexcept { return *FPresentationMode; }
  // Takes the given mode in place of the one held, which is freed; nullptr is ignored.
  void SetPresentationMode(std::unique_ptr<TkwPresentationMode> value) noexcept;

  // The catalog's /PageMode, /PageLayout and /ViewerPreferences entries.
  std::string GetViewerPreferences() const;
  // A page's /Dur and /Trans entries.
  static std::string GetTransitionEffectAndDuration(int duration, TkwTransitionEffect effect);

 private:
  TkwPageLayout FPageLayout = TkwPageLayout::plOneColumn;
  TkwPageMode FPageMode = TkwPageMode::pmUseNone;
  bool FHideToolBar = false;
  bool FHideMenuBar = false;
  bool FHideWindowUI = false;
  bool FFitWindow = false;
  bool FCenterWindow = false;
  TkwNonFullScreenPageMode FNonFullScreenPageMode = TkwNonFullScreenPageMode::nfspmUseNone;
  std::unique_ptr<TkwPresentationMode> FPresentationMode = std::make_unique<TkwPresentationMode>();
};

// One written variant of an image resource: the settings it was written with, its object and its sizes.
class TkwPDFImageSettings : public TkwImageSettings {
 public:
  explicit TkwPDFImageSettings(TObject* parent = nullptr) : TkwImageSettings(parent) {}

  int GetObjNo() const noexcept { return FObjNo; }
  void SetObjNo(int value) noexcept { FObjNo = value; }
  double GetImageWidth() const noexcept { return FImageWidth; }
  void SetImageWidth(double value) noexcept { FImageWidth = value; }
  double GetImageHeight() const noexcept { return FImageHeight; }
  void SetImageHeight(double value) noexcept { FImageHeight = value; }
  double GetDisplayWidth() const noexcept { return FDisplayWidth; }
  void SetDisplayWidth(double value) noexcept { FDisplayWidth = value; }
  double GetDisplayHeight() const noexcept { return FDisplayHeight; }
  void SetDisplayHeight(double value) noexcept { FDisplayHeight = value; }

  // Whether this variant can stand for the item, whose picture is originalWidth x originalHeight pixels.
  bool IsEqual(const TkwImageItem& item, int originalWidth, int originalHeight) const noexcept;

 private:
  int FObjNo = 0;
  double FImageWidth = 0;
  double FImageHeight = 0;
  double FDisplayWidth = 0;
  double FDisplayHeight = 0;
};

// A page thumbnail: how its picture is written, which image resource it shows and its object.
class TkwPDFThumbnailItem : public TkwDocumentItem {
 public:
  TkwPDFThumbnailItem() = default;

  TkwOutputImageFormat GetOutputImageFormat() const noexcept { return FOutputImageFormat; }
  void SetOutputImageFormat(TkwOutputImageFormat value) noexcept { FOutputImageFormat = value; }
  PixelFormat GetImagePixelFormat() const noexcept { return FImagePixelFormat; }
  void SetImagePixelFormat(PixelFormat value) noexcept { FImagePixelFormat = value; }
  int GetJPEGQuality() const noexcept { return FJPEGQuality; }
  void SetJPEGQuality(int value) noexcept { FJPEGQuality = value; }
  int GetIndexNo() const noexcept { return FIndexNo; }
  void SetIndexNo(int value) noexcept { FIndexNo = value; }
  int GetObjNo() const noexcept { return FObjNo; }
  void SetObjNo(int value) noexcept { FObjNo = value; }

  // Same pixel and output formats, and the same quality when both are JPEG; index and object aside.
  bool IsEqual(const TkwPDFThumbnailItem& other) const noexcept;

 private:
  TkwOutputImageFormat FOutputImageFormat = TkwOutputImageFormat::ifBMP;
  PixelFormat FImagePixelFormat = PixelFormat::Rgb24;
  int FJPEGQuality = 100;
  int FIndexNo = -1;
  int FObjNo = 0;
};

// A graphics state written for an opacity: its object and its resource name ("/GS" and digits).
class TkwPDGState : public TObject {
 public:
  int GetObjNo() const noexcept { return FObjNo; }
  void SetObjNo(int value) noexcept { FObjNo = value; }
  const std::string& GetTag() const noexcept { return FTag; }
  void SetTag(std::string value) { FTag = std::move(value); }

 private:
  int FObjNo = 0;
  std::string FTag;
};

// One rendered page of the written file: its page object and its size in points.
class TkwPageInfo : public TObject {
 public:
  int GetObjNo() const noexcept { return FObjNo; }
  void SetObjNo(int value) noexcept { FObjNo = value; }
  double GetWidth() const noexcept { return FWidth; }
  void SetWidth(double value) noexcept { FWidth = value; }
  double GetHeight() const noexcept { return FHeight; }
  void SetHeight(double value) noexcept { FHeight = value; }

 private:
  int FObjNo = 0;
  double FWidth = 0;
  double FHeight = 0;
};

// A glyph's advance in three parts: space before, the glyph's own width, space after.
struct TABC {
  int abcA = 0;
  unsigned abcB = 0;
  int abcC = 0;
  friend bool operator==(const TABC&, const TABC&) = default;
};

// One shaped glyph: its index in the font, its advance (A + B + C, pixels of the shaping font), its running
// number in the analysed text and the face that shaped it.
struct TkwGlyphInfo {
  std::uint16_t FID = 0;
  int FAdvWidth = 0;
  TABC FABCWidth;
  int FPosition = 0;
  UnicodeString FFontName;
  // Where the glyph is drawn from its pen position (right and up), thousandths of the em.
  int FXOffset = 0;
  int FYOffset = 0;
  friend bool operator==(const TkwGlyphInfo&, const TkwGlyphInfo&) = default;
};
using TkwGlyphInfoList = std::vector<TkwGlyphInfo>;

enum class TkwGlyphType : std::uint8_t { gdComplex, gdLigature, gdRTL };
enum class TkwScriptVisAttr : std::uint8_t { svClusterStart, svDiacritic, svZeroWidth };

// What shaping found about one run of text. Positions are 0-based; EndPos is where the next run starts.
struct TkwRunInfo {
  TkwSet<TkwGlyphType> GlyphType;
  int StartPos = 0;
  int EndPos = 0;
  bool IsFontMapped = false;
  std::vector<TkwSet<TkwScriptVisAttr>> VisAttr;  // one per glyph
  bool ScriptProcessingRequired = false;
  UnicodeString MappedFontName;
  // No face has every glyph of the run: it carries the last face's glyphs, 0 where that face lacks one.
  bool GlyphsMissing = false;
};
// Per character, the index of its first glyph.
using TkwWordArray = std::vector<std::uint16_t>;

// One shaped text run kept by the text writer. Owns its font and glyphs.
class TkwRunStore : public TObject {
 public:
  const WideString& GetRunText() const noexcept { return FRunText; }
  void SetRunText(WideString value) { FRunText = std::move(value); }
  const Font& GetFont() const noexcept { return FFont; }
  void SetFont(Font value) { FFont = std::move(value); }
  const TkwGlyphInfoList& GetGlyphInfoList() const noexcept { return FGlyphInfoList; }
  TkwGlyphInfoList& GetGlyphInfoList() noexcept { return FGlyphInfoList; }
  // Takes the glyphs in place of those held.
  void SetGlyphInfoList(TkwGlyphInfoList value) noexcept { FGlyphInfoList = std::move(value); }
  const TkwRunInfo& GetRunInfo() const noexcept { return FRunInfo; }
  void SetRunInfo(const TkwRunInfo& value) { FRunInfo = value; }
  const TkwWordArray& GetLogClust() const noexcept { return FLogClust; }
  void SetLogClust(TkwWordArray value) noexcept { FLogClust = std::move(value); }
  int GetAngle() const noexcept { return FAngle; }
  void SetAngle(int value) noexcept { FAngle = value; }

 private:
  WideString FRunText;
  Font FFont;
  TkwGlyphInfoList FGlyphInfoList;
  TkwRunInfo FRunInfo;
  TkwWordArray FLogClust;
  int FAngle = 0;
};

// Where a visible signature field lies on its page: in the engine's measurement unit, relative to the
// page's content area.
class TkwSigFieldBounds : public TObject {
 public:
  TkwSigFieldBounds() = default;
  TkwSigFieldBounds(const TkwSigFieldBounds&) = delete;
  TkwSigFieldBounds& operator=(const TkwSigFieldBounds&) = delete;

  void Assign(const TkwSigFieldBounds& source) noexcept;
  double GetLLeft() const noexcept { return FLLeft; }
  void SetLLeft(double value) noexcept { FLLeft = value; }
  double GetLTop() const noexcept { return FLTop; }
  void SetLTop(double value) noexcept { FLTop = value; }
  double GetLRight() const noexcept { return FLRight; }
  void SetLRight(double value) noexcept { FLRight = value; }
  double GetLBotom() const noexcept { return FLBotom; }
  void SetLBotom(double value) noexcept { FLBotom = value; }

 private:
  double FLLeft = 0;
  double FLTop = 0;
  double FLRight = 0;
  double FLBotom = 0;
};

enum class TkwSigFieldAppearenceOption : std::uint8_t {
  sfaoShowName, sfaoShowReason, sfaoShowLocation, sfaoShowDate, sfaoShowLabels
};
using TkwSigFieldAppearenceOptions = TkwSet<TkwSigFieldAppearenceOption>;

// The visible signature field: whether it shows, its name, bounds, page, background, what its appearance
// says and in which font. Owns its bounds and font.
class TkwFieldProperties : public TObject {
 public:
  TkwFieldProperties() = default;
  TkwFieldProperties(const TkwFieldProperties&) = delete;
  TkwFieldProperties& operator=(const TkwFieldProperties&) = delete;

  bool GetVisible() const noexcept { return FVisible; }
  void SetVisible(bool value) noexcept { FVisible = value; }
  const WideString& GetFieldName() const noexcept { return FFieldName; }
  void SetFieldName(WideString value) { FFieldName = std::move(value); }
  TkwSigFieldBounds& GetFieldBounds() noexcept { return FFieldBounds; }
  const TkwSigFieldBounds& GetFieldBounds() const noexcept { return FFieldBounds; }
  // Copies the four bounds.
  void SetFieldBounds(const TkwSigFieldBounds& value) noexcept { FFieldBounds.Assign(value); }
  TColor GetFillColor() const noexcept { return FBackColor; }
  void SetFillColor(TColor value) noexcept { FBackColor = value; }
  int GetPageNumber() const noexcept { return FPageNumber; }
  void SetPageNumber(int value) noexcept { FPageNumber = value; }
  TkwSigFieldAppearenceOptions GetFieldAppearenceOptions() const noexcept { return FFieldAppearenceOptions; }
  void SetFieldAppearenceOptions(TkwSigFieldAppearenceOptions value) noexcept { FFieldAppearenceOptions = value; }
  Font& GetFont() noexcept { return FFont; }
  void SetFont(const Font& value) { FFont = value; }

 private:
  bool FVisible = true;
  WideString FFieldName;
  TkwSigFieldBounds FFieldBounds;
  TColor FBackColor = clWhite;
  int FPageNumber = 1;
  TkwSigFieldAppearenceOptions FFieldAppearenceOptions;
  Font FFont;
};

}  // namespace kw::writer
