#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>
#include <vector>

#include "Object.h"
#include "Streams.h"
#include "Strings.h"
#include "kwCompoundFile.h"

namespace kw::flow {
class TkwTable;
}

namespace kw::readers {

// Word versions before Word 6 wrote no compound file: their files start with their own header, which `head`
// (the first bytes of a file, six are enough) is checked for.
bool IsEarlyWordFile(std::span<const std::uint8_t> head);

// The streams of a Word 97-2003 compound file (512- or 4096-byte sectors), copied into memory: WordDocument,
// the table stream that the FIB names, Data and the two property-set streams. Only the root storage's own
// streams are taken, never those of embedded objects. Sector chains end at the end mark, at any other special
// sector number, at a sector already visited or at a sector outside the file, so damaged files give short
// streams rather than endless ones. Raises EDOCXExceptions for files it cannot show (not a compound file, no
// WordDocument or table stream, an older Word version, encryption); ExInvalidBuffer for a WordDocument stream
// too short for the FIB's first fields. Not thread-safe.
class TkwOLESSRoot {
 public:
  TkwOLESSRoot() = default;
  TkwOLESSRoot(const TkwOLESSRoot&) = delete;
  TkwOLESSRoot& operator=(const TkwOLESSRoot&) = delete;

  // Reads the container held by the reader (whatever its position) and fills the streams. Answers the size
  // of the last directory entry kept.
  std::int64_t CreateDocumentpart(TkwBinaryReader& binaryReader);

  MemoryStream& GetWordDocumentStream() noexcept { return FWordDocumentStream; }
  MemoryStream& GetTableStream() noexcept { return FTableStream; }
  MemoryStream& GetDataStream() noexcept { return FDataStream; }
  MemoryStream& GetSummaryInformationStream() noexcept { return FSummaryInformationStream; }
  MemoryStream& GetDocumentSummaryInformationStream() noexcept { return FDocumentSummaryInformationStream; }

  // Byte offset of a stream's first sector: in the file for regular sectors, in the mini stream for mini
  // sectors; -1 when the stream was not found. Start sectors are 0 when not found.
  std::int64_t GetWordDocumentStreamOffset() const noexcept { return FWordDocumentStreamOffset; }
  std::int64_t GetTableStreamOffset() const noexcept { return FTableStreamOffset; }
  std::int64_t GetDataStreamOffset() const noexcept { return FDataStreamOffset; }
  std::int64_t GetSummaryInformationStreamOffset() const noexcept { return FSummaryInformationStreamOffset; }
  std::int64_t GetDocumentSummaryInformationStreamOffset() const noexcept {
    return FDocumentSummaryInformationStreamOffset;
  }
  std::int64_t GetWordDocumentStreamStartSector() const noexcept { return FWordDocumentStreamStartSector; }
  std::int64_t GetTableStreamStartSector() const noexcept { return FTableStreamStartSector; }
  std::int64_t GetDataStreamStartSector() const noexcept { return FDataStreamStartSector; }
  std::int64_t GetSummaryInformationStreamStartSector() const noexcept {
    return FSummaryInformationStreamStartSector;
  }
  std::int64_t GetDocumentSummaryInformationStreamStartSector() const noexcept {
    return FDocumentSummaryInformationStreamStartSector;
  }

  // The sector allocation tables as read from the file.
  const std::vector<std::uint32_t>& GetFat() const noexcept { return FFat; }
  const std::vector<std::uint32_t>& GetMiniFat() const noexcept { return FMiniFat; }

 private:
  struct TStreamSlot {
    std::int64_t& Offset;
    std::int64_t& StartSector;
    MemoryStream& Stream;
  };

  static void CopyStream(const TkwCompoundFile& file, const TkwDirectoryEntries& entry, TStreamSlot slot);

  std::int64_t FWordDocumentStreamOffset = -1;
  std::int64_t FTableStreamOffset = -1;
  std::int64_t FDataStreamOffset = -1;
  std::int64_t FSummaryInformationStreamOffset = -1;
  std::int64_t FDocumentSummaryInformationStreamOffset = -1;
  std::int64_t FWordDocumentStreamStartSector = 0;
  std::int64_t FTableStreamStartSector = 0;
  std::int64_t FDataStreamStartSector = 0;
  std::int64_t FSummaryInformationStreamStartSector = 0;
  std::int64_t FDocumentSummaryInformationStreamStartSector = 0;
  std::vector<std::uint32_t> FFat;
  std::vector<std::uint32_t> FMiniFat;
  MemoryStream FWordDocumentStream;
  MemoryStream FTableStream;
  MemoryStream FDataStream;
  MemoryStream FSummaryInformationStream;
  MemoryStream FDocumentSummaryInformationStream;
};

// The fields of the File Information Block at the start of the WordDocument stream that the reader uses
// (fc: offset in the table stream, lcb: length in bytes, ccp: count of characters). The constructor first
// refuses files this reader cannot show (EDOCXExceptions, see CheckFileIdentity); a stream too short for a
// field raises ExInvalidBuffer. The reader is only read, not kept.
class TkwFIBBase {
 public:
  explicit TkwFIBBase(TkwBinaryReader& binaryReader);

