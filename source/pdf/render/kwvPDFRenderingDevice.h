#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Brush.h"
#include "Pen.h"
#include "RecordedGraphics.h"
#include "kwvFontProcessor.h"
#include "kwvFontProgramText.h"
#include "kwvPDExportDevice.h"
#include "kwvPDTypes.h"

namespace kw {

class FontFace;
class Stream;
class TkwPDImageStream;
class TkwFontMap;
class TkwPD8bitFont;
class TkwPDFont;

// The size an image converter makes its bitmap; 0 (or more than the image's) takes the image's own.
struct TkwPDImageSize {
  int Width = 0;
  int Height = 0;
};

// The device that draws a PDF page for the screen. Between StartPage and EndPage it records every call
// into a display list (recorded graphics) framed by the page size in device pixels; EndPage appends that
// recording to the caller's stream, which then replays it at any scale without interpreting the page
// again. Points go to the recorder as (x, -y) and the world transform is the PDF transform conjugated by
// that flip, so a user-space point lands at (x', PageHeight - y') of its device-space image. One pen
// serves every stroke (its dashes and caps follow the state) and one solid brush every fill; opacities are
// kept on the 0..255 scale. Text, images, form XObjects and tiling patterns are drawn; shading patterns
// paint nothing. Not thread-safe; the stream and the state outlive the device.
class TkwPDImageDevice : public TkwPDExportDevice {
 public:
  // image: the stream each finished page is appended to (not owned; nullptr keeps nothing). useGDI has no
  // effect; useDualEMFPlus is kept and changes nothing in the recording.
  TkwPDImageDevice(Stream* image, bool allowAntiAlias, bool useGDI, bool useDualEMFPlus);
  ~TkwPDImageDevice() override;
  TkwPDImageDevice(const TkwPDImageDevice&) = delete;
  TkwPDImageDevice& operator=(const TkwPDImageDevice&) = delete;

  // ---- Recording budget and direct drawing
  static constexpr std::size_t kNoRecordingBudget = std::numeric_limits<std::size_t>::max();
  // Direct drawing hands the recording on in parts of about this many bytes.
  static constexpr std::size_t kDirectPartBytes = std::size_t{1} << 20;
  // Bytes the recording of a page may take in memory; kNoRecordingBudget (the default) sets no limit. A page
  // whose recording grows beyond it keeps nothing: what it recorded is dropped, the rest of the page is
  // interpreted without recording or decoding images, EndPage appends nothing to the stream, and
  // IsOverBudget answers true until the next StartPage. Such a page is to be drawn directly.
  std::size_t GetRecordingBudget() const noexcept { return FRecordingBudget; }
  void SetRecordingBudget(std::size_t value) noexcept { FRecordingBudget = value; }
  bool IsOverBudget() const noexcept { return FOverBudget; }
  // Draws pages directly: the recording goes to output in parts of about kDirectPartBytes while the page is
  // interpreted, and its last part at EndPage, each part dropped once handed on; a RecordedGraphicsPlayer
  // plays them onto a target as the one recording they make. Nothing goes to the stream and no budget
  // applies. An empty function records pages again.
  // Keeps each page's recording in memory for TakeRecording instead of writing it to the stream, which saves
  // writing and reading back its images (a page over its budget keeps none). Off by default.
  void SetKeepRecording(bool value) noexcept { FKeepRecording = value; }
  // The recording the last page kept; nullptr when it kept none or it was taken.
  std::unique_ptr<RecordedGraphics> TakeRecording() noexcept { return std::move(FKeptRecording); }
  using TDirectOutput = std::function<void(const RecordedGraphics&)>;
  void SetDirectOutput(TDirectOutput output) { FDirectOutput = std::move(output); }
  // The frame of the page being drawn, or of the last one, in device pixels: the bounds of its recording.
  TRectF GetPageFrame() const noexcept {
    return {0, 0, static_cast<float>(FWidth), static_cast<float>(FPageHeight)};
  }

  // True: the page is not painted white first.
  bool GetTransparantBackground() const noexcept { return FTransparantBackground; }
  void SetTransparantBackground(bool value) noexcept { FTransparantBackground = value; }
  // True (the default): a glyph wholly outside the frame is not recorded, nor are its characters, as a page's
  // glyphs off it show nothing and are not read. An annotation's appearance keeps them: text beyond its box
  // is hidden, yet on the page.
  void SetSkipGlyphsOffFrame(bool value) noexcept { FSkipGlyphsOffFrame = value; }

