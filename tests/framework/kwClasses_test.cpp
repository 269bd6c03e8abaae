#include "kwClasses.h"

#include <gtest/gtest.h>

#include "Exceptions.h"

namespace kw {
namespace {

// An item that counts live instances and clones as its own class.
class CountedItem : public TkwDocItem {
 public:
  explicit CountedItem(int& alive) : FAlive(alive) { ++FAlive; }
  ~CountedItem() override { --FAlive; }
  std::unique_ptr<TkwDocItem> Clone() const override {
    auto copy = std::make_unique<CountedItem>(FAlive);
    Assign(*this, *copy);
    return copy;
  }

 private:
  int& FAlive;
};

TEST(TkwDocItemTest, BoundingRectFollowsEverySetter) {
  TkwDocItem item;
  item.SetBoundingRect(TRect{10, 20, 5, 50});  // not normalised
  EXPECT_EQ(item.GetX(), 10);
  EXPECT_EQ(item.GetY(), 20);
  EXPECT_EQ(item.GetWidth(), -5);
  EXPECT_EQ(item.GetHeight(), 30);
  EXPECT_EQ(item.GetBoundingRect(), (TRect{10, 20, 5, 50}));

  item.SetBoundingRect(TRect{3, 4, 3, 11});
  item.SetWidth(9);
  EXPECT_EQ(item.GetBoundingRect(), (TRect{3, 4, 12, 11}));
  item.SetX(-1);
  item.SetY(2);
  item.SetHeight(1);
  EXPECT_EQ(item.GetBoundingRect(), (TRect{-1, 2, 8, 3}));
  item.ShiftByOffset(5, -2);
  EXPECT_EQ(item.GetBoundingRect(), (TRect{4, 0, 13, 1}));
}

TEST(TkwDocItemTest, CloneIsPlainItemWithItemState) {
  TkwCompositeDocItem parent;
  TkwDocItem neighbour;
  int alive = 0;
  CountedItem item(alive);
  item.SetBoundingRect(TRect{1, 2, 3, 4});
  item.SetMeasurementUnit(TkwMeasurementUnit::muTwips);
  item.SetDirty(true);
  item.SetMarkForDelete(true);
  item.SetAdditionalInfo(42);
  item.SetPageNumber(7);
  item.SetPrevElement(&neighbour);
  item.SetNextElement(&neighbour);
  item.SetParent(&parent);
  item.SetTag(std::make_unique<TkwDocItem>());

  // The base Clone makes a plain item whatever the source's class.
  const std::unique_ptr<TkwDocItem> copy = item.TkwDocItem::Clone();
  EXPECT_EQ(typeid(*copy), typeid(TkwDocItem));
  EXPECT_EQ(copy->GetBoundingRect(), (TRect{1, 2, 3, 4}));
  EXPECT_EQ(copy->GetMeasurementUnit(), TkwMeasurementUnit::muTwips);
  EXPECT_TRUE(copy->GetDirty());
  EXPECT_TRUE(copy->GetMarkForDelete());
  EXPECT_EQ(copy->GetAdditionalInfo(), 42);
  EXPECT_EQ(copy->GetPageNumber(), 0);
  EXPECT_EQ(copy->GetPrevElement(), nullptr);
  EXPECT_EQ(copy->GetNextElement(), nullptr);
  EXPECT_EQ(copy->GetParent(), nullptr);
  EXPECT_EQ(copy->GetTag(), nullptr);
}

TEST(TkwDocItemTest, AssignLeavesPageNumberTagAndParentOfDest) {
  TkwDocItem source;
  source.SetBoundingRect(TRect{0, 0, 5, 5});
  TkwDocItem dest;
  TkwCompositeDocItem parent;
  dest.SetPageNumber(3);
  dest.SetParent(&parent);
  dest.SetTag(std::make_unique<TkwDocItem>());
  TkwDocItem* tag = dest.GetTag();
  dest.SetNextElement(&source);
  source.Assign(source, dest);
  EXPECT_EQ(dest.GetBoundingRect(), (TRect{0, 0, 5, 5}));
  EXPECT_EQ(dest.GetPageNumber(), 3);
  EXPECT_EQ(dest.GetParent(), &parent);
  EXPECT_EQ(dest.GetTag(), tag);
  EXPECT_EQ(dest.GetNextElement(), nullptr);
}

TEST(TkwDocItemTest, OwnershipOfTagAndChildren) {
  int alive = 0;
  {
    auto item = std::make_unique<TkwDocItem>();
    item->SetTag(std::make_unique<CountedItem>(alive));
    EXPECT_EQ(alive, 1);
  }
  EXPECT_EQ(alive, 0);

  CountedItem* kept = nullptr;
  {
    TkwCompositeDocItem composite;
    composite.Add(new CountedItem(alive));
    composite.Add(nullptr);  // skipped when freeing
    kept = new CountedItem(alive);
    composite.Insert(0, kept);
    composite.SetTag(std::make_unique<CountedItem>(alive));
    EXPECT_EQ(alive, 3);
    EXPECT_EQ(composite.GetIndexOf(kept), 0);
    EXPECT_EQ(composite.RemoveAt(0), kept);  // handed back unfreed
    EXPECT_EQ(composite.GetCount(), 2);
    EXPECT_THROW(composite.GetItem(2), EArgumentOutOfRangeException);
    EXPECT_THROW(composite.Insert(3, nullptr), EArgumentOutOfRangeException);
    EXPECT_THROW(composite.RemoveAt(-1), EArgumentOutOfRangeException);
  }
  EXPECT_EQ(alive, 1);  // the composite freed its child and its tag
  {
    TkwCompositeDocItem composite;
    composite.Add(kept);
    composite.Clear();  // frees nothing
  }
  EXPECT_EQ(alive, 1);
  delete kept;
  EXPECT_EQ(alive, 0);
}

TEST(TkwCompositeDocItemTest, AssignReplacesAndFreesDestChildren) {
  int alive = 0;
  TkwCompositeDocItem source;
  source.SetBoundingRect(TRect{1, 1, 2, 2});
  auto* child = new CountedItem(alive);
  child->SetX(9);
  source.Add(child);
  source.Add(nullptr);
  source.Add(new TkwCompositeDocItem());  // makes no clone: skipped
  TkwCompositeDocItem dest;
  dest.Add(new CountedItem(alive));
  dest.Add(new CountedItem(alive));
  EXPECT_EQ(alive, 3);

  source.Assign(source, dest);
  EXPECT_EQ(alive, 2);  // dest's two old children freed, one clone made
  ASSERT_EQ(dest.GetCount(), 1);
  EXPECT_NE(dest.GetItem(0), child);
  EXPECT_EQ(dest.GetItem(0)->GetX(), 9);
  EXPECT_EQ(dest.GetBoundingRect(), (TRect{1, 1, 2, 2}));

  source.Assign(source, source);  // assigning onto itself keeps the children
  EXPECT_EQ(source.GetCount(), 3);
  EXPECT_EQ(source.Clone(), nullptr);
}

TEST(TkwCompositeDocItemTest, ShiftElementsByOffset) {
  TkwCompositeDocItem composite;
  composite.SetBoundingRect(TRect{0, 0, 10, 10});
  auto* a = new TkwDocItem();
  a->SetBoundingRect(TRect{1, 1, 2, 2});
  auto* inner = new TkwCompositeDocItem();
  auto* grandChild = new TkwDocItem();
  inner->Add(grandChild);
  composite.Add(a);
  composite.Add(inner);

  composite.ShiftElementsByOffset(5, -2, false);
  EXPECT_EQ(composite.GetBoundingRect(), (TRect{0, 0, 10, 10}));
  EXPECT_EQ(a->GetBoundingRect(), (TRect{6, -1, 7, 0}));
  EXPECT_EQ(inner->GetX(), 5);
  EXPECT_EQ(grandChild->GetX(), 0);  // a nested composite moves as one item

  composite.ShiftElementsByOffset(5, -2, true);
  EXPECT_EQ(composite.GetBoundingRect(), (TRect{5, -2, 15, 8}));
  EXPECT_EQ(a->GetBoundingRect(), (TRect{11, -3, 12, -2}));
}

TEST(DrawingAttributesTest, AssignCopiesOnlyFromOwnClass) {
  TkwPen pen;
  EXPECT_EQ(pen.Color, (TkwRGBColor{0, 0, 0}));
  EXPECT_EQ(pen.Style, TkwPenStyle::psSolid);
  EXPECT_EQ(pen.Width, 0);
  TkwPen other;
  other.Color = MakeRGBColor(1, 2, 3);
  other.Style = TkwPenStyle::psDot;
  other.Width = 4;
  pen.Assign(&other);
  EXPECT_EQ(pen.Color, other.Color);
  EXPECT_EQ(pen.Style, TkwPenStyle::psDot);
  EXPECT_EQ(pen.Width, 4);

  TkwBrush brush;
  brush.Assign(&pen);  // another class: nothing happens
  EXPECT_EQ(brush.Style, TkwBrushStyle::bsSolid);
  pen.Assign(nullptr);
  EXPECT_EQ(pen.Width, 4);

  TkwFont font;
  EXPECT_EQ(font.Size, 8);
  TkwFont source;
  source.FontIndex = 5;
  source.Name = u"Arial";
  source.Size = 12;
  source.CharacterSet = 238;
  source.FontPitch = 2;
  source.FontFamily = {TkwFontFamily::ffSwiss};
  source.Style = {TkwFontStyle::fsBold, TkwFontStyle::fsItalic};
  font.FontIndex = 1;
  font.Assign(&source);
  EXPECT_EQ(font.FontIndex, 1);  // kept
  EXPECT_EQ(font.Name, u"Arial");
  EXPECT_EQ(font.Size, 12);
  EXPECT_EQ(font.CharacterSet, 238);
  EXPECT_EQ(font.FontPitch, 2);
  EXPECT_TRUE(font.FontFamily.Contains(TkwFontFamily::ffSwiss));
  EXPECT_TRUE(font.Style.Contains(TkwFontStyle::fsItalic));
}

TEST(ColorTest, RoutinesAndColorRef) {
  const TkwRGBColor c = MakeRGBColor(0x12, 0x34, 0x56);
  EXPECT_EQ(c.ToColorRef(), 0x563412u);
  EXPECT_TRUE(SameRGBColor(c, TkwRGBColor{0x12, 0x34, 0x56}));
  EXPECT_FALSE(SameRGBColor(c, TkwRGBColor{0x12, 0x34, 0x57}));
  static_assert(sizeof(TkwRGBColor) == 3);
}

// A canvas implementation used to check the class-reference mechanism.
class ProbeCanvas : public TkwBaseCanvas {
 public:
  ProbeCanvas() = default;
  explicit ProbeCanvas(TObject* surface) : TkwBaseCanvas(surface), FSurface(surface) {}
  TSize Measure(const UnicodeString& text) override { return {static_cast<int>(text.size()), 1}; }
  TObject* FSurface = nullptr;
};

TEST(TkwBaseCanvasTest, AbstractOperationsRaiseAndClassReferenceCreates) {
  TkwBaseCanvas base;
  EXPECT_THROW(base.Measure(u"x"), EAbstractError);
  EXPECT_THROW(base.DrawLine({}, {}), EAbstractError);
  EXPECT_THROW(base.CreateCanvas(), EAbstractError);
  TkwPen pen;
  base.SetPen(&pen);
  EXPECT_EQ(base.GetPen(), &pen);

  const TkwCanvasClass saved = GetDefaultCanvasClass();
  SetDefaultCanvasClass(CanvasClassOf<ProbeCanvas>());
  ASSERT_TRUE(GetDefaultCanvasClass().IsAssigned());
  TObject surface;
  auto canvas = GetDefaultCanvasClass().CreateOn(&surface);
  EXPECT_EQ(canvas->Measure(u"abc").cx, 3);
  EXPECT_EQ(static_cast<ProbeCanvas&>(*canvas).FSurface, &surface);
  EXPECT_EQ(static_cast<ProbeCanvas&>(*GetDefaultCanvasClass().Create()).FSurface, nullptr);
  SetDefaultCanvasClass(saved);
}

// A handler that exposes the protected raisers.
class ProbeDocument : public TkwBaseDocumentHandler {
 public:
  using TkwBaseDocumentHandler::DoBeginAssignPage;
  using TkwBaseDocumentHandler::DoEndAssignPage;
  using TkwBaseDocumentHandler::DoNeedOutput;
  using TkwBaseDocumentHandler::GetSourceStream;
};

TEST(TkwBaseDocumentHandlerTest, DoNeedOutputWithoutHandlersChangesNothing) {
  ProbeDocument doc;
  doc.DoNeedOutput(TkwOutputItem::oiPage, 1, 2);
  EXPECT_TRUE(doc.GetOutFilePath().empty());
  EXPECT_EQ(doc.GetOutStream(), nullptr);
  EXPECT_FALSE(doc.GetStreamOutput());
}

TEST(TkwBaseDocumentHandlerTest, DoNeedOutputPrefersFileName) {
  ProbeDocument doc;
  MemoryStream out;
  int fileCalls = 0, streamCalls = 0;
  doc.SetOnNeedOutputStream([&](TObject& sender, TkwNeedOutputStreamEventArgs& args) {
    ++streamCalls;
    EXPECT_EQ(&sender, &doc);
    EXPECT_TRUE(args.GetExtension().empty());
    args.SetOutputStream(&out);
  });
  doc.DoNeedOutput(TkwOutputItem::oiDocument, 1, 3);
  EXPECT_EQ(streamCalls, 1);
  EXPECT_EQ(doc.GetOutStream(), &out);
  EXPECT_TRUE(doc.GetStreamOutput());

  doc.SetOnNeedOutputFileName([&](TObject&, TkwNeedOutputFileNameEventArgs& args) {
    ++fileCalls;
    EXPECT_EQ(args.GetOutputItem(), TkwOutputItem::oiPage);
    EXPECT_EQ(args.GetPageNumber(), 2);
    EXPECT_EQ(args.GetPageCount(), 3);
    args.SetFileName(u"/tmp/page2.png");
  });
  doc.DoNeedOutput(TkwOutputItem::oiPage, 2, 3);
  EXPECT_EQ(fileCalls, 1);
  EXPECT_EQ(streamCalls, 1);  // only the file-name event when both are assigned
  EXPECT_EQ(doc.GetOutFilePath(), u"/tmp/page2.png");
  EXPECT_FALSE(doc.GetStreamOutput());  // the file answer now holds
}

TEST(TkwBaseDocumentHandlerTest, CopyPageEventsAndDefaults) {
  ProbeDocument doc;
  doc.DoBeginAssignPage(1);  // unassigned: nothing happens
  int begun = 0, ended = 0;
  doc.SetBeginAssignPage([&](TObject&, TkwBeginCopyPageEventArgs& a) { begun = a.GetInputPageNumber(); });
  doc.SetEndAssignPage([&](TObject&, TkwEndCopyPageEventArgs& a) {
    ended = a.GetInputPageNumber() * 100 + a.GetOutputPageNumber();
  });
  doc.DoBeginAssignPage(4);
  doc.DoEndAssignPage(4, 2);
  EXPECT_EQ(begun, 4);
  EXPECT_EQ(ended, 402);

  EXPECT_EQ(doc.GetMeasurementUnit(), TkwMeasurementUnit::muPixels);
  EXPECT_FALSE(doc.GetIsLoaded());
  EXPECT_EQ(doc.GetDocumentInfo(), nullptr);
  EXPECT_EQ(doc.GetPageCount(), 0);
  EXPECT_EQ(doc.GetPage(1), nullptr);
  EXPECT_FALSE(doc.Save());
  EXPECT_THROW(doc.LoadFromFile(u"x", u""), EAbstractError);
  EXPECT_TRUE(TkwBaseDocumentHandler::GetEngineCapabilities().IsEmpty());

  TkwNeedPasswordEventArgs args;
  EXPECT_EQ(args.GetAttemptCount(), 0);
  EXPECT_FALSE(args.GetCancel());
  EXPECT_FALSE(args.GetForceFullPermission());
  EXPECT_EQ(args.GetOperation(), TkwDocumentOperation::doOpen);
  EXPECT_TRUE(args.GetPassword().empty());
}

TEST(TkwBaseDocumentHandlerTest, HandedOverStreamIsFreedWithTheDocument) {
  auto doc = std::make_unique<ProbeDocument>();
  auto* stream = new MemoryStream();
  doc->LoadFromStream(stream, u"", true);
  EXPECT_EQ(doc->GetSourceStream(), stream);
  doc.reset();  // the sanitizer build reports a leak otherwise

  MemoryStream kept;
  ProbeDocument borrower;
  borrower.LoadFromStream(&kept, u"", false);
  EXPECT_EQ(borrower.GetSourceStream(), &kept);
}

TEST(TkwPageTest, AbstractOperationsRaise) {
  TkwPage page;
  EXPECT_THROW(page.Add(nullptr), EAbstractError);
  EXPECT_THROW(page.GetPageElements(), EAbstractError);
  EXPECT_THROW(page.GetPageSize(), EAbstractError);
}

TEST(TkwDocumentInfoTest, AssignOverwritesAllTextsAndCloneCopies) {
  TkwDocumentInfo source;
  source.SetAuthor(u"A");
  source.SetTitle(u"T");
  source.SetCreator(u"C");
  source.SetSubject(u"S");
  source.SetKeyWords(u"K");
  // Comments left empty: it still overwrites dest's.
  TkwDocumentInfo dest;
  dest.SetComments(u"old");
  dest.SetAuthor(u"old");
  TkwDocumentInfo::Assign(source, dest);
  EXPECT_EQ(dest.GetAuthor(), u"A");
  EXPECT_EQ(dest.GetTitle(), u"T");
  EXPECT_EQ(dest.GetCreator(), u"C");
  EXPECT_EQ(dest.GetSubject(), u"S");
  EXPECT_EQ(dest.GetKeyWords(), u"K");
  EXPECT_TRUE(dest.GetComments().empty());
  EXPECT_EQ(source.GetAuthor(), u"A");

  const auto copy = source.Clone();
  EXPECT_EQ(copy->GetKeyWords(), u"K");
  EXPECT_NE(copy.get(), &source);
}

}  // namespace
}  // namespace kw
