// The engine's side of signing: the signer loaded when a document starts, the signature field with its
// appearance and the reserved signature dictionary on the field's page, the AcroForm, and the pass that
// signs the finished file.

#include <algorithm>
#include <array>
#include <functional>

#include "kwvConvUtils.h"
#include "kwvExPDFEngine.h"
#include "kwvPDFFontSubstitution.h"
#include "kwvPDFFonts.h"
#include "kwvPDFSignature.h"

namespace kw::writer {

namespace {

// Room kept beyond the size of a trial message, for signers whose messages vary in length.
constexpr std::size_t kSignatureMargin = 256;
// Blanks reserved for the four byte-range numbers.
constexpr std::size_t kByteRangeSlot = 64;
// Used when the field's font has no positive size.
constexpr int kDefaultFontSize = 10;

std::string Num(double value) { return TkwCustomPDFEngine::FloatToPDFStr(value); }

// The red part is in the lowest byte, then green, then blue, each scaled from 0..255 to 0..1.
// 0x0000FF therefore gives the components 1, 0, 0. The operator that uses them is added by the
// caller.
std::string ColourText(TColor colour) {
  return Num((colour & 0xFF) / 255.0) + " " + Num(((colour >> 8) & 0xFF) / 255.0) + " " +
         Num(((colour >> 16) & 0xFF) / 255.0);
}

std::span<const std::uint8_t> Bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Breaks each line that is wider than width at blanks: words are taken while they fit (the first always),
// the rest goes on a new line right after it.
std::vector<WideString> BreakLines(std::vector<WideString> lines, double width,
                                   const std::function<double(const WideString&)>& measure) {
  // The size is read again on each turn because the loop inserts lines. A remainder put in at i +
  // 1 is measured next and broken again if it is still too wide.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (measure(lines[i]) <= width) continue;
    std::vector<WideString> words;
    std::size_t start = 0;
    while (start < lines[i].size()) {
      const std::size_t blank = lines[i].find(u' ', start);
      const std::size_t end = blank == WideString::npos ? lines[i].size() : blank;
      // Empty pieces between adjacent blanks are dropped, so a line that gets broken loses its
      // repeated blanks, while a line that fits keeps them.
      if (end > start) words.push_back(lines[i].substr(start, end - start));
      start = end + 1;
    }
    WideString taken;
    std::size_t used = 0;
    for (; used < words.size(); ++used) {
      const WideString next = taken.empty() ? words[used] : taken + u" " + words[used];
      // The first word is taken even when it is too wide by itself. Each pass thus shortens the
      // remainder by at least one word, which is what ends the loop.
      if (used > 0 && measure(next) > width) break;
      taken = next;
    }
    WideString rest;
    for (std::size_t w = used; w < words.size(); ++w) rest += (rest.empty() ? u"" : u" ") + words[w];
    lines[i] = taken;
    // With room for "aa bb", the line "aa bb cc" becomes "aa bb" and "cc" is inserted after it.
    // The insertion can move the strings in memory, so lines are reached by index and not through
    // kept references.
    if (!rest.empty()) lines.insert(lines.begin() + std::ptrdiff_t(i) + 1, rest);
  }
  return lines;
}

}  // namespace

// --- Output access of the core engine ---

void TkwCustomPDFEngine::ReadOutput(std::int64_t offset, void* buffer, std::size_t count) {
  if (!FOutputStream) throw EReadError();
  // Offsets count from where the document begins in the stream, which need not be the stream's own
  // start.
  FOutputStream->Seek(FOutputStart + offset, SeekOrigin::Begin);
  FOutputStream->ReadBuffer(buffer, count);
  // Back to the end, so that whatever is written next is appended and does not land in the middle
  // of the file.
  FOutputStream->Seek(0, SeekOrigin::End);
}

