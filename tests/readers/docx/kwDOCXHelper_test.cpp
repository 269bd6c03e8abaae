/*
 * Checks how run and paragraph properties, borders, margins, conditional formats and tree walks
 * are read from WordprocessingML elements. A short XML text goes through TElement, which declares
 * the w prefix and parses it; Run and Para then pass the root node with FMediator to FHelper, and
 * the test compares the getters of the result. Borders, margins and walks are called on a
 * TElement's root directly. Two rules recur: a setting that is absent differs from one that is
 * stated as off, and a malformed value must not stop its neighbours from being read. Pixel lengths
 * use 96 to the inch, so 1440 twips give 96 and 15 twips give 1.
 */
#include "kwDOCXHelper.h"

#include <gtest/gtest.h>

#include <string>

#include "utils/ooxml/PackageFixtures.h"

namespace kw {
namespace {

using test::Bytes;

// A namespace declaration has to sit inside a start tag, so TElement inserts this one into the
// root; the test texts can then use the w prefix without declaring it themselves.
constexpr std::string_view kW = R"(xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main")";

// One element parsed from its text, with the w prefix declared on it.
struct TElement {
  // Turns <w:rPr/> into <w:rPr xmlns:w="..."/> before parsing. The text must begin directly with
  // the root element's start tag, because the insertion point is found by position and not by
  // parsing.
  explicit TElement(std::string_view xml) {
    std::string text(xml);
    // The name ends at the first space, slash or closing bracket, which covers tags with
    // attributes, self-closing tags and plain ones. In <w:b/> that is index 4, the slash. The
    // search starts at 1 to step over the opening bracket.
    const std::size_t nameEnd = text.find_first_of(" />", 1);
    text.insert(nameEnd, " " + std::string(kW));
    Document.LoadFromBytes(Bytes(text));
  }
  // The node is a handle into Document, so the TElement has to stay alive for as long as the node
  // is used.
  PXMLNode Root() const { return Document.GetDocumentElement(); }
  TXMLDocument Document;
};

// GoogleTest builds a new fixture object for each test, so the theme fonts that the Fonts test
// adds to FMediator do not reach the others.
class kwDOCXHelperTest : public ::testing::Test {
 protected:
  // The parsed document is destroyed when this returns, while the tests go on reading the result.
  // The properties therefore have to own what they hold and must not refer back to nodes. The
  // result is null for a null node, but the texts given here have a root.
  std::unique_ptr<TkwRunProperties> Run(std::string_view xml) {
    const TElement element(xml);
    return FHelper.GetRunProperties(element.Root(), FMediator);
  }
  // Works as Run does, for a w:pPr root: the document is gone by the time the caller looks at the
  // properties.
  std::unique_ptr<TkwParagraphProperties> Para(std::string_view xml) {
    const TElement element(xml);
    return FHelper.GetParagraphProperties(element.Root(), FMediator);
  }

