#pragma once

// Recorded graphics: a display list of Graphics calls that replays at any matrix onto a Graphics, a
// DrawingDevice or a Canvas, and that serialises to a compact binary form.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <unordered_map>
#include <vector>

#include "Exceptions.h"
#include "GraphicsTarget.h"

namespace kw {

class Canvas;
class DrawingDevice;
class Stream;
struct JpegPicture;

inline constexpr const char* kMsgInvalidRecordedGraphics = "Invalid recorded graphics";
inline constexpr const char* kMsgRecordedGraphicsTruncated = "Recorded graphics truncated";
inline constexpr const char* kMsgRecordedGraphicsVersion = "Unsupported recorded graphics version";

// Serialised recorded graphics that cannot be read; GetOffset tells where reading stopped.
class ERecordedGraphicsError : public Exception {
 public:
  ERecordedGraphicsError(const char* message, std::uint64_t offset) : Exception(message), FOffset(offset) {}
  std::uint64_t GetOffset() const noexcept { return FOffset; }

 private:
  std::uint64_t FOffset;
};

// The calls made on a GraphicsRecorder, with the page frame they were drawn for. Bitmaps are copied in, or
// shared when drawn through the shared overload (copies of a recording share them too, as they never
// change); a JPEG drawn through DrawJpeg is kept as its data, handed as such to the targets that keep it
// (a recorder, a device whose DrawJpeg takes it) and decoded for the others at each replay; pens and brushes are kept by value, paths as runs of one pool of points, so that a call costs
// about what its points take. Replaying at m maps a recorded world point p to
// target(p * T * m), where T is the transform recorded for the call and target() the target's own mapping;
// the recorded clips intersect with the target's clip of that moment, and the target's state comes back
// afterwards, also when replaying raises. A value type; not thread-safe while it is recorded into.
class RecordedGraphics {
 public:
  explicit RecordedGraphics(const TRectF& bounds = {}) noexcept : FBounds(bounds) {}

  // The frame the drawing was made for, in the space the identity transform records into (for a page, its
  // box at 72 dpi).
  const TRectF& GetBounds() const noexcept { return FBounds; }
  void SetBounds(const TRectF& value) noexcept { FBounds = value; }
  bool IsEmpty() const noexcept { return FCommands.empty(); }
  std::size_t GetCommandCount() const noexcept { return FCommands.size(); }
  // About the bytes the recording holds in memory, bitmaps included; takes constant time.
  std::size_t GetMemorySize() const noexcept;
  // Drops every call and frees what they took, keeping the bounds.
  void Clear() noexcept;

  // Onto a Graphics or a recorder (which records the calls again, transformed). On a Graphics, an image drawn
  // upright in its space has its edges widened to whole pixels.
  void Replay(GraphicsTarget& target, const Matrix& m = Matrix()) const;
  // Onto a device, whose own transform and clip base apply; rendering modes go to SetRenderingModes, and
  // Clear fills the bounds with its colour.
  void Replay(DrawingDevice& device, const Matrix& m = Matrix()) const;
  // Onto the canvas's drawing surface through its backend's device (an EMF recorder writes plain EMF records);
  // a canvas without a surface draws nothing.
  void Replay(Canvas& canvas, const Matrix& m) const;

  // Writes one recording at the stream's position.
  void SaveToStream(Stream& stream) const;
  // Reads one recording from the stream's position and leaves the position after it. Raises
  // ERecordedGraphicsError for data that is not a complete, valid recording, and leaves this one unchanged.
  void LoadFromStream(Stream& stream);
  // Reads the recording at the start of data and answers how many bytes it took; raises like LoadFromStream.
  std::size_t LoadFromBytes(std::span<const std::uint8_t> data);

 private:
  friend class GraphicsRecorder;
  friend class RecordedGraphicsPlayer;