// Replaces bytes in place and never inserts. The caller must pass exactly as many bytes as were
// reserved, or the neighbouring text is overwritten and the recorded offsets no longer match.
void TkwCustomPDFEngine::OverwriteOutput(std::int64_t offset, std::string_view bytes) {
  if (!FOutputStream) throw EWriteError();
  FOutputStream->Seek(FOutputStart + offset, SeekOrigin::Begin);
  FOutputStream->WriteBuffer(bytes.data(), bytes.size());
  FOutputStream->Seek(0, SeekOrigin::End);
}

// Reads back the file's first bytes, so the header must already be in the output when this is
// called. A failed read and a wrong header end in the same error.
void TkwCustomPDFEngine::CheckOutputReadable() {
  static constexpr std::string_view kHead = "%PDF-";
  std::string head(kHead.size(), '\0');
  try {
    ReadOutput(0, head.data(), head.size());
  } catch (const std::exception&) {
    head.clear();
  }
  if (head != kHead) throw EPDFSignatureError("A signed document needs an output that can be read back and sought");
}

// --- Document start ---

void TkwExPDFEngine::LoadSigner() {
  // Dropping the old state first means that a failure below leaves no signer behind. The new state
  // is stored only once the certificate is loaded and the trial signature has worked.
  FSigning.reset();
  if (!FDigitalSignature->GetEnabled()) return;
  auto state = std::make_unique<TkwSigningState>();
  const TkwSignature& signer = FDigitalSignature->GetSignatureProperties();
  TkwDigitalIntf& digital = state->Digital;
  digital.SetCertContext(digital.GetPKCS7().GetPFXCertWithPvtKey(signer.GetCertFileName(), signer.GetCertPassword()));
  // Messages over a digest differ only in the signature value, so a trial one sizes the hole.
  const std::array<std::uint8_t, 20> digest{};
  // Two hexadecimal digits per byte: a trial message of 1500 bytes reserves 2 * (1500 + 256) =
  // 3512 digits. The trial is enveloped over 20 bytes, just like the message made in
  // EndOfFileWritten; the two calls must stay alike for the size to hold.
  state->ContentsDigits =
      2 * (digital.GetPKCS7().SignMessage(*digital.GetCertContext(), digest, false).size() + kSignatureMargin);
  FSigning = std::move(state);
}

void TkwExPDFEngine::SetUpSignature() {
  if (!FSigning) return;
  try {
    CheckOutputReadable();
    TkwFieldProperties& properties = FDigitalSignature->GetFieldProperties();
    TkwPDFFormSignatureField& field = FSigning->Field;
    const TkwSigFieldBounds& bounds = properties.GetFieldBounds();
    TkwRect rect{bounds.GetLLeft(), bounds.GetLTop(), bounds.GetLRight(), bounds.GetLBotom()};
    field.Visible = properties.GetVisible();
    // A visible field is at least one unit wide and high: left 100 and right 100 become 100 and
    // 101. An invisible one gets an empty rectangle below.
    if (field.Visible) {
      if (rect.Right <= rect.Left) rect.Right = rect.Left + 1;
      if (rect.Bottom <= rect.Top) rect.Bottom = rect.Top + 1;
    }
    field.Rect = field.Visible ? RectToNative(rect) : TkwRect{};
    field.Name = properties.GetFieldName();
    field.FillColor = properties.GetFillColor();
    field.PageNo = properties.GetPageNumber();
    field.FieldFont = properties.GetFont();
    if (field.FieldFont.GetName().empty()) field.FieldFont.SetName(u"Arial");
    // The document signs with this copy, so later changes to the engine's settings do not reach
    // the dictionary or the appearance.
    field.Signature.Assign(FDigitalSignature->GetSignatureProperties());
    field.Enable = true;
    const TkwBandType saved = GetBandType();
    // The field's bounds are relative to the content band, so that band is selected for the lookup
    // and the caller's band is put back afterwards. The band rectangle is held by reference, hence
    // the sum is finished before the switch back.
    SetBandType(TkwBandType::btContent);
    const TkwRect& band = GetBandRect();
    FSigning->Rect = {field.Rect.Left + band.Left, field.Rect.Top + band.Top, field.Rect.Right + band.Left,
                      field.Rect.Bottom + band.Top};
    SetBandType(saved);
    FSigning->SigPageNumber = field.PageNo;
  } catch (...) {
    // With the state gone, the page and end-of-file hooks do nothing; the output is closed before
    // the error goes on to the caller.
    FSigning.reset();
    CloseOutputOnError();
    throw;
  }
}

