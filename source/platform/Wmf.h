#pragma once

// Converting Windows metafiles (placeable or plain) to enhanced metafiles.

#include <cstdint>
#include <span>
#include <vector>

namespace kw {

// The EMF that draws what the WMF draws. Raises EInvalidMetafile when the data is not a WMF.
[[nodiscard]] std::vector<std::uint8_t> ConvertWmfToEmf(std::span<const std::uint8_t> wmf);

}  // namespace kw
