#pragma once

// A picture of the RTF writer: a shape of type 75 holding a \pict group, whose data is the graphic drawn
// into a bitmap (written as a metafile with a DIB, JPEG or PNG) or into an enhanced metafile.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Bitmap.h"
#include "Geometry.h"
#include "Metafile.h"
#include "kwExceptions.h"
#include "kwRTFElement.h"
#include "kwRTFParagraph.h"
#include "kwRTFWriterSettings.h"
#include "kwvUtils.h"

namespace kw {
class Canvas;
}

namespace kw::rtf {

class TkwRTFHeader;

inline constexpr const char* kMsgRTFPictureNotDrawn = "The picture cannot be drawn";
// A picture whose graphic cannot be drawn or encoded; the paragraph around it leaves it out.
KW_DECLARE_EXCEPTION(ERTFPictureError, ExkwException, kMsgRTFPictureNotDrawn);

// The kinds of picture file a graphic may keep as they are.
enum class TkwRTFPictureFile : std::uint8_t { pfPNG, pfJPEG, pfWMF, pfEMF };

// What a picture draws: a bitmap, an enhanced metafile or nothing; a graphic made from a picture file also
// keeps the file, which the picture then writes as it is. A value type; copies share the image.
class TkwRTFGraphic {
 public:
  TkwRTFGraphic() = default;
  explicit TkwRTFGraphic(Bitmap bitmap);
  explicit TkwRTFGraphic(Metafile metafile);
  // The decoded picture of a PNG or JPEG file with the file's bytes.
  TkwRTFGraphic(Bitmap bitmap, std::vector<std::uint8_t> file, TkwRTFPictureFile kind);
  // The metafile of a WMF or EMF file with the file's bytes.
  TkwRTFGraphic(Metafile metafile, std::vector<std::uint8_t> file, TkwRTFPictureFile kind);

  bool IsEmpty() const noexcept { return !FBitmap && !FMetafile; }
  // nullptr unless the graphic is a bitmap.
  const Bitmap* GetBitmap() const noexcept { return FBitmap.get(); }
  // The picture file kept, nullptr when none.
  const std::vector<std::uint8_t>* GetFile() const noexcept { return FFile.get(); }
  TkwRTFPictureFile GetFileKind() const noexcept { return FFileKind; }
  int GetWidth() const noexcept;
  int GetHeight() const noexcept;
  // Draws the image over rect; raises ERTFPictureError when there is nothing to draw.
  void Draw(Canvas& canvas, const TRect& rect) const;

 private:
  std::shared_ptr<const Bitmap> FBitmap;
  std::shared_ptr<const Metafile> FMetafile;
  std::shared_ptr<const std::vector<std::uint8_t>> FFile;
  TkwRTFPictureFile FFileKind = TkwRTFPictureFile::pfPNG;
};

// Encode writes the shape; EncodeInline the \pict group alone. A graphic that keeps its picture file is
// written as that file ("\pngblip", "\jpegblip", "\wmetafile8" without the placeable header, "\emfblip"),
// whatever output format the settings name. Both raise ERTFPictureError when the graphic cannot be drawn
// for a JPEG, EMF or metafile-bitmap picture (a PNG picture then has no data).
// Rendering a bitmap switches the settings' Stretch on unless AutoSize is set. Holds a copy of the graphic
// (sharing its pixels) and refers to the document's header, which outlives it. Not thread-safe.
class TkwRTFPicture : public TkwRTFElement {
 public:
  TkwRTFPicture(const TkwRTFGraphic& graphic, TkwRTFHeader& header);

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etPicture; }
  AnsiString Encode() override;
  AnsiString EncodeInline();

  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  double GetWidth() const noexcept { return FWidth; }
  double GetHeight() const noexcept { return FHeight; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  void SetWidth(double value) noexcept { FWidth = value; }
  void SetHeight(double value) noexcept { FHeight = value; }
  const TkwRect& GetDisplayRect() const noexcept { return FDisplayRect; }
  void SetDisplayRect(const TkwRect& value) noexcept { FDisplayRect = value; }
  int GetIndexNo() const noexcept { return FIndexNo; }
  void SetIndexNo(int value) noexcept { FIndexNo = value; }
  TkwFrame& GetFrame() noexcept { return FFrame; }
  void SetFrame(const TkwFrame& value) { FFrame.Assign(value); }
  const TkwRTFPen& GetPen() const noexcept { return FPen; }
  void SetPen(const TkwRTFPen& value) noexcept { FPen = value; }
  const TkwRTFBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const TkwRTFBrush& value) noexcept { FBrush = value; }
  TkwImageSettings& GetSettings() noexcept { return FSettings; }
  void SetSettings(const TkwImageSettings& value) { FSettings.Assign(value); }
  bool GetGraphicDataInBinary() const noexcept { return FGraphicDataInBinary; }
  void SetGraphicDataInBinary(bool value) noexcept { FGraphicDataInBinary = value; }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }
  TkwRTFHeader& GetHeader() const noexcept { return FHeader; }

  // The graphic drawn at its own size (or, with AutoSize, stretched over Width x Height) over the brush, in
  // the settings' pixel format (indexed formats give 24 bits); nothing when it cannot be drawn.
  [[nodiscard]] std::optional<Bitmap> RenderBitmap();
  // The graphic recorded into an enhanced metafile of Width x Height (its own size when either is 0 or
  // less): stretched with AutoSize or Stretch, centred with Center, else at the top left.
  [[nodiscard]] Metafile RenderMetafile();

 private:
  long long R(double value) const;
  // The \pict group: sizes, blip word and data.
  AnsiString EncodePict();
  AnsiString EncodeData();
  // The blip word and data of the graphic's picture file.
  AnsiString EncodeFile(const std::vector<std::uint8_t>& file) const;

  TkwFrame FFrame;
  TkwImageSettings FSettings;
  double FWidth = 0;
  TkwRTFPen FPen;
  TkwRect FDisplayRect{};
  double FX = 0;
  double FY = 0;
  TkwRTFBrush FBrush;
  int FIndexNo = 0;
  double FHeight = 0;
  double FRTFFactor = 15;
  TkwRTFGraphic FGraphic;
  TkwRTFHeader& FHeader;
  bool FGraphicDataInBinary = false;
};

}  // namespace kw::rtf
