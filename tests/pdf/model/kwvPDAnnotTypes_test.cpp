/*
 * Checks the annotation classes against small PDF documents built from text. TAnnotDoc builds a
 * one-page document; Annot() hands out the element made for an annotation and Dict() the
 * dictionary behind it, so a test can call a setter on one and see the stored entry in the other
 * through Entry(). Most position checks rest on the page height of 792: setters take y from the
 * top down, while the file stores it from the bottom up. Elements constructed without a document
 * show the values kept when there is no dictionary. The last test saves its changes and lets qpdf
 * read them.
 */
#include "kwvPDAnnotTypes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FontTestUtil.h"
#include "ModelTestUtil.h"
#include "Streams.h"
#include "kwvFont.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBoolean.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDReal.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"
#include "pdf/content/RecordingDevice.h"

namespace kw::test {
namespace {

// Catalog 1, pages 2, page 3 (612 x 792 points) listing the annotations 4.. in /Annots; then any more objects.
struct TAnnotDoc {
  // The annotations take the object numbers from 4 upwards and the further objects follow
  // directly. With three annotations, the first entry of more is object 7, and references written
  // in the test text must count accordingly.
  explicit TAnnotDoc(const std::vector<std::string>& annots, const std::vector<std::string>& more = {})
      : File(Build(annots, more)) {}

  static std::string Build(const std::vector<std::string>& annots, const std::vector<std::string>& more) {
    std::string list;
    // Objects 1 to 3 are the catalog, the page tree and the page, so the annotation at index 0 is
    // referenced as "4 0 R" and the one at index 2 as "6 0 R".
    for (std::size_t i = 0; i < annots.size(); ++i) list += std::to_string(i + 4) + " 0 R ";
    std::vector<std::string> bodies = {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                       Page(2, "/MediaBox [0 0 612 792] /Annots [" + list + "]")};
    // The order of these two insertions fixes the object numbers. The page's /Annots list was
    // already written for annotations that follow it directly, so more has to come last.
    bodies.insert(bodies.end(), annots.begin(), annots.end());
    bodies.insert(bodies.end(), more.begin(), more.end());
    return BuildTree(bodies);
  }

  TkwPDPage& GetPage() { return *File.Doc.GetPage(1); }
  // The element MakeAnnot made for annotation index, as T (nullptr for another class).
  template <typename T>
  T* Annot(std::size_t index) {
    // The index counts the elements the page made, which equals the position in the constructor's
    // list only as long as no earlier annotation was left out. An index past the end throws from
    // at().
    return dynamic_cast<T*>(GetPage().GetAnnots()->at(index).get());
  }
  // Returns the dictionary the element itself works on, so a change made here is visible to the
  // element's getters and the other way round.
  TkwPDDictionary& Dict(std::size_t index) { return *GetPage().GetAnnots()->at(index)->GetDictionary(); }

