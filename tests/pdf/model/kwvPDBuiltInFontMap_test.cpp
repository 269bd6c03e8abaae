/*
 * Checks the metrics of the 14 standard PDF fonts against fixed numbers and against the advances a
 * renderer reports. The rows of kFonts drive two tests: one compares the metrics and walks the
 * whole width table, the other uses the rows at the end to prove that each face took part in the
 * comparison. Fonts come from MakeBuiltInFont, which returns null for a name outside the set,
 * while the plain constructor gives a named font without metrics. A width of -1 marks a glyph the
 * font does not have.
 */
#include "kwvPDBuiltInFontMap.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include <unistd.h>

#include "kwvPDRect.h"

namespace kw {
namespace {

// Encoding is a function, so a test can compare the address of the array it returns. Size is the
// number of entries in the width table.
struct TFontCase {
  const char* Name;
  int Ascent, Descent;
  std::array<int, 4> Box;  // left, bottom, right, top
  const TkwEncodingArray& (*Encoding)();
  const char* EncodingName;
  int Size;
};

// Helvetica-Bold has one width more than the other Latin faces. The Widths test finds
// dbldaggerumlaut in it but not in Helvetica.
const TFontCase kFonts[] = {
    {"Courier", 629, -157, {-23, -250, 715, 805}, StandardEncoding, "StandardEncoding", 315},
    {"Courier-Bold", 629, -157, {-113, -250, 749, 801}, StandardEncoding, "StandardEncoding", 315},
    {"Courier-BoldOblique", 629, -157, {-57, -250, 869, 801}, StandardEncoding, "StandardEncoding", 315},
    {"Courier-Oblique", 629, -157, {-27, -250, 849, 805}, StandardEncoding, "StandardEncoding", 315},
    {"Helvetica", 718, -207, {-166, -225, 1000, 931}, StandardEncoding, "StandardEncoding", 315},
    {"Helvetica-Bold", 718, -207, {-170, -228, 1003, 962}, StandardEncoding, "StandardEncoding", 316},
    {"Helvetica-BoldOblique", 718, -207, {-174, -228, 1114, 962}, StandardEncoding, "StandardEncoding", 315},
    {"Helvetica-Oblique", 718, -207, {-170, -225, 1116, 931}, StandardEncoding, "StandardEncoding", 315},
    {"Symbol", 1010, -293, {-180, -293, 1090, 1010}, SymbolEncoding, "CustomEncoding", 190},
    {"Times-Bold", 683, -217, {-168, -218, 1000, 935}, StandardEncoding, "StandardEncoding", 315},
    {"Times-BoldItalic", 683, -217, {-200, -218, 996, 921}, StandardEncoding, "StandardEncoding", 315},
    {"Times-Italic", 683, -217, {-169, -217, 1010, 883}, StandardEncoding, "StandardEncoding", 315},
    {"Times-Roman", 683, -217, {-168, -218, 1000, 898}, StandardEncoding, "StandardEncoding", 315},
    {"ZapfDingbats", 820, -143, {-1, -143, 981, 820}, ZapfDingbatsEncoding, "CustomEncoding", 202},
};

TEST(TkwBuiltInFontTest, MetricsOfTheStandardFonts) {
  for (const TFontCase& c : kFonts) {
    SCOPED_TRACE(c.Name);
    const auto font = TkwBuiltInFont::MakeBuiltInFont(c.Name);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetName(), c.Name);
    EXPECT_EQ(font->GetAscent(), c.Ascent);
    EXPECT_EQ(font->GetDescent(), c.Descent);
    const TkwPDRect& box = font->GetBBox();
    // The box keeps the file order left, bottom, right, top, so GetTop returns the lower edge: for
    // Courier, GetTop is -250 and GetBottom 805. The outer parentheses keep the commas in the
    // braces from splitting the macro's arguments.
    EXPECT_EQ((std::array<double, 4>{box.GetLeft(), box.GetTop(), box.GetRight(), box.GetBottom()}),
              (std::array<double, 4>{double(c.Box[0]), double(c.Box[1]), double(c.Box[2]), double(c.Box[3])}));
    // Compares addresses: the font must refer to the shared table, not to an equal copy.
    EXPECT_EQ(&font->GetDefaultBaseEnc(), &c.Encoding());
    EXPECT_EQ(font->GetEncodingName(), c.EncodingName);
    EXPECT_EQ(font->GetSize(), c.Size);
    ASSERT_EQ(font->GetWidths().size(), static_cast<std::size_t>(c.Size));
    // The search is binary: every entry must be found again, so the table must be sorted and unique.
    const auto widths = font->GetWidths();
    for (std::size_t i = 0; i < widths.size(); ++i) {
      if (i > 0) {
        EXPECT_LT(widths[i - 1].Character, widths[i].Character);
      }
      EXPECT_EQ(font->GetWidth(widths[i].Character), widths[i].Width) << widths[i].Character;
    }
    // Every code of the default encoding has a width.
    for (const AnsiString& name : font->GetDefaultBaseEnc()) {
      // Codes without a glyph have an empty name, and looking that up would give -1.
      if (!name.empty()) {
        EXPECT_GE(font->GetWidth(name), 0.0) << name;
      }
    }
  }
}

TEST(TkwBuiltInFontTest, Widths) {
  struct TCase {
    const char* Font;
    const char* Glyph;
    double Width;
  };
  // The misses probe the binary search from several sides: the empty name sorts before every
  // other, "zzz" lies far back, and "aa" directly follows the existing "a".
  const TCase cases[] = {
      {"Helvetica", "A", 667},           {"Times-Roman", "A", 722},        {"Courier", "A", 600},
      {"Times-BoldItalic", "Edotaccent", 667}, {"Courier-Bold", "Idieresis", 600}, {"Helvetica", "space", 278},
      {"Helvetica-Bold", "dbldaggerumlaut", 556}, {"Helvetica-Bold", "daggerdbl", 556},
      {"Helvetica-Bold", "dcaron", 743},  {"Helvetica", "dbldaggerumlaut", -1},
      {"Symbol", "alpha", 631},           {"Symbol", "apple", 790},         {"Symbol", "Euro", 750},
      {"ZapfDingbats", "a1", 974},        {"ZapfDingbats", "a89", 390},     {"ZapfDingbats", "space", 278},
      {"Helvetica", "", -1},              {"Helvetica", "a1", -1},          {"Helvetica", "Euro", 556},
      {"Times-Roman", "a", 444},          {"Times-Roman", "aa", -1},        {"Times-Roman", "zzz", -1},
      {"Times-Roman", "AE", 889},         {"Times-Roman", ".notdef", -1},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(c.Font) + " " + c.Glyph);
    const auto font = TkwBuiltInFont::MakeBuiltInFont(c.Font);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetWidth(c.Glyph), c.Width);
  }
}

