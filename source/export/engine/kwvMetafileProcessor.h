#pragma once

// The metafile interpreter: walks the records of an enhanced metafile with a device-context-like state
// (colours, modes, mapping, world transform, current position, selected tools, saved states and the
// metafile's object table) and turns the drawing records into items of an export engine's current lists.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "EmfReader.h"
#include "FontFace.h"
#include "Metafile.h"
#include "Set.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {

enum class TkwEMFAlignments : std::uint8_t {
  TA_NOUPDATECP, TA_UPDATECP, TA_LEFT, TA_RIGHT, TA_CENTER, TA_TOP, TA_BOTTOM, TA_BASELINE, TA_RTLREADING,
  TA_MASK
};
using TkwEMFAlignment = TkwSet<TkwEMFAlignments>;

// The set a metafile text alignment value stands for.
[[nodiscard]] TkwEMFAlignment TextAlignToSet(std::uint32_t align) noexcept;

// A world transform as metafiles write it.
struct TkwXForm {
  double eM11 = 1, eM12 = 0, eM21 = 0, eM22 = 1, eDx = 0, eDy = 0;
  friend bool operator==(const TkwXForm&, const TkwXForm&) = default;
};

// A font of the object table: the engine font plus the escapement (tenths of a degree) and the logical
// height it was created with.
struct TkwFont : Font {
  int FRotateFont = 0;
  int FActualHieght = 0;
};

// The first eight bytes of a logical palette: version, number of entries and the first entry.
struct TkwPalette {
  std::uint8_t FLogPalette[8] = {0, 3, 0, 0, 0, 0, 0, 0};
};

enum class TkwGDIOBJType : std::uint8_t { goPen, goBrush, goFont, goPalette, goNone };

// One entry of the object table.
struct TkwGDIOBJ {
  explicit TkwGDIOBJ(TkwGDIOBJType type) : FGDIOBJType(type) {}
  TkwGDIOBJType FGDIOBJType;
  CanvasPen FPen;
  EngineBrush FBrush;
  TkwFont FFont;
  TkwPalette FPalette;
  TkwPenJoinStyle FPenJoinStyle = TkwPenJoinStyle::pjsNone;
  TkwPenCapStyle FPenCapStyle = TkwPenCapStyle::pcsNone;
  TkwPenGeometry FPenGeometry;
};

// One saved device state.
struct TkwMetaState {
  TkwFont FFont;
  EngineBrush FBrush;
  CanvasPen FPen;
  TkwPenJoinStyle FPenJoinStyle = TkwPenJoinStyle::pjsNone;
  TkwPenCapStyle FPenCapStyle = TkwPenCapStyle::pcsNone;
  TkwPenGeometry FPenGeometry;
  TColor FCurrentTextColor = 0;
  int FBKMode = 2;
  std::uint32_t FMapMode = 0;
  TkwXForm FXForm;
  TSize FWinExtent{1, 1};
  TSize FViewExtent{1, 1};
  TPoint FWinOrg;
  TPoint FViewOrg;
  TkwEMFAlignment FTextAlign;
  std::uint32_t FPolyFillMode = 0;
  int FSymbolCharsetFontIdx = -1;
  int FClipItems = 0;  // clip items made since the state before this one was saved
};

// Metrics of a font in points: flags as a PDF font descriptor's, then the vertical measures.
struct TkwFontInfo {
  int FfiFlags = 0;
  double FfiAscent = 0, FfiDescent = 0, FfiCapHeight = 0, FfiStrikeoutSize = 0, FfiStrikeoutPosition = 0,
         FfiUnderscoreSize = 0, FfiUnderscorePosition = 0;
};

