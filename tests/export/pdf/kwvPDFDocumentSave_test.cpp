#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <regex>
#include <string>
#include <vector>

#include "Canvas.h"
#include "EmfReader.h"
#include "EmfRecords.h"
#include "Exceptions.h"
#include "Metafile.h"
#include "export/pdf/PDFContentCheck.h"
#include "pdf/store/StoreTestUtil.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMParagraphs.h"
#include "kwvDOCXDocument.h"
#include "kwvBuiltins.h"
#include "kwvDocumentFramework.h"
#include "kwvExPDFEngine.h"
#include "kwvPDFDocument.h"

namespace kw {
namespace {

using writer::pdftest::CheckPageContents;
using writer::pdftest::TTempDir;
using writer::pdftest::TWrittenPDF;

namespace fs = std::filesystem;

const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string Bytes(const MemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetMemory()), stream.GetBytes().size());
}

// A source document whose pages have sizes in pixels, draw a filled square and log what they are asked.
class TFakeSource : public TkwBaseDocument {
 public:
  class TPage : public TkwBasePage {
   public:
    TPage(TFakeSource& owner, int number, double width, double height)
        : FOwner(owner), FNumber(number), FWidth(width), FHeight(height) {}
    TkwPageSize GetPageSize() override {
      const TkwMeasurementUnit unit = FOwner.GetMeasurementUnit();
      return {double(ConvertUnit(TkwMeasurementUnit::muPixels, unit, FHeight)),
              double(ConvertUnit(TkwMeasurementUnit::muPixels, unit, FWidth))};
    }
    using TkwBasePage::Draw;
    void Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation) override {
      FOwner.Log.push_back("draw " + std::to_string(FNumber) + " " + std::to_string(width) + "x" +
                           std::to_string(height) + " " + std::to_string(xDPI) + "/" + std::to_string(yDPI) +
                           " " + std::to_string(rotation));
      canvas.FillRect(TRect{10, 10, 50, 50});
    }

   private:
    TFakeSource& FOwner;
    int FNumber;
    double FWidth, FHeight;
  };

  explicit TFakeSource(std::vector<std::pair<double, double>> sizes) {
    for (std::size_t i = 0; i < sizes.size(); ++i)
      FPages.push_back(std::make_unique<TPage>(*this, int(i) + 1, sizes[i].first, sizes[i].second));
  }
  TkwPage* GetPage(int index) override {
    return index >= 1 && index <= int(FPages.size()) ? FPages[std::size_t(index - 1)].get() : nullptr;
  }
  int GetPageCount() override { return int(FPages.size()); }

  std::vector<std::string> Log;

 private:
  std::vector<std::unique_ptr<TPage>> FPages;
};

// An engine with the fixed clock that logs the document calls with the page size each page opens with;
// FailAtPage makes that page's output fail.
class TLoggingEngine : public writer::TkwPDFEngine {
 public:
  explicit TLoggingEngine(std::vector<std::string>& log) : FLog(log) { SetClock([] { return kFixedTime; }); }
  void BeginDoc() override {
    FLog.push_back("BeginDoc " + Size());
    FInBeginDoc = true;
    writer::TkwPDFEngine::BeginDoc();
    FInBeginDoc = false;
  }
  void NewPage() override {
    if (!FInBeginDoc) FLog.push_back("NewPage " + Size());
    writer::TkwPDFEngine::NewPage();
  }
  void EndDoc() override {
    FLog.push_back("EndDoc");
    writer::TkwPDFEngine::EndDoc();
  }
  int FailAtPage = 0;

 protected:
  void EndPageOutput() override {
    if (GetCurrentPage() == FailAtPage) throw EWriteError();
    writer::TkwPDFEngine::EndPageOutput();
  }

 private:
  std::string Size() {
    return std::to_string(int(GetPage().GetStoredWidth())) + "x" + std::to_string(int(GetPage().GetStoredHeight()));
  }
  std::vector<std::string>& FLog;
  bool FInBeginDoc = false;  // BeginDoc opens the first page through NewPage
};

class TTestPDFDocument : public TkwvPDFDocument {
 public:
  std::vector<std::string> Log;
  int FailAtPage = 0;

