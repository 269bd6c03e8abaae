#pragma once

// Styles of a word-processing document and its style sheet: the paragraph, character, linked, numbering and
// table styles a reader registers, found by id, by type and as the default of their type.
//
// Ownership: a style owns its paragraph and run properties and its cached resolved form; a table style also
// owns its whole-table formatting and its conditional styles, which own their properties. The style sheet
// keeps every style it was given until it dies, registered or not, so formatting that refers to a style
// never dangles; its dictionaries only refer to styles. Dictionaries iterate in id or registration order.
// Not thread-safe.

#include <map>
#include <memory>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMTables.h"

namespace kw {

class TkwStylePropertyUpdater;

// A named formatting of paragraphs, characters, lists or tables, possibly based on another style.
class TkwStyle : public TObject {
 public:
  // No paragraph or run properties, black, not default, of type stParagraph.
  explicit TkwStyle(UnicodeString styleID = {});
  // An empty id with the given properties only.
  explicit TkwStyle(std::unique_ptr<TkwParagraphProperties> paragraphProperties);
  explicit TkwStyle(std::unique_ptr<TkwRunProperties> runProperties);
  TkwStyle(const TkwStyle&) = delete;
  TkwStyle& operator=(const TkwStyle&) = delete;
  ~TkwStyle() override;

  const UnicodeString& GetStyleID() const noexcept { return FStyleID; }
  void SetStyleID(UnicodeString value) { FStyleID = std::move(value); }
  TkwParagraphProperties* GetParagraphProperties() const noexcept { return FParagraphProperties.get(); }
  void SetParagraphProperties(std::unique_ptr<TkwParagraphProperties> value) noexcept {
    FParagraphProperties = std::move(value);
  }
  // The id of the linked style.
  const UnicodeString& GetLink() const noexcept { return FLink; }
  void SetLink(UnicodeString value) { FLink = std::move(value); }
  // The default style of its type.
  bool GetDefaultStyle() const noexcept { return FDefaultStyle; }
  void SetDefaultStyle(bool value) noexcept { FDefaultStyle = value; }
  // The id of the parent style.
  const UnicodeString& GetBasedOn() const noexcept { return FBasedOn; }
  void SetBasedOn(UnicodeString value) { FBasedOn = std::move(value); }
  TkwRGBColor GetColor() const noexcept { return FColor; }
  void SetColor(TkwRGBColor value) noexcept { FColor = value; }
  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties.get(); }
  void SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept { FRunProperties = std::move(value); }
  // The resolved form the style resolver builds once and caches here; null until then.
  TkwStyle* GetConstructedStyle() const noexcept { return FConstructedStyle.get(); }
  void SetConstructedStyle(std::unique_ptr<TkwStyle> value) noexcept { FConstructedStyle = std::move(value); }
  TkwRGBColor GetBackGroundColor() const noexcept { return FBackGroundColor; }
  void SetBackGroundColor(TkwRGBColor value) noexcept { FBackGroundColor = value; }
  // The display name.
  const UnicodeString& GetStyleName() const noexcept { return FStyleName; }
  void SetStyleName(UnicodeString value) { FStyleName = std::move(value); }
  // The id of the style for the following paragraph.
  const UnicodeString& GetNext() const noexcept { return FNext; }
  void SetNext(UnicodeString value) { FNext = std::move(value); }
  TkwStyleType GetStyleType() const noexcept { return FStyleType; }
  void SetStyleType(TkwStyleType value) noexcept { FStyleType = value; }

  // dest gets copies of source's paragraph and run properties (each only when source has it), its ids,
  // name, type and default flag. Colours and the resolved form are not copied.
  static void Assign(const TkwStyle& source, TkwStyle& dest);
  // A style of this one's class filled by its class's Assign.
  virtual std::unique_ptr<TkwStyle> Clone() const;

 private:
  UnicodeString FStyleID;
  std::unique_ptr<TkwParagraphProperties> FParagraphProperties;
  UnicodeString FLink;
  bool FDefaultStyle = false;
  UnicodeString FBasedOn;
  TkwRGBColor FColor{};
  std::unique_ptr<TkwRunProperties> FRunProperties;
  std::unique_ptr<TkwStyle> FConstructedStyle;
  TkwRGBColor FBackGroundColor{};
  UnicodeString FStyleName;
  UnicodeString FNext;
  TkwStyleType FStyleType = TkwStyleType::stParagraph;
};

// The formatting a table style gives one conditional region of a table; each part may be null.
class TkwConditionalTableStyle : public TObject {
 public:
  TkwConditionalTableStyle();
  TkwConditionalTableStyle(const TkwConditionalTableStyle&) = delete;
  TkwConditionalTableStyle& operator=(const TkwConditionalTableStyle&) = delete;
  ~TkwConditionalTableStyle() override;

