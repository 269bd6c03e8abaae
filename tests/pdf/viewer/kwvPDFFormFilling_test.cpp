#include "kwvPDFFormFillingViewerPlugin.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFontInfo>
#include <QFontMetrics>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "CorpusTestUtil.h"
#include "Streams.h"
#include "kwvBuiltins.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDCatalog.h"
#include "kwvPDFDocument.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFFormButtonWidgets.h"
#include "kwvPDFFormChoiceWidgets.h"
#include "kwvPDFFormWidgets.h"
#include "kwvPDFormField.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDTextString.h"
#include "kwvPDPage.h"
#include "kwvViewerBuiltins.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

// A field dictionary that is its own widget, on page object `page`; rect in PDF space.
std::string Field(const std::string& type, const std::string& name, const std::string& rect, int page,
                  const std::string& extra = {}) {
  return "<< /FT /" + type + " /T (" + name + ") /Subtype /Widget /Rect [" + rect + "] /P " + std::to_string(page) +
         " 0 R " + extra + " >>";
}

const std::string kBox = "/AP << /N << /Yes << >> /Off << >> >> >>";

// Pages 3 and 4 (letter); fields 5..: on page 1 text "Name" (default "Nobody"), a signature, check box
// "Paid", read-only text "Code", comb text "Comb" without a maximum length; on page 2 texts "Street" and
// "Town" (MaxLen 4).
std::string TwoPageForm() {
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R]"),
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [10 0 R 11 0 R]"),
      Field("Tx", "Name", "72 692 272 712", 3, "/DV (Nobody)"),
      Field("Sig", "Signed", "300 692 400 712", 3),
      Field("Btn", "Paid", "72 640 90 658", 3, "/V /Off /AS /Off " + kBox),
      Field("Tx", "Code", "72 600 200 620", 3, "/Ff 1 /V (X-1)"),
      Field("Tx", "Comb", "72 560 200 580", 3, "/Ff 16777216 /V (AB)"),
      Field("Tx", "Street", "72 692 372 712", 4),
      Field("Tx", "Town", "72 650 172 670", 4, "/MaxLen 4"),
  };
  return test::BuildTree(std::move(bodies),
                         "/AcroForm << /Fields [5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R 11 0 R] /DA (/Helv 10 Tf 0 g) >>");
}

class FormFillingTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    static std::once_flag once;
    std::call_once(once, [] {
      // Another suite of this program may have registered them already; the registry refuses a second time.
      if (BrevoFramework().LookupViewerController(u"a.pdf") != nullptr) return;
      RegisterBuiltins();
      RegisterViewerBuiltins(BrevoFramework());
    });
  }
  void SetUp() override { ASSERT_TRUE(FFolder.isValid()); }

  void Open(const std::string& bytes) {
    const QString path = FFolder.filePath(QString("form%1.pdf").arg(getpid()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    OpenFile(path);
  }
  void OpenFile(const QString& path) {
    if (FViewer == nullptr) {
      FViewer = std::make_unique<TkwFixedLayoutDocumentViewer>();
      FViewer->SetPreferences(&FPreferences);
      FViewer->resize(900, 700);
      FViewer->show();
    }
    FViewer->LoadFromFile(path.toStdU16String());
    QCoreApplication::processEvents();
  }
  TkwFormFillingViewerPlugin* Plugin() {
    for (const auto& plugin : FViewer->GetPlugins())
      if (auto* form = dynamic_cast<TkwFormFillingViewerPlugin*>(plugin.get())) return form;
    return nullptr;
  }
  // The fields' names of the widgets, in Tab order.
  std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (TkwViewerFormWidget* widget : Plugin()->GetControls()) out.push_back(widget->GetPageElement()->GetFieldName());
    return out;
  }
  TkwViewerFormWidget* Widget(const std::string& name) {
    for (TkwViewerFormWidget* widget : Plugin()->GetControls())
      if (widget->GetPageElement()->GetFieldName() == name) return widget;
    return nullptr;
  }
  // The saved file's field values, by name.
  std::string SavedValue(const std::string& name) {
    MemoryStream out;
    EXPECT_TRUE(FViewer->SaveToStream(out));
    const std::string bytes(reinterpret_cast<const char*>(out.GetMemory()), static_cast<std::size_t>(out.GetSize()));
    test::TModelDoc saved(bytes);
    for (int page = 1; page <= 2; ++page)
      for (int i = 1; TkwPDFormField* field = saved.Doc.GetPage(page)->GetFormField(i); ++i)
        if (field->GetFieldName() == name) return field->GetValue();
    return "<none>";
  }
  void Expect_BoundsOnFields() {
    for (TkwViewerFormWidget* widget : Plugin()->GetControls()) {
      SCOPED_TRACE(widget->GetPageElement()->GetFieldName());
      const int page = widget->GetPageElement()->GetFieldName() == "Street" ||
                               widget->GetPageElement()->GetFieldName() == "Town"
                           ? 2
                           : 1;
      const TRect expected = Plugin()->GetTransferedRect(widget->GetPageElement()->GetBounds(), page);
      EXPECT_EQ(widget->geometry(), QRect(expected.Left, expected.Top, expected.Right - expected.Left,
                                          expected.Bottom - expected.Top));
    }
  }

  // Every widget, radio item and list or combo input covers its field's rectangle on page 1.
  void Expect_EverythingOnFields() {
    const auto rectOf = [this](TkwViewerFormWidget& widget) {
      const TRect r = Plugin()->GetTransferedRect(widget.GetPageElement()->GetBounds(), 1);
      return QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top);
    };
    for (TkwViewerFormWidget* widget : Plugin()->GetControls()) {
      SCOPED_TRACE(widget->GetPageElement()->GetFieldName());
      EXPECT_EQ(widget->geometry(), rectOf(*widget));
      for (TkwViewerFormWidget* part : widget->GetSubWidgets()) {
        EXPECT_EQ(part->geometry(), rectOf(*part));
        EXPECT_TRUE(part->isVisible());
      }
      if (auto* list = dynamic_cast<TkwListBoxFormWidget*>(widget)) {
        EXPECT_EQ(list->GetInput()->geometry(), rectOf(*widget));
      }
      if (auto* combo = dynamic_cast<TkwComboBoxFormWidget*>(widget)) {
        EXPECT_EQ(combo->GetInput()->geometry(), rectOf(*widget));
        EXPECT_EQ(combo->GetInput()->GetItemHeight(), rectOf(*widget).height());
      }
    }
  }
  // Saves the document and reads its fields back with qpdf; empty when qpdf does not run.
  QJsonArray SavedFields();

  QTemporaryDir FFolder;
  TkwViewerPreferences FPreferences;
  std::unique_ptr<TkwFixedLayoutDocumentViewer> FViewer;
};

TEST_F(FormFillingTest, OneWidgetPerTextFieldAndCheckBoxOnItsFieldAtEveryZoomAndRotation) {
  Open(TwoPageForm());
  ASSERT_NE(Plugin(), nullptr);
  // The signature gets none; Tab order is by page, then by the page's field order.
  EXPECT_EQ(Names(), (std::vector<std::string>{"Name", "Paid", "Code", "Comb", "Street", "Town"}));
  EXPECT_NE(dynamic_cast<TkwCheckBoxFormWidget*>(Widget("Paid")), nullptr);
  EXPECT_NE(dynamic_cast<TkwEditFormWidget*>(Widget("Town")), nullptr);
  for (std::size_t i = 0; i < Plugin()->GetControls().size(); ++i)
    EXPECT_EQ(Plugin()->GetControls()[i]->GetTabIndex(), static_cast<int>(i) + 1);
  Expect_BoundsOnFields();
  // The name field is 200 by 20 points: 267 pixels wide at zoom 100.
  FViewer->ZoomTo(100);
  QCoreApplication::processEvents();
  Expect_BoundsOnFields();
  EXPECT_NEAR(Widget("Name")->width(), 267, 1);
  FViewer->ZoomTo(200);
  QCoreApplication::processEvents();
  Expect_BoundsOnFields();
  EXPECT_NEAR(Widget("Name")->width(), 533, 1);
  FViewer->Rotate(TkwRotationAngle::raCW90);
  QCoreApplication::processEvents();
  Expect_BoundsOnFields();
  EXPECT_NEAR(Widget("Name")->height(), 533, 1);
  EXPECT_NEAR(Widget("Name")->width(), 53, 1);
}

// Widgets flagged Hidden (bit 2) or NoView (bit 6) get no input, also with Print set; Invisible, Print and
// the other bits leave a field editable.
TEST_F(FormFillingTest, HiddenAndNoViewFieldsGetNoWidget) {
  struct TCase {
    const char* Name;
    int Flags;
  };
  const TCase cases[] = {{"Hidden", 2}, {"HiddenPrint", 6}, {"NoView", 32}, {"NoViewPrint", 36},
                         {"Print", 4},  {"Invisible", 1},   {"NoZoom", 8},  {"ReadOnly", 64}};
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", ""};
  std::string annots;
  std::string fields;
  int y = 700;
  for (const TCase& c : cases) {
    const std::string ref = std::to_string(bodies.size() + 2) + " 0 R ";
    annots += ref;
    bodies.push_back(Field("Tx", c.Name, "72 " + std::to_string(y) + " 272 " + std::to_string(y + 20), 3,
                           "/V (-1) /F " + std::to_string(c.Flags)));
    y -= 30;
  }
  bodies[1] = test::Page(2, "/MediaBox [0 0 612 792] /Annots [" + annots + "]");
  Open(test::BuildTree(std::move(bodies), "/AcroForm << /Fields [" + annots + "] /DA (/Helv 10 Tf 0 g) >>"));
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Print", "Invisible", "NoZoom", "ReadOnly"}));
}

TEST_F(FormFillingTest, NoWidgetsWithoutFormFilling) {
  FPreferences.SetAllowedOperations(TkwViewerOperations{TkwViewerOperation::voCommenting});
  Open(TwoPageForm());
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_TRUE(Plugin()->GetControls().empty());
}

TEST_F(FormFillingTest, TypingAndLeavingWritesTheValueAsUnicodeText) {
  Open(TwoPageForm());
  std::vector<TkwDocItemActivity> activities;
  FViewer->SetOnDocItemActivity([&](QObject&, TkwDocItemActivityEventArgs& args) {
    activities.push_back(args.GetActivity());
  });
  auto* name = dynamic_cast<TkwEditFormWidget*>(Widget("Name"));
  ASSERT_NE(name, nullptr);
  // An empty field shows its default; leaving it unchanged writes nothing and says nothing.
  name->ActivateInput();
  ASSERT_NE(name->GetInput(), nullptr);
  EXPECT_EQ(name->GetInput()->toPlainText(), "Nobody");
  EXPECT_EQ(name->GetInput()->geometry(), name->geometry());
  name->InputExit();
  EXPECT_TRUE(name->GetInput()->isHidden());
  EXPECT_TRUE(activities.empty());
  EXPECT_EQ(name->GetPageElement()->GetValue(), "");

  const std::string typed = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1 \xE6\x9D\xB1\xE4\xBA\xAC";  // Greek, Japanese
  name->ActivateInput();
  name->GetInput()->setPlainText(QString::fromUtf8(typed));
  name->InputExit();
  EXPECT_EQ(name->GetValue(), UTF8ToUnicode(typed));
  EXPECT_EQ(activities, std::vector<TkwDocItemActivity>{TkwDocItemActivity::ffaValueChange});
  EXPECT_EQ(SavedValue("Name"), typed);
  // The widget paints with the value.
  EXPECT_FALSE(name->grab().isNull());
}

