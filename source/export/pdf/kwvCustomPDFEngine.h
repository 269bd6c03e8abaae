#pragma once

// The PDF back end of the export engine: writes a recorded document as a classic PDF file (header, objects
// in the order they are produced, one cross-reference table, trailer), and offers the object-writing
// primitives that the page, graphics, image and font writers build on.

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DateTime.h"
#include "Streams.h"
#include "kwvCustomPlainSheetEngine.h"
#include "kwvPDFEncryption.h"
#include "kwvPDFEngineSettings.h"
#include "kwvPDFFontSubstitution.h"
#include "kwvPDFFonts.h"

namespace kw::writer {

inline constexpr const char* kPDFCRLF = "\r\n";
// The /Producer of the information dictionary.
inline constexpr const char* kPDFProducer = "Corvella Writer4.0.0.516";

// Objects 1 to 5 are the catalog, the page tree, the information dictionary, the ProcSet array and the
// resources every page shares; NextObjNo hands out the rest in increasing order, and every number handed
// out is written before the cross-reference table. Object text is bytes. Owns its settings objects; the
// output is a file it owns, or the caller's user stream. Not thread-safe. A failed write closes the file,
// which the engine then removes, and the document ends with esError and the write error.
class TkwCustomPDFEngine : public TkwCustomPlainSheetEngine {
 public:
  explicit TkwCustomPDFEngine(TObject* owner = nullptr);
  ~TkwCustomPDFEngine() override;

  // BMP, JPEG and the two CCITT formats.
  bool IsImageFormatSupported(TkwOutputImageFormat format) override;

  // --- Settings (setters that take an object own it and free the one replaced) ---
  TkwPDFPreferences& GetPDFPreferences() noexcept { return static_cast<TkwPDFPreferences&>(GetPreferences()); }
  TkwCompression& GetCompression() noexcept { return *FCompression; }
  void SetCompression(std::unique_ptr<TkwCompression> value) noexcept;
  TkwViewerPreferences& GetViewerPreferences() noexcept { return *FViewerPreferences; }
  void SetViewerPreferences(std::unique_ptr<TkwViewerPreferences> value) noexcept;
  // Face names whose fonts are never embedded.
  const std::vector<UnicodeString>& GetFontEmbedExcludeList() const noexcept { return FFontEmbedExcludeList; }
  void SetFontEmbedExcludeList(std::vector<UnicodeString> value) { FFontEmbedExcludeList = std::move(value); }
  // Kept only; simple fonts are always written with WinAnsiEncoding.
  TkwPDFFontEncoding GetFontEncoding() const noexcept { return FFontEncoding; }
  void SetFontEncoding(TkwPDFFontEncoding value) noexcept { FFontEncoding = value; }
  // Read when a document starts; changes during a document apply to the next one.
  TkwPDFEncryptionSettings& GetEncryption() noexcept { return *FEncryption; }
  void SetEncryption(std::unique_ptr<TkwPDFEncryptionSettings> value) noexcept;

  // --- Number and object texts ---
  // Four decimals, "." as separator, never an exponent; values that are not finite numbers give 0.
  static std::string FloatToPDFStr(double value);
  static std::string GetObjRef(int objNo) { return std::to_string(objNo) + " 0 R"; }
  static std::string GetObjHeader(int objNo) { return std::to_string(objNo) + " 0 obj"; }
  // "D:yyyymmddhhnnss" and the zone as +hh'mm' or -hh'mm'; offsetMinutes is local time minus UTC.
  static std::string FormatCreationDate(const DateTimeParts& local, int offsetMinutes);
  // Minutes that local time at the given wall-clock time is ahead of UTC, daylight saving included.
  static int LocalZoneOffset(const DateTimeParts& local) noexcept;
  // MD5 of the bytes of s1 followed by those of s2.
  static MD5Digest MakeFileID(std::string_view s1, std::string_view s2);
  // Appends source to dest, zlib-compressed at level when enabled, else unchanged; the bytes appended.
  static std::int64_t CompressStream(std::span<const std::uint8_t> source, Stream& dest, TkwCompressionLevel level,
                                     bool enabled);
  // The name of variant j of image resource i in the shared resources.
  static std::string ImageResourceName(std::size_t i, std::size_t j);

  int GetLastObjNo() const noexcept { return FLastObjNo; }
  const std::string& GetCreationTime() const noexcept { return FCreationTime; }
  double GetPixelToPointMultiplier() const noexcept { return FPixelToPointMultiplier; }

