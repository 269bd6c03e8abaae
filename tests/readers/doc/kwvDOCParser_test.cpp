/*
 * Tests how the property modifiers of Word binary files (sprms in a grpprl) are cut into a
 * TkwPRLList and applied to paragraphs, runs and tables. The synthetic tests build bytes with
 * TGrpprl, cut them with GetPRLs and hand the list, together with the same reader, to
 * ParseParagraphProperties or ParseTextRunProperties, because the list holds offsets into the
 * reader's data. Results are read from the properties and from the TkwDocSpecificProperties record
 * attached to them, which also carries the table that row and cell modifiers write to. That
 * record, and a row where one is needed, has to be in place before the modifiers are applied. The
 * last tests take grpprls from the property pages of DOC files and check that the cutting ends
 * exactly at the stated length.
 */
#include "kwvDOCParser.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "CorpusTestUtil.h"
#include "kwExceptions.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMTables.h"

namespace kw::readers {
namespace {

using Bytes = std::vector<std::uint8_t>;

// A grpprl under construction. Variable-size modifiers get their size byte (two bytes for the table
// definition, which counts itself less one).
class TGrpprl {
 public:
  // Appends the sprm low byte first, then a length where one is due, then the operand, and returns
  // the builder for chaining. The top three bits decide on the length: 0xC64E >> 13 is 6, so its 8
  // operand bytes get the size byte 8, while 0x2403 >> 13 is 1 and its operand follows directly.
  TGrpprl& Add(std::uint16_t sprm, const Bytes& operand) {
    Word(sprm);
    if (sprm >> 13 == 6) {
      if (sprm == 0xD608) {
        // The word holds the operand size plus one: the 300-byte operand in the tests is stored as
        // 301, and GetPRLs must report 300.
        Word(static_cast<std::uint16_t>(operand.size() + 1));
      } else {
        // The cast keeps the low eight bits, so the operand must be at most 255 bytes long for the
        // size byte to match it.
        FBytes.push_back(static_cast<std::uint8_t>(operand.size()));
      }
    }
    FBytes.insert(FBytes.end(), operand.begin(), operand.end());
    return *this;
  }
  // Appends bytes as they are, with no size byte. It serves modifiers whose length field has to be
  // written by hand, such as a tab change with size 255 or a length that reaches past the data.
  TGrpprl& Raw(const Bytes& bytes) {
    FBytes.insert(FBytes.end(), bytes.begin(), bytes.end());
    return *this;
  }
  const Bytes& GetBytes() const noexcept { return FBytes; }

 private:
  void Word(std::uint16_t value) {
    FBytes.push_back(static_cast<std::uint8_t>(value & 0xFF));
    FBytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  Bytes FBytes;
};

// Encodes the low 16 bits, low byte first, so signed and unsigned spellings of an operand meet:
// W(-400) gives 0x70, 0xFE, and W(64816) equals W(-720).
Bytes W(int value) { return {static_cast<std::uint8_t>(value & 0xFF), static_cast<std::uint8_t>((value >> 8) & 0xFF)}; }
// Joins the parts in the given order, so an operand can mix byte literals with words: {3} and
// W(1440) give 3, 0xA0, 0x05.
Bytes Cat(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const Bytes& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Answers what the modifiers ask of the document: the Data stream comes from a byte vector and the
// font names from a small map. A test may replace FData between two applications.
class TFakeSource : public TkwDOCModifierSource {
 public:
  // Builds a new reader over the current FData on each call, so changed data is picked up. The
  // reader of the previous call is destroyed by the assignment, so a pointer obtained earlier must
  // not be used after the next call.
  TkwBinaryReader* GetDataStreamReader() override {
    FReader = std::make_unique<TkwBinaryReader>(FData);
    return FReader.get();
  }
  // An index outside the map yields "Default", which lets a test tell an unknown font number such
  // as 40 from font 0.
  UnicodeString GetFontName(int index) override {
    const auto it = FFonts.find(index);
    return it != FFonts.end() ? it->second : u"Default";
  }
  Bytes FData;
  std::unique_ptr<TkwBinaryReader> FReader;
  std::map<int, UnicodeString> FFonts{{0, u"Times New Roman"}, {3, u"Arial"}};
};

// A paragraph with a per-run record, as the document parser makes them.
std::unique_ptr<TkwParagraph> NewParagraph() {
  auto paragraph = std::make_unique<TkwParagraph>();
  paragraph->GetParagraphProperties()->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
  return paragraph;
}

// Dereferences the cast at once, so the paragraph must already carry a TkwDocSpecificProperties
// record. Tests of a missing record compare GetAdditionalInfo with null instead.
TkwDocSpecificProperties& RecordOf(const TkwParagraph& paragraph) {
  return *dynamic_cast<TkwDocSpecificProperties*>(paragraph.GetParagraphProperties()->GetAdditionalInfo());
}

// The same for a run, which must have run properties as well as the record on them.
TkwDocSpecificProperties& RecordOf(const TkwRun& run) {
  return *dynamic_cast<TkwDocSpecificProperties*>(run.GetRunProperties()->GetAdditionalInfo());
}

// Takes the whole path from bytes to properties: GetPRLs cuts the grpprl from position 0, and the
// same reader goes on to the parser, which finds the operands by the offsets in the list. A null
// source means that there is neither a Data stream nor a font table to ask.
void ApplyToParagraph(TkwParagraph& paragraph, const Bytes& grpprl, TkwDOCModifierSource* source = nullptr) {
  const TkwDOCHelperFunctions helper;
  TkwBinaryReader reader(grpprl);
  const TkwPRLList list = helper.GetPRLs(reader, static_cast<std::int64_t>(grpprl.size()));
  EXPECT_EQ(helper.ParseParagraphProperties(paragraph, &list, source, reader), nullptr);
}

// The counterpart for runs. It changes the run in place, so values set on it beforehand act as
// what a style has already supplied.
void ApplyToRun(TkwRun& run, const Bytes& grpprl, TkwDOCModifierSource* source = nullptr) {
  const TkwDOCHelperFunctions helper;
  TkwBinaryReader reader(grpprl);
  const TkwPRLList list = helper.GetPRLs(reader, static_cast<std::int64_t>(grpprl.size()));
  EXPECT_EQ(helper.ParseTextRunProperties(run, &list, source, reader), nullptr);
}

// Tells whether a modifier stated the property, which is a different question from its value: bold
// switched off is marked but not bold. The elements used for runs are 1 bold, 2 italic, 4
// underline, 8 colour, 16 size and 32 strikeout.
bool Marked(const TkwRunProperties& properties, std::uint8_t element) {
  return properties.GetExplicitlySetVal().Contains(element);
}
// The paragraph set numbers its elements separately: the tests use 1 for the alignment and 4 and 8
// for the two list values.
bool Marked(const TkwParagraphProperties& properties, std::uint8_t element) {
  return properties.GetExplicitlySetParaProperties().Contains(element);
}

// ---------------------------------------------------------------------------------------------------------
// Cutting grpprls

TEST(TkwDOCHelperFunctionsTest, GetPRLsSplitsTheSprmAndSizesTheOperand) {
  // Size and offset are what GetPRLs must report for the operand. The offset counts from the start
  // of the data, past the two sprm bytes and the length field: 2 without one, 3 with a size byte,
  // 4 with a two-byte length.
  struct TCase {
    std::uint16_t sprm;
    Bytes operand;
    int ispmd, sgc, spra, size, offset;
  };
  // The expected fields come from the bits of the sprm: ispmd is the low nine, sgc is bits 10 to
  // 12 and spra the top three. For 0x4A43 that gives 0x43 = 67, 2 and 2.
  const TCase cases[] = {
      {0x0835, {1}, 53, 2, 0, 1, 2},                  // spra 0
      {0x2403, {1}, 3, 1, 1, 1, 2},                   // spra 1
      {0x4A43, W(24), 67, 2, 2, 2, 2},                // spra 2
      {0x6412, Cat({W(240), W(1)}), 18, 1, 3, 4, 2},  // spra 3
      {0x840F, W(720), 15, 1, 4, 2, 2},               // spra 4
      {0xA413, W(240), 19, 1, 5, 2, 2},               // spra 5
      {0xC64E, Bytes(8, 0), 78, 1, 6, 8, 3},          // spra 6: size byte
      {0xF614, {3, 0xA0, 0x05}, 20, 5, 7, 3, 2},      // spra 7
      {0xD608, Bytes(300, 0), 8, 5, 6, 300, 4},       // table definition: two-byte length
      {0xD608, Bytes(12, 0), 8, 5, 6, 12, 4},
  };
  const TkwDOCHelperFunctions helper;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.sprm);
    // The second modifier, 0x0836, is a probe: if the first operand were sized wrongly, GetPRLs
    // would look for the next sprm in the wrong place.
    const Bytes bytes = TGrpprl().Add(c.sprm, c.operand).Add(0x0836, {1}).GetBytes();
    TkwBinaryReader reader(bytes);
    const TkwPRLList list = helper.GetPRLs(reader, static_cast<std::int64_t>(bytes.size()));
    // Fatal on purpose, because the checks below index the list.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0].GetIspmd(), c.ispmd);
    EXPECT_EQ(list[0].GetSgc(), c.sgc);
    EXPECT_EQ(list[0].GetSpra(), c.spra);
    EXPECT_EQ(list[0].GetOperandSize(), c.size);
    EXPECT_EQ(list[0].GetOffset(), c.offset);
    // The modifier after it is found where it is: the reading stays in step.
    EXPECT_EQ(list[1].GetIspmd(), 54);
    // The probe has a one-byte operand at the very end, so its offset is the last byte of the
    // data.
    EXPECT_EQ(list[1].GetOffset(), static_cast<std::int64_t>(bytes.size()) - 1);
    EXPECT_EQ(reader.GetOffset(), static_cast<std::int64_t>(bytes.size()));
  }
}

TEST(TkwDOCHelperFunctionsTest, GetPRLsSizesATabChangeFromItsContents) {
  // Size byte 255: 2 deleted stops (4 bytes each) and 1 added stop (3 bytes).
  const Bytes operand = {2, 1, 0, 2, 0, 9, 0, 9, 0, 1, 0x40, 0x01, 0x00};
  // Raw writes 0xC615 and the 255 by hand, since Add would store the true size. The size follows
  // from the counts: 1 + 2 * 4 + 1 + 1 * 3 = 13 bytes.
  const Bytes bytes = TGrpprl().Raw({0x15, 0xC6, 255}).Raw(operand).Add(0x2403, {1}).GetBytes();
  TkwBinaryReader reader(bytes);
  const TkwPRLList list = TkwDOCHelperFunctions().GetPRLs(reader, static_cast<std::int64_t>(bytes.size()));
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].GetOperandSize(), 13);
  EXPECT_EQ(list[0].GetOffset(), 3);
  EXPECT_EQ(list[1].GetIspmd(), 3);
}

