#pragma once

// The metafile document type: a WMF (placeable or plain) or EMF file as one page, saved as EMF.

#include <memory>

#include "Metafile.h"
#include "kwImageHandler.h"

namespace kw {

// A page showing a metafile, played into its target so that the metafile's frame fills it. Width and height
// are the metafile's size in pixels at 96 per inch. GetBitmap renders the metafile on white at that size.
class TMetafilePage : public TkwImagePage {
 public:
  TMetafilePage(TkwImageHandler& owner, Metafile metafile);

  const Metafile& GetMetafile() const noexcept { return FMetafile; }
  const Bitmap& GetBitmap() override;
  void DrawPicture(DrawingDevice& device) override;

 private:
  Metafile FMetafile;
  std::unique_ptr<Bitmap> FRendered;
};

// Loads WMF and EMF; saves each page as an EMF file: metafile pages as their own records, raster pages as a
// metafile holding the picture. Raises EInvalidMetafile for data that is neither format.
class TkwMetaFileHandler : public TkwImageHandler {
 public:
  using inherited = TkwImageHandler;

  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;
  // Switches the measurement unit to pixels (and leaves it so).
  bool Save() override;
};

}  // namespace kw
