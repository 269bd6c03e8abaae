// Rich text on the engine's page canvas: the RTF reader turns the bytes into the flow model, the word layout
// engine lays it out on pages the size of the target rectangle, and each page's drawables are drawn into
// that rectangle, one engine page after another.

#include <algorithm>
#include <cstdint>
#include <exception>
#include <optional>

#include "EmfPlayer.h"
#include "EmfRecorder.h"
#include "Metafile.h"
#include "Numbers.h"
#include "kwvCanvas.h"
#include "kwvCustomWriterHelper.h"
#include "kwvRTFParser.h"
#include "kwvRichEdit.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMPage.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMSections.h"
#include "kwWordLayoutEngine.h"

namespace kw::writer {

// --- TRichEdit ------------------------------------------------------------------------------------------

void TRichEdit::LoadFromStream(Stream& stream) {
  const std::vector<std::uint8_t> bytes = stream.ReadRemaining();
  FRTF.assign(bytes.begin(), bytes.end());
}

void TRichEdit::LoadFromFile(const std::string& fileName) {
  FileStream file(fileName, FileMode::OpenRead);
  LoadFromStream(file);
}

namespace {

// Hands the layout sections and body elements prepared beforehand, once.
class TPreparedDocumentParser : public TkwMainDocumentParser {
 public:
  TPreparedDocumentParser(std::optional<ObjectList<TkwSection>> sections, ObjectList<TkwDocItem> body)
      : FSections(std::move(sections)), FBody(std::move(body)) {}
  ObjectList<TkwDocItem> GetEnumerator() override { return std::exchange(FBody, {}); }
  ObjectList<TkwDocItem> Paragraphs() override { return {}; }
  std::optional<ObjectList<TkwSection>> Sections() override {
    if (!FSections) return std::nullopt;
    return std::exchange(*FSections, {});
  }

 private:
  std::optional<ObjectList<TkwSection>> FSections;
  ObjectList<TkwDocItem> FBody;
};

class TPreparedParser : public TkwWordParser {
 public:
  TPreparedParser(TkwDocumentMediator& mediator, TPreparedDocumentParser& main) noexcept
      : TkwWordParser(mediator), FMain(main) {}
  TkwStyleParser* GetStylesParser() override { return nullptr; }
  TkwMainDocumentParser* GetDocumentParser() override { return &FMain; }
  TkwNumberParser* GetNumberParser() override { return nullptr; }
  TkwThemeParser* GetThemeParser() override { return nullptr; }
  TkwSettingsParser* GetSettingsParser() override { return nullptr; }

 private:
  TPreparedDocumentParser& FMain;
};

// Pages of width x height pixels without margins, headers, footers, border or columns, one after the other.
void FitSection(TkwSection& section, int width, int height) {
  section.SetPageWidth(width);
  section.SetPageHeight(height);
  TkwPageMargins& margin = section.GetPageMargin();
  margin.SetLeft(0);
  margin.SetTop(0);
  margin.SetRight(0);
  margin.SetBottom(0);
  margin.SetHeader(0);
  margin.SetFooter(0);
  margin.SetGutter(0);
  section.SetPageBorder(nullptr);
  section.GetColumns().Clear();
  section.SetColumnsCount(0);
  section.SetSectionType(TkwSectionType::stContinuous);
  for (TkwHeaderFooterElement* element :
       {static_cast<TkwHeaderFooterElement*>(&section.GetFirstPageHeader()),
        static_cast<TkwHeaderFooterElement*>(&section.GetEvenPageHeader()),
        static_cast<TkwHeaderFooterElement*>(&section.GetDefaultPageHeader()),
        static_cast<TkwHeaderFooterElement*>(&section.GetFirstPageFooter()),
        static_cast<TkwHeaderFooterElement*>(&section.GetEvenPageFooter()),
        static_cast<TkwHeaderFooterElement*>(&section.GetDefaultPageFooter())}) {
    element->Setelements({});
  }
}

// Keeps the characters [Start, End) of the text in reading order, as a rich-text control counts them: each
// character of a text piece, each break or picture and each paragraph end is one.
struct TRangeCut {
  std::int64_t Pos = 0;
  std::int64_t Start = 0;
  std::int64_t End = 0;

  bool Inside(std::int64_t at) const noexcept { return at >= Start && at < End; }

