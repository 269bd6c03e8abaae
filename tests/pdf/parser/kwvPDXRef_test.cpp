#include "kwvPDXRef.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "ParserTestStore.h"
#include "ParserTestUtil.h"
#include "kwvPDBaseExceptions.h"

namespace kw::test {
namespace {

std::string TextOf(TkwPDXRef& xRef, std::uint32_t number) { return CanonicalText(xRef.Fetch(number).get()); }

std::string StringHex(std::string_view text) { return StringCanon(text); }

TEST(TkwPDXRefTest, ReadsClassicTable) {
  const std::string bytes = ParserFixture("base.pdf");
  ParserTestStore store(bytes);
  ASSERT_TRUE(store.Load());
  TkwPDXRef& xRef = store.GetXRef();
  EXPECT_EQ(xRef.GetLastObjectNumber(), 7u);
  EXPECT_TRUE(xRef.IsEntryFree(0));
  auto page = xRef.Fetch(3);
  ASSERT_TRUE(page->IsDict());
  EXPECT_EQ(page->GetObjNumber(), 3u);
  EXPECT_FALSE(page->GetIsChanged());
  // The content stream's /Length is an indirect object fetched while parsing it.
  auto contents = xRef.Fetch(4);
  ASSERT_TRUE(contents->IsStream());
  EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*contents)), "BT /F1 12 Tf 20 100 Td (Hello \\(world\\)) Tj ET");
  EXPECT_TRUE(xRef.Fetch(0)->IsError());
  EXPECT_TRUE(xRef.Fetch(8)->IsError());
  EXPECT_TRUE(xRef.Fetch(0xFFFFFFFF)->IsError());
}

TEST(TkwPDXRefTest, IncrementalUpdateReadsNewestSectionFirst) {
  const std::string bytes = ParserFixture("incremental.pdf");
  ParserTestStore store(bytes);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(TextOf(store.GetXRef(), 3), StringHex("new"));
  EXPECT_EQ(TextOf(store.GetXRef(), 4), "[R(3,0)]");
  EXPECT_EQ(TextOf(store.GetXRef(), 2), "<</436f756e74 0 /4b696473 [] /54797065 /5061676573>>");
  EXPECT_EQ(store.GetXRef().GetLastObjectNumber(), 4u);
}

// The heading "1 3" over entries that start with object 0's, and a /Prev that points at its own section.
TEST(TkwPDXRefTest, OffByOneHeadingAndSelfPrev) {
  const std::string bytes = ParserFixture("offbyone.pdf");
  ParserTestStore store(bytes);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.GetXRef().GetStartObjectNumber(), 1u);
  EXPECT_EQ(TextOf(store.GetXRef(), 2), StringHex("two"));
  EXPECT_TRUE(store.GetXRef().Fetch(1)->IsDict());
}

// A heading "1 N" over entries in use is read as written: object k is the k-th entry. An older copy of object 2
// earlier in the file must not be answered for it.
TEST(TkwPDXRefTest, HeadingFromObjectOneOverObjectsInUse) {
  std::string file = "%PDF-1.4\n";
  file += "2 0 obj\n(stale)\nendobj\n";
  const std::size_t one = file.size();
  file += "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n";
  const std::size_t two = file.size();
  file += "2 0 obj\n(two)\nendobj\n";
  const std::size_t xref = file.size();
  const auto entry = [](std::size_t offset) {
    std::string digits = std::to_string(offset);
    return std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  };
  file += "xref\n1 2\n" + entry(one) + entry(two) + "trailer\n<< /Size 3 /Root 1 0 R >>\nstartxref\n" +
          std::to_string(xref) + "\n%%EOF\n";
  ParserTestStore store(file);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(store.GetXRef().GetStartObjectNumber(), 0u);
  EXPECT_EQ(TextOf(store.GetXRef(), 2), StringHex("two"));
  EXPECT_TRUE(store.GetXRef().Fetch(1)->IsDict());
}

TEST(TkwPDXRefTest, HybridFileFindsObjectsOfItsXRefStm) {
  const std::string bytes = ParserFixture("hybrid.pdf");
  ParserTestStore store(bytes);
  ASSERT_TRUE(store.Load());
  EXPECT_EQ(TextOf(store.GetXRef(), 4), StringHex("four"));
  EXPECT_EQ(TextOf(store.GetXRef(), 5), "<</46697665 5>>");
  EXPECT_EQ(TextOf(store.GetXRef(), 1), "<</5061676573 R(2,0) /54797065 /436174616c6f67>>");
}

