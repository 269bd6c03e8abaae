// The item reader of the DOCX element readers: paragraphs, runs, breaks, fields, alternate content and
// groups of runs into flow items.
#include <algorithm>
#include <charconv>
#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "Exceptions.h"
#include "kwDOCXDrawingReader.h"
#include "kwDOCXHelper.h"
#include "kwDOCXTableReader.h"
#include "kwWordDOMFields.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMStyleResolver.h"
#include "kwWordDOMStyles.h"
#include "kwvWordHelperFunctions.h"

namespace kw {
namespace {

// Every entry of list in order, the list left empty; taken from the back, since taking the first again and
// again moves the rest each time.
template <typename T>
std::vector<std::unique_ptr<T>> ExtractAll(ObjectList<T>& list) {
  std::vector<std::unique_ptr<T>> items(static_cast<std::size_t>(list.GetCount()));
  for (std::size_t i = items.size(); i-- > 0;) items[i] = list.Extract(static_cast<int>(i));
  return items;
}

// Elements nested deeper than this (runs in alternate content in runs ...) are not read: hostile nesting
// must not exhaust the stack.
constexpr int kMaxNesting = 48;

PXMLNode FirstChildElement(PXMLNode element) {
  for (PXMLNode child = element.GetFirstChild(); child; child = child.GetNextSibling())
    if (child.IsElement()) return child;
  return {};
}

// Tracked insertions around runs are followed this deep.
constexpr int kMaxInsertionNesting = 16;

// One piece of a paragraph's run contents: a whole child element of the paragraph, or, of a run that holds
// field characters, one field character, one instruction text or the other children between them.
struct TPiece {
  PXMLNode Element;
  PXMLNode First;  // null: the whole element
  PXMLNode Stop;   // the child after the piece; null: to the run's end

  bool IsRunPart() const noexcept { return static_cast<bool>(First); }
  // The field character this piece is; null when it is none.
  PXMLNode FieldChar() const noexcept {
    return IsRunPart() && First.GetNodeName() == "w:fldChar" ? First : PXMLNode();
  }
  // Calls visit with each element child of the run this piece takes (none unless the element is a run).
  template <typename Visit>
  void ForEachRunChild(Visit&& visit) const {
    if (Element.GetNodeName() != "w:r") return;
    for (PXMLNode child = IsRunPart() ? First : Element.GetFirstChild(); child && child != Stop;
         child = child.GetNextSibling())
      if (child.IsElement()) visit(child);
  }
};

std::string_view FieldCharType(const TPiece& piece) {
  return DOCXAttr(piece.FieldChar(), "w:fldCharType").value_or(std::string_view());
}

// A run's children cut at its field characters and instruction texts, each of those a piece of its own.
void SplitFieldRun(PXMLNode run, std::vector<TPiece>& pieces) {
  PXMLNode sliceStart;
  for (PXMLNode child = run.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement() || child.GetNodeName() == "w:rPr") continue;
    const std::string_view name = child.GetNodeName();
    if (name != "w:fldChar" && name != "w:instrText") {
      if (!sliceStart) sliceStart = child;
      continue;
    }
    if (sliceStart) pieces.push_back({run, sliceStart, child});
    sliceStart = PXMLNode();
    pieces.push_back({run, child, child.GetNextSibling()});
  }
  if (sliceStart) pieces.push_back({run, sliceStart, PXMLNode()});
}

// The paragraph's children as one stream: the runs of tracked insertions in line with the others, and runs
// that hold field characters cut at them, so that a field reads the same whichever runs its parts sit in.
void CollectPieces(PXMLNode parent, int depth, std::vector<TPiece>& pieces) {
  for (PXMLNode child = parent.GetFirstChild(); child; child = child.GetNextSibling()) {
    if (!child.IsElement()) continue;
    const std::string_view name = child.GetNodeName();
    if ((name == "w:ins" || name == "w:moveTo") && depth < kMaxInsertionNesting) {
      CollectPieces(child, depth + 1, pieces);
    } else if (name == "w:r" && child.FindChild("w:fldChar")) {
      SplitFieldRun(child, pieces);
    } else {
      pieces.push_back({child, PXMLNode(), PXMLNode()});
    }
  }
}

// The paragraphs of element and of everything nested in it (tables, text boxes), in document order; of
// alternate content only the first choice, or else the fallback, as reading takes it.
std::vector<PXMLNode> FlattenedParagraphs(PXMLNode element) {
  std::vector<PXMLNode> found;
  std::vector<PXMLNode> pending{element};
  std::vector<PXMLNode> children;
  while (!pending.empty()) {
    const PXMLNode node = pending.back();
    pending.pop_back();
    const std::string_view name = node.GetNodeName();
    if (name == "w:p") found.push_back(node);
    children.clear();
    if (name == "mc:AlternateContent") {
      const PXMLNode choice = node.FindChild("mc:Choice");
      if (const PXMLNode taken = choice ? choice : node.FindChild("mc:Fallback")) children.push_back(taken);
    } else {
      for (PXMLNode child = node.GetFirstChild(); child; child = child.GetNextSibling())
        if (child.IsElement()) children.push_back(child);
    }
    pending.insert(pending.end(), children.rbegin(), children.rend());
  }
  return found;
}

// Whether a drawing or VML shape holds text-box content. The walk stops at the first box, so boxes nested
// in boxes are not walked again for each level.
bool HoldsBoxContent(PXMLNode element) {
  std::vector<PXMLNode> pending{element};
  while (!pending.empty()) {
    const PXMLNode node = pending.back();
    pending.pop_back();
    if (node.GetNodeName() == "w:txbxContent") return true;
    for (PXMLNode child = node.GetFirstChild(); child; child = child.GetNextSibling())
      if (child.IsElement()) pending.push_back(child);
  }
  return false;
}

TkwBreakType BreakType(PXMLNode br) {
  const auto type = DOCXAttr(br, "w:type");
  // An explicit line break may name its type; a column break has no type of its own here.
  if (!type || *type == "textWrapping") return TkwBreakType::btLine;
  if (*type == "page") return TkwBreakType::btPage;
  return TkwBreakType::btNone;
}

class TItemReader {
 public:
  TItemReader(const TkwDOCXHelperFunctions& helper, const TkwDOCXReadContext& context, flow::TkwTable* tbl,
              TkwTableRow* row, TkwTableCell* cell, int depth)
      : FHelper(helper), FContext(context), FMediator(context.Mediator), FTable(tbl), FRow(row), FCell(cell),
        FDepth(depth) {}

