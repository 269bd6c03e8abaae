#pragma once

// The base of every export engine: a page recorder. Callers draw in a measurement unit of their choice;
// the engine converts to engine pixels (the screen's pixels per inch, from the page's top-left corner),
// records items on the current page or band, and when the document ends renders each recorded page band
// by band through virtual writer hooks that a writer overrides.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Bitmap.h"
#include "Canvas.h"
#include "DateTime.h"
#include "Metafile.h"
#include "Set.h"
#include "Streams.h"
#include "kwvClasses.h"
#include "kwvConvConsts.h"
#include "kwvCustomWriterInfo.h"
#include "kwvCustomWriterItems.h"
#include "kwvCustomWriterSettings.h"

namespace kw::writer {

class TkwBaseDlg;
class TkwDocSettings;
class TRichEdit;

enum class TkwBandType : std::uint8_t { btContent, btHeader, btFooter, btWatermark, btStamp };
enum class TkwItemsToRenderKind : std::uint8_t { irText, irImage, irShape };
using TkwItemsToRender = TkwSet<TkwItemsToRenderKind>;
enum class TkwCapabilityKind : std::uint8_t {
  ckText, ckImage, ckShape, ckHeader, ckFooter, ckWatermark, ckStamp, ckImageStretch, ckImageFrame,
  ckInputRes, ckImageReusable
};
using TkwCapabilities = TkwSet<TkwCapabilityKind>;
enum class TkwEngineStatus : std::uint8_t { esNone, esStarted, esFinished, esCancelled, esError };
enum class TkwReferencePoint : std::uint8_t { rpPage, rpMargin, rpBand };
enum class TkwBackgroundDisplayType : std::uint8_t {
  dtTile, dtTopLeft, dtTopCenter, dtTopRight, dtCenterLeft, dtCenter, dtCenterRight, dtBottomLeft,
  dtBottomCenter, dtBottomRight
};

inline constexpr const char* kMsgOutputFileCreateError =
    "File could not be created!\r\n\r\nPossible cause: It could be in use by some other application";
inline constexpr int kModalResultOk = 1;
inline constexpr int kModalResultCancel = 2;

// A picture handed to the engine: pixels made in memory, or encoded bytes as read from a file or stream,
// decoded when the engine takes its copy. Its bytes, when it has any, identify it among the image
// resources; a picture made in memory is identified by its BMP encoding. A value type; copies share the
// pixels.
class TkwGraphic {
 public:
  TkwGraphic() = default;
  explicit TkwGraphic(Bitmap bitmap);
  explicit TkwGraphic(std::vector<std::uint8_t> encoded);

  // nullptr until decoded.
  const Bitmap* GetBitmap() const noexcept { return FBitmap.get(); }
  const std::vector<std::uint8_t>& GetEncoded() const noexcept { return FEncoded; }
  bool IsJPEG() const noexcept;
  // A BMP file, or pixels made in memory.
  bool IsBitmap() const noexcept;
  // The decoded size; 0 before decoding.
  int GetWidth() const noexcept { return FBitmap ? FBitmap->GetWidth() : 0; }
  int GetHeight() const noexcept { return FBitmap ? FBitmap->GetHeight() : 0; }
  // A copy with its pixels; raises EUnsupportedGraphics when there are none and the bytes do not decode.
  [[nodiscard]] TkwGraphic Decoded() const;
  // The bytes that identify the picture.
  void SaveToStream(Stream& stream) const;

 private:
  std::shared_ptr<const Bitmap> FBitmap;
  std::vector<std::uint8_t> FEncoded;
};

// Engine pixels per unit at the engines' screen resolution.
double EngineUnitToPixelFactor(TkwUnitType unit) noexcept;

// Records a document and renders it through the writer hooks. Owns its tools, settings, information and
// preferences for its whole life, and the pages, bands and states of a document from BeginDoc to EndDoc.
// The setup dialog, the e-mail adapter, the user stream and the shared settings are not owned; the
// settings component and the engine detach from each other when either is destroyed.
//
// Output files are written beside their target under a temporary name and renamed over it only when the
// document ends well, so an abandoned or failed document leaves an existing file as it was. Not
// thread-safe. Raises EFileCreateError when an output file cannot be made, and EInvalidEngineState and
// EInvalidPageNumber unless OnErrorMessage takes them.
class TkwCustomDocumentEngine : public TkwBaseComponent {
 public:
  using TkwNotifyEvent = std::function<void(TkwCustomDocumentEngine& sender)>;
  using TkwErrorMessageEvent = std::function<void(TkwCustomDocumentEngine& sender, const Exception& error)>;
  // Asked for the value of a variable "<%name%>" that the engine does not know; value comes in empty.
  using TkwCalcVariablesEvent =
      std::function<void(TkwCustomDocumentEngine& sender, const UnicodeString& name, UnicodeString& value)>;
  using TkwSharedItems = TkwBandItem::TkwSharedItems;

  explicit TkwCustomDocumentEngine(TObject* owner = nullptr);
  ~TkwCustomDocumentEngine() override;
  TkwCustomDocumentEngine(const TkwCustomDocumentEngine&) = delete;
  TkwCustomDocumentEngine& operator=(const TkwCustomDocumentEngine&) = delete;

