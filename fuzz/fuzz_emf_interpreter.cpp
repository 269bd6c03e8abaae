// The metafile interpreter over arbitrary bytes (an EMF, or a WMF converted on loading): played as items at
// the band origin and stretched onto the page canvas, whose recording the engine processes when the
// document ends; every item is described as a writer would read it, image items with their pictures.
#include <cstddef>
#include <cstdint>

#include "LoggingWriter.h"
#include "Metafile.h"
#include "MetafileItems.h"

namespace {

class TItemWriter : public kw::writer::test::TLoggingWriter {
 protected:
  void ProcessMetafile(kw::Metafile& metafile, double x, double y) override {
    TkwCustomDocumentEngine::ProcessMetafile(metafile, x, y);
  }
  void RenderItemList(TkwSharedItems& list) override {
    for (const auto& item : list) {
      kw::writer::test::DescribeItem(*item);
      // A writer reads the picture an image item names.
      if (const auto* image = dynamic_cast<const kw::writer::TkwImageItem*>(item.get())) {
        if (const auto* resource = GetImageResource(image->GetIndexNo()); resource && resource->GetBitmap())
          resource->GetBitmap()->GetPixel(resource->GetWidth() - 1, resource->GetHeight() - 1);
      }
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::Metafile metafile;
  try {
    metafile.LoadFromBytes({data, size});
  } catch (const kw::Exception&) {
    return 0;
  }
  TItemWriter engine;
  // Equal bitmaps are looked up by their digests.
  engine.SetCapabilitiesForTest({kw::writer::TkwCapabilityKind::ckText, kw::writer::TkwCapabilityKind::ckImage,
                                 kw::writer::TkwCapabilityKind::ckShape,
                                 kw::writer::TkwCapabilityKind::ckImageReusable});
  engine.GetPreferences().SetUseImagesAsResources(true);
  engine.BeginDoc();
  engine.PlayMetafile(metafile);
  engine.PlayMetafile(kw::TkwRect{10, 10, 300, 200}, metafile);
  engine.EndDoc();
  return 0;
}