// Turns one enhanced metafile (a Windows metafile arrives converted) into items of the engine's current
// lists: text items to the text list when the engine keeps text apart, everything else to the document
// list. Malformed records (a count or offset outside the record, an object index outside the table) are
// skipped; a record whose size is wrong ends the walk. The engine must outlive the processor. Not
// thread-safe; one processor serves one metafile.
class TkwMetafileProcessor {
 public:
  explicit TkwMetafileProcessor(TkwCustomDocumentEngine& engine);
  TkwMetafileProcessor(const TkwMetafileProcessor&) = delete;
  TkwMetafileProcessor& operator=(const TkwMetafileProcessor&) = delete;

  // startX, startY: engine pixels added to every page coordinate emitted.
  void Execute(const Metafile& metafile, double startX, double startY);
  void Execute(std::span<const std::uint8_t> emf, double startX, double startY);

  // Text drawn at the current position is strung together.
  bool CombineCharsToSentence = false;

  // --- State, readable for tests ---
  const CanvasPen& GetCurrentPen() const noexcept { return FCurrentPen; }
  const EngineBrush& GetCurrentBrush() const noexcept { return FCurrentBrush; }
  const TkwFont& GetCurrentFont() const noexcept { return FCurrentFont; }
  const TkwPalette& GetCurrentPalette() const noexcept { return FCurrentPalette; }
  TkwPenJoinStyle GetCurrentPenJoinStyle() const noexcept { return FCurrentPenJoinStyle; }
  TkwPenCapStyle GetCurrentPenCapStyle() const noexcept { return FCurrentPenCapStyle; }
  TColor GetTextColor() const noexcept { return FTextColor; }
  TColor GetBKColor() const noexcept { return FBKColor; }
  int GetBKMode() const noexcept { return FBKMode; }
  std::uint32_t GetMapMode() const noexcept { return FMapMode; }
  std::uint32_t GetROP2() const noexcept { return FROP2; }
  std::uint32_t GetPolyFillMode() const noexcept { return FPolyFillMode; }
  std::uint32_t GetStretchMode() const noexcept { return FStretchMode; }
  TkwEMFAlignment GetTextAlignment() const noexcept { return FTextAlignment; }
  const TkwXForm& GetXForm() const noexcept { return FXForm; }
  TPoint GetWindowOrigin() const noexcept { return FWindowOrigin; }
  TSize GetWindowExtent() const noexcept { return FWindowExtent; }
  TPoint GetViewPortOrigin() const noexcept { return FViewPortOrigin; }
  TSize GetViewPortExtent() const noexcept { return FViewPortExtent; }
  double GetMapMXmul() const noexcept { return FMapMXmul; }
  double GetMapMYmul() const noexcept { return FMapMYmul; }
  TPoint GetCurrentPathPoint() const noexcept { return FCurrentPathPoint; }
  int GetSavedStateCount() const noexcept { return int(FMetaState.size()); }
  bool GetIsRestoredDC() const noexcept { return FIsRestoredDC; }
  int GetSymbolCharsetFontIdx() const noexcept { return FSymbolCharsetFontIdx; }
  // The clip rectangle bitmaps are placed by, in page pixels without the start offset.
  bool GetIsClipRect() const noexcept { return FIsClipRect; }
  const TkwRect& GetClipRect() const noexcept { return FClipRect; }
  // Entry of object index n (1-based); nullptr when n is outside the table or nothing was created there.
  const TkwGDIOBJ* GetObject(std::uint32_t n) const noexcept;
  std::size_t GetObjectTableSize() const noexcept { return FGDIOBJList.size(); }

  // A logical point in page pixels, before the start offset.
  TkwPoint LogicalToPage(double x, double y) const noexcept;
  // A logical size in page pixels: the linear part of the mapping only.
  TkwPoint LogicalToPageVector(double x, double y) const noexcept;
  TkwRect RectToPage(const TRect& rect) const noexcept;

  // The font's metrics in points under the current mapping mode.
  void GetFontInfo(const Font& font, TkwFontInfo& info) const;
  // Whether the thin rectangle of a blit without a bitmap (rect, in page pixels) underlines or strikes out a
  // text item already made; the item, and the later ones on its line, then carry the decoration. The record
  // walk asks only when the countdown a text item starts runs out inside a flush, which its counting never
  // reaches: such rectangles are drawn.
  bool DetectTextDecoration(const TkwRect& rect);

