#include "RecordedGraphics.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_map>
#include <utility>

#include "Canvas.h"
#include "DrawingDevice.h"
#include "Graphics.h"
#include "JpegCodec.h"

namespace kw {
namespace {

struct Modes {
  SmoothingMode Smoothing = SmoothingMode::Default;
  InterpolationMode Interpolation = InterpolationMode::Default;
  PixelOffsetMode PixelOffset = PixelOffsetMode::Default;
  friend bool operator==(const Modes&, const Modes&) = default;
};

// One intersected clip: the path and the recorded transform it was set under. Entries are shared by the
// saved states that hold them, so equal entries are the same path.
struct ClipEntry {
  std::shared_ptr<const Path> Shape;
  Matrix Transform;
  friend bool operator==(const ClipEntry&, const ClipEntry&) = default;
};

struct ReplayState {
  Matrix Transform;
  Modes Settings;
  std::vector<ClipEntry> Clip;
};

bool SamePen(const Pen& a, const Pen& b) noexcept {
  return a.GetColor() == b.GetColor() && a.GetWidth() == b.GetWidth() && a.GetLineJoin() == b.GetLineJoin() &&
         a.GetMiterLimit() == b.GetMiterLimit() && a.GetStartCap() == b.GetStartCap() &&
         a.GetEndCap() == b.GetEndCap() && std::ranges::equal(a.GetDashPattern(), b.GetDashPattern()) &&
         a.GetDashOffset() == b.GetDashOffset() && a.GetBlendMode() == b.GetBlendMode();
}

bool SameBrush(const Brush& a, const Brush& b) noexcept {
  return a.GetKind() == b.GetKind() && a.GetColor() == b.GetColor() && a.GetBackColor() == b.GetBackColor() &&
         a.GetHatchStyle() == b.GetHatchStyle() && a.GetPattern() == b.GetPattern() &&
         a.GetTransform() == b.GetTransform() && a.GetBlendMode() == b.GetBlendMode();
}

// An upright image's corners moved outwards to whole pixels of the space that transform maps into, so that
// its edges fall between pixels however the recording is scaled. Other images keep their corners.
void FitToPixels(TPointF (&dest)[3], const Matrix& transform) {
  if (transform.M12() != 0 || transform.M21() != 0 || dest[0].Y != dest[1].Y || dest[0].X != dest[2].X) return;
  Matrix inverse = transform;
  if (!inverse.Invert()) return;
  TPointF device[3] = {transform.TransformPoint(dest[0]), transform.TransformPoint(dest[1]),
                       transform.TransformPoint(dest[2])};
  // Widens the span between two edges to whole pixels, keeping which one is first.
  const auto fit = [](double& a, double& b) {
    const bool ascending = a <= b;
    double low = std::floor(std::min(a, b));
    double high = std::ceil(std::max(a, b));
    if (high == low) high = low + 1;
    a = ascending ? low : high;
    b = ascending ? high : low;
  };
  fit(device[0].X, device[1].X);
  fit(device[0].Y, device[2].Y);
  device[1].Y = device[0].Y;
  device[2].X = device[0].X;
  for (int i = 0; i < 3; ++i) dest[i] = inverse.TransformPoint(device[i]);
}

// Replays onto a GraphicsTarget inside one saved state of it. Clips intersect with the target's clip of
// that state: replacing or restoring a clip goes back to that state and intersects the remaining entries.
class GraphicsSink {
 public:
  GraphicsSink(GraphicsTarget& target, const Matrix& m)
      : FTarget(target),
        FOuter(m * target.GetTransform()),
        FInitial{target.GetSmoothingMode(), target.GetInterpolationMode(), target.GetPixelOffsetMode()},
        FBase(target.Save()) {}
  ~GraphicsSink() { FTarget.Restore(FBase); }
  GraphicsSink(const GraphicsSink&) = delete;
  GraphicsSink& operator=(const GraphicsSink&) = delete;

  Modes InitialModes() const noexcept { return FInitial; }
  void Transform(const Matrix& t) { FTarget.SetTransform(t * FOuter); }
  void SetModes(const Modes& m) {
    FTarget.SetSmoothingMode(m.Smoothing);
    FTarget.SetInterpolationMode(m.Interpolation);
    FTarget.SetPixelOffsetMode(m.PixelOffset);
  }
  // The target's transform is the state's at this point, the one the entry was added under.
  void Intersect(const ReplayState& state) { FTarget.SetClip(*state.Clip.back().Shape, CombineMode::Intersect); }
  void Rebuild(const ReplayState& state) {
    FTarget.Restore(FBase);
    FBase = FTarget.Save();
    for (const ClipEntry& e : state.Clip) {
      FTarget.SetTransform(e.Transform * FOuter);
      FTarget.SetClip(*e.Shape, CombineMode::Intersect);
    }
    Transform(state.Transform);
    if (state.Settings != FInitial) SetModes(state.Settings);
  }
  void Clear(Argb color) { FTarget.Clear(color); }
  void Fill(const Brush& brush, const Path& path) { FTarget.FillPath(brush, path); }
  // A Graphics keeps no text, so text glyphs are plain glyphs there, and it takes the outline's known hash.
  void Glyph(const Brush& brush, const Path& outline, const Matrix& place, std::size_t outlineHash) {
    if (FGraphics != nullptr)
      FGraphics->FillGlyph(brush, outline, place, outlineHash);
    else
      FTarget.FillGlyph(brush, outline, place);
  }
  void TextGlyph(const Brush& brush, const Path& outline, const Matrix& place, const GlyphText& text,
                 std::size_t outlineHash) {
    if (FGraphics != nullptr)
      FGraphics->FillGlyph(brush, outline, place, outlineHash);
    else
      FTarget.FillGlyphText(brush, outline, place, text);
  }
  bool WantsOutlineHash() const noexcept { return FGraphics != nullptr; }
  void Flush() {}
  void Draw(const Pen& pen, const Path& path) { FTarget.DrawPath(pen, path); }
  void Image(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) {
    TPointF fitted[3] = {dest[0], dest[1], dest[2]};
    if (FFitImages) FitToPixels(fitted, FTarget.GetTransform());
    FTarget.DrawImage(image, fitted, src, alpha);
  }
  void Jpeg(const std::shared_ptr<const JpegPicture>& picture, const TPointF (&dest)[3], const TRectF& src,
            double alpha) {
    if (auto* recorder = dynamic_cast<GraphicsRecorder*>(&FTarget)) return recorder->DrawJpeg(picture, dest, src, alpha);
    const Bitmap image = JpegPixels(*picture);
    if (!image.IsEmpty()) Image(image, dest, src, alpha);
  }

