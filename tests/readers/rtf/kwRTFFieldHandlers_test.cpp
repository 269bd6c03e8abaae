/*
 * Parses short RTF fragments and checks the fields and the document information that come out of
 * them. TRTFParsed runs the tokenizer and the handler in its constructor, so a test can look at
 * the result at once. The field tests compare the body as text, where "[]" stands for a child that
 * is no run, and then fetch the fields by class to check code, result and parent. The information
 * tests read the document that the mediator points to, and one of them sets up document, mediator
 * and handler by hand to control what the document holds beforehand.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RTFParsed.h"
#include "kwWordDOMDocument.h"

namespace kw::readers {
namespace {

using TTexts = std::vector<std::string>;

// Joins the text pieces of the result's runs and skips other children without a mark, unlike
// TRTFParsed::TextOf. A field without a result and one with an empty result both give "".
std::string ResultText(const TkwField& field) {
  std::u16string text;
  for (const auto& run : field.GetResult())
    for (TkwDocItem* child : run->GetItems())
      if (const auto* piece = dynamic_cast<TkwTextitem*>(child)) text += piece->GetText();
  return UnicodeToUTF8(text);
}

TEST(TkwRTFFieldTest, FieldsTakeTheirCodeAndResult) {
  const struct {
    const char* Input;
    const char* Code;
    const char* Result;
    const char* Kind;  // the class the factory chose
  } cases[] = {
      {"{\\field{\\*\\fldinst { PAGE }}{\\fldrslt {1}}}", " PAGE ", "1", "page"},
      {"{\\field{\\*\\fldinst {NUM}{PAGES}}{\\fldrslt 3}}", "NUMPAGES", "3", "pages"},
      {"{\\field{\\*\\fldinst DATE \\\\@ \"d MMMM yyyy\"}{\\fldrslt 4 May 2020}}", "DATE \\@ \"d MMMM yyyy\"",
       "4 May 2020", "date"},
      {"{\\field{\\*\\fldinst{HYPERLINK \"https://example.org\"}}{\\fldrslt{\\ul this \\b pro\\b0 ject}}}",
       "HYPERLINK \"https://example.org\"", "this project", "plain"},
      {"{\\field{\\*\\fldinst PAGE}}", "PAGE", "", "page"},  // no result: an empty one
      {"{\\field{\\*\\fldinst caf\\'e9}{\\fldrslt \\u8364?}}", "café", "€", "plain"},
  };
  for (const auto& c : cases) {
    TRTFParsed parsed(std::string("\\pard A") + c.Input + "B\\par");
    // The single "[]" shows that neither the instruction nor the result leaked into the paragraph
    // as text of its own.
    ASSERT_EQ(parsed.Texts(), TTexts{"A[]B"}) << c.Input;
    const std::vector<TkwField*> fields = parsed.Items<TkwField>();
    ASSERT_EQ(fields.size(), 1U) << c.Input;
    const TkwField& field = *fields[0];
    EXPECT_EQ(UnicodeToUTF8(field.GetFieldCode().GetCode()), c.Code) << c.Input;
    EXPECT_EQ(ResultText(field), c.Result) << c.Input;
    // "plain" means none of the three special classes, so a new field class in the factory also
    // shows up as "plain" until a cast is added here.
    const std::string kind = dynamic_cast<const TkwPageField*>(&field)       ? "page"
                             : dynamic_cast<const TkwNumPagesField*>(&field) ? "pages"
                             : dynamic_cast<const TkwDateField*>(&field)     ? "date"
                                                                             : "plain";
    EXPECT_EQ(kind, c.Kind) << c.Input;
    // The field has to hang on the body paragraph itself, not on whatever held it while its group
    // was being read.
    EXPECT_EQ(field.GetParent(), &parsed.Paragraph(0)) << c.Input;
  }
}

// The checks after the loop pick cases by index, 0 for the shape and 4 for the nested field, so
// new cases belong at the end of the table.
TEST(TkwRTFFieldTest, ResultsShownAsOrdinaryContent) {
  const struct {
    const char* Input;
    TTexts Expected;
  } cases[] = {
      // A shape's picture stands in the paragraph itself.
      {"\\pard A{\\field{\\*\\fldinst SHAPE \\\\* MERGEFORMAT}{\\fldrslt {\\pict\\picwgoal150\\pichgoal150 0102}}}B\\par",
       {"A[]B"}},
      // A result of several paragraphs keeps them all, joined to the paragraphs around the field.
      {"\\pard A {\\field{\\*\\fldinst TOC \\\\o}{\\fldrslt B\\par C\\par D}} E\\par F\\par", {"A B", "C", "D E", "F"}},
      {"\\pard {\\field{\\*\\fldinst TOC}{\\fldrslt B\\par}}E\\par", {"B", "E"}},
      // Instruction and result parts outside a field are read as they stand.
      {"\\pard A{\\fldrslt B}{\\*\\fldinst C}D\\par", {"ABCD"}},
      // A field in another's result stays a field of its own.
      {"\\pard A{\\field{\\*\\fldinst HYPERLINK \"x\"}{\\fldrslt {\\field{\\*\\fldinst PAGE}{\\fldrslt 2}}}}B\\par",
       {"A[]B"}},
  };
  for (const auto& c : cases) {
    TRTFParsed parsed(c.Input);
    EXPECT_EQ(parsed.Texts(), c.Expected) << c.Input;
  }
  // "A[]B" looks the same for a field and for a picture, so the class of the child has to be
  // checked separately.
  TRTFParsed shape(cases[0].Input);
  EXPECT_TRUE(shape.Items<TkwField>().empty());
  EXPECT_EQ(shape.Items<TkwWordImage>().size(), 1U);
  TRTFParsed nested(cases[4].Input);
  const std::vector<TkwField*> fields = nested.Items<TkwField>();
  ASSERT_EQ(fields.size(), 1U);
  // The field that remains is the inner PAGE; the HYPERLINK around it leaves no field in the
  // paragraph.
  EXPECT_NE(dynamic_cast<TkwPageField*>(fields[0]), nullptr);
  EXPECT_EQ(fields[0]->GetParent(), &nested.Paragraph(0));
}

// A "\par" inside the instruction makes the whole code empty: neither "PA" nor "GE" remains in it,
// and neither reaches the body. The field itself stays in its place between A and B.
TEST(TkwRTFFieldTest, InstructionEndingAParagraphIsEmpty) {
  TRTFParsed parsed("\\pard A{\\field{\\*\\fldinst PA\\par GE}{\\fldrslt 1}}B\\par");
  ASSERT_EQ(parsed.Texts(), TTexts{"A[]B"});
  EXPECT_EQ(parsed.Items<TkwField>().at(0)->GetFieldCode().GetCode(), u"");
}

// ---------------------------------------------------------------------------------------------------------
// Document information

TkwWordDocumentInfo& InfoOf(TRTFParsed& parsed) {
  // Throws instead of using ASSERT, which cannot be used in a function that returns a value. The
  // reference points into the document of the parsed object and is good only as long as that
  // object lives.
  auto* info = dynamic_cast<TkwWordDocumentInfo*>(parsed.Document.GetDocumentInfo());
  if (info == nullptr) throw std::runtime_error("no Word document information");
  return *info;
}

// A date that the input does not give reads as 1899-12-30T00:00:00Z, so that value in these tests
// means "not set".
TEST(TkwRTFInfoTest, TextsAndDates) {
  TRTFParsed parsed(
      "{\\info{\\title Report}{\\author Ann}{\\creatim\\yr2020\\mo5\\dy4\\hr13\\min7}}\\pard Body\\par");
  EXPECT_EQ(parsed.Texts(), TTexts{"Body"});
  TkwWordDocumentInfo& info = InfoOf(parsed);
  EXPECT_EQ(info.GetTitle(), u"Report");
  EXPECT_EQ(info.GetAuthor(), u"Ann");
  EXPECT_EQ(info.GetCreated(), u"2020-05-04T13:07:00Z");
  EXPECT_EQ(info.GetModified(), u"1899-12-30T00:00:00Z");
  EXPECT_EQ(info.GetLastPrinted(), u"1899-12-30T00:00:00Z");

  // Some words land under another name: "\operator" becomes the last modifier and "\company" the
  // creator. In the title the inner group is dropped, but the text after it still counts: "Café "
  // and "€" join to "Café €".
  TRTFParsed all(
      "{\\info{\\subject S}{\\operator O}{\\keywords K1 K2}{\\doccomm C}{\\company Co}{\\category Ca}"
      "{\\hlinkbase http://h}{\\title Caf\\'e9 {\\i ignored}\\u8364?}{\\revtim\\yr1999\\mo12\\dy31\\hr23\\min59}}");
  TkwWordDocumentInfo& more = InfoOf(all);
  EXPECT_EQ(more.GetSubject(), u"S");
  EXPECT_EQ(more.GetLastModifiedBy(), u"O");
  EXPECT_EQ(more.GetKeyWords(), u"K1 K2");
  EXPECT_EQ(more.GetComments(), u"C");
  EXPECT_EQ(more.GetCreator(), u"Co");
  EXPECT_EQ(more.GetCategory(), u"Ca");
  EXPECT_EQ(more.GetTitle(), u"Café €");
  EXPECT_EQ(more.GetModified(), u"1999-12-31T23:59:00Z");
  EXPECT_EQ(more.GetCreated(), u"1899-12-30T00:00:00Z");
}

// Besides the year 0, the input has a date without a year, a 30 February and an hour 25. The
// creation and revision groups come twice, and neither attempt may set the value. The title stands
// last to show that reading goes on after the bad dates.
TEST(TkwRTFInfoTest, DatesThatAreNoDatesLeaveTheirTextUnset) {
  // The office suite writes empty dates with a year 0.
  TRTFParsed parsed(
      "{\\info{\\creatim\\yr0\\mo0\\dy0\\hr0\\min0}{\\revtim\\mo5\\dy4}{\\printim\\yr2001\\mo2\\dy3}"
      "{\\creatim\\yr2021\\mo2\\dy30}{\\revtim\\yr2021\\mo1\\dy2\\hr25}{\\title T}}\\pard A\\par");
  EXPECT_EQ(parsed.Texts(), TTexts{"A"});
  TkwWordDocumentInfo& info = InfoOf(parsed);
  EXPECT_EQ(info.GetCreated(), u"1899-12-30T00:00:00Z");
  EXPECT_EQ(info.GetModified(), u"1899-12-30T00:00:00Z");
  EXPECT_EQ(info.GetTitle(), u"T");
  // Parts outside a date group do not reach the next one.
  TRTFParsed later("{\\info{\\printim\\yr2001\\mo2\\dy3\\hr4\\min5}{\\creatim\\yr2020\\mo1\\dy1}}");
  // The 4:05 of the print date must not turn up here; a date without a time means midnight.
  EXPECT_EQ(InfoOf(later).GetCreated(), u"2020-01-01T00:00:00Z");
}

TEST(TkwRTFInfoTest, WithoutInfoTheDocumentKeepsItsOwn) {
  TkwBaseDocumentHandler document;
  auto own = std::make_unique<TkwDocumentInfo>();
  own->SetTitle(u"Given");
  // Keeps a plain pointer, as ownership moves into the document on the next line; comparing it
  // later shows that parsing filled this object and did not put a new one in its place.
  TkwDocumentInfo* const given = own.get();
  document.SetDocumentInfo(std::move(own));
  TkwDocumentMediator mediator(&document);
  TkwRTFTagHandler handler(mediator);
  const std::string input = "{\\rtf1 {\\title Lost}\\pard A\\par}";
  TkwRTFTokenizer tokenizer(input, false);
  handler.StartParsing(tokenizer);
  EXPECT_EQ(document.GetDocumentInfo(), given);
  EXPECT_EQ(given->GetTitle(), u"Lost");  // a text group outside "\info" fills what the document has

  // Without a document the information goes nowhere.
  TRTFParsed parsed("{\\info{\\title T}}\\pard A\\par");
  // The mediator has no document here, so "\info" has no target, yet parsing must still run to the
  // end and give the one body paragraph.
  TkwDocumentMediator none(nullptr);
  TkwRTFTagHandler alone(none);
  TkwRTFTokenizer again(parsed.Input, false);
  alone.StartParsing(again);
  EXPECT_EQ(alone.GetElements().GetCount(), 1);
}

}  // namespace
}  // namespace kw::readers
