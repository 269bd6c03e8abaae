// The field kinds: text fields, check boxes, radio groups and their items, push buttons, list and combo
// boxes.

#include <algorithm>
#include <array>

#include "kwvFont.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDFormField.h"
#include "kwvPDInteger.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "kwvPDUtils.h"

namespace kw {
namespace {

// ZapfDingbats characters of the selection symbols, in the order of TkwSelectionSymbol.
constexpr std::array<std::string_view, 6> kSymbolChars = {"4", "l", "6", "u", "n", "H"};

// The keys of dict's /AP /N, in dictionary order.
std::vector<AnsiString> AppearanceStates(TkwPDDictionary* dict) {
  // A null dict, a missing /AP or an ill-typed /N all end in an empty list, so callers need no
  // check of their own and read it as "no named states".
  std::vector<AnsiString> names;
  auto* ap = dict != nullptr ? dynamic_cast<TkwPDDictionary*>(dict->LookUp("AP")) : nullptr;
  auto* normal = ap != nullptr ? dynamic_cast<TkwPDDictionary*>(ap->LookUp("N")) : nullptr;
  if (normal == nullptr) return names;
  for (int i = 0; i < normal->GetLength(); ++i) names.push_back(normal->GetKey(i));
  return names;
}

// The widget kids of a field that shows through them: its kid dictionaries without a name of their own.
std::vector<TkwPDDictionary*> WidgetKids(TkwPDDictionary* dict) {
  std::vector<TkwPDDictionary*> out;
  auto* kids = dict != nullptr ? dynamic_cast<TkwPDArray*>(dict->LookUp("Kids")) : nullptr;
  if (kids == nullptr) return out;
  // A kid with its own /T is a separate field, not a widget of this one. A field listed in its own
  // /Kids is passed over, and a kid listed twice is kept once, so ShowState handles each widget a
  // single time.
  for (int i = 0; i < kids->GetLength(); ++i)
    if (auto* kid = dynamic_cast<TkwPDDictionary*>(kids->Get(i));
        kid != nullptr && kid != dict && kid->LookUp("T") == nullptr && std::find(out.begin(), out.end(), kid) == out.end())
      out.push_back(kid);
  return out;
}

// Folds A to Z only, byte by byte and whatever the locale: "YES" equals "Yes", while UTF-8 bytes
// of accented letters must match exactly. The size test comes first because the loop indexes b by
// a's length.
bool SameTextIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The symbol of a /MK /CA character; false (symbol untouched) for other texts.
bool SymbolOf(TkwPDDictionary* widget, TkwSelectionSymbol& symbol) {
  auto* mk = widget != nullptr ? dynamic_cast<TkwPDDictionary*>(widget->LookUp("MK")) : nullptr;
  const TkwPDBaseObject* ca = mk != nullptr ? mk->LookUp("CA") : nullptr;
  if (ca == nullptr || !ca->IsString()) return false;
  // Compared as raw bytes, since /CA holds a ZapfDingbats character code here and not readable
  // text.
  const AnsiString text = PDFStringBytes(ca);
  // Reading takes "8" as a second cross character besides the "6" of the table. SetSymbol writes
  // csCross as "6", so setting the symbol just read can change the stored character.
  if (text == "8") {
    symbol = TkwSelectionSymbol::csCross;
    return true;
  }
  for (std::size_t i = 0; i < kSymbolChars.size(); ++i)
    if (text == kSymbolChars[i]) {
      // The table position is the enum value: "u" stands at 3 and gives csDiamond. Reordering
      // either the table or TkwSelectionSymbol alone would break both reading and writing.
      symbol = static_cast<TkwSelectionSymbol>(i);
      return true;
    }
  return false;
}

// The first kid of dict when it has /Kids, else dict itself.
TkwPDDictionary* SymbolSource(TkwPDDictionary* dict) {
  // With an empty /Kids, or a first kid that is no dictionary, the answer is nullptr and not dict.
  // SymbolOf accepts that and leaves the symbol as it was.
  if (dict == nullptr) return nullptr;
  if (auto* kids = dynamic_cast<TkwPDArray*>(dict->LookUp("Kids")))
    return kids->GetLength() > 0 ? dynamic_cast<TkwPDDictionary*>(kids->Get(0)) : nullptr;
  return dict;
}

}  // namespace

// ---- text fields

TkwPDFormTextField::TkwPDFormTextField() { SetFormFieldType(TkwFormFieldType::ftText); }

TkwPDFormTextField::TkwPDFormTextField(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                       TkwPDBaseObject* baseObject)
    : TkwPDFormField(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftText);
}