  std::unique_ptr<TkwDocItem> Read(PXMLNode element) {
    if (!element || !element.IsElement() || FDepth >= kMaxNesting) return nullptr;
    ++FDepth;
    struct TLeave {
      int& Depth;
      ~TLeave() { --Depth; }
    } leave{FDepth};
    const std::string_view name = element.GetNodeName();
    if (name == "w:p") return ReadParagraph(element);
    // Flattened, a paragraph shows no table or text box: their paragraphs follow it.
    if (FFlat && (name == "w:tbl" || ((name == "w:drawing" || name == "w:pict" || name == "w:object") &&
                                      HoldsBoxContent(element))))
      return nullptr;
    if (name == "w:tbl") return ReadDOCXTable(FHelper, element, FContext, FDepth);
    const auto readContent = [this](PXMLNode child, std::vector<std::unique_ptr<TkwDocItem>>& items) {
      ReadBlock(child, items);
    };
    if (name == "w:drawing") return ReadDOCXDrawing(element, FContext, readContent);
    if (name == "w:pict") {
      if (auto boxes = ReadDOCXVMLTextBoxes(element, readContent, &FContext)) return boxes;
    }
    if (name == "w:pict" || name == "w:object") return ReadDOCXVMLPicture(element, FContext);
    if (name == "w:r") {
      // A phonetic guide run shows its base text; the guide above it is left out.
      if (const PXMLNode ruby = element.FindChild("w:ruby")) return ReadGroup(ruby.FindChild("w:rubyBase"));
      if (HasSymbol(element)) return ReadRunWithSymbols(element);
      return ReadRun(element);
    }
    if (name == "w:fldSimple") return ReadSimpleField(element);
    if (name == "mc:AlternateContent") return ReadAlternateContent(element);
    return ReadGroup(element);
  }