// An incomplete modifier is left out of the list, yet the reader ends at start plus length, even
// when that is past the data, so a caller can go on from a known position. A length of zero or
// less reads nothing and does not move the reader.
TEST(TkwDOCHelperFunctionsTest, GetPRLsDropsWhatRunsPastTheLengthOrTheData) {
  const Bytes whole = TGrpprl().Add(0x2403, {1}).Add(0x6412, Cat({W(240), W(1)})).GetBytes();  // 3 + 6 bytes
  struct TCase {
    const char* name;
    Bytes bytes;
    std::int64_t start, length;
    std::size_t count;
    std::int64_t end;
  };
  // A length of 8 leaves five bytes for a modifier that needs six, so one modifier is listed. The
  // table definition states 0x0200, which means 511 operand bytes, and has one; the tab change
  // announces three deleted stops, 12 bytes, and has two left.
  const TCase cases[] = {
      {"whole", whole, 0, 9, 2, 9},
      {"operand cut by the length", whole, 0, 8, 1, 8},
      {"sprm cut by the length", whole, 0, 4, 1, 4},
      {"length past the data", whole, 0, 20, 2, 20},
      {"data ends inside the operand", Bytes(whole.begin(), whole.end() - 1), 0, 9, 1, 9},
      {"started inside", whole, 3, 6, 1, 9},
      {"nothing to read", whole, 0, 0, 0, 0},
      {"negative length", whole, 0, -5, 0, 0},
      {"table definition longer than the rest", TGrpprl().Raw({0x08, 0xD6, 0x00, 0x02, 5}).GetBytes(), 0, 5, 0, 5},
      {"tab change counts past the rest", TGrpprl().Raw({0x15, 0xC6, 255, 3, 0, 0}).GetBytes(), 0, 6, 0, 6},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkwBinaryReader reader(c.bytes);
    // GetPRLs starts at the reader's position and not at 0. Starting at 3 skips the alignment
    // modifier and finds the line spacing alone.
    reader.Seek(c.start, TkwSeekOrigin::soBegin);
    const TkwPRLList list = TkwDOCHelperFunctions().GetPRLs(reader, c.length);
    EXPECT_EQ(list.size(), c.count);
    EXPECT_EQ(reader.GetOffset(), c.end);
  }
}

// ---------------------------------------------------------------------------------------------------------
// Paragraph modifiers

TEST(TkwDOCHelperFunctionsTest, ParagraphModifiers) {
  using TCheck = std::function<void(const TkwParagraphProperties&, const TkwDocSpecificProperties&)>;
  struct TCase {
    const char* name;
    Bytes grpprl;
    TCheck check;
  };
  // Makes the check for line spacing; the captures are copies because the returned lambda outlives
  // the parameters. A negative first word means exact spacing, so 65296, which is -240, gives 240
  // exact. A positive one means "at least" when the second word is 0 and "auto" when it is 1.
  const auto spacing = [](int value, TkwSpacingRule rule) {
    return [=](const TkwParagraphProperties& p, const TkwDocSpecificProperties&) {
      EXPECT_EQ(p.GetLineSpacing(), value);
      EXPECT_EQ(p.GetLineSpacingRule(), rule);
    };
  };
  // Modifiers apply in order and the last accepted value stands. Several cases therefore set a
  // value first, to show whether the next modifier overwrites or keeps it: "distributed" comes
  // after "centred" because an ignored code would leave the paragraph centred.
  const TCase cases[] = {
      {"centred (old code)", TGrpprl().Add(0x2403, {1}).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_EQ(p.GetHAlignment(), TkwHAlignment::haCenter);
         EXPECT_TRUE(Marked(p, 1));
       }},
      {"right", TGrpprl().Add(0x2461, {2}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetHAlignment(), TkwHAlignment::haRight); }},
      {"justified", TGrpprl().Add(0x2461, {3}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetHAlignment(), TkwHAlignment::haJustify); }},
      {"distributed is left", TGrpprl().Add(0x2403, {1}).Add(0x2461, {4}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetHAlignment(), TkwHAlignment::haLeft); }},
      {"page break before", TGrpprl().Add(0x2407, {1}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_TRUE(p.GetPageBreakBefore()); }},
      {"page break before toggled off", TGrpprl().Add(0x2407, {1}).Add(0x2407, {0x81}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_FALSE(p.GetPageBreakBefore()); }},
      {"style index does not touch the alignment", TGrpprl().Add(0x4600, W(5)).Add(0xC601, {1, 2}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_FALSE(Marked(p, 1)); }},
      {"list level and list", TGrpprl().Add(0x260A, {2}).Add(0x460B, W(5)).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_EQ(p.GetNumberLevel(), 2);
         EXPECT_EQ(p.GetNumberID(), 5);
         EXPECT_TRUE(Marked(p, 4));
         EXPECT_TRUE(Marked(p, 8));
       }},
      {"indents", TGrpprl().Add(0x840F, W(64816)).Add(0x8460, W(65535)).Add(0x840E, W(1440)).GetBytes(),
       [](const auto& p, const auto&) {
         // Indents are signed twips, 15 to a pixel: 64816 is -720 and gives -48 pixels. A single
         // negative twip gives -1, and the 100 twips of the next case give 6, both in keeping with
         // rounding down.
         EXPECT_EQ(p.GetLeftIndent(), -48);
         EXPECT_EQ(p.GetFirstLineIndent(), -1);
         EXPECT_EQ(p.GetRightIndent(), 96);
       }},
      {"newer indent codes", TGrpprl().Add(0x845E, W(100)).Add(0x845D, W(30)).Add(0x8411, W(15)).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_EQ(p.GetLeftIndent(), 6);
         EXPECT_EQ(p.GetRightIndent(), 2);
         EXPECT_EQ(p.GetFirstLineIndent(), 1);
       }},
      {"space before and after", TGrpprl().Add(0xA413, W(240)).Add(0xA414, W(100)).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_EQ(p.GetSpaceBefore(), 16);
         // 100 twips: whole pixels rounded, the layout's length keeps the fraction.
         EXPECT_EQ(p.GetSpaceAfter(), 7);
         EXPECT_DOUBLE_EQ(p.GetSpaceAfterExact(), 100 / 15.0);
       }},
      {"widow control and lines kept together", TGrpprl().Add(0x2431, {0}).Add(0x2405, {1}).GetBytes(),
       [](const auto& p, const auto&) {
         // Widow control switched off still counts as stated, which sets it apart from a paragraph
         // that says nothing about it.
         EXPECT_TRUE(p.GetWidowControlStated());
         EXPECT_FALSE(p.GetWidowControl());
         EXPECT_TRUE(p.GetKeepLinesTogetherInSamePage());
       }},
      {"contextual spacing", TGrpprl().Add(0x246D, {1}).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_TRUE(p.GetContextualSpaceStated());
         EXPECT_TRUE(p.GetContextualSpace());
       }},
      {"exact line spacing", TGrpprl().Add(0x6412, Cat({W(65296), W(0)})).GetBytes(),
       spacing(240, TkwSpacingRule::srExact)},
      {"double spacing", TGrpprl().Add(0x6412, Cat({W(480), W(1)})).GetBytes(), spacing(480, TkwSpacingRule::srAuto)},
      {"at least", TGrpprl().Add(0x6412, Cat({W(360), W(0)})).GetBytes(), spacing(360, TkwSpacingRule::srAtleast)},
      {"out of range keeps the spacing",
       TGrpprl().Add(0x6412, Cat({W(480), W(1)})).Add(0x6412, Cat({W(32000), W(1)})).GetBytes(),
       spacing(480, TkwSpacingRule::srAuto)},
      {"unknown line rule keeps the spacing",
       TGrpprl().Add(0x6412, Cat({W(480), W(1)})).Add(0x6412, Cat({W(300), W(2)})).GetBytes(),
       spacing(480, TkwSpacingRule::srAuto)},
      {"table flags on",
       TGrpprl().Add(0x2416, {1}).Add(0x2417, {1}).Add(0x244B, {1}).Add(0x6649, {2, 0, 0, 0}).GetBytes(),
       [](const auto&, const auto& r) {
         // These values go to the record and not to the paragraph properties. The end of a row is
         // set by 0x2417 here and by 0x244C in the next case.
         EXPECT_TRUE(r.GetIsParaInTable());
         EXPECT_TRUE(r.GetLastParaOfRow());
         EXPECT_TRUE(r.GetLastParaOfCell());
         EXPECT_EQ(r.GetTableNestedLevel(), 2);
       }},
      {"table flags switched off again",
       TGrpprl()
           .Add(0x2416, {1})
           .Add(0x244C, {1})
           .Add(0x244B, {1})
           .Add(0x2416, {0})
           .Add(0x244C, {0})
           .Add(0x244B, {0})
           .GetBytes(),
       [](const auto&, const auto& r) {
         // Unlike the hiding modifiers of a run, a 0 here takes back what an earlier modifier set.
         EXPECT_FALSE(r.GetIsParaInTable());
         EXPECT_FALSE(r.GetLastParaOfRow());
         EXPECT_FALSE(r.GetLastParaOfCell());
       }},
      {"character modifier in a paragraph grpprl", TGrpprl().Add(0x0835, {1}).Add(0x6A03, {1, 0, 0, 0}).GetBytes(),
       [](const auto& p, const auto&) {
         // 0x6A03 shares its operation number with the old alignment code.
         EXPECT_FALSE(Marked(p, 1));
         EXPECT_TRUE(p.GetRunProperties()->GetFontStyle().IsEmpty());
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new paragraph for each case keeps the values of one case out of the next.
    auto paragraph = NewParagraph();
    ApplyToParagraph(*paragraph, c.grpprl);
    c.check(*paragraph->GetParagraphProperties(), RecordOf(*paragraph));
    EXPECT_EQ(RecordOf(*paragraph).GetTable(), nullptr);  // no table modifier, no table
  }
}