std::unique_ptr<TkwPDFormField> TkwPDFormTextField::Clone() const { return std::make_unique<TkwPDFormTextField>(); }

void TkwPDFormTextField::SetBit(int bit, bool& kept, bool value) {
  kept = value;
  if (value && IsBound()) AddFlag(bit, true);
}

// The limit may come from a parent field. Without an integer /MaxLen anywhere up the chain the
// last kept value is answered, 0 for a field that never had one.
int TkwPDFormTextField::GetMaxLength() {
  if (TkwPDDictionary* dict = GetDictionary())
    if (const auto* maxLen = dynamic_cast<const TkwPDInteger*>(InheritedFieldEntry(dict, "MaxLen")))
      FMaxLen = maxLen->GetValue();
  return FMaxLen;
}

void TkwPDFormTextField::SetMaxLength(int value) {
  FMaxLen = value;
  // Written to the field's own dictionary, where it takes precedence over a /MaxLen inherited from
  // a parent; the parent and its other kids are not touched.
  if (TkwPDDictionary* dict = GetDictionary()) WriteEntryValue<TkwPDInteger>(*dict, "MaxLen", value);
}

bool TkwPDFormTextField::GetIsComb() {
  // The comb bit counts only together with a positive /MaxLen, because a comb divides the field
  // into that many cells.
  if (IsBound() && GetMaxLength() > 0 && FlagBit(0x1000000)) FIsComb = true;
  return FIsComb;
}

// ---- check boxes

TkwPDFormCheckBox::TkwPDFormCheckBox() { SetFormFieldType(TkwFormFieldType::ftCheckBox); }

TkwPDFormCheckBox::TkwPDFormCheckBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                     TkwPDBaseObject* baseObject)
    : TkwPDFormField(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftCheckBox);
}

std::unique_ptr<TkwPDFormField> TkwPDFormCheckBox::Clone() const { return std::make_unique<TkwPDFormCheckBox>(); }

// Reads the states once and caches them. FOptionLoaded is set before the search, so a box without
// appearances is not searched again, and an /AP changed afterwards is not seen by this object.
const std::vector<AnsiString>& TkwPDFormCheckBox::StateNames() {
  if (!FOptionLoaded && IsBound()) {
    FOptionLoaded = true;
    // The field's own /AP comes first; the kids are asked only when it has no states. Their names
    // are merged without repeats: two kids with Off and Yes each give Off, Yes.
    FOption = AppearanceStates(GetDictionary());
    // A field whose widgets are its kids has the states of their appearances.
    if (FOption.empty())
      for (TkwPDDictionary* kid : WidgetKids(GetDictionary()))
        for (AnsiString& name : AppearanceStates(kid))
          if (std::find(FOption.begin(), FOption.end(), name) == FOption.end()) FOption.push_back(std::move(name));
  }
  return FOption;
}

void TkwPDFormCheckBox::ShowState(const AnsiString& state) {
  const std::vector<TkwPDDictionary*> kids = WidgetKids(GetDictionary());
  if (kids.empty()) {
    // Without widget kids the field dictionary is itself the widget, so /AS belongs there.
    WriteName("AS", state);
    return;
  }
  for (TkwPDDictionary* kid : kids) {
    const std::vector<AnsiString> states = AppearanceStates(kid);
    // A kid without named appearances has no state to select, so its /AS stays as it is.
    if (states.empty()) continue;
    // Kids may have different on states. With kids of Off, A and Off, B, a state of "B" sets the
    // first to Off and the second to B, so no kid is given a state it has no appearance for.
    const AnsiString shown = std::find(states.begin(), states.end(), state) != states.end() ? state : "Off";
    const auto* as = dynamic_cast<const TkwPDName*>(kid->LookUp("AS"));
    if (as == nullptr || as->GetValue() != shown) ReplaceEntry(*kid, "AS", std::make_unique<TkwPDName>(shown));
  }
}

AnsiString TkwPDFormCheckBox::GetStateName(int index) {
  const std::vector<AnsiString>& names = StateNames();
  return index >= 0 && static_cast<std::size_t>(index) < names.size() ? names[static_cast<std::size_t>(index)]
                                                                      : AnsiString();
}

