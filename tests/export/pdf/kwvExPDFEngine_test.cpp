/*
 * Checks that a named font is moved to the end of a list whatever its letter case, and that the
 * installed fonts come back as one shared list in that order.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Fonts.h"
#include "kwvExPDFEngine.h"

namespace kw::writer {
namespace {

TEST(TkwExPDFEngineTest, TheLastResortFontGoesLast) {
  using List = std::vector<UnicodeString>;
  // Several matches end up in reverse order: "ARIAL UNICODE ms" stood first and comes out last,
  // after "arial unicode MS".
  struct Case {
    List Fonts, Expected;
  } cases[] = {
      {{u"Arial", u"Arial Unicode MS", u"Times"}, {u"Arial", u"Times", u"Arial Unicode MS"}},
      {{u"ARIAL UNICODE ms", u"B", u"arial unicode MS"}, {u"B", u"arial unicode MS", u"ARIAL UNICODE ms"}},
      {{u"Arial", u"Times"}, {u"Arial", u"Times"}},
      {{u"Arial Unicode"}, {u"Arial Unicode"}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(MoveFontLast(c.Fonts, u"Arial Unicode MS"), c.Expected);
}

TEST(TkwExPDFEngineTest, InstalledFontsAreTheSystemsOnceAndForAll) {
  const std::vector<UnicodeString>& fonts = WriterInstalledFonts();
  EXPECT_EQ(&fonts, &WriterInstalledFonts());
  EXPECT_EQ(fonts, MoveFontLast(Fonts::GetFamilies(), u"Arial Unicode MS"));
  EXPECT_EQ(WriterSystemCharset(), 0);
}

}  // namespace
}  // namespace kw::writer
