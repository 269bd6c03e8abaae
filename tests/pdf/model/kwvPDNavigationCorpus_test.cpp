// Dates, destinations, actions, file specs and outlines of every corpus PDF against the oracles
// that scripts/make_navigation_expect.py recorded: the raw date strings of qpdf --json, the outline tree and
// destinations qpdf resolves, pdfinfo -dests and the embedded files of pdfdetach. A Cyrillic attachment name
// set here is read back by pdfdetach; an outline edited here, with Greek and Japanese titles, by qpdf.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unordered_set>

#include "NavigationTestUtil.h"
#include "kwExceptions.h"
#include "kwvPDAction.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDCatalog.h"
#include "kwvPDDate.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDFBookmark.h"
#include "kwvPDFileSpec.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"
#include "kwvPDString.h"
#include "kwvPDTextString.h"
#include "kwvStream.h"

namespace kw::test {
namespace {

namespace fs = std::filesystem;

// Holds one corpus file's lines with their tags cut off, in recorded order; the Compare functions
// parse them later. Outlines and Bookmarks must list the same items in the same depth-first order,
// because CompareBookmarks holds its views against Outlines too.
struct TRecord {
  std::string File;
  std::vector<std::string> Dates, Outlines, Bookmarks, Named, Attachments;
};

// A "file" line opens a new record and each later line goes to the record opened last, so the
// order of lines in the expectation file matters. If the file can't be opened the result is empty,
// which the test treats as a failure.
std::vector<TRecord> ReadRecords() {
  std::vector<TRecord> records;
  std::ifstream in(std::string(KW_TEST_DATA_DIR) + "/pdf/model/navigation.expect");
  std::string line;
  while (std::getline(in, line)) {
    // Only the first space separates: "named 2 FitH 500 intro" gives the tag "named" and the rest
    // "2 FitH 500 intro". A line without a space is all tag, with an empty rest.
    const std::size_t space = line.find(' ');
    const std::string tag = line.substr(0, space);
    const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
    if (tag == "file") records.emplace_back().File = rest;
    // Lines before the first "file" line belong to no record, and back() on an empty vector would
    // be undefined.
    if (records.empty()) continue;
    TRecord& r = records.back();
    if (tag == "date") r.Dates.push_back(rest);
    if (tag == "outline") r.Outlines.push_back(rest);
    if (tag == "bookmark") r.Bookmarks.push_back(rest);
    if (tag == "named") r.Named.push_back(rest);
    if (tag == "attach") r.Attachments.push_back(rest);
  }
  return records;
}

// The enum value is the index, so the names must stay in the order of the enumerators; a new
// display option needs its entry at the same place.
const char* KindName(TkwPageDisplayOptions kind) {
  static constexpr const char* kNames[] = {"-", "XYZ", "Fit", "FitH", "FitV", "FitR", "FitB", "FitBH", "FitBV"};
  return kNames[static_cast<int>(kind)];
}

// The view numbers in array order; fromAction tells which FitR reading the rectangle holds.
std::vector<double> ViewNumbers(TkwvPDFDestination& dest, bool fromAction) {
  using enum TkwPageDisplayOptions;
  // The rectangle is dereferenced unchecked; ViewOf calls this only for a destination that exists
  // and has a display option other than None.
  const TkwPDRect& r = *dest.GetRect();
  switch (dest.GetDisplayOptions()) {
    // XYZ has three operands, left, top and zoom; the zoom is read from the rectangle's right
    // side.
    case FitZoom: return {r.GetLeft(), r.GetTop(), r.GetRight()};
    case FitHeight:
    // These kinds have one operand, a top here and a left in the next pair. Returning the unused
    // sides as well would break the size check in ExpectSameView.
    case FitBoundingBoxHeight: return {r.GetTop()};
    case FitWidth:
    case FitBoundingBoxWidth: return {r.GetLeft()};
    case FitRect:
      // The array order of FitR is left, bottom, right, top. For "/FitR 10 20 300 400" a
      // destination read directly has 20 as its top and 400 as its bottom, one read through an
      // action has them the other way round; both branches give back 10, 20, 300, 400.
      return fromAction ? std::vector<double>{r.GetLeft(), r.GetBottom(), r.GetRight(), r.GetTop()}
                        : std::vector<double>{r.GetLeft(), r.GetTop(), r.GetRight(), r.GetBottom()};
    default: return {};
  }
}

// "<page> <kind> <numbers>" of a destination, "0 -" without one.
struct TView {
  // Counted from 1, so 0 is free to mean that there is no page.
  int Page = 0;
  std::string Kind = "-";
  std::vector<double> Numbers;
};

// The default TView stands for a missing destination and equals the recorded "0 -". A destination
// whose page can't be found keeps its kind and numbers and only gets page 0.
TView ViewOf(TkwvPDFDestination* dest, bool fromAction) {
  if (dest == nullptr || dest->GetDisplayOptions() == TkwPageDisplayOptions::None) return {};
  TkwPDPage* page = dest->GetPage();
  return {page != nullptr ? page->GetPageNum() : 0, KindName(dest->GetDisplayOptions()), ViewNumbers(*dest, fromAction)};
}

// Reads numbers until the text ends or a token is no number: "3 XYZ 72 720 0" gives page 3, XYZ
// and three numbers. Empty text leaves the defaults, which is the view "0 -".
TView ParseView(const std::string& text) {
  std::istringstream in(text);
  TView view;
  in >> view.Page >> view.Kind;
  for (double n; in >> n;) view.Numbers.push_back(n);
  return view;
}

// Page and kind are checked without stopping, so one run reports both. The size check has to stop
// the function, since the loop indexes both vectors with one counter.
void ExpectSameView(const TView& ours, const TView& expected, const std::string& what, double tolerance) {
  EXPECT_EQ(ours.Page, expected.Page) << what;
  EXPECT_EQ(ours.Kind, expected.Kind) << what;
  ASSERT_EQ(ours.Numbers.size(), expected.Numbers.size()) << what;
  for (std::size_t i = 0; i < ours.Numbers.size(); ++i) EXPECT_NEAR(ours.Numbers[i], expected.Numbers[i], tolerance) << what;
}

// An outline item's destination: /Dest (named or explicit), else a GoTo action's.
TView OutlineView(TkwPDFDocumentHandler& doc, TkwPDDictionary& item) {
  // A /Dest entry decides alone: if its name can't be resolved the view is "0 -", and the action
  // is not tried.
  if (TkwPDBaseObject* dest = item.LookUp("Dest")) {
    if (dest->IsString() || dest->IsName()) {
      const auto* name = dynamic_cast<const TkwPDName*>(dest);
      bool hasNameTree = false;
      // Names and strings both lead to the same search. The flag is an output that nothing here
      // needs.
      dest = FindNamedDestination(doc.GetCatalog(), name != nullptr ? name->GetValue() : PDFStringBytes(dest), hasNameTree);
    }
    // Only an array can be read as an explicit destination; a name that was not found arrives here
    // as null.
    if (dest == nullptr || !dest->IsArray()) return {};
    TkwvPDFDestination view(&doc, nullptr, dest);
    return ViewOf(&view, false);
  }
  // The action is built even without an /A entry, hence the check of its base object before its
  // type. Any type but GoTo has no view inside this document and counts as "0 -".
  TkwPDAction action(&doc, nullptr, item.LookUp("A"));
  if (action.GetBaseObject() == nullptr || action.GetActionType() != TkwPDActionType::actionGoTo) return {};
  return ViewOf(action.GetDestination(), true);
}

// Siblings are followed by the loop and children by recursion, so an item stands before its
// children and these before its next sibling.
void WalkOutline(TkwPDFDocumentHandler& doc, TkwPDDictionary* item, std::unordered_set<const void*>& seen,
                 std::vector<TView>& views) {
  // The set is shared by all levels of the walk. An item met a second time ends its chain, so
  // links that lead back to an earlier item can't loop forever or add a view twice. A /Next that
  // is no dictionary ends the chain as well.
  for (; item != nullptr && seen.insert(item).second; item = dynamic_cast<TkwPDDictionary*>(item->LookUp("Next"))) {
    views.push_back(OutlineView(doc, *item));
    WalkOutline(doc, dynamic_cast<TkwPDDictionary*>(item->LookUp("First")), seen, views);
  }
}

// Works on the raw dictionaries, without the bookmark classes, so a failure here and not in
// CompareBookmarks points to the destination code or this walk. A document without /Outlines
// passes only if no outline was recorded.
void CompareOutlines(const TRecord& r, TkwPDFDocumentHandler& doc) {
  auto* outlines = dynamic_cast<TkwPDDictionary*>(doc.GetBaseDoc()->GetDocRoot()->LookUp("Outlines"));
  std::vector<TView> views;
  std::unordered_set<const void*> seen;
  if (outlines != nullptr) WalkOutline(doc, dynamic_cast<TkwPDDictionary*>(outlines->LookUp("First")), seen, views);
  ASSERT_EQ(views.size(), r.Outlines.size());
  for (std::size_t i = 0; i < views.size(); ++i) ExpectSameView(views[i], ParseView(r.Outlines[i]), r.Outlines[i], 0.001);
}

// An outline item's view as the outline panel finds it: its destination, else its GoTo action's.
TView BookmarkView(TkwPDFBookmark& item) {
  if (TkwvPDFDestination* dest = item.GetDestination()) return ViewOf(dest, false);
  TkwPDAction* action = item.GetAction();
  if (action == nullptr || action->GetActionType() != TkwPDActionType::actionGoTo) return {};
  return ViewOf(action->GetDestination(), true);
}

// "<level> <1 open, 0 closed> <title>" of every item below item, depth first, with its view.
void WalkBookmarks(TkwPDFBookmark* item, std::vector<std::string>& lines, std::vector<TView>& views) {
  // Both vectors grow by one entry for each item, so an index means the same item in lines and
  // views; OurOutline relies on this.
  for (; item != nullptr; item = item->GetNext()) {
    // A negative count marks a closed item. An item with count 0, such as a leaf, is written as
    // open: level 2 and count 0 give "2 1 Title", count -3 gives "2 0 Title".
    lines.push_back(std::to_string(item->GetLevel()) + (item->GetCount() >= 0 ? " 1 " : " 0 ") +
                    UnicodeToUTF8(item->GetTitle()));
    views.push_back(BookmarkView(*item));
    WalkBookmarks(item->GetFirstChild(), lines, views);
  }
}

void CompareBookmarks(const TRecord& r, TkwPDFDocumentHandler& doc) {
  std::vector<std::string> lines;
  std::vector<TView> views;
  // The root stands for the outline itself and is no item, so the walk starts at its first child.
  WalkBookmarks(doc.GetBookmarkRoot()->GetFirstChild(), lines, views);
  // Compared as a whole, so that a missing or extra item shows the full list; the views are still
  // checked afterwards.
  EXPECT_EQ(lines, r.Bookmarks);
  ASSERT_EQ(views.size(), r.Outlines.size());
  for (std::size_t i = 0; i < views.size(); ++i) ExpectSameView(views[i], ParseView(r.Outlines[i]), r.Outlines[i], 0.001);
}

// pdfinfo -dests prints the view numbers rounded to integers.
constexpr double kPdfInfoRounding = 0.5;

void CompareNamed(const TRecord& r, TkwPDFDocumentHandler& doc) {
  for (const std::string& line : r.Named) {
    std::istringstream in(line);
    int page;
    std::string kind;
    in >> page >> kind;
    // The name is the last token of the line: "2 FitH 500 intro" splits into the view "2 FitH 500"
    // and the name "intro".
    std::string name = line.substr(line.rfind(' ') + 1);
    // The name is cut off before parsing, because ParseView would take a name such as "7" for one
    // more view number.
    std::string numbers = line.substr(0, line.rfind(' '));
    const TView expected = ParseView(numbers);
    bool hasNameTree = false;
    TkwPDBaseObject* found = FindNamedDestination(doc.GetCatalog(), name, hasNameTree);
    ASSERT_NE(found, nullptr) << name;
    TkwvPDFDestination dest(&doc, nullptr, found);
    ExpectSameView(ViewOf(&dest, false), expected, name, kPdfInfoRounding);
    // The same name through a GoTo action, as a string and as a name.
    for (const bool asName : {false, true}) {
      // The dictionary is declared before the action that points to it, so it is destroyed after
      // it.
      TkwPDDictionary dict(doc.GetBaseDoc());
      dict.Add("S", std::make_unique<TkwPDName>("GoTo"));
      // The first branch is converted to the base pointer because a conditional expression needs
      // one common type for both.
      dict.Add("D", asName ? std::unique_ptr<TkwPDBaseObject>(std::make_unique<TkwPDName>(name))
                           : std::make_unique<TkwPDString>(name, false));
      TkwPDAction action(&doc, nullptr, &dict);
      // The view is read with the action order of FitR, yet must equal the one found directly
      // above.
      ExpectSameView(ViewOf(action.GetDestination(), true), expected, name, kPdfInfoRounding);
    }
  }
}

// Every file spec of the /EmbeddedFiles tree and of the pages' file-attachment annotations.
void CollectNameTreeValues(TkwPDDictionary* node, int depth, std::vector<TkwPDBaseObject*>& out) {
  // The depth limit ends a tree whose /Kids lead back to a parent. Kids that are no dictionaries
  // arrive as null and end here too.
  if (node == nullptr || depth > 32) return;
  // /Names alternates key and value, so the values stand at the odd indexes: in [(a) 5 0 R (b) 6 0
  // R] these are 1 and 3.
  if (auto* names = dynamic_cast<TkwPDArray*>(node->LookUp("Names")))
    for (int i = 1; i < names->GetLength(); i += 2) out.push_back(names->Get(i));
  if (auto* kids = dynamic_cast<TkwPDArray*>(node->LookUp("Kids")))
    for (int i = 0; i < kids->GetLength(); ++i) CollectNameTreeValues(dynamic_cast<TkwPDDictionary*>(kids->Get(i)), depth + 1, out);
}

std::vector<TkwPDBaseObject*> FileSpecs(TkwPDFDocumentHandler& doc) {
  std::vector<TkwPDBaseObject*> specs;
  if (auto* names = dynamic_cast<TkwPDDictionary*>(doc.GetBaseDoc()->GetDocRoot()->LookUp("Names")))
    CollectNameTreeValues(dynamic_cast<TkwPDDictionary*>(names->LookUp("EmbeddedFiles")), 0, specs);
  // Pages count from 1, array elements from 0. Entries of an unexpected type are passed over by
  // the casts.
  for (int i = 1; i <= doc.GetPageCount(); ++i)
    if (auto* annots = dynamic_cast<TkwPDArray*>(doc.GetPage(i)->GetDictionary()->LookUp("Annots")))
      for (int a = 0; a < annots->GetLength(); ++a)
        if (auto* annot = dynamic_cast<TkwPDDictionary*>(annots->Get(a)))
          if (auto* subtype = dynamic_cast<TkwPDName*>(annot->LookUp("Subtype")); subtype != nullptr && subtype->GetValue() == "FileAttachment")
            specs.push_back(annot->LookUp("FS"));
  return specs;
}

void CompareAttachments(const TRecord& r, TkwPDFDocumentHandler& doc) {
  std::vector<std::string> ours;
  // Each spec becomes "<size> <crc32> <name>". One without an embedded stream is treated as empty
  // data and gives "0 0 <name>".
  for (TkwPDBaseObject* object : FileSpecs(doc)) {
    TkwPDFileSpec spec(object);
    TkwStream* stream = spec.GetEmbeddedFileStream();
    const std::string data = stream != nullptr ? ReadAll(stream) : "";
    ours.push_back(std::to_string(data.size()) + " " +
                   std::to_string(crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size()))) +
                   " " + spec.GetFileName());
  }
  std::vector<std::string> expected = r.Attachments;
  // The tree and the annotations are collected in an order the recorded list need not share, so
  // both are sorted. Duplicates stay and must match in number.
  std::sort(ours.begin(), ours.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(ours, expected);
}

void CompareDates(const TRecord& r, TkwPDFDocumentHandler& doc) {
  for (const std::string& line : r.Dates) {
    std::istringstream in(line);
    std::uint32_t object;
    std::string key, raw;
    // Year, month, day, hour, minutes and seconds, standing between the key and the raw string on
    // the line.
    int fields[6];
    in >> object >> key;
    for (int& f : fields) in >> f;
    in >> raw;
    // The record names the object by number, so the date is found without going through the
    // document's own information classes.
    auto* dict = dynamic_cast<TkwPDDictionary*>(doc.GetBaseDoc()->GetObject(object));
    ASSERT_NE(dict, nullptr) << line;
    const AnsiString text = PDFStringToUTF8(dict->LookUp(key));
    // The string is checked before its fields, which tells a decoding error from a parsing error.
    EXPECT_EQ(text, raw);
    const TkwPDDate date(text);
    EXPECT_EQ((std::vector<int>{date.GetYear(), date.GetMonth(), date.GetDay(), date.GetHour(), date.GetMinutes(),
                                date.GetSeconds()}),
              std::vector<int>(fields, fields + 6))
        << line;
  }
}

TEST(TkwPDNavigationCorpusTest, AgainstOracles) {
  const fs::path corpus(KW_CORPUS_DIR);
  if (!fs::exists(corpus / "pdf")) GTEST_SKIP() << "corpus not found at " << corpus << "; nothing to compare";
  const std::vector<TRecord> records = ReadRecords();
  // The corpus is there but no record was read: without this check the loop would pass having
  // compared nothing.
  ASSERT_FALSE(records.empty());
  for (const TRecord& r : records) {
    SCOPED_TRACE(r.File);
    const fs::path path = corpus / r.File;
    // A corpus that lacks some of the recorded files is accepted; only those present are compared.
    if (!fs::exists(path)) continue;
    TkwPDFDocumentHandler doc;
    try {
      doc.LoadDocument(path.string());
    } catch (const Exception&) {
      // A file that can't be loaded is fine only if nothing was recorded for it.
      EXPECT_TRUE(r.Dates.empty() && r.Outlines.empty() && r.Bookmarks.empty() && r.Named.empty() &&
                  r.Attachments.empty());
      continue;
    }
    // A fatal assertion leaves only the helper it stands in, so the remaining comparisons still
    // run for this file.
    CompareDates(r, doc);
    CompareOutlines(r, doc);
    CompareBookmarks(r, doc);
    CompareNamed(r, doc);
    CompareAttachments(r, doc);
  }
}

// Returns what the command writes to standard output; errors are included only if the command
// redirects them. A pipe that can't be opened gives an empty string, which the callers read as a
// missing tool.
std::string RunTool(const std::string& command) {
  std::string out;
  if (FILE* pipe = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
    ::pclose(pipe);
  }
  return out;
}

TEST(TkwPDNavigationCorpusTest, CyrillicAttachmentNameReadByPeer) {
  const fs::path source = fs::path(KW_CORPUS_DIR) / "pdf" / "attachment.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << "corpus not found at " << KW_CORPUS_DIR << "; nothing to compare";
  if (RunTool("command -v pdfdetach").empty()) GTEST_SKIP() << "pdfdetach (poppler-utils) is not installed";
  // The literal is split before the digit, because a hex escape takes every hex digit that
  // follows: "\x961" would be one escape and not a byte and a "1".
  const std::string name = "\xD0\x9E\xD1\x82\xD1\x87\xD1\x91\xD1\x82 \xE2\x84\x96" "1.txt";  // Отчёт №1.txt
  // The process number keeps test runs at the same time from writing to one file.
  const fs::path target = fs::temp_directory_path() / ("kw_cyrillic_attachment_" + std::to_string(::getpid()) + ".pdf");
  {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(source.string());
    const std::vector<TkwPDBaseObject*> specs = FileSpecs(doc);
    ASSERT_EQ(specs.size(), 1u);
    TkwPDFileSpec spec(specs[0]);
    spec.SetFileName(name);
    doc.SaveDocument(target.string());
  }
  const std::string listed = RunTool("pdfdetach -list '" + target.string() + "' 2>&1");
  // The newline belongs to the search, so a name with anything appended doesn't pass.
  EXPECT_NE(listed.find("1: " + name + "\n"), std::string::npos) << listed;
  TkwPDFDocumentHandler reloaded;
  reloaded.LoadDocument(target.string());
  TkwPDFileSpec spec(FileSpecs(reloaded).at(0));
  EXPECT_EQ(spec.GetFileName(), name);
  // Renaming must leave the embedded data as it was.
  EXPECT_EQ(ReadAll(spec.GetEmbeddedFileStream()), "bar baz \n");
  fs::remove(target);
}

// "<level> <1 open, 0 closed> <page> <title>" of every outline item, depth first, as qpdf reads the file.
std::vector<std::string> PeerOutline(const fs::path& file) {
  // The script uses single quotes only, since the shell command wraps it in double quotes. A
  // missing page becomes 0, the same value TView uses.
  const std::string flatten =
      "import json,sys\n"
      "def walk(items, level):\n"
      "  for i in items:\n"
      "    print(level, int(i['open']), i['destpageposfrom1'] or 0, i['title'])\n"
      "    walk(i['kids'], level + 1)\n"
      "walk(json.load(sys.stdin)['outlines'], 1)\n";
  // The encoding is set so that titles come out as UTF-8 whatever the locale; with a failing
  // command the list is empty and the comparison fails.
  std::istringstream in(RunTool("qpdf --json --json-key=outlines '" + file.string() +
                                "' | PYTHONIOENCODING=utf-8 python3 -c \"" + flatten + "\""));
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> OurOutline(TkwPDFDocumentHandler& doc) {
  std::vector<std::string> lines, out;
  std::vector<TView> views;
  WalkBookmarks(doc.GetBookmarkRoot()->GetFirstChild(), lines, views);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // Position just behind the open flag. In "1 1 Title" the first space is at 1, so the cut is at
    // 3, and page 4 gives "1 1 4 Title". Searching for the space keeps this right for levels of
    // two digits.
    const std::size_t open = lines[i].find(' ') + 2;
    out.push_back(lines[i].substr(0, open) + " " + std::to_string(views[i].Page) + lines[i].substr(open));
  }
  return out;
}

TEST(TkwPDNavigationCorpusTest, EditedOutlineReadByPeer) {
  const fs::path source = fs::path(KW_CORPUS_DIR) / "pdf" / "nested_outline.pdf";
  if (!fs::exists(source)) GTEST_SKIP() << "corpus not found at " << KW_CORPUS_DIR << "; nothing to compare";
  if (RunTool("command -v qpdf").empty()) GTEST_SKIP() << "qpdf is not installed";
  const fs::path target = fs::temp_directory_path() / ("kw_edited_outline_" + std::to_string(::getpid()) + ".pdf");
  const std::string greek = "\xCE\x95\xCE\xB9\xCF\x83\xCE\xB1\xCE\xB3\xCF\x89\xCE\xB3\xCE\xAE";  // Εισαγωγή
  const std::string japanese = "\xE8\x83\x8C\xE6\x99\xAF";                                                  // 背景
  const std::string summary = "\xE7\xB5\x90\xE8\xAB\x96 (\xC3\xA9t\xC3\xA9)";                         // 結論 (été)
  {
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(source.string());
    TkwPDFBookmark* root = doc.GetBookmarkRoot();
    root->GetFirstChild()->SetTitle(UTF8ToUnicode(greek));
    root->GetFirstChild()->GetFirstChild()->SetTitle(UTF8ToUnicode(japanese));
    TkwPDFBookmark* conclusion = root->GetLastChild();
    // Leaves "3.1 Summary" as the only child.
    ASSERT_TRUE(conclusion->DeleteChild(1));
    TNewOutlineItem added(doc, summary);
    conclusion->AddNext(*added.Item);
    TkwPDRect rect;
    rect.SetValues(10, 20, 300, 400);
    // The last child is now the item just added behind the conclusion, so this must come after
    // AddNext.
    root->GetLastChild()->SetDestination(
        std::make_unique<TkwvPDFDestination>(&doc, doc.GetPage(2), TkwPageDisplayOptions::FitRect, &rect));
    doc.SaveDocument(target.string());
  }
  const std::vector<std::string> expected = {
      "1 1 1 " + greek,         "2 1 2 " + japanese,    "2 1 3 1.2 Motivation", "1 1 4 2. Main Content",
      "2 1 5 2.1 First Topic", "2 1 6 2.2 Second Topic", "1 1 7 3. Conclusion", "2 1 8 3.1 Summary",
      "1 1 2 " + summary};
  EXPECT_EQ(PeerOutline(target), expected);
  EXPECT_EQ(std::system(("qpdf --check '" + target.string() + "' >/dev/null 2>&1").c_str()), 0);
  TkwPDFDocumentHandler reloaded;
  reloaded.LoadDocument(target.string());
  EXPECT_EQ(OurOutline(reloaded), expected);
  TkwPDFBookmark* root = reloaded.GetBookmarkRoot();
  EXPECT_EQ(root->GetCount(), 3);
  EXPECT_EQ(root->GetChild(2)->GetCount(), 1);
  // The rectangle comes back with the sides it was given, as a direct destination keeps the second
  // number of FitR in its top.
  EXPECT_EQ(Sides(root->GetLastChild()->GetDestination()->GetRect()), (std::array<double, 4>{10, 20, 300, 400}));
  fs::remove(target);
}

}  // namespace
}  // namespace kw::test
