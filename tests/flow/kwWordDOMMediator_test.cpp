#include "kwWordDOMMediator.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "Streams.h"
#include "kwWordDOMDocument.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMResources.h"
#include "kwWordDOMStyles.h"

namespace kw {
namespace {

// A context with something in every table it owns: styles with document defaults and a table style with
// its formatting, a picture, an abstract and a concrete list sharing a level, theme fonts and field entries.
void Fill(TkwDocumentMediator& mediator, TkwParagraph& field) {
  TkwWordStyles& styles = mediator.GetWordStyles();
  styles.SetDocDefaultParagraphProperty(std::make_unique<TkwParagraphProperties>());
  styles.SetDocDefaultRunProperty(std::make_unique<TkwRunProperties>());
  auto normal = std::make_unique<TkwStyle>(u"Normal");
  normal->SetDefaultStyle(true);
  normal->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  normal->SetConstructedStyle(std::make_unique<TkwStyle>(u"Normal"));
  styles.Add(std::move(normal));
  TkwStyle* bullets = styles.Add(std::make_unique<TkwStyle>(u"Bullets"));
  styles.Add(std::make_unique<TkwStyle>(u"Normal"));  // a duplicate the sheet keeps
  auto grid = std::make_unique<TkwTableStyle>(u"Grid");
  grid->SetTableProperties(std::make_unique<TkwTableProperties>());
  grid->SetTableCellProperties(std::make_unique<TkwTableCellProperties>());
  auto regions = std::make_unique<TkwConditionalStyles>();
  auto firstRow = std::make_unique<TkwConditionalTableStyle>();
  firstRow->SetParagraphProperties(std::make_unique<TkwParagraphProperties>());
  firstRow->SetTableRowProperties(std::make_unique<TkwTableRowProperties>());
  regions->emplace(TkwTableRegions::trFirstRow, std::move(firstRow));
  grid->SetConditionalStyles(std::move(regions));
  styles.Add(std::move(grid));

  auto resource = std::make_unique<TkwImageResource>(u"image1.png");
  resource->SetResourceStream(std::make_unique<MemoryStream>(std::vector<std::uint8_t>{1, 2, 3}));
  mediator.GetResourceCollection().AddResource(std::move(resource));

  auto level = std::make_shared<TkwNumberLevel>();
  level->SetRunProperties(std::make_unique<TkwRunProperties>());
  auto abstract = std::make_unique<TkwNumber>(0);
  abstract->SetLinkedStyle(bullets);
  abstract->AddNumberingLevel(0, level);
  auto concrete = std::make_unique<TkwNumber>(1);
  concrete->SetDependentID(0);
  concrete->AddNumberingLevel(0, level);
  mediator.GetAbstractNumbers().emplace(0, std::move(abstract));
  mediator.GetConcreteNumbers().emplace(1, std::move(concrete));

  mediator.GetMajorFontGroup().emplace(u"latin", TkwThemeFont{u"Calibri Light", u"latin"});
  mediator.GetMinorFontGroup().emplace(u"latin", TkwThemeFont{u"Calibri", u"latin"});
  mediator.GetFields().Insert(&field);
  mediator.GetMergeFields().Insert(&field);
}

TEST(FlowModelMediator, NewContext) {
  const TkwDocumentMediator mediator(nullptr);
  EXPECT_EQ(mediator.GetDocument(), nullptr);
  EXPECT_EQ(mediator.GetWordStyles().GetCount(), 0);
  EXPECT_TRUE(mediator.GetResourceCollection().GetEnumerator().IsEmpty());
  EXPECT_TRUE(mediator.GetAbstractNumbers().empty());
  EXPECT_TRUE(mediator.GetConcreteNumbers().empty());
  EXPECT_TRUE(mediator.GetMajorFontGroup().empty());
  EXPECT_TRUE(mediator.GetFontPool().empty());
  EXPECT_TRUE(mediator.GetGDIFontPool().empty());
  EXPECT_EQ(mediator.GetDefaultTabStop(), 0);
  EXPECT_FALSE(mediator.GetEvenOddHeaders());
}

TEST(FlowModelMediator, CreateFillFreeCycles) {
  // Run under the leak checker: everything the context was given is freed with it, once.
  for (int cycle = 0; cycle < 3; ++cycle) {
    TkwParagraph field;
    auto mediator = std::make_unique<TkwDocumentMediator>(nullptr);
    Fill(*mediator, field);
    EXPECT_EQ(mediator->GetFields().GetCount(), 1);
    mediator.reset();
  }
}

TEST(FlowModelMediator, CloneOwnsItsCopies) {
  TkwParagraph field;
  auto source = std::make_unique<TkwDocumentMediator>(nullptr);
  Fill(*source, field);
  source->SetDefaultTabStop(48);
  source->SetEvenOddHeaders(true);
  const TkwNumberLevel* sharedLevel = source->GetConcreteNumbers().at(1)->GetNumberingLevel(0);

  const auto copy = source->Clone(nullptr);
  source.reset();

  TkwStyle* bullets = copy->GetWordStyles().GetStyle(u"Bullets");
  ASSERT_NE(bullets, nullptr);
  ASSERT_EQ(copy->GetAbstractNumbers().size(), 1u);
  EXPECT_EQ(copy->GetAbstractNumbers().at(0)->GetLinkedStyle(), bullets);
  EXPECT_EQ(copy->GetConcreteNumbers().at(1)->GetDependentID(), 0);
  EXPECT_EQ(copy->GetConcreteNumbers().at(1)->GetNumberingLevel(0), sharedLevel);
  EXPECT_NE(copy->GetConcreteNumbers().at(1)->GetNumberingLevel(0)->GetRunProperties(), nullptr);
  EXPECT_EQ(copy->GetMajorFontGroup().at(u"latin").Typeface, u"Calibri Light");
  EXPECT_EQ(copy->GetMinorFontGroup().at(u"latin").Typeface, u"Calibri");
  EXPECT_EQ(copy->GetWordStyles().GetDefaultStyle(TkwStyleType::stParagraph), copy->GetWordStyles().GetStyle(u"Normal"));
  // What a context does not copy starts anew.
  EXPECT_EQ(copy->GetDefaultTabStop(), 0);
  EXPECT_FALSE(copy->GetEvenOddHeaders());
  EXPECT_TRUE(copy->GetResourceCollection().GetEnumerator().IsEmpty());
  EXPECT_EQ(copy->GetFields().GetCount(), 0);
}

TEST(FlowModelMediator, ItemCollection) {
  TkwDocItem a, b, c;
  TkwDOMCollection collection;
  collection.Insert(&a);
  collection.Insert(&b);
  collection.InsertAt(0, &c);
  collection.Insert(&a);
  ASSERT_EQ(collection.GetCount(), 4);  // c a b a
  EXPECT_EQ(collection.GetEnumerator().GetItem(0), &c);

  // The item at index 3 is a: its first occurrence goes.
  collection.RemoveAt(3);
  ASSERT_EQ(collection.GetCount(), 3);  // c b a
  EXPECT_EQ(collection.GetEnumerator().GetItem(1), &b);
  EXPECT_EQ(collection.GetEnumerator().GetItem(2), &a);

  collection.Remove(&c);
  collection.Remove(&c);
  EXPECT_EQ(collection.GetCount(), 2);
  EXPECT_THROW(collection.RemoveAt(2), EArgumentOutOfRangeException);
  EXPECT_THROW(collection.InsertAt(3, &c), EArgumentOutOfRangeException);
}

TEST(FlowModelMediator, WordDocumentInformationCopy) {
  TkwWordDocumentInfo info;
  info.SetAuthor(u"Ana");
  info.SetTitle(u"Informe");
  info.SetKeyWords(u"k");
  info.SetLanguage(u"es-ES");
  info.SetVersion(u"16.0");
  info.SetModified(u"2006-01-02T15:04:05Z");
  info.SetRevision(u"3");
  info.SetCreated(u"2005-12-31T23:59:59Z");
  info.SetContentStatus(u"Draft");
  info.SetLastPrinted(u"2006-01-03T08:00:00Z");
  info.SetIdentifier(u"id-1");
  info.SetCategory(u"Reports");
  info.SetLastModifiedBy(u"Luis");

  const auto copy = info.Clone();
  EXPECT_EQ(copy->GetAuthor(), u"Ana");
  EXPECT_EQ(copy->GetTitle(), u"Informe");
  EXPECT_EQ(copy->GetKeyWords(), u"k");
  const std::vector<UnicodeString> expected = {u"es-ES", u"16.0", u"2006-01-02T15:04:05Z", u"3",
                                               u"2005-12-31T23:59:59Z", u"Draft", u"2006-01-03T08:00:00Z",
                                               u"id-1", u"Reports", u"Luis"};
  const std::vector<UnicodeString> copied = {copy->GetLanguage(), copy->GetVersion(), copy->GetModified(),
                                             copy->GetRevision(), copy->GetCreated(), copy->GetContentStatus(),
                                             copy->GetLastPrinted(), copy->GetIdentifier(), copy->GetCategory(),
                                             copy->GetLastModifiedBy()};
  EXPECT_EQ(copied, expected);
}

TEST(FlowModelMediator, RTFDocumentObject) {
  TkwRTFDOMObject document;
  EXPECT_EQ(document.GetDocumentWidth(), 12240);
  EXPECT_EQ(document.GetDocumentHeight(), 15840);
  EXPECT_EQ(document.GetDocumentLeftMargin(), 1800);
  EXPECT_EQ(document.GetDocumentRightMargin(), 1800);
  EXPECT_EQ(document.GetDocumentTopMargin(), 1440);
  EXPECT_EQ(document.GetDocumentBottomMargin(), 1440);
  EXPECT_TRUE(document.GetSections().IsEmpty());
  TkwFont font;
  font.Name = u"Arial";
  document.GetRTFFontTable().GetFontTableEntry().emplace(0, font);
  document.GetRTFColorTable().GetColorTableEntry().emplace(1, MakeRGBColor(255, 0, 0));
  EXPECT_EQ(document.GetRTFFontTable().GetFontTableEntry().at(0).Name, u"Arial");
}

}  // namespace
}  // namespace kw
