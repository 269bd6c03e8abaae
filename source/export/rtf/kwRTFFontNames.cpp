/*
 * Replaces the name of a font family that copies a standard face's widths with that standard
 * face's name. The given name is reduced to a key of lower-case ASCII letters and digits, which is
 * looked up in a fixed table; a name without an entry comes back as it was given.
 */
#include "kwRTFFontNames.h"

#include <algorithm>
#include <string>

namespace kw::rtf {

namespace {

// Key has to be spelled as WordProcessorFontName builds it, without blanks, hyphens or
// underscores, or the entry can't match.
struct TClone {
  std::string_view Key;  // the family's letters and digits, lower case
  std::u16string_view Standard;
};

// The faces made to the widths of a standard face: URW's, TeX Gyre's, Liberation, Croscore, GNU FreeFont.
constexpr TClone kClones[] = {
    {"nimbusroman", u"Times New Roman"},       {"nimbusromno9l", u"Times New Roman"},
    {"nimbusromanno9l", u"Times New Roman"},   {"texgyretermes", u"Times New Roman"},
    {"liberationserif", u"Times New Roman"},   {"tinos", u"Times New Roman"},
    {"freeserif", u"Times New Roman"},         {"timesnewroman", u"Times New Roman"},
    {"nimbussans", u"Arial"},                  {"nimbussanl", u"Arial"},
    {"nimbussansl", u"Arial"},                 {"texgyreheros", u"Arial"},
    {"liberationsans", u"Arial"},              {"arimo", u"Arial"},
    {"freesans", u"Arial"},                    {"nimbussansnarrow", u"Arial Narrow"},
    {"liberationsansnarrow", u"Arial Narrow"}, {"arialnarrow", u"Arial Narrow"},
    {"nimbusmono", u"Courier New"},            {"nimbusmonl", u"Courier New"},
    {"nimbusmon", u"Courier New"},             {"texgyrecursor", u"Courier New"},
    {"liberationmono", u"Courier New"},        {"cousine", u"Courier New"},
    {"freemono", u"Courier New"},              {"couriernew", u"Courier New"},
    {"carlito", u"Calibri"},                   {"caladea", u"Cambria"},
    {"urwpalladiol", u"Palatino Linotype"},    {"p052", u"Palatino Linotype"},
    {"texgyrepagella", u"Palatino Linotype"},  {"urwbookmanl", u"Bookman Old Style"},
    {"urwbookman", u"Bookman Old Style"},      {"texgyrebonum", u"Bookman Old Style"},
    {"centuryschl", u"Century Schoolbook"},    {"c059", u"Century Schoolbook"},
    {"texgyreschola", u"Century Schoolbook"},
};

}  // namespace

// "Nimbus Sans L" and "Nimbus-Sans_L" both give the key "nimbussansl" and so Arial. Any character
// other than ASCII letters, digits, blank, hyphen and underscore ends the search at once and
// returns the name unchanged.
UnicodeString WordProcessorFontName(std::u16string_view name) {
  std::string key;
  for (const char16_t c : name) {
    if (c >= u'A' && c <= u'Z')
      key.push_back(static_cast<char>(c - u'A' + 'a'));
    else if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'))
      key.push_back(static_cast<char>(c));
    else if (c != u' ' && c != u'-' && c != u'_')
      return UnicodeString(name);
  }
  // The whole key must be equal, not just its start: "Liberation Sans Narrow" gets Arial Narrow
  // rather than Arial, and a name with a style word such as "Arimo Bold" stays as it is.
  const auto clone =
      std::find_if(std::begin(kClones), std::end(kClones), [&](const TClone& c) { return c.Key == key; });
  return clone != std::end(kClones) ? UnicodeString(clone->Standard) : UnicodeString(name);
}

}  // namespace kw::rtf
