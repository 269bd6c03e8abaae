#include "kwvType1Glyphs.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "Numbers.h"

namespace kw {
namespace {

constexpr int kOpHintMask = 19;
constexpr int kOpReturn = 11;
// Two flex curves need the reference point and six more: fourteen recorded values.
constexpr int kFlexValuesComplete = 14;

// Coordinates stay finite doubles, but div can make them huge; keep the float conversion defined.
float ToFloat(double value) noexcept {
  constexpr double kLimit = 1e30;
  return static_cast<float>(std::clamp(value, -kLimit, kLimit));
}

std::span<const std::uint8_t> SkipLeading(std::span<const std::uint8_t> bytes, int count) noexcept {
  const std::size_t skip = std::min(bytes.size(), static_cast<std::size_t>(std::max(count, 0)));
  return bytes.subspan(skip);
}

// Type 2 subroutine numbers are stored minus a bias that depends on the size of the INDEX.
std::int64_t SubrBias(std::size_t count) noexcept {
  if (count < 1240) return 107;
  if (count < 33900) return 1131;
  return 32768;
}

int LenIV(const TkwPrivateDict* privateDict) noexcept {
  constexpr int kDefaultLenIV = 4;
  if (privateDict == nullptr) return kDefaultLenIV;
  const auto it = privateDict->find("lenIV");
  if (it == privateDict->end()) return kDefaultLenIV;
  std::string_view text = it->second;
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  int value = kDefaultLenIV;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc()) return kDefaultLenIV;
  return std::max(value, 0);
}

}  // namespace

// One run of DecodeCharstring: the byte sources being read (the charstring and the subroutines it has
// called), and the marks that live for one charstring only.
struct TkwType1Glyphs::TRun {
  struct TFrame {
    std::span<const std::uint8_t> Data;
    std::size_t Pos = 0;
  };

  std::vector<float>& Coordinates;
  std::vector<std::string>& Commands;
  std::array<TFrame, kMaxCallDepth + 1> Frames{};
  int Depth = 0;
  int LastNumber = 0;
  bool FirstOperator = true;
  bool Flex = false;
  std::array<float, 2 * kMaxFlexPoints> FlexBuffer{};
  int PreviousOperator = -1;  // for an escape, its second byte
  bool Ended = false;
};

int TkwType1Glyphs::GetTwoArrLists(std::vector<float>& arrListCoordinates,
                                   std::vector<std::string>& arrListCommands, std::string_view character,
                                   const TkwCharStringsDict& charstringsDict, const TkwSubrList* subroutineDict,
                                   bool isCFFnCFFCID, const TkwPrivateDict* privateDict,
                                   const TkwSubrList* globalSubroutineDict) {
  FSubrDictHere = subroutineDict;
  FGlobalSubrDictHere = globalSubroutineDict;
  FPrivateDictForPFB = privateDict;
  FCharStringsDictHere = &charstringsDict;
  FIsCFFnCFFCID = isCFFnCFFCID;
  FSkipBytesForPFB = isCFFnCFFCID ? 0 : LenIV(privateDict);

  if (character.empty()) return 0;
  const auto it = charstringsDict.find(character);
  if (it == charstringsDict.end()) return 0;

  FTokens = 0;
  FComponentDepth = 0;
  DecodeCharstring(SkipLeading(it->second.GetArray(), FSkipBytesForPFB), arrListCoordinates, arrListCommands);
  return static_cast<int>(arrListCommands.size());
}

