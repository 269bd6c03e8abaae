#pragma once

// The DOCX parser set: one parser per document-wide part (styles, numbering, theme, settings) and the
// main-document parser, whose Initialize pulls the document defaults, styles, theme fonts, list definitions
// and settings into the document context before any body content is read.
//
// Each part is loaded once, whole, when its parser is created. A part the package lacks is no error: its
// parser exists and yields nothing. A styles part that cannot be read (malformed XML, damaged entry) ends the
// load: the parser set's constructor raises EDOCXPartError naming the part. A numbering, theme or settings
// part that cannot be read is left out as if absent. Ownership: the parser set owns its
// parsers, each parser its part's DOM; package and context are referred to and must outlive the set. What
// the getters answer belongs to the caller. Not thread-safe.

#include <memory>
#include <optional>
#include <vector>

#include "Exceptions.h"
#include "kwDOCXHelper.h"
#include "kwDOCXPackage.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMSections.h"
#include "kwXMLParser.h"
#include "kwvWordParser.h"

namespace kw {

inline constexpr const char* kMsgStylesPart = "The styles part of the document cannot be read";
inline constexpr const char* kMsgNumberingPart = "The numbering part of the document cannot be read";
inline constexpr const char* kMsgThemePart = "The theme part of the document cannot be read";
inline constexpr const char* kMsgSettingsPart = "The settings part of the document cannot be read";
inline constexpr const char* kMsgMissingParser = "The document's parser set is incomplete";

// A document-wide part of a DOCX package that cannot be read; the message names the part.
KW_DECLARE_EXCEPTION(EDOCXPartError, Exception, kMsgStylesPart);

class TkwDOCXParser;

class TkwDOCXStyleParser : public TkwStyleParser {
 public:
  TkwDOCXStyleParser(TkwDOCXParser& parser, TkwDocumentMediator& mediator);

  // The paragraph, character, numbering and table styles of the part, in part order.
  ObjectList<TkwStyle> GetEnumerator() override;
  // Null without part or without the default's container elements.
  std::unique_ptr<TkwParagraphProperties> GetDocDefaultParagraphStyle() override;
  std::unique_ptr<TkwRunProperties> GetDocDefaultRunStyle() override;

 private:
  std::unique_ptr<TkwStyle> ReadStyle(PXMLNode styleElement, std::string_view type) const;

  TkwDocumentMediator& FMediator;
  TXMLDocument FStyleDoc;
  bool FHasPart = false;
  TkwDOCXHelperFunctions FHelperFunction;
};

class TkwDOCXThemeParser : public TkwThemeParser {
 public:
  TkwDOCXThemeParser(const TkwDOCXPackage& package, TkwDocumentMediator& mediator);

  // The fonts of "a:majorFont" and "a:minorFont"; "a:latin" gives the script "latin".
  std::vector<TkwThemeFont> GetMajorThemeFonts() override;
  std::vector<TkwThemeFont> GetMinorThemeFonts() override;
  static TkwThemeFont GetThemeFont(PXMLNode fontElement);

 private:
  std::vector<TkwThemeFont> ReadFonts(std::string_view groupName) const;

  TXMLDocument FThemeDoc;
  PXMLNode FFontSchemeElement;  // in FThemeDoc; nil without font scheme
};

class TkwDOCXNumberParser : public TkwNumberParser {
 public:
  TkwDOCXNumberParser(const TkwDOCXPackage& package, TkwDocumentMediator& mediator);

  // Registers the abstract and concrete definitions in the context (the first of an id stays) and answers
  // an empty list.
  ObjectList<TkwNumber> GetEnumerator() override;
  // The definitions below root children named "w:numbering" (none in a numbering part).
  ObjectList<TkwNumber> AbstractNumbers() override;
  ObjectList<TkwNumber> ConcreteNumbers() override;

 private:
  std::unique_ptr<TkwNumber> ReadAbstract(PXMLNode element) const;
  std::unique_ptr<TkwNumber> ReadConcrete(PXMLNode element) const;
  std::shared_ptr<TkwNumberLevel> ReadLevel(PXMLNode element) const;
  // The level items an override may change, written into level.
  void ReadLevelItems(PXMLNode element, TkwNumberLevel& level, bool isOverride) const;
  ObjectList<TkwNumber> NestedDefinitions(std::string_view tag) const;

