// Story items of a Word 97-2003 file: paragraphs, runs, breaks, fields and tables built from the story
// texts and property runs the main-document parser has read.
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kwDOCLists.h"
#include "kwDOCOperands.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyleResolver.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwvDOCParser.h"
#include "kwvWordHelperFunctions.h"

namespace kw::readers {
namespace {

constexpr char16_t kCellMark = 7;
constexpr char16_t kTab = 9;
constexpr char16_t kLineBreak = 11;
constexpr char16_t kParagraphMark = 13;
constexpr char16_t kPageBreak = 12;
constexpr char16_t kFieldBegin = 19;
constexpr char16_t kFieldSeparator = 20;
constexpr char16_t kFieldEnd = 21;
constexpr char16_t kNonBreakingHyphen = 30;
constexpr char16_t kOptionalHyphen = 31;
// Deeper table nesting than this is treated as damage: the extra levels are read into the deepest table.
constexpr int kMaxTableDepth = 32;

UnicodeString Decimal(std::int64_t value) { return UTF8ToUnicode(std::to_string(value)); }

TkwDocSpecificProperties* RecordOf(TObject* additionalInfo) {
  return dynamic_cast<TkwDocSpecificProperties*>(additionalInfo);
}

// Unset spacing and indents would reach the layout as huge numbers.
void SettleParagraphValues(TkwParagraphProperties& properties) {
  auto settle = [](int value) { return value == kUnset ? 0 : value; };
  properties.SetSpaceBefore(settle(properties.GetSpaceBefore()));
  properties.SetSpaceAfter(settle(properties.GetSpaceAfter()));
  properties.SetFirstLineIndent(settle(properties.GetFirstLineIndent()));
  properties.SetLeftIndent(settle(properties.GetLeftIndent()));
  properties.SetRightIndent(settle(properties.GetRightIndent()));
  properties.SetHanging(settle(properties.GetHanging()));
  if (properties.GetLineSpacing() == 0 || properties.GetLineSpacing() == kUnset) properties.SetLineSpacing(240);
}

// Text shown in a run: control characters have no glyph. Tabs, line and page breaks are items of their own
// and are cut out by the caller; a non-breaking hyphen is the character that draws as one, an optional hyphen
// the soft hyphen the layout may break at.
UnicodeString ShownText(const UnicodeString& text) {
  UnicodeString shown;
  shown.reserve(text.size());
  for (const char16_t c : text) {
    if (c == kNonBreakingHyphen)
      shown += u'\u2011';
    else if (c == kOptionalHyphen)
      shown += u'\u00AD';
    else if (c >= 32)
      shown += c;
  }
  return shown;
}

void AddText(TkwRun& run, const UnicodeString& text) {
  const UnicodeString shown = ShownText(text);
  if (shown.empty()) return;
  auto item = std::make_unique<TkwTextitem>(shown, run.GetFinalRunProperties());
  item->SetTag(std::make_unique<TkwTextItemTag>(item.get()));
  run.Add(item.release());
}

// The character style that a run's modifiers name (sprmCIstd); the last one when several do.
std::optional<int> CharacterStyleOf(const TkwPRLList* list, TkwBinaryReader& reader) {
  constexpr int kGroupCharacter = 2;
  constexpr int kIstd = 48;
  std::optional<int> istd;
  if (list == nullptr) return istd;
  for (const TkwPRL& prl : *list) {
    if (prl.GetSgc() != kGroupCharacter || prl.GetIspmd() != kIstd) continue;
    try {
      sprm::TOperand operand(reader, prl);
      istd = operand.Word();
    } catch (const ExInvalidBuffer&) {
      // cut short: not a style
    }
  }
  return istd;
}

std::unique_ptr<TkwRun> NewRun(const TkwRunProperties& properties) {
  auto run = std::make_unique<TkwRun>();
  run->SetRunProperties(properties.Clone());
  return run;
}

}  // namespace

TkwDOCMainDocumentParser::TkwDOCMainDocumentParser(TkwDOCParser& docParser, TkwDocumentMediator& mediator) noexcept
    : FParser(docParser), FMediator(mediator) {}

TkwDOCMainDocumentParser::~TkwDOCMainDocumentParser() = default;

ObjectList<TkwDocItem> TkwDOCMainDocumentParser::GetEnumerator() {
  return BuildStoryItems(u"MainDocument", static_cast<std::int64_t>(GetStoryText(u"MainDocument").size()), 0);
}

void TkwDOCMainDocumentParser::RefreshFont(TkwRunProperties& properties) const {
  if (properties.GetFontName().empty()) properties.SetFontName(FParser.GetPackage().GetFunctions().GetDefaultFontName());
  if (properties.GetFontSize() == kUnset) properties.SetFontSize(11);
  auto font = std::make_unique<TkwFont>();
  font->Name = properties.GetFontName();
  font->Size = properties.GetFontSize();
  font->Style = properties.GetFontStyle();
  properties.SetFont(std::move(font));
}

void TkwDOCMainDocumentParser::PrepareParagraph(TkwParagraph& paragraph, const TkwDocParagraph& source) {
  auto properties = std::make_unique<TkwParagraphProperties>();
  properties->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
  properties->SetRunProperties(std::make_unique<TkwRunProperties>());
  TkwDocSpecificProperties& record = *RecordOf(properties->GetAdditionalInfo());
  if (!FState.Tables.empty()) record.ShareTable(FState.Tables.back().Table.get());
  paragraph.SetParagraphProperties(std::move(properties));
  TkwParagraphProperties& own = *paragraph.GetParagraphProperties();

  TkwWordStyles& styles = FMediator.GetWordStyles();
  TkwStylePropertyUpdater& updater = styles.GetStylePropertyUpdater();
  auto overlay = [&](const TkwStyle* style) {
    if (style == nullptr) return;
    if (style->GetParagraphProperties() != nullptr) updater.UpdateParaProp(&own, style->GetParagraphProperties());
    if (style->GetRunProperties() != nullptr) updater.UpdateRunProp(own.GetRunProperties(), style->GetRunProperties());
  };
  overlay(styles.GetDefaultStyle(TkwStyleType::stParagraph));
  const UnicodeString styleID = Decimal(source.ISTD);
  if (TkwStyle* style = updater.ConstructStyles(styleID, UnicodeString())) {
    if (TkwRunProperties* runProperties = style->GetRunProperties();
        runProperties != nullptr && runProperties->GetFontSize() != kUnset) {
      TkwExplicitlySetValues marks = runProperties->GetExplicitlySetVal();
      marks.Include(kExplicitFontSize);
      runProperties->SetExplicitlySetVal(marks);
    }
    overlay(style);
    own.SetStyleID(styleID);
  }
  RefreshFont(*own.GetRunProperties());
  FParser.GetPackage().GetFunctions().ParseParagraphProperties(paragraph, source.PRL.get(), &FParser, *FWordDocument);
}

std::unique_ptr<TkwRunProperties> TkwDOCMainDocumentParser::RunPropertiesFor(const TkwParagraph& paragraph,
                                                                             const TkwDocCharacter& source) {
  TkwRun run;
  auto properties = std::make_unique<TkwRunProperties>();
  properties->SetAdditionalInfo(std::make_unique<TkwDocSpecificProperties>());
  TkwStylePropertyUpdater& updater = FMediator.GetWordStyles().GetStylePropertyUpdater();
  // The paragraph's style, then the run's character style, then the run's own formatting, whose on/off
  // operands are taken against what the two styles give.
  updater.UpdateRunProp(properties.get(), paragraph.GetParagraphProperties()->GetRunProperties());
  if (const std::optional<int> istd = CharacterStyleOf(source.PRL.get(), *FWordDocument)) {
    if (TkwStyle* style = updater.ConstructStyles(Decimal(*istd), UnicodeString()); style != nullptr)
      updater.UpdateRunProp(properties.get(), style->GetRunProperties());
  }
  RefreshFont(*properties);
  run.SetRunProperties(std::move(properties));
  FParser.GetPackage().GetFunctions().ParseTextRunProperties(run, source.PRL.get(), &FParser, *FWordDocument);
  TkwRunProperties& own = *run.GetRunProperties();
  RefreshFont(own);
  // The record is not copied by Clone: the caller needs it.
  auto result = own.Clone();
  auto record = std::make_unique<TkwDocSpecificProperties>();
  if (const TkwDocSpecificProperties* source = RecordOf(own.GetAdditionalInfo()))
    TkwDocSpecificProperties::Assign(*source, *record);
  result->SetAdditionalInfo(std::move(record));
  return result;
}

ObjectList<TkwDocItem> TkwDOCMainDocumentParser::BuildStoryItems(const UnicodeString& story, std::int64_t end,
                                                               std::int64_t start) {
  ObjectList<TkwDocItem> result;
  const std::vector<TkwDocParagraph>& paragraphs = GetStoryParagraphs(story);
  const UnicodeString text = GetStoryText(story);
  end = std::min<std::int64_t>(end, static_cast<std::int64_t>(text.size()));
  if (end - start <= 0) return result;

  // A build inside a build (a text box in a cell) must not disturb the outer one.
  struct TRestore {
    TStoryState& State;
    TStoryState Saved;
    ~TRestore() { State = std::move(Saved); }
  } restore{FState, std::exchange(FState, TStoryState{})};
  const bool mainText = story == u"MainDocument";
  TkwParagraph joined;  // the content carried to the next paragraph

  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const TkwDocParagraph& source = paragraphs[i];
    if (source.CP < start) continue;
    if (source.CP >= end) break;
    const bool last = i + 1 == paragraphs.size() || paragraphs[i + 1].CP >= end;
    const std::int64_t next = last ? end : paragraphs[i + 1].CP;

    auto paragraph = std::make_unique<TkwParagraph>();
    paragraph->SetTag(std::make_unique<TkwparagraphTag>(paragraph.get()));
    PrepareParagraph(*paragraph, source);
    // Some writers put the last boundary past the main text: the text's last paragraph ends that section.
    const auto storyEnd = static_cast<std::int64_t>(text.size());
    if (mainText && FSectionPointer < FSectionOffsets.size() &&
        (FSectionOffsets[FSectionPointer] == next || (next == storyEnd && FSectionOffsets[FSectionPointer] > next))) {
      paragraph->SetContainsSection(true);
      ++FSectionPointer;
    }
    BuildParagraphRuns(*paragraph, story, next - 1, source.CP);
    SpillFieldResults(*paragraph);
    // What a paragraph whose mark is hidden or deleted shows joins the next paragraph, as the office suite
    // shows it: the mark that ends them both is the next one's. It never runs on into a table's cell: it is
    // not shown, as its mark is not.
    const bool intoTable = RecordOf(paragraph->GetParagraphProperties()->GetAdditionalInfo())->GetIsParaInTable();
    for (int k = joined.GetCount() - 1; k >= 0; --k) {
      std::unique_ptr<TkwDocItem> item(joined.RemoveAt(k));
      if (intoTable) continue;
      if (item->GetParent() == &joined) item->SetParent(paragraph.get());
      paragraph->Insert(0, item.release());
    }
    if (FState.MarkHidden && !last && !paragraph->GetContainsSection() && !source.InsideRun &&
        !RecordOf(paragraph->GetParagraphProperties()->GetAdditionalInfo())->GetIsParaInTable()) {
      while (paragraph->GetCount() > 0) {
        TkwDocItem* item = paragraph->RemoveAt(0);
        if (item->GetParent() == paragraph.get()) item->SetParent(&joined);
        joined.Add(item);
      }
      continue;
    }

    TkwParagraphProperties& properties = *paragraph->GetParagraphProperties();
    if (paragraph->GetCount() > 0) {
      if (auto* run = dynamic_cast<TkwRun*>(paragraph->GetItem(paragraph->GetCount() - 1)))
        FMediator.GetWordStyles().GetStylePropertyUpdater().UpdateRunProp(properties.GetRunProperties(),
                                                                          run->GetRunProperties());
    }
    if (FListLabels != nullptr) {
      // A numbered paragraph's own formatting, read apart from its style's, goes over its list level's.
      std::unique_ptr<TkwParagraphProperties> own;
      if (properties.GetNumberID() != -1 && properties.GetNumberLevel() != -1) {
        TkwParagraph scratch;
        scratch.SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
        FParser.GetPackage().GetFunctions().ParseParagraphProperties(scratch, source.PRL.get(), &FParser,
                                                                     *FWordDocument);
        own = scratch.GetParagraphProperties()->Clone();
      }
      FListLabels->AddListLabel(*paragraph, FMediator.GetWordStyles().GetStylePropertyUpdater(),
                                FParser.GetPackage().GetFunctions().GetDefaultFontName(), own.get());
    }
    SettleParagraphValues(properties);
    properties.SetDefaultTabStop(FMediator.GetDefaultTabStop());
    paragraph->UseParagraphPropertiesAsFinal();

    TkwDocSpecificProperties& record = *RecordOf(properties.GetAdditionalInfo());
    if (source.InsideRun) {
      record.SetLastParaOfCell(false);
      record.SetLastParaOfRow(false);
    }
    if (!record.GetIsParaInTable()) {
      CloseTables(result);
      record.SetTable(nullptr);
      result.Add(std::move(paragraph));
      continue;
    }
    PlaceTableParagraph(std::move(paragraph), text.substr(source.CP, next - source.CP), result);
  }
  CloseTables(result);
  return result;
}

