#include "kwvEmbededStream.h"

namespace kw {

int TkwEmbededStream::GetChar() {
  if (FLimited && FLength <= 0) return -1;
  --FLength;
  return FStream->GetChar();
}

int TkwEmbededStream::LookChar() {
  if (FLimited && FLength <= 0) return -1;
  return FStream->LookChar();
}

}  // namespace kw