  // Owns the document. References obtained through GetPage(), Annot() and Dict() point into it and
  // must not be used after the TAnnotDoc is gone.
  TModelDoc File;
};

// An entry in PDF syntax, numbers as the trace writes them; "-" when absent.
std::string Show(const TkwPDBaseObject* value) {
  if (value == nullptr) return "-";
  if (const auto* real = dynamic_cast<const TkwPDReal*>(value))
    return TRecordingDevice::Num(static_cast<double>(real->GetValue()));
  if (const auto* integer = dynamic_cast<const TkwPDInteger*>(value)) return std::to_string(integer->GetValue());
  if (const auto* name = dynamic_cast<const TkwPDName*>(value)) return "/" + name->GetValue();
  // The brackets tell the two string forms apart, and the value between them is printed as it is
  // held, without decoding or escaping.
  if (const auto* text = dynamic_cast<const TkwPDString*>(value))
    return text->IsHexString() ? "<" + text->GetValue() + ">" : "(" + text->GetValue() + ")";
  // Elements are shown recursively, with one blank between them and none at the ends, so an empty
  // array gives "[]".
  if (const auto* array = dynamic_cast<const TkwPDArray*>(value)) {
    std::string out = "[";
    for (int i = 0; i < array->GetLength(); ++i) out += (i > 0 ? " " : "") + Show(array->Get(i));
    return out + "]";
  }
  if (auto* dict = dynamic_cast<TkwPDDictionary*>(const_cast<TkwPDBaseObject*>(value))) {
    std::string out = "<<";
    // Only these three keys are shown, in this fixed order whatever the order in the dictionary. A
    // dictionary with other entries alone prints as "<< >>", so a test on other keys has to look
    // them up itself.
    for (const char* key : {"S", "I", "CA"})
      if (dict->LookUp(key) != nullptr) out += " /" + std::string(key) + " " + Show(dict->LookUp(key));
    return out + " >>";
  }
  // A value of a type not handled above gives "?", which keeps it distinct from the "-" of an
  // absent entry.
  return "?";
}

std::string Entry(TkwPDDictionary& dict, std::string_view key) { return Show(dict.LookUp(key)); }

// Prints the components without regard to the colour space. A transparent colour looks like any
// other here, so tests that care about it compare ColorSpace separately.
std::string Rgb(const TkwPDColorValue& color) {
  return TRecordingDevice::Num(color.Value[0]) + " " + TRecordingDevice::Num(color.Value[1]) + " " +
         TRecordingDevice::Num(color.Value[2]);
}

// Being a function template, it gives a plain function pointer for each class, which is what lets
// the table in the next test hold the class to expect.
template <typename T>
bool IsA(TkwPDAnnot* annot) {
  return dynamic_cast<T*>(annot) != nullptr;
}

TEST(TkwPDAnnotTypesTest, MakeAnnotMakesTheClassOfEachSubtype) {
  // One row pairs the name written into the file with the enum value and the class that must come
  // out of it.
  struct TCase {
    const char* Subtype;
    TkwPDAnnotType Type;
    bool (*IsClass)(TkwPDAnnot*);
  };
  const TCase cases[] = {
      {"Circle", TkwPDAnnotType::annotCircle, &IsA<TkwPDCircleAnnot>},
      {"Ink", TkwPDAnnotType::annotInk, &IsA<TkwPDInkAnnot>},
      {"Highlight", TkwPDAnnotType::annotHighlight, &IsA<TkwPDHighlightAnnot>},
      {"Squiggly", TkwPDAnnotType::annotSquiggly, &IsA<TkwPDSquigglyAnnot>},
      {"StrikeOut", TkwPDAnnotType::annotStrikeOut, &IsA<TkwPDStrikeOutAnnot>},
      {"Underline", TkwPDAnnotType::annotUnderline, &IsA<TkwPDUnderlineAnnot>},
      {"Caret", TkwPDAnnotType::annotCaret, &IsA<TkwPDCaretAnnot>},
      {"FileAttachment", TkwPDAnnotType::annotFileAttachment, &IsA<TkwPDFileAttachmentAnnot>},
      {"Sound", TkwPDAnnotType::annotSound, &IsA<TkwPDSoundAnnot>},
      {"Movie", TkwPDAnnotType::annotMovie, &IsA<TkwPDMovieAnnot>},
      {"Screen", TkwPDAnnotType::annotScreen, &IsA<TkwPDScreenAnnot>},
      {"Popup", TkwPDAnnotType::annotPopup, &IsA<TkwPDPopUpAnnot>},
      {"Line", TkwPDAnnotType::annotLine, &IsA<TkwPDLineAnnot>},
      {"Link", TkwPDAnnotType::annotLink, &IsA<TkwPDLinkAnnot>},
      {"Text", TkwPDAnnotType::annotText, &IsA<TkwPDTextAnnot>},
      {"Square", TkwPDAnnotType::annotSquare, &IsA<TkwPDSquareAnnot>},
      {"Polygon", TkwPDAnnotType::annotPolygon, &IsA<TkwPDPolygonAnnot>},
      {"PolyLine", TkwPDAnnotType::annotPolyLine, &IsA<TkwPDPolyLineAnnot>},
      {"Stamp", TkwPDAnnotType::annotStamp, &IsA<TkwPDRubberStampAnnot>},
      {"FreeText", TkwPDAnnotType::annotFreeText, &IsA<TkwPDFreeTextAnnot>},
  };
  std::vector<std::string> annots;
  for (const TCase& c : cases)
    annots.push_back("<< /Type /Annot /Subtype /" + std::string(c.Subtype) + " /Rect [0 0 10 10] >>");
  // Kinds without a class are left out of the page's list.
  for (const char* other : {"PrinterMark", "TrapNet", "Watermark", "3D", "Unknown"})
    annots.push_back("<< /Type /Annot /Subtype /" + std::string(other) + " /Rect [0 0 10 10] >>");
  TAnnotDoc doc(annots);
  // The five kinds without a class were added after the table's rows. The equal size shows that
  // they were dropped, and index i still belongs to row i.
  ASSERT_EQ(doc.GetPage().GetAnnots()->size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].Subtype);
    TkwPDAnnot* annot = doc.GetPage().GetAnnots()->at(i).get();
    EXPECT_TRUE(cases[i].IsClass(annot));
    EXPECT_EQ(annot->GetAnnotType(), cases[i].Type);
  }
}

TEST(TkwPDAnnotTypesTest, LineReadsAndWritesItsEntries) {
  // The first line annotation has every entry the test reads, with a fraction in /L to show that
  // values are not rounded. The second has none of them and serves for the missing cases.
  TAnnotDoc doc({"<< /Subtype /Line /Rect [0 0 50 50] /L [10 20 30.5 40] /LE [/OpenArrow /ROpenArrow] "
                 "/IC [1 0.5 0] /LL 12 >>",
                 "<< /Subtype /Line /Rect [0 0 50 50] >>"});
  TkwPDLineAnnot& line = *doc.Annot<TkwPDLineAnnot>(0);
  EXPECT_EQ(line.GetX1(), 10);
  EXPECT_EQ(line.GetY1(), 20);
  EXPECT_EQ(line.GetX2(), 30.5);
  EXPECT_EQ(line.GetY2(), 40);
  EXPECT_EQ(line.GetLineBeginningStyle(), TkwLineStyle::laOpenArrow);
  EXPECT_EQ(line.GetLineEndingStyle(), TkwLineStyle::laROpenArrow);
  EXPECT_EQ(Rgb(line.GetInteriorColor()), "1 0.5 0");
  EXPECT_EQ(line.GetInteriorColor().ColorSpace, TkwPDColorSpaceType::DeviceRGB);
  EXPECT_EQ(line.GetLeaderLines(), 12);
  EXPECT_EQ(line.GetMeasure(), nullptr);

  // Y is top-down: 100 from the top of a 792-point page is stored as 692, and read back as stored.
  line.SetY1(100);
  // Only y is turned over; an x goes into the array as given. The other numbers of /L keep their
  // stored values, so 10 and 40 are still there afterwards.
  line.SetX2(7);
  line.SetLineEndingStyle(TkwLineStyle::laSlash);
  line.SetInteriorColor({TkwPDColorSpaceType::DeviceRGB, {0, 0, 1, 0}});
  EXPECT_EQ(Entry(doc.Dict(0), "L"), "[10 692 7 40]");
  EXPECT_EQ(Entry(doc.Dict(0), "LE"), "[/OpenArrow /Slash]");
  EXPECT_EQ(Entry(doc.Dict(0), "IC"), "[0 0 1]");
  EXPECT_EQ(line.GetY1(), 692);
  EXPECT_EQ(line.GetLineEndingStyle(), TkwLineStyle::laSlash);

  // Without /L nothing is written; without /LE the other end is None.
  TkwPDLineAnnot& bare = *doc.Annot<TkwPDLineAnnot>(1);
  EXPECT_EQ(bare.GetLineBeginningStyle(), TkwLineStyle::laNone);
  EXPECT_EQ(bare.GetLineEndingStyle(), TkwLineStyle::laNone);
  // The element keeps the converted value even though there is no array to write to: 792 - 5 gives
  // the 787 read back below.
  bare.SetY2(5);
  EXPECT_EQ(Entry(doc.Dict(1), "L"), "-");
  EXPECT_EQ(bare.GetY2(), 787);
  bare.SetLineEndingStyle(TkwLineStyle::laSlash);
  EXPECT_EQ(Entry(doc.Dict(1), "LE"), "[/None /Slash]");
  // Setting one end leaves the other alone: the Slash written before is still the second name of
  // the pair.
  bare.SetLineBeginningStyle(TkwLineStyle::laDiamond);
  EXPECT_EQ(Entry(doc.Dict(1), "LE"), "[/Diamond /Slash]");
  EXPECT_EQ(bare.GetAnnotType(), TkwPDAnnotType::annotLine);
}