TEST(TkwPDXRefTest, CrossReferenceStreamAndObjectStreams) {
  const std::string bytes = ParserFixture("xrefstream.pdf");
  ParserTestStore store(bytes);
  ASSERT_TRUE(store.Load());
  TkwPDXRef& xRef = store.GetXRef();
  EXPECT_EQ(xRef.GetSize(), 14u);
  EXPECT_EQ(xRef.GetEntry(9)->GetEntryType(), TkwPDXRefEntrytype::xeCompressed);
  EXPECT_TRUE(store.GetTrailer()->IsDict("XRef"));
  // Alternating between two object streams re-reads each one.
  EXPECT_EQ(TextOf(xRef, 9), StringHex("nine"));
  EXPECT_EQ(TextOf(xRef, 11), StringHex("eleven"));
  EXPECT_EQ(TextOf(xRef, 8), StringHex("eight"));
  auto eight = xRef.Fetch(8);
  EXPECT_EQ(eight->GetObjNumber(), 8u);
  // An object stream with /N 0 holds nothing; one whose own entry is compressed into itself ends as an error
  // instead of recursing. A stream whose /Length is a reference to itself ends at its keyword.
  EXPECT_TRUE(xRef.Fetch(6)->IsError());
  EXPECT_TRUE(xRef.Fetch(4)->IsError());
  auto selfLength = xRef.Fetch(3);
  ASSERT_TRUE(selfLength->IsStream());
  EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*selfLength)), "abc");
  auto negative = xRef.Fetch(12);
  ASSERT_TRUE(negative->IsStream());
  EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*negative)), "negative");
}

// An object stream of more objects than a two-byte index field counts: the entries of objects from index
// 65,536 on wrap to 0, 1, ...; the objects are found by number.
TEST(TkwPDXRefTest, WrappedObjectStreamIndexesFindObjectsByNumber) {
  constexpr std::uint32_t kFirst = 3;
  constexpr std::uint32_t kCount = 65600;
  std::string header, body;
  for (std::uint32_t i = 0; i < kCount; ++i) {
    header += std::to_string(kFirst + i) + " " + std::to_string(body.size()) + " ";
    body += std::to_string(kFirst + i + 1000) + " ";
  }
  std::string file = "%PDF-1.5\n";
  const std::size_t catalog = file.size();
  file += "1 0 obj\n<< /Type /Catalog >>\nendobj\n";
  const std::size_t objectStream = file.size();
  file += "2 0 obj\n<< /Type /ObjStm /N " + std::to_string(kCount) + " /First " + std::to_string(header.size()) +
          " /Length " + std::to_string(header.size() + body.size()) + " >>\nstream\n" + header + body +
          "\nendstream\nendobj\n";
  const std::uint32_t size = kFirst + kCount + 1;
  std::string entries;
  const auto entry = [&](unsigned kind, std::uint32_t second, std::uint32_t third) {
    entries += static_cast<char>(kind);
    entries += static_cast<char>(second >> 8 & 0xFF);
    entries += static_cast<char>(second & 0xFF);
    entries += static_cast<char>(third >> 8 & 0xFF);  // two bytes: wraps past 65,535
    entries += static_cast<char>(third & 0xFF);
  };
  entry(0, 0, 0xFFFF);
  entry(1, static_cast<std::uint32_t>(catalog), 0);
  entry(1, static_cast<std::uint32_t>(objectStream), 0);
  for (std::uint32_t i = 0; i < kCount; ++i) entry(2, 2, i);
  entry(1, 0, 0);  // the cross-reference stream itself, past what two bytes can address
  const std::size_t xref = file.size();
  file += std::to_string(size - 1) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(size) +
          " /W [1 2 2] /Root 1 0 R /Length " + std::to_string(entries.size()) + " >>\nstream\n" + entries +
          "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";

  ParserTestStore store(file);
  ASSERT_TRUE(store.Load());
  for (const std::uint32_t index : {0u, 1u, 65535u, 65536u, 65537u, kCount - 1}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(TextOf(store.GetXRef(), kFirst + index), std::to_string(kFirst + index + 1000));
  }
}

// Indirect lengths that lead to each other are not followed for ever; both streams end at their keyword.
TEST(TkwPDXRefTest, CyclicIndirectLengthsFallBackToTheKeyword) {
  std::string file = "%PDF-1.4\n";
  std::vector<std::size_t> offsets;
  const std::string bodies[] = {"<< /Length 2 0 R >>\nstream\none\nendstream", "<< /Length 1 0 R >>\nstream\ntwo\nendstream"};
  for (std::size_t i = 0; i < std::size(bodies); ++i) {
    offsets.push_back(file.size());
    file += std::to_string(i + 1) + " 0 obj\n" + bodies[i] + "\nendobj\n";
  }
  const std::size_t xref = file.size();
  file += "xref\n0 3\n0000000000 65535 f \n";
  for (const std::size_t offset : offsets) {
    const std::string digits = std::to_string(offset);
    file += std::string(10 - digits.size(), '0') + digits + " 00000 n \n";
  }
  file += "trailer\n<< /Size 3 >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
  ParserTestStore store(file);
  ASSERT_TRUE(store.Load());
  for (const auto& [number, data] : {std::pair{1u, "one"}, std::pair{2u, "two"}}) {
    SCOPED_TRACE(number);
    TkwPDBaseObject* object = store.GetObject(number);
    ASSERT_NE(object, nullptr);
    ASSERT_TRUE(object->IsStream());
    EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*object)), data);
  }
}

