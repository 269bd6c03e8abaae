#include "kwvPDSaveContext.h"

#include <algorithm>

#include "kwvPDDictionary.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDUtils.h"

namespace kw {

namespace {

// Referenced objects are written before their container, recursively; past this depth (long /Next chains
// of outline items, deep page trees) they are numbered at once and written after the walk instead.
constexpr int kMaxWalkDepth = 200;

}  // namespace

std::uint32_t TkwPDSaveContext::TakeNumber(const TkwPDBaseObject& object) {
  const std::uint32_t number = object.GetObjNumber();
  if (const auto reserved = FReserved.find(number); reserved != FReserved.end()) {
    FReserved.erase(reserved);
    return FOutput[number];
  }
  FVisited.insert(number);
  FOutput[number] = ++FLastObjectNumber;
  return FLastObjectNumber;
}

void TkwPDSaveContext::TakeBack(const TkwPDBaseObject& object) {
  FOutput.erase(object.GetObjNumber());
  if (FLastObjectNumber > 0) --FLastObjectNumber;
}

std::uint32_t TkwPDSaveContext::OutputNumber(std::uint32_t objectNumber) const {
  const auto it = FOutput.find(objectNumber);
  return it == FOutput.end() ? 0 : it->second;
}

std::uint32_t TkwPDSaveContext::ReferenceNumber(std::uint32_t objectNumber) {
  if (const std::uint32_t out = OutputNumber(objectNumber); out != 0) return out;
  return FKeepUnresolved ? objectNumber : 0;
}

void TkwPDSaveContext::Defer(TkwPDBaseObject& object) {
  const std::uint32_t number = object.GetObjNumber();
  FVisited.insert(number);
  FOutput[number] = ++FLastObjectNumber;
  FReserved.insert(number);
  FDeferred.push_back(&object);
}

std::vector<TkwPDBaseObject*> TkwPDSaveContext::TakeDeferred() {
  std::vector<TkwPDBaseObject*> result;
  result.swap(FDeferred);
  return result;
}

void TkwPDSaveContext::SetEntry(std::uint32_t, std::int64_t) {}

AnsiString TkwPDSaveContext::EncryptBytes(std::string_view bytes, std::uint32_t, std::uint32_t, bool) {
  return AnsiString(bytes);
}

bool TkwPDSaveContext::PrepareStreamData(TkwPDStream& stream, TkwPDDictionary& dict, AnsiString& data) {
  data.clear();
  if (stream.GetStream() == nullptr) return true;
  stream.Reset();
  TBytes bytes;
  stream.Read(bytes, static_cast<std::size_t>(-1) >> 1);
  data.assign(bytes.begin(), bytes.end());
  dict.Remove("Filter");
  dict.Remove("DecodeParms");
  return true;
}

bool SaveReferencedObjects(const RefList<TkwPDBaseObject>& refs, TkwStream& stream, bool onlyChanged,
                           TkwPDSaveContext& context) {
  TkwPDParentDoc* store = context.GetStore();
  if (store == nullptr) return false;
  bool changed = false;
  for (int i = 0; i < refs.GetCount(); ++i) {
    const std::uint32_t number = refs[i]->GetObjNumber();
    if (context.IsVisited(number)) continue;
    TkwPDBaseObject* target = store->GetObject(number);
    // An object whose whole value is a reference (to itself, in damaged files) has nothing of its own to
    // write; written here it would land inside the container being saved.
    if (target == nullptr || target->IsNull() || target->IsIndirectRef() || target->GetObjNumber() != number)
      continue;
    if (context.GetDepth() >= kMaxWalkDepth) {
      context.Defer(*target);
      continue;
    }
    context.Enter();
    try {
      target->SaveToStream(stream, onlyChanged, &context);
    } catch (...) {
      context.Leave();
      throw;
    }
    context.Leave();
    if (target->GetIsChanged()) changed = true;
  }
  return changed;
}

void WriteObjectHeader(TkwStream& stream, std::uint32_t outNumber, TkwPDSaveContext& context) {
  context.SetEntry(outNumber, stream.GetPosition());
  stream.Write(std::to_string(outNumber) + " 0 obj\r\n");
}

void WriteReference(TkwStream& stream, const TkwPDBaseObject& ref, TkwPDSaveContext& context) {
  const std::uint32_t number = ref.GetObjNumber();
  const std::uint32_t out = context.ReferenceNumber(number);
  if (out == 0) {
    // Nothing in the output answers it; a reference to a missing object means null anyway.
    stream.Write("null");
    return;
  }
  const std::uint32_t generation = context.OutputNumber(number) != 0 ? 0 : ref.GetGenNumber();
  stream.Write(std::to_string(out) + " " + std::to_string(generation) + " R");
}

AnsiString EscapeName(std::string_view name) {
  static constexpr std::string_view kDelimiters = "#%()/<>[]{}";
  static constexpr char kHex[] = "0123456789ABCDEF";
  AnsiString out;
  out.reserve(name.size() + 1);
  out.push_back('/');
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // Control bytes and blanks would end the name or change its bytes when read back.
    if (byte <= 32 || kDelimiters.find(c) != std::string_view::npos) {
      out.push_back('#');
      out.push_back(kHex[byte >> 4]);
      out.push_back(kHex[byte & 15]);
    } else {
      out.push_back(c);
    }
  }
  return out;
}

