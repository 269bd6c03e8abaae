/*
 * Builds small PDF files in memory, loads them and checks how their outlines appear in the
 * bookmark page's tree and where a click on an item leads. The first tests hand the page a viewer
 * that only records the destinations it is sent, so page numbers and pixel offsets can be compared
 * exactly. The fixture tests at the end load the same bytes from a temporary file into the full
 * viewer control and read tab visibility and scroll positions instead. Object numbers follow from
 * the order of the bodies, so the references written into the outline items hold only while that
 * order stays.
 */
#include "PDFBookmarkNavPage.h"

#include <QFile>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DocumentViewerNavPane.h"
#include "Streams.h"
#include "kwvBuiltins.h"
#include "kwvDocumentViewer.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDFDocument.h"
#include "kwvPDFOutline.h"
#include "kwvViewerBuiltins.h"
#include "RegisterOnce.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

// Six letter pages (objects 3..8), then the outline root (9) and the items (10..) given.
std::string SixPages(const std::vector<std::string>& items) {
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R 7 0 R 8 0 R] /Count 6 >>"};
  for (int i = 0; i < 6; ++i) bodies.push_back(test::Page(2, "/MediaBox [0 0 612 792]"));
  // Without items the trailing argument is left out too, so the file has no /Outlines entry at all
  // rather than an empty outline.
  if (items.empty()) return test::BuildTree(std::move(bodies));
  bodies.push_back("<< /Type /Outlines /First 10 0 R >>");
  for (const std::string& item : items) bodies.push_back(item);
  return test::BuildTree(std::move(bodies), "/Outlines 9 0 R");
}

// Chapter (page 2, 72 points below the top and 36 from the left) holding Section (page 3, 292 points below the
// top through a GoTo action) and Note (no target); then Appendix (page 5, fitted; its title ends in a line break).
std::string Book() {
  // Page n is object n + 2, so 4 0 R is page 2, 5 0 R page 3 and 7 0 R page 5. The items take
  // objects 10 to 13 in the order listed, which their /Parent, /First and /Next entries rely on.
  return SixPages({"<< /Title (Chapter) /Parent 9 0 R /First 11 0 R /Next 13 0 R /Dest [4 0 R /XYZ 36 720 null] >>",
                   "<< /Title (Section) /Parent 10 0 R /Next 12 0 R /A << /S /GoTo /D [5 0 R /FitH 500] >> >>",
                   "<< /Title (Note) /Parent 10 0 R /A << /S /GoTo >> >>",
                   "<< /Title (Appendix\\r\\n) /Parent 9 0 R /Dest [7 0 R /Fit] >>"});
}

std::unique_ptr<TkwvPDFDocument> Load(const std::string& file) {
  auto document = std::make_unique<TkwvPDFDocument>();
  document->LoadFromStream(new MemoryStream(std::vector<std::uint8_t>(file.begin(), file.end())), u"", true);
  // EXPECT rather than ASSERT, because a fatal assertion can only stand in a function that returns
  // void.
  EXPECT_TRUE(document->GetIsLoaded());
  return document;
}

// Logs where it is sent.
class TRecordingViewer : public TkwBaseDocumentViewer {
 public:
  // The arguments come as top, left while the record holds left before top, so the two are swapped
  // here.
  void GoToPage(int pageNumber, int top, int left) override { Calls.push_back({pageNumber, left, top}); }
  std::vector<TkwPageDestination> Calls;
};

// The items of a tree in pre-order, as "title" behind two blanks per level.
void Items(const QTreeWidgetItem& parent, int level, std::vector<std::string>& out) {
  for (int i = 0; i < parent.childCount(); ++i) {
    out.push_back(std::string(2 * level, ' ') + parent.child(i)->text(0).toStdString());
    Items(*parent.child(i), level + 1, out);
  }
}

std::vector<std::string> Items(const QTreeWidget& tree) {
  std::vector<std::string> out;
  Items(*tree.invisibleRootItem(), 0, out);
  return out;
}

// Answers null both when no item has the title and when several do, so a title must be unique in
// the tree. The match is exact: finding "Appendix" also shows that the line break ending its title
// in the file is gone.
QTreeWidgetItem* Find(const QTreeWidget& tree, const char* title) {
  const QList<QTreeWidgetItem*> found = tree.findItems(title, Qt::MatchExactly | Qt::MatchRecursive);
  return found.size() == 1 ? found.front() : nullptr;
}

void Click(QTreeWidget& tree, QTreeWidgetItem& item) {
  // The click is aimed at the item's rectangle in viewport coordinates, so the item has to be
  // scrolled into view first.
  tree.scrollToItem(&item);
  QTest::mouseClick(tree.viewport(), Qt::LeftButton, Qt::NoModifier, tree.visualItemRect(&item).center());
  QCoreApplication::processEvents();
}