TEST(TkwPDAnnotTypesTest, VerticesAreExchangedAsCommaText) {
  TAnnotDoc doc({"<< /Subtype /Polygon /Rect [0 0 50 50] /Vertices [1 2.5 3 4] >>",
                 "<< /Subtype /PolyLine /Rect [0 0 50 50] /Vertices [1 2 /X 4 5 6] >>"});
  TkwPDPolygonAnnot& polygon = *doc.Annot<TkwPDPolygonAnnot>(0);
  EXPECT_EQ(polygon.GetVertices(), "1,2.5,3,4");
  // The second read must give the same text. A getter that added to its kept text on each call
  // would return the numbers twice.
  EXPECT_EQ(polygon.GetVertices(), "1,2.5,3,4");
  // Odd positions are y, top-down; the array keeps its length.
  polygon.SetVertices("5,6.5,7");
  EXPECT_EQ(Entry(doc.Dict(0), "Vertices"), "[5 785.5 7 4]");
  EXPECT_EQ(polygon.GetVertices(), "5,785.5,7,4");

  // Elements that are no number stay; the kept text is what was given.
  TkwPDPolyLineAnnot& polyline = *doc.Annot<TkwPDPolyLineAnnot>(1);
  // The name /X is left out of the text, so five numbers come back from an array of six elements.
  EXPECT_EQ(polyline.GetVertices(), "1,2,4,5,6");
  // Blanks separate as well as commas. Numbers and elements are matched by position: 20 is stored
  // as 772, 30 falls on /X and is dropped, 40 becomes 752 and 60 becomes 732. The last two have no
  // element and are not appended.
  polyline.SetVertices("10 20 30 40 50 60 70 80");
  EXPECT_EQ(Entry(doc.Dict(1), "Vertices"), "[10 772 /X 752 50 732]");
  // A bad number is refused before anything is written.
  EXPECT_THROW(polyline.SetVertices("0,0,0,zero"), EConvertError);
  EXPECT_EQ(Entry(doc.Dict(1), "Vertices"), "[10 772 /X 752 50 732]");

  // With no dictionary and no page there is nothing to convert against, so the text comes back
  // exactly as given, y included.
  TkwPDPolygonAnnot fresh;
  EXPECT_EQ(fresh.GetVertices(), "");
  fresh.SetVertices("1,2,3");
  EXPECT_EQ(fresh.GetVertices(), "1,2,3");
}

TEST(TkwPDAnnotTypesTest, BorderEffectOfShapesAndPolygons) {
  TAnnotDoc doc({"<< /Subtype /Square /Rect [0 0 9 9] >>", "<< /Subtype /Circle /Rect [0 0 9 9] >>",
                 "<< /Subtype /Polygon /Rect [0 0 9 9] >>",
                 "<< /Subtype /Circle /Rect [0 0 9 9] /BE << /S /C /I 2 >> /IC [0.5 1] >>"});
  TkwPDSquareAnnot& square = *doc.Annot<TkwPDSquareAnnot>(0);
  TkwPDCircleAnnot& circle = *doc.Annot<TkwPDCircleAnnot>(1);
  TkwPDPolygonAnnot& polygon = *doc.Annot<TkwPDPolygonAnnot>(2);
  // In a document without /BE the intensity reads as -1, which differs from an intensity of 0 that
  // is really stored.
  EXPECT_EQ(square.GetIntensity(), -1);
  EXPECT_FALSE(square.GetIsCloudy());
  square.SetIsCloudy(true);
  EXPECT_EQ(Entry(doc.Dict(0), "BE"), "<< /S /C >>");
  // Switching the clouds off writes the style /S into the existing dictionary; the /BE entry
  // itself is not removed.
  square.SetIsCloudy(false);
  EXPECT_EQ(Entry(doc.Dict(0), "BE"), "<< /S /S >>");
  // Only the square's setter puts an opacity into the border effect it makes.
  doc.Dict(0).Remove("BE");
  square.SetIntensity(2);
  circle.SetIntensity(1.5);
  // The polygon's intensity is set before its style, and the second setter adds to the dictionary
  // the first one made. The expected text has /S first only because Show() prints it first.
  polygon.SetIntensity(1);
  polygon.SetIsCloudy(true);
  EXPECT_EQ(Entry(doc.Dict(0), "BE"), "<< /I 2 /CA 0 >>");
  EXPECT_EQ(Entry(doc.Dict(1), "BE"), "<< /I 1.5 >>");
  EXPECT_EQ(Entry(doc.Dict(2), "BE"), "<< /S /C /I 1 >>");

  TkwPDCircleAnnot& cloudy = *doc.Annot<TkwPDCircleAnnot>(3);
  EXPECT_TRUE(cloudy.GetIsCloudy());
  EXPECT_EQ(cloudy.GetIntensity(), 2);
  // A missing component keeps its value.
  EXPECT_EQ(Rgb(cloudy.GetInteriorColor()), "0.5 1 0");
  // Writing a full colour extends the array: /IC held two numbers before and holds three
  // afterwards.
  cloudy.SetInteriorColor({TkwPDColorSpaceType::DeviceRGB, {0.25, 0.5, 0.75, 0}});
  EXPECT_EQ(Entry(doc.Dict(3), "IC"), "[0.25 0.5 0.75]");
  // The file changed behind the element: /S /S reads as not cloudy.
  WriteEntryValue<TkwPDName>(*dynamic_cast<TkwPDDictionary*>(doc.Dict(3).LookUp("BE")), "S", std::string_view("S"));
  EXPECT_FALSE(cloudy.GetIsCloudy());
}

