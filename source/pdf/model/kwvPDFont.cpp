/*
 * Turns a font dictionary into a font object, reads the values its descriptor holds and fetches
 * the embedded program when it is first asked for. MakeFont picks the class from /Subtype;
 * ReadFontDescriptor notes the program's reference and refines the font type, and
 * GetEmbeddedFontStream later resolves that reference through the parent document and keeps the
 * decoded copy. The same kept stream serves new fonts: TakeFontProgram fills it from a
 * description, and NewFontDescriptor writes it to the document as a new stream object.
 * TakeFontProgram therefore has to run before NewFontDescriptor for the program to be included.
 */
#include "kwvPDFont.h"

#include <cmath>

#include "kwvFont.h"
#include "kwvPD8bitFont.h"
#include "kwvPDCIDFont.h"
#include "kwvPDArray.h"
#include "kwvPDCMap.h"
#include "kwvPDCMapParser.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDFunction.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDMatrix.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "kwvPDResource.h"
#include "kwvPDStream.h"

namespace kw {
namespace {

// Font programs and ToUnicode maps larger than this are cut off.
constexpr std::size_t kMaxFontProgram = std::size_t{64} << 20;
constexpr std::size_t kMaxToUnicode = std::size_t{16} << 20;

// Bits of the descriptor's /Flags value: 64 is bit 7 and 262144 is bit 19, counted from 1.
constexpr int kFlagItalic = 64;
constexpr int kFlagForceBold = 262144;

// Null and objects that are no name give an empty view, so callers can compare the result with a
// subtype without testing the lookup first.
std::string_view NameValue(const TkwPDBaseObject* object) noexcept {
  const auto* name = dynamic_cast<const TkwPDName*>(object);
  return name != nullptr ? std::string_view(name->GetValue()) : std::string_view();
}

std::unique_ptr<TkwPDFont> MakeCompositeFont(TkwObject* parentDoc, TkwPDElement* resource, const AnsiString& tag,
                                             TkwPDDictionary& dict, const AnsiString& name) {
  return std::make_unique<TkwPDCIDFont>(parentDoc, resource, &dict, tag, name);
}

// The kind a /FontFile3 program's /Subtype gives, or false when the subtype is not one of the known ones.
bool ProgramSubtypeKind(std::string_view subtype, TkwPDFontType& kind) noexcept {
  using T = TkwPDFontType;
  // kind is both input and output: most subtypes overwrite it, while OpenType only refines what
  // the caller already knew.
  if (subtype == "Type1") kind = T::Type1;
  else if (subtype == "Type1C") kind = T::Type1C;
  else if (subtype == "TrueType") kind = T::TrueType;
  else if (subtype == "CIDFontType0C") kind = T::CIDType0C;
  else if (subtype == "OpenType") {
    // OpenType names a container, not the outlines in it, so the result depends on the incoming
    // kind: CIDType2 becomes CIDType2OT. A kind without a counterpart here, such as Type1C, stays
    // as it is and still counts as known.
    if (kind == T::TrueType) kind = T::TrueTypeOT;
    else if (kind == T::Type1) kind = T::Type1COT;
    else if (kind == T::CIDType0) kind = T::CIDType0COT;
    else if (kind == T::CIDType2) kind = T::CIDType2OT;
  } else
    return false;
  return true;
}

}  // namespace

// Members are initialised in the order of their declaration, and FOrginalName is declared before
// FName. It must stay so, because FOrginalName copies name and FName then moves from it.
TkwPDFont::TkwPDFont(AnsiString tag, AnsiString name)
    : FTag(std::move(tag)), FFontBox(std::make_unique<TkwPDRect>()), FOrginalName(name), FName(std::move(name)) {}

// Defined here, where the types behind the unique_ptr members are complete; the header only
// forward-declares them.
TkwPDFont::~TkwPDFont() = default;

std::unique_ptr<TkwPDFont> TkwPDFont::MakeFont(TkwObject* parentDoc, TkwPDElement* resource, const AnsiString& tag,
                                               TkwPDBaseObject* fontDict) {
  auto* dict = dynamic_cast<TkwPDDictionary*>(fontDict);
  if (dict == nullptr) return nullptr;
  const AnsiString name(NameValue(dict->LookUp("BaseFont")));
  // A missing /Subtype gives no font, but one that is present with an unknown value, or is no
  // name, still gives an 8-bit font of kind UnknowType.
  const TkwPDBaseObject* subtypeObject = dict->LookUp("Subtype");
  if (subtypeObject == nullptr) return nullptr;
  const std::string_view subtype = NameValue(subtypeObject);
  TkwPDFontType kind = TkwPDFontType::UnknowType;
  if (subtype == "Type1" || subtype == "MMType1") kind = TkwPDFontType::Type1;
  else if (subtype == "Type1C") kind = TkwPDFontType::Type1C;
  else if (subtype == "Type3") kind = TkwPDFontType::Type3;
  else if (subtype == "TrueType") kind = TkwPDFontType::TrueType;
  else if (subtype == "Type0") return MakeCompositeFont(parentDoc, resource, tag, *dict, name);
  return std::make_unique<TkwPD8bitFont>(parentDoc, resource, dict, tag, name, kind);
}

// Either source is enough: the style set through SetStyle or the descriptor's flag.
bool TkwPDFont::IsBold() const noexcept { return FIsBold || (FFlags & kFlagForceBold) != 0; }

bool TkwPDFont::IsItalic() const noexcept { return FIsItalic || (FFlags & kFlagItalic) != 0; }

void TkwPDFont::ReadFontDescriptor(TkwPDBaseObject* fontDictObject) {
  // The defaults are set before the first return, so a font without a usable dictionary or
  // descriptor ends up with flags 2 (serif) and a missing width of 0.
  FFlags = 2;
  FMissingWidth = 0;
  auto* fontDict = dynamic_cast<TkwPDDictionary*>(fontDictObject);
  if (fontDict == nullptr) return;
  const std::string_view baseFont = NameValue(fontDict->LookUp("BaseFont"));
  // A subset name has a six-character prefix and a plus sign, as in "ABCDEF+Arial", where index 6
  // is the '+'. The size test keeps that index inside the name; the six characters themselves are
  // not checked.
  const bool isSubset = baseFont.size() >= 7 && baseFont[6] == '+';
  auto* descriptor = dynamic_cast<TkwPDDictionary*>(fontDict->LookUp("FontDescriptor"));
  if (descriptor == nullptr) return;
  if (const auto* flags = dynamic_cast<const TkwPDInteger*>(descriptor->LookUp("Flags"))) FFlags = flags->GetValue();
  if (const TkwPDBaseObject* fontName = descriptor->LookUp("FontName"); fontName != nullptr && fontName->IsName())
    FEmbeddedFontName = AnsiString(NameValue(fontName));

  // A program entry that is no reference counts as absent: it cannot name a stream of the store.
  const auto reference = [&](std::string_view key) -> const TkwPDBaseObject* {
    const TkwPDBaseObject* value = descriptor->LookupRefObj(key);
    return value != nullptr && value->IsIndirectRef() ? value : nullptr;
  };
  // The three entries are tried in a fixed order and the first that is a reference wins; found
  // records that a program exists even if its type cannot be told.
  bool found = false;
  if (const TkwPDBaseObject* ref = reference("FontFile")) {
    FEmbededFontIndRef = ref;
    FFontType = TkwPDFontType::Type1;
    found = true;
  } else if (const TkwPDBaseObject* ref2 = reference("FontFile2")) {
    FEmbededFontIndRef = ref2;
    // /FontFile2 holds TrueType outlines, so a CID font entered as CIDType0 becomes CIDType2.
    // TrueType and CIDType2 already fit, and any other kind becomes TrueType.
    if (FFontType == TkwPDFontType::CIDType0) FFontType = TkwPDFontType::CIDType2;
    else if (FFontType != TkwPDFontType::TrueType && FFontType != TkwPDFontType::CIDType2)
      FFontType = TkwPDFontType::TrueType;
    found = true;
  } else if (const TkwPDBaseObject* ref3 = reference("FontFile3")) {
    found = true;
    auto* program = dynamic_cast<TkwPDStream*>(descriptor->LookUp("FontFile3"));
    auto* programDict = program != nullptr ? dynamic_cast<TkwPDDictionary*>(program->GetDict()) : nullptr;
    // Starts from the current type because ProgramSubtypeKind needs it for OpenType. With an
    // unknown subtype neither the type nor the reference is changed.
    TkwPDFontType kind = FFontType;
    if (programDict != nullptr && ProgramSubtypeKind(NameValue(programDict->LookUp("Subtype")), kind)) {
      FFontType = kind;
      FEmbededFontIndRef = ref3;
    }
  }
  FEmbeddingType = !found   ? TkwPDFFontEmbeddingType::etNone
                   : isSubset ? TkwPDFFontEmbeddingType::etSubset
                              : TkwPDFFontEmbeddingType::etFull;

  const TkwPDBaseObject* missingWidth = descriptor->LookUp("MissingWidth");
  if (missingWidth != nullptr && missingWidth->IsNumber()) {
    const double value = std::nearbyint(PDNumberValue(missingWidth));
    // The range is checked before the cast, since converting a double that does not fit an int is
    // undefined. 499.7 becomes 500, while an infinite value or one of 1e9 and more becomes 0.
    FMissingWidth = std::isfinite(value) && std::fabs(value) < 1e9 ? static_cast<int>(value) : 0;
  }
  const TkwPDBaseObject* ascent = descriptor->LookUp("Ascent");
  // Descriptor heights are in thousandths of the font size, so 750 is kept as 0.75. A zero counts
  // as not given and leaves the earlier value.
  if (ascent != nullptr && ascent->IsNumber() && PDNumberValue(ascent) * 0.001 != 0.0)
    FAscent = PDNumberValue(ascent) * 0.001;
  const TkwPDBaseObject* descent = descriptor->LookUp("Descent");
  if (descent != nullptr && descent->IsNumber() && PDNumberValue(descent) * 0.001 != 0.0)
    FDescent = PDNumberValue(descent) * 0.001;
  // The descent lies below the baseline and is kept negative; a file that gives 200 ends up with
  // -0.2.
  if (FDescent > 0) FDescent = -FDescent;
  if (auto* box = dynamic_cast<TkwPDArray*>(descriptor->LookUp("FontBBox"))) {
    const TkwPDRect linked(box);
    SetFontBox(linked);
  }
}

void TkwPDFont::ReadToUnicode(TkwPDDictionary& fontDict) {
  auto* stream = dynamic_cast<TkwPDStream*>(fontDict.LookUp("ToUnicode"));
  if (stream == nullptr) return;
  MemoryStream data(ReadDecodedData(*stream, kMaxToUnicode));
  FToUnicode = std::make_unique<TkwPDCMapParser>(data);
  // A map that builds on a collection's Unicode map (often all it holds) keeps its own entries first.
  if (!FToUnicode->GetUseCMap().empty())
    FToUnicode->SetUsedCMaps(TkwPDCMap::LoadUseChain(GetCMapPath(), FToUnicode->GetUseCMap()));
}

AnsiString TkwPDFont::GetCMapPath() const {
  const auto* facade = dynamic_cast<const TkwPDFDocumentHandler*>(GetParentDoc());
  return facade != nullptr ? facade->GetCMapPath() : TkwPDCMap::DefaultCMapPath();
}

Stream* TkwPDFont::GetEmbeddedFontStream() {
  // Answers the kept stream at once, whether it was decoded earlier or put there by
  // SetEmbeddedFontStream; without a recorded reference there is nothing further to try.
  if (FEmbeddedFontStream != nullptr || FEmbededFontIndRef == nullptr) return FEmbeddedFontStream.get();
  TkwPDParentDoc* store = nullptr;
  // The parent may be the document handler, which leads to the store, or the store itself.
  if (auto* facade = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc())) store = facade->GetBaseDoc();
  else store = dynamic_cast<TkwPDParentDoc*>(GetParentDoc());
  auto* program = store != nullptr ? dynamic_cast<TkwPDStream*>(store->GetObject(FEmbededFontIndRef->GetObjNumber()))
                                   : nullptr;
  // The failure is not remembered, so a later call looks the object up again.
  if (program == nullptr) return nullptr;
  FEmbeddedFontStream = std::make_unique<MemoryStream>(ReadDecodedData(*program, kMaxFontProgram));
  program->Close();
  return FEmbeddedFontStream.get();
}