// Lookup takes no aliases and is strict about case, trailing spaces, cut names and added letters.
TEST(TkwBuiltInFontTest, OnlyTheExactStandardNames) {
  for (const char* name : {"Arial", "", "helvetica", "Helvetica ", "Times", "TimesNewRoman", "Symbol,Bold",
                           "Courier-Bol", "ZapfDingbatsX"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TkwBuiltInFont::MakeBuiltInFont(name), nullptr);
  }
}

TEST(TkwBuiltInFontTest, CreatedByNameHasNoMetrics) {
  const TkwBuiltInFont font("Helvetica");
  EXPECT_EQ(font.GetName(), "Helvetica");
  EXPECT_EQ(font.GetSize(), 0);
  EXPECT_EQ(font.GetWidth("A"), -1);
  EXPECT_FALSE(font.GetBBox().GetIsValid());
  EXPECT_TRUE(font.GetEncodingName().empty());
  // 65 is the code of A, which StandardEncoding fills, so an empty slot shows that the name alone
  // selects no encoding.
  EXPECT_TRUE(font.GetDefaultBaseEnc()[65].empty());
}

// The value of name="..." in a line of the trace, empty when absent.
std::string Attribute(const std::string& line, const std::string& name) {
  // The leading space stops a match inside a longer attribute name that ends the same way.
  const std::string key = " " + name + "=\"";
  const std::size_t start = line.find(key);
  if (start == std::string::npos) return {};
  const std::size_t begin = start + key.size();
  // With no closing quote, find gives npos and the count stays huge, so substr returns the rest of
  // the line.
  return line.substr(begin, line.find('"', begin) - begin);
}

// The 14 faces shown unembedded and without /Widths: a renderer's advances are the standard widths.
TEST(TkwBuiltInFontTest, WidthsEqualARenderersAdvances) {
  const std::filesystem::path file = std::filesystem::path(KW_CORPUS_DIR) / "pdf" / "standard_fonts.pdf";
  if (!std::filesystem::exists(file)) GTEST_SKIP() << "no corpus file " << file;
  if (std::system("command -v mutool >/dev/null") != 0) GTEST_SKIP() << "mutool missing";
  const std::filesystem::path out =
      std::filesystem::temp_directory_path() / ("kw_standard_fonts_trace_" + std::to_string(getpid()) + ".xml");
  ASSERT_EQ(std::system(("mutool trace '" + file.string() + "' >'" + out.string() + "' 2>/dev/null").c_str()), 0);
  std::ifstream lines(out);
  // On POSIX the open stream can still read the removed file, so no later exit leaves it behind.
  std::filesystem::remove(out);

  std::map<std::string, std::unique_ptr<TkwBuiltInFont>> fonts;
  std::map<std::string, int> compared;
  // Set by each span line and used by the glyph lines after it; null while the span's font is not
  // a standard one.
  TkwBuiltInFont* font = nullptr;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("<span ") != std::string::npos) {
      const std::string name = Attribute(line, "font");
      auto& entry = fonts[name];
      if (!entry) entry = TkwBuiltInFont::MakeBuiltInFont(name);
      font = entry.get();
    } else if (font != nullptr && line.find("<g ") != std::string::npos) {
      // .notdef has no standard width; the renderer substitutes one.
      const std::string glyph = Attribute(line, "glyph");
      const double width = font->GetWidth(glyph);
      if (width < 0) continue;
      // Widths are thousandths of the em and the trace gives ems, so 667 must match 0.667.
      EXPECT_NEAR(width / 1000, std::stod(Attribute(line, "adv")), 1e-9) << font->GetName() << " " << glyph;
      ++compared[font->GetName()];
    }
  }
  // Without this an empty trace would pass; a face that never appeared counts 0 here.
  for (const TFontCase& c : kFonts) EXPECT_GT(compared[c.Name], 50) << c.Name;
}

}  // namespace
}  // namespace kw