// --- The field's page ---

void TkwExPDFEngine::StartPageOutput() {
  TkwCustomPDFEngine::StartPageOutput();
  // SigDictObj turns non-zero when the dictionary is written, so the objects are written once,
  // even if the page is started again.
  if (FSigning && FSigning->SigDictObj == 0 && GetCurrentPage() == FSigning->SigPageNumber) {
    WriteSignatureObjects();
  }
}

void TkwExPDFEngine::WriteSignatureDictionary() {
  // Complete but for the message and the byte ranges, which the pass after the end of the file writes over
  // the zeros and blanks reserved here.
  TkwSigningState& state = *FSigning;
  const TkwSignature& signer = state.Field.Signature;
  // The number is taken before the text is built because the strings in the dictionary are
  // converted with it.
  state.SigDictObj = NextObjNo();
  const int objNo = state.SigDictObj;
  std::string text = GetObjHeader(objNo) + kPDFCRLF + "<</Type /Sig /Filter /" + std::string(signer.GetFilter()) +
                     " /SubFilter /" + std::string(signer.GetSubFilter());
  const std::pair<const char*, const WideString*> entries[] = {{" /Name <", &signer.GetAuthor()},
                                                               {" /Reason <", &signer.GetReason()},
                                                               {" /Location <", &signer.GetLocation()},
                                                               {" /ContactInfo <", &signer.GetContactInfo()}};
  for (const auto& [key, value] : entries) {
    // Empty texts leave out their key altogether.
    if (!value->empty()) text += key + TextStringToHex(*value, objNo) + ">";
  }
  const DateTimeParts now = GetClock() ? GetClock()() : LocalNow();
  if (const std::string date = SignatureDictionaryDate(signer.GetDateTime(), now); !date.empty()) {
    text += " /M <" + BytesToHex(Bytes(EncryptString(date, objNo))) + ">";
  }
  // The message's digits are put in as they are, without the string conversion used for the other
  // entries. EndOfFileWritten later overwrites them byte for byte.
  text += " /Contents <";
  // Nothing may be written between this reading of the output size and WriteBytes below, since
  // both recorded offsets assume that the text lands exactly here.
  const std::int64_t start = GetOutputSize();
  // The text ends in "<" at this point, so its last character is the one recorded: with start 5000
  // and 300 characters so far, the offset is 5299.
  state.ContentsOffset = start + std::int64_t(text.size()) - 1;
  text += std::string(state.ContentsDigits, '0') + "> /ByteRange [";
  // The same reckoning for the "[" that now ends the text.
  state.ByteRangeOffset = start + std::int64_t(text.size()) - 1;
  text += std::string(kByteRangeSlot, ' ') + "]>>" + kPDFCRLF + "endobj" + kPDFCRLF;
  AddXRef(start, objNo);
  WriteBytes(text);
}