int TkwPDFormCheckBox::OptionCount() { return static_cast<int>(StateNames().size()); }

// In PDF every state name other than Off means on, whatever its spelling. The answer is empty when
// the box has no states or only Off, and SetIsChecked relies on that to stop.
AnsiString TkwPDFormCheckBox::FirstOnState() {
  for (const AnsiString& name : StateNames())
    if (name != "Off") return name;
  return {};
}

bool TkwPDFormCheckBox::GetIsChecked() {
  TkwPDDictionary* dict = GetDictionary();
  if (dict == nullptr) return FIsChecked;
  // /V is looked up through the parents too, and is accepted as a name or as a string, since files
  // hold either.
  const TkwPDBaseObject* v = InheritedFieldEntry(dict, "V");
  AnsiString value;
  if (const auto* name = dynamic_cast<const TkwPDName*>(v))
    value = name->GetValue();
  else if (v != nullptr && v->IsString())
    value = PDFStringToUTF8(v);
  if (!value.empty()) {
    // The comparison is exact, unlike the one in SetValue: with states Off and Yes, a /V of Yes
    // reads as checked and a /V of yes does not.
    FIsChecked = value != "Off" && value == FirstOnState();
  } else if (v == nullptr) {
    // /AS decides only when there is no /V at all. A /V that is empty or of another type leaves
    // the kept flag as it was.
    if (const auto* as = dynamic_cast<const TkwPDName*>(dict->LookUp("AS"))) FIsChecked = !as->IsName("Off");
  }
  return FIsChecked;
}

void TkwPDFormCheckBox::SetIsChecked(bool value) {
  FIsChecked = value;
  if (!IsBound()) return;
  if (value) {
    const AnsiString on = FirstOnState();
    // Without an on state there is no name to store, so the dictionary stays untouched and only
    // the kept flag has changed.
    if (on.empty()) return;
    ShowState(on);
    WriteName("V", on);
    WriteName("DV", on);
    // SetValue finds the name among the states again and repeats the /AS and /V writes. It is
    // called for what follows them: the kept value, the request for new appearances and the
    // removal of the XFA form.
    SetValue(on);
  } else {
    // Needed besides SetValue, which writes /V but no /AS when the box has no appearance states.
    ShowState("Off");
    SetValue("Off");
  }
}

void TkwPDFormCheckBox::SetValue(const AnsiString& value) {
  if (IsBound()) {
    const std::vector<AnsiString>& names = StateNames();
    // With no states to match against, the text goes into /V as given and /AS is left alone.
    if (names.empty()) {
      WriteName("V", value);
    } else if (value == "Off") {
      ShowState("Off");
      WriteName("V", "Off");
    } else {
      // The stored name takes the spelling of the appearance state, because state names are
      // case-sensitive in PDF: "YES" with states Off and Yes shows and stores Yes. The first match
      // in state order wins.
      AnsiString match;
      for (const AnsiString& name : names)
        if (SameTextIgnoringCase(name, value)) {
          match = name;
          break;
        }
      if (!match.empty()) ShowState(match);
      WriteName("V", match);
    }
  }
  // Keeps the caller's spelling, not the matched state name.
  SetValueKept(value);
}

TkwSelectionSymbol TkwPDFormCheckBox::GetSymbol() {
  // The result is not needed: when no known character is found, FSymbol stays what it was, csCheck
  // at first. The radio group falls back to a circle instead.
  SymbolOf(SymbolSource(GetDictionary()), FSymbol);
  return FSymbol;
}

void TkwPDFormCheckBox::SetSymbol(TkwSelectionSymbol value) {
  FSymbol = value;
  // /MK is created for a bound field only; an unbound one just keeps the value. The enum indexes
  // the table, so csSquare, value 4, is written as "n".
  if (TkwPDDictionary* mk = AppearanceCharacteristics(IsBound()))
    WriteTextString(*mk, "CA", kSymbolChars[static_cast<std::size_t>(value)]);
}

// ---- radio groups

TkwPDRadioItem::TkwPDRadioItem() { SetFormFieldType(TkwFormFieldType::ftRadio); }

TkwPDRadioItem::TkwPDRadioItem(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                               TkwPDBaseObject* baseObject)
    : TkwPDFormField(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftRadio);
}

