/*
 * Builds small PDF files in memory, opens them in a real viewer window and checks the navigation
 * page that lists annotations as a tree of items with their replies nested inside. The fixture
 * owns the viewer and a temporary folder; its helpers find the page, flatten its item tree and
 * look items up by the text of their memo. Tests act on the widgets as a user would, let pending
 * events run, then read either the widgets or the saved file. Saved files are read back as qpdf's
 * JSON objects, so what reaches the disk is checked apart from what is shown. The last test goes
 * through corpus files and is skipped without them.
 */
#include "kwvPDFAnnotViewerPanePage.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AnnotPluginFixture.h"
#include "CorpusTestUtil.h"
#include "DocumentViewerNavPane.h"
#include "RegisterOnce.h"
#include "Streams.h"
#include "kwvDocumentViewer.h"
#include "kwvFixedLayoutViewer.h"
#include "kwvPDAnnot.h"
#include "kwvPDFAnnotViewerPlugin.h"
#include "kwvPDFDocument.h"
#include "kwvPDFPopupWindow.h"
#include "pdf/model/ModelTestUtil.h"

namespace kw {
namespace {

// The annotation numbers below are written out for this count: objects 3 to 10 are pages, so the
// first annotation is 3 + 8 = 11. Another value would shift the annotations away from the
// references in /Annots and /IRT.
constexpr int kPages = 8;

// Eight letter pages (objects 3..10). Page 1: a note (11) answered by 12, which 13 answers in UTF-16; two
// squares answering each other (14, 15). Page 2: a stamp without contents (16) and a link (17). Page 8: a
// circle (18). The viewer keeps no panel for page 8 while it shows page 1.
std::string CommentedFile() {
  // Gives "3 0 R 4 0 R ... 10 0 R ". The position in bodies decides the object number: the page
  // tree at index 0 is object 2, which is also the parent each page names.
  std::string kids;
  for (int i = 0; i < kPages; ++i) kids += std::to_string(3 + i) + " 0 R ";
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(kPages) + " >>"};
  for (int i = 1; i <= kPages; ++i) {
    std::string annots = i == 1 ? "/Annots [11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]"
                         : i == 2 ? "/Annots [16 0 R 17 0 R]"
                         : i == kPages ? "/Annots [18 0 R]"
                                       : "";
    bodies.push_back(test::Page(2, "/MediaBox [0 0 612 792] " + annots));
  }
  // The five annotations of page 1 share one rectangle; the tests tell them apart by their
  // contents.
  const std::string rect = "/Rect [100 600 120 620]";
  bodies.push_back("<< /Type /Annot /Subtype /Text " + rect +
                   " /NM (n1) /T (Ann) /M (D:20240102030405Z) /Contents (the root note) >>");
  bodies.push_back("<< /Type /Annot /Subtype /Text " + rect + " /T (Bob) /IRT 11 0 R /Contents (first answer) >>");
  // The hexadecimal string starts with FEFF, the byte order mark by which PDF marks a text string
  // as big-endian UTF-16.
  bodies.push_back("<< /Type /Annot /Subtype /Text " + rect +
                   " /T (Cid) /IRT 12 0 R /Contents <FEFF03BA03B103BB03B703BC03AD03C103B1> >>");
  // 14 names 15 as the annotation it answers and 15 names 14, so neither is a natural root; this
  // tests that building the tree comes to an end.
  bodies.push_back("<< /Type /Annot /Subtype /Square " + rect + " /IRT 15 0 R /Contents (cycle a) >>");
  bodies.push_back("<< /Type /Annot /Subtype /Square " + rect + " /IRT 14 0 R /Contents (cycle b) >>");
  // Having no /Contents, this is the one listed annotation with an empty memo, which is how the
  // tests find it.
  bodies.push_back("<< /Type /Annot /Subtype /Stamp /Rect [200 400 240 440] /T (Dee) /M (D:20240203) >>");
  bodies.push_back("<< /Type /Annot /Subtype /Link /Rect [300 300 400 320] >>");
  bodies.push_back("<< /Type /Annot /Subtype /Circle /Rect [50 50 90 90] /Contents (far away) >>");
  return test::BuildTree(std::move(bodies));
}

// Depth first, an item before its replies: root, first answer, second answer. Expected lists in
// the tests rely on this order. The recursion ends only because the item tree has no cycle, even
// where the annotations do.
void Collect(TkwPDFAnnotListItem& item, std::vector<TkwPDFAnnotListItem*>& out) {
  out.push_back(&item);
  for (TkwPDFAnnotListItem* child : item.GetChildAnnots()) Collect(*child, out);
}

class CommentsPageTest : public ::testing::Test {
 protected:
  // The registration has to precede the first document any test loads; the call does nothing more
  // when another suite in the program has made it already.
  static void SetUpTestSuite() { test::RegisterViewerBuiltinsOnce(); }
  // The viewer is shown because Qt reports a widget as visible only when its ancestors are shown
  // too, and several tests ask isVisible(). The fixed size keeps the scroll positions comparable.
  void SetUp() override {
    ASSERT_TRUE(FFolder.isValid());
    FViewer = std::make_unique<TkwDocumentViewer>();
    FViewer->resize(900, 700);
    FViewer->show();
  }
  // The viewer goes while the folder with its file still exists, and events left over from its
  // destruction run before the next test starts.
  void TearDown() override {
    FViewer.reset();
    Deliver();
  }
  static void Deliver() { test::DeliverEvents(); }
  // Each call writes the same file name, so a second Open in one test replaces the first file. A
  // failed assertion here leaves only this helper, not the test that called it.
  void Open(const std::string& bytes) {
    const QString path = test::WriteTestFile(FFolder, bytes, "comments.pdf");
    ASSERT_FALSE(path.isEmpty());
    OpenPath(path.toStdU16String());
  }
  void OpenPath(const UnicodeString& path) {
    FViewer->LoadFromFile(path);
    ASSERT_TRUE(FViewer->GetIsLoaded());
    Deliver();
  }
  // Searches the enabled pages of the navigation pane and gives nullptr when none is of this
  // class. Ask again after opening another document instead of keeping the pointer.
  TkwvPDFAnnotViewerPanePage* Comments() const {
    for (TkwBaseNavigationPanePage* page : FViewer->GetNavigationPane().GetEnabledPages())
      if (auto* found = dynamic_cast<TkwvPDFAnnotViewerPanePage*>(page)) return found;
    return nullptr;
  }
  // The page must exist: Comments() is dereferenced without a check, so a document has to be open.
  // The pointers belong to the page's item tree, not to the caller.
  std::vector<TkwPDFAnnotListItem*> Items() const {
    std::vector<TkwPDFAnnotListItem*> out;
    for (TkwPDFAnnotListItem* top : Comments()->GetTopItems()) Collect(*top, out);
    return out;
  }
  // The item whose memo shows contents.
  TkwPDFAnnotListItem* Item(const QString& contents) const {
    // The first match in tree order wins, so contents looked up this way have to be unique in the
    // file.
    for (TkwPDFAnnotListItem* item : Items())
      if (item->GetContents().toPlainText() == contents) return item;
    return nullptr;
  }
  // isHidden() tells whether the item itself was hidden; an item inside a hidden parent does not
  // count as hidden by that alone. Items scrolled out of view still count as shown.
  std::vector<QString> Shown() const {
    std::vector<QString> out;
    for (TkwPDFAnnotListItem* item : Items())
      if (!item->isHidden()) out.push_back(item->GetContents().toPlainText());
    return out;
  }
  // Works only while a fixed layout document is open, since the result of the cast to its viewer
  // is used unchecked.
  TkwvPDFAnotViewerPlugin* AnnotPlugin() const {
    auto* inner = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer->GetViewer());
    for (const auto& plugin : inner->GetPlugins())
      if (auto* found = dynamic_cast<TkwvPDFAnotViewerPlugin*>(plugin.get())) return found;
    return nullptr;
  }
  // Saves to memory, so the opened file stays as it was. The check is EXPECT because gtest's fatal
  // assertions cannot be used in a function that returns a value.
  QJsonObject Saved() const {
    MemoryStream out;
    EXPECT_TRUE(FViewer->SaveToStream(out));
    const std::string bytes(reinterpret_cast<const char*>(out.GetMemory()), static_cast<std::size_t>(out.GetSize()));
    return test::QpdfObjects(bytes, FFolder.path());
  }
  // Saving numbers the objects anew: they are found by what they hold.
  static QJsonObject Value(const QJsonObject& objects, const QString& ref) {
    // An unknown reference gives an empty object, so a broken link shows up as a failed comparison
    // in the test and not as a crash.
    return objects.value(QStringLiteral("obj:") + ref).toObject().value("value").toObject();
  }
  // number counts from 1, so page 8 is entry 7 of /Kids. The first /Pages object found is taken as
  // the whole tree, which suits the flat trees built here but not nested ones.
  static QJsonObject PageObject(const QJsonObject& objects, int number) {
    for (const QString& key : objects.keys()) {
      const QJsonObject value = objects.value(key).toObject().value("value").toObject();
      if (value.value("/Type").toString() == "/Pages")
        return Value(objects, value.value("/Kids").toArray().at(number - 1).toString());
    }
    return {};
  }
  // The reference of the object whose entry key holds text.
  static QString Find(const QJsonObject& objects, const char* key, const QString& text) {
    // Keys look like "obj:11 0 R"; dropping the first four characters leaves "11 0 R", the form in
    // which other objects refer to it, so the result can be compared with /IRT or passed to Value.
    // Text strings carry the prefix "u:" in this JSON, and text must include it. Without a match
    // the result is empty.
    for (const QString& ref : objects.keys())
      if (objects.value(ref).toObject().value("value").toObject().value(QLatin1String(key)).toString() == text)
        return ref.mid(4);
    return {};
  }