  // Holds the theme font groups in which theme attributes of w:rFonts are looked up; a test that
  // needs them fills them before it calls Run.
  TkwDocumentMediator FMediator{nullptr};
  TkwDOCXHelperFunctions FHelper;
};

TEST_F(kwDOCXHelperTest, FontSizeIsWholePointsWithinLimits) {
  // A bare number counts half-points, and an exact half goes to the even point size: 21 is 10.5
  // and gives 10, while 23 is 11.5 and gives 12. With decimals, 27.5 is 13.75 and gives 14. A
  // number with a unit is a true length, so 12pt is 12 and 0.5in is 36. Results are held to 1
  // through 1638, which is why 0 and -8 give 1.
  const struct {
    std::string_view sz;
    int points;
  } cases[] = {{"21", 10},         {"23", 12},          {"24", 12},   {"0", 1},       {"-8", 1},
               {"2147483647", 1638}, {"3277", 1638},      {"27.5", 14}, {"17.9", 9},    {"12pt", 12},
               {"0.5in", 36}};
  for (const auto& c : cases) {
    const auto run = Run(R"(<w:rPr><w:sz w:val=")" + std::string(c.sz) + R"("/><w:b/></w:rPr>)");
    EXPECT_EQ(run->GetFontSize(), c.points) << c.sz;
    // A size that was clamped still counts as stated; only text that is no number, checked below,
    // leaves the flag clear.
    EXPECT_TRUE(run->GetExplicitlySetVal().Contains(kExplicitFontSize));
    EXPECT_TRUE(run->GetFontStyle().Contains(TkwFontStyle::fsBold)) << c.sz;
  }
  // A value that is no number leaves the size unset; the rest of the run's formatting is read.
  const auto bad = Run(R"(<w:rPr><w:sz w:val="big"/><w:b/></w:rPr>)");
  EXPECT_EQ(bad->GetFontSize(), kUnset);
  EXPECT_FALSE(bad->GetExplicitlySetVal().Contains(kExplicitFontSize));
  EXPECT_TRUE(bad->GetFontStyle().Contains(TkwFontStyle::fsBold));
}

TEST_F(kwDOCXHelperTest, TogglesMarkWhetherOnOrOff) {
  // The style column is what the run looks like and the flag column is what the element stated.
  // Underline takes a line type as its value, so single is on and none is off, yet the on/off word
  // off is understood there as well.
  const struct {
    std::string_view element;
    TkwFontStyle style;
    std::uint8_t flag;
    bool on;
  } cases[] = {
      {R"(<w:b/>)", TkwFontStyle::fsBold, kExplicitBold, true},
      {R"(<w:b w:val="0"/>)", TkwFontStyle::fsBold, kExplicitBold, false},
      {R"(<w:b w:val="false"/>)", TkwFontStyle::fsBold, kExplicitBold, false},
      {R"(<w:b w:val="1"/>)", TkwFontStyle::fsBold, kExplicitBold, true},
      {R"(<w:b w:val="off"/>)", TkwFontStyle::fsBold, kExplicitBold, false},
      {R"(<w:b w:val="on"/>)", TkwFontStyle::fsBold, kExplicitBold, true},
      {R"(<w:i w:val="off"/>)", TkwFontStyle::fsItalic, kExplicitItalic, false},
      {R"(<w:strike w:val="off"/>)", TkwFontStyle::fsStrikeOut, kExplicitStrikeOut, false},
      {R"(<w:u w:val="off"/>)", TkwFontStyle::fsUnderline, kExplicitUnderline, false},
      {R"(<w:i w:val="true"/>)", TkwFontStyle::fsItalic, kExplicitItalic, true},
      {R"(<w:u w:val="single"/>)", TkwFontStyle::fsUnderline, kExplicitUnderline, true},
      {R"(<w:u w:val="none"/>)", TkwFontStyle::fsUnderline, kExplicitUnderline, false},
      {R"(<w:strike/>)", TkwFontStyle::fsStrikeOut, kExplicitStrikeOut, true},
  };
  for (const auto& c : cases) {
    const auto run = Run("<w:rPr>" + std::string(c.element) + "</w:rPr>");
    EXPECT_EQ(run->GetFontStyle().Contains(c.style), c.on) << c.element;
    // The flag is expected for off values too. Without it, bold turned off in a run could not be
    // told from bold never mentioned.
    EXPECT_TRUE(run->GetExplicitlySetVal().Contains(c.flag)) << c.element;
  }
  EXPECT_TRUE(Run("<w:rPr/>")->GetExplicitlySetVal().IsEmpty());
}

TEST_F(kwDOCXHelperTest, ColoursAreSixHexDigits) {
  // Pairs of hex digits are red, green and blue in either letter case: FF8000 is 255, 128, 0. The
  // words auto and malformed texts leave the colour at its default but still mark it as stated, so
  // F00 is not widened to six digits.
  const struct {
    std::string_view val;
    TkwRGBColor color;
    bool marked;
  } cases[] = {
      {"FF8000", MakeRGBColor(255, 128, 0), true},
      {"00ff7f", MakeRGBColor(0, 255, 127), true},
      {"auto", TkwRGBColor{}, true},
      {"F00", TkwRGBColor{}, true},       // too short: left unset, never read past the text
      {"GG0000", TkwRGBColor{}, true},    // not hexadecimal
      {"FF00000", TkwRGBColor{}, true},   // too long
      {"", TkwRGBColor{}, false},
  };
  for (const auto& c : cases) {
    const auto run = Run(R"(<w:rPr><w:color w:val=")" + std::string(c.val) + R"("/></w:rPr>)");
    EXPECT_EQ(run->GetBrush().Color, c.color) << c.val;
    EXPECT_EQ(run->GetExplicitlySetVal().Contains(kExplicitColor), c.marked) << c.val;
  }
}

TEST_F(kwDOCXHelperTest, RunItems) {
  // The w:sz of w:bdr is in eighths of a point, so 8 is one point, or 1.33 pixels, and the
  // expected width is 2. The line break in the literal puts white space between the children,
  // which the reader has to pass over.
  const auto run = Run(R"(<w:rPr><w:rStyle w:val="Emph"/><w:caps w:val="0"/><w:vertAlign w:val="superscript"/>
      <w:highlight w:val="darkYellow"/><w:tab/><w:bdr w:val="single" w:sz="8" w:color="0000FF"/></w:rPr>)");
  EXPECT_EQ(run->GetStyleID(), u"Emph");
  // Capitals are written here with the value 0, so they are stated and off; the empty w:rPr
  // further down has them unstated.
  EXPECT_TRUE(run->GetCapsStated());
  EXPECT_FALSE(run->GetCaps());
  EXPECT_EQ(run->GetTextAlignment(), TkwTextAlignment::taSuperscript);
  EXPECT_TRUE(run->GetIsHighLightColor());
  EXPECT_EQ(run->GetHighLightColor(), MakeRGBColor(128, 128, 0));
  EXPECT_TRUE(run->GetTab());
  // ASSERT stops the test here, since the next lines would otherwise dereference a null border.
  // The same pattern guards the other pointers and the indexing into tab lists.
  ASSERT_NE(run->GetRunBorder(), nullptr);
  EXPECT_EQ(run->GetRunBorder()->GetBorderWidth(), 2);
  EXPECT_EQ(run->GetRunBorder()->GetColor(), MakeRGBColor(0, 0, 255));

  const auto none = Run(R"(<w:rPr><w:highlight w:val="none"/><w:vertAlign w:val="baseline"/></w:rPr>)");
  EXPECT_FALSE(none->GetIsHighLightColor());
  EXPECT_EQ(none->GetTextAlignment(), TkwTextAlignment::taBaseline);
  // Baseline is also the result of stating nothing in particular, so the stated flag is what shows
  // that the element was there.
  EXPECT_TRUE(none->GetTextAlignmentStated());
  EXPECT_FALSE(Run("<w:rPr/>")->GetTextAlignmentStated());
  EXPECT_FALSE(Run("<w:rPr/>")->GetCapsStated());
  // A default-constructed node stands for a missing element and yields no properties object,
  // unlike an empty w:rPr, which yields one with nothing stated.
  EXPECT_EQ(FHelper.GetRunProperties({}, FMediator), nullptr);
}

// The complex-script settings: direction, size in half-points (odd sizes kept), bold and italic, each unstated
// until given; a switch turned off is stated off.
TEST_F(kwDOCXHelperTest, ComplexScriptRunItems) {
  const auto run = Run(R"(<w:rPr><w:rtl/><w:szCs w:val="33"/><w:bCs/><w:iCs w:val="0"/></w:rPr>)");
  EXPECT_TRUE(run->GetRightToLeft());
  // The value stays in half-points, so 33 is 16.5 points without loss. The ordinary w:sz is turned
  // into whole points instead.
  EXPECT_EQ(run->GetComplexFontSize(), 33);
  EXPECT_TRUE(run->GetComplexBold());
  EXPECT_TRUE(run->GetComplexItalicStated());
  EXPECT_FALSE(run->GetComplexItalic());
  const auto off = Run(R"(<w:rPr><w:rtl w:val="off"/><w:szCs w:val="0"/></w:rPr>)");
  EXPECT_TRUE(off->GetRightToLeftStated());
  EXPECT_FALSE(off->GetRightToLeft());
  // Zero leaves the complex size unset, whereas a zero in w:sz is raised to 1 point.
  EXPECT_EQ(off->GetComplexFontSize(), kUnset);
  const auto plain = Run("<w:rPr/>");
  EXPECT_FALSE(plain->GetRightToLeftStated());
  EXPECT_FALSE(plain->GetComplexBoldStated());
  EXPECT_EQ(plain->GetComplexFontSize(), kUnset);
  // A copy keeps them.
  TkwRunProperties copy;
  // The source comes first and the destination second. A new field of the run properties has to be
  // added to Assign too, or copies lose it.
  TkwRunProperties::Assign(*run, copy);
  EXPECT_TRUE(copy.GetRightToLeft());
  EXPECT_EQ(copy.GetComplexFontSize(), 33);
  EXPECT_TRUE(copy.GetComplexBold());
}

TEST_F(kwDOCXHelperTest, Fonts) {
  // Both groups hold only a latin font. The theme names majorHAnsi and minorHAnsi resolve to it,
  // while minorBidi and minorEastAsia find nothing.
  FMediator.GetMinorFontGroup().emplace(u"latin", TkwThemeFont{u"Calibri", u"latin"});
  FMediator.GetMajorFontGroup().emplace(u"latin", TkwThemeFont{u"Cambria", u"latin"});
  // A theme font beats the plain name beside it: majorHAnsi gives Cambria although w:ascii says
  // Arial. When hAnsi is absent, ANSI takes the ascii font, and the font name follows ANSI. A
  // plain w:eastAsia fills only its own slot, but a resolved w:eastAsiaTheme also replaces ANSI
  // and the font name. The complex-script font touches nothing but its own slot.
  const struct {
    std::string_view attributes;
    std::u16string_view name, ascii, ansi, eastAsia, cs;
  } cases[] = {
      {R"(w:ascii="Arial" w:hAnsi="Calibri")", u"Calibri", u"Arial", u"Calibri", u"", u""},
      {R"(w:ascii="Arial")", u"Arial", u"Arial", u"Arial", u"", u""},
      {R"(w:asciiTheme="majorHAnsi" w:ascii="Arial" w:hAnsiTheme="minorHAnsi")", u"Calibri", u"Cambria",
       u"Calibri", u"", u""},
      // A theme slot without a font falls back to the plain name.
      {R"(w:asciiTheme="minorBidi" w:ascii="Arial")", u"Arial", u"Arial", u"Arial", u"", u""},
      {R"(w:ascii="Arial" w:eastAsia="MS Mincho" w:cs="Mangal")", u"Arial", u"Arial", u"Arial", u"MS Mincho",
       u"Mangal"},
      {R"(w:ascii="Arial" w:eastAsiaTheme="majorHAnsi")", u"Cambria", u"Arial", u"Cambria", u"Cambria", u""},
      {R"(w:ascii="Arial" w:eastAsiaTheme="minorEastAsia")", u"Arial", u"Arial", u"Arial", u"", u""},
      {R"(w:cstheme="minorHAnsi" w:cs="Mangal")", u"", u"", u"", u"", u"Calibri"},
  };
  for (const auto& c : cases) {
    const auto run = Run("<w:rPr><w:rFonts " + std::string(c.attributes) + "/></w:rPr>");
    EXPECT_EQ(run->GetFontName(), c.name) << c.attributes;
    EXPECT_EQ(run->GetASCII(), c.ascii) << c.attributes;
    EXPECT_EQ(run->GetANSI(), c.ansi) << c.attributes;
    EXPECT_EQ(run->GetEastAsia(), c.eastAsia) << c.attributes;
    EXPECT_EQ(run->GetCS(), c.cs) << c.attributes;
  }
}

TEST_F(kwDOCXHelperTest, ParagraphLengths) {
  const auto p = Para(R"(<w:pPr><w:ind w:start="100" w:left="1440" w:end="720" w:hanging="360" w:firstLine="15"/>
      <w:spacing w:after="200" w:line="360" w:lineRule="auto" w:before="1000" w:beforeLines="100"/></w:pPr>)");
  EXPECT_EQ(p->GetLeftIndent(), 96);  // the later name wins
  EXPECT_EQ(p->GetRightIndent(), 48);
  EXPECT_EQ(p->GetHanging(), 24);
  EXPECT_EQ(p->GetFirstLineIndent(), 1);  // 1.0 px
  EXPECT_EQ(p->GetSpaceAfter(), 13);      // 13.33 px
  EXPECT_EQ(p->GetSpaceBefore(), 16);     // one line of 12 points, not 100 twips
  // Line spacing is kept as written, 360 and not 24 pixels, because its meaning depends on the
  // rule read next to it.
  EXPECT_EQ(p->GetLineSpacing(), 360);
  EXPECT_EQ(p->GetLineSpacingRule(), TkwSpacingRule::srAuto);

  // The rounded getter gives 13 for the same 200 twips; the exact one keeps the third of a pixel.
  EXPECT_DOUBLE_EQ(p->GetSpaceAfterExact(), 200 / 15.0);

  // Whole pixels, and the exact lengths the layout reads.
  const double unset = kUnset;
  // Twips are divided by 15 and rounded for the whole-pixel getters: 22 is 1.47 and gives 1, and
  // -22 gives -1. The Lines attributes count hundredths of a 12-point line, which is 16 pixels, so
  // 50 gives 8 and 33 gives 5.28, rounded to 5. Large values stop at 2112 pixels in either
  // direction.
  const struct {
    std::string_view spacing;
    int before, after;
    double beforeExact, afterExact;
  } cases[] = {
      {R"(w:before="7" w:after="0")", 0, 0, 7 / 15.0, 0},
      {R"(w:before="15" w:after="45")", 1, 3, 1, 3},
      {R"(w:before="22" w:after="-22")", 1, -1, 22 / 15.0, -22 / 15.0},
      {R"(w:afterLines="50")", kUnset, 8, unset, 8},
      {R"(w:beforeLines="33")", 5, kUnset, 0.33 * 16, unset},
      {R"(w:before="99999999")", 2112, kUnset, 2112, unset},  // 22 inches
      {R"(w:before="-99999999")", -2112, kUnset, -2112, unset},
  };
  for (const auto& c : cases) {
    const auto q = Para(R"(<w:pPr><w:spacing )" + std::string(c.spacing) + "/></w:pPr>");
    EXPECT_EQ(q->GetSpaceBefore(), c.before) << c.spacing;
    EXPECT_EQ(q->GetSpaceAfter(), c.after) << c.spacing;
    // The unset marker has to come back unchanged through the exact getter as well, which is why
    // the table holds it as a double.
    EXPECT_NEAR(q->GetSpaceBeforeExact(), c.beforeExact, 1e-9) << c.spacing;
    EXPECT_NEAR(q->GetSpaceAfterExact(), c.afterExact, 1e-9) << c.spacing;
  }
  // A value that is no length is not read; the rest of its element is.
  const auto bad = Para(R"(<w:pPr><w:ind w:left="1440" w:right="x" w:hanging="360"/><w:keepLines/></w:pPr>)");
  EXPECT_EQ(bad->GetLeftIndent(), 96);
  // The unreadable right indent stays unset and does not become 0, which would read as a stated
  // indent of nothing.
  EXPECT_EQ(bad->GetRightIndent(), kUnset);
  EXPECT_EQ(bad->GetHanging(), 24);
  EXPECT_TRUE(bad->GetKeepLinesTogetherInSamePage());

  // Some writers store twips with decimals: read as the numbers they are.
  const auto decimal = Para(R"(<w:pPr><w:ind w:left="1439.6" w:right="720.4" w:hanging="359.9"/>
      <w:spacing w:before="150.0" w:after="299.7" w:line="276.2" w:afterLines="50.5"/>
      <w:tabs><w:tab w:val="left" w:pos="1440.3"/></w:tabs></w:pPr>)");
  // 1439.6 twips are 95.97 pixels and round to 96. Cutting the result off instead would give 95.
  EXPECT_EQ(decimal->GetLeftIndent(), 96);
  EXPECT_EQ(decimal->GetRightIndent(), 48);
  EXPECT_EQ(decimal->GetHanging(), 24);
  EXPECT_NEAR(decimal->GetSpaceBeforeExact(), 10, 1e-9);
  EXPECT_NEAR(decimal->GetSpaceAfterExact(), 0.505 * 16, 1e-9);  // the later attribute wins
  EXPECT_EQ(decimal->GetLineSpacing(), 276);
  ASSERT_EQ(decimal->GetTabs().size(), 1U);
  EXPECT_EQ(decimal->GetTabs()[0].GetPosition(), 96);
}

// Every on/off element reads its value one way: none, "1", "true", "on" are on; "0", "false", "off" are off;
// an element that is absent states nothing.
TEST_F(kwDOCXHelperTest, OnOffElementsReadOneWay) {
  // The mixed-case rows show that letter case does not matter. The dash is a marker for this table
  // alone and is never written into the XML.
  const struct {
    std::string_view val;  // "-": no value
    bool on;
  } values[] = {{"-", true},     {"1", true},   {"true", true},   {"on", true},   {"0", false},
                {"false", false}, {"off", false}, {"Off", false}, {"TRUE", true}};
  // Builds one element from its name and value: caps with 0 becomes <w:caps w:val="0"/>, and caps
  // with the dash becomes <w:caps/>.
  const auto element = [](std::string_view name, std::string_view val) {
    return "<w:" + std::string(name) + (val == "-" ? "" : R"( w:val=")" + std::string(val) + R"(")") + "/>";
  };
  for (const auto& v : values) {
    const auto run = Run("<w:rPr>" + element("caps", v.val) + "</w:rPr>");
    EXPECT_TRUE(run->GetCapsStated()) << v.val;
    EXPECT_EQ(run->GetCaps(), v.on) << v.val;
    // Five switches share one paragraph, so each has to be read independently of its neighbours. A
    // failure of the joined check below names the value but not the element; the separate checks
    // after it help to tell them apart.
    const auto p = Para("<w:pPr>" + element("pageBreakBefore", v.val) + element("keepLines", v.val) +
                        element("contextualSpacing", v.val) + element("widowControl", v.val) +
                        element("bidi", v.val) + "</w:pPr>");
    EXPECT_TRUE(p->GetPageBreakBeforeStated() && p->GetKeepLinesTogetherInSamePageStated() &&
                p->GetContextualSpaceStated() && p->GetWidowControlStated() && p->GetRightToLeftStated())
        << v.val;
    EXPECT_EQ(p->GetPageBreakBefore(), v.on) << v.val;
    EXPECT_EQ(p->GetKeepLinesTogetherInSamePage(), v.on) << v.val;
    EXPECT_EQ(p->GetContextualSpace(), v.on) << v.val;
    EXPECT_EQ(p->GetWidowControl(), v.on) << v.val;
    EXPECT_EQ(p->GetRightToLeft(), v.on) << v.val;
  }
  const auto p = Para("<w:pPr/>");
  // Unstated and off look the same through the plain getters, so both groups of getters are
  // checked for the empty paragraph.
  EXPECT_FALSE(p->GetPageBreakBeforeStated() || p->GetKeepLinesTogetherInSamePageStated() ||
               p->GetContextualSpaceStated());
  EXPECT_FALSE(p->GetPageBreakBefore() || p->GetKeepLinesTogetherInSamePage() || p->GetContextualSpace());
}

TEST_F(kwDOCXHelperTest, ParagraphFlags) {
  const struct {
    std::string_view child;
    bool pageBreak;
  } breaks[] = {{"", false},
                {"<w:pageBreakBefore/>", true},
                {R"(<w:pageBreakBefore w:val="0"/>)", false},
                {R"(<w:pageBreakBefore w:val="false"/>)", false},
                {R"(<w:pageBreakBefore w:val="on"/>)", true}};
  for (const auto& c : breaks) {
    EXPECT_EQ(Para("<w:pPr>" + std::string(c.child) + "</w:pPr>")->GetPageBreakBefore(), c.pageBreak) << c.child;
  }

  // Unlike the page break table, this one separates stated from on: an absent element and a value
  // of 0 both read as off, and only the stated column distinguishes them.
  const struct {
    std::string_view child;
    bool stated, on;
  } widows[] = {{"", false, false},
                {"<w:widowControl/>", true, true},
                {R"(<w:widowControl w:val="0"/>)", true, false},
                {R"(<w:widowControl w:val="off"/>)", true, false},
                {R"(<w:widowControl w:val="true"/>)", true, true}};
  for (const auto& c : widows) {
    const auto p = Para("<w:pPr>" + std::string(c.child) + "</w:pPr>");
    EXPECT_EQ(p->GetWidowControlStated(), c.stated) << c.child;
    EXPECT_EQ(p->GetWidowControl(), c.on) << c.child;
  }

  // The values both and distribute are merged into justify. Kinds without an alignment of their
  // own, such as numTab and mediumKashida, fall back to left and are still marked as stated.
  const struct {
    std::string_view jc;
    TkwHAlignment alignment;
  } alignments[] = {{"both", TkwHAlignment::haJustify}, {"distribute", TkwHAlignment::haJustify},
                    {"center", TkwHAlignment::haCenter}, {"end", TkwHAlignment::haRight},
                    {"right", TkwHAlignment::haRight},   {"numTab", TkwHAlignment::haLeft},
                    {"start", TkwHAlignment::haLeft},    {"mediumKashida", TkwHAlignment::haLeft}};
  for (const auto& c : alignments) {
    const auto p = Para(R"(<w:pPr><w:jc w:val=")" + std::string(c.jc) + R"("/></w:pPr>)");
    EXPECT_EQ(p->GetHAlignment(), c.alignment) << c.jc;
    EXPECT_TRUE(p->GetExplicitlySetParaProperties().Contains(kExplicitParaAlignment)) << c.jc;
  }

  const auto p = Para(R"(<w:pPr><w:pStyle w:val="Heading1"/><w:contextualSpacing w:val="0"/>
      <w:numPr><w:ilvl w:val="2"/><w:numId w:val="5"/></w:numPr><w:rPr><w:b/></w:rPr></w:pPr>)");
  EXPECT_EQ(p->GetStyleID(), u"Heading1");
  EXPECT_TRUE(p->GetContextualSpaceStated());
  EXPECT_FALSE(p->GetContextualSpace());
  EXPECT_EQ(p->GetNumberLevel(), 2);
  EXPECT_EQ(p->GetNumberID(), 5);
  // Taken once for several checks. The paragraph has no w:jc, so the alignment flag must stay
  // clear even though other properties were read.
  const TkwExplicitlySetParaProperties set = p->GetExplicitlySetParaProperties();
  EXPECT_TRUE(set.Contains(kExplicitParaLevel) && set.Contains(kExplicitParaNumId));
  EXPECT_FALSE(set.Contains(kExplicitParaAlignment));
  // The w:rPr nested in a w:pPr becomes a run properties object held by the paragraph.
  ASSERT_NE(p->GetRunProperties(), nullptr);
  EXPECT_TRUE(p->GetRunProperties()->GetFontStyle().Contains(TkwFontStyle::fsBold));
}

TEST_F(kwDOCXHelperTest, TabsAtAnyDepthButNotInOldFormatting) {
  // The third tab sits inside an unknown element and is still found, after the first two, in
  // document order. The one under w:pPrChange belongs to the formatting before a tracked change;
  // reading it would make four tabs.
  const auto p = Para(R"(<w:pPr><w:tabs><w:tab w:val="center" w:pos="1440" w:leader="dot"/>
      <w:tab w:val="right" w:pos="9360"/></w:tabs>
      <w:x><w:tabs><w:tab w:val="decimal" w:pos="720" w:leader="middleDot"/></w:tabs></w:x>
      <w:pPrChange><w:pPr><w:tabs><w:tab w:val="left" w:pos="100"/></w:tabs></w:pPr></w:pPrChange></w:pPr>)");
  ASSERT_EQ(p->GetTabs().size(), 3U);
  EXPECT_EQ(p->GetTabs()[0].GetTabStopValue(), TkwTabStopValue::tsvCenter);
  EXPECT_EQ(p->GetTabs()[0].GetPosition(), 96);
  EXPECT_EQ(p->GetTabs()[0].GetLeadingChar(), TkwTabStopChar::tscDot);
  EXPECT_EQ(p->GetTabs()[1].GetTabStopValue(), TkwTabStopValue::tsvEnd);
  // 9360 twips divided by 15 are 624 pixels.
  EXPECT_EQ(p->GetTabs()[1].GetPosition(), 624);
  EXPECT_EQ(p->GetTabs()[2].GetTabStopValue(), TkwTabStopValue::tsvDecimal);
  EXPECT_EQ(p->GetTabs()[2].GetLeadingChar(), TkwTabStopChar::tscMiddleDot);
}

TEST_F(kwDOCXHelperTest, Borders) {
  // Sizes are eighths of a point, limited to 96, which is 12 points or 16 pixels. Thin lines are
  // widened: 4 and 8 both give 2, and 12 gives 3. The space is in points, so 4 is 5.33 pixels and
  // gives 5, while 31 gives 41. A value of none forces the width to 0 whatever the size says, and
  // an unreadable size gives 0 while the colour and space are still read.
  const struct {
    std::string_view attributes;
    int width, space;
    TkwRGBColor color;
    bool shadow;
  } cases[] = {
      {R"(w:val="single" w:sz="4")", 2, 0, {}, false},
      {R"(w:val="single" w:sz="12" w:space="4")", 3, 5, {}, false},
      {R"(w:val="single" w:sz="0")", 0, 0, {}, false},
      {R"(w:val="none" w:sz="24")", 0, 0, {}, false},
      {R"(w:val="single" w:sz="8" w:color="auto" w:shadow="1")", 2, 0, MakeRGBColor(0, 0, 0), true},
      {R"(w:val="single" w:sz="8" w:color="00FF00" w:shadow="TRUE")", 2, 0, MakeRGBColor(0, 255, 0), true},
      {R"(w:val="single" w:color="12345" w:shadow="yes")", 0, 0, {}, false},
      // The widest line is 96 eighths, 12 pt: wider ones would paint the page over its text.
      {R"(w:val="single" w:sz="96")", 16, 0, {}, false},
      {R"(w:val="single" w:sz="97")", 16, 0, {}, false},
      {R"(w:val="single" w:sz="10000")", 16, 0, {}, false},
      {R"(w:val="single" w:sz="2147483647")", 16, 0, {}, false},
      // The gap to the text is 0 to 31 pt.
      {R"(w:val="single" w:sz="4" w:space="31")", 2, 41, {}, false},
      {R"(w:val="single" w:sz="4" w:space="10000")", 2, 41, {}, false},
      {R"(w:val="single" w:sz="4" w:space="-10000")", 2, 0, {}, false},
      {R"(w:val="single" w:sz="12.5" w:space="4.2" w:shadow="on")", 3, 6, {}, true},  // 5.6 px
      {R"(w:val="single" w:sz="x" w:space="4" w:color="00FF00")", 0, 5, MakeRGBColor(0, 255, 0), false},
  };
  for (const auto& c : cases) {
    const TElement element("<w:top " + std::string(c.attributes) + "/>");
    const auto border = TkwDOCXHelperFunctions::GetBorder(element.Root());
    EXPECT_EQ(border->GetBorderWidth(), c.width) << c.attributes;
    EXPECT_EQ(border->Getspace(), c.space) << c.attributes;
    EXPECT_EQ(border->GetColor(), c.color) << c.attributes;
    EXPECT_EQ(border->GetShadow(), c.shadow) << c.attributes;
  }

  // The line's kind and dash from its value.
  const struct {
    std::string_view value;
    TkwBorderKind kind;
    TkwDashStyle dash;
  } styles[] = {{"single", TkwBorderKind::bkSingle, TkwDashStyle::dsSolid},
                {"double", TkwBorderKind::bkDouble, TkwDashStyle::dsSolid},
                {"thick", TkwBorderKind::bkThick, TkwDashStyle::dsSolid},
                {"dotted", TkwBorderKind::bkSingle, TkwDashStyle::dsDot},
                {"dashed", TkwBorderKind::bkSingle, TkwDashStyle::dsDash},
                {"thickThinSmallGap", TkwBorderKind::bkThickThinSmall, TkwDashStyle::dsSolid},
                {"thinThickThinLargeGap", TkwBorderKind::bkThinThickThinLarge, TkwDashStyle::dsSolid},
                {"dashSmallGap", TkwBorderKind::bkDashSmallGap, TkwDashStyle::dsDash},
                {"triple", TkwBorderKind::bkTriple, TkwDashStyle::dsSolid},
                {"apples", TkwBorderKind::bkSingle, TkwDashStyle::dsSolid}};
  for (const auto& c : styles) {
    const TElement element("<w:top w:val=\"" + std::string(c.value) + "\" w:sz=\"4\"/>");
    const auto border = TkwDOCXHelperFunctions::GetBorder(element.Root());
    EXPECT_EQ(border->GetKind(), c.kind) << c.value;
    EXPECT_EQ(border->GetPenStyle(), c.dash) << c.value;
  }

  const auto p = Para(R"(<w:pPr><w:pBdr><w:top w:val="single" w:sz="4"/><w:between w:val="single" w:sz="12"/>
      </w:pBdr></w:pPr>)");
  ASSERT_NE(p->GetParaBorder(), nullptr);
  EXPECT_EQ(p->GetParaBorder()->GetTop()->GetBorderWidth(), 2);
  EXPECT_EQ(p->GetParaBorder()->GetBetween()->GetBorderWidth(), 3);
  // A side that the XML does not mention is a null pointer, which differs from a side that is
  // present with width 0.
  EXPECT_EQ(p->GetParaBorder()->GetLeft(), nullptr);

  // A side that draws nothing is no side of a run; a paragraph keeps it with no width, so that it takes away
  // the side its style gives. A drawn side without a size is a hairline.
  const struct {
    std::string_view attributes;
    bool side;
  } sides[] = {{R"(w:val="nil")", false},
               {R"(w:val="none" w:sz="4")", false},
               {R"(w:val="single" w:sz="0")", false},
               {R"(w:val="single" w:sz="0.0")", false},
               {R"(w:val="single" w:sz="4")", true},
               {R"(w:val="double" w:sz="0.5")", true},
               {R"(w:val="single")", true}};
  for (const auto& c : sides) {
    const std::string side = "<w:left " + std::string(c.attributes) + "/>";
    const auto q = Para("<w:pPr><w:pBdr>" + side + "</w:pBdr></w:pPr>");
    ASSERT_NE(q->GetParaBorder(), nullptr);
    const TkwBorder* left = q->GetParaBorder()->GetLeft();
    // The side object must exist even for nil and none; only its width tells whether it is drawn.
    ASSERT_NE(left, nullptr) << c.attributes;
    EXPECT_EQ(left->GetBorderWidth() > 0, c.side) << c.attributes;
    const auto run = Run("<w:rPr><w:bdr " + std::string(c.attributes) + "/></w:rPr>");
    EXPECT_EQ(run->GetRunBorder() != nullptr, c.side) << c.attributes;
  }
}

TEST_F(kwDOCXHelperTest, MarginsAndConditionalFormat) {
  // 72 twips are 4.8 pixels and give 5, and 115 are 7.67 and give 8. A side with no width or an
  // unreadable one gives 0. The later w:start does not replace w:left, since 999 twips would be
  // 67.
  const TElement margins(R"(<w:tblCellMar><w:top w:w="72"/><w:left w:w="115" w:type="dxa"/><w:bottom/>
      <w:right w:w="x"/><w:start w:w="999"/></w:tblCellMar>)");
  const auto margin = TkwDOCXHelperFunctions::GetMargins(margins.Root());
  EXPECT_EQ(margin->GetTop(), 5);
  EXPECT_EQ(margin->GetLeft(), 8);
  EXPECT_EQ(margin->GetBottom(), 0);
  EXPECT_EQ(margin->GetRight(), 0);

  const TElement cnf(R"(<w:cnfStyle w:firstRow="1" w:lastRow="0" w:oddHBand="true" w:evenVBand="TRUE"
      w:firstRowLastColumn="1"/>)");
  TkwConditionalFormat regions;
  TkwDOCXHelperFunctions::ReadConditionalFormat(cnf.Root(), regions);
  // The whole map is compared, so w:lastRow with 0 must add no entry at all, not even one set to
  // false. Corner attributes map to corners: first row with last column is the top right.
  EXPECT_EQ(regions, (TkwConditionalFormat{{TkwTableRegions::trFirstRow, true},
                                           {TkwTableRegions::trBandedRows, true},
                                           {TkwTableRegions::trEvenColumnBanding, true},
                                           {TkwTableRegions::trTopRight, true}}));
}

TEST_F(kwDOCXHelperTest, WalksAndElements) {
  const TElement tree(R"(<w:p><w:r><w:t>a</w:t></w:r><w:r><w:r><w:t>b</w:t></w:r></w:r>
      <w:rPrChange><w:r/></w:rPrChange><w:t>c</w:t></w:p>)");
  // Joins the node names into one string so that order and repeats are compared in a single check;
  // a star marks a node that has a text value.
  const auto names = [](const std::vector<PXMLNode>& nodes) {
    std::string out;
    for (const PXMLNode n : nodes) out += std::string(n.GetNodeName()) + (n.GetNodeValue().empty() ? " " : "* ");
    return out;
  };
  static constexpr std::string_view kRuns[] = {"w:r"};
  static constexpr std::string_view kRunsAndText[] = {"w:r", "w:t"};
  std::vector<PXMLNode> found;
  // This walk goes on inside a match, so it returns the run nested in the second run. The run
  // under w:rPrChange is left out.
  TkwDOCXHelperFunctions::GetDescendants(tree.Root(), kRuns, found);
  EXPECT_EQ(names(found), "w:r w:r w:r ");
  found.clear();
  // GetNodes does not look inside a match, so the nested run is missing and two remain. The list
  // is cleared between calls so that each check sees the results of one walk.
  TkwDOCXHelperFunctions::GetNodes(tree.Root(), kRuns, found);
  EXPECT_EQ(names(found), "w:r w:r ");
  found.clear();
  TkwDOCXHelperFunctions::GetDescendants(tree.Root(), kRunsAndText, found);
  // Parents come before what they hold, and siblings keep their order in the document.
  EXPECT_EQ(names(found), "w:r w:t* w:r w:r w:t* w:t* ");
  found.clear();
  TkwDOCXHelperFunctions::GetDescendants(tree.Root(), {}, found);
  EXPECT_EQ(found.size(), 7U);  // the tracked change and what it holds are skipped

  EXPECT_EQ(TkwDOCXHelperFunctions::GetElements(tree.Root(), "w:r").size(), 2U);
  EXPECT_TRUE(TkwDOCXHelperFunctions::GetElements(tree.Root(), "w:x").empty());
  EXPECT_TRUE(TkwDOCXHelperFunctions::GetElements({}, "w:r").empty());
}

TEST_F(kwDOCXHelperTest, DeepNestingDoesNotExhaustTheStack) {
  // A reader that called itself once per level would need 100000 stack frames. Parsing, the search
  // for tabs and the release of the document all happen inside Para, so all three have to cope
  // with this depth.
  constexpr int kDepth = 100000;
  std::string xml = "<w:pPr>";
  for (int i = 0; i < kDepth; ++i) xml += "<w:x>";
  xml += R"(<w:tabs><w:tab w:pos="720"/></w:tabs>)";
  for (int i = 0; i < kDepth; ++i) xml += "</w:x>";
  xml += "</w:pPr>";
  const auto p = Para(xml);
  // The tab at the very bottom must be found, which shows that the walk reaches the full depth and
  // does not stop at a limit. Its 720 twips are 48 pixels.
  ASSERT_EQ(p->GetTabs().size(), 1U);
  EXPECT_EQ(p->GetTabs()[0].GetPosition(), 48);
}

}  // namespace
}  // namespace kw