std::unique_ptr<TkwPDFormField> TkwPDRadioItem::Clone() const { return std::make_unique<TkwPDRadioItem>(); }

TkwPDFormRadioButton::TkwPDFormRadioButton() { SetFormFieldType(TkwFormFieldType::ftRadio); }

TkwPDFormRadioButton::TkwPDFormRadioButton(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                           TkwPDBaseObject* baseObject)
    : TkwPDFormField(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftRadio);
}

TkwPDFormRadioButton::~TkwPDFormRadioButton() = default;

std::unique_ptr<TkwPDFormField> TkwPDFormRadioButton::Clone() const {
  return std::make_unique<TkwPDFormRadioButton>();
}

// Wraps each kid dictionary in an item that has this group as its parent, and collects the export
// names from the kids' appearance states. The methods that need items or options call it first.
void TkwPDFormRadioButton::BuildItems() {
  if (FItemsBuilt || !IsBound()) return;
  // Set before the work, so a group that yields no items is not walked again on every call.
  FItemsBuilt = true;
  TkwPDDictionary* dict = GetDictionary();
  const auto addItem = [this](TkwPDDictionary* widget) {
    FRadioItemList.push_back(std::make_unique<TkwPDRadioItem>(GetDocument(), this, widget));
    // Items and options correspond by index as long as each widget has exactly one state besides
    // Off: kids with Off, A and Off, B give the options A, B for items 0 and 1.
    for (AnsiString& name : AppearanceStates(widget))
      if (name != "Off") FOptions.push_back(std::move(name));
  };
  auto* kids = dynamic_cast<TkwPDArray*>(dict->LookUp("Kids"));
  if (kids == nullptr) {
    // A button that is its own widget (one listed in a group's /Kids without /Parent, say) is its only item.
    if (dict->LookUp("Rect") != nullptr) addItem(dict);
    return;
  }
  for (int i = 0; i < kids->GetLength(); ++i)
    if (auto* kid = dynamic_cast<TkwPDDictionary*>(kids->Get(i))) addItem(kid);
}

int TkwPDFormRadioButton::GetItemCount() {
  BuildItems();
  return static_cast<int>(FRadioItemList.size());
}

TkwPDRadioItem* TkwPDFormRadioButton::GetRadioItem(int index) {
  BuildItems();
  // The group keeps ownership. The list holds pointers, so an answered item stays where it is when
  // AddRadioItem makes the list grow.
  return index >= 0 && index < static_cast<int>(FRadioItemList.size())
             ? FRadioItemList[static_cast<std::size_t>(index)].get()
             : nullptr;
}

int TkwPDFormRadioButton::OptionCount() {
  if (FOptions.empty()) BuildItems();
  return static_cast<int>(FOptions.size());
}

AnsiString TkwPDFormRadioButton::GetItemOption(int index) {
  // OptionCount is called within the test on purpose: it loads the options before FOptions is
  // indexed.
  return index >= 0 && index < OptionCount() ? FOptions[static_cast<std::size_t>(index)] : AnsiString();
}

int TkwPDFormRadioButton::AddRadioItem(std::unique_ptr<TkwPDRadioItem> item) {
  if (item == nullptr) return -1;
  // The item's value becomes its export name, and must be read before the item is moved into the
  // list.
  FOptions.push_back(item->GetValue());
  FRadioItemList.push_back(std::move(item));
  return static_cast<int>(FRadioItemList.size()) - 1;
}

void TkwPDFormRadioButton::SetAtleastOneSelectedItem(bool value) {
  FAtleastOneSelectedItem = value;
  if (value && IsBound()) AddFlag(0x4000, true);
}

int TkwPDFormRadioButton::GetSelectedItemIndex() {
  const AnsiString value = GetValue();
  for (int i = 0; i < OptionCount(); ++i)
    if (FOptions[static_cast<std::size_t>(i)] == value) return i;
  // 0 is also the answer when no option equals the value, so it does not prove that the first item
  // is selected.
  return 0;
}

