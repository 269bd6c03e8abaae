/*
 * Maps character positions of a Word document to bytes of its main stream, and those bytes to text
 * and formatting. ReadDocPieceTable yields the pieces that tie positions to file offsets, and
 * ReadDocPropertyRuns yields byte ranges with their modifiers. ReadDocText needs the pieces alone;
 * MapDocStoryRuns combines both and turns byte ranges back into positions counted from the start
 * of a story. It relies on run lists that are sorted and free of overlaps, as ReadDocPropertyRuns
 * leaves them.
 */
#include "kwvDOCParser.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Numbers.h"
#include "kwDOCLists.h"
#include "kwExceptions.h"
#include "kwUtils.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMStyles.h"
#include "kwWordDOMTables.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMClasses.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMSections.h"

#include "kwDOCOperands.h"

namespace kw::readers {
using namespace sprm;

// ---------------------------------------------------------------------------------------------------------
// Main document: piece table, property runs and story texts

namespace {

constexpr std::int64_t kPageSize = 512;

// The modifiers of the `length` bytes at `offset` of the WordDocument stream; empty when they do not lie in it.
std::shared_ptr<const TkwPRLList> ReadRecord(TkwBinaryReader& wordDocument, const TkwDOCHelperFunctions& functions,
                                             std::int64_t offset, std::int64_t length) {
  if (length <= 0 || !wordDocument.Holds(offset, length)) return std::make_shared<const TkwPRLList>();
  wordDocument.Seek(offset, TkwSeekOrigin::soBegin);
  return std::make_shared<const TkwPRLList>(functions.GetPRLs(wordDocument, length));
}

}  // namespace

std::vector<TkwDocPiece> ReadDocPieceTable(TkwBinaryReader& tableStream, std::int64_t fc, std::int64_t lcb) {
  std::vector<TkwDocPiece> pieces;
  if (!tableStream.Holds(fc, lcb)) return pieces;
  const auto bytes = tableStream.GetBuffer();
  std::int64_t at = fc;
  const std::int64_t end = fc + lcb;
  // Property records (type 1) may come before the piece table (type 2).
  while (at < end && bytes[at] == 1) {
    if (end - at < 3) return pieces;
    at += 3 + U16(bytes, at + 1);
  }
  if (at >= end || bytes[at] != 2 || end - at < 5) return pieces;
  // The stated length is cut to the bytes present, so the count below cannot reach past the table.
  const std::int64_t pcdtLength = std::min(U32(bytes, at + 1), end - at - 5);
  at += 5;
  if (pcdtLength < 4) return pieces;
  // n pieces take n + 1 positions of 4 bytes and n descriptors of 8: a length of 28 gives 2
  // pieces, with the descriptors 12 bytes in.
  const std::int64_t count = (pcdtLength - 4) / 12;
  const std::int64_t descriptors = at + (count + 1) * 4;
  pieces.reserve(static_cast<std::size_t>(count));
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t cpStart = U32(bytes, at + i * 4);
    const std::int64_t cpEnd = U32(bytes, at + (i + 1) * 4);
    // Positions must not go down; at the first that does, the pieces before it are kept. An empty
    // piece (equal positions) is stored and passes through the later loops without effect.
    if (cpEnd < cpStart) break;
    std::int64_t fcValue = U32(bytes, descriptors + i * 8 + 2);
    // Bit 30 marks text of one byte per character, whose offset is stored doubled: 0x40000800
    // becomes 0x800 and then byte 0x400.
    const bool compressed = (fcValue & 0x40000000) != 0;
    fcValue &= 0x3FFFFFFF;
    if (compressed) fcValue /= 2;
    pieces.push_back({cpStart, cpEnd, fcValue, compressed});
  }
  return pieces;
}