void TkwPDFont::SetEmbeddedFontStream(Stream* value) {
  // A null value leaves an empty stream rather than none. GetEmbeddedFontStream then returns that
  // empty stream and no longer follows the descriptor's reference.
  FEmbeddedFontStream = std::make_unique<MemoryStream>();
  if (value != nullptr) FEmbeddedFontStream->CopyFrom(*value, 0);
  FEmbeddedFontStream->SetPosition(0);
}

Stream* TkwPDFont::GetExtFontStream() {
  // The name must be set before the first successful call, because an opened stream is kept. A
  // failed open leaves the pointer null and is tried again on the next call.
  if (FExtFontStream == nullptr && !FExtFontName.empty()) {
    try {
      FExtFontStream = std::make_unique<FileStream>(FExtFontName, FileMode::OpenRead);
    } catch (const Exception&) {
      // A missing or unreadable file gives no stream.
    }
  }
  return FExtFontStream.get();
}

TkwPDResource* TkwPDFont::GetResources() {
  if (FResources == nullptr) {
    auto* dict = dynamic_cast<TkwPDDictionary*>(GetBaseObject());
    TkwPDBaseObject* resources = dict != nullptr ? dict->LookUp("Resources") : nullptr;
    if (resources != nullptr) FResources = std::make_unique<TkwPDResource>(GetParentDoc(), this, resources);
  }
  return FResources.get();
}

