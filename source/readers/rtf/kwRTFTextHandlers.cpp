// The text, character and paragraph handlers of the RTF tag handler, the font and colour tables, and the
// section the document ends with.

#include <cmath>
#include <cstdlib>
#include <utility>

#include "CodePages.h"
#include "kwRTFTagHandlers.h"
#include "kwWordDOMLayoutTags.h"

namespace kw::readers {

namespace {

// In pixels: 720 twips at 15 twips a pixel give 48. It stands in when a section leaves the space
// between its columns unstated.
constexpr int kDefaultColumnSpace = 48;
// In points, for text whose size no word has set; it equals "\fs24".
constexpr int kDefaultFontSize = 12;
// Toggle words compare their argument with this text, so a word without an argument turns its
// style on.
constexpr std::string_view kOff = "0";

// Each character shifts the value by one hexadecimal digit, and a character that is no digit
// counts as 0: "e9" gives 14 * 16 + 9 = 233, "g1" gives 1. No digits give 0.
int HexValue(std::string_view digits) noexcept {
  int value = 0;
  for (const char c : digits) {
    value *= 16;
    if (c >= '0' && c <= '9') value += c - '0';
    else if (c >= 'a' && c <= 'f') value += c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') value += c - 'A' + 10;
  }
  return value;
}

// The code page of a font's "\fcharset". The Mac character sets name their Mac code pages; 77, the Mac
// default set, takes the document's Mac code page when "\ansicpg" gives one.
int FontCharsetCodePage(int charset, int ansiCodePage) noexcept {
  // For charset 77, an "\ansicpg10001" read before the font gives 10001, while a document code
  // page of 1252 lies outside 10000 to 10099 and gives 10000.
  switch (charset) {
    case 77: return ansiCodePage >= 10000 && ansiCodePage < 10100 ? ansiCodePage : 10000;
    case 78: return 10001;  // Mac Japanese
    case 79: return 10003;  // Mac Korean
    case 80: return 10008;  // Mac simplified Chinese
    case 81: return 10002;  // Mac traditional Chinese
    case 88: return 10029;  // Mac Central European
    case 89: return 10007;  // Mac Cyrillic
    default: return CharsetToCodePage(static_cast<std::uint8_t>(charset));
  }
}

// Half-points to points, halves to even.
int HalfPointsToPoints(int halfPoints) noexcept {
  // 25 half-points are 12.5 and become 12; 27 are 13.5 and become 14. The model's font size is a
  // whole number here, so the half is lost.
  return static_cast<int>(std::nearbyint(static_cast<double>(halfPoints) / 2.0));
}

// Changes one style in the set and writes the set back, so the other styles stay: after "\b\i\b0"
// the text is still italic.
void ToggleStyle(TkwRunProperties& properties, TkwFontStyle style, std::string_view argument) {
  TkwFontStyles styles = properties.GetFontStyle();
  if (argument == kOff)
    styles.Exclude(style);
  else
    styles.Include(style);
  properties.SetFontStyle(styles);
}

// Replaces the "not stated" mark by the value it stands for, so that a stated 0 and an unstated
// length end up the same. Line spacing is the exception: its neutral value is 240, single spacing.
void FillUnset(TkwParagraphProperties& properties) noexcept {
  if (properties.GetSpaceBefore() == kUnset) properties.SetSpaceBefore(0);
  if (properties.GetSpaceAfter() == kUnset) properties.SetSpaceAfter(0);
  if (properties.GetLeftIndent() == kUnset) properties.SetLeftIndent(0);
  if (properties.GetRightIndent() == kUnset) properties.SetRightIndent(0);
  if (properties.GetFirstLineIndent() == kUnset) properties.SetFirstLineIndent(0);
  if (properties.GetLineSpacing() == kUnset) properties.SetLineSpacing(240);
}

// Makes a new record even when the source is null or of another type, since dynamic_cast then
// yields null. The side-stated mark is left out on purpose of the copy: EndParagraph reads it from
// the original and puts the result into the copy's alignment.
std::unique_ptr<TkwRTFSpecificProperties> CopySpecific(const TObject* source) {
  auto specific = std::make_unique<TkwRTFSpecificProperties>();
  if (const auto* from = dynamic_cast<const TkwRTFSpecificProperties*>(source)) {
    specific->SetNestedLevel(from->GetNestedLevel());
    specific->SetInTable(from->GetInTable());
  }
  return specific;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Formatting state

TkwRunProperties& TkwRTFTagHandler::RunProperties() {
  // Made on first need, so handlers may call this at any time. Do not keep the reference across
  // "\plain", "\pard" or a FlushText that makes a run: each of them puts another object in its
  // place.
  if (!FRunProperties) FRunProperties = std::make_unique<TkwRunProperties>();
  return *FRunProperties;
}

// Starts from the "\defpap" properties when there are some. The reader's own record is attached
// here because the alignment words and EndParagraph look for it; the new one has no side stated.
std::unique_ptr<TkwParagraphProperties> TkwRTFTagHandler::NewParaProperties() const {
  auto properties = FDefaultParaProperties ? FDefaultParaProperties->Clone() : std::make_unique<TkwParagraphProperties>();
  properties->SetAdditionalInfo(std::make_unique<TkwRTFSpecificProperties>());
  return properties;
}

// Looked up when the name is needed rather than when "\deff" is read, because "\deff" stands
// before the font table in the header.
UnicodeString TkwRTFTagHandler::DefaultFontName() const {
  const auto font = FFontTable.find(FDefaultFont);
  return font != FFontTable.end() ? font->second.Name : UnicodeString();
}

TkwParagraphProperties& TkwRTFTagHandler::ParaProperties() {
  if (!FParaProperties) FParaProperties = NewParaProperties();
  return *FParaProperties;
}

// ---------------------------------------------------------------------------------------------------------
// Text

void TkwRTFTagHandler::AppendBytes(std::string_view bytes) {
  // Returning here also leaves the pending code page as it is, so a token without bytes does not
  // disturb those already waiting.
  if (bytes.empty()) return;
  // Bytes wait undecoded because a character of a double-byte code page may arrive in two tokens,
  // such as "\'82" and "\'a0". A change of code page ends the wait: the older bytes must be
  // decoded with the page they were read under.
  if (!FPendingBytes.empty() && FPendingCodePage != FCodePage) DecodePendingBytes();
  FPendingCodePage = FCodePage;
  FPendingBytes.append(bytes);
}

// The decoded characters always stand before the waiting bytes in the text, so appending here
// keeps the order. Whoever adds to FPendingText directly has to call this first.
void TkwRTFTagHandler::DecodePendingBytes() {
  if (FPendingBytes.empty()) return;
  FPendingText += CodePageToUnicode(FPendingCodePage, FPendingBytes);
  FPendingBytes.clear();
}

void TkwRTFTagHandler::AddCharacters(std::u16string_view text) {
  // Without this, bytes read before the character would come out after it: in "a\emdash b" the "a"
  // is still waiting here.
  DecodePendingBytes();
  FPendingText.append(text);
}

void TkwRTFTagHandler::AddTextRun(std::string_view text) {
  // Fallback characters of a "\u" character are not shown.
  const auto skipped = std::min<std::size_t>(static_cast<std::size_t>(FSkipPending), text.size());
  FSkipPending -= static_cast<int>(skipped);
  AppendBytes(text.substr(skipped));
}

void TkwRTFTagHandler::FlushText() {
  DecodePendingBytes();
  // Without text no run is made and the formatting stays untouched, so callers may flush whenever
  // they need the text so far in place.
  if (FPendingText.empty()) return;
  // The buffer is emptied as its text is taken, so a second flush finds nothing to add.
  UnicodeString text = std::exchange(FPendingText, {});
  TkwRunProperties& current = RunProperties();
  // The size and the "\deff" name are written into the current properties, not just into the font,
  // so the following runs inherit them through the clone below.
  if (current.GetFontSize() == kUnset) current.SetFontSize(kDefaultFontSize);
  if (current.GetFontName().empty()) current.SetFontName(DefaultFontName());
  auto font = std::make_unique<TkwFont>();
  // The fallback name goes to the font alone: the properties keep an empty name when neither "\f"
  // nor "\deff" names a known font.
  font->Name = current.GetFontName().empty() ? UnicodeString(u"Arial") : current.GetFontName();
  font->Size = current.GetFontSize();
  font->Style = current.GetFontStyle();
  current.SetFont(std::move(font));

  auto run = std::make_unique<TkwRun>();
  // The clone must be made before the exchange. The run receives the very object that describes
  // it, and later words change the copy, so they cannot alter text already added. From here on
  // "current" refers to the run's properties.
  std::unique_ptr<TkwRunProperties> next = current.Clone();
  run->SetRunProperties(std::exchange(FRunProperties, std::move(next)));
  // The item is given the run's own properties, so it can be made only after the run has them.
  auto item = std::make_unique<TkwTextitem>(std::move(text), run->GetRunProperties());
  item->SetTag(std::make_unique<TkwTextItemTag>(item.get()));
  run->Add(item.release());
  // Opens the paragraph, and a section if need be, when this is the first text since the last one
  // ended.
  CurrentParagraph().AddTextRun(run.release());
}

void TkwRTFTagHandler::AddBreakRun(TkwBreakType breakType) {
  // Text read before the break has to become a run first, or the break would stand in front of it.
  FlushText();
  auto run = std::make_unique<TkwRun>();
  // The run gets a clone, so the current properties stay in place for the text after the break.
  run->SetRunProperties(RunProperties().Clone());
  run->Add(new TkwBreak(breakType));
  CurrentParagraph().AddTextRun(run.release());
}

// ---------------------------------------------------------------------------------------------------------
// Paragraphs and sections

TkwParagraph& TkwRTFTagHandler::CurrentParagraph() {
  // The section takes the page setup as read by now, which is why it is not made before something
  // needs it.
  if (!FSection) FSection = NewSection();
  if (!FParagraph) {
    FParagraph = std::make_unique<TkwParagraph>();
    // The tag is given the paragraph's address. Moving the unique_ptr into the elements or a cell
    // later does not change that address.
    FParagraph->SetTag(std::make_unique<TkwparagraphTag>(FParagraph.get()));
  }
  return *FParagraph;
}

void TkwRTFTagHandler::StartParagraph() {
  // The open paragraph keeps what it holds; only the formatting starts afresh.
  FlushText();
  // The old paragraph properties are dropped as a whole, so indents, spacing, tab stops and
  // alignment return to the defaults. EndParagraph uses whatever stands here at its time: "\pard"
  // in the middle of a paragraph affects all of that paragraph.
  FParaProperties = NewParaProperties();
  // Cleared with the properties it belongs to; otherwise a later "\shading" would mix in the
  // colours of an earlier paragraph.
  FParaShading = {};
  // A list number left here would make the next paragraph's label take its font from the previous
  // list.
  FParagraphList = 0;
  FParagraphListLevel = 0;
  FBorderFor = TkwBorderFor::bfPara;
  // A kind or leader word whose stop was not placed before "\pard" is forgotten.
  FTabKind = TkwTabStopValue::tsvStart;
  FTabLeader = TkwTabStopChar::tscNone;
  // Character formatting runs on across "\pard"; it is "\plain" that resets it. The defaults come
  // in here just when there is no formatting yet.
  if (FRunProperties)
    FRunProperties = FRunProperties->Clone();
  else if (FDefaultCharProperties)
    FRunProperties = FDefaultCharProperties->Clone();
  else
    FRunProperties = std::make_unique<TkwRunProperties>();
}

void TkwRTFTagHandler::EndParagraph() {
  // The waiting text belongs to this paragraph, so it must become a run before the paragraph is
  // closed.
  FlushText();
  // Opens a paragraph when none is open, so "\par\par" gives an empty second paragraph rather than
  // nothing.
  TkwParagraph& paragraph = CurrentParagraph();
  ApplyListLabelFont(paragraph);
  // The master lives on as the formatting of the next paragraph, since "\par" resets nothing. The
  // values FillUnset puts in therefore carry over too.
  TkwParagraphProperties& master = ParaProperties();
  FillUnset(master);
  // Each paragraph owns its own copy: words after this one change only the paragraphs still to come.
  std::unique_ptr<TkwParagraphProperties> own = master.Clone();
  own->SetAdditionalInfo(CopySpecific(master.GetAdditionalInfo()));
  // \ql and \qr name the page's sides; a right-to-left paragraph starts at the right.
  const auto* specific = dynamic_cast<const TkwRTFSpecificProperties*>(master.GetAdditionalInfo());
  // The mark is read from the master, as the copy lacks it. The swap is made on the copy: with
  // "\rtlpar\ql" it gets haRight while the master keeps haLeft. Swapping the master would flip the
  // side again at each following paragraph.
  if (own->GetRightToLeft() && specific != nullptr && specific->GetSideStated())
    own->SetHAlignment(own->GetHAlignment() == TkwHAlignment::haLeft ? TkwHAlignment::haRight : TkwHAlignment::haLeft);
  // Set at the paragraph's end from the "\deftab" in force then: 720 twips give 48 pixels.
  own->SetDefaultTabStop(TwipsToPixels(FDefaultTab));
  paragraph.SetParagraphProperties(std::move(own));
  paragraph.UseParagraphPropertiesAsFinal();
  // True means that the paragraph went into the current table cell. Otherwise the move below
  // leaves FParagraph null, so the next text opens a new paragraph.
  if (TakeTableParagraph(FParagraph)) return;
  FElements.Add(std::move(FParagraph));
}

std::unique_ptr<TkwSection> TkwRTFTagHandler::NewSection() const {
  // The section holds copies of the values, so a change to the page setup fields afterwards shows
  // in the sections made later.
  auto section = std::make_unique<TkwSection>();
  section->SetPageWidth(FPaperWidth);
  section->SetPageHeight(FPaperHeight);
  TkwPageMargins& margin = section->GetPageMargin();
  margin.SetLeft(FMarginLeft);
  margin.SetRight(FMarginRight);
  margin.SetTop(FMarginTop);
  margin.SetBottom(FMarginBottom);
  margin.SetGutter(FGutter);
  margin.SetHeader(FHeaderDistance);
  margin.SetFooter(FFooterDistance);
  // This setting belongs to the whole document and comes from the mediator, unlike the page sizes
  // above.
  section->SetIsEvenOddHeaders(FMediator.GetEvenOddHeaders());
  return section;
}

void TkwRTFTagHandler::ApplyEqualColumns(TkwSection& section) {
  const int count = section.GetColumnsCount();
  // A single column needs no list, and columns with widths of their own keep them.
  if (count <= 1 || !section.GetEqualWidthColumns()) return;
  // -1 means that no space was stated; a stated 0 is kept and puts the columns side by side.
  const int space = section.GetSpaceBetweenColumns() == -1 ? kDefaultColumnSpace : section.GetSpaceBetweenColumns();
  const TkwPageMargins& margin = section.GetPageMargin();
  // Worked out in long long, so that extreme page sizes, margins or spaces from the input do not
  // overflow an int.
  const long long available = static_cast<long long>(section.GetPageWidth()) - margin.GetLeft() - margin.GetRight() -
                              static_cast<long long>(count - 1) * space;
  // Rounded down, the last column taking the rest, so that the columns never exceed the text width; at
  // least a pixel each.
  const long long width = std::max<long long>(1, available / count);
  // For a page of 793 with margins of 96 and two columns 48 apart, 793 - 192 - 48 = 553 pixels are
  // left: the first column gets 276, the last 277. With 276 + 48 + 277 = 601 the text width is
  // filled exactly. When nothing is left, each column is one pixel wide.
  const long long last = std::max<long long>(1, available - width * (count - 1));
  // Columns from an earlier call are replaced, not added to.
  section.GetColumns().Clear();
  for (int i = 0; i < count; ++i) {
    auto column = std::make_unique<TkwWordColumn>();
    // The space follows a column, so the last one gets none.
    if (i + 1 == count) {
      column->SetWidth(static_cast<int>(last));
    } else {
      column->SetWidth(static_cast<int>(width));
      column->Setspace(space);
    }
    section.GetColumns().Add(std::move(column));
  }
}

// ---------------------------------------------------------------------------------------------------------
// Font and colour tables

void TkwRTFTagHandler::ReadFontTable(TkwRTFTokenizer& tokenizer) {
  // Entries usually stand in groups of their own; a table written without them is read the same way.
  std::string number;
  // 0 means that the entry names no code page.
  int codePage = 0;
  bool explicitCodePage = false;
  std::string name;
  const auto store = [&] {
    // An entry without a "\f" number cannot be referred to and is dropped. The same test makes a
    // second call harmless: after ";" has stored an entry, the number is empty.
    if (!number.empty()) {
      // The name falls back to the document's code page, but the entry keeps its 0, so that "\f"
      // can fall back to the page in force when it is read.
      const int page = codePage != 0 ? codePage : FAnsiCodePage;
      FFontTable.insert_or_assign(number, TkwRTFFont{CodePageToUnicode(page, name), codePage});
    }
    // All four are reset together, so that no entry inherits the character set or name of the one
    // before it.
    number.clear();
    codePage = 0;
    explicitCodePage = false;
    name.clear();
  };
  // Collects the name as raw bytes. Plain text and "\'" bytes may form one double-byte character
  // together, so they are decoded at the end in one piece. The number is kept as the text written,
  // which is also how "\f" looks it up.
  const auto take = [&](const TkwRTFElement& element) {
    if (element.ReturnElementType == TkwRTFElementType::rtfetControlString) {
      if (element.RTFString == "\\f") number = element.Arguement;
      // "\cpg" names the code page itself and wins over the character set's.
      if (element.RTFString == "\\fcharset" && !explicitCodePage)
        codePage = FontCharsetCodePage(ArgumentToInt(element.Arguement).value_or(0) & 0xFF, FAnsiCodePage);
      // With "\fcharset0\cpg1250", in either order, the entry gets 1250. A value that is no
      // positive number is ignored and leaves the character set's page.
      if (element.RTFString == "\\cpg") {
        if (const auto value = ArgumentToInt(element.Arguement); value && *value > 0) {
          codePage = *value;
          explicitCodePage = true;
        }
      }
      if (element.RTFString == "\\'") name.push_back(static_cast<char>(HexValue(element.Arguement)));
    } else if (element.ReturnElementType == TkwRTFElementType::rtfetText) {
      for (const char c : element.RTFString) {
        if (c == ';') {
          store();
        } else {
          name.push_back(c);
        }
      }
    }
  };
  for (;;) {
    const TkwRTFElement element = tokenizer.Get();
    // An element without text marks the end of the tokens.
    if (element.RTFString.empty()) break;
    if (element.ReturnElementType != TkwRTFElementType::rtfetGroup) {
      take(element);
      continue;
    }
    // The group's text gets a tokenizer of its own, so its tokens are read without touching the
    // position in the table.
    TkwRTFTokenizer entry(element.RTFString, true);
    for (;;) {
      const TkwRTFElement part = entry.Get();
      if (part.RTFString.empty()) break;
      take(part);  // nested groups ("\*\panose", "\*\falt") are passed over
    }
    // For an entry that closes without ";". After "{\f0 Arial;}" this finds no number and stores
    // nothing.
    store();
  }
  // Keeps the last entry of a table written without groups when its ";" is missing.
  store();
}

void TkwRTFTagHandler::ReadColorTable(TkwRTFTokenizer& tokenizer) {
  // Entries end at ";"; a missing component is 0. The first entry is colour 0, the automatic colour.
  TkwRGBColor color{};
  // The automatic colour is counted but not stored. In "{\colortbl;\red255;}" the first ";" ends
  // colour 0, and red becomes colour 1 at index 0.
  bool first = true;
  // Set once a component has been read since the last ";", which tells an unfinished entry from
  // the plain end of the table.
  bool pending = false;
  const auto component = [](std::string_view argument) {
    // Wraps any number into a byte, negative ones included: 256 gives 0, 300 gives 44, -1 gives
    // 255.
    return static_cast<std::uint8_t>(((ArgumentToInt(argument).value_or(0) % 256) + 256) % 256);
  };
  for (;;) {
    const TkwRTFElement element = tokenizer.Get();
    if (element.RTFString.empty()) break;
    if (element.ReturnElementType == TkwRTFElementType::rtfetControlString) {
      if (element.RTFString == "\\red") color.Red = component(element.Arguement);
      else if (element.RTFString == "\\green") color.Green = component(element.Arguement);
      else if (element.RTFString == "\\blue") color.Blue = component(element.Arguement);
      else continue;
      pending = true;
    } else if (element.ReturnElementType == TkwRTFElementType::rtfetText) {
      for (const char c : element.RTFString) {
        // Line ends and blanks between the entries are passed over.
        if (c != ';') continue;
        if (!first) FColorTable.push_back(color);
        first = false;
        color = {};
        pending = false;
      }
    }
  }
  // A last colour without its ";" still counts, unless it is the automatic one.
  if (pending && !first) FColorTable.push_back(color);
}

// ---------------------------------------------------------------------------------------------------------
// Handler tables

void TkwRTFTagHandler::AddCharacterHandlers() {
  const auto setFont = [this](std::string_view argument, bool codePage) {
    TkwRunProperties& properties = RunProperties();
    // Cleared first, so that an unknown font number leaves no name and FlushText then takes the
    // "\deff" font instead of the previous one.
    properties.SetFontName(UnicodeString());
    const auto font = FFontTable.find(argument);
    if (font != FFontTable.end()) properties.SetFontName(font->second.Name);
    // "\f" also decides how the bytes that follow are decoded; "\af" sets the name and leaves the
    // code page alone. A font without a code page returns to the document's, so the page of the
    // font before it does not linger.
    if (codePage) FCodePage = font != FFontTable.end() && font->second.CodePage != 0 ? font->second.CodePage : FAnsiCodePage;
  };
  AddTagHandler("\\f", [setFont](std::string_view argument) { setFont(argument, true); });
  AddTagHandler("\\deff", [this](std::string_view argument) { FDefaultFont = argument; });
  AddTagHandler("\\af", [setFont](std::string_view argument) { setFont(argument, false); });
  const auto setSize = [this](std::string_view argument) {
    // An argument that is no number leaves the size as it was; "\fs25" gives 12.
    if (const auto value = ArgumentToInt(argument)) RunProperties().SetFontSize(HalfPointsToPoints(*value));
  };
  AddTagHandler("\\fs", setSize);
  AddTagHandler("\\afs", setSize);
  const auto setColor = [this](std::string_view argument) {
    TkwBrush& brush = RunProperties().GetBrush();
    brush.Color = {};
    brush.Style = TkwBrushStyle::bsSolid;
    const int index = ArgumentToInt(argument).value_or(0);
    // "\cf1" takes entry 0 of the table. A missing number, 0, or a number beyond the table makes
    // the colour automatic, so the colour table has to be read before the text that uses it.
    const bool stated = index >= 1 && index <= static_cast<int>(FColorTable.size());
    if (stated) brush.Color = FColorTable[index - 1];
    // The table's first entry (or none) is the automatic colour.
    RunProperties().SetAutoColor(!stated);
  };
  AddTagHandler("\\cf", setColor);
  AddTagHandler("\\acf", setColor);
  // A word of a shading: the shading's other words stay as read.
  const auto shadingWord = [this](TkwRTFShading& shading, std::string_view argument, auto change) {
    // For "\shading" and "\chshdng" this is a share, and the colour looked up below is ignored by
    // them.
    const int value = ArgumentToInt(argument).value_or(0);
    std::optional<TkwRGBColor> colour;
    // Otherwise the colour stays empty, and storing that removes the earlier background or
    // pattern.
    if (value >= 1 && value <= static_cast<int>(FColorTable.size())) colour = FColorTable[value - 1];
    change(shading, value, colour);
    // Worked out anew from all three words after each one, so their order does not matter:
    // "\shading5000\cfpat1" and "\cfpat1\shading5000" show the same colour.
    return shading.Shown();
  };
  const auto background = [](TkwRTFShading& shading, int, std::optional<TkwRGBColor> colour) {
    shading.Background = colour;
  };
  const auto pattern = [](TkwRTFShading& shading, int, std::optional<TkwRGBColor> colour) { shading.Pattern = colour; };
  const auto share = [](TkwRTFShading& shading, int value, std::optional<TkwRGBColor>) {
    // Hundredths of a percent: 2500 is a quarter, and anything above 10000 counts as the full
    // pattern.
    shading.Share = std::clamp(value, 0, 10000);
  };
  // The three changes capture nothing, which is what lets them convert to plain function pointers
  // for this table.
  const std::pair<const char*, void (*)(TkwRTFShading&, int, std::optional<TkwRGBColor>)> shadingWords[] = {
      {"\\cbpat", background}, {"\\cfpat", pattern}, {"\\shading", share}};
  for (const auto& [word, change] : shadingWords) {
    // The handler outlives this method, so it copies the pointer out of the local table instead of
    // referring to it. The other loops that register handlers copy their values for the same
    // reason.
    AddTagHandler(word, [this, shadingWord, change = change](std::string_view argument) {
      ParaProperties().SetShading(shadingWord(FParaShading, argument, change));
    });
  }
  const std::pair<const char*, void (*)(TkwRTFShading&, int, std::optional<TkwRGBColor>)> runShadingWords[] = {
      {"\\chcbpat", background}, {"\\chcfpat", pattern}, {"\\chshdng", share}};
  for (const auto& [word, change] : runShadingWords) {
    AddTagHandler(word, [this, shadingWord, change = change](std::string_view argument) {
      RunProperties().SetShading(shadingWord(FRunShading, argument, change));
    });
  }
  AddTagHandler("\\highlight", [this](std::string_view argument) {
    TkwRunProperties& properties = RunProperties();
    // Switches the highlight off and leaves its colour unchanged.
    if (argument == kOff) {
      properties.SetIsHighLightColor(false);
      return;
    }
    properties.SetIsHighLightColor(true);
    const int index = ArgumentToInt(argument).value_or(0);
    if (index >= 1 && index <= static_cast<int>(FColorTable.size())) properties.SetHighLightColor(FColorTable[index - 1]);
  });
  const std::pair<const char*, TkwFontStyle> toggles[] = {{"\\b", TkwFontStyle::fsBold},
                                                          {"\\i", TkwFontStyle::fsItalic},
                                                          {"\\strike", TkwFontStyle::fsStrikeOut},
                                                          {"\\ul", TkwFontStyle::fsUnderline}};
  for (const auto& [word, style] : toggles)
    AddTagHandler(word, [this, style = style](std::string_view argument) { ToggleStyle(RunProperties(), style, argument); });
  AddTagHandler("\\ulnone", [this](std::string_view) { ToggleStyle(RunProperties(), TkwFontStyle::fsUnderline, kOff); });
  // The three set one value, so "\super" after "\sub" replaces it.
  const std::pair<const char*, TkwTextAlignment> alignments[] = {{"\\super", TkwTextAlignment::taSuperscript},
                                                                 {"\\sub", TkwTextAlignment::taSubscript},
                                                                 {"\\nosupersub", TkwTextAlignment::taBaseline}};
  for (const auto& [word, alignment] : alignments)
    AddTagHandler(word, [this, alignment = alignment](std::string_view) { RunProperties().SetTextAlignment(alignment); });
  AddTagHandler("\\plain", [this](std::string_view) {
    auto properties = std::make_unique<TkwRunProperties>();
    auto font = std::make_unique<TkwFont>();
    // Name, size and style are all that is taken from the "\defchp" properties; colour, highlight
    // and shading start empty.
    if (FDefaultCharProperties) {
      properties->SetFontName(FDefaultCharProperties->GetFontName());
      properties->SetFontSize(FDefaultCharProperties->GetFontSize());
      properties->SetFontStyle(FDefaultCharProperties->GetFontStyle());
    } else {
      const UnicodeString name = DefaultFontName();
      properties->SetFontName(name.empty() ? UnicodeString(u"Arial") : name);
      properties->SetFontSize(kDefaultFontSize);
    }
    font->Name = properties->GetFontName();
    // The font needs a real size, whereas the properties may keep theirs unset until FlushText
    // fills it.
    font->Size = properties->GetFontSize() == kUnset ? kDefaultFontSize : properties->GetFontSize();
    font->Style = properties->GetFontStyle();
    properties->SetFont(std::move(font));
    // Replaces the formatting as a whole, so the shading words read for the old one have to go
    // too.
    FRunProperties = std::move(properties);
    FRunShading = {};
  });

  // The direction words scope their formatting to the rest of the group. A group holding many of them is
  // read in one scope, so that their count does not deepen the nesting.
  const auto direction = [this](TkwRTFTokenizer& tokenizer) {
    // The first direction word has already put the rest of this group into its scope; a further
    // one returns, and the parse in progress reads on. "{\rtlch a\ltrch b\rtlch c}" thus nests
    // once, not three times.
    if (FDirectionScope == &tokenizer) return;
    TkwRTFTokenizer* const outer = std::exchange(FDirectionScope, &tokenizer);
    // The words in the scope work on a clone, and the original comes back afterwards. Without any
    // formatting before, there is none after it either.
    std::unique_ptr<TkwRunProperties> kept = std::move(FRunProperties);
    FRunProperties = kept ? kept->Clone() : nullptr;
    ParseTokens(tokenizer);
    FRunProperties = std::move(kept);
    // Restoring the outer scope lets its group recognise its own direction words again, and keeps
    // no pointer to a tokenizer whose group has ended.
    FDirectionScope = outer;
  };
  AddGroupTagHandler("\\rtlch", direction);
  AddGroupTagHandler("\\ltrch", direction);
  AddGroupTagHandler("\\defchp", [this](TkwRTFTokenizer& tokenizer) {
    // Starts from empty properties, so that formatting read before the group does not slip into
    // the defaults.
    FRunProperties = std::make_unique<TkwRunProperties>();
    ParseTokens(tokenizer);
    FDefaultCharProperties = std::move(FRunProperties);
    // The current formatting starts empty rather than as a copy of the new defaults; "\plain" is
    // what brings them in.
    FRunProperties = std::make_unique<TkwRunProperties>();
  });
  AddGroupTagHandler("\\defpap", [this](TkwRTFTokenizer& tokenizer) {
    // Not made by NewParaProperties, which would start from earlier defaults; the reader's record
    // is attached by hand for that reason.
    FParaProperties = std::make_unique<TkwParagraphProperties>();
    FParaProperties->SetAdditionalInfo(std::make_unique<TkwRTFSpecificProperties>());
    ParseTokens(tokenizer);
    FDefaultParaProperties = std::move(FParaProperties);
    // Has to follow the line above: it clones the defaults just stored, so the next paragraph
    // starts with them.
    FParaProperties = NewParaProperties();
  });
  AddGroupTagHandler("\\fonttbl", [this](TkwRTFTokenizer& tokenizer) { ReadFontTable(tokenizer); });
  AddGroupTagHandler("\\colortbl", [this](TkwRTFTokenizer& tokenizer) { ReadColorTable(tokenizer); });
  AddTagHandler("\\ansicpg", [this](std::string_view argument) {
    // Sets both the page for fonts that name none and the page of the text that follows. A value
    // that is no positive number is ignored.
    if (const auto value = ArgumentToInt(argument); value && *value > 0) FAnsiCodePage = FCodePage = *value;
  });
  // The character sets of the header; an "\ansicpg" after them names the code page exactly.
  for (const auto& [word, codePage] : {std::pair<const char*, int>{"\\mac", 10000}, {"\\pc", 437}, {"\\pca", 850}})
    AddTagHandler(word, [this, page = codePage](std::string_view) { FAnsiCodePage = FCodePage = page; });
}

// Writers put the label a list gives the paragraph ("1." or a bullet, then a tab) in these groups for readers
// without list tables; it is shown as the paragraph's first text. Paragraph words in the group ("\\pard") do not
// reach the paragraph itself.
void TkwRTFTagHandler::AddParagraphHandlers() {
  AddGroupTagHandler("\\listtext", [this](TkwRTFTokenizer& tokenizer) { ReadListText(tokenizer); });
  AddGroupTagHandler("\\pntext", [this](TkwRTFTokenizer& tokenizer) { ReadListText(tokenizer); });
  AddTagHandler("\\pard", [this](std::string_view) { StartParagraph(); });
  // The formatting stays for the next paragraph until "\pard" resets it.
  AddTagHandler("\\par", [this](std::string_view) { EndParagraph(); });
  const std::pair<const char*, TkwHAlignment> alignments[] = {{"\\qc", TkwHAlignment::haCenter},
                                                              {"\\qr", TkwHAlignment::haRight},
                                                              {"\\qj", TkwHAlignment::haJustify},
                                                              {"\\ql", TkwHAlignment::haLeft}};
  for (const auto& [word, alignment] : alignments)
    AddTagHandler(word, [this, alignment = alignment](std::string_view) {
      TkwParagraphProperties& properties = ParaProperties();
      properties.SetHAlignment(alignment);
      // "\qc" and "\qj" clear the mark. EndParagraph turns every marked alignment but haLeft into
      // haLeft, so a mark left from "\ql" would spoil a centred paragraph.
      if (auto* specific = dynamic_cast<TkwRTFSpecificProperties*>(properties.GetAdditionalInfo()))
        specific->SetSideStated(alignment == TkwHAlignment::haLeft || alignment == TkwHAlignment::haRight);
    });
  // The direction is compared with the alignment at the paragraph's end, so "\rtlpar\ql" and
  // "\ql\rtlpar" come to the same.
  AddTagHandler("\\rtlpar", [this](std::string_view) { ParaProperties().SetRightToLeft(true); });
  AddTagHandler("\\ltrpar", [this](std::string_view) { ParaProperties().SetRightToLeft(false); });
  using TSetter = void (TkwParagraphProperties::*)(int);
  const std::pair<const char*, TSetter> lengths[] = {
      {"\\li", &TkwParagraphProperties::SetLeftIndent},   {"\\lin", &TkwParagraphProperties::SetLeftIndent},
      {"\\ri", &TkwParagraphProperties::SetRightIndent},  {"\\rin", &TkwParagraphProperties::SetRightIndent},
      // Negative for a hanging indent.
      {"\\fi", &TkwParagraphProperties::SetFirstLineIndent}};
  for (const auto& [word, setter] : lengths)
    AddTagHandler(word, [this, setter = setter](std::string_view argument) {
      if (const auto value = ArgumentToInt(argument)) (ParaProperties().*setter)(TwipsToPixels(*value));
    });
  // Spacing keeps its fraction of a pixel for the layout.
  using TExactSetter = void (TkwParagraphProperties::*)(double);
  const std::pair<const char*, TExactSetter> spacings[] = {{"\\sb", &TkwParagraphProperties::SetSpaceBeforeExact},
                                                           {"\\sa", &TkwParagraphProperties::SetSpaceAfterExact}};
  for (const auto& [word, setter] : spacings)
    AddTagHandler(word, [this, setter = setter](std::string_view argument) {
      // 1440 twips an inch at 96 pixels an inch make 15 twips a pixel: "\sb100" gives about 6.67.
      if (const auto value = ArgumentToInt(argument)) (ParaProperties().*setter)(*value / 15.0);
    });
  AddTagHandler("\\widctlpar", [this](std::string_view) { ParaProperties().SetWidowControl(true); });
  AddTagHandler("\\nowidctlpar", [this](std::string_view) { ParaProperties().SetWidowControl(false); });
  AddTagHandler("\\keep", [this](std::string_view) { ParaProperties().SetKeepLinesTogetherInSamePage(true); });
  AddTagHandler("\\pagebb",
                [this](std::string_view argument) { ParaProperties().SetPageBreakBefore(argument != "0"); });
  AddTagHandler("\\sl", [this](std::string_view argument) {
    const auto value = ArgumentToInt(argument);
    if (!value) return;
    TkwParagraphProperties& properties = ParaProperties();
    // Negative: exactly that much; positive: at least that much, unless "\slmult1" follows; 0: single.
    if (*value == 0) {
      properties.SetLineSpacing(240);
      properties.SetLineSpacingRule(TkwSpacingRule::srAuto);
    } else {
      // The height stays in twips with its sign moved into the rule: "\sl-240" is exactly 12
      // points, "\sl360" at least 18.
      properties.SetLineSpacing(std::abs(*value));
      properties.SetLineSpacingRule(*value < 0 ? TkwSpacingRule::srExact : TkwSpacingRule::srAtleast);
    }
  });
  // "\slmult1" reads the "\sl" value as a multiple of single spacing (240 = single); "\slmult0" as a height
  // again, after a "\slmult1" before it.
  AddTagHandler("\\slmult", [this](std::string_view argument) {
    TkwParagraphProperties& properties = ParaProperties();
    // The number stays and the rule changes its meaning: "\sl360\slmult1" is one and a half lines.
    // "\slmult0" turns that back into a height, but leaves 240 alone, because "\sl0" is stored as
    // automatic 240 and must stay single spacing. An exact height is untouched by "\slmult0".
    if (argument == "1") {
      properties.SetLineSpacingRule(TkwSpacingRule::srAuto);
    } else if (argument == "0" && properties.GetLineSpacingRule() == TkwSpacingRule::srAuto &&
               properties.GetLineSpacing() != kUnset && properties.GetLineSpacing() != 240) {
      properties.SetLineSpacingRule(TkwSpacingRule::srAtleast);
    }
  });
  // A line break, a page break and a tab each become a run within the open paragraph; none of them
  // ends it.
  AddTagHandler("\\line", [this](std::string_view) { AddBreakRun(TkwBreakType::btLine); });
  AddTagHandler("\\page", [this](std::string_view) { AddBreakRun(TkwBreakType::btPage); });
  AddTagHandler("\\tab", [this](std::string_view) { AddBreakRun(TkwBreakType::btTab); });
  // Default tab stops every so many twips; a step that is no length keeps the default.
  AddTagHandler("\\deftab", [this](std::string_view argument) {
    if (const auto value = ArgumentToInt(argument); value && *value > 0) FDefaultTab = *value;
  });
  AddTabStopHandlers();
}

// A stop's kind and leader words stand before the word that places it: "\tx", or "\tb" for a bar.
void TkwRTFTagHandler::AddTabStopHandlers() {
  using enum TkwTabStopValue;
  const std::pair<const char*, TkwTabStopValue> kinds[] = {{"\\tqr", tsvEnd}, {"\\tqc", tsvCenter}, {"\\tqdec", tsvDecimal}};
  for (const auto& [word, kind] : kinds)
    AddTagHandler(word, [this, kind = kind](std::string_view) { FTabKind = kind; });
  // The model has no leader of equal signs: such a stop keeps its place without one.
  using enum TkwTabStopChar;
  const std::pair<const char*, TkwTabStopChar> leaders[] = {{"\\tldot", tscDot},       {"\\tlmdot", tscMiddleDot},
                                                            {"\\tlhyph", tscHyphen},   {"\\tlul", tscUnderscore},
                                                            {"\\tlth", tscHeavy},      {"\\tleq", tscNone}};
  for (const auto& [word, leader] : leaders)
    AddTagHandler(word, [this, leader = leader](std::string_view) { FTabLeader = leader; });
  const auto place = [this](std::string_view argument, TkwTabStopValue kind) {
    // "\tqr\tldot\tx1440" places a right-hand stop with dots at 96 pixels.
    const auto twips = ArgumentToInt(argument);
    if (twips) {
      TkwTab tab;
      tab.SetPosition(TwipsToPixels(*twips));
      tab.SetTabStopValue(kind);
      tab.SetLeadingChar(FTabLeader);
      // A stop replaces the one at its place.
      TkwTabList& tabs = ParaProperties().GetTabs();
      // Compared in pixels, so stops at 1440 and 1441 twips count as one place. The new stop goes
      // to the end: the list is in the order read, not sorted by position.
      std::erase_if(tabs, [&tab](const TkwTab& stop) { return stop.GetPosition() == tab.GetPosition(); });
      tabs.push_back(tab);
    }
    // Reset even when the argument was no number, so that the kind and leader meant for this stop
    // do not reach the next one.
    FTabKind = TkwTabStopValue::tsvStart;
    FTabLeader = TkwTabStopChar::tscNone;
  };
  AddTagHandler("\\tx", [this, place](std::string_view argument) { place(argument, FTabKind); });
  // A bar ignores a kind word before it, but still takes the leader and uses both up.
  AddTagHandler("\\tb", [place](std::string_view argument) { place(argument, TkwTabStopValue::tsvBar); });
}

void TkwRTFTagHandler::AddSpecialCharacterHandlers() {
  // These words stand for characters of the running text and do not end it.
  const std::pair<const char*, std::u16string_view> characters[] = {
      {"\\emdash", u"\u2014"},    {"\\endash", u"\u2013"},  {"\\lquote", u"\u2018"},  {"\\rquote", u"\u2019"},
      {"\\ldblquote", u"\u201C"}, {"\\rdblquote", u"\u201D"}, {"\\bullet", u"\u2022"}, {"\\~", u"\u00A0"},
      {"\\_", u"\u2011"},         {"\\emspace", u"\u2003"}, {"\\enspace", u"\u2002"}, {"\\qmspace", u"\u2005"},
      {"\\-", u"\u00AD"}};
  // The views point at string literals, which last as long as the program, so the handlers can
  // keep them.
  for (const auto& [word, text] : characters)
    FTextHandlers.insert_or_assign(word, [this, text = text](std::string_view) { AddCharacters(text); });
  FTextHandlers.insert_or_assign("\\'", [this](std::string_view argument) {
    if (FSkipPending > 0) {
      --FSkipPending;
      return;
    }
    // Adds a byte, not a character: "\'82\'a0" in code page 932 becomes one character once both
    // bytes are decoded together.
    const char byte = static_cast<char>(HexValue(argument));
    AppendBytes(std::string_view(&byte, 1));
  });
  FTextHandlers.insert_or_assign("\\u", [this](std::string_view argument) {
    const auto value = ArgumentToInt(argument);
    if (!value) return;
    // The argument is a signed 16-bit number: -3913 stands for 65536 - 3913 = 61623, or 0xF0B7.
    const int code = *value < 0 ? *value + 65536 : *value;
    // A word without a usable code leaves the skip count alone, so its fallback characters are
    // shown instead.
    if (code < 0 || code > 0xFFFF) return;
    const char16_t unit = static_cast<char16_t>(code);
    AddCharacters(std::u16string_view(&unit, 1));
    FSkipPending = FUnicodeSkip;
  });
  FTextHandlers.insert_or_assign("\\uc", [this](std::string_view argument) {
    if (const auto value = ArgumentToInt(argument); value && *value >= 0) FUnicodeSkip = *value;
  });
}

}  // namespace kw::readers