void TkwExPDFEngine::WriteSignatureObjects() {
  TkwSigningState& state = *FSigning;
  // Pages count from 1, the list from 0.
  const std::size_t page = std::size_t(GetCurrentPage() - 1);
  state.SigPageObjNumber = GetPageList()[page]->GetObjNo();
  WriteSignatureDictionary();

  // The rectangle in points, measured from the page's bottom.
  const double x1 = state.Rect.Left * GetPixelToPointMultiplier();
  const double x2 = state.Rect.Right * GetPixelToPointMultiplier();
  const double height = GetPageList()[page]->GetHeight();
  // Engine coordinates grow downwards and PDF coordinates upwards, so the bottom edge gives the
  // smaller y. With a height of 842, a multiplier of 0.75, top 100 and bottom 200, y1 is 842 - 150
  // = 692 and y2 is 842 - 75 = 767.
  const double y1 = height - state.Rect.Bottom * GetPixelToPointMultiplier();
  const double y2 = height - state.Rect.Top * GetPixelToPointMultiplier();
  // 0 stands for no appearance, and the widget is then written without its /AP entry.
  const int appearance = state.Field.Visible ? WriteSignatureAppearance(x2 - x1, y2 - y1) : 0;

  // Needed before the widget's text is built, because the field name is converted with this object
  // number.
  state.SigObjNumber = NextObjNo();
  const WideString name = state.Field.Name.empty() ? WideString(u"Signature") : state.Field.Name;
  std::string widget = "/Type /Annot /Subtype /Widget /Rect [ " + Num(x1) + " " + Num(y1) + " " + Num(x2) + " " +
                       Num(y2) + " ] /BS <</Type /Border /S /S /W 1 >> /MK <</BG [" +
                       ColourText(state.Field.FillColor) + "] /BC [ 0 0 0 ] /R 0 >>";
  if (appearance > 0) widget += " /AP <</N " + GetObjRef(appearance) + " >>";
  // The widget ties the parts together: /P points to the page, /V to the signature dictionary, /T
  // holds the field's name.
  widget += " /FT /Sig /P " + GetObjRef(state.SigPageObjNumber) + " /V " + GetObjRef(state.SigDictObj) + " /T <" +
            TextStringToHex(name, state.SigObjNumber) + "> /Ff 0 /F 4" + kPDFCRLF;
  WriteObjStr(widget, state.SigObjNumber, true);
  AddPageAnnotation(state.SigObjNumber);
}

int TkwExPDFEngine::WriteSignatureAppearance(double width, double height) {
  TkwSigningState& state = *FSigning;
  const Font& font = state.Field.FieldFont;
  const int size = font.GetSize() > 0 ? font.GetSize() : kDefaultFontSize;
  const DateTimeParts now = GetClock() ? GetClock()() : LocalNow();
  const TkwSignature& signer = state.Field.Signature;
  // The text goes in the document's fonts: embedded as the page's text is, and always at the PDF/A levels.
  const SigningCertificate* certificate = state.Digital.GetCertContext();
  const WideString certificateName =
      certificate ? UTF8ToUnicode(state.Digital.GetPKCS7().GetCertificateName(*certificate)) : WideString();
  // Text starts 2 points from the left edge, so width - 4 leaves the same gap on the right.
  // FieldTextRun with a null result serves here only to measure a line.
  const std::vector<WideString> lines = BreakLines(
      SignatureAppearanceLines(signer, SignatureAppearanceDate(signer.GetDateTime(), now), certificateName),
      width - 4, [&](const WideString& line) { return FieldTextRun(font, line, size, nullptr); });

  std::string content = "q\r\n" + ColourText(state.Field.FillColor) + " rg 0 0 " + Num(width) + " " + Num(height) +
                        " re f\r\n";
  // TD moves down one font size and also sets the leading to it, so each T* below goes down by the
  // same step. With height 50 and size 10 the first baseline is at 48 - 10 = 38, the second at 28.
  content += "BT " + ColourText(font.GetColor()) + " rg 1 0 0 1 2 " + Num(height - 2) + " Tm 0 " +
             std::to_string(-size) + " TD\r\n";
  std::vector<int> fonts;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) content += "T*\r\n";
    // Skipped only after T*, so an empty line still takes up its row.
    if (lines[i].empty()) continue;
    TFieldText shown;
    FieldTextRun(font, lines[i], size, &shown);
    content += shown.Ops + "\r\n";
    for (const int index : shown.Fonts) {
      // Lines often share fonts; each index is listed once for the appearance's resources.
      if (std::find(fonts.begin(), fonts.end(), index) == fonts.end()) fonts.push_back(index);
    }
  }
  content += "ET\r\nQ\r\n";
  return WriteAppearance(width, height, content, fonts);
}