  // --- Page coordinates: engine pixels to the units of the content stream, whose first "cm" scales by
  // the screen resolution over the input resolution ---
  double PixelToPointX(double x) const noexcept;
  // Flipped to count from the bottom of page pageNo (1-based) when that page has a size; 0: not flipped.
  double PixelToPointY(int pageNo, double y) const noexcept;

 protected:
  void StartDocumentOutput() override;
  void EndDocumentOutput() override;
  std::unique_ptr<TkwPreferences> CreatePreferences() const override;
  int ExecuteSetupDialog() override { return kModalResultOk; }

  // --- Page output ---
  void StartPageOutput() override;
  void EndPageOutput() override;
  // The page dictionary's entries: type, parent, media box, resources, contents, annotations, transition
  // and thumbnail.
  virtual std::string GetPageObjStr();
  // Appends operator text to the content stream of the page being rendered.
  void WriteContent(std::string_view text) { FContentStream += text; }
  const std::string& GetContentStream() const noexcept { return FContentStream; }
  // The "q" levels open in the page's content stream; 1 (the page's own) right after the page starts.
  int GetGraphicsStateDepth() const noexcept { return FGraphicsStateDepth; }
  // Writes "q" and counts the level.
  void OpenGraphicsState();
  // Writes one "Q" for every level above depth (at least the page level, 1).
  void CloseGraphicsStates(int depth);
  // Appends a whole image object to the page's image buffer; it follows the page's content in the file.
  void BufferImageObject(std::string_view objectText, int objNo);
  // Page number to thumbnail; the thumbnail's object number is settled when its page ends.
  std::map<int, std::unique_ptr<TkwPDFThumbnailItem>>& GetThumbnailList() noexcept { return FThumbnailList; }
  // Lists the annotation object objNo in the current page's /Annots.
  void AddPageAnnotation(int objNo) { FAnnots += " " + GetObjRef(objNo); }

  // --- Writing primitives ---
  int NextObjNo() noexcept { return ++FLastObjNo; }
  // Records where object objNo starts, counted from the start of the file.
  void AddXRef(std::int64_t offset, int objNo);
  // Writes object objNo: text containing CR LF is bracketed as a dictionary; without closeObj the caller
  // continues the object (a stream).
  void WriteObjStr(std::string_view text, int objNo, bool closeObj);
  // Writes a stream object: its dictionary (entries, then /Length as a reference to a new length object
  // and, when compressing, the Flate filter), the data compressed and encrypted, then the length object.
  void WriteStreamObj(int objNo, std::string_view entries, std::span<const std::uint8_t> data);
  // Bytes straight to the output.
  void WriteBytes(std::string_view bytes);
  // Closes the output after a failure in a derived engine's document end, before the core's part ran.
  void CloseOutputOnError() noexcept { CloseOutput(); }
  // The number of bytes written since the header's first byte.
  std::int64_t GetOutputSize() const;

  // --- Texts of the document objects ---
  virtual std::string GetCatalogObjStr();
  virtual std::string GetTrailerEntries();
  std::string GetPagesObjStr() const;
  std::string GetResourcesObjStr() const;
  std::string GetProcSetObjStr() const;
  std::string GetInfoObjStr();
  // The value as a text string in hex: PDFDocEncoding when every character fits, else FE FF UTF-16BE.
  std::string TextStringToHex(std::u16string_view value, int objNo);

  // --- Encryption: in the clear while the document has no security handler ---
  // Writes the encryption dictionary as the next object.
  virtual void WriteEncryptDictionary();
  // Encrypts the bytes in place with the key of object objNo.
  virtual void EncryptStream(std::vector<std::uint8_t>& data, int generation, int objNo);
  // The encrypted bytes, as long as the given ones.
  virtual std::string EncryptString(std::string_view bytes, int objNo);
  // The handler of the document being written; null when it is written in the clear.
  TkwPDFEncryption* GetPDFEncrypt() const noexcept { return FPDFEncrypt.get(); }
  // The identifier written as /ID: MakeFileID of the file name and the creation date.
  virtual MD5Digest GetFileID() const;