  bool CheckPageSlice(TkwObject* page, double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop,
                      double sliceX, double sliceY, double sliceW, double sliceH) override;
  // Takes the page size from the state (a negative width or height is made positive there too).
  void StartPage(int nPage, TkwPDState& state) override;
  void EndPage() override;
  void SaveState(TkwPDState& state) override;
  // Brings back the last saved transform and clip, then re-applies pen, brush and opacities of state,
  // also when nothing was saved.
  void RestoreState(TkwPDState& state) override;
  // The first call of a page sets the page transform from ctm; later ones prepend ctm. ctm is not changed.
  void UpdateCTM(TkwPDState& state, const TkwPDMatrix& ctm) override;
  void UpdateLineJoin(TkwPDState& state) override;
  void UpdateLineCap(TkwPDState& state) override;
  void UpdateMiterLimit(TkwPDState& state) override;
  void UpdateLineWidth(TkwPDState& state) override;
  void UpdateFillColor(TkwPDState& state) override;
  void UpdateStrokeColor(TkwPDState& state) override;
  void UpdateFillOpacity(TkwPDState& state) override;
  void UpdateStrokeOpacity(TkwPDState& state) override;
  void UpdateBlendMode(TkwPDState& state) override;
  void Stroke(TkwPDState& state) override;
  void Fill(TkwPDState& state) override;
  void EvenOddFill(TkwPDState& state) override;
  void Clip(TkwPDState& state) override;
  void EvenOddClip(TkwPDState& state) override;
  // Strokes the path, then makes the path itself the whole clip.
  void ClipToStrokePath(TkwPDState& state) override;
  // Restores every open saved state.
  void ResetDevice(TkwPDState& state) override;

