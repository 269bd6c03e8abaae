#pragma once

// The plain-text document type: a text file held as a list of lines, shown as one page in Arial 10 and
// saved back as text.

#include <memory>
#include <span>
#include <string>

#include "kwvClasses.h"

namespace kw {

class TkwTextDocument;

// The one page of a text document. Its size is fixed when it is made: 595 points wide and as high as the
// document's lines (842 points at least); the document drops its page whenever its lines are replaced. The
// document outlives its page. Not thread-safe.
class TkwTextPage : public TkwBasePage {
 public:
  explicit TkwTextPage(TkwTextDocument& document);

  // In the document's measurement unit.
  TkwPageSize GetPageSize() override;
  // White page, then each line at its own height, scaled by height against the page's height in pixels at
  // 96 dpi; lines are neither wrapped nor turned. Only the lines inside the canvas clip are drawn.
  void Draw(Canvas& canvas, int width, int height, int xDPI, int yDPI, int rotation) override;
  using TkwBasePage::Draw;

  // The height of one line of Arial 10 in pixels at 96 dpi.
  int GetLineHeight() const noexcept { return FLineHeight; }

 private:
  TkwTextDocument& FDocument;
  TkwPageSize FPageSize{};  // points
  int FLineHeight = 0;
};

// Opens and saves plain-text files. Loading reads UTF-8 or UTF-16 after a byte-order mark, otherwise UTF-8
// when the bytes are well-formed UTF-8 and code page 1252 when not; lines end at CR, LF or CR LF. Saving
// writes CR LF after every line, as it is when the text is pure ASCII, else in UTF-8 with a byte-order
// mark. The document owns its lines and its page. Not thread-safe.
class TkwTextDocument : public TkwBaseDocument {
 public:
  TkwTextDocument();
  ~TkwTextDocument() override;

  static TkwEngineCapabilities GetEngineCapabilities() {
    return {TkwEngineCapability::ecOpen, TkwEngineCapability::ecSave};
  }

  // The index is not looked at: the one page once the document is loaded, null before.
  TkwPage* GetPage(int index) override;
  // Always 1.
  int GetPageCount() override { return 1; }
  // The password is not used. Raises EFOpenError when the file cannot be read; the document then keeps
  // what it held.
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override;
  // Reads from the stream's position to its end. With freeStream the document takes the stream.
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override;
  // Asks the host for the output and writes the text to the stream or file it answers; raises
  // ExNoPageToWrite first when the document holds no lines (nothing loaded, or a source without pages
  // assigned), so an existing file stays as it was. A file is replaced
  // as a whole through a temporary file beside it: on failure it raises (EFCreateError, EWriteError), the
  // temporary file is gone and the old file is as it was.
  bool Save() override;
  using TkwBaseDocument::Assign;
  // Replaces the lines with the text of the pages of sourceDocument that pageRange names (empty: every
  // page), in the order named: for each page a line "Page N", then the page's text, one line per visual
  // line of its positioned text elements (kwvTextExtraction.h). The source's pages are not changed: the
  // lines are built from copies of their elements. Pages of flow documents (paragraphs and tables) give a
  // line per paragraph, a tab as a tab and a line, page or column break as a new line, and a line per
  // paragraph of each table cell, row by row (kwvTextExtraction.h); an element that already gave its text
  // on another page of the same call (split over two pages) gives none again. Pages of other elements give
  // only their header line. A source without pages leaves the document without lines (Save then raises
  // ExNoPageToWrite). A range ParsePageRange rejects raises before anything changes; an error of the
  // source while a page is read propagates, the lines written up to then kept. A page that holds no
  // positioned items at all (a picture's, a metafile's) raises ExNoTextToConvert.
  void Assign(TkwBaseDocument& sourceDocument, const UnicodeString& pageRange) override;

  // Null before a load or an assignment of lines.
  TWideStrings* GetLines() const noexcept { return FLines.get(); }
  // Replaces the lines; the page made for the old lines goes with them.
  void SetLines(std::unique_ptr<TWideStrings> value);
  // All lines with nothing between them.
  UnicodeString GetText() const;
  // The bytes Save writes.
  std::string EncodeText() const;

  const UnicodeString& GetFileName() const noexcept { return FFileName; }
  void SetFileName(UnicodeString value) { FFileName = std::move(value); }
  bool GetOpenAfterCreate() const noexcept { return FOpenAfterCreate; }
  void SetOpenAfterCreate(bool value) noexcept { FOpenAfterCreate = value; }
  bool GetIsOutputToStream() const noexcept { return FIsOutputToStream; }
  void SetIsOutputToStream(bool value) noexcept { FIsOutputToStream = value; }
  // Not owned.
  Stream* GetUserStream() const noexcept { return FUserStream; }
  void SetUserStream(Stream* value) noexcept { FUserStream = value; }

 private:
  void LoadFromBytes(std::span<const std::uint8_t> bytes);

  std::unique_ptr<TkwTextPage> FPage;
  std::unique_ptr<TWideStrings> FLines;
  bool FOpenAfterCreate = false;
  bool FIsOutputToStream = false;
  Stream* FUserStream = nullptr;
};

// The lines of a text file's bytes, decoded as TkwTextDocument loads them.
TWideStrings DecodeTextLines(std::span<const std::uint8_t> bytes);

}  // namespace kw