  // --- Per-document lists that the page, image, font and graphics writers fill ---
  // Index page number - 1; null for pages not rendered.
  std::vector<std::unique_ptr<TkwPageInfo>>& GetPageList() noexcept { return FPageList; }
  // Pattern resource name (without the slash) and object number.
  std::vector<std::pair<std::string, int>>& GetPatternList() noexcept { return FPatternList; }
  // The dictionary object number of font i, named /F + i.
  std::vector<int>& GetFontTable() noexcept { return FFontTable; }
  // Per image resource index, the variants written.
  std::vector<std::vector<std::unique_ptr<TkwPDFImageSettings>>>& GetImageSettingsList() noexcept {
    return FImageSettings;
  }
  // Lives with the engine, not the document.
  std::vector<std::unique_ptr<TkwPDGState>>& GetPDGStateList() noexcept { return FPDGStateList; }
  // The background image XObject; -1 when there is none.
  int FBGImageObj = -1;
  // The bitmaps of pattern brushes, by the pattern's resource name.
  std::vector<std::pair<std::string, std::shared_ptr<const Bitmap>>> FBitmapPatterns;
  // The ICC colour space array offered as /CS0; 0 when there is none.
  int FColourSpaceObject = 0;

  // --- Font substitution: what text taught about installed faces, kept for the engine's life ---
  TkwMapFont& GetMapFont() noexcept { return FMapFont; }

  // --- A pass over the finished file (kwvPDFSigning.cpp) ---
  // Called once "%%EOF" is written, before the output is closed.
  virtual void EndOfFileWritten() {}
  // Raises EPDFSignatureError unless the bytes written so far read back and the output seeks.
  void CheckOutputReadable();
  // count bytes at offset, counted from the header's first byte.
  void ReadOutput(std::int64_t offset, void* buffer, std::size_t count);
  // Writes bytes over the output at offset, then returns to its end.
  void OverwriteOutput(std::int64_t offset, std::string_view bytes);

  // --- Vector graphics (kwvPDFVectorGraphics.cpp) ---
 public:
  // The colour operators for "r g b": rg / RG, or the /CS0 forms at the PDF/A levels.
  std::string GetCSForFill(std::string_view rgb);
  std::string GetCSForStroke(std::string_view rgb);
  // Dash, join and cap set-up of a pen style and the join and cap of the shape being rendered.
  // Dash, join and cap; dashes (in pixels), when given, in place of the style's.
  std::string GetPenStyleStr(CanvasPenStyle style, std::span<const double> dashes = {}) const;
  // The opacity state's tag followed by " gs"; one state object per opacity. Empty at PDF/A-1 (opaque).
  std::string AddOpacityGState(int opacity);
  // The "gs" of a state with the blend mode; empty for Normal and at PDF/A-1.
  std::string AddBlendModeGState(BlendMode mode);
  static std::string GetClosedPathPaintOp(const CanvasPen* pen, const EngineBrush* brush, bool closed);
  static std::string GetCurveToStr(double x1, double y1, double x2, double y2, double x3, double y3);
  // Degrees in [0, 360) of (px, py) around (xc, yc), counted as atan of the y over the x difference.
  static double GetPointAngle(double px, double py, double xc, double yc) noexcept;

 protected:
  void RenderLine(double x1, double y1, double x2, double y2, const CanvasPen& pen) override;
  void RenderRectangle(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                       const EngineBrush* brush) override;
  void RenderRoundRect(double x1, double y1, double x2, double y2, double x3, double y3, const CanvasPen& pen,
                       const EngineBrush* brush) override;
  void RenderEllipse(double x1, double y1, double x2, double y2, const CanvasPen& pen,
                     const EngineBrush* brush) override;
  void RenderPolygon(std::span<const TkwPoint> points, const EngineBrush* brush, const CanvasPen& pen,
                     bool closed) override;
  void RenderArc(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                 const CanvasPen& pen) override;
  void RenderPie(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                 const CanvasPen& pen, const EngineBrush* brush) override;
  void RenderChord(double x1, double y1, double x2, double y2, double x3, double y3, double x4, double y4,
                   const CanvasPen& pen, const EngineBrush* brush) override;
  void RenderPolyBezier(std::span<const TkwPoint> points, const CanvasPen& pen) override;
  void RenderPath(TkwPathItem& item) override;
  void RenderClip(TkwClipItem& item) override;
  void RenderEOF(TkwEOFItem& item) override;
  void RenderPolyDraw(TkwPolyDrawItem& item) override;
  // The name (without slash) of the tiling pattern of a hatch style, its object reserved on first use;
  // empty for the solid and clear styles.
  virtual std::string RegisterPattern(CanvasBrushStyle style);
  // A coloured pattern of the brush's hatch over its background colour; empty for a brush without both.
  std::string RegisterOpaqueHatch(const EngineBrush& brush);
  // A coloured pattern tiling the brush's bitmap, one bitmap pixel to one input pixel; empty for a brush
  // without a bitmap.
  std::string RegisterBitmapPattern(const EngineBrush& brush);
  // Clears the path and clip state; called at every page start.
  void ResetVectorState() noexcept;
  // The "q" levels a clip can pop back to; empty while no clip is in force.
  const std::vector<int>& GetClipLevels() const noexcept { return FClipLevels; }