  void ToStream(MemoryStream& stream) {
    SetOnNeedOutputStream([this, &stream](TObject&, TkwNeedOutputStreamEventArgs& args) {
      Log.push_back("output");
      args.SetOutputStream(&stream);
    });
  }
  void ToFile(const fs::path& path) {
    SetOnNeedOutputFileName([this, path](TObject&, TkwNeedOutputFileNameEventArgs& args) {
      Log.push_back("output");
      args.SetFileName(UTF8ToUnicode(path.string()));
    });
  }

 protected:
  std::unique_ptr<writer::TkwPDFEngine> CreatePDFEngine() override {
    auto engine = std::make_unique<TLoggingEngine>(Log);
    engine->FailAtPage = FailAtPage;
    return engine;
  }
};

std::pair<double, double> MediaBox(const std::string& page) {
  static const std::regex box(R"(/MediaBox \[0 0 ([0-9.]+) ([0-9.]+)\])");
  std::smatch m;
  if (!std::regex_search(page, m, box)) return {-1, -1};
  return {std::stod(m[1]), std::stod(m[2])};
}

// The file without the value of its /ID, which is made from the output file's name.
std::string WithoutID(const std::string& pdf) {
  return std::regex_replace(pdf, std::regex("/ID \\[<[0-9A-F]{32}><[0-9A-F]{32}>\\]"), "/ID");
}

std::string DataFile(const char* name) { return std::string(KW_TEST_DATA_DIR) + "/" + name; }

// --- Assign ---

TEST(TkwvPDFDocumentSaveTest, AssignTakesTheRangeInOrderAfterThePagesHeld) {
  struct Case {
    const char* Range;
    std::vector<int> Drawn;
  } cases[] = {{"", {1, 2, 3}}, {"2,2", {2, 2}}, {"3,1-2", {3, 1, 2}}, {"2-", {2, 3}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Range);
    TFakeSource source({{816, 1056}, {1056, 816}, {100, 200}});
    TTestPDFDocument target;
    target.Assign(source, u"1");
    source.Log.clear();
    std::vector<std::string> events;
    target.SetBeginAssignPage([&](TObject&, TkwBeginCopyPageEventArgs& args) {
      events.push_back("begin " + std::to_string(args.GetInputPageNumber()));
    });
    target.SetEndAssignPage([&](TObject&, TkwEndCopyPageEventArgs& args) {
      events.push_back("end " + std::to_string(args.GetInputPageNumber()) + " " +
                       std::to_string(args.GetOutputPageNumber()));
    });
    target.Assign(source, UTF8ToUnicode(c.Range));
    ASSERT_EQ(target.GetPageCount(), int(c.Drawn.size()) + 1);
    std::vector<std::string> expected;
    for (std::size_t i = 0; i < c.Drawn.size(); ++i) {
      expected.push_back("begin " + std::to_string(c.Drawn[i]));
      expected.push_back("end " + std::to_string(c.Drawn[i]) + " " + std::to_string(i + 2));
    }
    EXPECT_EQ(events, expected);
    ASSERT_EQ(source.Log.size(), c.Drawn.size());
    for (std::size_t i = 0; i < c.Drawn.size(); ++i) {
      auto* page = dynamic_cast<TkwvPDFPage*>(target.GetPage(int(i) + 2));
      ASSERT_NE(page, nullptr);
      EXPECT_EQ(page->GetPageNumber(), int(i) + 2);
      ASSERT_NE(page->GetMetafile(), nullptr);
      EXPECT_EQ(source.Log[i].rfind("draw " + std::to_string(c.Drawn[i]) + " ", 0), 0u) << source.Log[i];
    }
  }
}

TEST(TkwvPDFDocumentSaveTest, AssignEventsFireAloneToo) {
  TFakeSource source({{10, 10}, {10, 10}});
  TTestPDFDocument onlyEnd, onlyBegin;
  int ends = 0, begins = 0;
  onlyEnd.SetEndAssignPage([&](TObject&, TkwEndCopyPageEventArgs&) { ++ends; });
  onlyBegin.SetBeginAssignPage([&](TObject&, TkwBeginCopyPageEventArgs&) { ++begins; });
  onlyEnd.Assign(source, u"");
  onlyBegin.Assign(source, u"");
  EXPECT_EQ(ends, 2);
  EXPECT_EQ(begins, 2);
}