void TkwPDFormRadioButton::GiveState(TkwPDRadioItem& item, const AnsiString& state) {
  TkwPDDictionary* kid = item.GetDictionary();
  const auto* as = kid != nullptr ? dynamic_cast<const TkwPDName*>(kid->LookUp("AS")) : nullptr;
  // An item whose kid has no /AS name is passed over entirely: neither its state nor the group's
  // value changes.
  if (as == nullptr) return;
  if (as->GetValue() != state) ReplaceEntry(*kid, "AS", std::make_unique<TkwPDName>(state));
  // The group's value follows the chosen item even when that kid already showed the state.
  if (state != "Off") {
    // WriteName is called on the group, not on item, so /V and /DV land in the group's dictionary
    // while /AS above went to the kid's.
    WriteName("V", state);
    WriteName("DV", state);
  }
}

void TkwPDFormRadioButton::SetSelectedItemIndex(int value) {
  BuildItems();
  // Both lengths are tested because the two lists are filled separately and may differ.
  if (value < 0 || value >= static_cast<int>(FRadioItemList.size()) || value >= static_cast<int>(FOptions.size()))
    return;
  // Every item gets a state, which is what makes the choice exclusive. With options A, B, C and
  // value 1, the kids' /AS become Off, B, Off and the group's /V becomes B.
  for (std::size_t i = 0; i < FRadioItemList.size(); ++i)
    GiveState(*FRadioItemList[i], static_cast<int>(i) == value ? FOptions[static_cast<std::size_t>(value)] : "Off");
  FSelectedItemIndex = value;
}

TkwSelectionSymbol TkwPDFormRadioButton::GetSymbol() {
  // A bound group without a recognised /CA character counts as showing circles, and that replaces
  // the kept symbol. An unbound one answers whatever was set.
  if (!SymbolOf(SymbolSource(GetDictionary()), FSymbol) && IsBound()) FSymbol = TkwSelectionSymbol::csCircle;
  return FSymbol;
}

void TkwPDFormRadioButton::SetSymbol(TkwSelectionSymbol value) {
  FSymbol = value;
  if (TkwPDDictionary* mk = AppearanceCharacteristics(IsBound()))
    WriteTextString(*mk, "CA", kSymbolChars[static_cast<std::size_t>(value)]);
}

void TkwPDFormRadioButton::SetValue(const AnsiString& value) {
  // Only the group's value is written here; the /AS of the kids is the work of
  // SetSelectedItemIndex.
  WriteName("V", value);
  SetValueKept(value);
}

// ---- push buttons

TkwPDFormPushButton::TkwPDFormPushButton() { SetFormFieldType(TkwFormFieldType::ftButton); }

TkwPDFormPushButton::TkwPDFormPushButton(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                         TkwPDBaseObject* baseObject)
    : TkwPDFormField(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftButton);
  // A bound button without /RC therefore answers "Button" as its rollover caption, while an
  // unbound one starts with an empty text.
  FRollOverCaption = "Button";
}

std::unique_ptr<TkwPDFormField> TkwPDFormPushButton::Clone() const { return std::make_unique<TkwPDFormPushButton>(); }

AnsiString TkwPDFormPushButton::Caption(std::string_view key, const AnsiString& kept) {
  // Passing false keeps a mere read from adding an /MK to the document.
  if (TkwPDDictionary* mk = AppearanceCharacteristics(false))
    if (const TkwPDBaseObject* caption = mk->LookUp(key); caption != nullptr && caption->IsString())
      return PDFStringToUTF8(caption);
  return kept;
}

void TkwPDFormPushButton::SetCaption(std::string_view key, AnsiString& kept, const AnsiString& value) {
  kept = value;
  if (TkwPDDictionary* mk = AppearanceCharacteristics(IsBound())) WriteTextString(*mk, key, value);
}

// ---- choice fields

TkwPDFormChoiceBox::TkwPDFormChoiceBox() = default;

// Sets no field type: the list and combo box constructors each set their own after this one has
// run.
TkwPDFormChoiceBox::TkwPDFormChoiceBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                       TkwPDBaseObject* baseObject)
    : TkwPDFormField(parentDoc, parentElement, baseObject) {}

void TkwPDFormChoiceBox::SetBit(int bit, bool& kept, bool value) {
  kept = value;
  if (value && IsBound()) AddFlag(bit, false);
}

