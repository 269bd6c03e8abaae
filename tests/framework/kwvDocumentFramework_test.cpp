#include "kwvDocumentFramework.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kwDocumentManager.h"
#include "kwExceptions.h"

namespace kw {
namespace {

class TOpenOnly : public TkwBaseDocument {
 public:
  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }
};
class TOpenSave : public TkwBaseDocument {
 public:
  static TkwEngineCapabilities GetEngineCapabilities() {
    return {TkwEngineCapability::ecOpen, TkwEngineCapability::ecSave};
  }
};
class TSaveOnly : public TkwBaseDocument {
 public:
  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecSave}; }
};
class TDerived : public TOpenSave {
 public:
  using inherited = TOpenSave;
};

// The registries only hold the addresses of these, so dummies are enough.
const TkwvViewerClass kFixedViewer{};
const TkwvViewerClass kOtherViewer{};
const TkwvViewerPluginClass kPluginA{};
const TkwvViewerPluginClass kPluginB{};
const TkwvViewerPluginClass kPluginAll{};
const TkwNavigationPanePageClass kPageA{};
const TkwNavigationPanePageClass kPageAll{};

MemoryStream StreamOf(std::initializer_list<std::uint8_t> bytes) {
  return MemoryStream(std::vector<std::uint8_t>(bytes));
}

TEST(TkwDocumentClassTest, OneReferencePerClassWithParentChain) {
  const TkwDocumentClass& derived = DocumentClassOf<TDerived>();
  EXPECT_EQ(&derived, &DocumentClassOf<TDerived>());
  EXPECT_TRUE(derived.InheritsFrom(DocumentClassOf<TOpenSave>()));
  EXPECT_TRUE(derived.InheritsFrom(DocumentClassOf<TkwBaseDocument>()));
  EXPECT_FALSE(DocumentClassOf<TOpenSave>().InheritsFrom(derived));
  EXPECT_FALSE(derived.InheritsFrom(DocumentClassOf<TOpenOnly>()));
  EXPECT_EQ(DocumentClassOf<TkwBaseDocument>().Parent, nullptr);

  const auto document = derived.Create();
  EXPECT_TRUE(derived.IsClassOf(*document));
  EXPECT_FALSE(DocumentClassOf<TOpenSave>().IsClassOf(*document));
  EXPECT_TRUE(derived.GetEngineCapabilities().Contains(TkwEngineCapability::ecSave));
}

TEST(TkwBrevoFrameworkTest, FiltersFollowRegistrationOrderAndCapabilities) {
  TkwBrevoFramework framework;
  EXPECT_EQ(framework.GetOpenDialogFilterString(), u"All Supported Documents ||");
  framework.RegisterDocument(DocumentClassOf<TOpenSave>(), u".pdf", u"Portable Document Format");
  framework.RegisterDocument(DocumentClassOf<TOpenOnly>(), u".docx", u"Word Document");
  framework.RegisterDocument(DocumentClassOf<TOpenOnly>(), u".dotx", u"Word Template");
  framework.RegisterDocument(DocumentClassOf<TSaveOnly>(), u".rtf", u"Rich Text Format");
  EXPECT_EQ(framework.GetOpenDialogFilterString(),
            u"All Supported Documents |*.pdf;*.docx;*.dotx;|Portable Document Format|*.pdf|Word Document|*.docx|"
            u"Word Template|*.dotx|");
  EXPECT_EQ(framework.GetSaveDialogFilterString(),
            u"All Supported Documents |*.pdf;*.rtf;|Portable Document Format|*.pdf|Rich Text Format|*.rtf|");
}

TEST(TkwBrevoFrameworkTest, LaterDocumentRegistrationReplacesClassButKeepsFilterEntries) {
  TkwBrevoFramework framework;
  framework.RegisterDocument(DocumentClassOf<TOpenOnly>(), u".docx", u"Word Document");
  framework.RegisterDocument(DocumentClassOf<TOpenSave>(), u".DOCX", u"Other");
  EXPECT_EQ(framework.LookupDocument(u"letter.docx"), &DocumentClassOf<TOpenSave>());
  EXPECT_EQ(framework.GetOpenDialogFilterString(),
            u"All Supported Documents |*.docx;*.DOCX;|Word Document|*.docx|Other|*.DOCX|");
}