  // Raises EDOCXExceptions unless the FIB's first fields show an unencrypted Word 97 or later document:
  // "not a Word document" for a foreign identification word, "unsupported Word version" for Word 6/95 and
  // earlier files, "encrypted document" for encrypted or obfuscated ones.
  static void CheckFileIdentity(TkwBinaryReader& binaryReader);

  std::int64_t GetFWhichTableStream() const noexcept { return FFWhichTableStream; }
  std::int64_t GetfcMin() const noexcept { return FfcMin; }
  std::int64_t GetfcMac() const noexcept { return FfcMac; }
  std::int64_t GetccpText() const noexcept { return FccpText; }
  std::int64_t GetccpFtn() const noexcept { return FccpFtn; }
  std::int64_t GetccpHdd() const noexcept { return FccpHdd; }
  std::int64_t GetccpAtn() const noexcept { return FccpAtn; }
  std::int64_t GetccpEdn() const noexcept { return FccpEdn; }
  std::int64_t GetccpTxbx() const noexcept { return FccpTxbx; }
  std::int64_t GetccpHdrTxbx() const noexcept { return FccpHdrTxbx; }
  std::int64_t GetfcStshf() const noexcept { return FfcStshf; }
  std::int64_t GetlcbStshf() const noexcept { return FlcbStshf; }
  std::int64_t GetfcPlcfSed() const noexcept { return FfcPlcfSed; }
  std::int64_t GetlcbPlcfSed() const noexcept { return FlcbPlcfSed; }
  std::int64_t GetfcPlcfHdd() const noexcept { return FfcPlcfHdd; }
  std::int64_t GetlcbPlcfHdd() const noexcept { return FlcbPlcfHdd; }
  std::int64_t GetfcPlcfBteChpx() const noexcept { return FfcPlcfBteChpx; }
  std::int64_t GetlcbPlcfBteChpx() const noexcept { return FlcbPlcfBteChpx; }
  std::int64_t GetfcPlcfBtePapx() const noexcept { return FfcPlcfBtePapx; }
  std::int64_t GetlcbPlcfBtePapx() const noexcept { return FlcbPlcfBtePapx; }
  std::int64_t GetfcSttbfFfn() const noexcept { return FfcSttbfFfn; }
  std::int64_t GetlcbSttbfFfn() const noexcept { return FlcbSttbfFfn; }
  std::int64_t GetfcDop() const noexcept { return FfcDop; }
  std::int64_t GetlcbDop() const noexcept { return FlcbDop; }
  std::int64_t GetfcClx() const noexcept { return FfcClx; }
  std::int64_t GetlcbClx() const noexcept { return FlcbClx; }
  std::int64_t GetfcPlcSpaMom() const noexcept { return FfcPlcSpaMom; }
  std::int64_t GetlcbPlcSpaMom() const noexcept { return FlcbPlcSpaMom; }
  std::int64_t GetfcPlcSpaHdr() const noexcept { return FfcPlcSpaHdr; }
  std::int64_t GetlcbPlcSpaHdr() const noexcept { return FlcbPlcSpaHdr; }
  std::int64_t GetfcDggInfo() const noexcept { return FfcDggInfo; }
  std::int64_t GetlcbDggInfo() const noexcept { return FlcbDggInfo; }
  std::int64_t GetfcPlcftxbxTxt() const noexcept { return FfcPlcftxbxTxt; }
  std::int64_t GetlcbPlcftxbxTxt() const noexcept { return FlcbPlcftxbxTxt; }
  std::int64_t GetfcPlcfHdrtxbxTxt() const noexcept { return FfcPlcfHdrtxbxTxt; }
  std::int64_t GetlcbPlcfHdrtxbxTxt() const noexcept { return FlcbPlcfHdrtxbxTxt; }
  std::int64_t GetfcPlfLst() const noexcept { return FfcPlfLst; }
  std::int64_t GetlcbPlfLst() const noexcept { return FlcbPlfLst; }
  std::int64_t GetfcPlfLfo() const noexcept { return FfcPlfLfo; }
  std::int64_t GetlcbPlfLfo() const noexcept { return FlcbPlfLfo; }
  // The field table of story i, in TkwDOCMainDocumentParser::StoryNames order (i below 7).
  std::int64_t GetfcPlcfFld(std::size_t i) const noexcept { return FPlcfFld[i].first; }
  std::int64_t GetlcbPlcfFld(std::size_t i) const noexcept { return FPlcfFld[i].second; }

