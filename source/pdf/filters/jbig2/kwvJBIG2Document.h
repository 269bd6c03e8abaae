#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Streams.h"
#include "kwvJBIG2Bitmap.h"
#include "kwvJBIG2Segments.h"

namespace kw {

class TkwIOStream;
class TkwJBIG2Document;

// The segments whose page association is 0, by segment number; owns them.
class TkwJBIG2Globals {
 public:
  // nullptr when absent.
  TkwSegmentHeader* GetSegment(std::uint32_t segmentNr) const;
  // A second segment with a number already present is dropped; answers whether segment was kept.
  bool AddSegment(std::uint32_t segmentNr, std::unique_ptr<TkwSegmentHeader> segment);
  std::size_t GetCount() const noexcept { return FglobalSegments.size(); }

 private:
  std::map<std::uint32_t, std::unique_ptr<TkwSegmentHeader>> FglobalSegments;
};

// One page's segments (owned, by number) and the page composed from its immediate regions. Composition
// failures pass out; the bitmap made so far stays and is answered by later calls. Not thread-safe.
class TkwJBIG2Page {
 public:
  TkwJBIG2Page() : TkwJBIG2Page(nullptr, 0) {}
  TkwJBIG2Page(TkwJBIG2Document* document, std::uint32_t pageNumber);
  TkwJBIG2Page(const TkwJBIG2Page&) = delete;
  TkwJBIG2Page& operator=(const TkwJBIG2Page&) = delete;
  ~TkwJBIG2Page();

  // Raises EListError when the page already has a segment of that number.
  void Add(std::unique_ptr<TkwSegmentHeader> segmentHeader);
  // The page's own segment of that number, else the document's global one, else nullptr.
  TkwSegmentHeader* GetSegment(std::uint32_t segmentNumber) const;
  TkwSegmentHeader* GetPageInformationSegment() const;
  // Composes the page on first call. Raises TkwJBIG2Exception without page information or for a page
  // too large to hold.
  TkwImageBitmap* GetBitmap();
  int GetWidth();
  int GetHeight();
  std::uint32_t GetPageNumber() const noexcept { return FPageNumber; }

 private:
  TkwPageInformation& PageInformation() const;
  void ComposeNormalPage(const TkwPageInformation& info);
  void ComposeStripedPage(const TkwPageInformation& info);
  void CreatePageBitmap(const TkwPageInformation& info, int height);
  void DrawRegion(TkwSegmentHeader& header, const TkwPageInformation& info);

  std::map<std::uint32_t, std::unique_ptr<TkwSegmentHeader>> FSegments;
  TkwJBIG2Document* FDocument;  // not owned; nullptr for a page made on its own
  std::uint32_t FPageNumber;
  std::unique_ptr<TkwImageBitmap> FPageBitmap;
  int FFinalHieght = 0;
  int FFinalWidth = 0;
  std::vector<TkwSegmentHeader*> FPageStripes;  // not owned
};

// The segments of one embedded (or file-organised) JBIG2 stream, parsed at construction. Owns its pages,
// its reader and the globals it made itself; globals handed in belong to the caller and must outlive it.
// Raises kw::Exception "segment rendring error" for a malformed header, EListError for two segments of
// one number on one page, and kw::Exception " " for a decoder failure while parsing.
class TkwJBIG2Document {
 public:
  TkwJBIG2Document(kw::Stream& imageInputStream, bool isEmbedded, TkwJBIG2Globals* globals = nullptr);
  TkwJBIG2Document(const TkwJBIG2Document&) = delete;
  TkwJBIG2Document& operator=(const TkwJBIG2Document&) = delete;
  ~TkwJBIG2Document();

  // nullptr when pageNumber exceeds the number of pages, or no page has it.
  TkwJBIG2Page* GetPage(std::uint32_t pageNumber) const;
  // The page of that number whatever the count, or nullptr.
  TkwJBIG2Page* FindPage(std::uint32_t pageNumber) const;
  TkwSegmentHeader* GetGlobalSegment(std::uint32_t segmentNr) const;
  TkwJBIG2Globals* GetGlobalSegments() const noexcept { return FglobalSegments; }
  bool IsAmountOfPagesUnknown() const noexcept { return FamountOfPagesUnknown; }
  int GetAmountOfPages() const noexcept;

 private:
  void ReadFileHeader();
  bool StartsWithFileIdentification();
  void StreamParse();
  void ParseSegments();

  std::map<std::uint32_t, std::unique_ptr<TkwJBIG2Page>> FPages;
  std::uint16_t FFileHeaderLength = 9;
  std::uint16_t ForganisationType = 1;
  bool FamountOfPagesUnknown = true;
  int FAmountOfPages = 0;
  bool FgbUseExtTemplate = false;
  bool FIsEmbedded;
  std::unique_ptr<TkwJBIG2Globals> FOwnedGlobals;
  TkwJBIG2Globals* FglobalSegments;
  std::unique_ptr<TkwIOStream> FIOStream;
};

// Decoding facade: the page FImageindex of the loaded data, with globals from a separate stream.
// Not thread-safe.
class TkwJBIG2 {
 public:
  TkwJBIG2();
  TkwJBIG2(const TkwJBIG2&) = delete;
  TkwJBIG2& operator=(const TkwJBIG2&) = delete;
  ~TkwJBIG2();

  // The stream is not owned and must outlive the facade (or the next Close).
  void Load(kw::Stream& stream);
  void Load(const std::string& fileName);
  // Parses a globals stream at once; the facade keeps what it parsed, and the stream must outlive it.
  TkwJBIG2Globals* ProcessGlobals(kw::Stream& globalsInputStream);
  // Uses globals from now on (not owned unless made by ProcessGlobals); the next use parses again.
  void SetGlobals(TkwJBIG2Globals* globals);
  // Parses the loaded data on first use; nullptr when nothing is loaded.
  TkwJBIG2Document* GetDocument();
  // The bytes of page FImageindex: rows of (width + 7) / 8 bytes, 1 = black. TkwJBIG2Exception reaches the
  // caller as a plain kw::Exception with the same message.
  void GetDecodedData(std::vector<std::uint8_t>& byteArray);
  int GetWidth();
  int GetHeight();
  int GetPageCount();
  bool GetIsWhiteHigh() const noexcept { return FWhiteHigh; }
  void SetIsWhiteHigh(bool value) noexcept { FWhiteHigh = value; }
  int GetImageIndex() const noexcept { return FImageindex; }
  void SetImageIndex(int value) noexcept { FImageindex = value; }
  void Close();

 private:
  TkwJBIG2Page& CurrentPage();

  bool FIsEmbedded = true;
  bool FWhiteHigh = false;
  std::unique_ptr<TkwJBIG2Document> FGlobalsDocument;  // made by ProcessGlobals, owns its globals
  std::unique_ptr<TkwJBIG2Document> FDocument;
  TkwJBIG2Globals* FGlobals = nullptr;
  std::unique_ptr<kw::Stream> FGlobeStream;
  std::unique_ptr<kw::Stream> FOwnedInputStream;
  kw::Stream* FInputStream = nullptr;
  int FImageindex = 1;
};

}  // namespace kw