void TkwPDFont::SetFontMatrix(std::unique_ptr<TkwPDMatrix> value) { FFontMatrix = std::move(value); }

// The new box is built before the old one is released, so passing the font's own box works.
// Together with the constructor this keeps FFontBox non-null, which GetFontBox relies on when it
// dereferences it.
void TkwPDFont::SetFontBox(const TkwPDRect& value) {
  FFontBox = std::make_unique<TkwPDRect>(value.GetLeft(), value.GetTop(), value.GetRight(), value.GetBottom());
}

// ---- New fonts

void TkwPDFont::TakeFontProgram(const pdf::TkwFont& description) {
  // The file name takes precedence over the stream. SetEmbeddedFontStream copies, so the local
  // stream may end with this block.
  if (!description.GetFileName().empty()) {
    MemoryStream program;
    program.LoadFromFile(description.GetFileName());
    SetEmbeddedFontStream(&program);
  } else if (description.GetStream() != nullptr) {
    SetEmbeddedFontStream(description.GetStream());
  }
}

// The document must have a store: the dictionary and the box array are created for it, and the
// program is added to it.
std::unique_ptr<TkwPDDictionary> TkwPDFont::NewFontDescriptor(TkwPDFDocumentHandler& doc, double stemV) {
  TkwPDBaseDoc* store = doc.GetBaseDoc();
  auto descriptor = std::make_unique<TkwPDDictionary>(store);
  descriptor->Add("Type", std::make_unique<TkwPDName>("FontDescriptor"));
  descriptor->Add("FontName", std::make_unique<TkwPDName>(FName));
  descriptor->Add("Flags", std::make_unique<TkwPDInteger>(FFlags));
  auto box = std::make_unique<TkwPDArray>(store);
  for (const double side : {FFontBox->GetLeft(), FFontBox->GetTop(), FFontBox->GetRight(), FFontBox->GetBottom()})
    box->Add(std::make_unique<TkwPDReal>(side));
  descriptor->Add("FontBBox", std::move(box));
  descriptor->Add("ItalicAngle", std::make_unique<TkwPDInteger>(FItalicAngle));
  descriptor->Add("Ascent", std::make_unique<TkwPDReal>(FAscent));
  descriptor->Add("Descent", std::make_unique<TkwPDReal>(FDescent));
  descriptor->Add("StemV", std::make_unique<TkwPDReal>(stemV));
  descriptor->Add("MissingWidth", std::make_unique<TkwPDInteger>(FMissingWidth));
  // The size test leaves out the empty stream that SetEmbeddedFontStream makes from null.
  if (Stream* program = GetEmbeddedFontStream(); program != nullptr && program->GetSize() > 0)
    AddFontFile2(*descriptor, *program);
  return descriptor;
}