// Widgets that /Fields does not reach are fields all the same: one of its own without /P, and the kid of a
// parent field that /Fields does not list, each get an input on their rectangle after the listed field; a
// widget without any /FT gets none. A value typed into the kid goes into its own dictionary and the saved file.
TEST_F(FormFillingTest, WidgetsOutsideTheFieldTreeGetInputsAndSaveTheirValues) {
  Open(test::BuildTree(
      {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
       test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R 8 0 R]"),
       Field("Tx", "Listed", "72 692 272 712", 3),
       "<< /FT /Tx /T (Orphan) /Subtype /Widget /Rect [72 640 272 660] >>",
       "<< /T (kid) /Parent 7 0 R /Subtype /Widget /P 3 0 R /Rect [72 600 272 620] >>",
       "<< /T (Unlisted) /FT /Tx /V (before) /Kids [6 0 R] >>",
       "<< /Subtype /Widget /P 3 0 R /Rect [72 560 272 580] >>"},
      "/AcroForm << /Fields [4 0 R] /DA (/Helv 10 Tf 0 g) >>"));
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Listed", "Orphan", "kid"}));
  Expect_BoundsOnFields();
  // Measured down from the top of the page that lists it.
  const TRect orphan = Widget("Orphan")->GetPageElement()->GetBounds();
  EXPECT_EQ(std::vector<int>({orphan.Left, orphan.Top, orphan.Right, orphan.Bottom}),
            std::vector<int>({72, 152, 272, 132}));
  auto* kid = dynamic_cast<TkwEditFormWidget*>(Widget("kid"));
  ASSERT_NE(kid, nullptr);
  kid->ActivateInput();
  ASSERT_NE(kid->GetInput(), nullptr);
  EXPECT_EQ(kid->GetInput()->toPlainText(), "before");
  kid->GetInput()->setPlainText("after");
  kid->InputExit();
  EXPECT_EQ(SavedValue("kid"), "after");
}

// The rows and columns of the dark pixels of an image; empty when there are none.
QRect DarkBounds(const QImage& image) {
  QRect bounds;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (qGray(image.pixel(x, y)) < 96) bounds |= QRect(x, y, 1, 1);
  return bounds;
}

// A single-line field of automatic font size (/DA size 0) paints and edits its text in the largest font whose
// line fits the field's height, on one line centred in it, at every zoom; a fixed size shows at the page's
// scale, and a multi-line field of automatic size at 12 points.
TEST_F(FormFillingTest, AutomaticFontSizeFillsTheFieldHeight) {
  Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R]"),
                        Field("Tx", "Auto", "72 650 372 686", 3, "/DA (/Helv 0 Tf 0 g)"),
                        Field("Tx", "Fixed", "72 600 372 636", 3, "/DA (/Helv 10 Tf 0 g)"),
                        Field("Tx", "Multi", "72 500 372 580", 3, "/Ff 4096 /DA (/Helv 0 Tf 0 g)")},
                       "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /DR << /Font << /Helv << /Type /Font "
                       "/Subtype /Type1 /BaseFont /Helvetica >> >> >> >>"));
  auto* automatic = dynamic_cast<TkwEditFormWidget*>(Widget("Auto"));
  auto* fixed = dynamic_cast<TkwEditFormWidget*>(Widget("Fixed"));
  auto* multi = dynamic_cast<TkwEditFormWidget*>(Widget("Multi"));
  ASSERT_TRUE(automatic != nullptr && fixed != nullptr && multi != nullptr);
  EXPECT_TRUE(automatic->GetIsAutoSized());
  EXPECT_FALSE(fixed->GetIsAutoSized());
  EXPECT_FALSE(multi->GetIsAutoSized());
  for (const int zoom : {100, 200, 50}) {
    SCOPED_TRACE(zoom);
    FViewer->ZoomTo(zoom);
    QCoreApplication::processEvents();
    const int room = automatic->height() - 4;  // inside a border and a padding of a pixel each
    QFont font = automatic->TextFont();
    EXPECT_FALSE(font.bold());
    EXPECT_LE(QFontMetrics(font).height(), room);
    font.setPixelSize(font.pixelSize() + 1);
    EXPECT_GT(QFontMetrics(font).height(), room);  // the largest that fits
    // Points at the widgets' pixels per point (both 36 points high).
    EXPECT_NEAR(fixed->TextFont().pixelSize(), 10.0 * fixed->height() / 36, 1.5);
    EXPECT_NEAR(multi->TextFont().pixelSize(), 12.0 * multi->height() / 80, 1.5);

    // Typed, then left: the capitals fill about half the height, their middle near the field's.
    automatic->ActivateInput();
    EXPECT_EQ(automatic->GetInput()->font(), automatic->TextFont());
    automatic->GetInput()->setPlainText("MMMM");
    automatic->GetInput()->setCursorWidth(0);  // no caret in the picture
    // The input shows the same line where the widget paints it, inside its focus frame.
    const QRect inside = automatic->GetInput()->contentsRect();
    const QRect typed = DarkBounds(automatic->GetInput()->grab(inside).toImage()).translated(inside.topLeft());
    fixed->ActivateInput();  // as a click into the next field: the first one is left
    EXPECT_TRUE(automatic->GetInput()->isHidden());
    automatic->repaint();
    const QRect painted = DarkBounds(automatic->grab().toImage());
    for (const auto& [name, text] : {std::pair{"painted", painted}, std::pair{"typed", typed}}) {
      SCOPED_TRACE(name);
      ASSERT_FALSE(text.isEmpty());
      EXPECT_GE(text.height() * 100, automatic->height() * 40) << text.height() << " of " << automatic->height();
      EXPECT_LE(std::abs(2 * text.center().y() - automatic->height()), automatic->height() * 30 / 100);
      EXPECT_LE(text.left(), automatic->height());  // left-justified
    }
    EXPECT_NEAR(typed.height(), painted.height(), 2);
    EXPECT_NEAR(typed.top(), painted.top(), 3);
  }
}

// A field paints and edits its value in the face, size and colour of its /DA (size 0: fitted to the height),
// whatever appearance it has of its own where the form asks viewers to make appearances; in a form that does
// not ask, too.
TEST_F(FormFillingTest, FieldsWhoseAppearanceTheViewerMakesUseTheirDefaultAppearance) {
  const std::string fonts =
      "/DR << /Font << /TiRo << /Type /Font /Subtype /Type1 /BaseFont /Times-Roman >> "
      "/Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>";
  const auto form = [&fonts](const std::string& need) {
    return test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                            test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R]"),
                            Field("Tx", "Times", "72 650 372 686", 3, "/V (MMMM) /DA (/TiRo 24 Tf 0 0 1 rg)"),
                            Field("Tx", "Auto", "72 600 372 636", 3, "/V (MMMM) /DA (/Helv 0 Tf 1 0 0 rg)"),
                            Field("Tx", "Drawn", "72 550 372 586", 3,
                                  "/V (MMMM) /DA (/TiRo 24 Tf 0 0 1 rg) /AP << /N 7 0 R >>"),
                            "<< /Length 0 /Subtype /Form /BBox [0 0 300 36] >>\nstream\n\nendstream"},
                           "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] " + need + " " + fonts + " >>");
  };
  Open(form("/NeedAppearances true"));
  auto* times = dynamic_cast<TkwEditFormWidget*>(Widget("Times"));
  auto* automatic = dynamic_cast<TkwEditFormWidget*>(Widget("Auto"));
  auto* drawn = dynamic_cast<TkwEditFormWidget*>(Widget("Drawn"));
  ASSERT_TRUE(times != nullptr && automatic != nullptr && drawn != nullptr);
  EXPECT_TRUE(times->GetUsesDA());
  EXPECT_TRUE(automatic->GetUsesDA());
  // Its own (empty) appearance does not count where the form asks for them to be made.
  EXPECT_TRUE(drawn->GetUsesDA());
  EXPECT_FALSE(drawn->TextFont().bold());
  for (const int zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    FViewer->ZoomTo(zoom);
    QCoreApplication::processEvents();
    const QFont face = times->TextFont();
    EXPECT_FALSE(face.bold());
    EXPECT_EQ(face.family(), QStringLiteral("Times"));
    // 24 points at the widget's pixels per point (36 points high).
    EXPECT_NEAR(face.pixelSize(), 24.0 * times->height() / 36, 1.5);
    EXPECT_EQ(times->TextColor(), QColor(0, 0, 255));
    EXPECT_EQ(automatic->TextColor(), QColor(255, 0, 0));
    EXPECT_GE(QFontMetrics(automatic->TextFont()).height(), automatic->height() - 8);
    // Painted in the /DA's colour.
    times->repaint();
    const QImage image = times->grab().toImage();
    int blue = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const QColor c = image.pixelColor(x, y);
        blue += c.blue() > 200 && c.red() < 80 && c.green() < 80;
      }
    EXPECT_GT(blue, 20);
    // Edited in the same face and colour.
    times->ActivateInput();
    EXPECT_EQ(times->GetInput()->font(), face);
    EXPECT_EQ(times->GetInput()->palette().color(QPalette::Text), QColor(0, 0, 255));
    automatic->ActivateInput();
  }
  Open(form("/NeedAppearances false"));
  auto* plain = dynamic_cast<TkwEditFormWidget*>(Widget("Times"));
  ASSERT_NE(plain, nullptr);
  EXPECT_TRUE(plain->GetUsesDA());
  EXPECT_FALSE(plain->TextFont().bold());
  EXPECT_EQ(plain->TextFont().family(), QStringLiteral("Times"));
  EXPECT_NEAR(plain->TextFont().pixelSize(), 24.0 * plain->height() / 36, 1.5);
}

TEST_F(FormFillingTest, InputLimitsReadOnlyAndCombWithoutLength) {
  Open(TwoPageForm());
  auto* town = dynamic_cast<TkwEditFormWidget*>(Widget("Town"));
  ASSERT_NE(town, nullptr);
  town->ActivateInput();
  QTest::keyClicks(town->GetInput(), "Londres");
  EXPECT_EQ(town->GetInput()->toPlainText(), "Lond");
  town->InputExit();
  EXPECT_EQ(town->GetPageElement()->GetValue(), "Lond");

  auto* code = dynamic_cast<TkwEditFormWidget*>(Widget("Code"));
  ASSERT_NE(code, nullptr);
  code->ActivateInput();
  EXPECT_FALSE(code->GetInput()->isEnabled());
  EXPECT_EQ(code->GetInput()->toPlainText(), "X-1");

  // A comb field without a maximum length draws as a plain field.
  auto* comb = dynamic_cast<TkwEditFormWidget*>(Widget("Comb"));
  ASSERT_NE(comb, nullptr);
  EXPECT_FALSE(comb->GetIsCombed());
  comb->repaint();
  EXPECT_FALSE(comb->grab().isNull());
}

TEST_F(FormFillingTest, TabAndShiftTabVisitEveryWidgetInOrderAndWrap) {
  Open(TwoPageForm());
  TkwFormFillingViewerPlugin* plugin = Plugin();
  const int count = static_cast<int>(plugin->GetControls().size());
  ASSERT_EQ(count, 6);
  SendViewerMessage(plugin, kPluginMsgTabReleased, FViewer->GetPageManager().GetCachedPages().GetItem(0));
  EXPECT_EQ(plugin->GetCurrentTabIndex(), 1);
  auto* name = dynamic_cast<TkwEditFormWidget*>(Widget("Name"));
  ASSERT_NE(name->GetInput(), nullptr);
  // Tab in an input reaches the plug-in and is not typed.
  QTest::keyClick(name->GetInput(), Qt::Key_Tab);
  EXPECT_EQ(plugin->GetCurrentTabIndex(), 2);
  EXPECT_EQ(name->GetInput()->toPlainText(), "Nobody");
  std::vector<int> visited;
  for (int i = 0; i < count; ++i) {
    plugin->FocusNext();
    visited.push_back(plugin->GetCurrentTabIndex());
  }
  EXPECT_EQ(visited, (std::vector<int>{3, 4, 5, 6, 1, 2}));
  visited.clear();
  for (int i = 0; i < count; ++i) {
    plugin->FocusPrevious();
    visited.push_back(plugin->GetCurrentTabIndex());
  }
  EXPECT_EQ(visited, (std::vector<int>{1, 6, 5, 4, 3, 2}));
  auto* town = dynamic_cast<TkwEditFormWidget*>(Widget("Town"));
  plugin->FocusFirst();
  QTest::keyClick(name->GetInput(), Qt::Key_Backtab, Qt::ShiftModifier);
  EXPECT_EQ(plugin->GetCurrentTabIndex(), 6);
  EXPECT_TRUE(town->GetInput()->isVisible());
}

