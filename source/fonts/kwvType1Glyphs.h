#pragma once

// The charstring interpreter shared by the Type 1, CFF and CID-keyed readers: runs a Type 1 or Type 2
// charstring into a flat drawing program in font units, and scales such a program into outline records.

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kwvTavuCore.h"

namespace kw {

// Glyph name to charstring bytes; serves the glyph and the components of accented characters.
using TkwCharStringsDict = std::map<std::string, TkwBytes, std::less<>>;
// Subroutines indexed by subroutine number.
using TkwSubrList = std::vector<TkwByteArray>;
// The Type 1 Private dictionary, key to its value as text; only "lenIV" is read.
using TkwPrivateDict = std::map<std::string, std::string, std::less<>>;

inline constexpr const char* kMsgItemNotFound = "Item not found";
inline constexpr const char* kMsgCharstringNesting = "Charstring nesting too deep";
inline constexpr const char* kMsgCharstringTooLong = "Charstring too long";

namespace tavu {
// A component of an accented character that has no StandardEncoding name or no charstring.
KW_DECLARE_EXCEPTION(EListError, TkwTavuException, kMsgItemNotFound);
}  // namespace tavu

// Interprets the charstrings of one glyph, Type 1 or Type 2, and turns the result into an outline.
// Make one instance per glyph; the dictionaries handed to GetTwoArrLists are borrowed for the call only.
// Malformed charstrings raise: tavu::EListError for a missing accent component,
// EArgumentOutOfRangeException for a subroutine outside its list, an operand stack overflow, calls or
// accent components nested too deep ("Charstring nesting too deep") and runs past the work bound
// ("Charstring too long"). Not thread-safe.
class TkwType1Glyphs {
 public:
  TkwType1Glyphs() = default;
  TkwType1Glyphs(const TkwType1Glyphs&) = delete;
  TkwType1Glyphs& operator=(const TkwType1Glyphs&) = delete;

  // Runs the charstring of glyph `character` into the two lists: commands "moveto", "lineto", "curveto",
  // "closepath" and their absolute coordinates in font units (2 per moveto/lineto, 6 per curveto).
  // Answers the number of commands in the list; an empty or unknown name answers 0 and adds nothing.
  // Type 1: `subroutineDict` is the Subrs array and `privateDict` the Private dictionary; charstrings and
  // subroutines are decrypted but still carry their lenIV bytes. Type 2 (`isCFFnCFFCID`):
  // `subroutineDict` is the font's local subroutine INDEX (callsubr), `globalSubroutineDict` the global
  // one (callgsubr); both are addressed with the bias of their size. Either list may be null.
  int GetTwoArrLists(std::vector<float>& arrListCoordinates, std::vector<std::string>& arrListCommands,
                     std::string_view character, const TkwCharStringsDict& charstringsDict,
                     const TkwSubrList* subroutineDict, bool isCFFnCFFCID, const TkwPrivateDict* privateDict,
                     const TkwSubrList* globalSubroutineDict = nullptr);

  // Runs one charstring (lenIV bytes already dropped), appending to the lists.
  void DecodeCharstring(std::span<const std::uint8_t> charstring, std::vector<float>& coordinates,
                        std::vector<std::string>& commands);

  // Decodes the number starting at charstring[position] (which must be 28 or >= 32) into
  // operands[index] and answers the position after it. A number cut short by the end of the data
  // decodes nothing and answers position.
  std::size_t GetNumber(std::span<const std::uint8_t> charstring, std::size_t position,
                        std::span<double> operands, std::size_t index) const;

  // Scales a drawing program to fontSize at 1000 units per em, y pointing down. character and fntUnit
  // are not used. Raises EArgumentOutOfRangeException when a moveto or curveto runs past the coordinates.
  std::unique_ptr<TkwRecList> GetGraphicsPath(std::string_view character, float fontSize,
                                              const std::vector<float>& coordinatesAll,
                                              const std::vector<std::string>& commandsAll, float fntUnit);

  int GetSkipbytesForPFB() const noexcept { return FSkipBytesForPFB; }
  int GetINTMinusOne() const noexcept { return FINTMinusOne; }
  bool GetisCFFnCFFCID() const noexcept { return FIsCFFnCFFCID; }
  int GetCoordPtr() const noexcept { return FCoordPtr; }
  double Getxs() const noexcept { return FXS; }
  double Getys() const noexcept { return FYS; }
  double GetX() const noexcept { return FX; }
  double GetY() const noexcept { return FY; }
  int GetFlexPts() const noexcept { return FFlexPts; }
  int GetCoordNxt() const noexcept { return FCoordNxt; }
  int GetHintCount() const noexcept { return FHintCount; }
  bool GetHsbwNsbwFirst() const noexcept { return FHsbwNsbwFirst; }

  static constexpr int kMaxOperands = 100;
  static constexpr int kMaxFlexPoints = 8;
  // Subroutine calls may nest this deep; accent components one level.
  static constexpr int kMaxCallDepth = 10;
  // Tokens one glyph may run, subroutines and components included: far above any real glyph, and a
  // bound on charstrings whose subroutine calls multiply.
  static constexpr long kMaxTokens = 1L << 20;

 private:
  struct TRun;

  void RunOperator(TRun& run, int op);
  void RunEscape(TRun& run, int op);
  void CallSubroutine(TRun& run, bool global);
  void CallOtherSubr(TRun& run, int othersubr);
  void RunSeac(TRun& run);
  void RunEndCharSeac(TRun& run);
  std::span<const std::uint8_t> ComponentCharstring(int code) const;

  double Arg() noexcept;
  int Remaining() const noexcept { return FCoordPtr - FCoordNxt; }
  void MoveTo(TRun& run, double dx, double dy);
  void LineTo(TRun& run, double dx, double dy);
  void CurveTo(TRun& run, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3);
  void Emit(TRun& run, std::string_view command, std::initializer_list<double> values);

  int FSkipBytesForPFB = 0;
  int FINTMinusOne = 1;
  const TkwSubrList* FSubrDictHere = nullptr;
  const TkwSubrList* FGlobalSubrDictHere = nullptr;
  const TkwCharStringsDict* FCharStringsDictHere = nullptr;
  const TkwPrivateDict* FPrivateDictForPFB = nullptr;
  bool FIsCFFnCFFCID = false;
  int FCoordPtr = 0;
  double FXS = 0;
  double FYS = 0;
  double FX = 0;
  double FY = 0;
  int FFlexPts = 0;
  int FCoordNxt = 0;
  int FHintCount = 0;
  bool FHsbwNsbwFirst = false;

  std::array<double, kMaxOperands> FStack{};
  int FComponentDepth = 0;
  long FTokens = 0;  // shared by a glyph and its components
};

}  // namespace kw