 private:
  GraphicsTarget& FTarget;
  const Matrix FOuter;
  const Modes FInitial;
  GraphicsState FBase;
  // Pixels exist only on a drawing target; a recorder keeps images where they were.
  const bool FFitImages = dynamic_cast<GraphicsRecorder*>(&FTarget) == nullptr;
  Graphics* const FGraphics = dynamic_cast<Graphics*>(&FTarget);
};

// Replays onto a DrawingDevice, whose clips do not nest: every change hands it the whole list, as paths
// taken into the replay's device space. Ends with the device unclipped and untransformed.
class DeviceSink {
 public:
  DeviceSink(DrawingDevice& device, const Matrix& m, const TRectF& bounds)
      : FDevice(device), FOuter(m), FBounds(bounds), FCurrent(m) {
    FDevice.SetTransform(FOuter);
    // A device that keeps text accepts the empty run (drawing nothing); one that does not declines it.
    FKeepsText = FDevice.DrawText(DeviceText{});
  }
  ~DeviceSink() {
    FDevice.SetClip({});
    FDevice.SetTransform(Matrix());
  }
  DeviceSink(const DeviceSink&) = delete;
  DeviceSink& operator=(const DeviceSink&) = delete;

  static Modes InitialModes() noexcept { return {}; }
  void Transform(const Matrix& t) {
    Flush();
    FCurrent = t * FOuter;
    FDevice.SetTransform(FCurrent);
  }
  void SetModes(const Modes& m) {
    Flush();
    FDevice.SetRenderingModes(m.Smoothing, m.Interpolation, m.PixelOffset);
  }
  void Intersect(const ReplayState& state) { Rebuild(state); }
  void Rebuild(const ReplayState& state) {
    Flush();
    std::vector<Path> paths;
    paths.reserve(state.Clip.size());
    for (const ClipEntry& e : state.Clip) {
      paths.push_back(*e.Shape);
      paths.back().Transform(e.Transform);
    }
    FDevice.SetTransform(FOuter);
    FDevice.SetClip(paths);
    Transform(state.Transform);
  }
  // A device cannot replace pixels; filling the frame is what clearing a page comes to.
  void Clear(Argb color) {
    Flush();
    Path frame;
    frame.AddRectangle(FBounds);
    FDevice.SetTransform(FOuter);
    FDevice.FillPath(Brush(color), frame);
    FDevice.SetTransform(FCurrent);
  }
  void Fill(const Brush& brush, const Path& path) {
    Flush();
    FDevice.FillPath(brush, path);
  }
  void Glyph(const Brush& brush, const Path& outline, const Matrix& place, std::size_t = 0) {
    Flush();
    FDevice.FillGlyph(brush, outline, place);
  }
  // Glyphs of one font, colour and direction that follow each other along a baseline gather into one run,
  // which a device that keeps text gets as text; gaps wider than 0.15 em, from the last glyph's advance or
  // from the end of its ink where that lies more than 0.2 em further, become blanks. A glyph without outline
  // (a blank drawn between words) adds its characters, however narrow.
  void TextGlyph(const Brush& brush, const Path& outline, const Matrix& place, const GlyphText& text,
                 std::size_t = 0);
  bool WantsOutlineHash() const noexcept { return false; }
  // Hands the gathered run to the device: as text, or glyph by glyph when it declines.
  void Flush();
  void Draw(const Pen& pen, const Path& path) {
    Flush();
    FDevice.DrawPath(pen, path);
  }
  void Image(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) {
    Flush();
    FDevice.DrawImage(image, dest, src, alpha);
  }
  void Jpeg(const std::shared_ptr<const JpegPicture>& picture, const TPointF (&dest)[3], const TRectF& src,
            double alpha) {
    Flush();
    if (FDevice.DrawJpeg(*picture, dest, src, alpha)) return;
    const Bitmap image = JpegPixels(*picture);
    if (!image.IsEmpty()) FDevice.DrawImage(image, dest, src, alpha);
  }