  // Declared before the viewer and therefore destroyed after it.
  QTemporaryDir FFolder;
  std::unique_ptr<TkwDocumentViewer> FViewer;
};

TEST_F(CommentsPageTest, ListsByPageWithRepliesNested) {
  Open(CommentedFile());
  TkwvPDFAnnotViewerPanePage* page = Comments();
  ASSERT_NE(page, nullptr);
  EXPECT_FALSE(page->GetisEmpty());
  TkwDocumentViewerNavigationPane& pane = FViewer->GetNavigationPane();
  EXPECT_FALSE(pane.isHidden());
  // The tab holds the widget around the page, not the page itself, so the tab is looked up by the
  // parent.
  EXPECT_EQ(pane.GetContainer().tabText(pane.GetContainer().indexOf(page->parentWidget())), "Comments");
  EXPECT_EQ(page->GetTitleBar().height(), TkwvPDFAnnotViewerPanePage::kTitleBarHeight);
  EXPECT_TRUE(page->GetSearchEdit().text().isEmpty());
  EXPECT_EQ(page->GetSearchEdit().placeholderText(), "Search Comments..");
  EXPECT_EQ(page->GetInnerContainer().frameShape(), QFrame::NoFrame);
  // The bookmarks page before it is empty: this one is shown.
  EXPECT_TRUE(page->isVisible());

  // Everything but the link, once; the cycle ends where it closes.
  EXPECT_EQ(page->GetItemCount(), 7u);
  // Top items follow page order. Replies are left out, as they sit below the item they answer.
  std::vector<int> pages;
  for (TkwPDFAnnotListItem* top : page->GetTopItems()) pages.push_back(top->GetPageNumber());
  EXPECT_TRUE(std::is_sorted(pages.begin(), pages.end()));
  EXPECT_EQ(pages.front(), 1);
  EXPECT_EQ(pages.back(), kPages);

  TkwPDFAnnotListItem* root = Item(QStringLiteral("the root note"));
  TkwPDFAnnotListItem* first = Item(QStringLiteral("first answer"));
  TkwPDFAnnotListItem* second = Item(QStringLiteral("καλημέρα"));
  ASSERT_TRUE(root && first && second);
  EXPECT_EQ(root->GetParentAnnotItem(), nullptr);
  EXPECT_EQ(first->GetParentAnnotItem(), root);
  EXPECT_EQ(second->GetParentAnnotItem(), first);
  // Each level of reply adds 2 to the left margin: 1, 3, 5.
  EXPECT_EQ(root->GetMargins().left(), 1);
  EXPECT_EQ(first->GetMargins().left(), 3);
  EXPECT_EQ(second->GetMargins().left(), 5);
  // An item grows by the height of what it holds: the innermost takes 80, its parent 80 + 80 =
  // 160, the root 80 + 160 = 240.
  EXPECT_EQ(root->height(), 240);
  EXPECT_EQ(first->height(), 160);
  EXPECT_EQ(second->height(), 80);
  EXPECT_EQ(root->GetTitle().text(), "Ann");
  // A reply is marked by "> " before its author, and its line for date and page stays empty; the
  // root's starts with the page number.
  EXPECT_EQ(first->GetTitle().text(), "> Bob");
  EXPECT_TRUE(root->GetDateAndPage().text().startsWith(QStringLiteral("Page 1  ")));
  EXPECT_TRUE(first->GetDateAndPage().text().isEmpty());
  // The replies lie inside the item they answer.
  EXPECT_TRUE(root->rect().contains(first->geometry()));
  EXPECT_TRUE(first->rect().contains(second->geometry()));

  // A answers B and B answers A: one of them holds the other.
  TkwPDFAnnotListItem* a = Item(QStringLiteral("cycle a"));
  TkwPDFAnnotListItem* b = Item(QStringLiteral("cycle b"));
  ASSERT_TRUE(a && b);
  // Either square may end up on top, but exactly one must: if each were the other's parent,
  // walking the tree would never end.
  EXPECT_TRUE((a->GetParentAnnotItem() == b && b->GetParentAnnotItem() == nullptr) ||
              (b->GetParentAnnotItem() == a && a->GetParentAnnotItem() == nullptr));

  TkwPDFAnnotListItem* stamp = Item(QString());
  ASSERT_NE(stamp, nullptr);
  EXPECT_EQ(stamp->height(), 75);
  EXPECT_EQ(stamp->GetPageNumber(), 2);

  // Refreshing lists nothing twice and shrinks nothing again.
  page->Refresh();
  page->Refresh();
  // The item pointers taken before the refreshes are used again below, so Refresh has to keep
  // existing items and not rebuild them. The page's own count and the walk through the tree are
  // compared separately, as an item could be counted yet hang nowhere.
  EXPECT_EQ(page->GetItemCount(), 7u);
  EXPECT_EQ(Items().size(), 7u);
  EXPECT_EQ(stamp->height(), 75);
  EXPECT_EQ(root->height(), 240);
  EXPECT_EQ(first->GetTitle().text(), "> Bob");
}

