#pragma once

// The interface through which a word-processing reader hands its document to the layout: a Word parser that
// offers up to five sub-parsers (styles, main document, numbering, theme, settings). Readers derive their
// own classes; the layout uses only the main-document parser's Sections and GetEnumerator. Operations a
// class does not override raise EAbstractError.
//
// Ownership: a Word parser refers to the document context, which outlives it, and its subclasses own their
// sub-parsers. What the sub-parsers' operations answer as an ObjectList or a unique_ptr is the caller's:
// the layout takes the sections and body elements, the style sheet the styles, the context the lists. Not
// thread-safe.

#include <memory>
#include <optional>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "kwClasses.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMNumbering.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMSections.h"
#include "kwWordDOMStyles.h"

namespace kw {

// Reads the styles of a document.
class TkwStyleParser : public TObject {
 public:
  // The styles read, in the order of the document.
  virtual ObjectList<TkwStyle> GetEnumerator();
  // The document defaults; null when the document has none.
  virtual std::unique_ptr<TkwParagraphProperties> GetDocDefaultParagraphStyle();
  virtual std::unique_ptr<TkwRunProperties> GetDocDefaultRunStyle();

  RefList<TkwStyle>& GetList() noexcept { return FList; }

 private:
  RefList<TkwStyle> FList;
};

// Reads the body and the sections of a document.
class TkwMainDocumentParser : public TObject {
 public:
  // The body elements in reading order: paragraphs and tables (or sections when Sections has none).
  virtual ObjectList<TkwDocItem> GetEnumerator();
  virtual ObjectList<TkwDocItem> Paragraphs();
  // The sections in document order; nullopt when the reader has no section list.
  virtual std::optional<ObjectList<TkwSection>> Sections();

  RefList<TkwDocItem>& GetList() noexcept { return FList; }

 private:
  RefList<TkwDocItem> FList;
};

// Reads the list definitions of a document.
class TkwNumberParser : public TObject {
 public:
  virtual ObjectList<TkwNumber> GetEnumerator();
  virtual ObjectList<TkwNumber> AbstractNumbers();
  virtual ObjectList<TkwNumber> ConcreteNumbers();

  RefList<TkwNumber>& GetList() noexcept { return FList; }

 private:
  RefList<TkwNumber> FList;
};

// Reads the theme fonts of a document.
class TkwThemeParser : public TObject {
 public:
  virtual std::vector<TkwThemeFont> GetMajorThemeFonts();
  virtual std::vector<TkwThemeFont> GetMinorThemeFonts();
};

// The document settings a reader found.
class TkwSettingsParser : public TObject {
 public:
  bool GetEvenOddHeaders() const noexcept { return FEvenOddHeaders; }
  void SetEvenOddHeaders(bool value) noexcept { FEvenOddHeaders = value; }
  long double GetZoom() const noexcept { return FZoom; }
  // Twips as written.
  long double GetDefaultTabStop() const noexcept { return FDefaultTabStop; }
  // The document's background colour is shown on its pages.
  bool GetDisplayBackground() const noexcept { return FDisplayBackground; }

 protected:
  void SetZoom(long double value) noexcept { FZoom = value; }
  void SetDefaultTabStop(long double value) noexcept { FDefaultTabStop = value; }
  void SetDisplayBackground(bool value) noexcept { FDisplayBackground = value; }

 private:
  bool FEvenOddHeaders = false;
  long double FZoom = 0;
  long double FDefaultTabStop = 0;
  bool FDisplayBackground = false;
};

// A reader's parser set over the document context. A getter answers null for a sub-parser the reader does
// not have; the parser keeps what it answers.
class TkwWordParser : public TObject {
 public:
  explicit TkwWordParser(TkwDocumentMediator& parsedDocumentElements) noexcept
      : FParsedDocumentElements(parsedDocumentElements) {}
  TkwWordParser(const TkwWordParser&) = delete;
  TkwWordParser& operator=(const TkwWordParser&) = delete;

  virtual TkwStyleParser* GetStylesParser();
  virtual TkwMainDocumentParser* GetDocumentParser();
  virtual TkwNumberParser* GetNumberParser();
  virtual TkwThemeParser* GetThemeParser();
  virtual TkwSettingsParser* GetSettingsParser();

  TkwDocumentMediator& GetParsedDocumentElements() const noexcept { return FParsedDocumentElements; }

 private:
  TkwDocumentMediator& FParsedDocumentElements;
};

}  // namespace kw