TEST(TkwDOCHelperFunctionsTest, ParagraphBorders) {
  // Colour red, green, blue, automatic; width in eighths of a point; type; space.
  const auto brc = [](int width, int type, int space) {
    // The space byte is passed unmasked, so a case can put bits above the space itself, as 0x24
    // does.
    return Bytes{0x10,
                 0x20,
                 0x30,
                 0,
                 static_cast<std::uint8_t>(width),
                 static_cast<std::uint8_t>(type),
                 static_cast<std::uint8_t>(space),
                 0};
  };
  auto paragraph = NewParagraph();
  ApplyToParagraph(*paragraph, TGrpprl()
                                   .Add(0xC64E, brc(4, 1, 0x24))   // half a point
                                   .Add(0xC64F, brc(24, 6, 1))     // 3 points, dotted
                                   .Add(0xC650, brc(6, 7, 0))      // 3/4 point, dashed
                                   .Add(0xC651, brc(255, 255, 0))  // nil
                                   .GetBytes());
  const TkwParaBorder* borders = paragraph->GetParagraphProperties()->GetParaBorder();
  ASSERT_NE(borders, nullptr);
  ASSERT_TRUE(borders->GetTop() && borders->GetLeft() && borders->GetBottom() && borders->GetRight());
  // The expected pixel widths fit the width in points, rounded up, plus one. 4 eighths are half a
  // point and give 1 + 1 = 2; 24 eighths are 3 points and give 3 + 1 = 4. A nil border still
  // exists as an object, with width 0.
  EXPECT_EQ(borders->GetTop()->GetBorderWidth(), 2);
  EXPECT_EQ(borders->GetTop()->GetColor(), (TkwRGBColor{0x10, 0x20, 0x30}));
  // Of 0x24 the low five bits count, which gives 4; the bit above them is not part of the space.
  EXPECT_EQ(borders->GetTop()->Getspace(), 4);
  EXPECT_EQ(borders->GetTop()->GetPenStyle(), TkwDashStyle::dsSolid);
  EXPECT_EQ(borders->GetLeft()->GetBorderWidth(), 4);
  EXPECT_EQ(borders->GetLeft()->GetPenStyle(), TkwDashStyle::dsDot);
  EXPECT_EQ(borders->GetBottom()->GetBorderWidth(), 2);
  EXPECT_EQ(borders->GetBottom()->GetPenStyle(), TkwDashStyle::dsDash);
  EXPECT_EQ(borders->GetRight()->GetBorderWidth(), 0);

  // The lines of each type; dotted and dashed ones are single lines of their dash.
  const struct {
    int type;
    TkwBorderKind kind;
    TkwDashStyle dash;
  } types[] = {{1, TkwBorderKind::bkSingle, TkwDashStyle::dsSolid},
               {3, TkwBorderKind::bkDouble, TkwDashStyle::dsSolid},
               {6, TkwBorderKind::bkSingle, TkwDashStyle::dsDot},
               {10, TkwBorderKind::bkTriple, TkwDashStyle::dsSolid},
               {12, TkwBorderKind::bkThickThinSmall, TkwDashStyle::dsSolid},
               {22, TkwBorderKind::bkDashSmallGap, TkwDashStyle::dsDash},
               {27, TkwBorderKind::bkInset, TkwDashStyle::dsSolid}};
  for (const auto& c : types) {
    // A paragraph of its own for each type, so the kind and the dash cannot be left over from the
    // type before.
    auto typed = NewParagraph();
    ApplyToParagraph(*typed, TGrpprl().Add(0xC64E, brc(4, c.type, 0)).GetBytes());
    const TkwBorder* top = typed->GetParagraphProperties()->GetParaBorder()->GetTop();
    ASSERT_NE(top, nullptr) << c.type;
    EXPECT_EQ(top->GetKind(), c.kind) << c.type;
    EXPECT_EQ(top->GetPenStyle(), c.dash) << c.type;
  }
}

// The Word 97 form (width, type, colour index, space and flags) alone, and under the 8-byte form of a side
// stored with it, whichever comes first.
TEST(TkwDOCHelperFunctionsTest, ParagraphBordersOfFourBytes) {
  const auto brc80 = [](int width, int type, int ico, int space) {
    return Bytes{static_cast<std::uint8_t>(width), static_cast<std::uint8_t>(type), static_cast<std::uint8_t>(ico),
                 static_cast<std::uint8_t>(space)};
  };
  const Bytes wide{0x10, 0x20, 0x30, 0, 24, 1, 0, 0};  // 3 points
  auto paragraph = NewParagraph();
  // The left side gets its 4-byte form first and the bottom its 8-byte form first. Both must end
  // with the width, colour and pen of the 8-byte form, so the order of the modifiers must not
  // decide. Top and right have the 4-byte form alone.
  ApplyToParagraph(*paragraph, TGrpprl()
                                   .Add(0x6424, brc80(4, 1, 6, 3))  // half a point, red
                                   .Add(0x6425, brc80(8, 7, 2, 0))  // a point, blue, dashed; 8-byte below
                                   .Add(0xC64F, wide)
                                   .Add(0xC650, wide)               // 8-byte first, 4-byte after
                                   .Add(0x6426, brc80(8, 1, 2, 0))
                                   .Add(0x6427, brc80(255, 255, 0, 0))
                                   .GetBytes());
  const TkwParaBorder* borders = paragraph->GetParagraphProperties()->GetParaBorder();
  ASSERT_NE(borders, nullptr);
  ASSERT_TRUE(borders->GetTop() && borders->GetLeft() && borders->GetBottom() && borders->GetRight());
  EXPECT_EQ(borders->GetTop()->GetBorderWidth(), 2);
  EXPECT_EQ(borders->GetTop()->GetColor(), (TkwRGBColor{255, 0, 0}));
  EXPECT_EQ(borders->GetTop()->Getspace(), 3);
  for (const TkwBorder* side : {borders->GetLeft(), borders->GetBottom()}) {
    // 3 points give 4 pixels. Had the 4-byte form won, the side would be 2 pixels wide, blue and,
    // on the left, dashed.
    EXPECT_EQ(side->GetBorderWidth(), 4);
    EXPECT_EQ(side->GetColor(), (TkwRGBColor{0x10, 0x20, 0x30}));
    EXPECT_EQ(side->GetPenStyle(), TkwDashStyle::dsSolid);
  }
  EXPECT_EQ(borders->GetRight()->GetBorderWidth(), 0);
}

TEST(TkwDOCHelperFunctionsTest, ModifiersKeptInTheDataStreamApplyOnce) {
  TFakeSource source;
  // At 4: a grpprl that centres, marks a header row and points back at itself.
  const Bytes nested = TGrpprl().Add(0x2403, {1}).Add(0x3404, {1}).Add(0x6646, {4, 0, 0, 0}).GetBytes();
  // Four filler bytes, then the two-byte count, then the grpprl. The filler keeps the count away
  // from offset 0, where a reading that ignored the operand would find 0xEEEE, a count far past
  // the data.
  source.FData = Cat({Bytes(4, 0xEE), W(static_cast<int>(nested.size())), nested});
  auto paragraph = NewParagraph();
  // The header flag is written to the last row of the table, so a row must exist before the
  // modifiers are applied.
  RecordOf(*paragraph).EnsureTable().InsertRow(std::make_unique<TkwTableRow>(0, 1));
  ApplyToParagraph(*paragraph, TGrpprl().Add(0x6646, {4, 0, 0, 0}).Add(0x2461, {2}).GetBytes(), &source);
  // The nested grpprl was applied (then the direct right alignment), and its self-reference ignored.
  EXPECT_EQ(paragraph->GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haRight);
  // The right alignment could come from the direct modifier alone; the header flag is what proves
  // that the nested grpprl was applied.
  EXPECT_TRUE(RecordOf(*paragraph).GetTable()->GetRows()[0]->GetTableRowProperties().GetIsHeader());

  struct TCase {
    const char* name;
    Bytes data;
    Bytes operand;
  };
  // The second case copies source.FData here, before the loop overwrites it. Its operand is offset
  // 256, past the 18 bytes of that stream; the last case claims 500 bytes and has three.
  const TCase ignored[] = {
      {"empty Data stream", {}, {0, 0, 0, 0}},
      {"offset past the Data stream", source.FData, {0, 1, 0, 0}},
      {"count past the Data stream", Cat({W(500), TGrpprl().Add(0x2403, {1}).GetBytes()}), {0, 0, 0, 0}},
  };
  for (const TCase& c : ignored) {
    SCOPED_TRACE(c.name);
    source.FData = c.data;
    auto other = NewParagraph();
    // The reference uses the second code for it, 0x646B. The alignment that follows must still
    // arrive: an unusable reference is skipped without ending the list.
    ApplyToParagraph(*other, TGrpprl().Add(0x646B, c.operand).Add(0x2403, {2}).GetBytes(), &source);
    EXPECT_EQ(other->GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haRight);
  }
}

TEST(TkwDOCHelperFunctionsTest, OperandsShorterThanTheirModifierAreDropped) {
  // Modifiers cut by hand: an operand shorter than its handler reads, and one outside the reader's data.
  const Bytes data = {1, 2, 3, 4, 0xF0, 0xFF, 1, 0};
  // The arguments are ispmd, sgc, spra, operand size and offset. Building the list directly allows
  // offsets outside the data, which GetPRLs would have left out. The last entry reads the byte 1
  // at offset 0, which means centred.
  const TkwPRLList list = {
      TkwPRL(78, 1, 6, 3, 0),    // a border needs 8 bytes
      TkwPRL(18, 1, 3, 4, 6),    // line spacing past the end of the data
      TkwPRL(3, 1, 1, 1, 1000),  // far outside
      TkwPRL(3, 1, 1, 1, 0),     // centred
  };
  auto paragraph = NewParagraph();
  TkwBinaryReader reader(data);
  TkwDOCHelperFunctions().ParseParagraphProperties(*paragraph, &list, nullptr, reader);
  EXPECT_EQ(paragraph->GetParagraphProperties()->GetParaBorder(), nullptr);
  // kUnset shows that the spacing was not touched, where a 0 could be a value that had been read.
  EXPECT_EQ(paragraph->GetParagraphProperties()->GetLineSpacing(), kUnset);
  // The valid modifier comes last, so it also shows that the dropped ones before it do not stop
  // the work.
  EXPECT_EQ(paragraph->GetParagraphProperties()->GetHAlignment(), TkwHAlignment::haCenter);

  TkwRun run;
  const TkwPRLList runList = {TkwPRL(9, 2, 3, 2, 0), TkwPRL(53, 2, 0, 1, 0)};  // symbol cut short, bold
  TkwDOCHelperFunctions().ParseTextRunProperties(run, &runList, nullptr, reader);
  EXPECT_TRUE(run.GetRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsBold));

  // A null list does nothing.
  EXPECT_EQ(TkwDOCHelperFunctions().ParseTextRunProperties(run, nullptr, nullptr, reader), nullptr);
  EXPECT_EQ(TkwDOCHelperFunctions().ParseParagraphProperties(*paragraph, nullptr, nullptr, reader), nullptr);
}

// ---------------------------------------------------------------------------------------------------------
// Table modifiers

// A paragraph whose record's table has one row of `cells` cells.
std::unique_ptr<TkwParagraph> TableParagraph(int cells) {
  auto paragraph = NewParagraph();
  // Row and cell modifiers go to the last row, so the helper supplies one. The record's table
  // takes over the row through the unique_ptr.
  RecordOf(*paragraph).EnsureTable().InsertRow(std::make_unique<TkwTableRow>(0, cells));
  return paragraph;
}