 private:
  std::int64_t FFWhichTableStream = 0;
  std::int64_t FfcMin = 0, FfcMac = 0;
  std::int64_t FccpText = 0, FccpFtn = 0, FccpHdd = 0;
  std::int64_t FccpAtn = 0, FccpEdn = 0, FccpTxbx = 0, FccpHdrTxbx = 0;
  std::int64_t FfcStshf = 0, FlcbStshf = 0;
  std::int64_t FfcPlcfSed = 0, FlcbPlcfSed = 0;
  std::int64_t FfcPlcfHdd = 0, FlcbPlcfHdd = 0;
  std::int64_t FfcPlcfBteChpx = 0, FlcbPlcfBteChpx = 0;
  std::int64_t FfcPlcfBtePapx = 0, FlcbPlcfBtePapx = 0;
  std::int64_t FfcSttbfFfn = 0, FlcbSttbfFfn = 0;
  std::int64_t FfcDop = 0, FlcbDop = 0;
  std::int64_t FfcClx = 0, FlcbClx = 0;
  std::int64_t FfcPlcSpaMom = 0, FlcbPlcSpaMom = 0;
  std::int64_t FfcPlcSpaHdr = 0, FlcbPlcSpaHdr = 0;
  std::int64_t FfcDggInfo = 0, FlcbDggInfo = 0;
  std::int64_t FfcPlcftxbxTxt = 0, FlcbPlcftxbxTxt = 0;
  std::int64_t FfcPlcfHdrtxbxTxt = 0, FlcbPlcfHdrtxbxTxt = 0;
  std::int64_t FfcPlfLst = 0, FlcbPlfLst = 0;
  std::int64_t FfcPlfLfo = 0, FlcbPlfLfo = 0;
  std::array<std::pair<std::int64_t, std::int64_t>, 7> FPlcfFld{};
};

// One property modifier of a grpprl: the parts of its sprm code and where its operand lies. A value.
class TkwPRL {
 public:
  TkwPRL() = default;
  TkwPRL(int ispmd, int sgc, int spra, int operandSize, std::int64_t offset) noexcept
      : FIspmd(ispmd), FSgc(sgc), FSpra(spra), FOperandSize(operandSize), FOffset(offset) {}

  // The operation within its group (bits 0-8 of the sprm).
  int GetIspmd() const noexcept { return FIspmd; }
  void SetIspmd(int value) noexcept { FIspmd = value; }
  // The group (bits 10-12): 1 paragraph, 2 character, 3 picture, 4 section, 5 table.
  int GetSgc() const noexcept { return FSgc; }
  void SetSgc(int value) noexcept { FSgc = value; }
  // The operand size class (bits 13-15).
  int GetSpra() const noexcept { return FSpra; }
  void SetSpra(int value) noexcept { FSpra = value; }
  int GetOperandSize() const noexcept { return FOperandSize; }
  void SetOperandSize(int value) noexcept { FOperandSize = value; }
  // Position of the operand in the data of the reader the modifiers are applied with.
  std::int64_t GetOffset() const noexcept { return FOffset; }
  void SetOffset(std::int64_t value) noexcept { FOffset = value; }

 private:
  int FIspmd = 0;
  int FSgc = 0;
  int FSpra = 0;
  int FOperandSize = 0;
  std::int64_t FOffset = 0;
};

using TkwPRLList = std::vector<TkwPRL>;

// One paragraph run of a story: where it begins (a character position in its story), its paragraph style
// and its modifiers, shared with the other runs of the same property record.
struct TkwDocParagraph {
  std::int64_t CP = 0;
  std::int64_t ISTD = 0;
  std::shared_ptr<const TkwPRLList> PRL;
  // Ends at a paragraph mark inside its property run, not at the run's end: the run's cell and row ends
  // are not its own.
  bool InsideRun = false;
};

// One character run of a story: where it begins in its story and its modifiers.
struct TkwDocCharacter {
  std::int64_t CP = 0;
  std::shared_ptr<const TkwPRLList> PRL;
};

// What the reader records per paragraph or run beside the flow model's formatting; hung on AdditionalInfo
// of paragraph and run properties. The table that table modifiers write to is made on first use and owned
// (DeleteTable) unless a table open in the document is shared in, which must then outlive the record.
// Not thread-safe.
class TkwDocSpecificProperties : public TObject {
 public:
  TkwDocSpecificProperties();
  TkwDocSpecificProperties(const TkwDocSpecificProperties&) = delete;
  TkwDocSpecificProperties& operator=(const TkwDocSpecificProperties&) = delete;
  ~TkwDocSpecificProperties() override;

