/*
 * Checks how annotations are read from, written to and drawn out of a PDF model. A test usually
 * assembles a small document as text, opens it through TModelDoc, and takes annotations either
 * from the page's list or by constructing one directly over a numbered dictionary. Setters and
 * insertions are mostly proved by a round trip: the document is saved to bytes, opened again, and
 * the raw dictionary entries are compared, so a value that merely sits in memory does not pass.
 * Drawing is judged by the text log of a recording device, and the last test hands a saved file to
 * external tools.
 */
#include "kwvPDAnnot.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FontTestUtil.h"
#include "ModelTestUtil.h"
#include "kwExceptions.h"
#include "kwvPDAppearanceStream.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDate.h"
#include "kwvPDDictionary.h"
#include "kwvPDFont.h"
#include "kwvPDForm.h"
#include "kwvPDModelUtils.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "pdf/content/ContentTestUtil.h"
#include "pdf/content/ImageTestUtil.h"

namespace kw::test {
namespace {

// A one-page document: catalog 1, pages 2, page 3 with extra page entries, then objects 4.. as given.
std::string OnePage(const std::string& pageExtra, std::vector<std::string> objects = {}) {
  // The position in this vector fixes the object number: index 0 becomes object 2, the page object
  // 3, and the first element of `objects` object 4. The tests write references such as "4 0 R" by
  // hand, so another body placed ahead of these would break them.
  std::vector<std::string> bodies = {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", Page(2, pageExtra)};
  bodies.insert(bodies.end(), objects.begin(), objects.end());
  return BuildTree(bodies);
}

// Gives null when the object is not a dictionary. Some tests call this on a saved copy with the
// number the object had before saving and dereference the result at once, so they depend on the
// number coming out the same.
TkwPDDictionary* Dict(TkwPDFDocumentHandler& doc, std::uint32_t number) {
  return dynamic_cast<TkwPDDictionary*>(doc.GetBaseDoc()->GetObject(number));
}

// A missing or non-numeric value gives -12345, which no test here expects, so a lost entry shows
// up as a failed comparison instead of a null dereference. Both casts accept null.
double Number(TkwPDBaseObject* value) {
  if (auto* real = dynamic_cast<TkwPDReal*>(value)) return static_cast<double>(real->GetValue());
  if (auto* integer = dynamic_cast<TkwPDInteger*>(value)) return integer->GetValue();
  return -12345;
}

// Elements are joined by single blanks in stored order, so a /Rect reads as "100 592 130 612".
// Something that is not an array, a missing entry included, gives "none", which differs from the
// empty string of an empty array.
std::string Numbers(TkwPDBaseObject* value) {
  auto* array = dynamic_cast<TkwPDArray*>(value);
  if (array == nullptr) return "none";
  std::string out;
  for (int i = 0; i < array->GetLength(); ++i)
    out += (i > 0 ? " " : "") + TRecordingDevice::Num(Number(array->Get(i)));
  return out;
}

// The order is left, top, right, bottom as the model holds them, not the order of the numbers in
// /Rect. Top comes from the second number of /Rect and Bottom from the fourth, so after the flip
// Top is usually the greater of the two.
std::string Sides(const TkwPDRect* rect) {
  if (rect == nullptr) return "none";
  return TRecordingDevice::Num(rect->GetLeft()) + " " + TRecordingDevice::Num(rect->GetTop()) + " " +
         TRecordingDevice::Num(rect->GetRight()) + " " + TRecordingDevice::Num(rect->GetBottom());
}

// "Ана" in UTF-16BE with its mark, as hex digits.
constexpr const char* kCyrillicHex = "<FEFF0410043D0430>";
// The same three letters in UTF-8, which is what the model's getters return: U+0410 is D0 90,
// U+043D is D0 BD and U+0430 is D0 B0.
constexpr const char* kCyrillic = "\xD0\x90\xD0\xBD\xD0\xB0";

// One note carries well-formed entries of many kinds at once, so each getter is checked against a
// value that differs from its default, such as border width 2 against 1.
TEST(TkwPDAnnotTest, ReadsTheCommonEntries) {
  TModelDoc file(OnePage("/MediaBox [0 0 612 792] /Annots [4 0 R]",
                         {std::string("<< /Type /Annot /Subtype /Text /Rect [100 200.4 300.5 400] /F 4 /T ") +
                          kCyrillicHex + " /Contents (caf\xE9) /NM (n1) /C [1 0.5 0] /M (D:20151220234832+01'00')"
                          " /BS << /S /D /W 2 >> /Open true /State (Accepted) /StateModel (Review) /P 3 0 R >>"}));
  TkwPDPage& page = *file.Doc.GetPage(1);
  ASSERT_NE(page.GetAnnots(), nullptr);
  ASSERT_EQ(page.GetAnnots()->size(), 1u);
  auto* note = dynamic_cast<TkwPDTextAnnot*>(page.GetAnnots()->front().get());
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetAnnotType(), TkwPDAnnotType::annotText);
  // The page is 792 high, so Top is 792 - 200.4 = 591.6 and Bottom is 792 - 400 = 392. Fractions
  // survive here, unlike in GetBounds.
  EXPECT_EQ(Sides(note->GetRect()), "100 591.6 300.5 392");
  // The fractions are chosen to pin the rounding: 591.6 goes up to 592, which rules out
  // truncation, and the tie 300.5 goes to 300, which rules out rounding halves up.
  EXPECT_EQ(note->GetBounds(), (TRect{100, 592, 300, 392}));
  EXPECT_EQ(note->GetFlags(), TkwPDAnnotFlags{TkwPDAnnotFlag::afPrint});
  EXPECT_EQ(note->GetTitle(), kCyrillic);
  // Author and title both come from /T, the only entry of the note that holds this text.
  EXPECT_EQ(note->GetAuthor(), kCyrillic);
  // The file holds the single byte E9, which is é in PDFDocEncoding; the getter turns it into the
  // two UTF-8 bytes C3 A9.
  EXPECT_EQ(note->GetContents(), "caf\xC3\xA9");
  EXPECT_EQ(note->GetName(), "n1");
  const TkwPDColorValue color = note->GetColor();
  EXPECT_EQ(color.ColorSpace, TkwPDColorSpaceType::DeviceRGB);
  EXPECT_EQ(color.Value[0], 1.0);
  EXPECT_EQ(color.Value[1], 0.5);
  EXPECT_EQ(color.Value[2], 0.0);
  ASSERT_NE(note->GetDate(), nullptr);
  // The offset +01'00' is in the entry but not in the text given back, and the hour is not shifted
  // by it.
  EXPECT_EQ(note->GetDate()->ToString(), "D:20151220234832");
  EXPECT_EQ(note->GetBorderStyle(), TkwAnnotBorderStyle::absDashed);
  EXPECT_EQ(note->GetBorderWidth(), 2.0);
  EXPECT_TRUE(note->GetOpen());
  EXPECT_EQ(note->GetState(), "Accepted");
  EXPECT_EQ(note->GetStateModel(), "Review");
  EXPECT_TRUE(note->IsValid());
  EXPECT_FALSE(note->IsReply());
  // /P names object 3, and the answer must be the very page object the document hands out, not a
  // second one built over the same dictionary.
  EXPECT_EQ(note->GetPage(), &page);
  EXPECT_EQ(note->GetPageNumber(), 1);
  EXPECT_EQ(note->GetActions(), nullptr);
}

// The rectangle is flipped with the upper edge of the page box in points, whatever the document's unit
// and wherever the box starts.
TEST(TkwPDAnnotTest, RectIsMeasuredDownFromTheUpperEdgeOfThePageBox) {
  struct TCase {
    const char* Boxes;
    TkwMeasurementUnit Unit;
    const char* Expected;
  };
  // The upper edge is 792 in the first two rows. In the third the crop box wins over the media
  // box, so Top is 892 - 200 = 692 where the media box would give 792. In the last the corners are
  // stored upside down and the greater y, again 892, has to be used.
  const TCase cases[] = {
      {"/MediaBox [0 0 612 792]", TkwMeasurementUnit::muPoints, "100 592 300 392"},
      {"/MediaBox [0 0 612 792]", TkwMeasurementUnit::muPixels, "100 592 300 392"},
      {"/MediaBox [0 0 612 992] /CropBox [0 100 612 892]", TkwMeasurementUnit::muPixels, "100 692 300 492"},
      {"/MediaBox [0 892 612 100]", TkwMeasurementUnit::muPoints, "100 692 300 492"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Boxes);
    TModelDoc file(OnePage(std::string(c.Boxes) + " /Annots [4 0 R]",
                           {"<< /Type /Annot /Subtype /Text /Rect [100 200 300 400] >>"}));
    // Set before the page's annotations are first read, so a conversion into pixels would show in
    // the sides compared next.
    file.Doc.SetMeasurementUnit(c.Unit);
    EXPECT_EQ(Sides(file.Doc.GetPage(1)->GetAnnots()->front()->GetRect()), c.Expected);
  }
}

// A rectangle set in top-down points lands in /Rect flipped by the page box's upper edge, whichever way round
// the sides come, and GetRect reads the same sides back at once.
TEST(TkwPDAnnotTest, SetRectWritesRectFromTopDownSides) {
  struct TCase {
    const char* Boxes;
    double Left, Top, Right, Bottom;
    const char* Written;
    const char* Kept;
  };
  // With the edge at 792, top 180 and bottom 200 become 792 - 180 = 612 and 792 - 200 = 592,
  // written with the lower corner first. Reading that back gives Top 792 - 592 = 200, which is why
  // Kept has 200 ahead of 180. The second row swaps both pairs and must end the same; the third
  // flips at 892, giving 692 and 712.
  const TCase cases[] = {
      {"/MediaBox [0 0 612 792]", 110, 180, 130, 200, "110 592 130 612", "110 200 130 180"},
      {"/MediaBox [0 0 612 792]", 130, 200, 110, 180, "110 592 130 612", "110 200 130 180"},
      {"/MediaBox [0 0 612 992] /CropBox [0 100 612 892]", 110, 180, 130, 200, "110 692 130 712",
       "110 200 130 180"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Boxes);
    TModelDoc file(OnePage(std::string(c.Boxes) + " /Annots [4 0 R]",
                           {"<< /Type /Annot /Subtype /Text /Rect [100 200 300 400] >>"}));
    TkwPDAnnot& annot = *file.Doc.GetPage(1)->GetAnnots()->front();
    // Taken before the change and compared after it: SetRect has to update the existing rectangle
    // object, so that a pointer a caller already holds still shows the current sides.
    const TkwPDRect* kept = annot.GetRect();
    annot.SetRect(c.Left, c.Top, c.Right, c.Bottom);
    EXPECT_EQ(annot.GetRect(), kept);
    EXPECT_EQ(Sides(annot.GetRect()), c.Kept);
    TModelDoc saved(SaveToBytes(file.Doc));
    EXPECT_EQ(Numbers(Dict(saved.Doc, 4)->LookUp("Rect")), c.Written);
  }
  // With neither dictionary nor page there is no edge to flip against, so the sides come back
  // exactly as given.
  TkwPDTextAnnot unbound;
  unbound.SetRect(1, 20, 3, 4);
  EXPECT_EQ(Sides(unbound.GetRect()), "1 20 3 4");
}

TEST(TkwPDAnnotTest, RectWithoutAPageIsLeftAsStored) {
  TModelDoc file(OnePage("/MediaBox [0 0 612 792]", {"<< /Type /Annot /Subtype /Text /Rect [1 2 3 4] >>",
                                                     "<< /Subtype /Text >>",
                                                     "<< /Subtype /Text /Rect [-1 2 3 4] >>"}));
  // Without a page the upper edge counts as 0, so the x values stay and the y values change sign:
  // 2 becomes 0 - 2 = -2 and 4 becomes -4.
  TkwPDTextAnnot loose(&file.Doc, nullptr, Dict(file.Doc, 4));
  EXPECT_EQ(Sides(loose.GetRect()), "1 -2 3 -4");
  // With no page given and no /P in the dictionary, the page number falls back to 1.
  EXPECT_EQ(loose.GetPageNumber(), 1);
  TkwPDTextAnnot noRect(&file.Doc, nullptr, Dict(file.Doc, 5));
  // A missing /Rect gives a null rectangle, not an empty one, so callers have to test for it;
  // GetBounds copes by itself and gives an empty TRect.
  EXPECT_EQ(noRect.GetRect(), nullptr);
  EXPECT_EQ(noRect.GetBounds(), TRect{});
  EXPECT_FALSE(noRect.IsValid());
  // A side of -1 reads as not yet known, so the rectangle is read again, into the same object.
  TkwPDTextAnnot edge(&file.Doc, nullptr, Dict(file.Doc, 6));
  const TkwPDRect* first = edge.GetRect();
  EXPECT_EQ(edge.GetRect(), first);
  EXPECT_EQ(Sides(first), "-1 -2 3 -4");
}

// A field without /Rect takes the rectangle of its last kid on this page, or of the last kid naming no
// page.
TEST(TkwPDAnnotTest, FieldWithoutRectTakesItsKidsRectangle) {
  // Objects 4 and 9 are the fields and 5, 6, 7 and 10 their kids. Object 8 is a page dictionary
  // that the page tree does not list; it exists so that kid 7 can name a page other than page 3.
  TModelDoc file(OnePage("/MediaBox [0 0 612 792]",
                         {"<< /Kids [5 0 R 6 0 R 7 0 R] >>", "<< /P 3 0 R /Rect [10 10 20 20] >>",
                          "<< /P 3 0 R /Rect [30 30 40 40] >>", "<< /P 8 0 R /Rect [50 50 60 60] >>",
                          Page(2), "<< /Kids [5 0 R 10 0 R 7 0 R] >>", "<< /Rect [70 70 80 80] >>"}));
  TkwPDPage* page = file.Doc.GetPage(1);
  TkwPDAnnot onPage(&file.Doc, page, Dict(file.Doc, 4));
  // Kids 5 and 6 both name this page and the later one wins; kid 7 comes last but names page 8 and
  // is passed over. The sides of kid 6 are then 792 - 30 = 762 and 792 - 40 = 752.
  EXPECT_EQ(Sides(onPage.GetRect()), "30 762 40 752");
  TkwPDAnnot noPage(&file.Doc, nullptr, Dict(file.Doc, 4));
  // The kids of object 4 all have a /P, so without a page none of them qualifies and there is no
  // rectangle.
  EXPECT_EQ(noPage.GetRect(), nullptr);
  TkwPDAnnot withoutP(&file.Doc, nullptr, Dict(file.Doc, 9));
  // Kid 10 is the one without /P. It is used although kid 7 follows it, and its y values are
  // negated because there is no page edge.
  EXPECT_EQ(Sides(withoutP.GetRect()), "70 -70 80 -80");
}

// Notes get their class; a widget outside any form (this file has no AcroForm) a plain annotation of type
// widget, owned by the result; a dictionary without /Subtype that no field lists, and other subtypes
// without an element, nothing.
TEST(TkwPDAnnotTest, MakeAnnotAnswersNotesAndUnlistedWidgets) {
  enum class TMade { None, Note, Widget };
  struct TCase {
    const char* Body;
    TMade Made;
  };
  // The rows that give nothing differ in one respect each: no /Subtype, a subtype not turned into
  // an annotation, a /Subtype that is a string instead of a name, and an object that is an array
  // instead of a dictionary.
  const TCase cases[] = {
      {"<< /Type /Annot /Subtype /Text >>", TMade::Note},  {"<< /Type /Annot /Subtype /Widget >>", TMade::Widget},
      {"<< /Type /Annot /FT /Tx >>", TMade::None},         {"<< /Type /Annot /Subtype /TrapNet >>", TMade::None},
      {"<< /Type /Annot /Subtype /3D >>", TMade::None},     {"<< /Type /Annot /Subtype (Text) >>", TMade::None},
      {"[/Text]", TMade::None},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Body);
    TModelDoc file(OnePage("", {c.Body}));
    const TkwPDAnnotPtr made = TkwPDAnnot::MakeAnnot(&file.Doc, nullptr, file.Doc.GetBaseDoc()->GetObject(4));
    EXPECT_EQ(made != nullptr, c.Made != TMade::None);
    if (c.Made == TMade::Note) {
      EXPECT_NE(dynamic_cast<TkwPDTextAnnot*>(made.get()), nullptr);
    }
    // The null test is needed because the check above is an EXPECT, which lets the test run on
    // after a failure.
    if (c.Made == TMade::Widget && made != nullptr) {
      EXPECT_EQ(made->GetAnnotType(), TkwPDAnnotType::annotWidget);
      EXPECT_TRUE(made.get_deleter().Owned);
    }
  }
  EXPECT_EQ(TkwPDAnnot::MakeAnnot(nullptr, nullptr, nullptr), nullptr);
}

// The same indirect note listed twice appears once; direct notes, which have no number, all appear.
TEST(TkwPDAnnotTest, PageListsEachIndirectAnnotationOnce) {
  // Object 4 is listed twice in a row, then come two direct notes. The widget and the link have no
  // /Contents, so they add no letter to the text collected below.
  TModelDoc file(OnePage("/Annots [4 0 R 4 0 R << /Subtype /Text /Contents (a) >> << /Subtype /Text /Contents (b) >> "
                         "5 0 R 6 0 R]",
                         {"<< /Subtype /Text /Contents (x) >>", "<< /Subtype /Widget >>", "<< /Subtype /Link >>"}));
  std::vector<TkwPDAnnotPtr>* list = file.Doc.GetPage(1)->GetAnnots();
  ASSERT_NE(list, nullptr);
  std::string contents;
  for (const TkwPDAnnotPtr& annot : *list) contents += annot->GetContents();
  EXPECT_EQ(contents, "xab");
  // The list is built once and kept: a second call must return the same vector, because callers
  // hold on to pointers to its elements.
  EXPECT_EQ(list, file.Doc.GetPage(1)->GetAnnots());

  TModelDoc none(OnePage(""));
  // A page without /Annots gives a null list, whereas an /Annots that is not an array gives a list
  // that exists and is empty.
  EXPECT_EQ(none.Doc.GetPage(1)->GetAnnots(), nullptr);
  TModelDoc notArray(OnePage("/Annots 4 0 R", {"<< /Subtype /Text >>"}));
  ASSERT_NE(notArray.Doc.GetPage(1)->GetAnnots(), nullptr);
  EXPECT_TRUE(notArray.Doc.GetPage(1)->GetAnnots()->empty());
}

TEST(TkwPDAnnotTest, MalformedEntriesKeepTheKeptValues) {
  // Object 4 has an entry of the wrong type for nearly every getter, and its /P refers to an
  // object 9 that does not exist. Object 5 has entries of the right type whose contents are
  // unusable in part.
  TModelDoc file(OnePage("", {"<< /Subtype /Text /Rect 5 /F (x) /C 3 /BS 4 /M 7 /Contents 1 /NM [] /T /Name "
                              "/Subtype /Text /Open 1 /State /S /StateModel 2 /P 9 0 R /Type /Annot >>",
                              "<< /Subtype /Text /BS << /S /Q /W (w) >> /C [(r) 0.25] /F -1 >>"}));
  TkwPDTextAnnot bad(&file.Doc, nullptr, Dict(file.Doc, 4));
  EXPECT_EQ(bad.GetRect(), nullptr);
  EXPECT_TRUE(bad.GetFlags().IsEmpty());
  EXPECT_EQ(bad.GetColor().ColorSpace, TkwPDColorSpaceType::Transparent);
  EXPECT_EQ(bad.GetBorderStyle(), TkwAnnotBorderStyle::absSolid);
  EXPECT_EQ(bad.GetBorderWidth(), 1.0);
  EXPECT_EQ(bad.GetDate(), nullptr);
  EXPECT_EQ(bad.GetContents(), "");
  EXPECT_EQ(bad.GetName(), "");
  EXPECT_EQ(bad.GetAuthor(), "");
  EXPECT_EQ(bad.GetPage(), nullptr);
  EXPECT_FALSE(bad.IsValid());
  // Getters differ on a wrong type. For the same /T, which is a name here, GetAuthor above gives
  // an empty string while GetTitle throws, and so do the getters for /Open, /State and
  // /StateModel.
  EXPECT_THROW((void)bad.GetTitle(), ExBadPDFAnnotation);
  EXPECT_THROW((void)bad.GetOpen(), ExBadPDFAnnotation);
  EXPECT_THROW((void)bad.GetState(), ExBadPDFAnnotation);
  EXPECT_THROW((void)bad.GetStateModel(), ExBadPDFAnnotation);

  TkwPDTextAnnot odd(&file.Doc, nullptr, Dict(file.Doc, 5));
  // An unknown style name and a width that is a string each leave the default in place, solid and
  // 1, although the /BS dictionary itself is usable.
  EXPECT_EQ(odd.GetBorderStyle(), TkwAnnotBorderStyle::absSolid);
  EXPECT_EQ(odd.GetBorderWidth(), 1.0);
  const TkwPDColorValue color = odd.GetColor();
  // A component that is not a number counts as 0 and does not spoil the array; the 0.25 after it
  // keeps its place.
  EXPECT_EQ(color.Value[0], 0.0);
  EXPECT_EQ(color.Value[1], 0.25);
  // Only the ten flag bits count.
  EXPECT_EQ(odd.GetFlags().GetBits(), 0x3FFu);
  // An absent /Open simply means false; only a present entry of the wrong type throws.
  EXPECT_FALSE(odd.GetOpen());
}

TEST(TkwPDAnnotTest, SettersWriteTheDictionary) {
  // The first note already has the entries to be changed, one of them a malformed /C, so its
  // setters must replace values. The second lacks them, /BS included, so its setters must create
  // entries.
  TModelDoc file(OnePage("/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R]",
                         {"<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] /C [0 (g)] /Contents (old) /Open false "
                          "/BS << /W 3 >> /F 1 >>",
                          "<< /Type /Annot /Subtype /Text /Rect [0 0 1 1] >>"}));
  std::vector<TkwPDAnnotPtr>& list = *file.Doc.GetPage(1)->GetAnnots();
  // The plain static_cast relies on both dictionaries having /Subtype /Text, for which the page
  // builds a TkwPDTextAnnot.
  auto& first = static_cast<TkwPDTextAnnot&>(*list[0]);
  auto& second = static_cast<TkwPDTextAnnot&>(*list[1]);
  first.SetFlags({TkwPDAnnotFlag::afPrint, TkwPDAnnotFlag::afLocked});
  first.SetColor({TkwPDColorSpaceType::DeviceRGB, {0.25, 0.5, 0.75, 0}});
  first.SetContents(kCyrillic);
  first.SetBorderWidth(0.5);
  first.SetBorderStyle(TkwAnnotBorderStyle::absBeveled);
  first.SetOpen(true);
  second.SetTitle("Tim");
  second.SetName("name");
  second.SetColor({TkwPDColorSpaceType::DeviceRGB, {1, 0, 0, 0}});
  second.SetBorderStyle(TkwAnnotBorderStyle::absUnderline);
  second.SetFlags({TkwPDAnnotFlag::afHidden});
  second.SetState("Rejected");
  EXPECT_EQ(second.GetAuthor(), "Tim");

  TModelDoc saved(SaveToBytes(file.Doc));
  TkwPDDictionary& one = *Dict(saved.Doc, 4);
  // Print is 4 and Locked is 128, so /F is 132; the 1 stored before is replaced, not merged.
  EXPECT_EQ(Number(one.LookUp("F")), 132);
  // TkwPDColorValue has four slots, but an RGB colour writes three numbers. The old array of two
  // elements has to grow.
  EXPECT_EQ(Numbers(one.LookUp("C")), "0.25 0.5 0.75");
  EXPECT_EQ(PDFStringToUTF8(one.LookUp("Contents")), kCyrillic);
  // Text beyond ASCII is stored as UTF-16BE behind the mark FE FF, two bytes for each of these
  // letters, not as the UTF-8 that was passed in.
  EXPECT_EQ(PDFStringBytes(one.LookUp("Contents")), "\xFE\xFF\x04\x10\x04\x3D\x04\x30");
  auto* border = dynamic_cast<TkwPDDictionary*>(one.LookUp("BS"));
  ASSERT_NE(border, nullptr);
  // The stored width was the integer 3. The entry has to change its type to real, or 0.5 would
  // lose its fraction.
  EXPECT_TRUE(border->LookUp("W")->IsReal());
  EXPECT_EQ(Number(border->LookUp("W")), 0.5);
  EXPECT_TRUE(border->LookUp("S")->IsName("B"));
  TkwPDTextAnnot reread(&saved.Doc, nullptr, &one);
  EXPECT_TRUE(reread.GetOpen());
  EXPECT_EQ(reread.GetContents(), kCyrillic);

  TkwPDDictionary& two = *Dict(saved.Doc, 5);
  EXPECT_EQ(PDFStringToUTF8(two.LookUp("T")), "Tim");
  EXPECT_EQ(PDFStringToUTF8(two.LookUp("NM")), "name");
  EXPECT_EQ(PDFStringToUTF8(two.LookUp("State")), "Rejected");
  EXPECT_EQ(Numbers(two.LookUp("C")), "1 0 0");
  EXPECT_EQ(Number(two.LookUp("F")), 2);
  auto* added = dynamic_cast<TkwPDDictionary*>(two.LookUp("BS"));
  ASSERT_NE(added, nullptr);
  EXPECT_TRUE(added->LookUp("S")->IsName("U"));
}

TEST(TkwPDAnnotTest, UnboundNoteKeepsWhatIsSet) {
  TkwPDTextAnnot note;
  // A side of -1 is the mark for "not yet known", so a new rectangle starts out with -1 on each
  // side. It does exist, though, and can be filled in place, as is done below.
  EXPECT_EQ(Sides(note.GetRect()), "-1 -1 -1 -1");
  EXPECT_EQ(note.GetBorderWidth(), 1.0);
  EXPECT_EQ(note.GetOpacity(), 1.0);
  EXPECT_FALSE(note.GetOpen());
  EXPECT_EQ(note.GetNormalAP(), nullptr);
  EXPECT_EQ(note.GetInReplyToAnnot(), nullptr);
  note.SetTitle("t");
  note.SetContents(kCyrillic);
  note.GetRect()->SetValues(1, 2, 3, 4);
  note.SetFlags({TkwPDAnnotFlag::afNoZoom});
  EXPECT_EQ(note.GetTitle(), "t");
  EXPECT_EQ(note.GetContents(), kCyrillic);
  EXPECT_EQ(Sides(note.GetRect()), "1 2 3 4");
  EXPECT_EQ(note.GetFlags(), TkwPDAnnotFlags{TkwPDAnnotFlag::afNoZoom});
  TRecordingDevice device;
  note.Display(device, 72, 72);
  // Not even a page start is logged, so a note without an appearance leaves the device untouched.
  EXPECT_TRUE(device.GetLog().empty());
}

// ---- appearance streams

std::string Form(const std::string& entries, const std::string& data = "0 0 10 20 re f") {
  return StreamObject("/Type /XObject /Subtype /Form " + entries, data);
}

TEST(TkwPDAnnotTest, AppearanceIsChosenByState) {
  struct TCase {
    const char* Annot;
    const char* Chosen;  // object number of the form, or "none"
  };
  // Object 5 is a form, 6 the "off" form, 7 a stream without /Subtype, which still counts as a
  // form, and 8 an image, which does not. When /N is a dictionary, /AS picks the entry; a state it
  // lacks falls back to /Off, and without /Off there is no form. A missing /AS does not select the
  // lone /Yes, and /D never stands in for /N.
  const TCase cases[] = {
      {"/AP << /N 5 0 R >>", "5"},
      {"/AP << /N << /Yes 5 0 R /Off 6 0 R >> >> /AS /Yes", "5"},
      {"/AP << /N << /Yes 5 0 R /Off 6 0 R >> >> /AS /No", "6"},
      {"/AP << /N << /Off 6 0 R >> >> /AS /Yes", "6"},
      {"/AP << /N << /Yes 5 0 R >> >> /AS /No", "none"},
      {"/AP << /N << /Yes 5 0 R >> >>", "none"},
      {"/AP << /N 7 0 R >>", "7"},
      {"/AP << /N 8 0 R >>", "none"},
      {"/AP << /D 5 0 R >>", "none"},
      {"/AP 5 0 R", "none"},
      {"", "none"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Annot);
    TModelDoc file(OnePage("", {std::string("<< /Subtype /Text /Rect [0 0 10 20] ") + c.Annot + " >>",
                                Form("/BBox [0 0 10 20]"), Form("/BBox [0 0 1 1]"),
                                StreamObject("/BBox [0 0 10 20]", "0 0 5 5 re f"),
                                StreamObject("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                             "/ColorSpace /DeviceGray", "\x80")}));
    TkwPDTextAnnot note(&file.Doc, nullptr, Dict(file.Doc, 4));
    TkwPDAppearanceStream* ap = note.GetNormalAP();
    // The appearance object exists even when no form was chosen, so what tells the cases apart is
    // a null GetFormXObject. It is also made once and returned again on later calls.
    ASSERT_NE(ap, nullptr);
    EXPECT_EQ(ap, note.GetNormalAP());
    auto* form = dynamic_cast<TkwPDForm*>(ap->GetFormXObject());
    EXPECT_EQ(form != nullptr ? std::to_string(form->GetBaseObject()->GetObjNumber()) : "none", c.Chosen);
    EXPECT_EQ(Sides(ap->GetDestRect()), "0 0 10 20");
  }
}

// Display draws the form's box from the device origin: a box at the origin, a box moved back there by
// the form's matrix (as many writers place appearances) and a box elsewhere with no matrix.
TEST(TkwPDAnnotTest, DisplayDrawsTheAppearanceFromTheDeviceOrigin) {
  struct TCase {
    const char* FormEntries;
    const char* Data;
    const char* Fill;
  };
  // At 144 dpi a point is two pixels, so a box of 10 by 20 comes out as 20 by 40, and the /Rect at
  // 100, 100 must not show. In the last row the matrix maps (x, y) to (10 - y, x): the corner (0,
  // 0) goes to (10, 0) and is logged as 20 0, and (20, 0) goes to (10, 20), logged as 20 40.
  const TCase cases[] = {
      {"/BBox [0 0 10 20]", "0 0 10 20 re f", "Fill m 0 0 l 20 0 l 20 40 l 0 40 l 0 0 h"},
      {"/BBox [70 700 80 720] /Matrix [1 0 0 1 -70 -700]", "70 700 10 20 re f",
       "Fill m 0 0 l 20 0 l 20 40 l 0 40 l 0 0 h"},
      {"/BBox [70 700 80 720]", "70 700 10 20 re f", "Fill m 0 0 l 20 0 l 20 40 l 0 40 l 0 0 h"},
      {"/BBox [0 0 20 10] /Matrix [0 1 -1 0 10 0]", "0 0 20 10 re f", "Fill m 20 0 l 20 40 l 0 40 l 0 0 l 20 0 h"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.FormEntries);
    TModelDoc file(OnePage("/MediaBox [0 0 612 792] /Annots [4 0 R]",
                           {"<< /Subtype /Text /Rect [100 100 110 120] /AP << /N 5 0 R >> >>",
                            Form(c.FormEntries, c.Data)}));
    TImageDevice device;
    file.Doc.GetPage(1)->GetAnnots()->front()->Display(device, 144, 144);
    const std::vector<std::string>& log = device.GetLog();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().rfind("StartPage 1 ", 0), 0u) << log.front();
    EXPECT_EQ(log.back(), "EndPage");
    std::string fills;
    // rfind with position 0 tests for a prefix. The line is cut at " fill=" so that only the path
    // is compared and not the colour that follows.
    for (const std::string& line : log)
      if (line.rfind("Fill ", 0) == 0) fills += line.substr(0, line.find(" fill="));
    EXPECT_EQ(fills, c.Fill) << device.GetText();
  }
}

// A font the appearance names but its resources lack comes from the AcroForm's /DR; one of its own is
// taken first. The /DR's font is ZapfDingbats, the appearance's own Helvetica (named Arial by the model).
TEST(TkwPDAnnotTest, AppearanceFontsMissingFromTheResourcesComeFromTheForm) {
  // Records which font is really in the state after each font selection, since the drawing log
  // alone is not compared here.
  struct TFontDevice : TImageDevice {
    std::string Fonts;  // the base font of each font selected
    void UpdateFont(TkwPDState& state) override {
      TImageDevice::UpdateFont(state);
      // The font is null when the name was found nowhere; nothing is then recorded, which is the
      // empty result expected for the row without a form.
      if (state.GetFont() != nullptr) Fonts += std::string(state.GetFont()->GetName()) + ";";
    }
  };
  const std::string dingbats = "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>";
  const std::string helvetica = "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>";
  const std::string dr = "/AcroForm << /Fields [4 0 R] /DR << /Font << /ZaDb 6 0 R >> >> >>";
  struct TCase {
    const char* Name;
    std::string Resources, Catalog;
    const char* Fonts;
  } cases[] = {
      {"no resources", "", dr, "ZapfDingbats;"},
      {"resources without the font", "/Resources << /Font << /Helv 7 0 R >> >>", dr, "ZapfDingbats;"},
      {"empty font dictionary", "/Resources << /Font << >> >>", dr, "ZapfDingbats;"},
      {"the appearance's own font", "/Resources << /Font << /ZaDb 7 0 R >> >>", dr, "Arial;"},
      {"no form", "", "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Numbers follow the order of this list: 4 is the widget, 5 its appearance, 6 the Dingbats
    // font and 7 Helvetica. The references in `dr` and in the table above depend on it.
    TModelDoc file(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                              Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R]"),
                              "<< /Subtype /Widget /FT /Btn /T (c) /F 4 /Rect [100 100 120 120] /AS /Yes "
                              "/AP << /N << /Yes 5 0 R >> >> >>",
                              Form("/BBox [0 0 20 20] " + c.Resources, "BT /ZaDb 12 Tf 2 4 Td (4) Tj ET"),
                              dingbats, helvetica},
                             c.Catalog));
    TFontDevice device;
    file.Doc.GetPage(1)->GetAnnots()->front()->Display(device, 72, 72);
    EXPECT_EQ(device.Fonts, c.Fonts) << device.GetText();
  }
}

TEST(TkwPDAnnotTest, DisplayWithoutAFormDrawsNothing) {
  // Three ways to end up without a form: no /AP, an /N that is an image, and a state that has
  // neither its own entry nor an /Off entry to fall back to.
  const char* appearances[] = {"", "/AP << /N 5 0 R >>", "/AP << /N << /On 6 0 R >> >> /AS /Off"};
  for (const char* appearance : appearances) {
    SCOPED_TRACE(appearance);
    TModelDoc file(OnePage("", {std::string("<< /Subtype /Text ") + appearance + " >>",
                                StreamObject("/Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                             "/ColorSpace /DeviceGray", "\x80"),
                                Form("/BBox [0 0 1 1]")}));
    TkwPDTextAnnot note(&file.Doc, nullptr, Dict(file.Doc, 4));
    TRecordingDevice device;
    note.Display(device, 72, 72);
    EXPECT_TRUE(device.GetLog().empty()) << device.GetText();
  }
}

// ---- new notes and replies

TEST(TkwPDAnnotTest, InsertedNoteWritesItsEntriesAndTheIcon) {
  TModelDoc file(OnePage("/MediaBox [0 0 612 792]"));
  TkwPDPage& page = *file.Doc.GetPage(1);
  // Asking first makes the page remember that it has no annotations; the insertion has to replace
  // that answer, as the next look at the list checks.
  ASSERT_EQ(page.GetAnnots(), nullptr);
  TkwPDTextAnnot note;
  // These are top-down points, set before insertion: 100 from the upper edge down to 118.
  note.GetRect()->SetValues(100, 100, 118, 118);
  note.SetTitle("Tim");
  note.SetContents("first");
  note.SetName("n-1");
  note.SetFlags({TkwPDAnnotFlag::afPrint, TkwPDAnnotFlag::afNoZoom});
  note.SetBorderStyle(TkwAnnotBorderStyle::absDashed);
  note.SetOpen(true);
  page.InsertAnnotation(note, nullptr);

  ASSERT_NE(page.GetAnnots(), nullptr);
  ASSERT_EQ(page.GetAnnots()->size(), 1u);
  TkwPDAnnot& made = *page.GetAnnots()->front();
  EXPECT_EQ(made.GetContents(), "first");
  // The inserted note is read back like a stored one, so Top is the flipped lower edge, 792 - 674
  // = 118, and Bottom is 792 - 692 = 100, the reverse of what was set above.
  EXPECT_EQ(made.GetBounds(), (TRect{100, 118, 118, 100}));

  TModelDoc saved(SaveToBytes(file.Doc));
  auto* annots = dynamic_cast<TkwPDArray*>(saved.Doc.GetPage(1)->GetDictionary()->LookUp("Annots"));
  ASSERT_NE(annots, nullptr);
  ASSERT_EQ(annots->GetLength(), 1);
  auto* dict = dynamic_cast<TkwPDDictionary*>(annots->Get(0));
  ASSERT_NE(dict, nullptr);
  EXPECT_TRUE(dict->IsDict("Annot"));
  EXPECT_TRUE(dict->LookUp("Subtype")->IsName("Text"));
  EXPECT_EQ(Numbers(dict->LookUp("Rect")), "100 674 118 692");
  // Colour, opacity, date, dash pattern and border width were not set on the note; the insertion
  // writes defaults for them, yellow in the case of /C.
  EXPECT_EQ(Numbers(dict->LookUp("C")), "1 1 0");
  // Print is 4 and NoZoom is 8, together 12.
  EXPECT_EQ(Number(dict->LookUp("F")), 12);
  EXPECT_EQ(Number(dict->LookUp("CA")), 1);
  EXPECT_EQ(PDFStringToUTF8(dict->LookUp("T")), "Tim");
  EXPECT_EQ(PDFStringToUTF8(dict->LookUp("NM")), "n-1");
  EXPECT_EQ(PDFStringToUTF8(dict->LookUp("Contents")), "first");
  EXPECT_EQ(PDFStringBytes(dict->LookUp("M")).rfind("D:", 0), 0u);
  EXPECT_EQ(dict->LookUp("IRT"), nullptr);
  auto* border = dynamic_cast<TkwPDDictionary*>(dict->LookUp("BS"));
  ASSERT_NE(border, nullptr);
  EXPECT_TRUE(border->LookUp("S")->IsName("D"));
  EXPECT_EQ(Numbers(border->LookUp("D")), "3 2");
  EXPECT_EQ(Number(border->LookUp("W")), 1);

  TkwPDTextAnnot reread(&saved.Doc, saved.Doc.GetPage(1), dict);
  EXPECT_TRUE(reread.GetOpen());
  auto* form = dynamic_cast<TkwPDForm*>(reread.GetNormalAP()->GetFormXObject());
  ASSERT_NE(form, nullptr);
  // The icon's box starts at 0 and has the size of the note's rectangle, 118 - 100 = 18 each way.
  EXPECT_EQ(Sides(form->GetBBox()), "0 0 18 18");
  // Every operand stands apart from its operator: readers that take "-3.831l" for one unknown token drop
  // a corner of the icon.
  const std::vector<std::uint8_t> data =
      ReadDecodedData(*static_cast<TkwPDStream*>(form->GetBaseObject()), 1 << 16);
  // An empty stream would skip the loop below and pass without a single byte being looked at.
  ASSERT_FALSE(data.empty());
  for (std::size_t i = 1; i < data.size(); ++i)
    EXPECT_FALSE(std::isdigit(data[i - 1]) && std::isalpha(data[i])) << "at " << i;
  // The icon draws a filled square under a filled and stroked bubble, inside its box.
  TImageDevice device;
  reread.Display(device, 72, 72);
  int fills = 0;
  int strokes = 0;
  for (const std::string& line : device.GetLog()) {
    fills += line.rfind("Fill ", 0) == 0;
    strokes += line.rfind("Stroke ", 0) == 0;
  }
  EXPECT_EQ(fills, 2) << device.GetText();
  EXPECT_EQ(strokes, 1);
}

// A reply copies the rectangle of the note it answers and lands on its /Rect, with /IRT and no icon; its
// Cyrillic contents survive saving.
TEST(TkwPDAnnotTest, ReplyLandsOnTheAnnotationItAnswers) {
  // The page box starts at 50, so the upper edge 842 differs from the height 792; mixing them up
  // would move the reply by 50. The annotation array is an object of its own, so the insertion has
  // to extend one that is reached through a reference.
  TModelDoc file(OnePage("/MediaBox [0 50 612 842] /Annots 5 0 R",
                         {"<< /Type /Annot /Subtype /Text /Rect [100 700 118 718] /Contents (question) >>",
                          "[4 0 R]"}));
  TkwPDPage& page = *file.Doc.GetPage(1);
  TkwPDAnnot& question = *page.GetAnnots()->front();
  TkwPDTextAnnot reply;
  // The question's sides are 842 - 700 = 142 and 842 - 718 = 124. Copied as they are and flipped
  // back on insertion, they give 700 and 718 again.
  reply.GetRect()->Assign(*question.GetRect());
  reply.SetContents(kCyrillic);
  page.InsertTextAnnot(reply, &question);
  ASSERT_EQ(page.GetAnnots()->size(), 2u);
  EXPECT_TRUE(page.GetAnnots()->back()->IsReply());

  TModelDoc saved(SaveToBytes(file.Doc));
  std::vector<TkwPDAnnotPtr>& list = *saved.Doc.GetPage(1)->GetAnnots();
  ASSERT_EQ(list.size(), 2u);
  TkwPDDictionary& answer = *list[1]->GetDictionary();
  EXPECT_EQ(Numbers(answer.LookUp("Rect")), "100 700 118 718");
  EXPECT_EQ(answer.LookUp("AP"), nullptr);
  EXPECT_EQ(list[1]->GetContents(), kCyrillic);
  const TkwPDAnnotPtr answered = list[1]->GetInReplyToAnnot();
  ASSERT_NE(answered, nullptr);
  EXPECT_EQ(answered->GetContents(), "question");
  // The answered note is made on request, with the reply as its parent element, so it is not the
  // entry from the page's list.
  EXPECT_EQ(answered->GetParentElement(), list[1].get());
}

TEST(TkwPDAnnotTest, InsertionExtendsWhateverAnnotsHolds) {
  struct TCase {
    const char* PageEntry;
    const char* Before;  // the /Annots elements before the new reference
  };
  // An /Annots that holds a single annotation instead of an array, by reference or directly, must
  // not be lost: it becomes the first element of a new array.
  const TCase cases[] = {
      {"/Annots [4 0 R]", "4"},
      {"/Annots 4 0 R", "4"},
      {"/Annots << /Subtype /Text >>", "direct"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.PageEntry);
    TModelDoc file(OnePage(std::string("/MediaBox [0 0 612 792] ") + c.PageEntry, {"<< /Subtype /Text >>"}));
    TkwPDPage& page = *file.Doc.GetPage(1);
    TkwPDTextAnnot note;
    page.InsertTextAnnot(note, nullptr);
    TModelDoc saved(SaveToBytes(file.Doc));
    TkwPDDictionary* dict = saved.Doc.GetPage(1)->GetDictionary();
    auto* annots = dynamic_cast<TkwPDArray*>(dict->LookupRefObj("Annots"));
    ASSERT_NE(annots, nullptr);
    ASSERT_EQ(annots->GetLength(), 2);
    // GetRefObj hands back the element without following the reference, which is what makes an
    // indirect entry and a direct one distinguishable here.
    TkwPDBaseObject* first = annots->GetRefObj(0);
    EXPECT_EQ(first->IsIndirectRef() ? std::to_string(first->GetObjNumber()) : "direct", c.Before);
    EXPECT_TRUE(annots->GetRefObj(1)->IsIndirectRef());
  }
}

// A direct annotation dictionary has no number to refer to: a note answering it is written without /IRT
// rather than with a reference to nothing.
TEST(TkwPDAnnotTest, ReplyToADirectAnnotationHasNoIRT) {
  TModelDoc file(OnePage("/MediaBox [0 0 612 792] /Annots [<< /Subtype /Text /Rect [0 0 1 1] >>]"));
  TkwPDPage& page = *file.Doc.GetPage(1);
  TkwPDTextAnnot reply;
  page.InsertTextAnnot(reply, page.GetAnnots()->front().get());
  ASSERT_EQ(page.GetAnnots()->size(), 2u);
  EXPECT_FALSE(page.GetAnnots()->back()->IsReply());
}

// A note saved into a file: pdftoppm draws its icon inside its rectangle and nowhere else. With a reply
// with Cyrillic contents added, qpdf finds the file sound and reads the reply's text and link. (A reply has
// no appearance of its own, and readers draw one of theirs for it; so the drawing is checked first.)
TEST(TkwPDAnnotTest, SavedNotesPassTheOracles) {
  if (RunCommand("command -v qpdf").empty() || RunCommand("command -v pdftoppm").empty())
    GTEST_SKIP() << "qpdf or pdftoppm is not installed (scripts/setup.sh installs them)";
  // The page content is an empty stream, so each mark found in the rendered image must come from
  // the icon.
  TModelDoc file(OnePage("/MediaBox [0 0 200 200] /Contents 4 0 R", {StreamObject("", "")}));
  TkwPDPage& page = *file.Doc.GetPage(1);
  TkwPDTextAnnot note;
  note.GetRect()->SetValues(20, 20, 38, 38);
  note.SetFlags({TkwPDAnnotFlag::afPrint});
  note.SetContents("question");
  page.InsertAnnotation(note, nullptr);

  // The process number keeps test runs going on at the same time out of each other's files.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("kw_notes_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string pdf = (dir / "notes.pdf").string();
  // The stream is a temporary, destroyed at the end of this statement; that flushes and closes the
  // file before pdftoppm opens it.
  std::ofstream(pdf, std::ios::binary) << SaveToBytes(file.Doc);
  // At 72 dpi a pixel is a point, so the note's rectangle can be used directly as pixel
  // coordinates. With -singlefile the output is notes.ppm, without a page number in the name.
  RunCommand("pdftoppm -r 72 -singlefile '" + pdf + "' '" + (dir / "notes").string() + "' 2>&1");
  std::ifstream in(dir / "notes.ppm", std::ios::binary);
  std::string magic;
  int width = 0, height = 0, maxValue = 0;
  in >> magic >> width >> height >> maxValue;
  // One whitespace byte separates the header from the samples. Left unread, it would shift each
  // colour component by one.
  in.get();
  ASSERT_EQ(magic, "P6");
  ASSERT_EQ(width, 200);
  ASSERT_EQ(height, 200);
  std::vector<unsigned char> pixels(static_cast<std::size_t>(width * height * 3));
  in.read(reinterpret_cast<char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
  int yellowInside = 0, markedOutside = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      // Three bytes a pixel, with rows running from the top down as the note's sides do, so no
      // flip is needed: pixel (20, 20) starts at byte (20 * 200 + 20) * 3 = 12060.
      const unsigned char* p = &pixels[static_cast<std::size_t>((y * width + x) * 3)];
      const bool inside = x >= 20 && x < 38 && y >= 20 && y < 38;
      // The icon's outline reaches its box edge: anti-aliasing may touch the pixels just beside it.
      const bool beside = x >= 19 && x < 39 && y >= 19 && y < 39;
      if (inside && p[0] > 200 && p[1] > 200 && p[2] < 80) ++yellowInside;
      if (!beside && (p[0] < 250 || p[1] < 250 || p[2] < 250)) ++markedOutside;
    }
  // The rectangle covers 18 * 18 = 324 pixels; a modest threshold leaves room for the outline and
  // for blended edges.
  EXPECT_GT(yellowInside, 40);
  EXPECT_EQ(markedOutside, 0);

  TkwPDTextAnnot reply;
  reply.GetRect()->Assign(*page.GetAnnots()->front()->GetRect());
  reply.SetContents(kCyrillic);
  page.InsertAnnotation(reply, page.GetAnnots()->front().get());
  std::ofstream(pdf, std::ios::binary | std::ios::trunc) << SaveToBytes(file.Doc);
  const std::string check = RunCommand("qpdf --check '" + pdf + "' 2>&1");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  const std::string json = RunCommand("qpdf --json=2 '" + pdf + "' 2>&1");
  // In its JSON, qpdf marks a text string with "u:" and gives it in UTF-8, so the UTF-16 in the
  // file can be compared with the same constant.
  EXPECT_NE(json.find(std::string("\"/Contents\": \"u:") + kCyrillic + "\""), std::string::npos) << json;
  // Saving numbers objects afresh: the reply names whatever number the note now has.
  const std::size_t irt = json.find("\"/IRT\": \"");
  ASSERT_NE(irt, std::string::npos) << json;
  // The text searched for is 9 characters long, so irt + 9 is where the value starts. It runs to
  // the next quote and has the form "4 0 R", which is also how qpdf names the object after "obj:".
  const std::string target = json.substr(irt + 9, json.find('"', irt + 9) - irt - 9);
  const std::size_t object = json.find("\"obj:" + target + "\"");
  ASSERT_NE(object, std::string::npos) << target;
  // The search stays between this object's key and the next one, so the question's text elsewhere
  // in the file cannot satisfy it. If there is no next key, the range runs to the end of the
  // output.
  EXPECT_NE(json.substr(object, json.find("\"obj:", object + 1) - object).find("\"u:question\""), std::string::npos);
  // After a failure the directory stays, so the PDF and the image can be looked at.
  if (!::testing::Test::HasFailure()) std::filesystem::remove_all(dir);
}
}  // namespace
}  // namespace kw::test
