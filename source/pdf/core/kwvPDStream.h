#pragma once

#include <memory>
#include <string_view>

#include "kwvPDBaseObject.h"
#include "kwvStream.h"

namespace kw {

class TkwPDDictionary;

// A stream object: a dictionary (owned) and a data stream of which it holds one reference. The data of a
// stream read from a file is its decoder chain, so reading gives decoded bytes. Without a data stream the
// reading forwarders answer -1, 0 or an empty text. Clone shares the data stream; Assign takes the
// source's undecoded base stream, so the copy reads raw bytes. Reset raises kiln::ExInvalidStream.
class TkwPDStream : public TkwPDBaseObject {
 public:
  explicit TkwPDStream(TkwPDParentDoc* parentDoc);
  // Takes over one reference of stream.
  TkwPDStream(TkwStream* stream, std::unique_ptr<TkwPDBaseObject> dict);
  TkwPDStream(TkwStream* stream, std::unique_ptr<TkwPDBaseObject> dict, std::uint32_t objNumber,
              std::uint32_t genNumber);
  ~TkwPDStream() override;

  bool IsStream() const override { return true; }
  [[nodiscard]] std::unique_ptr<TkwPDBaseObject> Clone() const override;
  void Assign(const TkwPDBaseObject& sourceObj) override;
  std::uint32_t SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) override;

  TkwPDBaseObject* GetDict() const noexcept { return FDict.get(); }
  // Replaces the dictionary and hands back the one it replaces (freed unless the caller keeps it).
  std::unique_ptr<TkwPDBaseObject> SetDict(std::unique_ptr<TkwPDDictionary> value);
  // The dictionary exists and its /Type is the name dictType.
  bool Isof(std::string_view dictType);
  TkwStream* GetStream() const noexcept { return FStream; }
  TkwPDParentDoc* GetParentDoc() const noexcept { return FParentDoc; }
  bool GetNoCompression() const noexcept { return FNoCompression; }
  void SetNoCompression(bool value) noexcept { FNoCompression = value; }

  int GetChar();
  int LookChar();
  void Close();
  std::int64_t GetPosition();
  void SetPosition(std::int64_t offset, SeekOrigin origin);
  std::size_t Read(TBytes& buffer, std::size_t count);
  std::size_t Read(std::string& buffer, std::size_t count);
  std::size_t Write(std::span<const std::uint8_t> buffer, std::size_t count);
  std::size_t Write(std::string_view buffer);
  void Reset();
  // A text of count bytes holding the next line; bytes the line did not fill are 0.
  AnsiString ReadLine(int count);
  // The window start when the data stream is a base stream, else 0.
  std::int64_t GetStart();
  void MoveStart(std::int64_t delta);
  // A new direct stream object over a window of the data stream with dict as dictionary; nullptr when the
  // data stream cannot make windows.
  [[nodiscard]] std::unique_ptr<TkwPDStream> MakeSubStream(std::int64_t start, std::int64_t length, bool limited,
                                                           std::unique_ptr<TkwPDBaseObject> dict);

 private:
  void SetStream(TkwStream* stream) noexcept;

  TkwStream* FStream = nullptr;  // one reference held
  std::unique_ptr<TkwPDBaseObject> FDict;
  TkwPDParentDoc* FParentDoc = nullptr;
  bool FNoCompression = false;
};

}  // namespace kw
