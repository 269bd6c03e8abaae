#pragma once

// A Word parser over a flow document built in code: its main-document parser hands back exactly the
// sections and body elements it was given, once; it has no other sub-parsers.

#include <memory>
#include <optional>

#include "kwvWordParser.h"

namespace kw::flowtest {

class FlowDocumentBuilder;

class TestMainDocumentParser : public TkwMainDocumentParser {
 public:
  TestMainDocumentParser(std::optional<ObjectList<TkwSection>> sections, ObjectList<TkwDocItem> body);

  // The body given; empty after the first call.
  ObjectList<TkwDocItem> GetEnumerator() override;
  // Empty: the paragraphs are the body's.
  ObjectList<TkwDocItem> Paragraphs() override { return {}; }
  // The sections given (nullopt when none were); nullopt after the first call.
  std::optional<ObjectList<TkwSection>> Sections() override;

 private:
  std::optional<ObjectList<TkwSection>> FSections;
  ObjectList<TkwDocItem> FBody;
};

class TestWordParser : public TkwWordParser {
 public:
  // sections nullopt: a reader without a section list.
  TestWordParser(TkwDocumentMediator& mediator, std::optional<ObjectList<TkwSection>> sections,
                 ObjectList<TkwDocItem> body);
  // Takes what builder has built.
  TestWordParser(TkwDocumentMediator& mediator, FlowDocumentBuilder& builder);

  TkwStyleParser* GetStylesParser() override { return nullptr; }
  TkwMainDocumentParser* GetDocumentParser() override { return &FDocumentParser; }
  TkwNumberParser* GetNumberParser() override { return nullptr; }
  TkwThemeParser* GetThemeParser() override { return nullptr; }
  TkwSettingsParser* GetSettingsParser() override { return nullptr; }

 private:
  TestMainDocumentParser FDocumentParser;
};

}  // namespace kw::flowtest
