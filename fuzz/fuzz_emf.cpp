// Reader and player over arbitrary bytes: as an EMF when it has a header, else through WMF conversion.
#include <cstddef>
#include <cstdint>

#include "Bitmap.h"
#include "DrawingDevice.h"
#include "EmfPlayer.h"
#include "Graphics.h"
#include "Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::Metafile metafile;
  try {
    metafile.LoadFromBytes({data, size});
  } catch (const kw::Exception&) {
    return 0;
  }
  kw::Bitmap target(64, 64, kw::PixelFormat::PArgb32);
  kw::Graphics graphics(target);
  kw::PlayMetafile(metafile, graphics, {0, 0, 64, 64}, &target);
  return 0;
}
