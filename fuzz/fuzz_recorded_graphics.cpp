// Deserialiser and replay of recorded graphics: onto pixels at a rotation (directly and through a device) and
// onto an EMF recorder, which keeps glyph runs as text.
#include <cstddef>
#include <cstdint>

#include "Bitmap.h"
#include "Canvas.h"
#include "DrawingDevice.h"
#include "EmfRecorder.h"
#include "Graphics.h"
#include "GraphicsExceptions.h"
#include "Metafile.h"
#include "RecordedGraphics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  kw::RecordedGraphics recording;
  try {
    recording.LoadFromBytes({data, size});
  } catch (const kw::ERecordedGraphicsError&) {
    return 0;
  }
  kw::Matrix m(0.5, 0, 0, 0.5, 0, 0);
  m.Rotate(30, kw::MatrixOrder::Append);
  kw::Bitmap target(48, 48, kw::PixelFormat::PArgb32);
  kw::Graphics graphics(target);
  graphics.SetClip(kw::TRectF{2, 2, 46, 46});
  try {
    recording.Replay(graphics, m);
    // A device that keeps no text: glyph runs come back as glyphs.
    kw::GraphicsDevice device(graphics, &target);
    recording.Replay(device, m);
  } catch (const kw::EGraphicsError&) {
    // Geometry at the edge of double range can still make the back end give up; that is reported, not a crash.
  }
  kw::Metafile metafile;
  {
    auto canvas = kw::CreateMetafileCanvas(metafile);
    recording.Replay(*canvas, m);
  }
  return 0;
}
