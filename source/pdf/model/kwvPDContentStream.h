#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

#include "Strings.h"
#include "kwClasses.h"
#include "kwvPDElement.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDBaseObject;
class TkwPDColorSpace;
struct TkwColorComp;
class TkwPDDictionary;
class TkwPDExportDevice;
class TkwPDFont;
class TkwPDParser;
class TkwPDRect;
class TkwPDResource;
class TkwPDState;
class TkwPDString;

enum class TkwClip : std::uint8_t { clipNone, clipNormal, clipEO };

// Interprets one content stream: reads its objects through the parser, collects up to 32 operands, looks
// each operator up and, when its operands pass the checks, updates the graphics state and drives the
// output device at once. Display runs a page's stream (exceptions end the run silently); DispalyObject
// runs a form, pattern cell or glyph procedure over a caller's state and resources (exceptions reach the
// caller). Nested runs deeper than kMaxNesting draw nothing; a wrapper asked to run while it runs hands the
// nested run to a fresh wrapper.
// The stream object, the resources and the device belong to others and outlive a run; the state is shared
// with whoever handed it in. Operands left after the last operator stay pending for the page's next stream.
// The writer half appends operator lines to the data of a stream made by TkwPDPage::AddNewContentStream
// (a wrapper marked writable); on any other wrapper its calls write nothing.
// Not thread-safe.
class TkwPDContentStream : public TkwPDElement {
 public:
  static constexpr int kMaxArgs = 32;
  static constexpr int kMaxNesting = 32;