  TkwParagraphProperties* GetParagraphProperties() const noexcept { return FParagraphProperties.get(); }
  void SetParagraphProperties(std::unique_ptr<TkwParagraphProperties> value) noexcept {
    FParagraphProperties = std::move(value);
  }
  TkwTableRowProperties* GetTableRowProperties() const noexcept { return FTableRowProperties.get(); }
  void SetTableRowProperties(std::unique_ptr<TkwTableRowProperties> value) noexcept {
    FTableRowProperties = std::move(value);
  }
  TkwRunProperties* GetRunProperties() const noexcept { return FRunProperties.get(); }
  void SetRunProperties(std::unique_ptr<TkwRunProperties> value) noexcept { FRunProperties = std::move(value); }
  TkwTableCellProperties* GetTableCellProperties() const noexcept { return FTableCellProperties.get(); }
  void SetTableCellProperties(std::unique_ptr<TkwTableCellProperties> value) noexcept {
    FTableCellProperties = std::move(value);
  }
  TkwTableProperties* GetTableProperties() const noexcept { return FTableProperties.get(); }
  void SetTableProperties(std::unique_ptr<TkwTableProperties> value) noexcept {
    FTableProperties = std::move(value);
  }

  // A copy with copies of every part present.
  std::unique_ptr<TkwConditionalTableStyle> Clone() const;

 private:
  std::unique_ptr<TkwParagraphProperties> FParagraphProperties;
  std::unique_ptr<TkwTableRowProperties> FTableRowProperties;
  std::unique_ptr<TkwRunProperties> FRunProperties;
  std::unique_ptr<TkwTableCellProperties> FTableCellProperties;
  std::unique_ptr<TkwTableProperties> FTableProperties;
};

using TkwConditionalStyles = std::map<TkwTableRegions, std::unique_ptr<TkwConditionalTableStyle>>;

// A style of type stTable with the formatting of the whole table and of its conditional regions.
class TkwTableStyle : public TkwStyle {
 public:
  explicit TkwTableStyle(UnicodeString styleID = {});
  ~TkwTableStyle() override;

  // Null until a reader supplies the regions.
  TkwConditionalStyles* GetConditionalStyles() const noexcept { return FConditionalStyles.get(); }
  void SetConditionalStyles(std::unique_ptr<TkwConditionalStyles> value) noexcept {
    FConditionalStyles = std::move(value);
  }
  TkwTableCellProperties* GetTableCellProperties() const noexcept { return FTableCellProperties.get(); }
  void SetTableCellProperties(std::unique_ptr<TkwTableCellProperties> value) noexcept {
    FTableCellProperties = std::move(value);
  }
  TkwTableRowProperties* GetTableRowProperties() const noexcept { return FTableRowProperties.get(); }
  void SetTableRowProperties(std::unique_ptr<TkwTableRowProperties> value) noexcept {
    FTableRowProperties = std::move(value);
  }
  TkwTableProperties* GetTableProperties() const noexcept { return FTableProperties.get(); }
  void SetTableProperties(std::unique_ptr<TkwTableProperties> value) noexcept {
    FTableProperties = std::move(value);
  }

  // The style copy, then copies of the cell, row and table properties and of the conditional styles, each
  // only when source has them.
  static void Assign(const TkwTableStyle& source, TkwTableStyle& dest);
  std::unique_ptr<TkwStyle> Clone() const override;

 private:
  std::unique_ptr<TkwConditionalStyles> FConditionalStyles;
  std::unique_ptr<TkwTableCellProperties> FTableCellProperties;
  std::unique_ptr<TkwTableRowProperties> FTableRowProperties;
  std::unique_ptr<TkwTableProperties> FTableProperties;
};

// Styles by id; the dictionary refers to styles, it does not own them.
using TkwStyleDictionary = std::map<UnicodeString, TkwStyle*>;

// Styles registered by id. Every style given is kept until the collection dies, also one that is not or no
// longer registered.
class TkwStyles : public TObject {
 public:
  TkwStyles();
  TkwStyles(const TkwStyles&) = delete;
  TkwStyles& operator=(const TkwStyles&) = delete;
  ~TkwStyles() override;

  // The number of registered styles.
  int GetCount() const noexcept { return static_cast<int>(FStyles.size()); }
  // Keeps the style and registers it under its id unless that id is taken; answers the style (null for
  // null).
  virtual TkwStyle* Add(std::unique_ptr<TkwStyle> style);
  // Registers style under styleID in place of the former one; null only removes the entry.
  virtual void Update(const UnicodeString& styleID, std::unique_ptr<TkwStyle> style);
  // Takes the entry out and answers its style, which stays kept; EListError for an id not registered.
  virtual TkwStyle* Remove(const UnicodeString& styleID);
  // Null when the id is not registered.
  TkwStyle* GetStyle(const UnicodeString& styleID) const noexcept;
  // The registered styles in the order of their registration.
  RefList<TkwStyle> GetEnumerator() const;

