#pragma once

// The PDF back end of the export engine: writes a recorded document as a classic PDF file (header, objects
// in the order they are produced, one cross-reference table, trailer), and offers the object-writing
// primitives that the page, graphics, image and font writers build on.

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "DateTime.h"
#include "Streams.h"
#include "kwvCustomPlainSheetEngine.h"
#include "kwvPDFEngineSettings.h"
#include "kwvPDFFontSubstitution.h"

namespace kw::writer {

inline constexpr const char* kPDFCRLF = "\r\n";
// The /Producer of the information dictionary.
inline constexpr const char* kPDFProducer = "Corvella Writer4.0.0.516";

// Objects 1 to 5 are the catalog, the page tree, the information dictionary, the ProcSet array and the
// resources every page shares; NextObjNo hands out the rest in increasing order, and every number handed
// out is written before the cross-reference table. Object text is bytes. Owns its settings objects; the
// output is a file it owns, or the caller's user stream. Not thread-safe. A failed write closes the file,
// which the engine then removes, and the document ends with esError and the write error.
class TkwCustomPDFEngine : public TkwCustomPlainSheetEngine {
 public:
  explicit TkwCustomPDFEngine(TObject* owner = nullptr);
  ~TkwCustomPDFEngine() override;

  // BMP, JPEG and the two CCITT formats.
  bool IsImageFormatSupported(TkwOutputImageFormat format) override;

  // --- Settings (setters that take an object own it and free the one replaced) ---
  TkwPDFPreferences& GetPDFPreferences() noexcept { return static_cast<TkwPDFPreferences&>(GetPreferences()); }
  TkwCompression& GetCompression() noexcept { return *FCompression; }
  void SetCompression(std::unique_ptr<TkwCompression> value) noexcept;
  TkwViewerPreferences& GetViewerPreferences() noexcept { return *FViewerPreferences; }
  void SetViewerPreferences(std::unique_ptr<TkwViewerPreferences> value) noexcept;
  // Face names whose fonts are never embedded.
  const std::vector<UnicodeString>& GetFontEmbedExcludeList() const noexcept { return FFontEmbedExcludeList; }
  void SetFontEmbedExcludeList(std::vector<UnicodeString> value) { FFontEmbedExcludeList = std::move(value); }
  // Kept only; simple fonts are always written with WinAnsiEncoding.
  TkwPDFFontEncoding GetFontEncoding() const noexcept { return FFontEncoding; }
  void SetFontEncoding(TkwPDFFontEncoding value) noexcept { FFontEncoding = value; }

  // --- Number and object texts ---
  // Four decimals, "." as separator, never an exponent; values that are not finite numbers give 0.
  static std::string FloatToPDFStr(double value);
  static std::string GetObjRef(int objNo) { return std::to_string(objNo) + " 0 R"; }
  static std::string GetObjHeader(int objNo) { return std::to_string(objNo) + " 0 obj"; }
  // "D:yyyymmddhhnnss" and the zone as +hh'mm' or -hh'mm'; offsetMinutes is local time minus UTC.
  static std::string FormatCreationDate(const DateTimeParts& local, int offsetMinutes);
  // Minutes that local time at the given wall-clock time is ahead of UTC, daylight saving included.
  static int LocalZoneOffset(const DateTimeParts& local) noexcept;
  // MD5 of the bytes of s1 followed by those of s2.
  static MD5Digest MakeFileID(std::string_view s1, std::string_view s2);
  // Appends source to dest, zlib-compressed at level when enabled, else unchanged; the bytes appended.
  static std::int64_t CompressStream(std::span<const std::uint8_t> source, Stream& dest, TkwCompressionLevel level,
                                     bool enabled);
  // The name of variant j of image resource i in the shared resources.
  static std::string ImageResourceName(std::size_t i, std::size_t j);

  int GetLastObjNo() const noexcept { return FLastObjNo; }
  const std::string& GetCreationTime() const noexcept { return FCreationTime; }
  double GetPixelToPointMultiplier() const noexcept { return FPixelToPointMultiplier; }

 protected:
  void StartDocumentOutput() override;
  void EndDocumentOutput() override;
  std::unique_ptr<TkwPreferences> CreatePreferences() const override;
  int ExecuteSetupDialog() override { return kModalResultOk; }

