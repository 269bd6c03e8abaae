/*
 * Renders a PDF's information entries, encryption state, outline and page boxes as lines of text.
 * PdfInfoDocumentLines opens the file itself in a store of its own, while the encryption, outline
 * and page functions read a document handler that the caller has already loaded. Page boxes pass
 * through ordering, a fallback and clipping, in that order, before they are printed. Dates are
 * moved to UTC by PdfInfoDate, whose empty result makes the caller show the raw text.
 */
#include "PdfInfoFormat.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

#include "Strings.h"
#include "kwvPDAction.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDDestination.h"
#include "kwvPDFBookmark.h"
#include "kwvPDTextString.h"

#include "kwExceptions.h"
#include "kwvPDArray.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDPage.h"
#include "kwvPDRect.h"

namespace kw {
namespace {

// The default values are the fallback that PdfInfoPageLines uses for a missing media box, in
// points, so changing them changes its output.
struct TBox {
  double X1 = 0, Y1 = 0, X2 = 612, Y2 = 792;
};

// Corners may come in either order: left 612 and right 0 give X1 0 and X2 612. ClipTo and the size
// computation rely on X1 <= X2 and Y1 <= Y2.
TBox Ordered(const TkwPDRect& rect) {
  return {std::min(rect.GetLeft(), rect.GetRight()), std::min(rect.GetTop(), rect.GetBottom()),
          std::max(rect.GetLeft(), rect.GetRight()), std::max(rect.GetTop(), rect.GetBottom())};
}

// A box getter's rectangle; nothing for a missing box or one the page reports as bad.
template <typename Getter>
std::optional<TBox> Read(Getter getter) {
  try {
    if (const TkwPDRect* rect = getter()) return Ordered(*rect);
  } catch (const ExBadPDFPage&) {
  }
  return std::nullopt;
}

// Needs an ordered media box. A box wholly outside collapses onto the nearest edge: X from 700 to
// 800 against a media box of 0 to 612 becomes 612 to 612, a width of 0 and never a negative one.
TBox ClipTo(TBox box, const TBox& media) {
  const auto clamp = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
  box.X1 = clamp(box.X1, media.X1, media.X2);
  box.X2 = clamp(box.X2, media.X1, media.X2);
  box.Y1 = clamp(box.Y1, media.Y1, media.Y2);
  box.Y2 = clamp(box.Y2, media.Y1, media.Y2);
  return box;
}

std::string BoxLine(int page, const char* name, const TBox& box) {
  char text[160];
  std::snprintf(text, sizeof text, "Page %4d %-11s%8.2f %8.2f %8.2f %8.2f", page, name, box.X1, box.Y1, box.X2, box.Y2);
  return text;
}

// The remainder keeps the sign of the dividend, so -90 stays -90 and needs 360 added to give 270.
// 450 gives 90, and an angle that is no multiple of 90, such as 45, counts as unrotated.
int Normalised(int rotate) {
  if (rotate % 90 != 0) return 0;
  rotate %= 360;
  return rotate < 0 ? rotate + 360 : rotate;
}

// Digits of text at pos, count of them; -1 when they are not all there.
int Digits(std::string_view text, std::size_t pos, std::size_t count) {
  if (pos + count > text.size()) return -1;
  int value = 0;
  for (std::size_t i = pos; i < pos + count; ++i) {
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return -1;
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

std::string Padded(const char* key) {
  std::string line = key;
  // Pads to 17 characters, but a key of 17 or more still gets one blank, so key and value never
  // run together.
  line.resize(std::max<std::size_t>(line.size() + 1, 17), ' ');
  return line;
}

// The item's own destination wins; its action is consulted only when there is none, and only if it
// is a GoTo.
int PageOfBookmark(TkwPDFBookmark& item) {
  TkwvPDFDestination* dest = item.GetDestination();
  if (dest == nullptr) {
    TkwPDAction* action = item.GetAction();
    if (action != nullptr && action->GetActionType() == TkwPDActionType::actionGoTo) dest = action->GetDestination();
  }
  TkwPDPage* page = dest != nullptr ? dest->GetPage() : nullptr;
  return page != nullptr ? page->GetPageNum() : 0;
}

void WalkOutline(TkwPDFBookmark* item, int depth, std::vector<std::string>& lines) {
  for (; item != nullptr; item = item->GetNext()) {
    std::string title = UnicodeToUTF8(item->GetTitle());
    // Where char is signed, the bytes of multi-byte UTF-8 characters are negative; the test for c
    // >= 0 keeps them from being blanked. Tabs in a title are replaced too, so the tab before the
    // page number is the only one on the line.
    std::replace_if(title.begin(), title.end(), [](char c) { return c >= 0 && c < 0x20; }, ' ');
    lines.push_back(std::string(2 * static_cast<std::size_t>(depth), ' ') + title + "\t" +
                    std::to_string(PageOfBookmark(*item)));
    // Siblings are handled by the loop and children by recursion, so the call depth follows the
    // nesting and not the number of items.
    WalkOutline(item->GetFirstChild(), depth + 1, lines);
  }
}

}  // namespace

// Example: "D:20250722140446+02'00'" gives year 2025, fields 7, 22, 14, 4, 46 and an offset of
// 7200 seconds, and is shown as 12:04:46 UTC. A single digit where two are due, as in "2025071",
// makes the whole date fail.
std::string PdfInfoDate(std::string_view text) {
  if (text.starts_with("D:")) text.remove_prefix(2);
  const int year = Digits(text, 0, 4);
  if (year < 0) return {};
  // Missing fields take their first value; a field present must be whole.
  int fields[5] = {1, 1, 0, 0, 0};
  std::size_t pos = 4;
  for (int& field : fields) {
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos]))) break;
    field = Digits(text, pos, 2);
    if (field < 0) return {};
    pos += 2;
  }
  // Without a sign, the time is taken as UTC. Unreadable hours leave the offset at 0, and minutes
  // count only after an apostrophe, with unreadable ones taken as 0.
  long offset = 0;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    const int hours = Digits(text, pos + 1, 2);
    int minutes = 0;
    if (hours >= 0 && pos + 3 < text.size() && text[pos + 3] == '\'') minutes = std::max(0, Digits(text, pos + 4, 2));
    if (hours >= 0) offset = (text[pos] == '-' ? -1 : 1) * (hours * 3600L + minutes * 60L);
  }
  std::tm parts{};
  parts.tm_year = year - 1900;
  parts.tm_mon = fields[0] - 1;
  parts.tm_mday = fields[1];
  parts.tm_hour = fields[2];
  parts.tm_min = fields[3];
  parts.tm_sec = fields[4];
  // timegm reads the fields as UTC whatever the local time zone is. A positive offset means local
  // time is ahead of UTC, hence the subtraction.
  const std::time_t utc = timegm(&parts) - offset;
  std::tm shown{};
  if (gmtime_r(&utc, &shown) == nullptr) return {};
  char line[64];
  if (std::strftime(line, sizeof line, "%a %b %e %H:%M:%S %Y UTC", &shown) == 0) return {};
  return line;
}