std::vector<TkwDocPropertyRun> ReadDocPropertyRuns(TkwBinaryReader& tableStream, TkwBinaryReader& wordDocument,
                                                   std::int64_t fc, std::int64_t lcb, bool paragraphs,
                                                   const TkwDOCHelperFunctions& functions) {
  std::vector<TkwDocPropertyRun> runs;
  if (lcb < 4 || !tableStream.Holds(fc, lcb)) return runs;
  const auto table = tableStream.GetBuffer();
  const auto document = wordDocument.GetBuffer();
  const std::int64_t pageCount = (lcb - 4) / 8;
  const std::int64_t pageNumbers = fc + (pageCount + 1) * 4;
  for (std::int64_t i = 0; i < pageCount; ++i) {
    const std::int64_t page = (U32(table, pageNumbers + i * 4) & 0x3FFFFF) * kPageSize;
    if (!wordDocument.Holds(page, kPageSize)) continue;
    const std::int64_t runCount = document[page + kPageSize - 1];
    const std::int64_t entrySize = paragraphs ? 13 : 1;
    // Offsets and entries must end before the run count in the page's last byte, which allows at
    // most 29 paragraph runs (497 bytes) or 101 character runs (509 bytes). A page claiming more
    // is passed over and the next one is tried.
    if ((runCount + 1) * 4 + runCount * entrySize > kPageSize - 1) continue;
    // Runs of a page that name the same offset share one list object. This saves parsing and lets
    // MapDocStoryRuns recognise equal formatting by comparing pointers.
    std::map<std::int64_t, std::pair<std::int64_t, std::shared_ptr<const TkwPRLList>>> records;
    for (std::int64_t j = 0; j < runCount; ++j) {
      const std::int64_t offset = 2 * document[page + (runCount + 1) * 4 + j * entrySize];
      auto record = records.find(offset);
      if (record == records.end()) {
        std::int64_t istd = 0;
        std::shared_ptr<const TkwPRLList> list;
        if (offset == 0 || offset >= kPageSize - 1) {
          list = std::make_shared<const TkwPRLList>();
        } else if (paragraphs) {
          std::int64_t at = page + offset;
          // A first byte of 5 means that 9 bytes follow: 2 of style index and 7 of modifiers. When
          // it is 0, the length comes from the next byte instead: 6 there means 12 bytes.
          std::int64_t length = 2 * document[at] - 1;
          ++at;
          if (length < 0) {
            length = 2 * document[at];
            ++at;
          }
          length = std::min(length, page + kPageSize - 1 - at);
          if (length >= 2) {
            istd = U16(document, at);
            list = ReadRecord(wordDocument, functions, at + 2, length - 2);
          } else {
            list = std::make_shared<const TkwPRLList>();
          }
        } else {
          const std::int64_t at = page + offset + 1;
          const std::int64_t length = std::min<std::int64_t>(document[page + offset], page + kPageSize - 1 - at);
          list = ReadRecord(wordDocument, functions, at, length);
        }
        record = records.emplace(offset, std::make_pair(istd, std::move(list))).first;
      }
      const std::int64_t start = U32(document, page + j * 4);
      const std::int64_t end = U32(document, page + (j + 1) * 4);
      if (end <= start) continue;
      runs.push_back({start, end, record->second.first, record->second.second});
    }
  }
  // Word writes the runs in byte order without overlaps. Damaged bin tables (a page named twice, pages out
  // of order) are brought to that form, the earlier run keeping bytes two runs claim, so that the runs over
  // a byte range can be found by binary search.
  std::stable_sort(runs.begin(), runs.end(), [](const TkwDocPropertyRun& a, const TkwDocPropertyRun& b) {
    return a.FCStart < b.FCStart;
  });
  std::size_t kept = 0;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    if (kept > 0) {
      const std::int64_t covered = runs[kept - 1].FCEnd;
      // With 100-200 kept, a run of 120-180 is dropped and one of 150-250 becomes 200-250. The
      // ends therefore rise strictly, which the binary search in MapDocStoryRuns depends on.
      if (runs[i].FCEnd <= covered) continue;
      runs[i].FCStart = std::max(runs[i].FCStart, covered);
    }
    if (kept != i) runs[kept] = std::move(runs[i]);
    ++kept;
  }
  runs.resize(kept);
  return runs;
}

