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

// ---------------------------------------------------------------------------------------------------------
// Main document: stories

namespace {

// Some writers give several paragraphs one property run (the paragraphs of a table cell under the run that
// ends at the cell mark): each paragraph mark in the text still ends a paragraph, which takes the run's
// modifiers.
void SplitAtParagraphMarks(const UnicodeString& text, std::vector<TkwDocParagraph>& paragraphs) {
  constexpr char16_t kParagraphMark = 13;
  std::vector<TkwDocParagraph> split;
  split.reserve(paragraphs.size());
  const auto length = static_cast<std::int64_t>(text.size());
  for (std::size_t i = 0; i < paragraphs.size(); ++i) {
    const std::int64_t end = std::min(i + 1 < paragraphs.size() ? paragraphs[i + 1].CP : length, length);
    std::int64_t from = paragraphs[i].CP;
    for (std::int64_t cp = from; cp + 1 < end; ++cp) {
      if (text[static_cast<std::size_t>(cp)] != kParagraphMark) continue;
      split.push_back({from, paragraphs[i].ISTD, paragraphs[i].PRL, true});
      from = cp + 1;
    }
    split.push_back({from, paragraphs[i].ISTD, paragraphs[i].PRL, paragraphs[i].InsideRun});
  }
  paragraphs = std::move(split);
}

}  // namespace

const std::array<const char16_t*, 7>& TkwDOCMainDocumentParser::StoryNames() noexcept {
  static const std::array<const char16_t*, 7> names = {u"MainDocument", u"FootNote",   u"Header",       u"Annotations",
                                                       u"EndNote",      u"TextBox",    u"HeaderTextBox"};
  return names;
}

void TkwDOCMainDocumentParser::Initialize() {
  TkwOLESSRoot& root = FParser.GetPackage().GetOLESSRoot();
  FWordDocument = std::make_unique<TkwBinaryReader>(root.GetWordDocumentStream().GetBytes());
  FTableStream = std::make_unique<TkwBinaryReader>(root.GetTableStream().GetBytes());
  if (TkwBaseDocumentHandler* owner = FMediator.GetDocument()) owner->SetDocumentInfo(GetDocumentProperties());
  ReadDop();
  ReadPieceTable();
  ReadParagraphRuns();
  ReadCharacterRuns();
  ReadStories();
  ReadFieldTypes();
  ReadLists();
  ReadDrawings();
  ReadHeaderPositions();
}

void TkwDOCMainDocumentParser::ReadLists() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  TkwDOCHelperFunctions& functions = FParser.GetPackage().GetFunctions();
  TkwPlfLst definitions;
  TkwPlfLfo overrides;
  if (fib.GetlcbPlfLst() != 0)
    definitions = ReadDocListDefinitions(*FTableStream, fib.GetfcPlfLst(), fib.GetlcbPlfLst(), functions, &FParser);
  if (fib.GetlcbPlfLfo() != 0)
    overrides = ReadDocListOverrides(*FTableStream, fib.GetfcPlfLfo(), fib.GetlcbPlfLfo(), functions, &FParser);
  FListLabels = std::make_unique<TkwDOCListLabels>(std::move(definitions), std::move(overrides));
}

void TkwDOCMainDocumentParser::ReadDop() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  // Default tab stops every half inch unless the settings say otherwise.
  constexpr int kDefaultTabTwips = 720;
  constexpr std::int64_t kDxaTabOffset = 0x0A;
  int tabTwips = kDefaultTabTwips;
  if (fib.GetlcbDop() >= kDxaTabOffset + 2 && FTableStream->Holds(fib.GetfcDop() + kDxaTabOffset, 2)) {
    const std::span<const std::uint8_t> dop = FTableStream->GetBuffer().subspan(static_cast<std::size_t>(fib.GetfcDop()));
    const int stored = dop[kDxaTabOffset] | dop[kDxaTabOffset + 1] << 8;
    if (stored > 0 && stored <= 0x7FFF) tabTwips = stored;
  }
  FMediator.SetDefaultTabStop(sprm::PxRound(tabTwips));
  if (fib.GetlcbDop() < 1 || !FTableStream->Holds(fib.GetfcDop(), 1)) return;
  FMediator.SetEvenOddHeaders((FTableStream->GetBuffer()[fib.GetfcDop()] & 1) != 0);
}

void TkwDOCMainDocumentParser::ReadPieceTable() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  FPieces = ReadDocPieceTable(*FTableStream, fib.GetfcClx(), fib.GetlcbClx());
}

