#pragma once

// The RTF document type of the document framework: a document laid out completely at load, each page
// drawn from the items laid out for it. Reading only.

#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "Bitmap.h"

#include "Fonts.h"
#include "Lists.h"
#include "kwRTFBodySpool.h"
#include "kwRTFParagraph.h"
#include "kwRTFSection.h"
#include "kwRTFWriterSettings.h"
#include "kwvClasses.h"
#include "kwvDOCXDocument.h"

namespace kw {

class TkwRTFDocumentHandler;
class TkwSection;
class TkwHeaderFooterElement;
class TkwParagraph;
class TkwRun;
class TkwRunProperties;
class TkwWordImage;
class TkwTextBox;
class TkwFormatterParagraph;
class TkwFormatterTable;
class TkwSpaceWidths;
class TkwReplacementFile;

namespace flow {
class TkwTable;
}  // namespace flow

namespace rtf {
class TkwRTFHeader;
class TkwRTFTableItem;
class TkwRTFTextbox;
}  // namespace rtf

// One laid-out page: the drawing of the flow document pages.
class TkwRTFPage : public TkwvDOCXPage {
 public:
  using TkwvDOCXPage::TkwvDOCXPage;
};

// Opens RTF files and saves the pages of other documents as RTF. The document owns the whole loaded model: the
// handler (document context and laid-out pages), the sections with the body, and its pages. A new load replaces
// all of it.
//
// Saving: Assign converts each page as it comes: pages of positioned text (PDF pages) are reflowed from
// copies of their text elements (kwFormatter.h) into sections of paragraphs and tables, pages of flow
// documents (DOCX, DOC, RTF) give their paragraphs and tables under their sections' settings; the page's RTF
// is encoded at once into the body text and freed (a flow section open over the next page is ended there), so
// what stays is the header's tables and the body's bytes (past 1 MiB in a temporary file), not the pages. Save writes the header, the document's page
// properties and the body collected so far as one RTF file or stream. The source's pages stay as they were.
// Lengths of the writer are screen pixels at 96 dpi. Not thread-safe.
class TkwRTFDocument : public TkwBaseDocument {
 public:
  TkwRTFDocument();
  ~TkwRTFDocument() override;

  static TkwEngineCapabilities GetEngineCapabilities() {
    return {TkwEngineCapability::ecOpen, TkwEngineCapability::ecSave};
  }

  // Null outside 1..PageCount.
  TkwPage* GetPage(int index) override;
  // 0 before a load.
  int GetPageCount() override;
  // Any file is read as RTF; the password is not used. Raises EFOpenError for a file that cannot be opened.
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  // With freeStream the document takes the stream and frees it, also when loading fails.
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;

  TkwRTFDocumentHandler* GetRTFHandler() const noexcept { return FRTFHandler.get(); }
  const ObjectList<TkwSection>& GetSections() const noexcept { return FSections; }

  // ---- Saving

  using TkwBaseDocument::Assign;
  // Converts the pages of sourceDocument that pageRange names (empty: every page), in that order, and appends
  // their RTF sections to the body Save writes. A page whose first element is a positioned text element
  // (TkwTextElement) is reflowed from copies of its text elements, those whose text is empty or one blank left
  // out, on a page of the source's size (converted from its measurement unit to points) with 72-point margins;
  // other pages and pages without elements are skipped. A page whose first element is a paragraph or table of
  // the flow model gives its paragraphs and tables, the pages of one source section flowing in one RTF section
  // with that section's break, settings, columns and headers and footers (first page, even and odd pages); an
  // element that already came on an earlier page of the same call (a paragraph or table split over two pages)
  // is not written again. A range ParsePageRange rejects raises before anything changes; an error of the
  // source, of the reflow or of a converter propagates, the pages converted before kept (the failing page gives
  // what the reflow made before the error, or nothing when a converter failed). A page that holds no
  // positioned items at all (a picture's, a metafile's) raises ExNoTextToConvert, counted as no page found.
  void Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) override;
  // Asks the host for the output (DoNeedOutput) and writes the RTF of everything converted: to the stream
  // the stream event answers (left open), else to the file the file-name event names, replaced as a whole
  // through a temporary file beside it. On any error (a folder that takes no file, a failed write) the
  // error propagates and the old file stays as it was. Saving again writes the same and what later Assigns
  // added. Raises ExNoPageToWrite before asking for the output while no Assign found a page. Always true
  // when it returns.
  bool Save() override;

  // The steps of conversion and Save: BeginPage starts a section of the document area; EndDoc encodes the
  // sections not yet encoded into the body and writes the document.
  void BeginDoc();
  int BeginPage();
  void BeginPara(const std::string& styleName);
  void EndPara();
  void EndDoc();
  // A section at the end of the document area; it becomes current and its body receives the paragraphs.
  void CreateSection(rtf::TkwSectionType sectionType);
  void CreateSection();
  // A column section; pageBreak stPage starts it on a new page.
  void CreateSection(int columnCount, int defaultColumnSpace, const rtf::TkwColumnSections& columns,
                     rtf::TkwSectionType pageBreak = rtf::TkwSectionType::stNone);
  // Appends to the body EndDoc writes after the header and the document's page properties.
  void WriteToRTFStream(std::string text);
  // The replacement of the file: a new file beside it that EndDoc renames over it (kwvReplaceFile.h).
  std::unique_ptr<TkwReplacementFile> CreateFile(const UnicodeString& fileName);