TEST(TkwPDAnnotTypesTest, QuadPointsAreWrittenInPlace) {
  TAnnotDoc doc({"<< /Subtype /Highlight /Rect [0 0 9 9] /QuadPoints [0 0 0 0 0 0 0 0 11 12 13 14 15 16 17 18] >>",
                 "<< /Subtype /Squiggly /Rect [0 0 9 9] /QuadPoints [0 0 0 0 0 0 0 0] >>"},
                {"<< /Subtype /StrikeOut /Rect [0 0 9 9] /QuadPoints [0 0 0 0 0 0 0 0] >>"});
  // Several quadrilaterals: the first takes the points, the others stay, nothing is appended.
  TkwPDHighlightAnnot& highlight = *doc.Annot<TkwPDHighlightAnnot>(0);
  highlight.SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(Entry(doc.Dict(0), "QuadPoints"), "[1 790 3 788 5 786 7 784 11 12 13 14 15 16 17 18]");
  // The getter gives the points as they were passed in, y from the top, although the array now
  // holds 790 for the 2.
  EXPECT_EQ(highlight.GetQuadPoints(), u"1,2,3,4,5,6,7,8");

  // Made without a page, an annotation the page lists lies on it; one no page lists has y stored negated.
  TkwPDSquigglyAnnot listed(&doc.File.Doc, nullptr, &doc.Dict(1));
  listed.SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8);
  EXPECT_EQ(Entry(doc.Dict(1), "QuadPoints"), "[1 790 3 788 5 786 7 784]");
  // Objects 4 and 5 are the two listed annotations, so the first further object is number 6. The
  // page's /Annots does not mention it.
  auto& unlisted = *dynamic_cast<TkwPDDictionary*>(doc.File.Doc.GetBaseDoc()->GetObject(6));
  TkwPDStrikeOutAnnot loose(&doc.File.Doc, nullptr, &unlisted);
  loose.SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8.5);
  EXPECT_EQ(Entry(unlisted, "QuadPoints"), "[1 -2 3 -4 5 -6 7 -8.5]");
  EXPECT_EQ(loose.GetQuadPoints(), u"1,2,3,4,5,6,7,8.5");

  // The common base of the markup classes can be made directly, and the kind given to the
  // constructor decides the annotation type.
  TkwPDMarkUpAnnot fresh(TkwMarkUpType::maSquiggly);
  EXPECT_EQ(fresh.GetAnnotType(), TkwPDAnnotType::annotSquiggly);
  EXPECT_EQ(fresh.GetQuadPoints(), u"");
  fresh.SetQuadPoints(0.5, 0, 0, 0, 0, 0, 0, 0);
  EXPECT_EQ(fresh.GetQuadPoints(), u"0.5,0,0,0,0,0,0,0");
}

TEST(TkwPDAnnotTypesTest, CaretSymbol) {
  TAnnotDoc doc({"<< /Subtype /Caret /Rect [0 0 9 9] /Sy /P >>", "<< /Subtype /Caret /Rect [0 0 9 9] /Sy /None >>",
                 "<< /Subtype /Caret /Rect [0 0 9 9] >>"});
  EXPECT_EQ(doc.Annot<TkwPDCaretAnnot>(0)->GetCaretSymbol(), TkwCaretSymbol::csParagraph);
  EXPECT_EQ(doc.Annot<TkwPDCaretAnnot>(1)->GetCaretSymbol(), TkwCaretSymbol::csNone);
  // Without /Sy a caret has no symbol.
  TkwPDCaretAnnot& bare = *doc.Annot<TkwPDCaretAnnot>(2);
  EXPECT_EQ(bare.GetCaretSymbol(), TkwCaretSymbol::csNone);
  bare.SetCaretSymbol(TkwCaretSymbol::csParagraph);
  EXPECT_EQ(Entry(doc.Dict(2), "Sy"), "/P");
  EXPECT_EQ(bare.GetCaretSymbol(), TkwCaretSymbol::csParagraph);
  // Taking the symbol away writes the name /None over /P; the /Sy entry stays in the dictionary.
  doc.Annot<TkwPDCaretAnnot>(0)->SetCaretSymbol(TkwCaretSymbol::csNone);
  EXPECT_EQ(Entry(doc.Dict(0), "Sy"), "/None");
  EXPECT_EQ(TkwPDCaretAnnot().GetCaretSymbol(), TkwCaretSymbol::csNone);
}