// The row that the modifiers write to. It needs a record, a table and at least one row, since the
// index is the count less one.
const TkwTableRow& LastRow(const TkwParagraph& paragraph) {
  const flow::TkwTable& table = *RecordOf(paragraph).GetTable();
  return *table.GetRows()[table.GetRows().GetCount() - 1];
}

// The index must lie within the row. The reference is writable, so a test can set a width before
// the modifiers run.
TkwTableCell& Cell(const TkwParagraph& paragraph, int index) { return *LastRow(paragraph).GetCells()[index]; }

TEST(TkwDOCHelperFunctionsTest, TableIsMadeOnTheFirstTableModifier) {
  auto paragraph = NewParagraph();
  ApplyToParagraph(*paragraph, TGrpprl().Add(0x2416, {1}).GetBytes());
  // 0x2416 has sgc 1, a paragraph modifier: it flags the paragraph as standing in a table but does
  // not make one.
  EXPECT_EQ(RecordOf(*paragraph).GetTable(), nullptr);
  // A row modifier on a table without rows makes the table and changes nothing else.
  ApplyToParagraph(*paragraph, TGrpprl().Add(0x3404, {1}).Add(0x563A, W(12)).GetBytes());
  ASSERT_NE(RecordOf(*paragraph).GetTable(), nullptr);
  EXPECT_TRUE(RecordOf(*paragraph).GetTable()->GetRows().IsEmpty());
  // The header flag finds no row to go to and is dropped, while the style number belongs to the
  // table itself and is kept as text.
  EXPECT_EQ(RecordOf(*paragraph).GetTable()->GetTableProperties().GetStyleID(), u"12");
  // The record made this table, so it also deletes it; a table given by ShareTable reports false
  // here.
  EXPECT_TRUE(RecordOf(*paragraph).GetDeleteTable());
  // sprmTFBiDi: a right-to-left table.
  EXPECT_FALSE(RecordOf(*paragraph).GetTable()->GetTableProperties().GetRightToLeft());
  ApplyToParagraph(*paragraph, TGrpprl().Add(0x560B, W(1)).GetBytes());
  EXPECT_TRUE(RecordOf(*paragraph).GetTable()->GetTableProperties().GetRightToLeft());

  // Without a per-run record, table modifiers do nothing.
  TkwParagraph bare;
  // This paragraph has no record, in contrast to those of NewParagraph, and applying table
  // modifiers must not create one.
  ApplyToParagraph(bare, TGrpprl().Add(0x3404, {1}).GetBytes());
  EXPECT_EQ(bare.GetParagraphProperties()->GetAdditionalInfo(), nullptr);
}

TEST(TkwDOCHelperFunctionsTest, TableDefinitionOfThirteenColumns) {
  // Boundaries every 720 twips from -108; the operand is over 255 bytes with its cell descriptions.
  Bytes operand = {13};
  // Thirteen columns have fourteen boundaries, hence the <=. The operand comes to 1 + 28 + 13 * 20
  // = 289 bytes and is stored with the length 290, which no longer fits in one byte.
  for (int n = 0; n <= 13; ++n) operand = Cat({operand, W(-108 + 720 * n)});
  operand = Cat({operand, Bytes(13 * 20, 0)});
  ASSERT_GT(operand.size(), 255u);
  auto paragraph = TableParagraph(13);
  Cell(*paragraph, 2).SetWidth(7);  // a width set before is kept
  ApplyToParagraph(*paragraph, TGrpprl().Add(0xD608, operand).Add(0x3404, {1}).GetBytes());
  for (int n = 0; n < 13; ++n) {
    SCOPED_TRACE(n);
    // A cell's width is the distance between its two boundaries: from -108 to 612 is 720 twips, or
    // 48 pixels, so the negative start of the row does not matter.
    EXPECT_EQ(Cell(*paragraph, n).GetWidth(), n == 2 ? 7 : 48);
    if (n != 2) {
      EXPECT_EQ(Cell(*paragraph, n).GetActCellWidth(), 48);
    }
  }
  // The modifier after the definition was read in step.
  EXPECT_TRUE(LastRow(*paragraph).GetTableRowProperties().GetIsHeader());
}

TEST(TkwDOCHelperFunctionsTest, TableDefinitionWithMoreColumnsThanCells) {
  auto paragraph = TableParagraph(2);
  // Four columns meet a row of two cells. The pairs 0 to 1440 and 1440 to 2880 give 96 pixels
  // each, and the remaining columns must not be written past the end of the row.
  ApplyToParagraph(*paragraph, TGrpprl().Add(0xD608, Cat({{4}, W(0), W(1440), W(2880), W(4320), W(5760)})).GetBytes());
  EXPECT_EQ(Cell(*paragraph, 0).GetWidth(), 96);
  EXPECT_EQ(Cell(*paragraph, 1).GetWidth(), 96);
}

TEST(TkwDOCHelperFunctionsTest, TableBorders) {
  // Six 8-byte borders: top, left, bottom, right, inside horizontal, inside vertical.
  const auto brc = [](std::uint8_t r, std::uint8_t automatic, std::uint8_t width, std::uint8_t type) {
    // Red, the automatic flag, width and type vary; green and blue are 0 and the space is 3. A
    // flag of 0xFF marks the colour as automatic.
    return Bytes{r, 0, 0, automatic, width, type, 3, 0};
  };
  auto paragraph = TableParagraph(1);
  TkwTableProperties& properties = RecordOf(*paragraph).GetTable()->GetTableProperties();
  // The top border is given a colour beforehand to show that an automatic colour in the modifier
  // leaves an existing one alone.
  properties.SetBorder(TkwBorderType::Top, std::make_unique<TkwBorder>());
  properties.GetBorder(TkwBorderType::Top)->SetColor({1, 2, 3});
  ApplyToParagraph(*paragraph, TGrpprl()
                                   .Add(0xD613, Cat({brc(0, 0xFF, 4, 1), brc(0, 0xFF, 8, 1), brc(0, 0xFF, 24, 1),
                                                     brc(200, 0, 12, 1), brc(0, 0xFF, 255, 255), brc(0, 0xFF, 8, 0)}))
                                   .GetBytes());
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Top)->GetColor(), (TkwRGBColor{1, 2, 3}));
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Right)->GetColor(), (TkwRGBColor{200, 0, 0}));
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 2);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Left)->GetBorderWidth(), 2);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Bottom)->GetBorderWidth(), 4);
  // 12 eighths are 1.5 points, which rounds up to 2 and gives 3 pixels, one more than the 8
  // eighths of the left side.
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Right)->GetBorderWidth(), 3);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::InsideH)->GetBorderWidth(), 0);  // nil
  EXPECT_EQ(properties.GetBorder(TkwBorderType::InsideV)->GetBorderWidth(), 0);  // none
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Left)->Getspace(), 3);

  // Older 4-byte borders: width, type, colour index, space.
  ApplyToParagraph(
      *paragraph,
      TGrpprl()
          .Add(0xD605,
               Cat({{4, 1, 6, 2}, {16, 1, 2, 0}, {24, 1, 1, 0}, {2, 1, 16, 0}, {255, 255, 255, 255}, {8, 1, 0, 0}}))
          .GetBytes());
  // The second modifier works on the same borders as the first. Colour index 6 states a colour, so
  // this time the preset one is replaced.
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Top)->GetColor(), (TkwRGBColor{255, 0, 0}));
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 2);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Top)->Getspace(), 2);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Left)->GetColor(), (TkwRGBColor{0, 0, 255}));
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Left)->GetBorderWidth(), 3);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Bottom)->GetBorderWidth(), 4);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Right)->GetColor(), (TkwRGBColor{192, 192, 192}));
  // A quarter of a point still gives 2 pixels, because the width is rounded up to a whole point
  // before one is added.
  EXPECT_EQ(properties.GetBorder(TkwBorderType::Right)->GetBorderWidth(), 2);
  EXPECT_EQ(properties.GetBorder(TkwBorderType::InsideH)->GetBorderWidth(), 0);
  // Type 1 brings back a line where the first modifier had said none, so a width of 0 is not
  // final.
  EXPECT_EQ(properties.GetBorder(TkwBorderType::InsideV)->GetBorderWidth(), 2);
}