TEST_F(FormFillingTest, CheckBoxTogglesAndFollowsItsDataLink) {
  TkwDataSet data;
  TkwDataField& paid = data.AddField(u"Paid");
  data.Open();
  data.Edit();
  paid.SetValue(QString("Y"));
  data.Post();
  TkwDataSource source(&data);
  FViewer.reset();
  // The links exist before the widgets: the mapping is set on the viewer's link for the field.
  auto viewer = std::make_unique<TkwFixedLayoutDocumentViewer>();
  viewer->SetFieldDataSource(&source);
  TkwFieldDataLink& link = viewer->FieldMapping(u"Paid");
  link.SetDataSource(&source);
  link.SetDataFieldName(u"Paid");
  link.GetValueMappings().AddOrSetValue(QString("True"), QString("Y"));
  link.GetValueMappings().AddOrSetValue(QString("False"), QString("N"));
  FViewer = std::move(viewer);
  FViewer->SetPreferences(&FPreferences);
  FViewer->resize(900, 700);
  FViewer->show();
  const QString path = FFolder.filePath(QString("box%1.pdf").arg(getpid()));
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  const std::string bytes = TwoPageForm();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
  file.close();
  FViewer->LoadFromFile(path.toStdU16String());
  QCoreApplication::processEvents();

  auto* box = dynamic_cast<TkwCheckBoxFormWidget*>(Widget("Paid"));
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetChecked());
  EXPECT_EQ(box->GetCheckSymbol(), u"\u2714");
  auto* field = dynamic_cast<TkwPDFormCheckBox*>(box->GetPageElement());
  EXPECT_TRUE(field->GetIsChecked());
  QTest::mouseClick(box, Qt::LeftButton);
  EXPECT_FALSE(box->GetChecked());
  EXPECT_FALSE(field->GetIsChecked());
  EXPECT_EQ(paid.GetValue().toString(), "N");
  data.Post();
  link.SetDataSource(nullptr);
}

TEST_F(FormFillingTest, FreedPanelsLoseTheirWidgetsAndNewOnesGetNewWidgets) {
  // Eight pages, text fields on the first and the last.
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R 9 0 R 10 0 R] /Count 8 >>"};
  for (int i = 0; i < 8; ++i)
    bodies.push_back(test::Page(2, i == 0 ? "/MediaBox [0 0 612 792] /Annots [11 0 R]"
                                   : i == 7 ? "/MediaBox [0 0 612 792] /Annots [12 0 R]"
                                            : "/MediaBox [0 0 612 792]"));
  bodies.push_back(Field("Tx", "First", "72 692 272 712", 3));
  bodies.push_back(Field("Tx", "Last", "72 692 272 712", 10));
  Open(test::BuildTree(std::move(bodies), "/AcroForm << /Fields [11 0 R 12 0 R] >>"));
  TkwFormFillingViewerPlugin* plugin = Plugin();
  EXPECT_EQ(Names(), std::vector<std::string>{"First"});
  auto* first = dynamic_cast<TkwEditFormWidget*>(Widget("First"));
  first->ActivateInput();
  FViewer->LastPage();
  QCoreApplication::processEvents();
  EXPECT_EQ(Names(), std::vector<std::string>{"Last"});
  EXPECT_EQ(Plugin()->GetControls()[0]->GetTabIndex(), 1);
  FViewer->ZoomTo(150);
  QCoreApplication::processEvents();
  FViewer->FirstPage();
  QCoreApplication::processEvents();
  EXPECT_EQ(Names(), std::vector<std::string>{"First"});
  plugin->FocusNext();
  FViewer->ZoomTo(100);
  QCoreApplication::processEvents();
  Expect_BoundsOnFields();
}

// The fields qpdf reads from a file (its JSON "acroform" key); empty when qpdf does not run.
QJsonArray QpdfFields(const QString& path) {
  QProcess qpdf;
  qpdf.start("qpdf", {"--json", "--json-key=acroform", path});
  if (!qpdf.waitForFinished(60000) || qpdf.exitStatus() != QProcess::NormalExit) return {};
  return QJsonDocument::fromJson(qpdf.readAllStandardOutput()).object()["acroform"].toObject()["fields"].toArray();
}

QJsonArray FormFillingTest::SavedFields() {
  const QString saved = FFolder.filePath(QString("saved%1.pdf").arg(getpid()));
  EXPECT_TRUE(FViewer->SaveToFile(saved.toStdU16String()));
  return QpdfFields(saved);
}

// A kid widget of a radio group on page 3, in state `state` with `on` its on state.
std::string RadioKid(int parent, const std::string& rect, const std::string& on, const std::string& state) {
  return "<< /Subtype /Widget /Parent " + std::to_string(parent) + " 0 R /P 3 0 R /Rect [" + rect + "] /AS /" +
         state + " /MK << /CA (l) >> /AP << /N << /" + on + " << >> /Off << >> >> >> >>";
}

// One page (3); fields: radio group "Size" (S, M, L; M selected; one must stay selected), read-only radio
// group "Mode" (A, B; none selected), push button "Send" captioned "Пуск", combo "City" with Cyrillic options
// and a value that is none of them, list "Fruit" (Pear selected) and multi-selection list "Colours" (Red and
// Blue selected).
std::string ButtonsAndChoices() {
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R 7 0 R 9 0 R 10 0 R 11 0 R 12 0 R 13 0 R 14 0 R]"),
      "<< /FT /Btn /Ff 49152 /T (Size) /V /M /Kids [5 0 R 6 0 R 7 0 R] >>",
      RadioKid(4, "72 700 86 714", "S", "Off"),
      RadioKid(4, "100 700 114 714", "M", "M"),
      RadioKid(4, "128 700 142 714", "L", "Off"),
      "<< /FT /Btn /Ff 49153 /T (Mode) /V /Off /Kids [9 0 R 10 0 R] >>",
      RadioKid(8, "72 660 86 674", "A", "Off"),
      RadioKid(8, "100 660 114 674", "B", "Off"),
      Field("Btn", "Send", "300 700 400 724", 3, "/Ff 65536 /MK << /CA <FEFF041F04430441043A> >>"),
      Field("Ch", "City", "72 600 272 620", 3,
            "/Ff 131072 /V (Paris) /Opt [<FEFF041C043E0441043A04320430> <FEFF041E043C0441043A>]"),
      Field("Ch", "Fruit", "72 500 200 560", 3, "/Opt [(Apple) (Pear) (Plum)] /V (Pear)"),
      Field("Ch", "Colours", "300 500 428 560", 3, "/Ff 2097152 /Opt [(Red) (Green) (Blue)] /V [(Red) (Blue)]"),
  };
  return test::BuildTree(std::move(bodies), "/AcroForm << /Fields [4 0 R 8 0 R 11 0 R 12 0 R 13 0 R 14 0 R] >>");
}

// The saved fields by full name: value, and for radio kids their appearance states in order.
struct TSavedForm {
  std::map<QString, QJsonValue> Values;
  std::map<QString, std::vector<QString>> States;
};

TSavedForm ReadSaved(const QJsonArray& fields) {
  TSavedForm out;
  for (const QJsonValue& field : fields) {
    const QString name = field["fullname"].toString();
    out.Values[name] = field["value"];
    if (field["isradiobutton"].toBool())
      out.States[name].push_back(field["annotation"].toObject()["appearancestate"].toString());
  }
  return out;
}

TEST_F(FormFillingTest, EveryFieldKindGetsItsWidgetOnItsFieldAtEveryZoomAndRotation) {
  Open(ButtonsAndChoices());
  ASSERT_NE(Plugin(), nullptr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"Size", "Mode", "Send", "City", "Fruit", "Colours"}));
  auto* size = dynamic_cast<TkwRadioGroupFormWidget*>(Widget("Size"));
  ASSERT_NE(size, nullptr);
  EXPECT_TRUE(size->isHidden());
  ASSERT_EQ(size->GetInput().size(), 3u);
  EXPECT_NE(dynamic_cast<TkwComboBoxFormWidget*>(Widget("City")), nullptr);
  EXPECT_NE(dynamic_cast<TkwListBoxFormWidget*>(Widget("Fruit")), nullptr);
  // The push button stands on the panel with its caption.
  auto* send = dynamic_cast<TkwPushButtonFormWidget*>(Widget("Send"));
  ASSERT_NE(send, nullptr);
  EXPECT_TRUE(send->isVisible());
  EXPECT_EQ(send->GetCaption(), QString::fromUtf8("\xD0\x9F\xD1\x83\xD1\x81\xD0\xBA"));
  EXPECT_EQ(send->GetPenWidth(), 3);
  EXPECT_FALSE(send->grab().isNull());
  Expect_EverythingOnFields();
  FViewer->ZoomTo(200);
  QCoreApplication::processEvents();
  Expect_EverythingOnFields();
  FViewer->Rotate(TkwRotationAngle::raCW90);
  QCoreApplication::processEvents();
  Expect_EverythingOnFields();
  // Rotated a quarter turn, the 200 by 20 point combo stands 533 pixels high.
  EXPECT_NEAR(Widget("City")->height(), 533, 1);
}

TEST_F(FormFillingTest, RadioItemsSelectOneOptionAndWriteIt) {
  Open(ButtonsAndChoices());
  auto* size = dynamic_cast<TkwRadioGroupFormWidget*>(Widget("Size"));
  auto* mode = dynamic_cast<TkwRadioGroupFormWidget*>(Widget("Mode"));
  ASSERT_NE(size, nullptr);
  ASSERT_NE(mode, nullptr);
  const std::vector<TkwRadioItemFormWidget*> items = size->GetInput();
  const auto checked = [](const std::vector<TkwRadioItemFormWidget*>& list) {
    std::vector<bool> out;
    for (TkwRadioItemFormWidget* item : list) out.push_back(item->GetChecked());
    return out;
  };
  EXPECT_EQ(checked(items), (std::vector<bool>{false, true, false}));
  // A group whose value is Off shows every item empty.
  EXPECT_EQ(checked(mode->GetInput()), (std::vector<bool>{false, false}));
  EXPECT_EQ(items[1]->GetSymbolText(), u"\u25C9");
  EXPECT_EQ(items[0]->GetSymbolText(), u"\u25CB");

  // The checked item of a field that needs a selection stays checked.
  QTest::mouseClick(items[1], Qt::LeftButton);
  EXPECT_EQ(checked(items), (std::vector<bool>{false, true, false}));
  QTest::mouseClick(items[2], Qt::LeftButton);
  EXPECT_EQ(checked(items), (std::vector<bool>{false, false, true}));
  EXPECT_EQ(size->GetPageElement()->GetValue(), "L");
  // A read-only group cannot be changed.
  QTest::mouseClick(mode->GetInput()[0], Qt::LeftButton);
  EXPECT_EQ(checked(mode->GetInput()), (std::vector<bool>{false, false}));
  EXPECT_EQ(mode->GetPageElement()->GetValue(), "Off");
  EXPECT_FALSE(items[2]->grab().isNull());

  const QJsonArray fields = SavedFields();
  if (fields.isEmpty()) GTEST_SKIP() << "qpdf did not run";
  const TSavedForm saved = ReadSaved(fields);
  EXPECT_EQ(saved.Values.at("Size").toString(), "/L");
  EXPECT_EQ(saved.States.at("Size"), (std::vector<QString>{"/Off", "/Off", "/L"}));
  EXPECT_EQ(saved.Values.at("Mode").toString(), "/Off");
}

TEST_F(FormFillingTest, ARadioGroupOverTwoPagesShowsEachPageItsOwnItems) {
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [6 0 R]"),
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [7 0 R]"),
      "<< /FT /Btn /Ff 32768 /T (Side) /V /Left /Kids [6 0 R 7 0 R] >>",
      RadioKid(5, "72 700 86 714", "Left", "Left"),
      "<< /Subtype /Widget /Parent 5 0 R /P 4 0 R /Rect [300 600 314 614] /AS /Off /AP << /N << /Right << >> "
      "/Off << >> >> >> >>",
  };
  Open(test::BuildTree(std::move(bodies), "/AcroForm << /Fields [5 0 R] >>"));
  ASSERT_EQ(Names(), (std::vector<std::string>{"Side", "Side"}));
  for (int page = 1; page <= 2; ++page) {
    SCOPED_TRACE(page);
    const std::vector<TkwViewerFormWidget*> items = Plugin()->GetControls()[page - 1]->GetSubWidgets();
    ASSERT_EQ(items.size(), 1u);
    auto* item = dynamic_cast<TkwRadioItemFormWidget*>(items[0]);
    EXPECT_EQ(item->GetIndex(), page - 1);
    EXPECT_EQ(item->GetChecked(), page == 1);
    const TRect r = Plugin()->GetTransferedRect(item->GetPageElement()->GetBounds(), page);
    EXPECT_EQ(item->geometry(), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
  }
  // The group has one value: choosing on page 2 clears the item on page 1.
  const auto item = [this](int page) {
    return dynamic_cast<TkwRadioItemFormWidget*>(Plugin()->GetControls()[page - 1]->GetSubWidgets()[0]);
  };
  QTest::mouseClick(item(2), Qt::LeftButton);
  EXPECT_TRUE(item(2)->GetChecked());
  EXPECT_FALSE(item(1)->GetChecked());
  EXPECT_EQ(item(1)->GetSymbolText(), u"\u25CB");
}