  // --- Writing primitives ---
  int NextObjNo() noexcept { return ++FLastObjNo; }
  // Records where object objNo starts, counted from the start of the file.
  void AddXRef(std::int64_t offset, int objNo);
  // Writes object objNo: text containing CR LF is bracketed as a dictionary; without closeObj the caller
  // continues the object (a stream).
  void WriteObjStr(std::string_view text, int objNo, bool closeObj);
  // Writes a stream object: its dictionary (entries, then /Length as a reference to a new length object
  // and, when compressing, the Flate filter), the data compressed and encrypted, then the length object.
  void WriteStreamObj(int objNo, std::string_view entries, std::span<const std::uint8_t> data);
  // Bytes straight to the output.
  void WriteBytes(std::string_view bytes);
  // The number of bytes written since the header's first byte.
  std::int64_t GetOutputSize() const;

  // --- Texts of the document objects ---
  virtual std::string GetCatalogObjStr();
  virtual std::string GetTrailerEntries();
  std::string GetPagesObjStr() const;
  std::string GetResourcesObjStr() const;
  std::string GetProcSetObjStr() const;
  std::string GetInfoObjStr();
  // The value as a text string in hex: PDFDocEncoding when every character fits, else FE FF UTF-16BE.
  std::string TextStringToHex(std::u16string_view value, int objNo);

  // --- Encryption; the base writes in the clear ---
  virtual void WriteEncryptDictionary() {}
  virtual void EncryptStream(std::vector<std::uint8_t>& data, int generation, int objNo) {}
  virtual std::string EncryptString(std::string_view bytes, int objNo) { return std::string(bytes); }
  // The identifier written as /ID: MakeFileID of the file name and the creation date.
  virtual MD5Digest GetFileID() const;

  // --- Per-document lists that the page, image, font and graphics writers fill ---
  // Index page number - 1; null for pages not rendered.
  std::vector<std::unique_ptr<TkwPageInfo>>& GetPageList() noexcept { return FPageList; }
  // Pattern resource name (without the slash) and object number.
  std::vector<std::pair<std::string, int>>& GetPatternList() noexcept { return FPatternList; }
  // The dictionary object number of font i, named /F + i.
  std::vector<int>& GetFontTable() noexcept { return FFontTable; }
  // Per image resource index, the variants written.
  std::vector<std::vector<std::unique_ptr<TkwPDFImageSettings>>>& GetImageSettingsList() noexcept {
    return FImageSettings;
  }
  // Lives with the engine, not the document.
  std::vector<std::unique_ptr<TkwPDGState>>& GetPDGStateList() noexcept { return FPDGStateList; }
  // The background image XObject; -1 when there is none.
  int FBGImageObj = -1;
  // The ICC colour space array offered as /CS0; 0 when there is none.
  int FColourSpaceObject = 0;

  // --- Font substitution: what text taught about installed faces, kept for the engine's life ---
  TkwMapFont& GetMapFont() noexcept { return FMapFont; }

 private:
  void WriteHeader();
  void WriteDocumentObjects();
  // Writes a null object for every number handed out but never written.
  void WriteMissingObjects();
  void WriteXRefAndTrailer();
  void CloseOutput() noexcept;
  void ClearDocumentLists() noexcept;

  std::unique_ptr<TkwCompression> FCompression = std::make_unique<TkwCompression>();
  std::unique_ptr<TkwViewerPreferences> FViewerPreferences = std::make_unique<TkwViewerPreferences>();
  std::vector<UnicodeString> FFontEmbedExcludeList;
  TkwPDFFontEncoding FFontEncoding = TkwPDFFontEncoding::feWinAnsiEncoding;
  double FPixelToPointMultiplier;

  std::unique_ptr<FileStream> FOwnedOutput;
  Stream* FOutputStream = nullptr;
  std::int64_t FOutputStart = 0;
  // Offset of each object by number; -1 while not written. Entry 0 is unused.
  std::vector<std::int64_t> FXRefTable;
  int FLastObjNo = 0;
  std::string FCreationTime;
  std::vector<std::unique_ptr<TkwPageInfo>> FPageList;
  std::vector<std::pair<std::string, int>> FPatternList;
  std::vector<int> FFontTable;
  std::vector<std::vector<std::unique_ptr<TkwPDFImageSettings>>> FImageSettings;
  std::vector<std::unique_ptr<TkwPDGState>> FPDGStateList;
  TkwMapFont FMapFont;
};

}  // namespace kw::writer
