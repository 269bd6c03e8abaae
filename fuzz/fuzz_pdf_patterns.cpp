// Patterns and extended graphics states from arbitrary objects: the input holds object texts separated by
// lines of "%%", written into a file with a table so that references resolve. Object 1 is read as a resource
// dictionary; every object also goes through MakePattern and TkwPDGState. Tiling patterns have every entry
// read and their cell run on a device that runs the cells of the tiling patterns it fills with, a few
// levels deep, so that "gs" and "scn" inside cells and patterns that name themselves are covered.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "../tests/pdf/content/RecordingDevice.h"
#include "fuzz_object_document.h"
#include "fuzz_object_texts.h"
#include "kwvPDContentStream.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDGState.h"
#include "kwvPDPattern.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"

namespace {

class TCellDevice : public kw::test::TRecordingDevice {
 public:
  void Fill(kw::TkwPDState& state) override {
    kw::TkwPDPattern* pattern = state.GetFillPattern();
    if (pattern == nullptr || FDepth >= 3 || ++FCells > 64) return;
    (void)pattern->GetIsInnerPattern();
    (void)pattern->GetFillColor();
    RunCell(*pattern, state.Copy());
  }

  void RunCell(kw::TkwPDPattern& pattern, std::shared_ptr<kw::TkwPDState> state) {
    auto* tiling = dynamic_cast<kw::TkwPDTilingPattern*>(&pattern);
    if (tiling == nullptr) return;
    if (const kw::TkwPDRect* box = tiling->GetBBox()) (void)box->GetRight();
    (void)tiling->GetCellXSpacing();
    (void)tiling->GetCellYSpacing();
    (void)tiling->GetMatrix();
    (void)tiling->GetPaintType();
    kw::TkwPDContentStream* cell = tiling->GetContent();
    if (cell == nullptr) return;
    state->SetFillPattern(nullptr);
    state->SetPatternParentTransform(&tiling->GetMatrix());
    cell->SetIsNestedCall(true);
    ++FDepth;
    try {
      cell->DispalyObject(*this, std::move(state), tiling->GetResources());
    } catch (const std::exception&) {
      // Nested runs hand their failures to the caller.
    }
    --FDepth;
  }

 private:
  int FDepth = 0;
  int FCells = 0;
};

void Exercise(kw::TkwPDPattern& pattern, TCellDevice& device) {
  (void)pattern.GetPatternType();
  device.RunCell(pattern, std::make_shared<kw::TkwPDState>(72, 72, 0, nullptr));
}

void Exercise(kw::TkwPDGState& state) {
  (void)state.GetStrokeAlpha();
  (void)state.GetNonStrokeAlpha();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> bodies =
      kw::fuzz::SplitObjects(std::string_view(reinterpret_cast<const char*>(data), size));
  kw::fuzz::TObjectDocument objects(bodies);
  if (objects.Doc == nullptr) return 0;
  kw::TkwPDFDocumentHandler& doc = *objects.Doc;
  TCellDevice device;
  kw::TkwPDResource resource(&doc, nullptr, doc.GetBaseDoc()->GetObject(1));
  for (int i = 0; i < resource.GetGStateCount(); ++i) Exercise(*resource.GetGState(i));
  (void)resource.LookUpPattern("P0");
  (void)resource.LookUpGState("G0");
  for (std::uint32_t n = 1; n <= bodies.size(); ++n) {
    kw::TkwPDBaseObject* object = doc.GetBaseDoc()->GetObject(n);
    kw::TkwPDGState state(&doc, nullptr, object, "G");
    Exercise(state);
    if (const auto pattern = kw::TkwPDPattern::MakePattern(&doc, nullptr, "P", object)) Exercise(*pattern, device);
  }
  return 0;
}
