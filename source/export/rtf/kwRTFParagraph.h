#pragma once

// A paragraph of the RTF writer: paragraph settings and an ordered list of runs and pictures, written as
// one RTF paragraph. A paragraph in a table cell (pdTable) is left open for its cell to close.

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Colors.h"
#include "Fonts.h"
#include "Set.h"
#include "SymbolFonts.h"
#include "kwClasses.h"
#include "kwRTFElement.h"
#include "kwRTFWriterSettings.h"

namespace kw::rtf {

class TkwRTFHeader;
class TkwRTFGraphic;

enum class TkwRTFParagraphDestination : std::uint8_t { pdPage, pdTable, pdList };
using TkwRTFParagraphDestinations = TkwSet<TkwRTFParagraphDestination>;

// A brush as the writer's items carry it.
struct TkwRTFBrush {
  TColor Color = clWhite;
  TkwBrushStyle Style = TkwBrushStyle::bsSolid;
};

// A pen as the writer's items carry it.
struct TkwRTFPen {
  TColor Color = clBlack;
  TkwPenStyle Style = TkwPenStyle::psSolid;
  int Width = 1;
};

// The complex-script words of a run: its direction and the font, size (half-points), bold and italic of its
// right-to-left text.
struct TkwComplexScript {
  bool RightToLeft = false;
  int FontIndex = 0;
  int FontSize = 0;
  bool Bold = false;
  bool Italic = false;
};

// A text-run record.
struct TkwTextItem {
  int FontIndex = 0;
  int ColorIndex = 0;
  UnicodeString Text;
  FontStyles FontStyle;
  int FontSize = 0;  // half-points
  int CharSet = 0;
  double CharSpace = 0;  // twips
  // A tab before the text: above 0, to a start stop there unless the paragraph has a stop at that position;
  // below 0, to whatever stop comes next; 0: no tab.
  double TabPos = 0;
  bool IsBookmark = false;
  UnicodeString BookmarName;
  TkwTextRise TextRise = TkwTextRise::trNormal;
  // Written before the Latin font words when the run has them.
  std::optional<TkwComplexScript> Complex;
  // The colour table indices of the run's highlight and shading; 0: none.
  int Highlight = 0;
  int Shading = 0;
  // Set for text in a symbol font: the table of the signs its codes show (None: a font without one), the
  // text written by SymbolTextToRTF.
  std::optional<SymbolCodes> Symbol;
};
using TkwTextItems = std::vector<TkwTextItem>;

// A run of the paragraph; the paragraph writes it, its own Encode gives nothing.
class TkwRTFTextItem : public TkwRTFElement, public TkwTextItem {};

// The content of a paragraph: settings, runs and pictures (DocItems, in output order).
class TkwParagraphItem {
 public:
  explicit TkwParagraphItem(TkwRTFHeader& docHeader) : FDocHeader(docHeader) {}
  TkwParagraphItem(const TkwParagraphItem&) = delete;
  TkwParagraphItem& operator=(const TkwParagraphItem&) = delete;

  void InsertTextItem(const UnicodeString& text, int fontIndex, int colorIndex, FontStyles fontStyle, int fontSize,
                      int charSet, double charSpace, double horizontalPos, TkwTextRise textRise,
                      const std::optional<TkwComplexScript>& complex = std::nullopt);
  // The highlight (colour table index, 0: none) of the text items inserted from now on.
  void SetRunHighlight(int colorIndex) noexcept { FRunHighlight = colorIndex; }
  // The shading (colour table index, 0: none) of the text items inserted from now on.
  void SetRunShading(int colorIndex) noexcept { FRunShading = colorIndex; }
  // The symbol font of the text items inserted from now on (TkwTextItem::Symbol); none for other text.
  void SetRunSymbol(std::optional<SymbolCodes> codes) noexcept { FRunSymbol = codes; }
  // The paragraph's shading, a colour table index; 0: none.
  int GetShading() const noexcept { return FShading; }
  void SetShading(int colorIndex) noexcept { FShading = colorIndex; }
  // Kept in TextItems, which is not written.
  void InsertBookmarkText(const UnicodeString& text, int fontIndex, int colorIndex, FontStyles fontStyle,
                          int fontSize, int charSet, double charSpace, double horizontalPos,
                          const UnicodeString& bookmarkName);
  // Appends a picture of graphic standing at rectangle (screen pixels), in front of or behind the text.
  void InsertImageItem(const TkwRTFGraphic& graphic, bool behindText, const TkwRect& rectangle);
  // Appends an element of any kind (a picture) to DocItems.
  void InsertElement(std::unique_ptr<TkwRTFElement> element) { FDocItems.Add(std::move(element)); }

  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  double GetWidth() const noexcept { return FWidth; }
  double GetHeight() const noexcept { return FHeight; }
  void SetX(double value) noexcept { FX = value; }
  void SetY(double value) noexcept { FY = value; }
  void SetWidth(double value) noexcept { FWidth = value; }
  void SetHeight(double value) noexcept { FHeight = value; }
  const Font& GetFont() const noexcept { return FFont; }
  void SetFont(const Font& value) { FFont = value; }
  const TkwRTFBrush& GetBrush() const noexcept { return FBrush; }
  void SetBrush(const TkwRTFBrush& value) noexcept { FBrush = value; }
  TkwTextFormatting& GetSettings() noexcept { return FSettings; }
  void SetSettings(const TkwTextFormatting& value) { FSettings.Assign(value); }
  TkwTextEffects& GetTextEffects() noexcept { return FTextEffects; }
  void SetTextEffects(const TkwTextEffects& value) { FTextEffects.Assign(value); }
  const TkwTextItems& GetTextItems() const noexcept { return FTextItems; }
  const TkwRTFElements& GetDocItems() const noexcept { return FDocItems; }
  TkwRTFHeader& GetDocHeader() const noexcept { return FDocHeader; }

