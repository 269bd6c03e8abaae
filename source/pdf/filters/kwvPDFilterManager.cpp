#include "kwvPDFilterManager.h"

#include <string_view>

#include "kwvEOFStream.h"
#include "kwvFilterStreams.h"
#include "kwvJBIG2Stream.h"
#include "kwvPDArray.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDBoolean.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDStream.h"

namespace kw {

namespace {

struct TkwReleaseStream {
  void operator()(TkwStream* stream) const noexcept { TkwStream::Release(stream); }
};
using TkwStreamHolder = std::unique_ptr<TkwStream, TkwReleaseStream>;

TkwStream* MakeFlate(TkwStream* source, const TkwFilterParams& params, TkwPDDictionary*) {
  return new TkwFlateStream(source, params.GetInt("Predictor", 1), params.GetInt("Columns", 1),
                            params.GetInt("Colors", 1), params.GetInt("BitsPerComponent", 8), true);
}

TkwStream* MakeLZW(TkwStream* source, const TkwFilterParams& params, TkwPDDictionary*) {
  return new TkwLZWStream(source, true, params.GetInt("Predictor", 1), params.GetInt("Columns", 1),
                          params.GetInt("Colors", 1), params.GetInt("BitsPerComponent", 8),
                          params.GetInt("EarlyChange", 1));
}

TkwStream* MakeASCIIHex(TkwStream* source, const TkwFilterParams&, TkwPDDictionary*) {
  return new TkwASCIIHexStream(source);
}

TkwStream* MakeASCII85(TkwStream* source, const TkwFilterParams&, TkwPDDictionary*) {
  return new TkwASCII85Stream(source, true);
}

TkwStream* MakeRunLength(TkwStream* source, const TkwFilterParams&, TkwPDDictionary*) {
  return new TkwRunLengthStream(source, true);
}

TkwStream* MakeCCITT(TkwStream* source, const TkwFilterParams& params, TkwPDDictionary*) {
  return new TkwCCITTStream(source, params.GetInt("K", 0), params.GetBool("EndOfLine", false),
                            params.GetBool("EncodedByteAlign", false), params.GetInt("Columns", 1728),
                            params.GetInt("Rows", 0), params.GetBool("EndOfBlock", true),
                            params.GetBool("BlackIs1", false), true);
}

TkwStream* MakeDCT(TkwStream* source, const TkwFilterParams& params, TkwPDDictionary*) {
  return new TkwDCTStream(source, true, params.GetInt("ColorTransform", -1));
}

TkwStream* MakeJPX(TkwStream* source, const TkwFilterParams&, TkwPDDictionary*) {
  return new TkwJPXStream(source, true);
}

TkwStream* MakeJBIG2(TkwStream* source, const TkwFilterParams&, TkwPDDictionary* streamDict) {
  return new TkwJBIG2Stream(source, TkwPDFilterManager::GetJBIG2Globals(streamDict), true, true);
}

struct TkwFilterEntry {
  std::string_view Name;
  std::string_view Abbreviation;  // empty: none
  TkwFilterMaker Make;            // nullptr: no decoder yet, the data reads as ended
};

// Names are compared exactly, case included. A filter gets its decoder by giving its entry a maker.
constexpr TkwFilterEntry kFilters[] = {
    {"FlateDecode", "Fl", MakeFlate},
    {"ASCIIHexDecode", "AHx", MakeASCIIHex},
    {"ASCII85Decode", "A85", MakeASCII85},
    {"LZWDecode", "LZW", MakeLZW},
    {"RunLengthDecode", "RL", MakeRunLength},
    // K 0, EndOfLine false, EncodedByteAlign false, Columns 1728, Rows 0, EndOfBlock true, BlackIs1 false
    {"CCITTFaxDecode", "CCF", MakeCCITT},
    // ColorTransform -1
    {"DCTDecode", "DCT", MakeDCT},
    {"JPXDecode", {}, MakeJPX},
    // global segments: TkwPDFilterManager::GetJBIG2Globals; white-is-high set, source owned
    {"JBIG2Decode", {}, MakeJBIG2},
};

TkwStream* MakeFilter(std::string_view name, TkwPDBaseObject* parms, TkwStream* source, TkwPDDictionary* streamDict) {
  for (const TkwFilterEntry& entry : kFilters) {
    if (name != entry.Name && (entry.Abbreviation.empty() || name != entry.Abbreviation)) continue;
    if (entry.Make == nullptr) break;
    return entry.Make(source, TkwFilterParams(parms), streamDict);
  }
  return new TkwEOFStream(source, true);
}

// The entry under key, else under its abbreviation; a null object counts as missing.
TkwPDBaseObject* EntryOf(TkwPDDictionary* dict, std::string_view key, std::string_view abbreviation) {
  if (dict == nullptr) return nullptr;
  TkwPDBaseObject* value = dict->LookUp(key);
  if (value == nullptr || value->IsNull()) value = dict->LookUp(abbreviation);
  return value == nullptr || value->IsNull() ? nullptr : value;
}

// A parameter array that is empty, or starts with an empty dictionary, stands for no parameters at all.
TkwPDBaseObject* UsableParms(TkwPDBaseObject* parms) {
  if (parms == nullptr || !parms->IsArray()) return parms;
  const auto* array = static_cast<TkwPDArray*>(parms);
  if (array->GetLength() == 0) return nullptr;
  const TkwPDBaseObject* first = array->Get(0);
  if (first != nullptr && first->IsDict() && static_cast<const TkwPDDictionary*>(first)->GetLength() == 0) return nullptr;
  return parms;
}

}  // namespace

TkwFilterParams::TkwFilterParams(TkwPDBaseObject* parms) noexcept
    : FDict(parms != nullptr && parms->IsDict() ? static_cast<TkwPDDictionary*>(parms) : nullptr) {}

int TkwFilterParams::GetInt(std::string_view key, int defaultValue) const {
  const TkwPDBaseObject* value = FDict != nullptr ? FDict->LookUp(key) : nullptr;
  return value != nullptr && value->IsInteger() ? static_cast<const TkwPDInteger*>(value)->GetValue() : defaultValue;
}

bool TkwFilterParams::GetBool(std::string_view key, bool defaultValue) const {
  const TkwPDBaseObject* value = FDict != nullptr ? FDict->LookUp(key) : nullptr;
  return value != nullptr && value->IsBoolean() ? static_cast<const TkwPDBoolean*>(value)->GetValue() : defaultValue;
}

std::unique_ptr<TkwPDStream> TkwPDFilterManager::GetFilter(std::unique_ptr<TkwPDBaseObject> dict, TkwStream* stream) {
  TkwStreamHolder current(stream);
  if (!dict) throw kiln::ExInvalidObject();
  if (!stream) throw kiln::ExInvalidStream();
  auto* streamDict = dict->IsDict() ? static_cast<TkwPDDictionary*>(dict.get()) : nullptr;
  TkwPDBaseObject* const filter = EntryOf(streamDict, "Filter", "F");
  TkwPDBaseObject* const parms = UsableParms(EntryOf(streamDict, "DecodeParms", "DP"));

  if (filter == nullptr && parms != nullptr) return nullptr;
  if (filter != nullptr && filter->IsName()) {
    const AnsiString& name = static_cast<TkwPDName*>(filter)->GetValue();
    current.reset(MakeFilter(name, parms, current.release(), streamDict));
  } else if (filter != nullptr && filter->IsArray()) {
    const auto* filters = static_cast<TkwPDArray*>(filter);
    const TkwPDArray* parmsArray = parms != nullptr && parms->IsArray() ? static_cast<TkwPDArray*>(parms) : nullptr;
    for (int i = 0; i < filters->GetLength(); ++i) {
      TkwPDBaseObject* element = filters->Get(i);
      if (element == nullptr || !element->IsName()) {
        current.reset(new TkwEOFStream(current.release(), true));
        break;
      }
      TkwPDBaseObject* elementParms = parmsArray != nullptr ? parmsArray->Get(i) : nullptr;
      const AnsiString& name = static_cast<TkwPDName*>(element)->GetValue();
      current.reset(MakeFilter(name, elementParms, current.release(), streamDict));
    }
  } else if (filter != nullptr) {
    return nullptr;
  }
  auto result = std::make_unique<TkwPDStream>(current.get(), std::move(dict));
  current.release();
  return result;
}

TkwStream* TkwPDFilterManager::GetJBIG2Globals(TkwPDDictionary* streamDict) {
  TkwPDBaseObject* parms = streamDict != nullptr ? streamDict->LookUp("DecodeParms") : nullptr;
  if (parms == nullptr || !parms->IsDict()) return nullptr;
  TkwPDBaseObject* globals = static_cast<TkwPDDictionary*>(parms)->LookUp("JBIG2Globals");
  return globals != nullptr && globals->IsStream() ? static_cast<TkwPDStream*>(globals)->GetStream() : nullptr;
}

}  // namespace kw