  // The converters of reflowed content. Text runs register their fonts and colours with the header; empty
  // marker elements (line and column breaks) make no run. A tab break takes the paragraph's next tab stop
  // (EArgumentOutOfRangeException when there is none left).
  virtual std::unique_ptr<rtf::TkwRTFParagraph> ConvertFormatterParagraph(const TkwFormatterParagraph& paragraph,
                                                                          rtf::TkwRTFParagraphDestinations dest);
  virtual std::unique_ptr<rtf::TkwRTFTableItem> ConvertFormatterTable(const TkwFormatterTable& table);
  // The converters of flow-model content, whose lengths are pixels (x 15 gives twips): spacing, indents,
  // line spacing and alignment from the final paragraph properties; runs (field results too) with their
  // fonts and colours registered with the header; a tab break takes the paragraph's next tab stop (a stop
  // at 1 twip when none is left); line, page and column breaks are written as such (page and column breaks
  // as line breaks in table cells); pictures stand inline at their laid-out size, PNG, JPEG, WMF and EMF
  // files as they are, other pictures as PNG; data that is no picture is left out. Table cells are as wide
  // as the source's, nested tables converted alike.
  virtual std::unique_ptr<rtf::TkwRTFParagraph> ConvertParagraph(const TkwParagraph& paragraph,
                                                                 rtf::TkwRTFParagraphDestinations dest);
  virtual std::unique_ptr<rtf::TkwRTFTableItem> ConvertTable(const flow::TkwTable& table);
  // The image in stream, decoded from its start and stretched to width x height (rounded, at least 1);
  // nullptr without a stream, when the decoder refuses it, or for a size beyond 16384 pixels a side or 4096 x
  // 4096 pixels in all.
  static std::unique_ptr<Bitmap> LoadImageAsBitmap(Stream* stream, double width, double height);
  // Stretches bitmap over the whole of a new width x height bitmap (32-bit ARGB) that replaces it; false,
  // leaving bitmap as it was, for an empty bitmap or a size Bitmap refuses.
  static bool StretchBitmap(Bitmap& bitmap, int width, int height);

  // The page item of the section begun last (index 0; none before the first): earlier ones are freed with
  // their sections. EArgumentOutOfRangeException outside 0..GetRTFPageCount() - 1.
  rtf::TkwPageItem* GetRTFPages(int index) const;
  int GetRTFPageCount() const noexcept { return static_cast<int>(FPages.size()); }
  rtf::TkwRTFHeader& GetRTFHeader() const noexcept { return *FRTFHeader; }
  rtf::TkwRTFDocArea& GetDocArea() const noexcept { return *FDocArea; }
  // Bytes of the body converted so far.
  std::size_t GetRTFBodySize() const noexcept { return FRTFBody.GetSize(); }
  // Whether the body went to a temporary file (kwRTFBodySpool.h).
  bool GetIsRTFBodyInFile() const noexcept { return FRTFBody.GetIsInFile(); }

  const UnicodeString& GetFileName() const noexcept { return FFileName; }
  void SetFileName(UnicodeString value) { FFileName = std::move(value); }
  bool GetOpenAfterCreate() const noexcept { return FOpenAfterCreate; }
  void SetOpenAfterCreate(bool value) noexcept { FOpenAfterCreate = value; }
  bool GetIsOutputToStream() const noexcept { return FIsOutputToStream; }
  void SetIsOutputToStream(bool value) noexcept { FIsOutputToStream = value; }
  // Not owned.
  Stream* GetUserStream() const noexcept { return FUserStream; }
  void SetUserStream(Stream* value) noexcept { FUserStream = value; }
  rtf::TkwPageSettings& GetPageSettings() noexcept { return FPage; }
  void SetPageSettings(const rtf::TkwPageSettings& value) { FPage.Assign(value); }
  rtf::TkwTextFormatting& GetTextFormatting() noexcept { return FTextFormatting; }
  void SetTextFormatting(const rtf::TkwTextFormatting& value) { FTextFormatting.Assign(value); }
  const Font& GetFont() const noexcept { return FFont; }
  void SetFont(const Font& value) { FFont = value; }

