/*
 * Checks how a TkwDocSettings component and the engines attached to it stay in step: values are
 * pushed when an engine joins, later changes go to engines that still hold the old value, and
 * destruction of either side breaks the link. Two more tests cover the table of contents and
 * preferences of the plain sheet engine, and the e-mail adapter with the attachment list. Where
 * expected values are in pixels, the test first sets the screen resolution to 96.
 */
#include <gtest/gtest.h>

#include <memory>

#include "LoggingWriter.h"
#include "kwvCustomWriterHelper.h"

namespace kw::writer {
namespace {

// The component is filled before the engine joins, so the engine can only have got these values
// from SetSettings itself.
TEST(TkwDocSettingsTest, JoiningPushesTheComponentsValues) {
  TkwDocSettings settings;
  settings.SetBackgroundColor(clRed);
  settings.SetBackgroundImageDisplayType(TkwBackgroundDisplayType::dtTile);
  settings.GetDocInfo().SetTitle(u"Informe");
  settings.GetPreferences().SetOpenAfterCreate(false);
  settings.GetPage().SetPaperSize(TkwPaperSize::Letter);
  settings.SetMeasurementUnit(TkwUnitType::muPoints);
  TkwCustomDocumentEngine engine;
  engine.SetSettings(&settings);
  EXPECT_EQ(engine.GetBackgroundColor(), clRed);
  EXPECT_EQ(engine.GetBackgroundImageDisplayType(), TkwBackgroundDisplayType::dtTile);
  EXPECT_EQ(engine.GetDocInfo().GetTitle(), u"Informe");
  EXPECT_FALSE(engine.GetPreferences().GetOpenAfterCreate());
  EXPECT_EQ(engine.GetPage().GetPaperSize(), TkwPaperSize::Letter);
  EXPECT_EQ(engine.GetMeasurementUnit(), TkwUnitType::muPoints);
  EXPECT_EQ(settings.GetEngineList().size(), 1u);

  TkwDocSettings other;
  // Joining another component has to leave the first one, or the engine would be listed in both
  // and follow both.
  engine.SetSettings(&other);
  EXPECT_TRUE(settings.GetEngineList().empty());
  EXPECT_EQ(other.GetEngineList().size(), 1u);
  // Passing null detaches without a replacement.
  engine.SetSettings(nullptr);
  EXPECT_TRUE(other.GetEngineList().empty());
}

// Changes reach every attached engine that still holds the component's old value.
TEST(TkwDocSettingsTest, ChangesReachEnginesThatKeptTheOldValue) {
  // The page sizes below are inches times this resolution, so it is fixed first.
  SetEngineScreenResolution(96);
  TkwDocSettings settings;
  TkwCustomDocumentEngine follower, individual;
  follower.SetSettings(&settings);
  individual.SetSettings(&settings);

  EXPECT_EQ(follower.GetMeasurementUnit(), TkwUnitType::muPixels);  // the component's unit on joining
  // These values make individual differ from the component before the component changes, so the
  // changes that follow must pass it by.
  individual.GetPage().SetLeftMargin(3);
  individual.GetDocInfo().SetTitle(u"Own");
  individual.GetPreferences().SetProcessAfterEachPage(true);
  individual.SetBackgroundColor(clLime);
  settings.GetPage().SetLeftMargin(50);  // the component works in pixels
  settings.GetDocInfo().SetTitle(u"Shared");
  // The rule works per property, not per engine: individual never touched this one, so it still
  // follows here even though its margin, title and colour stay its own.
  settings.GetPreferences().SetUseImagesAsResources(false);
  settings.GetPreferences().SetProcessAfterEachPage(true);
  settings.GetPreferences().SetCalculateVariables(false);
  settings.SetBackgroundColor(clRed);

  EXPECT_DOUBLE_EQ(follower.GetPage().GetStoredLeftMargin(), 50);
  EXPECT_DOUBLE_EQ(individual.GetPage().GetStoredLeftMargin(), 3);
  EXPECT_EQ(follower.GetDocInfo().GetTitle(), u"Shared");
  EXPECT_EQ(individual.GetDocInfo().GetTitle(), u"Own");
  EXPECT_FALSE(follower.GetPreferences().GetUseImagesAsResources());
  EXPECT_FALSE(individual.GetPreferences().GetUseImagesAsResources());
  EXPECT_TRUE(follower.GetPreferences().GetProcessAfterEachPage());
  EXPECT_TRUE(follower.GetPreferences().GetCalculateVariables());  // never passed on
  EXPECT_EQ(follower.GetBackgroundColor(), clRed);
  EXPECT_EQ(individual.GetBackgroundColor(), clLime);

  // Orientation and paper size follow the same rule, with the swap done once per page.
  individual.GetPage().SetOrientation(TPrinterOrientation::poLandscape);
  // individual is already landscape and no longer holds the component's old orientation, so this
  // change must not swap its sides a second time. Both pages end up 11.6929 * 96 wide, about
  // 1122.5 pixels.
  settings.GetPage().SetOrientation(TPrinterOrientation::poLandscape);
  EXPECT_EQ(follower.GetPage().GetOrientation(), TPrinterOrientation::poLandscape);
  EXPECT_DOUBLE_EQ(follower.GetPage().GetStoredWidth(), 11.6929 * 96);
  EXPECT_DOUBLE_EQ(individual.GetPage().GetStoredWidth(), 11.6929 * 96);
  // The new size is applied in the current orientation: Letter in landscape is 11 * 96 = 1056 wide
  // and 8.5 * 96 = 816 high.
  settings.GetPage().SetPaperSize(TkwPaperSize::Letter);
  EXPECT_DOUBLE_EQ(follower.GetPage().GetStoredWidth(), 11 * 96);
  EXPECT_DOUBLE_EQ(follower.GetPage().GetStoredHeight(), 8.5 * 96);

  // Width and height only move between custom pages.
  settings.GetPage().SetWidth(500);
  // The follower is still on Letter, so the component's width of 500 does not reach it.
  EXPECT_DOUBLE_EQ(follower.GetPage().GetStoredWidth(), 11 * 96);
  // The paper size has to become Custom first; only then does the next width change carry over to
  // the follower.
  settings.GetPage().SetPaperSize(TkwPaperSize::Custom);
  settings.GetPage().SetWidth(500);
  EXPECT_DOUBLE_EQ(follower.GetPage().GetStoredWidth(), 500);
  EXPECT_DOUBLE_EQ(settings.GetPage().GetStoredWidth(), 500);

  // Takes individual off pixels, the component's old unit, so the switch to points reaches the
  // follower alone.
  individual.SetMeasurementUnit(TkwUnitType::muInches);
  settings.SetMeasurementUnit(TkwUnitType::muPoints);  // engines on the old unit (pixels) only
  EXPECT_EQ(follower.GetMeasurementUnit(), TkwUnitType::muPoints);
  EXPECT_EQ(individual.GetMeasurementUnit(), TkwUnitType::muInches);
  // Pixels per point at 96 dpi: 96 / 72, about 1.333.
  EXPECT_DOUBLE_EQ(follower.GetPage().GetNativeFactor(), 96 / 72.0);
  EXPECT_DOUBLE_EQ(settings.GetPage().GetNativeFactor(), 96 / 72.0);
}

// Either side may go first; the other is left with no reference to it (ASan watches).
TEST(TkwDocSettingsTest, DestructionInEitherOrderDetaches) {
  {
    // Component first: its destruction must clear the engine's pointer. The later
    // SetSettings(nullptr) then runs on an engine that is already detached.
    auto settings = std::make_unique<TkwDocSettings>();
    auto engine = std::make_unique<TkwCustomDocumentEngine>();
    engine->SetSettings(settings.get());
    settings.reset();
    EXPECT_EQ(engine->GetSettings(), nullptr);
    engine->SetSettings(nullptr);
  }
  {
    // Engine first: only the surviving engine may stay in the list.
    auto settings = std::make_unique<TkwDocSettings>();
    auto engine = std::make_unique<TkwCustomDocumentEngine>();
    auto other = std::make_unique<TkwCustomDocumentEngine>();
    engine->SetSettings(settings.get());
    other->SetSettings(settings.get());
    engine.reset();
    EXPECT_EQ(settings->GetEngineList(), std::vector<TkwCustomDocumentEngine*>{other.get()});
    // Each of these changes may visit the attached engines, so an entry left behind by the
    // destroyed one would be touched here.
    settings->GetPage().SetLeftMargin(7);
    settings->GetDocInfo().SetAuthor(u"Ana");
    settings->GetPreferences().SetOpenAfterCreate(false);
    settings->SetBackgroundColor(clRed);
    EXPECT_DOUBLE_EQ(other->GetPage().GetStoredLeftMargin(), 7);
    EXPECT_EQ(other->GetDocInfo().GetAuthor(), u"Ana");
  }
}

TEST(TkwCustomPlainSheetEngineTest, TableOfContents) {
  SetEngineScreenResolution(96);
  test::TLoggingWriter engine;
  // Outside a document both overloads refuse the entry and return -1.
  EXPECT_EQ(engine.AddTOCItem(u"Early", -1, 1, 0), -1);
  EXPECT_EQ(engine.AddTOCItem(u"Early", -1, u"https://example.org"), -1);
  engine.BeginDoc();
  engine.NewPage();
  // The expected value is the index of the new entry, or -1 for a refusal. Parent -1 means top
  // level. The rows depend on their order, because accepted entries pile up: parent 2 is refused
  // in the row before the one that creates entry 2. Pages count from 1 up to the pages begun so
  // far, here two.
  struct TCase {
    int parent, page;
    int expected;
  };
  const TCase cases[] = {
      {0, 1, -1},   // no entry 0 yet
      {-1, 1, 0},
      {0, 2, 1},
      {1, 3, -1},   // only two pages recorded
      {1, 0, -1},
      {-2, 1, -1},
      {2, 1, -1},
      {1, 2, 2},
  };
  for (const TCase& c : cases) {
    // Folds both inputs into one number for the failure message: parent 1 and page 2 show as 12,
    // parent -1 and page 1 as -9.
    SCOPED_TRACE(c.parent * 10 + c.page);
    EXPECT_EQ(engine.AddTOCItem(u"Entry", c.parent, c.page, 1.5), c.expected);
  }
  // Entry 2 now exists, so the link becomes entry 3. The next call names parent 4, which does not
  // exist.
  EXPECT_EQ(engine.AddTOCItem(u"Link", 2, u"https://example.org"), 3);
  EXPECT_EQ(engine.AddTOCItem(u"Link", 4, u"https://example.org"), -1);
  ASSERT_EQ(engine.GetTOCItemList().size(), 4u);
  EXPECT_DOUBLE_EQ(engine.GetTOCItemList()[0].GetY(), 144);  // engine pixels: 1.5 inches
  // An entry that leads to a URL has no target page and reports 0.
  EXPECT_EQ(engine.GetTOCItemList()[3].GetPageNumber(), 0);
  EXPECT_EQ(engine.GetTOCItemList()[3].GetURL(), u"https://example.org");
  engine.EndDoc();
  // The entries belong to one document, so EndDoc leaves the list empty for the next.
  EXPECT_TRUE(engine.GetTOCItemList().empty());

  EXPECT_TRUE(engine.GetPlainSheetPreferences().GetActiveHyperLinks());
  TkwPlainSheetPreferences other;
  other.SetActiveHyperLinks(false);
  other.SetShowSetupDialog(true);
  // Both the general and the plain sheet preferences must arrive through this one call, so one of
  // each kind is changed from its earlier value.
  engine.SetPreferences(other);
  EXPECT_FALSE(engine.GetPlainSheetPreferences().GetActiveHyperLinks());
  EXPECT_TRUE(engine.GetPreferences().GetShowSetupDialog());
}

TEST(TkwEmailAdapterTest, SendingDoesNothingAndAttachmentsGoWithTheDocument) {
  TkwEmailAdapter adapter;
  bool raised = false;
  // The flag would show a success event; the adapter itself sends nothing, so it must stay false.
  adapter.SetOnEmailSuccess([&](TkwEmailAdapter&) { raised = true; });
  adapter.SendEMail();
  EXPECT_FALSE(raised);

  test::TLoggingWriter engine;
  engine.GetPreferences().SetEmailAfterCreate(true);
  std::vector<UnicodeString> seen;
  engine.SetOnAfterEndDoc([&](TkwCustomDocumentEngine& e) { seen = e.GetEMailSettings().GetAttachments(); });
  engine.BeginDoc();
  engine.EndDoc();
  // Checked after EndDoc, when no attachment may be left to go out with a later document.
  EXPECT_TRUE(engine.GetEMailSettings().GetAttachments().empty());
}

}  // namespace
}  // namespace kw::writer
