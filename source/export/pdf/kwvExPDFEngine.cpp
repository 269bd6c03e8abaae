#include "kwvExPDFEngine.h"

#include <algorithm>

#include "Fonts.h"

namespace kw::writer {
namespace {

char16_t Upper(char16_t c) noexcept { return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c; }

bool SameName(std::u16string_view a, std::u16string_view b) noexcept {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

}  // namespace

std::vector<UnicodeString> MoveFontLast(std::vector<UnicodeString> fonts, std::u16string_view name) {
  const auto it = std::find_if(fonts.begin(), fonts.end(), [name](const UnicodeString& f) { return SameName(f, name); });
  if (it != fonts.end()) std::rotate(it, it + 1, fonts.end());
  return fonts;
}

const std::vector<UnicodeString>& WriterInstalledFonts() {
  static const std::vector<UnicodeString> fonts = MoveFontLast(Fonts::GetFamilies(), u"Arial Unicode MS");
  return fonts;
}

TkwExPDFEngine::TkwExPDFEngine(TObject* owner) : TkwCustomPDFEngine(owner) {}

}  // namespace kw::writer