TEST(TkwvPDFDocumentSaveTest, ABadRangeCopiesNothing) {
  for (const char16_t* range : {u"4", u"0", u"x", u"1,9"}) {
    TFakeSource source({{10, 10}, {10, 10}, {10, 10}});
    TTestPDFDocument target;
    EXPECT_THROW(target.Assign(source, range), ExInvalidPageError);
    EXPECT_EQ(target.GetPageCount(), 0);
    EXPECT_TRUE(source.Log.empty());
  }
}

// The metafile is drawn at the size in pixels at 96 dpi, whatever unit the source reports in; the page keeps
// it as points.
TEST(TkwvPDFDocumentSaveTest, AssignDrawsAtThePixelSize) {
  for (const TkwMeasurementUnit unit : {TkwMeasurementUnit::muPixels, TkwMeasurementUnit::muMM,
                                        TkwMeasurementUnit::muPoints}) {
    TFakeSource source({{816, 1056}});
    source.SetMeasurementUnit(unit);
    TTestPDFDocument target;
    target.Assign(source, u"");
    ASSERT_EQ(source.Log.size(), 1u);
    EXPECT_EQ(source.Log[0], "draw 1 816x1056 96/96 0");
    target.SetMeasurementUnit(TkwMeasurementUnit::muPoints);
    const TkwPageSize size = target.GetPage(1)->GetPageSize();
    EXPECT_NEAR(size.Width, 612, 1e-9);
    EXPECT_NEAR(size.Height, 792, 1e-9);
    const Metafile* metafile = dynamic_cast<TkwvPDFPage*>(target.GetPage(1))->GetMetafile();
    EXPECT_EQ(metafile->GetWidth(), 816);
    EXPECT_EQ(metafile->GetHeight(), 1056);
  }
}

// --- Save ---

TEST(TkwvPDFDocumentSaveTest, SaveWritesEveryPageAtItsSize) {
  TFakeSource source({{816, 1056}, {1123, 794}, {96, 48}});
  TTestPDFDocument target;
  target.Assign(source, u"");
  MemoryStream out;
  target.ToStream(out);
  ASSERT_TRUE(target.Save());
  // The size is set before each page opens.
  EXPECT_EQ(target.Log, (std::vector<std::string>{"output", "BeginDoc 816x1056", "NewPage 1123x794",
                                                  "NewPage 96x48", "EndDoc"}));
  const TWrittenPDF pdf(Bytes(out));
  ASSERT_EQ(pdf.Pages().size(), 3u);
  const std::pair<double, double> points[] = {{612, 792}, {842.25, 595.5}, {72, 36}};
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(MediaBox(pdf.Object(pdf.Pages()[i])), points[i]) << i;
  EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();
}

TEST(TkwvPDFDocumentSaveTest, StreamAndFileGetTheSameBytes) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  TFakeSource source({{816, 1056}, {200, 100}});
  TTestPDFDocument target;
  target.Assign(source, u"");
  MemoryStream out;
  target.ToStream(out);
  ASSERT_TRUE(target.Save());
  // A name without the extension gets it.
  target.ToFile(dir.Path() / "saved");
  ASSERT_TRUE(target.Save());
  EXPECT_EQ(WithoutID(ReadFile(dir.Path() / "saved.pdf")), WithoutID(Bytes(out)));
  // SaveToStream and SaveToFile take the writer path once pages were assigned.
  MemoryStream direct;
  ASSERT_TRUE(target.SaveToStream(direct));
  EXPECT_EQ(Bytes(direct), Bytes(out));
  ASSERT_TRUE(target.SaveToFile(UTF8ToUnicode((dir.Path() / "direct.pdf").string())));
  EXPECT_EQ(WithoutID(ReadFile(dir.Path() / "direct.pdf")), WithoutID(Bytes(out)));
  EXPECT_NE(WithoutID(Bytes(out)), Bytes(out));
}

TEST(TkwvPDFDocumentSaveTest, ADocumentWithoutPagesWritesNothing) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  TTestPDFDocument target;
  target.ToFile(dir.Path() / "empty.pdf");
  EXPECT_THROW(target.Save(), ExNoPageToWrite);
  EXPECT_TRUE(target.Log.empty());
  EXPECT_TRUE(fs::is_empty(dir.Path()));
}

