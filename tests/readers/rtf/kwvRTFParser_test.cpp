/*
 * Checks, on an in-memory document and on a missing file, which part parsers the RTF parser hands
 * out and what its document parser reports before and after Sections() is called.
 */
#include "kwvRTFParser.h"

#include <gtest/gtest.h>

#include <string>

namespace kw::readers {
namespace {

MemoryStream StreamOf(std::string_view text) {
  return MemoryStream(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(TkwRTFParserTest, OffersOnlyTheMainDocumentParser) {
  MemoryStream stream = StreamOf("{\\rtf1 \\pard Hello\\par}");
  TkwRTFPackage package(stream, "ignored");
  TkwDocumentMediator mediator(nullptr);
  // Declared last and so destroyed first, before the package and the mediator it was given.
  TkwRTFParser parser(package, mediator);
  EXPECT_EQ(parser.GetStylesParser(), nullptr);
  EXPECT_EQ(parser.GetNumberParser(), nullptr);
  EXPECT_EQ(parser.GetThemeParser(), nullptr);
  EXPECT_EQ(parser.GetSettingsParser(), nullptr);
  TkwMainDocumentParser* const document = parser.GetDocumentParser();
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->GetEnumerator().IsEmpty());  // nothing before Sections
  EXPECT_TRUE(document->Sections().has_value());
  EXPECT_TRUE(document->Paragraphs().IsEmpty());
}

// Opening a missing file does not throw here: the package is left with a null stream, and the
// parser must still hand out a document parser that works without one.
TEST(TkwRTFParserTest, MissingFileLeavesThePackageWithoutStream) {
  TkwRTFPackage package(std::string("/nonexistent/file.rtf"), "");
  EXPECT_EQ(package.GetStream(), nullptr);
  TkwDocumentMediator mediator(nullptr);
  TkwRTFParser parser(package, mediator);
  ASSERT_NE(parser.GetDocumentParser(), nullptr);
  const auto sections = parser.GetDocumentParser()->Sections();
  // An empty document: the one section of the default page setup, no body.
  ASSERT_TRUE(sections.has_value());
  EXPECT_EQ(sections->GetCount(), 1);
  EXPECT_TRUE(parser.GetDocumentParser()->GetEnumerator().IsEmpty());
}

}  // namespace
}  // namespace kw::readers
