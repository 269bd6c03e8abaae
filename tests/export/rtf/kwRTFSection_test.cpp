/*
 * Checks the RTF text that sections, the document area and text boxes encode to, by comparing
 * whole strings or by searching for words in their required order. Two helpers build a paragraph
 * and its RTF from the same header, so an expected string contains exactly what the element under
 * test should embed, and a difference points at the wrapping rather than at the paragraph. Sizes
 * are set in pixels and, unless a test changes the factor, come out multiplied by 15 as twips: a
 * margin of 48 is written as 720. Tests with several variants run a local table of cases, with a
 * trace naming the case that failed. Encoded sections and boxes are also checked for matching
 * braces.
 */
#include "kwRTFSection.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "RTFGroupBalance.h"
#include "kwRTFHeader.h"
#include "kwRTFParagraph.h"
#include "kwRTFTable.h"

namespace kw::rtf {
namespace {

using Dest = TkwRTFParagraphDestination;

std::unique_ptr<TkwRTFParagraph> MakeParagraph(TkwRTFHeader& header, std::u16string text) {
  auto paragraph = std::make_unique<TkwRTFParagraph>(header, -1, TkwRTFParagraphDestinations{Dest::pdPage});
  paragraph->GetParagraph().InsertTextItem(text, 0, 1, {}, 24, 0, 0, 0, TkwTextRise::trNormal);
  return paragraph;
}

// Encodes a throwaway paragraph. Callers pass the header that their section or box uses too, so
// both encodings of a text are made under the same conditions and can be compared as strings.
std::string ParagraphRTF(TkwRTFHeader& header, std::u16string text) { return MakeParagraph(header, text)->Encode(); }

// Wraps the fragment in one outer group, as a whole document would be, before counting braces. The
// checker's reason goes into the failure message.
void ExpectBalanced(const std::string& rtf) {
  std::string why;
  EXPECT_TRUE(testing::GroupsBalanced("{" + rtf + "}", why)) << why;
}

// Page words of a portrait A4 section with nothing else set, up to and including the line end. It
// starts after \dntblnsbdb so that a case can put its own words in front. As a string_view it has
// to be turned into a std::string before it can be joined with +.
constexpr std::string_view kA4Page =
    "\\pgwsxn11905\\pghsxn16838\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0\\headery0\\footery0\\sectdefaultcl\r\n";

// With no sections the encoding is the document settings alone: A4 in twips and zero margins,
// though no page settings were given.
TEST(TkwRTFDocArea, DefaultSettingsWithoutSections) {
  TkwRTFDocArea area;
  EXPECT_EQ(area.GetElementType(), TkwRTFElementType::etDocArea);
  EXPECT_EQ(area.Encode(),
            "\r\n\\paperw11905\\paperh16838\\margl0\\margr0\\margt0\\margb0\\headery0\\footery0"
            "\\nouicompat\\lnbrkrule");
}

// Compares the complete encoding for each kind of break. The break word stands between \sectd and
// the opening brace; a new-page section writes none, because \sectd itself resets the break to a
// new page.
TEST(TkwRTFSection, StartsByType) {
  TkwRTFHeader header;
  const std::string para = ParagraphRTF(header, u"Title line");
  // The brace closes the group opened right after \sectd and its break word, so \sect is written
  // inside that group.
  const std::string end = "\\sect\r\n}";
  // Each pair is the space first, then the width: 20 * 15 gives \colsr300 and 300 * 15 gives
  // \colw4500.
  const TkwColumnSections twoColumns{{20, 300}, {20, 300}};
  const std::string columnPage = "\\dntblnsbdb\\pgwsxn11905\\pghsxn16838\\marglsxn720\\margrsxn480\\margtsxn0"
                                 "\\margbsxn0\\headery0\\footery0\\cols2\\colno1\\colsr300\\colw4500"
                                 "\\colno2\\colsr300\\colw4500\\sectdefaultcl\r\n";
  struct Case {
    const char* Name;
    // A factory rather than a finished section: the cases are const, and a unique_ptr held in one
    // could not be moved out for the test to fill.
    std::function<std::unique_ptr<TkwRTFSection>()> Make;
    std::string Expected;
  };
  // Gives the column cases unequal side margins, 48 * 15 = 720 on the left and 32 * 15 = 480 on
  // the right, so swapped sides would show. The section is taken by value and moved back out on
  // return.
  const auto withMargins = [](std::unique_ptr<TkwRTFSection> section) {
    section->GetPageSettings().SetLeftMargin(48);
    section->GetPageSettings().SetRightMargin(32);
    return section;
  };
  const Case cases[] = {
      // Every section carries its page, margins and header distances, whatever its break.
      {"continuous", [] { return std::make_unique<TkwRTFSection>(TkwSectionType::stNone); },
       "\r\n\\sectd\\sbknone{\\dntblnsbdb" + std::string(kA4Page) + para + end},
      // No blank before \sectd: it would open the page's first paragraph.
      {"new page", [] { return std::make_unique<TkwRTFSection>(TkwSectionType::stPage); },
       "\r\n\\sectd{\\dntblnsbdb" + std::string(kA4Page) + para + end},
      {"landscape",
       [] {
         auto section = std::make_unique<TkwRTFSection>(TkwSectionType::stPage);
         // Landscape swaps the two page sizes, 16838 by 11905, and also puts \lndscpsxn in front
         // of \dntblnsbdb.
         section->GetPageSettings().SetOrientation(TPrinterOrientation::poLandscape);
         return section;
       },
       "\r\n\\sectd{\\lndscpsxn\\dntblnsbdb\\pgwsxn16838\\pghsxn11905\\marglsxn0\\margrsxn0\\margtsxn0"
       "\\margbsxn0\\headery0\\footery0\\sectdefaultcl\r\n" +
           para + end},
      {"bin and margins",
       [] {
         auto section = std::make_unique<TkwRTFSection>(TkwSectionType::stPage);
         TkwPageSettings& page = section->GetPageSettings();
         // One bin number is written twice, as \binfsxn for the section's first page and \binsxn
         // for the others. Sections that set no bin write neither word.
         page.SetBinNumber(3);
         page.SetTopMargin(96);
         page.SetBottomMargin(0.1);  // 1.5 twips, to the even neighbour
         page.SetHeaderHeight(24);
         // Goes down to 2 while the 1.5 above goes up to 2. Together the two ties fix rounding to
         // even: rounding halves up would give 3 here, and cutting off the fraction would give 1
         // above.
         page.SetFooterHeight(1.0 / 6);  // 2.5 twips
         return section;
       },
       "\r\n\\sectd{\\dntblnsbdb\\pgwsxn11905\\pghsxn16838\\marglsxn0\\margrsxn0\\margtsxn1440\\margbsxn2"
       "\\binfsxn3\\binsxn3\\headery360\\footery2\\sectdefaultcl\r\n" +
           para + end},
      {"two columns continuing the page",
       [&] { return withMargins(std::make_unique<TkwRTFSection>(2, 20, twoColumns)); },
       "\r\n\\sectd\\sbknone{" + columnPage + para + end},
      // A column section standing for a new-page section keeps the page break.
      {"two columns on a new page",
       [&] { return withMargins(std::make_unique<TkwRTFSection>(2, 20, twoColumns, TkwSectionType::stPage)); },
       "\r\n\\sectd{" + columnPage + para + end},
      {"equal columns by their gap, starting a new column",
       [] {
         auto section = std::make_unique<TkwRTFSection>(TkwSectionType::stPage);
         // An explicit break overrides the one implied by the section type, so this stPage section
         // writes \sbkcol.
         section->SetBreak(TkwSectionBreak::sbColumn);
         section->SetColumnCount(3);
         // Without a column table the gap is written once, as \colsx720 (48 * 15), and no \colno
         // entries follow \cols3.
         section->SetColumnGap(48);
         return section;
       },
       "\r\n\\sectd\\sbkcol{\\dntblnsbdb\\pgwsxn11905\\pghsxn16838\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0"
       "\\headery0\\footery0\\cols3\\colsx720\\sectdefaultcl\r\n" +
           para + end},
      {"even page", [] {
         auto section = std::make_unique<TkwRTFSection>(TkwSectionType::stPage);
         section->SetBreak(TkwSectionBreak::sbEvenPage);
         return section;
       },
       "\r\n\\sectd\\sbkeven{\\dntblnsbdb" + std::string(kA4Page) + para + end},
      {"odd page with a title page", [] {
         auto section = std::make_unique<TkwRTFSection>(TkwSectionType::stPage);
         section->SetBreak(TkwSectionBreak::sbOddPage);
         // The title page flag adds \titlepg after the header and footer distances and before
         // \sectdefaultcl. It does not touch the break word, which still comes from SetBreak.
         section->SetTitlePage(true);
         return section;
       },
       "\r\n\\sectd\\sbkodd{\\dntblnsbdb\\pgwsxn11905\\pghsxn16838\\marglsxn0\\margrsxn0\\margtsxn0\\margbsxn0"
       "\\headery0\\footery0\\titlepg\\sectdefaultcl\r\n" +
           para + end},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    auto section = c.Make();
    EXPECT_EQ(section->GetElementType(), TkwRTFElementType::etSection);
    // The text has to be the one used for para above, since the expected strings embed that
    // encoding.
    section->GetBody().Add(MakeParagraph(header, u"Title line"));
    const std::string encoded = section->Encode();
    EXPECT_EQ(encoded, c.Expected);
    EXPECT_EQ(encoded.find(" \\sectd"), std::string::npos);
    ExpectBalanced(encoded);
  }
}

TEST(TkwRTFSection, ColumnSectionKeepsItsArguments) {
  // Three columns that differ in both space and width, one of them with no space, so that mixed-up
  // entries or a skipped zero would be noticed.
  const TkwColumnSections columns{{10, 200}, {0, 250}, {5, 100}};
  TkwRTFSection section(3, 12, columns);
  EXPECT_EQ(section.GetSectionType(), TkwSectionType::stColumn);
  EXPECT_EQ(section.GetColumnCount(), 3);
  EXPECT_EQ(section.GetDefaultColumnSpace(), 12);
  ASSERT_EQ(section.GetColumnPropTbl().size(), 3u);
  EXPECT_EQ(section.GetColumnPropTbl()[1].ColumnWidth, 250);
  // A factor of 1 writes the sizes as they were given, so the column words below can be read
  // straight from the table: {10, 200} becomes \colsr10\colw200.
  section.SetRTFFactor(1);
  const std::string encoded = section.Encode();
  EXPECT_NE(encoded.find("\\margbsxn0\\headery0\\footery0\\cols3\\colno1\\colsr10\\colw200"), std::string::npos)
      << encoded;
  EXPECT_NE(encoded.find("\\colno2\\colsr0\\colw250"), std::string::npos);
  EXPECT_NE(encoded.find("\\colno3\\colsr5\\colw100"), std::string::npos);
  EXPECT_EQ(encoded.find("\\colsx"), std::string::npos);  // the default space is not written
}

// Header and footer lists exist once they are asked for, and a list left empty writes no group, so
// creating one without filling it leaves the output unchanged. The header group goes before the
// body; the footer group goes after it but still ahead of \sect.
TEST(TkwRTFSection, HeaderAndFooterLists) {
  TkwRTFHeader header;
  const std::string para = ParagraphRTF(header, u"body");
  const std::string top = ParagraphRTF(header, u"top");
  const std::string bottom = ParagraphRTF(header, u"bottom");
  const std::string start = "\r\n\\sectd\\sbknone{\\dntblnsbdb" + std::string(kA4Page);
  struct Case {
    const char* Name;
    bool CreateHeader, FillHeader, CreateFooter, FillFooter;
    std::string Expected;
  };
  const Case cases[] = {
      {"none", false, false, false, false, start + para + "\\sect\r\n}"},
      {"created, empty", true, false, true, false, start + para + "\\sect\r\n}"},
      {"header", true, true, false, false, start + "{\\header" + top + "}\r\n" + para + "\\sect\r\n}"},
      {"footer", false, false, true, true, start + para + "{\\footer" + bottom + "}\r\n\\sect\r\n}"},
      {"both", true, true, true, true,
       start + "{\\header" + top + "}\r\n" + para + "{\\footer" + bottom + "}\r\n\\sect\r\n}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TkwRTFSection section(TkwSectionType::stNone);
    EXPECT_EQ(section.GetHeaderElements(), nullptr);
    EXPECT_EQ(section.GetFooterElements(), nullptr);
    if (c.CreateHeader) {
      TkwRTFElements& list = section.CreateHeader();
      // A second call must hand back the same list. A fresh one would drop paragraphs already
      // added through the first reference.
      EXPECT_EQ(&section.CreateHeader(), &list);
      if (c.FillHeader) list.Add(MakeParagraph(header, u"top"));
    }
    if (c.CreateFooter) {
      TkwRTFElements& list = section.CreateFooter();
      EXPECT_EQ(&section.CreateFooter(), &list);
      if (c.FillFooter) list.Add(MakeParagraph(header, u"bottom"));
    }
    section.GetBody().Add(MakeParagraph(header, u"body"));
    EXPECT_EQ(section.Encode(), c.Expected);
    ExpectBalanced(section.Encode());
  }
}

// Headers and footers of the first, left and right pages each have their group, headers before the body and
// footers after it; left and right pages are the document's ("\\facingp").
TEST(TkwRTFSection, HeadersAndFootersOfPages) {
  TkwRTFHeader header;
  TkwRTFSection section(TkwSectionType::stPage);
  section.SetTitlePage(true);
  // Filled in the order right, first, left, whereas the output is expected as first, left, right.
  // The order written must therefore come from the encoder and not from the order of creation.
  const struct {
    TkwHeaderFooterPages Pages;
    const char16_t* Header;
    const char16_t* Footer;
  } parts[] = {{TkwHeaderFooterPages::hpRight, u"odd top", u"odd bottom"},
               {TkwHeaderFooterPages::hpFirst, u"first top", u"first bottom"},
               {TkwHeaderFooterPages::hpLeft, u"even top", u"even bottom"}};
  for (const auto& part : parts) {
    section.CreateHeader(part.Pages).Add(MakeParagraph(header, part.Header));
    section.CreateFooter(part.Pages).Add(MakeParagraph(header, part.Footer));
  }
  // The list without a page argument is separate from the three page lists and stays null when
  // just those are created.
  EXPECT_EQ(section.GetHeaderElements(), nullptr);
  section.GetBody().Add(MakeParagraph(header, u"body"));
  const std::string encoded = section.Encode();
  ExpectBalanced(encoded);
  std::size_t at = 0;
  // Builds a complete group, closing brace included, so a match also shows that the group holds
  // this one paragraph and nothing more.
  const auto group = [&](const char* word, const char16_t* text) {
    return "{" + (word + ParagraphRTF(header, text)) + "}";
  };
  for (const std::string& fragment :
       std::vector<std::string>{"\\titlepg", group("\\headerf", u"first top"), group("\\headerl", u"even top"),
                                group("\\headerr", u"odd top"), ParagraphRTF(header, u"body"),
                                group("\\footerf", u"first bottom"), group("\\footerl", u"even bottom"),
                                group("\\footerr", u"odd bottom"), "\\sect\r\n}"}) {
    // Each search starts at the previous hit, which turns the list into a check of order. Starting
    // at the hit and not past it is enough, because neighbouring fragments begin differently.
    at = encoded.find(fragment, at);
    ASSERT_NE(at, std::string::npos) << fragment << "\n" << encoded;
  }

  TkwRTFDocArea area;
  EXPECT_EQ(area.EncodeDocSettings().find("\\facingp"), std::string::npos);
  // Facing pages are a setting of the document area, not of a section, and are off until set here.
  // The search below also fixes the place of \facingp, between \footery0 and \nouicompat.
  area.SetFacingPages(true);
  EXPECT_NE(area.EncodeDocSettings().find("\\footery0\\facingp\\nouicompat"), std::string::npos);
}

// The area is set to Letter, yet its sections come out as A4: a section keeps page settings of its
// own, and the area writes that section's \paperw and \paperh in front of it. The landscape
// section accordingly gets 16838 by 11905.
TEST(TkwRTFDocArea, SectionsFollowThePageSettings) {
  TkwRTFHeader header;
  TkwRTFDocArea area;
  TkwPageSettings letter;
  letter.SetPaperSize(TkwPaperSize::Letter);
  area.SetDocSettings(letter);
  TkwRTFSection& first = area.CreateSection(TkwSectionType::stPage);
  first.GetPageSettings().SetOrientation(TPrinterOrientation::poLandscape);
  first.GetBody().Add(MakeParagraph(header, u"one"));
  TkwRTFSection& columns = area.CreateSection(2, 20, {{20, 300}, {0, 300}}, TkwSectionType::stPage);
  columns.GetBody().Add(MakeParagraph(header, u"two"));
  TkwRTFSection& last = area.CreateSection(TkwSectionType::stNone);
  last.GetBody().Add(MakeParagraph(header, u"three"));
  ASSERT_EQ(area.GetSections().GetCount(), 3);
  // Compares addresses after a third section was added, so a reference returned by CreateSection
  // must stay good while the list grows.
  EXPECT_EQ(area.GetSections()[1], &columns);

  const std::string encoded = area.Encode();
  // Searching backwards from position 0 can match only at the very start, which makes this a
  // prefix test. Letter is 816 by 1056 pixels, hence 12240 by 15840.
  EXPECT_EQ(encoded.rfind("\r\n\\paperw12240\\paperh15840\\margl0", 0), 0u) << encoded.substr(0, 60);
  const std::size_t landscape = encoded.find("\\paperw16838\\paperh11905\r\n\\sectd{\\lndscpsxn");
  const std::size_t second = encoded.find("\\paperw11905\\paperh16838\r\n\\sectd{\\dntblnsbdb\\pgwsxn11905");
  const std::size_t third = encoded.find("\\paperw11905\\paperh16838\r\n\\sectd\\sbknone{\\dntblnsbdb\\pgwsxn11905");
  EXPECT_NE(landscape, std::string::npos);
  // The second position needs no check against npos of its own: npos is the largest value, so it
  // could not be less than the third.
  EXPECT_LT(landscape, second);
  EXPECT_LT(second, third);
  EXPECT_NE(third, std::string::npos);
  ExpectBalanced(encoded);

  // Sections write at the area's factor.
  TkwRTFDocArea coarse;
  // Set before the section is created, which then reports the same factor. A4 is about 793.7 by
  // 1122.5 pixels at 96 to the inch, written at factor 1 as 794 by 1123.
  coarse.SetRTFFactor(1);
  EXPECT_EQ(coarse.CreateSection(TkwSectionType::stNone).GetRTFFactor(), 1);
  EXPECT_NE(coarse.Encode().find("\\paperw794\\paperh1123"), std::string::npos) << coarse.Encode();
}

// Dash, Dot and DashDot map to 1, 2 and 3; the other styles here, DashDotDot among them, fall back
// to 0. Colours are numbers with red in the lowest byte, so clRed is 255 and clBlue 0xFF0000.
// System colours are resolved first, and the no-colour value is still written as a number.
TEST(PenToShapeLineProps, DashingAndColour) {
  struct Case {
    CanvasPen Pen;
    int Dashing;
    long long Color;
  };
  const Case cases[] = {
      {{clBlack, 1, CanvasPenStyle::Solid}, 0, 0},
      {{clRed, 1, CanvasPenStyle::Dash}, 1, 255},
      {{clBlue, 1, CanvasPenStyle::Dot}, 2, 0xFF0000},
      {{clLime, 1, CanvasPenStyle::DashDot}, 3, 0x00FF00},
      {{clBlack, 1, CanvasPenStyle::DashDotDot}, 0, 0},
      {{clBlack, 1, CanvasPenStyle::Clear}, 0, 0},
      {{clBlack, 1, CanvasPenStyle::InsideFrame}, 0, 0},
      {{clWindowText, 1, CanvasPenStyle::Solid}, 0, ColorToRGB(clWindowText)},
      {{clBtnFace, 1, CanvasPenStyle::Solid}, 0, ColorToRGB(clBtnFace)},
      {{kRTFNoColor, 1, CanvasPenStyle::Solid}, 0, 536870911},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PenToShapeLineProps(c.Pen), "{\\sp{\\sn lineType}{\\sv 0}}\r\n{\\sp{\\sn lineStyle}{\\sv 0}}\r\n"
                                          "{\\sp{\\sn lineDashing}{\\sv " + std::to_string(c.Dashing) +
                                              "}}\r\n{\\sp{\\sn lineColor}{\\sv " + std::to_string(c.Color) +
                                              "}}\r\n");
  }
  // The system colour cases above call ColorToRGB for their expected value as well, so this
  // literal is what pins the resolved colour itself.
  EXPECT_EQ(ColorToRGB(clBtnFace), 0xF0F0F0u);  // a system colour resolves to something else than its value
}

// Compares the whole shape. The paragraphs appear once in \shptxt and again in the \shprslt
// fallback for readers that don't know shapes. The first part gives the four edges, the fallback a
// corner and a size: edges 10 and 110 become 150 and 1650, and the size is (110 - 10) * 15 = 1500.
TEST(TkwRTFTextbox, CentredBottomBoxWritesItsParagraphsTwice) {
  TkwRTFHeader header;
  TkwRTFTextbox box(false);
  EXPECT_EQ(box.GetPen().Color, kRTFNoColor);
  box.SetRect({10, 20, 110, 70});
  box.SetHAlignment(TkwHAlignment::haCenter);
  box.SetVAlignment(TkwVAlignment::vaBottom);
  EXPECT_EQ(box.InsertElement(MakeParagraph(header, u"first")), 0);
  EXPECT_EQ(box.InsertElement(std::make_unique<TkwRTFTableItem>(header)), 1);  // not a paragraph: left out
  // The table before it writes no text but does take position 1, so this paragraph is the third
  // element.
  EXPECT_EQ(box.InsertElement(MakeParagraph(header, u"second")), 2);
  const std::string paragraphs = ParagraphRTF(header, u"first") + ParagraphRTF(header, u"second");
  const std::string expected =
      "\r\n{\\shp{\\*\\shpinst\\shpleft150\\shptop300\\shpright1650\\shpbottom1050\\shpfhdr0"
      "{\\sp{\\sn dxTextLeft}{\\sv 0}}{\\sp{\\sn dyTextTop}{\\sv 0}}"
      "{\\sp{\\sn dxTextRight}{\\sv 0}}{\\sp{\\sn dyTextBottom}{\\sv 0}}"
      "\\shpbxcolumn\\shpbxignore\\shpbxpage\\shpbypage\\shpwr3\\shpwrk0\\shpfblwtxt0"
      "{\\sp{\\sn shapeType}{\\sv 202}}\r\n{\\sp{\\sn posh}{\\sv 2}}\r\n{\\sp{\\sn anchorText}{\\sv 2}}\r\n" +
      PenToShapeLineProps(box.GetPen()) + "{\\sp{\\sn fLine}{\\sv 0}}\r\n{\\shptxt \\ltrpar \\pard\\plain" + paragraphs + "}" +
      "{\\shprslt{\\*\\do\\dobxpage\\dobypage\\dptxbx\\dpx150\\dpy300\\dpxsize1500\\dpysize750{\\dptxbxtext" +
      paragraphs + "}}}}}";
  EXPECT_EQ(box.Encode(), expected);
  ExpectBalanced(box.Encode());
}

// A box with a pen colour keeps its outline; its wrap, sides and place behind the text are written as set;
// a header box stays marked as one (no later word takes the mark back).
TEST(TkwRTFTextbox, OutlineWrapAndHeader) {
  TkwRTFTextbox box(true);
  EXPECT_EQ(box.GetElementType(), TkwRTFElementType::etShape);
  // A real colour removes the fLine property, which a box with the default kRTFNoColor pen writes
  // as 0 to hide its outline.
  box.SetPen({clRed, 1, CanvasPenStyle::Solid});
  box.SetWrap(1);
  box.SetWrapSides(3);
  box.SetBehindText(true);
  const std::string encoded = box.Encode();
  EXPECT_EQ(encoded.find("fLine"), std::string::npos);
  EXPECT_NE(encoded.find("\\shpwr1\\shpwrk3\\shpfblwtxt1"), std::string::npos) << encoded;
  EXPECT_NE(encoded.find("\\shpfhdr1"), std::string::npos);
  EXPECT_EQ(encoded.find("\\shpfhdr0"), std::string::npos);
}

// A box counts its offsets from what the source anchors it to: the words, the properties for readers that go by
// them and the drawing-object fallback agree; a box on the page writes the words it always had and no
// properties; a box in the line says so.
TEST(TkwRTFTextbox, AnchorWordsFollowTheReference) {
  using H = TkwShapeHReference;
  using V = TkwShapeVReference;
  struct Case {
    H Across;
    V Down;
    bool InLine;
    const char* Words;
    int RelH;  // -1: not written
    int RelV;
    const char* Fallback;
  };
  // The two properties are written together as soon as either direction is not the page, as the
  // page and paragraph mix shows. Character and line have no anchor words of their own: column and
  // paragraph stand in, each with its ignore word, and the value 3 in posrelh and posrelv names
  // the real reference.
  const Case cases[] = {
      {H::shPage, V::svPage, false, "\\shpbxcolumn\\shpbxignore\\shpbxpage\\shpbypage\\shpwr", -1, -1,
       "\\dobxpage\\dobypage"},
      {H::shColumn, V::svParagraph, false, "\\shpbxcolumn\\shpbypara\\shpwr", 2, 2, "\\dobxcolumn\\dobypara"},
      {H::shMargin, V::svMargin, false, "\\shpbxmargin\\shpbymargin\\shpwr", 0, 0, "\\dobxmargin\\dobymargin"},
      {H::shPage, V::svParagraph, false, "\\shpbxpage\\shpbypara\\shpwr", 1, 2, "\\dobxpage\\dobypara"},
      {H::shCharacter, V::svLine, true, "\\shpbxcolumn\\shpbxignore\\shpbypara\\shpbyignore\\shpwr", 3, 3,
       "\\dobxcolumn\\dobypara"},
  };
  for (const Case& c : cases) {
    TkwRTFTextbox box(false);
    box.SetRect({12, 24, 112, 74});
    box.SetHReference(c.Across);
    box.SetVReference(c.Down);
    box.SetInLine(c.InLine);
    const std::string encoded = box.Encode();
    SCOPED_TRACE(c.Words);
    // The offsets are the same in every case (12 * 15 = 180, 24 * 15 = 360): changing the
    // reference changes the words and does not recompute the rectangle.
    EXPECT_NE(encoded.find(std::string("\\shpleft180\\shptop360\\shpright1680\\shpbottom1110\\shpfhdr0{")),
              std::string::npos);
    // The words are tied to the end of the last text margin property in front and to \shpwr
    // behind, so an additional anchor word on either side would fail the match.
    EXPECT_NE(encoded.find(std::string("{\\sv 0}}") + c.Words), std::string::npos) << encoded;
    // Checks both directions: the property must be there when a value is given and absent when the
    // case says -1.
    EXPECT_EQ(encoded.find("posrelh") != std::string::npos, c.RelH >= 0) << encoded;
    if (c.RelH >= 0) {
      EXPECT_NE(encoded.find("{\\sp{\\sn posrelh}{\\sv " + std::to_string(c.RelH) + "}}"), std::string::npos);
      EXPECT_NE(encoded.find("{\\sp{\\sn posrelv}{\\sv " + std::to_string(c.RelV) + "}}"), std::string::npos);
    }
    EXPECT_EQ(encoded.find("fPseudoInline") != std::string::npos, c.InLine);
    EXPECT_NE(encoded.find(std::string("{\\shprslt{\\*\\do") + c.Fallback + "\\dptxbx\\dpx180\\dpy360"),
              std::string::npos)
        << encoded;
    ExpectBalanced(encoded);
  }
}

// The posh digits are 0 for general, 1 for left and 3 for right, with justify written as left;
// anchorText counts 0, 1, 2 from top to bottom. The expected words begin inside the posh property
// and run through anchorText, so one search covers both.
TEST(TkwRTFTextbox, AlignmentDigitsAndHeaderFlag) {
  struct Case {
    TkwHAlignment H;
    TkwVAlignment V;
    bool Header;
    const char* Words;
  };
  const Case cases[] = {
      {TkwHAlignment::haLeft, TkwVAlignment::vaTop, false, "{\\sv 1}}\r\n{\\sp{\\sn anchorText}{\\sv 0}}"},
      {TkwHAlignment::haRight, TkwVAlignment::vaCenter, true, "{\\sv 3}}\r\n{\\sp{\\sn anchorText}{\\sv 1}}"},
      {TkwHAlignment::haJustify, TkwVAlignment::vaBottom, false, "{\\sv 1}}\r\n{\\sp{\\sn anchorText}{\\sv 2}}"},
      // General: at the box's own left edge.
      {TkwHAlignment::haGeneral, TkwVAlignment::vaTop, true, "{\\sv 0}}\r\n{\\sp{\\sn anchorText}{\\sv 0}}"},
  };
  for (const Case& c : cases) {
    TkwRTFTextbox box(c.Header);
    box.SetHAlignment(c.H);
    box.SetVAlignment(c.V);
    const std::string encoded = box.Encode();
    EXPECT_NE(encoded.find(std::string("{\\sp{\\sn posh}") + c.Words), std::string::npos) << encoded;
    // No rectangle was set, so the bottom edge is 0. The brace after the flag makes sure the digit
    // is complete and that the properties follow directly.
    EXPECT_NE(encoded.find(c.Header ? "\\shpbottom0\\shpfhdr1{" : "\\shpbottom0\\shpfhdr0{"), std::string::npos);
    // Without paragraphs both texts stay empty.
    EXPECT_NE(encoded.find("{\\shptxt \\ltrpar \\pard\\plain}"), std::string::npos);
    // The five braces close the fallback text, the drawing object, \shprslt, \shpinst and \shp, in
    // that order.
    EXPECT_NE(encoded.find("{\\dptxbxtext}}}}}"), std::string::npos);
  }
}

}  // namespace
}  // namespace kw::rtf