 private:
  double FX = 0;
  double FY = 0;
  double FWidth = 0;
  double FHeight = 0;
  Font FFont;
  TkwRTFBrush FBrush;
  TkwTextFormatting FSettings;
  TkwTextEffects FTextEffects;
  TkwTextItems FTextItems;
  TkwRTFHeader& FDocHeader;  // the document's header outlives its paragraphs
  TkwRTFElements FDocItems;
  int FRunHighlight = 0;
  int FRunShading = 0;
  std::optional<SymbolCodes> FRunSymbol;
  int FShading = 0;
};

class TkwRTFParagraph : public TkwRTFElement {
 public:
  TkwRTFParagraph(TkwRTFHeader& docHeader, int styleIndex, TkwRTFParagraphDestinations paraDest);

  TkwRTFElementType GetElementType() const override { return TkwRTFElementType::etParagraph; }
  // CRLF, the paragraph, CRLF. A picture that fails to encode is left out; the rest is written.
  AnsiString Encode() override;
  // The paragraph as the last of its section, ended by the \\sect the section writes after it: no group
  // and no \\par, so that its properties hold where the section ends.
  AnsiString EncodeEndingSection();
  // The paragraph holds its section's mark: the section ends with it.
  bool GetSectionMark() const noexcept { return FSectionMark; }
  void SetSectionMark(bool value) noexcept { FSectionMark = value; }

  TkwParagraphItem& GetParagraph() noexcept { return FParagraph; }
  double GetRTFFactor() const noexcept { return FRTFFactor; }
  void SetRTFFactor(double value) noexcept { FRTFFactor = value; }
  int GetListIndex() const noexcept { return FListIndex; }
  void SetListIndex(int value) noexcept { FListIndex = value; }
  int GetStyleIndex() const noexcept { return FStyleIndex; }
  TkwRTFParagraphDestinations GetParaDest() const noexcept { return FParaDest; }
  bool IsTableParagraph() const noexcept { return FParaDest.Contains(TkwRTFParagraphDestination::pdTable); }
  // The depth of the table a table paragraph stands in, written as \\itapN (1: a table of the body, more in
  // tables within cells); 0 writes none, for a table of the body.
  int GetTableDepth() const noexcept { return FTableDepth; }
  void SetTableDepth(int value) noexcept { FTableDepth = value; }

 private:
  AnsiString EncodeProperties();
  // The tab stops, each once: kind, leader and position.
  AnsiString EncodeTabStops();
  AnsiString EncodeFontWords(const TkwRTFTextItem& item);
  // previous: the run before in the paragraph (null for none), whose highlight or shading a run without one ends.
  AnsiString EncodeRun(const TkwRTFTextItem& item, const TkwRTFTextItem* previous);
  AnsiString EncodeParagraph(bool endingSection);
  long long R(double value) const;

  TkwParagraphItem FParagraph;
  double FRTFFactor = 1440.0 / 96.0;
  TkwRTFParagraphDestinations FParaDest;
  TkwRTFHeader& FDocHeader;
  int FStyleIndex;
  int FListIndex = 0;
  int FTableDepth = 0;
  bool FSectionMark = false;
};

}  // namespace kw::rtf