 private:
  enum class TPathStatus : std::uint8_t { psNoPath, psPathBegins, psPathEnds };
  bool InPath() const noexcept { return FPathStatus == TPathStatus::psPathBegins; }
  std::string PointStr(double x, double y) const;
  // Dash, width and colour of the pen; a geometry's width and dashes, when it has them, in place of the pen's.
  std::string PenSetup(const CanvasPen& pen, const TkwPenGeometry* geometry = nullptr);
  std::string FillSetup(const EngineBrush& brush, bool& hatched);
  std::string OpacitySetup();
  void PathMoveTo(double x, double y);
  // Starts a new subpath at (x, y) unless the path already stands there.
  void PathStart(double x, double y);
  void PathLineTo(double x, double y);
  std::string ArcPathStr(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                         double y4) const;
  void PaintClosedShape(const std::string& path, const CanvasPen& pen, const EngineBrush* brush);
  // Opens a clip level: mode 5 first pops every clip level; other modes nest.
  void OpenClipLevel(std::uint32_t mode);
  void PopClipLevels(std::size_t keep);

  TPathStatus FPathStatus = TPathStatus::psNoPath;
  std::string FPath;
  bool FHasCurrentPoint = false;
  TkwPoint FCurrentPoint;
  TkwPoint FInitialPos;
  bool FIsPathClosed = false;
  std::vector<int> FClipLevels;
  std::map<int, std::string> FOpacityTags;
  std::map<BlendMode, std::string> FBlendModeTags;

  // --- Text output and link annotations (kwvPDFTextOutput.cpp) ---
 protected:
  // Writes the item's first line: its runs as text objects with their backgrounds, decorations and the
  // link annotations of the addresses and paths found in the line.
  void RenderText(TkwTextItem& item) override;
  // The document's font for a run store (horizontal writing), created when missing.
  TkwPDFFont& FindRunFont(const TkwRunStore& store);
  // The index (resource /F + index) of the document's font for the face, created when missing: a WinAnsi
  // simple font, or with cid an Identity-H composite one.
  int FontTableIndex(const Font& font, bool cid);
  TkwPDFFont& GetPDFFont(int index) { return *FPDFFonts.at(std::size_t(index)); }
  // Embeds font index whatever the embedding preference (as a subset when the preference embeds none): for
  // faces no reader can stand in for.
  void EmbedFontAlways(int index);
  // The font objects of every font of the table, written at document end.
  void WriteFontObjects();

 private:
  void CollectRun(std::u16string_view text, int runIndex, int runCount, TkwGlyphInfoList& glyphs,
                  const TkwRunInfo& info, const std::vector<std::uint16_t>& logClust);
  void FinishRunStore();
  // Writes the run stores of the current line and frees them.
  void FlushRuns();
  // a: the line-fit spacing in engine pixels added after every character of a plain run.
  void WriteTextRun(TkwRunStore& store, double a, int k);
  void WriteLineLinks(double left, double top, double bottom);
  TkwPDFFont& FindFont(const Font& font, bool cid, bool identityH);
  // Advance in pixels of the plain characters of text at the item's size, in font.
  double PlainTextWidth(std::u16string_view text, const TkwPDFFont& font, const Font& itemFont) const;
  double StoreAdvance(const TkwRunStore& store, double a);

  TkwTextItem* FCurrentTextObj = nullptr;
  UnicodeString FCurrentLine;
  double FRunTextX = 0;
  double FRunTextY = 0;
  std::unique_ptr<Font> FRunFont;
  // Pixels from the top of the line to its baseline: the item font's ascent; -1 when its face is unknown.
  double FRunAscent = -1;
  std::unique_ptr<TkwRunStore> FRunStore;
  std::vector<std::unique_ptr<TkwRunStore>> FRunStoreList;
  // The fonts of FFontTable, in the same order.
  std::vector<std::unique_ptr<TkwPDFFont>> FPDFFonts;
  std::set<int> FEmbedAlways;

