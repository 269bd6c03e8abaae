#pragma once

// Document-level data of word-processing documents: the document information of a Word document, and the
// RTF document object with its colour and font tables (page size and margins in twips).
//
// Ownership: the RTF document object owns its colour and font tables; its section list refers to sections
// it does not own. Not thread-safe.

#include <map>
#include <memory>

#include "Lists.h"
#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"

namespace kw {

class TkwSection;

// The document information of a Word document: the common texts and ten more. Dates are kept as the text
// read from the file (2006-01-02T15:04:05).
class TkwWordDocumentInfo : public TkwDocumentInfo {
 public:
  const UnicodeString& GetLanguage() const noexcept { return FLanguage; }
  void SetLanguage(UnicodeString value) { FLanguage = std::move(value); }
  const UnicodeString& GetVersion() const noexcept { return FVersion; }
  void SetVersion(UnicodeString value) { FVersion = std::move(value); }
  const UnicodeString& GetModified() const noexcept { return FModified; }
  void SetModified(UnicodeString value) { FModified = std::move(value); }
  const UnicodeString& GetRevision() const noexcept { return FRevision; }
  void SetRevision(UnicodeString value) { FRevision = std::move(value); }
  const UnicodeString& GetCreated() const noexcept { return FCreated; }
  void SetCreated(UnicodeString value) { FCreated = std::move(value); }
  const UnicodeString& GetContentStatus() const noexcept { return FContentStatus; }
  void SetContentStatus(UnicodeString value) { FContentStatus = std::move(value); }
  const UnicodeString& GetLastPrinted() const noexcept { return FLastPrinted; }
  void SetLastPrinted(UnicodeString value) { FLastPrinted = std::move(value); }
  const UnicodeString& GetIdentifier() const noexcept { return FIdentifier; }
  void SetIdentifier(UnicodeString value) { FIdentifier = std::move(value); }
  const UnicodeString& GetCategory() const noexcept { return FCategory; }
  void SetCategory(UnicodeString value) { FCategory = std::move(value); }
  const UnicodeString& GetLastModifiedBy() const noexcept { return FLastModifiedBy; }
  void SetLastModifiedBy(UnicodeString value) { FLastModifiedBy = std::move(value); }

  // The common texts, then the ten texts of source through dest's setters.
  static void Assign(const TkwWordDocumentInfo& source, TkwWordDocumentInfo& dest);
  std::unique_ptr<TkwWordDocumentInfo> Clone() const;

 private:
  UnicodeString FLanguage;
  UnicodeString FVersion;
  UnicodeString FModified;
  UnicodeString FRevision;
  UnicodeString FCreated;
  UnicodeString FContentStatus;
  UnicodeString FLastPrinted;
  UnicodeString FIdentifier;
  UnicodeString FCategory;
  UnicodeString FLastModifiedBy;
};

// The common base of word-processing document objects.
class TkwWordDOMObject : public TObject {};

// The colours of an RTF document by index.
class TkwColorTable : public TkwDocItem {
 public:
  std::map<int, TkwRGBColor>& GetColorTableEntry() noexcept { return FColorTableEntry; }
  const std::map<int, TkwRGBColor>& GetColorTableEntry() const noexcept { return FColorTableEntry; }

 private:
  std::map<int, TkwRGBColor> FColorTableEntry;
};

// The fonts of an RTF document by index.
class TkwFontTable : public TObject {
 public:
  std::map<int, TkwFont>& GetFontTableEntry() noexcept { return FFontTableEntry; }
  const std::map<int, TkwFont>& GetFontTableEntry() const noexcept { return FFontTableEntry; }

 private:
  std::map<int, TkwFont> FFontTableEntry;
};

// An RTF document: its sections, colour and font tables and page geometry. A new one is a US Letter page
// (12240 x 15840 twips) with side margins of 1800 and top and bottom margins of 1440 twips.
class TkwRTFDOMObject : public TkwWordDOMObject {
 public:
  TkwRTFDOMObject();
  TkwRTFDOMObject(const TkwRTFDOMObject&) = delete;
  TkwRTFDOMObject& operator=(const TkwRTFDOMObject&) = delete;
  ~TkwRTFDOMObject() override;

  RefList<TkwSection>& GetSections() noexcept { return FSections; }
  const RefList<TkwSection>& GetSections() const noexcept { return FSections; }
  TkwColorTable& GetRTFColorTable() const noexcept { return *FRTFColorTable; }
  TkwFontTable& GetRTFFontTable() const noexcept { return *FRTFFontTable; }
  long double GetDocumentWidth() const noexcept { return FDocumentWidth; }
  void SetDocumentWidth(long double value) noexcept { FDocumentWidth = value; }
  long double GetDocumentHeight() const noexcept { return FDocumentHeight; }
  void SetDocumentHeight(long double value) noexcept { FDocumentHeight = value; }
  long double GetDocumentLeftMargin() const noexcept { return FDocumentLeftMargin; }
  void SetDocumentLeftMargin(long double value) noexcept { FDocumentLeftMargin = value; }
  long double GetDocumentRightMargin() const noexcept { return FDocumentRightMargin; }
  void SetDocumentRightMargin(long double value) noexcept { FDocumentRightMargin = value; }
  long double GetDocumentTopMargin() const noexcept { return FDocumentTopMargin; }
  void SetDocumentTopMargin(long double value) noexcept { FDocumentTopMargin = value; }
  long double GetDocumentBottomMargin() const noexcept { return FDocumentBottomMargin; }
  void SetDocumentBottomMargin(long double value) noexcept { FDocumentBottomMargin = value; }

 private:
  RefList<TkwSection> FSections;
  std::unique_ptr<TkwColorTable> FRTFColorTable;
  std::unique_ptr<TkwFontTable> FRTFFontTable;
  long double FDocumentWidth = 12240;
  long double FDocumentHeight = 15840;
  long double FDocumentLeftMargin = 1800;
  long double FDocumentRightMargin = 1800;
  long double FDocumentTopMargin = 1440;
  long double FDocumentBottomMargin = 1440;
};

}  // namespace kw