// Kids without /P lie on the page whose /Annots lists them, on their rectangles turned against that page's
// top (the second page is half as high as the first), and a click on each chooses it.
TEST_F(FormFillingTest, RadioKidsWithoutPageSitOnThePageListingThem) {
  const auto kid = [](const std::string& rect, const std::string& on) {
    return "<< /Subtype /Widget /Parent 5 0 R /Rect [" + rect + "] /AS /Off /AP << /N << /" + on +
           " << >> /Off << >> >> >> >>";
  };
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      test::Page(2, "/MediaBox [0 0 612 792] /Annots [6 0 R 8 0 R]"),
      test::Page(2, "/MediaBox [0 0 612 396] /Annots [7 0 R]"),
      "<< /FT /Btn /Ff 49152 /T (Side) /V /Off /Kids [6 0 R 7 0 R 8 0 R] >>",
      kid("72 700 86 714", "Left"),
      kid("300 300 314 314", "Right"),
      kid("72 600 86 614", "Middle"),
  };
  Open(test::BuildTree(std::move(bodies), "/AcroForm << /Fields [5 0 R] >>"));
  ASSERT_EQ(Names(), (std::vector<std::string>{"Side", "Side"}));
  struct TCase {
    int Page, Index;
    TRect Points;  // left, the upper edge down from the page's top, right, the lower edge
  };
  const TCase cases[] = {{1, 0, {72, 792 - 714, 86, 792 - 700}},
                         {1, 2, {72, 792 - 614, 86, 792 - 600}},
                         {2, 1, {300, 396 - 314, 314, 396 - 300}}};
  const auto item = [this](int page, int index) -> TkwRadioItemFormWidget* {
    for (TkwViewerFormWidget* part : Plugin()->GetControls()[page - 1]->GetSubWidgets())
      if (auto* radio = dynamic_cast<TkwRadioItemFormWidget*>(part); radio != nullptr && radio->GetIndex() == index)
        return radio;
    return nullptr;
  };
  EXPECT_EQ(Plugin()->GetControls()[0]->GetSubWidgets().size(), 2u);
  EXPECT_EQ(Plugin()->GetControls()[1]->GetSubWidgets().size(), 1u);
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    TkwRadioItemFormWidget* radio = item(c.Page, c.Index);
    ASSERT_NE(radio, nullptr);
    const TRect r = Plugin()->GetTransferedRect(c.Points, c.Page);
    EXPECT_EQ(radio->geometry(), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
  }
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    QTest::mouseClick(item(c.Page, c.Index), Qt::LeftButton);
    for (const TCase& other : cases) EXPECT_EQ(item(other.Page, other.Index)->GetChecked(), &other == &c);
  }
}

// A focused check box shows its mark however small the zoom makes it: an 8-point box, ticked, against itself
// once the focus has gone on to the text field.
TEST_F(FormFillingTest, AFocusedCheckBoxShowsItsMarkAtEveryZoom) {
  Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R]"),
                        Field("Btn", "Box", "72 700 80 708", 3, "/V /Yes /AS /Yes " + kBox),
                        Field("Tx", "Name", "72 600 272 620", 3)},
                       "/AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 10 Tf 0 g) >>"));
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  const auto dark = [](const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 96;
    return count;
  };
  for (const int zoom : {50, 100, 200}) {
    SCOPED_TRACE(zoom);
    FViewer->ZoomTo(zoom);
    QCoreApplication::processEvents();
    auto* box = dynamic_cast<TkwCheckBoxFormWidget*>(Widget("Box"));
    ASSERT_NE(box, nullptr);
    Plugin()->FocusFirst();
    ASSERT_TRUE(box->hasFocus());
    const QImage focused = box->grab().toImage();
    Plugin()->FocusNext();
    ASSERT_FALSE(box->hasFocus());
    const QImage plain = box->grab().toImage();
    // A line round the box: more dark pixels, some of them on each side of its middle.
    EXPECT_GE(dark(focused), dark(plain) + std::min(focused.width(), focused.height()));
    QImage changed(focused.size(), QImage::Format_Grayscale8);
    for (int y = 0; y < focused.height(); ++y)
      for (int x = 0; x < focused.width(); ++x)
        changed.setPixel(x, y, focused.pixel(x, y) != plain.pixel(x, y) ? 0 : 255);
    const int w = focused.width(), h = focused.height();
    EXPECT_LT(dark(changed.copy(0, 0, w / 2, h)), dark(changed)) << "right half";
    EXPECT_LT(dark(changed.copy(0, 0, w, h / 2)), dark(changed)) << "lower half";
    EXPECT_GT(dark(changed.copy(0, 0, w / 2, h)), 0) << "left half";
    EXPECT_GT(dark(changed.copy(0, 0, w, h / 2)), 0) << "upper half";
  }
}

// Tab to a field below the view scrolls it into view; Tab back to the first scrolls up to it again.
TEST_F(FormFillingTest, TabBringsAFieldOutsideTheViewIntoIt) {
  Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R]"),
                        Field("Tx", "Top", "72 740 272 760", 3), Field("Tx", "Bottom", "72 40 272 60", 3)},
                       "/AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 10 Tf 0 g) >>"));
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  FViewer->ZoomTo(200);
  FViewer->GotoVScrollPos(0);
  QCoreApplication::processEvents();
  const auto inView = [this](const std::string& name) {
    TkwViewerFormWidget* widget = Widget(name);
    if (widget == nullptr) return false;
    const QRect r(widget->mapTo(FViewer->GetViewport(), QPoint(0, 0)), widget->size());
    return r.top() >= 0 && r.bottom() < FViewer->GetClientHeight() && r.left() >= 0 &&
           r.right() < FViewer->GetClientWidth();
  };
  Plugin()->FocusFirst();
  ASSERT_TRUE(inView("Top"));
  ASSERT_FALSE(inView("Bottom"));
  const int top = FViewer->GetVScrollPos();
  Plugin()->FocusNext();
  QCoreApplication::processEvents();
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 2);
  EXPECT_GT(FViewer->GetVScrollPos(), top);
  EXPECT_TRUE(inView("Bottom"));
  Plugin()->FocusNext();
  QCoreApplication::processEvents();
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 1);
  EXPECT_TRUE(inView("Top"));
}

TEST_F(FormFillingTest, ChoicesAreWrittenWhenTheInputIsLeftAfterAChoice) {
  Open(ButtonsAndChoices());
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  auto* city = dynamic_cast<TkwComboBoxFormWidget*>(Widget("City"));
  auto* fruit = dynamic_cast<TkwListBoxFormWidget*>(Widget("Fruit"));
  auto* colours = dynamic_cast<TkwListBoxFormWidget*>(Widget("Colours"));
  ASSERT_TRUE(city != nullptr && fruit != nullptr && colours != nullptr);
  // The options are shown as Unicode text; a value that is no option shows the first.
  ASSERT_EQ(city->GetInput()->count(), 2);
  EXPECT_EQ(city->GetInput()->currentText(), QString::fromUtf8("\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0"));
  EXPECT_EQ(fruit->GetInput()->selectionMode(), QAbstractItemView::SingleSelection);
  EXPECT_EQ(colours->GetInput()->selectionMode(), QAbstractItemView::ExtendedSelection);
  EXPECT_EQ(fruit->GetInput()->selectedItems().size(), 1);
  EXPECT_EQ(fruit->GetInput()->currentRow(), 1);
  EXPECT_EQ(colours->GetInput()->selectedItems().size(), 2);

  // Passing through the inputs without choosing writes nothing.
  for (TkwViewerFormWidget* widget : {static_cast<TkwViewerFormWidget*>(city), static_cast<TkwViewerFormWidget*>(fruit),
                                      static_cast<TkwViewerFormWidget*>(colours)}) {
    ASSERT_TRUE(widget->GetWidgetManager() != nullptr);
    widget->FocusWidget();
  }
  city->FocusWidget();
  EXPECT_EQ(city->GetPageElement()->GetValue(), "Paris");
  EXPECT_EQ(fruit->GetPageElement()->GetValue(), "Pear");

  // A list writes its selection when it loses the focus, not before.
  fruit->SetFocus();
  ASSERT_TRUE(fruit->GetInput()->hasFocus());
  QTest::keyClick(fruit->GetInput(), Qt::Key_Down);
  EXPECT_EQ(fruit->GetPageElement()->GetValue(), "Pear");
  city->SetFocus();
  EXPECT_EQ(fruit->GetPageElement()->GetValue(), "Plum");
  // A combo writes the chosen item's text.
  ASSERT_TRUE(city->GetInput()->hasFocus());
  QTest::keyClick(city->GetInput(), Qt::Key_Down);
  QTest::keyClick(city->GetInput(), Qt::Key_Tab);
  const std::string omsk = "\xD0\x9E\xD0\xBC\xD1\x81\xD0\xBA";
  EXPECT_EQ(city->GetPageElement()->GetValue(), omsk);
  // Tab went on to the next widget.
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), fruit->GetTabIndex());

  const QJsonArray fields = SavedFields();
  if (fields.isEmpty()) GTEST_SKIP() << "qpdf did not run";
  const TSavedForm saved = ReadSaved(fields);
  EXPECT_EQ(saved.Values.at("City").toString(), "u:" + QString::fromStdString(omsk));
  EXPECT_EQ(saved.Values.at("Fruit").toString(), "u:Plum");
  // The multi-selection list that was only passed keeps both values.
  EXPECT_EQ(saved.Values.at("Colours").toArray().size(), 2);
}

// A list that allows several selections writes every selected option, as /V array and /I indices.
TEST_F(FormFillingTest, MultiSelectionListWritesEverySelection) {
  Open(ButtonsAndChoices());
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  auto* city = dynamic_cast<TkwComboBoxFormWidget*>(Widget("City"));
  auto* colours = dynamic_cast<TkwListBoxFormWidget*>(Widget("Colours"));
  ASSERT_TRUE(city != nullptr && colours != nullptr);
  colours->SetFocus();
  colours->GetInput()->item(1)->setSelected(true);  // Green joins Red and Blue
  city->SetFocus();
  TkwPDDictionary* dict = colours->GetPageElement()->GetDictionary();
  ASSERT_NE(dict, nullptr);
  const auto* values = dynamic_cast<const TkwPDArray*>(dict->LookUp("V"));
  const auto* indices = dynamic_cast<const TkwPDArray*>(dict->LookUp("I"));
  ASSERT_TRUE(values != nullptr && indices != nullptr);
  ASSERT_EQ(values->GetLength(), 3);
  EXPECT_EQ(PDFStringToUTF8(values->Get(1)), "Green");
  ASSERT_EQ(indices->GetLength(), 3);
  EXPECT_EQ(dynamic_cast<const TkwPDInteger*>(indices->Get(2))->GetValue(), 2);
}

// The selected rows of a list input.
std::vector<int> SelectedRows(const QListWidget& list) {
  std::vector<int> rows;
  for (int row = 0; row < list.count(); ++row)
    if (list.item(row)->isSelected()) rows.push_back(row);
  return rows;
}

// A list's stored selections show however the file names them: by export value, by display text, or only by
// /I; a list of one selection shows one row.
TEST_F(FormFillingTest, AListShowsEveryStoredSelection) {
  const std::string options = "/Opt [[(oracle) (Oracle)] [(sqlServer) (SQL Server)] [(db2) (DB2)] [(pg) (PostgreSQL)]]";
  const struct {
    const char* Name;
    std::string Entries;
    std::vector<int> Rows;
  } cases[] = {
      {"export values, /I short of them", "/Ff 2097152 /V [(oracle) (db2) (sqlServer)] /I [0 2]", {0, 1, 2}},
      {"display texts", "/Ff 2097152 /V [(DB2) (PostgreSQL)]", {2, 3}},
      {"one export value", "/Ff 2097152 /V (sqlServer)", {1}},
      {"indices alone", "/Ff 2097152 /I [1 3]", {1, 3}},
      {"a value no option has, with indices", "/Ff 2097152 /V [(mysql)] /I [2]", {2}},
      {"one selection allowed", "/V [(db2) (pg)]", {2}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R]"),
                          Field("Ch", "Db", "72 600 200 680", 3, options + " " + c.Entries)},
                         "/AcroForm << /Fields [4 0 R] >>"));
    auto* list = dynamic_cast<TkwListBoxFormWidget*>(Widget("Db"));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->GetInput()->item(1)->text(), "SQL Server");
    EXPECT_EQ(SelectedRows(*list->GetInput()), c.Rows);
  }
}

