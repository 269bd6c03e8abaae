#include "kwvPDString.h"

#include "kwvPDSaveContext.h"
#include "kwvPDUtils.h"

namespace kw {

TkwPDString::TkwPDString(std::string_view stringForHex) : FValue(TextToFEFFHex(stringForHex)), FIsHex(true) {}

std::unique_ptr<TkwPDBaseObject> TkwPDString::Clone() const {
  auto copy = std::make_unique<TkwPDString>(FValue, GetObjNumber(), GetGenNumber(), FIsHex);
  copy->SetIsChanged(GetIsChanged());
  copy->SetIsWritten(GetIsWritten());
  return copy;
}

void TkwPDString::Assign(const TkwPDBaseObject& sourceObj) {
  const auto& source = SameClass<TkwPDString>(sourceObj);
  FValue = source.FValue;
  FIsHex = source.FIsHex;
  CopyNumbers(source);
}

AnsiString TkwPDString::GetHexToString() const { return FIsHex ? HexPairsToDecimalText(FValue) : FValue; }

void TkwPDString::SetHexToString(std::string_view text) {
  FValue = FIsHex ? TextToFEFFHex(text) : AnsiString(text);
}

namespace {

AnsiString EscapeLiteral(std::string_view bytes) {
  AnsiString out;
  out.reserve(bytes.size() + 2);
  out.push_back('(');
  for (const char c : bytes) {
    switch (c) {
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      case '(': out += "\\("; break;
      case ')': out += "\\)"; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  out.push_back(')');
  return out;
}

// The hexadecimal digits of the text a damaged file left between "<" and ">"; readers skip the rest.
AnsiString HexDigitsOf(std::string_view text) {
  AnsiString out;
  out.reserve(text.size());
  for (const char c : text)
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')) out.push_back(c);
  return out;
}

}  // namespace

std::uint32_t TkwPDString::SaveToStream(TkwStream& stream, bool onlyChanged, TkwObject* xRef) {
  return SaveScalar(*this, stream, onlyChanged, xRef,
                    [this](TkwStream& out, TkwPDSaveContext& context, std::uint32_t objNum) {
                      if (!context.IsEncrypted() || context.GetSuspendEncryption() || objNum == 0) {
                        out.Write(FIsHex ? "<" + HexDigitsOf(FValue) + ">" : EscapeLiteral(FValue));
                        return;
                      }
                      AnsiString bytes = FValue;
                      if (FIsHex) {
                        TBytes decoded;
                        HexTextToBytes(FValue, decoded);
                        bytes.assign(decoded.begin(), decoded.end());
                      }
                      out.Write("<" + BinToHexText(context.EncryptBytes(bytes, objNum, 0, false)) + ">");
                    });
}

}  // namespace kw