  // A paragraph or table of a cell or box: the item it makes, or from the flattening depth on its paragraphs and
  // those nested in it, so that deep nesting keeps its text.
  void ReadBlock(PXMLNode element, std::vector<std::unique_ptr<TkwDocItem>>& items) {
    if (FDepth < kDOCXFlattenDepth) {
      if (auto item = Read(element)) items.push_back(std::move(item));
      return;
    }
    struct TRestore {
      bool& Flat;
      bool Was;
      ~TRestore() { Flat = Was; }
    } restore{FFlat, FFlat};
    FFlat = true;
    for (const PXMLNode paragraph : FlattenedParagraphs(element))
      if (auto item = Read(paragraph)) items.push_back(std::move(item));
  }

 private:
  std::unique_ptr<TkwParagraph> ReadParagraph(PXMLNode element) {
    auto paragraph = std::make_unique<TkwParagraph>();
    paragraph->SetTag(std::make_unique<TkwparagraphTag>(paragraph.get()));
    const PXMLNode properties = element.FindChild("w:pPr");
    paragraph->SetParagraphProperties(FHelper.GetParagraphProperties(properties, FMediator));
    // A section mark anywhere in the paragraph counts, as the section list counts every one. Flattened, each
    // paragraph of the nesting is read on its own, so its own mark is enough (a walk would cost depth squared).
    bool section = properties && properties.FindChild("w:sectPr");
    if (!section && !FFlat) {
      static constexpr std::string_view kSectPr[] = {"w:sectPr"};
      std::vector<PXMLNode> sections;
      TkwDOCXHelperFunctions::GetNodes(element, kSectPr, sections);
      section = !sections.empty();
    }
    paragraph->SetContainsSection(section);

    // A paragraph that fails is freed by the caller: its fields must not stay listed in the context.
    const std::size_t registeredBefore = FRegistered.size();
    try {
      std::vector<TPiece> pieces;
      CollectPieces(element, 0, pieces);
      ReadParagraphChildren(*paragraph, pieces);
      FMediator.GetWordStyles().GetStylePropertyUpdater().ApplyStyleHierarchy(*paragraph, FMediator, FTable, FRow,
                                                                             FCell);
    } catch (...) {
      while (FRegistered.size() > registeredBefore) Unregister(FRegistered.back());
      throw;
    }
    return paragraph;
  }

  void ReadParagraphChildren(TkwParagraph& paragraph, const std::vector<TPiece>& children) {
    std::size_t index = 0;
    while (index < children.size()) {
      const TPiece& piece = children[index];
      const PXMLNode child = piece.Element;
      const std::string_view name = child.GetNodeName();
      if (piece.FieldChar()) {
        index = ReadComplexField(paragraph, children, index);
      } else if (piece.IsRunPart()) {
        paragraph.Add(ReadPiece(piece).release());
        ++index;
      } else if (name == "w:pPr") {
        ++index;
      } else if (name != "w:r") {
        paragraph.Add(Read(child).release());
        ++index;
      } else if (const PXMLNode drawing = child.FindChild("w:drawing")) {
        // A drawing stands for its whole run.
        paragraph.Add(Read(drawing).release());
        ++index;
      } else if (const PXMLNode shape = child.FindChild("w:pict") ? child.FindChild("w:pict")
                                                                  : child.FindChild("w:object")) {
        paragraph.Add(Read(shape).release());
        ++index;
      } else {
        paragraph.Add(Read(child).release());
        ++index;
      }
    }
  }

  // A piece as read on its own: a part of a run is a run of those children.
  std::unique_ptr<TkwDocItem> ReadPiece(const TPiece& piece) {
    if (!piece.IsRunPart()) return Read(piece.Element);
    if (FDepth >= kMaxNesting) return nullptr;
    ++FDepth;
    struct TLeave {
      int& Depth;
      ~TLeave() { --Depth; }
    } leave{FDepth};
    return ReadRun(piece.Element, piece.First, piece.Stop);
  }