TEST(TkwPDFBookMarkPageTest, ShowsEveryBookmarkOnceInDocumentOrder) {
  auto document = Load(Book());
  TRecordingViewer viewer;
  // Declared last, so the page is destroyed before the viewer and the document whose pointers it
  // was given.
  TkwPDFBookMarkPage page(nullptr, &viewer, document.get());
  EXPECT_EQ(page.GetCaption(), u"Bookmarks");
  EXPECT_FALSE(page.GetisEmpty());
  QTreeWidget& tree = page.GetTreeView();
  EXPECT_EQ(tree.font().family(), "Arial");
  EXPECT_EQ(tree.font().pointSize(), 10);
  EXPECT_EQ(tree.editTriggers(), QAbstractItemView::NoEditTriggers);
  EXPECT_EQ(tree.frameShape(), QFrame::NoFrame);

  const std::vector<std::string> expected = {"Chapter", "  Section", "  Note", "Appendix"};
  page.Activate();
  EXPECT_EQ(Items(tree), expected);
  // A second activation must leave the tree as it was, not append the bookmarks again.
  page.Activate();
  EXPECT_EQ(Items(tree), expected);

  // Compares pointers: a tree item has to lead back to the document's own outline node, not to an
  // equal one.
  TkwPDFOutline* chapter = document->GetBookmarkRoot()->GetChild();
  EXPECT_EQ(TkwPDFBookMarkPage::OutlineOf(*Find(tree, "Chapter")), chapter);
  EXPECT_EQ(TkwPDFBookMarkPage::OutlineOf(*Find(tree, "Section")), chapter->GetChild());
}

TEST(TkwPDFBookMarkPageTest, AClickGoesToTheBookmarksDestination) {
  auto document = Load(Book());
  TRecordingViewer viewer;
  TkwPDFBookMarkPage page(nullptr, &viewer, document.get());
  // Shown at a real size so that the tree is laid out and its items have rectangles to click.
  page.resize(300, 400);
  page.show();
  page.Activate();
  QTreeWidget& tree = page.GetTreeView();
  tree.expandAll();
  struct TCase {
    const char* Title;
    bool Moves;
    TkwPageDestination Expected;
  };
  // Expected holds page, X and Y in pixels at 96 per inch, that is points times 96 / 72. Chapter:
  // 36 points give 48 and 792 - 720 = 72 give 96. Section: 792 - 500 = 292 give 389.33, cut to
  // 389, and /FitH names no left edge, so X is 0.
  const TCase cases[] = {
      {"Chapter", true, {2, 48, 96}},
      {"Section", true, {3, 0, 389}},
      {"Note", false, {}},
      {"Appendix", true, {5, 0, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Title);
    // Emptied for each case, so the count below covers this click alone.
    viewer.Calls.clear();
    QTreeWidgetItem* item = Find(tree, c.Title);
    ASSERT_NE(item, nullptr);
    Click(tree, *item);
    EXPECT_EQ(tree.currentItem(), item);
    // Fatal, since the lines below read the first call.
    ASSERT_EQ(viewer.Calls.size(), c.Moves ? 1u : 0u);
    if (!c.Moves) continue;
    EXPECT_EQ(viewer.Calls[0].PageNumber, c.Expected.PageNumber);
    EXPECT_EQ(viewer.Calls[0].X, c.Expected.X);
    EXPECT_EQ(viewer.Calls[0].Y, c.Expected.Y);
  }
}

TEST(TkwPDFBookMarkPageTest, EmptyPages) {
  TRecordingViewer viewer;
  // No /Outlines, a document never loaded, and a document of another kind.
  auto plain = Load(SixPages({}));
  TkwPDFBookMarkPage withoutOutline(nullptr, &viewer, plain.get());
  EXPECT_TRUE(withoutOutline.GetisEmpty());
  withoutOutline.Activate();
  EXPECT_EQ(withoutOutline.GetTreeView().topLevelItemCount(), 0);

  TkwvPDFDocument unloaded;
  TkwPDFBookMarkPage notLoaded(nullptr, &viewer, &unloaded);
  EXPECT_TRUE(notLoaded.GetisEmpty());
  notLoaded.Activate();
  EXPECT_EQ(notLoaded.GetTreeView().topLevelItemCount(), 0);

  TkwBaseDocument other;
  TkwPDFBookMarkPage otherKind(nullptr, &viewer, &other);
  EXPECT_TRUE(otherKind.GetisEmpty());
  otherKind.Activate();
  EXPECT_EQ(otherKind.GetTreeView().topLevelItemCount(), 0);
}

TEST(TkwPDFBookMarkPageTest, ThousandsOfSiblingsAndADeepChain) {
  // 5000 items on the top level, the last one opening a chain 100 levels deep.
  std::vector<std::string> items;
  // Item i is object 10 + i, so its /Next is 11 + i. The last, i = 4999, is object 5009 and has
  // /First 5010 instead.
  for (int i = 0; i < 5000; ++i)
    items.push_back("<< /Title (" + std::to_string(i) + ") /Parent 9 0 R" +
                    (i + 1 < 5000 ? " /Next " + std::to_string(11 + i) + " 0 R" : " /First 5010 0 R") + " >>");
  // Level i + 1 is object 5010 + i, its parent the object before it and its only child the one
  // after; level 100, object 5109, ends the chain.
  for (int i = 0; i < 100; ++i)
    items.push_back("<< /Title (Level " + std::to_string(i + 1) + ") /Parent " + std::to_string(5009 + i) + " 0 R" +
                    (i + 1 < 100 ? " /First " + std::to_string(5011 + i) + " 0 R" : std::string()) + " >>");
  auto document = Load(SixPages(items));
  TRecordingViewer viewer;
  TkwPDFBookMarkPage page(nullptr, &viewer, document.get());
  page.Activate();
  QTreeWidget& tree = page.GetTreeView();
  ASSERT_EQ(tree.topLevelItemCount(), 5000);
  EXPECT_EQ(tree.topLevelItem(4999)->text(0), "4999");
  const QTreeWidgetItem* deepest = tree.topLevelItem(4999);
  int depth = 0;
  // Stops at the first item without exactly one child, so a branch or a cut in the chain shows up
  // as a wrong depth.
  while (deepest->childCount() == 1) {
    deepest = deepest->child(0);
    ++depth;
  }
  EXPECT_EQ(depth, 100);
  EXPECT_EQ(deepest->text(0), "Level 100");
}

// The page in the viewer control: registered for PDF documents, hidden while empty, and driving the viewer.
class BookmarksInTheViewerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { test::RegisterViewerBuiltinsOnce(); }
  void SetUp() override {
    ASSERT_TRUE(FFolder.isValid());
    FViewer = std::make_unique<TkwDocumentViewer>();
    FViewer->resize(700, 500);
    FViewer->show();
  }
  void Open(const std::string& bytes, const char* name) {
    const QString path = FFolder.filePath(name);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
    file.close();
    FViewer->LoadFromFile(path.toStdU16String());
    ASSERT_TRUE(FViewer->GetIsLoaded());
    // The pane's tabs get their sizes from layout requests.
    QCoreApplication::processEvents();
  }
  TkwPDFBookMarkPage* Bookmarks() {
    // Looks at the first enabled page only, the one the tests also address as tab 0; null when
    // there is none or it is of another kind.
    const auto& pages = FViewer->GetNavigationPane().GetEnabledPages();
    return pages.empty() ? nullptr : dynamic_cast<TkwPDFBookMarkPage*>(pages.front());
  }

  // Declared before the viewer and so destroyed after it: the folder is removed only once the
  // viewer is gone.
  QTemporaryDir FFolder;
  std::unique_ptr<TkwDocumentViewer> FViewer;
};