 private:
  void InitializeEngine();
  void Start();
  void FinalizeEngine() noexcept;
  void ClearEngineStates() noexcept;
  void SaveSection(const TkwDocItem& item);
  // A page of positioned text, reflowed and converted.
  void AssignTextPage(TkwPage& page, double pointsPerUnit);
  // Encodes the document area's sections into the body and frees them; keepLast writes the last one so far
  // and keeps it open for more of its body.
  void FlushSections(bool keepLast = false);
  // Frees the document area's sections without writing them; one begun in the body is ended there.
  void DiscardSections() noexcept;
  // Frees the document area's sections.
  void FreeSections() noexcept;
  void ConvertTableRows(const TkwFormatterTable& source, rtf::TkwRTFTableItem& table);
  // Flow-model content.
  // A page's elements go on in the open RTF section while they belong to its source section; a new source
  // section begins a new RTF section. On an error the page's part is dropped and what came before is written.
  void AssignFlowPage(const TkwDocItemList& elements, std::unordered_set<const TkwDocItem*>& taken);
  // Begins the RTF section of a flow section with its break, geometry, columns and headers and footers;
  // first: the section starts within the pages written, so its first page is the title page.
  void SaveFlowSection(const TkwSection& section, bool first);
  // Writes the open flow section: the next flow element begins a new one.
  void CloseFlowSection();
  // tabAfter: a tab after the run's text to a stop there (twips), to the next stop when negative; 0 for none.
  // tabWritten: a piece of the run whose tab was written before it (ahead of a field); tabOnly writes just
  // the tab of the run's first piece, in the run's font.
  void ConvertRun(const TkwRun& run, const TkwParagraph& paragraph, rtf::TkwRTFParagraph& target, int& tab,
                  double tabAfter, const TkwTextitem* tabWritten = nullptr, bool tabOnly = false);
  void ConvertImage(const TkwWordImage& image, rtf::TkwRTFParagraph& target);
  // An empty run in the font and size of a paragraph's mark, for a paragraph without text.
  void ConvertMark(const TkwRunProperties& mark, rtf::TkwRTFParagraph& target);
  // Paragraphs and tables of a header or footer.
  void ConvertContent(const ObjectList<TkwDocItem>& content, rtf::TkwRTFElements& target);
  // A text box met in a paragraph's content: a shape in target at that place, or within a box, queued for
  // the box to take its text.
  void PlaceTextBox(const TkwTextBox& box, rtf::TkwRTFParagraph& target);
  // The shape of a text box at the place and size the layout gave it, holding its paragraphs, those of its
  // tables' cells and of boxes within it.
  std::unique_ptr<rtf::TkwRTFTextbox> ConvertTextBox(const TkwTextBox& box);
  void FillTextBox(const std::vector<const TkwDocItem*>& content, rtf::TkwRTFTextbox& target);
  // Sets what the box's shape counts from (as the source anchors it) and answers its offsets from there.
  TPoint PlaceShape(const TkwTextBox& box, rtf::TkwRTFTextbox& target) const;

  // Saving state.
  rtf::TkwColumnSections FColumn;
  rtf::TkwSectionType FSectionType = rtf::TkwSectionType::stNone;
  std::unique_ptr<rtf::TkwRTFHeader> FRTFHeader;
  std::unique_ptr<rtf::TkwRTFDocArea> FDocArea;
  std::unique_ptr<rtf::TkwRTFParagraph> FParagraph;
  rtf::TkwRTFSection* FSection = nullptr;
  rtf::TkwRTFElements* FCurrentItemsList = nullptr;
  double FPageWidth = 0;   // pixels
  double FPageHeight = 0;  // pixels
  double FLeftMargin = 0;  // points
  double FRightMargin = 0;
  double FTopMargin = 0;
  double FBottomMargin = 0;
  // The header's distance from the page's top and the footer's from its bottom, in pixels: a flow section's
  // own, 0 for reflowed pages.
  double FHeaderDistance = 0;
  double FFooterDistance = 0;
  int FCurrentPage = 0;
  int FPageCount = 0;
  double FCurrentOffsetY = 0;
  double FRTFFactor = 1;
  std::vector<std::unique_ptr<rtf::TkwPageItem>> FPages;
  rtf::TkwPageSettings FPage;
  rtf::TkwTextFormatting FTextFormatting;
  Font FFont;
  TkwRect FBandRect{};
  bool FIsOutputToStream = false;
  bool FTableStarted = false;
  bool FIsDocumentStarted = false;
  bool FIsParagraphStarted = false;
  bool FOpenAfterCreate = false;
  bool FDocumentStarted = false;
  Stream* FUserStream = nullptr;
  // The body: the encoded sections in order.
  rtf::TkwRTFBodySpool FRTFBody;
  std::unique_ptr<TkwReplacementFile> FOutputFile;
  // The measurer of spaces that the reflow of every page shares.
  std::unique_ptr<TkwSpaceWidths> FSpaceWidths;
  // Pages of sources that Assign found, whether or not they gave content: none means nothing to save.
  int FAssignedPageCount = 0;
  // The source section of the open RTF section, the last section of the document area, while one is open.
  const TkwSection* FLastFlowSection = nullptr;
  bool FFlowSectionOpen = false;
  // Converting a header or footer; within text boxes, how deep, and the boxes met within them.
  bool FInHeaderFooter = false;
  int FTextBoxDepth = 0;
  std::vector<const TkwTextBox*> FNestedTextBoxes;

 private:
  // Frees pages, sections and handler, in that order.
  void ReleaseModel() noexcept;
  void ReadPages();

  std::unique_ptr<TkwRTFDocumentHandler> FRTFHandler;
  ObjectList<TkwSection> FSections;
  std::map<int, std::unique_ptr<TkwRTFPage>> FPageCollection;
};

}  // namespace kw
