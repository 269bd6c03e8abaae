#include "kwvPDParser.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "kwvBaseStream.h"
#include "kwvCryptStream.h"
#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDCommand.h"
#include "kwvPDDictionary.h"
#include "kwvPDEOF.h"
#include "kwvPDError.h"
#include "kwvPDFilterManager.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDObjectStore.h"
#include "kwvPDReal.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"
#include "kwvPDUtils.h"
#include "kwvPDXRef.h"

namespace kw {

namespace {

constexpr std::string_view kEndStream = "endstream";
constexpr std::string_view kEndObj = "endobj";

bool IsCommandToken(const TkwPDToken& token, std::string_view command) noexcept {
  return token.Kind == TkwPDTokenKind::tkCommand && token.Text == command;
}

// Absolute position of the first "endstream" at or after from, or of "endobj" where that comes first (a stream
// whose keyword is missing ends with its object); nothing when neither follows.
std::optional<std::int64_t> FindStreamEnd(TkwStream& stream, std::int64_t from) {
  // The keyword is usually a few bytes away: chunks start small and grow.
  constexpr std::size_t kFirstChunk = 256;
  constexpr std::size_t kMaxChunk = 65536;
  // A keyword cut by a chunk border is found once the next chunk joins what is kept of this one.
  constexpr std::size_t kKeep = kEndStream.size() - 1;
  std::string window;
  std::string buffer(kMaxChunk, '\0');
  std::int64_t windowStart = from;
  std::size_t chunk = kFirstChunk;
  stream.SetPosition(from, SeekOrigin::Begin);
  while (const std::size_t got = stream.Read(buffer, chunk)) {
    chunk = std::min(chunk * 2, kMaxChunk);
    window.append(buffer, 0, got);
    const std::size_t hit = std::min(window.find(kEndStream), window.find(kEndObj));
    if (hit != std::string::npos) return windowStart + static_cast<std::int64_t>(hit);
    if (window.size() > kKeep) {
      const std::size_t drop = window.size() - kKeep;
      windowStart += static_cast<std::int64_t>(drop);
      window.erase(0, drop);
    }
  }
  return std::nullopt;
}

// The end of the data before the keyword at end: one end-of-line marker (CR LF, LF or CR) before it belongs to
// the keyword, not to the data.
std::int64_t DataEndBefore(TkwStream& stream, std::int64_t start, std::int64_t end) {
  const auto byteAt = [&](std::int64_t position) {
    if (position < start) return -1;
    stream.SetPosition(position, SeekOrigin::Begin);
    return stream.GetChar();
  };
  if (byteAt(end - 1) == '\n') return byteAt(end - 2) == '\r' ? end - 2 : end - 1;
  if (byteAt(end - 1) == '\r') return end - 1;
  return end;
}

AnsiString ReadToEnd(TkwStream& stream) {
  AnsiString out;
  for (int c = stream.GetChar(); c >= 0; c = stream.GetChar()) out.push_back(static_cast<char>(c));
  return out;
}

}  // namespace

TkwPDParser::TkwPDParser(TkwPDXRef* xRef, std::unique_ptr<TkwPDLexer> lexer, bool allowStreams)
    : FXRef(xRef), FLexer(std::move(lexer)), FAllowStreams(allowStreams) {
  if (TkwStream* stream = FLexer->GetStream()) stream->Reset();
  LoadLookAhead();
}

TkwPDObjectStore* TkwPDParser::GetStore() const noexcept {
  return FXRef != nullptr ? FXRef->GetParentDoc() : nullptr;
}

void TkwPDParser::ReadToken(TBufToken& slot) {
  FLexer->NextToken(slot.Token);
  slot.Text.assign(slot.Token.Text);
  slot.Token.Text = slot.Text;
}

void TkwPDParser::LoadLookAhead() {
  FFirst = 0;
  ReadToken(FBuf[0]);
  ReadToken(FBuf[1]);
}

void TkwPDParser::Shift() {
  TBufToken& second = FBuf[1 - FFirst];
  if (FInlineImage <= 0 && IsCommandToken(second.Token, "ID")) {
    FLexer->SkipChar();  // the single white-space byte that ends "ID"
    FInlineImage = 1;
  } else if (FInlineImage > 0) {
    FInlineImage = FInlineImage == 1 ? 2 : 0;
  }
  // The old first slot becomes the new second.
  TBufToken& next = FBuf[FFirst];
  FFirst = 1 - FFirst;
  if (FInlineImage <= 0) {
    ReadToken(next);
  } else {
    next.Token = TkwPDToken();
    next.Token.Kind = TkwPDTokenKind::tkNull;
    next.Text.clear();
  }
}

bool TkwPDParser::FirstIs(std::string_view command) const noexcept {
  return IsCommandToken(FBuf[FFirst].Token, command);
}

bool TkwPDParser::SecondIs(std::string_view command) const noexcept {
  return IsCommandToken(FBuf[1 - FFirst].Token, command);
}

std::unique_ptr<TkwPDBaseObject> TkwPDParser::TakeFirst() {
  const TkwPDToken& token = FBuf[FFirst].Token;
  std::unique_ptr<TkwPDBaseObject> result;
  switch (token.Kind) {
    case TkwPDTokenKind::tkInteger: result = std::make_unique<TkwPDInteger>(token.IntValue); break;
    case TkwPDTokenKind::tkReal: result = std::make_unique<TkwPDReal>(token.RealValue); break;
    case TkwPDTokenKind::tkString: result = std::make_unique<TkwPDString>(AnsiString(token.Text), false); break;
    case TkwPDTokenKind::tkHexString: result = std::make_unique<TkwPDString>(AnsiString(token.Text), true); break;
    case TkwPDTokenKind::tkName: result = std::make_unique<TkwPDName>(token.Text); break;
    case TkwPDTokenKind::tkCommand: result = std::make_unique<TkwPDCommand>(AnsiString(token.Text)); break;
    case TkwPDTokenKind::tkBoolean: result = std::make_unique<TkwPDBoolean>(token.BoolValue); break;
    case TkwPDTokenKind::tkNull: result = std::make_unique<TkwPDNull>(); break;
    case TkwPDTokenKind::tkError: result = std::make_unique<TkwPDError>(); break;
    case TkwPDTokenKind::tkEOF: result = std::make_unique<TkwPDEOF>(); break;
  }
  Shift();
  return result;
}

std::unique_ptr<TkwPDBaseObject> TkwPDParser::GetObject(std::string_view fileKey, TkwCryptAlgorithm encryptAlg,
                                                        int keyLength, int objNum, int genNum) {
  if (FInlineImage == 2) {
    // The caller has read the inline image's bytes; tokens go on from where it stopped.
    FInlineImage = 0;
    LoadLookAhead();
  }
  const TkwPDToken& first = FBuf[FFirst].Token;
  const bool canNest = FDepth < kMaxDepth;
  if (canNest && FirstIs("[")) return ParseArray(fileKey, encryptAlg, keyLength, objNum, genNum);
  if (canNest && FirstIs("<<")) return ParseDictionary(fileKey, encryptAlg, keyLength, objNum, genNum);
  if (first.Kind == TkwPDTokenKind::tkInteger) {
    const int number = first.IntValue;
    Shift();
    const TkwPDToken& generation = FBuf[FFirst].Token;
    if (generation.Kind == TkwPDTokenKind::tkInteger && SecondIs("R")) {
      auto ref = std::make_unique<TkwPDIndirectRef>(static_cast<std::uint32_t>(number),
                                                    static_cast<std::uint32_t>(generation.IntValue));
      Shift();
      Shift();
      return ref;
    }
    return std::make_unique<TkwPDInteger>(number);
  }
  const bool isString = first.Kind == TkwPDTokenKind::tkString || first.Kind == TkwPDTokenKind::tkHexString;
  if (isString && !fileKey.empty()) {
    TkwPDObjectStore* store = GetStore();
    if (store != nullptr && store->GetIsEncrypted() && store->GetEncryptSettings() != nullptr)
      return DecryptString(objNum, genNum);
  }
  return TakeFirst();
}

std::unique_ptr<TkwPDBaseObject> TkwPDParser::ParseArray(std::string_view fileKey, TkwCryptAlgorithm encryptAlg,
                                                         int keyLength, int objNum, int genNum) {
  Shift();
  auto array = std::make_unique<TkwPDArray>(GetStore());
  ++FDepth;
  while (!FirstIs("]") && FBuf[FFirst].Token.Kind != TkwPDTokenKind::tkEOF)
    array->Add(GetObject(fileKey, encryptAlg, keyLength, objNum, genNum));
  --FDepth;
  Shift();
  return array;
}

std::unique_ptr<TkwPDBaseObject> TkwPDParser::ParseDictionary(std::string_view fileKey,
                                                              TkwCryptAlgorithm encryptAlg, int keyLength,
                                                              int objNum, int genNum) {
  Shift();
  auto dict = std::make_unique<TkwPDDictionary>(GetStore());
  ++FDepth;
  while (!FirstIs(">>") && FBuf[FFirst].Token.Kind != TkwPDTokenKind::tkEOF) {
    const TkwPDToken& token = FBuf[FFirst].Token;
    if (token.Kind != TkwPDTokenKind::tkName) {
      Shift();
      continue;
    }
    const TkwPDName key(token.Text);  // decodes #xx escapes
    Shift();
    const TkwPDTokenKind valueKind = FBuf[FFirst].Token.Kind;
    if (valueKind == TkwPDTokenKind::tkEOF || valueKind == TkwPDTokenKind::tkError) break;
    dict->Add(key.GetValue(), GetObject(fileKey, encryptAlg, keyLength, objNum, genNum));
  }
  --FDepth;
  if (FAllowStreams && SecondIs("stream")) return MakeStream(std::move(dict), objNum, genNum);
  Shift();
  return dict;
}

std::unique_ptr<TkwPDBaseObject> TkwPDParser::DecryptString(int objNum, int genNum) {
  const TkwPDToken& token = FBuf[FFirst].Token;
  AnsiString stored = token.Kind == TkwPDTokenKind::tkHexString ? HexDigitsToText(token.Text) : AnsiString(token.Text);
  TkwPDObjectStore* store = GetStore();
  kiln::TkwCryptStream crypt(std::move(stored), "Crpt", *store->GetEncryptSettings(), TkwCryptAlgorithm::cryptRC4, 0,
                             objNum, genNum);
  TkwEncryptionSettings checked;
  // A wrong key only gives wrong bytes, so the answer is not examined.
  (void)crypt.CheckPassword(checked, store->GetPassword());
  crypt.Reset();
  auto result = std::make_unique<TkwPDString>(ReadToEnd(crypt), false);
  Shift();
  return result;
}

std::unique_ptr<TkwPDBaseObject> TkwPDParser::MakeStream(std::unique_ptr<TkwPDDictionary> dict, int objNum,
                                                         int genNum) {
  // First token ">>", second "stream": the lexer stands just after the keyword.
  FLexer->SkiptoNextLine();
  const std::int64_t start = FLexer->GetPosition();
  TkwStream* lexerStream = FLexer->GetStream();
  if (lexerStream == nullptr) return std::make_unique<TkwPDError>();
  const std::unique_ptr<TkwPDBaseObject> lengthObj = dict->LookUpClone("Length");
  std::optional<std::int64_t> declared;
  if (lengthObj->IsInteger() && static_cast<const TkwPDInteger&>(*lengthObj).GetValue() >= 0)
    declared = static_cast<const TkwPDInteger&>(*lengthObj).GetValue();

  std::int64_t length = 0;
  bool atKeyword = false;
  if (declared) {
    FLexer->SetPosition(start + *declared);
    Shift();
    Shift();
    atKeyword = FirstIs("endstream");
    length = *declared;
  }
  if (!atKeyword) {
    // A /Length that is missing, wrong or unreadable (an indirect one that leads back to this stream): the data
    // end at the keyword. Seen in files from several writers: short lengths, lengths of 0 on filtered data,
    // lengths that run past the keyword into the next object.
    const std::optional<std::int64_t> end = FindStreamEnd(*lexerStream, start);
    if (end) {
      length = DataEndBefore(*lexerStream, start, *end) - start;
      FLexer->SetPosition(*end);
      Shift();
      Shift();
    } else if (!declared) {
      return std::make_unique<TkwPDError>();
    }
  }
  if (FirstIs("endstream")) Shift();

  auto* base = dynamic_cast<TkwBaseStream*>(lexerStream->GetBaseStream());
  TkwStream* window = base != nullptr ? base->MakeSubStream(start, length, true) : nullptr;
  if (window == nullptr) return std::make_unique<TkwPDError>();

  TkwPDObjectStore* store = GetStore();
  TkwStream* data = window;
  // Cross-reference streams are never encrypted.
  if (store != nullptr && store->GetIsEncrypted() && store->GetEncryptSettings() != nullptr && !dict->IsDict("XRef")) {
    auto* crypt = new kiln::TkwCryptStream(window, "", *store->GetEncryptSettings(), TkwCryptAlgorithm::cryptRC4, 0,
                                           objNum, genNum, true, dict.get());
    data = crypt;
    TkwEncryptionSettings checked;
    (void)crypt->CheckPassword(checked, store->GetPassword());
  }
  std::unique_ptr<TkwPDStream> stream = TkwPDFilterManager::GetFilter(std::move(dict), data);
  if (stream == nullptr) return std::make_unique<TkwPDError>();
  return stream;
}

}  // namespace kw
