#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "kwvPDXObject.h"
#include "kwvStream.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDColorSpace;
class TkwPDImageColorMap;
class TkwPDState;

enum class TkwIntentType : std::uint8_t { itAbsoluteColorimetric, itRelativeColorimetric, itSaturation, itPerceptual };
enum class TkwOutFormat : std::uint8_t { oitBMP, oitPPM, oitPBM, oitJPEG };

// Gives up the one reference a holder keeps of a stream.
struct TkwStreamReleaser {
  void operator()(TkwStream* stream) const noexcept { TkwStream::Release(stream); }
};

struct TkwColorKeyRange {
  std::array<double, 4> MinRange{};
  std::array<double, 4> MaxRange{};
};

// An image XObject or inline image. Every entry is read from the stream's dictionary on first use, by its
// full key and then by the inline abbreviation. Owns what it makes (colour space, colour map, masks); the
// samples are read through the stream object's decoder chain (GetImageStream). An image whose base object
// is no stream answers -1, nullptr or stWeird. Raises nothing for malformed entries.
class TkwPDImage : public TkwPDXObject {
 public:
  TkwPDImage(TkwObject* parentDoc, TkwPDBaseObject* baseObject, TkwPDElement* resource);
  ~TkwPDImage() override;

  // An integer /Width is cached; otherwise 0.
  int GetWidth();
  // An integer /Height is cached; otherwise -1.
  int GetHeight();
  // An integer /BitsPerComponent is cached; otherwise 1 for an image mask and -1.
  int GetBitsPerComponent();
  // /ImageMask is the boolean true.
  bool GetImageMask();
  // The space of /ColorSpace; a name that makes no space is looked up in the resources of the parent
  // element (a resource or a page). nullptr without an entry.
  const TkwPDColorSpace* GetColorSpace();
  TkwPDImageColorMap* GetColorMap();
  // The kind of the decoded data stream.
  TkwStreamType GetImageType();
  // The decoded sample data, nullptr when the base object is no stream.
  TkwStream* GetImageStream() const;
  // A stencil /Mask stream as an image, or nullptr; an array of ranges sets the colour-key ranges.
  TkwPDImage* GetMask();
  TkwStream* GetMaskImage();
  TkwPDImage* GetSoftMask();
  // The next alpha sample of a soft mask's data; -1 when this image is no soft mask or at the end.
  int GetAlphaComp();

  bool GetHasColorKeyMask() const noexcept { return FHasColorKeyMask; }
  const TkwColorKeyRange& GetColorKeyRange() const noexcept { return FColorKeyRange; }
  bool GetIsInlineImage() const noexcept { return FIsInlineImage; }
  TkwIntentType GetIntent() const noexcept { return FIntentType; }
  bool GetInterpolate() const noexcept { return false; }
  TkwPDState* GetState() const noexcept { return FState; }

  void SetWidth(int value) noexcept { FWidth = value; }
  void SetHeight(int value) noexcept { FHeight = value; }
  void SetBitsPerComponent(int value) noexcept { FBitsPerComponent = value; }
  void SetIsInlineImage(bool value) noexcept { FIsInlineImage = value; }
  void SetIntent(TkwIntentType value) noexcept { FIntentType = value; }
  void SetState(TkwPDState* value) noexcept { FState = value; }
  void SetImageMask(bool) noexcept {}
  void SetInterpolate(bool) noexcept {}

  // Images are not exported.
  void SaveToStream(TkwStream&, bool, TkwOutFormat&) {}
  void SaveToStream(TkwStream&) {}

 private:
  // The entry under key, else under abbreviation; nullptr for no stream.
  TkwPDBaseObject* Entry(std::string_view key, std::string_view abbreviation) const;

  int FWidth = -1;
  int FHeight = -1;
  int FBitsPerComponent = -1;
  int FImageMask = -1;
  bool FHasImageMask = false;
  std::unique_ptr<const TkwPDColorSpace> FColorSpace;
  std::unique_ptr<TkwPDImageColorMap> FColorMap;
  TkwIntentType FIntentType = TkwIntentType::itAbsoluteColorimetric;
  TkwPDState* FState = nullptr;
  std::unique_ptr<TkwPDImage> FSoftMask;
  TkwStream* FSoftMaskStream = nullptr;  // not owned: the data stream of the soft mask's stream object
  bool FIsInlineImage = false;
  std::unique_ptr<TkwStream, TkwStreamReleaser> FMaskStream;
  std::unique_ptr<TkwPDImage> FMask;
  bool FMaskRead = false;
  bool FHasColorKeyMask = false;
  TkwColorKeyRange FColorKeyRange;
};

}  // namespace kw