TEST(TkwDOCHelperFunctionsTest, TableAndRowModifiers) {
  using TCheck = std::function<void(const flow::TkwTable&, const TkwTableRow&)>;
  struct TCase {
    const char* name;
    Bytes grpprl;
    TCheck check;
  };
  const TCase cases[] = {
      {"percentage width stays in fiftieths", TGrpprl().Add(0xF614, Cat({{2}, W(5000)})).GetBytes(),
       [](const auto& t, const auto&) {
         // 5000 fiftieths of a percent are 100 percent. Percentages are stored unconverted, while
         // twips become pixels: 1440 / 15 = 96.
         EXPECT_EQ(t.GetTableProperties().GetWidthType(), TkwWidthType::wtPercent);
         EXPECT_EQ(t.GetTableProperties().GetTableWidth(), 5000);
       }},
      {"width in twips", TGrpprl().Add(0xF614, Cat({{3}, W(1440)})).GetBytes(),
       [](const auto& t, const auto&) {
         EXPECT_EQ(t.GetTableProperties().GetWidthType(), TkwWidthType::wtUnits);
         EXPECT_EQ(t.GetTableProperties().GetTableWidth(), 96);
       }},
      {"auto width 0 keeps the width",
       TGrpprl()
           .Add(0xF614, Cat({{3}, W(1440)}))
           .Add(0xF614, Cat({{1}, W(0)}))
           .Add(0xF614, Cat({{9}, W(0)}))
           .GetBytes(),
       [](const auto& t, const auto&) {
         // Type 1 switches to auto, but its 0 does not replace the 96 pixels set before. The
         // unknown type 9 changes neither the type nor the width.
         EXPECT_EQ(t.GetTableProperties().GetWidthType(), TkwWidthType::wtAuto);
         EXPECT_EQ(t.GetTableProperties().GetTableWidth(), 96);
       }},
      {"header row on and off", TGrpprl().Add(0x3404, {1}).Add(0x3404, {0}).GetBytes(),
       [](const auto&, const auto& r) { EXPECT_FALSE(r.GetTableRowProperties().GetIsHeader()); }},
      {"row at least", TGrpprl().Add(0x9407, W(400)).GetBytes(),
       [](const auto&, const auto& r) {
         // The sign of the operand picks the rule: positive is "at least", negative is exact and 0
         // is auto. Row heights stay in twips, while cell widths are turned into pixels.
         EXPECT_EQ(r.GetTableRowProperties().GetHeightSpacingRule(), TkwSpacingRule::srAtleast);
         EXPECT_EQ(r.GetTableRowProperties().GetHeight(), 400);
         EXPECT_EQ(r.GetActRowHeight(), 400);
       }},
      {"row exact", TGrpprl().Add(0x9407, W(-400)).GetBytes(),
       [](const auto&, const auto& r) {
         EXPECT_EQ(r.GetTableRowProperties().GetHeightSpacingRule(), TkwSpacingRule::srExact);
         EXPECT_EQ(r.GetTableRowProperties().GetHeight(), 400);
       }},
      {"row auto", TGrpprl().Add(0x9407, W(400)).Add(0x9407, W(0)).GetBytes(),
       [](const auto&, const auto& r) {
         EXPECT_EQ(r.GetTableRowProperties().GetHeightSpacingRule(), TkwSpacingRule::srAuto);
         EXPECT_EQ(r.GetTableRowProperties().GetHeight(), 0);
       }},
      {"column width to the end of the row", TGrpprl().Add(0x7623, Cat({{1, 255}, W(1440)})).GetBytes(),
       [](const auto&, const auto& r) {
         // The operand gives the first cell and a limit that is not included. The limit 255 is cut
         // to the three cells of the row, so cells 1 and 2 get 96 and cell 0 keeps its 0.
         EXPECT_EQ(r.GetCells()[0]->GetWidth(), 0);
         EXPECT_EQ(r.GetCells()[1]->GetWidth(), 96);
         EXPECT_EQ(r.GetCells()[2]->GetActCellWidth(), 96);
         EXPECT_EQ(r.GetCells()[2]->GetTableCellProperties()->GetWidth(), 96);
       }},
      {"vertical merge",
       TGrpprl().Add(0xD62B, {0, 3}).Add(0xD62B, {1, 1}).Add(0xD62B, {2, 2}).Add(0xD62B, {200, 1}).GetBytes(),
       [](const auto&, const auto& r) {
         // The operand is a cell index and a merge value: 3 restarts, 1 continues and 2 is none.
         // The index 200 lies outside the row and is passed over.
         EXPECT_EQ(r.GetCells()[0]->GetTableCellProperties()->GetVMergeCells(), TkwMergeCellsOption::mcoRestart);
         EXPECT_EQ(r.GetCells()[1]->GetTableCellProperties()->GetVMergeCells(), TkwMergeCellsOption::mcoContinue);
         EXPECT_EQ(r.GetCells()[2]->GetTableCellProperties()->GetVMergeCells(), TkwMergeCellsOption::mcoNone);
       }},
      {"vertical alignment", TGrpprl().Add(0xD62C, {0, 1, 1}).Add(0xD62C, {1, 2, 2}).Add(0xD62C, {2, 9, 1}).GetBytes(),
       [](const auto&, const auto& r) {
         // {0, 1, 1} means from cell 0 up to but not including cell 1, with alignment 1, centred.
         // The last range runs to 9 and is cut at the end of the row.
         EXPECT_EQ(r.GetCells()[0]->GetTableCellProperties()->GetCellVerticalAlignment(), TkwVAlignment::vaCenter);
         EXPECT_EQ(r.GetCells()[1]->GetTableCellProperties()->GetCellVerticalAlignment(), TkwVAlignment::vaBottom);
         EXPECT_EQ(r.GetCells()[2]->GetTableCellProperties()->GetCellVerticalAlignment(), TkwVAlignment::vaCenter);
       }},
      {"cell borders",
       TGrpprl()
           .Add(0xD62F, {1, 3, 1 | 8, 9, 8, 7, 0, 4, 1, 2, 0})
           .Add(0xD62F, {2, 3, 2, 9, 9, 9, 0xFF, 255, 1, 0, 0})
           .GetBytes(),
       [](const auto&, const auto& r) {
         // The operand is a cell range, a set of sides (1 top, 2 left, 8 right) and an 8-byte
         // border. The ranges start at 1 and 2, so cell 0 is not even given cell properties.
         EXPECT_EQ(r.GetCells()[0]->GetTableCellProperties(), nullptr);
         const TkwTableCellProperties& second = *r.GetCells()[1]->GetTableCellProperties();
         ASSERT_NE(second.GetBorder(TkwBorderType::Top), nullptr);
         EXPECT_EQ(second.GetBorder(TkwBorderType::Top)->GetBorderWidth(), 2);
         EXPECT_EQ(second.GetBorder(TkwBorderType::Right)->GetColor(), (TkwRGBColor{9, 8, 7}));
         EXPECT_EQ(second.GetBorder(TkwBorderType::Right)->Getspace(), 2);
         EXPECT_EQ(second.GetBorder(TkwBorderType::Left), nullptr);
         // Cell 2 lies in both ranges: it keeps the top border of the first modifier and gains the
         // left one of the second.
         const TkwTableCellProperties& third = *r.GetCells()[2]->GetTableCellProperties();
         EXPECT_EQ(third.GetBorder(TkwBorderType::Top)->GetColor(), (TkwRGBColor{9, 8, 7}));
         EXPECT_EQ(third.GetBorder(TkwBorderType::Left)->GetBorderWidth(), 0);          // nil width
         EXPECT_EQ(third.GetBorder(TkwBorderType::Left)->GetColor(), (TkwRGBColor{}));  // automatic colour not set
       }},
      {"cell padding, twice",
       TGrpprl().Add(0xD632, Cat({{0, 1, 1 | 2, 3}, W(1440)})).Add(0xD634, Cat({{0, 1, 8, 3}, W(720)})).GetBytes(),
       [](const auto&, const auto& r) {
         for (int i = 0; i < 3; ++i) {
           // The cell's own margins add up over the two modifiers: sides 1 and 2 set top and left
           // to 1440 / 15 = 96, and side 8 then sets the right to 48 without clearing them.
           const TkwTableCell& cell = *r.GetCells()[i];
           EXPECT_EQ(cell.GetCellTopMargin(), 96);
           EXPECT_EQ(cell.GetCellLeftMargin(), 96);
           EXPECT_EQ(cell.GetCellRightMargin(), 48);
           // The TkwMargin object holds what the last modifier stated, so its top is 0 again
           // although the cell's own top margin is still 96.
           const TkwMargin& margins = *cell.GetTableCellProperties()->GetCellMargins();
           EXPECT_EQ(margins.GetTop(), 0);
           EXPECT_EQ(margins.GetRight(), 48);
         }
       }},
      {"cell widths by type",
       TGrpprl()
           .Add(0xD635, Cat({{0, 1, 3}, W(1440)}))
           .Add(0xD635, Cat({{1, 2, 2}, W(2500)}))
           .Add(0xD635, Cat({{1, 3, 19}, W(720)}))
           .GetBytes(),
       [](const auto&, const auto& r) {
         // Width type 3 is in twips and becomes pixels; type 2 is in fiftieths of a percent, so
         // the 2500 stays as it is.
         EXPECT_EQ(r.GetCells()[0]->GetWidth(), 96);
         EXPECT_EQ(r.GetCells()[0]->GetWidthType(), TkwWidthType::wtFixed);
         EXPECT_EQ(r.GetCells()[1]->GetWidth(), 2500);
         EXPECT_EQ(r.GetCells()[1]->GetTableCellProperties()->GetWidthType(), TkwWidthType::wtUnits);
         // The third modifier covers cells 1 and 2. Cell 1 already has a width and keeps 2500, so
         // the 720 twips, 48 pixels, show up in cell 2.
         EXPECT_EQ(r.GetCells()[2]->GetWidth(), 48);
         EXPECT_EQ(r.GetCells()[2]->GetTableCellProperties()->GetWidth(), 48);
       }},
      {"cell shading",
       TGrpprl()
           .Add(
               0xD612,
               Cat({Bytes(4, 0), {10, 20, 30, 0}, W(0), Bytes(4, 0), {0, 0, 0, 0xFF}, W(0), Bytes(4, 0), {1, 1, 1, 0}}))
           .GetBytes(),
       [](const auto&, const auto& r) {
         // A record is ten bytes: two colours of four bytes and a word for the pattern, and the
         // fill is taken from the second colour. An automatic second colour leaves the cell
         // unshaded. The third record has eight of its ten bytes and is not used.
         EXPECT_TRUE(r.GetCells()[0]->GetTableCellProperties()->GetShadeApplied());
         EXPECT_EQ(r.GetCells()[0]->GetTableCellProperties()->GetFillColor(), (TkwRGBColor{10, 20, 30}));
         EXPECT_FALSE(r.GetCells()[1]->GetTableCellProperties()->GetShadeApplied());
         EXPECT_EQ(r.GetCells()[2]->GetTableCellProperties(), nullptr);  // a record cut short
       }},
      {"raw shading", TGrpprl().Add(0xD670, Cat({Bytes(4, 0), {5, 6, 7, 0}, W(0)})).GetBytes(),
       [](const auto&, const auto& r) {
         EXPECT_EQ(r.GetCells()[0]->GetTableCellProperties()->GetFillColor(), (TkwRGBColor{5, 6, 7}));
       }},
      {"unknown table modifier", TGrpprl().Add(0x3403, {1}).GetBytes(), [](const auto&, const auto&) {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto paragraph = TableParagraph(3);
    // For the unknown modifier this call is the whole test: its check is empty, and what counts is
    // that the parser gets through and returns null.
    ApplyToParagraph(*paragraph, c.grpprl);
    c.check(*RecordOf(*paragraph).GetTable(), LastRow(*paragraph));
  }
}

TEST(TkwDOCHelperFunctionsTest, TableModifiersWriteToASharedTable) {
  // Declared outside the inner block, so that it outlives the paragraph whose record borrows it.
  flow::TkwTable open;
  open.InsertRow(std::make_unique<TkwTableRow>(0, 1));
  open.InsertRow(std::make_unique<TkwTableRow>(0, 1));
  {
    auto paragraph = NewParagraph();
    // The record keeps the pointer without owning the table. If it did own it, leaving the block
    // would delete an object that lives on the stack.
    RecordOf(*paragraph).ShareTable(&open);
    EXPECT_FALSE(RecordOf(*paragraph).GetDeleteTable());
    ApplyToParagraph(*paragraph, TGrpprl().Add(0x3404, {1}).GetBytes());
  }
  // The record is gone and the table lives on; the last row took the modifier.
  EXPECT_FALSE(open.GetRows()[0]->GetTableRowProperties().GetIsHeader());
  EXPECT_TRUE(open.GetRows()[1]->GetTableRowProperties().GetIsHeader());
}

// ---------------------------------------------------------------------------------------------------------
// Character modifiers

TEST(TkwDOCHelperFunctionsTest, OnOffCharacterModifiers) {
  // The mark is the element expected in the set of explicitly stated properties, separate from the
  // style itself.
  struct TCase {
    std::uint16_t sprm;
    TkwFontStyle style;
    std::uint8_t mark;
  };
  const TCase styles[] = {
      {0x0835, TkwFontStyle::fsBold, 1}, {0x0836, TkwFontStyle::fsItalic, 2}, {0x0837, TkwFontStyle::fsStrikeOut, 32}};
  struct TOperandCase {
    std::uint8_t operand;
    bool fromStyle;
    bool expected;
  };
  // 0 and 1 state the value outright. 0x80 takes what the style gives and 0x81 takes its opposite,
  // so for these two the result depends on fromStyle: 0x81 on a bold style gives plain text.
  const TOperandCase operands[] = {
      {0, true, false},   {0, false, false},    {1, false, true},    {1, true, true},
      {0x80, true, true}, {0x80, false, false}, {0x81, true, false}, {0x81, false, true},
  };
  for (const TCase& c : styles) {
    for (const TOperandCase& o : operands) {
      SCOPED_TRACE(testing::Message() << c.sprm << " operand " << int{o.operand} << " style " << o.fromStyle);
      TkwRun run;
      // The value already on the run plays the part of the style.
      if (o.fromStyle) run.GetRunProperties()->SetFontStyle(TkwFontStyles{c.style});
      ApplyToRun(run, TGrpprl().Add(c.sprm, {o.operand}).GetBytes());
      EXPECT_EQ(run.GetRunProperties()->GetFontStyle().Contains(c.style), o.expected);
      // The mark is expected for 0x80 as well, although that operand leaves the value as it was.
      EXPECT_TRUE(Marked(*run.GetRunProperties(), c.mark));
    }
  }
  // Caps and hidden are separate flags and not font styles, but they follow the same operand
  // table.
  for (const TOperandCase& o : operands) {
    SCOPED_TRACE(testing::Message() << "caps and hidden, operand " << int{o.operand} << " before " << o.fromStyle);
    TkwRun run;
    run.GetRunProperties()->SetCaps(o.fromStyle);
    run.GetRunProperties()->SetHidden(o.fromStyle);
    ApplyToRun(run, TGrpprl().Add(0x083B, {o.operand}).Add(0x083C, {o.operand}).GetBytes());
    EXPECT_EQ(run.GetRunProperties()->GetCaps(), o.expected);
    EXPECT_EQ(run.GetRunProperties()->GetHidden(), o.expected);
  }
}

// The complex-script modifiers: right-to-left, bold and italic toggle like the others; the size is in
// half-points (an odd one kept), a size of 0 leaves it unset.
TEST(TkwDOCHelperFunctionsTest, ComplexScriptCharacterModifiers) {
  TkwRun run;
  // Set beforehand so that the 0x81 has something to turn off. The result must be false and still
  // count as stated.
  run.GetRunProperties()->SetComplexItalic(true);
  ApplyToRun(run, TGrpprl().Add(0x085A, {1}).Add(0x085C, {1}).Add(0x085D, {0x81}).Add(0x4A61, W(33)).GetBytes());
  const TkwRunProperties& properties = *run.GetRunProperties();
  EXPECT_TRUE(properties.GetRightToLeft());
  EXPECT_TRUE(properties.GetComplexBold());
  EXPECT_FALSE(properties.GetComplexItalic());
  EXPECT_TRUE(properties.GetComplexItalicStated());
  // This size is kept in half-points, so 33 is neither halved nor rounded as GetFontSize would
  // have it.
  EXPECT_EQ(properties.GetComplexFontSize(), 33);
  TkwRun unsized;
  ApplyToRun(unsized, TGrpprl().Add(0x4A61, W(0)).GetBytes());
  EXPECT_EQ(unsized.GetRunProperties()->GetComplexFontSize(), kUnset);
  EXPECT_FALSE(unsized.GetRunProperties()->GetRightToLeftStated());
}

TEST(TkwDOCHelperFunctionsTest, CharacterModifiers) {
  using TCheck = std::function<void(const TkwRunProperties&, const TkwDocSpecificProperties&)>;
  struct TCase {
    const char* name;
    Bytes grpprl;
    TCheck check;
  };
  // Several cases set a value before the modifier under test, so that "replaced" and "ignored"
  // give different results.
  const TCase cases[] = {
      {"no underline", TGrpprl().Add(0x2A3E, {1}).Add(0x2A3E, {0}).GetBytes(),
       [](const auto& p, const auto&) {
         // Switching the underline off leaves the mark set, so an explicit "none" can be told from
         // a run that says nothing.
         EXPECT_FALSE(p.GetFontStyle().Contains(TkwFontStyle::fsUnderline));
         EXPECT_TRUE(Marked(p, 4));
       }},
      {"double underline", TGrpprl().Add(0x2A3E, {3}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_TRUE(p.GetFontStyle().Contains(TkwFontStyle::fsUnderline)); }},
      {"field and special hiding", TGrpprl().Add(0x0802, {1}).GetBytes(),
       [](const auto&, const auto& r) { EXPECT_TRUE(r.GetVanished()); }},
      {"0 does not reveal hidden text",
       TGrpprl().Add(0x083C, {1}).Add(0x0818, {0}).Add(0x2A90, {0}).Add(0x0800, {0}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_TRUE(p.GetHidden()); }},
      {"tracked deletion", TGrpprl().Add(0x0800, {1}).GetBytes(),
       [](const auto&, const auto& r) { EXPECT_TRUE(r.GetVanished()); }},
      // A deletion stays whatever the hidden property says, and the style gives no deletion to keep.
      {"deletion under revealed text", TGrpprl().Add(0x0800, {0x81}).Add(0x083C, {0}).GetBytes(),
       [](const auto& p, const auto& r) {
         // With no deletion to start from, 0x81 turns into one. Deletion and the hidden property
         // are stored apart, in the record and in the run properties, so clearing the second does
         // not touch the first.
         EXPECT_TRUE(r.GetVanished());
         EXPECT_FALSE(p.GetHidden());
       }},
      {"deletion as the style has it", TGrpprl().Add(0x0800, {0x80}).GetBytes(),
       [](const auto&, const auto& r) { EXPECT_FALSE(r.GetVanished()); }},
      {"tracked insertion stays", TGrpprl().Add(0x0801, {1}).Add(0x0800, {0}).GetBytes(),
       [](const auto& p, const auto& r) {
         EXPECT_FALSE(p.GetHidden());
         EXPECT_FALSE(r.GetVanished());
       }},
      {"colour index", TGrpprl().Add(0x2A42, {6}).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_EQ(p.GetBrush().Color, (TkwRGBColor{255, 0, 0}));
         EXPECT_TRUE(Marked(p, 8));
       }},
      {"colour value", TGrpprl().Add(0x6870, {0x12, 0x34, 0x56, 0}).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_EQ(p.GetBrush().Color, (TkwRGBColor{0x12, 0x34, 0x56}));
         EXPECT_TRUE(Marked(p, 8));
         EXPECT_FALSE(p.GetAutoColor());
       }},
      {"explicit black is no automatic colour", TGrpprl().Add(0x2A42, {1}).GetBytes(),
       [](const auto& p, const auto&) {
         // Colour indexes 0 and 1 both translate to black, so the automatic flag is all that tells
         // an explicit black from the automatic colour.
         EXPECT_EQ(p.GetBrush().Color, (TkwRGBColor{0, 0, 0}));
         EXPECT_FALSE(p.GetAutoColor());
       }},
      {"colour index 0 is automatic", TGrpprl().Add(0x2A42, {6}).Add(0x2A42, {0}).GetBytes(),
       [](const auto& p, const auto&) {
         // The red set first shows that index 0 replaces a stated colour, and the mark stays
         // because "automatic" is itself a statement.
         EXPECT_TRUE(p.GetAutoColor());
         EXPECT_TRUE(Marked(p, 8));
       }},
      {"colour value marked automatic", TGrpprl().Add(0x6870, {0x12, 0x34, 0x56, 0}).Add(0x6870, {0, 0, 0, 0xFF}).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_TRUE(p.GetAutoColor());
         EXPECT_TRUE(Marked(p, 8));
       }},
      {"highlight", TGrpprl().Add(0x2A0C, {7}).GetBytes(),
       [](const auto& p, const auto&) {
         EXPECT_TRUE(p.GetIsHighLightColor());
         EXPECT_EQ(p.GetHighLightColor(), (TkwRGBColor{255, 255, 0}));
       }},
      {"highlight 0 is none", TGrpprl().Add(0x2A0C, {7}).Add(0x2A0C, {0}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_FALSE(p.GetIsHighLightColor()); }},
      {"font size 21 half-points", TGrpprl().Add(0x4A43, W(21)).GetBytes(),
       [](const auto& p, const auto&) {
         // Half a point goes to the even whole number: 21 / 2 = 10.5 gives 10, while the 23 / 2 =
         // 11.5 further down gives 12.
         EXPECT_EQ(p.GetFontSize(), 10);
         EXPECT_TRUE(Marked(p, 16));
       }},
      // The complex-script size counts for right-to-left runs only.
      {"complex-script size 23 half-points", TGrpprl().Add(0x085A, {1}).Add(0x4A61, W(23)).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetFontSize(), 12); }},
      {"complex-script size of a left-to-right run", TGrpprl().Add(0x4A43, W(21)).Add(0x4A61, W(23)).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetFontSize(), 10); }},
      {"superscript", TGrpprl().Add(0x2A48, {1}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetTextAlignment(), TkwTextAlignment::taSuperscript); }},
      {"subscript", TGrpprl().Add(0x2A48, {2}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetTextAlignment(), TkwTextAlignment::taSubscript); }},
      {"baseline", TGrpprl().Add(0x2A48, {1}).Add(0x2A48, {5}).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetTextAlignment(), TkwTextAlignment::taBaseline); }},
      {"spacing", TGrpprl().Add(0x8840, W(-30)).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetWordSpace(), -2); }},
      {"character style", TGrpprl().Add(0x4A30, W(65)).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetStyleID(), u"65"); }},
      {"Latin font: the East Asian and other-script fonts set none",
       TGrpprl().Add(0x4A4F, W(3)).Add(0x4A50, W(0)).Add(0x4A51, W(0)).GetBytes(),
       [](const auto& p, const auto&) {
         // 0x4A4F names font 3 and 0x4A50 sets the East Asian name from font 0. 0x4A51 also names
         // font 0 and must leave the Latin name alone.
         EXPECT_EQ(p.GetFontName(), u"Arial");
         EXPECT_EQ(p.GetEastAsia(), u"Times New Roman");
       }},
      {"Latin font after the others", TGrpprl().Add(0x4A51, W(3)).Add(0x4A4F, W(0)).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetFontName(), u"Times New Roman"); }},
      {"font outside the table", TGrpprl().Add(0x4A4F, W(40)).GetBytes(),
       [](const auto& p, const auto&) { EXPECT_EQ(p.GetFontName(), u"Default"); }},
      {"picture run", TGrpprl().Add(0x6A03, {0x10, 0x20, 0, 0}).Add(0x0806, {1}).Add(0x0855, {1}).GetBytes(),
       [](const auto&, const auto& r) {
         // The offset is stored low byte first: 0x10, 0x20, 0, 0 is 0x2010.
         EXPECT_EQ(r.GetLocationOffset(), 0x2010);
         EXPECT_TRUE(r.GetIsBinaryData());
         EXPECT_TRUE(r.GetIsSpecial());
       }},
      {"data flag other than 1, special off", TGrpprl().Add(0x0806, {2}).Add(0x0855, {1}).Add(0x0855, {0}).GetBytes(),
       [](const auto&, const auto& r) {
         // The operand 2 does not count as "on" for the data flag; the special flag was set to 1
         // and is taken back by the 0.
         EXPECT_FALSE(r.GetIsBinaryData());
         EXPECT_FALSE(r.GetIsSpecial());
       }},
      {"symbol", TGrpprl().Add(0x6A09, Cat({W(3), W(0xF04A)})).GetBytes(),
       [](const auto&, const auto& r) {
         // The operand is two words, the font index and then the character, so 3 and 0xF04A must
         // not change places.
         EXPECT_TRUE(r.GetIsSymbol());
         EXPECT_EQ(r.GetSymbolFontIndex(), 3);
         EXPECT_EQ(r.GetSymbolChar(), u'\xF04A');
       }},
      {"embedded object", TGrpprl().Add(0x080A, {0}).Add(0x0856, {1}).GetBytes(),
       [](const auto&, const auto& r) { EXPECT_TRUE(r.GetIsEmbeddedObject()); }},
      {"embedded object 0", TGrpprl().Add(0x080A, {0}).GetBytes(),
       [](const auto&, const auto& r) { EXPECT_FALSE(r.GetIsEmbeddedObject()); }},
      {"paragraph modifier in a run grpprl", TGrpprl().Add(0x2403, {1}).Add(0x260A, {1}).GetBytes(),
       [](const auto& p, const auto& r) {
         // 0x2403 has operation number 3 like the picture offset 0x6A03, and 0x260A has number 10
         // like the object flag 0x080A. A dispatch on the number alone, without the group (sgc),
         // would give this run an offset and an object flag.
         EXPECT_EQ(r.GetLocationOffset(), 0);
         EXPECT_FALSE(r.GetIsEmbeddedObject());
         EXPECT_TRUE(p.GetExplicitlySetVal().IsEmpty());
       }},
  };
  TFakeSource source;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TkwRun run;
    // A new run has properties but no record, and the flags that many of these cases check live in
    // the record.
    run.GetRunProperties()->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
    ApplyToRun(run, c.grpprl, &source);
    c.check(*run.GetRunProperties(), RecordOf(run));
  }
}