 protected:
  // The registered ids in the order of their registration.
  const std::vector<UnicodeString>& GetRegistrationOrder() const noexcept { return FOrder; }
  // Empties the registry; the styles stay kept.
  void ClearRegistry() noexcept;

 private:
  TkwStyle* Keep(std::unique_ptr<TkwStyle> style);
  void Unregister(const UnicodeString& styleID);

  ObjectList<TkwStyle> FKept;
  TkwStyleDictionary FStyles;
  std::vector<UnicodeString> FOrder;
};

// The style sheet of a document: styles by id, by type (paragraph, character, numbering, table; linked
// styles are in none), the default style of each type, the first style id of each name and the document
// defaults for paragraphs and runs. Every style in a type dictionary or a default slot is registered. The
// sheet owns the style resolver that serves it.
class TkwWordStyles : public TkwStyles {
 public:
  TkwWordStyles();
  ~TkwWordStyles() override;

  // Registers the style by id, maps its name to its id unless the name is mapped, puts it into the
  // dictionary of its type and makes it the default of its type when it is flagged default and the type
  // has none. A style whose id is taken is kept but registered nowhere.
  TkwStyle* Add(std::unique_ptr<TkwStyle> style) override;
  // The former style under styleID leaves the sheet's dictionaries and default slots; style takes its id,
  // goes into the dictionary of its type, and becomes the default of its type when flagged default.
  void Update(const UnicodeString& styleID, std::unique_ptr<TkwStyle> style) override;
  // Takes the style out of every dictionary and default slot; null when the id is not registered. The
  // name map keeps its entry.
  TkwStyle* Remove(const UnicodeString& styleID) override;
  // Registered by id or in the paragraph, character or numbering dictionary.
  bool StyleExists(const UnicodeString& styleID) const noexcept;
  // Empties the registry, the type dictionaries and the default slots; the name map and the document
  // defaults stay.
  void ClearAllStyles() noexcept;
  // A sheet of its own: copies of the registered styles under the same ids, dictionaries and default slots
  // that refer to the copies, the name map, copies of the document defaults and a resolver of its own.
  // Resolved forms are not copied.
  std::unique_ptr<TkwWordStyles> Clone() const;

  const TkwStyleDictionary& GetParagraphStyles() const noexcept { return FParagraphStyles; }
  const TkwStyleDictionary& GetCharStyles() const noexcept { return FCharStyles; }
  const TkwStyleDictionary& GetNumrStyles() const noexcept { return FNumStyles; }
  const TkwStyleDictionary& GetTableStyles() const noexcept { return FTableStyles; }
  // Null when the type has no default style.
  TkwStyle* GetDefaultStyle(TkwStyleType styleType) const noexcept;
  const std::map<TkwStyleType, TkwStyle*>& GetDefaultStyles() const noexcept { return FDefaultStyles; }
  // Style name to the id of the first style registered under it.
  const std::map<UnicodeString, UnicodeString>& GetPrimaryStyleNameToIDMapping() const noexcept {
    return FPrimaryStyleNameToIDMapping;
  }
  // Null until a reader sets them.
  TkwParagraphProperties* GetDocDefaultParagraphProperty() const noexcept { return FDocDefaultParagraphProp.get(); }
  void SetDocDefaultParagraphProperty(std::unique_ptr<TkwParagraphProperties> value) noexcept {
    FDocDefaultParagraphProp = std::move(value);
  }
  TkwRunProperties* GetDocDefaultRunProperty() const noexcept { return FdocDefaultRunProp.get(); }
  void SetDocDefaultRunProperty(std::unique_ptr<TkwRunProperties> value) noexcept {
    FdocDefaultRunProp = std::move(value);
  }
  TkwStylePropertyUpdater& GetStylePropertyUpdater() const noexcept { return *FstylesPropertyUpdater; }

 private:
  // Null for linked styles.
  TkwStyleDictionary* TypeDictionary(TkwStyleType styleType) noexcept;
  // Puts a registered style into its type dictionary and, when flagged default, a default slot.
  void Classify(const UnicodeString& styleID, TkwStyle& style, bool replaceDefault);
  // Takes a style out of the type dictionaries and the default slots.
  void Unclassify(const UnicodeString& styleID, const TkwStyle& style) noexcept;

  TkwStyleDictionary FParagraphStyles;
  TkwStyleDictionary FCharStyles;
  TkwStyleDictionary FNumStyles;
  TkwStyleDictionary FTableStyles;
  std::map<TkwStyleType, TkwStyle*> FDefaultStyles;
  std::map<UnicodeString, UnicodeString> FPrimaryStyleNameToIDMapping;
  std::unique_ptr<TkwParagraphProperties> FDocDefaultParagraphProp;
  std::unique_ptr<TkwRunProperties> FdocDefaultRunProp;
  std::unique_ptr<TkwStylePropertyUpdater> FstylesPropertyUpdater;
};

}  // namespace kw
