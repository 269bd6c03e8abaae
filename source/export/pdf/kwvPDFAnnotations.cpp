// Annotations, their actions, page event actions and document event scripts of the extended PDF engine.

#include "kwvPDFAnnotations.h"

#include <algorithm>

#include "Streams.h"
#include "Strings.h"
#include "kwvExPDFEngine.h"
#include "kwvPDFFontSubstitution.h"

namespace kw::writer {

namespace {

// Turns annotation, action and script records into PDF text. Queuing converts a record's
// coordinates to native units inside the content band, reserves an object number and keeps the
// record until the document ends. As a page ends its annotations are listed on it by those
// numbers, and the objects themselves are written at document end, before the base engine
// finishes. The queues, FDocEventJS and FAcroForms are shared state: the writers fill them, the
// page and catalog texts read them, and they are reset at document start and end. Records are
// accepted only once the document has started.
constexpr const char* kMsgPDFAActions = "PDF/A files cannot carry scripts, launch or page actions";
constexpr const char* kMsgPDFA1Subtypes = "PDF/A-1 files cannot carry polygon, polyline, caret or file attachment "
                                          "annotations";

// Clamps the index to the table, so an out-of-range value from a caller selects the nearest entry
// instead of reading past the array. With the seven text icons, -1 gives "Comment" and 9 gives
// "Insert".
template <std::size_t N>
const char* Pick(const char* const (&names)[N], int index) noexcept {
  return names[std::size_t(std::clamp(index, 0, int(N) - 1))];
}

// Position in these tables is the integer callers store in a record, so reordering or inserting
// entries changes what existing callers get. New names belong at the end.
constexpr const char* kTextIcons[] = {"Comment", "Key", "Note", "Help", "NewParagraph", "Paragraph", "Insert"};
constexpr const char* kAlignments[] = {"left", "right", "center"};
constexpr const char* kHighlights[] = {"/N", "/I", "/O", "/P"};
constexpr const char* kLineEndings[] = {"None",   "Butt",        "Square",     "Circle",      "Diamond",
                                        "OpenArrow", "ClosedArrow", "ROpenArrow", "RClosedArrow"};
constexpr const char* kBorderStyles[] = {"/S", "/D", "/B", "/I", "/U"};
constexpr const char* kStamps[] = {"/Approved",     "/Experimental", "/NotApproved", "/AsIs",
                                   "/Expired",      "/NotForPublicRelease", "/Confidential", "/Final",
                                   "/Sold",         "/Departmental", "/ForComment",  "/TopSecret",
                                   "/Draft",        "/ForPublicRelease"};
constexpr const char* kMarkups[] = {"/Highlight", "/Underline", "/Squiggly", "/StrikeOut"};
constexpr const char* kCaretSymbols[] = {"/P", "/None"};
constexpr const char* kAttachmentIcons[] = {"/Graph", "/PushPin", "/Paperclip", "/Tag"};
// The leading space is part of each entry and is harmless in PDF syntax, where extra white space
// between tokens is ignored.
constexpr const char* kNamedActions[] = {" /NextPage", " /PrevPage", " /FirstPage", " /LastPage"};
// Indexed by FitMode. The switch in ActionText writes the operands that belong to each entry, so
// the two must change together.
constexpr const char* kFits[] = {"/XYZ", "/Fit", "/FitH", "/FitV", "/FitR"};

std::string Num(double value) { return TkwCustomPDFEngine::FloatToPDFStr(value); }

// TColor keeps red in the lowest byte, while PDF wants red, green, blue from 0 to 1. For example
// 0x0000FF gives 1, 0, 0 and 0xFF0000 gives 0, 0, 1.
std::string ColourText(TColor colour) {
  return Num((colour & 0xFF) / 255.0) + " " + Num(((colour >> 8) & 0xFF) / 255.0) + " " +
         Num(((colour >> 16) & 0xFF) / 255.0);
}

// Accepts both separators, so "C:\docs\a.txt" and "docs/a.txt" both give "a.txt". A path without a
// separator is returned whole, and one that ends in a separator gives an empty name.
std::string BaseName(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool IsSubtypeRefusedInPDFA1(TkwAnnotSubtype subtype) noexcept {
  using enum TkwAnnotSubtype;
  return subtype == asPolygon || subtype == asPolyLine || subtype == asCaret || subtype == asFileAttachment;
}

// A null action counts as allowed, so an annotation's optional Action can be passed without a
// check.
bool IsActionRefusedInPDFA(const TkwAnnotAction* action) noexcept {
  return action && (action->GetSubType() == TkwAnnotActionType::aaJavaScript ||
                    action->GetSubType() == TkwAnnotActionType::aaLaunch);
}

// Writes two digits for each byte, high half first: byte 0x4A becomes "4A". Zero bytes survive,
// because the length comes from the view and not from a terminator.
std::string HexOf(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (const char c : bytes) {
    out += kDigits[(std::uint8_t(c) >> 4) & 0xF];
    out += kDigits[std::uint8_t(c) & 0xF];
  }
  return out;
}

// Code units are split high byte first, so "A" becomes FE FF 00 41. A character outside the 16-bit
// range is already two units in the input and needs no special handling. Empty text still yields
// the two mark bytes.
std::string UTF16BEWithMark(std::u16string_view text) {
  std::string out = "\xFE\xFF";
  for (const char16_t unit : text) {
    out += char(unit >> 8);
    out += char(unit & 0xFF);
  }
  return out;
}

// --- Queuing ---

void TkwExPDFEngine::ConvertAction(TkwAnnotAction* action) const noexcept {
  auto* go = dynamic_cast<TkwGoToAction*>(action);
  if (!go) return;
  const TkwRect& band = GetBandRect();
  go->Left = XToNative(go->Left) + band.Left;
  go->Right = XToNative(go->Right) + band.Left;
  go->Top = YToNative(go->Top) + band.Top;
  go->Bottom = YToNative(go->Bottom) + band.Top;
}

// Takes ownership in every case. A null record, a document not yet started, an unreadable
// attachment or a position outside the content band drops the annotation silently, while a PDF/A
// violation throws. The refusals come first, before the band is switched or an object number is
// used.
void TkwExPDFEngine::AddAnnotItem(std::unique_ptr<TkwPDFAnnot> annot) {
  if (!annot || !IsDocumentStarted()) return;
  if (IsPDFALevel(GetPDFPreferences().GetVersion()) && IsActionRefusedInPDFA(annot->Action.get())) {
    throw ExPDFANotAllowed(kMsgPDFAActions);
  }
  if (GetPDFPreferences().GetVersion() == TkwPDFSubVersion::sPDFA_VER1B &&
      IsSubtypeRefusedInPDFA1(annot->GetSubtype())) {
    throw ExPDFANotAllowed(kMsgPDFA1Subtypes);
  }
  // The bytes are read now, so the file need not exist any more when the document ends. Later
  // changes to it on disk do not reach the PDF.
  if (auto* file = dynamic_cast<TkwFileAttachmentAnnot*>(annot.get())) {
    // A missing file would leave an annotation without a subtype that its page already lists.
    try {
      file->Data = ReadFileBytes(UnicodeToUTF8(file->FileName));
    } catch (const std::exception&) {
      return;
    }
  }
  // The caller may be drawing in another band. The content band is selected for the conversion and
  // the saved one is put back before queuing.
  const TkwBandType saved = GetBandType();
  SetBandType(TkwBandType::btContent);
  const TkwRect& band = GetBandRect();
  TkwRect rect = RectToNative(annot->Rect);
  // The converted rectangle is still relative to the band, so the band's origin is added to both
  // corners. A left edge of 10 in a band that starts at 50 becomes 60.
  rect = {rect.Left + band.Left, rect.Top + band.Top, rect.Right + band.Left, rect.Bottom + band.Top};
  // Only the top left corner is tested, so an annotation that starts inside the band may extend
  // beyond it.
  const bool inside = IsPointInBand(rect.Left, rect.Top);
  if (inside) {
    annot->Rect = rect;
    annot->PageNo = GetCurrentPage();
    if (auto* shape = dynamic_cast<TkwShapeAnnot*>(annot.get())) {
      PointsToNative(shape->Points);
      // Differences are distances from the rectangle's edges, not positions, so no band offset is
      // added to them.
      for (int i = 0; i < 4; ++i) shape->Differences[i] = XToNative(shape->Differences[i]);
    } else if (auto* markup = dynamic_cast<TkwMarkupAnnot*>(annot.get())) {
      PointsToNative(markup->QuadPoints);
    } else if (auto* ink = dynamic_cast<TkwInkAnnot*>(annot.get())) {
      PointsToNative(ink->Points);
    } else if (auto* caret = dynamic_cast<TkwCaretAnnot*>(annot.get())) {
      for (int i = 0; i < 4; ++i) caret->Differences[i] = XToNative(caret->Differences[i]);
    }
    ConvertAction(annot->Action.get());
  }
  SetBandType(saved);
  // The object number is reserved here, so the page can refer to the annotation long before its
  // object is written. Rejected records use up no number.
  if (inside) FAnnotList.emplace_back(NextObjNo(), std::move(annot));
}

// Unlike annotations, page actions of every kind are refused in PDF/A files, not just scripts and
// launches.
void TkwExPDFEngine::AddPageEventAction(std::unique_ptr<TkwPageEventAction> action) {
  if (!action || !IsDocumentStarted()) return;
  if (IsPDFALevel(GetPDFPreferences().GetVersion())) throw ExPDFANotAllowed(kMsgPDFAActions);
  const TkwBandType saved = GetBandType();
  SetBandType(TkwBandType::btContent);
  ConvertAction(action->OpenAction.get());
  ConvertAction(action->CloseAction.get());
  SetBandType(saved);
  const int pageNo = action->PageNo;
  // Each page holds one record: a second one for the same page replaces the first, including an
  // open or close action that the new record leaves empty.
  FPageEventActionList[pageNo] = std::move(action);
}

// --- Document and page ---

void TkwExPDFEngine::StartDocumentOutput() {
  LoadSigner();
  TkwCustomPDFEngine::StartDocumentOutput();
  ClearQueues();
  FDocEventJSAction->Clear();
  SetUpSignature();
}

// Resets the stored object numbers along with the queues, since 0 is what makes the catalog leave
// out their entries. The event scripts are not touched here.
void TkwExPDFEngine::ClearQueues() noexcept {
  FAnnotList.clear();
  FPageEventActionList.clear();
  FDocEventJS = 0;
  FCstDocInfoList.clear();
  FPDFFormFields.clear();
  FAcroForms = 0;
}

// References are added before the base call, so they are in place when the base engine finishes
// the page.
void TkwExPDFEngine::EndPageOutput() {
  for (const auto& [objNo, annot] : FAnnotList) {
    if (annot->PageNo == GetCurrentPage()) AddPageAnnotation(objNo);
  }
  AddFieldReferences();
  TkwCustomPDFEngine::EndPageOutput();
}

// Objects the catalog refers to are written first, and the queues are cleared only after the base
// call, because clearing sets FDocEventJS and FAcroForms to 0 and the catalog would lose its
// entries. Each failure path also empties the queues and then rethrows.
void TkwExPDFEngine::EndDocumentOutput() {
  try {
    // Scripts are plain fields that can be set at any time, so the PDF/A rule can only be enforced
    // here, once their final values are known.
    if (IsPDFALevel(GetPDFPreferences().GetVersion()) && !FDocEventJSAction->IsEmpty()) {
      throw ExPDFANotAllowed(kMsgPDFAActions);
    }
    if (!FAnnotList.empty()) WriteAnnotations();
    // A catalog holds a single /AcroForm, so the form written for a signature alone is used only
    // when no form fields are queued.
    if (!FPDFFormFields.empty()) {
      WriteFormFields();
      WriteAcroForm();
    } else if (FSigning) {
      WriteSignatureAcroForm();
    }
    if (!FDocEventJSAction->IsEmpty()) WriteDocEventScripts();
  } catch (...) {
    CloseOutputOnError();
    ClearQueues();
    throw;
  }
  try {
    TkwCustomPDFEngine::EndDocumentOutput();
  } catch (...) {
    ClearQueues();
    throw;
  }
  ClearQueues();
}

std::string TkwExPDFEngine::GetPageObjStr() {
  std::string text = TkwCustomPDFEngine::GetPageObjStr();
  const auto entry = FPageEventActionList.find(GetCurrentPage());
  if (entry == FPageEventActionList.end()) return text;
  const std::size_t index = std::size_t(std::max(GetCurrentPage(), 1) - 1);
  // Page numbers are 1-based and the list is 0-based. The page's own object number is needed
  // because strings in its actions are encrypted for the object that contains them.
  const int pageObj = index < GetPageList().size() && GetPageList()[index] ? GetPageList()[index]->GetObjNo() : 0;
  std::string open, close;
  if (entry->second->OpenAction) open = ActionText(*entry->second->OpenAction, pageObj, false);
  if (entry->second->CloseAction) close = ActionText(*entry->second->CloseAction, pageObj, false);
  // An action can turn out empty, for instance a go-to whose page does not exist. /AA is left out
  // then. With only a next-page open action the result is "/AA << /O <</S /Named /N  /NextPage>>
  // >>".
  if (open.empty() && close.empty()) return text;
  text += "/AA << ";
  if (!open.empty()) text += "/O <</S " + open + ">>";
  if (!close.empty()) text += "/C <</S " + close + ">>";
  return text + " >>";
}

// An object number of 0 means that nothing was written, so no reference to it may appear. Without
// a form object the signature code supplies whatever entry it needs.
std::string TkwExPDFEngine::GetCatalogObjStr() {
  std::string text = TkwCustomPDFEngine::GetCatalogObjStr();
  if (FDocEventJS > 0) text += " /AA " + GetObjRef(FDocEventJS);
  text += FAcroForms > 0 ? " /AcroForm " + GetObjRef(FAcroForms) : SignatureCatalogEntry();
  return text;
}

void TkwExPDFEngine::WriteDocEventScripts() {
  // The number is taken before the text is built, because each script string is encrypted with it.
  // Setting it also makes the catalog refer to this object.
  FDocEventJS = NextObjNo();
  const TkwDocEventJSAction& scripts = *FDocEventJSAction;
  const std::pair<const char*, const UnicodeString*> events[] = {
      {"/WP", &scripts.BeforePrint}, {"/DP", &scripts.AfterPrint}, {"/WS", &scripts.BeforeSave},
      {"/DS", &scripts.AfterSave},   {"/WC", &scripts.BeforeClose}};
  std::string text;
  for (const auto& [key, script] : events) {
    // Events without a script get no entry, so the viewer is not given empty scripts to run.
    if (script->empty()) continue;
    text += std::string(key) + " << /S /JavaScript/JS <" + TextHex(*script, FDocEventJS) + "> >>" + kPDFCRLF;
  }
  WriteObjStr(text, FDocEventJS, true);
}

// --- Texts ---

double TkwExPDFEngine::AnnotX(double x) const noexcept { return x * GetPixelToPointMultiplier(); }

// PDF measures y upwards from the page's bottom, the engine downwards from the top. On a page 792
// points high, with a multiplier of 0.75, y = 100 becomes 792 - 75 = 717. If the page is not in
// the list, the scaled value is returned without the flip.
double TkwExPDFEngine::AnnotY(int pageNo, double y) const noexcept {
  const auto& pages = const_cast<TkwExPDFEngine*>(this)->GetPageList();
  const double point = y * GetPixelToPointMultiplier();
  if (pageNo <= 0 || std::size_t(pageNo) > pages.size() || !pages[std::size_t(pageNo - 1)]) return point;
  return pages[std::size_t(pageNo - 1)]->GetHeight() - point;
}

std::string TkwExPDFEngine::PointText(int pageNo, const TkwPoint& point) const {
  return Num(AnnotX(point.X)) + " " + Num(AnnotY(pageNo, point.Y)) + " ";
}

// Encryption comes before the hexadecimal form, as PDF requires. objNo must be the number of the
// object that will contain the string, or a reader cannot decrypt it.
std::string TkwExPDFEngine::BytesHex(std::string_view bytes, int objNo) {
  return HexOf(EncryptString(bytes, objNo));
}

std::string TkwExPDFEngine::TextHex(std::u16string_view text, int objNo) {
  // The byte-order mark is part of the string, so it is encrypted with it.
  return BytesHex(UTF16BEWithMark(text), objNo);
}

// Uses the engine's clock when one is set, which lets a caller fix the date, and local time
// otherwise.
std::string TkwExPDFEngine::DateEntry(int objNo) {
  const DateTimeParts now = GetClock() ? GetClock()() : LocalNow();
  return "/M <" + BytesHex(FormatCreationDate(now, LocalZoneOffset(now)), objNo) + ">";
}

// Returns the text that follows "/S " in an action dictionary; the callers write that key and the
// brackets. An empty result means there is no usable action, and they must leave out the entry.
// The casts rely on the object being of the class that sets its subtype.
std::string TkwExPDFEngine::ActionText(const TkwAnnotAction& action, int objNo, bool annotation) {
  const auto destination = [&](const TkwGoToAction& go, const std::string& target, int flipPage) {
    const int fit = std::clamp(go.FitMode, 0, 4);
    std::string text = "/D [" + target + " " + kFits[fit] + " ";
    switch (fit) {
      case 0:
        // A zoom of 0, the default, tells the viewer to keep its current zoom.
        text += Num(AnnotX(go.Left)) + " " + Num(AnnotY(flipPage, go.Top)) + " " + Num(go.Zoom) + " ";
        break;
      case 2:
        text += Num(AnnotY(flipPage, go.Top)) + " ";
        break;
      case 3:
        text += Num(AnnotX(go.Left)) + " ";
        break;
      case 4:
        text += Num(AnnotX(go.Left)) + " " + Num(AnnotY(flipPage, go.Bottom)) + " " + Num(AnnotX(go.Right)) + " " +
                Num(AnnotY(flipPage, go.Top)) + " ";
        break;
      default:
        break;
    }
    return text + "]";
  };
  switch (action.GetSubType()) {
    case TkwAnnotActionType::aaGoTo: {
      const auto& go = static_cast<const TkwGoToAction&>(action);
      const auto& pages = GetPageList();
      // A go-to needs a reference to an existing page object. Annotation actions are resolved at
      // document end, so a link may point to a page that comes after its own.
      if (go.PageNo <= 0 || std::size_t(go.PageNo) > pages.size() || !pages[std::size_t(go.PageNo - 1)]) return {};
      return std::string("/GoTo ") + destination(go, GetObjRef(pages[std::size_t(go.PageNo - 1)]->GetObjNo()),
                                                 go.PageNo);
    }
    case TkwAnnotActionType::aaGoToR: {
      // Another file's pages are named by their 0-based number.
      const auto& go = static_cast<const TkwGoToRAction&>(action);
      return "/GoToR /F <" + BytesHex(UnicodeToUTF8(go.FileName), objNo) + ">" +
             destination(go, std::to_string(std::max(go.PageNo - 1, 0)), go.PageNo) + " /NewWindow " +
             (go.NewWindow ? "true" : "false");
    }
    case TkwAnnotActionType::aaURI:
      return "/URI /URI <" + BytesHex(UnicodeToUTF8(static_cast<const TkwURIAction&>(action).URI), objNo) + ">";
    case TkwAnnotActionType::aaNamed:
      return std::string(annotation ? "/Named/N " : "/Named /N ") +
             Pick(kNamedActions, static_cast<const TkwNamedAction&>(action).Named);
    case TkwAnnotActionType::aaLaunch: {
      const auto& launch = static_cast<const TkwLaunchAction&>(action);
      return "/Launch /F <" + BytesHex(UnicodeToUTF8(launch.FileName), objNo) + "> /NewWindow " +
             (launch.NewWindow ? "true" : "false");
    }
    case TkwAnnotActionType::aaJavaScript:
      return "/JavaScript /JS <" + TextHex(static_cast<const TkwJavaScriptAction&>(action).Script, objNo) + ">";
  }
  return {};
}

// Builds the dictionary content from common parts and the entries of the subtype. For a file
// attachment it also writes a stream object, so it must run before the annotation's own object is
// begun, and only once per record.
std::string TkwExPDFEngine::AnnotText(TkwPDFAnnot& annot, int objNo) {
  const int page = annot.PageNo;
  const std::string colour = "/C [" + ColourText(annot.BorderColor) + "]";
  const std::string contents = "/Contents <" + TextHex(annot.Contents, objNo) + ">";
  const std::string title = " /T <" + TextHex(annot.Title, objNo) + ">";
  const std::string subject = "/Subj <" + TextHex(annot.Subject, objNo) + ">";
  // /Rect is lower left then upper right. After the flip in AnnotY the record's Bottom is the
  // smaller y, so it comes first.
  std::string text = "/Type /Annot/Rect [" + Num(AnnotX(annot.Rect.Left)) + " " + Num(AnnotY(page, annot.Rect.Bottom)) +
                     " " + Num(AnnotX(annot.Rect.Right)) + " " + Num(AnnotY(page, annot.Rect.Top)) + "]";
  // With width 1, dash {3} and border style 1 this gives "/BS << /W 1/D [3] /S /D>>". The first /D
  // is the dash array, the last one the dashed style.
  const auto shapeStyle = [&](const TkwShapeAnnot& shape) {
    std::string dash;
    for (const int d : shape.Dash) dash += (dash.empty() ? "" : " ") + std::to_string(d);
    return "/BS << /W " + std::to_string(shape.Width) + "/D [" + dash + "] /S " +
           Pick(kBorderStyles, shape.BorderStyle) + ">>";
  };
  const auto points = [&](const std::vector<TkwPoint>& list) {
    std::string out;
    for (const TkwPoint& p : list) out += PointText(page, p);
    return out;
  };
  const auto differences = [&](const double (&d)[4]) {
    return " /RD [" + Num(AnnotX(d[0])) + " " + Num(AnnotX(d[1])) + " " + Num(AnnotX(d[2])) + " " +
           Num(AnnotX(d[3])) + "]";
  };
  const auto effect = [](const TkwShapeAnnot& shape) {
    return std::string(" /BE << /S ") + (shape.Cloudy ? "/C" : "/S") + " /I " + std::to_string(shape.Intensity) +
           ">>";
  };
  switch (annot.GetSubtype()) {
    case TkwAnnotSubtype::asNone:
      if (!annot.Contents.empty()) text += contents;
      break;
    case TkwAnnotSubtype::asText: {
      const auto& note = static_cast<const TkwTextAnnot&>(annot);
      text += "/Subtype /Text" + title + colour + subject + DateEntry(objNo) + "/Name /" + Pick(kTextIcons, note.Icon) +
              contents + (note.Open ? "/Open true" : "/Open false");
      break;
    }
    case TkwAnnotSubtype::asFreeText: {
      const auto& free = static_cast<const TkwFreeTextAnnot&>(annot);
      char rgb[8];
      // Red is the low byte of the colour and comes first in the style text, so 0x0000FF prints as
      // FF0000. Six digits and the terminator fit the buffer of eight.
      std::snprintf(rgb, sizeof rgb, "%02X%02X%02X", free.TextColor & 0xFF, (free.TextColor >> 8) & 0xFF,
                    (free.TextColor >> 16) & 0xFF);
      const std::u16string style = UTF8ToUnicode("font: " + UnicodeToUTF8(free.FontName) + " " +
                                                 std::to_string(free.FontSize) + "pt; text-align:" +
                                                 Pick(kAlignments, free.Alignment) + "; color: #" + rgb);
      // /DA names its font, which the annotation's own resources hold: a standard font of the face's kind.
      const TkwFontNameParts parts = ParseFontName(free.FontName);
      const char* base = parts.Class == TkwFontClass::fcSerif ? "Times-Roman"
                         : parts.Class == TkwFontClass::fcMono ? "Courier"
                                                               : "Helvetica";
      // The size is raised to at least 1 here, since a font size of 0 in /DA asks the viewer to
      // choose the size itself.
      const std::string appearance = "/FT " + std::to_string(std::max(free.FontSize, 1)) + " Tf " +
                                     ColourText(free.TextColor) + " rg";
      text += "/Subtype /FreeText" + contents + "/DA <" + BytesHex(appearance, objNo) + ">/DS <" +
              TextHex(style, objNo) + ">/DR <</Font <</FT <</Type /Font/Subtype /Type1/BaseFont /" + base +
              "/Encoding /WinAnsiEncoding>> >> >>";
      break;
    }
    case TkwAnnotSubtype::asLink: {
      const auto& link = static_cast<const TkwLinkAnnot&>(annot);
      text += std::string("/Subtype /Link/H ") + Pick(kHighlights, link.Highlight) + "/Border [0 0 " +
              std::to_string(link.BorderWidth) + "]" + colour;
      break;
    }
    case TkwAnnotSubtype::asLine: {
      const auto& line = static_cast<const TkwShapeAnnot&>(annot);
      TkwPoint ends[2];
      // Points beyond the second are ignored, and with fewer than two the missing ends keep their
      // default value.
      for (std::size_t i = 0; i < 2 && i < line.Points.size(); ++i) ends[i] = line.Points[i];
      text += "/Subtype /Line/L [" + PointText(page, ends[0]) + PointText(page, ends[1]) + "]" + shapeStyle(line) +
              "/LE [/" + Pick(kLineEndings, line.StartEnding) + " /" + Pick(kLineEndings, line.EndEnding) + "]" +
              colour + "/IC [" + ColourText(line.InteriorColor) + "]" + contents + title + subject + DateEntry(objNo);
      break;
    }
    case TkwAnnotSubtype::asSquare:
    case TkwAnnotSubtype::asCircle: {
      const auto& shape = static_cast<const TkwShapeAnnot&>(annot);
      text += std::string(annot.GetSubtype() == TkwAnnotSubtype::asSquare ? "/Subtype /Square" : "/Subtype /Circle") +
              shapeStyle(shape) + colour + "/IC [" + ColourText(shape.InteriorColor) + "]" + contents + effect(shape) +
              differences(shape.Differences) + title + subject + DateEntry(objNo);
      break;
    }
    case TkwAnnotSubtype::asPolygon:
    case TkwAnnotSubtype::asPolyLine: {
      const auto& shape = static_cast<const TkwShapeAnnot&>(annot);
      const bool polygon = annot.GetSubtype() == TkwAnnotSubtype::asPolygon;
      text += std::string(polygon ? "/Subtype /Polygon" : "/Subtype /PolyLine") + " /Vertices [" +
              points(shape.Points) + "] " + shapeStyle(shape) + colour;
      // A polygon is closed and has no ends, so line endings are written for polylines only.
      if (!polygon) {
        text += std::string("/LE [/") + Pick(kLineEndings, shape.StartEnding) + " /" +
                Pick(kLineEndings, shape.EndEnding) + "]";
      }
      text += " /IC [" + ColourText(shape.InteriorColor) + "]" + effect(shape) + title + contents + subject +
              DateEntry(objNo);
      break;
    }
    case TkwAnnotSubtype::asStamp:
      text += std::string("/Subtype /Stamp /Name ") + Pick(kStamps, static_cast<const TkwStampAnnot&>(annot).Name) +
              colour + contents + title + subject + DateEntry(objNo);
      break;
    case TkwAnnotSubtype::asMarkup: {
      const auto& markup = static_cast<const TkwMarkupAnnot&>(annot);
      text += std::string("/Subtype ") + Pick(kMarkups, markup.Kind) + "/QuadPoints [" + points(markup.QuadPoints) +
              "]" + contents + colour + title + subject + DateEntry(objNo);
      break;
    }
    case TkwAnnotSubtype::asCaret: {
      const auto& caret = static_cast<const TkwCaretAnnot&>(annot);
      text += std::string("/Subtype /Caret /Sy ") + Pick(kCaretSymbols, caret.Symbol) + colour + contents +
              differences(caret.Differences) + title + subject + DateEntry(objNo);
      break;
    }
    case TkwAnnotSubtype::asInk:
      // All points form a single stroke: the outer array is the list of strokes, the inner one its
      // only member.
      text += "/Subtype /Ink /InkList [[" + points(static_cast<const TkwInkAnnot&>(annot).Points) + "]] " + colour +
              contents + title + subject + DateEntry(objNo);
      break;
    case TkwAnnotSubtype::asFileAttachment: {
      const auto& file = static_cast<const TkwFileAttachmentAnnot&>(annot);
      // The file's bytes need a stream object of their own. It is written complete while this text
      // is still being built, and the annotation refers to it by number. Only the base name goes
      // into the PDF, not the caller's path.
      const int fileObj = NextObjNo();
      text += std::string("/Subtype /FileAttachment/Name ") + Pick(kAttachmentIcons, file.Icon) + colour + subject +
              contents + title + DateEntry(objNo) + "/FS << /F <" +
              BytesHex(BaseName(UnicodeToUTF8(file.FileName)), objNo) + "> /EF << /F " + GetObjRef(fileObj) +
              " >> /Type /Filespec >>";
      WriteStreamObj(fileObj, "/Type /EmbeddedFile", file.Data);
      break;
    }
  }
  // Annotations of PDF/A files are printed with the page; a note's icon neither zooms nor rotates with it.
  if (IsPDFALevel(GetPDFPreferences().GetVersion())) {
    // 28 is 4 + 8 + 16, the PDF flags for print, no zoom and no rotate; 4 is print alone.
    text += annot.GetSubtype() == TkwAnnotSubtype::asText ? "/F 28" : "/F 4";
  }
  // Shapes write their own border style.
  if (annot.Brush && !dynamic_cast<const TkwShapeAnnot*>(&annot)) {
    // The letters follow the order of TkwAnnotBrushStyle, so absDashed, value 1, gives D. A new
    // style needs a letter at the same position.
    text += "/BS << /W " + std::to_string(annot.Brush->GetWidth()) + "/S /" +
            "SDBIU"[std::size_t(annot.Brush->Style)] + " >>";
  }
  if (annot.Action) {
    const std::string action = ActionText(*annot.Action, objNo, true);
    if (!action.empty()) text += "/A << /Type /Action/S " + action + " >> ";
  }
  return text + kPDFCRLF;
}

void TkwExPDFEngine::WriteAnnotations() {
  // The same number is used for the object and for its strings' encryption, and it is the one the
  // page already lists.
  for (const auto& [objNo, annot] : FAnnotList) WriteObjStr(AnnotText(*annot, objNo), objNo, true);
}

}  // namespace kw::writer
