#include "kwvPDStream.h"

#include <algorithm>
#include <exception>

#include "kwvBaseStream.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDInteger.h"
#include "kwvPDSaveContext.h"

namespace kw {

TkwPDStream::TkwPDStream(TkwPDParentDoc* parentDoc) : FParentDoc(parentDoc) {}

TkwPDStream::TkwPDStream(TkwStream* stream, std::unique_ptr<TkwPDBaseObject> dict)
    : FStream(stream), FDict(std::move(dict)) {}

TkwPDStream::TkwPDStream(TkwStream* stream, std::unique_ptr<TkwPDBaseObject> dict, std::uint32_t objNumber,
                         std::uint32_t genNumber)
    : TkwPDBaseObject(objNumber, genNumber), FStream(stream), FDict(std::move(dict)) {}

TkwPDStream::~TkwPDStream() { TkwStream::Release(FStream); }

void TkwPDStream::SetStream(TkwStream* stream) noexcept {
  if (stream != nullptr) stream->IncRef();
  TkwStream::Release(FStream);
  FStream = stream;
}

std::unique_ptr<TkwPDBaseObject> TkwPDStream::Clone() const {
  if (FStream != nullptr) FStream->IncRef();
  auto copy = std::make_unique<TkwPDStream>(FStream, FDict != nullptr ? FDict->Clone() : nullptr, GetObjNumber(),
                                            GetGenNumber());
  copy->FParentDoc = FParentDoc;
  return copy;
}

void TkwPDStream::Assign(const TkwPDBaseObject& sourceObj) {
  const auto& source = SameClass<TkwPDStream>(sourceObj);
  CopyNumbers(source);
  std::unique_ptr<TkwPDBaseObject> dict;
  if (const auto* sourceDict = dynamic_cast<const TkwPDDictionary*>(source.FDict.get())) {
    dict = std::make_unique<TkwPDDictionary>(sourceDict->GetParentDoc());
    dict->Assign(*sourceDict);
  }
  FDict = std::move(dict);
  SetStream(source.FStream != nullptr ? source.FStream->GetBaseStream() : nullptr);
}

std::unique_ptr<TkwPDBaseObject> TkwPDStream::SetDict(std::unique_ptr<TkwPDDictionary> value) {
  if (value.get() == FDict.get()) {
    // The stream's own dictionary handed back in: keep it, and do not let the second owner free it.
    (void)value.release();
    return nullptr;
  }
  std::unique_ptr<TkwPDBaseObject> old = std::move(FDict);
  FDict = std::move(value);
  return old;
}

bool TkwPDStream::Isof(std::string_view dictType) { return FDict != nullptr && FDict->IsDict(dictType); }

int TkwPDStream::GetChar() { return FStream != nullptr ? FStream->GetChar() : -1; }

int TkwPDStream::LookChar() { return FStream != nullptr ? FStream->LookChar() : -1; }

void TkwPDStream::Close() {
  if (FStream != nullptr) FStream->Close();
}

std::int64_t TkwPDStream::GetPosition() { return FStream != nullptr ? FStream->GetPosition() : 0; }

void TkwPDStream::SetPosition(std::int64_t offset, SeekOrigin origin) {
  if (FStream != nullptr) FStream->SetPosition(offset, origin);
}

std::size_t TkwPDStream::Read(TBytes& buffer, std::size_t count) {
  return FStream != nullptr ? FStream->Read(buffer, count) : 0;
}

std::size_t TkwPDStream::Read(std::string& buffer, std::size_t count) {
  return FStream != nullptr ? FStream->Read(buffer, count) : 0;
}

std::size_t TkwPDStream::Write(std::span<const std::uint8_t> buffer, std::size_t count) {
  return FStream != nullptr ? FStream->Write(buffer, count) : 0;
}

std::size_t TkwPDStream::Write(std::string_view buffer) { return FStream != nullptr ? FStream->Write(buffer) : 0; }

void TkwPDStream::Reset() {
  if (FStream == nullptr) throw kiln::ExInvalidStream();
  try {
    FStream->Reset();
  } catch (const std::exception&) {
    // Decoders that fail to restart (a broken filter set-up) all report the same way.
    throw kiln::ExInvalidStream();
  }
}

AnsiString TkwPDStream::ReadLine(int count) {
  if (count <= 0) return AnsiString();
  TBytes buffer(static_cast<std::size_t>(count), 0);
  if (FStream != nullptr) FStream->ReadLine(buffer, count);
  return AnsiString(buffer.begin(), buffer.end());
}

std::int64_t TkwPDStream::GetStart() {
  auto* base = dynamic_cast<TkwBaseStream*>(FStream);
  return base != nullptr ? base->GetStart() : 0;
}

void TkwPDStream::MoveStart(std::int64_t delta) {
  if (auto* base = dynamic_cast<TkwBaseStream*>(FStream)) base->MoveStart(delta);
}

std::unique_ptr<TkwPDStream> TkwPDStream::MakeSubStream(std::int64_t start, std::int64_t length, bool limited,
                                                       std::unique_ptr<TkwPDBaseObject> dict) {
  auto* base = dynamic_cast<TkwBaseStream*>(FStream);
  if (base == nullptr) return nullptr;
  TkwStream* window = base->MakeSubStream(start, length, limited);
  if (window == nullptr) return nullptr;
  return std::make_unique<TkwPDStream>(window, std::move(dict));
}

std::uint32_t TkwPDStream::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  std::unique_ptr<TkwPDSaveContext> local;
  TkwPDSaveContext& context = SaveContextOf(xRef, local, FParentDoc);
  const bool indirect = IsIndirect();
  const std::uint32_t out = indirect ? context.TakeNumber(*this) : 0;
  SetIsWritten(true);
  auto* dict = dynamic_cast<TkwPDDictionary*>(FDict.get());
  if (dict != nullptr) {
    // /Length is written with the length of the data written, so what it refers to is not written.
    RefList<TkwPDBaseObject> refs;
    for (int i = 0; i < dict->GetLength(); ++i)
      if (dict->GetKey(i) != "Length") CollectIndirectRefs(*dict->GetValueRefObj(i), refs, 1);
    if (SaveReferencedObjects(refs, stream, onlyChanged, context)) dict->SetIsChanged(true);
    if (dict->GetIsChanged()) SetIsChanged(true);
  }
  if (onlyChanged && !GetIsChanged()) {
    if (indirect) context.TakeBack(*this);
    return 0;
  }
  std::unique_ptr<TkwPDDictionary> written;
  if (dict != nullptr)
    written.reset(static_cast<TkwPDDictionary*>(dict->Clone().release()));
  else
    written = std::make_unique<TkwPDDictionary>(FParentDoc);
  written->SetIsChanged(dict == nullptr || dict->GetIsChanged());
  AnsiString data;
  context.PrepareStreamData(*this, *written, data);
  const std::uint32_t cryptNumber = indirect ? out : context.GetCurrentObject();
  if (context.IsEncrypted() && !context.GetSuspendEncryption() && cryptNumber != 0)
    data = context.EncryptBytes(data, cryptNumber, 0, written->IsDict("Metadata"));
  written->SetKeyValue("Length", std::make_unique<TkwPDInteger>(static_cast<int>(data.size())));

  const std::int64_t start = stream.GetPosition();
  if (indirect) {
    WriteObjectHeader(stream, out, context);
    context.PushObject(out);
  }
  written->SaveEntries(stream, context);
  stream.Write("\r\nstream\r\n");
  stream.Write(data);
  stream.Write("\r\nendstream");
  if (indirect) {
    stream.Write(kEndObj);
    context.PopObject();
  }
  return static_cast<std::uint32_t>(stream.GetPosition() - start);
}

}  // namespace kw
