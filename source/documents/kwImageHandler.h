#pragma once

// The image document types' common base: a picture file becomes pages of decoded pictures (a TIFF file one
// page per frame, decoded when first needed), pages draw at any size and rotation, and Assign renders the
// pages of any document into bitmap pages. The descendants differ only in how they load and save.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "Bitmap.h"
#include "kwvClasses.h"

namespace kw {

class DrawingDevice;
struct JpegPicture;
class TkwImageHandler;
struct TkwTIFFSource;

// What the image types read from a document's encoder parameters: one multi-frame TIFF file instead of a
// file per page, and the resolution at which Assign renders source pages (pixels per inch).
class TkwImageEncoderParams : public TkwEncoderParams {
 public:
  bool GetMultiFrameTIFF() const noexcept { return FMultiFrameTIFF; }
  void SetMultiFrameTIFF(bool value) noexcept { FMultiFrameTIFF = value; }
  int GetXResolution() const noexcept { return FXResolution; }
  int GetYResolution() const noexcept { return FYResolution; }
  void SetXResolution(int value) noexcept { FXResolution = value; }
  void SetYResolution(int value) noexcept { FYResolution = value; }

 private:
  bool FMultiFrameTIFF = false;
  int FXResolution = 96;
  int FYResolution = 96;
};

// A page showing one raster picture. The page owns its picture; a TIFF page has none until it is first drawn
// or saved, when the owner decodes its frame (PageNumber - 1). Width and height are the picture's size in
// pixels at 96 per inch. The owning document outlives its pages. Not thread-safe.
class TkwImagePage : public TkwBasePage {
 public:
  TkwImagePage(TkwImageHandler& owner, std::unique_ptr<Bitmap> picture);
  ~TkwImagePage() override;

  // In the owner's current measurement unit.
  TkwPageSize GetPageSize() override;
  // Fills the target white and draws the picture turned and stretched to fill it; a rotation other than the
  // seven page rotations leaves the target white. xDPI and yDPI play no part.
  using TkwBasePage::Draw;
  void Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation) override;

  // Null for a TIFF page not yet decoded.
  const Bitmap* GetPicture() const noexcept { return FPicture.get(); }
  int GetPictureWidth() const noexcept { return FWidth; }
  int GetPictureHeight() const noexcept { return FHeight; }
  void SetPictureSize(int width, int height) noexcept { FWidth = width, FHeight = height; }
  TkwImageHandler& GetDocument() const noexcept { return FDocument; }

  // The pixels a raster encoder writes: the picture, decoded first for a TIFF page. Raises the decoder's
  // error for a frame that cannot be decoded.
  virtual const Bitmap& GetBitmap();
  // Draws the picture so that it fills (0, 0, width, height) of the device's space; a picture loaded from
  // JPEG data is offered first as that data, which a device that keeps it (a metafile) takes.
  virtual void DrawPicture(DrawingDevice& device);
  // The JPEG data the picture was decoded from, kept for DrawPicture; nothing for other pictures.
  void SetJpegData(std::shared_ptr<const JpegPicture> value) noexcept { FJpeg = std::move(value); }

 private:
  int FHeight = 0;
  int FWidth = 0;
  TkwImageHandler& FDocument;
  std::unique_ptr<Bitmap> FPicture;
  std::shared_ptr<const JpegPicture> FJpeg;
};

// Document type of ICO, GIF and CUR files and base of the other image types. Loading keeps a copy of the
// bytes it decodes from, so the caller's stream may go at any time; a failed load leaves the document as it
// was. Not thread-safe. Raises ExFileNotFound, ExFileOpenError, and the decoders' errors.
class TkwImageHandler : public TkwBaseDocument {
 public:
  TkwImageHandler();
  ~TkwImageHandler() override;

  static TkwEngineCapabilities GetEngineCapabilities() {
    return {TkwEngineCapability::ecOpen, TkwEngineCapability::ecSave};
  }
  static TkwDocumentType GetDocumentType() { return TkwDocumentType::dtImage; }

  int GetPageCount() override { return FPageCount; }
  // A stored page, else for a TIFF document a page made for frame index - 1; null otherwise, also for a
  // frame whose directory cannot be read.
  TkwPage* GetPage(int index) override;
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  // TIFF input (either byte order) gives one page per frame; anything else the image decoders read gives one
  // page. The stream is read from its start.
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;
  // Renders each page of the range at the encoder parameters' resolution (96 by 96 without them) into a
  // bitmap page appended after this document's pages.
  using TkwBaseDocument::Assign;
  void Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) override;

  const UnicodeString& GetInputFilePath() const noexcept { return FInputFilePath; }
  bool IsTIFF() const noexcept { return FTIFFImage != nullptr; }

 protected:
  using TPageMap = std::map<int, std::unique_ptr<TkwImagePage>>;

  // The page under number, made first for a TIFF frame; raises EListError (item not found) when there is no
  // such page and the decoder's error for an unreadable TIFF directory.
  TkwImagePage& RequirePage(int number);
  // Asks for the output of one item and writes what encode produces to the answered stream or file.
  void WriteOutput(TkwOutputItem outputItem, int pageNumber, const std::function<void(Stream&)>& encode);
  // Raises ExNoPageToWrite when the document holds no page to save: nothing loaded, and no page assigned.
  void RequireSomePage() const;
  // Saves every page through encode, one output item per page (the document item for a single page); raises
  // ExNoPageToWrite before asking for any output when there is no page.
  void SavePages(const std::function<void(const Bitmap&, Stream&)>& encode);
  // Replaces the pages (and any TIFF source) by those of a successful load, and marks the document loaded.
  void ReplaceContent(TPageMap pages);

 private:
  friend class TkwImagePage;
  void ReplaceContent(TPageMap pages, int pageCount, std::unique_ptr<TkwTIFFSource> tiff);
  std::unique_ptr<Bitmap> DecodeTIFFFrame(int index);
  void MakeTIFFPages();

  UnicodeString FInputFilePath;
  TPageMap FPageCollection;
  int FPageCount = 1;
  std::unique_ptr<TkwTIFFSource> FTIFFImage;
};

// Copies of bitmaps as encoders want them: flattened onto white (for formats without alpha) or, when every
// pixel is opaque, reduced from 32 to 24 bits. Answers the bitmap itself when nothing changes.
const Bitmap& PrepareForOutput(const Bitmap& bitmap, bool flattenAlpha, Bitmap& scratch);

}  // namespace kw