std::size_t TkwType1Glyphs::GetNumber(std::span<const std::uint8_t> charstring, std::size_t position,
                                      std::span<double> operands, std::size_t index) const {
  const std::size_t available = charstring.size() - position;
  const int b0 = charstring[position];
  auto byte = [&](std::size_t offset) { return static_cast<int>(charstring[position + offset]); };
  if (b0 == 28) {
    if (available < 3) return position;
    operands[index] = static_cast<std::int16_t>(byte(1) << 8 | byte(2));
    return position + 3;
  }
  if (b0 <= 246) {
    operands[index] = b0 - 139;
    return position + 1;
  }
  if (b0 <= 254) {
    if (available < 2) return position;
    operands[index] = b0 <= 250 ? (b0 - 247) * 256 + byte(1) + 108 : -(b0 - 251) * 256 - byte(1) - 108;
    return position + 2;
  }
  if (available < 5) return position;
  if (FIsCFFnCFFCID) {
    const auto whole = static_cast<std::int16_t>(byte(1) << 8 | byte(2));
    operands[index] = whole + (byte(3) * 256 + byte(4)) / 65536.0;
  } else {
    const auto bits = static_cast<std::uint32_t>(byte(1)) << 24 | static_cast<std::uint32_t>(byte(2)) << 16 |
                      static_cast<std::uint32_t>(byte(3)) << 8 | static_cast<std::uint32_t>(byte(4));
    operands[index] = static_cast<std::int32_t>(bits);
  }
  return position + 5;
}

void TkwType1Glyphs::DecodeCharstring(std::span<const std::uint8_t> charstring, std::vector<float>& coordinates,
                                      std::vector<std::string>& commands) {
  FCoordPtr = 0;
  FFlexPts = 0;
  FCoordNxt = 0;
  FHintCount = 0;
  FHsbwNsbwFirst = FIsCFFnCFFCID;

  TRun run{coordinates, commands};
  run.Frames[0].Data = charstring;
  while (!run.Ended) {
    TRun::TFrame& frame = run.Frames[run.Depth];
    if (frame.Pos >= frame.Data.size()) {
      // A subroutine that runs off its end without return goes on in its caller.
      if (run.Depth == 0) break;
      --run.Depth;
      continue;
    }
    if (++FTokens > kMaxTokens) throw EArgumentOutOfRangeException(kMsgCharstringTooLong);

    const int b = frame.Data[frame.Pos];
    if (b == 28 || b >= 32) {
      if (FCoordPtr >= kMaxOperands) throw EArgumentOutOfRangeException();
      const std::size_t next = GetNumber(frame.Data, frame.Pos, FStack, static_cast<std::size_t>(FCoordPtr));
      if (next == frame.Pos) {  // cut short: nothing more to read here
        frame.Pos = frame.Data.size();
        continue;
      }
      frame.Pos = next;
      run.LastNumber = RoundInt(FStack[static_cast<std::size_t>(FCoordPtr)]);
      ++FCoordPtr;
      continue;
    }

    ++frame.Pos;
    FCoordNxt = 0;
    const bool escape = b == 12;
    int op = b;
    if (escape) {
      if (frame.Pos >= frame.Data.size()) continue;
      op = frame.Data[frame.Pos++];
    }
    const bool startsGlyph = escape ? op == 7 : op == 13;
    const bool ignored = (!FHsbwNsbwFirst && !startsGlyph) || (!escape && op == 0);
    if (!ignored) {
      if (escape) {
        RunEscape(run, op);
      } else {
        RunOperator(run, op);
      }
    }
    // Subroutine calls and returns draw nothing: the width may still come with the first drawing operator.
    const bool keepsFirst = !escape && (op == kOpHintMask || op == 10 || op == 29 || op == kOpReturn);
    if (!keepsFirst) run.FirstOperator = false;
    run.PreviousOperator = op;
  }
}

