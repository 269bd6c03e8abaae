/*
 * Gives access to a page's /Contents through one wrapper per stream, and adds further streams to
 * it. Counting walks the base object afresh, while the wrapper list is made once by BuildList and
 * then kept in step by the adding methods. AddStream checks its argument, has the list ready and
 * hands over to AddToArray or ReplaceStreamByArray, which rely on both. The list holds streams
 * only, so a place in it can differ from a place in the array.
 */
#include "kwvPDContents.h"

#include <algorithm>

#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDContentStream.h"
#include "kwvPDExportDevice.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDModelUtils.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDState.h"

namespace kw {

TkwPDContents::TkwPDContents(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
    : TkwPDElement(baseObject, parentDoc, parentElement) {}

TkwPDContents::~TkwPDContents() = default;

int TkwPDContents::GetStreamCount() const {
  const TkwPDBaseObject* contents = GetBaseObject();
  if (contents == nullptr) return 0;
  if (contents->IsStream()) return 1;
  const auto* array = dynamic_cast<const TkwPDArray*>(contents);
  if (array == nullptr) return 0;
  int count = 0;
  // Null items and items of another kind take no index: for [stream, null, stream] the count is 2,
  // and GetStream(1) answers the wrapper of the third element.
  for (int i = 0; i < array->GetLength(); ++i) {
    const TkwPDBaseObject* item = array->Get(i);
    if (item != nullptr && item->IsStream()) ++count;
  }
  return count;
}

void TkwPDContents::BuildList() {
  // Made before the object's kind is known, so a /Contents without streams leaves an empty list,
  // not a null one, and counts as built.
  FContentStrmList = std::make_unique<std::vector<std::unique_ptr<TkwPDContentStream>>>();
  TkwPDBaseObject* contents = GetBaseObject();
  if (contents != nullptr && contents->IsStream()) {
    FContentStrmList->push_back(std::make_unique<TkwPDContentStream>(GetParentDoc(), this, contents));
    return;
  }
  const auto* array = dynamic_cast<const TkwPDArray*>(contents);
  if (array == nullptr) return;
  for (int i = 0; i < array->GetLength(); ++i) {
    TkwPDBaseObject* item = array->Get(i);
    if (item != nullptr && item->IsStream())
      FContentStrmList->push_back(std::make_unique<TkwPDContentStream>(GetParentDoc(), this, item));
  }
}

TkwPDContentStream* TkwPDContents::GetStream(int index) {
  if (index < 0 || index >= GetStreamCount()) return nullptr;
  if (FContentStrmList == nullptr) BuildList();
  // The count is taken from the object as it is now, the list from when it was built. If streams
  // were put into the array by another way since, an index can pass the first test and still lie
  // beyond the list.
  if (index >= static_cast<int>(FContentStrmList->size())) return nullptr;
  return (*FContentStrmList)[static_cast<std::size_t>(index)].get();
}

TkwPDContentStream* TkwPDContents::AddStream(std::unique_ptr<TkwPDContentStream> stream, bool atFirst, int atIndex) {
  const TkwPDBaseObject* object = stream != nullptr ? stream->GetBaseObject() : nullptr;
  // The array receives a reference made of object and generation number, so a direct stream cannot
  // be added. The caller has given the wrapper away: when nullptr is answered, it is destroyed
  // with the parameter.
  if (object == nullptr || !object->IsStream() || !object->IsIndirect()) return nullptr;
  // The list is built before the array changes, so that the new stream gets no second wrapper.
  if (FContentStrmList == nullptr) BuildList();
  TkwPDBaseObject* contents = GetBaseObject();
  if (auto* array = dynamic_cast<TkwPDArray*>(contents)) return AddToArray(*array, std::move(stream), atFirst, atIndex);
  if (contents != nullptr && contents->IsStream()) return ReplaceStreamByArray(std::move(stream), atFirst, atIndex);
  return nullptr;
}

TkwPDContentStream* TkwPDContents::AddToArray(TkwPDArray& array, std::unique_ptr<TkwPDContentStream> stream,
                                              bool atFirst, int atIndex) {
  // atIndex counts array elements of every kind, not streams. Without an index or atFirst the
  // position stays at the length, which appends.
  int position = array.GetLength();
  if (atIndex >= 0)
    position = std::min(atIndex, array.GetLength());
  else if (atFirst)
    position = 0;
  // The wrapper list holds streams only: its place is the number of streams before the new element.
  int listPosition = 0;
  // For [stream, null, stream] and position 2 this gives 1: the new wrapper goes between the two
  // existing ones. It must run before the insert, which shifts the elements.
  for (int i = 0; i < position; ++i) {
    const TkwPDBaseObject* item = array.Get(i);
    if (item != nullptr && item->IsStream()) ++listPosition;
  }
  const TkwPDBaseObject& object = *stream->GetBaseObject();
  array.Insert(std::make_unique<TkwPDIndirectRef>(object.GetObjNumber(), object.GetGenNumber()), position);
  // Inserting past the end of a vector is undefined, so the place is capped in case the list is
  // shorter than the array's streams.
  listPosition = std::min(listPosition, static_cast<int>(FContentStrmList->size()));
  TkwPDContentStream* added = stream.get();
  FContentStrmList->insert(FContentStrmList->begin() + listPosition, std::move(stream));
  return added;
}

TkwPDContentStream* TkwPDContents::ReplaceStreamByArray(std::unique_ptr<TkwPDContentStream> stream, bool atFirst,
                                                        int atIndex) {
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  auto* page = dynamic_cast<TkwPDPage*>(GetParentElement());
  TkwPDDictionary* pageDict = page != nullptr ? page->GetDictionary() : nullptr;
  const TkwPDBaseObject& old = *GetBaseObject();
  // Everything that can be refused is tested here, before an object number is drawn or the page
  // changed. The old stream must be indirect because the array will refer to it by number.
  if (doc == nullptr || doc->GetBaseDoc() == nullptr || pageDict == nullptr || !old.IsIndirect()) return nullptr;
  const bool newFirst = atFirst || atIndex >= 0;
  const TkwPDBaseObject& newStream = *stream->GetBaseObject();
  const std::uint32_t number = doc->NewObjectNumber();
  auto array = std::make_unique<TkwPDArray>(doc->GetBaseDoc(), number, 0);
  auto oldRef = std::make_unique<TkwPDIndirectRef>(old.GetObjNumber(), old.GetGenNumber());
  auto newRef = std::make_unique<TkwPDIndirectRef>(newStream.GetObjNumber(), newStream.GetGenNumber());
  array->Add(newFirst ? std::move(newRef) : std::move(oldRef));
  array->Add(newFirst ? std::move(oldRef) : std::move(newRef));
  array->SetIsChanged(true);
  // The pointer is taken before the move, as array is empty afterwards.
  TkwPDArray* wrapped = array.get();
  doc->GetBaseDoc()->AddToCollection(std::move(array));
  ReplaceEntry(*pageDict, "Contents", std::make_unique<TkwPDIndirectRef>(number, 0));
  // From here on the wrapper stands on the array, so GetStreamCount sees both streams and the next
  // AddStream goes through AddToArray.
  SetBaseObject(wrapped);
  TkwPDContentStream* added = stream.get();
  FContentStrmList->insert(newFirst ? FContentStrmList->begin() : FContentStrmList->end(), std::move(stream));
  return added;
}

// Annotations are drawn by their own Display, not as part of the page.
void TkwPDContents::RenderAnnots(TkwPDExportDevice& exportDev, double hDPI, double vDPI, const TkwPDRect* cropBox) {
  if (auto* page = dynamic_cast<TkwPDPage*>(GetParentElement())) page->RenderAnnots(exportDev, hDPI, vDPI, cropBox);
}

}  // namespace kw
