// What callers draw on the page canvas reaches the interpreter with its text kept as text: a metafile
// stretched onto the canvas, and a word page drawn there as the viewer draws it.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "EmfReader.h"
#include "EmfRecorder.h"
#include "EmfRecords.h"
#include "LoggingWriter.h"
#include "kwvBuiltins.h"
#include "kwvDOCXDocument.h"

namespace kw::writer {
namespace {

// Keeps every metafile the engine processes, and processes it as the base engine does.
class TItemWriter : public test::TLoggingWriter {
 public:
  std::vector<Metafile> Processed;

 protected:
  void ProcessMetafile(Metafile& metafile, double x, double y) override {
    Processed.push_back(metafile);
    TkwCustomDocumentEngine::ProcessMetafile(metafile, x, y);
  }
};

struct Scanned {
  std::u16string Text;  // every EXTTEXTOUTW string, in order
  int GlyphFills = 0;   // FILLPATH records
};

Scanned Scan(const Metafile& m) {
  Scanned out;
  EmfReader reader(m.GetBytes());
  EmfRecord record;
  while (reader.Next(record)) {
    const EmfRecordView v(record.Data);
    if (record.Type == emr::FILLPATH) ++out.GlyphFills;
    if (record.Type != emr::EXTTEXTOUTW) continue;
    for (std::uint32_t i = 0; i < v.U32(44); ++i) out.Text += char16_t(v.U16(v.U32(48) + 2 * i));
  }
  return out;
}

// One line of text drawn on a recording canvas.
Metafile TextMetafile(const std::u16string& text) {
  Metafile m;
  m.SetWidth(200);
  m.SetHeight(50);
  auto canvas = CreateMetafileCanvas(m);
  canvas->GetFont().SetSize(20);
  canvas->GetBrush().Style = CanvasBrushStyle::Clear;
  canvas->TextOut(5, 5, text);
  return m;
}

TEST(TkwEnginePageCanvas, StretchedMetafileKeepsItsText) {
  TItemWriter engine;
  engine.BeginDoc();
  const Metafile source = TextMetafile(u"Stretched text");
  engine.PlayMetafile(TkwRect{50, 60, 450, 160}, source);
  engine.EndDoc();
  ASSERT_EQ(engine.Processed.size(), 1u);
  const Scanned page = Scan(engine.Processed[0]);
  EXPECT_EQ(page.Text, u"Stretched text");
  EXPECT_EQ(page.GlyphFills, 0);
}

TEST(TkwEnginePageCanvas, WordPageDrawnOnTheCanvasKeepsItsText) {
  RegisterBuiltins();
  TkwvDOCXDocument document;
  document.LoadFromFile(UTF8ToUnicode(std::string(KW_TEST_DATA_DIR) + "/word/highlight_red_blue.docx"), u"");
  auto* page = dynamic_cast<TkwBasePage*>(document.GetPage(1));
  ASSERT_NE(page, nullptr);
  TItemWriter engine;
  engine.BeginDoc();
  for (const int rotation : {0, 90}) {
    SCOPED_TRACE(rotation);
    engine.Processed.clear();
    page->Draw(*engine.GetCanvas(), 600, 800, 96, 96, rotation);
    engine.NewPage();
    ASSERT_EQ(engine.Processed.size(), 1u);
    const Scanned scanned = Scan(engine.Processed[0]);
    EXPECT_NE(scanned.Text.find(u"RED"), std::u16string::npos);
    EXPECT_NE(scanned.Text.find(u"BLUE"), std::u16string::npos);
  }
  engine.EndDoc();
}

}  // namespace
}  // namespace kw::writer