void TkwPDFormChoiceBox::LoadOptions() {
  if (FOptionsLoaded || !IsBound()) return;
  // Set first, so a field without a usable /Opt is searched once. The lists are then the working
  // copy, which AddItem keeps up to date.
  FOptionsLoaded = true;
  auto* options = dynamic_cast<TkwPDArray*>(InheritedFieldEntry(GetDictionary(), "Opt"));
  if (options == nullptr) return;
  for (int i = 0; i < options->GetLength(); ++i) {
    TkwPDBaseObject* option = options->Get(i);
    if (auto* pair = dynamic_cast<TkwPDArray*>(option)) {
      // A pair is export value, then display text: ["1" "One"] puts "1" into FOptions and "One"
      // into FValueList. An array of one text uses it for both. Each accepted entry adds to both
      // lists, so they stay equally long.
      const AnsiString exportValue = PDFStringToUTF8(pair->Get(0));
      FValueList.push_back(pair->GetLength() > 1 ? PDFStringToUTF8(pair->Get(1)) : exportValue);
      FOptions.push_back(exportValue);
    } else if (option != nullptr && option->IsString()) {
      FValueList.push_back(PDFStringToUTF8(option));
      FOptions.push_back(FValueList.back());
    }
  }
}

AnsiString TkwPDFormChoiceBox::GetOption(int index) {
  LoadOptions();
  return index >= 0 && static_cast<std::size_t>(index) < FValueList.size() ? FValueList[static_cast<std::size_t>(index)]
                                                                           : AnsiString();
}

AnsiString TkwPDFormChoiceBox::GetExportValue(int index) {
  LoadOptions();
  return index >= 0 && static_cast<std::size_t>(index) < FOptions.size() ? FOptions[static_cast<std::size_t>(index)]
                                                                         : AnsiString();
}

int TkwPDFormChoiceBox::OptionCount() {
  LoadOptions();
  return static_cast<int>(FValueList.size());
}

int TkwPDFormChoiceBox::FindOption(const AnsiString& value) {
  LoadOptions();
  // All export values are searched before any display text. With the pairs ["2" "1"] and ["1"
  // "2"], the value "1" finds option 1, although option 0 displays "1".
  for (const std::vector<AnsiString>* texts : {&FOptions, &FValueList})
    if (const auto at = std::find(texts->begin(), texts->end(), value); at != texts->end())
      return static_cast<int>(at - texts->begin());
  return -1;
}

int TkwPDFormChoiceBox::AddItem(const AnsiString& item) { return AddItem(item, item); }

int TkwPDFormChoiceBox::AddItem(const AnsiString& displayValue, const AnsiString& value) {
  // Must come before the new pair goes into /Opt. Loading later would read that pair from the
  // array and add the option a second time.
  LoadOptions();
  if (TkwPDDictionary* dict = GetDictionary())
    if (auto* options = dynamic_cast<TkwPDArray*>(dict->LookUp("Opt"))) {
      auto pair = std::make_unique<TkwPDArray>(dict->GetParentDoc());
      // The export value goes first and the display text second, the order LoadOptions reads them
      // in.
      pair->Add(std::make_unique<TkwPDString>(StrToHex(UTF8ToPDFText(value)), true));
      pair->Add(std::make_unique<TkwPDString>(StrToHex(UTF8ToPDFText(displayValue)), true));
      options->Add(std::move(pair));
      // The array is extended in place and no entry is replaced, so the array and the dictionary
      // holding it are both marked as changed here.
      options->SetIsChanged(true);
      dict->SetIsChanged(true);
    }
  FValueList.push_back(displayValue);
  FOptions.push_back(value);
  return static_cast<int>(FOptions.size());
}

bool TkwPDFormChoiceBox::WriteSelection(std::vector<int> indices) {
  LoadOptions();
  // The sort gives /I its ascending order and puts equal indices side by side, which std::unique
  // needs. With three options, 3, 1, 3, -1 becomes -1, 1, 3, 3, then -1, 1, 3, and the range test
  // leaves 1.
  std::sort(indices.begin(), indices.end());
  indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
  std::erase_if(indices, [this](int index) { return index < 0 || static_cast<std::size_t>(index) >= FOptions.size(); });
  TkwPDDictionary* dict = GetDictionary();
  // Nothing has been written yet at this point, so an earlier /V and /I stay in place together. An
  // unbound field also ends here with false.
  if (indices.empty() || dict == nullptr) return false;
  // /I is an array of the selected indices; /V one text for one selection, an array for several.
  auto selected = std::make_unique<TkwPDArray>(dict->GetParentDoc());
  for (const int index : indices) selected->Add(std::make_unique<TkwPDInteger>(index));
  if (indices.size() == 1) {
    WriteString("V", FOptions[static_cast<std::size_t>(indices.front())]);
  } else {
    auto texts = std::make_unique<TkwPDArray>(dict->GetParentDoc());
    for (const int index : indices)
      texts->Add(std::make_unique<TkwPDString>(StrToHex(UTF8ToPDFText(FOptions[static_cast<std::size_t>(index)])), true));
    ReplaceEntry(*dict, "V", std::move(texts));
  }
  ReplaceEntry(*dict, "I", std::move(selected));
  return true;
}

