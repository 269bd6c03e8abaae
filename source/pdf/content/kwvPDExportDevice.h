#pragma once

#include <cstdint>
#include <memory>

#include "Strings.h"
#include "kwvObject.h"
#include "kwvPDMatrix.h"

namespace kw {

class TkwPDForm;
class TkwPDImage;
class TkwPDState;

// UTF-16 code units of one glyph.
using TkwUnicodes = std::u16string;

// The output device that the content interpreter and the page drive. The interpreter keeps the graphics
// state and tells the device what changed; the device reads what it needs from the state it is handed
// (paths in user space with the state's CTM, colours, text parameters). Every operation has a default
// body, almost all empty, so a device overrides only what it uses; the order of the operations below is
// the contract devices are written against. Owns its two default matrices. Not thread-safe.
class TkwPDExportDevice : public TkwObject {
 public:
  TkwPDExportDevice() = default;
  ~TkwPDExportDevice() override;

  // 1: stores a copy of matrix and its inverse (the identity for a singular matrix).
  virtual void SetDefaultCTM(const TkwPDMatrix& matrix);
  // 2: false cancels the page before anything is drawn.
  virtual bool CheckPageSlice(TkwObject* page, double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop,
                              double sliceX, double sliceY, double sliceW, double sliceH);
  virtual void StartPage(int nPage, TkwPDState& state);  // 3
  virtual void EndPage();                                // 4
  virtual void Dump();                                   // 5
  // 6: through DefaultInverseCTM.
  virtual void ConvertDevToUser(double dx, double dy, double& ux, double& uy);
  // 7: through DefaultCTM, each result plus 0.5.
  virtual void ConvertUserToDev(double ux, double uy, double& dx, double& dy);
  virtual void SaveState(TkwPDState& state);     // 8
  virtual void RestoreState(TkwPDState& state);  // 9
  // 10: every Update below but UpdateCTM and the text ones, in a fixed order.
  virtual void UpdateAll(TkwPDState& state);
  // 11: ctm is the matrix just concatenated; the state holds the result.
  virtual void UpdateCTM(TkwPDState& state, const TkwPDMatrix& ctm);
  virtual void UpdateLineDash(TkwPDState& state);          // 12
  virtual void UpdateFlatness(TkwPDState& state);          // 13
  virtual void UpdateLineJoin(TkwPDState& state);          // 14
  virtual void UpdateLineCap(TkwPDState& state);           // 15
  virtual void UpdateMiterLimit(TkwPDState& state);        // 16
  virtual void UpdateLineWidth(TkwPDState& state);         // 17
  virtual void UpdateStrokeAdjust(TkwPDState& state);      // 18
  virtual void UpdateFillColorSpace(TkwPDState& state);    // 19
  virtual void UpdateStrokeColorSpace(TkwPDState& state);  // 20
  virtual void UpdateFillColor(TkwPDState& state);         // 21
  virtual void UpdateStrokeColor(TkwPDState& state);       // 22
  virtual void UpdateBlendMode(TkwPDState& state);         // 23
  virtual void UpdateFillOpacity(TkwPDState& state);       // 24
  virtual void UpdateStrokeOpacity(TkwPDState& state);     // 25
  virtual void UpdateFillOverPrint(TkwPDState& state);     // 26
  virtual void UpdateStrokeOverPrint(TkwPDState& state);   // 27
  virtual void UpdateTransfer(TkwPDState& state);          // 28
  virtual void ClearSoftMask(TkwPDState& state);           // 29
  virtual void UpdateFont(TkwPDState& state);              // 30
  virtual void UpdateTextMatrix(TkwPDState& state);        // 31
  virtual void UpdateCharSpace(TkwPDState& state);         // 32
  virtual void UpdateRender(TkwPDState& state);            // 33
  virtual void UpdateRise(TkwPDState& state);              // 34
  virtual void UpdateWordSpace(TkwPDState& state);         // 35
  virtual void UpdateHorizScaling(TkwPDState& state);      // 36
  virtual void UpdateTextPos(TkwPDState& state);           // 37
  // 38: one number of a "TJ" array, as written.
  virtual void UpdateTextShift(TkwPDState& state, double shift);
  virtual void Stroke(TkwPDState& state);            // 39
  virtual void Fill(TkwPDState& state);              // 40
  virtual void EvenOddFill(TkwPDState& state);       // 41
  virtual void Clip(TkwPDState& state);              // 42
  virtual void EvenOddClip(TkwPDState& state);       // 43
  virtual void ClipToStrokePath(TkwPDState& state);  // 44
  virtual void BeginStringOp(TkwPDState& state);     // 45
  virtual void EndStringOp(TkwPDState& state);       // 46
  virtual void BeginString(TkwPDState& state, const AnsiString& str);  // 47
  virtual void EndString(TkwPDState& state);                           // 48
  // 49: one glyph, when UseDrawChar.
  virtual void DrawChar(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                        const AnsiString& charName);
  virtual void DrawString(const AnsiString& str, TkwPDState& state);  // 50
  // 51: false, the glyph is not drawn by the device.
  virtual bool BeginType3Char(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                              const TkwUnicodes& unicode, int len);
  virtual void EndType3Char(TkwPDState& state);                        // 52
  // Around each glyph procedure of a Type 3 font that the content stream runs (InterpretType3Chars): what
  // the device is given in between paints that glyph, under the text state of the glyph's text.
  virtual void BeginType3Glyph(TkwPDState& state);
  virtual void EndType3Glyph(TkwPDState& state);
  virtual void EndTextObject(TkwPDState& state);                       // 53
  virtual void DrawImage(TkwPDState& state, TkwPDImage& image);        // 54
  virtual void DrawFormXObject(TkwPDState& state, TkwPDForm& form);    // 55
  virtual void ResetDevice(TkwPDState& state);                         // 56
  // 57: a whole string, when UseDrawChar is false.
  virtual void RawTextOut(TkwPDState& state, double x, double y, const AnsiString& text);