  // Reads the field that begins at children[index]; answers the index reading goes on at.
  std::size_t ReadComplexField(TkwParagraph& paragraph, const std::vector<TPiece>& children, std::size_t index) {
    if (FieldCharType(children[index]) != "begin") return index + 1;
    auto code = std::make_unique<TkwFieldCode>();
    UnicodeString instruction;
    bool formatTaken = false;
    std::size_t marker = index + 1;
    for (; marker < children.size() && !children[marker].FieldChar(); ++marker) {
      const TPiece& child = children[marker];
      if (child.Element.GetNodeName() != "w:r") continue;
      if (const PXMLNode rPr = child.Element.FindChild("w:rPr"); rPr && !formatTaken) {
        code->SetCharFormatRunProperties(FHelper.GetRunProperties(rPr, FMediator));
        formatTaken = true;
      }
      child.ForEachRunChild([&](PXMLNode runChild) {
        if (runChild.GetNodeName() == "w:instrText") instruction += runChild.GetNodeValue();
      });
    }
    if (marker == children.size()) return marker;
    // A table of contents shows its entries as ordinary runs.
    if (instruction.find(u"TOC") != UnicodeString::npos) return marker + 1;
    code->SetCode(instruction);

    ObjectList<TkwRun> result;
    if (FieldCharType(children[marker]) == "separate") {
      for (++marker; marker < children.size() && !children[marker].FieldChar(); ++marker)
        AddResult(ReadPiece(children[marker]), result);
    }
    if (marker == children.size() || FieldCharType(children[marker]) != "end") {
      // No field without its end marker; the result read so far stays as text, and a nested field's
      // beginning is read from its own marker.
      for (std::unique_ptr<TkwRun>& run : ExtractAll(result)) paragraph.Add(run.release());
      return marker;
    }
    // A SHAPE field's result is its drawing, shown as ordinary content: the paragraph takes the boxes out of
    // the runs.
    if (TkwWordHelperFunctions::IsShapeField(*code)) {
      for (std::unique_ptr<TkwRun>& run : ExtractAll(result)) paragraph.Add(run.release());
      return marker + 1;
    }
    std::unique_ptr<TkwField> field =
        TkwWordHelperFunctions::GetField(FMediator.GetDocument(), std::move(code), std::move(result), false);
    field->SetParent(&paragraph);
    TkwField& added = *field;
    paragraph.Add(field.release());
    Register(added);
    return marker + 1;
  }

  // A field's result takes runs; a group gives up its runs and its text boxes (the group took them out of
  // their runs), each box in a run of its own; anything else is dropped.
  void AddResult(std::unique_ptr<TkwDocItem> item, ObjectList<TkwRun>& result) {
    if (auto* run = dynamic_cast<TkwRun*>(item.get())) {
      item.release();
      result.Add(std::unique_ptr<TkwRun>(run));
    } else if (auto* group = dynamic_cast<TkwParagraph*>(item.get())) {
      // Taken all at once: removing the first child again and again costs the square of the group's size.
      const std::vector<TkwDocItem*> children(group->GetItems().begin(), group->GetItems().end());
      group->Clear();
      for (TkwDocItem* child : children) {
        if (auto* childRun = dynamic_cast<TkwRun*>(child)) {
          result.Add(std::unique_ptr<TkwRun>(childRun));
        } else if (dynamic_cast<TkwTextBox*>(child) != nullptr) {
          auto holder = std::make_unique<TkwRun>();
          holder->Add(child);
          result.Add(std::move(holder));
        } else {
          delete child;
        }
      }
    } else if (auto* field = dynamic_cast<TkwField*>(item.get())) {
      Unregister(field);
    }
  }

  // The run of element's children from first (null: the first) up to stop (null: the end).
  std::unique_ptr<TkwRun> ReadRun(PXMLNode element, PXMLNode first = {}, PXMLNode stop = {}) {
    auto run = std::make_unique<TkwRun>();
    run->SetRunProperties(FHelper.GetRunProperties(element.FindChild("w:rPr"), FMediator));
    for (PXMLNode child = first ? first : element.GetFirstChild(); child && child != stop;
         child = child.GetNextSibling()) {
      if (!child.IsElement()) continue;
      const std::string_view name = child.GetNodeName();
      if (name == "w:t") {
        auto text = std::make_unique<TkwTextitem>(child.GetNodeValue(), run->GetFinalRunProperties());
        text->SetTag(std::make_unique<TkwTextItemTag>(text.get()));
        text->SetPreserveSpaces(DOCXAttr(child, "xml:space") == "preserve");
        run->Add(text.release());
      } else if (name == "w:softHyphen" || name == "w:noBreakHyphen") {
        // Characters of the text: the hyphen a line may break at, and the one it never breaks at.
        auto text = std::make_unique<TkwTextitem>(name == "w:softHyphen" ? u"\u00AD" : u"\u2011",
                                                  run->GetFinalRunProperties());
        text->SetTag(std::make_unique<TkwTextItemTag>(text.get()));
        run->Add(text.release());
      } else if (name == "w:br") {
        run->Add(new TkwBreak(BreakType(child)));
      } else if (name == "w:tab" || name == "w:ptab") {
        // An absolute-position tab goes to the paragraph's next tab stop.
        run->Add(new TkwBreak(TkwBreakType::btTab));
      } else if (name != "w:rPr") {
        std::unique_ptr<TkwDocItem> item = Read(child);
        if (auto* group = dynamic_cast<TkwParagraph*>(item.get())) {
          // The text boxes of a drawing group, each an item of the run.
          const std::vector<TkwDocItem*> children(group->GetItems().begin(), group->GetItems().end());
          group->Clear();
          for (TkwDocItem* each : children) run->Add(each);
        } else {
          run->Add(item.release());
        }
      }
    }
    return run;
  }

