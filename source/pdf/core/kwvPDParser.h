#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kwvEncryptionSettings.h"
#include "kwvObject.h"
#include "kwvPDLexer.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDDictionary;
class TkwPDObjectStore;
class TkwPDXRef;
class TkwStream;

// Turns the tokens of a lexer into complete objects with two tokens of look-ahead: references "n g R",
// arrays, dictionaries, streams (windowed by /Length, decrypted and decoded) and, for an encrypted file,
// decrypted strings. After the inline-image operator ID it stops reading so that the caller can take the
// image bytes from GetStream; the next GetObject goes on after them.
// Owns the lexer. The table (and its store) must outlive the parser; without a table there are no
// references to follow and nothing is decrypted. Raises nothing for malformed input: it answers error and
// end-of-file tokens. Not thread-safe.
class TkwPDParser : public TkwObject {
 public:
  TkwPDParser(TkwPDXRef* xRef, std::unique_ptr<TkwPDLexer> lexer, bool allowStreams);

  // The next complete object, owned by the caller; never null (a TkwPDEOF at the end). A non-empty
  // fileKey asks for strings to be decrypted with objNum and genNum.
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> GetObject(std::string_view fileKey, TkwCryptAlgorithm encryptAlg,
                                                           int keyLength, int objNum, int genNum);
  std::int64_t GetPosition() { return FLexer->GetPosition(); }
  TkwStream* GetStream() const noexcept { return FLexer->GetStream(); }

 private:
  // A look-ahead token with its own copy of the text, so that reading the next token leaves it intact.
  struct TBufToken {
    TkwPDToken Token;
    std::string Text;  // capacity kept across tokens
  };

  // Nested arrays and dictionaries beyond this depth are not descended into: their opening delimiter is
  // answered as a command, so hostile nesting cannot exhaust the stack.
  static constexpr int kMaxDepth = 256;

  void ReadToken(TBufToken& slot);
  void LoadLookAhead();
  void Shift();
  bool FirstIs(std::string_view command) const noexcept;
  bool SecondIs(std::string_view command) const noexcept;
  std::unique_ptr<TkwPDBaseObject> TakeFirst();
  std::unique_ptr<TkwPDBaseObject> ParseArray(std::string_view fileKey, TkwCryptAlgorithm encryptAlg,
                                              int keyLength, int objNum, int genNum);
  std::unique_ptr<TkwPDBaseObject> ParseDictionary(std::string_view fileKey, TkwCryptAlgorithm encryptAlg,
                                                   int keyLength, int objNum, int genNum);
  std::unique_ptr<TkwPDBaseObject> DecryptString(int objNum, int genNum);
  std::unique_ptr<TkwPDBaseObject> MakeStream(std::unique_ptr<TkwPDDictionary> dict, int objNum, int genNum);
  TkwPDObjectStore* GetStore() const noexcept;

  TkwPDXRef* FXRef;
  std::unique_ptr<TkwPDLexer> FLexer;
  TBufToken FBuf[2];
  int FFirst = 0;  // index into FBuf of the current token; the other is the next
  int FInlineImage = 0;
  int FDepth = 0;
  bool FAllowStreams;
};

}  // namespace kw
