/*
 * Checks what the document catalog reads from its root dictionary and what its setters write back.
 * Tests build a small PDF from object bodies plus extra catalog entries, load it through TModelDoc
 * and ask GetCatalog() for values. Written values are checked through the getters, against the raw
 * root entry, or by saving to bytes and loading a second document, where a change kept only in
 * memory would be lost. Bodies refer to each other by object number, so their order matters.
 */
#include "kwvPDCatalog.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "ModelTestUtil.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDictionary.h"
#include "kwvPDName.h"
#include "kwvPDViewerPreference.h"

namespace kw::test {
namespace {

// The bodies are numbered from 2: the page tree is object 2 and its page object 3, hence /Kids [3
// 0 R]. A test that appends a body gets object 4 for it, then 5.
const std::vector<std::string> kOnePage = {"<< /Type /Pages /Kids [3 0 R] >>", Page(2, "/MediaBox [0 0 10 10]")};

std::string NameEntry(TkwPDFDocumentHandler& doc, std::string_view key) {
  const auto* name = dynamic_cast<const TkwPDName*>(doc.GetBaseDoc()->GetDocRoot()->LookUp(key));
  return name != nullptr ? name->GetValue() : "<none>";
}

TEST(TkwPDCatalogTest, PageLayoutNames) {
  using enum TkwPDLayoutMode;
  struct TCase { const char* Entry; TkwPDLayoutMode Mode; };
  // An unknown name, a string in place of a name and a missing entry all read as lmNone.
  const TCase cases[] = {{"/PageLayout /SinglePage", lmSinglePage},     {"/PageLayout /OneColumn", lmOneColumn},
                         {"/PageLayout /TwoColumnLeft", lmTwoColumnLeft}, {"/PageLayout /TwoColumnRight", lmTwoColumnRight},
                         {"/PageLayout /TwoPageLeft", lmTwoPageLeft},     {"/PageLayout /TwoPageRight", lmTwoPageRight},
                         {"/PageLayout /Other", lmNone},                  {"/PageLayout (OneColumn)", lmNone},
                         {"", lmNone}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    TModelDoc m(BuildTree(kOnePage, c.Entry));
    EXPECT_EQ(m.Doc.GetCatalog()->GetPageLayout(), c.Mode);
  }
  // This catalog starts without /PageLayout, so the first call has to add the entry and the second
  // to replace it.
  TModelDoc m(BuildTree(kOnePage));
  m.Doc.GetCatalog()->SetPageLayout(lmOneColumn);
  EXPECT_EQ(NameEntry(m.Doc, "PageLayout"), "OneColumn");
  EXPECT_EQ(m.Doc.GetCatalog()->GetPageLayout(), lmOneColumn);
  m.Doc.GetCatalog()->SetPageLayout(lmTwoPageRight);
  EXPECT_EQ(NameEntry(m.Doc, "PageLayout"), "TwoPageRight");
}

TEST(TkwPDCatalogTest, PageModeNames) {
  using enum TkwPDPageMode;
  struct TCase { const char* Entry; TkwPDPageMode Mode; };
  const TCase cases[] = {{"/PageMode /UseNone", pmUseNone},       {"/PageMode /UseThumb", pmUseThumbs},
                         {"/PageMode /UseThumbs", pmNone},        {"/PageMode /UseOutlines", pmUseBookmarks},
                         {"/PageMode /FullScreen", pmFullScreen}, {"/PageMode /UseOC", pmOCVisible},
                         {"/PageMode /UseAttachments", pmAttachmentsVisible}, {"", pmNone}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Entry);
    TModelDoc m(BuildTree(kOnePage, c.Entry));
    EXPECT_EQ(m.Doc.GetCatalog()->GetPageMode(), c.Mode);
  }
  // The source carries the key twice. Finding nothing after one Remove shows that neither of the
  // two values outlives the setter and the removal.
  TModelDoc m(BuildTree(kOnePage, "/PageMode /UseNone /PageMode /UseOC"));
  m.Doc.GetCatalog()->SetPageMode(pmUseThumbs);
  EXPECT_EQ(NameEntry(m.Doc, "PageMode"), "UseThumb");
  m.Doc.GetBaseDoc()->GetDocRoot()->Remove("PageMode");  // no second entry left behind
  EXPECT_EQ(NameEntry(m.Doc, "PageMode"), "<none>");
}

TEST(TkwPDCatalogTest, ViewerPreferencesAddedWhenMissing) {
  TModelDoc m(BuildTree(kOnePage));
  // The catalog has no such entry yet, but the getter must still return a usable object, and the
  // same one on the next call. The reload below passes only if that object is also attached to the
  // saved catalog.
  TkwPDViewerPref* prefs = m.Doc.GetCatalog()->GetViewerPref();
  EXPECT_FALSE(prefs->GetFitWindow());
  EXPECT_EQ(m.Doc.GetCatalog()->GetViewerPref(), prefs);
  prefs->SetFitWindow(true);
  TModelDoc reloaded(SaveToBytes(m.Doc));
  EXPECT_TRUE(reloaded.Doc.GetCatalog()->GetViewerPref()->GetFitWindow());
}

TEST(TkwPDCatalogTest, ViewerPreferences) {
  // Only a boolean true counts as set. /FitWindow holds a name, /HideMenubar a number and
  // /DisplayDocTitle a reference to object 4, which the bodies do not supply, so all three read as
  // false.
  TModelDoc m(BuildTree(kOnePage, "/ViewerPreferences << /HideToolbar true /CenterWindow false /FitWindow /true "
                                  "/HideMenubar 1 /DisplayDocTitle 4 0 R >>"));
  TkwPDViewerPref* prefs = m.Doc.GetCatalog()->GetViewerPref();
  EXPECT_FALSE(prefs->GetCenterWindow());
  EXPECT_TRUE(prefs->GetHideToolBar());
  EXPECT_FALSE(prefs->GetFitWindow());
  EXPECT_FALSE(prefs->GetHideMenuBar());
  EXPECT_FALSE(prefs->GetHideWindowUI());
  EXPECT_FALSE(prefs->GetDisplayDocTitle());
  // A write is read back at once.
  prefs->SetCenterWindow(true);
  prefs->SetHideWindowUI(true);
  prefs->SetHideToolBar(false);
  EXPECT_TRUE(prefs->GetCenterWindow());
  EXPECT_TRUE(prefs->GetHideWindowUI());
  EXPECT_FALSE(prefs->GetHideToolBar());
  TModelDoc reloaded(SaveToBytes(m.Doc));
  TkwPDViewerPref* again = reloaded.Doc.GetCatalog()->GetViewerPref();
  EXPECT_TRUE(again->GetCenterWindow());
  EXPECT_TRUE(again->GetHideWindowUI());
  EXPECT_FALSE(again->GetHideToolBar());
}

std::string Deflate(std::string_view text) {
  // compressBound gives the worst-case size, so the buffer is large enough for any input. compress
  // then overwrites size with the length really used, and the resize below drops the unused tail
  // that would otherwise make /Length too big.
  uLongf size = compressBound(static_cast<uLong>(text.size()));
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
           static_cast<uLong>(text.size()));
  out.resize(size);
  return out;
}