// In a list of several selections Ctrl+click adds and removes rows and a plain click selects its row alone;
// leaving the list writes every selected row. Passed through, the list keeps the stored value as it was.
TEST_F(FormFillingTest, CtrlClickAddsAndRemovesRowsOfAListOfSeveralSelections) {
  const std::string form = test::BuildTree(
      {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R]"),
       Field("Ch", "Db", "72 600 200 680", 3,
             "/Ff 2097152 /Opt [[(oracle) (Oracle)] [(sqlServer) (SQL Server)] [(db2) (DB2)] [(pg) (PostgreSQL)]] "
             "/V [(oracle) (db2) (sqlServer)] /I [0 2]"),
       Field("Tx", "Note", "72 700 272 720", 3)},
      "/AcroForm << /Fields [4 0 R 5 0 R] >>");
  Open(form);
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  auto* list = dynamic_cast<TkwListBoxFormWidget*>(Widget("Db"));
  auto* note = dynamic_cast<TkwEditFormWidget*>(Widget("Note"));
  ASSERT_TRUE(list != nullptr && note != nullptr);
  TkwListInput& input = *list->GetInput();
  list->SetFocus();
  note->ActivateInput();
  const auto* kept = dynamic_cast<const TkwPDArray*>(list->GetPageElement()->GetDictionary()->LookUp("V"));
  ASSERT_NE(kept, nullptr);
  EXPECT_EQ(PDFStringToUTF8(kept->Get(0)), "oracle");

  const auto click = [&input](int row, Qt::KeyboardModifiers keys) {
    QTest::mouseClick(input.viewport(), Qt::LeftButton, keys, input.visualItemRect(input.item(row)).center());
  };
  const struct {
    int Row;
    Qt::KeyboardModifiers Keys;
    std::vector<int> Rows;
  } steps[] = {
      {3, Qt::ControlModifier, {0, 1, 2, 3}},
      {0, Qt::ControlModifier, {1, 2, 3}},
      {1, Qt::NoModifier, {1}},
      {3, Qt::ControlModifier, {1, 3}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.Row);
    click(step.Row, step.Keys);
    EXPECT_EQ(SelectedRows(input), step.Rows);
  }
  note->ActivateInput();
  TkwPDDictionary* dict = list->GetPageElement()->GetDictionary();
  const auto* values = dynamic_cast<const TkwPDArray*>(dict->LookUp("V"));
  const auto* indices = dynamic_cast<const TkwPDArray*>(dict->LookUp("I"));
  ASSERT_TRUE(values != nullptr && indices != nullptr);
  ASSERT_EQ(values->GetLength(), 2);
  EXPECT_EQ(PDFStringToUTF8(values->Get(0)), "sqlServer");
  EXPECT_EQ(PDFStringToUTF8(values->Get(1)), "pg");
  ASSERT_EQ(indices->GetLength(), 2);
  EXPECT_EQ(dynamic_cast<const TkwPDInteger*>(indices->Get(1))->GetValue(), 3);

  // The saved file opens with the rows written.
  const QString saved = FFolder.filePath(QString("rows%1.pdf").arg(getpid()));
  ASSERT_TRUE(FViewer->SaveToFile(saved.toStdU16String()));
  OpenFile(saved);
  auto* reopened = dynamic_cast<TkwListBoxFormWidget*>(Widget("Db"));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(SelectedRows(*reopened->GetInput()), (std::vector<int>{1, 3}));
}

// A combo shows the option its value names: by export value first, else by display text; a value that is no
// option shows the first row.
TEST_F(FormFillingTest, AComboShowsTheOptionItsValueNames) {
  const std::string options = "/Opt [[(us) (America)] (Spain) [(fr) (France)] [(b) (us)]]";
  const struct {
    const char* Name;
    const char* Value;
    int Row;
  } cases[] = {
      {"export value", "(fr)", 2},
      {"display text", "(France)", 2},
      {"one-text option", "(Spain)", 1},
      {"export value before display text", "(us)", 0},
      {"no option", "(Lyon)", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R]"),
                          Field("Ch", "Country", "72 600 272 620", 3,
                                "/Ff 131072 " + options + " /V " + c.Value)},
                         "/AcroForm << /Fields [4 0 R] >>"));
    auto* combo = dynamic_cast<TkwComboBoxFormWidget*>(Widget("Country"));
    ASSERT_NE(combo, nullptr);
    ASSERT_EQ(combo->GetInput()->count(), 4);
    EXPECT_EQ(combo->GetInput()->currentIndex(), c.Row);
    combo->ShowFieldValue();
    EXPECT_EQ(combo->GetInput()->currentIndex(), c.Row);
  }
}

// Choosing the option a combo shows writes nothing; another writes its export value and index, and the saved
// file opens on it.
TEST_F(FormFillingTest, AComboWritesTheExportValueOfTheChosenOption) {
  Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R]"),
                        Field("Ch", "Country", "72 600 272 620", 3,
                              "/Ff 131072 /Opt [[(us) (America)] (Spain) [(fr) (France)]] /V (fr) /I [2]")},
                       "/AcroForm << /Fields [4 0 R] >>"));
  auto* combo = dynamic_cast<TkwComboBoxFormWidget*>(Widget("Country"));
  ASSERT_NE(combo, nullptr);
  TkwPDDictionary* dict = combo->GetPageElement()->GetDictionary();
  ASSERT_NE(dict, nullptr);
  const auto choose = [combo](int row) {
    combo->GetInput()->setCurrentIndex(row);
    emit combo->GetInput()->activated(row);
    combo->SetFormValue();
  };
  choose(2);
  EXPECT_EQ(PDFStringBytes(dict->LookUp("V")), "fr");
  choose(0);
  EXPECT_EQ(PDFStringToUTF8(dict->LookUp("V")), "us");
  const auto* indices = dynamic_cast<const TkwPDArray*>(dict->LookUp("I"));
  ASSERT_TRUE(indices != nullptr && indices->GetLength() == 1);
  EXPECT_EQ(dynamic_cast<const TkwPDInteger*>(indices->Get(0))->GetValue(), 0);

  const QString saved = FFolder.filePath(QString("combo%1.pdf").arg(getpid()));
  ASSERT_TRUE(FViewer->SaveToFile(saved.toStdU16String()));
  OpenFile(saved);
  auto* reopened = dynamic_cast<TkwComboBoxFormWidget*>(Widget("Country"));
  ASSERT_NE(reopened, nullptr);
  EXPECT_EQ(reopened->GetPageElement()->GetValue(), "us");
  EXPECT_EQ(reopened->GetInput()->currentIndex(), 0);
}

// multi-widget-form.pdf: fields "Name" (text) and "Agree" (check box) show through kids on pages 1, 2 and 4,
// placed differently on each page.
class MultiWidgetFormTest : public FormFillingTest {
 protected:
  void SetUp() override {
    FormFillingTest::SetUp();
    OpenFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/multi-widget-form.pdf"));
    ASSERT_NE(Plugin(), nullptr);
    FViewer->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  }
  // The field's widgets in Tab order.
  template <typename T>
  std::vector<T*> WidgetsOf(const std::string& name) {
    std::vector<T*> out;
    for (TkwViewerFormWidget* widget : Plugin()->GetControls())
      if (widget->GetPageElement()->GetFieldName() == name) out.push_back(dynamic_cast<T*>(widget));
    return out;
  }
  static int PageOf(const QWidget& widget) {
    return qobject_cast<TkwBaseViewerPage*>(widget.parentWidget())->GetConnectedPage();
  }
  std::vector<UnicodeString> Texts() {
    std::vector<UnicodeString> out;
    for (TkwEditFormWidget* widget : WidgetsOf<TkwEditFormWidget>("Name")) out.push_back(widget->GetValue());
    return out;
  }
  std::vector<bool> Ticks() {
    std::vector<bool> out;
    for (TkwCheckBoxFormWidget* widget : WidgetsOf<TkwCheckBoxFormWidget>("Agree")) out.push_back(widget->GetChecked());
    return out;
  }
  // The saved file's value of the field and the appearance states of its widgets, in page order.
  std::pair<QString, std::vector<QString>> Saved(const QString& name) {
    std::pair<QString, std::vector<QString>> out;
    for (const QJsonValue& field : SavedFields())
      if (field["fullname"].toString() == name) {
        out.first = field["value"].toString();
        out.second.push_back(field["annotation"].toObject()["appearancestate"].toString());
      }
    return out;
  }
};

// Each kid gets its own widget on its own rectangle and with its page, at every zoom.
TEST_F(MultiWidgetFormTest, EveryWidgetKidHasAWidgetOnItsRectangle) {
  struct TCase {
    const char* Name;
    int Page;
    TRect Bounds;  // points, down from the top of the 100 point high page
  };
  const TCase cases[] = {{"Name", 1, {120, 40, 320, 64}}, {"Agree", 1, {72, 42, 90, 60}},
                         {"Name", 2, {300, 40, 500, 64}}, {"Agree", 2, {520, 42, 538, 60}},
                         {"Name", 4, {72, 40, 272, 64}},  {"Agree", 4, {300, 42, 318, 60}}};
  for (const double zoom : {0.0, 150.0}) {
    if (zoom > 0) {
      FViewer->ZoomTo(zoom);
      QCoreApplication::processEvents();
    }
    const std::vector<TkwViewerFormWidget*> controls = Plugin()->GetControls();
    ASSERT_EQ(controls.size(), std::size(cases));
    for (std::size_t i = 0; i < controls.size(); ++i) {
      const TCase& c = cases[i];
      SCOPED_TRACE(std::string(c.Name) + " on page " + std::to_string(c.Page));
      EXPECT_EQ(controls[i]->GetPageElement()->GetFieldName(), c.Name);
      EXPECT_EQ(PageOf(*controls[i]), c.Page);
      const TRect r = Plugin()->GetTransferedRect(c.Bounds, c.Page);
      EXPECT_EQ(controls[i]->geometry(), QRect(r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top));
    }
  }
}

// Ticking or typing on one widget shows on every widget of the field at once, and the saved file has one value
// with every kid's appearance state following it.
TEST_F(MultiWidgetFormTest, AValueSetOnOneWidgetShowsOnAll) {
  const std::vector<TkwCheckBoxFormWidget*> boxes = WidgetsOf<TkwCheckBoxFormWidget>("Agree");
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
  QTest::mouseClick(boxes[0], Qt::LeftButton);
  EXPECT_EQ(Ticks(), (std::vector<bool>{true, true, true}));
  const auto ticked = Saved("Agree");
  if (ticked.second.empty()) GTEST_SKIP() << "qpdf did not run";
  EXPECT_EQ(ticked.first, "/Yes");
  EXPECT_EQ(ticked.second, (std::vector<QString>{"/Yes", "/Yes", "/Yes"}));
  // Cleared on the last page, for all.
  QTest::mouseClick(boxes[2], Qt::LeftButton);
  EXPECT_EQ(Ticks(), (std::vector<bool>{false, false, false}));
  const auto cleared = Saved("Agree");
  EXPECT_EQ(cleared.first, "/Off");
  EXPECT_EQ(cleared.second, (std::vector<QString>{"/Off", "/Off", "/Off"}));

  const std::vector<TkwEditFormWidget*> names = WidgetsOf<TkwEditFormWidget>("Name");
  ASSERT_EQ(names.size(), 3u);
  names[1]->ActivateInput();
  QTest::keyClicks(names[1]->GetInput(), "Zoe");
  names[1]->InputExit();
  EXPECT_EQ(Texts(), (std::vector<UnicodeString>{u"Zoe", u"Zoe", u"Zoe"}));
  // The next widget's input starts from the value.
  names[2]->ActivateInput();
  EXPECT_EQ(names[2]->GetInput()->toPlainText(), "Zoe");
  names[2]->InputExit();
  EXPECT_EQ(Saved("Name").first, "u:Zoe");
}