// Starts from a page without annotations, where the whole navigation pane is hidden, and checks
// that the first note brings both the pane and this page into view.
TEST_F(CommentsPageTest, ANoteAddedInTheViewerShowsThePage) {
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                  test::Page(2, "/MediaBox [0 0 612 792]")};
  Open(test::BuildTree(std::move(bodies)));
  TkwvPDFAnnotViewerPanePage* page = Comments();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->GetisEmpty());
  EXPECT_TRUE(FViewer->GetNavigationPane().isHidden());

  auto* panel = FViewer->GetViewer()->findChild<TkwBaseViewerPage*>();
  ASSERT_NE(panel, nullptr);
  ASSERT_NE(AnnotPlugin(), nullptr);
  // The note is added through the plugin, not through the list, so the list can only learn of it
  // by being notified.
  AnnotPlugin()->AddNote(*panel, QPoint(40, 40));
  Deliver();
  EXPECT_FALSE(page->GetisEmpty());
  EXPECT_FALSE(FViewer->GetNavigationPane().isHidden());
  EXPECT_TRUE(page->isVisible());
  EXPECT_EQ(page->GetItemCount(), 1u);
}

// The search looks at more than the contents: the cases match the class name, the contents, the
// line with date and page, and the annotation's /NM. A match brings its ancestors with it but not
// its replies: "FIRST" shows the root and the first answer, while "n1", the root's name, shows the
// root alone.
TEST_F(CommentsPageTest, SearchShowsMatchesWithTheirAncestors) {
  Open(CommentedFile());
  TkwvPDFAnnotViewerPanePage* page = Comments();
  ASSERT_NE(page, nullptr);
  struct TCase {
    const char* Text;
    std::vector<QString> Shown;
  };
  const QString root = QStringLiteral("the root note");
  const QString first = QStringLiteral("first answer");
  const QString greek = QStringLiteral("καλημέρα");
  const std::vector<TCase> cases{
      // The class name of every note.
      {"textannot", {root, first, greek}},
      {"FIRST", {root, first}},
      // UTF-16 contents, matched in any case.
      {"ΚΑΛΗΜ", {root, first, greek}},
      {"page 2", {QString()}},
      {"n1", {root}},
      {"squareannot", {}},
      {"no such text", {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Text);
    page->Search(QString::fromUtf8(c.Text));
    std::vector<QString> shown = Shown();
    // The squares of the cycle share the class name; their order depends on which one closed it.
    if (std::string(c.Text) == "squareannot") {
      // Only the number is checked here; the empty list in the table is not used for this case,
      // and continue skips the comparison.
      EXPECT_EQ(shown.size(), 2u);
      continue;
    }
    EXPECT_EQ(shown, c.Shown);
  }
  // An empty search text lifts the filter, and all seven items come back.
  page->Search(QString());
  EXPECT_EQ(Shown().size(), 7u);
}

// The placeholder is no text of the box: typed text is all it holds, with or without a focus change first.
TEST_F(CommentsPageTest, TheSearchBoxHoldsOnlyWhatIsTyped) {
  Open(CommentedFile());
  TkwvPDFAnnotViewerPanePage* page = Comments();
  ASSERT_NE(page, nullptr);
  QLineEdit& search = page->GetSearchEdit();
  // Keys go to the box one at a time, as from a user, so the filter has to follow each of them.
  // Two items remain at the end: the first answer and the root above it.
  QTest::keyClicks(&search, QStringLiteral("first"));
  EXPECT_EQ(search.text(), "first");
  EXPECT_EQ(Shown().size(), 2u);
  // Built by hand and sent directly, so the test does not depend on the window system giving the
  // box real focus.
  QFocusEvent out(QEvent::FocusOut);
  QApplication::sendEvent(&search, &out);
  EXPECT_EQ(search.text(), "first");
  search.clear();
  // Backspace in an emptied box has nothing to delete; the full list must be showing all the same.
  QTest::keyClick(&search, Qt::Key_Backspace);
  EXPECT_EQ(Shown().size(), 7u);
  EXPECT_EQ(search.placeholderText(), "Search Comments..");
}

TEST_F(CommentsPageTest, EditingWritesContentsAndTheNoteWindowFollows) {
  Open(CommentedFile());
  TkwvPDFAnnotViewerPanePage* page = Comments();
  ASSERT_NE(page, nullptr);
  TkwvPDFAnotViewerPlugin* plugin = AnnotPlugin();
  ASSERT_NE(plugin, nullptr);
  TkwvViewerAnnotWidget* widget = nullptr;
  // Without a break the last text annotation's widget is kept. The checks below need it to be the
  // root note's, which holds because replies get no widgets of their own.
  for (TkwvViewerAnnotWidget* w : plugin->GetControls())
    if (w->GetPageElement()->GetAnnotType() == TkwPDAnnotType::annotText) widget = w;
  ASSERT_NE(widget, nullptr);
  // The note window has to be open before the edit, or there would be nothing to follow it.
  widget->ShowPopup();
  ASSERT_NE(widget->GetPopup(), nullptr);

  TkwPDFAnnotListItem* root = Item(QStringLiteral("the root note"));
  ASSERT_NE(root, nullptr);
  const QString edited = QStringLiteral("Grüße, Ωmega");
  root->GetContents().setPlainText(edited);
  Deliver();
  EXPECT_EQ(widget->GetPopup()->GetNotes().toPlainText(), edited);
  // Find gives an empty reference when no saved object holds the text, so this fails if the edit
  // stayed in the memo.
  EXPECT_FALSE(Find(Saved(), "/Contents", QStringLiteral("u:") + edited).isEmpty());

  // Typing in the note window updates the list; typing in the list keeps its cursor where it is.
  widget->GetPopup()->GetNotes().setPlainText(QStringLiteral("from the note"));
  Deliver();
  EXPECT_EQ(root->GetContents().toPlainText(), "from the note");
  // The text was just replaced from outside, so the cursor is put at the end before typing.
  root->GetContents().moveCursor(QTextCursor::End);
  // Each key's notice refreshes the list before the next key.
  QTest::keyClicks(&root->GetContents(), QStringLiteral("!"));
  Deliver();
  // Shows whether the refresh after the first key moved the cursor: had it jumped to the start,
  // the text would read "?from the note!".
  QTest::keyClicks(&root->GetContents(), QStringLiteral("?"));
  Deliver();
  EXPECT_EQ(root->GetContents().toPlainText(), "from the note!?");
  const QJsonObject objects = Saved();
  const QJsonObject note = Value(objects, Find(objects, "/Contents", QStringLiteral("u:from the note!?")));
  // The name is still there, so the edit changed the existing annotation and did not put a new one
  // in its place.
  EXPECT_EQ(note.value("/NM").toString(), "u:n1");
}

TEST_F(CommentsPageTest, AReplyLandsOnTheItemsPageWithoutAPanel) {
  FViewer->SetUser(u"Ζωή");
  Open(CommentedFile());
  TkwvPDFAnnotViewerPanePage* page = Comments();
  ASSERT_NE(page, nullptr);
  auto* inner = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer->GetViewer());
  ASSERT_NE(inner, nullptr);
  TkwViewerPageList& panels = inner->GetPageManager().GetCachedPages();
  // The precondition of the test: with no panel for the last page, the reply has to find its page
  // through the item. If the viewer kept more panels, the test would pass without proving this.
  for (int i = 0; i < panels.GetCount(); ++i) ASSERT_NE(panels.GetItem(i)->GetConnectedPage(), kPages);

  TkwPDFAnnotListItem* far = Item(QStringLiteral("far away"));
  ASSERT_NE(far, nullptr);
  far->GetReplyAction().trigger();
  Deliver();
  ASSERT_EQ(far->GetChildAnnots().size(), 1u);
  TkwPDFAnnotListItem* reply = far->GetChildAnnots().front();
  EXPECT_EQ(reply->GetPageNumber(), kPages);
  EXPECT_EQ(reply->GetTitle().text(), "> Ζωή");
  EXPECT_EQ(page->GetItemCount(), 8u);

  const QJsonObject objects = Saved();
  // The circle was the page's only annotation, so there are now two, and the reply is the one
  // appended at index 1.
  const QJsonArray lastPage = PageObject(objects, kPages).value("/Annots").toArray();
  ASSERT_EQ(lastPage.size(), 2);
  const QJsonObject answer = Value(objects, lastPage.at(1).toString());
  // Saving renumbers objects, so the expected reference is looked up in the same saved file
  // instead of being written as 18.
  EXPECT_EQ(answer.value("/IRT").toString(), Find(objects, "/Contents", QStringLiteral("u:far away")));
  EXPECT_EQ(answer.value("/T").toString(), "u:Ζωή");
  // The reply takes over the rectangle of the circle it answers.
  EXPECT_EQ(answer.value("/Rect").toArray(), (QJsonArray{50, 50, 90, 90}));
  // The first page got nothing.
  EXPECT_EQ(PageObject(objects, 1).value("/Annots").toArray().size(), 5);
}

