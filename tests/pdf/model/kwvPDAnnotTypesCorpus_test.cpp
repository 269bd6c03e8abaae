// The annotation subtypes of the corpus read through the model, against what
// scripts/make_annotation_subtypes_expect.py recorded from qpdf --json
// (tests/data/pdf/model/annotation_subtypes.expect); embedded files against pdfdetach; quadrilaterals written
// back in place.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "AnnotCorpusTestUtil.h"
#include "CorpusTestUtil.h"
#include "FontTestUtil.h"
#include "Streams.h"
#include "kwvPDAnnotTypes.h"
#include "kwvPDArray.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDestination.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvPDReal.h"
#include "kwvPDRect.h"
#include "pdf/content/RecordingDevice.h"

namespace kw::test {
namespace {

// The three tables are indexed by the numeric value of the matching enum, so their order has to
// follow the enum declarations. Moving an entry on one side only would print a wrong name, and an
// enum value past the end would read outside the table.
constexpr const char* kLineStyles[] = {"Square", "Circle",     "Diamond",      "OpenArrow", "ClosedArrow",
                                       "None",   "Butt",       "ROpenArrow",   "RClosedArrow", "Slash"};
constexpr const char* kIcons[] = {"Graph", "PaperClip", "PushPin", "Tag"};
constexpr const char* kHighlights[] = {"I", "O", "P", "N"};

std::string Num(double value) { return TRecordingDevice::Num(value); }

// A transparent colour prints as "-", which keeps it apart from a real colour whose components
// happen to be the same. Any other colour space prints its first three components.
std::string Rgb(const TkwPDColorValue& color) {
  if (color.ColorSpace == TkwPDColorSpaceType::Transparent) return "-";
  return Num(color.Value[0]) + "," + Num(color.Value[1]) + "," + Num(color.Value[2]);
}

// Writes a head line with page and subtype, then the entries of the one class that matches. The
// casts form a chain, so at most one branch runs, and a subtype without a branch contributes its
// head line alone.
void Describe(TkwPDAnnot& annot, int page, std::vector<std::string>& out) {
  out.push_back("annot " + std::to_string(page) + " " + kAnnotSubtypeNames[static_cast<int>(annot.GetAnnotType())]);
  if (auto* line = dynamic_cast<TkwPDLineAnnot*>(&annot)) {
    out.push_back("l " + Num(line->GetX1()) + "," + Num(line->GetY1()) + "," + Num(line->GetX2()) + "," +
                  Num(line->GetY2()));
    out.push_back(std::string("le ") + kLineStyles[static_cast<int>(line->GetLineBeginningStyle())] + "," +
                  kLineStyles[static_cast<int>(line->GetLineEndingStyle())]);
    out.push_back("ic " + Rgb(line->GetInteriorColor()));
    // A leader length of -1 stands for no usable /LL and prints as "-". A stored 0 still prints as
    // a number.
    out.push_back("ll " + (line->GetLeaderLines() == -1 ? std::string("-") : Num(line->GetLeaderLines())));
  } else if (auto* caret = dynamic_cast<TkwPDCaretAnnot*>(&annot)) {
    out.push_back(std::string("sy ") + (caret->GetCaretSymbol() == TkwCaretSymbol::csParagraph ? "P" : "None"));
  } else if (auto* attachment = dynamic_cast<TkwPDFileAttachmentAnnot*>(&annot)) {
    out.push_back(std::string("icon ") + kIcons[static_cast<int>(attachment->GetAttachmentIcon())]);
    out.push_back("filename " + attachment->GetFileName());
    out.push_back("subject " + attachment->GetSubject());
    out.push_back("iconcolour " + Rgb(attachment->GetIconColor()));
    out.push_back("author " + attachment->GetAuthor());
  } else if (auto* link = dynamic_cast<TkwPDLinkAnnot*>(&annot)) {
    out.push_back(std::string("highlight ") + kHighlights[static_cast<int>(link->GetHighLightType())]);
    TkwvPDFDestination* dest = link->GetDestination();
    // Both a missing destination and a destination without a page print as "-". Otherwise only the
    // page number is compared, not the position or zoom.
    out.push_back("dest " + (dest != nullptr && dest->GetPage() != nullptr
                                 ? std::to_string(dest->GetPage()->GetPageNum())
                                 : std::string("-")));
  } else if (auto* freeText = dynamic_cast<TkwPDFreeTextAnnot*>(&annot)) {
    const TkwFreeTextIntent intent = freeText->GetIntent();
    out.push_back(std::string("intent ") + (intent == TkwFreeTextIntent::ftCallout      ? "FreeTextCallout"
                                            : intent == TkwFreeTextIntent::ftTypeWriter ? "FreeTextTypeWriter"
                                                                                        : "-"));
    out.push_back("quadding " + std::to_string(static_cast<int>(freeText->GetTextAllign())));
  }
}

TEST(TkwPDAnnotTypesCorpusTest, SubtypeEntriesMatchTheOracle) {
  KW_SKIP_WITHOUT_CORPUS();
  ExpectCorpusSections("pdf/model/annotation_subtypes.expect", [](TkwPDFDocumentHandler& doc) {
    std::vector<std::string> ours;
    for (int p = 1; p <= doc.GetPageCount(); ++p) {
      std::vector<TkwPDAnnotPtr>* annots = doc.GetPage(p)->GetAnnots();
      for (std::size_t i = 0; annots != nullptr && i < annots->size(); ++i) {
        TkwPDAnnot& annot = *annots->at(i);
        const TkwPDAnnotType type = annot.GetAnnotType();
        // Text notes and widgets produce no lines here, not even a head line, so the expected
        // sections must leave them out too.
        if (type != TkwPDAnnotType::annotText && type != TkwPDAnnotType::annotWidget) Describe(annot, p, ours);
      }
    }
    return ours;
  });
}

// Takes everything the stream holds, from its first byte to its size, wherever the current
// position stands after saving. The length is passed explicitly because attachments may contain
// zero bytes.
std::string Bytes(MemoryStream& stream) {
  return std::string(reinterpret_cast<const char*>(stream.GetMemory()), static_cast<std::size_t>(stream.GetSize()));
}

// The first embedded file of path as pdfdetach saves it.
std::string Detached(const std::string& path) {
  // The process id in the name keeps test processes that run at the same time from overwriting
  // each other's file.
  const std::string out =
      (std::filesystem::temp_directory_path() / ("kw_detach_" + std::to_string(getpid()))).string();
  // The command's output is not looked at. If it fails and leaves no file, the read below gives an
  // empty string, which the callers reject.
  RunCommand("pdfdetach -save 1 -o '" + out + "' '" + path + "' 2>&1");
  std::ifstream in(out, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::filesystem::remove(out);
  return bytes;
}

TEST(TkwPDAnnotTypesCorpusTest, AttachedFilesAreTheBytesPdfdetachSaves) {
  KW_SKIP_WITHOUT_CORPUS();
  // The shell prints the path of an installed command and nothing for an unknown one, so empty
  // output means the comparison cannot be made.
  if (RunCommand("command -v pdfdetach").empty()) GTEST_SKIP() << "pdfdetach is not installed (scripts/setup.sh)";
  {
    const std::string path = CorpusFile("pdf/annotation-fileattachment.pdf");
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(path);
    auto* attachment = dynamic_cast<TkwPDFileAttachmentAnnot*>(doc.GetPage(1)->GetAnnots()->front().get());
    ASSERT_NE(attachment, nullptr);
    MemoryStream saved;
    attachment->SaveToStream(saved);
    const std::string expected = Detached(path);
    // Without this check a failed pdfdetach and an attachment that saved nothing would compare
    // equal, as two empty strings.
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Bytes(saved), expected);
  }
  {
    // This file embeds its attachment through the name tree only: a file-attachment annotation made over the
    // same file spec saves the same bytes.
    const std::string path = CorpusFile("pdf/attachment.pdf");
    TkwPDFDocumentHandler doc;
    doc.LoadDocument(path);
    // Walks from the catalog through /Names and /EmbeddedFiles to the /Names array of the tree.
    // Each step passes on nullptr when an entry is missing or has another type, so the single
    // assertion after the walk covers all of them.
    auto* names = dynamic_cast<TkwPDDictionary*>(doc.GetBaseDoc()->GetDocRoot()->LookUp("Names"));
    auto* files = names != nullptr ? dynamic_cast<TkwPDDictionary*>(names->LookUp("EmbeddedFiles")) : nullptr;
    auto* tree = files != nullptr ? dynamic_cast<TkwPDArray*>(files->LookUp("Names")) : nullptr;
    ASSERT_NE(tree, nullptr);
    // The attachment below is given a plain pointer to this dictionary. Being declared first, the
    // dictionary is destroyed last and outlives its user.
    TkwPDDictionary annot(doc.GetBaseDoc());
    annot.Add("Subtype", std::make_unique<TkwPDName>("FileAttachment"));
    // The array of a name tree alternates keys and values, so element 0 is the name of the first
    // file and element 1 its file spec.
    annot.Add("FS", tree->GetRefObjClone(1));
    TkwPDFileAttachmentAnnot attachment(&doc, doc.GetPage(1), &annot);
    EXPECT_EQ(attachment.GetFileName(), "foo.txt");
    // The dictionary made above has no /Name, and the icon then reads as the graph.
    EXPECT_EQ(attachment.GetAttachmentIcon(), TkwFileAttachmentIcon::faGraph);
    MemoryStream saved;
    attachment.SaveToStream(saved);
    const std::string expected = Detached(path);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(Bytes(saved), expected);
  }
}

// Setting the quadrilateral read top-down from the stored numbers stores the same numbers in the same places.
TEST(TkwPDAnnotTypesCorpusTest, HighlightQuadPointsRoundTrip) {
  KW_SKIP_WITHOUT_CORPUS();
  TkwPDFDocumentHandler doc;
  doc.LoadDocument(CorpusFile("pdf/annotation-highlight.pdf"));
  TkwPDPage& page = *doc.GetPage(1);
  auto* highlight = dynamic_cast<TkwPDHighlightAnnot*>(page.GetAnnots()->front().get());
  ASSERT_NE(highlight, nullptr);
  auto* quads = dynamic_cast<TkwPDArray*>(highlight->GetDictionary()->LookUp("QuadPoints"));
  ASSERT_NE(quads, nullptr);
  // Eight numbers are one quadrilateral, four points of x and y. The indexes 0 to 7 used below
  // rely on this length.
  ASSERT_EQ(quads->GetLength(), 8);
  std::vector<double> stored;
  for (int i = 0; i < 8; ++i) {
    auto* real = dynamic_cast<TkwPDReal*>(quads->Get(i));
    stored.push_back(real != nullptr ? static_cast<double>(real->GetValue()) : 0.0);
  }
  // The crop box is preferred and the media box is the fallback. Taking the larger of the two
  // edges gives the upper one whichever way round the rectangle stores them.
  const TkwPDRect* box = page.GetCropbox() != nullptr ? page.GetCropbox() : page.GetMediabox();
  const double top = std::max(box->GetTop(), box->GetBottom());
  // The setter expects y measured down from the top and stores top minus y, so each y is turned
  // over before the call. With a top of 792, a stored 700 goes in as 92 and is stored as 700
  // again; x passes unchanged.
  highlight->SetQuadPoints(stored[0], top - stored[1], stored[2], top - stored[3], stored[4], top - stored[5],
                           stored[6], top - stored[7]);
  // The length is checked again because a setter that appended its points would leave the first
  // eight numbers looking right.
  ASSERT_EQ(quads->GetLength(), 8);
  for (int i = 0; i < 8; ++i) {
    // The elements are fetched anew, not kept from the first loop, so the comparison sees what the
    // array holds after the write. From here on each of them has to be a real, while the first
    // loop let other types count as 0.
    auto* real = dynamic_cast<TkwPDReal*>(quads->Get(i));
    ASSERT_NE(real, nullptr);
    EXPECT_NEAR(static_cast<double>(real->GetValue()), stored[static_cast<std::size_t>(i)], 1e-9) << i;
  }
}

}  // namespace
}  // namespace kw::test