// Tab writes what was typed before it moves on (onto the check box beside, then onto the field's widget on
// the next page), and the key's release does not send the focus back to the first widget; a click on another
// widget writes it too.
TEST_F(MultiWidgetFormTest, TabAndClicksKeepWhatWasTyped) {
  const std::vector<TkwEditFormWidget*> names = WidgetsOf<TkwEditFormWidget>("Name");
  ASSERT_EQ(names.size(), 3u);
  QTest::mouseClick(names[0], Qt::LeftButton);
  ASSERT_NE(names[0]->GetInput(), nullptr);
  ASSERT_TRUE(names[0]->GetInput()->hasFocus());
  QTest::keyClicks(names[0]->GetInput(), "Ann Lee");
  QTest::keyClick(names[0]->GetInput(), Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 2);
  EXPECT_EQ(names[0]->GetPageElement()->GetValue(), "Ann Lee");
  EXPECT_EQ(Texts(), (std::vector<UnicodeString>{u"Ann Lee", u"Ann Lee", u"Ann Lee"}));
  EXPECT_TRUE(names[0]->GetInput()->isHidden());
  // From the focused check box on to the name on page 2, which goes on editing the value.
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Tab);
  QCoreApplication::processEvents();
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 3);
  ASSERT_NE(names[1]->GetInput(), nullptr);
  EXPECT_EQ(names[1]->GetInput()->toPlainText(), "Ann Lee");
  EXPECT_TRUE(names[1]->GetInput()->hasFocus());
  QTest::keyClicks(names[1]->GetInput(), " Jr");
  QTest::keyClick(names[1]->GetInput(), Qt::Key_Backtab, Qt::ShiftModifier);
  QCoreApplication::processEvents();
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 2);
  EXPECT_EQ(Texts(), (std::vector<UnicodeString>{u"Ann Lee Jr", u"Ann Lee Jr", u"Ann Lee Jr"}));
  EXPECT_EQ(Saved("Name").first, "u:Ann Lee Jr");
  // A click on the check box beside leaves the input as well.
  QTest::mouseClick(names[2], Qt::LeftButton);
  QTest::keyClicks(names[2]->GetInput(), "!");
  QTest::mouseClick(WidgetsOf<TkwCheckBoxFormWidget>("Agree")[2], Qt::LeftButton);
  EXPECT_TRUE(names[2]->GetInput()->isHidden());
  EXPECT_EQ(Texts(), (std::vector<UnicodeString>{u"Ann Lee Jr!", u"Ann Lee Jr!", u"Ann Lee Jr!"}));
}

// Return ends the input of a single-line field with its text written, and a pasted line break becomes a
// space there; a multi-line field takes both as line breaks.
TEST_F(FormFillingTest, OnlyMultiLineFieldsTakeLineBreaks) {
  Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R]"),
                        Field("Tx", "Line", "72 692 272 712", 3), Field("Tx", "Notes", "72 600 272 680", 3, "/Ff 4096")},
                       "/AcroForm << /Fields [4 0 R 5 0 R] /DA (/Helv 10 Tf 0 g) >>"));
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  struct TCase {
    const char* Name;
    const char* Written;
  };
  const TCase cases[] = {{"Line", "ab c d"}, {"Notes", "ab\nc\nd"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    auto* widget = dynamic_cast<TkwEditFormWidget*>(Widget(c.Name));
    ASSERT_NE(widget, nullptr);
    QTest::mouseClick(widget, Qt::LeftButton);
    TkwEditInput* input = widget->GetInput();
    ASSERT_NE(input, nullptr);
    QTest::keyClicks(input, "ab");
    QApplication::clipboard()->setText(QStringLiteral("\nc\r\nd"));
    input->paste();
    QTest::keyClick(input, Qt::Key_Return);
    const bool single = std::string(c.Name) == "Line";
    // A single line is written and left at once; the memo goes on.
    EXPECT_EQ(input->isHidden(), single);
    if (!single) {
      EXPECT_EQ(input->toPlainText(), "ab\nc\nd\n");
      QTest::keyClick(input, Qt::Key_Backspace);
      widget->InputExit();
    }
    EXPECT_EQ(widget->GetPageElement()->GetValue(), c.Written);
  }
}

TEST_F(FormFillingTest, RealFormsGetAWidgetPerField) {
  KW_SKIP_WITHOUT_CORPUS();
  for (const char* name : {"textfields.pdf", "annotation-text-widget.pdf", "issue9972-1.pdf",
                           "annotation-button-widget.pdf", "annotation-choice-widget.pdf"}) {
    SCOPED_TRACE(name);
    const QString path = QString::fromStdString(test::CorpusFile(std::string("pdf/") + name));
    const QJsonArray fields = QpdfFields(path);
    if (fields.isEmpty()) GTEST_SKIP() << "qpdf did not run";
    // qpdf lists radio buttons by widget: a group is one field. Every file has one page.
    std::set<QString> groups;
    int expected = 0;
    int items = 0;
    for (const QJsonValue& field : fields) {
      if (field["fieldtype"].toString() == "/Sig") continue;
      if (!field["isradiobutton"].toBool()) {
        ++expected;
        continue;
      }
      ++items;
      if (groups.insert(field["parent"].toString()).second) ++expected;
    }
    OpenFile(path);
    ASSERT_TRUE(FViewer->GetActive());
    EXPECT_EQ(static_cast<int>(Plugin()->GetControls().size()), expected);
    int madeItems = 0;
    for (TkwViewerFormWidget* widget : Plugin()->GetControls())
      madeItems += static_cast<int>(widget->GetSubWidgets().size());
    EXPECT_EQ(madeItems, items);
    Expect_EverythingOnFields();
  }
}

TEST_F(FormFillingTest, RealFormValuesReachTheSavedFile) {
  KW_SKIP_WITHOUT_CORPUS();
  OpenFile(QString::fromStdString(test::CorpusFile("pdf/textfields.pdf")));
  ASSERT_TRUE(FViewer->GetActive());
  // Text5 is a comb field of 11 cells.
  auto* comb = dynamic_cast<TkwEditFormWidget*>(Widget("Text5"));
  ASSERT_NE(comb, nullptr);
  EXPECT_TRUE(comb->GetIsCombed());
  comb->ActivateInput();
  QTest::keyClicks(comb->GetInput(), "0123456789ABC");
  comb->InputExit();
  auto* text = dynamic_cast<TkwEditFormWidget*>(Widget("Text3"));
  ASSERT_NE(text, nullptr);
  text->ActivateInput();
  const QString typed = QString::fromUtf8("\xCE\xBA\xCE\xB1\xCE\xBB\xCE\xB7\xCE\xBC\xCE\xAD\xCF\x81\xCE\xB1 \xE3\x81\x93\xE3\x82\x93");
  text->GetInput()->setPlainText(typed);
  text->InputExit();
  comb->grab();

  const QString saved = FFolder.filePath(QString("saved%1.pdf").arg(getpid()));
  ASSERT_TRUE(FViewer->SaveToFile(saved.toStdU16String()));
  const QJsonArray fields = QpdfFields(saved);
  if (fields.isEmpty()) GTEST_SKIP() << "qpdf did not run";
  std::map<QString, QString> values;
  for (const QJsonValue& field : fields) values[field["fullname"].toString()] = field["value"].toString();
  EXPECT_EQ(values["Text3"], "u:" + typed);
  EXPECT_EQ(values["Text5"], "u:0123456789A");
  EXPECT_EQ(values["Text4"], "");
}

// A check box field whose widgets have different "on" names (status-form.pdf: S, MJ, HoH and S again; an
// inline form: Yes and Other): a click gives the field the widget's own name, which ticks the widgets of that
// name and no other, and a click on a ticked widget clears the field. The saved file holds the value and each
// widget's appearance state.
TEST_F(FormFillingTest, CheckBoxWidgetsWithDifferentOnNamesTickOnlyTheirOwn) {
  struct TStep {
    int Click;
    const char* Ticks;  // per widget in Tab order: x ticked, - not
    const char* Value;
    std::vector<QString> States;
  };
  struct TCase {
    const char* Field;
    std::string Form;  // empty: status-form.pdf
    std::vector<TStep> Steps;
  };
  const auto kid = [](const std::string& rect, const std::string& on) {
    return "<< /Subtype /Widget /Parent 4 0 R /P 3 0 R /Rect [" + rect + "] /AS /Off /AP << /N << /" + on +
           " << >> /Off << >> >> >> >>";
  };
  const TCase cases[] = {
      {"c1_04",
       {},
       {{1, "-x--", "MJ", {"/Off", "/MJ", "/Off", "/Off"}},
        {0, "x--x", "S", {"/S", "/Off", "/Off", "/S"}},
        {3, "----", "Off", {"/Off", "/Off", "/Off", "/Off"}},
        {2, "--x-", "HoH", {"/Off", "/Off", "/HoH", "/Off"}}}},
      {"Pair",
       test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        test::Page(2, "/MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R]"),
                        "<< /FT /Btn /T (Pair) /V /Off /Kids [5 0 R 6 0 R] >>", kid("72 700 90 718", "Yes"),
                        kid("120 700 138 718", "Other")},
                       "/AcroForm << /Fields [4 0 R] >>"),
       {{0, "x-", "Yes", {"/Yes", "/Off"}}, {1, "-x", "Other", {"/Off", "/Other"}}, {1, "--", "Off", {"/Off", "/Off"}}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Field);
    if (c.Form.empty())
      OpenFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/status-form.pdf"));
    else
      Open(c.Form);
    std::vector<TkwCheckBoxFormWidget*> boxes;
    for (TkwViewerFormWidget* widget : Plugin()->GetControls())
      if (widget->GetPageElement()->GetFieldName() == c.Field) boxes.push_back(dynamic_cast<TkwCheckBoxFormWidget*>(widget));
    ASSERT_EQ(boxes.size(), c.Steps.front().States.size());
    const auto ticks = [&boxes] {
      std::string out;
      for (TkwCheckBoxFormWidget* box : boxes) out += box->GetChecked() ? 'x' : '-';
      return out;
    };
    EXPECT_EQ(ticks(), std::string(boxes.size(), '-'));
    bool saving = true;
    for (const TStep& step : c.Steps) {
      SCOPED_TRACE(step.Value);
      QTest::mouseClick(boxes[static_cast<std::size_t>(step.Click)], Qt::LeftButton);
      EXPECT_EQ(ticks(), step.Ticks);
      EXPECT_EQ(boxes.front()->GetPageElement()->GetValue(), step.Value);
      if (!saving) continue;
      QString value;
      std::vector<QString> states;
      for (const QJsonValue& field : SavedFields())
        if (field["fullname"].toString() == c.Field) {
          value = field["value"].toString();
          states.push_back(field["annotation"].toObject()["appearancestate"].toString());
        }
      // Without qpdf the file is not read back.
      saving = !states.empty();
      if (!saving) continue;
      EXPECT_EQ(value, QStringLiteral("/") + step.Value);
      EXPECT_EQ(states, step.States);
    }
  }
}

// Escape ends an edit with the value the field had when it began, whatever was typed; Space on a check box or
// radio item that has the focus (by Tab or a click) ticks it instead of scrolling the page.
TEST_F(FormFillingTest, EscapePutsTheValueBackAndSpaceTicksTheFocusedBox) {
  OpenFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/status-form.pdf"));
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  auto* name = dynamic_cast<TkwEditFormWidget*>(Widget("Name"));
  ASSERT_NE(name, nullptr);
  QTest::mouseClick(name, Qt::LeftButton);
  ASSERT_TRUE(name->GetInput()->hasFocus());
  QTest::keyClicks(name->GetInput(), "XYZ");
  QTest::keyClick(name->GetInput(), Qt::Key_Escape);
  EXPECT_TRUE(name->GetInput()->isHidden());
  EXPECT_EQ(name->GetValue(), u"Luc\u00EDa");
  EXPECT_EQ(name->GetPageElement()->GetValue(), "Luc\xC3\xAD" "a");
  // Editing again starts from the value, and Tab still goes on from the field.
  name->ActivateInput();
  EXPECT_EQ(name->GetInput()->toPlainText(), QString::fromUtf8("Luc\xC3\xAD" "a"));
  QTest::keyClick(name->GetInput(), Qt::Key_Escape);
  QWidget* focus = QApplication::focusWidget();
  ASSERT_NE(focus, nullptr);
  QTest::keyClick(focus, Qt::Key_Tab);
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 2);
  focus = QApplication::focusWidget();
  auto* first = dynamic_cast<TkwCheckBoxFormWidget*>(focus);
  ASSERT_NE(first, nullptr);
  QTest::keyClick(first, Qt::Key_Space);
  EXPECT_TRUE(first->GetChecked());
  EXPECT_EQ(first->GetPageElement()->GetValue(), "S");
  QTest::keyClick(first, Qt::Key_Space);
  EXPECT_FALSE(first->GetChecked());

  // On a page taller than the view Space would scroll it.
  Open(ButtonsAndChoices());
  FViewer->ZoomTo(200);
  QCoreApplication::processEvents();
  const int scrolled = FViewer->GetVertScrollBar().GetPosition();
  auto* size = dynamic_cast<TkwRadioGroupFormWidget*>(Widget("Size"));
  ASSERT_NE(size, nullptr);
  TkwRadioItemFormWidget* small = size->GetInput()[0];
  small->setFocus(Qt::TabFocusReason);
  QTest::keyClick(small, Qt::Key_Space);
  EXPECT_TRUE(small->GetChecked());
  EXPECT_EQ(size->GetPageElement()->GetValue(), "S");
  EXPECT_EQ(FViewer->GetVertScrollBar().GetPosition(), scrolled);
}

