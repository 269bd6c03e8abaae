// PDF/A-1b files checked by PDFBox Preflight. The test carries the ctest label pdfa and exits with code 77
// (skipped) when the validator or a Java runtime is missing; setup does not install them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "Bitmap.h"
#include "export/pdf/PDFContentCheck.h"
#include "export/pdf/PDFExtrasEngine.h"

namespace kw::writer {
namespace {

namespace fs = std::filesystem;
using pdftest::HaveTool;
using pdftest::RunTool;
using pdftest::TExtrasEngine;
using pdftest::TTempDir;

// The validator's class path; empty when a jar is missing.
std::string PreflightClassPath() {
  // File names without the .jar ending, which the loop adds.
  const char* jars[] = {"preflight", "pdfbox2", "fontbox2", "xmpbox", "commons-logging", "javax.activation",
                        "jaxb-api"};
  std::string path;
  for (const char* jar : jars) {
    const fs::path file = fs::path("/usr/share/java") / (std::string(jar) + ".jar");
    // One missing jar empties the whole result, so the caller never starts Java with part of the
    // class path.
    if (!fs::exists(file)) return {};
    // Entries are joined with a colon, and none goes before the first:
    // /usr/share/java/preflight.jar:/usr/share/java/pdfbox2.jar and so on.
    path += (path.empty() ? "" : ":") + file.string();
  }
  return path;
}

// Returns only when both the jars and Java are present. Otherwise it ends the whole process, so
// another test placed in this executable would be cut off as well.
void SkipWithoutPreflight(const std::string& classPath) {
  if (!classPath.empty() && HaveTool("java")) return;
  std::printf("PDFBox Preflight or Java is not installed (libpdfbox2-java, libactivation-java, libjaxb-api-java, "
              "default-jre-headless): PDF/A validation skipped\n");
  // _Exit does not flush the standard streams, so without this the message could be lost when
  // output goes to a pipe.
  std::fflush(stdout);
  // No destructors run here either. The test therefore calls this before it creates a temporary
  // directory, which would otherwise be left behind.
  std::_Exit(77);
}

Bitmap Gradient(int width, int height) {
  Bitmap bitmap(width, height, PixelFormat::Rgb24);
  for (int y = 0; y < height; ++y) {
    // Red and green grow by 4 per pixel and stay within a byte up to coordinate 63; beyond that
    // the cast wraps round. The largest image used is 60 by 40, which reaches 236 and 156.
    for (int x = 0; x < width; ++x) bitmap.SetPixel(x, y, MakeArgb(255, std::uint8_t(x * 4), std::uint8_t(y * 4), 90));
  }
  return bitmap;
}

// Each case produces a document of its own that exercises one group of features, so a failure
// points to the group named in the trace. Settings go in before BeginDoc, drawing happens after
// it, and the validator reads the file once FinishTo has written it.
TEST(TkwPDFPreflightTest, PDFA1bDocumentsAreValid) {
  const std::string classPath = PreflightClassPath();
  SkipWithoutPreflight(classPath);
  struct TCase {
    const char* name;
    std::function<void(TExtrasEngine&)> draw;
    // Settings made before the document starts.
    std::function<void(TExtrasEngine&)> setUp = {};
  };
  const TCase cases[] = {
      {"vector",
       [](TExtrasEngine& e) {
         e.GetBrush().Color = 0x3366CC;
         e.Rectangle(72, 72, 200, 160, true);
         e.Ellipse(100, 200, 300, 320, true);
         e.Line(72, 400, 400, 450);
       }},
      {"text",
       [](TExtrasEngine& e) {
         e.GetPDFPreferences().SetEmbedTrueTypeFonts(TkwTTFontEmbedding::etfSubset);
         // Mixes Latin, accented and Greek letters, so the embedded subset has to cover more than
         // plain ASCII.
         e.TextOut(72, 72, u"Plain text, \u00e9t\u00e9 \u0394\u03b5\u03bb\u03c4\u03b1");
       }},
      {"image", [](TExtrasEngine& e) { e.DrawImage(TkwRect{72, 72, 272, 222}, TkwGraphic(Gradient(60, 40))); }},
      {"outlines, thumbnails and information",
       [](TExtrasEngine& e) {
         e.Rectangle(72, 72, 200, 160, true);
         // The second page must exist before the outline entry and the thumbnail that refer to it
         // are added.
         e.NewPage();
         e.Ellipse(100, 200, 300, 320, true);
         const int first = e.AddTOCItem(u"\u7b2c\u4e00\u7ae0 <one>", -1, 1, 72);
         e.AddTOCItem(u"Section (1.1)", first, 2, 200);
         const int index = e.AddImageAsResource(TkwGraphic(Gradient(20, 26)));
         e.AddThumbnailImage(index, 1);
         e.AddThumbnailImage(index, 2);
       }},
      {"form fields",
       [](TExtrasEngine& e) {
         e.GetPDFPreferences().SetEmbedTrueTypeFonts(TkwTTFontEmbedding::etfSubset);
         auto text = std::make_unique<TkwPDFTextField>();
         text->Rect = {72, 72, 272, 96};
         text->Value = u"\u00e9t\u00e9 \u0394";
         text->FieldFont.SetColor(0x3366CC);
         // Ownership passes to the engine, so a field has to be filled in completely before this
         // call; the pointer is empty afterwards.
         e.AddFormItem(std::move(text));
         auto box = std::make_unique<TkwPDFCheckBox>();
         box->Rect = {72, 110, 92, 130};
         box->Checked = true;
         e.AddFormItem(std::move(box));
         auto combo = std::make_unique<TkwPDFComboBox>();
         combo->Rect = {72, 140, 272, 164};
         combo->Options = {u"one", u"\u03b4\u03cd\u03bf"};
         combo->SelectedIndex = 1;
         e.AddFormItem(std::move(combo));
         auto button = std::make_unique<TkwPDFPushButton>();
         button->Rect = {72, 180, 172, 204};
         button->Caption = u"Print";
         e.AddFormItem(std::move(button));
         auto radio = std::make_unique<TkwPDFRadioGroup>();
         radio->Buttons.resize(2);
         radio->Buttons[0].Rect = {72, 220, 92, 240};
         radio->Buttons[1].Rect = {102, 220, 122, 240};
         // The first button keeps its default value, while this one has a Greek value, so a state
         // name outside ASCII is validated too.
         radio->Buttons[1].Value = u"\u03bd\u03b1\u03b9";
         radio->SelectedIndex = 1;
         e.AddFormItem(std::move(radio));
       }},
      // Fonts are embedded at PDF/A whatever the preference: the page's text and the signature's.
      {"signed, fonts not asked to be embedded",
       [](TExtrasEngine& e) { e.TextOut(72, 72, u"Signed text, \u00e9t\u00e9"); },
       [](TExtrasEngine& e) {
         // This has to be in setUp, because the signature settings belong to the part that runs
         // before BeginDoc. The embedding preference is deliberately not touched in this case.
         e.GetDigitalSignature().SetEnabled(true);
         TkwSignature& signer = e.GetDigitalSignature().GetSignatureProperties();
         signer.SetCertFileName(std::string(KW_TEST_DATA_DIR) + "/export/signing/rsa2048.pfx");
         signer.SetCertPassword(u"secret");
         signer.SetReason(u"\u0388\u03b3\u03ba\u03c1\u03b9\u03c3\u03b7");
         TkwSigFieldBounds& bounds = e.GetDigitalSignature().GetFieldProperties().GetFieldBounds();
         // A field 200 wide and 60 high that starts below the text drawn at 72.
         bounds.SetLLeft(72);
         bounds.SetLTop(200);
         bounds.SetLRight(272);
         bounds.SetLBotom(260);
       }},
      {"annotations",
       [](TExtrasEngine& e) {
         // Top of the next annotation. Each one takes a band 30 high, and the step of 40 leaves a
         // gap of 10 between neighbours.
         double top = 72;
         const auto add = [&](std::unique_ptr<TkwPDFAnnot> a, std::u16string contents) {
           a->Rect = {72, top, 172, top + 30};
           a->Contents = std::move(contents);
           a->Title = u"Autor \u00e9";
           top += 40;
           e.AddAnnotItem(std::move(a));
         };
         add(std::make_unique<TkwTextAnnot>(), u"A note \u00e9t\u00e9");
         add(std::make_unique<TkwFreeTextAnnot>(), u"Free text");
         auto line = std::make_unique<TkwLineAnnot>();
         // The points are computed from top before add moves it on, so they lie inside the
         // rectangle that add assigns: for this third annotation, from 72,152 to 172,182. The
         // markup and ink annotations below depend on the same order.
         line->Points = {{72, top}, {172, top + 30}};
         add(std::move(line), u"line");
         add(std::make_unique<TkwSquareAnnot>(), u"square");
         add(std::make_unique<TkwCircleAnnot>(), u"circle");
         add(std::make_unique<TkwStampAnnot>(), u"stamp");
         auto markup = std::make_unique<TkwMarkupAnnot>();
         // The corners go left to right along the top and then left to right along the bottom, not
         // round the outline.
         markup->QuadPoints = {{72, top}, {172, top}, {72, top + 30}, {172, top + 30}};
         add(std::move(markup), u"highlight");
         auto ink = std::make_unique<TkwInkAnnot>();
         ink->Points = {{72, top}, {120, top + 20}, {172, top + 10}};
         add(std::move(ink), u"ink");
         auto link = std::make_unique<TkwLinkAnnot>();
         auto uri = std::make_unique<TkwURIAction>();
         uri->URI = u"https://example.org/";
         // The annotation takes over the action, and the annotation itself then passes to the
         // engine.
         link->Action = std::move(uri);
         add(std::move(link), u"");
       }},
      {"custom properties",
       [](TExtrasEngine& e) {
         const auto add = [&](TkwCustomDocInfoSchema schema, std::u16string name, std::u16string value) {
           auto entry = std::make_unique<TkwPDFCustomDocInfo>();
           entry->Schema = schema;
           entry->Name = std::move(name);
           entry->Value = std::move(value);
           e.AddCustomDocInfo(std::move(entry));
         };
         // The ampersand and angle brackets are reserved in XML, so this value tests their
         // escaping in the metadata. PDF/A-1 accepts properties outside the predefined schemas
         // only when the file describes them in an extension schema, which makes names such as
         // Department and Edition the demanding ones.
         add(TkwCustomDocInfoSchema::schAdobePDF, u"Department", u"Ventas & <Norte>");
         add(TkwCustomDocInfoSchema::schAdobePDF, u"Project", u"\u6728");
         add(TkwCustomDocInfoSchema::schBasic, u"Label", u"Final");
         add(TkwCustomDocInfoSchema::schBasic, u"Reviewer", u"Ana");
         add(TkwCustomDocInfoSchema::schDublinCore, u"rights", u"\u00a9 2026");
         add(TkwCustomDocInfoSchema::schDublinCore, u"publisher", u"Tests");
         add(TkwCustomDocInfoSchema::schRightsManagement, u"WebStatement", u"https://example.org/rights");
         add(TkwCustomDocInfoSchema::schPagedText, u"Edition", u"2");
         e.TextOut(72, 72, u"Custom properties");
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    const fs::path file = dir.Path() / "a.pdf";
    TExtrasEngine engine(TkwPDFSubVersion::sPDFA_VER1B);
    // PDF/A-1 wants the document information and the XMP metadata to agree, so these entries, with
    // their accents, Cyrillic letters and an ampersand, are part of what is validated in each
    // case.
    engine.GetDocInfo().SetTitle(u"Informe \u00e1rbol & \u6728");
    engine.GetDocInfo().SetAuthor(u"\u0410\u0432\u0442\u043e\u0440");
    engine.GetDocInfo().SetSubject(u"PDF/A");
    engine.GetDocInfo().SetKeywords(u"a, b");
    engine.GetDocInfo().SetCreator(u"Tests");
    // Most cases leave setUp empty, and calling an empty std::function would throw.
    if (c.setUp) c.setUp(engine);
    engine.BeginDoc();
    c.draw(engine);
    engine.FinishTo(file);
    int status = 0;
    const std::string out =
        RunTool("java -cp '" + classPath + "' org.apache.pdfbox.preflight.Validator_A1b '" + file.string() + "'", status);
    EXPECT_EQ(status, 0) << out;
    // The validator must also say that the file is valid, so an exit status of 0 without a verdict
    // does not pass.
    EXPECT_NE(out.find("is a valid PDF/A-1b file"), std::string::npos) << out;
  }
}

}  // namespace
}  // namespace kw::writer