TEST_F(CommentsPageTest, SelectionColoursTheItemWithItsFamily) {
  Open(CommentedFile());
  TkwPDFAnnotListItem* root = Item(QStringLiteral("the root note"));
  TkwPDFAnnotListItem* first = Item(QStringLiteral("first answer"));
  TkwPDFAnnotListItem* second = Item(QStringLiteral("καλημέρα"));
  TkwPDFAnnotListItem* far = Item(QStringLiteral("far away"));
  ASSERT_TRUE(root && first && second && far);
  // The click goes to the title label of the middle item. It must select the item around it, and
  // the colouring must spread both up to the root and down to the second answer.
  QTest::mouseClick(&first->GetTitle(), Qt::LeftButton);
  EXPECT_EQ(GetSelectedAnnotItem(), first);
  for (TkwPDFAnnotListItem* item : {root, first, second}) EXPECT_TRUE(item->GetSelected());
  // The memo keeps its white background inside a coloured item.
  EXPECT_EQ(first->GetContents().palette().color(QPalette::Base), QColor(Qt::white));
  // The colour is read from a selected item, so the test holds whatever colour the page uses.
  const QColor selected = root->palette().color(QPalette::Window);

  QTest::mouseClick(far, Qt::LeftButton);
  EXPECT_EQ(GetSelectedAnnotItem(), far);
  for (TkwPDFAnnotListItem* item : {root, first, second}) EXPECT_FALSE(item->GetSelected());
  EXPECT_NE(root->palette().color(QPalette::Window), selected);
  EXPECT_EQ(far->palette().color(QPalette::Window), selected);
}