UnicodeString ReadDocText(const TkwBinaryReader& wordDocument, const std::vector<TkwDocPiece>& pieces,
                          std::int64_t cpStart, std::int64_t count) {
  // Starts as blanks so that text[i] stays the character at cpStart + i even where no piece covers
  // it or its bytes are missing. A negative count gives an empty string.
  UnicodeString text(static_cast<std::size_t>(std::max<std::int64_t>(count, 0)), u' ');
  const auto bytes = wordDocument.GetBuffer();
  const std::int64_t cpEnd = cpStart + count;
  for (const TkwDocPiece& piece : pieces) {
    const std::int64_t from = std::max(piece.CPStart, cpStart);
    const std::int64_t to = std::min(piece.CPEnd, cpEnd);
    const std::int64_t width = piece.Compressed ? 1 : 2;
    for (std::int64_t cp = from; cp < to; ++cp) {
      // In a two-byte piece that starts at position 100 and byte 2048, position 103 is at byte
      // 2054. Missing bytes end this piece only; later pieces are still read.
      const std::int64_t at = piece.FC + (cp - piece.CPStart) * width;
      if (!wordDocument.Holds(at, width)) break;
      text[static_cast<std::size_t>(cp - cpStart)] =
          piece.Compressed ? AnsiCharToWide(bytes[at]) : static_cast<char16_t>(U16(bytes, at));
    }
  }
  return text;
}

void MapDocStoryRuns(const std::vector<TkwDocPiece>& pieces, const std::vector<TkwDocPropertyRun>& paragraphRuns,
                     const std::vector<TkwDocPropertyRun>& characterRuns, std::int64_t cpStart, std::int64_t count,
                     std::vector<TkwDocParagraph>& paragraphs, std::vector<TkwDocCharacter>& characters) {
  // Both output lists are expected to come in empty. With a count above 0 each gets at least one
  // entry, and its first one starts at 0.
  if (count <= 0) return;
  const std::int64_t cpEnd = cpStart + count;
  std::int64_t paragraphStart = 0;
  const TkwDocPropertyRun* lastParagraphRun = nullptr;
  // Visits the runs overlapping the bytes of each piece segment of the story, in story order.
  auto forEachOverlap = [&](const std::vector<TkwDocPropertyRun>& runs, auto&& visit) {
    for (const TkwDocPiece& piece : pieces) {
      const std::int64_t from = std::max(piece.CPStart, cpStart);
      const std::int64_t to = std::min(piece.CPEnd, cpEnd);
      if (from >= to) continue;
      const std::int64_t width = piece.Compressed ? 1 : 2;
      const std::int64_t fcFrom = piece.FC + (from - piece.CPStart) * width;
      const std::int64_t fcTo = piece.FC + (to - piece.CPStart) * width;
      const auto first = std::partition_point(runs.begin(), runs.end(),
                                              [&](const TkwDocPropertyRun& run) { return run.FCEnd <= fcFrom; });
      for (auto run = first; run != runs.end() && run->FCStart < fcTo; ++run) {
        const std::int64_t start = std::max(run->FCStart, fcFrom);
        const std::int64_t end = std::min(run->FCEnd, fcTo);
        // The end rounds up so that half a character counts as a whole: 11 bytes of two-byte text
        // end after 6 characters. The last argument tells whether the run itself ends here or only
        // the piece segment.
        visit(*run, from - cpStart + (start - fcFrom) / width, from - cpStart + (end - fcFrom + width - 1) / width,
              end == run->FCEnd);
      }
    }
  };
  forEachOverlap(paragraphRuns, [&](const TkwDocPropertyRun& run, std::int64_t, std::int64_t end, bool ends) {
    lastParagraphRun = &run;
    // A paragraph closes only where its run ends, so one split over several pieces stays one
    // paragraph and takes the style and modifiers of the run that closes it.
    if (!ends || end <= paragraphStart) return;
    paragraphs.push_back({paragraphStart, run.ISTD, run.PRL});
    paragraphStart = end;
  });
  // Text after the last closed paragraph becomes a final one with the formatting of the last run
  // met, or style 0 and no modifiers if there was none.
  if (paragraphStart < count) {
    paragraphs.push_back({paragraphStart, lastParagraphRun != nullptr ? lastParagraphRun->ISTD : 0,
                          lastParagraphRun != nullptr ? lastParagraphRun->PRL
                                                      : std::make_shared<const TkwPRLList>()});
  }
  forEachOverlap(characterRuns, [&](const TkwDocPropertyRun& run, std::int64_t start, std::int64_t, bool) {
    // Neighbours with the same list merge into one entry. The first entry starts at 0 even when
    // its run begins later, so no position lacks one.
    if (!characters.empty() && characters.back().PRL == run.PRL) return;
    characters.push_back({characters.empty() ? 0 : start, run.PRL});
  });
  if (characters.empty()) characters.push_back({0, std::make_shared<const TkwPRLList>()});
}
}  // namespace kw::readers
