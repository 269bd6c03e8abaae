// The field and document-information handlers of the RTF tag handler.

#include <tuple>
#include <utility>

#include "DateTime.h"
#include "Exceptions.h"
#include "kwRTFTagHandlers.h"
#include "kwUtils.h"
#include "kwWordDOMDocument.h"
#include "kwvWordHelperFunctions.h"

namespace kw::readers {

namespace {

// Takes text only from the text items that stand directly in the paragraph's runs, in order.
// Fields, pictures and other items add nothing, and what the string already holds is kept.
void AppendText(const TkwParagraph& paragraph, UnicodeString& text) {
  for (TkwDocItem* item : paragraph.GetItems())
    if (const auto* run = dynamic_cast<const TkwRun*>(item))
      for (TkwDocItem* child : run->GetItems())
        if (const auto* piece = dynamic_cast<const TkwTextitem*>(child)) text += piece->GetText();
}

// An item moving to another paragraph; fields know the paragraph they stand in.
TkwDocItem* Adopted(TkwDocItem* item, TkwParagraph& paragraph) {
  // An item without a parent stays without one; only a parent already set is pointed at the new
  // paragraph, so that it does not go on naming the one the item left.
  if (item->GetParent() != nullptr) item->SetParent(&paragraph);
  return item;
}

// True for an empty paragraph too, so an empty field result still counts as the field's own.
bool HoldsOnlyRuns(const TkwParagraph& paragraph) {
  for (TkwDocItem* item : paragraph.GetItems())
    if (dynamic_cast<const TkwRun*>(item) == nullptr) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Content read apart

TkwRTFTagHandler::TkwRTFContent TkwRTFTagHandler::ParseApart(TkwRTFTokenizer& tokenizer) {
  // The open elements and paragraph are set aside, so the handlers that ParseTokens runs build
  // into empty ones and the group's content can be judged before it is placed.
  ObjectList<TkwDocItem> outerElements = std::move(FElements);
  FElements = {};
  std::unique_ptr<TkwParagraph> outerParagraph = std::move(FParagraph);
  // The content may switch the current list or its level; the outer paragraph goes on with the
  // values it had before.
  const std::pair<int, int> list{FParagraphList, FParagraphListLevel};
  ParseTokens(tokenizer);
  std::tie(FParagraphList, FParagraphListLevel) = list;
  // Each exchange hands out what the group built and puts the outer state back in the same step.
  TkwRTFContent content{std::exchange(FElements, std::move(outerElements)),
                        std::exchange(FParagraph, std::move(outerParagraph))};
  return content;
}

// Places content as if it had been read here. With "A" in the open paragraph and content of one
// ended paragraph "B" and an open one "C", the elements gain "AB" and "C" becomes the open
// paragraph.
void TkwRTFTagHandler::InsertContent(TkwRTFContent content) {
  if (!content.Elements.IsEmpty()) {
    // The first paragraph ended in the content ends the paragraph the content stands in.
    std::unique_ptr<TkwDocItem> first = content.Elements.Extract(0);
    if (auto* paragraph = dynamic_cast<TkwParagraph*>(first.get())) {
      if (FParagraph) {
        // The item pointers are copied before Clear empties the paragraph they are read from.
        const TkwDocItemList before = FParagraph->GetItems();
        FParagraph->Clear();
        // Going backwards while inserting at 0 keeps the order: a, b put before c gives b c, then
        // a b c.
        for (int i = before.GetCount() - 1; i >= 0; --i) paragraph->Insert(0, Adopted(before.GetItem(i), *paragraph));
        FParagraph.reset();
      }
    } else if (FParagraph && FParagraph->GetCount() > 0) {
      // Content that starts with something other than a paragraph cannot take in the open one, so
      // text already there is ended as a paragraph of its own and stands before it.
      EndParagraph();
    }
    FElements.Add(std::move(first));
    while (!content.Elements.IsEmpty()) FElements.Add(content.Elements.Extract(0));
    // Replaces the open paragraph even with null: when the content ended its last paragraph, later
    // text starts a new one.
    FParagraph = std::move(content.Paragraph);
    return;
  }
  if (!content.Paragraph) return;
  // Nothing in the content ended a paragraph, so its items simply continue the current one, which
  // keeps its own settings.
  TkwParagraph& paragraph = CurrentParagraph();
  const TkwDocItemList items = content.Paragraph->GetItems();
  content.Paragraph->Clear();
  for (TkwDocItem* item : items) paragraph.Add(Adopted(item, paragraph));
}

UnicodeString TkwRTFTagHandler::ReadGroupText(TkwRTFTokenizer& tokenizer) {
  // An element with an empty string marks the end of the input. Control words without a text
  // handler are passed over, so formatting inside the group has no effect on the text.
  for (TkwRTFElement element = tokenizer.Get(); !element.RTFString.empty(); element = tokenizer.Get()) {
    if (element.ReturnElementType == TkwRTFElementType::rtfetText) {
      AddTextRun(element.RTFString);
    } else if (element.ReturnElementType == TkwRTFElementType::rtfetControlString) {
      if (const auto character = FTextHandlers.find(element.RTFString); character != FTextHandlers.end())
        character->second(element.Arguement);
    }
  }
  // Bytes still waiting to be decoded belong to this text and must join it before it is taken.
  // Clearing the skip count keeps a leftover from swallowing characters after the group.
  DecodePendingBytes();
  FSkipPending = 0;
  return std::exchange(FPendingText, {});
}

// ---------------------------------------------------------------------------------------------------------
// Fields

void TkwRTFTagHandler::ReadField(TkwRTFTokenizer& tokenizer) {
  // A field inside this one's instruction or result is read whole on its own.
  std::unique_ptr<TkwRTFField> outer = std::exchange(FField, std::make_unique<TkwRTFField>());
  // The instruction and result handlers fill FField during this call; ReadFieldResult resets it
  // when the result is shown as ordinary content.
  ParseTokens(tokenizer);
  std::unique_ptr<TkwRTFField> field = std::exchange(FField, std::move(outer));
  if (field == nullptr) return;  // its result was shown as ordinary content
  std::unique_ptr<TkwField> item = TkwWordHelperFunctions::GetField(FMediator.GetDocument(), std::move(field->Code),
                                                                    std::move(field->Result), false);
  if (item == nullptr) return;
  // Looked up only after parsing, since the content may have ended the paragraph that was open
  // when the field began.
  TkwParagraph& paragraph = CurrentParagraph();
  item->SetParent(&paragraph);
  paragraph.Add(item.release());
}

void TkwRTFTagHandler::ReadFieldInstruction(TkwRTFTokenizer& tokenizer) {
  if (FField == nullptr) {
    ParseTokens(tokenizer);  // outside a field: ordinary content
    return;
  }
  // Read apart so that the instruction's text does not appear in the document.
  const TkwRTFContent content = ParseApart(tokenizer);
  // An instruction that ends a paragraph is none.
  UnicodeString code;
  if (content.Elements.IsEmpty() && content.Paragraph) AppendText(*content.Paragraph, code);
  // Checked again because a result group nested in the instruction can have dropped the field
  // meanwhile.
  if (FField) FField->Code->SetCode(code);
}

void TkwRTFTagHandler::ReadFieldResult(TkwRTFTokenizer& tokenizer) {
  if (FField == nullptr) {
    ParseTokens(tokenizer);
    return;
  }
  TkwRTFContent content = ParseApart(tokenizer);
  // A result nested inside this one may already have given up the field; the remaining content
  // then goes in as ordinary content too.
  if (FField == nullptr) {
    InsertContent(std::move(content));
    return;
  }
  // A result of runs within the paragraph is the field's. A shape's result, and a result of paragraphs,
  // pictures, text boxes or fields of its own, is shown as ordinary content, without a field.
  const bool shape = FField->Code->GetCode().find(u"SHAPE") != UnicodeString::npos;
  // The shape test reads the code set by ReadFieldInstruction, so it depends on the instruction
  // coming before the result in the group.
  if (shape || !content.Elements.IsEmpty() || (content.Paragraph && !HoldsOnlyRuns(*content.Paragraph))) {
    FField.reset();
    InsertContent(std::move(content));
    return;
  }
  ObjectList<TkwRun> result;
  if (content.Paragraph) {
    const TkwDocItemList items = content.Paragraph->GetItems();
    content.Paragraph->Clear();
    // The static_cast relies on HoldsOnlyRuns having passed above. Clear comes first, so each run
    // has a single owner when the result list takes it.
    for (TkwDocItem* item : items) result.Add(std::unique_ptr<TkwRun>(static_cast<TkwRun*>(item)));
  }
  FField->Result = std::move(result);
}

void TkwRTFTagHandler::AddFieldHandlers() {
  AddGroupTagHandler("\\field", [this](TkwRTFTokenizer& tokenizer) { ReadField(tokenizer); });
  AddGroupTagHandler("\\fldinst", [this](TkwRTFTokenizer& tokenizer) { ReadFieldInstruction(tokenizer); });
  AddGroupTagHandler("\\fldrslt", [this](TkwRTFTokenizer& tokenizer) { ReadFieldResult(tokenizer); });
}

// ---------------------------------------------------------------------------------------------------------
// Document information

void TkwRTFTagHandler::ReadDate(TkwRTFTokenizer& tokenizer, bool created) {
  // The parts are shared by both dates, so they start from 0 and one missing from the group does
  // not keep an earlier date's value.
  FYear = FMonth = FDay = FHour = FMin = 0;
  ParseTokens(tokenizer);
  // A group with \yr2020\mo5\dy7\hr9\min30 gives 2020, 5, 7, 9, 30; seconds and milliseconds are
  // 0.
  const DateTimeParts parts{FYear, FMonth, FDay, FHour, FMin, 0, 0};
  FYear = FMonth = FDay = FHour = FMin = 0;
  TkwBaseDocumentHandler* const document = FMediator.GetDocument();
  // The cast also yields null when no information object exists, and the date is then dropped.
  auto* info = document ? dynamic_cast<TkwWordDocumentInfo*>(document->GetDocumentInfo()) : nullptr;
  if (info == nullptr) return;
  UnicodeString stamp;
  try {
    stamp = FormatDateTimeStamp(EncodeDateTime(parts));
  } catch (const EConvertError&) {
    return;  // a date that is not one leaves the text unset
  }
  if (created)
    info->SetCreated(std::move(stamp));
  else
    info->SetModified(std::move(stamp));
}

void TkwRTFTagHandler::AddDocumentInfoHandlers() {
  // Runs at the control word itself, before the groups that follow it, so the handlers below find
  // a fresh object to fill. The three dates start with the stamp of date value 0.
  AddTagHandler("\\info", [this](std::string_view) {
    TkwBaseDocumentHandler* const document = FMediator.GetDocument();
    if (document == nullptr) return;
    auto info = std::make_unique<TkwWordDocumentInfo>();
    const UnicodeString none = FormatDateTimeStamp(0);
    info->SetCreated(none);
    info->SetModified(none);
    info->SetLastPrinted(none);
    document->SetDocumentInfo(std::move(info));
  });
  using TSetter = void (*)(TkwDocumentInfo&, UnicodeString);
  // \hlinkbase has a setter that does nothing: its group is still read to the end, which keeps its
  // text out of the body.
  const std::pair<const char*, TSetter> texts[] = {
      {"\\title", [](TkwDocumentInfo& info, UnicodeString text) { info.SetTitle(std::move(text)); }},
      {"\\subject", [](TkwDocumentInfo& info, UnicodeString text) { info.SetSubject(std::move(text)); }},
      {"\\author", [](TkwDocumentInfo& info, UnicodeString text) { info.SetAuthor(std::move(text)); }},
      {"\\keywords", [](TkwDocumentInfo& info, UnicodeString text) { info.SetKeyWords(std::move(text)); }},
      {"\\doccomm", [](TkwDocumentInfo& info, UnicodeString text) { info.SetComments(std::move(text)); }},
      {"\\company", [](TkwDocumentInfo& info, UnicodeString text) { info.SetCreator(std::move(text)); }},
      {"\\operator",
       [](TkwDocumentInfo& info, UnicodeString text) {
         if (auto* word = dynamic_cast<TkwWordDocumentInfo*>(&info)) word->SetLastModifiedBy(std::move(text));
       }},
      {"\\category",
       [](TkwDocumentInfo& info, UnicodeString text) {
         if (auto* word = dynamic_cast<TkwWordDocumentInfo*>(&info)) word->SetCategory(std::move(text));
       }},
      {"\\hlinkbase", [](TkwDocumentInfo&, UnicodeString) {}}};
  // The setter is copied into the handler, which outlives this local table.
  for (const auto& [word, setter] : texts)
    AddGroupTagHandler(word, [this, setter = setter](TkwRTFTokenizer& tokenizer) {
      // The text is read before the document is looked at, so the group is consumed even when
      // there is nowhere to store it.
      UnicodeString text = ReadGroupText(tokenizer);
      TkwBaseDocumentHandler* const document = FMediator.GetDocument();
      if (document != nullptr && document->GetDocumentInfo() != nullptr)
        setter(*document->GetDocumentInfo(), std::move(text));
    });
  AddGroupTagHandler("\\creatim", [this](TkwRTFTokenizer& tokenizer) { ReadDate(tokenizer, true); });
  AddGroupTagHandler("\\revtim", [this](TkwRTFTokenizer& tokenizer) { ReadDate(tokenizer, false); });
  // These words only store numbers in the shared members; ReadDate, running around them, turns
  // them into a date.
  const std::pair<const char*, int TkwRTFTagHandler::*> parts[] = {{"\\yr", &TkwRTFTagHandler::FYear},
                                                                   {"\\mo", &TkwRTFTagHandler::FMonth},
                                                                   {"\\dy", &TkwRTFTagHandler::FDay},
                                                                   {"\\hr", &TkwRTFTagHandler::FHour},
                                                                   {"\\min", &TkwRTFTagHandler::FMin}};
  for (const auto& [word, part] : parts)
    AddTagHandler(word, [this, part = part](std::string_view argument) {
      // An argument that is missing or not a number leaves the part as it was, which is 0 after
      // ReadDate's reset.
      if (const auto value = ArgumentToInt(argument)) this->*part = *value;
    });
}

}  // namespace kw::readers