TEST(TkwPDXRefTest, BrokenFilesRaiseTheirErrors) {
  struct TCase {
    std::string_view name;
    std::string bytes;
    int kind;  // 0 invalid file, 1 startxref, 2 improper table
  };
  const std::string table = "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Size 1 >>\n";
  const TCase cases[] = {
      {"empty", "", 0},
      {"no startxref", "%PDF-1.4\n" + table + "%%EOF\n", 1},
      {"offset and %%EOF on one line", "%PDF-1.4\n" + table + "startxref 9 %%EOF\n", 1},
      {"startxref 0", "%PDF-1.4\n" + table + "startxref\n0\n%%EOF\n", 1},
      {"no trailer", "%PDF-1.4\nxref\n0 1\n0000000000 65535 f \nstartxref\n9\n%%EOF\n", 2},
      {"offset past the end", "%PDF-1.4\n" + table + "startxref\n99999\n%%EOF\n", 2},
      // Counts of two thousand million entries are refused before anything is allocated.
      {"huge subsection", "%PDF-1.4\nxref\n0 2147483647\n0000000000 65535 f \ntrailer\n<<>>\nstartxref\n9\n%%EOF", 2},
      {"huge /Size", "%PDF-1.4\n1 0 obj\n<</Type/XRef/Size 2147483647/W[0 0 0]/Length 0>>stream\n\nendstream\nendobj\n"
                     "startxref\n9\n%%EOF", 2},
      {"huge /Index", "%PDF-1.4\n1 0 obj\n<</Type/XRef/Size 3/Index[5 2147483000]/W[0 0 0]/Length 0>>stream\n\n"
                      "endstream\nendobj\nstartxref\n9\n%%EOF", 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    ParserTestStore store(c.bytes);
    switch (c.kind) {
      case 0: EXPECT_THROW(store.Load(), kiln::ExInvalidPDFFile); break;
      case 1: EXPECT_THROW(store.Load(), kiln::ExStartXrefNotFound); break;
      default: EXPECT_THROW(store.Load(), kiln::ExImproperCrossRefTableOrStream); break;
    }
  }
}

// A /Prev loop of two sections ends; a later section that cannot be read leaves what was read.
TEST(TkwPDXRefTest, PrevChainEndsOnLoopsAndBadSections) {
  const std::string first = "xref\n0 2\n0000000000 65535 f \n0000000000 00000 n \ntrailer\n<< /Size 2 /Prev 200 >>\n";
  std::string bytes = "%PDF-1.4\n" + first;  // section A at 9
  bytes.resize(200, ' ');
  bytes += "xref\n0 1\n0000000000 65535 f \ntrailer\n<< /Prev 9 >>\nstartxref\n200\n%%EOF\n";  // B at 200
  ParserTestStore loop(bytes);
  EXPECT_TRUE(loop.Load());

  std::string broken = "%PDF-1.4\n" + first;
  broken.resize(200, ' ');
  broken += "junk\nstartxref\n9\n%%EOF\n";
  ParserTestStore bad(broken);
  EXPECT_FALSE(bad.Load());
  EXPECT_NE(bad.GetTrailer(), nullptr);
}

std::string Replaced(std::string text, std::string_view what, std::string_view with) {
  const std::size_t at = text.find(what);
  EXPECT_NE(at, std::string::npos) << what;
  if (at != std::string::npos) text.replace(at, what.size(), with);
  return text;
}

// Files whose table cannot be read, or whose trailer names no catalog, are rebuilt from the objects a scan
// finds, as other readers do: they open (Load answers false) with every object where it lies.
TEST(TkwPDXRefTest, DamagedTablesAreRebuiltFromTheObjects) {
  const std::string base = ParserFixture("base.pdf");
  const std::string noTable = base.substr(0, base.find("xref\n"));
  const std::pair<std::string_view, std::string> cases[] = {
      {"startxref past the end", Replaced(base, "0000000567", "0000099999")},
      {"no startxref", Replaced(base, "startxref\n0000000567\n", "")},
      {"table without its keyword", Replaced(base, "xref\n0 8\n", "0 8\n")},
      {"bad entry", Replaced(base, "0000000084 00000 n", "00000000xx 00000 n")},
      {"trailer names an object the table lacks", Replaced(base, "/Root 1 0 R", "/Root 9 0 R")},
      {"no table and no trailer", noTable},
      {"bytes before the header", "junk\r\n" + base},
  };
  for (const auto& [name, bytes] : cases) {
    SCOPED_TRACE(name);
    ParserTestStore store(bytes);
    EXPECT_FALSE(store.Load());
    ASSERT_NE(store.GetTrailer(), nullptr);
    const TkwPDBaseObject* root = store.GetTrailer()->LookupRefObj("Root");
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->GetObjNumber(), 1u);
    EXPECT_TRUE(store.GetXRef().Fetch(1)->IsDict("Catalog"));
    EXPECT_TRUE(store.GetXRef().Fetch(3)->IsDict("Page"));
    auto contents = store.GetXRef().Fetch(4);
    ASSERT_TRUE(contents->IsStream());
    EXPECT_EQ(StreamData(static_cast<TkwPDStream&>(*contents)), "BT /F1 12 Tf 20 100 Td (Hello \\(world\\)) Tj ET");
  }
}