  // The character of a symbol (w:sym): its hexadecimal code; none for a code that is no character.
  static std::optional<char16_t> SymbolCharacter(PXMLNode symbol) {
    const std::string_view code = DOCXAttr(symbol, "w:char").value_or(std::string_view());
    unsigned value = 0;
    const auto [end, error] = std::from_chars(code.data(), code.data() + code.size(), value, 16);
    if (error != std::errc() || end != code.data() + code.size() || value < 0x20 || value > 0xFFFF ||
        (value >= 0xD800 && value <= 0xDFFF))
      return std::nullopt;
    return static_cast<char16_t>(value);
  }

  static bool HasSymbol(PXMLNode run) {
    for (PXMLNode child = run.GetFirstChild(); child; child = child.GetNextSibling())
      if (child.IsElement() && child.GetNodeName() == "w:sym" && SymbolCharacter(child)) return true;
    return false;
  }

  // A run holding symbols (w:sym): each symbol, its character in its own font, a run of its own between runs
  // of the run's other children.
  std::unique_ptr<TkwDocItem> ReadRunWithSymbols(PXMLNode element) {
    auto group = std::make_unique<TkwParagraph>();
    group->SetTag(std::make_unique<TkwparagraphTag>(group.get()));
    PXMLNode start = element.GetFirstChild();
    const auto addRunUpTo = [&](PXMLNode stop) {
      if (!start || start == stop) return;
      std::unique_ptr<TkwRun> run = ReadRun(element, start, stop);
      if (run->GetCount() > 0) group->Add(run.release());
    };
    for (PXMLNode child = element.GetFirstChild(); child; child = child.GetNextSibling()) {
      if (!child.IsElement() || child.GetNodeName() != "w:sym") continue;
      const std::optional<char16_t> character = SymbolCharacter(child);
      if (!character) continue;
      addRunUpTo(child);
      start = child.GetNextSibling();
      // The run's properties in the symbol's font.
      std::unique_ptr<TkwRun> run = ReadRun(element, child, child);
      if (run->GetRunProperties() == nullptr) run->SetRunProperties(std::make_unique<TkwRunProperties>());
      if (const UnicodeString font = child.GetAttribute("w:font"); !font.empty()) {
        run->GetRunProperties()->SetFontName(font);
        run->GetRunProperties()->SetASCII(font);
        run->GetRunProperties()->SetANSI(font);
      }
      auto text = std::make_unique<TkwTextitem>(UnicodeString(1, *character), run->GetFinalRunProperties());
      text->SetTag(std::make_unique<TkwTextItemTag>(text.get()));
      run->Add(text.release());
      group->Add(run.release());
    }
    addRunUpTo({});
    if (group->GetCount() == 1) return std::unique_ptr<TkwDocItem>(group->RemoveAt(0));
    return group;
  }