TEST(TkwPDAnnotTypesTest, FileAttachmentReadsAndWritesItsEntries) {
  // Three annotations occupy objects 4 to 6, so the file spec referenced by /FS is object 7 and
  // the embedded stream it points to is object 8.
  TAnnotDoc doc({"<< /Subtype /FileAttachment /Rect [0 0 9 9] /Name /PaperClip /FS 7 0 R /C [0 1] "
                 "/Subj <FEFF0410043D0430> /T (Ann) >>",
                 "<< /Subtype /FileAttachment /Rect [0 0 9 9] /FS (plain.txt) >>",
                 "<< /Subtype /FileAttachment /Rect [0 0 9 9] >>"},
                {"<< /Type /Filespec /F (report.txt) /EF << /F 8 0 R >> >>",
                 "<< /Length 11 >>\nstream\nhello world\nendstream"});
  TkwPDFileAttachmentAnnot& attached = *doc.Annot<TkwPDFileAttachmentAnnot>(0);
  EXPECT_EQ(attached.GetAttachmentIcon(), TkwFileAttachmentIcon::faPaperclip);
  EXPECT_EQ(attached.GetFileName(), "report.txt");
  // The subject is stored in UTF-16BE behind its byte order mark FEFF and is returned as UTF-8,
  // two bytes for each of the three letters.
  EXPECT_EQ(attached.GetSubject(), "\xD0\x90\xD0\xBD\xD0\xB0");
  EXPECT_EQ(attached.GetAuthor(), "Ann");
  // A missing blue keeps the kept one.
  EXPECT_EQ(Rgb(attached.GetIconColor()), "0 1 0");

  // The bytes go to the start of the stream, over what it held.
  MemoryStream out;
  // Seventeen bytes are written first, which leaves the position at the end. Saving eleven bytes
  // from the start replaces "0123456789A" and leaves the last six, so neither the position nor the
  // old length is taken as the place to write.
  out.WriteString("0123456789ABCDEFG");
  attached.SaveToStream(out);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.GetMemory()), 17), "hello worldBCDEFG");

  attached.SetAttachmentIcon(TkwFileAttachmentIcon::faPushPin);
  attached.SetIconColor({TkwPDColorSpaceType::DeviceRGB, {0.5, 0.25, 1, 0}});
  attached.SetAuthor("\xD0\x90\xD0\xBD\xD0\xB0");
  attached.SetFileName("new.txt");
  EXPECT_EQ(Entry(doc.Dict(0), "Name"), "/PushPin");
  // /C had two elements and keeps that length, so the blue of 1 is not stored. The /IC of a
  // circle, by contrast, is extended to three.
  EXPECT_EQ(Entry(doc.Dict(0), "C"), "[0.5 0.25]");
  // The literal /T stays literal, now in UTF-16BE.
  EXPECT_EQ(Entry(doc.Dict(0), "T").substr(0, 3), "(\xFE\xFF");
  EXPECT_EQ(PDFStringToUTF8(doc.Dict(0).LookUp("T")), "\xD0\x90\xD0\xBD\xD0\xB0");
  EXPECT_EQ(attached.GetAuthor(), "\xD0\x90\xD0\xBD\xD0\xB0");
  EXPECT_EQ(attached.GetFileName(), "new.txt");
  // The new name went into the file spec, object 7, and not into the annotation. Anything else
  // that refers to this file spec would see the new name as well.
  EXPECT_EQ(Entry(*dynamic_cast<TkwPDDictionary*>(doc.File.Doc.GetBaseDoc()->GetObject(7)), "F"), "(new.txt)");

  // A file spec may also be a plain string, which is then the file name itself.
  EXPECT_EQ(doc.Annot<TkwPDFileAttachmentAnnot>(1)->GetFileName(), "plain.txt");
  // No file spec and no /C: nothing is saved or added.
  TkwPDFileAttachmentAnnot& bare = *doc.Annot<TkwPDFileAttachmentAnnot>(2);
  EXPECT_EQ(bare.GetFileName(), "");
  MemoryStream empty;
  bare.SaveToStream(empty);
  EXPECT_EQ(empty.GetSize(), 0);
  bare.SetIconColor({TkwPDColorSpaceType::DeviceRGB, {0, 0, 1, 0}});
  EXPECT_EQ(Entry(doc.Dict(2), "C"), "-");
  // With no /FS to write into, the name is kept in the element only; the dictionary gains no
  // entry, so a saved file would not contain it.
  bare.SetFileName("kept.txt");
  EXPECT_EQ(bare.GetFileName(), "kept.txt");
  EXPECT_EQ(Entry(doc.Dict(2), "FS"), "-");

  TkwPDFileAttachmentAnnot fresh;
  // An element made without a dictionary starts with the push pin and red, while one read from a
  // document without a usable /Name gives the graph.
  EXPECT_EQ(fresh.GetAttachmentIcon(), TkwFileAttachmentIcon::faPushPin);
  EXPECT_EQ(fresh.GetIconColor().ColorSpace, TkwPDColorSpaceType::DeviceRGB);
  EXPECT_EQ(Rgb(fresh.GetIconColor()), "1 0 0");
  fresh.SetFileName("a.txt");
  EXPECT_EQ(fresh.GetFileName(), "a.txt");
}