  // --- Lifecycle ---
  virtual void BeginDoc();
  virtual void EndDoc();
  virtual void NewPage();
  virtual void BeginHeader() { BeginBand(TkwBandType::btHeader); }
  virtual void EndHeader() { EndBand(); }
  virtual void ClearHeader() { ClearBand(TkwBandType::btHeader); }
  virtual void BeginFooter() { BeginBand(TkwBandType::btFooter); }
  virtual void EndFooter() { EndBand(); }
  virtual void ClearFooter() { ClearBand(TkwBandType::btFooter); }
  virtual void BeginWaterMark() { BeginBand(TkwBandType::btWatermark); }
  virtual void EndWaterMark() { EndBand(); }
  virtual void ClearWaterMark() { ClearBand(TkwBandType::btWatermark); }
  virtual void BeginStamp() { BeginBand(TkwBandType::btStamp); }
  virtual void EndStamp() { EndBand(); }
  virtual void ClearStamp() { ClearBand(TkwBandType::btStamp); }
  // The index of the saved state; -1 without a document.
  virtual int SaveEngineState();
  // -1 restores the last saved state; the state stays saved.
  virtual void RestoreEngineState(int index);
  // Drops the states saved during the document; the one saved when it began stays.
  virtual void ClearEngineStates();
  // Makes an earlier recorded page (1-based) current again; nothing while pages are rendered as they end.
  virtual void SetWorkingPage(int pageNo);

  // Whether the writer can output images in this format; the base accepts every format.
  virtual bool IsImageFormatSupported(TkwOutputImageFormat format) { return true; }

  // --- Units and bands ---
  TkwUnitType GetMeasurementUnit() const noexcept { return FMeasurementUnit; }
  // Also gives the page, paragraph and table settings the new factor.
  void SetMeasurementUnit(TkwUnitType value);
  double GetNativeConversionFactor() const noexcept { return FNativeConversionFactor; }
  // Caller units to engine pixels; in pixels (factor 1) scaled from the input to the screen resolution.
  double XToNative(double x) const noexcept;
  double YToNative(double y) const noexcept;
  TkwRect RectToNative(const TkwRect& rect) const noexcept;
  // Converts the points in place and adds the band offset.
  void PointsToNative(std::span<TkwPoint> points) const noexcept;
  bool IsPointInBand(double x, double y) const noexcept;
  const TkwRect& GetBandRect() const noexcept { return FBandRect; }
  TkwBandType GetBandType() const noexcept { return FBandType; }
  void SetBandType(TkwBandType band);
  TkwReferencePoint GetReferencePoint() const noexcept { return FReferencePoint; }
  void SetReferencePoint(TkwReferencePoint value);
  int GetInputXRes() const noexcept { return FInputXRes; }
  int GetInputYRes() const noexcept { return FInputYRes; }
  void SetInputXRes(int value) noexcept { FInputXRes = value; }
  void SetInputYRes(int value) noexcept { FInputYRes = value; }

  // --- Pages and selection ---
  int GetCurrentPage() const noexcept { return FCurrentPage; }
  int GetPageCount() const noexcept { return FPageCount; }
  bool IsDocumentStarted() const noexcept { return FIsDocumentStarted; }
  // 0-based; nullptr outside the recorded pages or for a page already rendered and freed.
  TkwPageItem* GetPageItem(int index) const noexcept;
  // Comma or blank separated entries, quotes allowed: "n" or "a-b" (an empty a means 1, an empty b the
  // page count); entries with other characters select nothing. Empty selects every page.
  const UnicodeString& GetPagesToRender() const noexcept { return FPagesToRender; }
  void SetPagesToRender(UnicodeString value) { FPagesToRender = std::move(value); }
  bool IsPageToRender(int pageNo) const;
  // The page canvas callers may draw on; nullptr between documents.
  Canvas* GetCanvas() const noexcept { return FCanvas.get(); }
  // The items of the band or page being recorded.
  TkwSharedItems* GetCurrentDocumentItemList() const noexcept { return FCurrentDocumentItemList; }
  TkwSharedItems* GetCurrentTextItemList() const noexcept { return FCurrentTextItemList; }
  double GetCurrentOffsetY() const noexcept { return FCurrentOffsetY; }
  void SetCurrentOffsetY(double value) noexcept { FCurrentOffsetY = value; }

  // --- Output ---
  // Names are UTF-8. A name that already ends in "." + FileExtension (any case), or that names an existing
  // pipe, device or socket, is the file written; any other gets that extension appended. Ignored while a
  // document is started.
  const std::string& GetFileName() const noexcept { return FFileName; }
  void SetFileName(std::string value);
  std::string GetOutputFileName() const;
  const std::string& GetFileExtension() const noexcept { return FFileExtension; }
  void SetFileExtension(std::string value) { FFileExtension = std::move(value); }
  const UnicodeString& GetFileDescription() const noexcept { return FDescription; }
  void SetFileDescription(UnicodeString value) { FDescription = std::move(value); }
  // Not owned; ignored while a document is started.
  Stream* GetUserStream() const noexcept { return FUserStream; }
  void SetUserStream(Stream* value) noexcept;
  // The output files of the current document, as their final names.
  const std::vector<std::string>& GetEngineFileNames() const noexcept { return FEngineFileNames; }
  // A new file standing in for `name` (for a link, the file it leads to) until the document ends well; a
  // pipe, device or socket is written straight into (WriteThroughStream). On failure the document is
  // abandoned, the status becomes esError and EFileCreateError is raised.
  [[nodiscard]] std::unique_ptr<Stream> CreateOutputFile(const std::string& name);
  bool GetAbortCreation() const noexcept { return FAbortCreation; }
  // The next NewPage ends the document, discarding its output.
  void SetAbortCreation(bool value) noexcept { FAbortCreation = value; }
  TkwEngineStatus GetEngineStatus() const noexcept { return FEngineStatus; }