// Copies from the start of the buffer, so the stream's read position plays no part. A null stream
// becomes text that can be compared like any other result.
std::string ReadAll(MemoryStream* stream) {
  if (stream == nullptr) return "<none>";
  return std::string(reinterpret_cast<const char*>(stream->GetMemory()), static_cast<std::size_t>(stream->GetSize()));
}

TEST(TkwPDCatalogTest, MetadataIsEveryDecodedByte) {
  // The text is 11 + 500 + 12 = 523 bytes, and the long run of one letter packs far smaller. A
  // reader that took /Length as the decoded size would return a cut-off text.
  const std::string xmp = "<x:xmpmeta>" + std::string(500, 'a') + "</x:xmpmeta>";
  const std::string packed = Deflate(xmp);
  std::vector<std::string> bodies = kOnePage;
  bodies.push_back("<< /Type /Metadata /Subtype /XML /Filter /FlateDecode /Length " + std::to_string(packed.size()) +
                   " >>\nstream\n" + packed + "\nendstream");
  TModelDoc m(BuildTree(bodies, "/Metadata 4 0 R"));
  MemoryStream* metadata = m.Doc.GetCatalog()->GetMetadata();
  EXPECT_EQ(ReadAll(metadata), xmp);
  // A second call returns the same stream, so callers share it and must not delete it.
  EXPECT_EQ(m.Doc.GetCatalog()->GetMetadata(), metadata);

  TModelDoc none(BuildTree(kOnePage));
  EXPECT_EQ(none.Doc.GetCatalog()->GetMetadata(), nullptr);
}