// A cross-reference stream whose entries do not decode (a kind beyond 2 among them) is a damaged table: the
// file is rebuilt from a scan, and no entry of the stream is kept. hybrid.pdf with its /XRefStm's first kind
// changed loses the objects of its object stream otherwise; tree-xrefstm-deflate.pdf
// (scripts/make_damaged_tree_fixtures.py), whose newest section is an empty table over such a stream with one
// byte of its deflate data changed, its catalog.
TEST(TkwPDXRefTest, CrossReferenceStreamsThatDoNotDecodeAreRebuilt) {
  std::string hybrid = ParserFixture("hybrid.pdf");
  const std::size_t data = hybrid.find("stream\n", hybrid.find("/Type /XRef")) + 7;
  ASSERT_EQ(hybrid[data], '\x02');
  hybrid[data] = '\x07';
  ParserTestStore store(hybrid);
  EXPECT_FALSE(store.Load());
  EXPECT_EQ(TextOf(store.GetXRef(), 4), StringHex("four"));
  EXPECT_EQ(TextOf(store.GetXRef(), 5), "<</46697665 5>>");
  EXPECT_TRUE(store.GetXRef().Fetch(1)->IsDict("Catalog"));

  ParserTestStore deflate(ReadFileBytes(std::string(KW_TEST_DATA_DIR) + "/pdf/model/tree-xrefstm-deflate.pdf"));
  EXPECT_FALSE(deflate.Load());
  ASSERT_NE(deflate.GetTrailer(), nullptr);
  const TkwPDBaseObject* root = deflate.GetTrailer()->LookupRefObj("Root");
  ASSERT_NE(root, nullptr);
  EXPECT_EQ(root->GetObjNumber(), 1u);
  EXPECT_TRUE(deflate.GetXRef().Fetch(1)->IsDict("Catalog"));
  EXPECT_TRUE(deflate.GetXRef().Fetch(3)->IsDict("Page"));
  EXPECT_TRUE(deflate.GetXRef().Fetch(6)->IsDict("Font"));
}

// Damaged deflate data can inflate without error into rows of known kinds but wrong, or into fewer bytes than
// the rows need; such a cross-reference stream is rebuilt from a scan too. tree-xrefstream-check.pdf and
// tree-xrefstream-before-start.pdf (scripts/make_damaged_tree_fixtures.py) inflate into rows that free a page
// or the root node: the first's zlib check value tells; the second's data (behind a PNG predictor) copies
// from before its first byte, read as zeros. xrefstream.pdf with its last byte cut leaves its last row short;
// with /W [0 0 0] its rows place every object at the file's start; an /Index whose subsections run backwards,
// or list a number twice with different rows, cannot name the rows either.
TEST(TkwPDXRefTest, CrossReferenceStreamsWithDamagedDataAreRebuilt) {
  const auto type = [](std::string_view name) { return "/" + Hex(name); };
  const std::string tree = std::string(KW_TEST_DATA_DIR) + "/pdf/model/";
  std::string cut = ParserFixture("xrefstream.pdf");
  const std::size_t end = cut.find("\nendstream", cut.find("/Type /XRef"));
  ASSERT_EQ(cut.substr(end - 4, 4), std::string("\x01\x02\x72\x00", 4));
  cut = Replaced(cut.erase(end - 1, 1), "/Length 56", "/Length 55");
  using TExpected = std::vector<std::pair<std::uint32_t, std::string>>;
  const TExpected pages = {
      {1, type("Catalog")}, {2, type("Pages")}, {3, type("Page")}, {5, type("Page")}, {7, type("Page")}};
  const TExpected found = {{1, type("Catalog")}, {8, StringHex("eight")}, {11, StringHex("eleven")}};
  const struct {
    const char* Name;
    std::string Bytes;
    TExpected Objects;  // number and its /Type, or its text when that is not a dictionary
  } cases[] = {
      {"check value", ReadFileBytes(tree + "tree-xrefstream-check.pdf"), pages},
      {"copy before the start", ReadFileBytes(tree + "tree-xrefstream-before-start.pdf"), pages},
      {"row cut short", cut, {{1, type("Catalog")}, {8, StringHex("eight")}, {11, StringHex("eleven")}}},
      {"widths of zero", Replaced(ParserFixture("xrefstream.pdf"), "/W [1 2 1]", "/W [0 0 0]"), found},
      {"subsections backwards",
       Replaced(ParserFixture("xrefstream.pdf"), "/W [1 2 1]", "/W [1 2 1] /Index [7 7 0 7]"), found},
      {"a number listed twice with different rows",
       Replaced(ParserFixture("xrefstream.pdf"), "/W [1 2 1]", "/W [1 2 1] /Index [0 7 6 7]"), found},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ParserTestStore store(c.Bytes);
    EXPECT_FALSE(store.Load());
    EXPECT_TRUE(store.GetXRef().GetDamaged());
    for (const auto& [number, expected] : c.Objects) {
      SCOPED_TRACE(number);
      auto object = store.GetXRef().Fetch(number);
      auto* dict = dynamic_cast<TkwPDDictionary*>(object.get());
      EXPECT_EQ(CanonicalText(dict != nullptr ? dict->LookUp("Type") : object.get()), expected);
    }
  }
}