void TkwPDFont::AddFontFile2(TkwPDDictionary& fdDict, Stream& program) {
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  if (doc == nullptr || doc->GetBaseDoc() == nullptr) return;
  // Reads the whole program whatever the stream's position was, then rewinds it for the next
  // reader.
  program.SetPosition(0);
  const std::vector<std::uint8_t> bytes = program.ReadRemaining();
  program.SetPosition(0);
  const int size = static_cast<int>(bytes.size());
  auto streamDict = std::make_unique<TkwPDDictionary>(doc->GetBaseDoc());
  // /Length1 is the decoded size and /Length the stored size; they are equal because the bytes are
  // written without a filter.
  streamDict->Add("Length1", std::make_unique<TkwPDInteger>(size));
  streamDict->Add("Length", std::make_unique<TkwPDInteger>(size));
  auto stream = std::make_unique<TkwPDStream>(
      MakeMemoryStreamData(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())),
      std::move(streamDict));
  stream->SetIsChanged(true);
  // The object has to be added first, since its number is what the reference needs. The store then
  // owns the stream and the descriptor holds only the reference.
  const std::uint32_t number = AddNewObject(*doc, std::move(stream));
  ReplaceEntry(fdDict, "FontFile2", std::make_unique<TkwPDIndirectRef>(number, 0));
}

std::uint32_t TkwPDFont::AddNewObject(TkwPDFDocumentHandler& doc, std::unique_ptr<TkwPDBaseObject> value) {
  const std::uint32_t number = doc.NewObjectNumber();
  // Numbered before the hand-over, because value is empty after the move. Generation 0 matches the
  // reference AddFontFile2 writes.
  value->SetObjNumber(number);
  value->SetGenNumber(0);
  doc.GetBaseDoc()->AddToCollection(std::move(value));
  return number;
}

}  // namespace kw