  // --- Images, patterns, poly shapes and the page background (kwvPDFImages.cpp, kwvPDFPatterns.cpp) ---
 public:
  // The CCITT data of a picture for ifCCITT3 (one-dimensional) or ifCCITT4 (Group 4), pixels of luminance
  // below 128 black; the core engine has no encoder and answers nullptr, and the picture is then written
  // as an ifBMP one.
  virtual std::unique_ptr<MemoryStream> EncodeCCITT(const Bitmap& bitmap, TkwOutputImageFormat format);
  // "/Filter" and the filter of an image format; ifBMP only while compression is on; empty for formats
  // the writer does not produce.
  std::string GetImageFilter(TkwOutputImageFormat format) const;
  // The pixel rows, top to bottom, as 8-bit red, green and blue without filler; transparent pixels are laid
  // over white unless keepColour, which keeps the colour for a soft mask to cover.
  [[nodiscard]] static std::unique_ptr<MemoryStream> BitmapToRGB(const Bitmap& bitmap, bool keepColour = false);

 protected:
  void RenderImage(TkwImageItem& item) override;
  void RenderImageStream(TkwImageStream& item) override;
  void RenderPolyShapeItem(TkwPolyShapeItem& item, bool closed) override;
  void RenderPolyPolygon(TkwPolyPolygonItem& item) override;
  // Writes the registered patterns, the background picture's first when one was written (document end).
  void WritePatterns();
  // The page's background colour and picture, at the start of its content.
  void DrawPageBackground();

 private:
  // The placement and drawing operators of the image variant named "/Img" + key.
  std::string PlaceImage(const std::string& key, const TkwImageItem& item);
  // Writes and places a stencil (a picture of one colour and clear parts) or a black and white picture as
  // one bit a pixel; false, writing nothing, for any other picture.
  bool WriteOneBitImage(const TkwImageItem& item, const Bitmap& bitmap, bool alpha);
  // The frame and background of an image, by its display rectangle.
  std::string DrawImageFrame(const TkwImageItem& item);
  int WriteBackgroundImage(const Bitmap& bitmap);
  // Writes an image XObject, its data encrypted, into the page's image buffer.
  void WriteImageObject(int objNo, const std::string& entries, std::vector<std::uint8_t> data);
  // Writes the 8-bit alpha of a picture with transparent pixels as a soft mask and answers its object;
  // 0 for an opaque picture and where soft masks are not allowed.
  int WriteSoftMask(const Bitmap& bitmap);
  // Appends the variant written for the item to its resource's list and answers its key.
  std::string AddImageVariant(const TkwImageItem& item, int objNo);
  std::string HatchFillText(const EngineBrush& brush);

  double FBackgroundImageLeft = 0;
  double FBackgroundImageTop = 0;
  double FBackgroundImageWidth = 0;
  double FBackgroundImageHeight = 0;

 private:
  void WriteHeader();
  void WriteDocumentObjects();
  // Writes a null object for every number handed out but never written.
  void WriteMissingObjects();
  void WriteXRefAndTrailer();
  void CloseOutput() noexcept;
  void ClearDocumentLists() noexcept;
  void ClearPageOutputLists() noexcept;
  // Gives the current page's thumbnail its object: that of an equal thumbnail of the same image written
  // for an earlier page, else a new one.
  void NumberThumbnail();
  void WritePageContentStream();
  // Raises ExPDFANotAllowed when encryption is asked for at a PDF/A level.
  void CheckEncryptionAllowed();
  // The document's handler from the settings, the file name and the creation date; none when disabled.
  void CreateEncryptionHandler();

  std::unique_ptr<TkwCompression> FCompression = std::make_unique<TkwCompression>();
  std::unique_ptr<TkwViewerPreferences> FViewerPreferences = std::make_unique<TkwViewerPreferences>();
  std::vector<UnicodeString> FFontEmbedExcludeList;
  TkwPDFFontEncoding FFontEncoding = TkwPDFFontEncoding::feWinAnsiEncoding;
  double FPixelToPointMultiplier;

