// The one place where segment kinds register: a segment type whose entry has no maker is parsed and kept
// with its page or the globals, but its data is never decoded (and an immediate region of that type is
// not drawn). A decoder for a kind gets used by giving its entries a MakeSegmentData<T>.
#include "kwvJBIG2Segments.h"

#include "kwvJBIG2GenericRefinementRegion.h"
#include "kwvJBIG2GenericRegion.h"
#include "kwvJBIG2HalftoneRegion.h"
#include "kwvJBIG2Huffman.h"
#include "kwvJBIG2PatternDictionary.h"
#include "kwvJBIG2SymbolDictionary.h"
#include "kwvJBIG2TextRegion.h"

namespace kw {

namespace {

struct TkwSegmentTypeEntry {
  int SegmentType;
  TkwSegmentDataMaker Make;
};

constexpr TkwSegmentTypeEntry kSegmentTypes[] = {
    {0, MakeSegmentData<TkwSymbolDictionary>},   // symbol dictionary
    {4, MakeSegmentData<TkwTextRegion>},   // intermediate text region
    {6, MakeSegmentData<TkwTextRegion>},   // immediate text region
    {7, MakeSegmentData<TkwTextRegion>},   // immediate lossless text region
    {16, MakeSegmentData<TkwPatternDictionary>},  // pattern dictionary
    {20, MakeSegmentData<TkwHalftoneRegion>},  // intermediate halftone region
    {22, MakeSegmentData<TkwHalftoneRegion>},  // immediate halftone region
    {23, MakeSegmentData<TkwHalftoneRegion>},  // immediate lossless halftone region
    {36, MakeSegmentData<TkwGenericRegion>},  // intermediate generic region
    {38, MakeSegmentData<TkwGenericRegion>},  // immediate generic region
    {39, MakeSegmentData<TkwGenericRegion>},  // immediate lossless generic region
    {40, MakeSegmentData<TkwGenericRefinementRegion>},  // intermediate generic refinement region
    {42, MakeSegmentData<TkwGenericRefinementRegion>},  // immediate generic refinement region
    {43, MakeSegmentData<TkwGenericRefinementRegion>},  // immediate lossless generic refinement region
    {48, MakeSegmentData<TkwPageInformation>},
    {50, MakeSegmentData<TkwEndOfStripe>},
    {52, MakeSegmentData<TkwProfiles>},
    {53, MakeSegmentData<TkwTable>},  // code table
};

}  // namespace

TkwSegmentDataMaker FindSegmentDataMaker(int segmentType) noexcept {
  for (const TkwSegmentTypeEntry& entry : kSegmentTypes) {
    if (entry.SegmentType == segmentType) return entry.Make;
  }
  return nullptr;
}

}  // namespace kw
