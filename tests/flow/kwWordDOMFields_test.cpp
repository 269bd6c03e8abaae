/*
 * Checks how field codes are parsed, which field class the factory makes for them, and how results
 * are updated, drawn and copied. Most tests loop over a table of cases, and SCOPED_TRACE names the
 * failing one. Tests that need document data use FieldDocument: its builder puts a field with a
 * stored result into a paragraph, the test updates the field, and ResultText reads the outcome
 * back. Fields that show the current date or time get a fixed clock, so the expected texts do not
 * depend on the day of the run.
 */
#include "kwWordDOMFields.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <typeinfo>

#include "FixedWidthCanvas.h"
#include "FlowDocumentBuilder.h"
#include "Strings.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMMediator.h"
#include "kwvWordHelperFunctions.h"

namespace kw {
namespace {

using flowtest::FlowDocumentBuilder;
using flowtest::NewFinalRun;
using Words = std::vector<UnicodeString>;

std::string Utf8(const UnicodeString& text) { return UnicodeToUTF8(text); }

// A document handler with Word document information, a context and a builder over them.
struct FieldDocument {
  FieldDocument() {
    auto info = std::make_unique<TkwWordDocumentInfo>();
    // The plain pointer is taken before ownership moves to the handler, so tests can still fill in
    // properties. It is valid as long as Document lives.
    Info = info.get();
    Document.SetDocumentInfo(std::move(info));
  }
  // The member order matters: the mediator takes the handler's address and the builder refers to
  // the mediator, so each is built after, and destroyed before, what it uses.
  TkwBaseDocumentHandler Document;
  TkwWordDocumentInfo* Info = nullptr;
  TkwDocumentMediator Mediator{&Document};
  FlowDocumentBuilder Builder{Mediator};
};

// The text of the first text item of each result run, joined by "|".
std::string ResultText(const TkwField& field) {
  std::string text;
  for (const auto& run : field.GetResult()) {
    // The bar goes in only when some text has been collected. Runs holding "a" and "b" give "a|b",
    // while an empty first run leaves no leading bar.
    if (!text.empty()) text += '|';
    for (TkwDocItem* item : run->GetItems())
      if (auto* textItem = dynamic_cast<TkwTextitem*>(item)) {
        text += Utf8(textItem->GetText());
        // Later text items of the same run are left out, so tests that care about them check the
        // run's item count as well.
        break;
      }
  }
  return text;
}

TEST(FlowModelFieldCodes, ParsingTable) {
  using FT = TkwFieldType;
  using FI = TkwFieldInstruction;
  using FF = TkwFieldFormattingType;
  // Holds one code and all that parsing should draw from it. The picture is the date format after
  // \@, and the three word lists are the switches sorted by kind.
  struct Case {
    const char16_t* code;
    const char16_t* instruction;
    FT type;
    FI fieldInstruction;
    FF formatting;
    const char16_t* picture;
    bool mergeRelated;
    const char16_t* mergeName;
    Words general, dateTime, numbering;
  };
  // The rows fix the parser's edge cases. The instruction is the first word in its written case,
  // yet "date" still gets the date type. An unclosed quote runs to the end of the code, and
  // "am/pm" becomes "tt". MERGEFORMAT and CHARFORMAT set the formatting type instead of joining
  // the general switches, and merge format is also the result when neither is given. A \@ picture
  // loses its quotes, while a \# value keeps them.
  const Case cases[] = {
      {uR"(DATE \@ "dd.MM.yyyy" \* MERGEFORMAT)", u"DATE", FT::ftDateTime, FI::fiNone, FF::fftMergeFormat,
       u"dd.MM.yyyy", false, u"", {}, {}, {}},
      {uR"(TIME \@ "h:mm am/pm")", u"TIME", FT::ftDateTime, FI::fiNone, FF::fftMergeFormat, u"h:mm tt", false, u"",
       {}, {}, {}},
      {uR"(SAVEDATE \@ "dddd, d MMMM yyyy" \* Caps)", u"SAVEDATE", FT::ftDateTime, FI::fiNone, FF::fftMergeFormat,
       u"dddd, d MMMM yyyy", false, u"", {u"Caps"}, {}, {}},
      {uR"(CREATEDATE \@ "d MMMM)", u"CREATEDATE", FT::ftDateTime, FI::fiNone, FF::fftMergeFormat, u"d MMMM",
       false, u"", {}, {}, {}},
      {uR"(DATE \@ dd/MM/yyyy)", u"DATE", FT::ftDateTime, FI::fiNone, FF::fftMergeFormat, u"dd/MM/yyyy", false, u"",
       {}, {}, {}},
      {uR"(DATE \@ "yyyy" \h)", u"DATE", FT::ftDateTime, FI::fiNone, FF::fftMergeFormat, u"yyyy", false, u"", {},
       {u"\\h"}, {}},
      {uR"(DATE \@)", u"DATE", FT::ftDateTime, FI::fiNone, FF::fftMergeFormat, u"", false, u"", {}, {}, {}},
      {uR"(date \@ "d" CHARFORMAT)", u"date", FT::ftDateTime, FI::fiNone, FF::fftCharFormat, u"d", false, u"", {},
       {}, {}},
      {uR"(MERGEFIELD Name \* Upper)", u"MERGEFIELD", FT::ftNotDefined, FI::fiNone, FF::fftMergeFormat, u"", true,
       u"Name", {u"Upper"}, {}, {}},
      {uR"(MERGEFIELD Name \* MERGEFORMAT)", u"MERGEFIELD", FT::ftNotDefined, FI::fiNone, FF::fftMergeFormat, u"",
       true, u"Name", {}, {}, {}},
      {u"MERGEFIELD", u"MERGEFIELD", FT::ftNotDefined, FI::fiNone, FF::fftMergeFormat, u"", true, u"", {}, {}, {}},
      {u"  PAGE   ", u"PAGE", FT::ftNotDefined, FI::fiPage, FF::fftMergeFormat, u"", false, u"", {}, {}, {}},
      {uR"(NUMPAGES \* Arabic \* CHARFORMAT)", u"NUMPAGES", FT::ftNotDefined, FI::fiNumPages, FF::fftCharFormat,
       u"", false, u"", {u"Arabic"}, {}, {}},
      {uR"(PAGE \# "0" \* Roman MERGEFORMAT)", u"PAGE", FT::ftNotDefined, FI::fiPage, FF::fftMergeFormat, u"",
       false, u"", {u"Roman"}, {}, {u"\"0\""}},
      {uR"(AUTHOR \* FirstCap)", u"AUTHOR", FT::ftAuthor, FI::fiNone, FF::fftMergeFormat, u"", false, u"",
       {u"FirstCap"}, {}, {}},
      {uR"(DOCPROPERTY Company)", u"DOCPROPERTY", FT::ftDocInfo, FI::fiNone, FF::fftMergeFormat, u"", false, u"",
       {}, {}, {}},
      {uR"(\* MERGEFORMAT)", u"\\*", FT::ftNotDefined, FI::fiNone, FF::fftMergeFormat, u"", false, u"", {}, {}, {}},
      {u"", u"", FT::ftNotDefined, FI::fiNone, FF::fftMergeFormat, u"", false, u"", {}, {}, {}},
      {u" \t ", u"", FT::ftNotDefined, FI::fiNone, FF::fftMergeFormat, u"", false, u"", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    // A fresh object per case, because a code object remembers its last code and what was parsed
    // from it.
    TkwFieldCode code;
    code.SetCode(c.code);
    // The code is kept exactly as given, outer spaces included: "  PAGE   " stays whole although
    // its instruction is "PAGE".
    EXPECT_EQ(code.GetCode(), c.code);
    EXPECT_EQ(code.GetInstruction(), c.instruction);
    EXPECT_EQ(code.GetFieldType(), c.type);
    EXPECT_EQ(code.GetFieldInstruction(), c.fieldInstruction);
    EXPECT_EQ(code.GetFieldFormattingType(), c.formatting);
    EXPECT_EQ(code.GetDateTimeFormat(), c.picture);
    EXPECT_EQ(code.GetIsMergeRelatedField(), c.mergeRelated);
    EXPECT_EQ(code.GetMergeFieldName(), c.mergeName);
    EXPECT_EQ(code.GetGeneralFormatSwitches(), c.general);
    EXPECT_EQ(code.GetDateTimeFormatSwitches(), c.dateTime);
    EXPECT_EQ(code.GetNumberingFormatSwitches(), c.numbering);
  }
}

TEST(FlowModelFieldCodes, SameCodeIsParsedOnceAndANewCodeResets) {
  TkwFieldCode code;
  code.SetCode(uR"(DATE \@ "d" \* Upper)");
  // Serves as a marker: a second parse of the same code would put "DATE" back, so the surviving
  // "changed" shows that the repeated call did nothing.
  code.SetInstruction(u"changed");
  code.SetCode(uR"(DATE \@ "d" \* Upper)");
  EXPECT_EQ(code.GetInstruction(), u"changed");

  // The new code has no picture and no switch, so a leftover "d" or "Upper" from the earlier code
  // would fail the checks below.
  code.SetCode(u"PAGE");
  EXPECT_EQ(code.GetInstruction(), u"PAGE");
  EXPECT_TRUE(code.GetDateTimeFormat().empty());
  EXPECT_TRUE(code.GetGeneralFormatSwitches().empty());
  EXPECT_EQ(code.GetFieldType(), TkwFieldType::ftNotDefined);
}

TEST(FlowModelFieldCodes, MergeFieldTextsBeforeAndAfter) {
  struct Case { const char16_t* code; const char16_t* before; const char16_t* after; const char16_t* name; };
  // \b gives the text before and \f the text after. A \b followed directly by another switch gives
  // empty text, an unclosed quote runs to the end, and of two \b switches the first counts.
  const Case cases[] = {
      {uR"(MERGEFIELD Name \b "Dear " \f "," \* MERGEFORMAT)", u"Dear ", u",", u"Name"},
      {uR"(MERGEFIELD City \f x)", u"", u"x", u"City"},
      {uR"(MERGEFIELD City \b \f "!")", u"", u"!", u"City"},
      {uR"(MERGEFIELD Name \b "never closed)", u"never closed", u"", u"Name"},
      {uR"(MERGEFIELD Name \b "a" \b "b")", u"a", u"", u"Name"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    // The code is set before the call, since the factory chooses the class by the instruction. No
    // document is needed for that.
    auto code = std::make_unique<TkwFieldCode>();
    code->SetCode(c.code);
    auto field = TkwWordHelperFunctions::GetField(nullptr, std::move(code), {}, false);
    auto* merge = dynamic_cast<TkwMergeField*>(field.get());
    // Stops the test here, because the checks below go through the pointer.
    ASSERT_NE(merge, nullptr);
    EXPECT_EQ(merge->GetTextBefore(), c.before);
    EXPECT_EQ(merge->GetTextAfter(), c.after);
    EXPECT_EQ(merge->GetIdentifier(), c.name);
  }
}

TEST(FlowModelFieldFactory, ClassByInstruction) {
  struct Case { const char16_t* code; bool isFormField; const std::type_info* type; bool mergeRelated; };
  // A null type means that the factory should return no field. That holds for the three form
  // instructions when the form flag is set; FORMTEXT without the flag gives a plain field, and
  // PAGE ignores the flag.
  const Case cases[] = {
      {u"MERGEFIELD Name", false, &typeid(TkwMergeField), true},
      {u"DATE", false, &typeid(TkwDateField), false},
      {u"MERGEREC", false, &typeid(TkwMergeRecField), true},
      {u"MERGESEQ", false, &typeid(TkwMergeSeqField), true},
      {u"PAGE", false, &typeid(TkwPageField), false},
      {u"NUMPAGES", false, &typeid(TkwNumPagesField), false},
      {u"TIME", false, &typeid(TkwField), false},
      {u"", false, &typeid(TkwField), false},
      {u"FORMTEXT", false, &typeid(TkwField), false},
      {u"FORMTEXT", true, nullptr, false},
      {u"FORMCHECKBOX", true, nullptr, false},
      {u"FORMDROPDOWN", true, nullptr, false},
      {u"PAGE", true, &typeid(TkwPageField), false},
  };
  TkwBaseDocumentHandler document;
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    auto code = std::make_unique<TkwFieldCode>();
    code->SetCode(c.code);
    // Both plain pointers are noted before ownership moves, so the checks below can tell that the
    // field took over these very objects and did not copy them.
    TkwFieldCode* given = code.get();
    ObjectList<TkwRun> result;
    TkwRun* run = result.Add(NewFinalRun());
    auto field = TkwWordHelperFunctions::GetField(&document, std::move(code), std::move(result), c.isFormField);
    // There is nothing more to check without a field, and the typeid check below would throw on a
    // null pointer.
    if (c.type == nullptr) {
      EXPECT_EQ(field, nullptr);
      continue;
    }
    ASSERT_NE(field, nullptr);
    // typeid compares the exact class. A dynamic_cast to TkwField would also accept a subclass, so
    // it could not show that TIME gets a plain TkwField.
    EXPECT_EQ(typeid(*field), *c.type);
    EXPECT_EQ(&field->GetFieldCode(), given);
    EXPECT_EQ(field->GetFieldCode().GetIsMergeRelatedField(), c.mergeRelated);
    EXPECT_EQ(field->GetDocument(), &document);
    ASSERT_EQ(field->GetResult().GetCount(), 1);
    EXPECT_EQ(field->GetResult().GetItem(0), run);
  }
}

TEST(FlowModelFieldFactory, PageAndPageCountFieldsKeepTheLayoutsTextItem) {
  FieldDocument doc;
  TkwParagraph& paragraph = doc.Builder.Paragraph();
  // One stack object is handed to both fields, so neither may own it. It stands for the text item
  // a layout would set.
  TkwTextitem item(u"7", nullptr);
  auto* page = dynamic_cast<TkwPageField*>(&doc.Builder.Field(paragraph, u"PAGE"));
  auto* count = dynamic_cast<TkwNumPages*>(&doc.Builder.Field(paragraph, u"NUMPAGES"));
  ASSERT_NE(page, nullptr);
  ASSERT_NE(count, nullptr);
  page->SetTextItem(&item);
  count->SetTextItem(&item);
  EXPECT_EQ(page->GetTextItem(), &item);
  EXPECT_EQ(count->GetTextItem(), &item);
  // Both fields were registered with the mediator when the builder made them.
  EXPECT_EQ(doc.Mediator.GetFields().GetCount(), 2);
}

// A localized instruction takes the kind of its Word 97-2003 field type; a known one keeps its word.
TEST(FlowModelFieldFactory, InstructionOfTheFieldType) {
  struct Case {
    const char16_t* Code;
    int Type;
    const char16_t* Expected;
  };
  // Just the first word is replaced; the spaces around it and the switches after it stay as they
  // were, as the NBPAGES row shows.
  const Case cases[] = {
      {u" NBPAGES \\* MERGEFORMAT ", 26, u" NUMPAGES \\* MERGEFORMAT "},
      {u"SEITE", 33, u"PAGE"},
      {u"SEITENREF _Toc1 \\h", 37, u"PAGEREF _Toc1 \\h"},
      {u"CHAMPFUSION Nom", 59, u"MERGEFIELD Nom"},
      // Known words stay, whatever the type says.
      {u" NUMPAGES ", 33, u" NUMPAGES "},
      {u"page", 26, u"page"},
      // No word, no type or a type without an instruction of its own: the code as it is.
      {u"  ", 33, u"  "},
      {u"NBPAGES", 0, u"NBPAGES"},
      {u"Bookmark1", 3, u"Bookmark1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.Code));
    EXPECT_EQ(TkwWordHelperFunctions::CodeOfFieldType(c.Code, c.Type), UnicodeString(c.Expected));
  }
  // Runs the replaced code through the factory. Left as "NBPAGES", it would be an unknown word and
  // give a plain TkwField, and the cast would fail.
  auto code = std::make_unique<TkwFieldCode>();
  code->SetCode(TkwWordHelperFunctions::CodeOfFieldType(u" NBPAGES ", 26));
  auto field = TkwWordHelperFunctions::GetField(nullptr, std::move(code), {}, false);
  EXPECT_NE(dynamic_cast<TkwNumPagesField*>(field.get()), nullptr);
}

// A PAGE field shows its number in the format of its last \* switch that names one, else in the section's.
TEST(FlowModelFieldFactory, PageNumberFormats) {
  struct Case {
    const char16_t* Code;
    TkwNumFmt Section;
    int Number;
    const char16_t* Expected;
  };
  // Letters double after z, so 28 is 26 + 2 and gives "bb". With several switches the last one
  // naming a format decides: roman followed by Arabic gives "3", while MERGEFORMAT after ROMAN
  // names none and leaves "IX".
  const Case cases[] = {
      {u"PAGE", TkwNumFmt::nfDecimal, 14, u"14"},
      {u"PAGE", TkwNumFmt::nfLowerRoman, 14, u"xiv"},
      {u"PAGE", TkwNumFmt::nfUpperRoman, 4, u"IV"},
      {u"PAGE", TkwNumFmt::nfLowerLetter, 28, u"bb"},
      {u"PAGE", TkwNumFmt::nfUpperLetter, 3, u"C"},
      {u"PAGE \\* roman", TkwNumFmt::nfDecimal, 9, u"ix"},
      {u"PAGE \\* ROMAN \\* MERGEFORMAT", TkwNumFmt::nfDecimal, 9, u"IX"},
      // Mixed case names no letter case: the section's format.
      {u"PAGE \\* Roman", TkwNumFmt::nfDecimal, 9, u"9"},
      {u"PAGE \\* alphabetic", TkwNumFmt::nfUpperRoman, 2, u"b"},
      {u"PAGE \\* ALPHABETIC", TkwNumFmt::nfDecimal, 5, u"E"},
      {u"PAGE \\* Arabic", TkwNumFmt::nfLowerRoman, 3, u"3"},
      {u"PAGE \\* roman \\* Arabic", TkwNumFmt::nfDecimal, 3, u"3"},
      // Other switches leave the section's format.
      {u"PAGE \\* FirstCap", TkwNumFmt::nfLowerRoman, 2, u"ii"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.Code));
    // The field stands alone, without document or paragraph: the number and the section's format
    // are passed in, and the code supplies the switches.
    TkwPageField field;
    field.GetFieldCode().SetCode(c.Code);
    EXPECT_EQ(field.FormatNumber(c.Number, c.Section), UnicodeString(c.Expected));
  }
}

TEST(FlowModelFieldUpdate, ResultBecomesOneRunWithOneTextItem) {
  auto field = std::make_unique<TkwField>();
  ObjectList<TkwRun> result;
  TkwRun* first = result.Add(NewFinalRun(14));
  // Put ahead of the text, so the update has to find the first text item and cannot simply take
  // the first item.
  first->Add(new TkwBreak(TkwBreakType::btNone));
  // This object should survive with new text, while the break, the second text item and the whole
  // second run go.
  auto* kept = new TkwTextitem(u"old", first->GetFinalRunProperties());
  first->Add(kept);
  first->Add(new TkwTextitem(u"more", first->GetFinalRunProperties()));
  result.Add(NewFinalRun())->Add(new TkwTextitem(u"second", nullptr));
  field->SetResult(std::move(result));

  field->Update(u"new");
  ASSERT_EQ(field->GetResult().GetCount(), 1);
  // The same run object stays, so the new text keeps the formatting of the old result.
  ASSERT_EQ(field->GetResult().GetItem(0), first);
  ASSERT_EQ(first->GetCount(), 1);
  EXPECT_EQ(first->GetItem(0), kept);
  EXPECT_EQ(kept->GetText(), u"new");
  // The size of 14 came from the first run, so the kept item still refers to that run's
  // properties.
  EXPECT_EQ(kept->GetRunProperties()->GetFontSize(), 14);
  EXPECT_TRUE(field->GetIsApplySwitchPropertiesComplete());
}

TEST(FlowModelFieldUpdate, MissingResultRunsAndTextItemsAreMade) {
  FieldDocument doc;
  TkwParagraph& paragraph = doc.Builder.Paragraph();
  // Sets a size that differs from the default of 10, so the check below shows where the new run's
  // properties came from.
  paragraph.GetFinalParagraphProperties()->GetRunProperties()->SetFontSize(16);
  // The field is made without a stored result, so the update has to create both the run and its
  // text item.
  TkwField& inParagraph = doc.Builder.Field(paragraph, u"TITLE");
  inParagraph.Update(u"A title");
  EXPECT_EQ(ResultText(inParagraph), "A title");
  TkwRunProperties* made = inParagraph.GetResult().GetItem(0)->GetFinalRunProperties();
  EXPECT_EQ(made->GetFontSize(), 16);
  // The new run has properties of its own. Sharing the paragraph's object would let a later change
  // to the field's text alter the paragraph.
  EXPECT_NE(made, paragraph.GetFinalParagraphProperties()->GetRunProperties());

  // Without a paragraph to take properties from, the new run falls back to size 10.
  TkwField alone;
  alone.Update(u"x");
  ASSERT_EQ(alone.GetResult().GetCount(), 1);
  EXPECT_EQ(alone.GetResult().GetItem(0)->GetFinalRunProperties()->GetFontSize(), 10);

  // A first run holding a picture but no text gets a text item beside nothing else.
  TkwField pictureOnly;
  ObjectList<TkwRun> result;
  result.Add(NewFinalRun())->Add(new TkwBreak(TkwBreakType::btNone));
  pictureOnly.SetResult(std::move(result));
  pictureOnly.Update(u"y");
  EXPECT_EQ(ResultText(pictureOnly), "y");
  // A count of one shows that the break was dropped, not kept next to the new text item.
  EXPECT_EQ(pictureOnly.GetResult().GetItem(0)->GetCount(), 1);
}

TEST(FlowModelFieldUpdate, MergeFieldHandsItsRunsToTheParagraph) {
  FieldDocument doc;
  TkwParagraph& paragraph = doc.Builder.Paragraph();
  TkwRun& before = doc.Builder.Run(paragraph, u"Dear ");
  TkwField& field = doc.Builder.Field(paragraph, u"MERGEFIELD Name \\* FirstCap", u"«Name»");
  TkwRun& after = doc.Builder.Run(paragraph, u",");
  // Noted before the update, which moves this run out of the field and into the paragraph.
  TkwRun* result = field.GetResult().GetItem(0);
  EXPECT_EQ(doc.Mediator.GetMergeFields().GetCount(), 1);

  // The paragraph goes from before, field, after to before, result, after. The count stays at
  // three, and the field is left with no parent and no runs.
  field.Update(u"smith");
  const std::unique_ptr<TkwField> owned(&field);  // out of the paragraph: the caller frees it
  // The mediator's two lists still name the field, so it is taken out of both before the owner
  // above frees it at the end of the test.
  doc.Mediator.GetFields().Remove(&field);
  doc.Mediator.GetMergeFields().Remove(&field);
  EXPECT_TRUE(field.GetIsExecuted());
  EXPECT_EQ(field.GetParent(), nullptr);
  EXPECT_TRUE(field.GetResult().IsEmpty());
  ASSERT_EQ(paragraph.GetCount(), 3);
  EXPECT_EQ(paragraph.GetItem(0), &before);
  EXPECT_EQ(paragraph.GetItem(1), result);
  EXPECT_EQ(paragraph.GetItem(2), &after);
  // The moved run has to point to its new parent, the paragraph.
  EXPECT_EQ(result->GetParent(), &paragraph);
  // The switches apply only to fields that stay.
  EXPECT_EQ(static_cast<TkwTextitem*>(result->GetItem(0))->GetText(), u"smith");
}

TEST(FlowModelFieldUpdate, FirstCapUppercasesTheFirstLetter) {
  struct Case { const char16_t* text; const char16_t* expected; };
  // Spaces and quotes before the first letter are passed over, but a digit ends the search: "1st
  // place" stays as it is and does not become "1St place". Letters outside ASCII are changed too.
  const Case cases[] = {
      {u"", u""},           {u"hello world", u"Hello world"}, {u"  hello", u"  Hello"},
      {u"'quoted'", u"'Quoted'"}, {u"1st place", u"1st place"}, {u"élan", u"Élan"},
      {u"Already", u"Already"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.text));
    EXPECT_EQ(TkwField::UppercaseFirst(c.text), c.expected);
  }
  // The same rule applied through a real field: the author replaces the stored "x", FirstCap
  // raises the é, and the MERGEFORMAT after it does not undo that.
  FieldDocument doc;
  doc.Info->SetAuthor(u"émile zola");
  TkwField& field = doc.Builder.Field(doc.Builder.Paragraph(), u"AUTHOR \\* FirstCap \\* MERGEFORMAT", u"x");
  field.UpdateFieldForViewer();
  EXPECT_EQ(ResultText(field), "Émile zola");
}

TEST(FlowModelFieldUpdate, DocumentPropertiesForTheViewer) {
  struct Case { const char16_t* code; const char* expected; };
  // The first four rows take their text from the document information. The last three keep the
  // stored result, as the viewer update does not replace it for these codes.
  const Case cases[] = {
      {u"AUTHOR", "The creator"},  // the author is empty
      {u"TITLE \\* MERGEFORMAT", "The title"},
      {u"SUBJECT", "The subject"},
      {u"KEYWORDS", "one, two"},
      {u"DOCPROPERTY Company", "stored"},
      {u"PAGE", "stored"},
      {u"EDITTIME \\@ \"mm\"", "stored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    // Each case gets its own document, so no field or property carries over to the next one.
    FieldDocument doc;
    // The author is left unset on purpose, so the AUTHOR row tests the fallback to the creator.
    doc.Info->SetCreator(u"The creator");
    doc.Info->SetTitle(u"The title");
    doc.Info->SetSubject(u"The subject");
    doc.Info->SetKeyWords(u"one, two");
    TkwField& field = doc.Builder.Field(doc.Builder.Paragraph(), c.code, u"stored");
    field.UpdateFieldForViewer();
    EXPECT_EQ(ResultText(field), c.expected);
  }
  // Without document information nothing changes.
  TkwBaseDocumentHandler bare;
  // This handler has no document information and the field no result, so an empty result
  // afterwards shows that no run was made either.
  TkwField field(&bare);
  field.GetFieldCode().SetCode(u"TITLE");
  field.UpdateFieldForViewer();
  EXPECT_TRUE(field.GetResult().IsEmpty());
}

TEST(FlowModelFieldDates, ClockAndStoredDates) {
  struct Case { const char16_t* code; const char16_t* stored; const char* expected; };
  // DATE and TIME read the clock set below, while CREATEDATE reads the stored text. Seconds or the
  // whole time may be missing there, and 15:04 with a Z is shown as 15:04, without a shift to
  // local time. Text that is no date, an empty entry or a month of 13 leaves the stored result.
  const Case cases[] = {
      {uR"(DATE \@ "dddd d MMMM yyyy")", u"", "Friday 29 February 2008"},
      {uR"(TIME \@ "h:mm am/pm")", u"", "7:05 PM"},
      {uR"(TIME \@ "HH:mm" \* MERGEFORMAT)", u"", "19:05"},
      {uR"(CREATEDATE \@ "dd.MM.yyyy HH:mm")", u"2006-01-02T15:04:05Z", "02.01.2006 15:04"},
      {uR"(CREATEDATE \@ "yyyy-MM-dd HH:mm")", u"2006-01-02T15:04Z", "2006-01-02 15:04"},
      {uR"(CREATEDATE \@ "d/M/yyyy")", u"2006-01-02", "2/1/2006"},
      {uR"(CREATEDATE \@ "d/M/yyyy")", u"junk", "stored"},
      {uR"(CREATEDATE \@ "d/M/yyyy")", u"", "stored"},
      {uR"(CREATEDATE \@ "d/M/yyyy")", u"2006-13-02", "stored"},
      {u"CREATEDATE", u"2006-01-02T15:04:05Z", "stored"},  // no picture: the written result stays
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.code));
    FieldDocument doc;
    doc.Info->SetCreated(c.stored);
    TkwField& field = doc.Builder.Field(doc.Builder.Paragraph(), c.code, u"stored");
    // The fixed moment is 29 February 2008, 19:05. A leap day checks the calendar, and an evening
    // hour tells the two time pictures apart: 7:05 PM against 19:05.
    field.SetClock([] { return DateTimeParts{2008, 2, 29, 19, 5, 30, 0}; });
    field.UpdateFieldForViewer();
    EXPECT_EQ(ResultText(field), c.expected);
  }
  // Printed and saved dates come from their own entries.
  FieldDocument doc;
  // The two entries have different years and the creation date stays unset, so a field that read
  // the wrong entry would show the wrong text.
  doc.Info->SetLastPrinted(u"2001-02-03T04:05:06Z");
  doc.Info->SetModified(u"2011-12-13T14:15:16Z");
  TkwParagraph& paragraph = doc.Builder.Paragraph();
  TkwField& printed = doc.Builder.Field(paragraph, uR"(PRINTDATE \@ "yyyy")", u"?");
  TkwField& saved = doc.Builder.Field(paragraph, uR"(SAVEDATE \@ "yyyy")", u"?");
  printed.UpdateFieldForViewer();
  saved.UpdateFieldForViewer();
  EXPECT_EQ(ResultText(printed), "2001");
  EXPECT_EQ(ResultText(saved), "2011");
}

