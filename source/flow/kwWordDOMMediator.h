#pragma once

// The document-wide context of one loaded word-processing document: style sheet, picture resources, list
// definitions, theme fonts, font pools, default tab stop, the even/odd header setting and the field
// collections. The document handler creates it before reading, its Word parser fills it, and the style
// resolver and the pictures read it; it must live as long as the laid-out pages may be drawn.
//
// Ownership: the context owns its style sheet, resource collection, lists, theme font groups and field
// collections; the GDI font pool and the field collections refer to objects they do not own. The document
// handler is referred to. Not thread-safe.

#include <map>
#include <memory>

#include "Lists.h"
#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMNumbering.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMResources.h"
#include "kwWordDOMStyles.h"

namespace kw {

class TkwBaseDocumentHandler;

// One font of a theme's major or minor font group.
struct TkwThemeFont {
  UnicodeString Typeface;
  UnicodeString Script;
  friend bool operator==(const TkwThemeFont&, const TkwThemeFont&) = default;
};

// Font names of resolved runs by pool key (font name and size); names are kept by value, so the pool never
// refers to a font a run owns.
using TkwFontNamePool = std::map<UnicodeString, UnicodeString>;

// Theme fonts by script name.
using TkwThemeFontGroup = std::map<UnicodeString, TkwThemeFont>;

// A list of document items of one kind; it does not own them.
class TkwDOMCollection : public TObject {
 public:
  int GetCount() const noexcept { return FItemList.GetCount(); }
  // The item list itself.
  const TkwDocItemList& GetEnumerator() const noexcept { return FItemList; }
  void Insert(TkwDocItem* item) { FItemList.Add(item); }
  // EArgumentOutOfRangeException for an index outside 0..Count.
  void InsertAt(int index, TkwDocItem* item) { FItemList.Insert(index, item); }
  // Removes the first occurrence; an item not in the list is ignored.
  void Remove(const TkwDocItem* item) { FItemList.Remove(item); }
  // Removes the first occurrence of the item found at index; EArgumentOutOfRangeException for an index
  // outside the list.
  void RemoveAt(int index) { FItemList.Remove(FItemList.GetItem(index)); }

 private:
  TkwDocItemList FItemList;
};

// The context one document handler creates per loaded document and its Word parser fills.
class TkwDocumentMediator : public TObject {
 public:
  // document: the handler that loads the document; may be null.
  explicit TkwDocumentMediator(TkwBaseDocumentHandler* document);
  TkwDocumentMediator(const TkwDocumentMediator&) = delete;
  TkwDocumentMediator& operator=(const TkwDocumentMediator&) = delete;
  ~TkwDocumentMediator() override;

  TkwBaseDocumentHandler* GetDocument() const noexcept { return FDocument; }
  TkwWordStyles& GetWordStyles() const noexcept { return *FWordStyles; }
  bool GetEvenOddHeaders() const noexcept { return FEvenOddHeaders; }
  void SetEvenOddHeaders(bool value) noexcept { FEvenOddHeaders = value; }
  TkwResourceCollection& GetResourceCollection() const noexcept { return *FResourceCollection; }
  // Fonts of resolved runs by key; the pool refers to them.
  TkwFontPool& GetGDIFontPool() noexcept { return FGDIFontPool; }
  const TkwFontPool& GetGDIFontPool() const noexcept { return FGDIFontPool; }
  void SetGDIFontPool(TkwFontPool value) { FGDIFontPool = std::move(value); }
  // Pixels.
  int GetDefaultTabStop() const noexcept { return FDefaultTabStop; }
  void SetDefaultTabStop(int value) noexcept { FDefaultTabStop = value; }
  TkwNumberDictionary& GetConcreteNumbers() noexcept { return FConcreteNumbers; }
  const TkwNumberDictionary& GetConcreteNumbers() const noexcept { return FConcreteNumbers; }
  void SetConcreteNumbers(TkwNumberDictionary value) noexcept { FConcreteNumbers = std::move(value); }
  TkwNumberDictionary& GetAbstractNumbers() noexcept { return FAbstractNumbers; }
  const TkwNumberDictionary& GetAbstractNumbers() const noexcept { return FAbstractNumbers; }
  void SetAbstractNumbers(TkwNumberDictionary value) noexcept { FAbstractNumbers = std::move(value); }
  TkwThemeFontGroup& GetMinorFontGroup() noexcept { return FMinorFontGroup; }
  const TkwThemeFontGroup& GetMinorFontGroup() const noexcept { return FMinorFontGroup; }
  void SetMinorFontGroup(TkwThemeFontGroup value) noexcept { FMinorFontGroup = std::move(value); }
  TkwThemeFontGroup& GetMajorFontGroup() noexcept { return FMajorFontGroup; }
  const TkwThemeFontGroup& GetMajorFontGroup() const noexcept { return FMajorFontGroup; }
  void SetMajorFontGroup(TkwThemeFontGroup value) noexcept { FMajorFontGroup = std::move(value); }
  // Font names by name and size, filled by the style resolver.
  TkwFontNamePool& GetFontPool() noexcept { return FFontPool; }
  const TkwFontNamePool& GetFontPool() const noexcept { return FFontPool; }
  void SetFontPool(TkwFontNamePool value) { FFontPool = std::move(value); }
  // Every field of the document, and those that are merge related.
  TkwDOMCollection& GetFields() noexcept { return FFields; }
  TkwDOMCollection& GetMergeFields() noexcept { return FMergeFields; }

  // A context for document with a copy of the style sheet, copies of the lists (which share their levels
  // with these) under the same ids, and the theme fonts; everything else is new.
  std::unique_ptr<TkwDocumentMediator> Clone(TkwBaseDocumentHandler* document) const;

 private:
  TkwBaseDocumentHandler* FDocument;
  std::unique_ptr<TkwWordStyles> FWordStyles;
  bool FEvenOddHeaders = false;
  std::unique_ptr<TkwResourceCollection> FResourceCollection;
  TkwFontPool FGDIFontPool;
  int FDefaultTabStop = 0;
  TkwNumberDictionary FConcreteNumbers;
  TkwNumberDictionary FAbstractNumbers;
  TkwThemeFontGroup FMinorFontGroup;
  TkwThemeFontGroup FMajorFontGroup;
  TkwFontNamePool FFontPool;
  TkwDOMCollection FFields;
  TkwDOMCollection FMergeFields;
};

}  // namespace kw