TEST_F(BookmarksInTheViewerTest, AFileWithoutBookmarksHidesThePage) {
  Open(SixPages({}), "plain.pdf");
  TkwPDFBookMarkPage* page = Bookmarks();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->GetisEmpty());
  EXPECT_FALSE(FViewer->GetNavigationPane().GetContainer().isTabVisible(0));
  EXPECT_TRUE(FViewer->GetNavigationPane().isHidden());
}

TEST_F(BookmarksInTheViewerTest, AClickMovesTheViewer) {
  Open(Book(), "book.pdf");
  TkwPDFBookMarkPage* page = Bookmarks();
  ASSERT_NE(page, nullptr);
  TkwDocumentViewerNavigationPane& pane = FViewer->GetNavigationPane();
  EXPECT_FALSE(pane.isHidden());
  EXPECT_TRUE(pane.GetContainer().isTabVisible(0));
  EXPECT_EQ(pane.GetContainer().tabText(0), "Bookmarks");
  QTreeWidget& tree = page->GetTreeView();
  EXPECT_EQ(Items(tree), (std::vector<std::string>{"Chapter", "  Section", "  Note", "Appendix"}));

  auto* fixed = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer->GetViewer());
  ASSERT_NE(fixed, nullptr);
  Click(tree, *Find(tree, "Appendix"));
  EXPECT_EQ(FViewer->GetPageNumber(), 5);
  // /Fit gives no offset, so the position is exactly the start of page 5.
  EXPECT_EQ(fixed->GetVScrollPos(), fixed->GetScrollPosFromPageIndex(5));

  // Chapter's point lies 96 pixels (at 96 per inch, zoom 100) below its page's top and 48 from its left:
  // the click lands where the viewer goes for that point.
  Click(tree, *Find(tree, "Chapter"));
  EXPECT_EQ(FViewer->GetPageNumber(), 2);
  const int clicked = fixed->GetVScrollPos();
  EXPECT_GT(clicked, fixed->GetScrollPosFromPageIndex(2));
  // Moves away first, and the check below proves it, so that the final comparison cannot pass
  // merely because nothing scrolled.
  FViewer->GoToPage(4, 0, 0);
  ASSERT_NE(fixed->GetVScrollPos(), clicked);
  // Top comes before left here: 96 down, 48 across.
  FViewer->GoToPage(2, 96, 48);
  QCoreApplication::processEvents();
  EXPECT_EQ(fixed->GetVScrollPos(), clicked);
}

}  // namespace
}  // namespace kw