 private:
  // One record; answers nothing, a malformed record is skipped.
  void EnhMetaFileRecordProc(const EmfRecord& record);
  bool StateRecord(std::uint32_t type, const EmfRecordView& v);
  bool ObjectRecord(std::uint32_t type, const EmfRecordView& v);
  // Drawing records (shapes, polylines, paths, clipping); false for a type they do not handle.
  bool DrawingRecord(std::uint32_t type, const EmfRecordView& v);

  // Text and bitmap records; false for a type they do not handle.
  bool TextRecord(std::uint32_t type, const EmfRecordView& v);
  bool BitmapRecord(std::uint32_t type, const EmfRecordView& v);
  // Where text items go: the engine's text list when it keeps text apart, else its document list.
  TkwCustomDocumentEngine::TkwSharedItems* TextList() const noexcept;
  // The reference point (X, Y) moved to the top-left corner of a run rotated by angle degrees.
  void AlignTextOrigin(std::u16string_view text, const Font& font, double& x, double& y, double angle,
                       double width) const;
  // The characters of glyph indices in the face of font; 0 for a glyph no character reaches.
  char32_t GlyphCharacter(const Font& font, unsigned glyph);
  void BlitWithoutSource(std::uint32_t type, const EmfRecordView& v);
  void PatternFill(const TkwRect& rect, const Bitmap& pattern);
  void FlushPendingRect();
  // A bitmap whose destination the transform turns, slants or mirrors is placed by its corner and edges; its
  // rectangle becomes the box around it. False when the placement is not finite.
  bool PlaceTurnedImage(TkwImageItem& item, double xDest, double yDest, double cxDest, double cyDest) const;
  // Stores the bitmap of a blit for the item (merged into the image just before it at the same place, or a
  // resource of its own) and appends the item when it is not merged.
  void AddBlitImage(std::shared_ptr<TkwImageItem> item, Bitmap bitmap, std::span<const std::uint8_t> bmi,
                    std::span<const std::uint8_t> bits, std::uint32_t rop);
  // The image item last on the document list when it lies at exactly this rectangle; nullptr otherwise.
  TkwImageItem* FindImageAtRect(const TkwRect& rect) const;
  void AppendImageStrip(const Bitmap& strip);
  // A TkwImageStream when stream is set.
  std::shared_ptr<TkwImageItem> NewImageItem(bool stream = false) const;
  // The JPEG file a STRETCHDIBITS record copies whole (SRCCOPY, BI_JPEG, the source rectangle all of it),
  // when the engine writes pictures as JPEG without fewer colours: the writer keeps it as it is. nullopt for
  // any other record.
  std::optional<std::span<const std::uint8_t>> WholeJpeg(const EmfRecordView& v) const;
  // A TkwImageStream item of the JPEG file, its data a stream resource.
  void AddJpegImage(std::shared_ptr<TkwImageItem> item, std::span<const std::uint8_t> jpeg);
  int AddResource(Bitmap bitmap, std::optional<MD5Digest> digest);

  // Mapping.
  TkwPoint TransformPoint(double x, double y) const noexcept;
  // Logical units to page pixels of the page mapping alone, per axis (signed).
  double PageScaleX() const noexcept;
  double PageScaleY() const noexcept;
  void UpdateMapFactors() noexcept;
  // A pen width in page pixels: the width scaled by the mapping's linear part.
  double ScaleLength(double length) const noexcept;
  // A font height in page pixels: scaled by the mapping's vertical scale, sign kept, never 0 unless h is.
  int ScaleFontHeight(int h) const noexcept;
  // How text of the current font is drawn under the current transform: page pixels per logical unit
  // along the baseline, the baseline's angle (degrees, counter-clockwise), and for a font given by its em
  // height that em in page pixels and the glyphs' width against their height (EmHeight 0: not known).
  struct TextGeometry {
    double AdvanceScale = 1;
    double Angle = 0;
    double EmHeight = 0;
    double HorizontalScale = 1;
  };
  TextGeometry MeasureTextGeometry() const noexcept;
  TkwPoint MapPoint(double x, double y) const noexcept;  // mapped plus the start offset