  TkwPDContentStream(TkwObject* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDContentStream() override;
  TkwPDContentStream(const TkwPDContentStream&) = delete;
  TkwPDContentStream& operator=(const TkwPDContentStream&) = delete;

  // A new wrapper over the same stream object, without state.
  [[nodiscard]] std::unique_ptr<TkwPDContentStream> Clone() const;

  // A page run; box and cropBox may be nullptr. Takes the resources of page pageNum of the parent document.
  void Display(TkwPDExportDevice& exportDev, double hDPI, double vDPI, int pageNum, int rotate,
               const TkwPDRect* box, const TkwPDRect* cropBox);
  // A nested run over state and resources (either may be nullptr: no run without a state).
  void DispalyObject(TkwPDExportDevice& exportDev, std::shared_ptr<TkwPDState> state, TkwPDResource* resources);

  // "q" and "Q": the device sees the state before the save and after the restore.
  void SaveState();
  void RestoreState();

  TkwPDState* GetCurrentState() const noexcept { return FState.get(); }
  const std::shared_ptr<TkwPDState>& GetState() const noexcept { return FState; }
  void SetState(std::shared_ptr<TkwPDState> value) noexcept { FState = std::move(value); }
  bool GetIsNestedCall() const noexcept { return FIsNestedCall; }
  void SetIsNestedCall(bool value) noexcept { FIsNestedCall = value; }
  bool GetIsPatternStream() const noexcept { return FIsPatternStream; }
  void SetIsPatternStream(bool value) noexcept { FIsPatternStream = value; }
  bool GetFontChanged() const noexcept { return FFontChanged; }
  void SetFontChanged(bool value) noexcept { FFontChanged = value; }
  TkwPDResource* GetPageResource() const noexcept { return FPageResource; }

  // Operands read after the last operator of the previous run, oldest first.
  int GetNumArgs() const noexcept { return FNumArgs; }
  const TkwPDBaseObject* GetArg(int index) const noexcept;
  // Moves this stream's pending operands to the end of next's (next keeps at most kMaxArgs).
  void MovePendingOperands(TkwPDContentStream& next);
  void ClearArgs() noexcept;

  // ---- Writing. Coordinates are relative to the visible page: the page box's lower-left corner is added
  // and, on a page rotated by 90, they are turned to match the page as displayed. Lines end with CR LF.
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void CurveTo(double x1, double y1, double x2, double y2, double x3, double y3);
  // (x1, y2) is the lower-left corner, (x2, y1) the upper-right one.
  void Rectangle(double x1, double y1, double x2, double y2);
  void ClosePath();
  void FillPath();
  void StrokePath();
  void FillAndStrokePath();
  void CloseAndStrokePath();
  void CloseFillAndStrokePath();
  void EndPath();
  void Save();
  void Restore();
  void SetBrushColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void SetPenColor(std::uint8_t r, std::uint8_t g, std::uint8_t b);
  void SetPenWidth(double value);
  void SetTextRenderMode(TTextRenderMode value);
  // The dash of PenStyle, then the join and the cap, each followed by a blank and no line end.
  void SetDashPattern();
  // The resource name of the hatch pattern for a brush style; empty for solid and clear brushes.
  [[nodiscard]] static AnsiString GetPattern(TkwBrushStyle brushStyle);

  bool GetEvenOddFillMode() const noexcept { return FEvenOddFillMode; }
  void SetEvenOddFillMode(bool value) noexcept { FEvenOddFillMode = value; }
  TkwPenStyle GetPenStyle() const noexcept { return FPenStyle; }
  void SetPenStyle(TkwPenStyle value) noexcept { FPenStyle = value; }
  TkwPenJoinStyle GetPenJoinStyle() const noexcept { return FPenJoinStyle; }
  void SetPenJoinStyle(TkwPenJoinStyle value) noexcept { FPenJoinStyle = value; }
  TkwPenCapStyle GetPenCapStyle() const noexcept { return FPenCapStyle; }
  void SetPenCapStyle(TkwPenCapStyle value) noexcept { FPenCapStyle = value; }
  bool GetIsWritable() const noexcept { return FIsWritable; }
  void SetIsWritable(bool value) noexcept { FIsWritable = value; }

 private:
  using TArgs = std::array<std::unique_ptr<TkwPDBaseObject>, kMaxArgs + 1>;
  using THandler = void (TkwPDContentStream::*)(TArgs& args, int count);
  struct TkwOperator;

  static const TkwOperator* FindOperator(std::string_view name) noexcept;
  static bool CheckArgs(const TkwOperator& op, const TArgs& args, int count) noexcept;
  void RunLoop();
  void Dispatch(std::string_view name);
  void PushArg(std::unique_ptr<TkwPDBaseObject> object);

  // Path construction and painting.
  void OpMoveTo(TArgs& args, int count);
  void OpLineTo(TArgs& args, int count);
  void OpCurveTo(TArgs& args, int count);
  void OpCurveToV(TArgs& args, int count);
  void OpCurveToY(TArgs& args, int count);
  void OpRectangle(TArgs& args, int count);
  void OpClosePath(TArgs& args, int count);
  void OpEndPath(TArgs& args, int count);
  void OpFill(TArgs& args, int count);
  void OpEOFill(TArgs& args, int count);
  void OpStroke(TArgs& args, int count);
  void OpCloseStroke(TArgs& args, int count);
  void OpFillStroke(TArgs& args, int count);
  void OpEOFillStroke(TArgs& args, int count);
  void OpCloseFillStroke(TArgs& args, int count);
  void OpCloseEOFillStroke(TArgs& args, int count);
  void OpClip(TArgs& args, int count);
  void OpEOClip(TArgs& args, int count);
  void Paint(bool close, bool fill, bool evenOdd, bool stroke);
  void ClipAndClearPath();
  // Graphics state.
  void OpSave(TArgs& args, int count);
  void OpRestore(TArgs& args, int count);
  void OpConcat(TArgs& args, int count);
  void OpSetDash(TArgs& args, int count);
  void OpSetFlat(TArgs& args, int count);
  void OpSetLineJoin(TArgs& args, int count);
  void OpSetLineCap(TArgs& args, int count);
  void OpSetMiterLimit(TArgs& args, int count);
  void OpSetLineWidth(TArgs& args, int count);
  void OpSetExtGState(TArgs& args, int count);
  // Colour.
  void OpSetFillGray(TArgs& args, int count);
  void OpSetStrokeGray(TArgs& args, int count);
  void OpSetFillRGB(TArgs& args, int count);
  void OpSetStrokeRGB(TArgs& args, int count);
  void OpSetFillCMYK(TArgs& args, int count);
  void OpSetStrokeCMYK(TArgs& args, int count);
  void OpSetFillColorSpace(TArgs& args, int count);
  void OpSetStrokeColorSpace(TArgs& args, int count);
  void OpSetFillColor(TArgs& args, int count);
  void OpSetStrokeColor(TArgs& args, int count);
  void OpSetFillColorN(TArgs& args, int count);
  void OpSetStrokeColorN(TArgs& args, int count);
  void SetSideColorSpace(bool fill, std::shared_ptr<const TkwPDColorSpace> space, bool owned);
  void SetSideColor(bool fill, const TkwColorComp& color);
  void SetDeviceColor(bool fill, int kind, TArgs& args, int count);
  void SetColorSpace(bool fill, std::string_view name);
  void SetColor(bool fill, TArgs& args, int count);
  // Text.
  void OpBeginText(TArgs& args, int count);
  void OpEndText(TArgs& args, int count);
  void OpSetTextMatrix(TArgs& args, int count);
  void OpTextMove(TArgs& args, int count);
  void OpTextMoveSet(TArgs& args, int count);
  void OpTextNextLine(TArgs& args, int count);
  void OpSetCharSpacing(TArgs& args, int count);
  void OpSetWordSpacing(TArgs& args, int count);
  void OpSetHorizScaling(TArgs& args, int count);
  void OpSetTextLeading(TArgs& args, int count);
  void OpSetFont(TArgs& args, int count);
  void OpSetTextRender(TArgs& args, int count);
  void OpSetTextRise(TArgs& args, int count);
  void OpShowText(TArgs& args, int count);
  void OpShowSpaceText(TArgs& args, int count);
  void OpMoveShowText(TArgs& args, int count);
  void OpMoveSetShowText(TArgs& args, int count);
  // Text showing (kwvPDContentStreamText.cpp).
  bool StartShowing();
  void ShowText(const TkwPDString& text);
  void ShowString(std::string_view s);
  void ShowHexString(std::string_view h);
  void ShowCodes(std::string_view bytes, bool oneCode);
  void ShowGlyphs(std::string_view bytes, bool oneCode);
  void ShowType3(std::string_view bytes);
  void RunGlyphProcedure(TkwPDFont& font, TkwPDBaseObject& procedure);
  void ShiftText(double shift);
  // XObjects, inline images, compatibility sections and operators without effect.
  void OpXObject(TArgs& args, int count);
  void OpBeginImage(TArgs& args, int count);
  void OpBeginIgnoreUndef(TArgs& args, int count);
  void OpEndIgnoreUndef(TArgs& args, int count);
  void OpNothing(TArgs& args, int count);
  // "d1": the glyph is a shape painted in the colour of the text; its own colour operators are ignored.
  void OpSetCacheDevice(TArgs& args, int count);
  void DrawInlineImage(std::unique_ptr<TkwPDDictionary> dict);
  // Writer helpers.
  void WriteText(std::string_view text);
  void WritePoints(std::initializer_list<double> coordinates, std::string_view op);
  bool PagePoint(double& x, double& y) const;

  TkwPDExportDevice* FExportDev = nullptr;
  std::shared_ptr<TkwPDState> FState;
  double FhDPI = 0.0;
  double FvDPI = 0.0;
  int FRotate = 0;
  const TkwPDRect* FBox = nullptr;
  const TkwPDRect* FCropBox = nullptr;
  int FPageNum = 0;
  std::unique_ptr<TkwPDParser> FParser;
  std::uint32_t FUpdateLevel = 0;
  TkwPDResource* FPageResource = nullptr;
  TkwClip FClip = TkwClip::clipNone;
  int FIgnoreUndef = 0;
  bool FIsNestedCall = false;
  bool FIsPatternStream = false;
  bool FRunning = false;
  bool FFontChanged = false;
  bool FIsCapitalTJ = false;  // an element of a "TJ" array is being shown
  bool FUncolouredGlyph = false;  // a glyph procedure that began with "d1"
  std::u16string FUnits;      // the string being shown, one unit per byte
  TArgs FArgs;
  int FNumArgs = 0;
  bool FEvenOddFillMode = false;
  TkwPenStyle FPenStyle = TkwPenStyle::psSolid;
  TkwPenJoinStyle FPenJoinStyle = TkwPenJoinStyle::pjsNone;
  TkwPenCapStyle FPenCapStyle = TkwPenCapStyle::pcsNone;
  bool FIsWritable = false;
};

}  // namespace kw
