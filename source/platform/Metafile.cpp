#include "Metafile.h"

#include "Fonts.h"
#include "Streams.h"
#include "Wmf.h"

namespace kw {

namespace {

// Frame extents are inclusive 0.01 mm; pixels at 96 dpi as the screen reference gives them.
int FrameToPixels(int from, int to) noexcept {
  const std::int64_t hundredthsMm = std::int64_t(to) - from;
  return int(std::clamp<std::int64_t>((hundredthsMm * kScreenPixelsPerInch + 1270) / 2540, 0, 1 << 30));
}

}  // namespace

void Metafile::LoadFromBytes(std::span<const std::uint8_t> data) {
  if (ReadEmfHeader(data)) {
    FBytes.assign(data.begin(), data.end());
  } else {
    FBytes = ConvertWmfToEmf(data);  // raises EInvalidMetafile for anything else
  }
  FWidth = FHeight = 0;
}

void Metafile::LoadFromStream(Stream& stream) { LoadFromBytes(stream.ReadRemaining()); }

void Metafile::LoadFromFile(const std::string& fileName) {
  FileStream stream(fileName, FileMode::OpenRead);
  LoadFromStream(stream);
}

void Metafile::SaveToStream(Stream& stream) const { stream.WriteBytes(FBytes); }

void Metafile::SaveToFile(const std::string& fileName) const {
  FileStream stream(fileName, FileMode::Create);
  SaveToStream(stream);
}

void Metafile::Clear() noexcept {
  FBytes.clear();
  FWidth = FHeight = 0;
}

int Metafile::GetWidth() const noexcept {
  if (FWidth > 0) return FWidth;
  const auto header = GetHeader();
  return header ? FrameToPixels(header->Frame.Left, header->Frame.Right) : 0;
}

int Metafile::GetHeight() const noexcept {
  if (FHeight > 0) return FHeight;
  const auto header = GetHeader();
  return header ? FrameToPixels(header->Frame.Top, header->Frame.Bottom) : 0;
}

void Metafile::SetBytes(std::vector<std::uint8_t> bytes) {
  if (!ReadEmfHeader(bytes)) throw EInvalidMetafile();
  FBytes = std::move(bytes);
}

}  // namespace kw
