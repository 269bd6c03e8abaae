#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Strings.h"
#include "kwvPDCMapParser.h"

namespace kw {

class TkwStream;

enum class TkwWritingMode : std::uint8_t { wmHorizontal, wmVertical };

// The CMap of a composite font: an Identity CMap, a predefined CMap read from a file of a CMap folder (with
// the CMaps it builds on through usecmap), or a CMap program embedded in the PDF file (with the files of the
// folder its usecmap leads to); a predefined or Identity CMap may carry a companion CMap that maps CIDs to
// Unicode. Files are read whole and closed while the CMap is made; the parsed programs of files are kept for
// the process and shared, read-only, by every CMap made from the same file. Owned by its font; immutable once
// made. Never raises for missing or malformed files.
class TkwPDCMap {
 public:
  TkwPDCMap(const TkwPDCMap&) = delete;
  TkwPDCMap& operator=(const TkwPDCMap&) = delete;
  ~TkwPDCMap();

  // A CMap by name from the folder cMapPath; nullptr when the name is neither an Identity name nor a safe
  // name of a regular file there.
  [[nodiscard]] static std::unique_ptr<TkwPDCMap> MakeCMap(const AnsiString& aCollection, const AnsiString& acMapName,
                                                           const AnsiString& acMapPath);
  // A CMap from the decoded data of an embedded CMap stream (reset first); a usecmap in it names a file of
  // the folder cMapPath.
  [[nodiscard]] static std::unique_ptr<TkwPDCMap> MakeCMapFromStream(TkwStream& aStream, const AnsiString& aCollection,
                                                                     const AnsiString& acMapName,
                                                                     const AnsiString& acMapPath = DefaultCMapPath());
  // The folder of the predefined CMap files this build links.
  static AnsiString DefaultCMapPath();
  // The programs of the folder's files that a usecmap of name leads to, nearest first: the file name names,
  // the one that file uses, and so on; a name that is not a safe name of a file there, or that the chain met
  // before, ends it. Parsed files are shared as for MakeCMap.
  [[nodiscard]] static std::vector<std::shared_ptr<const TkwPDCMapParser>> LoadUseChain(const AnsiString& folder,
                                                                                       AnsiString name);

  // Decodes the code at the 1-based position index of str (each position holding one byte of a PDF string)
  // and sets processed to the number of positions it took; answers the CID, or with no embedded program and
  // a Unicode companion its Unicode value; 65535 when unmapped.
  std::uint16_t GetCID(std::u16string_view str, int index, int& processed, bool isEmbeded) const;
  // The number of positions the code at the 1-based position index takes (at least 1 while index lies in
  // str, never past its end).
  int GetCodeLength(std::u16string_view str, int index) const;

  const AnsiString& GetcMapName() const noexcept { return FcMapName; }
  const AnsiString& GetCollection() const noexcept { return FCollection; }
  TkwWritingMode GetWMode() const noexcept { return FWMode; }
  // The program of a file or embedded CMap; nullptr for an Identity CMap.
  const TkwPDCMapParser* GetCMapParser() const noexcept { return FCMapParser.get(); }
  // The CID-to-Unicode companion, nullptr when there is none.
  const TkwPDCMapParser* GetUCSParser() const noexcept { return FUCSParser.get(); }
  // The CMaps the program builds on, nearest first.
  std::size_t GetUsedCMapCount() const noexcept { return FUsedCMaps.size(); }

 private:
  TkwPDCMap(AnsiString cMapName, AnsiString collection);
  [[nodiscard]] static std::unique_ptr<TkwPDCMap> CreateFromFile(const AnsiString& folder,
                                                                 const AnsiString& collection,
                                                                 const AnsiString& cMapName);
  [[nodiscard]] static std::unique_ptr<TkwPDCMap> CreateFromStream(std::vector<std::uint8_t> data,
                                                                   const AnsiString& cMapName,
                                                                   const AnsiString& collection,
                                                                   const AnsiString& folder);
  void LoadUsedCMaps(const AnsiString& folder);
  int MapChain(std::uint32_t code) const;

  AnsiString FcMapName;
  AnsiString FCollection;
  TkwWritingMode FWMode = TkwWritingMode::wmHorizontal;
  std::shared_ptr<const TkwPDCMapParser> FCMapParser;
  std::shared_ptr<const TkwPDCMapParser> FUCSParser;
  std::vector<std::shared_ptr<const TkwPDCMapParser>> FUsedCMaps;
};

}  // namespace kw
