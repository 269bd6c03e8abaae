#include "kwDOCHelper.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string_view>

#include "Exceptions.h"
#include "kwExceptions.h"
#include "kwWordDOMTables.h"

namespace kw::readers {

// ---------------------------------------------------------------------------------------------------------
// TkwOLESSRoot

namespace {

constexpr std::u16string_view kWordDocumentName = u"WordDocument";
constexpr std::u16string_view kDataName = u"Data";
constexpr std::u16string_view kEncryptedPackageName = u"EncryptedPackage";
constexpr char16_t kPropertySetMark = 5;  // first character of the property-set stream names

UnicodeString PropertySetName(std::u16string_view name) { return kPropertySetMark + UnicodeString(name); }

std::uint16_t ReadU16(TkwBinaryReader& reader, std::int64_t position) {
  reader.Seek(position, TkwSeekOrigin::soBegin);
  return static_cast<std::uint16_t>(reader.GetDecimalValue(2));
}

}  // namespace

bool IsEarlyWordFile(std::span<const std::uint8_t> head) {
  const auto startsWith = [head](std::initializer_list<std::uint8_t> bytes) {
    return head.size() >= bytes.size() && std::equal(bytes.begin(), bytes.end(), head.begin());
  };
  return startsWith({0x9B, 0xA5}) ||                          // Word for Windows 1
         startsWith({0xDB, 0xA5}) ||                          // Word for Windows 2
         startsWith({0x31, 0xBE, 0x00, 0x00, 0x00, 0xAB}) ||  // Word for DOS
         startsWith({0xFE, 0x37, 0x00, 0x1C}) ||              // Word 4 for the Macintosh
         startsWith({0xFE, 0x37, 0x00, 0x23});                // Word 5 for the Macintosh
}

void TkwOLESSRoot::CopyStream(const TkwCompoundFile& file, const TkwDirectoryEntries& entry, TStreamSlot slot) {
  slot.StartSector = entry.GetStartSector();
  slot.Offset = file.StreamOffset(entry);
  slot.Stream.Clear();
  slot.Stream.GetData() = file.CopyStream(entry);
}

std::int64_t TkwOLESSRoot::CreateDocumentpart(TkwBinaryReader& binaryReader) {
  FFat.clear();
  FMiniFat.clear();
  if (IsEarlyWordFile(binaryReader.GetBuffer())) throw EDOCXExceptions(kMsgUnsupportedWordVersion);
  const TkwCompoundFile container(binaryReader);
  FFat = container.GetFat();
  FMiniFat = container.GetMiniFat();
  const std::vector<TkwDirectoryEntries>& streams = container.GetRootStreams();

  const TkwDirectoryEntries* wordDocument = container.FindStream(kWordDocumentName);
  if (wordDocument == nullptr) {
    // An encrypted OOXML package is a compound file too.
    throw EDOCXExceptions(container.FindStream(kEncryptedPackageName) ? kMsgEncryptedDocument
                                                                     : kMsgNotAWordDocument);
  }
  CopyStream(container, *wordDocument, {FWordDocumentStreamOffset, FWordDocumentStreamStartSector,
                                        FWordDocumentStream});
  TkwBinaryReader fib(FWordDocumentStream.GetBytes());
  TkwFIBBase::CheckFileIdentity(fib);
  fib.Seek(0x0A, TkwSeekOrigin::soBegin);
  // The FIB names the one table stream its offsets refer to; a file may hold both.
  const std::u16string_view tableName = (fib.GetDecimalValue(2) & 0x0200) != 0 ? u"1Table" : u"0Table";
  if (const TkwDirectoryEntries* table = container.FindStream(tableName)) {
    CopyStream(container, *table, {FTableStreamOffset, FTableStreamStartSector, FTableStream});
  } else if (const auto scanned = container.ScanForEntry(tableName)) {
    CopyStream(container, *scanned, {FTableStreamOffset, FTableStreamStartSector, FTableStream});
  }
  if (FTableStream.GetSize() == 0) throw EDOCXExceptions(kMsgNotAWordDocument);

  if (const TkwDirectoryEntries* data = container.FindStream(kDataName))
    CopyStream(container, *data, {FDataStreamOffset, FDataStreamStartSector, FDataStream});
  if (const TkwDirectoryEntries* summary = container.FindStream(PropertySetName(u"SummaryInformation")))
    CopyStream(container, *summary,
               {FSummaryInformationStreamOffset, FSummaryInformationStreamStartSector, FSummaryInformationStream});
  if (const TkwDirectoryEntries* documentSummary =
          container.FindStream(PropertySetName(u"DocumentSummaryInformation")))
    CopyStream(container, *documentSummary,
               {FDocumentSummaryInformationStreamOffset, FDocumentSummaryInformationStreamStartSector,
                FDocumentSummaryInformationStream});
  return streams.empty() ? 0 : streams.back().GetLength();
}


// ---------------------------------------------------------------------------------------------------------
// TkwFIBBase

namespace {

constexpr std::uint16_t kWord97Ident = 0xA5EC;
constexpr std::uint16_t kWord6Ident = 0xA5DC;  // Word 6 and Word 95
constexpr std::uint16_t kFirstWord97Fib = 0xC1;
constexpr std::uint16_t kFlagEncrypted = 0x0100;
constexpr std::uint16_t kFlagWhichTableStream = 0x0200;
constexpr std::uint16_t kFlagObfuscated = 0x8000;

}  // namespace

void TkwFIBBase::CheckFileIdentity(TkwBinaryReader& binaryReader) {
  const std::uint16_t ident = ReadU16(binaryReader, 0);
  const std::uint16_t fib = ReadU16(binaryReader, 2);
  const std::uint16_t flags = ReadU16(binaryReader, 0x0A);
  if (ident == kWord6Ident || (ident == kWord97Ident && fib < kFirstWord97Fib))
    throw EDOCXExceptions(kMsgUnsupportedWordVersion);
  if (ident != kWord97Ident) throw EDOCXExceptions(kMsgNotAWordDocument);
  if ((flags & (kFlagEncrypted | kFlagObfuscated)) != 0) throw EDOCXExceptions(kMsgEncryptedDocument);
}

TkwFIBBase::TkwFIBBase(TkwBinaryReader& binaryReader) {
  CheckFileIdentity(binaryReader);
  FFWhichTableStream = (ReadU16(binaryReader, 0x000A) & kFlagWhichTableStream) != 0 ? 1 : 0;
  const auto next = [&binaryReader] { return binaryReader.GetDecimalValue(4); };
  binaryReader.Seek(0x0018, TkwSeekOrigin::soBegin);
  FfcMin = next();
  FfcMac = next();
  binaryReader.Seek(0x004C, TkwSeekOrigin::soBegin);
  FccpText = next();
  FccpFtn = next();
  FccpHdd = next();
  binaryReader.Seek(4, TkwSeekOrigin::soCurrent);
  FccpAtn = next();
  FccpEdn = next();
  FccpTxbx = next();
  FccpHdrTxbx = next();
  // The offset and length pairs of the table-stream structures, in FIB order.
  using TField = std::int64_t TkwFIBBase::*;
  static constexpr struct { std::int64_t Offset; TField Fc, Lcb; } kPairs[] = {
      {0x00A2, &TkwFIBBase::FfcStshf, &TkwFIBBase::FlcbStshf},
      {0x00CA, &TkwFIBBase::FfcPlcfSed, &TkwFIBBase::FlcbPlcfSed},
      {0x00F2, &TkwFIBBase::FfcPlcfHdd, &TkwFIBBase::FlcbPlcfHdd},
      {0x00FA, &TkwFIBBase::FfcPlcfBteChpx, &TkwFIBBase::FlcbPlcfBteChpx},
      {0x0102, &TkwFIBBase::FfcPlcfBtePapx, &TkwFIBBase::FlcbPlcfBtePapx},
      {0x0112, &TkwFIBBase::FfcSttbfFfn, &TkwFIBBase::FlcbSttbfFfn},
      {0x0192, &TkwFIBBase::FfcDop, &TkwFIBBase::FlcbDop},
      {0x01A2, &TkwFIBBase::FfcClx, &TkwFIBBase::FlcbClx},
      {0x01DA, &TkwFIBBase::FfcPlcSpaMom, &TkwFIBBase::FlcbPlcSpaMom},
      {0x01E2, &TkwFIBBase::FfcPlcSpaHdr, &TkwFIBBase::FlcbPlcSpaHdr},
      {0x022A, &TkwFIBBase::FfcDggInfo, &TkwFIBBase::FlcbDggInfo},
      {0x025A, &TkwFIBBase::FfcPlcftxbxTxt, &TkwFIBBase::FlcbPlcftxbxTxt},
      {0x026A, &TkwFIBBase::FfcPlcfHdrtxbxTxt, &TkwFIBBase::FlcbPlcfHdrtxbxTxt},
      {0x02E2, &TkwFIBBase::FfcPlfLst, &TkwFIBBase::FlcbPlfLst},
      {0x02EA, &TkwFIBBase::FfcPlfLfo, &TkwFIBBase::FlcbPlfLfo},
  };
  for (const auto& pair : kPairs) {
    binaryReader.Seek(pair.Offset, TkwSeekOrigin::soBegin);
    this->*pair.Fc = next();
    this->*pair.Lcb = next();
  }
  // fcPlcfFldMom, fcPlcfFldFtn, fcPlcfFldHdr, fcPlcfFldAtn, fcPlcfFldEdn, fcPlcfFldTxbx, fcPlcffldHdrTxbx.
  static constexpr std::int64_t kFieldTables[] = {0x011A, 0x012A, 0x0122, 0x0132, 0x021A, 0x0262, 0x0272};
  for (std::size_t i = 0; i < FPlcfFld.size(); ++i) {
    binaryReader.Seek(kFieldTables[i], TkwSeekOrigin::soBegin);
    FPlcfFld[i].first = next();
    FPlcfFld[i].second = next();
  }
}

// ---------------------------------------------------------------------------------------------------------
// TkwDocSpecificProperties

TkwDocSpecificProperties::TkwDocSpecificProperties() = default;
TkwDocSpecificProperties::~TkwDocSpecificProperties() = default;

flow::TkwTable& TkwDocSpecificProperties::EnsureTable() {
  if (FTable == nullptr) SetTable(std::make_unique<flow::TkwTable>());
  return *FTable;
}

void TkwDocSpecificProperties::SetTable(std::unique_ptr<flow::TkwTable> value) noexcept {
  FOwnTable = std::move(value);
  FTable = FOwnTable.get();
  FDeleteTable = true;
}

void TkwDocSpecificProperties::ShareTable(flow::TkwTable* value) noexcept {
  FOwnTable.reset();
  FTable = value;
  FDeleteTable = false;
}

void TkwDocSpecificProperties::Assign(const TkwDocSpecificProperties& source,
                                      TkwDocSpecificProperties& dest) noexcept {
  dest.FLocationOffset = source.FLocationOffset;
  dest.FIsBinaryData = source.FIsBinaryData;
  dest.FIsSpecial = source.FIsSpecial;
  dest.FIsSymbol = source.FIsSymbol;
  dest.FIsParaInTable = source.FIsParaInTable;
  dest.FLastParaOfCell = source.FLastParaOfCell;
  dest.FLastParaOfRow = source.FLastParaOfRow;
  dest.FIsEmbeddedObject = source.FIsEmbeddedObject;
  dest.FVanished = source.FVanished;
  dest.FSymbolFontIndex = source.FSymbolFontIndex;
  dest.FTableNestedLevel = source.FTableNestedLevel;
  dest.FSymbolChar = source.FSymbolChar;
}

std::unique_ptr<TkwDocSpecificProperties> TkwDocSpecificProperties::Clone() const {
  auto copy = std::make_unique<TkwDocSpecificProperties>();
  Assign(*this, *copy);
  return copy;
}

}  // namespace kw::readers