std::vector<std::string> PdfInfoDocumentLines(const std::string& fileName, const std::string& password) {
  TkwPDBaseDoc store;
  store.LoadDocument(AnsiString(fileName), PasswordToPDFBytes(password));
  std::vector<std::string> lines;
  // The trailer's own entry: the store's GetDocInfo makes a dictionary where the file has none.
  TkwPDDictionary* trailer = store.GetTrailer();
  auto* info = trailer != nullptr ? dynamic_cast<TkwPDDictionary*>(trailer->LookUp("Info")) : nullptr;
  if (info == nullptr) return lines;
  // The order of the keys is the order of the output. Entries that are not strings are skipped.
  for (const char* key : {"Title", "Subject", "Keywords", "Author", "Creator", "Producer"}) {
    const TkwPDBaseObject* value = info->LookUp(key);
    if (value != nullptr && value->IsString()) lines.push_back(Padded((std::string(key) + ":").c_str()) + PDFStringToUTF8(value));
  }
  for (const char* key : {"CreationDate", "ModDate"}) {
    const TkwPDBaseObject* value = info->LookUp(key);
    if (value == nullptr || !value->IsString()) continue;
    const std::string raw = PDFStringToUTF8(value);
    const std::string date = PdfInfoDate(raw);
    lines.push_back(Padded((std::string(key) + ":").c_str()) + (date.empty() ? raw : date));
  }
  return lines;
}

std::string PdfInfoEncryptedLine(TkwPDFDocumentHandler& doc) {
  const bool encrypted = doc.GetBaseDoc() != nullptr && doc.GetBaseDoc()->GetIsEncrypted();
  return Padded("Encrypted:") + (encrypted ? "yes" : "no");
}

std::vector<std::string> PdfOutlineLines(TkwPDFDocumentHandler& doc) {
  std::vector<std::string> lines;
  // The root is only a container, so listing starts with its first child at depth 0. Without an
  // outline the result is empty.
  if (TkwPDFBookmark* root = doc.GetBookmarkRoot()) WalkOutline(root->GetFirstChild(), 0, lines);
  return lines;
}

std::vector<std::string> PdfInfoPageLines(TkwPDFDocumentHandler& doc, int first, int last) {
  // Collected apart because the size and rotation lines of all the pages come before the first box
  // line. "Pages:" shows the count of the whole document, not of the range.
  std::vector<std::string> sizes, boxes;
  char pages[64];
  std::snprintf(pages, sizeof pages, "Pages:           %d", doc.GetPageCount());
  for (int n = first; n <= last; ++n) {
    TkwPDPage* page = doc.GetPage(n);
    if (page == nullptr) continue;
    // The media box comes first since the others are clipped to it. A crop box of 10 20 700 800 in
    // a 612 x 792 page becomes 10 20 612 792, shown as 602 x 772 pts.
    const TBox media = Read([&] { return page->GetMediabox(); }).value_or(TBox{});
    const TBox crop = ClipTo(Read([&] { return page->GetCropbox(); }).value_or(media), media);
    TkwPDDictionary* dict = page->GetDictionary();
    // Bleed, trim and art boxes: the page's own entry only.
    const auto own = [&](const char* key) {
      auto* array = dynamic_cast<TkwPDArray*>(dict->LookUp(key));
      return array != nullptr ? ClipTo(Ordered(TkwPDRect(array)), media) : crop;
    };
    char text[96];
    std::snprintf(text, sizeof text, "Page %4d size:  %g x %g pts", n, crop.X2 - crop.X1, crop.Y2 - crop.Y1);
    sizes.emplace_back(text);
    std::snprintf(text, sizeof text, "Page %4d rot:   %d", n, Normalised(page->GetRotate()));
    sizes.emplace_back(text);
    boxes.push_back(BoxLine(n, "MediaBox:", media));
    boxes.push_back(BoxLine(n, "CropBox:", crop));
    boxes.push_back(BoxLine(n, "BleedBox:", own("BleedBox")));
    boxes.push_back(BoxLine(n, "TrimBox:", own("TrimBox")));
    boxes.push_back(BoxLine(n, "ArtBox:", own("ArtBox")));
  }
  std::vector<std::string> lines{pages};
  lines.insert(lines.end(), sizes.begin(), sizes.end());
  lines.insert(lines.end(), boxes.begin(), boxes.end());
  return lines;
}

}  // namespace kw