// A click on an item shows its page, scrolled to the annotation: the stamp lies 352 points below the top of
// page 2, shown at 100 %.
TEST_F(CommentsPageTest, AClickShowsTheCommentsPlace) {
  Open(CommentedFile());
  ASSERT_NE(Comments(), nullptr);
  auto* inner = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer->GetViewer());
  ASSERT_NE(inner, nullptr);
  TkwPDFAnnotListItem* far = Item(QStringLiteral("far away"));
  TkwPDFAnnotListItem* first = Item(QStringLiteral("first answer"));
  TkwPDFAnnotListItem* stamp = Item(QString());
  ASSERT_TRUE(far && first && stamp);
  // The pixel figures below hold for this zoom only: 792 - 440 = 352 points from the top of the
  // page, at 96/72 pixels each, give 469.
  FViewer->ZoomTo(100);
  EXPECT_EQ(FViewer->GetPageNumber(), 1);
  QTest::mouseClick(far, Qt::LeftButton);
  EXPECT_EQ(FViewer->GetPageNumber(), kPages);
  QTest::mouseClick(&first->GetTitle(), Qt::LeftButton);
  EXPECT_EQ(FViewer->GetPageNumber(), 1);
  // Measures where page 2 starts in the scroll range, then goes back to page 1, so that the click
  // has to do the scrolling itself.
  FViewer->GoToPage(2, 0, 0);
  const int pageTop = inner->GetVScrollPos();
  FViewer->GoToPage(1, 0, 0);
  QTest::mouseClick(&stamp->GetDateAndPage(), Qt::LeftButton);
  EXPECT_EQ(FViewer->GetPageNumber(), 2);
  // 352 points are 469 pixels; the view stops a little above the annotation.
  EXPECT_GT(inner->GetVScrollPos(), pageTop + 469 - 2 * TkwvPDFAnnotViewerPanePage::kShowMargin);
  EXPECT_LE(inner->GetVScrollPos(), pageTop + 469);
  // Other buttons select without moving.
  QTest::mouseClick(first, Qt::RightButton);
  // The item clicked with the right button belongs to page 1, so staying on page 2 shows that the
  // view did not follow it.
  EXPECT_EQ(FViewer->GetPageNumber(), 2);
}