  TkwDocumentMediator& FMediator;
  TXMLDocument FNumberingDoc;
  bool FHasPart = false;
  TkwDOCXHelperFunctions FHelperFunction;
};

class TkwDOCXSettingsParser : public TkwSettingsParser {
 public:
  TkwDOCXSettingsParser(const TkwDOCXPackage& package, TkwDocumentMediator& mediator);
};

// Reads the body, the sections with their headers and footers, and the core properties of the document. The
// main part is parsed anew for every query and each query builds new items, which belong to the caller.
// Without a main part the body and the section list are empty.
class TkwDOCXMainDocumentParser : public TkwMainDocumentParser {
 public:
  // Takes the main part's bytes once; raises as the package does for a damaged entry.
  TkwDOCXMainDocumentParser(TkwDOCXParser& parser, TkwDocumentMediator& mediator);
  ~TkwDOCXMainDocumentParser() override;

  // The paragraphs and tables of the body in document order, those inside block-level containers (content
  // controls, custom XML) included; an element that cannot be read is left out. Raises EXmlParseError for
  // a malformed main part.
  ObjectList<TkwDocItem> GetEnumerator() override;
  // The paragraphs that are direct children of the body.
  ObjectList<TkwDocItem> Paragraphs() override;
  // One section per section-properties element, in document order (tracked former properties are not
  // sections); one default section when the body has none.
  std::optional<ObjectList<TkwSection>> Sections() override;
  // Theme fonts, document defaults and styles, list definitions, settings and the core properties into the
  // context. Raises EDOCXPartError when a parser it needs is missing.
  void Initialize();
  // Null when the package has no core properties or they cannot be parsed.
  std::unique_ptr<TkwWordDocumentInfo> GetDocumentProperties() const;

 private:
  // False without a main part.
  bool LoadMainPart(TXMLDocument& document) const;
  std::unique_ptr<TkwDocItem> ReadItem(PXMLNode element, const TkwDocXPackagePart* part) const;
  std::unique_ptr<TkwSection> ReadSection(PXMLNode sectPr, const TkwSection* previous) const;
  void ReadHeadersFooters(PXMLNode sectPr, TkwSection& section, const TkwSection* previous, bool headers) const;
  static void ReadColumns(PXMLNode cols, TkwSection& section);

  TkwDOCXParser& FParser;
  TkwDocumentMediator& FMediator;
  TkwDOCXHelperFunctions FHelperFunctions;
  std::unique_ptr<MemoryStream> FStream;  // the main part; null without one
};

class TkwDOCXParser : public TkwWordParser {
 public:
  // Creates the style, main-document, numbering, theme and settings parsers in this order; raises
  // EDOCXPartError for a part that cannot be read.
  TkwDOCXParser(const TkwDOCXPackage& docPackage, TkwDocumentMediator& documentMediator);
  ~TkwDOCXParser() override;

  TkwStyleParser* GetStylesParser() override { return FStyleParser.get(); }
  TkwMainDocumentParser* GetDocumentParser() override { return FDocumentParser.get(); }
  TkwNumberParser* GetNumberParser() override { return FNumberParser.get(); }
  TkwThemeParser* GetThemeParser() override { return FThemeParser.get(); }
  TkwSettingsParser* GetSettingsParser() override { return FSettingsParser.get(); }
  TkwDOCXMainDocumentParser* GetDOCXDocumentParser() const noexcept { return FDocumentParser.get(); }

  const TkwDOCXPackage& GetPackage() const noexcept { return FPackage; }

 private:
  const TkwDOCXPackage& FPackage;
  std::unique_ptr<TkwDOCXStyleParser> FStyleParser;
  std::unique_ptr<TkwDOCXMainDocumentParser> FDocumentParser;
  std::unique_ptr<TkwDOCXNumberParser> FNumberParser;
  std::unique_ptr<TkwDOCXThemeParser> FThemeParser;
  std::unique_ptr<TkwDOCXSettingsParser> FSettingsParser;
};

}  // namespace kw