// A field's value shows at the page's scale in its /DA's face whether or not the form asks for appearances,
// also after typing: status-form.pdf keeps the widgets' appearances; "Name" shows in the 11 points of its
// /DA, and "City" (/DA size 0) in the 11 points its appearance was made in, each on a 24 point high field.
TEST_F(FormFillingTest, FieldTextFollowsTheZoom) {
  OpenFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/status-form.pdf"));
  for (const char* field : {"Name", "City"}) {
    SCOPED_TRACE(field);
    auto* text = dynamic_cast<TkwEditFormWidget*>(Widget(field));
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(text->GetUsesDA());
    EXPECT_FALSE(text->GetIsAutoSized());
    for (const int zoom : {100, 250, 150}) {
      SCOPED_TRACE(zoom);
      FViewer->ZoomTo(zoom);
      QCoreApplication::processEvents();
      const QFont face = text->TextFont();
      EXPECT_FALSE(face.bold());
      EXPECT_NEAR(face.pixelSize(), 11.0 * text->height() / 24, 1.5);
      // The capitals of "Lucía" and "Paris" stand about 0.72 of the size high, near the field's middle (the
      // field left by Return keeps the focus, whose mark is not measured).
      FViewer->setFocus();
      text->repaint();
      const QRect ink = DarkBounds(text->grab().toImage());
      ASSERT_FALSE(ink.isEmpty());
      EXPECT_NEAR(ink.height(), 0.72 * 11 * text->height() / 24, 0.1 * text->height() + 2);
      EXPECT_LE(std::abs(2 * ink.center().y() - text->height()), text->height() * 30 / 100);
      // Typed text keeps the size.
      text->ActivateInput();
      EXPECT_EQ(text->GetInput()->font(), face);
      text->GetInput()->setPlainText(QString::number(zoom));
      QTest::keyClick(text->GetInput(), Qt::Key_Return);
      EXPECT_TRUE(text->GetInput()->isHidden());
      EXPECT_EQ(text->TextFont(), face);
    }
  }
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// A choice field shows its value and options at the page's scale, in the input and in its drop-down list:
// combo-form.pdf's "country" in the 11 points of its /DA; beside it, fields of automatic size: a combo whose
// own appearance was made in 11 points, a combo without one (fitted to its height) and a list (12 points).
TEST_F(FormFillingTest, ChoiceTextFollowsTheZoom) {
  const std::string choice = "/Opt [(Austria) (Spain)] /V (Spain) /DA (/Helv 0 Tf 0 g)";
  const std::string drawn = "BT /Helv 11 Tf 0 g 2 8 Td (Spain) Tj ET";
  const std::string bodies[] = {
      Field("Ch", "Drawn", "72 650 272 674", 3, "/Ff 131072 " + choice + " /AP << /N 7 0 R >>"),
      Field("Ch", "Fitted", "72 600 272 624", 3, "/Ff 131072 " + choice),
      Field("Ch", "List", "72 500 272 580", 3, choice),
  };
  const std::string form = test::BuildTree(
      {"<< /Type /Pages /Kids [3 0 R] /Count 1 >>", test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R 5 0 R 6 0 R]"),
       bodies[0], bodies[1], bodies[2],
       "<< /Length " + std::to_string(drawn.size()) + " /Subtype /Form /BBox [0 0 200 24] >>\nstream\n" + drawn +
           "\nendstream"},
      "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R] /DR << /Font << /Helv << /Type /Font /Subtype /Type1 "
      "/BaseFont /Helvetica >> >> >> >>");
  struct TCase {
    const char* Name;
    double Points;   // 0: fitted to the height
    double Height;   // the field's height in points
  };
  for (const bool fixture : {true, false}) {
    SCOPED_TRACE(fixture ? "combo-form.pdf" : "automatic sizes");
    if (fixture)
      OpenFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/combo-form.pdf"));
    else
      Open(form);
    const std::vector<TCase> cases = fixture ? std::vector<TCase>{{"country", 11, 24}}
                                             : std::vector<TCase>{{"Drawn", 11, 24}, {"Fitted", 0, 24}, {"List", 12, 80}};
    for (const int zoom : {100, 250, 72}) {
      FViewer->ZoomTo(zoom);
      QCoreApplication::processEvents();
      for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Name << " at " << zoom);
        auto* widget = dynamic_cast<TkwChoiceFormWidget*>(Widget(c.Name));
        ASSERT_NE(widget, nullptr);
        const QFont face = widget->ItemFont();
        if (c.Points > 0) {
          EXPECT_NEAR(face.pixelSize(), c.Points * widget->height() / c.Height, 1.5);
        } else {
          EXPECT_LE(QFontMetrics(face).height(), widget->height());
          EXPECT_GE(QFontMetrics(face).height(), widget->height() - 6);
        }
        if (auto* combo = dynamic_cast<TkwComboBoxFormWidget*>(widget)) {
          EXPECT_EQ(combo->GetInput()->font(), face);
          EXPECT_EQ(combo->GetInput()->view()->font(), face);
          // The closed combo shows "Spain" whole: about 0.93 of the size from the cap to the descender.
          combo->GetInput()->repaint();
          const QRect ink = DarkBounds(combo->GetInput()->grab().toImage().copy(0, 0, combo->width() / 2, combo->height()));
          ASSERT_FALSE(ink.isEmpty());
          EXPECT_GT(ink.top(), 0);
          EXPECT_LT(ink.bottom(), combo->height() - 1);
          if (c.Points > 0) {
            EXPECT_NEAR(ink.height(), 0.93 * face.pixelSize(), 0.15 * face.pixelSize() + 2);
          }
        } else if (auto* list = dynamic_cast<TkwListBoxFormWidget*>(widget)) {
          EXPECT_EQ(list->GetInput()->font(), face);
        }
      }
    }
  }
}

// A click gives a widget the focus, a check box too: Tab goes on from there and Space ticks the box Tab
// reached. The focused widget shows a mark an unfocused one does not; a radio item stands for its group.
TEST_F(FormFillingTest, AClickFocusesAndTabGoesOnFromThere) {
  OpenFile(QStringLiteral(KW_TEST_DATA_DIR "/pdf/viewer/three-boxes.pdf"));
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  auto* first = dynamic_cast<TkwCheckBoxFormWidget*>(Widget("b1"));
  auto* second = dynamic_cast<TkwCheckBoxFormWidget*>(Widget("b2"));
  auto* third = dynamic_cast<TkwCheckBoxFormWidget*>(Widget("b3"));
  ASSERT_TRUE(first != nullptr && second != nullptr && third != nullptr);
  const QImage plain = third->grab().toImage();
  QTest::mouseClick(second, Qt::LeftButton);
  EXPECT_TRUE(second->GetChecked());
  EXPECT_TRUE(second->hasFocus());
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 2);
  QTest::keyClick(second, Qt::Key_Tab);
  ASSERT_TRUE(third->hasFocus());
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), 3);
  // The same box, unticked, with and without the focus; the focus mark stays after a zoom.
  EXPECT_NE(third->grab().toImage(), plain);
  FViewer->ZoomTo(200);
  QCoreApplication::processEvents();
  EXPECT_TRUE(third->hasFocus());
  EXPECT_NE(third->grab().toImage(), first->grab().toImage());
  QTest::keyClick(third, Qt::Key_Space);
  EXPECT_TRUE(third->GetChecked());
  EXPECT_FALSE(first->GetChecked());
  EXPECT_EQ(third->GetPageElement()->GetValue(), "Yes");

  Open(ButtonsAndChoices());
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  auto* size = dynamic_cast<TkwRadioGroupFormWidget*>(Widget("Size"));
  ASSERT_NE(size, nullptr);
  QTest::mouseClick(size->GetInput()[2], Qt::LeftButton);
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), size->GetTabIndex());
  QTest::keyClick(size->GetInput()[2], Qt::Key_Tab);
  EXPECT_EQ(Plugin()->GetCurrentTabIndex(), size->GetTabIndex() + 1);
}

}  // namespace
}  // namespace kw