TkwTableCell& TkwDOCMainDocumentParser::CurrentCell(TTableInfo& info) {
  flow::TkwTable& table = *info.Table;
  TkwTableRow& row = *table.GetRows()[table.GetRows().GetCount() - 1];
  if (info.CellDue || row.GetCells().IsEmpty()) {
    auto cell = std::make_unique<TkwTableCell>(0);
    cell->SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
    cell->SetWidthType(TkwWidthType::wtAuto);
    row.InsertCell(std::move(cell));
    info.CellDue = false;
  }
  TkwTableCell& cell = *row.GetCells()[row.GetCells().GetCount() - 1];
  for (auto& waiting : FState.Waiting) cell.InsertItem(std::move(waiting));
  FState.Waiting.clear();
  return cell;
}

void TkwDOCMainDocumentParser::PlaceTableParagraph(std::unique_ptr<TkwParagraph> paragraph,
                                                   const UnicodeString& rawText, ObjectList<TkwDocItem>& result) {
  const TkwDocSpecificProperties& record = *RecordOf(paragraph->GetParagraphProperties()->GetAdditionalInfo());
  const auto depth = static_cast<std::size_t>(std::clamp(record.GetTableNestedLevel(), 1, kMaxTableDepth));
  while (FState.Tables.size() < depth) {
    TTableInfo info;
    info.Table = std::make_unique<flow::TkwTable>();
    info.Table->SetTag(std::make_unique<TkwTableTag>(info.Table.get()));
    FState.Tables.push_back(std::move(info));
  }
  while (FState.Tables.size() > depth) {
    FState.Waiting.push_back(std::move(FState.Tables.back().Table));
    FState.Tables.pop_back();
  }
  TTableInfo& info = FState.Tables.back();
  // A paragraph that was read before its table opened wrote table settings into a table of its own.
  if (TkwDocSpecificProperties* own = RecordOf(paragraph->GetParagraphProperties()->GetAdditionalInfo());
      own->GetTable() != info.Table.get()) {
    own->SetTable(nullptr);
  }
  if (info.RowClose) {
    info.Table->InsertRow(std::make_unique<TkwTableRow>());
    ++info.Row;
    info.RowClose = false;
  }
  if (info.ColumnClose) {
    ++info.Column;
    info.ColumnClose = false;
    info.CellDue = true;
  }
  const bool cellEnd = rawText.find(kCellMark) != UnicodeString::npos || record.GetLastParaOfCell();
  const bool rowEnd = record.GetLastParaOfRow();
  if (cellEnd) info.ColumnClose = true;
  if (rowEnd) {
    info.ColumnClose = true;
    info.RowClose = true;
    info.Column = 0;
    // The row-end mark holds the row's settings, not content.
    if (ShownText(rawText).empty() && paragraph->GetCount() == 0) return;
  }
  CurrentCell(info).InsertItem(std::move(paragraph));
  (void)result;
}