void TkwType1Glyphs::RunOperator(TRun& run, int op) {
  switch (op) {
    case 1: case 3: case 18: case 23:  // hstem, vstem, hstemhm, vstemhm
      FHintCount += FCoordPtr / 2;
      break;
    case 4:  // vmoveto
      if (run.FirstOperator && FCoordPtr == 2) FCoordNxt = 1;
      MoveTo(run, 0, Arg());
      break;
    case 5:  // rlineto
      while (Remaining() >= 2) {
        const double dx = Arg();
        LineTo(run, dx, Arg());
      }
      break;
    case 6: case 7: {  // hlineto, vlineto
      bool horizontal = op == 6;
      while (Remaining() >= 1) {
        const double d = Arg();
        horizontal ? LineTo(run, d, 0) : LineTo(run, 0, d);
        horizontal = !horizontal;
      }
      break;
    }
    case 8:  // rrcurveto
      while (Remaining() >= 6) {
        const double a = Arg(), b = Arg(), c = Arg(), d = Arg(), e = Arg();
        CurveTo(run, a, b, c, d, e, Arg());
      }
      break;
    case 9:  // closepath: Type 1 leaves the current point where it is
      Emit(run, kInstrLineTo, {FXS, FYS});
      break;
    case 10:
      CallSubroutine(run, false);
      return;
    case kOpReturn:
      if (run.Depth > 0) --run.Depth;
      return;
    case 13:  // hsbw
      FX += Arg();
      Emit(run, kInstrMoveTo, {FX, 0});
      FHsbwNsbwFirst = true;
      break;
    case 14: {  // endchar
      if (FCoordPtr == 5) FCoordNxt = 1;
      if (Remaining() == 4) {
        RunEndCharSeac(run);
      } else {
        Emit(run, kInstrClosePath, {});
      }
      run.Ended = true;
      break;
    }
    case 19: case 20: {  // hintmask, cntrmask
      FHintCount += FCoordPtr / 2;
      TRun::TFrame& frame = run.Frames[run.Depth];
      const auto maskBytes = static_cast<std::size_t>((FHintCount + 7) / 8);
      frame.Pos += std::min(maskBytes, frame.Data.size() - frame.Pos);
      break;
    }
    case 21: {  // rmoveto
      if (run.FirstOperator && FCoordPtr == 3) FCoordNxt = 1;
      const double dx = Arg();
      MoveTo(run, dx, Arg());
      break;
    }
    case 22:  // hmoveto
      if (run.FirstOperator && FCoordPtr == 2) FCoordNxt = 1;
      MoveTo(run, Arg(), 0);
      break;
    case 24:  // rcurveline
      while (Remaining() >= 8) {
        const double a = Arg(), b = Arg(), c = Arg(), d = Arg(), e = Arg();
        CurveTo(run, a, b, c, d, e, Arg());
      }
      if (Remaining() >= 2) {
        const double dx = Arg();
        LineTo(run, dx, Arg());
      }
      break;
    case 25:  // rlinecurve
      while (Remaining() >= 8) {
        const double dx = Arg();
        LineTo(run, dx, Arg());
      }
      if (Remaining() >= 6) {
        const double a = Arg(), b = Arg(), c = Arg(), d = Arg(), e = Arg();
        CurveTo(run, a, b, c, d, e, Arg());
      }
      break;
    case 26:  // vvcurveto
      if (FCoordPtr % 2 == 1) FX += Arg();
      while (Remaining() >= 4) {
        const double dya = Arg(), dxb = Arg(), dyb = Arg();
        CurveTo(run, 0, dya, dxb, dyb, 0, Arg());
      }
      break;
    case 27:  // hhcurveto
      if (FCoordPtr % 2 == 1) FY += Arg();
      while (Remaining() >= 4) {
        const double dxa = Arg(), dxb = Arg(), dyb = Arg();
        CurveTo(run, dxa, 0, dxb, dyb, Arg(), 0);
      }
      break;
    case 29:
      CallSubroutine(run, true);
      return;
    case 30: case 31: {  // vhcurveto, hvcurveto
      bool vertical = op == 30;
      while (Remaining() >= 4) {
        const double a = Arg(), b = Arg(), c = Arg(), d = Arg();
        const double last = Remaining() == 1 ? Arg() : 0;
        vertical ? CurveTo(run, 0, a, b, c, d, last) : CurveTo(run, a, 0, b, c, last, d);
        vertical = !vertical;
      }
      break;
    }
    default:
      break;
  }
  FCoordPtr = 0;
}

