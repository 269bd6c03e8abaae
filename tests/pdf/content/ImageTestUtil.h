#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RecordingDevice.h"
#include "kwvPDColorSpace.h"
#include "kwvPDContentStream.h"
#include "kwvPDForm.h"
#include "kwvPDImage.h"
#include "kwvPDImageColorMap.h"
#include "kwvPDImageStream.h"
#include "kwvPDMatrix.h"
#include "kwvPDRect.h"

namespace kw::test {

// What a device reads of one image: its shape and every pixel through the sample reader and the colour
// map as 0..255 RGB (stencil masks as 0..255 gray, one byte a pixel).
struct TReadImage {
  int Width = 0;
  int Height = 0;
  int Bits = 0;
  int Comps = 0;
  bool Stencil = false;
  bool Inline = false;
  bool MapOk = false;
  TkwStreamType Type = TkwStreamType::stWeird;
  std::string Color;  // the space's family as image listings name it; "-" for a stencil mask
  std::vector<std::uint8_t> Pixels;
  std::shared_ptr<TReadImage> Mask;      // a /Mask image
  std::shared_ptr<TReadImage> SoftMask;  // an /SMask image
};

inline std::string ColorFamily(const TkwPDColorSpace* space) {
  if (space == nullptr) return "?";
  switch (space->GetMode()) {
    case TkwColorSpaceMode::csDeviceGray:
    case TkwColorSpaceMode::csCalGray: return "gray";
    case TkwColorSpaceMode::csDeviceRGB:
    case TkwColorSpaceMode::csCalRGB: return "rgb";
    case TkwColorSpaceMode::csDeviceCMYK: return "cmyk";
    case TkwColorSpaceMode::csLab: return "lab";
    case TkwColorSpaceMode::csICCBased: return "icc";
    case TkwColorSpaceMode::csIndexed: return "index";
    case TkwColorSpaceMode::csSeparation: return "sep";
    case TkwColorSpaceMode::csDeviceN: return "devn";
    case TkwColorSpaceMode::csPattern: return "pattern";
  }
  return "?";
}

inline void ReadPixels(TkwPDImage& image, TReadImage& read, std::int64_t maxPixels) {
  TkwPDImageColorMap* map = image.GetColorMap();
  read.MapOk = map != nullptr && map->IsOk();
  if (!read.MapOk || read.Width <= 0 || read.Height <= 0 ||
      static_cast<std::int64_t>(read.Width) * read.Height > maxPixels)
    return;
  TkwPDImageStream samples(image.GetImageStream(), read.Width, read.Comps, read.Bits);
  read.Pixels.reserve(static_cast<std::size_t>(read.Width) * read.Height * (read.Stencil ? 1 : 3));
  for (int y = 0; y < read.Height; ++y) {
    const TBytes& line = samples.GetLine();
    if (line.empty()) break;
    for (int x = 0; x < read.Width; ++x) {
      if (read.Stencil) {
        int gray = 0;
        map->GetGray(line, x, gray);
        read.Pixels.push_back(static_cast<std::uint8_t>(ColorCompToByte(gray)));
      } else {
        TkwRGB rgb;
        map->GetRGB(line, x * read.Comps, rgb);
        for (const int v : {rgb.R, rgb.G, rgb.B}) read.Pixels.push_back(static_cast<std::uint8_t>(ColorCompToByte(v)));
      }
    }
  }
}

// What a device reads of image, and of its /Mask and /SMask images (not of theirs). Images of more than
// maxPixels pixels are left unread.
inline TReadImage ReadImage(TkwPDImage& image, bool withMasks = true, std::int64_t maxPixels = std::int64_t{1} << 26) {
  TReadImage read;
  read.Width = image.GetWidth();
  read.Height = image.GetHeight();
  read.Bits = image.GetBitsPerComponent();
  read.Stencil = image.GetImageMask();
  read.Inline = image.GetIsInlineImage();
  read.Type = image.GetImageType();
  const TkwPDColorSpace* space = read.Stencil ? nullptr : image.GetColorSpace();
  read.Comps = space != nullptr ? space->GetNoOfComps() : 1;
  read.Color = read.Stencil ? "-" : ColorFamily(space);
  ReadPixels(image, read, maxPixels);
  if (!withMasks) return read;
  if (TkwPDImage* mask = image.GetMask()) read.Mask = std::make_shared<TReadImage>(ReadImage(*mask, false, maxPixels));
  if (TkwPDImage* softMask = image.GetSoftMask())
    read.SoftMask = std::make_shared<TReadImage>(ReadImage(*softMask, false, maxPixels));
  return read;
}

// A recording device that reads every image it is handed and draws forms as a renderer would: their
// matrix joins the CTM and their content runs with their resources.
class TImageDevice : public TRecordingDevice {
 public:
  explicit TImageDevice(std::int64_t maxPixels = std::int64_t{1} << 26) : FMaxPixels(maxPixels) {}

  std::vector<TReadImage> Images;
  std::vector<std::string> Forms;  // matrix and box of each form drawn

  void DrawImage(TkwPDState& state, TkwPDImage& image) override {
    TRecordingDevice::DrawImage(state, image);
    Images.push_back(ReadImage(image, true, FMaxPixels));
  }
  void DrawFormXObject(TkwPDState& state, TkwPDForm& form) override {
    TRecordingDevice::DrawFormXObject(state, form);
    const TkwPDRect* box = form.GetBBox();
    Forms.push_back(form.GetTagName() + " " + (form.GetMatrix() != nullptr ? Matrix(*form.GetMatrix()) : "none") +
                    " " + (box != nullptr ? Num(box->GetLeft()) + " " + Num(box->GetTop()) + " " +
                                                Num(box->GetRight()) + " " + Num(box->GetBottom())
                                          : "none"));
    std::shared_ptr<TkwPDState> nested = state.Copy();
    if (form.GetMatrix() != nullptr) nested->ConcatCTM(*form.GetMatrix());
    TkwPDContentStream content(form.GetParentDoc(), &form, form.GetBaseObject());
    content.SetIsNestedCall(true);
    content.DispalyObject(*this, nested, form.GetResources());
  }

 private:
  std::int64_t FMaxPixels;
};

}  // namespace kw::test