void TkwDOCMainDocumentParser::CloseTables(ObjectList<TkwDocItem>& result) {
  if (FState.Tables.empty()) {
    for (auto& waiting : FState.Waiting) result.Add(std::move(waiting));
    FState.Waiting.clear();
    return;
  }
  while (FState.Tables.size() > 1) {
    FState.Waiting.push_back(std::move(FState.Tables.back().Table));
    FState.Tables.pop_back();
  }
  // Inner tables whose outer cell got no paragraph of its own go into the last cell.
  TTableInfo& outer = FState.Tables.front();
  if (!FState.Waiting.empty()) {
    if (outer.Table->GetRows().IsEmpty()) outer.Table->InsertRow(std::make_unique<TkwTableRow>());
    CurrentCell(outer);
  }
  result.Add(std::move(outer.Table));
  FState.Tables.clear();
}

void TkwDOCMainDocumentParser::SpillFieldResults(TkwParagraph& paragraph) {
  for (TFieldFrame& frame : FState.Fields) {
    if (!frame.InResult) continue;
    frame.Spilled = true;
    while (!frame.Result.IsEmpty()) paragraph.Add(frame.Result.Extract(0).release());
  }
}

void TkwDOCMainDocumentParser::EndField(TkwParagraph& paragraph) {
  TFieldFrame frame = std::move(FState.Fields.back());
  FState.Fields.pop_back();
  if (!FState.Fields.empty()) {
    // A field inside a field ends into the outer field's code or result.
    TFieldFrame& outer = FState.Fields.back();
    while (!frame.Result.IsEmpty()) {
      std::unique_ptr<TkwRun> run = frame.Result.Extract(0);
      if (outer.InResult) {
        outer.Result.Add(std::move(run));
      } else {
        for (int k = 0; k < run->GetCount(); ++k)
          if (auto* item = dynamic_cast<TkwTextitem*>(run->GetItem(k))) outer.Code += item->GetText();
      }
    }
    return;
  }
  auto code = std::make_unique<TkwFieldCode>();
  // An instruction in the language of the Word that wrote it (NBPAGES) takes its kind from the field type.
  code->SetCode(TkwWordHelperFunctions::CodeOfFieldType(frame.Code, frame.Type));
  // A SHAPE field's result is its drawing, shown as ordinary content: the paragraph takes the boxes out of
  // the runs.
  if (frame.Spilled || TkwWordHelperFunctions::IsShapeField(*code)) {
    while (!frame.Result.IsEmpty()) paragraph.Add(frame.Result.Extract(0).release());
    return;
  }
  std::unique_ptr<TkwField> field =
      TkwWordHelperFunctions::GetField(FMediator.GetDocument(), std::move(code), std::move(frame.Result), false);
  if (field == nullptr) return;
  field->SetParent(&paragraph);
  paragraph.Add(field.release());
}