// A comment near the foot of a page shows in a view that holds more of the next page: the page the viewer
// reports (and the page box shows) is the comment's all the same, at every zoom.
TEST_F(CommentsPageTest, TheCommentsPageIsTheCurrentPage) {
  // Objects 3 to 6 are the pages and 7 is the note on the third of them.
  std::vector<std::string> bodies{"<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>"};
  for (int i = 1; i <= 4; ++i)
    bodies.push_back(test::Page(2, i == 3 ? "/MediaBox [0 0 612 792] /Annots [7 0 R]" : "/MediaBox [0 0 612 792]"));
  // The note's upper edge is 60 points above the foot of the page, 80 pixels at 100 %. In a window
  // 700 pixels high, most of the view then belongs to page 4.
  bodies.push_back("<< /Type /Annot /Subtype /Text /Rect [100 40 120 60] /Contents (low on page 3) >>");
  Open(test::BuildTree(std::move(bodies)));
  ASSERT_NE(Comments(), nullptr);
  TkwPDFAnnotListItem* low = Item(QStringLiteral("low on page 3"));
  ASSERT_NE(low, nullptr);
  int reported = 0;
  FViewer->SetOnPageChanged([&reported](QObject&, TkwPageChangedEventArgs& args) { reported = args.GetPageNumber(); });
  for (const int zoom : {100, 50, 200}) {
    SCOPED_TRACE(zoom);
    FViewer->ZoomTo(zoom);
    // Each round starts from page 1, and reported is cleared after that jump, so a 3 can come only
    // from the click.
    FViewer->GoToPage(1, 0, 0);
    reported = 0;
    QTest::mouseClick(low, Qt::LeftButton);
    EXPECT_EQ(FViewer->GetPageNumber(), 3);
    EXPECT_EQ(reported, 3);
  }
  // Scrolling on from there goes by what the view shows again.
  auto* inner = dynamic_cast<TkwFixedLayoutDocumentViewer*>(FViewer->GetViewer());
  ASSERT_NE(inner, nullptr);
  FViewer->ZoomTo(100);
  QTest::mouseClick(low, Qt::LeftButton);
  // 300 pixels are well more than the 80 of page 3 below the note's upper edge, so page 4 takes
  // over; the page set by the click must not stick once the view is scrolled.
  inner->GotoVScrollPos(inner->GetVScrollPos() + 300);
  EXPECT_EQ(FViewer->GetPageNumber(), 4);
}