namespace kw {
namespace {

// A page 1600 points high, more than the view shows: combo "Job" (UX Designer), list "Langs" of more rows
// than it shows, multi-line text "Other" (its lines ended by carriage returns), an empty text "Blank" and a
// check box "Agree", all near the top.
std::string TallForm() {
  std::vector<std::string> bodies{
      "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
      test::Page(2, "/MediaBox [0 0 612 1600] /Annots [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R]"),
      Field("Ch", "Job", "72 1540 272 1560", 3,
            "/Ff 131072 /V (UX Designer) /Opt [(UX Designer) (Backend developer) (Tester) (Writer)]"),
      Field("Ch", "Langs", "300 1500 420 1560", 3, "/Opt [(C) (Go) (Rust) (Java) (Perl) (Lua) (Ada) (Lisp)] /V (C)"),
      Field("Tx", "Other", "72 1380 272 1500", 3, "/Ff 4096 /V (Several\\r\\rOther\\rJobs)"),
      Field("Tx", "Blank", "300 1440 500 1470", 3),
      Field("Btn", "Agree", "300 1400 318 1418", 3, "/V /Off /AS /Off " + kBox),
  };
  return test::BuildTree(std::move(bodies), "/AcroForm << /Fields [4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] >>");
}

// A wheel step over the middle of target, handed on to the parents while ignored, as the system's are.
void Wheel(QWidget& target, int delta) {
  const QPoint global = target.mapToGlobal(target.rect().center());
  // The system's step goes to the innermost widget there: a list's viewport, say.
  QWidget* inner = target.childAt(target.rect().center());
  for (QWidget* widget = inner != nullptr ? inner : &target; widget != nullptr; widget = widget->parentWidget()) {
    const QPoint at = widget->mapFromGlobal(global);
    QWheelEvent wheel(at, global, QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    if (QApplication::sendEvent(widget, &wheel) && wheel.isAccepted()) break;
  }
  QCoreApplication::processEvents();
}

// The runs of rows holding dark pixels, top to bottom.
std::vector<std::pair<int, int>> DarkRowRuns(const QImage& image) {
  std::vector<std::pair<int, int>> runs;
  for (int y = 0; y < image.height(); ++y) {
    bool dark = false;
    for (int x = 0; x < image.width() && !dark; ++x) dark = qGray(image.pixel(x, y)) < 96;
    if (!dark) continue;
    if (!runs.empty() && runs.back().second == y - 1)
      runs.back().second = y;
    else
      runs.emplace_back(y, y);
  }
  return runs;
}

int DarkPixels(const QImage& image) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += qGray(image.pixel(x, y)) < 96 ? 1 : 0;
  return count;
}

// Passing over fields, the wheel scrolls the page: a closed drop-down keeps its choice and a list without
// the focus its rows; then neither writes anything on leaving.
TEST_F(FormFillingTest, TheWheelOverFieldsScrollsThePageAndKeepsTheirValues) {
  Open(TallForm());
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  auto* job = dynamic_cast<TkwComboBoxFormWidget*>(Widget("Job"));
  auto* langs = dynamic_cast<TkwListBoxFormWidget*>(Widget("Langs"));
  auto* other = dynamic_cast<TkwEditFormWidget*>(Widget("Other"));
  ASSERT_NE(job, nullptr);
  ASSERT_NE(langs, nullptr);
  ASSERT_NE(other, nullptr);
  ASSERT_LT(langs->GetInput()->verticalScrollBar()->value(), langs->GetInput()->verticalScrollBar()->maximum());
  const int rows = langs->GetInput()->verticalScrollBar()->value();
  const std::pair<const char*, QWidget*> targets[] = {
      {"combo", job->GetInput()}, {"list", langs->GetInput()}, {"text", other}, {"combo again", job->GetInput()}};
  for (const auto& [name, target] : targets) {
    SCOPED_TRACE(name);
    FViewer->GetVertScrollBar().SetPosition(0);
    QCoreApplication::processEvents();
    for (int step = 1; step <= 3; ++step) {
      const int before = FViewer->GetVScrollPos();
      Wheel(*target, -120);
      EXPECT_GT(FViewer->GetVScrollPos(), before) << step;
    }
  }
  EXPECT_EQ(job->GetInput()->currentText(), "UX Designer");
  EXPECT_EQ(langs->GetInput()->verticalScrollBar()->value(), rows);
  job->SetFormValue();
  langs->SetFormValue();
  EXPECT_EQ(job->GetPageElement()->GetValue(), "UX Designer");
  EXPECT_EQ(langs->GetPageElement()->GetValue(), "C");
}

// Every field keeps one look whatever was repainted: scrolled far away and back, and painted twice, the
// widgets are pixel-equal; a text field shows the field background.
TEST_F(FormFillingTest, FieldsLookTheSameAfterScrollingAwayAndBack) {
  Open(TallForm());
  std::vector<QWidget*> shown;
  for (const char* name : {"Other", "Blank", "Agree"}) shown.push_back(Widget(name));
  shown.push_back(dynamic_cast<TkwComboBoxFormWidget*>(Widget("Job"))->GetInput());
  shown.push_back(dynamic_cast<TkwListBoxFormWidget*>(Widget("Langs"))->GetInput());
  std::vector<QImage> before;
  for (QWidget* widget : shown) before.push_back(widget->grab().toImage());
  const QImage blank = before[1];
  EXPECT_EQ(blank.pixelColor(blank.width() / 2, blank.height() / 2), kFormFieldBackground);
  FViewer->GetVertScrollBar().SetPosition(1500);
  QCoreApplication::processEvents();
  FViewer->GetVertScrollBar().SetPosition(0);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    SCOPED_TRACE(i);
    const QImage again = shown[i]->grab().toImage();
    EXPECT_EQ(again, before[i]);
    EXPECT_EQ(shown[i]->grab().toImage(), again);
  }
}

// CR, LF and CR LF each end a line of a multi-line field's value, in the painted field and in its input;
// leaving the input unchanged writes nothing.
TEST_F(FormFillingTest, CarriageReturnsEndTheLinesOfAValue) {
  struct TCase {
    const char* Value;  // as the PDF string writes it
    const char* Read;
    int Rows;           // rows of text, an empty line left between the first two
    const char* Edited;
  };
  const TCase cases[] = {
      {"Several\\r\\rOther\\rJobs", "Several\r\rOther\rJobs", 3, "Several\n\nOther\nJobs"},
      {"Several\\r\\n\\r\\nOther\\r\\nJobs", "Several\r\n\r\nOther\r\nJobs", 3, "Several\n\nOther\nJobs"},
      {"Several\\n\\nOther\\nJobs", "Several\n\nOther\nJobs", 3, "Several\n\nOther\nJobs"},
      {"Several\\n\\nOther Jobs", "Several\n\nOther Jobs", 2, "Several\n\nOther Jobs"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Value);
    Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                          test::Page(2, "/MediaBox [0 0 612 792] /Annots [4 0 R]"),
                          Field("Tx", "Other", "72 500 272 650", 3, std::string("/Ff 4096 /V (") + c.Value + ")")},
                         "/AcroForm << /Fields [4 0 R] >>"));
    auto* other = dynamic_cast<TkwEditFormWidget*>(Widget("Other"));
    ASSERT_NE(other, nullptr);
    ASSERT_EQ(other->GetPageElement()->GetValue(), c.Read);
    const std::vector<std::pair<int, int>> runs = DarkRowRuns(other->grab().toImage());
    ASSERT_EQ(runs.size(), static_cast<std::size_t>(c.Rows));
    // The empty line: the gap after the first row is wider than a row.
    EXPECT_GT(runs[1].first - runs[0].second, runs[0].second - runs[0].first);
    other->ActivateInput();
    ASSERT_NE(other->GetInput(), nullptr);
    EXPECT_EQ(other->GetInput()->toPlainText().toStdString(), c.Edited);
    other->InputExit();
    EXPECT_EQ(other->GetPageElement()->GetValue(), c.Read);
  }
}

// Radio buttons listed in a group's /Kids with /T and /FT of their own and no /Parent show each as a field
// of its own on its rectangle; a click selects one.
TEST_F(FormFillingTest, RadioButtonsWithoutParentShowAndSelect) {
  const auto button = [](const std::string& on, const std::string& value, const std::string& rect) {
    return "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 49152 /T (Group1) /P 3 0 R /Rect [" + rect + "] /V /" +
           value + " /AS /" + on + " /AP << /N << /" + on + " << >> /Off << >> >> >> >>";
  };
  Open(test::BuildTree({"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                        test::Page(2, "/MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R]"),
                        "<< /FT /Btn /Ff 49152 /T (Group1) /Kids [5 0 R 6 0 R] /V /Choice2 >>",
                        button("Choice2", "Choice2", "137 538 155 556"), button("Choice1", "Off", "105 538 123 556")},
                       "/AcroForm << /Fields [4 0 R] >>"));
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  std::vector<TkwRadioItemFormWidget*> items;
  for (TkwViewerFormWidget* widget : Plugin()->GetControls())
    if (auto* group = dynamic_cast<TkwRadioGroupFormWidget*>(widget)) {
      ASSERT_EQ(group->GetInput().size(), 1u);
      items.push_back(group->GetInput().front());
    }
  ASSERT_EQ(items.size(), 2u);
  Expect_EverythingOnFields();
  EXPECT_TRUE(items[0]->GetChecked());
  EXPECT_FALSE(items[1]->GetChecked());
  for (TkwRadioItemFormWidget* item : items) {
    EXPECT_TRUE(item->isVisible());
    EXPECT_GT(item->width(), 10);
  }
  QTest::mouseClick(items[1], Qt::LeftButton);
  EXPECT_TRUE(items[1]->GetChecked());
  EXPECT_EQ(items[1]->GetPageElement()->GetValue(), "Choice1");
}

// Radio buttons that are fields of one full name are one group however the file nests them: choosing one
// turns the others off, their values and appearance states written Off.
TEST_F(FormFillingTest, RadioFieldsOfOneNameAreOneGroup) {
  const auto button = [](const std::string& on, const std::string& value, const std::string& rect,
                         const std::string& parent) {
    return "<< /Type /Annot /Subtype /Widget /FT /Btn /Ff 49152 /T (Group1) /P 3 0 R /Rect [" + rect + "] /V /" +
           value + " /AS /" + value + " " + parent + " /AP << /N << /" + on + " << >> /Off << >> >> >> >>";
  };
  const struct {
    const char* Name;
    std::vector<std::string> Bodies;
    std::string Fields;
  } cases[] = {
      {"kids of one field, each without /Parent",
       {"<< /FT /Btn /Ff 49152 /T (Group1) /Kids [5 0 R 6 0 R] /V /Choice2 >>",
        button("Choice2", "Choice2", "137 538 155 556", ""), button("Choice1", "Off", "105 538 123 556", "")},
       "[4 0 R]"},
      {"kids of two fields of one name",
       {"<< /T (Form) /Kids [5 0 R] >>", button("Choice2", "Choice2", "137 538 155 556", "/Parent 4 0 R"),
        button("Choice1", "Off", "105 538 123 556", "/Parent 7 0 R"), "<< /T (Form) /Kids [6 0 R] >>"},
       "[4 0 R 7 0 R]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                    test::Page(2, "/MediaBox [0 0 612 792] /Annots [5 0 R 6 0 R]")};
    bodies.insert(bodies.end(), c.Bodies.begin(), c.Bodies.end());
    Open(test::BuildTree(std::move(bodies), "/AcroForm << /Fields " + c.Fields + " >>"));
    std::vector<TkwRadioItemFormWidget*> items;
    for (TkwViewerFormWidget* widget : Plugin()->GetControls())
      if (auto* group = dynamic_cast<TkwRadioGroupFormWidget*>(widget)) {
        ASSERT_EQ(group->GetInput().size(), 1u);
        items.push_back(group->GetInput().front());
      }
    ASSERT_EQ(items.size(), 2u);
    const auto state = [](TkwRadioItemFormWidget* item) {
      const auto* as = dynamic_cast<const TkwPDName*>(item->GetPageElement()->GetDictionary()->LookUp("AS"));
      return as != nullptr ? as->GetValue() : AnsiString("<none>");
    };
    for (int round = 0; round < 2; ++round) {
      // The empty one is chosen: it alone is on, in the widgets and in the file.
      TkwRadioItemFormWidget* chosen = items[1 - round];
      TkwRadioItemFormWidget* other = items[round];
      QTest::mouseClick(chosen, Qt::LeftButton);
      EXPECT_TRUE(chosen->GetChecked());
      EXPECT_FALSE(other->GetChecked());
      EXPECT_EQ(other->GetPageElement()->GetValue(), "Off");
      EXPECT_EQ(state(other), "Off");
      EXPECT_NE(state(chosen), "Off");
      EXPECT_EQ(chosen->GetPageElement()->GetValue(), state(chosen));
    }
  }
}

// A text field taking the focus shows a frame as thick as the focus mark round its input at every zoom; the
// input's text stays inside it.
TEST_F(FormFillingTest, AFocusedTextFieldShowsAFrameAtEveryZoom) {
  Open(TallForm());
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  for (const int zoom : {50, 100, 200}) {
    SCOPED_TRACE(zoom);
    FViewer->ZoomTo(zoom);
    FViewer->GetVertScrollBar().SetPosition(0);
    QCoreApplication::processEvents();
    auto* blank = dynamic_cast<TkwEditFormWidget*>(Widget("Blank"));
    ASSERT_NE(blank, nullptr);
    blank->FocusWidget();
    QCoreApplication::processEvents();
    TkwEditInput* input = blank->GetInput();
    ASSERT_TRUE(input != nullptr && input->hasFocus());
    EXPECT_EQ(input->geometry(), blank->geometry());
    const QImage image = input->grab().toImage();
    const double scale = blank->height() / 30.0;
    const int thickness = std::max(2, static_cast<int>(std::lround(1.5 * scale)));
    // Dark pixels in the band along the edge: dashes most of the way round.
    int edge = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) {
        const bool band = x < thickness || y < thickness || x >= image.width() - thickness || y >= image.height() - thickness;
        edge += band && qGray(image.pixel(x, y)) < 96 ? 1 : 0;
      }
    const int around = 2 * (image.width() + image.height());
    EXPECT_GE(edge, around * thickness / 2);
    EXPECT_LE(edge, around * thickness);
    // Typed text is drawn inside the frame.
    QTest::keyClicks(input, "MMMM");
    EXPECT_GE(input->viewport()->geometry().left(), thickness);
    EXPECT_GE(input->viewport()->geometry().top(), thickness);
    blank->InputCancel();
  }
}

// The focus mark is a frame some pixels thick, growing with the zoom; no mark without the focus.
TEST_F(FormFillingTest, TheFocusMarkIsSeenAtEveryZoom) {
  Open(TallForm());
  FViewer->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(FViewer.get()));
  for (const int zoom : {100, 200}) {
    SCOPED_TRACE(zoom);
    FViewer->ZoomTo(zoom);
    FViewer->GetVertScrollBar().SetPosition(0);
    QCoreApplication::processEvents();
    TkwViewerFormWidget* blank = Widget("Blank");
    ASSERT_NE(blank, nullptr);
    FViewer->setFocus();
    QCoreApplication::processEvents();
    EXPECT_EQ(DarkPixels(blank->grab().toImage()), 0);
    blank->setFocus();
    QCoreApplication::processEvents();
    ASSERT_TRUE(blank->hasFocus());
    // 1.5 points at the page's scale, in dashes two thirds of the way round.
    const double scale = blank->height() / 30.0;
    const int thickness = std::max(2, static_cast<int>(std::lround(1.5 * scale)));
    const int around = 2 * (blank->width() + blank->height());
    const int dark = DarkPixels(blank->grab().toImage());
    EXPECT_GE(dark, around * thickness / 2);
    EXPECT_LE(dark, around * thickness);
  }
}

}  // namespace
}  // namespace kw