TEST(TkwPDAnnotTypesTest, LinkHighlightAndDestination) {
  TAnnotDoc doc({"<< /Subtype /Link /Rect [0 0 9 9] /H /O /Dest [3 0 R /XYZ 10 20 0] >>",
                 "<< /Subtype /Link /Rect [0 0 9 9] /H /N /Dest (named) >>", "<< /Subtype /Link /Rect [0 0 9 9] >>"});
  TkwPDLinkAnnot& link = *doc.Annot<TkwPDLinkAnnot>(0);
  EXPECT_EQ(link.GetHighLightType(), TkwLinkHighlightType::lhOutline);
  ASSERT_NE(link.GetDestination(), nullptr);
  // Two calls must give the same object. The destination is made once and kept, and the link is
  // its parent, so callers do not own what they receive.
  EXPECT_EQ(link.GetDestination(), link.GetDestination());
  EXPECT_EQ(link.GetDestination()->GetPage(), &doc.GetPage());
  // The /XYZ form of the destination array is reported as FitZoom.
  EXPECT_EQ(link.GetDestination()->GetDisplayOptions(), TkwPageDisplayOptions::FitZoom);
  EXPECT_EQ(link.GetDestination()->GetParentElement(), &link);

  TkwPDLinkAnnot& named = *doc.Annot<TkwPDLinkAnnot>(1);
  EXPECT_EQ(named.GetHighLightType(), TkwLinkHighlightType::lhNone);
  // A /Dest given as a string yields no destination here, so callers must be ready for nullptr
  // even where the entry exists.
  EXPECT_EQ(named.GetDestination(), nullptr);
  TkwPDLinkAnnot& bare = *doc.Annot<TkwPDLinkAnnot>(2);
  // A link without /H reads as inverting, which is the default the PDF format gives this entry.
  EXPECT_EQ(bare.GetHighLightType(), TkwLinkHighlightType::lhInvert);
  bare.SetHighLightType(TkwLinkHighlightType::lhPush);
  EXPECT_EQ(Entry(doc.Dict(2), "H"), "/P");
  named.SetHighLightType(TkwLinkHighlightType::lhInvert);
  EXPECT_EQ(Entry(doc.Dict(1), "H"), "/I");
  EXPECT_EQ(bare.GetAction(), nullptr);
  EXPECT_EQ(bare.GetDest(), nullptr);
  EXPECT_EQ(bare.GetQuadPoints(), nullptr);
  EXPECT_EQ(TkwPDLinkAnnot().GetAnnotType(), TkwPDAnnotType::annotLink);
}

TEST(TkwPDAnnotTypesTest, FreeTextIntentAlignmentAndFont) {
  TAnnotDoc doc({"<< /Subtype /FreeText /Rect [0 0 9 9] /IT /FreeTextCallout /Q 2 >>",
                 "<< /Subtype /FreeText /Rect [0 0 9 9] /IT /FreeTextTypewriter /Q 0 >>",
                 "<< /Subtype /FreeText /Rect [0 0 9 9] /IT (FreeTextCallout) /Q 1.0 >>"});
  TkwPDFreeTextAnnot& callout = *doc.Annot<TkwPDFreeTextAnnot>(0);
  EXPECT_EQ(callout.GetIntent(), TkwFreeTextIntent::ftCallout);
  EXPECT_EQ(callout.GetTextAllign(), TkwFreeTextAllign::ftRightJustified);
  // None of the annotations states a font, yet the getter returns one: Arial of size 8 in black,
  // so callers get a usable font without a check of the entries.
  ASSERT_NE(callout.GetFont(), nullptr);
  EXPECT_EQ(callout.GetFont()->GetName(), "Arial");
  EXPECT_EQ(callout.GetFont()->GetSize(), 8);
  EXPECT_EQ(callout.GetFont()->GetColor(), u"clBlack");
  // Both spellings of the typewriter intent are met in files.
  TkwPDFreeTextAnnot& typewriter = *doc.Annot<TkwPDFreeTextAnnot>(1);
  EXPECT_EQ(typewriter.GetIntent(), TkwFreeTextIntent::ftTypeWriter);
  EXPECT_EQ(typewriter.GetTextAllign(), TkwFreeTextAllign::ftLeftJustified);
  TkwPDFreeTextAnnot& mistyped = *doc.Annot<TkwPDFreeTextAnnot>(2);
  // Here /IT is a string instead of a name and /Q a real instead of an integer. Neither is
  // converted: the intent reads as none and the 1.0 as left-justified, not as centred.
  EXPECT_EQ(mistyped.GetIntent(), TkwFreeTextIntent::ftNone);
  EXPECT_EQ(mistyped.GetTextAllign(), TkwFreeTextAllign::ftLeftJustified);

  callout.SetIntent(TkwFreeTextIntent::ftTypeWriter);
  callout.SetTextAllign(TkwFreeTextAllign::ftCentered);
  // Reading accepts both spellings, but writing uses this one alone, with a capital W.
  EXPECT_EQ(Entry(doc.Dict(0), "IT"), "/FreeTextTypeWriter");
  EXPECT_EQ(Entry(doc.Dict(0), "Q"), "1");
  mistyped.SetIntent(TkwFreeTextIntent::ftNone);
  mistyped.SetTextAllign(TkwFreeTextAllign::ftLeftJustified);
  // No intent is written as an empty name, shown as a bare slash; the mistyped entry is
  // overwritten and not removed.
  EXPECT_EQ(Entry(doc.Dict(2), "IT"), "/");
  EXPECT_EQ(Entry(doc.Dict(2), "Q"), "0");

  auto font = std::make_unique<pdf::TkwFont>("Courier", 12, TkwFontStyles{}, u"clRed");
  // The annotation takes over the font, so the local pointer is empty after this call and must not
  // be used again.
  callout.SetFont(std::move(font));
  EXPECT_EQ(callout.GetFont()->GetName(), "Courier");
  TkwPDFreeTextAnnot fresh;
  EXPECT_EQ(fresh.GetIntent(), TkwFreeTextIntent::ftNone);
  EXPECT_EQ(fresh.GetFont()->GetName(), "Arial");
}