TEST(TkwvPDFDocumentSaveTest, SaveWithoutATargetRaisesAndWritesNothing) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path previous = fs::current_path();
  fs::current_path(dir.Path());
  TFakeSource source({{10, 10}});
  {
    TTestPDFDocument target;
    target.Assign(source, u"");
    EXPECT_THROW(target.Save(), ExFileCreateError);
  }
  {
    TTestPDFDocument target;
    target.Assign(source, u"");
    target.SetOnNeedOutputStream([](TObject&, TkwNeedOutputStreamEventArgs& args) { args.SetOutputStream(nullptr); });
    EXPECT_THROW(target.Save(), ExInvalidStream);
  }
  {
    TTestPDFDocument target;
    target.Assign(source, u"");
    target.SetOnNeedOutputFileName([](TObject&, TkwNeedOutputFileNameEventArgs& args) { args.SetFileName(u""); });
    EXPECT_THROW(target.Save(), ExFileCreateError);
  }
  const bool empty = fs::is_empty(dir.Path());
  fs::current_path(previous);
  EXPECT_TRUE(empty);
}

TEST(TkwvPDFDocumentSaveTest, AFailedSaveLeavesTheOldFile) {
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "kept.pdf";
  std::ofstream(file, std::ios::binary) << "old contents";
  for (const int failAt : {1, 2}) {
    TFakeSource source({{100, 100}, {100, 100}});
    TTestPDFDocument target;
    target.Assign(source, u"");
    target.ToFile(file);
    target.FailAtPage = failAt;
    EXPECT_THROW(target.Save(), EWriteError);
    EXPECT_EQ(ReadFile(file), "old contents");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path()), fs::directory_iterator()), 1);
  }
}

// --- A loaded PDF file ---

TEST(TkwvPDFDocumentSaveTest, ALoadedFileWithoutAssignedPagesSavesAsItIs) {
  TTestPDFDocument target;
  target.LoadFromFile(UTF8ToUnicode(DataFile("pdf/viewer/colour_pages.pdf")), u"");
  ASSERT_EQ(target.GetPageCount(), 4);
  MemoryStream direct, saved;
  ASSERT_TRUE(target.SaveToStream(direct));
  target.ToStream(saved);
  ASSERT_TRUE(target.Save());
  EXPECT_EQ(Bytes(saved), Bytes(direct));
  EXPECT_EQ(target.Log, std::vector<std::string>{"output"});  // no engine
}

TEST(TkwvPDFDocumentSaveTest, AssignedPagesFollowTheLoadedFilesPages) {
  TTestPDFDocument target;
  target.LoadFromFile(UTF8ToUnicode(DataFile("pdf/viewer/colour_pages.pdf")), u"");
  // Pages 1, 2 and 4 cached: an assigned page must not take number 4.
  TkwPage* first = target.GetPage(1);
  target.GetPage(2);
  TkwPage* fourth = target.GetPage(4);
  TFakeSource source({{816, 1056}, {200, 100}});
  target.Assign(source, u"");
  ASSERT_EQ(target.GetPageCount(), 6);
  EXPECT_EQ(target.GetPage(1), first);
  EXPECT_EQ(target.GetPage(4), fourth);
  EXPECT_EQ(dynamic_cast<TkwvPDFPage*>(target.GetPage(4))->GetPDFPage(), dynamic_cast<TkwvPDFPage*>(fourth)->GetPDFPage());
  ASSERT_NE(target.GetPage(5), nullptr);
  EXPECT_NE(dynamic_cast<TkwvPDFPage*>(target.GetPage(5))->GetMetafile(), nullptr);
  EXPECT_EQ(target.GetPage(7), nullptr);

  MemoryStream out;
  target.ToStream(out);
  ASSERT_TRUE(target.Save());
  const TWrittenPDF pdf(Bytes(out));
  ASSERT_EQ(pdf.Pages().size(), 6u);
  EXPECT_EQ(MediaBox(pdf.Object(pdf.Pages()[4])), (std::pair<double, double>{612, 792}));
  EXPECT_EQ(MediaBox(pdf.Object(pdf.Pages()[5])), (std::pair<double, double>{150, 75}));
  EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();

  // A new load drops the assigned pages with the file's.
  target.LoadFromFile(UTF8ToUnicode(DataFile("pdf/viewer/colour_pages.pdf")), u"");
  EXPECT_EQ(target.GetPageCount(), 4);
}

