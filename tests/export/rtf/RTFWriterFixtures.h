#pragma once

// The RTF writer's reference documents: minimal hand-written documents around what the writer makes
// (its header, its text conversion), built the same way by the fixture tool (kw_rtf_writer_fixtures, run
// by scripts/make_word_references.sh rtfwriter) and by the tests that compare with the committed copies.

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "Strings.h"

namespace kw::rtf::testing {

struct TkwWriterFixture {
  std::string Name;
  AnsiString RTF;
  std::vector<UnicodeString> Paragraphs;  // the text written, paragraph by paragraph
  // What pandoc's blocks should be, one line each as scripts/make_word_references.sh digests them ("P text"
  // for a paragraph, "T RxC" and "R cell | cell" for a table, paragraphs of a cell joined by " / "); empty:
  // one "P" line per paragraph.
  std::vector<std::string> PandocBlocks;
  // unrtf reads the fallback bytes of \uN in the font's character set: only ANSI fonts give the text.
  bool ANSIFontsOnly = true;
  int Pages = 1;  // the office suite's PDF
  // What unrtf reads where it differs from Paragraphs; empty: Paragraphs.
  std::vector<UnicodeString> UnrtfParagraphs;
};

inline void PrintTo(const TkwWriterFixture& fixture, std::ostream* out) { *out << fixture.Name; }

// Text mixing what RTF must escape or map: braces, backslashes, ";", controls, NUL, C1 controls, Latin-1,
// other BMP characters, surrogate pairs and lone surrogates.
UnicodeString RandomRTFText(std::mt19937& random, int length);

std::vector<TkwWriterFixture> MakeWriterFixtures();

// One picture of each output format, each after a caption and shown at 96 x 72 pixels (RTFPictureFixtures.cpp).
TkwWriterFixture PicturesFixture();
inline constexpr int kPictureFixtureWidth = 96;
inline constexpr int kPictureFixtureHeight = 72;

}  // namespace kw::rtf::testing
