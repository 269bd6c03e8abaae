/*
 * Finds a picture's bytes in its own stream, its file or a resource of the document, and draws or
 * copies the picture from them. Drawing and cloning both start at GetImageStream, which yields
 * null for a file and for a resource held in a file, so such a picture paints nothing and is
 * cloned by its reference instead. Looking the data up also refreshes the stored image format.
 * Assign carries settings but not the source, so Clone first builds a picture over the right
 * source and then assigns to it.
 */
#include "kwWordDOMImages.h"

#include "ItemCast.h"
#include "kwWordDOMResources.h"

namespace kw {


// TkwDocImage

TkwDocImage::TkwDocImage(TkwResourceCollection* resourceCollection)
    : FResourceCollection(resourceCollection), FIsFromResource(true) {}

TkwDocImage::TkwDocImage(UnicodeString fileName) : FFileName(std::move(fileName)), FIsFromFile(true) {}

TkwDocImage::TkwDocImage(std::unique_ptr<Stream> stream) : FIsFromStream(true), FStream(std::move(stream)) {}

TkwDocImage::~TkwDocImage() = default;

void TkwDocImage::SetResourceId(int value) noexcept {
  if (FResourceCollection != nullptr && FResourceCollection->ContainsResource(value)) FResourceID = value;
}

void TkwDocImage::SetResourceName(const UnicodeString& value) {
  if (FResourceCollection != nullptr && FResourceCollection->ContainsResource(value)) FResourceName = value;
}

TkwResource* TkwDocImage::FindResource() const noexcept {
  if (FResourceCollection == nullptr) return nullptr;
  // The name wins over the id: with id 7 set and a name the collection holds, 7 is not looked up.
  if (FResourceCollection->ContainsResource(FResourceName)) return FResourceCollection->GetResource(FResourceName);
  return FResourceCollection->GetResource(FResourceID);
}

// Const because FImageFormat is mutable, which lets the const getters update it. A resource that
// is not an image leaves the earlier format in place.
void TkwDocImage::TakeImageFormatOf(const TkwResource& resource) const noexcept {
  if (const auto* image = dynamic_cast<const TkwImageResource*>(&resource)) FImageFormat = image->GetImageFormat();
}

UnicodeString TkwDocImage::GetFileName() const {
  if (FIsFromFile) return FFileName;
  if (!FIsFromResource) return {};
  const TkwResource* resource = FindResource();
  if (resource == nullptr) return {};
  // Taken before the location is checked, so the format is refreshed even when the resource lies
  // in a stream and the name comes back empty. GetImageStream checks the location first.
  TakeImageFormatOf(*resource);
  return resource->GetResourceLocation() == TkwResourceLoc::rlFile ? resource->GetResourceFile() : UnicodeString();
}

Stream* TkwDocImage::GetImageStream() const {
  // The pointer stays owned by the picture, or by the resource further down; callers must not
  // delete it.
  if (FIsFromStream) return FStream.get();
  if (!FIsFromResource) return nullptr;
  TkwResource* resource = FindResource();
  if (resource == nullptr || resource->GetResourceLocation() != TkwResourceLoc::rlStream) return nullptr;
  TakeImageFormatOf(*resource);
  return resource->GetResourceStream();
}

void TkwDocImage::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwDocImage>(source);
  auto& to = CastItem<TkwDocImage>(dest);
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  to.FRotationAngle = from.FRotationAngle;
  to.FOutputImageFormat = from.FOutputImageFormat;
  // A reference that dest's collection lacks leaves dest's earlier one standing rather than
  // clearing it.
  to.SetResourceId(from.FResourceID);
  to.SetResourceName(from.FResourceName);
  to.FKeepAspectRation = from.FKeepAspectRation;
  to.FSize = from.FSize;
  to.FzOrder = from.FzOrder;
  to.FContrast = from.FContrast;
  to.FBrightness = from.FBrightness;
  to.FImageFormat = from.FImageFormat;
}

std::unique_ptr<TkwDocItem> TkwDocImage::Clone() const { return nullptr; }

// TkwWordImage

TkwWordImage::TkwWordImage(TkwResourceCollection* resourceCollection) : TkwPlacedDrawing(resourceCollection) {
  SetPictureDefaults();
}

