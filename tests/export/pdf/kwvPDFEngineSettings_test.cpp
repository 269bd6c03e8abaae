#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "kwvPDFEngineSettings.h"

namespace kw::writer {
namespace {

TEST(TkwPDFEngineSettings, Defaults) {
  TkwPDFPreferences preferences;
  EXPECT_EQ(preferences.GetEmbedTrueTypeFonts(), TkwTTFontEmbedding::etfNone);
  EXPECT_TRUE(preferences.GetApplyEmfCharSpacing());
  EXPECT_EQ(preferences.GetVersion(), TkwPDFSubVersion::sPDF_VER14);
  TkwCompression compression;
  EXPECT_TRUE(compression.GetEnabled());
  EXPECT_EQ(compression.GetLevel(), TkwCompressionLevel::cMaxCompress);
  TkwViewerPreferences viewer;
  EXPECT_EQ(viewer.GetPresentationMode().GetDuration(), 1);
  EXPECT_EQ(viewer.GetPresentationMode().GetTransitionEffect(), TkwTransitionEffect::teNone);
  TkwPDFThumbnailItem thumbnail;
  EXPECT_EQ(thumbnail.GetOutputImageFormat(), TkwOutputImageFormat::ifBMP);
  EXPECT_EQ(thumbnail.GetImagePixelFormat(), PixelFormat::Rgb24);
  EXPECT_EQ(thumbnail.GetJPEGQuality(), 100);
  EXPECT_EQ(thumbnail.GetIndexNo(), -1);
}

TEST(TkwPDFEngineSettings, PreferencesAssignCopiesTheirOwnFieldsOnlyFromTheirKind) {
  TkwPDFPreferences source;
  source.SetEmbedTrueTypeFonts(TkwTTFontEmbedding::etfSubset);
  source.SetApplyEmfCharSpacing(false);
  source.SetVersion(TkwPDFSubVersion::sPDFA_VER2B);
  source.SetProcessAfterEachPage(true);
  TkwPDFPreferences target;
  target.Assign(source);
  EXPECT_EQ(target.GetEmbedTrueTypeFonts(), TkwTTFontEmbedding::etfSubset);
  EXPECT_FALSE(target.GetApplyEmfCharSpacing());
  EXPECT_EQ(target.GetVersion(), TkwPDFSubVersion::sPDFA_VER2B);
  EXPECT_TRUE(target.GetProcessAfterEachPage());
  TkwPreferences plain;
  plain.SetProcessAfterEachPage(false);
  target.Assign(plain);
  EXPECT_FALSE(target.GetProcessAfterEachPage());
  EXPECT_EQ(target.GetVersion(), TkwPDFSubVersion::sPDFA_VER2B);
}

TEST(TkwPDFEngineSettings, ZLibLevels) {
  const std::pair<TkwCompressionLevel, int> cases[] = {
      {TkwCompressionLevel::cFastest, 0}, {TkwCompressionLevel::cNormal, 1}, {TkwCompressionLevel::cMaxCompress, -1}};
  for (const auto& [level, zlib] : cases) {
    TkwCompression compression;
    compression.SetLevel(level);
    EXPECT_EQ(compression.GetZLibLevel(), zlib);
  }
}

TEST(TkwPDFEngineSettings, ViewerPreferenceTexts) {
  struct Case {
    TkwPageMode Mode;
    TkwPageLayout Layout;
    bool Flags;
    TkwNonFullScreenPageMode NonFullScreen;
    const char* Expected;
  } cases[] = {
      {TkwPageMode::pmUseNone, TkwPageLayout::plOneColumn, false, TkwNonFullScreenPageMode::nfspmUseThumbs,
       "/PageMode/UseNone/PageLayout/OneColumn/ViewerPreferences << >>"},
      {TkwPageMode::pmUseOutlines, TkwPageLayout::plSinglePage, false, TkwNonFullScreenPageMode::nfspmUseNone,
       "/PageMode/UseOutlines/PageLayout/SinglePage/ViewerPreferences << >>"},
      {TkwPageMode::pmUseThumbs, TkwPageLayout::plTwoColumnLeft, true, TkwNonFullScreenPageMode::nfspmUseNone,
       "/PageMode/UseThumbs/PageLayout/TwoColumnLeft/ViewerPreferences <</CenterWindow true/FitWindow true"
       "/HideWindowUI true/HideMenubar true/HideToolbar true >>"},
      {TkwPageMode::pmFullScreen, TkwPageLayout::plTwoColumnRight, false, TkwNonFullScreenPageMode::nfspmUseThumbs,
       "/PageMode/FullScreen/PageLayout/TwoColumnRight/ViewerPreferences <</NonFullScreenPageMode/UseThumbs >>"},
      {TkwPageMode::pmFullScreen, TkwPageLayout::plOneColumn, false, TkwNonFullScreenPageMode::nfspmUseOutlines,
       "/PageMode/FullScreen/PageLayout/OneColumn/ViewerPreferences <</NonFullScreenPageMode/UseOutlines >>"},
  };
  for (const Case& c : cases) {
    TkwViewerPreferences viewer;
    viewer.SetPageMode(c.Mode);
    viewer.SetPageLayout(c.Layout);
    viewer.SetCenterWindow(c.Flags);
    viewer.SetFitWindow(c.Flags);
    viewer.SetHideWindowUI(c.Flags);
    viewer.SetHideMenuBar(c.Flags);
    viewer.SetHideToolBar(c.Flags);
    viewer.SetNonFullScreenPageMode(c.NonFullScreen);
    EXPECT_EQ(viewer.GetViewerPreferences(), c.Expected);
  }
}

TEST(TkwPDFEngineSettings, TransitionTexts) {
  using E = TkwTransitionEffect;
  const std::pair<E, const char*> cases[] = {
      {E::teNone, "/R"},
      {E::teSplitHorizontalInward, "/Split/Dm/H/M/I"},
      {E::teSplitVerticalOutward, "/Split/Dm/V/M/O"},
      {E::teBlindsVertical, "/Blinds/Dm/V"},
      {E::teBoxOutward, "/Box/M/O"},
      {E::teWipeBottomToTop, "/Wipe/Di 90"},
      {E::teDissolve, "/Dissolve"},
      {E::teGlitterTopLeftToBottomRight, "/Glitter/Di 315"},
  };
  for (const auto& [effect, style] : cases) {
    EXPECT_EQ(TkwViewerPreferences::GetTransitionEffectAndDuration(3, effect),
              std::string("/Dur 3/Trans <</Type/Trans/D 3/S") + style + " >>");
  }
}

TEST(TkwPDFEngineSettings, ReplacedPresentationModeIsTheOneUsed) {
  TkwViewerPreferences viewer;
  auto mode = std::make_unique<TkwPresentationMode>();
  mode->SetDuration(7);
  const TkwPresentationMode* given = mode.get();
  viewer.SetPresentationMode(std::move(mode));
  EXPECT_EQ(&viewer.GetPresentationMode(), given);
  viewer.SetPresentationMode(nullptr);
  EXPECT_EQ(viewer.GetPresentationMode().GetDuration(), 7);
  TkwViewerPreferences copy;
  copy.Assign(viewer);
  EXPECT_EQ(copy.GetPresentationMode().GetDuration(), 7);
  EXPECT_NE(&copy.GetPresentationMode(), given);
}

// The stored variant S: 40 x 30 written from a 20 x 10 picture unless a case changes it.
struct ImageCase {
  const char* Name;
  std::function<void(TkwPDFImageSettings&)> Stored;
  std::function<void(TkwImageItem&)> Item;
  int OriginalWidth = 20;
  int OriginalHeight = 10;
  bool Expected;
};

TEST(TkwPDFEngineSettings, ImageReuseCases) {
  const auto none = [](auto&) {};
  const ImageCase cases[] = {
      {"same everything", none, none, 20, 10, true},
      {"other output format", none, [](TkwImageItem& i) { i.GetSettings().SetOutputImageFormat(TkwOutputImageFormat::ifBMP); }, 20, 10, false},
      {"JPEG of another quality", none, [](TkwImageItem& i) { i.GetSettings().SetJPEGQuality(75); }, 20, 10, false},
      {"BMP of another quality",
       [](TkwPDFImageSettings& s) { s.SetOutputImageFormat(TkwOutputImageFormat::ifBMP); },
       [](TkwImageItem& i) {
         i.GetSettings().SetOutputImageFormat(TkwOutputImageFormat::ifBMP);
         i.GetSettings().SetJPEGQuality(75);
       },
       20, 10, true},
      {"other pixel format", none, [](TkwImageItem& i) { i.GetSettings().SetImagePixelFormat(PixelFormat::Argb32); }, 20, 10, false},
      {"other source resolution", none, [](TkwImageItem& i) { i.GetSettings().SetSourceDPI(300); }, 20, 10, false},
      {"other autosize", none, [](TkwImageItem& i) { i.GetSettings().SetAutoSize(true); }, 20, 10, false},
      {"other size", none, [](TkwImageItem& i) { i.SetWidth(41); }, 20, 10, false},
      {"both stretched, any size", [](TkwPDFImageSettings& s) { s.SetStretch(true); },
       [](TkwImageItem& i) {
         i.GetSettings().SetStretch(true);
         i.SetWidth(400);
       },
       20, 10, true},
      {"stored stretched, item at the picture's width", [](TkwPDFImageSettings& s) { s.SetStretch(true); },
       [](TkwImageItem& i) {
         i.GetSettings().SetStretch(false);
         i.SetWidth(20);
       },
       20, 10, true},
      {"stored stretched, item larger", [](TkwPDFImageSettings& s) { s.SetStretch(true); },
       [](TkwImageItem& i) { i.GetSettings().SetStretch(false); }, 20, 10, false},
      {"item stretched, stored at the picture's height", none,
       [](TkwImageItem& i) { i.GetSettings().SetStretch(true); }, 33, 30, true},
      {"item stretched, stored larger", none, [](TkwImageItem& i) { i.GetSettings().SetStretch(true); }, 20, 10,
       false},
      {"centring differs, picture of the stored size", none, [](TkwImageItem& i) { i.GetSettings().SetCenter(true); },
       40, 30, true},
      {"centring differs, picture smaller", none, [](TkwImageItem& i) { i.GetSettings().SetCenter(true); }, 20, 10,
       false},
      {"both centred", [](TkwPDFImageSettings& s) { s.SetCenter(true); },
       [](TkwImageItem& i) { i.GetSettings().SetCenter(true); }, 40, 30, true},
  };
  for (const ImageCase& c : cases) {
    TkwPDFImageSettings stored;
    stored.SetImageWidth(40);
    stored.SetImageHeight(30);
    c.Stored(stored);
    TkwImageItem item;
    item.SetWidth(40);
    item.SetHeight(30);
    item.GetSettings().Assign(stored);
    c.Item(item);
    EXPECT_EQ(stored.IsEqual(item, c.OriginalWidth, c.OriginalHeight), c.Expected) << c.Name;
  }
}

TEST(TkwPDFEngineSettings, ThumbnailEquality) {
  struct Case {
    TkwOutputImageFormat FormatA, FormatB;
    PixelFormat PixelsA, PixelsB;
    int QualityA, QualityB;
    bool Expected;
  } cases[] = {
      {TkwOutputImageFormat::ifBMP, TkwOutputImageFormat::ifBMP, PixelFormat::Rgb24, PixelFormat::Indexed8, 100, 100, false},
      {TkwOutputImageFormat::ifBMP, TkwOutputImageFormat::ifBMP, PixelFormat::Rgb24, PixelFormat::Rgb24, 100, 50, true},
      {TkwOutputImageFormat::ifJPEG, TkwOutputImageFormat::ifJPEG, PixelFormat::Rgb24, PixelFormat::Rgb24, 100, 50, false},
      {TkwOutputImageFormat::ifJPEG, TkwOutputImageFormat::ifJPEG, PixelFormat::Rgb24, PixelFormat::Rgb24, 75, 75, true},
      {TkwOutputImageFormat::ifJPEG, TkwOutputImageFormat::ifBMP, PixelFormat::Rgb24, PixelFormat::Rgb24, 75, 75, false},
  };
  for (const Case& c : cases) {
    TkwPDFThumbnailItem a, b;
    a.SetOutputImageFormat(c.FormatA);
    b.SetOutputImageFormat(c.FormatB);
    a.SetImagePixelFormat(c.PixelsA);
    b.SetImagePixelFormat(c.PixelsB);
    a.SetJPEGQuality(c.QualityA);
    b.SetJPEGQuality(c.QualityB);
    a.SetIndexNo(1);
    b.SetIndexNo(2);  // not compared
    EXPECT_EQ(a.IsEqual(b), c.Expected);
    EXPECT_EQ(b.IsEqual(a), c.Expected);
  }
}

}  // namespace
}  // namespace kw::writer

namespace kw::writer {
namespace {

TEST(TkwPDFEngineSettings, FieldPropertiesDefaultsAndBoundsCopy) {
  TkwFieldProperties field;
  EXPECT_TRUE(field.GetVisible());
  EXPECT_EQ(field.GetFillColor(), clWhite);
  EXPECT_EQ(field.GetPageNumber(), 1);
  EXPECT_TRUE(field.GetFieldAppearenceOptions() == TkwSigFieldAppearenceOptions{});
  TkwSigFieldBounds bounds;
  bounds.SetLLeft(1);
  bounds.SetLTop(2);
  bounds.SetLRight(3);
  bounds.SetLBotom(4);
  field.SetFieldBounds(bounds);
  bounds.SetLLeft(9);  // the field holds its own copy
  EXPECT_EQ(field.GetFieldBounds().GetLLeft(), 1);
  EXPECT_EQ(field.GetFieldBounds().GetLTop(), 2);
  EXPECT_EQ(field.GetFieldBounds().GetLRight(), 3);
  EXPECT_EQ(field.GetFieldBounds().GetLBotom(), 4);
}

}  // namespace
}  // namespace kw::writer