namespace {

bool IsInfoTextKey(std::string_view key) {
  return key == "Author" || key == "Title" || key == "Keywords" || key == "Producer" || key == "Creator" ||
         key == "Subject";
}

// The text a string holds, hex digits decoded.
AnsiString StringBytes(const TkwPDString& text) {
  if (!text.IsHexString()) return text.GetValue();
  TBytes bytes;
  HexTextToBytes(text.GetValue(), bytes);
  return AnsiString(bytes.begin(), bytes.end());
}

}  // namespace

void SaveContainerValue(TkwPDBaseObject& value, std::string_view key, bool containerChanged, TkwStream& stream,
                        TkwPDSaveContext& context) {
  if (containerChanged) value.SetIsChanged(true);
  if (value.IsIndirectRef()) {
    WriteReference(stream, value, context);
    return;
  }
  if (value.IsCommand() || value.IsError() || value.IsEOF()) {
    // A value the parser could not read (a stray keyword or byte) goes out as null: writing nothing would
    // leave the key without a value and make the whole container unreadable.
    stream.Write("null");
    return;
  }
  if (value.IsString() && IsInfoTextKey(key) && context.IsEncrypted() && !context.GetSuspendEncryption()) {
    // Document information text goes out as UTF-16; converted in a copy so that saving again does not
    // convert twice.
    const AnsiString bytes = StringBytes(static_cast<const TkwPDString&>(value));
    if (!bytes.starts_with("\xFE\xFF")) {
      AnsiString wide = "\xFE\xFF";
      for (const char16_t unit : AnsiToUnicode(bytes)) {
        wide.push_back(static_cast<char>(unit >> 8));
        wide.push_back(static_cast<char>(unit & 0xFF));
      }
      TkwPDString converted(std::move(wide), false);
      converted.SetIsChanged(true);
      converted.SaveToStream(stream, false, &context);
      return;
    }
  }
  value.SaveToStream(stream, false, &context);
}

std::uint32_t SaveScalar(TkwPDBaseObject& object, TkwStream& stream, bool onlyChanged, TkwObject* xRef,
                         const std::function<void(TkwStream&, TkwPDSaveContext&, std::uint32_t)>& writeValue) {
  if (onlyChanged && !object.GetIsChanged()) return 0;
  std::unique_ptr<TkwPDSaveContext> local;
  TkwPDSaveContext& context = SaveContextOf(xRef, local, nullptr);
  const std::int64_t start = stream.GetPosition();
  if (!object.IsIndirect()) {
    writeValue(stream, context, context.GetCurrentObject());
  } else {
    const std::uint32_t out = context.TakeNumber(object);
    WriteObjectHeader(stream, out, context);
    writeValue(stream, context, out);
    stream.Write(kEndObj);
  }
  object.SetIsWritten(true);
  return static_cast<std::uint32_t>(std::max<std::int64_t>(stream.GetPosition() - start, 0));
}

TkwPDSaveContext& SaveContextOf(TkwObject* xRef, std::unique_ptr<TkwPDSaveContext>& local, TkwPDParentDoc* store) {
  if (auto* context = dynamic_cast<TkwPDSaveContext*>(xRef)) return *context;
  local = std::make_unique<TkwPDSaveContext>(store);
  local->SetKeepUnresolved(true);
  return *local;
}

}  // namespace kw
