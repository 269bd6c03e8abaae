/*
 * Checks the objects that hold page, text, table, frame, border, image and mail settings. A length
 * is stored as the given value times a native factor and divided by that factor when read, so many
 * tests compare a getter with its GetStored twin. Frames and image settings depend on their parent
 * as well: an engine supplies the factor or decides which image formats are allowed, and any other
 * parent, or none, means no conversion and no refusal. Assign copies stored values but leaves the
 * target's own factor and parent alone. Default sizes follow a global screen resolution, which the
 * fixture sets before each test.
 */
#include "kwvCustomWriterSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kwvCustomWriterHelper.h"
#include "kwvConvUtils.h"
#include "kwvCustomWriterItems.h"

namespace kw::writer {
namespace {

// An engine whose writer refuses every format but BMP and JPEG.
class TRestrictedEngine : public TkwCustomDocumentEngine {
 public:
  // Image settings whose parent is this engine ask here before they take a format; false makes
  // both their setter and Assign throw ExInvalidImageFormat.
  bool IsImageFormatSupported(TkwOutputImageFormat format) override {
    return format == TkwOutputImageFormat::ifBMP || format == TkwOutputImageFormat::ifJPEG;
  }
};

class WriterSettingsTest : public ::testing::Test {
 protected:
  // The resolution is global and outlives a test: PageDefaultsFollowEngineResolution leaves it at
  // 120, so without this reset the expected sizes of later tests would depend on the order of
  // running.
  void SetUp() override { SetEngineScreenResolution(96); }
};

TEST_F(WriterSettingsTest, PaperTableAtScreenResolution) {
  // Sizes are in inches for portrait. EnvB6, Ledger and FanfoldUS are wider than tall even there,
  // so landscape must swap the two sides and not simply make the longer one the width: Ledger goes
  // from 1632 by 1056 pixels to 1056 by 1632.
  struct TCase {
    TkwPaperSize size;
    double widthInches, heightInches;
  };
  const TCase cases[] = {
      {TkwPaperSize::A4, 8.2677, 11.6929},     {TkwPaperSize::Letter, 8.5, 11},
      {TkwPaperSize::ps11X17, 10, 17},         {TkwPaperSize::EnvC4, 9.1057, 12.7559},
      {TkwPaperSize::EnvB6, 6.9291, 4.9212},   {TkwPaperSize::Ledger, 17, 11},
      {TkwPaperSize::FanfoldUS, 14.875, 11},   {TkwPaperSize::ISOB4, 9.8425, 13.8976},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(int(c.size));
    TkwPageSettings page;
    page.SetPaperSize(c.size);
    // EXPECT_DOUBLE_EQ allows only a rounding difference, so the engine's table must hold these
    // same four-decimal inches. A4 is 8.2677 * 96 = 793.6992 pixels wide; a width worked out from
    // 210 mm would fail.
    EXPECT_DOUBLE_EQ(page.GetWidth(), c.widthInches * 96);
    EXPECT_DOUBLE_EQ(page.GetHeight(), c.heightInches * 96);

    // Landscape twice swaps once; a named size chosen on a landscape page comes swapped.
    page.SetOrientation(TPrinterOrientation::poLandscape);
    page.SetOrientation(TPrinterOrientation::poLandscape);
    EXPECT_DOUBLE_EQ(page.GetWidth(), c.heightInches * 96);
    EXPECT_DOUBLE_EQ(page.GetHeight(), c.widthInches * 96);
    // Letter comes in between so that choosing c.size again is a real change of size, except in
    // the Letter case itself.
    page.SetPaperSize(TkwPaperSize::Letter);
    page.SetPaperSize(c.size);
    EXPECT_DOUBLE_EQ(page.GetWidth(), c.heightInches * 96);
    EXPECT_DOUBLE_EQ(page.GetHeight(), c.widthInches * 96);
    // Going back to portrait undoes the swap, also for a size that was chosen while the page was
    // landscape.
    page.SetOrientation(TPrinterOrientation::poPortrait);
    EXPECT_DOUBLE_EQ(page.GetWidth(), c.widthInches * 96);
  }
}

TEST_F(WriterSettingsTest, PageDefaultsFollowEngineResolution) {
  TkwPageSettings atNominal;
  EXPECT_EQ(atNominal.GetPaperSize(), TkwPaperSize::A4);
  EXPECT_EQ(atNominal.GetOrientation(), TPrinterOrientation::poPortrait);
  EXPECT_DOUBLE_EQ(atNominal.GetWidth(), 8.2677 * 96);
  EXPECT_DOUBLE_EQ(atNominal.GetLeftMargin(), 0);

  // The new resolution applies to objects created from here on: A4 is now 11.6929 * 120 = 1403.148
  // pixels high, and the source DPI of new image settings follows too.
  SetEngineScreenResolution(120);
  TkwPageSettings atHigh;
  EXPECT_DOUBLE_EQ(atHigh.GetHeight(), 11.6929 * 120);
  EXPECT_EQ(TkwImageSettings().GetSourceDPI(), 120);
}

TEST_F(WriterSettingsTest, CustomSizeOnlyTakesWidthAndHeight) {
  TkwPageSettings page;
  page.SetWidth(100);
  page.SetHeight(200);
  EXPECT_DOUBLE_EQ(page.GetWidth(), 8.2677 * 96);  // A4 ignores them

  // Switching to Custom does not bring back the 100 and 200 given above: under a named size such
  // values are dropped, not kept for later.
  page.SetPaperSize(TkwPaperSize::Custom);
  EXPECT_DOUBLE_EQ(page.GetWidth(), 8.2677 * 96);  // Custom keeps the size it finds
  // From here on lengths are in inches, so 5 is stored as 5 * 96 = 480 and 7 as 7 * 96 = 672.
  // Until now the page had a factor of 1, which is why stored and read widths were the same.
  page.SetNativeFactor(96);
  page.SetWidth(5);
  page.SetHeight(7);
  EXPECT_DOUBLE_EQ(page.GetStoredWidth(), 480);
  EXPECT_DOUBLE_EQ(page.GetStoredHeight(), 672);
  EXPECT_DOUBLE_EQ(page.GetWidth(), 5);
}

// Every converted length: stored = value x factor, read back = stored / factor.
TEST_F(WriterSettingsTest, ConvertedLengthsUseTheNativeFactor) {
  // One row for each length, with closures that hide which object it belongs to, so a single loop
  // can test them all. A new converted length needs only a new row.
  struct TCase {
    const char* name;
    std::function<void(double factor, double value)> set;
    std::function<double()> get;
    std::function<double()> stored;
  };
  // The closures in the table refer to these three objects, which therefore have to outlive it.
  // Rows of the same object share its factor, so each set call gives the factor anew.
  TkwPageSettings page;
  TkwTextFormatting text;
  TkwTableSettings table;
  // Turns a member setter into a function of factor and value. The factor goes in first because
  // the setter converts with the one in force. The returned closure copies the setter pointer, a
  // parameter that is gone after the return, but refers to the page, which lives on.
  const auto pageSetter = [&page](void (TkwPageSettings::*setter)(double)) {
    return [&page, setter](double factor, double value) {
      page.SetNativeFactor(factor);
      (page.*setter)(value);
    };
  };
  const auto textSetter = [&text](void (TkwTextFormatting::*setter)(double)) {
    return [&text, setter](double factor, double value) {
      text.SetNativeFactor(factor);
      (text.*setter)(value);
    };
  };
  const auto tableSetter = [&table](void (TkwTableSettings::*setter)(double)) {
    return [&table, setter](double factor, double value) {
      table.SetNativeFactor(factor);
      (table.*setter)(value);
    };
  };
  const TCase cases[] = {
      {"LeftMargin", pageSetter(&TkwPageSettings::SetLeftMargin), [&] { return page.GetLeftMargin(); },
       [&] { return page.GetStoredLeftMargin(); }},
      {"RightMargin", pageSetter(&TkwPageSettings::SetRightMargin), [&] { return page.GetRightMargin(); },
       [&] { return page.GetStoredRightMargin(); }},
      {"TopMargin", pageSetter(&TkwPageSettings::SetTopMargin), [&] { return page.GetTopMargin(); },
       [&] { return page.GetStoredTopMargin(); }},
      {"BottomMargin", pageSetter(&TkwPageSettings::SetBottomMargin), [&] { return page.GetBottomMargin(); },
       [&] { return page.GetStoredBottomMargin(); }},
      {"HeaderHeight", pageSetter(&TkwPageSettings::SetHeaderHeight), [&] { return page.GetHeaderHeight(); },
       [&] { return page.GetStoredHeaderHeight(); }},
      {"FooterHeight", pageSetter(&TkwPageSettings::SetFooterHeight), [&] { return page.GetFooterHeight(); },
       [&] { return page.GetStoredFooterHeight(); }},
      {"BeforeSpace", textSetter(&TkwTextFormatting::SetBeforeSpace), [&] { return text.GetBeforeSpace(); },
       [&] { return text.GetStoredBeforeSpace(); }},
      {"LeftIndent", textSetter(&TkwTextFormatting::SetLeftIndent), [&] { return text.GetLeftIndent(); },
       [&] { return text.GetStoredLeftIndent(); }},
      {"RightIndent", textSetter(&TkwTextFormatting::SetRightIndent), [&] { return text.GetRightIndent(); },
       [&] { return text.GetStoredRightIndent(); }},
      {"FirstLineIndent", textSetter(&TkwTextFormatting::SetFirstLineIndent),
       [&] { return text.GetFirstLineIndent(); }, [&] { return text.GetStoredFirstLineIndent(); }},
      {"ColumnWidth", tableSetter(&TkwTableSettings::SetColumnWidth), [&] { return table.GetColumnWidth(); },
       [&] { return table.GetStoredColumnWidth(); }},
      {"RowHeight", tableSetter(&TkwTableSettings::SetRowHeight), [&] { return table.GetRowHeight(); },
       [&] { return table.GetStoredRowHeight(); }},
      {"TitleHeight", tableSetter(&TkwTableSettings::SetTitleHeight), [&] { return table.GetTitleHeight(); },
       [&] { return table.GetStoredTitleHeight(); }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    // With a factor of 1 the value is stored unchanged.
    c.set(1.0, 12);
    EXPECT_DOUBLE_EQ(c.stored(), 12);
    EXPECT_DOUBLE_EQ(c.get(), 12);
    c.set(96, 1.5);  // inches
    // 1.5 * 96 = 144. Checking the stored value as well matters because a setter and getter that
    // both skipped the conversion would still read back 1.5.
    EXPECT_DOUBLE_EQ(c.stored(), 144);
    EXPECT_DOUBLE_EQ(c.get(), 1.5);
  }

  // A page of stored width 816 read in inches.
  page.SetPaperSize(TkwPaperSize::Letter);
  // Letter is stored as 8.5 * 96 = 816 pixels even though the loop left the page with a factor of
  // 96: the factor applies to lengths passed to setters, not to named sizes. Reading divides once,
  // 816 / 96 = 8.5.
  page.SetNativeFactor(UnitToPixelFactor(TkwUnitType::muInches));
  EXPECT_DOUBLE_EQ(page.GetWidth(), 8.5);

  table.SetNativeFactor(96);
  // Each side is converted by itself: 0.5, 1, 1.5 and 2 become 48, 96, 144 and 192.
  table.SetInternalMargin(MakeRect(0.5, 1, 1.5, 2));
  EXPECT_EQ(table.GetStoredInternalMargin(), MakeRect(48, 96, 144, 192));
  EXPECT_EQ(table.GetInternalMargin(), MakeRect(0.5, 1, 1.5, 2));
}

TEST_F(WriterSettingsTest, FrameMarginConvertsOnlyUnderAnEngine) {
  TkwCustomDocumentEngine engine;  // inches: 96 engine pixels per unit
  ASSERT_DOUBLE_EQ(engine.GetNativeConversionFactor(), 96);
  // A frame has no factor of its own to set; it uses that of the engine passed as its parent. All
  // four sides are on from the start.
  TkwFrame underEngine(&engine);
  EXPECT_TRUE(underEngine.GetIsLeft() && underEngine.GetIsRight() && underEngine.GetIsTop() &&
              underEngine.GetIsBottom());
  underEngine.SetInternalMargin(MakeRect(1, 1, 1, 1));
  EXPECT_EQ(underEngine.GetStoredInternalMargin(), MakeRect(96, 96, 96, 96));
  EXPECT_EQ(underEngine.GetInternalMargin(), MakeRect(1, 1, 1, 1));

  // The factor is the engine's at the time of reading.
  engine.SetMeasurementUnit(TkwUnitType::muPixels);
  // The stored margin is still 96 on each side, but the engine's factor is now 1, so the same
  // frame reads 96 where it read 1 before.
  EXPECT_EQ(underEngine.GetInternalMargin(), MakeRect(96, 96, 96, 96));

  TkwTextItem notAnEngine;
  // No parent and a parent that is not an engine behave alike: the margin is stored and read
  // unchanged. The casts give both list entries the same type, which the braced list needs.
  for (TObject* parent : {static_cast<TObject*>(nullptr), static_cast<TObject*>(&notAnEngine)}) {
    TkwFrame frame(parent);
    frame.SetInternalMargin(MakeRect(1, 2, 3, 4));
    EXPECT_EQ(frame.GetStoredInternalMargin(), MakeRect(1, 2, 3, 4));
    EXPECT_EQ(frame.GetInternalMargin(), MakeRect(1, 2, 3, 4));
  }
}

TEST_F(WriterSettingsTest, AssignCopiesValuesNotObjectsOrFactors) {
  TkwPageSettings page;
  page.SetPaperSize(TkwPaperSize::Custom);
  page.SetWidth(300);
  page.SetLeftMargin(10);
  page.SetFooterHeight(20);
  page.SetBinNumber(3);
  // The orientation is set last, so it swaps sides that are already there: the custom width of 300
  // becomes the height.
  page.SetOrientation(TPrinterOrientation::poLandscape);
  TkwPageSettings copy(&page);
  // A factor different from the source's shows that Assign copies the stored number: 10 stays 10
  // in store and reads as 10 / 2 = 5.
  copy.SetNativeFactor(2);
  // The sides have to be copied as stored, together with the orientation. Setting landscape on
  // sides already swapped would turn them again and put the 300 back into the width.
  copy.Assign(page);
  // Changing the source after the copy shows that the two share nothing.
  page.SetLeftMargin(99);
  page.SetPaperSize(TkwPaperSize::A3);
  EXPECT_EQ(copy.GetPaperSize(), TkwPaperSize::Custom);
  EXPECT_EQ(copy.GetOrientation(), TPrinterOrientation::poLandscape);
  EXPECT_DOUBLE_EQ(copy.GetStoredHeight(), 300);  // landscape swapped the custom width into the height
  EXPECT_DOUBLE_EQ(copy.GetStoredLeftMargin(), 10);
  EXPECT_DOUBLE_EQ(copy.GetLeftMargin(), 5);  // its own factor stays
  EXPECT_DOUBLE_EQ(copy.GetStoredFooterHeight(), 20);
  EXPECT_EQ(copy.GetBinNumber(), 3);
  // The parent was given at construction, and Assign does not touch it.
  EXPECT_EQ(copy.GetParent(), &page);

  TkwTextFormatting text;
  text.SetLeftIndent(7);
  text.SetLineSpacing(1.5);
  text.SetAlignment(TkwHAlignment::haJustify);
  text.GetBorder().SetDrawTop(true);
  text.GetBorder().SetSpaceFromText(4);
  TkwTextFormatting textCopy;
  textCopy.Assign(text);
  // The border is an object inside the formatting. Assign has to copy its values into the target's
  // own border; if both used one border, these two changes would show up in the copy.
  text.GetBorder().SetDrawTop(false);
  text.GetBorder().SetSpaceFromText(0);
  EXPECT_DOUBLE_EQ(textCopy.GetLeftIndent(), 7);
  EXPECT_DOUBLE_EQ(textCopy.GetLineSpacing(), 1.5);
  EXPECT_EQ(textCopy.GetAlignment(), TkwHAlignment::haJustify);
  EXPECT_TRUE(textCopy.GetBorder().GetDrawTop());
  EXPECT_EQ(textCopy.GetBorder().GetSpaceFromText(), 4);

  TkwTableSettings table;
  table.SetColumnWidth(50);
  table.SetEnableTitle(true);
  table.SetInternalMargin(MakeRect(1, 2, 3, 4));
  TkwTableSettings tableCopy;
  // As with the page, the stored 50 is copied as it is, without conversion to the target's factor
  // of 10.
  tableCopy.SetNativeFactor(10);
  tableCopy.Assign(table);
  EXPECT_DOUBLE_EQ(tableCopy.GetStoredColumnWidth(), 50);
  EXPECT_DOUBLE_EQ(tableCopy.GetNativeFactor(), 10);
  EXPECT_TRUE(tableCopy.GetEnableTitle());
  EXPECT_EQ(tableCopy.GetStoredInternalMargin(), MakeRect(1, 2, 3, 4));
}

TEST_F(WriterSettingsTest, ParaBorderTakesSpaceOnlyFromParaBorder) {
  TkwBorder plain;
  plain.SetDrawLeft(true);
  plain.SetWidth(3);
  plain.SetColor(clRed);
  plain.SetStyle(CanvasPenStyle::Dash);
  TkwParaBorder para;
  para.SetSpaceFromText(6);
  // A plain border has no space from text to give, so the paragraph border keeps its 6 and takes
  // the rest.
  para.Assign(plain);
  EXPECT_EQ(para.GetSpaceFromText(), 6);
  EXPECT_TRUE(para.GetDrawLeft());
  EXPECT_EQ(para.GetWidth(), 3);
  EXPECT_EQ(para.GetColor(), clRed);
  EXPECT_EQ(para.GetStyle(), CanvasPenStyle::Dash);

  TkwParaBorder other;
  other.SetSpaceFromText(9);
  TkwBorder& asBorder = para;
  // The call has to reach the paragraph border's version and see that the source is one too. If
  // the static type TkwBorder decided, the space would stay 6 instead of becoming 9.
  asBorder.Assign(other);  // through the base reference too
  EXPECT_EQ(para.GetSpaceFromText(), 9);
  // Values that are off in the source are copied too: the left line taken from the plain border is
  // switched off again.
  EXPECT_FALSE(para.GetDrawLeft());
}

TEST_F(WriterSettingsTest, OutputFormatCheckedByParentEngine) {
  TRestrictedEngine engine;
  TkwImageSettings settings(&engine);
  EXPECT_EQ(settings.GetOutputImageFormat(), TkwOutputImageFormat::ifJPEG);
  settings.SetOutputImageFormat(TkwOutputImageFormat::ifBMP);
  // The message is checked along with the type, so the exception is caught by hand; FAIL ends the
  // test if nothing is thrown.
  try {
    settings.SetOutputImageFormat(TkwOutputImageFormat::ifPNG);
    FAIL() << "no exception";
  } catch (const ExInvalidImageFormat& e) {
    EXPECT_STREQ(e.what(), "Invalid Image Format");
  }
  // The refused PNG leaves the last accepted format in place.
  EXPECT_EQ(settings.GetOutputImageFormat(), TkwOutputImageFormat::ifBMP);

  // A refused Assign leaves every value as it was.
  TkwImageSettings source;
  source.SetOutputImageFormat(TkwOutputImageFormat::ifGIF);
  source.SetStretch(true);
  source.SetJPEGQuality(40);
  // The source has no parent and could take GIF, but the target's engine refuses it. The format
  // has to be checked before anything is copied, or stretch and the quality of 40 would already
  // have been taken over.
  EXPECT_THROW(settings.Assign(source), ExInvalidImageFormat);
  EXPECT_FALSE(settings.GetStretch());
  EXPECT_EQ(settings.GetJPEGQuality(), 100);

  // Settings of an item or of nothing accept every format.
  TkwImageItem item;
  // The parent of these settings is not an engine, so nobody is asked and even a metafile is
  // accepted.
  item.GetSettings().SetOutputImageFormat(TkwOutputImageFormat::ifMetafile);
  EXPECT_EQ(item.GetSettings().GetOutputImageFormat(), TkwOutputImageFormat::ifMetafile);
  TkwImageSettings free;
  free.Assign(source);
  EXPECT_EQ(free.GetOutputImageFormat(), TkwOutputImageFormat::ifGIF);
  EXPECT_TRUE(free.GetStretch());
  EXPECT_EQ(free.GetJPEGQuality(), 40);
}

TEST_F(WriterSettingsTest, PercentagesStayInRange) {
  // Values out of range are moved to the nearest limit, not refused. Opacity runs from 0 to 100
  // but JPEG quality from 1, so a given 0 stays 0 as opacity and becomes 1 as quality.
  struct TCase {
    int given, opacity, quality;
  };
  const TCase cases[] = {{-5, 0, 1}, {0, 0, 1}, {55, 55, 55}, {100, 100, 100}, {250, 100, 100}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.given);
    TkwImageSettings image;
    TkwTextEffects text;
    TkwLineArtSettings lines;
    image.SetOpacity(c.given);
    image.SetJPEGQuality(c.given);
    text.SetOpacity(c.given);
    lines.SetOpacity(c.given);
    EXPECT_EQ(image.GetOpacity(), c.opacity);
    EXPECT_EQ(image.GetJPEGQuality(), c.quality);
    EXPECT_EQ(text.GetOpacity(), c.opacity);
    EXPECT_EQ(lines.GetOpacity(), c.opacity);
  }
}

TEST_F(WriterSettingsTest, EmailCloneDropsReceiptRecipient) {
  TkwEmailSettings mail;
  EXPECT_EQ(mail.GetPort(), 25);
  mail.SetHost(u"smtp.example.org");
  mail.SetUserID(u"ana");
  mail.SetPassword(u"secret");
  mail.SetAttachments({u"/tmp/a.pdf"});
  mail.SetBody({u"Hola", u"línea dos"});
  mail.SetDate(46000.5);
  mail.SetFromAddress(u"ana@example.org");
  mail.SetFromName(u"Ana");
  mail.SetReplyTo(u"reply@example.org");
  mail.SetSubject(u"Informe");
  mail.SetRecipientList({u"b@example.org"});
  mail.SetReceiptRecipient(u"ana@example.org");
  mail.SetCCList({u"c@example.org"});
  mail.SetBCCList({u"d@example.org"});
  mail.SetAuthenticationRequired(true);
  // Differs from the default of 25, so a copy that left the port out would be noticed below.
  mail.SetPort(587);

  // Clone and Assign differ in one field: Clone leaves the receipt recipient empty, while Assign
  // copies it. The loop below holds both copies to the same values for the other fields.
  const auto clone = mail.Clone();
  EXPECT_TRUE(clone->GetReceiptRecipient().empty());
  TkwEmailSettings full;
  full.Assign(mail);
  EXPECT_EQ(full.GetReceiptRecipient(), u"ana@example.org");
  for (const TkwEmailSettings* copy : {clone.get(), &full}) {
    EXPECT_EQ(copy->GetHost(), mail.GetHost());
    EXPECT_EQ(copy->GetUserID(), mail.GetUserID());
    EXPECT_EQ(copy->GetPassword(), mail.GetPassword());
    EXPECT_EQ(copy->GetAttachments(), mail.GetAttachments());
    EXPECT_EQ(copy->GetBody(), mail.GetBody());
    EXPECT_EQ(copy->GetDate(), mail.GetDate());
    EXPECT_EQ(copy->GetFromAddress(), mail.GetFromAddress());
    EXPECT_EQ(copy->GetFromName(), mail.GetFromName());
    EXPECT_EQ(copy->GetReplyTo(), mail.GetReplyTo());
    EXPECT_EQ(copy->GetSubject(), mail.GetSubject());
    EXPECT_EQ(copy->GetRecipientList(), mail.GetRecipientList());
    EXPECT_EQ(copy->GetCCList(), mail.GetCCList());
    EXPECT_EQ(copy->GetBCCList(), mail.GetBCCList());
    EXPECT_TRUE(copy->GetAuthenticationRequired());
    EXPECT_EQ(copy->GetPort(), 587);
  }
  // The getter returns a reference, so this changes the original's own list. The clone still has
  // one attachment because its list is separate.
  mail.GetAttachments().push_back(u"/tmp/b.pdf");
  EXPECT_EQ(clone->GetAttachments().size(), 1u);
}

}  // namespace
}  // namespace kw::writer