void TkwType1Glyphs::RunEscape(TRun& run, int op) {
  switch (op) {
    case 6:
      RunSeac(run);
      run.Ended = true;
      break;
    case 7: {  // sbw; added to the current point so that accent components keep their placement
      const double sbx = Arg();
      const double sby = Arg();
      FX += sbx;
      FY += sby;
      FXS = FX;
      FYS = FY;
      FHsbwNsbwFirst = true;
      break;
    }
    case 12:  // div
      if (FCoordPtr >= 2) {
        const double divisor = FStack[static_cast<std::size_t>(FCoordPtr - 1)];
        double& dividend = FStack[static_cast<std::size_t>(FCoordPtr - 2)];
        dividend = divisor != 0 ? dividend / divisor : 0;
        --FCoordPtr;
      }
      return;
    case 16:
      CallOtherSubr(run, run.LastNumber);
      break;
    case 17:  // pop
      if (FCoordPtr > 0) --FCoordPtr;
      return;
    case 34: {  // hflex
      const double dx1 = Arg(), dx2 = Arg(), dy2 = Arg(), dx3 = Arg();
      const double dx4 = Arg(), dx5 = Arg(), dx6 = Arg();
      CurveTo(run, dx1, 0, dx2, dy2, dx3, 0);
      CurveTo(run, dx4, 0, dx5, -dy2, dx6, 0);
      break;
    }
    case 35: {  // flex; the depth operand is not needed without hinting
      std::array<double, 12> d{};
      for (double& value : d) value = Arg();
      CurveTo(run, d[0], d[1], d[2], d[3], d[4], d[5]);
      CurveTo(run, d[6], d[7], d[8], d[9], d[10], d[11]);
      break;
    }
    case 36: {  // hflex1
      const double dx1 = Arg(), dy1 = Arg(), dx2 = Arg(), dy2 = Arg(), dx3 = Arg();
      const double dx4 = Arg(), dx5 = Arg(), dy5 = Arg(), dx6 = Arg();
      CurveTo(run, dx1, dy1, dx2, dy2, dx3, 0);
      CurveTo(run, dx4, 0, dx5, dy5, dx6, -(dy1 + dy2 + dy5));
      break;
    }
    case 37: {  // flex1
      std::array<double, 11> d{};
      for (double& value : d) value = Arg();
      double dx = 0;
      double dy = 0;
      for (std::size_t i = 0; i < 10; i += 2) {
        dx += d[i];
        dy += d[i + 1];
      }
      const bool horizontal = std::fabs(dx) > std::fabs(dy);
      CurveTo(run, d[0], d[1], d[2], d[3], d[4], d[5]);
      CurveTo(run, d[6], d[7], d[8], d[9], horizontal ? d[10] : -dx, horizontal ? -dy : d[10]);
      break;
    }
    default:  // dotsection, setcurrentpoint, arithmetic and the rest
      break;
  }
  FCoordPtr = 0;
}

void TkwType1Glyphs::CallSubroutine(TRun& run, bool global) {
  const int number = run.LastNumber;
  if (!FIsCFFnCFFCID && !global && number >= 0 && number <= 2 && run.PreviousOperator != kOpReturn &&
      FCoordPtr >= 6) {
    CallOtherSubr(run, number);
    FCoordPtr = 0;
    return;
  }

  const TkwSubrList* list = FIsCFFnCFFCID && global ? FGlobalSubrDictHere : FSubrDictHere;
  if (list == nullptr) throw EArgumentOutOfRangeException();
  const std::int64_t index = number + (FIsCFFnCFFCID ? SubrBias(list->size()) : 0);
  if (index < 0 || index >= static_cast<std::int64_t>(list->size())) throw EArgumentOutOfRangeException();
  if (run.Depth >= kMaxCallDepth) throw EArgumentOutOfRangeException(kMsgCharstringNesting);

  if (FCoordPtr > 0) --FCoordPtr;  // the subroutine number
  TRun::TFrame& frame = run.Frames[static_cast<std::size_t>(++run.Depth)];
  frame.Data = SkipLeading((*list)[static_cast<std::size_t>(index)], FSkipBytesForPFB);
  frame.Pos = 0;
}