TkwWordImage::TkwWordImage(UnicodeString fileName) : TkwPlacedDrawing(std::move(fileName)) {
  SetPictureDefaults();
}

TkwWordImage::TkwWordImage(std::unique_ptr<Stream> stream) : TkwPlacedDrawing(std::move(stream)) {
  SetPictureDefaults();
}

TkwWordImage::~TkwWordImage() = default;

void TkwWordImage::SetPictureDefaults() noexcept {
  SetHAlignment(TkwDrawingHAlignment::dhaNoAlignment);
  SetVAlignment(TkwDrawingVAlignment::dvaNoAlignment);
  SetHRelativePosition(TkwHRelativePosition::hrpMargin);
  SetVRelativePosition(TkwVRelativePosition::vrpParagraph);
}

void TkwWordImage::Draw(TkwBaseCanvas& canvas) {
  Stream* data = GetImageStream();
  if (data == nullptr) return;
  const TRect shown{GetX(), GetY(), GetX() + GetWidth(), GetY() + GetHeight()};
  const auto draw = [&](const TRect& rect) {
    if (GetIsAdjusted())
      canvas.DrawAdjustedImage(data, rect, GetContrast(), GetBrightness());
    else
      canvas.DrawImage(data, rect);
  };
  // The remainder keeps the sign of the angle, so a full turn is added before the second one: -90
  // gives 270, and 450 gives 90.
  const int turn = ((GetRotationAngle() % 360) + 360) % 360;
  if (turn == 0) {
    draw(shown);
    return;
  }
  // A turned picture fills its rectangle turned back upright about the centre; nearer a quarter turn than
  // not, its sides trade places.
  TRect upright = shown;
  if ((turn >= 45 && turn < 135) || (turn >= 225 && turn < 315)) {
    // Summed in long long, since two large int edges could overflow.
    const long long cx = (static_cast<long long>(shown.Left) + shown.Right) / 2;
    const long long cy = (static_cast<long long>(shown.Top) + shown.Bottom) / 2;
    const long long w = static_cast<long long>(shown.Bottom) - shown.Top;
    const long long h = static_cast<long long>(shown.Right) - shown.Left;
    // For a shown rectangle (0, 0, 200, 100) the centre is (100, 50), w is 100 and h is 200, which
    // gives (50, -50, 150, 150); a quarter turn about the centre covers the shown rectangle again.
    // Right and bottom are left and top plus the full side, so halving an odd side loses no pixel.
    upright = TRect{static_cast<int>(cx - w / 2), static_cast<int>(cy - h / 2), static_cast<int>(cx - w / 2 + w),
                    static_cast<int>(cy - h / 2 + h)};
  }
  canvas.PushRotation(TPoint{static_cast<int>((static_cast<long long>(shown.Left) + shown.Right) / 2),
                             static_cast<int>((static_cast<long long>(shown.Top) + shown.Bottom) / 2)},
                      turn);
  draw(upright);
  canvas.PopRotation();
}

void TkwWordImage::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwWordImage>(source);
  auto& to = CastItem<TkwWordImage>(dest);
  if (&from == &to) return;
  TkwDocImage::Assign(source, dest);
  AssignPlacement(from, to);
}

std::unique_ptr<TkwDocItem> TkwWordImage::Clone() const {
  std::unique_ptr<TkwWordImage> copy;
  if (Stream* data = GetImageStream()) {
    // An earlier read may have left the position anywhere, so the copy starts from the first byte.
    // The new picture has no collection, so the Assign below cannot give it a resource reference,
    // even when the bytes came from a resource.
    data->SetPosition(0);
    copy = std::make_unique<TkwWordImage>(std::make_unique<MemoryStream>(data->ReadRemaining()));
  } else if (IsFromFile()) {
    copy = std::make_unique<TkwWordImage>(GetOwnFileName());
  } else if (IsFromResource()) {
    copy = std::make_unique<TkwWordImage>(GetResourceCollection());
  } else {
    // Reached by a picture made over a null stream; the copy has no data either.
    copy = std::make_unique<TkwWordImage>(std::unique_ptr<Stream>());
  }
  Assign(*this, *copy);
  return copy;
}

}  // namespace kw
