#pragma once

#include <memory>
#include <string_view>

#include "kwvObject.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDStream;
class TkwStream;

// The /DecodeParms of one filter; values of the wrong type, or no parameter dictionary, give the default.
class TkwFilterParams {
 public:
  explicit TkwFilterParams(TkwPDBaseObject* parms) noexcept;
  int GetInt(std::string_view key, int defaultValue) const;
  bool GetBool(std::string_view key, bool defaultValue) const;

 private:
  TkwPDDictionary* FDict;  // nullptr: no parameters; owned by the stream dictionary
};

// Makes the filter stream of one filter over source. It takes over the caller's reference of source, also
// when it raises, and answers a stream holding one reference. streamDict is the whole stream dictionary
// (nullptr when the stream has none), for filters whose data lives outside their parameters.
using TkwFilterMaker = TkwStream* (*)(TkwStream* source, const TkwFilterParams& params, TkwPDDictionary* streamDict);

// Builds the decoder chain of a stream object from /Filter (or /F) and /DecodeParms (or /DP).
class TkwPDFilterManager : public TkwObject {
 public:
  // A new stream object over the last filter of the chain (or over stream itself when there is none)
  // with dict as its dictionary. Takes over dict and one reference of stream in every case: when no
  // stream object can be made (a /Filter that is neither name nor array, or parameters without a filter)
  // both are freed and the result is nullptr. Unknown filter names, and filters that have no decoder,
  // continue the chain with an end-of-data stream. Raises kiln::ExInvalidObject for a missing dict and
  // kiln::ExInvalidStream for a missing stream.
  [[nodiscard]] static std::unique_ptr<TkwPDStream> GetFilter(std::unique_ptr<TkwPDBaseObject> dict, TkwStream* stream);
  // The data stream of /DecodeParms /JBIG2Globals when /DecodeParms (never /DP) is a dictionary and the
  // entry a stream object; otherwise nullptr. The stream object keeps its reference.
  static TkwStream* GetJBIG2Globals(TkwPDDictionary* streamDict);
};

}  // namespace kw