TEST(TkwPDCatalogTest, SetXMPMetadataReplacesTheStream) {
  std::vector<std::string> bodies = kOnePage;
  bodies.push_back("<< /Type /Metadata /Subtype /XML /Length 3 >>\nstream\nold\nendstream");
  TModelDoc m(BuildTree(bodies, "/Metadata 4 0 R"));
  EXPECT_EQ(ReadAll(m.Doc.GetCatalog()->GetMetadata()), "old");
  m.Doc.GetCatalog()->SetXMPMetadata("<new/>");
  EXPECT_EQ(ReadAll(m.Doc.GetCatalog()->GetMetadata()), "<new/>");
  // The bodies end at object 4, so a higher last number shows that a new object was created for
  // the replacement.
  EXPECT_GT(m.Doc.GetLastObjectNumber(), 4u);
  TModelDoc reloaded(SaveToBytes(m.Doc));
  TkwPDDictionary* root = reloaded.Doc.GetBaseDoc()->GetDocRoot();
  int entries = 0;
  // A lookup by key would not reveal a duplicate, so the entries are walked by index and each
  // match adds one.
  for (int i = 0; i < root->GetLength(); ++i) entries += root->GetKey(i) == "Metadata";
  EXPECT_EQ(entries, 1);
  EXPECT_EQ(ReadAll(reloaded.Doc.GetCatalog()->GetMetadata()), "<new/>");
}

TEST(TkwPDCatalogTest, NamesDictAndXFA) {
  std::vector<std::string> bodies = kOnePage;
  bodies.push_back("<< /Dests 5 0 R >>");
  bodies.push_back("<< /Kids [] >>");
  TModelDoc viaNames(BuildTree(bodies, "/Names 4 0 R /AcroForm << /Fields [] /XFA [(a) 6 0 R] >>"));
  TkwPDCatalog* catalog = viaNames.Doc.GetCatalog();
  ASSERT_NE(catalog->GetNamesDict(), nullptr);
  // The result is the destination node behind /Names, object 5, and not the /Names dictionary
  // itself, object 4.
  EXPECT_EQ(catalog->GetNamesDict()->GetObjNumber(), 5u);
  ASSERT_NE(catalog->GetAcroFormField(), nullptr);
  catalog->RemoveXFA();
  EXPECT_EQ(catalog->GetAcroFormField()->LookupRefObj("XFA"), nullptr);

  // Here /Dests sits directly in the catalog, with no /Names around it, and is returned as a
  // dictionary.
  TModelDoc own(BuildTree(kOnePage, "/Dests << /a [3 0 R /Fit] >>"));
  ASSERT_NE(own.Doc.GetCatalog()->GetNamesDict(), nullptr);
  EXPECT_TRUE(own.Doc.GetCatalog()->GetNamesDict()->IsDict());
  TModelDoc none(BuildTree(kOnePage));
  EXPECT_EQ(none.Doc.GetCatalog()->GetNamesDict(), nullptr);
  EXPECT_EQ(none.Doc.GetCatalog()->GetAcroFormField(), nullptr);
  // Without an /AcroForm there is nothing to remove, and the call must simply return.
  none.Doc.GetCatalog()->RemoveXFA();
}

}  // namespace
}  // namespace kw::test