void TkwType1Glyphs::CallOtherSubr(TRun& run, int othersubr) {
  if (run.Flex && FFlexPts == kFlexValuesComplete && othersubr == 0) {
    // Point 0 is the reference point of the flex; the curves run through points 1 to 6.
    const auto& p = run.FlexBuffer;
    Emit(run, kInstrCurveTo, {p[2], p[3], p[4], p[5], p[6], p[7]});
    Emit(run, kInstrCurveTo, {p[8], p[9], p[10], p[11], p[12], p[13]});
    run.Flex = false;
  } else if (!run.Flex && othersubr >= 0 && othersubr <= 2) {
    run.Flex = true;
    FFlexPts = 0;
  }
  FCoordPtr = 0;
}

std::span<const std::uint8_t> TkwType1Glyphs::ComponentCharstring(int code) const {
  const auto name = FindStandardCodeName(StandardCodeNameKey(code));
  if (!name) throw tavu::EListError();
  const auto it = FCharStringsDictHere->find(*name);
  if (it == FCharStringsDictHere->end()) throw tavu::EListError();
  return SkipLeading(it->second.GetArray(), FSkipBytesForPFB);
}

// seac asb adx ady bchar achar: the base is drawn at the glyph origin. The accent origin is adx - asb
// from there, shifted by the composite's own side bearing as PostScript interpreters do; the accent's
// hsbw then adds its side bearing (normally asb) back.
void TkwType1Glyphs::RunSeac(TRun& run) {
  const double asb = Arg(), adx = Arg(), ady = Arg();
  const double bchar = Arg(), achar = Arg();
  const auto base = ComponentCharstring(RoundInt(bchar));
  const auto accent = ComponentCharstring(RoundInt(achar));
  if (FComponentDepth > 0) throw EArgumentOutOfRangeException(kMsgCharstringNesting);
  const double x0 = FX;

  ++FComponentDepth;
  std::vector<float> baseCoordinates, accentCoordinates;
  std::vector<std::string> baseCommands, accentCommands;
  FX = 0;
  FY = 0;
  DecodeCharstring(base, baseCoordinates, baseCommands);
  Emit(run, kInstrMoveTo, {0, 0});
  FX = x0 + adx - asb;
  FY = ady;
  DecodeCharstring(accent, accentCoordinates, accentCommands);
  --FComponentDepth;

  run.Commands.insert(run.Commands.end(), baseCommands.begin(), baseCommands.end());
  run.Coordinates.insert(run.Coordinates.end(), baseCoordinates.begin(), baseCoordinates.end());
  run.Commands.insert(run.Commands.end(), accentCommands.begin(), accentCommands.end());
  run.Coordinates.insert(run.Coordinates.end(), accentCoordinates.begin(), accentCoordinates.end());
}

// endchar adx ady bchar achar: the base at the origin, the accent at the current point + (adx, ady).
void TkwType1Glyphs::RunEndCharSeac(TRun& run) {
  const double adx = Arg(), ady = Arg(), bchar = Arg(), achar = Arg();
  const double originX = FX + adx;
  const double originY = FY + ady;
  const auto base = ComponentCharstring(RoundInt(bchar));
  const auto accent = ComponentCharstring(RoundInt(achar));
  if (FComponentDepth > 0) throw EArgumentOutOfRangeException(kMsgCharstringNesting);

  ++FComponentDepth;
  std::vector<float> baseCoordinates, accentCoordinates;
  std::vector<std::string> baseCommands, accentCommands;
  FX = 0;
  FY = 0;
  DecodeCharstring(base, baseCoordinates, baseCommands);
  Emit(run, kInstrClosePath, {});
  Emit(run, kInstrMoveTo, {originX, originY});
  FX = originX;
  FY = originY;
  DecodeCharstring(accent, accentCoordinates, accentCommands);
  --FComponentDepth;

  run.Commands.insert(run.Commands.end(), baseCommands.begin(), baseCommands.end());
  run.Coordinates.insert(run.Coordinates.end(), baseCoordinates.begin(), baseCoordinates.end());
  run.Commands.insert(run.Commands.end(), accentCommands.begin(), accentCommands.end());
  run.Coordinates.insert(run.Coordinates.end(), accentCoordinates.begin(), accentCoordinates.end());
}

