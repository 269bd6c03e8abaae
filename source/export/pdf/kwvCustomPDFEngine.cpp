#include "kwvCustomPDFEngine.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "Exceptions.h"
#include "Numbers.h"
#include "kwvConvUtils.h"
#include "kwvPDTextString.h"
#include "kwvUtils.h"

namespace kw::writer {
namespace {

constexpr int kCatalogObj = 1;
constexpr int kPagesObj = 2;
constexpr int kInfoObj = 3;
constexpr int kProcSetObj = 4;
constexpr int kResourcesObj = 5;

const char* VersionText(TkwPDFSubVersion version) noexcept {
  switch (version) {
    case TkwPDFSubVersion::sPDF_VER14: return "1.4";
    case TkwPDFSubVersion::sPDF_VER15: return "1.5";
    case TkwPDFSubVersion::sPDF_VER16: return "1.6";
    default: return "1.7";
  }
}

bool IsBlank(std::u16string_view text) noexcept {
  for (char16_t c : text) {
    if (c > u' ') return false;
  }
  return true;
}

std::span<const std::uint8_t> Bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

TkwCustomPDFEngine::TkwCustomPDFEngine(TObject* owner)
    : TkwCustomPlainSheetEngine(owner), FPixelToPointMultiplier(72.0 / EngineScreenPPI()) {
  InitPreferences();
  SetFileExtension("pdf");
  SetFileDescription(u"PDF Files");
  SetCapabilities({TkwCapabilityKind::ckText, TkwCapabilityKind::ckImage, TkwCapabilityKind::ckShape,
                   TkwCapabilityKind::ckImageStretch, TkwCapabilityKind::ckImageFrame, TkwCapabilityKind::ckInputRes,
                   TkwCapabilityKind::ckImageReusable});
}

TkwCustomPDFEngine::~TkwCustomPDFEngine() { CloseOutput(); }

std::unique_ptr<TkwPreferences> TkwCustomPDFEngine::CreatePreferences() const {
  return std::make_unique<TkwPDFPreferences>();
}

bool TkwCustomPDFEngine::IsImageFormatSupported(TkwOutputImageFormat format) {
  return format == TkwOutputImageFormat::ifBMP || format == TkwOutputImageFormat::ifJPEG ||
         format == TkwOutputImageFormat::ifCCITT3 || format == TkwOutputImageFormat::ifCCITT4;
}

void TkwCustomPDFEngine::SetCompression(std::unique_ptr<TkwCompression> value) noexcept {
  if (value) FCompression = std::move(value);
}

void TkwCustomPDFEngine::SetViewerPreferences(std::unique_ptr<TkwViewerPreferences> value) noexcept {
  if (value) FViewerPreferences = std::move(value);
}

// --- Number and object texts ---

std::string TkwCustomPDFEngine::FloatToPDFStr(double value) {
  if (!std::isfinite(value)) value = 0;
  return FormatFixed(value, 4);
}

std::string TkwCustomPDFEngine::FormatCreationDate(const DateTimeParts& local, int offsetMinutes) {
  char text[64];
  const int magnitude = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
  std::snprintf(text, sizeof text, "D:%04d%02d%02d%02d%02d%02d%c%02d'%02d'", local.Year, local.Month, local.Day,
                local.Hour, local.Minute, local.Second, offsetMinutes < 0 ? '-' : '+', magnitude / 60 % 100,
                magnitude % 60);
  return text;
}

int TkwCustomPDFEngine::LocalZoneOffset(const DateTimeParts& local) noexcept {
  std::tm tm{};
  tm.tm_year = local.Year - 1900;
  tm.tm_mon = local.Month - 1;
  tm.tm_mday = local.Day;
  tm.tm_hour = local.Hour;
  tm.tm_min = local.Minute;
  tm.tm_sec = local.Second;
  tm.tm_isdst = -1;  // the rule in force at that time
  if (std::mktime(&tm) == std::time_t(-1)) return 0;
  return int(tm.tm_gmtoff / 60);
}

MD5Digest TkwCustomPDFEngine::MakeFileID(std::string_view s1, std::string_view s2) {
  TkwMD5 md5;
  md5.Initilize();
  md5.Update(Bytes(s1));
  md5.Update(Bytes(s2));
  MD5Digest digest{};
  md5.Finalize(digest);
  return digest;
}

std::int64_t TkwCustomPDFEngine::CompressStream(std::span<const std::uint8_t> source, Stream& dest,
                                                TkwCompressionLevel level, bool enabled) {
  if (!enabled) {
    dest.WriteBuffer(source.data(), source.size());
    return std::int64_t(source.size());
  }
  TkwCompression settings;
  settings.SetLevel(level);
  uLongf size = compressBound(uLong(source.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, source.data(), uLong(source.size()), settings.GetZLibLevel()) != Z_OK) {
    throw EWriteError();
  }
  dest.WriteBuffer(packed.data(), size);
  return std::int64_t(size);
}

std::string TkwCustomPDFEngine::ImageResourceName(std::size_t i, std::size_t j) {
  // A separator keeps resource 1 variant 11 apart from resource 11 variant 1.
  return "/Img" + std::to_string(i) + "_" + std::to_string(j);
}

// --- Writing primitives ---

void TkwCustomPDFEngine::WriteBytes(std::string_view bytes) {
  if (!FOutputStream) throw EWriteError();
  FOutputStream->WriteBuffer(bytes.data(), bytes.size());
}

std::int64_t TkwCustomPDFEngine::GetOutputSize() const {
  return FOutputStream ? FOutputStream->GetSize() - FOutputStart : 0;
}

void TkwCustomPDFEngine::AddXRef(std::int64_t offset, int objNo) {
  if (objNo <= 0) return;
  if (FXRefTable.size() <= std::size_t(objNo)) FXRefTable.resize(std::size_t(objNo) + 1, -1);
  // The first offset recorded for a number is the one the table gives.
  if (FXRefTable[std::size_t(objNo)] < 0) FXRefTable[std::size_t(objNo)] = offset;
}

void TkwCustomPDFEngine::WriteObjStr(std::string_view text, int objNo, bool closeObj) {
  std::string out = GetObjHeader(objNo) + kPDFCRLF;
  if (text.find(kPDFCRLF) != std::string_view::npos) {
    out += "<<";
    out += kPDFCRLF;
    out += text;
    out += ">>";
  } else {
    out += text;
  }
  out += kPDFCRLF;
  if (closeObj) out += std::string("endobj") + kPDFCRLF;
  AddXRef(GetOutputSize(), objNo);
  WriteBytes(out);
}

void TkwCustomPDFEngine::WriteStreamObj(int objNo, std::string_view entries, std::span<const std::uint8_t> data) {
  const int lengthObj = NextObjNo();
  std::string dictionary(entries);
  dictionary += "/Length " + GetObjRef(lengthObj);
  if (FCompression->GetEnabled()) dictionary += "/Filter /FlateDecode";
  dictionary += kPDFCRLF;
  WriteObjStr(dictionary, objNo, false);
  WriteBytes(std::string("stream") + kPDFCRLF);
  MemoryStream packed;
  CompressStream(data, packed, FCompression->GetLevel(), FCompression->GetEnabled());
  std::vector<std::uint8_t> bytes = packed.TakeData();
  EncryptStream(bytes, 0, objNo);
  WriteBytes({reinterpret_cast<const char*>(bytes.data()), bytes.size()});
  WriteBytes(std::string(kPDFCRLF) + "endstream" + kPDFCRLF + "endobj" + kPDFCRLF);
  WriteObjStr(std::to_string(bytes.size()), lengthObj, true);
}

// --- Document start and end ---

void TkwCustomPDFEngine::StartDocumentOutput() {
  CheckEncryptionAllowed();
  TkwCustomPlainSheetEngine::StartDocumentOutput();
  ClearDocumentLists();
  if (GetPreferences().GetOutputToUserStream()) {
    FOutputStream = GetUserStream();
    if (!FOutputStream) throw EWriteError();
  } else {
    FOwnedOutput = CreateOutputFile(GetOutputFileName());
    FOutputStream = FOwnedOutput.get();
  }
  FOutputStart = FOutputStream->GetSize();
  FOutputStream->Seek(0, SeekOrigin::End);
  FLastObjNo = kResourcesObj;
  FBGImageObj = -1;
  FColourSpaceObject = 0;
  const DateTimeParts now = GetClock() ? GetClock()() : LocalNow();
  FCreationTime = FormatCreationDate(now, LocalZoneOffset(now));
  try {
    CreateEncryptionHandler();
    WriteHeader();
  } catch (...) {
    CloseOutput();
    throw;
  }
}

void TkwCustomPDFEngine::WriteHeader() {
  std::string header = std::string("%PDF-") + VersionText(GetPDFPreferences().GetVersion()) + kPDFCRLF;
  header += "%\xE2\xE3\xCF\xD3";
  header += kPDFCRLF;
  WriteBytes(header);
}

void TkwCustomPDFEngine::EndDocumentOutput() {
  TkwCustomPlainSheetEngine::EndDocumentOutput();
  try {
    WritePatterns();
    WriteDocumentObjects();
    WriteMissingObjects();
    WriteXRefAndTrailer();
    EndOfFileWritten();
  } catch (...) {
    // The file goes closed to the engine, which removes it.
    CloseOutput();
    ClearDocumentLists();
    throw;
  }
  CloseOutput();
  ClearDocumentLists();
}

void TkwCustomPDFEngine::WriteDocumentObjects() {
  WriteObjStr(GetCatalogObjStr() + kPDFCRLF, kCatalogObj, true);
  WriteThumbnails();
  WriteOutlines();
  WriteObjStr(GetPagesObjStr(), kPagesObj, true);
  WriteICCColourSpace();
  WriteObjStr(GetResourcesObjStr(), kResourcesObj, true);
  WriteObjStr(GetProcSetObjStr(), kProcSetObj, true);
  WriteFontObjects();
  WriteEncryptDictionary();
  WriteObjStr(GetInfoObjStr(), kInfoObj, true);
}

void TkwCustomPDFEngine::WriteMissingObjects() {
  for (int n = 1; n <= FLastObjNo; ++n) {
    if (std::size_t(n) >= FXRefTable.size() || FXRefTable[std::size_t(n)] < 0) WriteObjStr("null", n, true);
  }
}

void TkwCustomPDFEngine::WriteXRefAndTrailer() {
  const std::int64_t start = GetOutputSize();
  std::string out = std::string("xref") + kPDFCRLF + "0 " + std::to_string(FLastObjNo + 1) + kPDFCRLF;
  char entry[32];
  std::snprintf(entry, sizeof entry, "%.10d %.5d f\r\n", 0, 65535);
  out += entry;
  for (int n = 1; n <= FLastObjNo; ++n) {
    std::snprintf(entry, sizeof entry, "%.10lld %.5d n\r\n", static_cast<long long>(FXRefTable[std::size_t(n)]), 0);
    out += entry;
  }
  out += std::string("trailer") + kPDFCRLF + "<<" + kPDFCRLF + GetTrailerEntries() + kPDFCRLF + ">>" + kPDFCRLF +
         "startxref" + kPDFCRLF + std::to_string(start) + kPDFCRLF + "%%EOF";
  WriteBytes(out);
}

void TkwCustomPDFEngine::CloseOutput() noexcept {
  FOwnedOutput.reset();
  FOutputStream = nullptr;
}

void TkwCustomPDFEngine::ClearDocumentLists() noexcept {
  FXRefTable.clear();
  FPageList.clear();
  FPatternList.clear();
  FBitmapPatterns.clear();
  FFontTable.clear();
  FPDFFonts.clear();
  FEmbedAlways.clear();
  FImageSettings.clear();
  FStencilFills.clear();
  FPDGStateList.clear();
  FOpacityTags.clear();
  FBlendModeTags.clear();
  ClearPageOutputLists();
  FPDFEncrypt.reset();
  FEncryptionObjNo = 0;
}

// --- Texts of the document objects ---

std::string TkwCustomPDFEngine::GetCatalogObjStr() {
  return "/Type/Catalog/Pages " + GetObjRef(kPagesObj) + GetDocumentExtrasStr() +
         FViewerPreferences->GetViewerPreferences();
}

std::string TkwCustomPDFEngine::GetPagesObjStr() const {
  std::string kids;
  int count = 0;
  for (const auto& page : FPageList) {
    if (!page) continue;
    if (count++ > 0) kids += ' ';
    kids += GetObjRef(page->GetObjNo());
  }
  return "/Type/Pages/Count " + std::to_string(count) + "/Kids [" + kids + "]" + kPDFCRLF;
}

std::string TkwCustomPDFEngine::GetResourcesObjStr() const {
  std::string text;
  // One colour space dictionary holds the pattern space and the ICC space of the PDF/A levels.
  if (!FPatternList.empty() || FColourSpaceObject > 0) {
    text += "/ColorSpace <<";
    if (!FPatternList.empty()) text += "/CSP [/Pattern /DeviceRGB]";
    if (FColourSpaceObject > 0) text += "/CS0 " + GetObjRef(FColourSpaceObject);
    text += std::string(">>") + kPDFCRLF;
  }
  if (!FPatternList.empty()) {
    text += "/Pattern <<";
    for (const auto& [name, objNo] : FPatternList) text += "/" + name + " " + GetObjRef(objNo);
    text += std::string(">>") + kPDFCRLF;
  }
  if (!FFontTable.empty()) {
    text += "/Font <<";
    for (std::size_t i = 0; i < FFontTable.size(); ++i) {
      text += "/F" + std::to_string(i) + " " + GetObjRef(FFontTable[i]) + " ";
    }
    text += std::string(">>") + kPDFCRLF;
  }
  text += "/ProcSet " + GetObjRef(kProcSetObj);
  const bool background = GetBackgroundImage() && !GetBackgroundImage()->IsEmpty() && FBGImageObj > 0;
  bool images = background;
  for (const auto& variants : FImageSettings) images = images || !variants.empty();
  if (images) {
    text += "/XObject <<";
    for (std::size_t i = 0; i < FImageSettings.size(); ++i) {
      for (std::size_t j = 0; j < FImageSettings[i].size(); ++j) {
        text += ImageResourceName(i, j) + " " + GetObjRef(FImageSettings[i][j]->GetObjNo());
      }
    }
    if (background) text += " /Img0 " + GetObjRef(FBGImageObj);
    text += " >>";
  }
  if (!FPDGStateList.empty()) {
    text += "/ExtGState <<";
    for (const auto& state : FPDGStateList) text += state->GetTag() + " " + GetObjRef(state->GetObjNo());
    text += ">>";
  }
  return text + kPDFCRLF;
}

std::string TkwCustomPDFEngine::GetProcSetObjStr() const {
  std::string text = "[/PDF";
  if (GetItemsToRender().Contains(TkwItemsToRenderKind::irText)) text += " /Text";
  if (GetItemsToRender().Contains(TkwItemsToRenderKind::irImage)) text += " /ImageC";
  return text + "]";
}

std::string TkwCustomPDFEngine::TextStringToHex(std::u16string_view value, int objNo) {
  return BytesToHex(Bytes(EncryptString(UTF8ToPDFText(UnicodeToUTF8(value)), objNo)));
}

std::string TkwCustomPDFEngine::GetInfoObjStr() {
  std::string text;
  if (!IsPDFALevel(GetPDFPreferences().GetVersion())) {
    const std::string date = BytesToHex(Bytes(EncryptString(FCreationTime, kInfoObj)));
    text += "/CreationDate <" + date + ">/ModDate <" + date + ">/Producer <" +
            TextStringToHex(UTF8ToUnicode(kPDFProducer), kInfoObj) + ">";
  }
  TkwDocInfo& info = GetDocInfo();
  const std::pair<const char*, const WideString*> entries[] = {{"/Author <", &info.GetAuthor()},
                                                               {"/Keywords <", &info.GetKeywords()},
                                                               {"/Creator <", &info.GetCreator()},
                                                               {"/Title <", &info.GetTitle()},
                                                               {"/Subject <", &info.GetSubject()}};
  for (const auto& [key, value] : entries) {
    if (!IsBlank(*value)) text += key + TextStringToHex(*value, kInfoObj) + ">";
  }
  return text + kPDFCRLF;
}

MD5Digest TkwCustomPDFEngine::GetFileID() const {
  MD5Digest id{};
  if (FPDFEncrypt && FPDFEncrypt->GetFileID().size() == id.size()) {
    std::copy_n(FPDFEncrypt->GetFileID().begin(), id.size(), id.begin());
    return id;
  }
  return MakeFileID(GetFileName(), FCreationTime);
}

std::string TkwCustomPDFEngine::GetTrailerEntries() {
  const std::string id = BytesToHex(GetFileID());
  return "/Root " + GetObjRef(kCatalogObj) + "/ID [<" + id + "><" + id + ">]/Info " + GetObjRef(kInfoObj) +
         "/Size " + std::to_string(FLastObjNo + 1) +
         (FPDFEncrypt && FEncryptionObjNo > 0 ? "/Encrypt " + GetObjRef(FEncryptionObjNo) : std::string());
}

}  // namespace kw::writer
