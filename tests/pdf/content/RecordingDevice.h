/*
 * Turns the calls made on an export device into lines of text, so a test can check drawing by
 * comparing strings. Each override formats its arguments, the state it was handed, or both, and
 * passes the line to Log, which appends it to one vector. The static formatters read the state and
 * keep nothing. They all spell numbers through Num or as rounded integers, so equal drawings give
 * equal text. The log grows over the life of the device until Clear empties it.
 */
#pragma once

#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kwvPDExportDevice.h"
#include "kwvPDPath.h"
#include "kwvPDState.h"

namespace kw::test {

// A device that writes one line per call with what a device reads from the state at that moment: the CTM,
// the path mapped to device space, fill and stroke colours as 0..255 RGB, the dash, the text matrix and
// position. Interpreter tests compare these logs.
class TRecordingDevice : public TkwPDExportDevice {
 public:
  explicit TRecordingDevice(bool useDrawChar = false, bool interpretType3Chars = false) {
    // Both flags are inherited, so they are assigned in the body; an initialiser list can name
    // only the class's own members and its bases.
    FUseDrawChar = useDrawChar;
    FInterpretType3Chars = interpretType3Chars;
  }

  // Refers to the live vector: later device calls add to it and may move its lines, and Clear
  // empties it.
  const std::vector<std::string>& GetLog() const noexcept { return FLog; }
  // The lines joined by "\n", each ended by one.
  std::string GetText() const {
    std::string out;
    for (const std::string& line : FLog) out += line + "\n";
    return out;
  }
  void Clear() { FLog.clear(); }

  // A number with at most three decimals, no trailing zeros, "0" for minus zero.
  static std::string Num(double value) {
    char buffer[64];
    // Printing three decimals each time guarantees a point in any finite number that fits the
    // buffer, and the point stops the loop that strips zeros: 100 goes from "100.000" to "100."
    // and then "100", not "1".
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    std::string text = buffer;
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    // Small negative noise ends up here too: -0.0004 prints as "-0.000", is stripped to "-0" and
    // is logged as "0".
    return text == "-0" ? "0" : text;
  }
  static std::string Matrix(const TkwPDMatrix& m) {
    // The translation comes last, so a move by 5, 7 without scaling is "[1 0 0 1 5 7]".
    return "[" + Num(m.GetM11()) + " " + Num(m.GetM12()) + " " + Num(m.GetM21()) + " " + Num(m.GetM22()) + " " +
           Num(m.GetDx()) + " " + Num(m.GetDy()) + "]";
  }
  static std::string Rgb(const TkwRGB& rgb) {
    // Components count 65536 as full intensity, so 65536 gives 255. 32768 gives 127.5, which the
    // default rounding mode takes to the even 128. Nothing is clamped, so a component out of range
    // shows up in the log.
    const auto byte = [](int v) { return std::to_string(static_cast<int>(std::nearbyint(v * 255.0 / 65536.0))); };
    return byte(rgb.R) + "," + byte(rgb.G) + "," + byte(rgb.B);
  }
  // The path in device space: "m x y", "l x y", "c x1 y1 x2 y2 x3 y3", "h" for a closed sub-path.
  static std::string DevicePath(const TkwPDState& state) {
    std::string out;
    const TkwPDPath& path = state.GetPath();
    // Path points are stored untransformed; the state's Transform maps each one as it is written.
    const auto point = [&](const TkwPDSubPath& sub, int i) {
      double x = 0, y = 0;
      state.Transform(sub.GetX(i), sub.GetY(i), x, y);
      return Num(x) + " " + Num(y);
    };
    for (int s = 0; s < path.GetSubPathCount(); ++s) {
      const TkwPDSubPath& sub = *path.GetSubPath(s);
      if (!out.empty()) out += " ";
      // Point 0 is read without a check, so every sub-path must hold at least one point. A path
      // without sub-paths gives an empty string.
      out += "m " + point(sub, 0);
      for (int i = 1; i < sub.GetPointCount(); ++i) {
        // A curve flag at point i marks the first of three points: two control points and the end
        // point. With the flag at 1, points 1 to 3 are written, i becomes 3 and the loop goes on
        // at 4. Two more points must therefore follow a flagged one.
        if (sub.GetCurve(i)) {
          out += " c " + point(sub, i) + " " + point(sub, i + 1) + " " + point(sub, i + 2);
          i += 2;
        } else {
          out += " l " + point(sub, i);
        }
      }
      if (sub.IsClosed()) out += " h";
    }
    return out;
  }
  static std::string FillText(const TkwPDState& state) {
    TkwRGB rgb;
    state.GetFillRGB(rgb);
    return "fill=" + Rgb(rgb);
  }
  static std::string StrokeText(const TkwPDState& state) {
    TkwRGB rgb;
    state.GetStrokeRGB(rgb);
    std::string dash;
    // The separator is left out while the text is empty, so dashes 3 and 2 with a start of 1 read
    // "dash=[3 2] 1", and no dashes read "dash=[]".
    for (const float d : state.GetLineDash()) dash += (dash.empty() ? "" : " ") + Num(d);
    return "stroke=" + Rgb(rgb) + " width=" + Num(state.GetLineWidth()) + " dash=[" + dash + "] " +
           Num(state.GetLineStart());
  }
  static std::string TextState(const TkwPDState& state) {
    // Neither the matrix nor the position is mapped through the CTM, unlike the points of
    // DevicePath.
    return "tm=" + Matrix(state.GetTextMatrix()) + " pos=" + Num(state.GetCurX()) + "," + Num(state.GetCurY());
  }