TEST(TkwBrevoFrameworkTest, ViewerLookupByExtension) {
  TkwBrevoFramework framework;
  framework.RegisterDocument(DocumentClassOf<TOpenSave>(), u".pdf", u"Portable Document Format");
  framework.RegisterDocument(DocumentClassOf<TOpenOnly>(), u".rtf", u"Rich Text Format");
  framework.RegisterViewer(u".pdf", kOtherViewer);
  framework.RegisterViewer(u".xps", kOtherViewer);
  framework.RegisterViewer(u"*", kFixedViewer);

  struct Case {
    const char16_t* file;
    const TkwDocumentClass* document;
    const TkwvViewerClass* viewer;
  };
  const Case cases[] = {
      {u"Report.PDF", &DocumentClassOf<TOpenSave>(), &kOtherViewer},
      {u"notes.rtf", &DocumentClassOf<TOpenOnly>(), &kFixedViewer},  // document class, no own viewer
      {u"page.xps", nullptr, &kOtherViewer},                         // viewer without document class
      {u"archive.zip", nullptr, nullptr},
      {u"README", nullptr, nullptr},
      {u"/tmp/dir.pdf/README", nullptr, nullptr},  // a dot in a folder name is no extension
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(UnicodeToUTF8(c.file));
    EXPECT_EQ(framework.LookupDocument(c.file), c.document);
    EXPECT_EQ(framework.LookupViewerController(c.file), c.viewer);
  }

  EXPECT_THROW(framework.RegisterViewer(u".pdf", kFixedViewer), EListError);
}

TEST(TkwBrevoFrameworkTest, DocumentWithoutDefaultViewerRaises) {
  TkwBrevoFramework framework;
  framework.RegisterDocument(DocumentClassOf<TOpenOnly>(), u".rtf", u"Rich Text Format");
  EXPECT_THROW(static_cast<void>(framework.LookupViewerController(u"a.rtf")), EListError);
}

TEST(TkwBrevoFrameworkTest, StreamLookupsGoThroughPrediction) {
  TkwBrevoFramework framework;
  framework.RegisterDocument(DocumentClassOf<TOpenSave>(), u".pdf", u"Portable Document Format");
  framework.RegisterViewer(u"*", kFixedViewer);
  MemoryStream pdf = StreamOf({'%', 'P', 'D', 'F', '-', '1', '.', '4', '\n', 0, 0, 0});
  MemoryStream zip = StreamOf({0x50, 0x4B, 0x03, 0x04, 0x0A, 0, 0, 0, 0, 0, 0, 0});
  MemoryStream jpx = StreamOf({0, 0, 0, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A});
  EXPECT_EQ(framework.LookupDocument(&pdf), &DocumentClassOf<TOpenSave>());
  EXPECT_EQ(framework.LookupViewerController(&pdf), &kFixedViewer);
  for (MemoryStream* s : {&zip, &jpx}) {
    EXPECT_EQ(framework.LookupDocument(s), nullptr);
    EXPECT_EQ(framework.LookupViewerController(s), nullptr);
  }
  EXPECT_EQ(framework.LookupDocument(static_cast<Stream*>(nullptr)), nullptr);
}

TEST(TkwBrevoFrameworkTest, PluginsAndPagesByExactClassThenBaseEntries) {
  TkwBrevoFramework framework;
  framework.RegisterViewerPlugin(DocumentClassOf<TkwBaseDocument>(), kPluginAll);
  framework.RegisterViewerPlugin(DocumentClassOf<TOpenSave>(), kPluginA);
  framework.RegisterViewerPlugin(DocumentClassOf<TOpenSave>(), kPluginB);
  framework.RegisterNavPanePage(DocumentClassOf<TOpenSave>(), kPageA);
  framework.RegisterNavPanePage(DocumentClassOf<TkwBaseDocument>(), kPageAll);

  TOpenSave parent;
  TDerived child;  // a subclass does not inherit its parent's entries
  TOpenOnly other;
  EXPECT_EQ(framework.LookpViewerPlugins(parent), (TkwvViewerPluginClasses{&kPluginA, &kPluginB, &kPluginAll}));
  EXPECT_EQ(framework.LookpViewerPlugins(child), (TkwvViewerPluginClasses{&kPluginAll}));
  EXPECT_EQ(framework.LookupNavPanepage(parent), (TkwNavigationPanePageClasses{&kPageA, &kPageAll}));
  EXPECT_EQ(framework.LookupNavPanepage(other), (TkwNavigationPanePageClasses{&kPageAll}));

  TkwBrevoFramework empty;
  EXPECT_TRUE(empty.LookpViewerPlugins(parent).empty());
}

// --- PredictFormat

struct PredictCase {
  const char* name;
  std::vector<std::uint8_t> bytes;
  const char16_t* expected;
  std::int64_t positionAfter;
};

