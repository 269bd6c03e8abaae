#pragma once

// A picture held as the bytes of an enhanced metafile.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "EmfReader.h"
#include "Exceptions.h"

namespace kw {

class Stream;

// EMF bytes with a size in pixels at 96 dpi. Loading accepts EMF and WMF (placeable or plain); a WMF is
// converted to EMF on loading, so GetBytes always answers EMF. Width and height come from the header's frame
// unless set, in which case a recording uses them for its frame. A value type; not thread-safe.
class Metafile {
 public:
  Metafile() = default;

  // Raises EInvalidMetafile for data that is neither an EMF nor a WMF.
  void LoadFromBytes(std::span<const std::uint8_t> data);
  void LoadFromStream(Stream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(Stream& stream) const;
  void SaveToFile(const std::string& fileName) const;
  void Clear() noexcept;

  bool IsEmpty() const noexcept { return FBytes.empty(); }
  std::span<const std::uint8_t> GetBytes() const noexcept { return FBytes; }
  std::optional<EmfHeader> GetHeader() const noexcept { return ReadEmfHeader(FBytes); }

  int GetWidth() const noexcept;
  int GetHeight() const noexcept;
  void SetWidth(int value) noexcept { FWidth = value; }
  void SetHeight(int value) noexcept { FHeight = value; }
  // Whether the size was set rather than taken from the header.
  bool HasSetSize() const noexcept { return FWidth > 0 && FHeight > 0; }

  // Takes finished EMF bytes (as a recorder writes them); raises EInvalidMetafile when they have no header.
  void SetBytes(std::vector<std::uint8_t> bytes);

 private:
  std::vector<std::uint8_t> FBytes;
  int FWidth = 0;
  int FHeight = 0;
};

}  // namespace kw