// The texts an independent word processor shows for CREATEDATE fields of a document created on
// 2006-01-08T15:04:05Z (scripts/flow_oracle.py field_dates).
TEST(FlowModelFieldDates, PicturesMatchTheReferenceTexts) {
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/flow/field_dates.txt");
  // Fails with a clear message when the data cannot be opened; otherwise the loop would simply
  // read no lines.
  ASSERT_TRUE(in) << "tests/data/flow/field_dates.txt is missing";
  std::string line;
  int checked = 0;
  while (std::getline(in, line)) {
    // Each line holds a picture, a tab and the expected text. The split is at the first tab, so
    // the rest of the line belongs to the expected text.
    const std::size_t tab = line.find('\t');
    ASSERT_NE(tab, std::string::npos) << line;
    const UnicodeString picture = UTF8ToUnicode(line.substr(0, tab));
    SCOPED_TRACE(line);
    FieldDocument doc;
    doc.Info->SetCreated(u"2006-01-08T15:04:05Z");
    // The picture is set in quotes because it may contain spaces, and an unquoted one could be cut
    // short or read as switches.
    TkwField& field = doc.Builder.Field(doc.Builder.Paragraph(), u"CREATEDATE \\@ \"" + picture + u"\"", u"?");
    field.UpdateFieldForViewer();
    EXPECT_EQ(ResultText(field), line.substr(tab + 1));
    ++checked;
  }
  // Without this check an empty data file would pass, as the loop would compare nothing.
  EXPECT_GT(checked, 0);
}