// Entries of the wrong type leave every getter at its kept value, and nothing raises.
TEST(TkwPDAnnotTypesTest, MistypedEntriesLeaveTheKeptValues) {
  // The entries exist but have the wrong type, such as a string where an array or a name belongs.
  // This differs from the missing entries of the tests above, since a lookup succeeds and only the
  // type check can turn the value away.
  TAnnotDoc doc({"<< /Subtype /Line /Rect [0 0 9 9] /L (l) /LE [1 (x)] /IC /Red /LL /X >>",
                 "<< /Subtype /Square /Rect [0 0 9 9] /BE [1] /IC (c) >>",
                 "<< /Subtype /Polygon /Rect [0 0 9 9] /Vertices 3 /BE << /S 1 /I /X >> >>",
                 "<< /Subtype /Caret /Rect [0 0 9 9] /Sy (P) >>",
                 "<< /Subtype /FileAttachment /Rect [0 0 9 9] /Name (Tag) /FS 5 /C /Blue /Subj /S >>",
                 "<< /Subtype /Link /Rect [0 0 9 9] /H (O) /Dest 3 >>"});
  TkwPDLineAnnot& line = *doc.Annot<TkwPDLineAnnot>(0);
  EXPECT_EQ(line.GetX1(), 0);
  EXPECT_EQ(line.GetY2(), 0);
  EXPECT_EQ(line.GetLineBeginningStyle(), TkwLineStyle::laNone);
  EXPECT_EQ(line.GetLineEndingStyle(), TkwLineStyle::laNone);
  EXPECT_EQ(line.GetInteriorColor().ColorSpace, TkwPDColorSpaceType::Transparent);
  EXPECT_EQ(line.GetLeaderLines(), -1);
  TkwPDSquareAnnot& square = *doc.Annot<TkwPDSquareAnnot>(1);
  EXPECT_EQ(square.GetIntensity(), -1);
  EXPECT_FALSE(square.GetIsCloudy());
  EXPECT_EQ(square.GetInteriorColor().ColorSpace, TkwPDColorSpaceType::Transparent);
  // A /BE that is no dictionary is replaced by one.
  square.SetIsCloudy(true);
  EXPECT_EQ(Entry(doc.Dict(1), "BE"), "<< /S /C >>");
  TkwPDPolygonAnnot& polygon = *doc.Annot<TkwPDPolygonAnnot>(2);
  EXPECT_EQ(polygon.GetVertices(), "");
  EXPECT_EQ(polygon.GetIntensity(), -1);
  EXPECT_FALSE(polygon.GetIsCloudy());
  // /Vertices is a number, so there is no array to fill. The setter leaves it as it is, unlike the
  // setter for /BE, which replaces a wrong value.
  polygon.SetVertices("1,2");
  EXPECT_EQ(Entry(doc.Dict(2), "Vertices"), "3");
  EXPECT_EQ(doc.Annot<TkwPDCaretAnnot>(3)->GetCaretSymbol(), TkwCaretSymbol::csNone);
  TkwPDFileAttachmentAnnot& attached = *doc.Annot<TkwPDFileAttachmentAnnot>(4);
  // The string (Tag) holds the text of a valid icon, but only a name counts, so the icon reads as
  // the graph.
  EXPECT_EQ(attached.GetAttachmentIcon(), TkwFileAttachmentIcon::faGraph);
  EXPECT_EQ(attached.GetFileName(), "");
  EXPECT_EQ(attached.GetIconColor().ColorSpace, TkwPDColorSpaceType::Transparent);
  EXPECT_EQ(attached.GetSubject(), "");
  TkwPDLinkAnnot& link = *doc.Annot<TkwPDLinkAnnot>(5);
  // The string (O) is likewise not taken as the name /O, and the link falls back to inverting.
  EXPECT_EQ(link.GetHighLightType(), TkwLinkHighlightType::lhInvert);
  EXPECT_EQ(link.GetDestination(), nullptr);
}

// Placeholders keep nothing of what they are given; the ink list is the one kept value.
TEST(TkwPDAnnotTypesTest, PlaceholdersStayEmpty) {
  TkwPDMovieAnnot movie;
  // Each value set on the movie differs from the one expected below, so a setter that did keep it
  // would be noticed.
  movie.SetTitle("m");
  movie.SetRate(2);
  movie.SetRotate(90);
  movie.SetPlayMode(TkwMoviePlayMode::mmRepeat);
  EXPECT_EQ(movie.GetTitle(), "");
  EXPECT_EQ(movie.GetRate(), 0);
  EXPECT_EQ(movie.GetRotate(), 0);
  EXPECT_EQ(movie.GetPlayMode(), TkwMoviePlayMode::mmOnce);
  TkwPDSoundAnnot sound;
  sound.SetSampleRate(44100);
  sound.SetNoOfSoundChannels(2);
  EXPECT_EQ(sound.GetSampleRate(), 0);
  EXPECT_EQ(sound.GetNoOfSoundChannels(), 0);
  EXPECT_EQ(sound.GetSoundStream(), nullptr);
  TkwPDPopUpAnnot popup;
  popup.SetIsOpen(true);
  EXPECT_FALSE(popup.GetIsOpen());
  EXPECT_EQ(popup.GetParent(), nullptr);
  TkwPDRubberStampAnnot stamp;
  stamp.SetIconName(TkwRubberStampIcon::riApproved);
  EXPECT_EQ(stamp.GetIconName(), TkwRubberStampIcon::riDraft);
  TkwPDInkAnnot ink;
  ink.SetInkList("1,2,3,4");
  EXPECT_EQ(ink.GetInkList(), "1,2,3,4");
  TkwPDPolyLineAnnot polyline;
  polyline.SetInteriorColor({TkwPDColorSpaceType::DeviceRGB, {0, 0, 0, 0}});
  // The black given above is ignored and the starting white remains.
  EXPECT_EQ(Rgb(polyline.GetInteriorColor()), "1 1 1");
  EXPECT_EQ(polyline.GetIntent(), TkwPolyLineIntent::itPolyLineDimension);
  EXPECT_EQ(TkwPDPolygonAnnot().GetIntent(), TkwPolygonIntent::itPolygonCloud);
  // A square without a document starts at intensity 0, whereas one read from a page without a
  // usable /BE reports -1.
  EXPECT_EQ(TkwPDSquareAnnot().GetIntensity(), 0);
  EXPECT_EQ(TkwPDSquareAnnot().GetInteriorColor().ColorSpace, TkwPDColorSpaceType::Transparent);
  EXPECT_EQ(Rgb(TkwPDCircleAnnot().GetInteriorColor()), "1 1 1");
  EXPECT_EQ(TkwPDLineAnnot().GetLineEndingStyle(), TkwLineStyle::laNone);
}

