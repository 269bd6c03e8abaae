#include "kwvEOFStream.h"

namespace kw {

void TkwEOFStream::Reset() {
  if (TkwStream* source = GetNextStream()) source->Reset();
}

}  // namespace kw