// --- Document end ---

void TkwExPDFEngine::WriteSignatureAcroForm() {
  TkwSigningState& state = *FSigning;
  // Still 0 when the output never reached the chosen page, for example page 5 of a three-page
  // document. Raising here avoids a form that refers to a field that was not written. FSigning
  // must be set when this is called.
  if (state.SigDictObj == 0) {
    throw EPDFSignatureError("The signature field's page " + std::to_string(state.SigPageNumber) +
                             " is not among the document's pages");
  }
  state.AcroFormObj = NextObjNo();
  WriteObjStr("/Fields [" + GetObjRef(state.SigObjNumber) + "] /SigFlags 3 /NeedAppearances false" + kPDFCRLF,
              state.AcroFormObj, true);
}

std::string TkwExPDFEngine::SignatureCatalogEntry() const {
  // The entry stays empty until WriteSignatureAcroForm has run, so the form must be written before
  // the catalog is put together.
  if (!FSigning || FSigning->AcroFormObj == 0) return {};
  return " /AcroForm " + GetObjRef(FSigning->AcroFormObj);
}

void TkwExPDFEngine::EndOfFileWritten() {
  if (!FSigning) return;
  TkwSigningState& state = *FSigning;
  // The whole file must be in the output by now: the second range runs to this end, and bytes
  // added later would lie outside the signature.
  const std::int64_t end = GetOutputSize();
  const std::int64_t a = state.ContentsOffset;
  // The gap covers the digits and both angle brackets, hence the 2. With a = 1000, 3512 digits and
  // an end at 10000, b is 4514 and c is 5486, so the ranges read "0 1000 4514 5486".
  const std::int64_t b = a + std::int64_t(state.ContentsDigits) + 2;
  const std::int64_t c = end - b;
  std::string ranges = "0 " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c);
  if (ranges.size() > kByteRangeSlot) throw EPDFSignatureError("The signed file is too large");
  // Padded with blanks to the reserved length, so the closing bracket and everything after it stay
  // in place.
  ranges.resize(kByteRangeSlot, ' ');
  // The ranges lie inside the signed bytes, so they must be in the file before it is read back for
  // the digest. Written later, they would change what was signed.
  OverwriteOutput(state.ByteRangeOffset + 1, ranges);

  // Both ranges are joined in memory without the gap, which takes about as much memory as the file
  // is long.
  std::vector<std::uint8_t> signedBytes(std::size_t(a + c));
  ReadOutput(0, signedBytes.data(), std::size_t(a));
  ReadOutput(b, signedBytes.data() + a, std::size_t(c));
  const std::string digest = TkwPKCS7::ComputeHash(signedBytes);
  // What is signed and enveloped is the 20-byte digest and not the file itself, as the
  // adbe.pkcs7.sha1 subfilter requires.
  const std::string message =
      state.Digital.GetPKCS7().SignMessage(*state.Digital.GetCertContext(), Bytes(digest), false);
  std::string hex = BytesToHex(Bytes(message));
  if (hex.size() > state.ContentsDigits) {
    throw EPDFSignatureError("The signature does not fit the room reserved for it");
  }
  // The rest of the room is filled with zeros. DER states its own length, so a reader can tell
  // where the message ends.
  hex.resize(state.ContentsDigits, '0');
  // Starts one past the "<". These digits are in the gap between the ranges, so writing them
  // leaves the digest valid.
  OverwriteOutput(a + 1, hex);
  const std::array<std::int64_t, 4> byteRange{0, a, b, c};
  state.Field.Signature.SetByteRange(byteRange);
  // The engine's settings get the ranges too, because the field's copy disappears with the state
  // on the next line.
  FDigitalSignature->GetSignatureProperties().SetByteRange(byteRange);
  FSigning.reset();
}

}  // namespace kw::writer
