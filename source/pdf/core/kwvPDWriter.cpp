#include "kwvPDWriter.h"

#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "DateTime.h"
#include "Streams.h"
#include "kwvCryptStream.h"
#include "kwvEncrypt.h"
#include "kwvFileStream.h"
#include "kwvFlateEncode.h"
#include "kwvMemoryStream.h"
#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDCollection.h"
#include "kwvPDDictionary.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDReader.h"
#include "kwvPDSaveContext.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDUtils.h"
#include "kwvPDXRef.h"

namespace kw {

namespace {

constexpr std::string_view kCRLF = "\r\n";
constexpr std::string_view kPlaceholderKey = "Velmora";
constexpr std::size_t kSignatureDigits = 3000;

TkwPDDictionary* AsDict(TkwPDBaseObject* value) { return dynamic_cast<TkwPDDictionary*>(value); }

int IntOf(const TkwPDBaseObject* value) {
  const auto* number = dynamic_cast<const TkwPDInteger*>(value);
  return number != nullptr ? number->GetValue() : 0;
}

bool IsKeptFilterName(const TkwPDBaseObject* name) {
  return name != nullptr && (name->IsName("JBIG2Decode") || name->IsName("JPXDecode") || name->IsName("DCTDecode") ||
                             name->IsName("JBIG2Globals"));
}

// A filter whose data cannot be decoded and encoded again without loss: images kept as they are coded.
bool HasKeptFilter(TkwPDBaseObject* filter) {
  if (auto* list = dynamic_cast<TkwPDArray*>(filter)) {
    for (int i = 0; i < list->GetLength(); ++i)
      if (IsKeptFilterName(list->Get(i))) return true;
    return false;
  }
  return IsKeptFilterName(filter);
}

AnsiString Compress(std::string_view plain) {
  auto* target = new TkwMemoryStream(std::make_unique<MemoryStream>(), 0, 0, false);
  TkwStreamRef holder(target);
  TkwFlateEncode encoder(target);
  encoder.Write(plain, plain.size());
  auto* memory = static_cast<MemoryStream*>(target->GetTStream());
  const auto bytes = memory->GetBytes();
  return AnsiString(bytes.begin(), bytes.end());
}

// The stream's data as its filters expect it (decrypted when the file was encrypted): the bytes below
// the decoder chain. false when they cannot be told apart from what follows them in the file (a wrong
// /Length) and exact is asked for.
bool ReadEncoded(TkwPDStream& stream, std::int64_t length, bool exact, AnsiString& data) {
  TkwStream* link = stream.GetStream();
  kiln::TkwCryptStream* crypt = nullptr;
  while (auto* filter = dynamic_cast<TkwFilterStream*>(link)) {
    if (auto* found = dynamic_cast<kiln::TkwCryptStream*>(filter)) crypt = found;
    link = filter->GetNextStream();
  }
  auto* base = dynamic_cast<TkwBaseStream*>(link);
  if (base == nullptr) return false;
  if (dynamic_cast<TkwFileStream*>(base) != nullptr) {
    // The parser widens a window whose /Length does not end at "endstream"; such data has no known end.
    const bool lengthRight = [&] {
      TkwStreamRef probe(base->MakeSubStream(base->GetStart() + length, 64, true));
      if (probe.get() == nullptr) return false;
      int c = probe->GetChar();
      while (c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\f' || c == 0) c = probe->GetChar();
      for (const char expected : std::string_view("endstream")) {
        if (c != expected) return false;
        c = probe->GetChar();
      }
      return true;
    }();
    if (exact && !lengthRight) return false;
  }
  TkwStream& source = crypt != nullptr ? static_cast<TkwStream&>(*crypt) : *base;
  source.Reset();
  TBytes bytes;
  const bool fromFile = crypt == nullptr && dynamic_cast<TkwFileStream*>(base) != nullptr;
  const std::size_t limit = fromFile ? static_cast<std::size_t>(length) : static_cast<std::size_t>(kMaxDecodedSize);
  source.Read(bytes, limit);
  source.Reset();
  data.assign(bytes.begin(), bytes.end());
  return true;
}

// Every decoded byte; false when the decoder gives up with an error.
bool ReadDecoded(TkwPDStream& stream, AnsiString& data) {
  try {
    stream.Reset();
    TBytes bytes;
    stream.Read(bytes, static_cast<std::size_t>(kMaxDecodedSize));
    data.assign(bytes.begin(), bytes.end());
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// The save context of the writer: entries go into the output table, strings and stream data through the
// security handler's encryptor, and stream data is re-encoded here.
class TkwPDWriterContext : public TkwPDSaveContext {
 public:
  TkwPDWriterContext(TkwPDBaseDoc& doc, TkwPDXRef& xRef) : TkwPDSaveContext(&doc), FXRef(xRef) {}

  void SetEncryptor(std::unique_ptr<TkwEncrypt> encryptor) { FEncryptor = std::move(encryptor); }

  void SetEntry(std::uint32_t outNumber, std::int64_t offset) override {
    FXRef.SetEntry(outNumber, TkwPDXRefEntry(static_cast<std::uint32_t>(offset), 0, TkwPDXRefEntrytype::xeUnCompressed));
  }

  bool IsEncrypted() const override { return FEncryptor != nullptr; }

  AnsiString EncryptBytes(std::string_view bytes, std::uint32_t objNum, std::uint32_t genNum,
                          bool metadataStream) override {
    if (FEncryptor == nullptr) return AnsiString(bytes);
    FEncryptor->SetMetadataStream(metadataStream);
    AnsiString encrypted;
    FEncryptor->EncryptBuffer(bytes, encrypted, bytes.size(), static_cast<int>(objNum), static_cast<int>(genNum));
    FEncryptor->SetMetadataStream(false);
    return encrypted;
  }

  bool PrepareStreamData(TkwPDStream& stream, TkwPDDictionary& dict, AnsiString& data) override {
    data.clear();
    TkwPDBaseObject* filter = dict.LookUp("Filter");
    const bool hasFilter = filter != nullptr && !filter->IsNull();
    const std::int64_t length = std::max(IntOf(dict.LookUp("Length")), 0);
    if (stream.GetStream() == nullptr) return true;
    if (length == 0 && dynamic_cast<TkwFileStream*>(stream.GetStream()->GetBaseStream()) != nullptr) {
      dict.Remove("Filter");
      dict.Remove("DecodeParms");
      return true;
    }
    const bool kept = hasFilter && HasKeptFilter(filter);
    // Coded data is written as it stands, with its filters: decoding and encoding again could only lose
    // what a decoder does not understand.
    if (hasFilter && ReadEncoded(stream, length, !kept, data)) return true;
    AnsiString decoded;
    if (!ReadDecoded(stream, decoded)) {
      if (hasFilter && ReadEncoded(stream, length, false, data)) return true;
      decoded.clear();
    }
    dict.Remove("DecodeParms");
    stream.SetIsChanged(true);
    if (dict.IsDict("Metadata") || stream.GetNoCompression()) {
      dict.Remove("Filter");
      data = std::move(decoded);
      return true;
    }
    data = Compress(decoded);
    dict.SetKeyValue("Filter", std::make_unique<TkwPDName>("FlateDecode"));
    return true;
  }

 private:
  TkwPDXRef& FXRef;
  std::unique_ptr<TkwEncrypt> FEncryptor;
};

AnsiString Hex(std::string_view bytes) {
  AnsiString result;
  BytesToHex(bytes, static_cast<int>(bytes.size()), result);
  return result;
}

AnsiString LiteralText(std::string_view text) {
  TkwPDString literal{AnsiString(text), false};
  TkwPDSaveContext context(nullptr);
  auto* memory = new TkwMemoryStream(std::make_unique<MemoryStream>(), 0, 0, false);
  TkwStreamRef holder(memory);
  literal.SaveToStream(*memory, false, &context);
  const auto bytes = static_cast<MemoryStream*>(memory->GetTStream())->GetBytes();
  return AnsiString(bytes.begin(), bytes.end());
}

// Looks through the field tree below fields for signature fields (/FT /Sig, also inherited) whose /V holds
// the placeholder key; number becomes the /V object of the last one found. Each node is visited once.
void FindPlaceholder(TkwPDArray* fields, bool parentIsSig, std::unordered_set<const TkwPDDictionary*>& visited,
                     std::uint32_t& number) {
  for (int i = 0; fields != nullptr && i < fields->GetLength(); ++i) {
    TkwPDDictionary* field = AsDict(fields->Get(i));
    if (field == nullptr || !visited.insert(field).second) continue;
    const TkwPDBaseObject* type = field->LookUp("FT");
    const bool isSig = type != nullptr ? type->IsName("Sig") : parentIsSig;
    TkwPDDictionary* value = isSig ? AsDict(field->LookUp("V")) : nullptr;
    if (value != nullptr && value->IsIndirect() && value->LookupRefObj(kPlaceholderKey) != nullptr)
      number = value->GetObjNumber();
    FindPlaceholder(dynamic_cast<TkwPDArray*>(field->LookUp("Kids")), isSig, visited, number);
  }
}

// A text of the signature (UTF-8) as the bytes of a PDF text string: ASCII stays, anything else becomes
// UTF-16BE with its byte-order mark.
AnsiString SignatureText(std::string_view text) {
  const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
    const auto b = static_cast<unsigned char>(c);
    return (b >= 0x20 && b < 0x7F) || b == '\t' || b == '\n' || b == '\r';
  });
  if (plain) return LiteralText(text);
  AnsiString units = "\xFE\xFF";
  for (const char16_t c : UTF8ToUnicode(text)) {
    units.push_back(static_cast<char>(c >> 8));
    units.push_back(static_cast<char>(c & 0xFF));
  }
  return LiteralText(units);
}

// Sets the entries of an Encrypt dictionary for what encryptor writes at level.
void FillEncrypt(TkwPDDictionary& encrypt, TkwEncrypt& encryptor, const TkwEncryptionSettings& settings) {
  using enum TkwPDFEncryptionLevel;
  const TkwPDFEncryptionLevel level = settings.GetLevel();
  encrypt.SetKeyValue("Filter", std::make_unique<TkwPDName>("Standard"));
  const bool aes = level == elAES_128Bit;
  encrypt.SetKeyValue("V", std::make_unique<TkwPDInteger>(level == elRC4_40Bit ? 1 : aes ? 4 : 2));
  encrypt.SetKeyValue("R", std::make_unique<TkwPDInteger>(level == elRC4_40Bit ? 2 : aes ? 4 : 3));
  encrypt.SetKeyValue("Length", std::make_unique<TkwPDInteger>(KeyLengthOf(level) * 8));
  encrypt.SetKeyValue("P", std::make_unique<TkwPDInteger>(encryptor.GetPermissionValue()));
  encrypt.SetKeyValue("O", std::make_unique<TkwPDString>(Hex(encryptor.GetOwnerKey()), true));
  encrypt.SetKeyValue("U", std::make_unique<TkwPDString>(Hex(encryptor.GetUserKey()), true));
  if (aes) {
    // The data is AES-coded: readers learn that only from the crypt filters.
    auto stdCF = std::make_unique<TkwPDDictionary>(nullptr);
    stdCF->Add("AuthEvent", std::make_unique<TkwPDName>("DocOpen"));
    stdCF->Add("CFM", std::make_unique<TkwPDName>("AESV2"));
    stdCF->Add("Length", std::make_unique<TkwPDInteger>(16));
    auto cf = std::make_unique<TkwPDDictionary>(nullptr);
    cf->Add("StdCF", std::move(stdCF));
    encrypt.SetKeyValue("CF", std::move(cf));
    encrypt.SetKeyValue("StmF", std::make_unique<TkwPDName>("StdCF"));
    encrypt.SetKeyValue("StrF", std::make_unique<TkwPDName>("StdCF"));
  } else {
    encrypt.Remove("CF");
    encrypt.Remove("StmF");
    encrypt.Remove("StrF");
    encrypt.Remove("EFF");
  }
  const TkwKeptEncryption* kept = settings.GetKeptEncryptionInForce();
  if (kept != nullptr && !kept->EncryptMetadata)
    encrypt.SetKeyValue("EncryptMetadata", std::make_unique<TkwPDBoolean>(false));
  else
    encrypt.Remove("EncryptMetadata");
}

}  // namespace

std::size_t TkwPDOutputStream::Write(std::span<const std::uint8_t> buffer, std::size_t count) {
  count = std::min(count, buffer.size());
  FFile->WriteBuffer(buffer.data(), count);
  return count;
}

std::size_t TkwPDOutputStream::Write(std::uint8_t byte) {
  FFile->WriteBuffer(&byte, 1);
  return 1;
}

std::int64_t TkwPDOutputStream::GetPosition() { return FFile->GetPosition(); }

std::int64_t TkwPDOutputStream::GetSize() { return FFile->GetSize(); }

void TkwPDOutputStream::Reset() { FFile->SetPosition(0); }

void TkwPDOutputStream::SetPosition(std::int64_t position, SeekOrigin direction) { FFile->Seek(position, direction); }

TkwPDWriter::~TkwPDWriter() { TkwStream::Release(FStream); }

void TkwPDWriter::SaveDocument(const AnsiString& fileName) {
  if (fileName.empty()) throw kiln::ExInvalidFileName();
  std::unique_ptr<Stream> file;
  try {
    file = std::make_unique<FileStream>(fileName, FileMode::Create);
  } catch (const std::exception& e) {
    throw kiln::ExFileCreateError(e.what());
  }
  SaveDocument(file.get());
  FFile = nullptr;
}

void TkwPDWriter::SaveDocument(Stream* stream) {
  if (stream == nullptr) throw kiln::ExInvalidStream();
  FFile = stream;
  TkwStream::Release(FStream);
  FStream = nullptr;
  FStream = new TkwPDOutputStream(stream);
  stream->SetPosition(0);
  Save();
  const std::int64_t end = stream->GetPosition();
  if (FParentDoc->GetSignDoc()) PatchSignature();
  if (stream->GetSize() > end) stream->SetSize(end);
}

void TkwPDWriter::Save() {
  TkwPDBaseDoc& doc = *FParentDoc;
  TkwStream& out = *FStream;
  TkwPDXRef* reading = doc.GetReader() != nullptr ? doc.GetReader()->GetXRef() : nullptr;
  FXRef = std::make_unique<TkwPDXRef>(&doc, static_cast<TkwBaseStream*>(FStream));
  if (reading != nullptr) FXRef->AddDefaultEntries(static_cast<int>(std::min<std::uint32_t>(reading->GetSize(), 1u << 24)));
  const bool incremental = doc.GetSaveOptions().Incremental && reading != nullptr;
  TkwPDWriterContext context(doc, *FXRef);
  context.SetKeepUnresolved(incremental);

  // Objects are fetched while they are written; whatever fails to parse is left out.
  TkwPDDictionary* root = doc.GetDocRoot();
  TkwPDDictionary* info = doc.GetDocInfo();
  TkwEncryptionSettings* user = doc.GetUserEncryptionSettings();
  const bool encrypted = doc.GetIsEncrypted() || (user != nullptr && user->GetEnabled());
  if (encrypted && user == nullptr) throw kiln::ExInvalidPassword();
  if (incremental && encrypted && !doc.GetIsEncrypted())
    throw EPDFKiln("An incremental save cannot encrypt a file that was read in the clear");

  AnsiString creationDate;
  if (info != nullptr)
    if (const auto* date = dynamic_cast<const TkwPDString*>(info->LookUp("CreationDate"))) creationDate = date->GetValue();

  TkwPDDictionary* encryptDict = nullptr;
  if (encrypted) {
    TkwEncryptionSettings settings = *user;
    if (incremental) {
      // The part already in the file stays readable only under its own keys.
      if (const auto& kept = settings.GetKeptEncryption()) {
        settings.SetEnabled(true);
        settings.SetOwnerPassword(kept->OwnerPassword);
        settings.SetUserPassword(kept->UserPassword);
        settings.SetLevel(kept->Level);
        settings.SetUserPermissions(kept->UserPermissions);
      }
    }
    auto encryptor = std::make_unique<TkwEncrypt>(static_cast<TkwStream*>(nullptr), creationDate, settings,
                                                  TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    encryptDict = doc.GetEncrypt();
    if (!incremental) {
      const AnsiString id = Hex(encryptor->GetFileID());
      doc.SetDocID(id, id);
      if (encryptDict == nullptr) {
        std::uint32_t number = reading != nullptr ? reading->GetLastObjectNumber() + 1 : 1;
        while (doc.GetCollection().GetObject(number) != nullptr) ++number;
        if (reading != nullptr) reading->SetLastObjectNumber(number);
        auto created = std::make_unique<TkwPDDictionary>(number, 0, &doc);
        encryptDict = created.get();
        doc.AddToCollection(std::move(created));
      }
      FillEncrypt(*encryptDict, *encryptor, settings);
      doc.GetTrailer()->SetKeyValue("Encrypt", std::make_unique<TkwPDIndirectRef>(encryptDict->GetObjNumber(), 0));
    }
    context.SetEncryptor(std::move(encryptor));
  }

  std::uint32_t startNumber = 0;
  if (incremental) {
    Stream* input = doc.GetReader()->GetFileStream();
    input->SetPosition(0);
    std::vector<std::uint8_t> buffer(1 << 16);
    for (;;) {
      const std::size_t got = input->Read(buffer.data(), buffer.size());
      if (got == 0) break;
      out.Write(std::span<const std::uint8_t>(buffer.data(), got), got);
    }
    out.Write(kCRLF);
    startNumber = reading->GetLastObjectNumber() + 1;
    context.SetLastObjectNumber(reading->GetLastObjectNumber());
  } else {
    out.Write(doc.GetSaveOptions().Header);
  }
  FXRef->SetStartObjectNumber(startNumber);

  root->SaveToStream(out, incremental, &context);
  if (info != nullptr) info->SaveToStream(out, incremental, &context);
  if (encryptDict != nullptr) {
    context.SuspendEncryption();
    encryptDict->SaveToStream(out, incremental, &context);
    context.ResumeEncryption();
  }
  for (std::vector<TkwPDBaseObject*> deferred = context.TakeDeferred(); !deferred.empty();
       deferred = context.TakeDeferred()) {
    for (TkwPDBaseObject* object : deferred) object->SaveToStream(out, false, &context);
  }
  FXRef->SetLastObjectNumber(context.GetLastObjectNumber());
  // An update that changes nothing leaves the file as it was.
  if (incremental && !FXRef->GetChanged()) return;

  const std::int64_t xrefOffset = out.GetPosition();
  out.Write("xref\r\n");
  const std::uint32_t last = FXRef->GetLastObjectNumber();
  FXRef->SetEntry(0, TkwPDXRefEntry(0, 65535, TkwPDXRefEntrytype::xeFree));
  out.Write(std::to_string(startNumber) + " " + std::to_string(last + 1 - startNumber) + "\r\n");
  for (std::uint32_t n = startNumber; n <= last; ++n) {
    const TkwPDXRefEntry* entry = FXRef->GetEntry(n);
    const bool used = entry != nullptr && !entry->IsUntouched() && entry->GetEntryType() != TkwPDXRefEntrytype::xeFree;
    char line[21];
    std::snprintf(line, sizeof line, "%010u %05u %c\r\n", used || n == 0 ? entry->GetOffset() : 0u,
                  used || n == 0 ? std::min<std::uint32_t>(entry->GetGenNum(), 65535) : 0u, used ? 'n' : 'f');
    out.Write(std::string_view(line, 20));
  }

  out.Write("trailer\r\n");
  TkwPDDictionary trailer(&doc);
  trailer.Add("Size", std::make_unique<TkwPDInteger>(static_cast<int>(last + 1)));
  if (incremental) trailer.Add("Prev", std::make_unique<TkwPDInteger>(static_cast<int>(reading->GetStartXref())));
  TkwPDDictionary* storeTrailer = doc.GetTrailer();
  for (const char* key : {"Root", "Info", "Encrypt"}) {
    const TkwPDBaseObject* value = storeTrailer != nullptr ? storeTrailer->LookupRefObj(key) : nullptr;
    if (value == nullptr || value->IsNull()) continue;
    if (value->IsIndirectRef() || value->IsIndirect())
      trailer.Add(key, std::make_unique<TkwPDIndirectRef>(value->GetObjNumber(), value->GetGenNumber()));
  }
  if (storeTrailer != nullptr)
    if (const TkwPDBaseObject* id = storeTrailer->LookUp("ID"); id != nullptr && id->IsArray())
      trailer.Add("ID", id->Clone());
  context.SuspendEncryption();
  trailer.SaveToStream(out, false, &context);
  context.ResumeEncryption();
  out.Write("\r\nstartxref\r\n" + std::to_string(xrefOffset) + "\r\n%%EOF");
}

void TkwPDWriter::PatchSignature() {
  TkwPDBaseDoc& doc = *FParentDoc;
  std::uint32_t number = 0;
  {
    TkwPDBaseDoc readBack;
    readBack.LoadDocument(FFile, doc.GetPassword());
    TkwPDDictionary* form = AsDict(readBack.GetDocRoot()->LookUp("AcroForm"));
    std::unordered_set<const TkwPDDictionary*> visited;
    FindPlaceholder(form != nullptr ? dynamic_cast<TkwPDArray*>(form->LookUp("Fields")) : nullptr, false, visited,
                    number);
  }
  if (number == 0) return;
  const TkwPDXRefEntry* entry = FXRef->GetEntry(number);
  if (entry == nullptr || entry->IsUntouched()) return;
  const std::int64_t a = entry->GetOffset() + static_cast<std::int64_t>(std::to_string(number).size()) + 1 + 1 + 2 + 6;

  const TkwSignature& signature = doc.GetSignature();
  AnsiString text = "/Type /Sig /Filter " + EscapeName(signature.GetFilter()) + " /SubFilter " +
                    EscapeName(signature.GetSubfilter());
  if (!signature.GetAuthor().empty()) text += " /Name " + SignatureText(signature.GetAuthor());
  if (!signature.GetReason().empty()) text += " /Reason " + SignatureText(signature.GetReason());
  if (!signature.GetLocation().empty()) text += " /Location " + SignatureText(signature.GetLocation());
  if (!signature.GetContactInfo().empty()) text += " /ContactInfo " + SignatureText(signature.GetContactInfo());
  if (signature.GetDateTime() != 0)
    text += " /M " + LiteralText(DateTimePartsToPDFDate(DecodeDateTime(signature.GetDateTime())));
  text += " /Contents<";

  // The placeholder's room runs to the ">>" that closes its dictionary.
  Stream& file = *FFile;
  const std::int64_t size = file.GetSize();
  std::vector<std::uint8_t> room(static_cast<std::size_t>(std::clamp<std::int64_t>(size - a, 0, 1 << 16)));
  file.SetPosition(a);
  room.resize(file.Read(room.data(), room.size()));
  const std::string_view roomText(reinterpret_cast<const char*>(room.data()), room.size());
  const std::size_t close = roomText.find(">>");
  const std::int64_t l1 = a + static_cast<std::int64_t>(text.size()) - 1;
  const std::int64_t s2 = a + static_cast<std::int64_t>(text.size() + kSignatureDigits + 1);
  AnsiString patch = text + AnsiString(kSignatureDigits, '0') + ">";
  patch += " /ByteRange [0 " + std::to_string(l1) + " " + std::to_string(s2) + " " + std::to_string(size - s2) + "]";
  if (close == std::string_view::npos || patch.size() > close)
    throw EPDFKiln("The signature does not fit its placeholder");
  patch.append(close - patch.size(), ' ');
  file.SetPosition(a);
  file.WriteBuffer(patch.data(), patch.size());
  file.SetPosition(size);
}

}  // namespace kw