double TkwType1Glyphs::Arg() noexcept {
  if (FCoordNxt >= FCoordPtr) return 0;  // missing operands read as 0
  return FStack[static_cast<std::size_t>(FCoordNxt++)];
}

void TkwType1Glyphs::MoveTo(TRun& run, double dx, double dy) {
  FX += dx;
  FY += dy;
  if (run.Flex) {
    if (FFlexPts < 2 * kMaxFlexPoints) {  // points past the eighth are dropped
      run.FlexBuffer[static_cast<std::size_t>(FFlexPts++)] = ToFloat(FX);
      run.FlexBuffer[static_cast<std::size_t>(FFlexPts++)] = ToFloat(FY);
    }
    return;
  }
  FXS = FX;
  FYS = FY;
  Emit(run, kInstrMoveTo, {FX, FY});
}

void TkwType1Glyphs::LineTo(TRun& run, double dx, double dy) {
  FX += dx;
  FY += dy;
  Emit(run, kInstrLineTo, {FX, FY});
}

void TkwType1Glyphs::CurveTo(TRun& run, double dx1, double dy1, double dx2, double dy2, double dx3, double dy3) {
  const double x1 = FX + dx1, y1 = FY + dy1;
  const double x2 = x1 + dx2, y2 = y1 + dy2;
  FX = x2 + dx3;
  FY = y2 + dy3;
  Emit(run, kInstrCurveTo, {x1, y1, x2, y2, FX, FY});
}

void TkwType1Glyphs::Emit(TRun& run, std::string_view command, std::initializer_list<double> values) {
  run.Commands.emplace_back(command);
  for (const double value : values) run.Coordinates.push_back(ToFloat(value));
}

std::unique_ptr<TkwRecList> TkwType1Glyphs::GetGraphicsPath(std::string_view character, float fontSize,
                                                            const std::vector<float>& coordinatesAll,
                                                            const std::vector<std::string>& commandsAll,
                                                            float fntUnit) {
  (void)character;
  (void)fntUnit;
  FINTMinusOne = -1;
  const std::size_t count = coordinatesAll.size();
  auto point = [&](std::size_t i) {
    return TkwPointF{coordinatesAll[i] / 1000 * fontSize,
                     coordinatesAll[i + 1] / 1000 * fontSize * static_cast<float>(FINTMinusOne)};
  };
  auto need = [&](std::size_t i, std::size_t values) {
    if (i > count || values > count - i) throw EArgumentOutOfRangeException();
  };

  auto result = std::make_unique<TkwRecList>();
  TkwPointF current;
  TkwPointF start;
  std::size_t i = 0;
  for (const std::string& command : commandsAll) {
    if (command == kInstrMoveTo) {
      need(i, 2);
      current = start = point(i);
      result->Add(MakeMoveTo(current));
      i += 2;
    } else if (command == kInstrLineTo) {
      if (i < count && count - i >= 2) {
        const TkwPointF to = point(i);
        result->Add(MakeLineTo(current, to));
        current = to;
      }
      i += 2;
    } else if (command == kInstrCurveTo) {
      need(i, 6);
      const TkwPointF to = point(i + 4);
      result->Add(MakeCurveTo(current, point(i), point(i + 2), to));
      current = to;
      i += 6;
    } else if (command == kInstrClosePath) {
      result->Add(MakeClosePath(current, start));
    }
  }
  return result;
}

}  // namespace kw