 private:
  // A glyph of the run: its outline in FRunOutlines and where it is placed; it shares the rest of its
  // placement with the run's first glyph (Continues lets no other in).
  struct RunGlyph {
    std::uint32_t Outline;
    TPointF At;
  };
  // Where the glyph placed by place starts, in the run's glyph space; false when it does not continue the run.
  bool Continues(const Brush& brush, const Matrix& place, const GlyphText& text, TPointF& at) const;
  // Whether the glyph starting at at (in the run's glyph space) is the last one drawn again over it.
  bool Overprints(const GlyphText& text, TPointF at) const;
  // The index in FRunOutlines of a copy of outline, made when the run holds none yet.
  std::uint32_t RunOutline(const Path& outline);
  // The placement of a glyph of the run.
  Matrix GlyphPlace(const RunGlyph& g) const noexcept {
    return Matrix(FRunPlace.M11(), FRunPlace.M12(), FRunPlace.M21(), FRunPlace.M22(), g.At.X, g.At.Y);
  }
  // The bounds of the run's outlines under m; box: a box sure to hold them, found from each outline's bounds.
  TRectF RunBounds(const Matrix& m) const;
  TRectF RunBox(const Matrix& m) const;

  DrawingDevice& FDevice;
  const Matrix FOuter;
  const TRectF FBounds;
  Matrix FCurrent;  // the device's transform outside clip and clear calls
  bool FKeepsText = false;
  // The run being gathered: its colour, font, first placement, characters with their advances, glyphs, and
  // where along x the next glyph would start.
  bool FRunOpen = false;
  Argb FRunColor = 0;
  std::u16string FRunFont;
  double FRunEm = 0;
  Matrix FRunPlace;
  Matrix FRunInverse;
  std::u16string FRunText;
  std::vector<double> FRunAdvances;
  std::vector<double> FRunWidths;  // each character's share of its glyph's own width; 0 where not known
  std::vector<RunGlyph> FRunGlyphs;
  // The outlines the run's glyphs show, each kept once however often drawn, with their bounds; and by the
  // address a glyph's outline came from, the copy last made of it.
  std::vector<Path> FRunOutlines;
  std::vector<TRectF> FRunOutlineBounds;
  std::unordered_map<const Path*, std::uint32_t> FRunOutlineOf;
  double FRunPen = 0;
  bool FRunBold = false;
  bool FRunItalic = false;
  std::uint8_t FRunPitchAndFamily = 0;
  bool FRunVertical = false;
  // The last glyph's start along x in the run's glyph space, and its characters.
  double FLastGlyphStart = 0;
  std::u16string FLastGlyphText;
  // Where along x the last glyph's ink ends; its start when it has none.
  double FLastInkEnd = 0;
  bool FRunOverprinted = false;  // the run holds a glyph drawn again over the one before
};

bool DeviceSink::Continues(const Brush& brush, const Matrix& place, const GlyphText& text, TPointF& at) const {
  if (!FRunOpen || brush.GetColor() != FRunColor || text.FontName != FRunFont || text.EmSize != FRunEm ||
      text.Bold != FRunBold || text.Italic != FRunItalic || text.PitchAndFamily != FRunPitchAndFamily ||
      text.Vertical != FRunVertical)
    return false;
  const double tolerance = 1e-6 * (std::abs(FRunPlace.M11()) + std::abs(FRunPlace.M12()) + std::abs(FRunPlace.M21()) +
                                   std::abs(FRunPlace.M22()));
  if (std::abs(place.M11() - FRunPlace.M11()) > tolerance || std::abs(place.M12() - FRunPlace.M12()) > tolerance ||
      std::abs(place.M21() - FRunPlace.M21()) > tolerance || std::abs(place.M22() - FRunPlace.M22()) > tolerance)
    return false;
  at = FRunInverse.TransformPoint({place.Dx(), place.Dy()});
  // A vertical run goes down the outline's y: along it is the run's x.
  if (FRunVertical) at = {at.Y, -at.X};
  const double em = FRunEm;
  // A glyph that starts no earlier than the last one goes on in the run however much it overlaps it.
  if (!std::isfinite(at.X) || !std::isfinite(at.Y) || std::abs(at.Y) > em / 20 ||
      (at.X < FRunPen - em / 2 && at.X < FLastGlyphStart) || at.X > FRunPen + 3 * em)
    return false;
  // On its baseline a glyph goes on in the run, however much it overlaps, as its place along the run is kept.
  // Off it, the same glyph drawn again over the last one (a face made bold by printing it several times, a
  // little apart) starts a run of its own, and so does any glyph after such prints on one baseline: each
  // print stays where it was, and no run mixes the prints of two baselines.
  if (std::abs(at.Y) <= em * 1e-6) return true;
  return !FRunOverprinted && !Overprints(text, at);
}

bool DeviceSink::Overprints(const GlyphText& text, TPointF at) const {
  return text.Text == FLastGlyphText && std::abs(at.X - FLastGlyphStart) < FRunEm / 10;
}

void DeviceSink::TextGlyph(const Brush& brush, const Path& outline, const Matrix& place, const GlyphText& text,
                           std::size_t) {
  const bool blank = outline.GetPointCount() == 0;
  if (!FKeepsText || brush.GetKind() != BrushKind::Solid || text.Text.empty() || !(text.EmSize > 0) ||
      !place.IsInvertible()) {
    if (!blank) Glyph(brush, outline, place);
    return;
  }
  TPointF at;
  if (Continues(brush, place, text, at)) {
    FRunOverprinted = FRunOverprinted || Overprints(text, at);
    const double gap = at.X - FRunPen;
    // A gap before or after a blank glyph widens it. Ink reaching far past its glyph's advance (widths that
    // belong to other glyphs), not just overhanging it as italic letters do, leaves no word space before a
    // glyph set close to it.
    const double edge = FLastInkEnd - FRunPen > FRunEm * 0.2 ? FLastInkEnd : FRunPen;
    if (at.X - edge > FRunEm * 0.15 && !blank && FRunText.back() != u' ' && FRunText.back() != 0xA0) {
      FRunText += u' ';
      FRunAdvances.push_back(gap);
      FRunWidths.push_back(0);
    } else {
      FRunAdvances.back() += gap;
    }
  } else {
    Flush();
    FRunOpen = true;
    FRunColor = brush.GetColor();
    FRunFont = text.FontName;
    FRunEm = text.EmSize;
    FRunBold = text.Bold;
    FRunItalic = text.Italic;
    FRunPitchAndFamily = text.PitchAndFamily;
    FRunVertical = text.Vertical;
    FRunPlace = place;
    FRunInverse = place;
    FRunInverse.Invert();
    FRunOverprinted = false;
    at = {0, 0};
  }
  // The glyph's advance is shared by the characters it shows (a ligature shows several).
  const double share = text.Advance / double(text.Text.size());
  const double widthShare = text.Width / double(text.Text.size());
  for (char16_t unit : text.Text) {
    FRunText += unit;
    FRunAdvances.push_back(share);
    FRunWidths.push_back(widthShare);
  }
  FRunPen = at.X + text.Advance;
  FLastInkEnd = at.X;
  if (!blank) {
    const TRectF ink = outline.GetBounds();
    FLastInkEnd += FRunVertical ? ink.Bottom : ink.Right;
  }
  FLastGlyphStart = at.X;
  FLastGlyphText = text.Text;
  FRunGlyphs.push_back({RunOutline(outline), {place.Dx(), place.Dy()}});
}

std::uint32_t DeviceSink::RunOutline(const Path& outline) {
  const auto same = [&outline](const Path& kept) {
    return kept.GetFillMode() == outline.GetFillMode() && std::ranges::equal(kept.GetPoints(), outline.GetPoints()) &&
           std::ranges::equal(kept.GetTypes(), outline.GetTypes());
  };
  // An address seen before is the same outline while the copy made from it holds the same points.
  const auto [it, added] = FRunOutlineOf.try_emplace(&outline, 0);
  if (added || !same(FRunOutlines[it->second])) {
    it->second = std::uint32_t(FRunOutlines.size());
    FRunOutlines.push_back(outline);
    FRunOutlineBounds.push_back(outline.GetBounds());
  }
  return it->second;
}

TRectF DeviceSink::RunBounds(const Matrix& m) const {
  TRectF bounds;
  bool any = false;
  for (const RunGlyph& g : FRunGlyphs) {
    const Path& outline = FRunOutlines[g.Outline];
    if (outline.GetPointCount() == 0) continue;
    const Matrix placed = GlyphPlace(g) * m;
    const TRectF b = outline.GetBounds(&placed);
    bounds = any ? TRectF{std::min(bounds.Left, b.Left), std::min(bounds.Top, b.Top), std::max(bounds.Right, b.Right),
                          std::max(bounds.Bottom, b.Bottom)}
                 : b;
    any = true;
  }
  return bounds;
}

TRectF DeviceSink::RunBox(const Matrix& m) const {
  TRectF box;
  bool any = false;
  for (const RunGlyph& g : FRunGlyphs) {
    if (FRunOutlines[g.Outline].GetPointCount() == 0) continue;
    const TRectF b = (GlyphPlace(g) * m).TransformBounds(FRunOutlineBounds[g.Outline]);
    box = any ? TRectF{std::min(box.Left, b.Left), std::min(box.Top, b.Top), std::max(box.Right, b.Right),
                       std::max(box.Bottom, b.Bottom)}
              : b;
    any = true;
  }
  return box;
}

// Whether the characters are all of right-to-left scripts (Hebrew, Arabic and their presentation forms),
// blanks aside.
bool IsRightToLeftText(std::u16string_view text) noexcept {
  bool any = false;
  for (const char16_t c : text) {
    if (c == u' ') continue;
    const bool rtl = (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFC);
    if (!rtl) return false;
    any = true;
  }
  return any;
}

void DeviceSink::Flush() {
  if (!FRunOpen) return;
  FRunOpen = false;
  // Glyphs come in the order they are drawn, left to right; right-to-left text is read from the right.
  if (IsRightToLeftText(FRunText)) {
    std::reverse(FRunText.begin(), FRunText.end());
    std::reverse(FRunAdvances.begin(), FRunAdvances.end());
    std::reverse(FRunWidths.begin(), FRunWidths.end());
  }
  Font font;
  // A vertical run is written along its column, in the face named with "@" that writes top to bottom.
  font.SetName(FRunVertical ? u"@" + FRunFont : FRunFont);
  font.SetHeight(-std::max(1, int(std::nearbyint(FRunEm))));
  FontStyles style;
  if (FRunBold) style.Include(FontStyle::Bold);
  if (FRunItalic) style.Include(FontStyle::Italic);
  font.SetStyle(style);
  font.SetPitchAndFamily(FRunPitchAndFamily);
  // The glyphs' own widths go along only where some are known.
  const bool widthsKnown = std::any_of(FRunWidths.begin(), FRunWidths.end(), [](double w) { return w > 0; });
  // The glyphs' outlines are measured where the device asks for their bounds, never gathered into one path:
  // a run may hold hundreds of thousands of glyphs.
  const bool outlined = std::any_of(FRunOutlines.begin(), FRunOutlines.end(),
                                    [](const Path& outline) { return outline.GetPointCount() > 0; });
  DeviceText run{FRunText, font, {0, 0}, FRunAdvances, FRunColor,
                 FRunVertical ? Matrix(0, 1, -1, 0, 0, 0) * FRunPlace : FRunPlace, nullptr, {}, {},
                 widthsKnown ? std::span<const double>(FRunWidths) : std::span<const double>()};
  if (outlined) {
    run.OutlineBounds = [this](const Matrix& m) { return RunBounds(m); };
    run.OutlineBox = [this](const Matrix& m, TRectF& box) {
      box = RunBox(m);
      return true;
    };
  }
  if (!FDevice.DrawText(run)) {
    const Brush brush(FRunColor);
    for (const RunGlyph& g : FRunGlyphs) {
      const Path& outline = FRunOutlines[g.Outline];
      if (outline.GetPointCount() > 0) FDevice.FillGlyph(brush, outline, GlyphPlace(g));
    }
  }
  FRunText.clear();
  FRunAdvances.clear();
  FRunWidths.clear();
  FRunGlyphs.clear();
  FRunOutlines.clear();
  FRunOutlineBounds.clear();
  FRunOutlineOf.clear();
}

}  // namespace

std::uint32_t RecordedGraphics::AddPath(const Path& path) {
  const auto points = path.GetPoints();
  const auto types = path.GetTypes();
  FPaths.push_back({FPoints.size(), std::uint32_t(points.size()), path.GetFillMode()});
  FPoints.insert(FPoints.end(), points.begin(), points.end());
  FTypes.insert(FTypes.end(), types.begin(), types.end());
  return std::uint32_t(FPaths.size() - 1);
}

Path RecordedGraphics::PathAt(std::uint32_t i) const {
  const PathRun& run = FPaths[i];
  const auto first = std::ptrdiff_t(run.First);
  return Path(std::vector<TPointF>(FPoints.begin() + first, FPoints.begin() + first + run.Count),
              std::vector<std::uint8_t>(FTypes.begin() + first, FTypes.begin() + first + run.Count), run.Mode);
}

std::size_t RecordedGraphics::GetMemorySize() const noexcept {
  return sizeof(*this) + FCommands.capacity() * sizeof(Command) + FMatrices.capacity() * sizeof(Matrix) +
         FPaths.capacity() * sizeof(PathRun) + FPoints.capacity() * sizeof(TPointF) + FTypes.capacity() +
         FImageDraws.capacity() * sizeof(ImageDraw) + FGlyphDraws.capacity() * sizeof(GlyphDraw) + FPens.capacity() * sizeof(Pen) +
         FBrushes.capacity() * sizeof(Brush) + FImages.capacity() * sizeof(FImages[0]) +
         FJpegs.capacity() * sizeof(FJpegs[0]) +
         FTextGlyphs.capacity() * sizeof(TextGlyph) + FTextUnits.capacity() * sizeof(char16_t) +
         FFontNames.capacity() * sizeof(FFontNames[0]) + FFontTraits.capacity() * sizeof(std::uint16_t) + FHeldBytes;
}

namespace {

std::size_t ImageBytes(const Bitmap& image) noexcept {
  return std::size_t(image.GetStride()) * std::size_t(image.GetHeight());
}

std::size_t DashBytes(const Pen& pen) noexcept { return pen.GetDashPattern().size() * sizeof(double); }

// Swapped with an empty vector: assigning {} empties a vector but keeps its storage.
template <typename T>
void Release(std::vector<T>& v) noexcept {
  std::vector<T>().swap(v);
}

}  // namespace

void RecordedGraphics::Clear() noexcept {
  Release(FCommands);
  Release(FMatrices);
  Release(FPaths);
  Release(FPoints);
  Release(FTypes);
  Release(FPens);
  Release(FBrushes);
  Release(FImages);
  Release(FJpegs);
  Release(FImageDraws);
  Release(FGlyphDraws);
  Release(FTextGlyphs);
  Release(FTextUnits);
  Release(FFontNames);
  Release(FFontTraits);
  FHeldBytes = 0;
}

struct RecordedGraphics::PlayState {
  ReplayState Current;
  std::vector<std::pair<GraphicsState, ReplayState>> Saved;
};

template <typename Sink>
void RecordedGraphics::Play(Sink& sink, PlayState& play) const {
  ReplayState& state = play.Current;
  auto& saved = play.Saved;
  // Glyph outlines are made once each, with their hash where the sink wants it.
  std::vector<std::unique_ptr<const Path>> outlines;
  std::vector<std::size_t> hashes;
  const auto glyphOutline = [&](std::uint32_t index) -> const Path& {
    if (outlines.empty()) {
      outlines.resize(FPaths.size());
      hashes.resize(FPaths.size());
    }
    if (outlines[index] == nullptr) {
      outlines[index] = std::make_unique<const Path>(PathAt(index));
      if (sink.WantsOutlineHash()) hashes[index] = Graphics::OutlineHash(*outlines[index]);
    }
    return *outlines[index];
  };
  for (const Command& c : FCommands) {
    switch (c.Kind) {
      case Op::SetTransform:
        state.Transform = FMatrices[c.Arg];
        sink.Transform(state.Transform);
        break;
      case Op::Save: saved.emplace_back(c.Arg, state); break;
      case Op::Restore: {
        // The latest state saved under the token, so that recordings appended one after another keep
        // working even when their tokens repeat.
        const auto it = std::find_if(saved.rbegin(), saved.rend(), [&](const auto& s) { return s.first == c.Arg; });
        if (it == saved.rend()) break;
        ReplayState next = std::move(it->second);
        saved.erase(std::prev(it.base()), saved.end());
        const bool clipChanged = next.Clip != state.Clip;
        const bool modesChanged = next.Settings != state.Settings;
        state = std::move(next);
        if (clipChanged)
          sink.Rebuild(state);
        else
          sink.Transform(state.Transform);
        if (modesChanged) sink.SetModes(state.Settings);
        break;
      }
      case Op::SetClip:
        if (CombineMode(c.Mode) == CombineMode::Replace) {
          state.Clip.clear();
          state.Clip.push_back({std::make_shared<const Path>(PathAt(c.Arg)), state.Transform});
          sink.Rebuild(state);
        } else {
          state.Clip.push_back({std::make_shared<const Path>(PathAt(c.Arg)), state.Transform});
          sink.Intersect(state);
        }
        break;
      case Op::ResetClip:
        state.Clip.clear();
        sink.Rebuild(state);
        break;
      case Op::SetSmoothing:
      case Op::SetInterpolation:
      case Op::SetPixelOffset:
        if (c.Kind == Op::SetSmoothing) state.Settings.Smoothing = SmoothingMode(c.Mode);
        if (c.Kind == Op::SetInterpolation) state.Settings.Interpolation = InterpolationMode(c.Mode);
        if (c.Kind == Op::SetPixelOffset) state.Settings.PixelOffset = PixelOffsetMode(c.Mode);
        sink.SetModes(state.Settings);
        break;
      case Op::Clear: sink.Clear(Argb(c.Arg)); break;
      case Op::FillPath: sink.Fill(FBrushes[c.Resource], PathAt(c.Arg)); break;
      case Op::DrawPath: sink.Draw(FPens[c.Resource], PathAt(c.Arg)); break;
      case Op::DrawImage: {
        const ImageDraw& d = FImageDraws[c.Arg];
        if (FImages[d.Image] != nullptr)
          sink.Image(*FImages[d.Image], d.Dest, d.Src, d.Alpha);
        else
          sink.Jpeg(FJpegs[d.Image], d.Dest, d.Src, d.Alpha);
        break;
      }
      case Op::FillGlyph: {
        const GlyphDraw& d = FGlyphDraws[c.Arg];
        const Path& outline = glyphOutline(d.Outline);
        sink.Glyph(FBrushes[c.Resource], outline, d.Place, hashes[d.Outline]);
        break;
      }
      case Op::FillGlyphText: {
        const TextGlyph& t = FTextGlyphs[c.Arg];
        const GlyphDraw& d = FGlyphDraws[t.Glyph];
        const Path& outline = glyphOutline(d.Outline);
        const std::uint16_t traits = t.Font < FFontTraits.size() ? FFontTraits[t.Font] : 0;
        const GlyphText text{std::u16string_view(FTextUnits.data() + t.TextFirst, t.TextCount),
                             FFontNames[t.Font],
                             t.EmSize,
                             t.Advance,
                             (traits & kTraitBold) != 0,
                             (traits & kTraitItalic) != 0,
                             std::uint8_t(traits & 0xFF),
                             (traits & kTraitVertical) != 0,
                             t.Width};
        sink.TextGlyph(FBrushes[c.Resource], outline, d.Place, text, hashes[d.Outline]);
        break;
      }
    }
  }
}

void RecordedGraphics::Replay(GraphicsTarget& target, const Matrix& m) const {
  RecordedGraphicsPlayer player(target, m);
  player.Play(*this);
  player.Finish();
}

void RecordedGraphics::Replay(DrawingDevice& device, const Matrix& m) const {
  RecordedGraphicsPlayer player(device, m, FBounds);
  player.Play(*this);
  player.Finish();
}

struct RecordedGraphicsPlayer::Impl {
  std::unique_ptr<GraphicsSink> Graphics;
  std::unique_ptr<DeviceSink> Device;
};

RecordedGraphicsPlayer::RecordedGraphicsPlayer(GraphicsTarget& target, const Matrix& m)
    : FImpl(std::make_unique<Impl>()), FState(std::make_unique<RecordedGraphics::PlayState>()) {
  FImpl->Graphics = std::make_unique<GraphicsSink>(target, m);
  FState->Current.Settings = FImpl->Graphics->InitialModes();
  FImpl->Graphics->Transform(FState->Current.Transform);
}

RecordedGraphicsPlayer::RecordedGraphicsPlayer(DrawingDevice& device, const Matrix& m, const TRectF& bounds)
    : FImpl(std::make_unique<Impl>()), FState(std::make_unique<RecordedGraphics::PlayState>()) {
  FImpl->Device = std::make_unique<DeviceSink>(device, m, bounds);
  FState->Current.Settings = DeviceSink::InitialModes();
  FImpl->Device->Transform(FState->Current.Transform);
}

RecordedGraphicsPlayer::~RecordedGraphicsPlayer() = default;

void RecordedGraphicsPlayer::Play(const RecordedGraphics& part) {
  if (FImpl->Graphics != nullptr)
    part.Play(*FImpl->Graphics, *FState);
  else
    part.Play(*FImpl->Device, *FState);
}

void RecordedGraphicsPlayer::Finish() {
  if (FImpl->Device != nullptr) FImpl->Device->Flush();
}

void RecordedGraphics::Replay(Canvas& canvas, const Matrix& m) const {
  if (CanvasBackend* backend = canvas.GetBackend())
    backend->WithDevice([&](DrawingDevice& device) { Replay(device, m); });
}

GraphicsRecorder::GraphicsRecorder(RecordedGraphics& target) noexcept : FTarget(target) {
  for (const RecordedGraphics::Command& c : target.FCommands)
    if (c.Kind == RecordedGraphics::Op::Save && c.Arg >= FNextToken) FNextToken = c.Arg + 1;
  if (FNextToken == 0) FNextToken = 1;
}

void GraphicsRecorder::Add(RecordedGraphics::Op kind, std::uint32_t arg, std::uint8_t mode, std::uint32_t resource) {
  FTarget.FCommands.push_back({kind, mode, arg, resource});
}

std::uint32_t GraphicsRecorder::AddPath(const Path& path) { return FTarget.AddPath(path); }

// Devices restate the pen and brush for every call; only a change is worth another entry.
std::uint32_t GraphicsRecorder::AddPen(const Pen& pen) {
  auto& pens = FTarget.FPens;
  if (pens.empty() || !SamePen(pens.back(), pen)) {
    pens.push_back(pen);
    FTarget.FHeldBytes += DashBytes(pen);
  }
  return std::uint32_t(pens.size() - 1);
}

std::uint32_t GraphicsRecorder::AddBrush(const Brush& brush) {
  auto& brushes = FTarget.FBrushes;
  if (brushes.empty() || !SameBrush(brushes.back(), brush)) brushes.push_back(brush);
  return std::uint32_t(brushes.size() - 1);
}

void GraphicsRecorder::SetTransform(const Matrix& m) {
  FTransform = m;
  // Devices set the same transform again and again around their calls; it is kept once.
  if (FTarget.FMatrices.empty() || !(FTarget.FMatrices.back() == m)) FTarget.FMatrices.push_back(m);
  Add(RecordedGraphics::Op::SetTransform, std::uint32_t(FTarget.FMatrices.size() - 1));
}

GraphicsState GraphicsRecorder::Save() {
  const GraphicsState token = FNextToken++;
  if (FNextToken == 0) FNextToken = 1;
  FSaved.push_back({token, FTransform, FSettings});
  Add(RecordedGraphics::Op::Save, token);
  return token;
}

void GraphicsRecorder::Restore(GraphicsState token) {
  const auto it = std::find_if(FSaved.begin(), FSaved.end(), [token](const SavedState& s) { return s.Token == token; });
  if (it == FSaved.end()) return;
  FTransform = it->Transform;
  FSettings = it->State;
  FSaved.erase(it, FSaved.end());
  Add(RecordedGraphics::Op::Restore, token);
}

void GraphicsRecorder::SetClip(const Path& path, CombineMode mode) {
  Add(RecordedGraphics::Op::SetClip, AddPath(path), std::uint8_t(mode));
}

void GraphicsRecorder::ResetClip() { Add(RecordedGraphics::Op::ResetClip); }

void GraphicsRecorder::SetSmoothingMode(SmoothingMode value) {
  FSettings.Smoothing = value;
  Add(RecordedGraphics::Op::SetSmoothing, 0, std::uint8_t(value));
}

void GraphicsRecorder::SetInterpolationMode(InterpolationMode value) {
  FSettings.Interpolation = value;
  Add(RecordedGraphics::Op::SetInterpolation, 0, std::uint8_t(value));
}

void GraphicsRecorder::SetPixelOffsetMode(PixelOffsetMode value) {
  FSettings.PixelOffset = value;
  Add(RecordedGraphics::Op::SetPixelOffset, 0, std::uint8_t(value));
}

void GraphicsRecorder::Clear(Argb color) { Add(RecordedGraphics::Op::Clear, color); }

void GraphicsRecorder::FillPath(const Brush& brush, const Path& path) {
  if (path.GetPointCount() == 0) return;
  const std::uint32_t b = AddBrush(brush);
  Add(RecordedGraphics::Op::FillPath, AddPath(path), 0, b);
}

void GraphicsRecorder::DrawPath(const Pen& pen, const Path& path) {
  if (path.GetPointCount() == 0) return;
  const std::uint32_t p = AddPen(pen);
  Add(RecordedGraphics::Op::DrawPath, AddPath(path), 0, p);
}

void GraphicsRecorder::FillGlyph(const Brush& brush, const Path& outline, const Matrix& place) {
  if (outline.GetPointCount() == 0) return;
  AddGlyph(brush, outline, place);
}

void GraphicsRecorder::AddGlyph(const Brush& brush, const Path& outline, const Matrix& place) {
  const std::uint32_t b = AddBrush(brush);
  // An address seen before is the same outline while the path it led to still holds those points.
  const auto same = [&](std::uint32_t i) {
    if (i >= FTarget.FPaths.size()) return false;
    const RecordedGraphics::PathRun& run = FTarget.FPaths[i];
    const auto points = outline.GetPoints();
    const auto types = outline.GetTypes();
    return run.Count == points.size() && run.Mode == outline.GetFillMode() &&
           std::equal(points.begin(), points.end(), FTarget.FPoints.begin() + std::ptrdiff_t(run.First)) &&
           std::equal(types.begin(), types.end(), FTarget.FTypes.begin() + std::ptrdiff_t(run.First));
  };
  const auto [it, added] = FGlyphOutlines.try_emplace(&outline, 0);
  if (added || !same(it->second)) it->second = AddPath(outline);
  FTarget.FGlyphDraws.push_back({it->second, place});
  Add(RecordedGraphics::Op::FillGlyph, std::uint32_t(FTarget.FGlyphDraws.size() - 1), 0, b);
}

void GraphicsRecorder::FillGlyphText(const Brush& brush, const Path& outline, const Matrix& place,
                                     const GlyphText& text) {
  // A glyph without outline shows nothing: kept for the blank it shows between words, and for characters
  // drawn unseen (a scan's text layer in a font of empty glyphs), which go along with no opacity.
  if (outline.GetPointCount() == 0 && text.Text.empty()) return;
  const bool unseen = outline.GetPointCount() == 0 &&
                      !std::all_of(text.Text.begin(), text.Text.end(), [](char16_t c) { return c == u' ' || c == 0xA0; });
  // Not through FillGlyph: a recorder that overrides it may hand on or drop the recording there.
  AddGlyph(unseen ? Brush(brush.GetColor() & 0x00FFFFFFu) : brush, outline, place);
  RecordedGraphics::Command& command = FTarget.FCommands.back();
  // Runs of glyphs share their font: the name is looked up only when it or its traits change.
  auto& names = FTarget.FFontNames;
  auto& traits = FTarget.FFontTraits;
  const std::uint16_t trait = std::uint16_t(text.PitchAndFamily | (text.Bold ? RecordedGraphics::kTraitBold : 0) |
                                            (text.Italic ? RecordedGraphics::kTraitItalic : 0) |
                                            (text.Vertical ? RecordedGraphics::kTraitVertical : 0));
  if (FLastFont >= names.size() || names[FLastFont] != text.FontName || traits[FLastFont] != trait) {
    std::u16string key(text.FontName);
    key += char16_t(trait);
    const auto [font, added] = FFontIndex.try_emplace(std::move(key), 0);
    if (added || font->second >= names.size() || names[font->second] != text.FontName ||
        traits[font->second] != trait) {
      font->second = std::uint32_t(names.size());
      names.emplace_back(text.FontName);
      traits.push_back(trait);
      FTarget.FHeldBytes += text.FontName.size() * sizeof(char16_t);
    }
    FLastFont = font->second;
  }
  const auto first = std::uint32_t(FTarget.FTextUnits.size());
  FTarget.FTextUnits.insert(FTarget.FTextUnits.end(), text.Text.begin(), text.Text.end());
  FTarget.FTextGlyphs.push_back({command.Arg, first, std::uint32_t(text.Text.size()), FLastFont,
                                 text.EmSize > 0 && std::isfinite(text.EmSize) ? text.EmSize : 1000,
                                 std::isfinite(text.Advance) ? text.Advance : 0,
                                 std::isfinite(text.Width) && text.Width > 0 ? text.Width : 0});
  command.Kind = RecordedGraphics::Op::FillGlyphText;
  command.Arg = std::uint32_t(FTarget.FTextGlyphs.size() - 1);
}

void GraphicsRecorder::DrawImage(const Bitmap& image, const TPointF (&dest)[3], const TRectF& src, double alpha) {
  if (image.IsEmpty()) return;
  auto& images = FTarget.FImages;
  images.push_back(std::make_shared<const Bitmap>(
      image.GetFormat() == PixelFormat::PArgb32 ? image : image.ConvertTo(PixelFormat::PArgb32)));
  FTarget.FHeldBytes += ImageBytes(*images.back());
  FTarget.FImageDraws.push_back({std::uint32_t(images.size() - 1), {dest[0], dest[1], dest[2]}, src, alpha});
  Add(RecordedGraphics::Op::DrawImage, std::uint32_t(FTarget.FImageDraws.size() - 1));
}

void GraphicsRecorder::DrawImage(std::shared_ptr<const Bitmap> image, const TPointF (&dest)[3], const TRectF& src,
                                 double alpha) {
  if (image == nullptr || image->IsEmpty()) return;
  // A one-bit picture stays one bit a pixel (a target that draws it converts it): a scanned page's picture
  // takes a thirty-second of the memory.
  if (image->GetFormat() != PixelFormat::PArgb32 && image->GetFormat() != PixelFormat::Indexed1)
    return GraphicsRecorder::DrawImage(*image, dest, src, alpha);
  auto& images = FTarget.FImages;
  // An address seen before means the same image while the recording still holds it at that index.
  std::uint32_t& index = FSharedImages[image.get()];
  if (index >= images.size() || images[index] != image) {
    index = std::uint32_t(images.size());
    images.push_back(std::move(image));
    FTarget.FHeldBytes += ImageBytes(*images.back());
  }
  FTarget.FImageDraws.push_back({index, {dest[0], dest[1], dest[2]}, src, alpha});
  Add(RecordedGraphics::Op::DrawImage, std::uint32_t(FTarget.FImageDraws.size() - 1));
}

void GraphicsRecorder::DrawJpeg(std::shared_ptr<const JpegPicture> picture, const TPointF (&dest)[3],
                                const TRectF& src, double alpha) {
  if (picture == nullptr || picture->Info.Width <= 0 || picture->Info.Height <= 0) return;
  auto& images = FTarget.FImages;
  auto& jpegs = FTarget.FJpegs;
  FTarget.FHeldBytes += picture->Data.size();
  images.push_back(nullptr);
  jpegs.resize(images.size());
  jpegs.back() = std::move(picture);
  FTarget.FImageDraws.push_back({std::uint32_t(images.size() - 1), {dest[0], dest[1], dest[2]}, src, alpha});
  Add(RecordedGraphics::Op::DrawImage, std::uint32_t(FTarget.FImageDraws.size() - 1));
}

}  // namespace kw
