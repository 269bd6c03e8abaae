// Saving text pages as PDF: 100 recorder-made pages of 50 lines each in Liberation Serif, written to memory
// by the PDF writer (metafile interpreter, text runs, subset font), beside cairo's PDF surface writing the
// same lines with the same font file in the same process (it subsets too). The counters give the size of
// each file; the ratios are the writer's time and size over cairo's.
#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Colors.h"
#include "EmfRecorder.h"
#include "Fonts.h"
#include "Metafile.h"
#include "Streams.h"
#include "kwvExPDFEngine.h"
#include "kwvMemoryStream.h"

namespace kw {
namespace {

constexpr int kPages = 100;
constexpr int kLines = 50;
constexpr int kPageWidth = 816;   // Letter at 96 pixels per inch
constexpr int kPageHeight = 1056;
constexpr int kFontHeight = 16;   // pixels: 12 points
constexpr int kTop = 48;
constexpr int kLineStep = 19;

std::string LineText(int page, int line) {
  static const char* const kWords[] = {"quick", "brown", "fox", "jumps", "over", "the", "lazy", "dog",
                                       "while", "sphinx", "of", "black", "quartz", "judges", "my", "vow"};
  std::string text = "Page " + std::to_string(page + 1) + ", line " + std::to_string(line + 1) + ":";
  for (int w = 0; w < 9; ++w) text += std::string(" ") + kWords[(page * 7 + line * 3 + w * 5) % 16];
  return text;
}

Font TextFont() {
  Font font;
  font.SetName(u"Liberation Serif");
  font.SetHeight(-kFontHeight);
  return font;
}

const std::vector<std::unique_ptr<Metafile>>& RecordedPages() {
  static const std::vector<std::unique_ptr<Metafile>> pages = [] {
    std::vector<std::unique_ptr<Metafile>> made;
    const Font font = TextFont();
    const auto face = Fonts::GetFace(font);
    for (int p = 0; p < kPages; ++p) {
      auto metafile = std::make_unique<Metafile>();
      metafile->SetWidth(kPageWidth);
      metafile->SetHeight(kPageHeight);
      {
        EmfRecorder recorder(*metafile);
        for (int l = 0; l < kLines; ++l)
          recorder.TextOut(TPoint{72, kTop + l * kLineStep}, UTF8ToUnicode(LineText(p, l)), font, *face,
                           CanvasBrush{clWhite, CanvasBrushStyle::Clear});
        recorder.Close();
      }
      made.push_back(std::move(metafile));
    }
    return made;
  }();
  return pages;
}

std::size_t WriteWithEngine() {
  MemoryStream output;
  writer::TkwPDFEngine engine;
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  engine.SetInputXRes(96);
  engine.SetInputYRes(96);
  writer::TkwPDFPreferences& preferences = engine.GetPDFPreferences();
  preferences.SetShowSetupDialog(false);
  preferences.SetOpenAfterCreate(false);
  preferences.SetEmbedTrueTypeFonts(writer::TkwTTFontEmbedding::etfSubset);
  preferences.SetOutputToUserStream(true);
  engine.SetUserStream(&output);
  const auto& pages = RecordedPages();
  for (int i = 0; i < kPages; ++i) {
    engine.GetPage().SetPaperSize(TkwPaperSize::Custom);
    engine.GetPage().SetHeight(kPageHeight);
    engine.GetPage().SetWidth(kPageWidth);
    if (i == 0) {
      engine.BeginDoc();
    } else {
      engine.NewPage();
    }
    engine.PlayMetafile(*pages[std::size_t(i)]);
  }
  engine.EndDoc();
  return output.GetBytes().size();
}

cairo_status_t AppendToString(void* closure, const unsigned char* data, unsigned int length) {
  static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
  return CAIRO_STATUS_SUCCESS;
}

std::size_t WriteWithCairo(FT_Face face) {
  std::string output;
  // Points: the page and the lines at the places the writer puts them.
  const double scale = 72.0 / 96.0;
  cairo_surface_t* surface =
      cairo_pdf_surface_create_for_stream(AppendToString, &output, kPageWidth * scale, kPageHeight * scale);
  cairo_t* cr = cairo_create(surface);
  cairo_font_face_t* fontFace = cairo_ft_font_face_create_for_ft_face(face, 0);
  cairo_set_font_face(cr, fontFace);
  cairo_set_font_size(cr, kFontHeight * scale);
  for (int p = 0; p < kPages; ++p) {
    for (int l = 0; l < kLines; ++l) {
      cairo_move_to(cr, 72 * scale, (kTop + l * kLineStep + kFontHeight * 0.891) * scale);
      cairo_show_text(cr, LineText(p, l).c_str());
    }
    cairo_show_page(cr);
  }
  cairo_destroy(cr);
  cairo_surface_finish(surface);
  cairo_surface_destroy(surface);
  cairo_font_face_destroy(fontFace);
  return output.size();
}

void BM_PDFWriterTextPages(benchmark::State& state) {
  RecordedPages();
  std::size_t size = 0;
  for (auto _ : state) size = WriteWithEngine();
  state.counters["bytes"] = double(size);
}
BENCHMARK(BM_PDFWriterTextPages)->Unit(benchmark::kMillisecond);

void BM_CairoPDFTextPages(benchmark::State& state) {
  const FontMatch match = Fonts::Match(u"Liberation Serif", false, false);
  FT_Library library = nullptr;
  FT_Face face = nullptr;
  if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, match.FileName.c_str(), match.Index, &face) != 0) {
    state.SkipWithError("Liberation Serif cannot be opened");
    return;
  }
  std::size_t size = 0;
  for (auto _ : state) size = WriteWithCairo(face);
  state.counters["bytes"] = double(size);
  FT_Done_Face(face);
  FT_Done_FreeType(library);
}
BENCHMARK(BM_CairoPDFTextPages)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kw