// Assigned pages wait for Save unpacked while they hold less than the budget: a document written soon
// after pays for no packing. Beyond the budget those waiting are packed; either way the same pages are
// written, and a page held unpacked stays so after Save.
TEST(TkwvPDFDocumentSaveTest, AssignedPagesArePackedOnlyBeyondTheBudget) {
  const std::vector<std::pair<double, double>> sizes(5, {816, 1056});
  std::vector<std::string> contents[2];
  const struct {
    const char* Name;
    std::size_t Budget;  // 0: the default, else a page and a half
  } cases[] = {{"within the default", 0}, {"a page and a half", 1}};
  for (std::size_t k = 0; k < 2; ++k) {
    const auto& c = cases[k];
    SCOPED_TRACE(c.Name);
    TTestPDFDocument target;
    std::size_t pageBytes = 0;
    {
      TFakeSource one({sizes[0]});
      TTestPDFDocument probe;
      probe.Assign(one, u"");
      pageBytes = dynamic_cast<TkwvPDFPage*>(probe.GetPage(1))->GetMetafile()->GetBytes().size();
    }
    // Packed once two pages wait: the first two together, then the next two, the last alone is not.
    if (c.Budget != 0) target.SetUnpackedBudget(pageBytes + pageBytes / 2);
    TFakeSource source(sizes);
    target.Assign(source, u"");
    ASSERT_EQ(target.GetPageCount(), 5);
    for (int i = 1; i <= 5; ++i) {
      const bool packed = c.Budget != 0 && i <= 4;
      EXPECT_EQ(dynamic_cast<TkwvPDFPage*>(target.GetPage(i))->IsPacked(), packed) << i;
    }
    MemoryStream out;
    target.ToStream(out);
    ASSERT_TRUE(target.Save());
    const TWrittenPDF pdf(Bytes(out));
    ASSERT_EQ(pdf.Pages().size(), 5u);
    for (int page : pdf.Pages()) contents[k].push_back(pdf.PageContent(page));
    EXPECT_FALSE(dynamic_cast<TkwvPDFPage*>(target.GetPage(5))->IsPacked());
    EXPECT_NE(dynamic_cast<TkwvPDFPage*>(target.GetPage(5))->GetMetafile(), nullptr);
  }
  EXPECT_EQ(contents[0], contents[1]);
}

// --- Pictures ---

// A PDF file of one page per entry of pages, each page's content drawing from the resources that entry's
// objects give: objects 3.. in order, each page's first object its content stream's text, the rest its
// image XObjects (/Im0, /Im1, ...) and, after an empty string, any object they refer to by number.
struct TPicturePage {
  std::string Content;
  std::vector<std::string> Images;
  std::string GState;  // the /GS0 graphics state's entries, when not empty
};

std::string Stream(const std::string& entries, const std::string& data) {
  return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string PicturesPDF(const std::vector<TPicturePage>& pages, const std::vector<std::string>& shared = {}) {
  std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>", ""};
  std::string kids;
  // Shared objects first, from 3 on, so that images can refer to them by fixed numbers.
  for (const std::string& object : shared) objects.push_back(object);
  for (const TPicturePage& page : pages) {
    const int first = int(objects.size()) + 1;
    std::string xobjects;
    for (std::size_t i = 0; i < page.Images.size(); ++i)
      xobjects += "/Im" + std::to_string(i) + " " + std::to_string(first + 2 + int(i)) + " 0 R ";
    const std::string gstate = page.GState.empty() ? "" : "/ExtGState << /GS0 << " + page.GState + " >> >> ";
    objects.push_back("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents " + std::to_string(first + 1) +
                      " 0 R /Resources << " + gstate + "/XObject << " + xobjects + ">> >> >>");
    objects.push_back(Stream("", page.Content));
    for (const std::string& image : page.Images) objects.push_back(image);
    kids += std::to_string(first) + " 0 R ";
  }
  objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(pages.size()) + " >>";
  return test::BuildPdf(objects, "/Root 1 0 R");
}

std::string JpegImage(const std::string& data, const std::string& space, const std::string& extra = "") {
  return Stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace " + space +
                    " /Filter /DCTDecode " + extra,
                data);
}

// The file the PDF document writes of every page of source, a PDF file's bytes.
std::string Rewritten(const std::string& source) {
  MemoryStream in;  // outlives the document reading it
  TkwvPDFDocument input;
  in.Write(source.data(), source.size());
  in.SetPosition(0);
  input.LoadFromStream(&in, u"", false);
  TTestPDFDocument target;
  target.Assign(input, u"");
  MemoryStream out;
  target.ToStream(out);
  target.Save();
  return Bytes(out);
}