TEST(TkwBrevoFrameworkTest, PredictFormatSignatures) {
  const std::vector<std::uint8_t> pad(12, 0x20);
  auto padded = [&](std::vector<std::uint8_t> head) {
    head.insert(head.end(), pad.begin(), pad.end());
    return head;
  };
  const PredictCase cases[] = {
      {"jpeg", padded({0xFF, 0xD8, 0xFF, 0xE0}), u".jpg", 3},
      {"FF D8 without FF stops", padded({0xFF, 0xD8, 0x00, 'B', 'M'}), u"", 3},
      {"bmp", padded({'B', 'M'}), u".bmp", 12},
      {"ole", padded({0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1}), u".doc", 12},
      {"pdf", padded({'%', 'P', 'D', 'F'}), u".pdf", 12},
      {"rtf", padded({'{', '\\', 'r', 't', 'f', '1'}), u".rtf", 12},
      {"docx header", padded({0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x06, 0x00}), u".docx", 12},
      {"other zip", padded({0x50, 0x4B, 0x03, 0x04, 0x14, 0x00, 0x08, 0x00}), u".zip", 12},
      {"png", padded({0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A}), u".png", 12},
      {"tiff I 1", padded({0x49, 0x20, 0x31, 0x00}), u".tiff", 12},
      {"tiff II", padded({0x49, 0x49, 0x2A, 0x00}), u".tiff", 12},
      {"tiff MM", padded({0x4D, 0x4D, 0x00, 0x2A}), u".tiff", 12},
      {"emf", padded({0x01, 0x00, 0x00, 0x00}), u".emf", 12},
      {"wmf", padded({0xD7, 0xCD, 0xC6, 0x9A}), u".wmf", 12},
      {"ico", padded({0x00, 0x00, 0x01, 0x00}), u".ico", 12},
      {"cur", padded({0x00, 0x00, 0x02, 0x00}), u".cur", 12},
      {"jpx", padded({0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50, 0x20, 0x20, 0x0D, 0x0A}), u".jpx", 12},
      {"gif is not known", padded({'G', 'I', 'F', '8', '9', 'a'}), u"", 12},
      {"short rtf prefix", {'{', '\\', 'r', 't'}, u"", 4},
      {"short bmp", {'B', 'M'}, u".bmp", 2},
  };
  for (const PredictCase& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    EXPECT_EQ(TkwBrevoFramework::PredictFormat(&stream), c.expected);
    EXPECT_EQ(stream.GetPosition(), c.positionAfter);
  }
  MemoryStream empty;
  EXPECT_EQ(TkwBrevoFramework::PredictFormat(&empty), u"");
  EXPECT_EQ(TkwBrevoFramework::PredictFormat(nullptr), u"");
}

// A stored zip archive with the given entry names, as written by tools that put other version and flag
// bytes in the first local header than the one signature that names Word packages.
std::vector<std::uint8_t> ZipWith(const std::vector<std::string>& names, bool withCentralDirectory) {
  std::vector<std::uint8_t> out;
  auto u16 = [&](unsigned v) { out.push_back(v & 0xFF), out.push_back(v >> 8 & 0xFF); };
  auto u32 = [&](std::uint32_t v) { u16(v & 0xFFFF), u16(v >> 16); };
  std::vector<std::uint32_t> offsets;
  for (const std::string& name : names) {
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    u32(0x04034B50), u16(20), u16(0), u16(0), u16(0), u16(0), u32(0), u32(2), u32(2), u16(name.size()), u16(0);
    out.insert(out.end(), name.begin(), name.end());
    out.push_back('<'), out.push_back('>');
  }
  if (!withCentralDirectory) return out;
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    u32(0x02014B50), u16(20), u16(20), u16(0), u16(0), u16(0), u16(0), u32(0), u32(2), u32(2);
    u16(names[i].size()), u16(0), u16(0), u16(0), u16(0), u32(0), u32(offsets[i]);
    out.insert(out.end(), names[i].begin(), names[i].end());
  }
  const auto directorySize = static_cast<std::uint32_t>(out.size()) - directory;
  u32(0x06054B50), u16(0), u16(0), u16(names.size()), u16(names.size()), u32(directorySize), u32(directory), u16(0);
  return out;
}

TEST(TkwBrevoFrameworkTest, PredictFormatRecognisesWordPackagesFromOtherTools) {
  const std::vector<std::string> word = {"[Content_Types].xml", "_rels/.rels", "word/document.xml"};
  const std::vector<std::string> upper = {"[CONTENT_TYPES].XML", "Word/Document.xml"};
  const std::vector<std::string> plainZip = {"readme.txt", "word/document.xml"};
  const std::vector<std::string> spreadsheet = {"[Content_Types].xml", "xl/workbook.xml"};
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char16_t* expected;
  };
  const Case cases[] = {
      {"word package", ZipWith(word, true), u".docx"},
      {"names in other case", ZipWith(upper, true), u".docx"},
      {"cut before the central directory", ZipWith(word, false), u".docx"},
      {"no content types", ZipWith(plainZip, true), u".zip"},
      {"other package", ZipWith(spreadsheet, true), u".zip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MemoryStream stream(c.bytes);
    EXPECT_EQ(TkwBrevoFramework::PredictFormat(&stream), c.expected);
    EXPECT_EQ(stream.GetPosition(), 12);
  }
}