TEST(TkwDOCHelperFunctionsTest, RunWithoutPropertiesGetsThemWithARecord) {
  TkwRun run;
  // Takes the properties away, so the parser has to create them and attach a record before the
  // special flag has a place to go.
  run.SetRunProperties(nullptr);
  ApplyToRun(run, TGrpprl().Add(0x0855, {1}).Add(0x4A4F, W(3)).GetBytes());
  ASSERT_NE(run.GetRunProperties(), nullptr);
  EXPECT_TRUE(RecordOf(run).GetIsSpecial());
  EXPECT_TRUE(run.GetRunProperties()->GetFontName().empty());  // no source, no font table

  // Without a record, the per-run modifiers do nothing and the rest apply.
  TkwRun bare;
  ApplyToRun(bare, TGrpprl().Add(0x0855, {1}).Add(0x0835, {1}).GetBytes());
  // Properties that already exist are left without a record, in contrast to the run above, where
  // the parser made both.
  EXPECT_EQ(bare.GetRunProperties()->GetAdditionalInfo(), nullptr);
  EXPECT_TRUE(bare.GetRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsBold));
}

// ---------------------------------------------------------------------------------------------------------

TEST(TkwDOCHelperFunctionsTest, ColourIndexes) {
  struct TCase {
    int ico;
    TkwRGBColor expected;
  };
  // Indexes outside the range fall to its ends: above 16 they give the light grey of 16, and a
  // negative one gives the black of 0.
  const TCase cases[] = {{0, {0, 0, 0}},         {1, {0, 0, 0}},        {2, {0, 0, 255}},      {8, {255, 255, 255}},
                         {9, {0, 0, 128}},       {15, {128, 128, 128}}, {16, {192, 192, 192}}, {17, {192, 192, 192}},
                         {255, {192, 192, 192}}, {-1, {0, 0, 0}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.ico);
    EXPECT_EQ(TkwDOCHelperFunctions::GetColorFromIco(c.ico), c.expected);
  }
}

