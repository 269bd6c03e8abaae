#include "GifCodec.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "GraphicsExceptions.h"

namespace kw {
namespace {

struct MemoryInput {
  std::span<const std::uint8_t> Data;
  std::size_t Pos = 0;
};

int OnRead(GifFileType* gif, GifByteType* buffer, int length) {
  auto* in = static_cast<MemoryInput*>(gif->UserData);
  if (length <= 0) return 0;
  const std::size_t n = std::min(std::size_t(length), in->Data.size() - in->Pos);
  std::memcpy(buffer, in->Data.data() + in->Pos, n);
  in->Pos += n;
  return int(n);
}

struct GifCloser {
  void operator()(GifFileType* g) const noexcept {
    int error = 0;
    DGifCloseFile(g, &error);
  }
};

std::vector<Argb> PaletteOf(const ColorMapObject* map) {
  std::vector<Argb> palette;
  if (!map || !map->Colors) return {MakeArgb(255, 0, 0, 0), MakeArgb(255, 255, 255, 255)};
  const int count = std::clamp(map->ColorCount, 0, 256);
  for (int i = 0; i < count; ++i) palette.push_back(MakeArgb(255, map->Colors[i].Red, map->Colors[i].Green, map->Colors[i].Blue));
  return palette;
}

// Reads the first frame's pixels onto the screen bitmap, in interlaced row order when flagged.
void ReadFrame(GifFileType* gif, Bitmap& screen) {
  const GifImageDesc& d = gif->Image;
  std::vector<GifPixelType> line(std::size_t(d.Width));
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  const int passes = d.Interlace ? 4 : 1;
  for (int pass = 0; pass < passes; ++pass) {
    const int start = d.Interlace ? kStart[pass] : 0;
    const int step = d.Interlace ? kStep[pass] : 1;
    for (int row = start; row < d.Height; row += step) {
      if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) throw EInvalidImage(kMsgImageTruncated);
      const int y = d.Top + row;
      if (y < 0 || y >= screen.GetHeight()) continue;
      for (int x = 0; x < d.Width; ++x) {
        const int sx = d.Left + x;
        if (sx >= 0 && sx < screen.GetWidth()) screen.SetPixelIndex(sx, y, line[std::size_t(x)]);
      }
    }
  }
}

bool SkipFrame(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  while (block)
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  return true;
}

}  // namespace

GifInfo DecodeGif(std::span<const std::uint8_t> data) {
  MemoryInput input{data};
  int error = 0;
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&input, OnRead, &error));
  if (!gif) throw EInvalidImage();
  GifInfo info;
  int transparent = -1;
  while (true) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif.get(), &type) == GIF_ERROR) break;
    if (type == TERMINATE_RECORD_TYPE) break;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* ext = nullptr;
      if (DGifGetExtension(gif.get(), &code, &ext) == GIF_ERROR) break;
      // Graphic control block: flags, delay (2), transparent index.
      if (code == GRAPHICS_EXT_FUNC_CODE && ext && ext[0] >= 4 && info.FrameCount == 0 && (ext[1] & 1))
        transparent = ext[4];
      bool ok = true;
      while (ext && ok) ok = DGifGetExtensionNext(gif.get(), &ext) != GIF_ERROR;
      if (!ok) break;
    } else if (type == IMAGE_DESC_RECORD_TYPE) {
      if (DGifGetImageDesc(gif.get()) == GIF_ERROR) break;
      const GifImageDesc& d = gif->Image;
      if (info.FrameCount == 0) {
        Bitmap::CheckSize(gif->SWidth, gif->SHeight);
        Bitmap::CheckSize(d.Width, d.Height);
        Bitmap screen(gif->SWidth, gif->SHeight, PixelFormat::Indexed8);
        std::vector<Argb> palette = PaletteOf(d.ColorMap ? d.ColorMap : gif->SColorMap);
        if (transparent >= 0) {
          if (std::size_t(transparent) >= palette.size()) palette.resize(std::size_t(transparent) + 1, MakeArgb(255, 0, 0, 0));
          palette[std::size_t(transparent)] &= 0x00FFFFFFu;
        }
        const int fill = transparent >= 0 ? transparent : gif->SBackGroundColor;
        std::memset(screen.GetBits(), fill, std::size_t(screen.GetStride()) * std::size_t(screen.GetHeight()));
        screen.SetPalette(std::move(palette));
        ReadFrame(gif.get(), screen);
        info.FirstFrame = std::move(screen);
        info.FrameCount = 1;
      } else {
        if (!SkipFrame(gif.get())) break;
        ++info.FrameCount;
      }
    } else {
      break;
    }
  }
  if (info.FrameCount == 0) throw EInvalidImage();
  return info;
}

}  // namespace kw
