#include "kwvPDContentStream.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "kwvEmbededStream.h"
#include "kwvFilterStreams.h"
#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDBaseObject.h"
#include "kwvPDColorSpace.h"
#include "kwvPDDeviceCMYKColorSpace.h"
#include "kwvPDDeviceGrayColorSpace.h"
#include "kwvPDDeviceRGBColorSpace.h"
#include "kwvPDDictionary.h"
#include "kwvPDExportDevice.h"
#include "kwvPDFilterManager.h"
#include "kwvPDCommand.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDForm.h"
#include "kwvPDGState.h"
#include "kwvPDImage.h"
#include "kwvPDInteger.h"
#include "kwvPDLexer.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDParser.h"
#include "kwvPDPattern.h"
#include "kwvPDPatternColorSpace.h"
#include "kwvPDReal.h"
#include "kwvPDResource.h"
#include "kwvPDState.h"
#include "kwvPDStream.h"

namespace kw {

// Operand type codes, one per operand position.
namespace {
constexpr char kBool = '0';
constexpr char kInt = '1';
constexpr char kNum = '2';
constexpr char kStr = '3';
constexpr char kName = '4';
constexpr char kArray = '5';
constexpr char kDictOrName = '6';
constexpr char kNumOrName = '7';

// Depth of nested runs on this thread: a form drawing itself, a pattern cell using its own pattern or a
// Type 3 glyph using its font would otherwise recurse without end.
thread_local int tNesting = 0;

// The data streams of the runs in progress on this thread, outermost first.
thread_local std::vector<const TkwStream*> tRunStreams;

class TRunStreamGuard {
 public:
  explicit TRunStreamGuard(const TkwStream* stream) { tRunStreams.push_back(stream); }
  ~TRunStreamGuard() { tRunStreams.pop_back(); }
  TRunStreamGuard(const TRunStreamGuard&) = delete;
  TRunStreamGuard& operator=(const TRunStreamGuard&) = delete;
};

class TNestingGuard {
 public:
  TNestingGuard() noexcept { ++tNesting; }
  ~TNestingGuard() { --tNesting; }
  TNestingGuard(const TNestingGuard&) = delete;
  TNestingGuard& operator=(const TNestingGuard&) = delete;
};

double Num(const TkwPDBaseObject* object) noexcept {
  if (object == nullptr) return 0.0;
  if (object->IsInteger()) return static_cast<const TkwPDInteger*>(object)->GetValue();
  if (object->IsReal()) return static_cast<double>(static_cast<const TkwPDReal*>(object)->GetValue());
  return 0.0;
}

int Saturate(double value) noexcept {
  if (std::isnan(value)) return 0;
  if (value >= static_cast<double>(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (value <= static_cast<double>(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return static_cast<int>(value);
}

// 16.16 fixed point: an integer shifted, a real rounded half to even; both saturate instead of overflowing.
int Fixed(const TkwPDBaseObject* object) noexcept {
  if (object == nullptr) return 0;
  if (object->IsInteger())
    return Saturate(static_cast<double>(static_cast<const TkwPDInteger*>(object)->GetValue()) * 65536.0);
  if (object->IsReal()) return Saturate(std::nearbyint(Num(object) * 65536.0));
  return 0;
}

std::string_view NameOf(const TkwPDBaseObject* object) noexcept {
  return object != nullptr && object->IsName() ? std::string_view(static_cast<const TkwPDName*>(object)->GetValue())
                                               : std::string_view();
}

}  // namespace

struct TkwPDContentStream::TkwOperator {
  std::string_view Op;
  int NumArgs;             // n >= 0: exactly n; -n: at most n
  std::string_view ArgChk;  // one type code per position; positions beyond repeat the last code
  THandler Operation;
};

const TkwPDContentStream::TkwOperator* TkwPDContentStream::FindOperator(std::string_view name) noexcept {
  using C = TkwPDContentStream;
  static const auto kTable = [] {
    std::array<TkwOperator, 73> table = {{
        {"'", 1, "3", &C::OpMoveShowText},
        {"\"", 3, "223", &C::OpMoveSetShowText},
        {"b", 0, "", &C::OpCloseFillStroke},
        {"B", 0, "", &C::OpFillStroke},
        {"b*", 0, "", &C::OpCloseEOFillStroke},
        {"B*", 0, "", &C::OpEOFillStroke},
        {"BDC", 2, "46", &C::OpNothing},
        {"BI", 0, "", &C::OpBeginImage},
        {"BMC", 1, "4", &C::OpNothing},
        {"BT", 0, "", &C::OpBeginText},
        {"BX", 0, "", &C::OpBeginIgnoreUndef},
        {"c", 6, "222222", &C::OpCurveTo},
        {"cm", 6, "222222", &C::OpConcat},
        {"cs", 1, "4", &C::OpSetFillColorSpace},
        {"CS", 1, "4", &C::OpSetStrokeColorSpace},
        {"d", 2, "52", &C::OpSetDash},
        {"d0", 2, "22", &C::OpNothing},
        {"d1", 6, "222222", &C::OpSetCacheDevice},
        {"Do", 1, "4", &C::OpXObject},
        {"DP", 2, "46", &C::OpNothing},
        {"EI", 0, "", &C::OpNothing},
        {"EMC", 0, "", &C::OpNothing},
        {"ET", 0, "", &C::OpEndText},
        {"EX", 0, "", &C::OpEndIgnoreUndef},
        {"f", 0, "", &C::OpFill},
        {"F", 0, "", &C::OpFill},
        {"f*", 0, "", &C::OpEOFill},
        {"g", 1, "2", &C::OpSetFillGray},
        {"G", 1, "2", &C::OpSetStrokeGray},
        {"gs", 1, "4", &C::OpSetExtGState},
        {"h", 0, "", &C::OpClosePath},
        {"i", 1, "2", &C::OpSetFlat},
        {"ID", 0, "", &C::OpNothing},
        {"j", 1, "1", &C::OpSetLineJoin},
        {"J", 1, "1", &C::OpSetLineCap},
        {"k", 4, "2222", &C::OpSetFillCMYK},
        {"K", 4, "2222", &C::OpSetStrokeCMYK},
        {"l", 2, "22", &C::OpLineTo},
        {"m", 2, "22", &C::OpMoveTo},
        {"M", 1, "2", &C::OpSetMiterLimit},
        {"MP", 1, "4", &C::OpNothing},
        {"n", 0, "", &C::OpEndPath},
        {"q", 0, "", &C::OpSave},
        {"Q", 0, "", &C::OpRestore},
        {"re", 4, "2222", &C::OpRectangle},
        {"rg", 3, "222", &C::OpSetFillRGB},
        {"RG", 3, "222", &C::OpSetStrokeRGB},
        {"ri", 1, "4", &C::OpNothing},
        {"s", 0, "", &C::OpCloseStroke},
        {"S", 0, "", &C::OpStroke},
        {"sc", -4, "2", &C::OpSetFillColor},
        {"SC", -4, "2", &C::OpSetStrokeColor},
        {"scn", -33, "7", &C::OpSetFillColorN},
        {"SCN", -33, "7", &C::OpSetStrokeColorN},
        {"sh", 1, "4", &C::OpNothing},
        {"T*", 0, "", &C::OpTextNextLine},
        {"Tc", 1, "2", &C::OpSetCharSpacing},
        {"Td", 2, "22", &C::OpTextMove},
        {"TD", 2, "22", &C::OpTextMoveSet},
        {"Tf", 2, "42", &C::OpSetFont},
        {"Tj", 1, "3", &C::OpShowText},
        {"TJ", 1, "5", &C::OpShowSpaceText},
        {"TL", 1, "2", &C::OpSetTextLeading},
        {"Tm", 6, "222222", &C::OpSetTextMatrix},
        {"Tr", 1, "1", &C::OpSetTextRender},
        {"Ts", 1, "2", &C::OpSetTextRise},
        {"Tw", 1, "2", &C::OpSetWordSpacing},
        {"Tz", 1, "2", &C::OpSetHorizScaling},
        {"v", 4, "2222", &C::OpCurveToV},
        {"w", 1, "2", &C::OpSetLineWidth},
        {"W", 0, "", &C::OpClip},
        {"W*", 0, "", &C::OpEOClip},
        {"y", 4, "2222", &C::OpCurveToY},
    }};
    std::sort(table.begin(), table.end(), [](const TkwOperator& a, const TkwOperator& b) { return a.Op < b.Op; });
    return table;
  }();
  const auto it = std::lower_bound(kTable.begin(), kTable.end(), name,
                                   [](const TkwOperator& entry, std::string_view key) { return entry.Op < key; });
  return it != kTable.end() && it->Op == name ? &*it : nullptr;
}

bool TkwPDContentStream::CheckArgs(const TkwOperator& op, const TArgs& args, int count) noexcept {
  for (int i = 0; i < count; ++i) {
    const TkwPDBaseObject* arg = args[static_cast<std::size_t>(i)].get();
    const std::size_t last = op.ArgChk.size() - 1;
    const char code = op.ArgChk[std::min(static_cast<std::size_t>(i), last)];
    bool ok = false;
    switch (code) {
      case kBool: ok = arg->IsBoolean(); break;
      case kInt: ok = arg->IsInteger(); break;
      case kNum: ok = arg->IsNumber(); break;
      case kStr: ok = arg->IsString(); break;
      case kName: ok = arg->IsName(); break;
      case kArray: ok = arg->IsArray(); break;
      case kDictOrName: ok = arg->IsDict() || arg->IsName(); break;
      case kNumOrName: ok = arg->IsNumber() || arg->IsName(); break;
      default: ok = true; break;
    }
    if (!ok) return false;
  }
  return true;
}

void TkwPDContentStream::Display(TkwPDExportDevice& exportDev, double hDPI, double vDPI, int pageNum, int rotate,
                                 const TkwPDRect* box, const TkwPDRect* cropBox) {
  FExportDev = &exportDev;
  FhDPI = hDPI;
  FvDPI = vDPI;
  FRotate = rotate;
  FBox = box;
  FCropBox = cropBox;
  FPageNum = pageNum;
  FPageResource = nullptr;
  if (auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc()))
    if (TkwPDPage* page = doc->GetPageObject(pageNum)) FPageResource = page->GetResource();
  if (FState == nullptr) FState = std::make_shared<TkwPDState>(hDPI, vDPI, rotate, cropBox);
  FState->SetPageNumber(pageNum);
  exportDev.SetDefaultCTM(FState->GetCTM());
  exportDev.UpdateAll(*FState);
  try {
    RunLoop();
  } catch (const std::exception&) {
    // A broken page stream ends here; the page's next stream still runs.
  }
  FParser.reset();
}

void TkwPDContentStream::DispalyObject(TkwPDExportDevice& exportDev, std::shared_ptr<TkwPDState> state,
                                       TkwPDResource* resources) {
  if (state == nullptr || tNesting >= kMaxNesting) return;
  if (FRunning) {
    // Asked again while running (a form drawing itself through its cached wrapper): a fresh wrapper keeps
    // this run's parser, state and operands intact.
    const std::unique_ptr<TkwPDContentStream> again = Clone();
    again->SetIsNestedCall(true);
    again->SetIsPatternStream(FIsPatternStream);
    again->DispalyObject(exportDev, std::move(state), resources);
    return;
  }
  const TNestingGuard nesting;
  FPageResource = resources;
  FState = std::move(state);
  FExportDev = &exportDev;
  struct TParserReset {
    std::unique_ptr<TkwPDParser>& Parser;
    ~TParserReset() { Parser.reset(); }
  } const reset{FParser};
  RunLoop();
}

void TkwPDContentStream::RunLoop() {
  auto* stream = dynamic_cast<TkwPDStream*>(GetBaseObject());
  if (stream == nullptr || stream->GetStream() == nullptr) return;
  stream->Reset();
  auto* doc = dynamic_cast<TkwPDFDocumentHandler*>(GetParentDoc());
  FParser = std::make_unique<TkwPDParser>(doc != nullptr ? doc->GetXRef() : nullptr,
                                          std::make_unique<TkwPDLexer>(stream->GetStream(), false), false);
  const TRunStreamGuard runStream(stream->GetStream());
  FUpdateLevel = 0;
  FClip = TkwClip::clipNone;
  FRunning = true;
  struct TRunning {
    bool& Flag;
    ~TRunning() { Flag = false; }
  } const running{FRunning};
  for (;;) {
    std::unique_ptr<TkwPDBaseObject> object = FParser->GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    if (object->IsEOF()) break;
    if (object->IsCommand()) {
      struct TArgsClear {
        TkwPDContentStream& Stream;
        ~TArgsClear() { Stream.ClearArgs(); }
      } const clear{*this};
      Dispatch(static_cast<const TkwPDCommand&>(*object).GetValue());
    } else {
      PushArg(std::move(object));
    }
  }
}

void TkwPDContentStream::Dispatch(std::string_view name) {
  const TkwOperator* op = FindOperator(name);
  if (op == nullptr) return;
  if (FUncolouredGlyph) {
    static constexpr std::string_view kColourOperators[] = {"cs", "CS", "g", "G", "k", "K", "rg", "RG",
                                                            "sc", "SC", "scn", "SCN"};
    if (std::find(std::begin(kColourOperators), std::end(kColourOperators), name) != std::end(kColourOperators))
      return;
  }
  int used = FNumArgs;
  if (op->NumArgs >= 0) {
    if (FNumArgs < op->NumArgs) return;
    used = op->NumArgs;
  } else if (FNumArgs > -op->NumArgs) {
    return;
  }
  if (used > 0 && !CheckArgs(*op, FArgs, used)) return;
  (this->*(op->Operation))(FArgs, used);
}

// ---- Path construction and painting

void TkwPDContentStream::OpMoveTo(TArgs& args, int) { FState->MoveTo(Num(args[0].get()), Num(args[1].get())); }

void TkwPDContentStream::OpLineTo(TArgs& args, int) {
  if (FState->IsCurrentPoint()) FState->LineTo(Num(args[0].get()), Num(args[1].get()));
}

void TkwPDContentStream::OpCurveTo(TArgs& args, int) {
  if (!FState->IsCurrentPoint()) return;
  FState->CurveTo(Num(args[0].get()), Num(args[1].get()), Num(args[2].get()), Num(args[3].get()),
                  Num(args[4].get()), Num(args[5].get()));
}

void TkwPDContentStream::OpCurveToV(TArgs& args, int) {
  if (!FState->IsCurrentPoint()) return;
  FState->CurveTo(FState->GetCurX(), FState->GetCurY(), Num(args[0].get()), Num(args[1].get()), Num(args[2].get()),
                  Num(args[3].get()));
}

void TkwPDContentStream::OpCurveToY(TArgs& args, int) {
  if (!FState->IsCurrentPoint()) return;
  const double x3 = Num(args[2].get());
  const double y3 = Num(args[3].get());
  FState->CurveTo(Num(args[0].get()), Num(args[1].get()), x3, y3, x3, y3);
}

void TkwPDContentStream::OpRectangle(TArgs& args, int) {
  const double x = Num(args[0].get());
  const double y = Num(args[1].get());
  double w = Num(args[2].get());
  double h = Num(args[3].get());
  // A zero side still paints a hairline.
  if (w == 0.0) w = 0.2;
  if (h == 0.0) h = 0.2;
  FState->MoveTo(x, y);
  FState->LineTo(x + w, y);
  FState->LineTo(x + w, y + h);
  FState->LineTo(x, y + h);
  FState->ClosePath();
}

void TkwPDContentStream::OpClosePath(TArgs&, int) {
  if (FState->IsCurrentPoint()) FState->ClosePath();
}

void TkwPDContentStream::ClipAndClearPath() {
  if (FState->IsCurrentPoint()) {
    if (FClip == TkwClip::clipNormal)
      FExportDev->Clip(*FState);
    else if (FClip == TkwClip::clipEO)
      FExportDev->EvenOddClip(*FState);
  }
  FClip = TkwClip::clipNone;
  FState->ClearPath();
}

void TkwPDContentStream::Paint(bool close, bool fill, bool evenOdd, bool stroke) {
  if (!FState->IsCurrentPoint()) return;
  if (FState->IsCurrentPath()) {
    if (close) FState->ClosePath();
    if (fill) {
      if (evenOdd)
        FExportDev->EvenOddFill(*FState);
      else
        FExportDev->Fill(*FState);
    }
    if (stroke) FExportDev->Stroke(*FState);
  }
  ClipAndClearPath();
}

void TkwPDContentStream::OpEndPath(TArgs&, int) { ClipAndClearPath(); }
void TkwPDContentStream::OpFill(TArgs&, int) { Paint(false, true, false, false); }
void TkwPDContentStream::OpEOFill(TArgs&, int) { Paint(false, true, true, false); }
void TkwPDContentStream::OpStroke(TArgs&, int) { Paint(false, false, false, true); }
void TkwPDContentStream::OpCloseStroke(TArgs&, int) { Paint(true, false, false, true); }
void TkwPDContentStream::OpFillStroke(TArgs&, int) { Paint(false, true, false, true); }
void TkwPDContentStream::OpEOFillStroke(TArgs&, int) { Paint(false, true, true, true); }
void TkwPDContentStream::OpCloseFillStroke(TArgs&, int) { Paint(true, true, false, true); }
void TkwPDContentStream::OpCloseEOFillStroke(TArgs&, int) { Paint(true, true, true, true); }
void TkwPDContentStream::OpClip(TArgs&, int) { FClip = TkwClip::clipNormal; }
void TkwPDContentStream::OpEOClip(TArgs&, int) { FClip = TkwClip::clipEO; }

// ---- Graphics state

void TkwPDContentStream::SaveState() {
  FExportDev->SaveState(*FState);
  FState = FState->Save();
}

void TkwPDContentStream::RestoreState() {
  FState = FState->Restore();
  FExportDev->RestoreState(*FState);
}

void TkwPDContentStream::OpSave(TArgs&, int) { SaveState(); }
void TkwPDContentStream::OpRestore(TArgs&, int) { RestoreState(); }

void TkwPDContentStream::OpConcat(TArgs& args, int) {
  const TkwPDMatrix m(Num(args[0].get()), Num(args[1].get()), Num(args[2].get()), Num(args[3].get()),
                      Num(args[4].get()), Num(args[5].get()));
  FState->ConcatCTM(m);
  FExportDev->UpdateCTM(*FState, m);
  FFontChanged = true;
}

void TkwPDContentStream::OpSetDash(TArgs& args, int) {
  const auto& array = static_cast<const TkwPDArray&>(*args[0]);
  TkwDashArray dashes;
  for (int i = 0; i < array.GetLength(); ++i) {
    const TkwPDBaseObject* item = array.Get(i);
    if (item != nullptr && item->IsNumber()) dashes.push_back(static_cast<float>(Num(item)));
  }
  FState->SetLineDash(dashes, static_cast<int>(dashes.size()), Num(args[1].get()));
  FExportDev->UpdateLineDash(*FState);
}

void TkwPDContentStream::OpSetFlat(TArgs& args, int) {
  FState->SetFlatness(Num(args[0].get()));
  FExportDev->UpdateFlatness(*FState);
}

void TkwPDContentStream::OpSetLineJoin(TArgs& args, int) {
  FState->SetLineJoin(static_cast<const TkwPDInteger&>(*args[0]).GetValue());
  FExportDev->UpdateLineJoin(*FState);
}

void TkwPDContentStream::OpSetLineCap(TArgs& args, int) {
  FState->SetLineCap(static_cast<const TkwPDInteger&>(*args[0]).GetValue());
  FExportDev->UpdateLineCap(*FState);
}

void TkwPDContentStream::OpSetMiterLimit(TArgs& args, int) {
  FState->SetMiterLimit(Num(args[0].get()));
  FExportDev->UpdateMiterLimit(*FState);
}

void TkwPDContentStream::OpSetLineWidth(TArgs& args, int) {
  FState->SetLineWidth(Num(args[0].get()));
  FExportDev->UpdateLineWidth(*FState);
}

// Only the two alphas and the blend mode of an ExtGState are applied; the device hears of the alphas either
// way. Inside an isolated group the group's own mode stands for the blend mode set.
void TkwPDContentStream::OpSetExtGState(TArgs& args, int) {
  TkwPDGState* gState = FPageResource != nullptr ? FPageResource->LookUpGState(NameOf(args[0].get())) : nullptr;
  if (gState == nullptr) return;
  if (const double alpha = gState->GetStrokeAlpha(); alpha != -1) FState->SetStrokeOpacity(alpha);
  FExportDev->UpdateStrokeOpacity(*FState);
  if (const double alpha = gState->GetNonStrokeAlpha(); alpha != -1) FState->SetFillOpacity(alpha);
  FExportDev->UpdateFillOpacity(*FState);
  if (BlendMode mode = BlendMode::Normal; gState->GetBlendMode(mode)) {
    FState->SetBlendMode(FState->GetIsolatedGroupMode().value_or(mode));
    FExportDev->UpdateBlendMode(*FState);
  }
}

// ---- Colour

void TkwPDContentStream::SetSideColorSpace(bool fill, std::shared_ptr<const TkwPDColorSpace> space, bool owned) {
  if (fill) {
    FState->SetFillColorSpace(std::move(space));
    FState->SetFillCSOwned(owned);
    FExportDev->UpdateFillColorSpace(*FState);
  } else {
    FState->SetStrokeColorSpace(std::move(space));
    FState->SetStrokeCSOwned(owned);
    FExportDev->UpdateStrokeColorSpace(*FState);
  }
}

void TkwPDContentStream::SetSideColor(bool fill, const TkwColorComp& color) {
  if (fill) {
    FState->SetFillColor(color);
    FExportDev->UpdateFillColor(*FState);
  } else {
    FState->SetStrokeColor(color);
    FExportDev->UpdateStrokeColor(*FState);
  }
}

void TkwPDContentStream::SetDeviceColor(bool fill, int kind, TArgs& args, int count) {
  std::shared_ptr<const TkwPDColorSpace> space;
  if (kind == 1)
    space = std::make_shared<TkwPDDeviceGrayColorSpace>();
  else if (kind == 3)
    space = std::make_shared<TkwPDDeviceRGBColorSpace>();
  else
    space = std::make_shared<TkwPDDeviceCMYKColorSpace>();
  SetSideColorSpace(fill, std::move(space), true);
  SetColor(fill, args, count);
}

void TkwPDContentStream::OpSetFillGray(TArgs& args, int count) { SetDeviceColor(true, 1, args, count); }
void TkwPDContentStream::OpSetStrokeGray(TArgs& args, int count) { SetDeviceColor(false, 1, args, count); }
void TkwPDContentStream::OpSetFillRGB(TArgs& args, int count) { SetDeviceColor(true, 3, args, count); }
void TkwPDContentStream::OpSetStrokeRGB(TArgs& args, int count) { SetDeviceColor(false, 3, args, count); }
void TkwPDContentStream::OpSetFillCMYK(TArgs& args, int count) { SetDeviceColor(true, 4, args, count); }
void TkwPDContentStream::OpSetStrokeCMYK(TArgs& args, int count) { SetDeviceColor(false, 4, args, count); }

// A resource's space is shared with the resource; one made here belongs to the states alone.
void TkwPDContentStream::SetColorSpace(bool fill, std::string_view name) {
  std::shared_ptr<const TkwPDColorSpace> space;
  if (FPageResource != nullptr) space = FPageResource->LookUpColorSpace(name);
  const bool owned = space == nullptr;
  if (space == nullptr) {
    if (name == "DeviceRGB")
      space = std::make_shared<TkwPDDeviceRGBColorSpace>();
    else if (name == "DeviceGray")
      space = std::make_shared<TkwPDDeviceGrayColorSpace>();
    else if (name == "DeviceCMYK")
      space = std::make_shared<TkwPDDeviceCMYKColorSpace>();
    else if (name == "Pattern")
      space = std::make_shared<TkwPDPatternColorSpace>(nullptr);
    else
      return;
  }
  TkwColorComp color;
  space->GetDefaultColor(color);
  // A pattern fill gets its colour from the pattern.
  const bool keepColor = fill && space->GetMode() == TkwColorSpaceMode::csPattern;
  SetSideColorSpace(fill, std::move(space), owned);
  if (!keepColor) SetSideColor(fill, color);
}

void TkwPDContentStream::OpSetFillColorSpace(TArgs& args, int) { SetColorSpace(true, NameOf(args[0].get())); }
void TkwPDContentStream::OpSetStrokeColorSpace(TArgs& args, int) { SetColorSpace(false, NameOf(args[0].get())); }

void TkwPDContentStream::SetColor(bool fill, TArgs& args, int count) {
  TkwColorComp color;
  for (int i = 0; i < count; ++i) color.Comps[static_cast<std::size_t>(i)] = Fixed(args[static_cast<std::size_t>(i)].get());
  SetSideColor(fill, color);
}

void TkwPDContentStream::OpSetFillColor(TArgs& args, int count) { SetColor(true, args, count); }

void TkwPDContentStream::OpSetStrokeColor(TArgs& args, int count) {
  const TkwPDColorSpace* space = FState->GetStrokeColorSpace();
  if (space != nullptr && space->GetNoOfComps() != count) return;
  SetColor(false, args, count);
}

// An uncoloured pattern's colour is kept in the pattern, where devices read it when they fill.
void TkwPDContentStream::OpSetFillColorN(TArgs& args, int count) {
  const TkwPDColorSpace* space = FState->GetFillColorSpace();
  if (space != nullptr && space->GetMode() == TkwColorSpaceMode::csPattern) {
    TkwPDPattern* pattern = nullptr;
    if (FPageResource != nullptr && count > 0)
      pattern = FPageResource->LookUpPattern(NameOf(args[static_cast<std::size_t>(count - 1)].get()));
    if (pattern != nullptr) {
      if (count > 1) {
        TkwColorComp color;
        for (int i = 0; i < count - 1; ++i)
          color.Comps[static_cast<std::size_t>(i)] = Fixed(args[static_cast<std::size_t>(i)].get());
        pattern->SetFillColor(color);
      }
      pattern->SetIsInnerPattern(FIsPatternStream);
    }
    FState->SetFillPattern(pattern);
    return;
  }
  FState->SetFillPattern(nullptr);
  if (space == nullptr || space->GetNoOfComps() == count) SetColor(true, args, count);
}

void TkwPDContentStream::OpSetStrokeColorN(TArgs& args, int count) {
  const TkwPDColorSpace* space = FState->GetStrokeColorSpace();
  if (space != nullptr && space->GetMode() == TkwColorSpaceMode::csPattern) {
    const auto* patternSpace = dynamic_cast<const TkwPDPatternColorSpace*>(space);
    const TkwPDColorSpace* under = patternSpace != nullptr ? patternSpace->GetUnder() : nullptr;
    if (count > 1 && under != nullptr && under->GetNoOfComps() == count - 1) SetColor(false, args, count - 1);
    return;
  }
  OpSetStrokeColor(args, count);
}

// ---- Text state; text showing is in kwvPDContentStreamText.cpp.

void TkwPDContentStream::OpBeginText(TArgs&, int) {
  FState->SetTextMatrix(TkwPDMatrix());
  FState->TextMoveTo(0, 0);
  FExportDev->UpdateTextMatrix(*FState);
  FExportDev->UpdateTextPos(*FState);
  FFontChanged = true;
}

void TkwPDContentStream::OpEndText(TArgs&, int) { FExportDev->EndTextObject(*FState); }

void TkwPDContentStream::OpSetTextMatrix(TArgs& args, int) {
  FState->SetTextMatrix(TkwPDMatrix(Num(args[0].get()), Num(args[1].get()), Num(args[2].get()), Num(args[3].get()),
                                    Num(args[4].get()), Num(args[5].get())));
  FState->TextMoveTo(0, 0);
  FExportDev->UpdateTextMatrix(*FState);
  FExportDev->UpdateTextPos(*FState);
  FFontChanged = true;
}

// Moves by (tx, ty) in either writing mode, as "TD" does.
void TkwPDContentStream::OpTextMove(TArgs& args, int) {
  FState->TextMoveTo(FState->GetLineX() + Num(args[0].get()), FState->GetLineY() + Num(args[1].get()));
  FExportDev->UpdateTextPos(*FState);
}

void TkwPDContentStream::OpTextMoveSet(TArgs& args, int) {
  const double ty = Num(args[1].get());
  FState->SetLeading(-ty);
  FState->TextMoveTo(FState->GetLineX() + Num(args[0].get()), FState->GetLineY() + ty);
  FExportDev->UpdateTextPos(*FState);
}

void TkwPDContentStream::OpTextNextLine(TArgs&, int) {
  FState->TextMoveTo(FState->GetLineX(), FState->GetLineY() - FState->GetLeading());
  FExportDev->UpdateTextPos(*FState);
}

void TkwPDContentStream::OpSetCharSpacing(TArgs& args, int) {
  FState->SetCharSpace(Num(args[0].get()));
  FExportDev->UpdateCharSpace(*FState);
}

void TkwPDContentStream::OpSetWordSpacing(TArgs& args, int) {
  FState->SetWordSpace(Num(args[0].get()));
  FExportDev->UpdateWordSpace(*FState);
}

void TkwPDContentStream::OpSetHorizScaling(TArgs& args, int) {
  FState->SetHorizScaling(Num(args[0].get()) / 100.0);
  FExportDev->UpdateHorizScaling(*FState);
  FFontChanged = true;
}

void TkwPDContentStream::OpSetTextLeading(TArgs& args, int) { FState->SetLeading(Num(args[0].get())); }

void TkwPDContentStream::OpSetFont(TArgs& args, int) {
  if (FPageResource == nullptr) return;
  TkwPDFont* font = FPageResource->LookUpFont(NameOf(args[0].get()));
  if (font == nullptr) return;
  FState->SetFont(font);
  FState->SetFontSize(Num(args[1].get()));
  FFontChanged = true;
}

void TkwPDContentStream::OpSetTextRender(TArgs& args, int) {
  FState->SetRender(static_cast<const TkwPDInteger&>(*args[0]).GetValue());
  FExportDev->UpdateRender(*FState);
}

void TkwPDContentStream::OpSetTextRise(TArgs& args, int) {
  FState->SetRise(Num(args[0].get()));
  FExportDev->UpdateRise(*FState);
}

// ---- Inline images

namespace {

bool IsWhite(int c) noexcept { return c == 0 || c == 9 || c == 10 || c == 12 || c == 13 || c == 32; }

bool IsDelimiterOrWhite(int c) noexcept {
  return c < 0 || IsWhite(c) || c == '%' || c == '(' || c == ')' || c == '/' || c == '<' || c == '>' || c == '[' ||
         c == ']' || c == '{' || c == '}';
}

TkwPDBaseObject* Entry(TkwPDDictionary& dict, std::string_view key, std::string_view abbreviation) {
  TkwPDBaseObject* value = dict.LookUp(key);
  return value != nullptr ? value : dict.LookUp(abbreviation);
}

int IntEntry(TkwPDDictionary& dict, std::string_view key, std::string_view abbreviation) {
  const TkwPDBaseObject* value = Entry(dict, key, abbreviation);
  return value != nullptr && value->IsInteger() ? static_cast<const TkwPDInteger*>(value)->GetValue() : -1;
}

// Components per pixel of an inline image's colour space; 0 when unknown.
int InlineComponents(TkwPDDictionary& dict, TkwPDResource* resources) {
  TkwPDBaseObject* space = Entry(dict, "ColorSpace", "CS");
  if (space == nullptr) return 0;
  if (const auto* array = dynamic_cast<const TkwPDArray*>(space)) {
    const std::string_view family = array->GetLength() > 0 ? NameOf(array->Get(0)) : std::string_view();
    if (family == "I" || family == "Indexed") return 1;
  }
  const std::string_view name = NameOf(space);
  if (name == "G" || name == "DeviceGray" || name == "CalGray" || name == "I" || name == "Indexed") return 1;
  if (name == "RGB" || name == "DeviceRGB" || name == "CalRGB") return 3;
  if (name == "CMYK" || name == "DeviceCMYK") return 4;
  if (!name.empty()) {
    const TkwPDColorSpace* found =
        resources != nullptr ? resources->LookUpColorSpace(name).get() : nullptr;
    return found != nullptr ? found->GetNoOfComps() : 0;
  }
  const std::unique_ptr<TkwPDColorSpace> made = TkwPDColorSpace::MakeColorSpace(space, "");
  return made != nullptr ? made->GetNoOfComps() : 0;
}

// The size of the image's samples, 0 when the dictionary does not tell it.
std::uint64_t InlineDataSize(TkwPDDictionary& dict, TkwPDResource* resources) {
  const TkwPDBaseObject* mask = Entry(dict, "ImageMask", "IM");
  const bool isMask = mask != nullptr && mask->IsBoolean() && static_cast<const TkwPDBoolean*>(mask)->GetValue();
  const int width = IntEntry(dict, "Width", "W");
  const int height = IntEntry(dict, "Height", "H");
  const int bits = isMask ? 1 : IntEntry(dict, "BitsPerComponent", "BPC");
  const int comps = isMask ? 1 : InlineComponents(dict, resources);
  if (width <= 0 || height <= 0 || bits <= 0 || bits > 16 || comps <= 0 || comps > 32) return 0;
  const std::uint64_t rowBytes = (static_cast<std::uint64_t>(width) * comps * bits + 7) / 8;
  return rowBytes * static_cast<std::uint64_t>(height);
}

// Restarts an image's data, unless a run in progress reads it (an image made of a content stream would
// otherwise restart that run at every drawing, without end).
void RestartData(TkwStream* data) noexcept {
  if (data == nullptr || std::find(tRunStreams.begin(), tRunStreams.end(), data) != tRunStreams.end()) return;
  try {
    data->Reset();
  } catch (const std::exception&) {
    // A decoder that cannot restart serves what is left.
  }
}

// Frees the decoders' state that an image's data keeps once the device has read what it needed: the
// device stops at the last row, before the end of the data, and the stream objects live as long as the
// document. The next drawing restarts the data (RestartData).
void ReleaseDecoding(TkwStream* data) noexcept {
  if (data == nullptr || std::find(tRunStreams.begin(), tRunStreams.end(), data) != tRunStreams.end()) return;
  if (auto* filter = dynamic_cast<TkwFilterStream*>(data)) filter->ReleaseDecoding();
}

// The inline image's data as the device reads it, counted so that the rest can be skipped after the
// device is done. Holds one reference of the decoded stream; reports its kind.
class TkwInlineData : public TkwStream {
 public:
  explicit TkwInlineData(TkwStream* inner) : FInner(inner) { FInner->IncRef(); }
  ~TkwInlineData() override { TkwStream::Release(FInner); }
  TkwInlineData(const TkwInlineData&) = delete;
  TkwInlineData& operator=(const TkwInlineData&) = delete;

  using TkwStream::Read;
  using TkwStream::Write;
  std::size_t Write(std::span<const std::uint8_t>, std::size_t) override { return 0; }
  int LookChar() override { return FInner->LookChar(); }
  int GetChar() override {
    const int c = FInner->GetChar();
    if (c >= 0) ++FCount;
    return c;
  }
  std::size_t Read(TBytes& buffer, std::size_t count) override {
    const std::size_t done = FInner->Read(buffer, count);
    FCount += done;
    return done;
  }
  std::int64_t GetPosition() override { return FInner->GetPosition(); }
  TkwStream* GetBaseStream() override { return FInner->GetBaseStream(); }
  TkwStream* GetUndecodedStream() override { return FInner->GetUndecodedStream(); }
  std::int64_t GetSize() override { return FInner->GetSize(); }
  // The data cannot be read twice: it comes straight from the content stream.
  void Reset() override {}
  void SetPosition(std::int64_t, SeekOrigin) override {}
  TkwStreamType GetType() override { return FInner->GetType(); }
  std::uint64_t GetCount() const noexcept { return FCount; }

 private:
  TkwStream* FInner;
  std::uint64_t FCount = 0;
};

}  // namespace

// The dictionary up to "ID", the image drawn from the data that follows, then the data skipped.
void TkwPDContentStream::OpBeginImage(TArgs&, int) {
  auto dict = std::make_unique<TkwPDDictionary>(nullptr);
  for (;;) {
    std::unique_ptr<TkwPDBaseObject> key = FParser->GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    if (key->IsEOF()) return;
    if (key->IsCommand("ID")) break;
    // Without "ID" the parser is not at the data: nothing to draw or skip.
    if (key->IsError()) return;
    if (!key->IsName()) continue;
    std::unique_ptr<TkwPDBaseObject> value = FParser->GetObject("", TkwCryptAlgorithm::cryptRC4, 0, 0, 0);
    if (value->IsEOF()) return;
    if (value->IsCommand("ID")) break;
    if (value->IsError()) return;
    dict->Add(static_cast<const TkwPDName&>(*key).GetValue(), std::move(value));
  }
  DrawInlineImage(std::move(dict));
}

// The data is read through the decoder chain the dictionary names, over a window on the content stream.
// After the device, the rest of the samples is skipped (the exact size of unfiltered data, or what the
// decoder consumes of filtered data), then up to and including an "EI" that stands between white space
// and white space, a delimiter or the end, so binary data holding "EI" is not run as operators.
void TkwPDContentStream::DrawInlineImage(std::unique_ptr<TkwPDDictionary> dict) {
  TkwStream* raw = FParser->GetStream();
  if (raw == nullptr) return;
  const std::uint64_t size = InlineDataSize(*dict, FPageResource);
  const bool filtered = Entry(*dict, "Filter", "F") != nullptr;
  std::unique_ptr<TkwPDStream> decoded;
  try {
    decoded = TkwPDFilterManager::GetFilter(dict->Clone(), new TkwEmbededStream(raw, 0, false));
  } catch (const std::exception&) {
    // No decoder chain: nothing is drawn and the data is scanned for "EI".
  }
  std::unique_ptr<TkwPDStream> data;
  TkwInlineData* counter = nullptr;
  if (decoded != nullptr && decoded->GetStream() != nullptr) {
    counter = new TkwInlineData(decoded->GetStream());
    data = std::make_unique<TkwPDStream>(counter, std::move(dict));
  }
  if (data != nullptr && FExportDev != nullptr && FState != nullptr) {
    TkwPDImage image(GetParentDoc(), data.get(), FPageResource);
    image.SetIsInlineImage(true);
    image.SetState(FState.get());
    FExportDev->DrawImage(*FState, image);
  }
  std::uint64_t read = counter != nullptr ? counter->GetCount() : 0;
  bool atDataEnd = false;
  if (!filtered) {
    if (size > 0) {
      while (read < size && raw->GetChar() >= 0) ++read;
      atDataEnd = read == size;
    }
  } else {
    try {
      // Unknown sizes drain the decoder to its end; known ones stop there, before a decoder without an
      // end marker runs on into the operators.
      while (counter != nullptr && (size == 0 || read < size) && counter->GetChar() >= 0) ++read;
    } catch (const std::exception&) {
      // A decoder that fails leaves the data where it stopped.
    }
    atDataEnd = true;
  }
  int previous = atDataEnd ? ' ' : -1;
  for (int c = raw->GetChar(); c >= 0; c = raw->GetChar()) {
    if (c == 'E' && IsWhite(previous) && raw->LookChar() == 'I') {
      raw->GetChar();
      if (IsDelimiterOrWhite(raw->LookChar())) return;
      c = 'I';
    }
    previous = c;
  }
}

// ---- XObjects, compatibility sections, operators without effect

void TkwPDContentStream::OpXObject(TArgs& args, int) {
  if (FPageResource == nullptr || FExportDev == nullptr || FState == nullptr) return;
  TkwPDXObject* xObject = FPageResource->LookUpXObject(NameOf(args[0].get()));
  if (auto* image = dynamic_cast<TkwPDImage*>(xObject)) {
    // An image drawn before, here or through another resource over the same stream, was read to its end.
    RestartData(image->GetImageStream());
    if (TkwPDImage* softMask = image->GetSoftMask()) RestartData(softMask->GetImageStream());
    image->SetState(FState.get());
    FExportDev->DrawImage(*FState, *image);
    ReleaseDecoding(image->GetImageStream());
    if (TkwPDImage* softMask = image->GetSoftMask()) ReleaseDecoding(softMask->GetImageStream());
  } else if (auto* form = dynamic_cast<TkwPDForm*>(xObject)) {
    FExportDev->DrawFormXObject(*FState, *form);
  }
}

void TkwPDContentStream::OpBeginIgnoreUndef(TArgs&, int) { ++FIgnoreUndef; }

void TkwPDContentStream::OpEndIgnoreUndef(TArgs&, int) {
  if (FIgnoreUndef > 0) --FIgnoreUndef;
}

void TkwPDContentStream::OpNothing(TArgs&, int) {}

// "d1" makes the glyph a shape in the text's colour: the colours it sets are ignored (Dispatch), and unless
// the text is only stroked, its strokes take the colour the text is filled with (a fill pattern stays the
// fill's).
void TkwPDContentStream::OpSetCacheDevice(TArgs&, int) {
  FUncolouredGlyph = FIsNestedCall;
  const int mode = static_cast<int>(FState->GetRender());
  const TkwPDColorSpace* fillSpace = FState->GetFillColorSpace();
  if (!FUncolouredGlyph || mode == 1 || mode == 5 ||
      (fillSpace != nullptr && fillSpace->GetMode() == TkwColorSpaceMode::csPattern))
    return;
  SetSideColorSpace(false, FState->GetFillColorSpaceRef(), FState->GetFillCSOwned());
  SetSideColor(false, FState->GetFillColor());
  FState->SetStrokeOpacity(FState->GetFillOpacity());
  FExportDev->UpdateStrokeOpacity(*FState);
}

}  // namespace kw