  std::unique_ptr<TkwDocItem> ReadSimpleField(PXMLNode element) {
    auto code = std::make_unique<TkwFieldCode>();
    if (const auto instruction = element.FindAttribute("w:instr")) code->SetCode(*instruction);
    ObjectList<TkwRun> result;
    for (const PXMLNode child : TkwDOCXHelperFunctions::GetElements(element, "w:r")) AddResult(Read(child), result);
    // A SHAPE field's result is its drawing, shown as ordinary content: a group of its runs, which takes the
    // boxes out of them.
    if (TkwWordHelperFunctions::IsShapeField(*code)) {
      auto group = std::make_unique<TkwParagraph>();
      group->SetTag(std::make_unique<TkwparagraphTag>(group.get()));
      for (std::unique_ptr<TkwRun>& run : ExtractAll(result)) group->Add(run.release());
      return group;
    }
    // Made by the field factory, so that page numbers and dates are computed, not shown as stored.
    std::unique_ptr<TkwField> field =
        TkwWordHelperFunctions::GetField(FMediator.GetDocument(), std::move(code), std::move(result), false);
    field->SetIsSimpleField(true);
    Register(*field);
    return field;
  }

  std::unique_ptr<TkwDocItem> ReadAlternateContent(PXMLNode element) {
    for (const PXMLNode choice : TkwDOCXHelperFunctions::GetElements(element, "mc:Choice")) {
      if (auto item = Read(FirstChildElement(choice))) return item;
    }
    if (const PXMLNode fallback = element.FindChild("mc:Fallback")) return Read(FirstChildElement(fallback));
    return nullptr;
  }

  std::unique_ptr<TkwDocItem> ReadGroup(PXMLNode element) {
    static constexpr std::string_view kRun[] = {"w:r"};
    std::vector<PXMLNode> runs;
    TkwDOCXHelperFunctions::GetNodes(element, kRun, runs);
    std::vector<std::unique_ptr<TkwDocItem>> items;
    for (const PXMLNode run : runs) {
      if (auto item = Read(run)) items.push_back(std::move(item));
    }
    if (items.empty()) return nullptr;
    if (items.size() == 1) return std::move(items.front());
    auto group = std::make_unique<TkwParagraph>();
    group->SetTag(std::make_unique<TkwparagraphTag>(group.get()));
    for (auto& item : items) group->Add(item.release());
    return group;
  }

  void Register(TkwField& field) {
    if (field.GetFieldCode().GetIsMergeRelatedField()) FMediator.GetMergeFields().Insert(&field);
    FMediator.GetFields().Insert(&field);
    FRegistered.push_back(&field);
  }

  // A field that is freed leaves the context's lists.
  void Unregister(const TkwField* field) {
    FMediator.GetFields().Remove(field);
    FMediator.GetMergeFields().Remove(field);
    std::erase(FRegistered, field);
  }

  const TkwDOCXHelperFunctions& FHelper;
  const TkwDOCXReadContext& FContext;
  TkwDocumentMediator& FMediator;
  flow::TkwTable* FTable;
  TkwTableRow* FRow;
  TkwTableCell* FCell;
  int FDepth;
  bool FFlat = false;                  // reading the paragraphs of flattened content
  std::vector<TkwField*> FRegistered;  // the fields this reading entered in the context
};

}  // namespace

std::unique_ptr<TkwDocItem> ReadDOCXItem(const TkwDOCXHelperFunctions& helper, PXMLNode element,
                                         const TkwDOCXReadContext& context, flow::TkwTable* tbl,
                                         TkwTableRow* currentRow, TkwTableCell* currentCell, int depth) {
  TItemReader reader(helper, context, tbl, currentRow, currentCell, depth);
  return reader.Read(element);
}

void ReadDOCXBlock(const TkwDOCXHelperFunctions& helper, PXMLNode element, const TkwDOCXReadContext& context,
                   flow::TkwTable* tbl, TkwTableRow* currentRow, TkwTableCell* currentCell, int depth,
                   std::vector<std::unique_ptr<TkwDocItem>>& items) {
  if (!element || !element.IsElement()) return;
  TItemReader reader(helper, context, tbl, currentRow, currentCell, depth);
  reader.ReadBlock(element, items);
}

std::unique_ptr<TkwDocItem> TkwDOCXHelperFunctions::GetParsedDocItem(PXMLNode element, TkwDocumentMediator& mediator,
                                                                     const TkwDOCXPackage& package,
                                                                     TkwResourceCollection& rc,
                                                                     const TkwDocXPackagePart* part,
                                                                     flow::TkwTable* tbl, TkwTableRow* currentRow,
                                                                     TkwTableCell* currentCell) const {
  const TkwDOCXReadContext context{mediator, package, rc, part};
  return ReadDOCXItem(*this, element, context, tbl, currentRow, currentCell, 0);
}

}  // namespace kw