TEST(TkwBrevoFrameworkTest, PredictFormatSurvivesLyingZipHeaders) {
  std::vector<std::uint8_t> bytes = ZipWith({"[Content_Types].xml", "word/document.xml"}, true);
  // Central directory offset and size far beyond the file; local sizes huge.
  const std::size_t end = bytes.size() - 22;
  for (std::size_t i : {end + 12, end + 13, end + 14, end + 15, end + 16, end + 17, end + 18, end + 19})
    bytes[i] = 0xFF;
  bytes[18] = bytes[19] = bytes[20] = bytes[21] = 0xFF;
  MemoryStream stream(bytes);
  EXPECT_EQ(TkwBrevoFramework::PredictFormat(&stream), u".zip");

  std::vector<std::uint8_t> truncated(bytes.begin(), bytes.begin() + 40);
  MemoryStream cut(truncated);
  EXPECT_EQ(TkwBrevoFramework::PredictFormat(&cut), u".zip");
}

// --- TkwDocumentManager

int gLiveDocuments = 0;

class TCountedDocument : public TkwBaseDocument {
 public:
  TCountedDocument() { ++gLiveDocuments; }
  ~TCountedDocument() override { --gLiveDocuments; }
  static TkwEngineCapabilities GetEngineCapabilities() { return {TkwEngineCapability::ecOpen}; }
  void LoadFromFile(const UnicodeString& fileName, const UnicodeString& password) override {
    if (fileName.find(u"bad") != UnicodeString::npos) throw ExInvalidStream();
    FFileName = fileName;
    FPassword = password;
    SetIsLoaded(true);
  }
  void LoadFromStream(Stream* stream, const UnicodeString& password, bool freeStream) override {
    TkwBaseDocument::LoadFromStream(stream, password, freeStream);
    SetIsLoaded(true);
  }
  UnicodeString FPassword = u"unset";
};

TEST(TkwDocumentManagerTest, LoadsThroughTheRegistry) {
  TkwBrevoFramework framework;
  framework.RegisterDocument(DocumentClassOf<TCountedDocument>(), u".pdf", u"Portable Document Format");
  const TkwDocumentManager manager(framework);

  auto document = manager.LoadDocument(u"a.PDF");
  ASSERT_NE(document, nullptr);
  EXPECT_TRUE(document->GetIsLoaded());
  EXPECT_EQ(static_cast<TCountedDocument&>(*document).FPassword, u"");
  EXPECT_EQ(manager.LoadDocument(u"a.txt"), nullptr);

  auto* stream = new MemoryStream(std::vector<std::uint8_t>{'%', 'P', 'D', 'F', '-', '1', '.', '7'});
  auto fromStream = manager.LoadDocument(stream, true);  // the document frees the stream
  ASSERT_NE(fromStream, nullptr);
  EXPECT_TRUE(fromStream->GetIsLoaded());

  // Handed over but taken by no document: freed here (the sanitizer build reports a leak otherwise).
  EXPECT_EQ(manager.LoadDocument(new MemoryStream(std::vector<std::uint8_t>{'G', 'I', 'F'}), true), nullptr);
  MemoryStream kept(std::vector<std::uint8_t>{'G', 'I', 'F'});
  EXPECT_EQ(manager.LoadDocument(&kept, false), nullptr);
}

TEST(TkwDocumentManagerTest, FailedLoadPropagatesAndFreesTheDocument) {
  TkwBrevoFramework framework;
  framework.RegisterDocument(DocumentClassOf<TCountedDocument>(), u".pdf", u"Portable Document Format");
  const TkwDocumentManager manager(framework);
  const int before = gLiveDocuments;
  EXPECT_THROW(static_cast<void>(manager.LoadDocument(u"bad.pdf")), ExInvalidStream);
  EXPECT_EQ(gLiveDocuments, before);
}

TEST(TkwBaseComponentTest, AboutAndVersionStayEmpty) {
  TkwBaseComponent component;
  component.SetAbout(u"x");
  component.SetVersion(u"1.0");
  EXPECT_EQ(component.GetAbout(), u"");
  EXPECT_EQ(component.GetVersion(), u"");
}

}  // namespace
}  // namespace kw