TEST_F(CommentsPageTest, ClosingFreesEveryItemOnce) {
  Open(CommentedFile());
  ASSERT_NE(Comments(), nullptr);
  // Closing with an item selected is the harder case: the selection is kept outside the page, by a
  // free function, and must not go on pointing at a deleted item.
  QTest::mouseClick(Item(QStringLiteral("cycle a")), Qt::LeftButton);
  FViewer->CloseDocument();
  EXPECT_EQ(GetSelectedAnnotItem(), nullptr);
  // Opening the same file again must list 7 items, not 14: nothing is left over from the closed
  // document.
  Open(CommentedFile());
  EXPECT_EQ(Comments()->GetItemCount(), 7u);
}

// Search compares against this name, which is why "textannot" finds notes. It has to be the name
// of the object's actual class, also for the plain base class.
TEST(AnnotClassNameTest, NamesTheElementClass) {
  TkwPDTextAnnot note;
  EXPECT_EQ(AnnotClassName(note), "TkwPDTextAnnot");
  TkwPDAnnot plain;
  EXPECT_EQ(AnnotClassName(plain), "TkwPDAnnot");
}

TEST_F(CommentsPageTest, CorpusFiles) {
  KW_SKIP_WITHOUT_CORPUS();
  struct TCase {
    const char* File;
    bool Empty;
    int Listed;  // -1: some
  };
  // The two expectations are independent: mixedfonts.pdf gives a page that does not count as empty
  // although it lists no item.
  for (const TCase& c : {TCase{"issue17069.pdf", false, -1}, TCase{"annotation-line.pdf", false, 1},
                         TCase{"annotation-highlight.pdf", false, 1}, TCase{"textfields.pdf", true, -1},
                         TCase{"mixedfonts.pdf", false, 0}}) {
    SCOPED_TRACE(c.File);
    // The same viewer opens one file after another, so each round also tests replacing a loaded
    // document.
    OpenPath(UTF8ToUnicode(test::CorpusFile(std::string("pdf/") + c.File)));
    TkwvPDFAnnotViewerPanePage* page = Comments();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetisEmpty(), c.Empty);
    // The check also keeps -1 away from the cast, which would turn it into a huge unsigned number.
    if (c.Listed >= 0) {
      EXPECT_EQ(page->GetItemCount(), static_cast<std::size_t>(c.Listed));
    }
  }
  // Free text, note, stamp and the form's widgets; the notes' class names hold "textannot".
  OpenPath(UTF8ToUnicode(test::CorpusFile("pdf/issue17069.pdf")));
  TkwvPDFAnnotViewerPanePage* page = Comments();
  ASSERT_NE(page, nullptr);
  EXPECT_GE(page->GetItemCount(), 3u);
  page->Search(QStringLiteral("textannot"));
  int textShown = 0;
  for (TkwPDFAnnotListItem* item : Items()) {
    const TkwPDAnnotType type = item->GetAnnot()->GetAnnotType();
    const bool text = type == TkwPDAnnotType::annotText || type == TkwPDAnnotType::annotFreeText;
    // An item must be shown exactly when it is of a text kind. As matches also bring up their
    // ancestors, this needs a file in which no text annotation answers one of another kind.
    EXPECT_EQ(!item->isHidden(), text) << AnnotClassName(*item->GetAnnot());
    textShown += text ? 1 : 0;
  }
  // One note and one free text. Without this count the loop would also pass on a list holding
  // neither.
  EXPECT_EQ(textShown, 2);
  TkwPDFAnnotListItem* note = Item(QStringLiteral("sticky note test1"));
  ASSERT_NE(note, nullptr);
  EXPECT_EQ(note->GetTitle().text(), "deric");
  EXPECT_TRUE(note->GetDateAndPage().text().startsWith(QStringLiteral("Page 1  ")));
}

}  // namespace
}  // namespace kw