  void SetDefaultCTM(const TkwPDMatrix& matrix) override {
    // The only override here that forwards to the base class, so the base still receives the
    // matrix.
    TkwPDExportDevice::SetDefaultCTM(matrix);
    Log("SetDefaultCTM " + Matrix(matrix));
  }
  void StartPage(int nPage, TkwPDState& state) override {
    Log("StartPage " + std::to_string(nPage) + " ctm=" + Matrix(state.GetCTM()));
  }
  void EndPage() override { Log("EndPage"); }
  void SaveState(TkwPDState& state) override { Log("SaveState"); }
  void RestoreState(TkwPDState& state) override { Log("RestoreState ctm=" + Matrix(state.GetCTM())); }
  void UpdateCTM(TkwPDState& state, const TkwPDMatrix& ctm) override {
    // The argument comes first and the state's own CTM second, which lets a test check both the
    // operand and the matrix in force.
    Log("UpdateCTM " + Matrix(ctm) + " ctm=" + Matrix(state.GetCTM()));
  }
  // StrokeText also carries colour and width, so a change in either alters this line too.
  void UpdateLineDash(TkwPDState& state) override { Log("UpdateLineDash " + StrokeText(state)); }
  void UpdateFlatness(TkwPDState& state) override { Log("UpdateFlatness " + Num(state.GetFlatness())); }
  void UpdateLineJoin(TkwPDState& state) override { Log("UpdateLineJoin " + std::to_string(state.GetLineJoin())); }
  void UpdateLineCap(TkwPDState& state) override { Log("UpdateLineCap " + std::to_string(state.GetLineCap())); }
  void UpdateMiterLimit(TkwPDState& state) override { Log("UpdateMiterLimit " + Num(state.GetMiterLimit())); }
  void UpdateLineWidth(TkwPDState& state) override { Log("UpdateLineWidth " + Num(state.GetLineWidth())); }
  // Logs a bare name, as do the colour space, blend mode, overprint and transfer updates: the
  // call's place in the order is recorded, but not the new value.
  void UpdateStrokeAdjust(TkwPDState& state) override { Log("UpdateStrokeAdjust"); }
  void UpdateFillColorSpace(TkwPDState& state) override { Log("UpdateFillColorSpace"); }
  void UpdateStrokeColorSpace(TkwPDState& state) override { Log("UpdateStrokeColorSpace"); }
  void UpdateFillColor(TkwPDState& state) override { Log("UpdateFillColor " + FillText(state)); }
  void UpdateStrokeColor(TkwPDState& state) override { Log("UpdateStrokeColor " + StrokeText(state)); }
  void UpdateBlendMode(TkwPDState& state) override { Log("UpdateBlendMode"); }
  void UpdateFillOpacity(TkwPDState& state) override { Log("UpdateFillOpacity " + Num(state.GetFillOpacity())); }
  void UpdateStrokeOpacity(TkwPDState& state) override {
    Log("UpdateStrokeOpacity " + Num(state.GetStrokeOpacity()));
  }
  void UpdateFillOverPrint(TkwPDState& state) override { Log("UpdateFillOverPrint"); }
  void UpdateStrokeOverPrint(TkwPDState& state) override { Log("UpdateStrokeOverPrint"); }
  void UpdateTransfer(TkwPDState& state) override { Log("UpdateTransfer"); }
  void UpdateFont(TkwPDState& state) override { Log("UpdateFont size=" + Num(state.GetFontSize())); }
  void UpdateTextMatrix(TkwPDState& state) override { Log("UpdateTextMatrix " + TextState(state)); }
  void UpdateCharSpace(TkwPDState& state) override { Log("UpdateCharSpace " + Num(state.GetCharSpace())); }
  void UpdateRender(TkwPDState& state) override { Log("UpdateRender " + Num(state.GetRender())); }
  void UpdateRise(TkwPDState& state) override { Log("UpdateRise " + Num(state.GetRise())); }
  void UpdateWordSpace(TkwPDState& state) override { Log("UpdateWordSpace " + Num(state.GetWordSpace())); }
  void UpdateHorizScaling(TkwPDState& state) override {
    Log("UpdateHorizScaling " + Num(state.GetHorizScaling()));
  }
  void UpdateTextPos(TkwPDState& state) override { Log("UpdateTextPos " + TextState(state)); }
  void UpdateTextShift(TkwPDState& state, double shift) override { Log("UpdateTextShift " + Num(shift)); }
  // The path is in device space while width and dash stay as the state holds them. Under a CTM
  // that doubles, a line from 0,0 to 10,0 of width 1 logs "m 0 0 l 20 0" with width=1.
  void Stroke(TkwPDState& state) override { Log("Stroke " + DevicePath(state) + " " + StrokeText(state)); }
  void Fill(TkwPDState& state) override { Log("Fill " + DevicePath(state) + " " + FillText(state)); }
  void EvenOddFill(TkwPDState& state) override { Log("EvenOddFill " + DevicePath(state) + " " + FillText(state)); }
  void Clip(TkwPDState& state) override { Log("Clip " + DevicePath(state)); }
  void EvenOddClip(TkwPDState& state) override { Log("EvenOddClip " + DevicePath(state)); }
  void BeginStringOp(TkwPDState& state) override { Log("BeginStringOp"); }
  void EndStringOp(TkwPDState& state) override { Log("EndStringOp"); }
  void BeginString(TkwPDState& state, const AnsiString& str) override {
    std::string hex;
    for (const char c : str) {
      char digits[3];
      // Without the cast, a byte above 7F could be negative where char is signed and print as
      // FFFFFFE9, cut to "FF" by the buffer. With it, bytes 41 and E9 give "41E9".
      std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned char>(c));
      hex += digits;
    }
    Log("BeginString <" + hex + ">");
  }
  void EndString(TkwPDState& state) override { Log("EndString"); }
  void DrawChar(TkwPDState& state, double x, double y, double dx, double dy, std::uint16_t code,
                const AnsiString& charName) override {
    Log("DrawChar " + Num(x) + " " + Num(y) + " " + Num(dx) + " " + Num(dy) + " " + std::to_string(code) + " " +
        charName + " " + TextState(state));
  }
  void EndTextObject(TkwPDState& state) override { Log("EndTextObject"); }
  void DrawImage(TkwPDState& state, TkwPDImage& image) override { Log("DrawImage ctm=" + Matrix(state.GetCTM())); }
  // The form's content is not run here, so its operators leave no lines unless a derived device
  // runs them.
  void DrawFormXObject(TkwPDState& state, TkwPDForm& form) override {
    Log("DrawFormXObject ctm=" + Matrix(state.GetCTM()));
  }
  void RawTextOut(TkwPDState& state, double x, double y, const AnsiString& text) override {
    // The text goes in as it is, not as hex like in BeginString.
    Log("RawTextOut " + Num(x) + " " + Num(y) + " (" + text + ") " + TextState(state));
  }

 protected:
  // Protected so that derived devices can add lines of their own in call order.
  void Log(std::string line) { FLog.push_back(std::move(line)); }

 private:
  std::vector<std::string> FLog;
};

}  // namespace kw::test