TEST(TkwDocSpecificPropertiesTest, CopiesLeaveTheTableBehind) {
  TkwDocSpecificProperties record;
  record.SetLocationOffset(77);
  record.SetIsBinaryData(true);
  record.SetIsSpecial(true);
  record.SetIsSymbol(true);
  record.SetIsParaInTable(true);
  record.SetLastParaOfCell(true);
  record.SetLastParaOfRow(true);
  record.SetIsEmbeddedObject(true);
  record.SetSymbolFontIndex(4);
  record.SetTableNestedLevel(3);
  record.SetSymbolChar(u'x');
  // Made so that the original has a table for the clone to leave behind.
  record.EnsureTable();
  const auto copy = record.Clone();
  EXPECT_EQ(copy->GetLocationOffset(), 77);
  EXPECT_TRUE(copy->GetIsBinaryData() && copy->GetIsSpecial() && copy->GetIsSymbol() && copy->GetIsParaInTable() &&
              copy->GetLastParaOfCell() && copy->GetLastParaOfRow() && copy->GetIsEmbeddedObject());
  EXPECT_EQ(copy->GetSymbolFontIndex(), 4);
  EXPECT_EQ(copy->GetTableNestedLevel(), 3);
  EXPECT_EQ(copy->GetSymbolChar(), u'x');
  EXPECT_EQ(copy->GetTable(), nullptr);
  // With no table and the delete flag set, the clone neither owns nor borrows the original's
  // table, so the two records can be destroyed in either order.
  EXPECT_TRUE(copy->GetDeleteTable());
  // A new record starts at nesting level 1, not 0.
  EXPECT_EQ(TkwDocSpecificProperties().GetTableNestedLevel(), 1);
}

// ---------------------------------------------------------------------------------------------------------
// Real files

class TDataSource : public TkwDOCModifierSource {
 public:
  explicit TDataSource(MemoryStream& data) : FReader(data) {}
  // Hands out the one reader held here, so its position carries over from call to call and the
  // pointer is good as long as the source lives.
  TkwBinaryReader* GetDataStreamReader() override { return &FReader; }
  UnicodeString GetFontName(int) override { return u"Font"; }

 private:
  TkwBinaryReader FReader;
};

// Chooses which property pages Grpprls walks, and with that the size of a page's entries and the
// way a length is stored.
enum class TKind { Paragraph, Character };

// The grpprls of the file's paragraph or character property pages: position in the WordDocument stream and
// length.
std::vector<std::pair<std::int64_t, std::int64_t>> Grpprls(TkwOLESSRoot& root, TKind kind) {
  TkwBinaryReader document(root.GetWordDocumentStream());
  TkwBinaryReader table(root.GetTableStream());
  const TkwFIBBase fib(document);
  const bool paragraphs = kind == TKind::Paragraph;
  const std::int64_t fc = paragraphs ? fib.GetfcPlcfBtePapx() : fib.GetfcPlcfBteChpx();
  // The table holds n + 1 four-byte positions and n four-byte page numbers, 8 * n + 4 bytes
  // together; 20 bytes mean two pages.
  const std::int64_t pages = ((paragraphs ? fib.GetlcbPlcfBtePapx() : fib.GetlcbPlcfBteChpx()) - 4) / 8;
  std::vector<std::pair<std::int64_t, std::int64_t>> grpprls;
  for (std::int64_t i = 0; i < pages; ++i) {
    // Skips all n + 1 positions and then i page numbers.
    table.Seek(fc + (pages + 1) * 4 + i * 4, TkwSeekOrigin::soBegin);
    // The low 22 bits are the page number and a page is 512 bytes long, so page 3 starts at 1536.
    const std::int64_t page = (table.GetDecimalValue(4) & 0x3FFFFF) * 512;
    // The number of runs is in the last byte of the page.
    document.Seek(page + 511, TkwSeekOrigin::soBegin);
    const std::int64_t runs = document.GetDecimalValue(1);
    for (std::int64_t run = 0; run < runs; ++run) {
      // The entries follow the runs + 1 four-byte positions, 13 bytes apart for paragraphs and one
      // byte apart for characters. The first byte of an entry tells where the properties of the
      // run are.
      document.Seek(page + 4 * (runs + 1) + (paragraphs ? 13 : 1) * run, TkwSeekOrigin::soBegin);
      const std::int64_t words = document.GetDecimalValue(1);
      // An entry of 0 points to no stored properties, so there is no grpprl to collect.
      if (words == 0) continue;
      // The place is given in two-byte units from the start of the page: 200 means byte 400.
      document.Seek(page + 2 * words, TkwSeekOrigin::soBegin);
      const std::int64_t cb = document.GetDecimalValue(1);
      if (!paragraphs) {
        // For characters the byte just read is the length in bytes, and the grpprl starts at the
        // reader's position after it.
        grpprls.emplace_back(document.GetOffset(), cb);
        continue;
      }
      // Past the paragraph's style index.
      const std::int64_t length = cb != 0 ? 2 * cb - 3 : 2 * document.GetDecimalValue(1) - 2;
      // A non-zero cb stands for 2 * cb - 1 bytes; a zero is followed by a second byte that stands
      // for twice its value. The style index takes two of them, so cb 5 leaves 7. The length has
      // to be worked out first, because reading the second byte moves the offset used here.
      grpprls.emplace_back(document.GetOffset() + 2, length);
    }
  }
  return grpprls;
}

// Opens a Word 97 or later file; null for older, encrypted or broken ones.
std::unique_ptr<TkwOLESSRoot> OpenDoc(const std::string& path) {
  auto root = std::make_unique<TkwOLESSRoot>();
  try {
    FileStream file(path, FileMode::OpenRead);
    TkwBinaryReader reader(file);
    root->CreateDocumentpart(reader);
    TkwBinaryReader fibReader(root->GetWordDocumentStream());
    // A file is turned down here by an exception, as by the steps above, and the handler makes a
    // null of it. The file and its reader are gone by the time the caller uses the streams of the
    // root.
    TkwFIBBase::CheckFileIdentity(fibReader);
  } catch (const Exception&) {
    return nullptr;
  }
  return root;
}