  std::unique_ptr<Stream> FOwnedOutput;
  Stream* FOutputStream = nullptr;
  std::int64_t FOutputStart = 0;
  // Offset of each object by number; -1 while not written. Entry 0 is unused.
  std::vector<std::int64_t> FXRefTable;
  int FLastObjNo = 0;
  std::string FCreationTime;
  std::vector<std::unique_ptr<TkwPageInfo>> FPageList;
  std::vector<std::pair<std::string, int>> FPatternList;
  std::vector<int> FFontTable;
  std::vector<std::vector<std::unique_ptr<TkwPDFImageSettings>>> FImageSettings;
  std::map<std::string, std::string> FStencilFills;  // image key -> the fill colour its stencil paints in
  std::vector<std::unique_ptr<TkwPDGState>> FPDGStateList;

  // The page being rendered: its content, the objects it reserved and the image objects written for it
  // (offsets count from the start of FImageStream).
  std::string FContentStream;
  int FContentsObjNo = 0;
  int FLengthObjNo = 0;
  int FGraphicsStateDepth = 0;
  std::string FAnnots;
  std::string FImageStream;
  std::vector<std::pair<std::int64_t, int>> FImageXRefList;
  std::map<int, std::unique_ptr<TkwPDFThumbnailItem>> FThumbnailList;
  // Per image resource index, the thumbnails already given an object.
  std::vector<std::vector<std::unique_ptr<TkwPDFThumbnailItem>>> FThumbnailReuseList;
  std::unique_ptr<TkwPDFEncryptionSettings> FEncryption = std::make_unique<TkwPDFEncryptionSettings>();
  std::unique_ptr<TkwPDFEncryption> FPDFEncrypt;
  int FEncryptionObjNo = 0;
  TkwMapFont FMapFont;

  // --- Outlines, thumbnails, attachments and metadata (kwvPDFOutlines.cpp, kwvPDFAttachments.cpp,
  // kwvPDFMetadata.cpp) ---
 public:
  // Page pageNo's thumbnail shows the graphic, which joins the image resources; only while a document is
  // started. With ProcessAfterEachPage the first thumbnail given for a page stays, else the last one.
  void AddThumbnailImage(const TkwGraphic& graphic, int pageNo);
  // The same with an image resource added before; a resource without pixels gives no thumbnail.
  void AddThumbnailImage(int index, int pageNo);
  // Embeds the file folder + "/" + name (both UTF-8) when the document ends; ignored when either is empty.
  // A file that cannot be read then is left out altogether. Raises ExPDFANotAllowed at PDF/A-1 and PDF/A-2.
  virtual void AttachFile(const std::string& folder, const std::string& name);
  // Attachments may be given before the document starts; they go with the document that ends, also when
  // ending it fails.
  void EndDoc() override;
  // Name and folder of each attachment, in the order given; emptied when a document ends.
  const std::vector<std::pair<std::string, std::string>>& GetAttachments() const noexcept {
    return FAttachDocumemetFileList;
  }

 protected:
  // The outline tree of the table-of-contents entries; nothing without entries.
  void WriteOutlines();
  // Every numbered thumbnail image, each object once.
  void WriteThumbnails();
  // Writes the embedded files, their name tree and the names dictionary; the dictionary's reference, empty
  // when no attachment could be read.
  std::string GetEmbeddedFilesRef();
  // Writes a copy of the sRGB profile stream; its object number as text.
  std::string GetDestinationProfileObjStr();
  // Writes the XMP packet at the PDF/A levels, or when custom descriptions exist; its object number as text,
  // else empty.
  std::string GetMatafileDictionaryObjStr();
  // rdf:Description elements (UTF-8 XML) that join the metadata packet.
  virtual std::string GetCustomMetadataDescriptions() { return {}; }
  // The catalog's names, metadata, output intent, outline and associated-files entries.
  std::string GetDocumentExtrasStr();
  // At the PDF/A levels: the ICC colour space that the shared resources offer as /CS0.
  void WriteICCColourSpace();

 private:
  std::string GetXMPPacket();
  // Writes the /Filespec dictionary and embedded file of one attachment; 0 when the file cannot be read.
  int WriteAttachment(const std::string& name, const std::string& folder);

  std::vector<std::pair<std::string, std::string>> FAttachDocumemetFileList;
  // The /Filespec dictionaries written for the catalog's /AF, with their file names.
  std::vector<std::pair<int, std::string>> FAttachFileSpecs;
  int FOutlines = 0;
  int FmetadataObject = 0;
};

}  // namespace kw::writer
