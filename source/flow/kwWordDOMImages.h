#pragma once

// Picture items of the flow model: a picture whose data is a document resource, a file or a stream of its
// own, and the picture the readers place in runs, inline or floating with its wrap.
//
// Ownership: a picture owns the stream it was made over and, when placed, its wrap and region; the resource
// collection is the document's and outlives its pictures. Not thread-safe.

#include <memory>

#include "Streams.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMWrap.h"

namespace kw {

class TkwResourceCollection;
class TkwResource;

// A picture item. Exactly one source: a resource of the collection (named or numbered through ResourceName
// or ResourceId), a file, or a stream.
class TkwDocImage : public TkwDocItem {
 public:
  // collection: the document's, not owned; may be null.
  explicit TkwDocImage(TkwResourceCollection* resourceCollection);
  explicit TkwDocImage(UnicodeString fileName);
  // Takes the stream; null leaves the picture without data.
  explicit TkwDocImage(std::unique_ptr<Stream> stream);
  ~TkwDocImage() override;

  int GetRotationAngle() const noexcept { return FRotationAngle; }
  void SetRotationAngle(int value) noexcept { FRotationAngle = value; }
  TkwImageFormat GetOutputImageFormat() const noexcept { return FOutputImageFormat; }
  void SetOutputImageFormat(TkwImageFormat value) noexcept { FOutputImageFormat = value; }
  // -1 when none. Kept only when the collection holds a resource with that id.
  int GetResourceId() const noexcept { return FResourceID; }
  void SetResourceId(int value) noexcept;
  // Kept only when the collection holds a resource of that name.
  const UnicodeString& GetResourceName() const noexcept { return FResourceName; }
  void SetResourceName(const UnicodeString& value);
  bool GetKeepAspectRatio() const noexcept { return FKeepAspectRation; }
  void SetKeepAspectRatio(bool value) noexcept { FKeepAspectRation = value; }
  TSize GetSize() const noexcept { return FSize; }
  void SetSize(TSize value) noexcept { FSize = value; }
  int GetZOrder() const noexcept { return FzOrder; }
  void SetZOrder(int value) noexcept { FzOrder = value; }
  // The picture's contrast, a factor about mid-grey (1 leaves it), and its brightness, an offset of that
  // share of full intensity (0 leaves it; 1 makes it white): value' = (value - mid) x contrast + mid +
  // brightness x full.
  double GetContrast() const noexcept { return FContrast; }
  void SetContrast(double value) noexcept { FContrast = value; }
  double GetBrightness() const noexcept { return FBrightness; }
  void SetBrightness(double value) noexcept { FBrightness = value; }
  bool GetIsAdjusted() const noexcept { return FContrast != 1 || FBrightness != 0; }
  // Follows the resource's whenever FileName or ImageStream finds an image resource.
  TkwImageFormat GetImageFormat() const noexcept { return FImageFormat; }
  void SetImageFormat(TkwImageFormat value) noexcept { FImageFormat = value; }

  // The file of a picture from a file, or of its resource when that is held in a file; empty otherwise.
  UnicodeString GetFileName() const;
  // The stream of a picture made over one, or of its resource when that is held in a stream; null otherwise.
  Stream* GetImageStream() const;

  // Item state and the picture settings (the resource reference through its setters, so only what dest's
  // collection holds); dest must be a picture (EInvalidCast). The source of the data stays dest's.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  // Null: TkwWordImage makes the copies.
  std::unique_ptr<TkwDocItem> Clone() const override;

 protected:
  bool IsFromFile() const noexcept { return FIsFromFile; }
  bool IsFromResource() const noexcept { return FIsFromResource; }
  TkwResourceCollection* GetResourceCollection() const noexcept { return FResourceCollection; }
  const UnicodeString& GetOwnFileName() const noexcept { return FFileName; }

 private:
  // By name when the collection holds the name, else by id; null without a collection or a match.
  TkwResource* FindResource() const noexcept;
  void TakeImageFormatOf(const TkwResource& resource) const noexcept;

  int FRotationAngle = 0;
  TkwImageFormat FOutputImageFormat = TkwImageFormat::ifBMP;
  int FResourceID = -1;
  bool FKeepAspectRation = false;
  UnicodeString FResourceName;
  TSize FSize{};
  int FzOrder = 0;
  double FContrast = 1;
  double FBrightness = 0;
  mutable TkwImageFormat FImageFormat = TkwImageFormat::ifBMP;
  TkwResourceCollection* FResourceCollection = nullptr;
  UnicodeString FFileName;
  bool FIsFromFile = false;
  bool FIsFromResource = false;
  bool FIsFromStream = false;
  std::unique_ptr<Stream> FStream;
};

// The picture the readers create: a TkwDocImage with its placement in the text. A new one has no alignment
// and is placed relative to the margin and the paragraph.
class TkwWordImage : public TkwPlacedDrawing<TkwDocImage> {
 public:
  explicit TkwWordImage(TkwResourceCollection* resourceCollection);
  explicit TkwWordImage(UnicodeString fileName);
  explicit TkwWordImage(std::unique_ptr<Stream> stream);
  ~TkwWordImage() override;

  // Decodes ImageStream into the item's rectangle; a picture without a stream draws nothing. An adjusted
  // raster picture draws with its contrast and brightness applied (a metafile draws as it is).
  void Draw(TkwBaseCanvas& canvas) override;
  // The picture copy, then the placement with a copy of the wrap; dest keeps its region, and the position
  // the item copy gave it. dest must be a TkwWordImage (EInvalidCast).
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  // A picture over a new memory stream with ImageStream's bytes; without an ImageStream, a picture of the
  // same file or resource.
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  void SetPictureDefaults() noexcept;
};

}  // namespace kw