void TkwDOCMainDocumentParser::BuildParagraphRuns(TkwParagraph& paragraph, const UnicodeString& story,
                                                  std::int64_t end, std::int64_t start) {
  const std::vector<TkwDocCharacter>& characters = GetStoryCharacters(story);
  const UnicodeString text = GetStoryText(story);
  const auto length = static_cast<std::int64_t>(text.size());
  end = std::min(end, length - 1);
  FState.MarkHidden = false;
  if (characters.empty() || end < start) return;
  std::size_t i = std::min(FState.CharacterPointer, characters.size() - 1);
  if (characters[i].CP > start) i = 0;
  while (i + 1 < characters.size() && characters[i + 1].CP <= start) ++i;

  for (; i < characters.size() && characters[i].CP <= end; ++i) {
    FState.CharacterPointer = i;
    const TkwDocCharacter& source = characters[i];
    const std::int64_t from = std::max(start, source.CP);
    const std::int64_t to =
        std::min({i + 1 < characters.size() ? characters[i + 1].CP : length, end + 1, length});
    if (from >= to) continue;
    std::unique_ptr<TkwRunProperties> properties = RunPropertiesFor(paragraph, source);
    const TkwDocSpecificProperties& record = *RecordOf(properties->GetAdditionalInfo());
    UnicodeString runText = text.substr(from, to - from);
    if (record.GetIsSymbol()) {
      properties->SetFontName(FParser.GetFontName(record.GetSymbolFontIndex()));
      RefreshFont(*properties);
      runText = UnicodeString(1, record.GetSymbolChar());
    }
    const bool special = record.GetIsSpecial() && !record.GetIsSymbol();
    const bool hidden = properties->GetHidden() || record.GetVanished();
    if (to == end + 1) FState.MarkHidden = hidden && text[static_cast<std::size_t>(end)] == kParagraphMark;

    // The run's text in pieces: each goes where the field state says when it is cut.
    std::unique_ptr<TkwRun> current;
    auto flushTo = [&]() {
      if (current == nullptr) return;
      std::unique_ptr<TkwRun> run = std::move(current);
      if (run->GetCount() == 0) return;
      if (!FState.Fields.empty()) {
        TFieldFrame& frame = FState.Fields.back();
        if (frame.InResult) {
          frame.Result.Add(std::move(run));
        } else {
          for (int k = 0; k < run->GetCount(); ++k)
            if (auto* item = dynamic_cast<TkwTextitem*>(run->GetItem(k))) frame.Code += item->GetText();
        }
      } else if (!hidden) {
        paragraph.Add(run.release());
      }
    };
    UnicodeString pending;
    auto addPending = [&]() {
      if (pending.empty()) return;
      if (current == nullptr) current = NewRun(*properties);
      AddText(*current, pending);
      pending.clear();
    };
    auto addBreak = [&](TkwBreakType type) {
      addPending();
      if (current == nullptr) current = NewRun(*properties);
      current->Add(new TkwBreak(type));
    };
    for (std::int64_t k = 0; k < static_cast<std::int64_t>(runText.size()); ++k) {
      const char16_t c = runText[static_cast<std::size_t>(k)];
      const std::int64_t position = from + k;
      if (special && (c == kFieldBegin || c == kFieldSeparator || c == kFieldEnd)) {
        addPending();
        flushTo();
        if (c == kFieldBegin) {
          FState.Fields.emplace_back().Type = FieldTypeAt(story, position);
        } else if (FState.Fields.empty()) {
          // A separator or end without its beginning: nothing to end.
        } else if (c == kFieldSeparator) {
          FState.Fields.back().InResult = true;
        } else {
          EndField(paragraph);
        }
        continue;
      }
      if (c == kTab) {
        addBreak(TkwBreakType::btTab);
      } else if (c == kLineBreak) {
        addBreak(TkwBreakType::btLine);
      } else if (c == kPageBreak) {
        // The section mark ends its paragraph; a page break first in its paragraph moves the paragraph.
        if (position == end && paragraph.GetContainsSection()) continue;
        if (position == start && FState.Fields.empty()) {
          paragraph.GetParagraphProperties()->SetPageBreakBefore(true);
          continue;
        }
        addBreak(TkwBreakType::btPage);
      } else if (special && (c == 1 || c == 8)) {
        addPending();
        if (current == nullptr) current = NewRun(*properties);
        AddDrawing(*current, record, c, story, position);
      } else {
        pending += c;
      }
    }
    addPending();
    flushTo();
  }
}

}  // namespace kw::readers
