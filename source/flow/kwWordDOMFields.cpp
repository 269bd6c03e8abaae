/*
 * Splits a field's instruction text into a name, switches and a date picture, and turns them into
 * the runs the field shows. SetCode cuts the text into words and ReadWords walks them by index,
 * each reading helper returning the index where the walk goes on. UpdateFieldForViewer picks a
 * value by the parsed type, formats dates with the picture and passes the text to Update, which
 * rebuilds the result. A code therefore has to be set before the field is updated. For a
 * merge-related field inside a parent, Update also moves the runs into that parent and takes the
 * field out.
 */
#include "kwWordDOMFields.h"

#include <string_view>

#include "ItemCast.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMLayoutTags.h"
#include "kwWordDOMNumbering.h"

namespace kw {
namespace {

constexpr std::u16string_view kDateTimeSwitch = u"\\@";
constexpr std::u16string_view kGeneralSwitch = u"\\*";
constexpr std::u16string_view kNumberingSwitch = u"\\#";
constexpr char16_t kQuote = u'"';
constexpr int kDefaultFontSize = 10;

// Control characters count as blanks too; a no-break space (U+00A0) does not and stays inside its
// word.
bool IsBlank(char16_t c) noexcept { return c <= u' '; }

// No word is ever empty, which the readers below rely on when they call front() and back(). Quotes
// do not hold words together: a quoted d MMMM yyyy comes out as three words, the first and last
// with a quote attached, and ReadSwitchArgument or ReadQuotedPicture joins them again.
std::vector<UnicodeString> SplitWords(std::u16string_view code) {
  std::vector<UnicodeString> words;
  std::size_t i = 0;
  while (i < code.size()) {
    while (i < code.size() && IsBlank(code[i])) ++i;
    const std::size_t start = i;
    while (i < code.size() && !IsBlank(code[i])) ++i;
    if (i > start) words.emplace_back(code.substr(start, i - start));
  }
  return words;
}

bool HasQuote(std::u16string_view word) noexcept { return word.find(kQuote) != std::u16string_view::npos; }

bool IsFormatSwitch(std::u16string_view word) noexcept {
  return word == kDateTimeSwitch || word == kGeneralSwitch || word == kNumberingSwitch;
}

// A backslash and one letter, such as \b or \f; \@, \* and \# are the format switches.
bool IsFieldSpecificSwitch(std::u16string_view word) noexcept {
  if (word.size() != 2 || word[0] != u'\\') return false;
  const char16_t c = word[1];
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

// PAGE, NUMPAGES and MERGEFIELD come out as ftNotDefined; SetCode recognises those by their own
// comparisons.
TkwFieldType FieldTypeOf(std::u16string_view instruction) {
  constexpr std::u16string_view kDateTimeInstructions[] = {u"CREATEDATE", u"DATE",     u"EDITTIME",
                                                           u"PRINTDATE",  u"SAVEDATE", u"TIME"};
  for (std::u16string_view name : kDateTimeInstructions)
    if (SameTextAscii(instruction, name)) return TkwFieldType::ftDateTime;
  if (SameTextAscii(instruction, u"DOCPROPERTY")) return TkwFieldType::ftDocInfo;
  if (SameTextAscii(instruction, u"AUTHOR")) return TkwFieldType::ftAuthor;
  if (SameTextAscii(instruction, u"SUBJECT")) return TkwFieldType::ftSubject;
  if (SameTextAscii(instruction, u"KEYWORDS")) return TkwFieldType::ftKeyWords;
  if (SameTextAscii(instruction, u"TITLE")) return TkwFieldType::ftTitle;
  return TkwFieldType::ftNotDefined;
}

// The words from start up to last (inclusive) until one of the two stop words; returns the index after.
int ReadSwitchWords(const std::vector<UnicodeString>& words, int start, int last, std::u16string_view stop1,
                    std::u16string_view stop2, std::vector<UnicodeString>& into) {
  // A repeat of the switch being read does not stop the loop: the \* itself lands in the list as a
  // word. ApplySwitchProperties and FormatNumber look for known names, so they pass over it.
  int j = start;
  for (; j <= last && words[j] != stop1 && words[j] != stop2; ++j) into.push_back(words[j]);
  return j;
}

// The argument of a field-specific switch at index i: the next word, or the quoted words joined by one blank
// with the quotes removed. Returns the index after it.
int ReadSwitchArgument(const std::vector<UnicodeString>& words, int i, int last, UnicodeString& argument) {
  int j = i + 1;
  // The switch stands last or another switch follows: argument stays empty and the index returned
  // is that of the next switch, so it is still read as one.
  if (j > last || words[j].front() == u'\\') return j;
  if (words[j].front() != kQuote) {
    argument = words[j];
    return j + 1;
  }
  // For \b "Dear Mr " the words are "Dear, Mr and a lone quote. The text grows to Dear Mr followed
  // by a blank and the quote, and dropping the quote leaves the trailing blank in place. Several
  // blanks in a row in the code come out as one.
  UnicodeString text = words[j].substr(1);
  // A lone quote opens the text and cannot close it as well, hence the size test.
  bool closed = words[j].size() > 1 && words[j].back() == kQuote;
  // Without a closing quote the argument takes every word up to last.
  while (!closed && j < last) {
    ++j;
    text += u' ';
    text += words[j];
    closed = words[j].back() == kQuote;
  }
  if (closed) text.pop_back();
  // Blanks stay: texts such as \b "Dear " exist for them.
  std::erase_if(text, [](char16_t c) { return c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r'; });
  argument = std::move(text);
  return j + 1;
}

// The quoted words of a picture from index start, the opening word having its quote at quote. Returns the
// index after the picture.
int ReadQuotedPicture(const std::vector<UnicodeString>& words, int start, int last, UnicodeString& picture) {
  // The caller has checked that this word holds a quote, so open is a valid position.
  const UnicodeString& first = words[start];
  const std::size_t open = first.find(kQuote);
  const std::size_t close = first.find(kQuote, open + 1);
  int j = start + 1;
  if (close != UnicodeString::npos) {
    picture = first.substr(open + 1, close - open - 1);
    for (; j < last && !HasQuote(words[j]) && !IsFormatSwitch(words[j]); ++j) picture += words[j] + u' ';
    return j;
  }
  // For "d MMMM yyyy" the picture starts as d and a blank, MMMM and a blank follow, and the last
  // word adds yyyy up to its quote. A format switch ends the picture as well, so a missing quote
  // cannot swallow the switches behind it.
  picture = first.substr(open + 1) + u' ';
  for (; j <= last && !HasQuote(words[j]) && !IsFormatSwitch(words[j]); ++j) picture += words[j] + u' ';
  if (j <= last && HasQuote(words[j])) {
    picture.append(words[j], 0, words[j].find(kQuote));
    return j + 1;
  }
  picture.pop_back();  // no closing quote: the picture runs to the end without a trailing blank
  return j;
}

// The item found stays owned by the run; null when the run has no text.
TkwTextitem* FirstTextItem(const TkwRun& run) {
  for (TkwDocItem* item : run.GetItems())
    if (auto* text = dynamic_cast<TkwTextitem*>(item)) return text;
  return nullptr;
}

// Assign is virtual, so the copy gets what the class of T adds. The copy is made as a T, which is
// why each field class overrides Clone with its own type: an inherited Clone would give back an
// object of the base class.
template <typename T>
std::unique_ptr<TkwDocItem> CloneField(const T& field) {
  auto copy = std::make_unique<T>();
  field.Assign(field, *copy);
  return copy;
}

}  // namespace

// TkwFieldCode

TkwFieldCode::TkwFieldCode() = default;
TkwFieldCode::~TkwFieldCode() = default;

// The field-specific switches and the character-format properties are left alone, as is FCode,
// which SetCode replaces after parsing.
void TkwFieldCode::Reset() {
  FInstruction.clear();
  FFieldType = TkwFieldType::ftNotDefined;
  FFieldInstruction = TkwFieldInstruction::fiNone;
  FIsMergeRelatedField = false;
  FMergeFieldName.clear();
  FFieldFormattingType = TkwFieldFormattingType::fftMergeFormat;
  FGeneralFormatSwitches.clear();
  FDateTimeFormatSwitches.clear();
  FNumberingFormatSwitches.clear();
  FDateTimeFormat.clear();
}

void TkwFieldCode::SetCode(const UnicodeString& value) {
  // An equal code is not parsed again, so values changed since through the setters, such as the
  // merge field name, stay.
  if (value == FCode) return;
  Reset();
  std::vector<UnicodeString> words = SplitWords(value);
  // Done on the words before they are sorted into switches, so quoted and unquoted pictures both
  // get it. The match is case-sensitive and replaces the first occurrence in a word: h:mmam/pm
  // becomes h:mmtt.
  for (UnicodeString& word : words) {
    const std::size_t at = word.find(u"am/pm");
    if (at != UnicodeString::npos) word.replace(at, 5, u"tt");
  }
  if (!words.empty()) {
    FInstruction = words[0];
    FFieldType = FieldTypeOf(FInstruction);
    if (SameTextAscii(FInstruction, u"PAGE"))
      FFieldInstruction = TkwFieldInstruction::fiPage;
    else if (SameTextAscii(FInstruction, u"NUMPAGES"))
      FFieldInstruction = TkwFieldInstruction::fiNumPages;
    // The index of the first word that can be a switch; a merge field's name takes one more word.
    int start = 1;
    if (SameTextAscii(FInstruction, u"MERGEFIELD")) {
      FIsMergeRelatedField = true;
      if (words.size() > 1) FMergeFieldName = words[1];
      start = 2;
    }
    int last = static_cast<int>(words.size()) - 1;
    // The closing \* MERGEFORMAT or \* CHARFORMAT is cut off the end and kept as the formatting
    // type, so it does not show up among the general switches. For PAGE \* roman \* MERGEFORMAT
    // last goes from 4 to 2, and ReadWords sees \* roman alone. The check on last covers a code
    // that is just the one word.
    const bool mergeFormat = SameTextAscii(words[last], u"MERGEFORMAT");
    if (mergeFormat || SameTextAscii(words[last], u"CHARFORMAT")) {
      FFieldFormattingType =
          mergeFormat ? TkwFieldFormattingType::fftMergeFormat : TkwFieldFormattingType::fftCharFormat;
      --last;
      if (last >= 0 && words[last] == kGeneralSwitch) --last;
    }
    ReadWords(words, start, last);
  }
  FCode = value;
}

// Each branch moves i forward, so the walk ends. The word at last is read as the argument of a
// switch before it, never as a switch, since nothing could follow it. Words that belong to no
// switch are skipped.
void TkwFieldCode::ReadWords(const std::vector<UnicodeString>& words, int start, int last) {
  int i = start;
  while (i < last) {
    const UnicodeString& word = words[i];
    if (IsFieldSpecificSwitch(word)) {
      UnicodeString argument;
      i = ReadSwitchArgument(words, i, last, argument);
      // try_emplace leaves an existing entry untouched, so the first argument given for a switch
      // wins. A switch without an argument is entered with an empty text.
      FFieldSpecificSwitches.try_emplace(word, std::move(argument));
    } else if (word == kDateTimeSwitch) {
      ++i;
      UnicodeString picture;
      if (i <= last && !HasQuote(words[i]) && !IsFormatSwitch(words[i]) && words[i].front() != u'\\') {
        picture = words[i++];  // a picture without blanks needs no quotes
      } else {
        // Words between the switch and an opening quote are not part of the picture; they are
        // collected with those that follow it.
        for (; i <= last && !IsFormatSwitch(words[i]) && !HasQuote(words[i]); ++i)
          FDateTimeFormatSwitches.push_back(words[i]);
        if (i <= last && HasQuote(words[i])) i = ReadQuotedPicture(words, i, last, picture);
      }
      for (; i <= last && !IsFormatSwitch(words[i]); ++i) FDateTimeFormatSwitches.push_back(words[i]);
      // Appended, so the pictures of several \@ switches run together in one format.
      FDateTimeFormat += picture;
    } else if (word == kGeneralSwitch) {
      i = ReadSwitchWords(words, i + 1, last, kDateTimeSwitch, kNumberingSwitch, FGeneralFormatSwitches);
    } else if (word == kNumberingSwitch) {
      i = ReadSwitchWords(words, i + 1, last, kDateTimeSwitch, kGeneralSwitch, FNumberingFormatSwitches);
    } else {
      ++i;
    }
  }
}

// The code is copied by parsing it again in dest, so the parsed parts come from the text and not
// from the source's members. Properties dest already has stay when source has none.
void TkwFieldCode::Assign(const TkwFieldCode& source, TkwFieldCode& dest) {
  if (&source == &dest) return;
  if (source.FCharFormatRunProperties) dest.FCharFormatRunProperties = source.FCharFormatRunProperties->Clone();
  dest.SetCode(source.FCode);
}

std::unique_ptr<TkwFieldCode> TkwFieldCode::Clone() const {
  auto copy = std::make_unique<TkwFieldCode>();
  Assign(*this, *copy);
  return copy;
}

// TkwField

TkwField::TkwField(TkwBaseDocumentHandler* document)
    : FFieldCode(std::make_unique<TkwFieldCode>()), FDocument(document) {}

TkwField::~TkwField() = default;

// Ignoring null keeps FFieldCode set for the field's whole life, which GetFieldCode relies on when
// it dereferences it.
void TkwField::SetFieldCode(std::unique_ptr<TkwFieldCode> value) noexcept {
  if (value) FFieldCode = std::move(value);
}

// The first result run, made when there is none. A new run takes a clone of the paragraph's run
// properties, so later changes to the run do not reach the paragraph; the default size fills in
// only where the font size is still unset.
TkwRun& TkwField::ResultRunForUpdate() {
  if (FResult.IsEmpty()) {
    auto run = std::make_unique<TkwRun>();
    const auto* paragraph = dynamic_cast<const TkwParagraph*>(GetParent());
    const TkwParagraphProperties* final = paragraph ? paragraph->GetFinalParagraphProperties() : nullptr;
    if (final != nullptr && final->GetRunProperties() != nullptr)
      run->SetRunProperties(final->GetRunProperties()->Clone());
    if (run->GetFinalRunProperties()->GetFontSize() == kUnset)
      run->GetFinalRunProperties()->SetFontSize(kDefaultFontSize);
    FResult.Add(std::move(run));
  }
  return *FResult.GetItem(0);
}

void TkwField::Update(const UnicodeString& newValue) {
  TkwRun& run = ResultRunForUpdate();
  TkwTextitem* text = FirstTextItem(run);
  std::unique_ptr<TkwTextitem> kept;
  // The text item is taken out of the run first, so that emptying the run below does not free it.
  // From here until it is added back, kept owns it.
  if (text != nullptr) {
    run.Remove(text);
    kept.reset(text);
  } else {
    kept = std::make_unique<TkwTextitem>(UnicodeString(), run.GetFinalRunProperties());
  }
  // RemoveAt hands the item back to the caller; holding it in a unique_ptr frees it.
  while (run.GetCount() > 0) {
    const std::unique_ptr<TkwDocItem> dropped(run.RemoveAt(run.GetCount() - 1));
  }
  kept->SetText(newValue);
  kept->SetNeedRecalculation(true);
  run.Add(kept.release());
  while (FResult.GetCount() > 1) FResult.Delete(FResult.GetCount() - 1);

  if (!FFieldCode->GetIsMergeRelatedField()) {
    ApplySwitchProperties();
    return;
  }
  FIsExecuted = true;
  // The position is taken while the field is still in the parent. Each run goes in at the next
  // index, which keeps their order, and the field is removed last. With the field at index 3 the
  // run goes to 4 and ends up at 3 once the field is gone.
  TkwCompositeDocItem* parent = GetParent();
  if (parent == nullptr) {
    ApplySwitchProperties();
    return;
  }
  int at = parent->GetIndexOf(this) + 1;
  while (!FResult.IsEmpty()) {
    TkwRun* moved = FResult.Extract(0).release();
    parent->Insert(at++, moved);
    moved->SetParent(parent);
  }
  parent->Remove(this);
  // The parent no longer holds the field, so the link back to it is cut too.
  SetParent(nullptr);
}

void TkwField::ApplySwitchProperties() {
  for (const UnicodeString& name : FFieldCode->GetGeneralFormatSwitches()) {
    // Caps, Lower and Upper are shown as the stored result has them.
    if (!SameTextAscii(name, u"FirstCap")) continue;
    // Only a text item standing first in its run is changed; Update leaves its text there.
    for (const auto& run : FResult) {
      auto* text = run->GetCount() > 0 ? dynamic_cast<TkwTextitem*>(run->GetItem(0)) : nullptr;
      if (text != nullptr) text->SetText(UppercaseFirst(text->GetText()));
    }
  }
  FIsApplySwitchPropertiesComplete = true;
}

// ASCII marks and blanks before the first letter are skipped: (dear becomes (Dear. A digit ends
// the search just as a letter does, so 3rd stays as it is. An empty text comes back empty.
UnicodeString TkwField::UppercaseFirst(const UnicodeString& value) {
  UnicodeString result = value;
  for (char16_t& c : result) {
    const bool asciiMark = c < 0x80 && !((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') ||
                                         (c >= u'0' && c <= u'9'));
    if (asciiMark) continue;
    c = UpperCaseUnicode(std::u16string_view(&c, 1))[0];
    break;
  }
  return result;
}

// Does nothing without a document or its information. Types not listed keep the result they have.
void TkwField::UpdateFieldForViewer() {
  if (FDocument == nullptr || FDocument->GetDocumentInfo() == nullptr) return;
  const TkwDocumentInfo& info = *FDocument->GetDocumentInfo();
  switch (FFieldCode->GetFieldType()) {
    case TkwFieldType::ftDateTime: UpdateDateTime(FFieldCode->GetInstruction(), info); break;
    case TkwFieldType::ftAuthor: Update(info.GetAuthor().empty() ? info.GetCreator() : info.GetAuthor()); break;
    case TkwFieldType::ftSubject: Update(info.GetSubject()); break;
    case TkwFieldType::ftKeyWords: Update(info.GetKeyWords()); break;
    case TkwFieldType::ftTitle: Update(info.GetTitle()); break;
    default: break;
  }
}

void TkwField::UpdateDateTime(const UnicodeString& instruction, const TkwDocumentInfo& info) {
  // Without a picture the stored result, formatted by the writing application, stays.
  if (FFieldCode->GetDateTimeFormat().empty()) return;
  // These two show the present moment, so they need no stored date and work with any kind of
  // document information.
  if (SameTextAscii(instruction, u"DATE") || SameTextAscii(instruction, u"TIME")) {
    Update(FormatDateTimePicture(FFieldCode->GetDateTimeFormat(), FClock ? FClock() : LocalNow()));
    return;
  }
  // The stored dates exist only in the Word kind of document information; with another kind the
  // result stays as it is.
  const auto* wordInfo = dynamic_cast<const TkwWordDocumentInfo*>(&info);
  if (wordInfo == nullptr) return;
  if (SameTextAscii(instruction, u"CREATEDATE"))
    UpdateStoredDate(wordInfo->GetCreated());
  else if (SameTextAscii(instruction, u"PRINTDATE"))
    UpdateStoredDate(wordInfo->GetLastPrinted());
  else if (SameTextAscii(instruction, u"SAVEDATE"))
    UpdateStoredDate(wordInfo->GetModified());
}

void TkwField::UpdateStoredDate(const UnicodeString& stored) {
  const auto parts = ParseIsoDateTime(stored);
  if (parts) Update(FormatDateTimePicture(FFieldCode->GetDateTimeFormat(), *parts));
}

// The runs are drawn from the stored result; nothing is computed here, so an update has to come
// before drawing.
void TkwField::Draw(TkwBaseCanvas& canvas) {
  TkwDocItem::Draw(canvas);
  for (const auto& run : FResult) run->Draw(canvas);
}

// Both casts come before any change, so a wrong type leaves dest as it was. The code, inner field
// and runs are deep copies, while the document is shared because the field does not own it.
void TkwField::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  const auto& from = CastItem<TkwField>(source);
  auto& to = CastItem<TkwField>(dest);
  if (&from == &to) return;
  TkwDocItem::Assign(source, dest);
  to.FFieldCode = from.FFieldCode->Clone();
  to.FInnerField.reset();
  if (from.FInnerField) {
    std::unique_ptr<TkwDocItem> inner = from.FInnerField->Clone();
    // Clone returns the base item type; the cast holds because the inner field is a TkwField and
    // its Clone makes one.
    to.FInnerField.reset(static_cast<TkwField*>(inner.release()));
  }
  to.FIsApplySwitchPropertiesComplete = from.FIsApplySwitchPropertiesComplete;
  to.FIsSimpleField = from.FIsSimpleField;
  to.FIsExecuted = from.FIsExecuted;
  to.FDocument = from.FDocument;
  to.FClock = from.FClock;
  to.FResult.Clear();
  for (const auto& run : from.FResult) {
    std::unique_ptr<TkwDocItem> copy = run->Clone();
    to.FResult.Add(std::unique_ptr<TkwRun>(static_cast<TkwRun*>(copy.release())));
  }
}

std::unique_ptr<TkwDocItem> TkwField::Clone() const { return CloneField(*this); }

// Field classes

UnicodeString TkwPageField::FormatNumber(int number, TkwNumFmt sectionFormat) const {
  TkwNumFmt format = sectionFormat;
  // No break on a match, so the last switch that names a format decides. Other names, such as
  // FirstCap, leave the format as it is.
  for (const UnicodeString& name : GetFieldCode().GetGeneralFormatSwitches()) {
    if (SameTextAscii(name, u"arabic")) format = TkwNumFmt::nfDecimal;
    else if (name == u"roman") format = TkwNumFmt::nfLowerRoman;
    else if (name == u"ROMAN") format = TkwNumFmt::nfUpperRoman;
    else if (name == u"alphabetic") format = TkwNumFmt::nfLowerLetter;
    else if (name == u"ALPHABETIC") format = TkwNumFmt::nfUpperLetter;
  }
  return NumberLabel(format, number);
}

// The clone starts without a text item: Assign does not copy that pointer, since the item belongs
// to the layout and shows the original field.
std::unique_ptr<TkwDocItem> TkwPageField::Clone() const { return CloneField(*this); }
std::unique_ptr<TkwDocItem> TkwNumPages::Clone() const { return CloneField(*this); }
std::unique_ptr<TkwDocItem> TkwNumPagesField::Clone() const { return CloneField(*this); }

void ForgetFreedTextItems(std::vector<TkwNumPages*>* fields, const ObjectList<TkwDocItem>& freed) {
  // The list serves only to skip the work when no field is tracked; the fields to clear are found
  // through the tags.
  if (fields == nullptr || fields->empty()) return;
  // A shown page count names its field: the cost is the freed items', however many fields there are.
  for (const auto& item : freed) {
    auto* text = dynamic_cast<TkwTextitem*>(item.get());
    const auto* tag = text != nullptr ? dynamic_cast<const TkwTextItemTag*>(text->GetTag()) : nullptr;
    TkwNumPages* field = tag != nullptr ? tag->GetPageCount() : nullptr;
    // The field may already show a newer item; its pointer is cleared only if it still names the
    // freed one.
    if (field != nullptr && field->GetTextItem() == text) field->SetTextItem(nullptr);
  }
}
std::unique_ptr<TkwDocItem> TkwDateField::Clone() const { return CloneField(*this); }

TkwMergeRecField::TkwMergeRecField(TkwBaseDocumentHandler* document) : TkwField(document) {
  GetFieldCode().SetIsMergeRelatedField(true);
}

std::unique_ptr<TkwDocItem> TkwMergeRecField::Clone() const { return CloneField(*this); }

TkwMergeSeqField::TkwMergeSeqField(TkwBaseDocumentHandler* document) : TkwField(document) {
  GetFieldCode().SetIsMergeRelatedField(true);
}

std::unique_ptr<TkwDocItem> TkwMergeSeqField::Clone() const { return CloneField(*this); }

TkwMergeField::TkwMergeField(TkwBaseDocumentHandler* document) : TkwField(document) { ReadSwitchTexts(); }

// A switch that is missing leaves its text unchanged. Has to be called again after SetCode, as
// parsing a code does not touch the two texts.
void TkwMergeField::ReadSwitchTexts() {
  const auto& switches = GetFieldCode().GetFieldSpecificSwitches();
  if (const auto after = switches.find(u"\\f"); after != switches.end()) FTextAfter = after->second;
  if (const auto before = switches.find(u"\\b"); before != switches.end()) FTextBefore = before->second;
}

void TkwMergeField::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  TkwField::Assign(source, dest);
  const auto& from = CastItem<TkwMergeField>(source);
  auto& to = CastItem<TkwMergeField>(dest);
  // Copied directly and not read from the switches again, because the setters can have given them
  // other values.
  to.FTextBefore = from.FTextBefore;
  to.FTextAfter = from.FTextAfter;
}

std::unique_ptr<TkwDocItem> TkwMergeField::Clone() const { return CloneField(*this); }

}  // namespace kw