  // Picture location in the Data stream.
  std::int64_t GetLocationOffset() const noexcept { return FLocationOffset; }
  void SetLocationOffset(std::int64_t value) noexcept { FLocationOffset = value; }
  // The run's data lies in the Data stream.
  bool GetIsBinaryData() const noexcept { return FIsBinaryData; }
  void SetIsBinaryData(bool value) noexcept { FIsBinaryData = value; }
  bool GetIsSpecial() const noexcept { return FIsSpecial; }
  void SetIsSpecial(bool value) noexcept { FIsSpecial = value; }
  bool GetIsSymbol() const noexcept { return FIsSymbol; }
  void SetIsSymbol(bool value) noexcept { FIsSymbol = value; }
  bool GetIsParaInTable() const noexcept { return FIsParaInTable; }
  void SetIsParaInTable(bool value) noexcept { FIsParaInTable = value; }
  // Ends a cell of an inner table.
  bool GetLastParaOfCell() const noexcept { return FLastParaOfCell; }
  void SetLastParaOfCell(bool value) noexcept { FLastParaOfCell = value; }
  // Ends a table row.
  bool GetLastParaOfRow() const noexcept { return FLastParaOfRow; }
  void SetLastParaOfRow(bool value) noexcept { FLastParaOfRow = value; }
  bool GetIsEmbeddedObject() const noexcept { return FIsEmbeddedObject; }
  void SetIsEmbeddedObject(bool value) noexcept { FIsEmbeddedObject = value; }
  // Not shown whatever the run's hidden property says: deleted with changes tracked, or hidden as a part
  // of a field or a special mark.
  bool GetVanished() const noexcept { return FVanished; }
  void SetVanished(bool value) noexcept { FVanished = value; }
  int GetSymbolFontIndex() const noexcept { return FSymbolFontIndex; }
  void SetSymbolFontIndex(int value) noexcept { FSymbolFontIndex = value; }
  // Table depth, 1 for a table in the body.
  int GetTableNestedLevel() const noexcept { return FTableNestedLevel; }
  void SetTableNestedLevel(int value) noexcept { FTableNestedLevel = value; }
  char16_t GetSymbolChar() const noexcept { return FSymbolChar; }
  void SetSymbolChar(char16_t value) noexcept { FSymbolChar = value; }

  // Null until a table is shared in or made.
  flow::TkwTable* GetTable() const noexcept { return FTable; }
  // The table, made (and owned) when there is none yet.
  flow::TkwTable& EnsureTable();
  // Takes the table (null: none, until the next EnsureTable); DeleteTable becomes true.
  void SetTable(std::unique_ptr<flow::TkwTable> value) noexcept;
  // Refers to a table owned elsewhere; DeleteTable becomes false.
  void ShareTable(flow::TkwTable* value) noexcept;
  bool GetDeleteTable() const noexcept { return FDeleteTable; }

  // Copies every field but the table and its ownership.
  static void Assign(const TkwDocSpecificProperties& source, TkwDocSpecificProperties& dest) noexcept;
  std::unique_ptr<TkwDocSpecificProperties> Clone() const;

 private:
  std::int64_t FLocationOffset = 0;
  bool FIsBinaryData = false;
  bool FIsSpecial = false;
  bool FIsSymbol = false;
  bool FIsParaInTable = false;
  bool FLastParaOfCell = false;
  bool FLastParaOfRow = false;
  bool FIsEmbeddedObject = false;
  bool FVanished = false;
  int FSymbolFontIndex = 0;
  int FTableNestedLevel = 1;
  char16_t FSymbolChar = 0;
  flow::TkwTable* FTable = nullptr;  // FOwnTable or a shared table
  std::unique_ptr<flow::TkwTable> FOwnTable;
  bool FDeleteTable = true;
};

}  // namespace kw::readers