// A file of objects and cross-reference streams (/W [1 4 2], no filter), each stream followed by its
// "startxref".
class TXRefStreamFile {
 public:
  struct TRow {
    int Kind;
    std::int64_t Second;  // kSelf: the stream's own offset
    int Third;
  };
  static constexpr std::int64_t kSelf = -1;

  void Add(int number, std::string_view body) {
    FOffsets[number] = FText.size();
    FText += std::to_string(number) + " 0 obj\n" + std::string(body) + "\nendobj\n";
  }
  std::int64_t At(int number) const { return FOffsets.at(number); }
  // Answers the stream's offset.
  std::int64_t AddXRef(int number, std::string_view keys, const std::vector<TRow>& rows, bool deflate = false) {
    const auto at = static_cast<std::int64_t>(FText.size());
    FOffsets[number] = at;
    std::string data;
    for (const TRow& row : rows) {
      const std::int64_t second = row.Second == kSelf ? at : row.Second;
      data += static_cast<char>(row.Kind);
      for (int shift = 24; shift >= 0; shift -= 8) data += static_cast<char>(second >> shift & 0xFF);
      data += static_cast<char>(row.Third >> 8 & 0xFF);
      data += static_cast<char>(row.Third & 0xFF);
    }
    if (deflate) data = Deflated(data);
    FText += std::to_string(number) + " 0 obj\n<< /Type /XRef /W [1 4 2] " + std::string(keys) +
             (deflate ? " /Filter /FlateDecode" : "") + " /Length " +
             std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream\nendobj\nstartxref\n" +
             std::to_string(at) + "\n%%EOF\n";
    return at;
  }
  const std::string& GetText() const { return FText; }

 private:
  static std::string Deflated(const std::string& data) {
    uLongf size = compressBound(static_cast<uLong>(data.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()),
              static_cast<uLong>(data.size()), Z_BEST_COMPRESSION);
    out.resize(size);
    return out;
  }

  std::string FText = "%PDF-1.5\n";
  std::map<int, std::int64_t> FOffsets;
};

