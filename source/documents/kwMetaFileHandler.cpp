#include "kwMetaFileHandler.h"

#include "Canvas.h"
#include "DrawingDevice.h"
#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "Graphics.h"
#include "Numbers.h"
#include "Streams.h"
#include "kwExceptions.h"

namespace kw {

TMetafilePage::TMetafilePage(TkwImageHandler& owner, Metafile metafile)
    : TkwImagePage(owner, nullptr), FMetafile(std::move(metafile)) {
  SetPictureSize(FMetafile.GetWidth(), FMetafile.GetHeight());
}

void TMetafilePage::DrawPicture(DrawingDevice& device) {
  PlayMetafile(FMetafile, device, TRectF{0, 0, double(GetPictureWidth()), double(GetPictureHeight())});
}

const Bitmap& TMetafilePage::GetBitmap() {
  if (!FRendered) {
    auto bitmap = std::make_unique<Bitmap>(GetPictureWidth(), GetPictureHeight(), PixelFormat::PArgb32);
    {
      Graphics graphics(*bitmap);
      graphics.Clear(MakeArgb(255, 255, 255, 255));
      GraphicsDevice device(graphics, bitmap.get());
      DrawPicture(device);
    }
    FRendered = std::make_unique<Bitmap>(bitmap->ConvertTo(PixelFormat::Rgb24));
  }
  return *FRendered;
}

void TkwMetaFileHandler::LoadFromStream(Stream* stream, const UnicodeString&, bool freeStream) {
  std::unique_ptr<Stream> handedOver(freeStream && stream != GetSourceStream() ? stream : nullptr);
  if (stream == nullptr) throw ExInvalidStream();
  stream->SetPosition(0);
  Metafile metafile;
  metafile.LoadFromStream(*stream);
  // A picture without area could be neither drawn nor saved.
  if (metafile.GetWidth() <= 0 || metafile.GetHeight() <= 0) throw EInvalidMetafile();
  TPageMap pages;
  pages[1] = std::make_unique<TMetafilePage>(*this, std::move(metafile));
  pages[1]->SetPageNumber(1);
  ReplaceContent(std::move(pages));
  handedOver.release();
  SetSourceStream(stream, freeStream);
}

bool TkwMetaFileHandler::Save() {
  RequireSomePage();
  const int count = GetPageCount();
  SetMeasurementUnit(TkwMeasurementUnit::muPixels);
  const TkwOutputItem item = count == 1 ? TkwOutputItem::oiDocument : TkwOutputItem::oiPage;
  for (int i = 1; i <= count; ++i) {
    TkwImagePage& page = RequirePage(i);
    WriteOutput(item, i, [&](Stream& stream) {
      if (const auto* metafilePage = dynamic_cast<const TMetafilePage*>(&page)) {
        metafilePage->GetMetafile().SaveToStream(stream);
        return;
      }
      const TkwPageSize size = page.GetPageSize();
      Metafile metafile;
      metafile.SetWidth(RoundInt(size.Width));
      metafile.SetHeight(RoundInt(size.Height));
      {
        const std::unique_ptr<Canvas> canvas = CreateMetafileCanvas(metafile);
        canvas->Draw(0, 0, page.GetBitmap());
      }
      metafile.SaveToStream(stream);
    });
  }
  return true;
}

}  // namespace kw
