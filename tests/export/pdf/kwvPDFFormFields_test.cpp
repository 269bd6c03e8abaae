/*
 * Drives the PDF engine's form field support from outside. The tests build field records, hand
 * them to AddFormItem between BeginDoc and the end of the document, then inspect the result in up
 * to four ways: raw byte searches, a Python script that lists the form, qpdf's checks, and page
 * images from two renderers. Helpers near the top build fields and run the listing script; those
 * in the rendering part turn page images into counts of coloured pixels per widget. Tests that
 * depend on outside programs skip themselves, or skip that portion, when a program is not
 * installed. Ownership of each record passes to the engine with AddFormItem, so what a test still
 * needs from a field must be read before the move.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kwvExPDFEngine.h"
#include "kwvPDFEncryption.h"
#include "export/pdf/PDFContentCheck.h"
#include "export/pdf/PDFExtrasEngine.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TExtrasEngine;
using pdftest::TTempDir;
using enum TkwAcroFieldPreferencesType;

// The signing test uses this one moment both as the engine's clock and as the signature's date, so
// the two agree and do not depend on when the test runs.
const DateTimeParts kFixedTime{2026, 3, 1, 12, 34, 56, 0};
// Red text (TColor is 0x00BBGGRR): far from the black borders, the white backgrounds and the list's bar.
constexpr TColor kRed = 0x0000FF;

// Single quotes keep a path with spaces together as one shell argument. The path itself must not
// contain a single quote.
std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

// Binary mode keeps the bytes as they are, which the image data needs. A file that cannot be
// opened gives an empty string, which TImage::Read then turns into an image that is not Ok.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Takes a position and a size but stores corners: Field(10, 50, 20, 20) gets the rectangle 10, 50,
// 30, 70. Without a name the field keeps an empty FieldName, and the engine then lists it under a
// default name built from its kind and position, such as Text10.
template <class T>
std::unique_ptr<T> Field(double left, double top, double width, double height, std::u16string name = u"") {
  auto field = std::make_unique<T>();
  field->Rect = {left, top, left + width, top + height};
  field->FieldName = std::move(name);
  return field;
}

// Places 20 by 20 buttons side by side, 30 units apart, so with left = 100 the second starts at
// 130. The group's own rectangle is that of the first button. The selection is a zero-based index
// stored unchecked, which lets tests pass -1 or an index past the last button.
std::unique_ptr<TkwPDFRadioGroup> Radio(double left, double top, std::u16string name,
                                        std::vector<std::u16string> values, int selected) {
  auto group = Field<TkwPDFRadioGroup>(left, top, 20, 20, std::move(name));
  for (std::u16string& value : values) {
    TkwPDFRadioButton button;
    button.Rect = {left, top, left + 20, top + 20};
    button.Value = std::move(value);
    group->Buttons.push_back(std::move(button));
    left += 30;
  }
  group->SelectedIndex = selected;
  return group;
}

// KW_FORM_DUMP is a string literal supplied by the build and joined to its neighbours at compile
// time. With rects set, each line holds a widget's name, state and four coordinates instead of the
// full listing. A failing script is reported without ending the test, so the caller still goes on
// with whatever text came back.
std::string FormDump(const fs::path& file, bool rects = false) {
  int status = 0;
  const std::string dump =
      RunTool(std::string("python3 " KW_FORM_DUMP " ") + (rects ? "--rects " : "") + Quoted(file), status);
  EXPECT_EQ(status, 0) << dump;
  return dump;
}

// Checks the pure mappings without writing a document: the flag number and default name of each
// kind of field, and the two characters of each check style.
TEST(TkwPDFFormFieldsTest, FlagsNamesAndMarks) {
  struct Case {
    const char* Name;
    // A factory rather than a ready field, because the table is a const array and a unique_ptr
    // cannot be moved out of it.
    std::function<std::unique_ptr<TkwPDFFormField>()> Make;
    std::uint32_t Flags;
    const char16_t* DefaultName;  // at position 7
  };
  // Wraps a set-up function into a factory. The inner lambda holds its own copy of setUp, since it
  // is called from the loop below, long after this call has returned.
  const auto text = [](auto setUp) {
    return [setUp] {
      auto field = std::make_unique<TkwPDFTextField>();
      setUp(*field);
      return std::unique_ptr<TkwPDFFormField>(std::move(field));
    };
  };
  // For kinds that differ only in their preferences. The conversion to the base pointer is spelled
  // out so that the lambdas calling it all return the type that Make expects.
  const auto with = [](auto field, TkwAcroFieldPreferences preferences) {
    field->Preferences = preferences;
    return std::unique_ptr<TkwPDFFormField>(std::move(field));
  };
  const Case cases[] = {
      {"common, read-only", [&] { return with(std::make_unique<TkwPDFFormField>(), {afpReadOnly}); }, 1, u"Field7"},
      {"text", text([](TkwPDFTextField&) {}), 0, u"Text7"},
      {"text, read-only required multiline",
       text([](TkwPDFTextField& f) {
         // The flags add up bit by bit: read-only 1, required 2 and multiline 4096 give 4099.
         f.Preferences = {afpReadOnly, afpRequired};
         f.Multiline = true;
       }),
       4099, u"Text7"},
      {"text, no export", text([](TkwPDFTextField& f) { f.Preferences = {afpNoExport}; }), 4, u"Text7"},
      {"text, password", text([](TkwPDFTextField& f) { f.Password = true; }), 8192, u"Text7"},
      {"text, file select, no spell check, no scroll",
       text([](TkwPDFTextField& f) {
         f.FileSelect = true;
         f.DoNotSpellCheck = true;
         f.DoNotScroll = true;
       }),
       1048576 + 4194304 + 8388608, u"Text7"},
      {"push button", [&] { return with(std::make_unique<TkwPDFPushButton>(), {}); }, 65536, u"Btn7"},
      {"push button, read-only", [&] { return with(std::make_unique<TkwPDFPushButton>(), {afpReadOnly}); }, 65537,
       u"Btn7"},
      {"check box, required", [&] { return with(std::make_unique<TkwPDFCheckBox>(), {afpRequired}); }, 2, u"ChBtn7"},
      {"radio group", [&] { return with(std::make_unique<TkwPDFRadioGroup>(), {}); }, 32768, u"RBtn7"},
      {"radio group, no toggle to off",
       [] {
         auto group = std::make_unique<TkwPDFRadioGroup>();
         // The kind's own bit stays set beside the option's: 32768 for a radio group plus 16384
         // for this option gives 49152.
         group->NoToggleToOff = true;
         return std::unique_ptr<TkwPDFFormField>(std::move(group));
       },
       49152, u"RBtn7"},
      {"combo box", [&] { return with(std::make_unique<TkwPDFComboBox>(), {}); }, 131072, u"Combo7"},
      {"combo box, editable, no export",
       [] {
         auto combo = std::make_unique<TkwPDFComboBox>();
         // Three bits meet here: 131072 for the combo box, 262144 for editable and 4 for no
         // export, together 393220.
         combo->Editable = true;
         combo->Preferences = {afpNoExport};
         return std::unique_ptr<TkwPDFFormField>(std::move(combo));
       },
       393220, u"Combo7"},
      {"list box", [&] { return with(std::make_unique<TkwPDFListBox>(), {}); }, 0, u"List7"},
      {"list box, multiple selection, all three preferences",
       [] {
         auto list = std::make_unique<TkwPDFListBox>();
         // A list box has no bit for its kind, as the plain case above shows with 0. What remains
         // is 2097152 for multiple selection and 1 + 2 + 4 for the preferences.
         list->MultiSelect = true;
         list->Preferences = {afpReadOnly, afpRequired, afpNoExport};
         return std::unique_ptr<TkwPDFFormField>(std::move(list));
       },
       2097152 + 7, u"List7"},
  };
  for (const Case& c : cases) {
    const auto field = c.Make();
    EXPECT_EQ(FormFieldFlags(*field), c.Flags) << c.Name;
    EXPECT_EQ(DefaultFieldName(*field, 7), c.DefaultName) << c.Name;
  }
  // A position of two digits is appended in full, not cut or padded.
  EXPECT_EQ(DefaultFieldName(TkwPDFListBox(), 12), u"List12");

  // Each style has a Unicode character and a one-letter code. The code is what the form listing
  // shows as CA: 4 for the check, H for the star and u for the diamond.
  struct Mark {
    TkwCheckStyle Style;
    char16_t Character;
    char Code;
  };
  const Mark marks[] = {
      {TkwCheckStyle::csCheck, u'\u2714', '4'},   {TkwCheckStyle::csCircle, u'\u25CF', 'l'},
      {TkwCheckStyle::csCross, u'\u2718', '8'},   {TkwCheckStyle::csDiamond, u'\u25C6', 'u'},
      {TkwCheckStyle::csSquare, u'\u25A0', 'n'},  {TkwCheckStyle::csStar, u'\u2605', 'H'},
  };
  for (const Mark& m : marks) {
    EXPECT_EQ(CheckMarkCharacter(m.Style), m.Character) << int(m.Style);
    EXPECT_EQ(CheckMarkCode(m.Style), m.Code) << int(m.Style);
  }
}

// One field of every kind on the first page, with Greek names, values and options, export names that need
// escaping as PDF names, and every push button action; a text field on the second page.
void WriteEveryKind(TExtrasEngine& engine) {
  // The order of the calls below matters: default names count fields from 1 in the order they are
  // added, and kEveryKind lists them in the same order. Inserting a field shifts each later
  // default name, and with it the expected text.
  engine.BeginDoc();
  // Left unnamed on purpose of the listing: as the first field it appears as Btn1.
  auto submit = Field<TkwPDFPushButton>(10, 10, 80, 24);
  submit->Caption = u"Send";
  submit->RolloverCaption = u"Send now";
  submit->DownCaption = u"\u03a3\u03c4\u03ad\u03bb\u03bd\u03b5\u03b9";
  submit->AltFieldName = u"\u0391\u03c0\u03bf\u03c3\u03c4\u03bf\u03bb\u03ae";
  submit->Action = TkwButtonAction::baSubmit;
  submit->SubmitURL = u"https://example.org/form?a=1";
  engine.AddFormItem(std::move(submit));
  // The read-only preference adds 1 to the push button's 65536, which gives the Ff=65537 in the
  // listing.
  auto reset = Field<TkwPDFPushButton>(100, 10, 80, 24, u"reset");
  reset->Caption = u"Clear";
  reset->Action = TkwButtonAction::baReset;
  reset->Preferences = {afpReadOnly};
  engine.AddFormItem(std::move(reset));
  auto script = Field<TkwPDFPushButton>(190, 10, 80, 24, u"script");
  script->Caption = u"Run";
  script->Action = TkwButtonAction::baJavaScript;
  script->Script = u"app.alert('\u0393\u03b5\u03b9\u03ac');";
  engine.AddFormItem(std::move(script));
  auto xfdf = Field<TkwPDFPushButton>(280, 10, 80, 24, u"xfdf");
  xfdf->Caption = u"XFDF";
  // The three submit buttons differ in format: the first leaves the default and is listed with
  // Flags=4, this one has Flags=32, and the FDF one has no Flags entry.
  xfdf->Action = TkwButtonAction::baSubmit;
  xfdf->SubmitURL = u"https://example.org/x";
  xfdf->SubmitFormat = TkwSubmitFormat::sfXFDF;
  engine.AddFormItem(std::move(xfdf));
  auto fdf = Field<TkwPDFPushButton>(370, 10, 80, 24, u"fdf");
  fdf->Caption = u"FDF";
  fdf->Action = TkwButtonAction::baSubmit;
  fdf->SubmitURL = u"https://example.org/f";
  fdf->SubmitFormat = TkwSubmitFormat::sfFDF;
  engine.AddFormItem(std::move(fdf));

  // Sixth field and unnamed, hence ChBtn6. Being checked, it is listed with both its value and its
  // appearance state as /Yes, while the unchecked star shows /Off for both.
  auto checked = Field<TkwPDFCheckBox>(10, 50, 20, 20);
  checked->Checked = true;
  engine.AddFormItem(std::move(checked));
  auto unchecked = Field<TkwPDFCheckBox>(40, 50, 20, 20, u"star");
  unchecked->Style = TkwCheckStyle::csStar;
  unchecked->Preferences = {afpRequired};
  engine.AddFormItem(std::move(unchecked));
  // One field but two widgets. Index 1 selects the Greek value, so the listing shows that value
  // for both widgets, while the state is /Off on the first and the Greek name on the second. The
  // group also takes one position only, so the second text field below is number 10.
  auto radio = Radio(100, 50, u"\u0395\u03c0\u03b9\u03bb\u03bf\u03b3\u03ae", {u"a b/c#", u"\u039d\u03b1\u03b9"}, 1);
  radio->NoToggleToOff = true;
  radio->Style = TkwCheckStyle::csDiamond;
  engine.AddFormItem(std::move(radio));

  auto name = Field<TkwPDFTextField>(10, 90, 200, 40, u"\u038c\u03bd\u03bf\u03bc\u03b1");
  // Parentheses and a backslash have a meaning in PDF string syntax, so this value shows that they
  // come back unchanged next to Greek letters.
  name->Value = u"\u0395\u03bb\u03ad\u03bd\u03b7 (A\\B)";
  name->AltFieldName = u"Full name";
  name->Multiline = true;
  name->Preferences = {afpReadOnly, afpRequired};
  name->MaxLength = 40;
  name->Alignment = TkwFieldAlignment::faCenter;
  engine.AddFormItem(std::move(name));
  // Tenth field, listed as Text10. Its flags are 8192 for the password plus 4194304 for no spell
  // check, 4202496 in all.
  auto secret = Field<TkwPDFTextField>(220, 90, 100, 20);
  secret->Value = u"pass";
  secret->Password = true;
  secret->DoNotSpellCheck = true;
  secret->Alignment = TkwFieldAlignment::faRight;
  engine.AddFormItem(std::move(secret));

  auto combo = Field<TkwPDFComboBox>(10, 140, 120, 20);
  combo->Options = {u"Alpha", u"\u0392\u03ae\u03c4\u03b1", u"Gamma"};
  // The index picks the value: position 1 of the options is the Greek word, which the listing
  // shows as V and DV.
  combo->SelectedIndex = 1;
  combo->Editable = true;
  engine.AddFormItem(std::move(combo));
  auto typed = Field<TkwPDFComboBox>(140, 140, 120, 20, u"typed");
  typed->Options = {u"x", u"y"};
  // The value is not among the options and is still written as it stands, listed as V=own beside
  // Opt=x|y.
  typed->Value = u"own";
  engine.AddFormItem(std::move(typed));
  // Neither a value nor a selection is set; the combo box is then listed with V=Choice, a text
  // that is not among its options.
  auto empty = Field<TkwPDFComboBox>(270, 140, 120, 20, u"empty");
  empty->Options = {u"x"};
  engine.AddFormItem(std::move(empty));
  auto list = Field<TkwPDFListBox>(10, 170, 120, 60);
  list->Options = {u"one", u"two", u"\u03c4\u03c1\u03af\u03b1"};
  // A list box is chosen by text here rather than by index. The value equals the second option.
  list->Value = u"two";
  list->MultiSelect = true;
  engine.AddFormItem(std::move(list));

  // Fields go to the page that is current when they are added, so the fifteen widgets so far stay
  // on the first page and the next one is alone on the second. That is the Annots=15,1 of the
  // listing.
  engine.NewPage();
  auto second = Field<TkwPDFTextField>(10, 10, 100, 20, u"later");
  // PDFDocEncoding has the euro, the dash and the quotes (A0, 85, 8F, 90) but not the soft hyphen.
  second->Value = u"2 \u20ac \u2013 \u2018x\u2019";
  // The soft hyphen makes this alternative name go out as UTF-16, while the value above fits
  // PDFDocEncoding. Both encodings are thus searched for in the raw file later.
  second->AltFieldName = u"a\u00adb";
  engine.AddFormItem(std::move(second));
}

// The form as qpdf lists it, for WriteEveryKind: the same in the clear and encrypted. The fonts are not
// embedded, so their base names are the faces asked for.
constexpr const char* kEveryKind =
    "acroform Fields=Btn1,reset,script,xfdf,fdf,ChBtn6,star,Επιλογή,Όνομα,Text10,Combo11,typed,empty,List14,later "
    "NeedAppearances=false DA=<Arial> 12 Tf 0 g DR=Arial,DejaVuSans Annots=15,1\n"
    "page1 /Btn Btn1 Ff=65536 TU=Αποστολή DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=D N R CA=Send RC=Send now "
    "AC=Στέλνει A=/SubmitForm F=https://example.org/form?a=1 Flags=4 fonts=Arial\n"
    "page1 /Btn reset Ff=65537 DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=D N R CA=Clear A=/ResetForm fonts=Arial\n"
    "page1 /Btn script Ff=65536 DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=D N R CA=Run A=/JavaScript "
    "JS=app.alert('Γειά'); fonts=Arial\n"
    "page1 /Btn xfdf Ff=65536 DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=D N R CA=XFDF A=/SubmitForm "
    "F=https://example.org/x Flags=32 fonts=Arial\n"
    "page1 /Btn fdf Ff=65536 DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=D N R CA=FDF A=/SubmitForm "
    "F=https://example.org/f fonts=Arial\n"
    "page1 /Btn ChBtn6 Ff=0 V=/Yes DV=/Yes DA=<DejaVuSans> 8 Tf 0.0000 0.0000 0.0000 rg AS=/Yes "
    "AP=D{/Off,/Yes} N{/Off,/Yes} CA=4 fonts=DejaVuSans\n"
    "page1 /Btn star Ff=2 V=/Off DV=/Off DA=<DejaVuSans> 8 Tf 0.0000 0.0000 0.0000 rg AS=/Off "
    "AP=D{/Off,/Yes} N{/Off,/Yes} CA=H fonts=DejaVuSans\n"
    "page1 /Btn Επιλογή Ff=49152 V=/Ναι DV=/Ναι DA=<DejaVuSans> 8 Tf 0.0000 0.0000 0.0000 rg AS=/Off "
    "AP=D{/Off,/a b/c#} N{/Off,/a b/c#} CA=u fonts=DejaVuSans\n"
    "page1 /Btn Επιλογή Ff=49152 V=/Ναι DV=/Ναι DA=<DejaVuSans> 8 Tf 0.0000 0.0000 0.0000 rg AS=/Ναι "
    "AP=D{/Off,/Ναι} N{/Off,/Ναι} CA=u fonts=DejaVuSans\n"
    "page1 /Tx Όνομα Ff=4099 TU=Full name V=Ελένη (A\\B) DV=Ελένη (A\\B) Q=1 MaxLen=40 "
    "DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=N fonts=Arial\n"
    "page1 /Tx Text10 Ff=4202496 V=pass DV=pass Q=2 DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=N fonts=Arial\n"
    "page1 /Ch Combo11 Ff=393216 V=Βήτα DV=Βήτα Opt=Alpha|Βήτα|Gamma DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg "
    "AP=N fonts=Arial\n"
    "page1 /Ch typed Ff=131072 V=own DV=own Opt=x|y DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=N fonts=Arial\n"
    "page1 /Ch empty Ff=131072 V=Choice DV=Choice Opt=x DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=N fonts=Arial\n"
    "page1 /Ch List14 Ff=2097152 V=two DV=two Opt=one|two|τρία DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=N "
    "fonts=Arial\n"
    "page2 /Tx later Ff=0 TU=a\u00adb V=2 € – ‘x’ DV=2 € – ‘x’ Q=0 DA=<Arial> 8 Tf 0.0000 0.0000 0.0000 rg AP=N "
    "fonts=Arial\n";

// Writes the same fields twice, in the clear and encrypted, and expects one and the same listing
// from both, so encryption may change the bytes but not what a reader sees.
TEST(TkwPDFFormFieldsTest, EveryKindReadsBackClearAndEncrypted) {
  for (const char* tool : {"qpdf", "python3"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "clear");
    const fs::path file = dir.Path() / (encrypted ? "crypt.pdf" : "clear.pdf");
    TExtrasEngine engine;
    // Encryption is set up before WriteEveryKind, because the first thing that function does is
    // begin the document.
    engine.GetEncryption().SetEnabled(encrypted);
    engine.GetEncryption().SetOwnerPassword("owner");
    WriteEveryKind(engine);
    // The returned bytes serve the raw searches below, while the outside tools read the file of
    // the same document.
    const std::string raw = engine.FinishTo(file);
    int status = 0;
    const std::string check = RunTool("qpdf --check " + Quoted(file), status);
    EXPECT_EQ(status, 0) << check;
    // qpdf's output is searched as well as its exit status, so a warning fails the test in its own
    // right.
    EXPECT_EQ(check.find("WARNING"), std::string::npos) << check;
    // Compares the whole listing, so a change to a field's order, flags, font or colour shows up
    // here first.
    EXPECT_EQ(FormDump(file), kEveryKind);
    // Only the clear file is parsed this way: the content streams of the encrypted one are not
    // readable as operators until they are decrypted.
    if (!encrypted) {
      // Every appearance stream is well formed.
      const pdftest::TWrittenPDF pdf(raw);
      int forms = 0;
      // Starts at 1 because object 0 of a PDF is the head of the free list and holds no content.
      for (int n = 1; n < pdf.GetSize(); ++n) {
        if (pdf.Object(n).find("/Subtype /Form") == std::string::npos) continue;
        ++forms;
        const std::string content = pdf.StreamData(n);
        const pdftest::TContentReport report = pdftest::CheckContentStream(content);
        EXPECT_TRUE(report.Ok()) << n << ": " << report.Text() << content;
      }
      // Proves that the loop really met appearance streams. The listing names 38 appearance
      // entries: 15 for five push buttons, 16 for the check boxes and radio buttons, and 7 for the
      // text, combo and list fields. The bound sits well below that.
      EXPECT_GT(forms, 20);
    }
    // Texts are hex strings: UTF-16 with its mark where a character is outside PDFDocEncoding, encrypted
    // with the field's object so that neither form shows in the file.
    EXPECT_EQ(raw.find(HexOf(UTF16BEWithMark(u"\u038c\u03bd\u03bf\u03bc\u03b1"))) != std::string::npos, !encrypted);
    // This name fits PDFDocEncoding, so it is written without a UTF-16 mark. The angle brackets
    // tie the match to the whole string rather than to part of a longer one. The comparison with
    // !encrypted checks both directions: present in the clear, absent when encrypted.
    EXPECT_EQ(raw.find("<" + HexOf("Full name") + ">") != std::string::npos, !encrypted);
    // Export names are ASCII in the file, whatever their text.
    EXPECT_NE(raw.find("/V /#CE#9D#CE#B1#CE#B9 "), std::string::npos);
    // Space, slash and number sign are written as #20, #2F and #23, so "a b/c#" becomes
    // a#20b#2Fc#23. Names are not encrypted in a PDF, so this search and the one above hold for
    // both files.
    EXPECT_NE(raw.find("/a#20b#2Fc#23 "), std::string::npos);
    // The five special characters of the value map to one byte each. In the literal, the x after
    // \x8F ends the escape because it is no hex digit; a letter from a to f there would be
    // swallowed into it.
    EXPECT_EQ(raw.find("<" + HexOf("2 \xA0 \x85 \x8Fx\x90") + ">") != std::string::npos, !encrypted);
    EXPECT_EQ(raw.find("<" + HexOf(UTF16BEWithMark(u"a\u00adb")) + ">") != std::string::npos, !encrypted);
    // Runs for the clear file too, so both go through the same rewrite and the same comparison.
    const std::string decrypted = RunTool("qpdf --decrypt " + Quoted(file) + " " + Quoted(dir.Path() / "out.pdf"), status);
    EXPECT_EQ(status, 0) << decrypted;
    // qpdf's rewrite leaves the "#" of the export name bare, so only the texts are compared.
    const std::string clear = FormDump(dir.Path() / "out.pdf");
    // Fragments rather than the whole listing. They cover field names, an alternative name, a
    // caption, a script, an export name, values and options, so each kind of text is seen to
    // survive decryption.
    for (const char* shown : {"Fields=Btn1,reset,script,xfdf,fdf,ChBtn6,star,Επιλογή,Όνομα,", "TU=Αποστολή ",
                              "AC=Στέλνει ", "JS=app.alert('Γειά'); ", "V=/Ναι ", "V=Ελένη (A\\B) ",
                              "Opt=Alpha|Βήτα|Gamma ", "Opt=one|two|τρία ", "TU=a\u00adb V=2 € – ‘x’ "}) {
      EXPECT_NE(clear.find(shown), std::string::npos) << shown << "\n" << clear;
    }
  }
}

// A field's /DA names a font /DR holds and sets the text colour with one operator, in every version.
TEST(TkwPDFFormFieldsTest, DefaultAppearanceInEveryVersion) {
  if (!HaveTool("qpdf") || !HaveTool("python3")) GTEST_SKIP() << "qpdf and python3 are needed";
  // Red, Green and Blue are the expected operands from 0 to 1. TColor keeps blue in the high byte,
  // so 0x996633 is red 0x33, green 0x66 and blue 0x99; divided by 255 that gives 0.2, 0.4 and 0.6.
  struct Case {
    TkwPDFSubVersion Version;
    TColor Color;
    double Red, Green, Blue;
  };
  const Case cases[] = {
      {TkwPDFSubVersion::sPDF_VER14, kRed, 1, 0, 0},
      {TkwPDFSubVersion::sPDF_VER17, 0x996633, 0.2, 0.4, 0.6},
      {TkwPDFSubVersion::sPDFA_VER1B, kRed, 1, 0, 0},
      {TkwPDFSubVersion::sPDFA_VER2B, clBlack, 0, 0, 0},
  };
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  // The loop reuses one file name, so each version overwrites the file of the one before. The
  // listing is read within the same pass for that reason.
  for (const Case& c : cases) {
    SCOPED_TRACE(int(c.Version));
    const fs::path file = dir.Path() / "da.pdf";
    TExtrasEngine engine(c.Version);
    engine.BeginDoc();
    auto text = Field<TkwPDFTextField>(10, 10, 100, 20, u"t");
    text->FieldFont.SetSize(10);
    text->FieldFont.SetColor(c.Color);
    text->Value = u"v";
    engine.AddFormItem(std::move(text));
    engine.FinishTo(file);
    const std::string dump = FormDump(file);
    // The prefix ends right before the font's name, so a match also confirms the flags, the value
    // and the default alignment of 0.
    const std::size_t da = dump.find("page1 /Tx t Ff=0 V=v DV=v Q=0 DA=<");
    ASSERT_NE(da, std::string::npos) << dump;
    // The font's name runs up to this "> ". The operators start two characters later and end
    // before " AP=", which gives the slice that is split into words below.
    const std::size_t font = dump.find("> ", da);
    ASSERT_NE(font, std::string::npos) << dump;
    EXPECT_EQ(dump.substr(da, font - da).find("missing"), std::string::npos) << dump;
    // "size Tf r g b rg" and nothing else.
    std::istringstream words(dump.substr(font + 2, dump.find(" AP=", font) - font - 2));
    double size = 0, red = -1, green = -1, blue = -1;
    std::string tf, rg, rest;
    words >> size >> tf >> red >> green >> blue >> rg;
    // Has to come before the next check: reading into rest is expected to fail and would leave the
    // stream in a failed state.
    EXPECT_FALSE(words.fail()) << dump;
    EXPECT_FALSE(words >> rest) << rest;
    EXPECT_EQ(size, 10);
    EXPECT_EQ(tf, "Tf");
    EXPECT_NEAR(red, c.Red, 0.01);
    EXPECT_NEAR(green, c.Green, 0.01);
    EXPECT_NEAR(blue, c.Blue, 0.01);
    EXPECT_EQ(rg, "rg");
  }
}

// A record with nothing to show inside the content area must leave no trace, neither a widget nor
// a form dictionary, and must not disturb the document.
TEST(TkwPDFFormFieldsTest, RecordsThatCannotBeQueuedAreDropped) {
  struct Case {
    const char* Name;
    // Gets the engine instead of returning a field, so that a case can also pass a null record.
    std::function<void(TExtrasEngine&)> Fill;
    const char* Widgets;  // the --rects dump without the rectangles
  };
  const Case cases[] = {
      {"null", [](TExtrasEngine& e) { e.AddFormItem(nullptr); }, ""},
      {"below the content area",
       [](TExtrasEngine& e) { e.AddFormItem(Field<TkwPDFTextField>(10, 5000, 50, 20, u"far")); }, ""},
      {"left of the content area",
       [](TExtrasEngine& e) { e.AddFormItem(Field<TkwPDFCheckBox>(-500, 10, 20, 20, u"far")); }, ""},
      // Only the top left corner counts: a field reaching past the right edge stays.
      {"reaching past the edge",
       [](TExtrasEngine& e) { e.AddFormItem(Field<TkwPDFTextField>(600, 10, 200, 20, u"wide")); }, "wide -\n"},
      {"radio group, every button outside",
       [](TExtrasEngine& e) {
         auto group = Radio(10, 10, u"r", {u"a", u"b"}, 0);
         // Moves the buttons but leaves the group's own rectangle inside the page. The expected
         // result is no widget, so the buttons' positions decide, not the group's.
         for (TkwPDFRadioButton& b : group->Buttons) b.Rect = {10, 4000, 30, 4020};
         e.AddFormItem(std::move(group));
       },
       ""},
      {"radio group, one button outside",
       [](TExtrasEngine& e) {
         // Index 2 means c in the full list. With a dropped, c becomes the second remaining button
         // and must still be the one that is on; an index applied after the removal would point
         // past the end.
         auto group = Radio(10, 10, u"r", {u"a", u"b", u"c"}, 2);
         group->Buttons[0].Rect = {-400, 10, -380, 30};
         e.AddFormItem(std::move(group));
       },
       "r /Off\nr /c\n"},
      {"radio group without buttons", [](TExtrasEngine& e) { e.AddFormItem(Radio(10, 10, u"r", {}, -1)); }, ""},
  };
  // Missing tools do not skip this test. The raw searches still run, and only the comparison with
  // the listing is left out.
  const bool tools = HaveTool("qpdf") && HaveTool("python3");
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = dir.Path() / "dropped.pdf";
    TExtrasEngine engine;
    engine.BeginDoc();
    c.Fill(engine);
    const std::string raw = engine.FinishTo(file);
    // The first character of Widgets tells whether a widget is expected: an empty string starts
    // with its terminator. The same condition governs the form dictionary, which may only exist
    // when a field was kept.
    EXPECT_EQ(raw.find("/Widget") != std::string::npos, *c.Widgets != 0);
    EXPECT_EQ(raw.find("/AcroForm") != std::string::npos, *c.Widgets != 0);
    if (!tools) continue;
    std::string dump = FormDump(file, true);
    std::string widgets;
    // The stream holds its own copy of the text, which is why dump can be reused as the line
    // buffer while the loop runs.
    for (std::istringstream lines(dump); std::getline(lines, dump);) {
      std::istringstream words(dump);
      std::string name, state;
      words >> name >> state;
      // Keeps the first two words and drops the coordinates. A text field has no state and is
      // listed with a dash, as in "wide -".
      widgets += name + " " + state + "\n";
    }
    EXPECT_EQ(widgets, c.Widgets);
  }

  // Outside a document the record is dropped, and a document does not keep the fields of the one before.
  TExtrasEngine engine;
  // This part needs files on disk, since ReadAll reads both documents back afterwards.
  engine.GetPreferences().SetOutputToUserStream(false);
  engine.SetFileName((dir.Path() / "first.pdf").string());
  // No document is open yet, so the call must have no effect, now or on the document begun next.
  engine.AddFormItem(Field<TkwPDFTextField>(10, 10, 50, 20, u"early"));
  engine.BeginDoc();
  engine.AddFormItem(Field<TkwPDFTextField>(10, 10, 50, 20, u"first"));
  engine.EndDoc();
  engine.SetFileName((dir.Path() / "second.pdf").string());
  // The same engine starts again without adding a field. A list of fields not cleared between
  // documents would show up as a widget in second.pdf.
  engine.BeginDoc();
  engine.EndDoc();
  const std::string first = ReadAll(dir.Path() / "first.pdf");
  EXPECT_EQ(first.find(HexOf("early")), std::string::npos);
  EXPECT_NE(first.find(HexOf("first")), std::string::npos);
  // The first and the last occurrence are at the same place, so there is exactly one widget. The
  // check before it rules out the case where neither is found.
  EXPECT_EQ(first.find("/Widget"), first.rfind("/Widget"));
  EXPECT_EQ(ReadAll(dir.Path() / "second.pdf").find("/Widget"), std::string::npos);
}

// PDF/A widgets may not carry actions: a push button with one raises; one without is written.
TEST(TkwPDFFormFieldsTest, PDFARefusesButtonActions) {
  struct Case {
    const char* Name;
    TkwButtonAction Action;
    bool Refused;
  };
  const Case cases[] = {
      {"reset", TkwButtonAction::baReset, true},
      {"script", TkwButtonAction::baJavaScript, true},
      {"submit", TkwButtonAction::baSubmit, true},
      {"none", TkwButtonAction::baNone, false},
  };
  // Every action is tried at each of the three PDF/A levels, twelve combinations in all.
  for (const TkwPDFSubVersion version :
       {TkwPDFSubVersion::sPDFA_VER1B, TkwPDFSubVersion::sPDFA_VER2B, TkwPDFSubVersion::sPDFA_VER3B}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.Name) + " at level " + std::to_string(int(version)));
      TExtrasEngine engine(version);
      engine.BeginDoc();
      auto button = Field<TkwPDFPushButton>(10, 10, 80, 24, u"b");
      button->Caption = u"Go";
      button->Action = c.Action;
      // Script and address are filled in for all the cases, so the outcome depends on Action
      // alone. With baNone the button is written although both texts are present.
      button->Script = u"x();";
      button->SubmitURL = u"https://example.org/";
      if (c.Refused) {
        // The exception must leave the engine usable: Finish is still called below and has to give
        // a document that simply lacks the widget.
        EXPECT_THROW(engine.AddFormItem(std::move(button)), ExPDFANotAllowed);
      } else {
        EXPECT_NO_THROW(engine.AddFormItem(std::move(button)));
      }
      const std::string raw = engine.Finish();
      // Works in both directions: a refused button leaves no widget, and an accepted one must have
      // one.
      EXPECT_EQ(raw.find("/Widget") == std::string::npos, c.Refused);
      EXPECT_EQ(raw.find("/JavaScript"), std::string::npos);
      EXPECT_EQ(raw.find("/ResetForm"), std::string::npos);
      EXPECT_EQ(raw.find("/SubmitForm"), std::string::npos);
    }
  }
  // Outside PDF/A the same buttons are written.
  TExtrasEngine engine;
  engine.BeginDoc();
  auto reset = Field<TkwPDFPushButton>(10, 10, 80, 24, u"b");
  // No caption and no script are set, so the action is the only thing that distinguishes this
  // button from one that PDF/A accepts.
  reset->Action = TkwButtonAction::baReset;
  EXPECT_NO_THROW(engine.AddFormItem(std::move(reset)));
  EXPECT_NE(engine.Finish().find("/ResetForm"), std::string::npos);
}

// Records at the edges of what makes sense still give a sound file: well-formed appearance streams with
// finite numbers, and a form qpdf reads without a warning.
TEST(TkwPDFFormFieldsTest, DegenerateRecordsGiveSoundFiles) {
  struct Case {
    const char* Name;
    std::function<std::unique_ptr<TkwPDFFormField>()> Make;
    // Some fragments run on to the next key to show that nothing stands between. "/Btn r Ff=32768
    // DA=" has no V in it, so a radio selection past the buttons leaves the group without a value,
    // and "Opt=a|b DA=" does the same for the list.
    const char* Listed;  // part of the form dump's line
  };
  const Case cases[] = {
      {"empty check box",
       [] {
         // Width and height are both zero. The box is checked, so a mark has to be fitted into no
         // room at all.
         auto box = Field<TkwPDFCheckBox>(10, 10, 0, 0, u"b");
         box->Checked = true;
         return std::unique_ptr<TkwPDFFormField>(std::move(box));
       },
       "/Btn b Ff=0 V=/Yes"},
      {"inverted text field",
       [] {
         auto text = Field<TkwPDFTextField>(10, 10, 100, 30, u"t");
         // Replaces the helper's rectangle with one whose corners are swapped: left 110 is greater
         // than right 10, and top 40 is greater than bottom 10. The field must be kept, not
         // dropped as outside the page.
         text->Rect = {110, 40, 10, 10};
         text->Value = u"x";
         return std::unique_ptr<TkwPDFFormField>(std::move(text));
       },
       "/Tx t Ff=0 V=x"},
      {"control characters and blank lines",
       [] {
         auto text = Field<TkwPDFTextField>(10, 10, 100, 30, u"c");
         text->Value = u"\n\n\t\x01a\r\n";
         text->Multiline = true;
         return std::unique_ptr<TkwPDFFormField>(std::move(text));
       },
       "/Tx c Ff=4096"},
      {"selection past the options",
       [] {
         auto combo = Field<TkwPDFComboBox>(10, 10, 100, 20, u"k");
         combo->Options = {u"a"};
         // Only index 0 exists. An index past the end counts as no selection, so the listing shows
         // V=Choice as for a combo box that was never set.
         combo->SelectedIndex = 9;
         return std::unique_ptr<TkwPDFFormField>(std::move(combo));
       },
       "/Ch k Ff=131072 V=Choice"},
      {"radio selection past the buttons",
       [] { return std::unique_ptr<TkwPDFFormField>(Radio(10, 10, u"r", {u"a", u""}, 5)); }, "/Btn r Ff=32768 DA="},
      {"many options in a small list",
       [] {
         auto list = Field<TkwPDFListBox>(10, 10, 60, 12, u"l");
         // Fifty options in a box 12 points high, and all of them equal to the value, so both the
         // overflow and the matching of duplicates are exercised.
         for (int i = 0; i < 50; ++i) list->Options.push_back(u"option");
         list->Value = u"option";
         return std::unique_ptr<TkwPDFFormField>(std::move(list));
       },
       "/Ch l Ff=0 V=option"},
      // No value chosen: no option stands for one.
      {"list without a value",
       [] {
         auto list = Field<TkwPDFListBox>(10, 10, 60, 40, u"n");
         list->Options = {u"a", u"b"};
         return std::unique_ptr<TkwPDFFormField>(std::move(list));
       },
       "/Ch n Ff=0 Opt=a|b DA="},
      {"button without a caption, font size 0",
       [] {
         auto button = Field<TkwPDFPushButton>(10, 10, 40, 20, u"p");
         // Nothing to draw and a size of 0: any division by the font size or the text's width
         // would show up as a number that is not finite.
         button->FieldFont.SetSize(0);
         return std::unique_ptr<TkwPDFFormField>(std::move(button));
       },
       "/Btn p Ff=65536"},
      {"caption larger than the button",
       [] {
         auto button = Field<TkwPDFPushButton>(10, 10, 20, 8, u"q");
         // A single word without a space, far wider and taller than the 20 by 8 button, so it can
         // neither wrap nor fit.
         button->Caption = std::u16string(300, u'W');
         button->FieldFont.SetSize(72);
         return std::unique_ptr<TkwPDFFormField>(std::move(button));
       },
       "/Btn q Ff=65536"},
  };
  const bool tools = HaveTool("qpdf") && HaveTool("python3");
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = dir.Path() / "edge.pdf";
    TExtrasEngine engine;
    engine.BeginDoc();
    engine.AddFormItem(c.Make());
    const std::string raw = engine.FinishTo(file);
    const pdftest::TWrittenPDF pdf(raw);
    // The file's own structure is checked first, and without any outside tool, so this part of the
    // test runs everywhere.
    EXPECT_TRUE(pdf.GetProblems().empty());
    for (int n = 1; n < pdf.GetSize(); ++n) {
      if (pdf.Object(n).find("/Subtype /Form") == std::string::npos) continue;
      const std::string content = pdf.StreamData(n);
      const pdftest::TContentReport report = pdftest::CheckContentStream(content);
      EXPECT_TRUE(report.Ok()) << report.Text() << content;
      // A division by zero would print as one of these words in the stream. This is a plain text
      // search over the whole stream, separate from the operator check above.
      for (const char* bad : {"nan", "inf"}) EXPECT_EQ(content.find(bad), std::string::npos) << content;
    }
    if (!tools) continue;
    int status = 0;
    const std::string check = RunTool("qpdf --check " + Quoted(file), status);
    EXPECT_EQ(status, 0) << check;
    const std::string dump = FormDump(file);
    EXPECT_EQ(dump.find("WARNING"), std::string::npos) << dump;
    EXPECT_NE(dump.find(c.Listed), std::string::npos) << dump;
  }
}

// Rectangles are in the measurement unit from the content area's top left corner; radio buttons' too.
TEST(TkwPDFFormFieldsTest, RectanglesFollowTheMeasurementUnit) {
  if (!HaveTool("qpdf") || !HaveTool("python3")) GTEST_SKIP() << "qpdf and python3 are needed";
  // X and Y are measured down from the content area's corner. Pixels convert at 0.75 points each,
  // so 50 becomes 37.5 and the width of 200 becomes 150; inches convert at 72, so the height of
  // 0.5 becomes 36.
  struct Case {
    const char* Name;
    TkwUnitType Unit;
    TkwRect Rect;
    double X, Y, Width, Height;  // points, from the content area's top left corner
  };
  const Case cases[] = {
      {"points", TkwUnitType::muPoints, {50, 60, 250, 120}, 50, 60, 200, 60},
      {"pixels", TkwUnitType::muPixels, {50, 60, 250, 120}, 37.5, 45, 150, 45},
      {"inches", TkwUnitType::muInches, {1, 1, 3, 1.5}, 72, 72, 144, 36},
  };
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const fs::path file = dir.Path() / "rects.pdf";
    TExtrasEngine engine;
    // The expectations below add these margins as 36 and 72 points in every case, whatever unit
    // the rectangles use.
    engine.GetPage().SetLeftMargin(36);
    engine.GetPage().SetTopMargin(72);
    engine.SetMeasurementUnit(c.Unit);
    engine.BeginDoc();
    // Built without the Field helper, because the table already gives corners and not a position
    // with a size.
    auto text = std::make_unique<TkwPDFTextField>();
    text->FieldName = u"text";
    text->Rect = c.Rect;
    engine.AddFormItem(std::move(text));
    auto radio = std::make_unique<TkwPDFRadioGroup>();
    radio->FieldName = u"radio";
    radio->Rect = c.Rect;
    radio->Buttons.resize(1);
    // The group and its only button share the rectangle, so the radio widget must land exactly
    // where the text field does and one set of expectations fits both.
    radio->Buttons[0].Rect = c.Rect;
    engine.AddFormItem(std::move(radio));
    engine.FinishTo(file);
    std::istringstream lines(FormDump(file, true));
    int widgets = 0;
    for (std::string line; std::getline(lines, line); ++widgets) {
      std::istringstream words(line);
      std::string name, state;
      double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
      words >> name >> state >> x1 >> y1 >> x2 >> y2;
      EXPECT_NEAR(x1, 36 + c.X, 0.01) << line;
      // PDF counts y upwards from the bottom of the page, here 792 points high. In the points case
      // the upper edge is 792 - 72 - 60 = 660, and the lower edge follows from the height check.
      EXPECT_NEAR(y2, 792 - 72 - c.Y, 0.01) << line;
      EXPECT_NEAR(x2 - x1, c.Width, 0.01) << line;
      EXPECT_NEAR(y2 - y1, c.Height, 0.01) << line;
    }
    // An empty listing would skip the loop and all its checks, so the number of lines is tested
    // too.
    EXPECT_EQ(widgets, 2);
  }
}

// --- Rendering ---

// An RGB image as pdftoppm and mutool write it (binary PPM, maxval 255).
struct TImage {
  // A width of 0 marks an image that could not be read; Ok tests nothing else.
  int Width = 0, Height = 0;
  std::string Pixels;

  // Reads the text header, then takes the rest as pixels. Any other format, depth or a size that
  // is not positive gives the empty image.
  static TImage Read(const std::string& ppm) {
    TImage image;
    std::istringstream in(ppm);
    std::string magic;
    int maxval = 0;
    in >> magic >> image.Width >> image.Height >> maxval;
    // Exactly one whitespace byte separates the header from the pixels. Skipping whitespace in
    // general could swallow the first pixels, whose bytes may happen to equal a space or a line
    // break.
    in.get();
    if (magic != "P6" || maxval != 255 || image.Width <= 0 || image.Height <= 0) return {};
    image.Pixels = ppm.substr(std::size_t(in.tellg()));
    // Rejects truncated data, which is what allows At to index without a check of its own. The
    // product is computed in size_t so that large pages do not overflow an int.
    if (image.Pixels.size() < std::size_t(image.Width) * std::size_t(image.Height) * 3) return {};
    return image;
  }
  bool Ok() const noexcept { return Width > 0; }
  // The caller must keep x and y inside the image. Rows run from the top, three bytes per pixel:
  // with a width of 10, the pixel at x = 2, y = 1 starts at byte 36. The cast to uint8_t matters
  // where char is signed, as 255 would otherwise read as -1.
  void At(int x, int y, int& r, int& g, int& b) const {
    const std::size_t p = (std::size_t(y) * std::size_t(Width) + std::size_t(x)) * 3;
    r = std::uint8_t(Pixels[p]);
    g = std::uint8_t(Pixels[p + 1]);
    b = std::uint8_t(Pixels[p + 2]);
  }
};

// Accepts pure red and its darker or slightly faded edge pixels, while black, white and grey fail
// on one of the limits. An edge pixel half mixed with white, about 255, 128, 128, is not counted.
bool IsInk(int r, int g, int b) { return r > 150 && g < 110 && b < 110; }
// The limits on b exclude black below and bright blue above, and the limit on r keeps the class
// apart from IsInk, so no pixel counts as both.
bool IsNavy(int r, int g, int b) { return r < 60 && g < 60 && b > 80 && b < 170; }

// What one widget shows: pixels of the text colour inside its border, the rows they form, navy pixels.
struct TShown {
  int Ink = 0;
  // Counts bands of adjacent pixel rows, not lines of text as such. A detached part of a glyph can
  // form a band of its own, so the tests treat their expected number as a minimum.
  int Lines = 0;
  int Navy = 0;
  // Extent of the ink across, in points from the widget's left edge.
  double InkLeft = 1e9, InkRight = -1e9;
};

// Twice the 72 points of an inch, so one point is two pixels. It is passed to the renderers as an
// int and should stay a whole number.
constexpr double kDpi = 144;

// x1 y1 x2 y2 in points from the page's lower left corner; a margin of 2 points inside is left out.
TShown Inside(const TImage& image, const double (&rect)[4]) {
  // Pixels per point, 2 at the present resolution.
  const double scale = kDpi / 72;
  TShown shown;
  bool previous = false;
  // Turns PDF's upward y into the image's downward rows. On a page of 792 points, a widget from y
  // = 600 to 660 is scanned from row (792 - 660 + 2) * 2 = 268 up to but not including (792 - 600
  // - 2) * 2 = 380.
  for (int y = int((image.Height / scale - rect[3] + 2) * scale); y < int((image.Height / scale - rect[1] - 2) * scale);
       ++y) {
    bool row = false;
    for (int x = int((rect[0] + 2) * scale); x < int((rect[2] - 2) * scale); ++x) {
      // A widget may reach past the page, and At does not check its arguments.
      if (x < 0 || y < 0 || x >= image.Width || y >= image.Height) continue;
      int r = 0, g = 0, b = 0;
      image.At(x, y, r, g, b);
      if (IsInk(r, g, b)) {
        ++shown.Ink;
        row = true;
        // Measured from the widget's own edge, not from where the scan starts. The left extent
        // uses the pixel's left side and the right extent uses x + 1, its right side, so a single
        // pixel still has a width.
        shown.InkLeft = std::min(shown.InkLeft, x / scale - rect[0]);
        shown.InkRight = std::max(shown.InkRight, (x + 1) / scale - rect[0]);
      }
      shown.Navy += IsNavy(r, g, b);
    }
    // Only the step from a row without ink to one with ink counts, so the rows no, yes, yes, no,
    // yes give 2.
    if (row && !previous) ++shown.Lines;
    previous = row;
  }
  return shown;
}

// Widget rectangles (x1 y1 x2 y2 in points) by field name; radio buttons by name and state: "radio /a".
std::map<std::string, std::vector<double>> WidgetRects(const fs::path& file) {
  std::map<std::string, std::vector<double>> rects;
  std::istringstream lines(FormDump(file, true));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string name, state;
    double r[4] = {};
    words >> name >> state >> r[0] >> r[1] >> r[2] >> r[3];
    // The buttons of a group share one field name and would overwrite each other in the map, so
    // the state joins the key. Two buttons that are both off would still collide; the group in use
    // has one of each.
    rects[name == "radio" ? name + " " + state : name] = {r[0], r[1], r[2], r[3]};
  }
  return rects;
}

// The first page as pdftoppm ("poppler") and mutool ("mupdf") draw it at kDpi; an empty image on failure.
std::vector<std::pair<std::string, TImage>> RenderInBothReaders(const fs::path& file, const fs::path& dir) {
  int status = 0;
  const std::string dpi = std::to_string(int(kDpi));
  const std::string poppler =
      RunTool("pdftoppm -r " + dpi + " -singlefile " + Quoted(file) + " " + Quoted(dir / "poppler"), status);
  EXPECT_EQ(status, 0) << poppler;
  const std::string mupdf = RunTool(
      "mutool draw -q -r " + dpi + " -c rgb -o " + Quoted(dir / "mupdf.ppm") + " " + Quoted(file) + " 1", status);
  EXPECT_EQ(status, 0) << mupdf;
  std::vector<std::pair<std::string, TImage>> images;
  for (const char* reader : {"poppler", "mupdf"})
    images.emplace_back(reader, TImage::Read(ReadAll(dir / (std::string(reader) + ".ppm"))));
  return images;
}

struct TRenderCase {
  const char* Name;  // the field's name; radio buttons add their state: "radio /a"
  // Null for a row that only describes a further widget of the field before it, as "radio /b"
  // does. The argument is the field's top edge, chosen by the loop that builds the page.
  std::function<std::unique_ptr<TkwPDFFormField>(double top)> Make;
  int Lines;  // at least as many rows of text-coloured marks; 0: none
  // Whether the dark bar behind a chosen list option must be visible.
  bool Navy;
};

// Returns the base pointer, so the lambdas in the table need no conversion of their own.
std::unique_ptr<TkwPDFFormField> Box(const char16_t* name, TkwCheckStyle style, bool checked, double top) {
  auto box = Field<TkwPDFCheckBox>(20, top, 24, 24, name);
  box->Style = style;
  box->Checked = checked;
  return box;
}

// Every kind drawn by pdftoppm and mutool from its own appearance: marks and texts in the font's colour
// inside the widget, nothing outside any widget, the list's first option on a navy bar. Fonts are subset,
// so a text whose characters were not recorded as used shows nothing.
TEST(TkwPDFFormFieldsTest, AppearancesRenderInBothReaders) {
  for (const char* tool : {"qpdf", "python3", "pdftoppm", "mutool", "pdffonts"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  const auto text = [](const char16_t* name, const char* face, std::u16string value, bool multiline) {
    // Captures by copy, because the factory runs after this call has ended and the parameters are
    // gone by then.
    return [=](double top) {
      auto field = Field<TkwPDFTextField>(20, top, 170, multiline ? 60 : 24, name);
      field->FieldFont.SetName(UTF8ToUnicode(face));
      field->Value = value;
      field->Multiline = multiline;
      return std::unique_ptr<TkwPDFFormField>(std::move(field));
    };
  };
  const TRenderCase cases[] = {
      {"button",
       [](double top) {
         auto button = Field<TkwPDFPushButton>(20, top, 120, 28, u"button");
         // The accent, the parentheses and the backslash must all survive the path from caption to
         // drawn glyphs.
         button->Caption = u"Press (\u00e9) \\";
         button->FieldFont.SetName(u"DejaVu Serif");
         return std::unique_ptr<TkwPDFFormField>(std::move(button));
       },
       1, false},
      {"hidden",
       [](double top) {
         auto button = Field<TkwPDFPushButton>(20, top, 120, 28, u"hidden");
         button->Caption = u"Unseen";
         // An invisible field still gets its widget, which the count of rectangles below depends
         // on, but neither reader may draw any of it.
         button->Visible = false;
         return std::unique_ptr<TkwPDFFormField>(std::move(button));
       },
       0, false},
      {"check", [](double top) { return Box(u"check", TkwCheckStyle::csCheck, true, top); }, 1, false},
      {"circle", [](double top) { return Box(u"circle", TkwCheckStyle::csCircle, true, top); }, 1, false},
      {"cross", [](double top) { return Box(u"cross", TkwCheckStyle::csCross, true, top); }, 1, false},
      {"diamond", [](double top) { return Box(u"diamond", TkwCheckStyle::csDiamond, true, top); }, 1, false},
      {"square", [](double top) { return Box(u"square", TkwCheckStyle::csSquare, true, top); }, 1, false},
      {"star", [](double top) { return Box(u"star", TkwCheckStyle::csStar, true, top); }, 1, false},
      {"unchecked", [](double top) { return Box(u"unchecked", TkwCheckStyle::csCheck, false, top); }, 0, false},
      {"radio /Off",
       [](double top) { return std::unique_ptr<TkwPDFFormField>(Radio(20, top, u"radio", {u"a", u"b"}, 1)); }, 0,
       false},
      {"radio /b", nullptr, 1, false},
      {"text", text(u"text", "Liberation Mono", u"Value \u0394", false), 1, false},
      {"empty", text(u"empty", "Liberation Mono", u"", false), 0, false},
      {"wrapped",
       text(u"wrapped", "DejaVu Sans Mono", u"a value long enough to need three lines in this narrow box", true), 2,
       false},
      {"combo",
       [](double top) {
         auto combo = Field<TkwPDFComboBox>(20, top, 150, 24, u"combo");
         combo->Options = {u"first", u"second"};
         combo->SelectedIndex = 1;
         return std::unique_ptr<TkwPDFFormField>(std::move(combo));
       },
       1, false},
      // The chosen option is white on the bar; the other is drawn in the font's colour.
      {"list",
       [](double top) {
         auto list = Field<TkwPDFListBox>(20, top, 150, 50, u"list");
         list->Options = {u"first", u"second"};
         list->Value = u"first";
         return std::unique_ptr<TkwPDFFormField>(std::move(list));
       },
       1, true},
  };
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "form.pdf";
  {
    TExtrasEngine engine;
    // Subsetting is what makes the rendering a real test of character use: a glyph left out of the
    // subset leaves its widget without ink.
    engine.GetPDFPreferences().SetEmbedTrueTypeFonts(TkwTTFontEmbedding::etfSubset);
    engine.BeginDoc();
    double top = 20;
    for (const TRenderCase& c : cases) {
      // Skips the row for the second radio button, which the row before has already created.
      if (!c.Make) continue;
      auto field = c.Make(top);
      // Colour and size are set here for all fields, overriding what a factory chose. The red is
      // what IsInk looks for, so marks and text are told apart from borders and backgrounds.
      field->FieldFont.SetColor(kRed);
      field->FieldFont.SetSize(12);
      // Stacks the fields with gaps of 10 points, so no widget's ink can fall into another's
      // rectangle. The bottom edge is read before the field is moved away.
      top = field->Rect.Bottom + 10;
      engine.AddFormItem(std::move(field));
    }
    engine.FinishTo(file);
  }
  const auto rects = WidgetRects(file);
  // Sixteen rows stand for fifteen fields, since the radio group supplies two widgets. A missing
  // widget or a clash of names in the map ends the test here.
  ASSERT_EQ(rects.size(), std::size(cases)) << "one widget per case";

  for (const auto& [reader, image] : RenderInBothReaders(file, dir.Path())) {
    SCOPED_TRACE(reader);
    ASSERT_TRUE(image.Ok());
    int inkInside = 0;
    for (const TRenderCase& c : cases) {
      const auto found = rects.find(c.Name);
      ASSERT_NE(found, rects.end()) << c.Name;
      const double rect[4] = {found->second[0], found->second[1], found->second[2], found->second[3]};
      const TShown shown = Inside(image, rect);
      inkInside += shown.Ink;
      // Compares the two conditions, so ink in a widget meant to be blank fails just as missing
      // ink does. The next check then asks for the minimum number of bands.
      EXPECT_EQ(shown.Lines == 0, c.Lines == 0) << c.Name << ": " << shown.Ink << " pixels";
      EXPECT_GE(shown.Lines, c.Lines) << c.Name;
      if (c.Lines > 0) {
        EXPECT_GT(shown.Ink, 8) << c.Name;
      }
      // More than 20 pixels are needed to count as a bar, so a few stray dark blue pixels do not
      // matter.
      EXPECT_EQ(shown.Navy > 20, c.Navy) << c.Name << ": " << shown.Navy;
    }
    // Counts the text colour over the whole page. It can equal the sum from the widgets only if
    // nothing is drawn outside them, nor in the 2 point strip along their edges that Inside leaves
    // out.
    int inkAll = 0;
    for (int y = 0; y < image.Height; ++y) {
      for (int x = 0; x < image.Width; ++x) {
        int r = 0, g = 0, b = 0;
        image.At(x, y, r, g, b);
        inkAll += IsInk(r, g, b);
      }
    }
    EXPECT_EQ(inkAll, inkInside) << "text-coloured pixels outside the widgets";
  }

  // Every face the appearances use is embedded as a subset.
  int status = 0;
  const std::string fonts = RunTool("pdffonts " + Quoted(file), status);
  ASSERT_EQ(status, 0) << fonts;
  // The plus sign ends the tag that marks a subset font, and the trailing space ends the name.
  // Without that space "DejaVuSans" would also match the row of DejaVuSansMono.
  for (const char* face : {"DejaVuSans ", "DejaVuSerif ", "LiberationMono ", "DejaVuSansMono "}) {
    const std::size_t at = fonts.find(std::string("+") + face);
    ASSERT_NE(at, std::string::npos) << face << "\n" << fonts;
    const std::string row = fonts.substr(at, fonts.find('\n', at) - at);
    // The two words are pdffonts' neighbouring columns for embedded and subset.
    EXPECT_NE(row.find(" yes yes "), std::string::npos) << row;
  }
}

// Text fields place their text by their alignment, on one line and on several.
TEST(TkwPDFFormFieldsTest, TextFollowsItsAlignment) {
  for (const char* tool : {"qpdf", "python3", "pdftoppm", "mutool"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  struct Case {
    const char* Name;
    TkwFieldAlignment Alignment;
    bool Multiline;
  };
  const Case cases[] = {
      {"left", TkwFieldAlignment::faLeft, false},     {"right", TkwFieldAlignment::faRight, false},
      {"centre", TkwFieldAlignment::faCenter, false}, {"left-lines", TkwFieldAlignment::faLeft, true},
      {"right-lines", TkwFieldAlignment::faRight, true}, {"centre-lines", TkwFieldAlignment::faCenter, true},
  };
  // Shared by the layout and the checks, so the limits below move with the field's width.
  constexpr double kWidth = 200;
  TTempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const fs::path file = dir.Path() / "aligned.pdf";
  {
    TExtrasEngine engine;
    engine.BeginDoc();
    double top = 20;
    for (const Case& c : cases) {
      auto field = Field<TkwPDFTextField>(20, top, kWidth, c.Multiline ? 50 : 24, UTF8ToUnicode(c.Name));
      // The multiline text has lines of different length, and the extents measured later span all
      // of them together. The letter H has upright sides, so its ink starts close to where the
      // text is placed.
      field->Value = c.Multiline ? u"HHHH HHHH\nHHHH" : u"HHHH";
      field->Multiline = c.Multiline;
      field->Alignment = c.Alignment;
      field->FieldFont.SetColor(kRed);
      field->FieldFont.SetSize(12);
      top = field->Rect.Bottom + 10;
      engine.AddFormItem(std::move(field));
    }
    engine.FinishTo(file);
  }
  const auto rects = WidgetRects(file);
  for (const auto& [reader, image] : RenderInBothReaders(file, dir.Path())) {
    SCOPED_TRACE(reader);
    ASSERT_TRUE(image.Ok());
    for (const Case& c : cases) {
      const auto found = rects.find(c.Name);
      ASSERT_NE(found, rects.end()) << c.Name;
      const double rect[4] = {found->second[0], found->second[1], found->second[2], found->second[3]};
      const TShown shown = Inside(image, rect);
      ASSERT_GT(shown.Ink, 0) << c.Name;
      // The centre of the ink, not of the field. It is compared with half the width only for
      // centred text.
      const double middle = (shown.InkLeft + shown.InkRight) / 2;
      switch (c.Alignment) {
        case TkwFieldAlignment::faLeft:
          EXPECT_LT(shown.InkLeft, 8) << c.Name;
          break;
        case TkwFieldAlignment::faRight:
          EXPECT_GT(shown.InkRight, kWidth - 8) << c.Name;
          // The ink must also begin in the right half. Text that merely filled the field would
          // reach the right edge too, so the first check would not be enough; the longest line
          // must stay shorter than 100 points.
          EXPECT_GT(shown.InkLeft, kWidth / 2) << c.Name;
          break;
        case TkwFieldAlignment::faCenter:
          EXPECT_NEAR(middle, kWidth / 2, 4) << c.Name;
          break;
      }
    }
  }
}

// --- Signed documents ---

const std::string kFixtures = std::string(KW_TEST_DATA_DIR) + "/export/signing/";

// Combines form fields on two pages with a visible signature, both clear and encrypted. The
// signature must be valid and the form must list it along with the ordinary fields.
TEST(TkwPDFFormFieldsTest, SignedDocumentsListTheSignatureWithTheFields) {
  for (const char* tool : {"qpdf", "python3", "pdfsig"}) {
    if (!HaveTool(tool)) GTEST_SKIP() << tool << " is not installed; scripts/setup.sh installs it";
  }
  for (const bool encrypted : {false, true}) {
    SCOPED_TRACE(encrypted ? "encrypted" : "clear");
    TTempDir dir;
    ASSERT_FALSE(dir.Path().empty());
    const fs::path file = dir.Path() / "signed.pdf";
    // Uses the engine itself instead of the test subclass, so the settings for an unattended run,
    // the clock, the unit and the file name are made here by hand.
    TkwExPDFEngine engine;
    engine.GetPreferences().SetOpenAfterCreate(false);
    engine.GetPreferences().SetShowSetupDialog(false);
    engine.SetClock([] { return kFixedTime; });
    engine.SetMeasurementUnit(TkwUnitType::muPoints);
    engine.SetFileName(file.string());
    engine.GetEncryption().SetEnabled(encrypted);
    engine.GetEncryption().SetOwnerPassword("owner");
    engine.GetDigitalSignature().SetEnabled(true);
    TkwSignature& signer = engine.GetDigitalSignature().GetSignatureProperties();
    signer.SetCertFileName(kFixtures + "rsa2048.pfx");
    signer.SetCertPassword(u"secret");
    signer.SetDateTime(EncodeDateTime(kFixedTime));
    TkwSigFieldBounds& bounds = engine.GetDigitalSignature().GetFieldProperties().GetFieldBounds();
    // The signature's rectangle lies far from the two fields on the first page, so none of the
    // three widgets there overlap.
    bounds.SetLLeft(300);
    bounds.SetLTop(300);
    bounds.SetLRight(500);
    bounds.SetLBotom(360);
    engine.BeginDoc();
    auto text = Field<TkwPDFTextField>(20, 20, 150, 24, u"name");
    text->Value = u"\u0395\u03bb\u03ad\u03bd\u03b7";
    engine.AddFormItem(std::move(text));
    auto box = Field<TkwPDFCheckBox>(20, 60, 20, 20, u"agree");
    box->Checked = true;
    engine.AddFormItem(std::move(box));
    // The signature is expected on the first page although the second is the current one when the
    // document ends. The first page therefore has three annotations and the second has one, the
    // Annots=3,1 checked below.
    engine.NewPage();
    auto combo = Field<TkwPDFComboBox>(20, 20, 150, 24, u"choice");
    combo->Options = {u"a", u"b"};
    engine.AddFormItem(std::move(combo));
    // Signing happens while the document is being finished, so a failure with the certificate
    // would surface here. Going on without a file would be pointless, hence the assertion.
    ASSERT_NO_THROW(engine.EndDoc());

    int status = 0;
    const std::string report = RunTool("pdfsig " + Quoted(file), status);
    EXPECT_NE(report.find("Signature is Valid"), std::string::npos) << report;
    // The signed range must cover the whole file; a valid signature over only a part of it would
    // pass the check before this one.
    EXPECT_NE(report.find("Total document signed"), std::string::npos) << report;
    const std::string check = RunTool("qpdf --check " + Quoted(file), status);
    EXPECT_EQ(status, 0) << check;
    const std::string dump = FormDump(file);
    EXPECT_EQ(dump.find("WARNING"), std::string::npos) << dump;
    // The signature comes last, after the fields in the order they were added. SigFlags=3 joins
    // two bits: 1 says that signatures exist, 2 that the file may only be appended to.
    EXPECT_NE(dump.find("acroform Fields=name,agree,choice,Signature NeedAppearances=false SigFlags=3 "),
              std::string::npos)
        << dump;
    EXPECT_NE(dump.find(" Annots=3,1\n"), std::string::npos) << dump;
    EXPECT_NE(dump.find("page1 /Tx name Ff=0 V=\u0395\u03bb\u03ad\u03bd\u03b7 "), std::string::npos) << dump;
    EXPECT_NE(dump.find("page1 /Btn agree Ff=0 V=/Yes "), std::string::npos) << dump;
    // The combo box was given options but no selection, so it shows the same Choice text as in the
    // unsigned documents.
    EXPECT_NE(dump.find("page2 /Ch choice Ff=131072 V=Choice "), std::string::npos) << dump;
    EXPECT_NE(dump.find("page1 /Sig Signature "), std::string::npos) << dump;
  }
}

}  // namespace
}  // namespace kw::writer
