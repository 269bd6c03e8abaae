#pragma once

// Every action (with its /Next chain), destination (explicit and named), file spec and date that
// the catalog, the outline, the pages and their annotations hold, each asked for everything it answers; the
// outline walked, searched and edited through its items. Walks are bounded, so hostile files end quickly.
#include <string>
#include <unordered_set>

#include "kwExceptions.h"
#include "kwvPDAction.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDCatalog.h"
#include "kwvPDDate.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDFBookmark.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFileSpec.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDTextString.h"
#include "kwvStream.h"

namespace {

constexpr int kMaxChainDepth = 16;
constexpr int kMaxItems = 2000;

void TouchDestination(kw::TkwvPDFDestination* dest) {
  if (dest == nullptr) return;
  if (kw::TkwPDPage* page = dest->GetPage()) (void)page->GetPageNum();
  (void)dest->GetDisplayOptions();
  const kw::TkwPDRect* rect = dest->GetRect();
  (void)(rect->GetLeft() + rect->GetTop() + rect->GetRight() + rect->GetBottom());
}

void TouchDestinationValue(kw::TkwPDFDocumentHandler& doc, kw::TkwPDBaseObject* value) {
  if (value == nullptr) return;
  if (value->IsString() || value->IsName()) {
    const auto* name = dynamic_cast<const kw::TkwPDName*>(value);
    bool hasNameTree = false;
    value = kw::FindNamedDestination(doc.GetCatalog(), name != nullptr ? name->GetValue() : kw::PDFStringBytes(value),
                                     hasNameTree);
  }
  if (value == nullptr || !value->IsArray()) return;
  kw::TkwvPDFDestination dest(&doc, nullptr, value);
  TouchDestination(&dest);
}

void TouchFileSpec(kw::TkwPDBaseObject* value) {
  if (value == nullptr) return;
  kw::TkwPDFileSpec spec(value);
  (void)spec.GetFileName();
  (void)spec.GetDescription();
  (void)spec.GetFileSystem();
  (void)spec.GetIsVolatile();
  (void)spec.GetIsEmbedded();
  if (kw::TkwStream* data = spec.GetEmbeddedFileStream()) {
    try {
      data->Reset();
      kw::TBytes chunk;
      (void)data->Read(chunk, 4096);
    } catch (const kw::Exception&) {
    }
  }
}

void TouchAction(kw::TkwPDAction& action, int depth) {
  try {
    (void)action.GetActionType();
  } catch (const kw::ExBadPDFAction&) {
  }
  TouchDestination(action.GetDestination());
  if (auto* dict = dynamic_cast<kw::TkwPDDictionary*>(action.GetBaseObject())) TouchFileSpec(dict->LookUp("F"));
  if (depth >= kMaxChainDepth) return;
  if (kw::TkwPDActionList* next = action.GetAllActions())
    for (const auto& item : *next) TouchAction(*item, depth + 1);
}

void TouchActionValue(kw::TkwPDFDocumentHandler& doc, kw::TkwPDBaseObject* value) {
  if (value == nullptr || !value->IsDict()) return;
  kw::TkwPDAction action(&doc, nullptr, value);
  TouchAction(action, 0);
}

// /A, /Dest and every entry of /AA of a catalog, page, annotation or outline item; /M and /FS as well.
void TouchHolder(kw::TkwPDFDocumentHandler& doc, kw::TkwPDDictionary& holder) {
  TouchActionValue(doc, holder.LookUp("A"));
  TouchDestinationValue(doc, holder.LookUp("Dest"));
  if (auto* additional = dynamic_cast<kw::TkwPDDictionary*>(holder.LookUp("AA")))
    for (int i = 0; i < additional->GetLength() && i < kMaxItems; ++i) TouchActionValue(doc, additional->GetValue(i));
  TouchFileSpec(holder.LookUp("FS"));
  if (const kw::TkwPDBaseObject* date = holder.LookUp("M")) (void)kw::TkwPDDate(kw::PDFStringToUTF8(date)).ToString();
}

void TouchOutline(kw::TkwPDFDocumentHandler& doc, kw::TkwPDDictionary* item, std::unordered_set<const void*>& seen) {
  for (; item != nullptr && seen.size() < kMaxItems && seen.insert(item).second;
       item = dynamic_cast<kw::TkwPDDictionary*>(item->LookUp("Next"))) {
    TouchHolder(doc, *item);
    TouchDestinationValue(doc, item->LookUp("D"));
    TouchOutline(doc, dynamic_cast<kw::TkwPDDictionary*>(item->LookUp("First")), seen);
  }
}

void TouchEmbeddedFiles(kw::TkwPDDictionary* node, int depth, int& count) {
  if (node == nullptr || depth > kMaxChainDepth) return;
  if (auto* names = dynamic_cast<kw::TkwPDArray*>(node->LookUp("Names")))
    for (int i = 1; i < names->GetLength() && count < kMaxItems; i += 2, ++count) TouchFileSpec(names->Get(i));
  if (auto* kids = dynamic_cast<kw::TkwPDArray*>(node->LookUp("Kids")))
    for (int i = 0; i < kids->GetLength() && count < kMaxItems; ++i, ++count)
      TouchEmbeddedFiles(dynamic_cast<kw::TkwPDDictionary*>(kids->Get(i)), depth + 1, count);
}

void TouchBookmarks(kw::TkwPDFBookmark* item, int& count) {
  for (; item != nullptr && count < kMaxItems; item = item->GetNext(), ++count) {
    (void)item->GetTitle();
    (void)item->GetFlags();
    kw::TkwPDColorValue color;
    (void)item->GetColor(color);
    (void)item->GetCount();
    (void)item->GetPrev();
    TouchDestination(item->GetDestination());
    if (kw::TkwPDAction* action = item->GetAction()) TouchAction(*action, 0);
    TouchBookmarks(item->GetFirstChild(), count);
  }
}

// Searches, deletes and adds items, retitles one and points another at page 1, as an outline panel would.
void EditBookmarks(kw::TkwPDFDocumentHandler& doc) {
  kw::TkwPDFBookmark* root = doc.GetBookmarkRoot();
  if (root == nullptr) return;
  int count = 0;
  TouchBookmarks(root->GetFirstChild(), count);
  for (const auto depth : {kw::TkwOutlineTraversalDepth::otdSiblingsOnly, kw::TkwOutlineTraversalDepth::otdChildrenOnly,
                           kw::TkwOutlineTraversalDepth::otdFullSubtree})
    (void)root->GetByTitle("\xC3\xA9", kw::TkwOutlineTaversalType::ottDepthFirst, depth);
  (void)root->GetChild(3);
  (void)root->DeleteChild(1);
  kw::TkwPDFBookmark* first = root->GetFirstChild();
  if (first == nullptr) return;
  first->SetTitle(u"\u0394 \u65E5");
  (void)first->DeletePrev();
  if (kw::TkwPDFBookmark* child = first->GetFirstChild()) (void)child->DeleteNext();
  const std::uint32_t number = doc.NewObjectNumber();
  auto dict = std::make_unique<kw::TkwPDDictionary>(number, 0, doc.GetBaseDoc());
  kw::TkwPDFBookmark added(&doc, nullptr, dict.get());
  doc.GetBaseDoc()->AddToCollection(std::move(dict));
  first->AddNext(added);
  if (doc.GetPageCount() > 0)
    first->SetDestination(std::make_unique<kw::TkwvPDFDestination>(&doc, doc.GetPage(1),
                                                                   kw::TkwPageDisplayOptions::FitAll, nullptr));
}

void TouchNavigation(kw::TkwPDFDocumentHandler& doc) {
  kw::TkwPDDictionary* root = doc.GetBaseDoc()->GetDocRoot();
  if (root == nullptr) return;
  kw::TkwPDBaseObject* open = root->LookUp("OpenAction");
  TouchActionValue(doc, open);
  TouchDestinationValue(doc, open);
  TouchHolder(doc, *root);
  if (auto* names = dynamic_cast<kw::TkwPDDictionary*>(root->LookUp("Names"))) {
    int count = 0;
    TouchEmbeddedFiles(dynamic_cast<kw::TkwPDDictionary*>(names->LookUp("EmbeddedFiles")), 0, count);
  }
  if (auto* outlines = dynamic_cast<kw::TkwPDDictionary*>(root->LookUp("Outlines"))) {
    std::unordered_set<const void*> seen;
    TouchOutline(doc, dynamic_cast<kw::TkwPDDictionary*>(outlines->LookUp("First")), seen);
  }
  for (int i = 1; i <= doc.GetPageCount() && i <= kMaxItems; ++i) {
    kw::TkwPDDictionary* page = doc.GetPage(i)->GetDictionary();
    if (page == nullptr) continue;
    TouchHolder(doc, *page);
    if (auto* annots = dynamic_cast<kw::TkwPDArray*>(page->LookUp("Annots")))
      for (int a = 0; a < annots->GetLength() && a < kMaxItems; ++a)
        if (auto* annot = dynamic_cast<kw::TkwPDDictionary*>(annots->Get(a))) TouchHolder(doc, *annot);
  }
  EditBookmarks(doc);
  if (kw::TkwPDDictionary* info = doc.GetBaseDoc()->GetDocInfo())
    for (const char* key : {"CreationDate", "ModDate"})
      if (const kw::TkwPDBaseObject* date = info->LookUp(key)) (void)kw::TkwPDDate(kw::PDFStringToUTF8(date)).ToString();
}

}  // namespace