  bool GetCIDToGIDNeeded() const noexcept { return FCIDToGIDNeeded; }
  void SetCIDToGIDNeeded(bool value) noexcept { FCIDToGIDNeeded = value; }
  // nullptr before SetDefaultCTM.
  const TkwPDMatrix* GetDefaultInverseCTM() const noexcept { return FDefaultInverseCTM.get(); }
  const TkwPDMatrix* GetDefaultCTM() const noexcept { return FDefaultCTM.get(); }
  bool GetUseShadedFill() const noexcept { return FUseShadedFill; }
  bool GetNeedNonText() const noexcept { return FNeedNonText; }
  bool GetUseDrawForm() const noexcept { return FUseDrawForm; }
  bool GetUseTillingPatternFill() const noexcept { return FUseTillingPatternFill; }
  bool GetInterpretType3Chars() const noexcept { return FInterpretType3Chars; }
  bool GetUseDrawChar() const noexcept { return FUseDrawChar; }
  bool GetUpsideDown() const noexcept { return FUpsideDown; }
  bool GetNewTJ() const noexcept { return FNewTJ; }
  void SetNewTJ(bool value) noexcept { FNewTJ = value; }
  // The character code of the glyph DrawChar is handed, as the shown string holds it (its bytes read
  // big-endian), and its length in bytes; set by the interpreter before each DrawChar.
  std::uint32_t GetCharCode() const noexcept { return FCharCode; }
  int GetCharCodeLength() const noexcept { return FCharCodeLength; }
  void SetCharCode(std::uint32_t code, int length) noexcept { FCharCode = code, FCharCodeLength = length; }

 protected:
  // Capabilities a subclass sets for itself; all false here.
  bool FCIDToGIDNeeded = false;
  bool FUseShadedFill = false;
  bool FNeedNonText = false;
  bool FUseDrawForm = false;
  bool FUseTillingPatternFill = false;
  bool FInterpretType3Chars = false;
  bool FUseDrawChar = false;
  bool FUpsideDown = false;
  bool FNewTJ = false;

 private:
  std::uint32_t FCharCode = 0;
  int FCharCodeLength = 0;
  std::unique_ptr<TkwPDMatrix> FDefaultInverseCTM;
  std::unique_ptr<TkwPDMatrix> FDefaultCTM;
};

}  // namespace kw
