#include "Wmf.h"

#include "Metafile.h"

namespace kw {

std::vector<std::uint8_t> ConvertWmfToEmf(std::span<const std::uint8_t> wmf) { throw EInvalidMetafile(); }

}  // namespace kw