// Every modifier was whole: the last operand ends where the grpprl does.
void ExpectInStep(const TkwPRLList& list, std::int64_t start, std::int64_t length) {
  // GetPRLs drops an incomplete last modifier without a word, so a gap before the stated end is
  // the sign that some operand was sized wrongly. An empty list fits a grpprl of length 0 and no
  // other.
  const std::int64_t end = list.empty() ? start : list.back().GetOffset() + list.back().GetOperandSize();
  EXPECT_EQ(end, start + length) << "grpprl at " << start;
}

TEST(TkwDOCHelperFunctionsTest, RealGrpprlsAreReadInStep) {
  KW_SKIP_WITHOUT_CORPUS();
  int files = 0;
  int nestedGrpprls = 0;
  for (const auto& entry : std::filesystem::directory_iterator(test::CorpusFile("doc"))) {
    SCOPED_TRACE(entry.path().filename().string());
    const auto opened = OpenDoc(entry.path().string());
    // Files that OpenDoc turns down are not failures; the count of opened files at the end makes
    // sure enough were left.
    if (!opened) continue;
    TkwOLESSRoot& root = *opened;
    ++files;
    TkwBinaryReader document(root.GetWordDocumentStream());
    TDataSource source(root.GetDataStream());
    // A reader of its own, so that the seeks below do not move the one the source hands to the
    // parser.
    TkwBinaryReader data(root.GetDataStream());
    const TkwDOCHelperFunctions helper;
    for (const auto& [start, length] : Grpprls(root, TKind::Paragraph)) {
      document.Seek(start, TkwSeekOrigin::soBegin);
      const TkwPRLList list = helper.GetPRLs(document, length);
      ExpectInStep(list, start, length);
      auto paragraph = NewParagraph();
      // The contents of these files have no expected values here, so the call shows just that such
      // grpprls can be applied. The reader must be the one the list was cut from, since the
      // offsets refer to it.
      helper.ParseParagraphProperties(*paragraph, &list, &source, document);
      // Grpprls kept in the Data stream are read in step as well.
      for (const TkwPRL& prl : list) {
        // 70 and 107 are 0x46 and 0x6B, the operation numbers of 0x6646 and 0x646B. The check of
        // sgc keeps out modifiers of other groups with the same numbers.
        if (prl.GetSgc() != 1 || (prl.GetIspmd() != 70 && prl.GetIspmd() != 107)) continue;
        document.Seek(prl.GetOffset(), TkwSeekOrigin::soBegin);
        const std::int64_t offset = document.GetDecimalValue(4);
        // Without room for the two-byte count there is no nested grpprl to cut.
        if (offset + 2 > data.GetLength()) continue;
        data.Seek(offset, TkwSeekOrigin::soBegin);
        const std::int64_t cb = data.GetDecimalValue(2);
        // Reading the count has left the reader at offset + 2, where the nested grpprl begins.
        ExpectInStep(helper.GetPRLs(data, cb), offset + 2, cb);
        ++nestedGrpprls;
      }
    }
    for (const auto& [start, length] : Grpprls(root, TKind::Character)) {
      document.Seek(start, TkwSeekOrigin::soBegin);
      const TkwPRLList list = helper.GetPRLs(document, length);
      ExpectInStep(list, start, length);
      TkwRun run;
      helper.ParseTextRunProperties(run, &list, &source, document);
    }
  }
  // Lower bounds, so that the test cannot pass after opening no file or meeting no nested grpprl.
  EXPECT_GT(files, 10);
  EXPECT_GT(nestedGrpprls, 3);
}

// Reference files written by scripts/make_word_references.sh: DOCX sources converted to DOC.
std::string Reference(const std::string& name) { return std::string(KW_TEST_DATA_DIR) + "/readers/sprm/" + name; }

// Applies each grpprl of one kind of the file to a fresh target and hands it to `visit`.
template <typename TTarget>
void ForEachApplied(const std::string& name, TKind kind, const std::function<void(TTarget&)>& prepare,
                    const std::function<void(const TTarget&)>& visit) {
  const auto root = OpenDoc(Reference(name));
  // ASSERT leaves this helper but not the test that called it. The test goes on with nothing
  // visited, and its own check of what was found then fails too.
  ASSERT_NE(root, nullptr);
  TkwBinaryReader document(root->GetWordDocumentStream());
  TDataSource source(root->GetDataStream());
  const TkwDOCHelperFunctions helper;
  for (const auto& [start, length] : Grpprls(*root, kind)) {
    document.Seek(start, TkwSeekOrigin::soBegin);
    const TkwPRLList list = helper.GetPRLs(document, length);
    ExpectInStep(list, start, length);
    // A fresh target for each grpprl, so visit sees the effect of that one on top of what prepare
    // set, without any of the earlier ones.
    TTarget target;
    prepare(target);
    // The branch has to be chosen at compile time, because each parse method takes its own kind of
    // target and the other call would not compile.
    if constexpr (std::is_same_v<TTarget, TkwRun>)
      helper.ParseTextRunProperties(target, &list, &source, document);
    else
      helper.ParseParagraphProperties(target, &list, &source, document);
    visit(target);
  }
}

// Fits the prepare parameter of ForEachApplied. Without the record, the table modifiers of a
// grpprl would have no effect.
void WithRecord(TkwParagraph& paragraph) {
  paragraph.GetParagraphProperties()->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
}

TEST(TkwDOCHelperFunctionsTest, ReferenceRunsSwitchStyleTogglesOff) {
  // The runs start as their bold, italic, underlined paragraph style makes them.
  int plain = 0;
  // The target type is spelled out, since it cannot be deduced from lambdas passed as
  // std::function.
  ForEachApplied<TkwRun>(
      "toggles.doc", TKind::Character,
      [](TkwRun& run) {
        run.GetRunProperties()->SetFontStyle(
            TkwFontStyles{TkwFontStyle::fsBold, TkwFontStyle::fsItalic, TkwFontStyle::fsUnderline});
      },
      [&](const TkwRun& run) {
        const TkwRunProperties& p = *run.GetRunProperties();
        // The run started with the three styles on, so an empty set means that modifiers switched
        // them off, and the three marks show that each was stated.
        if (Marked(p, 1) && Marked(p, 2) && Marked(p, 4) && p.GetFontStyle().IsEmpty()) ++plain;
      });
  EXPECT_GE(plain, 1);
}

TEST(TkwDOCHelperFunctionsTest, ReferenceLineSpacing) {
  std::vector<std::pair<TkwSpacingRule, int>> found;
  ForEachApplied<TkwParagraph>("spacing.doc", TKind::Paragraph, WithRecord, [&](const TkwParagraph& paragraph) {
    const TkwParagraphProperties& p = *paragraph.GetParagraphProperties();
    // Leaves out paragraphs whose grpprl says nothing about line spacing.
    if (p.GetLineSpacing() != kUnset) found.emplace_back(p.GetLineSpacingRule(), p.GetLineSpacing());
  });
  // As the DOCX source states them: w:line 240 exact, 360 at least, 480 auto.
  const std::vector<std::pair<TkwSpacingRule, int>> expected = {
      {TkwSpacingRule::srExact, 240}, {TkwSpacingRule::srAtleast, 360}, {TkwSpacingRule::srAuto, 480}};
  // Each expected pair has to turn up somewhere; further pairs in the file do no harm.
  for (const auto& e : expected)
    EXPECT_NE(std::find(found.begin(), found.end(), e), found.end()) << static_cast<int>(e.first) << " " << e.second;
}

TEST(TkwDOCHelperFunctionsTest, ReferenceParagraphBorders) {
  int bordered = 0;
  ForEachApplied<TkwParagraph>("borders.doc", TKind::Paragraph, WithRecord, [&](const TkwParagraph& paragraph) {
    const TkwParaBorder* border = paragraph.GetParagraphProperties()->GetParaBorder();
    // Grpprls without both a top and a bottom border are passed over, and the count below demands
    // that exactly one remains.
    if (border == nullptr || border->GetTop() == nullptr || border->GetBottom() == nullptr) return;
    ++bordered;
    // w:sz 4 and 24 (eighths of a point) as the DOCX reader makes them: 2 and 4 pixels.
    EXPECT_NEAR(border->GetTop()->GetBorderWidth(), 2, 1);
    EXPECT_NEAR(border->GetBottom()->GetBorderWidth(), 4, 1);
    EXPECT_EQ(border->GetTop()->GetColor(), (TkwRGBColor{255, 0, 0}));
    EXPECT_EQ(border->GetTop()->Getspace(), 1);
  });
  EXPECT_EQ(bordered, 1);
}

TEST(TkwDOCHelperFunctionsTest, ReferenceThirteenColumnTable) {
  int rows = 0;
  ForEachApplied<TkwParagraph>(
      "table13.doc", TKind::Paragraph,
      [](TkwParagraph& paragraph) {
        WithRecord(paragraph);
        // The widths of a table definition go to cells that are already there, so the row is given
        // its 13 cells in advance.
        RecordOf(paragraph).EnsureTable().InsertRow(std::make_unique<TkwTableRow>(0, 13));
      },
      [&](const TkwParagraph& paragraph) {
        const TkwTableRow& row = LastRow(paragraph);
        // New cells have width 0, so a last cell still at 0 means that this grpprl brought no
        // widths for the whole row.
        if (row.GetCells()[12]->GetWidth() == 0) return;
        ++rows;
        // w:tcW 600 twips: 40 pixels.
        for (int n = 0; n < 13; ++n) EXPECT_NEAR(row.GetCells()[n]->GetWidth(), 40, 1) << n;
      });
  EXPECT_GE(rows, 2);
}

TEST(TkwDOCHelperFunctionsTest, ReferencePercentageTableWidth) {
  int tables = 0;
  ForEachApplied<TkwParagraph>("percent.doc", TKind::Paragraph, WithRecord, [&](const TkwParagraph& paragraph) {
    const flow::TkwTable* table = RecordOf(paragraph).GetTable();
    // No table was prepared here, so one is present just where a table modifier of the grpprl made
    // it.
    if (table == nullptr || table->GetTableProperties().GetWidthType() != TkwWidthType::wtPercent) return;
    ++tables;
    // 2500 fiftieths of a percent are 50 percent, stored unconverted.
    EXPECT_EQ(table->GetTableProperties().GetTableWidth(), 2500);
  });
  EXPECT_GE(tables, 1);
}
}  // namespace
}  // namespace kw::readers