  // --- Tools and settings (setters copy) ---
  Font& GetFont() noexcept { return FFont; }
  void SetFont(const Font& value) { FFont = value; }
  Font& GetDefaultFont() noexcept { return FDefaultFont; }
  void SetDefaultFont(const Font& value) { FDefaultFont = value; }
  CanvasPen& GetPen() noexcept { return FPen; }
  void SetPen(const CanvasPen& value) noexcept { FPen = value; }
  EngineBrush& GetBrush() noexcept { return FBrush; }
  void SetBrush(const EngineBrush& value) { FBrush = value; }
  TkwTextEffects& GetTextEffects() noexcept { return FTextEffects; }
  void SetTextEffects(const TkwTextEffects& value) { FTextEffects.Assign(value); }
  TkwLineArtSettings& GetLineArtSettings() noexcept { return FLineArtSettings; }
  void SetLineArtSettings(const TkwLineArtSettings& value) { FLineArtSettings.Assign(value); }
  TkwFrame& GetFrame() noexcept { return FFrame; }
  void SetFrame(const TkwFrame& value) { FFrame.Assign(value); }
  TkwPageSettings& GetPage() noexcept { return FPage; }
  void SetPage(const TkwPageSettings& value) { FPage.Assign(value); }
  TkwBorder& GetPageBorder() noexcept { return FPageBorder; }
  TkwImageSettings& GetImageSettings() noexcept { return FImageSettings; }
  void SetImageSettings(const TkwImageSettings& value) { FImageSettings.Assign(value); }
  TkwTextFormatting& GetTextFormatting() noexcept { return FTextFormatting; }
  TkwTableSettings& GetTableSettings() noexcept { return FTableSettings; }
  TkwDocInfo& GetDocInfo() noexcept { return FDocInfo; }
  void SetDocInfo(const TkwDocInfo& value) { FDocInfo.Assign(value); }
  TkwPreferences& GetPreferences() noexcept { return *FPreferences; }
  void SetPreferences(const TkwPreferences& value) { FPreferences->Assign(value); }
  TkwEmailSettings& GetEMailSettings() noexcept { return FEmailSettings; }
  void SetEMailSettings(const TkwEmailSettings& value) { FEmailSettings.Assign(value); }
  TColor GetBackgroundColor() const noexcept { return FBackgroundColor; }
  void SetBackgroundColor(TColor value) noexcept { FBackgroundColor = value; }
  TkwBackgroundDisplayType GetBackgroundImageDisplayType() const noexcept { return FBackgroundDisplayType; }
  void SetBackgroundImageDisplayType(TkwBackgroundDisplayType value) noexcept {
    FBackgroundDisplayType = value;
  }
  // nullptr when there is no background picture.
  const Bitmap* GetBackgroundImage() const noexcept { return FBackgroundImage.get(); }
  void SetBackgroundImage(const Bitmap* value);
  TBiDiMode GetBiDiMode() const noexcept { return FBiDiMode; }
  void SetBiDiMode(TBiDiMode value) noexcept { FBiDiMode = value; }
  TkwItemsToRender GetItemsToRender() const noexcept { return FItemsToRender; }
  void SetItemsToRender(TkwItemsToRender value) noexcept { FItemsToRender = value; }
  TkwCapabilities GetCapabilities() const noexcept { return FCapabilities; }
  bool GetAutoPaginate() const noexcept { return FIsAutoPaginate; }
  void SetAutoPaginate(bool value) noexcept { FIsAutoPaginate = value; }

  // --- Companions (not owned) ---
  TkwBaseDlg* GetSetupDialog() const noexcept { return FSetupDialog; }
  void SetSetupDialog(TkwBaseDlg* value) noexcept { FSetupDialog = value; }
  TkwEmailAdapter* GetEmailAdapter() const noexcept { return FEmailAdapter; }
  void SetEmailAdapter(TkwEmailAdapter* value) noexcept { FEmailAdapter = value; }
  TkwDocSettings* GetSettings() const noexcept { return FSettings; }
  // Leaves the previous settings component and joins the new one, which pushes its values here.
  void SetSettings(TkwDocSettings* value);