// Writers of updates leave /Size short of the numbers their /Index lists (an update of a filled tax form:
// /Size 1 over /Index [2004 1], its own row at offset 0). The rows are read as stated, the table grown to hold
// them: what the update frees stays free and what it adds is found. A number listed twice with the same row
// reads as once.
TEST(TkwPDXRefTest, CrossReferenceStreamsListNumbersPastTheirSize) {
  const struct {
    const char* Name;
    const char* Keys;
    int Repeats;  // rows of object 7 the update lists
  } cases[] = {
      {"past the size", "/Size 1 /Index [3 1 6 2]", 1},
      {"a number listed twice alike", "/Size 8 /Index [3 1 6 2 7 1]", 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TXRefStreamFile file;
    file.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
    file.Add(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    file.Add(3, "(three)");
    const std::int64_t first = file.AddXRef(4, "/Size 5 /Root 1 0 R",
                                            {{0, 0, 65535}, {1, file.At(1), 0}, {1, file.At(2), 0}, {1, file.At(3), 0},
                                             {1, TXRefStreamFile::kSelf, 0}});
    file.Add(6, "(six)");
    std::vector<TXRefStreamFile::TRow> rows = {{0, 0, 1}, {1, file.At(6), 0}};
    rows.insert(rows.end(), c.Repeats, {1, 0, 0});
    file.AddXRef(7, std::string(c.Keys) + " /Root 1 0 R /Prev " + std::to_string(first), rows);

    ParserTestStore store(file.GetText());
    EXPECT_TRUE(store.Load());
    TkwPDXRef& xRef = store.GetXRef();
    EXPECT_FALSE(xRef.GetDamaged());
    EXPECT_TRUE(xRef.IsEntryFree(3));
    EXPECT_TRUE(xRef.Fetch(3)->IsError());
    EXPECT_EQ(TextOf(xRef, 6), StringHex("six"));
    // The row that places the stream at the file's start: the object is where a scan finds it.
    EXPECT_TRUE(xRef.Fetch(7)->IsStream());
    std::vector<std::uint32_t> inUse = xRef.GetObjectsInFileOrder();
    std::sort(inUse.begin(), inUse.end());
    EXPECT_EQ(inUse, (std::vector<std::uint32_t>{1, 2, 4, 6, 7}));
    EXPECT_EQ(xRef.GetLastObjectNumber(), 7u);
  }
}

// Subsections that list the same numbers again and again, rows alike, are held together to the rows one table
// may have: a small file whose /Index repeats a range would otherwise make the reader hold and sort gigabytes.
// The table is rebuilt by a scan instead, which still finds every object.
TEST(TkwPDXRefTest, CrossReferenceStreamsRepeatingMoreRowsThanATableHoldsAreRebuilt) {
  constexpr int kRange = 600000;  // twice over the million rows a table of a small file may have
  TXRefStreamFile file;
  file.Add(1, "<< /Type /Catalog /Pages 2 0 R >>");
  file.Add(2, "<< /Type /Pages /Kids [] /Count 0 >>");
  file.Add(3, "(three)");
  std::vector<TXRefStreamFile::TRow> range = {{0, 0, 65535}, {1, file.At(1), 0}, {1, file.At(2), 0},
                                              {1, file.At(3), 0}, {1, TXRefStreamFile::kSelf, 0}};
  range.resize(kRange, {0, 0, 0});
  std::vector<TXRefStreamFile::TRow> rows = range;
  rows.insert(rows.end(), range.begin(), range.end());
  const std::string index = "/Index [0 " + std::to_string(kRange) + " 0 " + std::to_string(kRange) + "]";
  file.AddXRef(4, "/Size " + std::to_string(kRange) + " " + index + " /Root 1 0 R", rows, true);

  ParserTestStore store(file.GetText());
  store.Load();
  TkwPDXRef& xRef = store.GetXRef();
  EXPECT_TRUE(xRef.GetDamaged());
  EXPECT_EQ(TextOf(xRef, 3), StringHex("three"));
}

// Appended objects are newer; objects of object streams are found when the cross-reference stream is not.
TEST(TkwPDXRefTest, RebuiltTablesKeepTheNewestObjectsAndObjectStreams) {
  const std::string base = ParserFixture("base.pdf");
  ParserTestStore updated(Replaced(base, "0000000567", "0000099999") +
                          "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>\nendobj\n");
  EXPECT_FALSE(updated.Load());
  EXPECT_EQ(TextOf(updated.GetXRef(), 5),
            "<</42617365466f6e74 /48656c766574696361 /53756274797065 /5479706531 /54797065 /466f6e74>>");

  const std::string streams = ParserFixture("xrefstream.pdf");
  ParserTestStore store(Replaced(streams, "startxref\n0000000626", "startxref\n0000000001"));
  EXPECT_FALSE(store.Load());
  ASSERT_NE(store.GetTrailer(), nullptr);
  EXPECT_TRUE(store.GetTrailer()->IsDict("XRef"));
  EXPECT_EQ(TextOf(store.GetXRef(), 9), StringHex("nine"));
  EXPECT_EQ(TextOf(store.GetXRef(), 11), StringHex("eleven"));
  EXPECT_EQ(TextOf(store.GetXRef(), 8), StringHex("eight"));
}

// A rebuilt table takes the objects of every object stream found, but never over an object that stands at
// the top level of the file, wherever that stands; of two streams holding one number the later wins. What a
// stream says it holds cannot replace itself or another stream, and a stream whose /N claims more objects
// than its header lists, or whose offsets run backwards, adds what reads or nothing.
TEST(TkwPDXRefTest, RebuiltTablesTakeObjectStreamsBelowTopLevelObjects) {
  const auto objectStream = [](std::vector<std::pair<int, std::string>> objects, std::string_view n = {}) {
    std::string header, body;
    for (const auto& [number, text] : objects) {
      header += std::to_string(number) + " " + std::to_string(body.size()) + " ";
      body += text + " ";
    }
    return "<< /Type /ObjStm /N " + (n.empty() ? std::to_string(objects.size()) : std::string(n)) + " /First " +
           std::to_string(header.size()) + " /Length " + std::to_string(header.size() + body.size()) +
           " >>\nstream\n" + header + body + "\nendstream";
  };
  const std::vector<std::pair<int, std::string>> objects = {
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {3, "(top level, before the streams)"},
      {10, objectStream({{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "(stream)"}, {5, "(earlier)"},
                         {10, "(itself)"}, {11, "(another stream)"}})},
      {11, objectStream({{5, "(later)"}, {6, "(six)"}})},
      {12, objectStream({{7, "(many claimed)"}}, "1000000")},
      {13, "<< /Type /ObjStm /N 2 /First 8 /Length 19 >>\nstream\n8 5 9 0 (a) (b)\nendstream"},
      {4, "(top level, after the streams)"},
      {14, objectStream({{4, "(stream)"}})},
  };
  std::string file = "%PDF-1.5\n";
  for (const auto& [number, text] : objects) file += std::to_string(number) + " 0 obj\n" + text + "\nendobj\n";
  file += "trailer\n<< /Root 1 0 R >>\nstartxref\n999999\n%%EOF\n";

  ParserTestStore store(file);
  EXPECT_FALSE(store.Load());
  TkwPDXRef& xRef = store.GetXRef();
  EXPECT_TRUE(xRef.Fetch(2)->IsDict("Pages"));
  EXPECT_EQ(TextOf(xRef, 3), StringHex("top level, before the streams"));
  EXPECT_EQ(TextOf(xRef, 4), StringHex("top level, after the streams"));
  EXPECT_EQ(TextOf(xRef, 5), StringHex("later"));
  EXPECT_EQ(TextOf(xRef, 6), StringHex("six"));
  EXPECT_EQ(TextOf(xRef, 7), StringHex("many claimed"));
  EXPECT_TRUE(xRef.Fetch(8)->IsError());
  EXPECT_TRUE(xRef.Fetch(9)->IsError());
  for (const std::uint32_t stream : {10u, 11u, 12u, 13u, 14u}) {
    SCOPED_TRACE(stream);
    EXPECT_EQ(xRef.GetEntry(stream)->GetEntryType(), TkwPDXRefEntrytype::xeUnCompressed);
    EXPECT_TRUE(xRef.Fetch(stream)->IsStream());
  }
}

// An update cut before its own table leaves the last "startxref" to the whole revision before it. Objects that
// read after it are newer than the table's; bytes there that hold no such object change nothing.
TEST(TkwPDXRefTest, ObjectsAfterTheLastStartxrefAreACutUpdate) {
  const std::string base = ParserFixture("base.pdf");
  const std::string page = "3 0 obj\n<< /Type /Page /Parent 2 0 R /Cut true >>\nendobj\n";
  struct TCase {
    std::string_view Name;
    std::string Tail;
    bool Cut;
  };
  const TCase cases[] = {
      {"update cut inside its second object", page + "9 0 obj\n<< /Type /Page /Parent 2 0 R /Con", true},
      {"update cut inside its table", page + "xref\n0 1\n0000000000 65535 f \n3 1\n00000", true},
      {"zeros after %%EOF", std::string(3000, '\0'), false},
      {"text after %%EOF", "\n% 3 0 objects follow, x3 0 obj, 1.5 0 obj\n<html>3 0 obj</html>\n", false},
      {"an object header cut before its object", "\n3 0 obj\n", false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ParserTestStore store(base + c.Tail);
    EXPECT_EQ(store.Load(), !c.Cut);
    EXPECT_EQ(store.GetXRef().GetHasCutUpdate(), c.Cut);
    EXPECT_EQ(store.GetXRef().IsInCutUpdate(3), c.Cut);
    EXPECT_FALSE(store.GetXRef().IsInCutUpdate(2));
    const auto object = store.GetXRef().Fetch(3);
    ASSERT_TRUE(object->IsDict("Page"));
    EXPECT_EQ(static_cast<TkwPDDictionary&>(*object).LookUp("Cut") != nullptr, c.Cut);
    EXPECT_TRUE(store.GetXRef().Fetch(5)->IsDict("Font"));
    ASSERT_NE(store.GetTrailer(), nullptr);
    EXPECT_EQ(store.GetTrailer()->LookupRefObj("Root")->GetObjNumber(), 1u);
  }
}

// What a cut update holds in object streams joins the table, an object written after its stream is newer
// still, and a trailer of the update that survives the cut names the newest catalog and information.
TEST(TkwPDXRefTest, ACutUpdateAddsItsObjectStreamsAndTrailer) {
  const std::string base = ParserFixture("base.pdf");
  const std::string held = "3 0 4 9 (three)(five)";
  const std::string update = "10 0 obj\n<< /Type /ObjStm /N 2 /First 8 /Length " + std::to_string(held.size()) +
                             " >>\nstream\n" + held + "\nendstream\nendobj\n5 0 obj\n(five later)\nendobj\n";
  ParserTestStore streams(base + update + "11 0 obj\n(cut");
  EXPECT_FALSE(streams.Load());
  EXPECT_EQ(TextOf(streams.GetXRef(), 3), StringHex("three"));
  EXPECT_EQ(TextOf(streams.GetXRef(), 5), StringHex("five later"));
  EXPECT_TRUE(streams.GetXRef().IsInCutUpdate(3));
  EXPECT_TRUE(streams.GetXRef().IsInCutUpdate(5));

  const std::string catalog = "12 0 obj\n<< /Type /Catalog /Pages 2 0 R /Updated true >>\nendobj\n";
  ParserTestStore trailer(base + update + catalog + "xref\n0 1\n0000000000 65535 f \ntrailer\n"
                          "<< /Size 13 /Root 12 0 R /Info 5 0 R /Prev 567 >>\nstartx");
  EXPECT_FALSE(trailer.Load());
  ASSERT_NE(trailer.GetTrailer(), nullptr);
  EXPECT_EQ(trailer.GetTrailer()->LookupRefObj("Root")->GetObjNumber(), 12u);
  EXPECT_NE(trailer.GetTrailer()->LookupRefObj("Info"), nullptr);
}

// A file cut before its catalog keeps its pages: it opens with a trailer that names no catalog. Objects
// without a catalog or a page are no document.
TEST(TkwPDXRefTest, AFileWithPagesButNoCatalogOpensWithoutRoot) {
  const std::string base = ParserFixture("base.pdf");
  const std::string body = base.substr(base.find("2 0 obj"), base.find("xref\n") - base.find("2 0 obj"));
  ParserTestStore pages("%PDF-1.5\n" + body);
  EXPECT_FALSE(pages.Load());
  ASSERT_NE(pages.GetTrailer(), nullptr);
  EXPECT_EQ(pages.GetTrailer()->LookupRefObj("Root"), nullptr);
  EXPECT_TRUE(pages.GetXRef().Fetch(3)->IsDict("Page"));

  const std::string noPage = "%PDF-1.5\n" + body.substr(0, body.find("3 0 obj")) + body.substr(body.find("4 0 obj"));
  ParserTestStore objects(noPage);
  EXPECT_THROW(objects.Load(), kiln::ExStartXrefNotFound);
}

// A table that reads but points one object elsewhere: the object is fetched where the scan finds it.
TEST(TkwPDXRefTest, EntriesThatMissTheirObjectFindItByScanning) {
  const std::string base = ParserFixture("base.pdf");
  ParserTestStore store(Replaced(Replaced(base, "0000000366 00000 n", "0000000360 00000 n"), "0000000549 00000 n",
                                 "0000000549 00001 n"));
  EXPECT_TRUE(store.Load());
  EXPECT_TRUE(store.GetXRef().Fetch(5)->IsDict("Font"));
  EXPECT_FALSE(store.GetXRef().GetDamaged());
  // Object 7 stands where the table says, with another generation: it is taken, and the file is damaged.
  EXPECT_EQ(TextOf(store.GetXRef(), 7), "46");
  EXPECT_TRUE(store.GetXRef().GetDamaged());
}

// One changed byte in the header of an object found at its entry's offset keeps the object, as does a header
// that names another object which stands where the table places it; the file is a damaged one then. Headers
// that name objects standing elsewhere mean offsets that moved: each object is then found where it stands.
TEST(TkwPDXRefTest, DamagedHeadersKeepTheObjectAtTheirOffset) {
  const std::string base = ParserFixture("base.pdf");
  struct TCase {
    std::string_view Name, Header;
  };
  // Each in place of "3 0 obj\n<<" at the offset of object 3, a page.
  const TCase cases[] = {
      {"keyword", "3 0 ob\x06\n<<"},
      {"keyword's first byte", "3 0 (bj\n<<"},
      {"keyword as hex string", "3 0 ob<\n<<"},
      {"byte after the keyword", "3 0 obj\x06<<"},
      {"generation", "3 7 obj\n<<"},
      {"stray byte", "3x0 obj\n<<"},
      {"sign", "3 0-obj\n<<"},
      {"blank turned digit", "310 obj\n<<"},
      {"number of an object in its place", "4 0 obj\n<<"},
      {"number of no object", "9 0 obj\n<<"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    ParserTestStore store(Replaced(base, "3 0 obj\n<<", std::string(c.Header)));
    EXPECT_TRUE(store.Load());
    const std::unique_ptr<TkwPDBaseObject> page = store.GetXRef().Fetch(3);
    ASSERT_TRUE(page->IsDict("Page"));
    EXPECT_NE(static_cast<TkwPDDictionary&>(*page).LookUp("MediaBox"), nullptr);
    EXPECT_EQ(page->GetObjNumber(), 3u);
    EXPECT_TRUE(store.GetXRef().GetDamaged());
    EXPECT_TRUE(store.GetXRef().Fetch(4)->IsStream());
  }

  // Entries for 3 and 5 swapped: each header names the other object, which the table places elsewhere.
  const std::string swapped =
      Replaced(Replaced(Replaced(base, "0000000141 00000 n", "0000000xxx 00000 n"), "0000000366 00000 n",
                        "0000000141 00000 n"),
               "0000000xxx 00000 n", "0000000366 00000 n");
  ParserTestStore store(swapped);
  EXPECT_TRUE(store.Load());
  EXPECT_TRUE(store.GetXRef().Fetch(3)->IsDict("Page"));
  EXPECT_TRUE(store.GetXRef().Fetch(5)->IsDict("Font"));
  // Bytes that are no header at all give no object.
  ParserTestStore lost(Replaced(base, "3 0 obj", "3 0 x\x06z"));
  EXPECT_TRUE(lost.Load());
  EXPECT_TRUE(lost.GetXRef().Fetch(3)->IsError());
}

// Keywords inside other words, numbers that continue others and "obj" not ending a keyword are no objects.
TEST(TkwPDXRefTest, TheScanTakesOnlyWholeObjectHeaders) {
  const std::string base = ParserFixture("base.pdf");
  std::string bytes = base.substr(0, base.find("xref\n"));
  bytes += "% 12 0 objects, x9 0 obj, 1.5 0 obj, -8 0 obj\n8 0 obj\n(eight)\nendobj\n";
  ParserTestStore store(bytes);
  EXPECT_FALSE(store.Load());
  EXPECT_EQ(store.GetXRef().GetLastObjectNumber(), 8u);
  EXPECT_EQ(TextOf(store.GetXRef(), 8), StringHex("eight"));
  EXPECT_TRUE(store.GetXRef().Fetch(12)->IsError());
}

}  // namespace
}  // namespace kw::test
