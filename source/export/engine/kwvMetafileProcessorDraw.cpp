// The drawing records of the metafile interpreter.

#include "EmfRecords.h"
#include "kwvMetafileProcessor.h"

namespace kw::writer {

bool TkwMetafileProcessor::DrawingRecord(std::uint32_t type, const EmfRecordView& v) { return false; }

}  // namespace kw::writer