  enum class Op : std::uint8_t {
    SetTransform, Save, Restore, SetClip, ResetClip, SetSmoothing, SetInterpolation, SetPixelOffset, Clear,
    FillPath, DrawPath, DrawImage, FillGlyph, FillGlyphText
  };
  // Arg indexes the pool of its kind (matrix, path, image draw, glyph draw), or is a token, colour or mode; Resource is
  // the pen or brush of a fill or stroke, Mode the combine mode of a clip.
  struct Command {
    Op Kind;
    std::uint8_t Mode = 0;
    std::uint32_t Arg = 0;
    std::uint32_t Resource = 0;
  };
  // A path: its run of points in FPoints and FTypes.
  struct PathRun {
    std::size_t First;
    std::uint32_t Count;
    FillMode Mode;
  };
  struct ImageDraw {
    std::uint32_t Image;
    TPointF Dest[3];
    TRectF Src;
    double Alpha;
  };

  // A glyph: its outline in the path pool and where it is placed.
  struct GlyphDraw {
    std::uint32_t Outline;
    Matrix Place;
  };
  // A glyph with its text: the glyph draw, its characters in FTextUnits, its font in FFontNames, the em of the
  // outline's space, the advance in it and the glyph's own width (0: not known).
  struct TextGlyph {
    std::uint32_t Glyph;
    std::uint32_t TextFirst;
    std::uint32_t TextCount;
    std::uint32_t Font;
    double EmSize;
    double Advance;
    double Width = 0;
  };

  struct PlayState;
  template <typename Sink>
  void Play(Sink& sink, PlayState& state) const;
  void Write(std::vector<std::uint8_t>& out) const;
  // At least the bytes Write appends (commands counted at their largest).
  std::size_t WrittenSize() const noexcept;
  void Read(std::span<const std::uint8_t> body, std::uint64_t base, std::uint16_t version);
  // Appends a path to the pool and answers its index.
  std::uint32_t AddPath(const Path& path);
  // Path i made anew from the pool.
  Path PathAt(std::uint32_t i) const;

  TRectF FBounds;
  std::vector<Command> FCommands;
  std::vector<Matrix> FMatrices;
  std::vector<PathRun> FPaths;
  std::vector<TPointF> FPoints;
  std::vector<std::uint8_t> FTypes;
  std::vector<Pen> FPens;
  std::vector<Brush> FBrushes;
  std::vector<std::shared_ptr<const Bitmap>> FImages;  // PArgb32, stored once however often drawn
  // Per image, the JPEG it is kept as (its entry in FImages then null); shorter than FImages where none
  // follows. Serialised as the decoded pixels.
  std::vector<std::shared_ptr<const JpegPicture>> FJpegs;
  std::vector<ImageDraw> FImageDraws;
  std::vector<GlyphDraw> FGlyphDraws;
  std::vector<TextGlyph> FTextGlyphs;
  std::vector<char16_t> FTextUnits;
  std::vector<std::u16string> FFontNames;
  // Per font name: the traits of its face, the pitch-and-family byte with kTraitBold and kTraitItalic, and
  // kTraitVertical for glyphs written top to bottom.
  std::vector<std::uint16_t> FFontTraits;
  static constexpr std::uint16_t kTraitBold = 0x100, kTraitItalic = 0x200, kTraitVertical = 0x400;
  std::size_t FHeldBytes = 0;  // image pixels and dash patterns, which the vectors' capacities leave out
};

// Plays recordings made one after another by one recorder onto a target as if they were one recording:
// the transform, clips and saved states that one leaves carry over to the next, so that a recording may be
// played and cleared piece by piece while it is made. Targets as RecordedGraphics::Replay; the target's
// state comes back when the player goes. A run of text glyphs gathered for a device goes on from one part to
// the next: Finish hands it on after the last part. Not thread-safe; the target outlives the player.
class RecordedGraphicsPlayer {
 public:
  RecordedGraphicsPlayer(GraphicsTarget& target, const Matrix& m = Matrix());
  // bounds: the frame a recorded Clear fills.
  RecordedGraphicsPlayer(DrawingDevice& device, const Matrix& m, const TRectF& bounds);
  ~RecordedGraphicsPlayer();
  RecordedGraphicsPlayer(const RecordedGraphicsPlayer&) = delete;
  RecordedGraphicsPlayer& operator=(const RecordedGraphicsPlayer&) = delete;

  void Play(const RecordedGraphics& part);
  void Finish();

