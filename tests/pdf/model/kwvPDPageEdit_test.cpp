/*
 * Adds content streams and resources to pages and checks that the page dictionary, the wrapper
 * objects and the drawing agree afterwards. NewStream and NewObject give each new object a number
 * and hand it to the document's store, which has to happen before a page can refer to it. The
 * first tests use small PDFs in memory and look at references and recorded device calls. RoundTrip
 * follows the whole path on a corpus file: add, draw, save, reload, then compare operators and
 * pixels with the help of external tools.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>

#include "../interpreter/InterpreterTestUtil.h"
#include "../writer/WriterTestUtil.h"
#include "CorpusTestUtil.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDColorSpace.h"
#include "kwvPDContentStream.h"
#include "kwvPDContents.h"
#include "kwvPDDictionary.h"
#include "kwvPDFont.h"
#include "kwvPDGState.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDLexer.h"
#include "kwvPDModelUtils.h"
#include "kwvPDParser.h"
#include "kwvPDResource.h"
#include "kwvPDStream.h"
#include "kwvPDXObject.h"

namespace kw::test {
namespace {

// A new indirect stream object of the document holding data, and a wrapper over it.
std::unique_ptr<TkwPDContentStream> NewStream(TkwPDFDocumentHandler& doc, const std::string& data) {
  TkwPDBaseDoc* store = doc.GetBaseDoc();
  auto dict = std::make_unique<TkwPDDictionary>(store);
  auto stream = std::make_unique<TkwPDStream>(MakeMemoryStreamData(data), std::move(dict), doc.NewObjectNumber(), 0);
  stream->SetIsChanged(true);
  // The wrapper takes the plain pointer before the stream is moved into the store, as get() would
  // return null afterwards. The store owns the stream; the caller owns only the wrapper, whose
  // pointer stays valid because the move doesn't relocate the object.
  auto wrapper = std::make_unique<TkwPDContentStream>(&doc, doc.GetPage(1), stream.get());
  store->AddToCollection(std::move(stream));
  return wrapper;
}

// Parses text as an object of the document and hands it to the store under a new number; with data the
// object is a stream whose dictionary text is.
TkwPDBaseObject* NewObject(TkwPDFDocumentHandler& doc, const std::string& text, const std::string* data = nullptr) {
  TkwPDParser parser(doc.GetXRef(), std::make_unique<TkwPDLexer>(MakeMemoryStreamData(text), true), false);
  std::unique_ptr<TkwPDBaseObject> object = parser.GetObject({}, TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
  // The parsed dictionary moves into the stream. Its numbers are 0 for the moment, since both
  // kinds of object are numbered below.
  if (data != nullptr)
    object = std::make_unique<TkwPDStream>(MakeMemoryStreamData(*data), std::move(object), 0, 0);
  object->SetObjNumber(doc.NewObjectNumber());
  object->SetGenNumber(0);
  object->SetIsChanged(true);
  // Kept before the move; the returned pointer is valid as long as the store holds the object and
  // must not be deleted.
  TkwPDBaseObject* kept = object.get();
  doc.GetBaseDoc()->AddToCollection(std::move(object));
  return kept;
}

// The object numbers that /Contents refers to, in order ("-" for a direct element).
std::string ContentRefs(TkwPDPage& page) {
  TkwPDBaseObject* contents = page.GetDictionary()->LookUp("Contents");
  auto* array = dynamic_cast<TkwPDArray*>(contents);
  // Without an array the answer is a word, so a test can't mistake a single stream for an array
  // with one reference.
  if (array == nullptr) return contents != nullptr && contents->IsStream() ? "stream" : "none";
  std::string out;
  for (int i = 0; i < array->GetLength(); ++i) {
    // Takes the element as it stands in the array and not its target; otherwise a reference
    // couldn't be told from a direct value.
    const TkwPDBaseObject* item = array->GetRefObj(i);
    out += (item->IsIndirectRef() ? std::to_string(item->GetObjNumber()) : "-") + " ";
  }
  return out;
}

// The object numbers of the contents wrapper's streams, in order.
std::string WrapperRefs(TkwPDPage& page) {
  std::string out;
  TkwPDContents* contents = page.GetContents();
  for (int i = 0; i < contents->GetStreamCount(); ++i)
    out += std::to_string(contents->GetStream(i)->GetBaseObject()->GetObjNumber()) + " ";
  return out;
}

TEST(TkwPDPageEditTest, AddStreamToArray) {
  // AtIndex counts array elements, including those that are no streams: index 2 lies behind the
  // integer and index 1 before it, though both give the wrapper order 4 N 5. An index of 0 or more
  // overrides AtFirst, which decides only for -1. With three elements, index 3 already appends.
  struct TCase {
    bool AtFirst;
    int AtIndex;
    bool ListBuilt;
    const char* Refs;
    const char* Wrappers;
  };
  // /Contents [4 0 R 7 5 0 R]: the integer is no stream, so the wrapper list is 4 5. N is the new stream.
  const TCase cases[] = {
      {false, -1, true, "4 - 5 N ", "4 5 N "},
      {true, -1, true, "N 4 - 5 ", "N 4 5 "},
      {true, 2, true, "4 - N 5 ", "4 N 5 "},
      {false, 1, false, "4 N - 5 ", "4 N 5 "},
      // Past the end the stream is appended.
      {false, 99, true, "4 - 5 N ", "4 5 N "},
      {true, 3, false, "4 - 5 N ", "4 5 N "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.AtIndex) + (c.AtFirst ? " first" : ""));
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           Page(2, "/MediaBox [0 0 100 100] /Contents [4 0 R 7 5 0 R]"),
                           StreamObject("", "1 g"), StreamObject("", "0 0 1 1 re f"), "<< >>", "<< >>"}));
    TkwPDPage& page = *m.Doc.GetPage(1);
    // Asking for a stream first makes AddStream work on a list in use; the other cases add to
    // contents nobody has read yet.
    if (c.ListBuilt) {
      ASSERT_NE(page.GetContents()->GetStream(0), nullptr);
    }
    auto stream = NewStream(m.Doc, "0 0 2 2 re f");
    // The number and the plain pointer are taken now, because the unique pointer is empty after
    // the call.
    const std::string n = std::to_string(stream->GetBaseObject()->GetObjNumber());
    TkwPDContentStream* raw = stream.get();
    EXPECT_EQ(page.GetContents()->AddStream(std::move(stream), c.AtFirst, c.AtIndex), raw);
    // The new number is known only at run time, so N in the expected text is replaced by it.
    EXPECT_EQ(ContentRefs(page), std::regex_replace(c.Refs, std::regex("N"), n));
    EXPECT_EQ(WrapperRefs(page), std::regex_replace(c.Wrappers, std::regex("N"), n));
  }
}

TEST(TkwPDPageEditTest, AddStreamToSingleStreamMakesArray) {
  struct TCase {
    bool AtFirst;
    int AtIndex;
    const char* Wrappers;
    const char* Drawn;
  };
  // The old stream fills a square and the new one sets white. The fill is black if the old stream
  // runs first and white if the new one does, which shows both the order and that the colour
  // carries over from one stream to the next.
  const char* const kOldFirst = "Fill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=0,0,0\nUpdateFillColorSpace\n"
                                "UpdateFillColor fill=255,255,255\n";
  const char* const kNewFirst = "UpdateFillColorSpace\nUpdateFillColor fill=255,255,255\n"
                                "Fill m 0 0 l 1 0 l 1 1 l 0 1 l 0 0 h fill=255,255,255\n";
  // Index 0 puts the new stream in front even though AtFirst is false.
  const TCase cases[] = {{false, -1, "4 N ", kOldFirst}, {true, -1, "N 4 ", kNewFirst}, {false, 0, "N 4 ", kNewFirst}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Wrappers);
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           Page(2, "/MediaBox [0 0 100 100] /Contents 4 0 R"), StreamObject("", "0 0 1 1 re f")}));
    TkwPDPage& page = *m.Doc.GetPage(1);
    auto stream = NewStream(m.Doc, "1 g");
    // Read before the stream is moved away, as the number of the array is derived from it.
    const std::uint32_t n = stream->GetBaseObject()->GetObjNumber();
    ASSERT_NE(page.GetContents()->AddStream(std::move(stream), c.AtFirst, c.AtIndex), nullptr);
    // The array is a new indirect object, the next number after the stream's.
    const TkwPDBaseObject* entry = page.GetDictionary()->LookupRefObj("Contents");
    ASSERT_TRUE(entry->IsIndirectRef());
    EXPECT_EQ(entry->GetObjNumber(), n + 1);
    // The contents wrapper must have changed over from the old stream to the new array, or later
    // additions would miss the page.
    EXPECT_EQ(m.Doc.GetBaseDoc()->GetObject(n + 1), page.GetContents()->GetBaseObject());
    EXPECT_EQ(WrapperRefs(page), std::regex_replace(c.Wrappers, std::regex("N"), std::to_string(n)));
    TRecordingDevice device;
    page.Display(device, 72, 72, 0, false, false, false, false);
    EXPECT_EQ(DrawnCalls(device), c.Drawn);
  }
}

TEST(TkwPDPageEditTest, AddNewContentStream) {
  struct TCase {
    const char* Contents;
    const char* Refs;
  };
  const TCase cases[] = {
      {"/Contents [4 0 R]", "4 N "},
      {"/Contents 4 0 R", "4 N "},
      // Without a /Contents (or with one of no use) the page gets an array for the new stream.
      {"", "N "},
      {"/Contents 12", "N "},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Contents);
    TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                           Page(2, std::string("/MediaBox [0 0 100 100] ") + c.Contents),
                           StreamObject("", "0.5 g")}));
    TkwPDPage& page = *m.Doc.GetPage(1);
    // The text given here opens a graphics state and moves the origin to (5, 5); the Restore below
    // closes it.
    TkwPDContentStream* added = page.AddNewContentStream("q 1 0 0 1 5 5 cm");
    ASSERT_NE(added, nullptr);
    EXPECT_TRUE(added->GetIsWritable());
    EXPECT_EQ(added->GetParentElement(), &page);
    // The arguments are left, top, right and bottom, while the operator takes a corner and a size:
    // 0, 10, 10, 0 is written as "0 0 10 10 re".
    added->Rectangle(0, 10, 10, 0);
    added->FillPath();
    added->Restore();
    const std::string refs = std::regex_replace(c.Refs, std::regex("N"), std::to_string(added->GetBaseObject()->GetObjNumber()));
    EXPECT_EQ(ContentRefs(page), refs);
    EXPECT_EQ(WrapperRefs(page), refs);
    auto* stream = static_cast<TkwPDStream*>(added->GetBaseObject());
    const std::vector<std::uint8_t> data = ReadDecodedData(*stream, 1000);
    // The starting text and each operator end with a carriage return and a line feed.
    EXPECT_EQ(std::string(data.begin(), data.end()), "q 1 0 0 1 5 5 cm\r\n0 0 10 10 re\r\nf\r\nQ\r\n");
    TRecordingDevice device;
    page.Display(device, 72, 72, 0, false, false, false, false);
    // The square from 0 to 10 appears at 5 to 15, so the starting text took effect before the
    // drawing.
    EXPECT_NE(DrawnCalls(device).find("Fill m 5 5 l 15 5 l 15 15 l 5 15 l 5 5 h"), std::string::npos)
        << DrawnCalls(device);
  }
}

TEST(TkwPDPageEditTest, AddResourceKeepsWhatIsThere) {
  TModelDoc m(BuildTree(
      {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       Page(2, "/MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> /XObject << /X1 6 0 R >> "
               "/ExtGState << /G1 << /ca 0.5 >> >> /ColorSpace << /C1 /DeviceRGB >> >>"),
       StreamObject("", ""), "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
       StreamObject("/Subtype /Form /BBox [0 0 1 1]", "")}));
  TkwPDPage& page = *m.Doc.GetPage(1);
  TkwPDBaseObject* font = NewObject(m.Doc, "<< /Type /Font /Subtype /Type1 /BaseFont /Courier >>");
  // Passing a pointer to an empty string makes the form a stream without content; a null pointer
  // would make it a plain dictionary.
  const std::string empty;
  TkwPDBaseObject* form = NewObject(m.Doc, "<< /Subtype /Form /BBox [0 0 2 2] >>", &empty);
  TkwPDBaseObject* state = NewObject(m.Doc, "<< /Type /ExtGState /CA 0.25 >>");
  TkwPDBaseObject* space = NewObject(m.Doc, "[/CalGray << /WhitePoint [1 1 1] >>]");
  page.AddResource(TkwPDResourceType::resFont, "F2", font);
  page.AddResource(TkwPDResourceType::resXObject, "X2", form);
  page.AddResource(TkwPDResourceType::resExtGState, "G2", state);
  page.AddResource(TkwPDResourceType::resColorSpace, "C2", space);
  // Both the names from the file and the added ones must be found, so adding may not replace a
  // sub-dictionary.
  TkwPDResource* resource = page.GetResource();
  for (const char* name : {"F1", "F2"}) EXPECT_NE(resource->LookUpFont(name), nullptr) << name;
  for (const char* name : {"X1", "X2"}) EXPECT_NE(resource->LookUpXObject(name), nullptr) << name;
  for (const char* name : {"C1", "C2"}) EXPECT_NE(resource->LookUpColorSpace(name), nullptr) << name;
  // The lower-case /ca is the alpha for filling and /CA the one for stroking, so each state is
  // asked for the value it sets.
  EXPECT_EQ(resource->LookUpGState("G1")->GetNonStrokeAlpha(), 0.5);
  EXPECT_EQ(resource->LookUpGState("G2")->GetStrokeAlpha(), 0.25);
  auto* dict = resource->GetDictionary();
  const struct {
    const char* Key;
    const char* Name;
    const TkwPDBaseObject* Object;
  } entries[] = {{"Font", "F2", font}, {"XObject", "X2", form}, {"ExtGState", "G2", state}, {"ColorSpace", "C2", space}};
  for (const auto& e : entries) {
    auto* sub = dynamic_cast<TkwPDDictionary*>(dict->LookUp(e.Key));
    ASSERT_NE(sub, nullptr) << e.Key;
    // Looks at the stored entry without following it: the dictionary must hold a reference to the
    // added object's number and not a copy of the object.
    const TkwPDBaseObject* ref = sub->LookupRefObj(e.Name);
    ASSERT_NE(ref, nullptr) << e.Key;
    EXPECT_TRUE(ref->IsIndirectRef());
    EXPECT_EQ(ref->GetObjNumber(), e.Object->GetObjNumber());
  }
  // Types that are not handled, a direct object and no object change nothing.
  TkwPDArray direct(m.Doc.GetBaseDoc());
  page.AddResource(TkwPDResourceType::resPattern, "P1", state);
  page.AddResource(TkwPDResourceType::resExtGState, "G3", &direct);
  page.AddResource(TkwPDResourceType::resExtGState, "G4", nullptr);
  EXPECT_EQ(dict->LookUp("Pattern"), nullptr);
  EXPECT_EQ(resource->LookUpGState("G3"), nullptr);
  // Only G1 and G2 count; the two refused additions leave no empty entry.
  EXPECT_EQ(resource->GetGStateCount(), 2);
}

TEST(TkwPDPageEditTest, AddResourceToPageWithoutResources) {
  TModelDoc m(BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                         Page(2, "/MediaBox [0 0 100 100] /Contents 4 0 R"), StreamObject("", "")}));
  TkwPDPage& page = *m.Doc.GetPage(1);
  // Neither the page nor its parent has resources, so AddResource has to create them.
  ASSERT_EQ(page.GetResource(), nullptr);
  TkwPDBaseObject* state = NewObject(m.Doc, "<< /ca 0.5 >>");
  page.AddResource(TkwPDResourceType::resExtGState, "G", state);
  const TkwPDBaseObject* entry = page.GetDictionary()->LookupRefObj("Resources");
  ASSERT_NE(entry, nullptr);
  ASSERT_TRUE(entry->IsIndirectRef());
  ASSERT_NE(page.GetResource(), nullptr);
  // The wrapper and the store must share one dictionary, or additions through the page would not
  // reach the object that /Resources refers to.
  EXPECT_EQ(page.GetResource()->GetDictionary(), m.Doc.GetBaseDoc()->GetObject(entry->GetObjNumber()));
  ASSERT_NE(page.GetResource()->LookUpGState("G"), nullptr);
  EXPECT_EQ(page.GetResource()->LookUpGState("G")->GetNonStrokeAlpha(), 0.5);
}

// ---- Save round trips checked with qpdf and pdftoppm.

struct TGrayImage {
  // Stays 0 if the page couldn't be rendered, which RoundTrip checks before it reads a pixel.
  int Width = 0;
  int Height = 0;
  std::string Pixels;
  // Rows follow each other with one byte per pixel. The cast matters where char is signed: white
  // would be -1 instead of 255. The point must lie inside the image.
  int At(int x, int y) const { return static_cast<std::uint8_t>(Pixels[static_cast<std::size_t>(y * Width + x)]); }
};

// Page pageNum of file drawn by pdftoppm in gray at 36 dpi (half a pixel per point).
TGrayImage Render(const std::string& file, int pageNum) {
  // Both renderings of a round trip use this name one after the other, so the file is read and
  // removed before returning.
  const std::string stem = TempPath("kw_page_edit_render");
  const std::string page = std::to_string(pageNum);
  TGrayImage image;
  // With -singlefile no page number is added to the name, so the result is always the stem with
  // ".pgm".
  if (RunTool("pdftoppm -gray -r 36 -singlefile -f " + page + " -l " + page + " '" + file + "' '" + stem + "'") != 0)
    return image;
  std::ifstream in(stem + ".pgm", std::ios::binary);
  std::string magic;
  int maxValue = 0;
  in >> magic >> image.Width >> image.Height >> maxValue;
  // One whitespace character ends the header. It is taken alone, because the bytes after it are
  // pixels even if they look like spaces.
  in.get();
  // The buffer iterator takes every byte; formatted reading would skip those that look like
  // whitespace.
  image.Pixels.assign(std::istreambuf_iterator<char>(in), {});
  std::remove((stem + ".pgm").c_str());
  return image;
}

// The object numbers of page pageNum's content streams in a file, as qpdf lists them.
std::vector<std::string> QpdfContents(const std::string& file, int pageNum) {
  std::string out;
  RunTool("qpdf --show-pages '" + file + "'", &out);
  std::vector<std::string> numbers;
  const std::regex pageLine("^page ([0-9]+):");
  const std::regex contentLine("^\\s+([0-9]+) 0 R");
  std::istringstream lines(out);
  // No page is numbered 0, so nothing is collected before the first page line.
  int current = 0;
  for (std::string line; std::getline(lines, line);) {
    std::smatch match;
    // A page line changes the current page, and the indented object numbers below it belong to
    // that page. Indented lines that start with anything but a number, such as image names, are
    // passed over.
    if (std::regex_search(line, match, pageLine)) current = std::stoi(match[1]);
    else if (current == pageNum && std::regex_search(line, match, contentLine)) numbers.push_back(match[1]);
  }
  return numbers;
}

struct TProbe {
  int X, Y;      // pixel
  int Low, High; // expected gray range in the saved page
};

// Draws on page pageNum of a corpus file through AddResource, AddNewContentStream and the writer, saves it,
// and checks the file with qpdf (structure and the new stream's operators) and pdftoppm (dark where drawn,
// unchanged away from the drawing).
void RoundTrip(const char* corpusName, int pageNum, bool incremental,
               const std::function<void(TkwPDPage&, TkwPDContentStream&, TkwPDContentStream&)>& draw,
               const std::string& expectedFirst, const std::string& expectedSecond, const std::vector<TProbe>& probes) {
  const std::string original = CorpusFile(std::string("pdf/") + corpusName);
  // The incremental run gets its own file name.
  const std::string saved = TempPath(std::string("kw_page_edit_") + (incremental ? "inc_" : "") + corpusName);
  {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(original);
    // The options are read, changed and set again, so that all other settings keep their values.
    if (incremental) {
      TkwPDSaveOptions options = doc.GetBaseDoc()->GetSaveOptions();
      options.Incremental = true;
      options.Full = false;
      doc.GetBaseDoc()->SetSaveOptions(options);
    }
    TkwPDPage& page = *doc.GetPage(pageNum);
    page.AddResource(TkwPDResourceType::resExtGState, "KwHalf", NewObject(doc, "<< /Type /ExtGState /ca 0.5 >>"));
    page.AddResource(TkwPDResourceType::resFont, "KwFont",
                     NewObject(doc, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    // Four samples of one byte for the 2 x 2 image, all black. The count is given because a
    // literal would end at its first zero byte.
    const std::string black(4, '\0');
    page.AddResource(TkwPDResourceType::resXObject, "KwImage",
                     NewObject(doc, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceGray "
                                    "/BitsPerComponent 8 >>", &black));
    // The image is 40 x 40 points with its corner at (300, 300). The last q stays open on purpose:
    // draw must call Restore on this stream and on the second one, or the state would carry over.
    TkwPDContentStream* first = page.AddNewContentStream("q 40 0 0 40 300 300 cm /KwImage Do Q q");
    TkwPDContentStream* second = page.AddNewContentStream("q /KwHalf gs");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    draw(page, *first, *second);
    // Saving inside the block means that the document is gone before the file is read again.
    doc.SaveDocument(saved);
  }
  {
    // The resources added are in the saved file.
    TkwPDFDocumentHandler reloaded;
    reloaded.LoadDocument(saved);
    TkwPDResource* resource = reloaded.GetPage(pageNum)->GetResource();
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(resource->LookUpGState("KwHalf"), nullptr);
    EXPECT_EQ(resource->LookUpGState("KwHalf")->GetNonStrokeAlpha(), 0.5);
    EXPECT_NE(resource->LookUpFont("KwFont"), nullptr);
    EXPECT_NE(resource->LookUpXObject("KwImage"), nullptr);
  }
  std::string check;
  EXPECT_EQ(RunTool("qpdf --check '" + saved + "'", &check), 0) << check;
  EXPECT_NE(check.find("No syntax or stream encoding errors"), std::string::npos) << check;
  const std::vector<std::string> streams = QpdfContents(saved, pageNum);
  // New streams are appended, so the last two are the added ones in the order of their creation.
  // The check protects the index size() - 2.
  ASSERT_GE(streams.size(), 2u);
  std::string data;
  RunTool("qpdf --show-object=" + streams[streams.size() - 2] + " --filtered-stream-data '" + saved + "'", &data);
  EXPECT_EQ(data, expectedFirst);
  RunTool("qpdf --show-object=" + streams.back() + " --filtered-stream-data '" + saved + "'", &data);
  EXPECT_EQ(data, expectedSecond);

  const TGrayImage before = Render(original, pageNum);
  const TGrayImage after = Render(saved, pageNum);
  // A failed rendering has width 0 both before and after, and would otherwise pass as equal.
  ASSERT_GT(before.Width, 0);
  ASSERT_EQ(before.Width, after.Width);
  ASSERT_EQ(before.Height, after.Height);
  for (const TProbe& p : probes) {
    SCOPED_TRACE(std::to_string(p.X) + "," + std::to_string(p.Y));
    EXPECT_GE(after.At(p.X, p.Y), p.Low);
    EXPECT_LE(after.At(p.X, p.Y), p.High);
    // The spot has to be nearly white in the original, or a dark pixel would prove nothing about
    // the drawing.
    EXPECT_GT(before.At(p.X, p.Y), 240);
  }
  // Away from the drawing (more than 40 pixels from every probe) nothing changed.
  int changed = 0;
  for (int y = 0; y < before.Height; ++y)
    for (int x = 0; x < before.Width; ++x) {
      bool near = false;
      for (const TProbe& p : probes) near = near || (std::abs(x - p.X) <= 40 && std::abs(y - p.Y) <= 40);
      // Counted and checked once, so a shifted page gives one failure and not one for each pixel.
      if (!near && before.At(x, y) != after.At(x, y)) ++changed;
    }
  EXPECT_EQ(changed, 0);
  std::remove(saved.c_str());
}

// Upright page (612 x 792): probes at (x / 2, (792 - y) / 2).
void DrawUpright(TkwPDPage&, TkwPDContentStream& first, TkwPDContentStream& second) {
  first.SetBrushColor(0, 0, 0);
  // Left, top, right and bottom in points with y upwards; written as "100 100 100 100 re".
  first.Rectangle(100, 200, 200, 100);
  first.FillPath();
  first.SetPenColor(0, 0, 0);
  // Six points are three pixels at 36 dpi, enough for a probe on the line's centre to be fully
  // dark.
  first.SetPenWidth(6);
  // Join, cap and dash are not written as they are set: they come out together as "[]0 d 1 j 0 J",
  // in that order, right before the path starts.
  first.SetPenJoinStyle(TkwPenJoinStyle::pjsRound);
  first.SetPenCapStyle(TkwPenCapStyle::pcsFlat);
  first.SetDashPattern();
  first.MoveTo(400, 100);
  first.LineTo(500, 100);
  first.StrokePath();
  first.Restore();
  // Filled under the half-transparent state that the stream's starting text selects.
  second.Rectangle(100, 500, 200, 400);
  second.FillPath();
  second.Restore();
}

const char* const kUprightFirst =
    "q 40 0 0 40 300 300 cm /KwImage Do Q q\r\n0.0000 0.0000 0.0000 rg\r\n100 100 100 100 re\r\nf\r\n0.0000 0.0000 0.0000 RG\r\n6 w\r\n"
    "[]0 d 1 j 0 J 400 100 m\r\n500 100 l\r\nS\r\nQ\r\n";
const char* const kUprightSecond = "q /KwHalf gs\r\n100 400 100 100 re\r\nf\r\nQ\r\n";
// The first probe (75, 321) is the point (150, 150), the middle of the black rectangle; the others
// are the middles of the line at (450, 100), of the half-transparent rectangle at (150, 450) and
// of the image at (320, 320). Black at alpha 0.5 on white gives about 127, hence the range 100 to
// 160.
const std::vector<TProbe> kUprightProbes = {{75, 321, 0, 40}, {225, 346, 0, 40}, {75, 171, 100, 160},
                                            {160, 236, 0, 40}};

TEST(TkwPDPageEditTest, SavedDrawingOnCorpusPage) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm is not installed";
  // The same drawing must give the same operators and pixels with either way of saving.
  RoundTrip("rotated.pdf", 1, false, DrawUpright, kUprightFirst, kUprightSecond, kUprightProbes);
  RoundTrip("rotated.pdf", 1, true, DrawUpright, kUprightFirst, kUprightSecond, kUprightProbes);
}

// Page 2 of rotation.pdf is turned by 90 and shows 792 x 612: probes at (x / 2, (612 - y) / 2) in the
// displayed coordinates the writer takes.
TEST(TkwPDPageEditTest, SavedDrawingOnTurnedCorpusPage) {
  KW_SKIP_WITHOUT_CORPUS();
  if (!HaveTool("qpdf") || !HaveTool("pdftoppm")) GTEST_SKIP() << "qpdf or pdftoppm is not installed";
  // The starting text of a stream is not converted to displayed coordinates. The image therefore
  // lies at (300, 300) on the unturned page and shows its centre at (320, 292), which is the probe
  // (160, 160).
  const auto draw = [](TkwPDPage& page, TkwPDContentStream& first, TkwPDContentStream& second) {
    // The expected operators hold only for a page turned by 90, so a different corpus file should
    // fail here first.
    ASSERT_EQ(page.GetRotate(), 90);
    // The top left corner (100, 300) becomes (312, 100), and the size 160 x 100 is written as 100
    // x 160.
    first.Rectangle(100, 300, 260, 200);
    first.FillPath();
    // No colour is set in this test, since filling and stroking both start as black.
    first.SetPenWidth(6);
    first.MoveTo(400, 100);
    first.LineTo(500, 100);
    first.StrokePath();
    first.Restore();
    // Becomes "212 500 100 100 re", as 612 - 400 = 212; being square it can't show the exchange of
    // sides.
    second.Rectangle(500, 400, 600, 300);
    second.FillPath();
    second.Restore();
  };
  // (x, y) is written as (612 - y, x); the rectangle, 160 wide and 100 high as displayed, has its sides
  // exchanged on the page (the probe at 120, 165 lies in it only then).
  RoundTrip("rotation.pdf", 2, false, draw,
            "q 40 0 0 40 300 300 cm /KwImage Do Q q\r\n312 100 100 160 re\r\nf\r\n6 w\r\n512 400 m\r\n512 500 l\r\nS\r\nQ\r\n",
            "q /KwHalf gs\r\n212 500 100 100 re\r\nf\r\nQ\r\n",
            {{75, 181, 0, 40}, {120, 165, 0, 40}, {225, 256, 0, 40}, {275, 131, 100, 160}, {160, 160, 0, 40}});
}

}  // namespace
}  // namespace kw::test