bool TkwPDFormChoiceBox::WriteOptionValue(const AnsiString& value) {
  const int found = FindOption(value);
  // False can mean an unknown value or an unbound field, since WriteSelection refuses the latter.
  return found >= 0 && WriteSelection({found});
}

void TkwPDFormChoiceBox::SetValue(const AnsiString& value) {
  WriteOptionValue(value);
  // The text is kept as given even when /V received something else: for the option ["1" "One"],
  // SetValue("One") writes "1" and keeps "One".
  SetValueKept(value);
}

void TkwPDFormChoiceBox::SetValues(const std::vector<AnsiString>& values) {
  std::vector<int> found;
  for (const AnsiString& value : values)
    if (const int index = FindOption(value); index >= 0) found.push_back(index);
  // WriteSelection sorts its own copy, so found is still in the caller's order and the smallest
  // index has to be searched for: 4, 2 keeps the export value of option 2. A true result also
  // guarantees that found is not empty, which the dereference needs.
  if (WriteSelection(found)) SetValueKept(GetExportValue(*std::min_element(found.begin(), found.end())));
}

TkwPDFormListBox::TkwPDFormListBox() { SetFormFieldType(TkwFormFieldType::ftListBox); }

TkwPDFormListBox::TkwPDFormListBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                   TkwPDBaseObject* baseObject)
    : TkwPDFormChoiceBox(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftListBox);
}

std::unique_ptr<TkwPDFormField> TkwPDFormListBox::Clone() const { return std::make_unique<TkwPDFormListBox>(); }

TkwPDFormComboBox::TkwPDFormComboBox() { SetFormFieldType(TkwFormFieldType::ftComboBox); }

TkwPDFormComboBox::TkwPDFormComboBox(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                     TkwPDBaseObject* baseObject)
    : TkwPDFormChoiceBox(parentDoc, parentElement, baseObject) {
  SetFormFieldType(TkwFormFieldType::ftComboBox);
}

std::unique_ptr<TkwPDFormField> TkwPDFormComboBox::Clone() const { return std::make_unique<TkwPDFormComboBox>(); }

bool TkwPDFormComboBox::GetIsEditable() const noexcept {
  if (!IsBound()) return FIsEditable;
  // Both bits are required: flags of 0x40000 alone read as not editable, 0x60000 as editable.
  return FlagBit(0x20000) && FlagBit(0x40000);
}

void TkwPDFormComboBox::SetIsEditable(bool value) {
  FIsEditable = value;
  if (value && IsBound()) AddFlag(0x40000, true);
}

void TkwPDFormComboBox::SetSelectedItemIndex(int value) {
  if (value < 0 || value >= OptionCount()) return;
  FSelectedItemIndex = value;
  // Writes by index and not by text, so options sharing an export value stay distinct: with "A",
  // "A" and index 1, /I becomes [1], whereas SetValue("A") would find option 0. For the same
  // reason SetValueKept follows rather than SetValue.
  WriteSelection({value});
  SetValueKept(GetExportValue(value));
}

void TkwPDFormComboBox::SetValue(const AnsiString& value) {
  // A value that names an option is fully written by WriteOptionValue. Other text reaches the
  // dictionary only in an editable combo; otherwise /V and /I stay and the text is merely kept.
  if (!WriteOptionValue(value) && GetIsEditable())
    if (TkwPDDictionary* dict = GetDictionary()) {
      // /I would still point at the option chosen before and contradict the typed text. It is
      // removed until no lookup finds it, which also covers a key entered more than once.
      WriteString("V", value);
      while (dict->LookupRefObj("I") != nullptr) dict->Remove("I");
    }
  SetValueKept(value);
}

}  // namespace kw