void TkwDOCMainDocumentParser::ReadParagraphRuns() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  FParagraphs = ReadDocPropertyRuns(*FTableStream, *FWordDocument, fib.GetfcPlcfBtePapx(), fib.GetlcbPlcfBtePapx(),
                                    true, FParser.GetPackage().GetFunctions());
}

void TkwDOCMainDocumentParser::ReadCharacterRuns() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  FCharacters = ReadDocPropertyRuns(*FTableStream, *FWordDocument, fib.GetfcPlcfBteChpx(), fib.GetlcbPlcfBteChpx(),
                                    false, FParser.GetPackage().GetFunctions());
}

void TkwDOCMainDocumentParser::ReadStories() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  const std::array<std::int64_t, 7> counts = {fib.GetccpText(), fib.GetccpFtn(),  fib.GetccpHdd(),
                                              fib.GetccpAtn(),  fib.GetccpEdn(),  fib.GetccpTxbx(),
                                              fib.GetccpHdrTxbx()};
  // Every character takes at least one byte of the WordDocument stream, and the text ends where the piece
  // table ends: larger counts are damage (the bytes after the text are not text).
  std::int64_t limit = FWordDocument->GetLength();
  if (!FPieces.empty()) {
    std::int64_t covered = 0;
    for (const TkwDocPiece& piece : FPieces) covered = std::max(covered, piece.CPEnd);
    limit = std::min(limit, covered);
  }
  std::int64_t cp = 0;
  for (std::size_t i = 0; i < counts.size(); ++i) {
    const std::int64_t room = std::max<std::int64_t>(limit - cp, 0);
    const std::int64_t count = std::clamp<std::int64_t>(counts[i], 0, room);
    TStory& story = FStories[i];
    story = TStory{};
    story.Text = ReadDocText(*FWordDocument, FPieces, cp, count);
    MapDocStoryRuns(FPieces, FParagraphs, FCharacters, cp, count, story.Paragraphs, story.Characters);
    SplitAtParagraphMarks(story.Text, story.Paragraphs);
    cp += count;
  }
}

void TkwDOCMainDocumentParser::ReadFieldTypes() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  const auto table = FTableStream->GetBuffer();
  for (std::size_t i = 0; i < FStories.size(); ++i) {
    // n + 1 positions, then n two-byte descriptors: the character (0x13 begins a field) and the type.
    const std::int64_t fc = fib.GetfcPlcfFld(i);
    const std::int64_t lcb = fib.GetlcbPlcfFld(i);
    if (lcb < 10 || !FTableStream->Holds(fc, lcb)) continue;
    const std::int64_t count = (lcb - 4) / 6;
    std::vector<std::pair<std::int64_t, int>>& types = FStories[i].FieldTypes;
    for (std::int64_t k = 0; k < count; ++k) {
      const std::int64_t descriptor = fc + (count + 1) * 4 + k * 2;
      if ((table[static_cast<std::size_t>(descriptor)] & 0x1F) == 0x13)
        types.emplace_back(sprm::U32(table, fc + k * 4), table[static_cast<std::size_t>(descriptor + 1)]);
    }
    std::stable_sort(types.begin(), types.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  }
}

int TkwDOCMainDocumentParser::FieldTypeAt(const UnicodeString& story, std::int64_t position) const {
  const TStory* found = FindStory(story);
  if (found == nullptr) return 0;
  const auto& types = found->FieldTypes;
  const auto at = std::lower_bound(types.begin(), types.end(), position,
                                   [](const auto& entry, std::int64_t value) { return entry.first < value; });
  return at != types.end() && at->first == position ? at->second : 0;
}

const TkwDOCMainDocumentParser::TStory* TkwDOCMainDocumentParser::FindStory(const UnicodeString& story) const {
  for (std::size_t i = 0; i < FStories.size(); ++i) {
    if (story == StoryNames()[i]) return &FStories[i];
  }
  return nullptr;
}

UnicodeString TkwDOCMainDocumentParser::GetStoryText(const UnicodeString& story) const {
  const TStory* found = FindStory(story);
  return found != nullptr ? found->Text : UnicodeString();
}

const std::vector<TkwDocParagraph>& TkwDOCMainDocumentParser::GetStoryParagraphs(const UnicodeString& story) const {
  static const std::vector<TkwDocParagraph> none;
  const TStory* found = FindStory(story);
  return found != nullptr ? found->Paragraphs : none;
}

const std::vector<TkwDocCharacter>& TkwDOCMainDocumentParser::GetStoryCharacters(const UnicodeString& story) const {
  static const std::vector<TkwDocCharacter> none;
  const TStory* found = FindStory(story);
  return found != nullptr ? found->Characters : none;
}

}  // namespace kw::readers