// The setters' writes saved into a file: qpdf finds it sound and reads the values back.
TEST(TkwPDAnnotTypesTest, SavedWritesPassTheOracle) {
  if (RunCommand("command -v qpdf").empty()) GTEST_SKIP() << "qpdf is not installed (scripts/setup.sh installs it)";
  TAnnotDoc doc({"<< /Type /Annot /Subtype /Line /Rect [0 0 99 99] /L [1 2 3 4] >>",
                 "<< /Type /Annot /Subtype /Square /Rect [0 0 99 99] >>",
                 "<< /Type /Annot /Subtype /Polygon /Rect [0 0 99 99] /Vertices [1 2 3 4] >>",
                 "<< /Type /Annot /Subtype /Highlight /Rect [0 0 99 99] /QuadPoints [0 0 0 0 0 0 0 0] >>",
                 "<< /Type /Annot /Subtype /FileAttachment /Rect [0 0 99 99] /FS << /F (a.txt) >> >>",
                 "<< /Type /Annot /Subtype /FreeText /Rect [0 0 99 99] >>"});
  // Stored as 792 - 92 = 700, the last number of the /L expected below.
  doc.Annot<TkwPDLineAnnot>(0)->SetY2(92);
  // There is no /LE yet, so the setter makes the pair and fills the other end with /None.
  doc.Annot<TkwPDLineAnnot>(0)->SetLineBeginningStyle(TkwLineStyle::laClosedArrow);
  // The intensity is set first, so its setter makes the /BE dictionary and puts in the /CA of 0
  // that is expected below. The cloudy style is then added to that dictionary.
  doc.Annot<TkwPDSquareAnnot>(1)->SetIntensity(1);
  doc.Annot<TkwPDSquareAnnot>(1)->SetIsCloudy(true);
  doc.Annot<TkwPDSquareAnnot>(1)->SetInteriorColor({TkwPDColorSpaceType::DeviceRGB, {1, 0, 0, 0}});
  doc.Annot<TkwPDPolygonAnnot>(2)->SetVertices("10,20,30,40");
  doc.Annot<TkwPDHighlightAnnot>(3)->SetQuadPoints(1, 2, 3, 4, 5, 6, 7, 8);
  doc.Annot<TkwPDFileAttachmentAnnot>(4)->SetAttachmentIcon(TkwFileAttachmentIcon::faTag);
  doc.Annot<TkwPDFileAttachmentAnnot>(4)->SetAuthor("\xD0\x90\xD0\xBD\xD0\xB0");
  doc.Annot<TkwPDFreeTextAnnot>(5)->SetIntent(TkwFreeTextIntent::ftCallout);
  doc.Annot<TkwPDFreeTextAnnot>(5)->SetTextAllign(TkwFreeTextAllign::ftRightJustified);

  const std::string pdf =
      (std::filesystem::temp_directory_path() / ("kw_annot_types_" + std::to_string(getpid()) + ".pdf")).string();
  // The stream is a temporary that is destroyed at the end of this statement, which flushes and
  // closes the file before qpdf opens it.
  std::ofstream(pdf, std::ios::binary) << SaveToBytes(doc.File.Doc);
  // Error output is joined to the normal output, so the warnings searched for below are seen
  // whichever way qpdf prints them.
  const std::string check = RunCommand("qpdf --check '" + pdf + "' 2>&1");
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
  const std::string json = RunCommand("qpdf --json=2 --json-key=qpdf '" + pdf + "' 2>&1");
  // The entries follow the way qpdf writes JSON: names keep their slash, the keys within /BE are
  // in sorted order, and a text string is decoded to UTF-8 and marked with "u:".
  const char* expected[] = {
      R"("/L": [1, 2, 3, 700])",
      R"("/LE": ["/ClosedArrow", "/None"])",
      R"("/BE": {"/CA": 0, "/I": 1, "/S": "/C"})",
      R"("/IC": [1, 0, 0])",
      R"("/Vertices": [10, 772, 30, 752])",
      R"("/QuadPoints": [1, 790, 3, 788, 5, 786, 7, 784])",
      R"("/Name": "/Tag")",
      "\"/T\": \"u:\xD0\x90\xD0\xBD\xD0\xB0\"",
      R"("/IT": "/FreeTextCallout")",
      R"("/Q": 2)",
  };
  // qpdf prints numbers in one line per array when they fit; compare with the blanks taken out.
  std::string flat;
  for (const char c : json)
    if (c != ' ' && c != '\n') flat += c;
  // Blanks are removed from the wanted text exactly as from the output. Only whether the text
  // occurs is checked, not in which annotation, so each one has to be distinctive enough to occur
  // for the right entry alone.
  for (const char* text : expected) {
    std::string wanted;
    for (const char* c = text; *c != 0; ++c)
      if (*c != ' ') wanted += *c;
    EXPECT_NE(flat.find(wanted), std::string::npos) << text;
  }
  // After a failure the file is left in the temporary directory, where it can be examined with
  // qpdf by hand.
  if (!::testing::Test::HasFailure()) std::filesystem::remove(pdf);
}

}  // namespace
}  // namespace kw::test