  // --- Drawing (coordinates in the measurement unit; each call records one item) ---
  virtual void TextOut(double x, double y, const WideString& text);
  // The item clips to rect, stored in engine pixels without the band offset.
  void TextRect(const TkwRect& rect, double x, double y, const WideString& text);
  // One character after the other along the text direction, downwards (or upwards).
  void TextOutV(double x, double y, const WideString& text, bool topDown);
  // Degrees; kept as the remainder of 360 with the sign of the angle.
  void SetTextRotation(int angle) noexcept { FTextRotationAngle = angle % 360; }
  int GetTextRotation() const noexcept { return FTextRotationAngle; }
  void SetTextAlignment(TkwHAlignment value) noexcept { FTextAlignment = value; }
  TkwHAlignment GetTextAlignment() const noexcept { return FTextAlignment; }
  // In the measurement unit with the engine font; the empty text is 0 wide and as high as a blank.
  double TextWidth(const WideString& text) const;
  double TextHeight(const WideString& text) const;
  void Line(double x1, double y1, double x2, double y2);
  void Rectangle(double x1, double y1, double x2, double y2, bool isFill);
  // (x3, y3): the corner ellipse's size.
  void RoundRect(double x1, double y1, double x2, double y2, double x3, double y3, bool isFill);
  void Ellipse(double x1, double y1, double x2, double y2, bool isFill);
  void Polygon(std::span<const TkwPoint> points, bool isFill);
  void PolyLine(std::span<const TkwPoint> points);
  // The box corners, then the start and end radial points.
  void Arc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4);
  void Pie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
           bool isFill);
  void Chord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
             bool isFill);
  void PolyBezier(std::span<const TkwPoint> points);
  // The metafile's drawing becomes items at the band origin, or at (x, y) in the measurement unit.
  void PlayMetafile(Metafile& metafile);
  void PlayMetafile(double x, double y, Metafile& metafile);
  // Stretched into destRect on the page canvas; it becomes items when the canvas is processed.
  void PlayMetafile(const TkwRect& destRect, const Metafile& metafile);
  // At its size in pixels of the input resolution.
  void DrawImage(double x, double y, const TkwGraphic& graphic);
  void DrawImage(const TkwRect& imageRect, const TkwGraphic& graphic);
  // A resource added before.
  void DrawImage(const TkwRect& imageRect, int index);
  int AddImageAsResource(const TkwGraphic& graphic) { return AddGraphicAsResource(graphic, true); }
  // The resource index of the engine's decoded copy; -1 without a document or image capability, and for a
  // picture that does not decode (EUnsupportedGraphics, reported). Sets Preferences.UseImagesAsResources.
  int AddGraphicAsResource(const TkwGraphic& graphic, bool useAsResource);
  // Encoded JPEG data passed through; the item keeps a copy of the whole stream.
  void DrawJPEGDirect(const TkwRect& rect, int imagePixelWidth, int imagePixelHeight, Stream& stream);
  // JPEG data passed through as DrawJPEGDirect; any other picture is drawn as a bitmap.
  void DrawGraphicAsStream(const TkwRect& rect, const TkwGraphic& graphic);
  // The decoded picture of a resource; nullptr for a stream, a released resource or outside the list.
  const TkwGraphic* GetImageResource(int index) const noexcept;
  int GetImageResourceCount() const noexcept { return static_cast<int>(FImageResourceList.size()); }

  // --- Text the engine lays out (coordinates in the measurement unit) ---
  // With wrapAtMargin the text is wrapped at the band's right edge: the first line starts at (x, y), the
  // following ones at the band's left edge, each below the one before. Without it, TextOut(x, y, text).
  virtual void TextOut(double x, double y, const WideString& text, bool wrapAtMargin);
  // Text styled by the tags <B>, <I>, <U>, <S> and their closing forms (letter case ignored; others are
  // ignored), one text item per run, side by side. "/<" and "/>" are a literal "<" and ">", "//" a slash,
  // and a slash before any other character is dropped. Styles switched on by tags are off afterwards.
  virtual void HTMLTextOut(double x, double y, const WideString& htmlText);
  // Text wrapped inside a box with the current frame; the box is cut to the band.
  virtual void TextBox(const TkwRect& textRect, const WideString& text, TkwHAlignment hAlignment,
                       TkwVAlignment vAlignment);
  // A paragraph across the band's width, below what the band holds so far (after BeforeSpace), opened on a
  // following page when that point lies past the band; at the band's top when the band is empty.
  virtual void BeginPara();
  // Appends wrapped text to the open paragraph. The height still free in the band, in the measurement unit;
  // lines past the band move to continuation paragraphs placed on new pages by EndPara (never in the footer
  // band, where the answer is -1 and the lines stay). 0 and nothing recorded outside a paragraph.
  virtual double TextOut(const WideString& text);
  // Records the open paragraph and, with AutoPaginate, each continuation on a new page; without it the
  // continuations are dropped.
  virtual void EndPara();
  bool IsParagraphStarted() const noexcept { return FIsParagraphStarted; }
  // Rich text (RTF) laid out on pages the size of the rectangle, without margins, and drawn into that
  // rectangle on the page canvas; further pages go on new engine pages. Characters before startPos and from
  // endPos on (endPos < 0: the end) are left out. A backgroundColor other than white fills the rectangle
  // first on each page. Nothing without a document; a file that cannot be opened or read draws nothing.
  void ExportRichText(const std::string& filePath, double left, double top, double right, double bottom,
                      int startPos, int endPos, TColor backgroundColor);
  void ExportRichText(Stream& fileStream, double left, double top, double right, double bottom, int startPos,
                      int endPos, TColor backgroundColor);
  void DrawRichText(TRichEdit& richEdit, double left, double top, double right, double bottom, int startPos,
                    int endPos, TColor backgroundColor);

  // --- Text services (pixels at the fixed 96 dpi of the faces) ---
  // The text without one trailing CR LF, measured as UTF-16; the empty text is 1 pixel wide and as high as
  // a blank.
  TSize GetTextExtent(std::u16string_view text, const Font& font) const;
  // The whole text as it is.
  TSize GetWideTextExtent(std::u16string_view text, const Font& font) const;
  // The height of "W" in the font.
  int GetLineHeight(const Font& font) const { return GetTextExtent(u"W", font).cy; }
  // Word wrap into lines, continuing the last line of a non-empty list. The first line (or the list's
  // last one when it holds a single line) has firstLineWidth, every other line width. Lines keep their
  // trailing blanks; a line ended by a line break ends with CR LF. A word wider than width is cut into
  // pieces that fit, at least one character each. With autoAdjust the list becomes the text alone and the
  // answer is the text's width plus a blank and twice the pen's width; otherwise the answer is width
  // rounded, and nothing happens for a width <= 0.
  int WrapWideText(std::u16string_view text, TWideStrings& lines, const Font& font, bool autoAdjust,
                   double firstLineWidth, double width) const;
  // The same on a plain list, which gets an empty first line to fill when it comes in empty.
  int WrapText(std::u16string_view text, std::vector<UnicodeString>& lines, const Font& font, bool autoAdjust,
               double firstLineWidth, double width) const;
  // Replaces the variables when Preferences.CalculateVariables is on: with withPageVariables first the page
  // variables, then (letter case ignored) <%ShortDate%> dd/MM/yyyy, <%ShortTime%> HH:mm, <%LongDate%>
  // dddd, d MMMM yyyy (English names), <%LongTime%> HH:mm:ss, <%Author%>, <%Creator%>, <%Subject%>,
  // <%Title%>; then any other "<%name%>" through OnCalcVariables, once per name. Inserted values are not
  // scanned again.
  UnicodeString CalculateVariables(std::u16string_view text, bool withPageVariables);
  // <%Pg#%> by the current page number, <%PgCnt%> by the page count (letter case ignored).
  virtual UnicodeString ReplacePageVariables(std::u16string_view text);
  // The next e-mail address, drive path or https address in text from the 1-based pos (0: the start).
  // Found: pos is its first character and link the address (empty for a path whose last part has no
  // extension); otherwise pos stays as it is and link is empty.
  static void FindNextLink(std::u16string_view text, int& pos, UnicodeString& link);
  // Text with right-to-left runs in display order for a left-to-right line; numbers with their separators
  // stay in reading order. A text without right-to-left characters comes back unchanged.
  virtual UnicodeString ReorderBiDiText(std::u16string_view text);
  static bool IsRTLChar(char16_t c) noexcept;
  static bool IsDigitChar(char16_t c) noexcept { return c >= u'0' && c <= u'9'; }
  static bool IsNeutralChar(char16_t c) noexcept;

  // --- Events ---
  void SetOnBeforeBeginDoc(TkwNotifyEvent handler) { FOnBeforeBeginDoc = std::move(handler); }
  void SetOnAfterBeginDoc(TkwNotifyEvent handler) { FOnAfterBeginDoc = std::move(handler); }
  void SetOnBeforeEndDoc(TkwNotifyEvent handler) { FOnBeforeEndDoc = std::move(handler); }
  void SetOnAfterEndDoc(TkwNotifyEvent handler) { FOnAfterEndDoc = std::move(handler); }
  void SetOnBeforeBeginPage(TkwNotifyEvent handler) { FOnBeforeBeginPage = std::move(handler); }
  void SetOnAfterBeginPage(TkwNotifyEvent handler) { FOnAfterBeginPage = std::move(handler); }
  void SetOnBeforeEndPage(TkwNotifyEvent handler) { FOnBeforeEndPage = std::move(handler); }
  void SetOnAfterEndPage(TkwNotifyEvent handler) { FOnAfterEndPage = std::move(handler); }
  // When set, reported errors go to the handler and the operation returns without effect.
  void SetOnErrorMessage(TkwErrorMessageEvent handler) { FOnErrorMessage = std::move(handler); }
  void SetOnCalcVariables(TkwCalcVariablesEvent handler) { FOnCalcVariables = std::move(handler); }

  // --- Tables: recorded row by row, split over pages by EndTable and drawn through the render hooks ---
  // Called for every cell drawn (row -1 is the title row) with copies the handler may change.
  using TkwOnCellDrawEvent = std::function<void(TkwCustomDocumentEngine& sender, int row, int column, CanvasPen& pen,
                                                EngineBrush& brush, Font& font, TkwFrame& frame, TkwHAlignment& align)>;
  // Opens a table at (x, y) in the measurement unit; the columns, each as wide as the table settings'
  // column width, for the caller to set. nullptr without a document, while a table is open or when the point
  // lies outside the band.
  const std::vector<std::unique_ptr<TkwColumn>>* BeginTable(double x, double y, int noColumns);
  // Appends a row of the given height, or of the table settings' row height; both answer the band height
  // left below the row in the measurement unit, or -1 (in that unit) without an open table.
  double NewRow(double height);
  double NewRow();
  // A cell of the last row; nothing without a row or for a column outside the table.
  void TextOut(int columnNo, const WideString& text);
  void DrawImage(int columnNo, double width, double height, const TkwGraphic& graphic);
  // Splits the rows over pages (starting pages as needed with AutoPaginate) and closes the table.
  void EndTable();
  bool IsTableStarted() const noexcept { return FIsTableStarted; }
  // Per table ended in the current or last document: the page it starts on, the rows on each of its pages,
  // then 0.
  const std::vector<std::vector<int>>& GetRowsOnPage() const noexcept { return FRowsOnPage; }
  // Per table ended: whether its last page has been rendered.
  const std::vector<bool>& GetTableOnLastpage() const noexcept { return FTableOnLastpage; }
  void SetOnCellDraw(TkwOnCellDrawEvent handler) { FOnCellDraw = std::move(handler); }
  // Where the date and time variables take the time from; the local clock when unset.
  void SetClock(DateTimeClock clock) { FClock = std::move(clock); }
  // Empty while the local clock is used.
  const DateTimeClock& GetClock() const noexcept { return FClock; }

 protected:
  // --- Writer hooks; empty in the base ---
  virtual void StartPageOutput() {}
  virtual void EndPageOutput() {}
  virtual void StartDocumentOutput() {}
  virtual void EndDocumentOutput() {}
  // --- Render hooks. Coordinates are engine pixels with the band offset applied; a null brush is an
  // unfilled shape. The base draws every shape into a transparent bitmap for RenderBitmap, breaks text
  // boxes and paragraphs into RenderText calls and draws the page border as lines. ---
  // Each item to the hook of its class, subclasses before their bases.
  virtual void RenderItemList(TkwSharedItems& list);
  // RenderText for every text item of the list.
  virtual void RenderTextItems(TkwSharedItems& list);
  // The lines of the border sides switched on, along the current page's margins.
  virtual void RenderPageBorder();
  // Writes nothing; see ClipTextToRect.
  virtual void RenderText(TkwTextItem& item) {}
  // Frame lines, background, then the text through DrawTextInBox.
  virtual void RenderTextBox(TkwTextBoxItem& item);
  // One RenderText per line, aligned and spaced by the paragraph's settings.
  virtual void RenderParagraph(TkwParagraphItem& item);
  virtual void RenderImage(TkwImageItem& item) {}
  virtual void RenderImageStream(TkwImageStream& item) {}
  // Cell backgrounds, frame lines, text and images of the table's rows on the page being rendered.
  virtual void RenderTable(TkwTableItem& item);
  virtual void RenderCustomItem(TkwDocumentItem& item) {}
  virtual void RenderClip(TkwClipItem& item) {}
  virtual void RenderPath(TkwPathItem& item) {}
  virtual void RenderPolyPolygon(TkwPolyPolygonItem& item);
  virtual void RenderEOF(TkwEOFItem& item) {}
  virtual void RenderPolyDraw(TkwPolyDrawItem& item) {}
  virtual void RenderLine(double x1, double y1, double x2, double y2, const CanvasPen& pen);
  virtual void RenderRectangle(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                               const EngineBrush* brush);
  // (x3, y3): the corner ellipse's size.
  virtual void RenderRoundRect(double x1, double y1, double x2, double y2, double x3, double y3,
                               const CanvasPen& pen, const EngineBrush* brush);
  virtual void RenderEllipse(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                             const EngineBrush* brush);
  // An open polyline unless closed; the brush fills only a closed polygon.
  virtual void RenderPolygon(std::span<const TkwPoint> points, const EngineBrush* brush, const CanvasPen& pen,
                             bool closed);
  // The parts as one figure with the first part's pen and brush.
  virtual void RenderPolyShapeItem(TkwPolyShapeItem& item, bool closed);
  // The box corners, then the start and end radial points.
  virtual void RenderArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4, const CanvasPen& pen);
  virtual void RenderPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4, const CanvasPen& pen, const EngineBrush* brush);
  virtual void RenderChord(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                           double y4, const CanvasPen& pen, const EngineBrush* brush);
  virtual void RenderPolyBezier(std::span<const TkwPoint> points, const CanvasPen& pen);
  // A PArgb32 bitmap whose top-left pixel goes to (x, y).
  virtual void RenderBitmap(const Bitmap& bitmap, double x, double y) {}

  // --- Render services ---
  void DispatchShapeItem(TkwShapeItem& item);
  void DispatchPolyShapeItem(TkwPolyShapeItem& item);
  // Lays the item's lines out in a box whose top-left corner is the item's X, Y and renders each line that
  // fits as its own text item.
  void DrawTextInBox(const TkwTextItem& item, TkwHAlignment hAlign, const TkwRect& margins, double boxHeight,
                     double boxWidth, TkwVAlignment vAlign);
  // Cuts text, drawn at x with font, to the item's clip rectangle: false when nothing of it shows; else
  // text keeps the visible characters and x moves to where they start. Items without a clip answer true.
  bool ClipTextToRect(const TkwTextItem& item, UnicodeString& text, double& x) const;
  // The bitmap a writer embeds for an image item, as its settings and the writer's capabilities place the
  // image resource in it; empty when the item's resource has no picture.
  [[nodiscard]] Bitmap PrepareImageBitmap(const TkwImageItem& item) const;
  // The item's picture itself when PrepareImageBitmap would give a copy of it, pixel for pixel and in its
  // format; nullptr otherwise. Writers embed it without copying.
  [[nodiscard]] const Bitmap* PreparedImageAsIs(const TkwImageItem& item) const;
  // JPEG at quality (a bitmap one pixel high goes out two pixels high), else GIF reduced to 256 colours.
  [[nodiscard]] std::unique_ptr<MemoryStream> BitmapToStream(const Bitmap& bitmap, bool asJPEG, int quality) const;
  // The join and cap of the shape item being rendered.
  TkwPenJoinStyle GetPenJoin() const noexcept { return FPenJoin; }
  TkwPenCapStyle GetPenCap() const noexcept { return FPenCap; }
  // Orders the text items by Y, keeping the order of items on one Y; nothing while sorting is off.
  virtual void SortTextItems(TkwSharedItems& list);
  // Turns a metafile's records into items of the current lists, offset by (x, y) engine pixels and the band.
  virtual void ProcessMetafile(Metafile& metafile, double x, double y);
  // The modal result of the writer's own setup; the base shows nothing and answers OK.
  virtual int ExecuteSetupDialog() { return kModalResultOk; }
  virtual std::unique_ptr<TkwPreferences> CreatePreferences() const;
  // Appends the output file names to the e-mail attachments.
  virtual void AddOutputFilesToAttachments();

  // Puts an item on the current text list (text routing on, plain text items) or document list.
  void AddItem(std::shared_ptr<TkwDocumentItem> item);
  // rect is native without the band; records nothing for an index without a picture or a corner outside
  // the band.
  void PlaceImage(TkwRect rect, int index);
  // The index of an equal resource when images are reused, else of the newly added one; -1 for nullptr.
  int AddGraphicResource(std::unique_ptr<TkwGraphic> graphic);
  // Not copied and not owned: only its digest is kept.
  int AddStreamResource(Stream& stream);
  // -1 unless the writer reuses images and the preference allows it; else digest receives the stream's
  // digest and the first resource with that digest answers.
  int FindImageResource(Stream& stream, MD5Digest& digest);
  // The same for the bytes of the parts one after another, without joining them.
  int FindImageResource(std::span<const std::span<const std::uint8_t>> parts, MD5Digest& digest);
  // After a page is rendered with ProcessAfterEachPage: frees the pixels of the pictures its metafile
  // brought, but for those the repeated bands (header, footer, watermark, stamp) place. Their digests stay,
  // so a later page drawing the same picture shares its resource (and the writer's object) again.
  void ReleasePagePixels();
  // The resource's pixels stay to the end of the document (a thumbnail written last).
  void KeepImagePixels(int index) noexcept;
  void FreeImageResources() noexcept;

  // Replaces the preferences by CreatePreferences of the constructing class; derived engines with their own
  // preferences call it from their constructor.
  void InitPreferences() { FPreferences = CreatePreferences(); }
  void SetCapabilities(TkwCapabilities value) noexcept { FCapabilities = value; }
  bool GetSortTextItems() const noexcept { return FSortTextItems; }

  TkwPenJoinStyle FPenJoin = TkwPenJoinStyle::pjsNone;
  TkwPenCapStyle FPenCap = TkwPenCapStyle::pcsNone;

 private:
  // The page being rendered in engine pixels; the engine's page outside rendering.
  TRect RenderPageBounds() const;
  // Draws a shape into a bitmap covering the extent's box grown by the pen's reach (at least padding),
  // cut to the page, and hands it to RenderBitmap; draw gets the canvas and the page point of its (0, 0).
  void RenderFallback(std::span<const TkwPoint> extent, int padding, bool transparent, const CanvasPen& pen,
                      const EngineBrush* brush, const std::function<void(Canvas&, TPoint)>& draw);
  // PrepareImageBitmap's work; with copyOnly nothing is made: it receives the format of the copy of the
  // picture the bitmap would be, and stays empty when the bitmap would be drawn otherwise.
  Bitmap MakeImageBitmap(const TkwImageItem& item, std::optional<PixelFormat>* copyOnly) const;

 protected:

 private:
  friend class TkwDocSettings;
  friend class TkwMetafileProcessor;

  // A text item at (x, y) in the band with the current font, rotation, alignment and effects, without a
  // background; null when no document is open, text is not recorded or the point lies outside the band.
  std::shared_ptr<TkwTextItem> NewTextItem(double x, double y, const WideString& text);
  // The brush of text drawn through the calls: none, for the current brush fills shapes, not text.
  EngineBrush TextBrush() const { return EngineBrush{{FBrush.Color, CanvasBrushStyle::Clear}, nullptr}; }

  struct TOutputFile {
    std::string Target;
    std::string Temporary;
  };

  template <typename E>
  void ReportError();
  bool ReusesImages() const noexcept {
    return FCapabilities.Contains(TkwCapabilityKind::ckImageReusable) &&
           FPreferences->GetUseImagesAsResources();
  }
  // Converts the first `converted` points to native plus band and records the shape.
  void AddShape(TkwShapeType type, bool isFill, std::span<TkwPoint> points, std::size_t converted);
  void NotifyEvent(const TkwNotifyEvent& handler) {
    if (handler) handler(*this);
  }
  void InitDocument();
  void FinishDocument();
  // Removes the temporary output files, then finishes the document.
  void AbortDocument();
  void CommitOutputFiles();
  void DiscardOutputFiles() noexcept;
  void RenderPage();
  void RenderBand(TkwBandItem& band, TkwBandType type, bool sort);
  void ReplayCanvas();
  void OpenCanvas(const TkwPageSettings& size);
  void ComputeBandRect();
  TkwBandItem* BandOf(TkwBandType type) const noexcept;
  void MakeCurrent(TkwBandItem& band);
  void BeginBand(TkwBandType type);
  void EndBand();
  void ClearBand(TkwBandType type);
  void StoreState(TkwEngineState& state);
  void LoadState(TkwEngineState& state);

  // One slot per image resource: the engine's picture (nullptr for a stream, or while its pixels are let
  // go) and the digest (empty when there is none). Streams keep their digest from page to page: the writer
  // wrote their data once and places that object again.
  struct TImageResource {
    std::unique_ptr<TkwGraphic> Graphic;
    bool IsStream = false;
    // Brought by a page's metafile: let go by ReleasePagePixels, brought again by the next page drawing it.
    bool PagePixels = false;
  };
  std::vector<TImageResource> FImageResourceList;
  std::vector<std::optional<MD5Digest>> FImageResourceHashList;
  TkwMD5 FMD5ImageHash;
  std::vector<std::unique_ptr<TkwPageItem>> FPages;
  int FTextRotationAngle = 0;
  TkwHAlignment FTextAlignment = TkwHAlignment::haLeft;
  TkwRect FBandRect;
  int FCurrentPage = 0;
  int FPageCount = 0;
  int FDefaultState = -1;
  double FNativeConversionFactor = 1.0;
  std::unique_ptr<TkwBandItem> FHeaderItem;
  std::unique_ptr<TkwBandItem> FFooterItem;
  std::unique_ptr<TkwBandItem> FWatermarkItem;
  std::unique_ptr<TkwBandItem> FStampItem;
  std::vector<std::unique_ptr<TkwEngineState>> FEngineStateList;
  TkwBandItem* FCurrentBand = nullptr;  // the band or page whose lists are current
  TkwSharedItems* FCurrentDocumentItemList = nullptr;
  TkwSharedItems* FCurrentTextItemList = nullptr;
  double FCurrentOffsetY = 0;
  Font FFont;
  EngineBrush FBrush;
  CanvasPen FPen;
  TkwTextEffects FTextEffects;
  TkwLineArtSettings FLineArtSettings;
  TkwFrame FFrame{this};
  Metafile FMetafile;               // declared before the canvas, whose recorder writes into it
  std::unique_ptr<Canvas> FCanvas;
  TkwImageSettings FImageSettings{this};
  TkwTextFormatting FTextFormatting;
  TkwTableSettings FTableSettings;
  std::unique_ptr<TkwPreferences> FPreferences;
  std::string FFileName;
  TkwUnitType FMeasurementUnit = TkwUnitType::muPixels;
  Stream* FUserStream = nullptr;
  UnicodeString FDescription;
  std::string FFileExtension;
  TkwDocInfo FDocInfo;
  TkwPageSettings FPage{this};
  TkwBorder FPageBorder;
  TkwCapabilities FCapabilities{TkwCapabilityKind::ckText, TkwCapabilityKind::ckImage,
                                TkwCapabilityKind::ckShape};
  Font FDefaultFont;
  TColor FBackgroundColor = clWhite;
  TkwBackgroundDisplayType FBackgroundDisplayType = TkwBackgroundDisplayType::dtCenter;
  std::unique_ptr<Bitmap> FBackgroundImage;
  TkwItemsToRender FItemsToRender{TkwItemsToRenderKind::irText, TkwItemsToRenderKind::irImage,
                                  TkwItemsToRenderKind::irShape};
  UnicodeString FPagesToRender;
  TkwDocSettings* FSettings = nullptr;
  std::vector<std::string> FEngineFileNames;
  std::vector<TOutputFile> FOutputFiles;
  TkwEngineStatus FEngineStatus = TkwEngineStatus::esNone;
  TkwBaseDlg* FSetupDialog = nullptr;
  TkwReferencePoint FReferencePoint = TkwReferencePoint::rpBand;
  int FInputXRes;
  int FInputYRes;
  bool FAbortCreation = false;
  TkwNotifyEvent FOnBeforeEndDoc;
  TkwNotifyEvent FOnAfterEndDoc;
  TkwNotifyEvent FOnBeforeBeginDoc;
  TkwNotifyEvent FOnAfterBeginDoc;
  TkwNotifyEvent FOnBeforeEndPage;
  TkwNotifyEvent FOnAfterEndPage;
  TkwNotifyEvent FOnBeforeBeginPage;
  TkwNotifyEvent FOnAfterBeginPage;
  TkwErrorMessageEvent FOnErrorMessage;
  TkwCalcVariablesEvent FOnCalcVariables;
  DateTimeClock FClock;
  TkwEmailAdapter* FEmailAdapter = nullptr;
  TkwEmailSettings FEmailSettings;
  bool FNoSorting = false;
  bool FIsDocumentStarted = false;
  int FTablenumber = -1;
  bool FSortTextItems = false;
  TkwBandType FBandType = TkwBandType::btContent;
  bool FIsAutoPaginate = true;
  TBiDiMode FBiDiMode = TBiDiMode::bdLeftToRight;

  // Laid-out text: the open paragraph and its continuations, which wait for EndPara.
  // A text item at (x, y) in engine pixels with the current tools, without a background, wherever the point
  // lies.
  std::shared_ptr<TkwTextItem> NewNativeTextItem(double x, double y, const WideString& text);
  // A paragraph from x to the band's right edge (less the indents) with the current formatting and tools, its
  // lines without a background.
  std::shared_ptr<TkwParagraphItem> NewParagraphItem(double x, double y, double height);
  // Line height of the paragraph's font x its lines x its line spacing.
  double ParagraphHeight(const TkwParagraphItem& item) const;
  std::shared_ptr<TkwParagraphItem> FParagraphItem;
  std::vector<std::shared_ptr<TkwParagraphItem>> FParaItem;
  bool FIsParagraphStarted = false;
  // The table being recorded; every page it spans holds it once it is ended.
  std::shared_ptr<TkwTableItem> FTableItem;
  bool FIsTableStarted = false;
  std::vector<std::vector<int>> FRowsOnPage;
  std::vector<bool> FTableOnLastpage;
  TkwOnCellDrawEvent FOnCellDraw;
  void ClearTables() noexcept;
};