TEST(FlowModelFieldDraw, DrawingLeavesTheResultAlone) {
  FieldDocument doc;
  TkwField& field = doc.Builder.Field(doc.Builder.Paragraph(), uR"(DATE \@ "yyyy")", u"1999");
  // With this clock an update would give "2008", so a result still reading "1999" shows that
  // drawing did not update the field.
  field.SetClock([] { return DateTimeParts{2008, 2, 29, 19, 5, 30, 0}; });
  TkwRun* run = field.GetResult().GetItem(0);
  flowtest::FixedWidthCanvas canvas;
  field.Draw(canvas);
  EXPECT_EQ(ResultText(field), "1999");
  // Comparing the address also catches a run that was replaced by another one with the same text.
  EXPECT_EQ(field.GetResult().GetItem(0), run);
}

TEST(FlowModelFieldCopies, CloneKeepsClassCodeResultAndTexts) {
  FieldDocument doc;
  TkwParagraph& paragraph = doc.Builder.Paragraph();
  // The unchecked cast relies on the factory making a TkwMergeField for the MERGEFIELD
  // instruction.
  auto& merge = static_cast<TkwMergeField&>(
      doc.Builder.Field(paragraph, uR"(MERGEFIELD Name \b "Dear " \* Upper)", u"«Name»"));
  // The inner field, the character format and the simple flag are set by hand, as the code text
  // does not supply them. Each has a value that differs from a fresh field's, so a part the copy
  // left out would show.
  auto inner = std::make_unique<TkwDateField>(&doc.Document);
  inner->GetFieldCode().SetCode(u"DATE \\@ \"yyyy\"");
  merge.SetInnerField(std::move(inner));
  auto charFormat = std::make_unique<TkwRunProperties>();
  charFormat->SetFontSize(20);
  merge.GetFieldCode().SetCharFormatRunProperties(std::move(charFormat));
  merge.SetIsSimpleField(true);

  // Clone returns the base item type, so the cast below checks that the copy kept its class.
  const std::unique_ptr<TkwDocItem> copy = merge.Clone();
  auto* cloned = dynamic_cast<TkwMergeField*>(copy.get());
  ASSERT_NE(cloned, nullptr);
  EXPECT_EQ(cloned->GetTextBefore(), u"Dear ");
  EXPECT_EQ(cloned->GetIdentifier(), u"Name");
  EXPECT_EQ(cloned->GetFieldCode().GetGeneralFormatSwitches(), Words{u"Upper"});
  // The copy needs a code object of its own; a shared one would let a change to either field reach
  // the other.
  EXPECT_NE(&cloned->GetFieldCode(), &merge.GetFieldCode());
  ASSERT_NE(cloned->GetFieldCode().GetCharFormatRunProperties(), nullptr);
  EXPECT_EQ(cloned->GetFieldCode().GetCharFormatRunProperties()->GetFontSize(), 20);
  ASSERT_NE(dynamic_cast<TkwDateField*>(cloned->GetInnerField()), nullptr);
  EXPECT_EQ(cloned->GetInnerField()->GetFieldCode().GetDateTimeFormat(), u"yyyy");
  EXPECT_TRUE(cloned->GetIsSimpleField());
  // The document is the exception: original and copy refer to the same handler.
  EXPECT_EQ(cloned->GetDocument(), &doc.Document);
  ASSERT_EQ(cloned->GetResult().GetCount(), 1);
  // The runs are new objects, and the check below shows that their text is still the same.
  EXPECT_NE(cloned->GetResult().GetItem(0), merge.GetResult().GetItem(0));
  EXPECT_EQ(ResultText(*cloned), "«Name»");

  // A break is a document item but not a field, so passing it as the second argument of Assign has
  // to end in EInvalidCast.
  TkwBreak notAField;
  EXPECT_THROW(merge.Assign(merge, notAField), EInvalidCast);
}

}  // namespace
}  // namespace kw
