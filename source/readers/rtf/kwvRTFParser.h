#pragma once

// The RTF reader's parser set: the package that holds the input stream, the Word parser that offers only a
// main-document parser, and that parser, which runs one tag handler over the whole input inside Sections.
// RTF has no style, numbering, theme or settings parsers, and no encryption: passwords are ignored.
// Not thread-safe.

#include <memory>
#include <optional>
#include <string>

#include "Streams.h"
#include "kwRTFTagHandlers.h"
#include "kwRTFTokenizer.h"
#include "kwvWordParser.h"

namespace kw::readers {

class TkwRTFPackage {
 public:
  // Over the caller's stream, which must outlive the package.
  TkwRTFPackage(Stream& stream, const std::string& password);
  // Opens the file for reading; a file that cannot be opened leaves the package without a stream.
  TkwRTFPackage(const std::string& fileName, const std::string& password);
  TkwRTFPackage(const TkwRTFPackage&) = delete;
  TkwRTFPackage& operator=(const TkwRTFPackage&) = delete;

  // Null when the file could not be opened.
  Stream* GetStream() const noexcept { return FStream; }
  // Frees the stream the package opened.
  void Close() noexcept;

 private:
  std::unique_ptr<Stream> FOwnedStream;
  Stream* FStream = nullptr;
};

class TkwRTFParser;

class TkwRTFMainDocumentParser : public TkwMainDocumentParser {
 public:
  // Reads the package's stream from its position; a package without a stream reads as an empty document.
  TkwRTFMainDocumentParser(TkwRTFParser& docParser, TkwDocumentMediator& mediator);
  ~TkwRTFMainDocumentParser() override;

  // The body elements of the last Sections call, handed over once.
  ObjectList<TkwDocItem> GetEnumerator() override;
  ObjectList<TkwDocItem> Paragraphs() override { return {}; }
  // Parses the whole input and hands over its sections.
  std::optional<ObjectList<TkwSection>> Sections() override;

 private:
  TkwRTFParser& FDocParser;
  TkwDocumentMediator& FMediator;
  std::unique_ptr<TkwRTFTokenizer> FTokenizer;
  std::unique_ptr<TkwRTFTagHandler> FTagHandler;
};

class TkwRTFParser : public TkwWordParser {
 public:
  // The package must outlive the parser. Input that cannot be read leaves GetDocumentParser null.
  TkwRTFParser(TkwRTFPackage& docPackage, TkwDocumentMediator& documentMediator);
  ~TkwRTFParser() override;

  TkwStyleParser* GetStylesParser() override { return nullptr; }
  TkwMainDocumentParser* GetDocumentParser() override { return FDocumentParser.get(); }
  TkwNumberParser* GetNumberParser() override { return nullptr; }
  TkwThemeParser* GetThemeParser() override { return nullptr; }
  TkwSettingsParser* GetSettingsParser() override { return nullptr; }

  TkwRTFPackage& GetPackage() const noexcept { return FPackage; }

 private:
  TkwRTFPackage& FPackage;
  std::unique_ptr<TkwRTFMainDocumentParser> FDocumentParser;
};

}  // namespace kw::readers