  // ---- Images and form XObjects (kwvPDFRenderingDeviceImages.cpp)
  using TImageSize = TkwPDImageSize;
  // An image is converted at no more than the device pixels it covers times this (or 512 pixels a side when
  // that is more), so that the recording still shows it sharp when replayed this much larger.
  static constexpr double kImageReplayScale = 4;
  // The scale an image is converted at instead (kImageReplayScale by default), for a recording that is
  // replayed once at a known size; values that are not positive and finite are ignored.
  double GetImageScale() const noexcept { return FImageScale; }
  void SetImageScale(double value) noexcept {
    if (std::isfinite(value) && value > 0) FImageScale = value;
  }
  // Keeps a JPEG image drawn as it is coded (8-bit gray or RGB data of the image's size, the default
  // decoding, no mask and no colour transform of its own) as its JPEG data in the recording, not decoded:
  // for a recording replayed once onto a writer that keeps such data as it is. Off by default.
  void SetRecordJpegData(bool value) noexcept { FRecordJpegData = value; }
  // Draws the image into the unit square of user space, its first row at the top, at the fill opacity. An
  // image larger than it is drawn is decoded and recorded smaller (see kImageReplayScale). An image
  // XObject is decoded once per page; later draws share that bitmap in the recording.
  void DrawImage(TkwPDState& state, TkwPDImage& image) override;
  // Runs the form's content over a copy of the state, in its matrix and clipped to its box; the device's
  // transform, clip, pen and brush are the caller's again afterwards.
  void DrawFormXObject(TkwPDState& state, TkwPDForm& form) override;
  // The bitmap ImageToBitmap makes, written as a BMP file at the stream's position.
  static void ImageToBitmapStream(TkwPDImage& image, Stream& stream);
  // Decodes the image with the converter that its depth, colour space and masks call for, at its own size or
  // at most size (nearest samples); answers whether the bitmap has an alpha channel that matters. An image
  // without a usable size leaves bitmap empty. premultiplied: an opaque image comes straight as PArgb32, the
  // format drawing takes, instead of as 24-bit colour or 8-bit gray.
  static bool ImageToBitmap(TkwPDImage& image, Bitmap& bitmap, TImageSize size = {}, bool premultiplied = false);
  // With jpegAsJpeg, a JPEG-coded three-component image with the usual decoding is copied as JPEG data
  // (format 3); anything else is written as a 24-bit BMP (format 0). The stream is rewound at the end.
  static void ImageToStream(TkwPDImage& image, Stream& stream, bool jpegAsJpeg, int& format);
  // A one-bit image of one gray component without masks as a one-bit bitmap (its palette the grays of its
  // two sample values), at its own size or at most size; false, bitmap untouched, for any other image.
  static bool ImageToOneBit(TkwPDImage& image, Bitmap& bitmap, TImageSize size = {});
  // The converters. Each sizes the bitmap as the image, or at most size, and fills it from the samples,
  // rewound by the caller.
  // 8-bit gray.
  static void ImageToGray8(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                           TImageSize size = {});
  // Painted samples in the state's fill colour, the others transparent.
  static void StencilToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                            TImageSize size = {});
  // Transparent where every sample lies within its /Mask range.
  static void ColorKeyToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                             TImageSize size = {});
  // Opaque where the /Mask image is painted, stretched to the image.
  static void MaskToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                         TImageSize size = {});
  // Alpha from the /SMask image's gray values, stretched to the image.
  static void SoftMaskToArgb(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                             TImageSize size = {});
  // 24-bit colour.
  static void ImageToRgb24(TkwPDImage& image, TkwPDImageStream& samples, Bitmap& bitmap,
                           TImageSize size = {});
  // ---- End of the images block.
  // ---- Text
  // Selects the glyph source of the state's font: its embedded program through a font processor, or else an
  // installed face chosen by name. Each font gets one source per page; the state is not changed.
  void UpdateFont(TkwPDState& state) override;
  // One glyph with its origin at (x, y) of text space, filled, stroked or both as the render mode says (3
  // and 7 paint nothing); modes 4 to 7 also gather the outline for the clip that EndTextObject sets. A font
  // size of 0 draws nothing. A glyph that is only filled is handed to the target as its outline and
  // placement, so that the target may draw it from pixels it keeps.
  void DrawChar(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                const AnsiString& charName) override;
  // The outline of one glyph with its origin at (x, y) of text space, in user space with y negated, as
  // DrawChar paints it; false (path unchanged or partial) when the font gives no outline or the numbers
  // overflow. Needs no open page.
  bool GlyphPath(TkwPDState& state, double x, double y, std::uint16_t code, const AnsiString& charName, Path& path);
  // A Type 3 glyph paints as its procedure says in render modes 0 to 2 and 4 to 6, and nothing in modes 3 and
  // 7; in modes 4 to 7 the paths its procedure fills also gather for the clip that EndTextObject sets (its
  // strokes and images do not).
  void BeginType3Glyph(TkwPDState& state) override;
  void EndType3Glyph(TkwPDState& state) override;
  // Intersects the clip with the outlines of the glyphs shown in a clipping mode since the text object
  // began; a text object that showed none leaves the clip as it was.
  void EndTextObject(TkwPDState& state) override;
  // Appends outline records of the font processor (pixels, y down) to the glyph path being built; the last
  // figure is closed. A record cut short ends the list.
  void AddGlyphOutline(const TkwPointsList& points, bool evenOdd);
  const Path& GetCurrentPath() const noexcept { return FCurrentPath; }
  // The installed-font map (family without blanks = family) used for fonts without a program; nullptr
  // (the default) takes the map of the installed fonts. Not owned.
  const TkwFontMap* GetFontList() const noexcept { return FFontList; }
  void SetFontList(const TkwFontMap* value) noexcept { FFontList = value; }
  // The installed family a font without a program is drawn with, and its style: the map's entry for the
  // font's name, else for the name without separators, "PS", "MT", "Bold" and "Italic", else
  // "Arial Unicode MS".
  static UnicodeString InstalledFamily(const TkwPDFont& font, const TkwFontMap& map, bool& bold, bool& italic);
  // The FreeType character-map tag the font's program is searched with.
  static std::uint32_t EncodingTypeOf(const TkwPDFont& font);

  // The smallest x and the largest y of the path's points; (2147483647, -2147483648) for an empty path.
  static TPointF GetPathMinXMaxY(const Path& path) noexcept;
  // m with m12, m21 and dy negated.
  static Matrix FlipMatrix(const Matrix& m) noexcept;

  // The pen and the brush as the state last set them; the recorder while a page is open, else nullptr.
  const Pen& GetPen() const noexcept { return FPen; }
  const Brush& GetBrush() const noexcept { return FBrush; }
  GraphicsTarget* GetGraphics() const noexcept { return FGraphics.get(); }

  // ---- Tiling patterns and Type 3 glyph procedures (kwvPDFRenderingDevicePatterns.cpp).
  // The most pattern cells one fill runs, the cells of patterns inside its cells counted; a fill that
  // would go beyond paints none of its cells.
  static constexpr int kMaxPatternCells = 1 << 16;
  // Runs the glyph procedure of code, found through the font entry of the page's resources named by the
  // state's font, its /Encoding /Differences and /CharProcs, in the current transform and without
  // resources. Draws nothing when any of these is missing. Always false.
  bool BeginType3Char(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                      const TkwUnicodes& unicode, int len) override;

 private:
  // Fills path (the operator's fill rule) with the tiling pattern of the state, cell by cell through the
  // pattern's content stream; shading patterns paint nothing.
  void FillWithTilingPattern(const Path& path, TkwPDState& state);
  // Cells the current outermost pattern fill may still run.
  int FPatternCellsLeft = 0;
  int FPatternDepth = 0;
  // While a cell runs: the device-space bounds it can paint within (its box within its fill's area).
  TRectF FPatternVisible;
  // While a form XObject runs: the device transform of its space, the default space of the patterns it
  // selects.
  Matrix FFormSpace;
  bool FInForm = false;
  // ---- End of the tiling-pattern block.

  // The state's path as (x, -y) figures; every closed subpath is closed as a figure.
  static Path BuildPath(const TkwPDState& state, FillMode fillMode);
  void ApplyLineDash(const TkwPDState& state);
  void FillPathWith(TkwPDState& state, FillMode fillMode);
  Argb MakeColor(const TkwRGB& rgb, double alpha) const noexcept;

  // ---- Text
  // Where one PDF font's glyphs come from on this page, and the outlines already made, at EmSize pixels
  // per em with y down.
  struct TTextFont {
    std::unique_ptr<TkwFontProcessor> Processor;  // the embedded program
    std::shared_ptr<const FontFace> Face;         // else the installed face
    bool SymbolicFace = false;                    // the face takes the character codes themselves
    bool DingbatNames = false;                    // glyph names "a1".."a191" are dingbats
    bool StretchToWidths = false;                 // the face's glyphs are scaled to the font's /Widths
    double EmSize = 1000;
    std::unordered_map<std::string, Path> Glyphs;
    // Vertical writing: the position vector of each code shown, and the CID of each glyph index when the
    // codes are glyph indices.
    std::unordered_map<std::uint16_t, std::pair<double, double>> VerticalOrigins;
    // Vertical writing: each outline of Glyphs moved so that its origin is the text position it hangs from.
    std::unordered_map<const Path*, Path> HungGlyphs;
    std::vector<int> CIDOfGlyph;
    // The glyph index of each code: of each byte of a simple TrueType font, of each CID of a CFF program
    // wrapped in OpenType. Empty when the codes reach the program as they are.
    std::vector<int> GlyphOfCode;
    // A simple font over a Type 1 or CFF program: the program's own encoding and the map FreeType makes from
    // its glyph names, as indices into its character maps; -1 for none.
    int ProgramEncodingMap = -1;
    int GlyphNameMap = -1;
  };
  [[nodiscard]] std::unique_ptr<TTextFont> MakeTextFont(TkwPDFont& font);
  // Fills a glyph placed by place with brush and hands its characters along when they are known; a glyph
  // whose characters nothing tells is an outline only.
  void FillTextGlyph(TkwPDState& state, const Brush& brush, const Path& glyph, const Matrix& place, double dx,
                     double dy, std::uint16_t code, const AnsiString& charName);
  // Whether the glyph placed by place, stroked with stroke (of width 0 for a fill), reaches into the page.
  bool ReachesPage(const Path& glyph, const Matrix& place, const Pen& stroke) const;
  // The glyph's outline at the source's em size, nullptr when the source has none for it.
  const Path* TextGlyph(TTextFont& source, const TkwPDFont& font, std::uint16_t code, const AnsiString& charName);
  // Drops the glyph sources and any gathered glyphs.
  void ResetTextFonts() noexcept;
  // Where a vertical font puts the glyph of code, relative to the text position, per unit of font size.
  static std::pair<double, double> VerticalOrigin(TTextFont& source, const TkwPDFont& font, std::uint16_t code);
  // The glyph's outline at the source's em size and the matrix that places it in user space (y negated);
  // false when there is none (unless blank, which then gives an empty outline) or the placed outline would
  // overflow the numbers.
  bool PlaceGlyph(TkwPDState& state, double x, double y, std::uint16_t code, const AnsiString& charName,
                  const Path*& glyph, Matrix& place, bool blank = false);

  std::unordered_map<const TkwPDFont*, std::unique_ptr<TTextFont>> FTextFonts;
  TTextFont* FTextFont = nullptr;  // the source of FTextFontKey
  const TkwPDFont* FTextFontKey = nullptr;
  Path FCurrentPath;
  // Glyphs shown in a clipping mode in the current text object, in device space, and whether any was.
  Path FTextClip{FillMode::Winding};
  bool FTextClipPending = false;
  // The render modes of the Type 3 glyphs whose procedures run, innermost last.
  std::vector<int> FType3Modes;
  // Within a Type 3 glyph: gathers path (user space) for the text clip when its mode clips, and answers
  // whether its mode paints.
  bool Type3GlyphPaints(const Path* path);
  const TkwFontMap* FFontList = nullptr;
  // Whether the font's /ToUnicode gives characters for the code being shown.
  bool ToUnicodeMapsShownCode(const TkwPDFont& font) const;
  // Whether the characters of the glyph being shown are the ones its outline shows: a /ToUnicode entry, a
  // glyph name that the glyph drawn answers to, or (programNamed) the embedded program's own name for it.
  // A code that only stands for itself is not certain.
  bool GlyphCharactersCertain(TkwPDFont& font, const AnsiString& charName, bool programNamed);
  // Whether the embedded program of the simple font being shown draws its Latin letters as other shapes
  // (another script's glyphs filed under Latin codes and names): of the letters its codes read as, at least
  // two and a third reach above or below the baseline where the letter does not, once per glyph source.
  bool LettersDrawnOtherwise(TkwPDFont& font);
  std::unordered_map<const TTextFont*, bool> FLettersDrawnOtherwise;  // by glyph source, until ResetTextFonts
  // Whether installed faces with TrueType outlines (bold ones, with bold) have every character of text,
  // blanks aside.
  bool InstalledFacesHave(std::u16string_view text, bool bold = false);
  // Whether text holds a format or default-ignorable character (soft hyphen, zero-width marks, joiners,
  // direction marks, variation selectors), which a face shows as nothing or as its missing-glyph box.
  static bool HasFormatCharacters(std::u16string_view text);
  // A target reads text under the name Symbol or ZapfDingbats as codes of that font's built-in encoding:
  // each character the encoding files under a code other than its own becomes that code (U+F000 and up).
  // False, with text left as it was, when the encoding has no code for one.
  static bool SymbolCodedText(std::u16string_view fontName, UnicodeString& text);
  std::unordered_map<char32_t, bool> FInstalledCharacters;  // by character, | kBoldKey for bold faces
  static constexpr char32_t kBoldKey = 0x200000;
  // Whether a simple TrueType font's encoding leads to its glyphs by their names through a character map of
  // its program (rather than the codes reaching them as they are).
  static bool EncodingReachesGlyphs(const TkwPD8bitFont& font, TkwFontProcessor& program);
  std::unordered_map<const TTextFont*, bool> FEncodingReachesGlyphs;  // by glyph source, until ResetTextFonts

  Stream* FImage;
  std::unique_ptr<RecordedGraphics> FTempImage;
  std::unique_ptr<RecordedGraphics> FKeptRecording;
  bool FKeepRecording = false;
  bool FAllowAntiAlias;
  std::unique_ptr<TkwPDMatrix> FCurrentMatrix;
  Pen FPen;
  Brush FBrush;
  std::vector<GraphicsState> FStateStack;
  double FFillOpacity = 255;
  double FStrokeOpacity = 255;
  // The face name handed along with the glyphs of the font FTextFontNameOf (compared only, never read).
  UnicodeString FTextFontName;
  const TkwPDFont* FTextFontNameOf = nullptr;
  // What FTextFontNameOf's descriptor tells of its face: bold, italic, LOGFONT pitch and family.
  bool FTextFontBold = false;
  bool FTextFontItalic = false;
  std::uint8_t FTextFontPitchAndFamily = 0;
  // Embedded programs read backwards for the characters of fonts that name none.
  std::unordered_map<const void*, std::unique_ptr<TkwFontProgramText>> FTextPrograms;
  std::unique_ptr<GraphicsRecorder> FGraphics;
  // Called by the recorder after each drawing call: hands a large enough part of a direct page on, or
  // drops a recording beyond the budget.
  void RecordingGrew();
  class TRecorder;
  std::size_t FRecordingBudget = kNoRecordingBudget;
  double FImageScale = kImageReplayScale;
  bool FRecordJpegData = false;
  bool FOverBudget = false;
  TDirectOutput FDirectOutput;
  double FWidth = 0;
  double FPageHeight = 0;
  bool FUseDualEMFPLus;
  bool FTransparantBackground = false;
  bool FSkipGlyphsOffFrame = true;
  // Images decoded on this page, by stream object and, for stencils, fill colour.
  std::map<std::pair<const void*, Argb>, std::shared_ptr<const Bitmap>> FPageImages;
};

}  // namespace kw