  // State.
  void SaveState();
  void RestoreState(int index);
  void SelectStockObject(std::uint32_t index);
  void SetFontSymbolFlag();
  // A hatched brush takes the background colour while the background mode is opaque.
  void SyncHatchBackground();
  // The table slot for a creation record's index; nullptr when the index is outside the table.
  std::unique_ptr<TkwGDIOBJ>* CreationSlot(std::uint32_t n) noexcept;
  TkwGDIOBJ* NewGDIObject(std::unique_ptr<TkwGDIOBJ>& slot, TkwGDIOBJType type);

  // Items.
  void AddDocumentItem(std::shared_ptr<TkwDocumentItem> item);
  void AddClipItem(std::shared_ptr<TkwClipItem> item);
  void AddRestoreClipItem();

  TkwCustomDocumentEngine& FEngine;
  double FStartX = 0;
  double FStartY = 0;
  bool FIsRestoredDC = false;
  std::uint32_t FROP2 = 0;
  std::uint32_t FStretchMode = 0;
  std::uint32_t FPolyFillMode = 0;
  TColor FBKColor = 0xFFFFFF;
  std::uint32_t FMapMode = 0;
  TkwFont FCurrentFont;
  EngineBrush FCurrentBrush;
  CanvasPen FCurrentPen;
  TkwPenJoinStyle FCurrentPenJoinStyle = TkwPenJoinStyle::pjsNone;
  TkwPenCapStyle FCurrentPenCapStyle = TkwPenCapStyle::pcsNone;
  TkwPenGeometry FCurrentPenGeometry;
  TkwPalette FCurrentPalette;
  TkwEMFAlignment FTextAlignment{TkwEMFAlignments::TA_LEFT};
  TColor FTextColor = 0;
  TPoint FCurrentPathPoint;
  double FUpdatePathX = 0;
  int FBKMode = 2;
  TkwRect FClipRect;
  int FSymbolCharsetFontIdx = -1;
  // Entry n - 1 holds object index n; sized by the header's handle count.
  std::vector<std::unique_ptr<TkwGDIOBJ>> FGDIOBJList;
  TkwGDIOBJ* FGDIOBJ = nullptr;
  bool FProcessText = false;
  bool FProcessImage = false;
  bool FProcessShape = false;
  bool FIsClipRect = false;
  bool FIsWindowsExt = false;
  bool FIsTransApplied = false;
  TkwXForm FXForm;
  std::vector<TkwMetaState> FMetaState;
  int FClipItems = 0;  // clip items made since the last saved state (or the start)
  TPoint FViewPortOrigin;
  TSize FViewPortExtent{1, 1};
  TPoint FWindowOrigin;
  TSize FWindowExtent{1, 1};
  double FMapMXmul = 1.0;
  double FMapMYmul = 1.0;
  double FPixelsPerMmX = 96 / 25.4;
  double FPixelsPerMmY = 96 / 25.4;
  // Text and bitmap records.
  TkwRect FStretchBltRect;
  int FJustProcessedTextItem = 0;
  bool FJustProcessedStretchBltShape = false;
  std::shared_ptr<const FontFace> FGlyphFace;  // the face FGlyphCharacters belongs to
  std::unordered_map<unsigned, char32_t> FGlyphCharacters;
  int FStripResource = -1;  // the resource the last strips joined into
  int FNextOpacity = 100;   // percent, for the next fill or stroke of a path or text (the recorder's opacity comment)
  BlendMode FNextBlendMode = BlendMode::Normal;  // for the next fill or stroke of a path (the blend comment)
  std::vector<double> FNextGlyphWidths;  // per character of the next text, its glyph's own width (the recorder's comment)
};

}  // namespace kw::writer