std::size_t Count(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

// A JPEG drawn whole and as it is coded is written with its own bytes; one that needs its pixels changed
// (a mask, a decode array, a colour conversion, a part of it shown, translucency) is written anew.
TEST(TkwvPDFDocumentSaveTest, AJpegDrawnWholeKeepsItsBytes) {
  const std::string rgb = ReadFile(DataFile("platform/quad16.jpg")), gray = ReadFile(DataFile("platform/quad16_gray.jpg"));
  const std::string cmyk = ReadFile(DataFile("platform/quad16_cmyk.jpg"));
  const std::string whole = "q 200 0 0 100 0 0 cm /Im0 Do Q";
  const std::string mask = Stream("/Type /XObject /Subtype /Image /Width 1 /Height 1 /BitsPerComponent 8 "
                                  "/ColorSpace /DeviceGray",
                                  std::string(1, '\x80'));
  struct Case {
    const char* Name;
    std::string Data;
    TPicturePage Page;
    bool Kept;
  };
  const Case cases[] = {
      {"RGB", rgb, {whole, {JpegImage(rgb, "/DeviceRGB")}}, true},
      {"gray", gray, {whole, {JpegImage(gray, "/DeviceGray")}}, true},
      {"clipped, drawn whole", rgb, {"0 0 100 100 re W n " + whole, {JpegImage(rgb, "/DeviceRGB")}}, true},
      {"turned", rgb, {"q 0 100 -200 0 200 0 cm /Im0 Do Q", {JpegImage(rgb, "/DeviceRGB")}}, true},
      {"decode array", rgb, {whole, {JpegImage(rgb, "/DeviceRGB", "/Decode [1 0 1 0 1 0]")}}, false},
      {"soft mask", rgb, {whole, {JpegImage(rgb, "/DeviceRGB", "/SMask 3 0 R")}}, false},
      {"CMYK", cmyk, {whole, {JpegImage(cmyk, "/DeviceCMYK")}}, false},
      {"space of another count", rgb, {whole, {JpegImage(rgb, "/DeviceGray")}}, false},
      {"colour transform", rgb, {whole, {JpegImage(rgb, "/DeviceRGB", "/DecodeParms << /ColorTransform 0 >>")}}, false},
      {"translucent", rgb, {"/GS0 gs " + whole, {JpegImage(rgb, "/DeviceRGB")}, "/ca 0.5"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const std::string written = Rewritten(PicturesPDF({c.Page}, {mask}));
    const TWrittenPDF pdf(written);
    ASSERT_EQ(pdf.Pages().size(), 1u);
    EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();
    EXPECT_EQ(Count(written, c.Data), c.Kept ? 1u : 0u);
    EXPECT_EQ(Count(written, "/Filter/DCTDecode"), 1u);  // written anew as JPEG all the same
  }
}

// A picture on several pages is written once however its pages are written: the pixels of a written page
// go, the picture's digest and object stay.
TEST(TkwvPDFDocumentSaveTest, APictureRepeatedOnPagesIsWrittenOnce) {
  const std::string rgb = ReadFile(DataFile("platform/quad16.jpg"));
  std::string pixels;
  for (int i = 0; i < 16 * 16; ++i) pixels += {char(i), char(255 - i), char(i * 7)};
  // A JPEG kept as it is, a bitmap written anew, and one whose page also draws another picture.
  const std::string bitmap =
      Stream("/Type /XObject /Subtype /Image /Width 16 /Height 16 /BitsPerComponent 8 /ColorSpace /DeviceRGB", pixels);
  const std::string whole = "q 200 0 0 100 0 0 cm /Im0 Do Q";
  const std::string written =
      Rewritten(PicturesPDF({{whole, {JpegImage(rgb, "/DeviceRGB")}},
                             {whole, {bitmap}},
                             {whole + " q 50 0 0 50 0 0 cm /Im1 Do Q", {JpegImage(rgb, "/DeviceRGB"), bitmap}},
                             {whole, {bitmap}},
                             {whole, {JpegImage(rgb, "/DeviceRGB")}}}));
  const TWrittenPDF pdf(written);
  ASSERT_EQ(pdf.Pages().size(), 5u);
  EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();
  EXPECT_EQ(Count(written, rgb), 1u);
  EXPECT_EQ(Count(written, "/Subtype/Image"), 2u);
  // Every page still places its pictures, the later ones from the objects written before.
  const std::size_t placed[] = {1, 1, 2, 1, 1};
  for (std::size_t i = 0; i < 5; ++i) EXPECT_EQ(Count(pdf.PageContent(pdf.Pages()[i]), " Do"), placed[i]) << i + 1;
}

// A picture drawn over the whole page, just beyond it or with a bleed the page box crops is written with
// its own pixels (the writer places it by its matrix): its size, grey for a grey one and one bit a pixel
// for a black and white one, whatever share of the page it covers.
TEST(TkwvPDFDocumentSaveTest, APageCoveringPictureKeepsItsPixels) {
  // An A4 page and a picture of more pixels than the page has at the screen's resolution.
  constexpr int kWidth = 850, kHeight = 1200;
  std::string gray, rgb, bits;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      gray += char((x * 7 + y * 3) % 251);
      rgb += {char(x % 253), char(y % 241), char((x + y) % 239)};
    }
    for (int x = 0; x < (kWidth + 7) / 8; ++x) bits += char((x + y / 4) % 3 == 0 ? 0xF0 : 0x0F);
  }
  const auto image = [&](const std::string& space, int depth, const std::string& data) {
    return Stream("/Type /XObject /Subtype /Image /Width " + std::to_string(kWidth) + " /Height " +
                      std::to_string(kHeight) + " /BitsPerComponent " + std::to_string(depth) + " /ColorSpace " +
                      space,
                  data);
  };
  struct Picture {
    const char* Name;
    std::string Object;
    const char* Kind;  // as the written picture's dictionary gives it
  } pictures[] = {{"gray", image("/DeviceGray", 8, gray), "/ColorSpace/DeviceGray"},
                  {"RGB", image("/DeviceRGB", 8, rgb), "/ColorSpace/DeviceRGB"},
                  {"one bit", image("/DeviceGray", 1, bits), "/BitsPerComponent 1"}};
  const struct {
    const char* Name;
    const char* Matrix;
  } covers[] = {{"the page", "595.28 0 0 841.89 0 0"},
                {"a thousandth beyond", "595.88 0 0 842.73 0 -0.84"},
                {"with a bleed", "613.28 0 0 859.89 -9 -9"}};
  for (const Picture& picture : pictures) {
    for (const auto& cover : covers) {
      SCOPED_TRACE(std::string(picture.Name) + ", " + cover.Name);
      const std::string source = test::BuildPdf(
          {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
           "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595.28 841.89] /Contents 4 0 R "
           "/Resources << /XObject << /Im0 5 0 R >> >> >>",
           Stream("", std::string("q ") + cover.Matrix + " cm /Im0 Do Q"), picture.Object},
          "/Root 1 0 R");
      const std::string written = Rewritten(source);
      const TWrittenPDF pdf(written);
      ASSERT_EQ(pdf.Pages().size(), 1u);
      EXPECT_TRUE(CheckPageContents(pdf).Ok()) << CheckPageContents(pdf).Text();
      EXPECT_EQ(Count(written, "/Subtype/Image"), 1u);
      EXPECT_EQ(Count(written, "/Width " + std::to_string(kWidth) + "/Height " + std::to_string(kHeight)), 1u);
      EXPECT_EQ(Count(written, picture.Kind), 1u);
    }
  }
}

// --- Text stays text ---

// The texts of the EXTTEXTOUTW records, in file order.
std::vector<std::u16string> RecordedTexts(const Metafile& metafile) {
  std::vector<std::u16string> texts;
  EmfReader reader(metafile.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) {
    if (record.Type != emr::EXTTEXTOUTW) continue;
    const EmfRecordView v(record.Data);
    std::u16string text;
    for (std::uint32_t i = 0; i < v.U32(44) && v.Has(v.U32(48) + 2 * i, 2); ++i) text += char16_t(v.U16(v.U32(48) + 2 * i));
    texts.push_back(text);
  }
  return texts;
}

std::vector<std::string> Words(const std::u16string& text) {
  std::istringstream in(UnicodeToUTF8(text));
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// Word F1 of the found words against the expected ones, counted with repetitions.
double WordF1(const std::vector<std::string>& found, const std::vector<std::string>& expected) {
  if (found.empty() || expected.empty()) return found.empty() && expected.empty() ? 1 : 0;
  std::map<std::string, int> left;
  for (const std::string& w : expected) ++left[w];
  int hits = 0;
  for (const std::string& w : found) hits += left[w]-- > 0;
  const double p = double(hits) / found.size(), r = double(hits) / expected.size();
  return p + r == 0 ? 0 : 2 * p * r / (p + r);
}

// The characters of the text other than white space, one string each.
std::vector<std::string> Characters(const std::u16string& text) {
  std::vector<std::string> out;
  for (char16_t c : text) {
    if (c > u' ') out.push_back(UnicodeToUTF8(std::u16string(1, c)));
  }
  return out;
}

// The texts of the text items in item and in everything it holds, in order.
void TextItemsText(const TkwDocItem* item, std::u16string& text) {
  if (const auto* run = dynamic_cast<const TkwTextitem*>(item)) text += run->GetText() + u" ";
  if (const auto* composite = dynamic_cast<const TkwCompositeDocItem*>(item)) {
    for (const TkwDocItem* child : composite->GetItems()) TextItemsText(child, text);
  }
}

// The text a page's own extraction gives: the text items a word page paints, or the text elements of others.
std::u16string PageText(TkwPage& page) {
  std::u16string text;
  if (auto* word = dynamic_cast<TkwvDOCXPage*>(&page)) {
    for (const TkwDocItem* item : word->GetDrawables()) TextItemsText(item, text);
    return text;
  }
  for (const TkwDocItem* item : page.GetPageElements()) {
    if (const auto* element = dynamic_cast<const TkwTextElement*>(item)) text += element->GetText() + u" ";
  }
  return text;
}

// PDF and word pages reach the metafiles Assign makes with their text as EXTTEXTOUTW records.
TEST(TkwvPDFDocumentSaveTest, AssignKeepsTextAsText) {
  RegisterBuiltins();
  const fs::path corpus = KW_CORPUS_DIR;
  struct Case {
    fs::path File;
    // False where the page's own text elements run words together (they are glyph runs that the reflow
    // separates later), or part them (glyphs that go as their outlines, each with its characters):
    // characters other than blanks are compared.
    bool Words;
  };
  const Case cases[] = {{DataFile("reflow/rtf/justified.pdf"), true},
                        {DataFile("reflow/rtf/columns.pdf"), true},
                        {DataFile("reflow/rtf/title.pdf"), true},
                        {corpus / "docx/sample.docx", true},
                        {corpus / "docx/heading123.docx", true},
                        {corpus / "pdf/cid_cff.pdf", true},
                        {corpus / "pdf/franz.pdf", true},
                        {corpus / "pdf/openoffice.pdf", true},
                        {corpus / "pdf/labelled_pages.pdf", true},
                        {corpus / "pdf/TrueType_without_cmap.pdf", false},
                        {corpus / "pdf/tracemonkey.pdf", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.File.string());
    if (!fs::exists(c.File)) {
      std::printf("skipped %s: not present (the shared corpus is absent)\n", c.File.c_str());
      continue;
    }
    const UnicodeString name = UTF8ToUnicode(c.File.string());
    const TkwDocumentClass* documentClass = BrevoFramework().LookupDocument(name);
    ASSERT_NE(documentClass, nullptr);
    const std::unique_ptr<TkwBaseDocument> source = documentClass->Create();
    source->LoadFromFile(name, u"");
    TTestPDFDocument target;
    target.Assign(*source, u"");
    ASSERT_EQ(target.GetPageCount(), source->GetPageCount());
    for (int i = 1; i <= source->GetPageCount(); ++i) {
      const std::u16string expected = PageText(*source->GetPage(i));
      std::u16string found;
      for (const std::u16string& text : RecordedTexts(*dynamic_cast<TkwvPDFPage*>(target.GetPage(i))->GetMetafile()))
        found += text + u" ";
      const double f1 = c.Words ? WordF1(Words(found), Words(expected)) : WordF1(Characters(found), Characters(expected));
      EXPECT_GE(f1, 0.99) << "page " << i << "\nfound: " << UnicodeToUTF8(found)
                          << "\nexpected: " << UnicodeToUTF8(expected);
    }
  }
}

}  // namespace
}  // namespace kw