  // Whether anything of the item stays. Children of paragraphs and runs that keep nothing are removed;
  // the cells of tables stay, emptied.
  bool Cut(TkwDocItem& item) {
    if (auto* text = dynamic_cast<TkwTextitem*>(&item)) {
      const UnicodeString& value = text->GetText();
      const std::int64_t length = std::int64_t(value.size());
      const std::int64_t from = std::clamp(Start - Pos, std::int64_t(0), length);
      const std::int64_t to = std::clamp(End - Pos, from, length);
      Pos += length;
      if (from == 0 && to == length) return length > 0;
      text->SetText(value.substr(std::size_t(from), std::size_t(to - from)));
      text->SetNeedRecalculation(true);
      return to > from;
    }
    auto* composite = dynamic_cast<TkwCompositeDocItem*>(&item);
    if (composite == nullptr) return Inside(Pos++);
    const bool prune = dynamic_cast<TkwParagraph*>(&item) != nullptr || dynamic_cast<TkwRun*>(&item) != nullptr;
    bool kept = false;
    for (int i = 0; i < composite->GetCount(); ++i) {
      const bool keep = Cut(*composite->GetItem(i));
      if (!keep && prune) {
        std::unique_ptr<TkwDocItem> removed(composite->RemoveAt(i--));
      }
      kept = kept || keep;
    }
    if (dynamic_cast<TkwParagraph*>(&item) != nullptr) kept = Inside(Pos++) || kept;
    return kept;
  }
};

}  // namespace

void TkwCustomDocumentEngine::ExportRichText(const std::string& filePath, double left, double top, double right,
                                             double bottom, int startPos, int endPos, TColor backgroundColor) {
  TRichEdit richEdit;
  try {
    richEdit.LoadFromFile(filePath);
  } catch (const EFileError&) {
    return;
  }
  DrawRichText(richEdit, left, top, right, bottom, startPos, endPos, backgroundColor);
}

void TkwCustomDocumentEngine::ExportRichText(Stream& fileStream, double left, double top, double right,
                                             double bottom, int startPos, int endPos, TColor backgroundColor) {
  TRichEdit richEdit;
  fileStream.SetPosition(0);
  richEdit.LoadFromStream(fileStream);
  DrawRichText(richEdit, left, top, right, bottom, startPos, endPos, backgroundColor);
}

void TkwCustomDocumentEngine::DrawRichText(TRichEdit& richEdit, double left, double top, double right,
                                           double bottom, int startPos, int endPos, TColor backgroundColor) {
  if (!FIsDocumentStarted || !FCanvas) return;
  // The rectangle goes through twips, as the layout's page does.
  const int ppi = EngineScreenPPI();
  const double l = XToNative(left), t = YToNative(top), r = XToNative(right), b = YToNative(bottom);
  const auto twips = [ppi](double pixels) {
    return std::clamp<std::int64_t>(Round(pixels), -(std::int64_t(1) << 30), std::int64_t(1) << 30) * 1440 / ppi;
  };
  const std::int64_t twLeft = twips(l), twTop = twips(t);
  const std::int64_t twRight = twips(r - l) + twLeft, twBottom = twips(b - t) + twTop;
  const auto pixels = [](std::int64_t tw) {
    return int(std::clamp<std::int64_t>(Round(double(tw) * 96 / 1440), -(1 << 24), 1 << 24));
  };
  const TRect rect{pixels(twLeft), pixels(twTop), pixels(twRight), pixels(twBottom)};
  const int width = rect.Right - rect.Left, height = rect.Bottom - rect.Top;

  const auto fillBackground = [&] {
    richEdit.SetColor(backgroundColor);
    if (backgroundColor == clWhite) return;
    FCanvas->SetBrush(CanvasBrush{backgroundColor, CanvasBrushStyle::Solid});
    FCanvas->FillRect(rect);
  };

  // The laid-out pages; empty when there is no room, no text in the range or the bytes do not read.
  TkwDocumentMediator mediator(nullptr);
  ObjectList<TkwSection> sections;  // declared before the pages, which refer to them
  std::vector<std::unique_ptr<TkwWordPage>> pages;
  if (width > 0 && height > 0) {
    try {
      const std::string& rtf = richEdit.GetRTF();
      MemoryStream input(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(rtf.data()), rtf.size()));
      readers::TkwRTFPackage package(input, "");
      readers::TkwRTFParser reader(package, mediator);
      if (TkwMainDocumentParser* main = reader.GetDocumentParser()) {
        std::optional<ObjectList<TkwSection>> read = main->Sections();
        ObjectList<TkwDocItem> body = main->GetEnumerator();
        if (read) {
          for (int i = 0; i < read->GetCount(); ++i) FitSection(*read->GetItem(i), width, height);
        }
        TRangeCut cut{0, std::max(startPos, 0), endPos < 0 ? INT64_MAX : std::int64_t(endPos)};
        for (int i = 0; i < body.GetCount(); ++i) {
          if (!cut.Cut(*body.GetItem(i))) body.Delete(i--);
        }
        if (!body.IsEmpty()) {
          if (!read || read->IsEmpty()) {
            // The layout's default section gets the rectangle's geometry as well.
            read.emplace();
            read->Add(std::make_unique<TkwSection>());
            FitSection(*read->GetItem(0), width, height);
          }
          TPreparedDocumentParser prepared(std::move(read), std::move(body));
          TPreparedParser parser(mediator, prepared);
          if (!GetDefaultCanvasClass().IsAssigned()) RegisterCanvasClass();
          LayOutDocument(parser, pages, sections);
        }
      }
    } catch (const std::exception&) {
      pages.clear();
    }
  }

  fillBackground();
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i > 0) {
      NewPage();
      if (!FIsDocumentStarted || !FCanvas) return;
      fillBackground();
    }
    Metafile drawing;
    drawing.SetWidth(width);
    drawing.SetHeight(height);
    {
      std::unique_ptr<Canvas> surface = CreateMetafileCanvas(drawing);
      TkwVCLCanvas canvas(surface.get());
      for (TkwDocItem* item : pages[i]->GetPageElements()) item->Draw(canvas);
    }
    kw::PlayMetafile(drawing, *FCanvas, rect);
  }
}

}  // namespace kw::writer