 private:
  struct Impl;
  std::unique_ptr<Impl> FImpl;
  std::unique_ptr<RecordedGraphics::PlayState> FState;
};

// Records the calls made on it into a RecordedGraphics, after what that one holds; the recording must
// outlive the recorder. It answers the transform, settings and tokens as a Graphics would, so callers that
// read them back behave the same while recording. Transforms are kept as the matrix they result in, and
// rectangles as paths. No call goes through another overridable call, so a subclass may hand on or clear
// the recording after any call it overrides. Not thread-safe.
class GraphicsRecorder : public GraphicsTarget {
 public:
  explicit GraphicsRecorder(RecordedGraphics& target) noexcept;
  GraphicsRecorder(const GraphicsRecorder&) = delete;
  GraphicsRecorder& operator=(const GraphicsRecorder&) = delete;

  using GraphicsTarget::DrawImage;
  using GraphicsTarget::SetClip;

  const Matrix& GetTransform() const noexcept override { return FTransform; }
  void SetTransform(const Matrix& m) override;

  [[nodiscard]] GraphicsState Save() override;
  void Restore(GraphicsState token) override;

  void SetClip(const Path& path, CombineMode mode = CombineMode::Replace) override;
  void ResetClip() override;

  SmoothingMode GetSmoothingMode() const noexcept override { return FSettings.Smoothing; }
  void SetSmoothingMode(SmoothingMode value) override;
  InterpolationMode GetInterpolationMode() const noexcept override { return FSettings.Interpolation; }
  void SetInterpolationMode(InterpolationMode value) override;
  PixelOffsetMode GetPixelOffsetMode() const noexcept override { return FSettings.PixelOffset; }
  void SetPixelOffsetMode(PixelOffsetMode value) override;

  void Clear(Argb color) override;
  void FillPath(const Brush& brush, const Path& path) override;
  void DrawPath(const Pen& pen, const Path& path) override;
  void DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha = 1) override;
  // Keeps a reference to a PArgb32 or one-bit image instead of a copy, and each image once however often
  // this recorder draws it; other formats are converted and stored like the copying overload does.
  void DrawImage(std::shared_ptr<const Bitmap> image, const TPointF (&dest)[3], const TRectF& src, double alpha = 1);
  // Keeps each outline once while the same one is drawn again, so that a glyph costs about its placement.
  void FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) override;
  // Keeps the JPEG as its data, not decoded; src is in the picture's pixels (its frame's size).
  void DrawJpeg(std::shared_ptr<const JpegPicture> picture, const TPointF (&dest)[3], const TRectF& src,
                double alpha = 1);
  // Keeps the glyph with its text; a replay hands runs of such glyphs to devices that keep text.
  void FillGlyphText(const Brush& brush, const Path& outline, const Matrix& place, const GlyphText& text) override;

 private:
  struct Settings {
    SmoothingMode Smoothing = SmoothingMode::Default;
    InterpolationMode Interpolation = InterpolationMode::Default;
    PixelOffsetMode PixelOffset = PixelOffsetMode::Default;
  };
  struct SavedState {
    GraphicsState Token;
    Matrix Transform;
    Settings State;
  };

  void Add(RecordedGraphics::Op kind, std::uint32_t arg = 0, std::uint8_t mode = 0, std::uint32_t resource = 0);
  // Adds a FillGlyph command for an outline with points; calls nothing a subclass overrides.
  void AddGlyph(const Brush& brush, const Path& outline, const Matrix& place);
  std::uint32_t AddPath(const Path& path);
  std::uint32_t AddPen(const Pen& pen);
  std::uint32_t AddBrush(const Brush& brush);

  RecordedGraphics& FTarget;
  Matrix FTransform;
  Settings FSettings;
  std::vector<SavedState> FSaved;
  GraphicsState FNextToken = 1;
  std::unordered_map<const Bitmap*, std::uint32_t> FSharedImages;  // index in the recording's images
  // Outlines by address, each the index of a path that held it when last drawn.
  std::unordered_map<const Path*, std::uint32_t> FGlyphOutlines;
  // Index in the recording's font names, by name and traits (one unit after the name).
  std::unordered_map<std::u16string, std::uint32_t> FFontIndex;
  std::uint32_t FLastFont = UINT32_MAX;  // the font name of the latest glyph with text
};

}  // namespace kw