// A settings component that several engines follow: changes reach every attached engine that still has
// the component's old value. Owns its information, preferences, page settings and background picture;
// the engines are not owned, and they are detached when the component is destroyed.
class TkwDocSettings : public TkwBaseComponent {
 public:
  explicit TkwDocSettings(TObject* owner = nullptr);
  ~TkwDocSettings() override;
  TkwDocSettings(const TkwDocSettings&) = delete;
  TkwDocSettings& operator=(const TkwDocSettings&) = delete;

  // Appends the engine and pushes every value of the component into it.
  void AddEngine(TkwCustomDocumentEngine* engine);
  void RemoveEngine(TkwCustomDocumentEngine* engine) noexcept;
  const std::vector<TkwCustomDocumentEngine*>& GetEngineList() const noexcept { return FEngineList; }

  TColor GetBackgroundColor() const noexcept { return FBackgroundColor; }
  void SetBackgroundColor(TColor value);
  TkwBackgroundDisplayType GetBackgroundImageDisplayType() const noexcept { return FBackgroundDisplayType; }
  void SetBackgroundImageDisplayType(TkwBackgroundDisplayType value);
  const Bitmap* GetBackgroundImage() const noexcept { return FBackgroundImage.get(); }
  // Every attached engine gets the picture.
  void SetBackgroundImage(const Bitmap* value);
  TkwUnitType GetMeasurementUnit() const noexcept { return FMeasurementUnit; }
  void SetMeasurementUnit(TkwUnitType value);
  TkwDocInfo& GetDocInfo() noexcept { return FDocInfo; }
  TkwPreferences& GetPreferences() noexcept { return FPreferences; }
  TkwPageSettings& GetPage() noexcept { return FPage; }

 private:
  std::vector<TkwCustomDocumentEngine*> FEngineList;
  TColor FBackgroundColor = clWhite;
  TkwBackgroundDisplayType FBackgroundDisplayType = TkwBackgroundDisplayType::dtCenter;
  TkwDocInfo FDocInfo{this};
  TkwPreferences FPreferences{this};
  std::unique_ptr<Bitmap> FBackgroundImage;
  TkwPageSettings FPage{this};
  TkwUnitType FMeasurementUnit = TkwUnitType::muPixels;
  double FNativeConversionFactor = 1.0;
};

// The base of an engine's setup dialog. The library shows no form: a host that wants a dialog derives
// from this and answers ShowModal with a modal result (kModalResultCancel stops BeginDoc). The engine is
// set only while the dialog is shown.
class TkwBaseDlg : public TObject {
 public:
  virtual int ShowModal() = 0;
  TkwCustomDocumentEngine* GetEngine() const noexcept { return FEngine; }
  void SetEngine(TkwCustomDocumentEngine* value) noexcept { FEngine = value; }

 private:
  TkwCustomDocumentEngine* FEngine = nullptr;
};

}  // namespace kw::writer
