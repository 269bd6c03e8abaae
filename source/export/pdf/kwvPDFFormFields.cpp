// Form fields of the extended PDF engine: queuing, the widget dictionaries with the appearance streams the
// engine draws for them, and the AcroForm dictionary.

#include "kwvPDFFormFields.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "kwvExPDFEngine.h"
#include "kwvPDFEncryption.h"
#include "kwvPDFFontSubstitution.h"
#include "kwvPDFFonts.h"

namespace kw::writer {

namespace {

constexpr const char* CRLF = "\r\n";
constexpr const char* kMsgPDFAFieldActions = "PDF/A files cannot carry actions of form fields";
// Size of the text of a multiline field, and of any appearance, whose font gives none.
constexpr double kDefaultTextSize = 11;
// Cap height of the faces as a share of the em, for centring one line of text.
constexpr double kCapHeight = 0.7;
// Line spacing as a share of the font size.
constexpr double kLineSpacing = 1.15;

std::string Num(double value) { return TkwCustomPDFEngine::FloatToPDFStr(value); }

// The colour holds red in its lowest byte, then green, then blue, so 0x0000FF is pure red. The
// operator is left to the caller, since the same three numbers serve rg, RG and the arrays of /MK.
std::string Rgb(TColor colour) {
  return Num((colour & 0xFF) / 255.0) + " " + Num(((colour >> 8) & 0xFF) / 255.0) + " " +
         Num(((colour >> 16) & 0xFF) / 255.0);
}

std::string Box(double x, double y, double w, double h) {
  return Num(x) + " " + Num(y) + " " + Num(w) + " " + Num(h) + " re";
}

// The first point moves and the others draw lines; h closes the outline and f fills it with the
// colour already set.
std::string Polygon(std::initializer_list<std::pair<double, double>> points) {
  std::string out;
  const char* op = " m ";
  for (const auto& [x, y] : points) {
    out += Num(x) + " " + Num(y) + op;
    op = " l ";
  }
  return out + "h f ";
}

// The bevel inside a border of width inset: the left-and-top band, then the right-and-bottom band.
std::string Bevel(double w, double h, double inset, double band, const std::string& topLeft,
                  const std::string& bottomRight) {
  // Each band is an L-shaped polygon, and the two meet along the diagonals of opposite corners.
  // With inset 2 and band 2, the left and top band lies between 2 and 4 points from the edge. The
  // colours must be complete fill operators, such as "1 g".
  const double a = inset, b = inset + band;
  return topLeft + " " +
         Polygon({{a, a}, {a, h - a}, {w - a, h - a}, {w - b, h - b}, {b, h - b}, {b, b}}) + bottomRight + " " +
         Polygon({{w - a, h - a}, {w - a, a}, {a, a}, {b, b}, {w - b, b}, {w - b, h - b}});
}

// The mask holds the result to four digits, one two-byte code in a hex string, and within the
// buffer.
std::string Hex4(unsigned value) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%04X", value & 0xFFFF);
  return buffer;
}

// Control characters have no glyph: shown as blanks.
UnicodeString Printable(std::u16string_view text) {
  UnicodeString out(text);
  for (char16_t& c : out) {
    if (c < u' ') c = u' ';
  }
  return out;
}

double FontSize(const Font& font) { return font.GetSize() > 0 ? font.GetSize() : kDefaultTextSize; }

// An export name as a PDF name: UTF-8 bytes, a blank name numbered by the button's position.
std::string ExportName(const UnicodeString& value, std::size_t index) {
  // The position counts from 1, so the first button without a value gets the name /1. A radio
  // button's states and the group's /V both come from here and have to agree.
  return "/" + EscapePDFName(value.empty() ? std::to_string(index + 1) : UnicodeToUTF8(value));
}

}  // namespace

// --- Records ---

std::uint32_t FormFieldFlags(const TkwPDFFormField& field) {
  // The sum for the /Ff entry. The low three bits are common to the kinds, while the higher ones
  // depend on the kind. A read-only, required, multiline text field gives 1 + 2 + 4096 = 4099. The
  // casts below rely on GetKind matching the object's real type.
  std::uint32_t flags = 0;
  if (field.Preferences.Contains(TkwAcroFieldPreferencesType::afpReadOnly)) flags |= 1;
  if (field.Preferences.Contains(TkwAcroFieldPreferencesType::afpRequired)) flags |= 2;
  if (field.Preferences.Contains(TkwAcroFieldPreferencesType::afpNoExport)) flags |= 4;
  switch (field.GetKind()) {
    case TkwFormFieldKind::ffkPushButton:
      flags |= 65536;
      break;
    case TkwFormFieldKind::ffkRadioGroup:
      flags |= 32768;
      if (static_cast<const TkwPDFRadioGroup&>(field).NoToggleToOff) flags |= 16384;
      break;
    case TkwFormFieldKind::ffkTextField: {
      const auto& text = static_cast<const TkwPDFTextField&>(field);
      if (text.Multiline) flags |= 4096;
      if (text.Password) flags |= 8192;
      if (text.FileSelect) flags |= 1048576;
      if (text.DoNotSpellCheck) flags |= 4194304;
      if (text.DoNotScroll) flags |= 8388608;
      break;
    }
    case TkwFormFieldKind::ffkComboBox:
      // 393216 is the combo box bit 131072 plus the edit bit 262144.
      flags |= static_cast<const TkwPDFComboBox&>(field).Editable ? 393216 : 131072;
      break;
    case TkwFormFieldKind::ffkListBox:
      if (static_cast<const TkwPDFListBox&>(field).MultiSelect) flags |= 2097152;
      break;
    case TkwFormFieldKind::ffkCheckBox:
    case TkwFormFieldKind::ffkNone:
      break;
  }
  return flags;
}

// The position is the field's place among the queued fields of every kind, not a count per kind: a
// text field queued third is "Text3". Default names therefore never clash with one another.
UnicodeString DefaultFieldName(const TkwPDFFormField& field, int position) {
  const char16_t* prefix = u"Field";
  switch (field.GetKind()) {
    case TkwFormFieldKind::ffkPushButton: prefix = u"Btn"; break;
    case TkwFormFieldKind::ffkCheckBox: prefix = u"ChBtn"; break;
    case TkwFormFieldKind::ffkRadioGroup: prefix = u"RBtn"; break;
    case TkwFormFieldKind::ffkTextField: prefix = u"Text"; break;
    case TkwFormFieldKind::ffkComboBox: prefix = u"Combo"; break;
    case TkwFormFieldKind::ffkListBox: prefix = u"List"; break;
    case TkwFormFieldKind::ffkNone: break;
  }
  UnicodeString name(prefix);
  for (const char c : std::to_string(position)) name += char16_t(c);
  return name;
}

// A style beyond the table takes the last mark. The order has to match that of kCodes in
// CheckMarkCode, so that the drawn mark and the one named in /MK agree.
char16_t CheckMarkCharacter(TkwCheckStyle style) noexcept {
  static constexpr char16_t kMarks[] = {u'\u2714', u'\u25CF', u'\u2718', u'\u25C6', u'\u25A0', u'\u2605'};
  return kMarks[std::min<std::size_t>(std::size_t(style), std::size(kMarks) - 1)];
}

// The mark's code in ZapfDingbats, which a reader expects in the /CA entry. The drawn appearance
// uses the Unicode character instead.
char CheckMarkCode(TkwCheckStyle style) noexcept {
  static constexpr char kCodes[] = {'4', 'l', '8', 'u', 'n', 'H'};
  return kCodes[std::min<std::size_t>(std::size_t(style), std::size(kCodes) - 1)];
}

// --- Queuing ---

void TkwExPDFEngine::AddFormItem(std::unique_ptr<TkwPDFFormField> field) {
  // Takes ownership of the field. It is dropped without an error when it is null, when no document
  // is started, when its rectangle starts outside the band, or when a radio group has no button
  // left.
  if (!field || !IsDocumentStarted()) return;
  // Tested before anything changes, so the exception leaves the queue and the band as they were.
  if (const auto* button = dynamic_cast<const TkwPDFPushButton*>(field.get());
      button && button->Action != TkwButtonAction::baNone && IsPDFALevel(GetPDFPreferences().GetVersion())) {
    throw ExPDFANotAllowed(kMsgPDFAFieldActions);
  }
  auto* group = dynamic_cast<TkwPDFRadioGroup*>(field.get());
  if (group && group->Buttons.empty()) return;

  // Positions are taken relative to the content band whichever band is current, and the caller's
  // band is put back once the rectangles are placed.
  const TkwBandType saved = GetBandType();
  SetBandType(TkwBandType::btContent);
  const TkwRect& band = GetBandRect();
  // Converts to native units and moves the rectangle by the band's origin: native 10, 20 in a band
  // at 50, 70 becomes 60, 90. The left top corner alone decides whether it is in the band, so a
  // field may reach past the far edges. The rectangle changes only on success.
  const auto place = [&](TkwRect& rect) {
    TkwRect native = RectToNative(rect);
    native = {native.Left + band.Left, native.Top + band.Top, native.Right + band.Left, native.Bottom + band.Top};
    if (!IsPointInBand(native.Left, native.Top)) return false;
    rect = native;
    return true;
  };
  bool keep = false;
  if (group) {
    std::vector<TkwPDFRadioButton> kept;
    int selected = -1;
    for (std::size_t i = 0; i < group->Buttons.size(); ++i) {
      TkwPDFRadioButton& button = group->Buttons[i];
      if (!place(button.Rect)) continue;
      // The selected index is renumbered as buttons drop out. With three buttons and index 2,
      // losing the first makes it 1; losing the selected button itself leaves -1, no selection.
      if (int(i) == group->SelectedIndex) selected = int(kept.size());
      button.PageNo = GetCurrentPage();
      kept.push_back(std::move(button));
    }
    group->Buttons = std::move(kept);
    group->SelectedIndex = selected;
    keep = !group->Buttons.empty();
  } else {
    keep = place(field->Rect);
  }
  SetBandType(saved);
  if (!keep) return;

  field->PageNo = GetCurrentPage();
  // Marks are drawn as the Unicode characters they are, in a face that holds them all.
  const bool marks = field->GetKind() == TkwFormFieldKind::ffkCheckBox || group;
  if (marks) {
    field->FieldFont.SetName(UnicodeString(TkwMapFont::kSymbolTextFace));
    field->FieldFont.SetStyle({});
    // With DEFAULT_CHARSET the face is not turned down by the character set test in
    // TkwPDFFont::Load.
    field->FieldFont.SetCharset(DEFAULT_CHARSET);
  }
  field->FontIndex = FontTableIndex(field->FieldFont, marks);
  if (marks) {
    // No reader has a face to stand in for the marks.
    EmbedFontAlways(field->FontIndex);
  } else {
    // A reader draws what is typed into the field with its font: a subset keeps the printable ASCII too.
    UnicodeString ascii;
    for (char16_t c = u'!'; c <= u'~'; ++c) ascii += c;
    // Has an effect on a subset font only; AddUsedCharacters returns at once for others.
    GetPDFFont(field->FontIndex).AddUsedCharacters(ascii);
  }
  // The object number is taken now and the object written later, so that the page can refer to it
  // in between. Listed stays false until the field's page takes it up.
  FPDFFormFields.push_back({NextObjNo(), std::move(field), false});
}

// Belongs to the current page and must run once for it, while annotations can still be added. A
// second run would give the radio buttons new numbers and list the annotations twice.
void TkwExPDFEngine::AddFieldReferences() {
  for (TQueuedField& queued : FPDFFormFields) {
    if (queued.Field->PageNo != GetCurrentPage()) continue;
    // WriteFormFields and WriteAcroForm both go by this mark, so the form never refers to a field
    // that was not written.
    queued.Listed = true;
    if (auto* group = dynamic_cast<TkwPDFRadioGroup*>(queued.Field.get())) {
      for (TkwPDFRadioButton& button : group->Buttons) {
        // The buttons of a group are the annotations, and the group's own object is just their
        // parent. WriteFormField later writes each button under the number given here.
        button.ObjNo = NextObjNo();
        AddPageAnnotation(button.ObjNo);
      }
    } else {
      AddPageAnnotation(queued.ObjNo);
    }
  }
}

// --- Texts ---

double TkwExPDFEngine::FieldTextRun(const Font& font, std::u16string_view text, double size, TFieldText* out) {
  // Returns the width of the text in points. With out null it only measures: no characters or
  // glyphs are recorded and no operators made. With out set it also appends the operators that
  // show the text and lists the fonts they name. Callers measure first, work out the start, then
  // call again to draw.
  const UnicodeString shown = Printable(text);
  const std::string sizeText = " " + Num(size) + " Tf ";
  double total = 0;
  // Lists a font once, because the list becomes the /Font resources of the appearance.
  const auto use = [&](int index) {
    if (out && std::find(out->Fonts.begin(), out->Fonts.end(), index) == out->Fonts.end())
      out->Fonts.push_back(index);
  };
  TkwStringAnalyzer analyzer;
  analyzer.StringAnalyze(
      shown, TBiDiMode::bdLeftToRight, font,
      [&](std::u16string_view run, int, int, TkwGlyphInfoList& glyphs, const TkwRunInfo& info,
          const std::vector<std::uint16_t>& logClust) {
        Font face = font;
        // A run may be mapped to another face than the field's, which is why one line of text can
        // need several fonts.
        face.SetName(info.MappedFontName);
        if (!info.ScriptProcessingRequired) {
          // Latin-1 characters in the simple WinAnsi font of the face.
          const int index = FontTableIndex(face, false);
          TkwPDFFont& pdf = GetPDFFont(index);
          const auto& widths = pdf.GetFontInfo().FfiWidths;
          std::string bytes;
          for (const char16_t c : run) {
            // The simple font has one byte per character, so a character above FF is shown as a
            // question mark.
            const char byte = c <= 0xFF ? char(c) : '?';
            bytes += byte;
            const std::size_t code = std::uint8_t(byte);
            if (code >= 32 && code - 32 < widths.size()) {
              // Widths are in thousandths of the em: 556 at 11 points adds 6.116 points.
              total += widths[code - 32] * size / 1000.0;
            } else {
              Font measured = face;
              measured.SetSize(int(std::lround(size)));
              total += GetWideTextExtent(std::u16string_view(&c, 1), measured).cx * 72.0 / kScreenPixelsPerInch;
            }
          }
          if (!out) return;
          pdf.AddUsedCharacters(run);
          use(index);
          out->Ops += "/F" + std::to_string(index) + sizeText + "(" + EscapePDFLiteral(bytes) + ") Tj ";
          return;
        }
        const int index = FontTableIndex(face, true);
        TkwPDFFont& pdf = GetPDFFont(index);
        // A face that cannot be embedded shows nothing of a shaped run.
        if (pdf.GetFontInfo().FfiType != TkwFontType::ftTrueType) return;
        // The advances are thousandths of the em as well, so both kinds of run add up in points.
        for (const TkwGlyphInfo& glyph : glyphs) total += glyph.FAdvWidth * size / 1000.0;
        if (!out || glyphs.empty()) return;
        // Recorded before the operators are made, so that the subset, the widths and the ToUnicode
        // map cover the glyphs shown.
        pdf.AddUsedGlyphs(run, glyphs, logClust);
        use(index);
        std::string hex;
        // The codes of a composite font are the glyph numbers themselves, two bytes each: glyph 36
        // is written as 0024.
        for (const TkwGlyphInfo& glyph : glyphs) hex += Hex4(glyph.FID);
        out->Ops += "/F" + std::to_string(index) + sizeText + "<" + hex + "> Tj ";
      },
      GetMapFont());
  return total;
}

// Gives the /Rect entry with its corners in ascending order, even for a rectangle stored the other
// way round. The size comes back in w and h and becomes the appearance's /BBox, so that the
// drawing fits the widget without scaling.
std::string TkwExPDFEngine::FieldRect(int pageNo, const TkwRect& rect, double& w, double& h) const {
  const double x1 = AnnotX(std::min(rect.Left, rect.Right)), x2 = AnnotX(std::max(rect.Left, rect.Right));
  const double y1 = AnnotY(pageNo, std::max(rect.Top, rect.Bottom));
  const double y2 = AnnotY(pageNo, std::min(rect.Top, rect.Bottom));
  w = x2 - x1;
  h = std::abs(y2 - y1);
  return "/Rect [ " + Num(x1) + " " + Num(std::min(y1, y2)) + " " + Num(x2) + " " + Num(std::max(y1, y2)) + " ] ";
}

std::string TkwExPDFEngine::FieldDA(const TkwPDFFormField& field, int objNo) {
  // The size goes in as the font has it and not through FontSize: a 0 here tells the reader to
  // choose the size itself. The font name must be found in the form's /DR, where WriteAcroForm
  // puts the FontIndex of the listed fields.
  const std::string da = "/F" + std::to_string(field.FontIndex) + " " + std::to_string(field.FieldFont.GetSize()) +
                         " Tf " + Rgb(field.FieldFont.GetColor()) + " rg";
  return "/DA <" + BytesHex(da, objNo) + "> ";
}

// Writes one form XObject and returns its number. The content names fonts as /F and the table
// index, so each font it uses has to be in the list or the text has no resource to draw with.
int TkwExPDFEngine::WriteAppearance(double w, double h, const std::string& content, const std::vector<int>& fonts) {
  const int objNo = NextObjNo();
  std::string resources = fonts.empty() ? "/ProcSet [ /PDF ]" : "/ProcSet [ /PDF /Text ] /Font <<";
  for (const int index : fonts) resources += " /F" + std::to_string(index) + " " + GetObjRef(GetFontTable()[std::size_t(index)]);
  if (!fonts.empty()) resources += " >>";
  WriteStreamObj(objNo,
                 "/Type /XObject /Subtype /Form /BBox [ 0 0 " + Num(w) + " " + Num(h) + " ] /Resources << " +
                     resources + " >> ",
                 {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()});
  return objNo;
}

// --- Fields ---

void TkwExPDFEngine::WriteFormFields() {
  // The position counts the queued fields, including those skipped here, so skipping one does not
  // shift the default names of the rest.
  for (std::size_t i = 0; i < FPDFFormFields.size(); ++i) {
    TQueuedField& queued = FPDFFormFields[i];
    // A field whose page was never written has no widget to show.
    if (queued.Listed) WriteFormField(queued.ObjNo, *queued.Field, int(i) + 1);
  }
}

// Writes one field under the number reserved when it was queued. The appearance streams go out
// first as objects of their own, since the dictionary needs their numbers; its text is put
// together last. Strings are encoded with the number of the object that holds them.
void TkwExPDFEngine::WriteFormField(int objNo, TkwPDFFormField& field, int position) {
  const Font& font = field.FieldFont;
  const double size = FontSize(font);
  const std::string fontColour = Rgb(font.GetColor()) + " rg";
  const std::string bg = Rgb(field.BackgroundColor), bc = Rgb(field.BorderColor);
  // Left open on purpose: the cases add entries such as /CA before they close it.
  const std::string mk = "/MK << /BG [ " + bg + " ] /BC [ " + bc + " ] ";
  const UnicodeString name = field.FieldName.empty() ? DefaultFieldName(field, position) : field.FieldName;
  const std::string title = "/T <" + TextStringToHex(name, objNo) + "> ";
  const std::string tooltip =
      field.AltFieldName.empty() ? std::string() : "/TU <" + TextStringToHex(field.AltFieldName, objNo) + "> ";
  // /F 4 is the annotation's print flag; without it the field would show on screen but not on
  // paper.
  const std::string tail = "/F 4 /Ff " + std::to_string(FormFieldFlags(field)) + CRLF;
  const auto hex = [&](const UnicodeString& text) { return "<" + TextStringToHex(text, objNo) + ">"; };
  // One line of text at (x, y) in the field's colour; x < 0 centres it in width w.
  const auto line = [&](const UnicodeString& text, double x, double y, double w, TFieldText& shown) {
    // The run is made apart from shown because its width has to be known before the position in
    // front of it can be written.
    TFieldText run;
    const double width = FieldTextRun(font, text, size, &run);
    if (x < 0) x = (w - width) / 2;
    // Tm sets the text matrix anew, so a line's position does not depend on the line before. The
    // colour is set again for the same reason.
    shown.Ops += fontColour + " 1 0 0 1 " + Num(x) + " " + Num(y) + " Tm " + run.Ops;
    for (const int f : run.Fonts) {
      if (std::find(shown.Fonts.begin(), shown.Fonts.end(), f) == shown.Fonts.end()) shown.Fonts.push_back(f);
    }
    return width;
  };
  // The baseline that centres a line of capitals in height h.
  const auto centred = [&](double h) { return (h - kCapHeight * size) / 2; };

  // PDF/A files hold the normal appearance only.
  const bool pdfa = IsPDFALevel(GetPDFPreferences().GetVersion());
  // For a radio group these stay unused, as each button has a rectangle and a size of its own.
  double w = 0, h = 0;
  const std::string rect = FieldRect(field.PageNo, field.Rect, w, h);
  std::string text;

  switch (field.GetKind()) {
    case TkwFormFieldKind::ffkPushButton: {
      auto& button = static_cast<TkwPDFPushButton&>(field);
      text = "/Type /Annot /Subtype /Widget " + rect + "/BS << /W 2 /S /B >> " + tooltip + FieldDA(field, objNo) +
             "/FT /Btn ";
      if (field.Visible) {
        // Draws one state of the button and returns its object number. The pressed state swaps the
        // two bevel colours.
        const auto look = [&](const UnicodeString& caption, bool pressed) {
          const std::string gray = "0.502 g", white = "1 g";
          // A 2 point line along the middle of the outer 2 points fills exactly that border, and
          // the bevel takes the next 2.
          std::string content = bg + " rg 0 0 " + Num(w) + " " + Num(h) + " re f " + bc + " RG 2 w " +
                                Box(1, 1, w - 2, h - 2) + " s " +
                                Bevel(w, h, 2, 2, pressed ? gray : white, pressed ? white : gray);
          TFieldText shown;
          // The clip of 4 points is border plus bevel. It is set before the shift, so a pressed
          // caption moves 2 right and 2 down while the clip stays in place.
          content += "q " + Box(4, 4, w - 8, h - 8) + " W n" + (pressed ? " 1 0 0 1 2 -2 cm" : "") + " BT ";
          // A state without a caption of its own shows the normal one.
          line(caption.empty() ? button.Caption : caption, -1, centred(h), w, shown);
          content += shown.Ops + "ET Q";
          return WriteAppearance(w, h, content, shown.Fonts);
        };
        const int normal = look(button.Caption, false);
        // The 0 is a placeholder and no object; the PDF/A branch below writes neither /D nor /R.
        const int down = pdfa ? 0 : look(button.DownCaption, true);
        const int rollover = pdfa ? 0 : look(button.RolloverCaption, false);
        text += mk;
        if (!button.DownCaption.empty()) text += "/AC " + hex(button.DownCaption) + " ";
        if (!button.RolloverCaption.empty()) text += "/RC " + hex(button.RolloverCaption) + " ";
        text += "/CA " + hex(button.Caption) + ">> /H /P /AP << /N ";
        // At PDF/A the normal appearance of a button is a dictionary of states, even with a single state.
        if (pdfa) {
          text += "<< /Off " + GetObjRef(normal) + " >> >> /AS /Off ";
        } else {
          text += GetObjRef(normal) + " /D " + GetObjRef(down) + " /R " + GetObjRef(rollover) + " >> ";
        }
      } else {
        text += "/H /N ";
      }
      text += title;
      // At PDF/A this is always baNone, as AddFormItem refuses a button with another action.
      switch (button.Action) {
        case TkwButtonAction::baReset:
          text += "/A << /S /ResetForm >> ";
          break;
        case TkwButtonAction::baSubmit:
          text += "/A << /S /SubmitForm ";
          // Without /Flags the form is submitted as FDF; 4 chooses HTML form data and 32 chooses
          // XFDF.
          if (button.SubmitFormat == TkwSubmitFormat::sfHTML) text += "/Flags 4 ";
          if (button.SubmitFormat == TkwSubmitFormat::sfXFDF) text += "/Flags 32 ";
          text += "/F " + hex(button.SubmitURL) + " >> ";
          break;
        case TkwButtonAction::baJavaScript:
          text += "/A << /S /JavaScript /JS " + hex(button.Script) + " >> ";
          break;
        case TkwButtonAction::baNone:
          break;
      }
      text += tail;
      break;
    }

    case TkwFormFieldKind::ffkCheckBox: {
      auto& box = static_cast<TkwPDFCheckBox&>(field);
      const UnicodeString mark(1, CheckMarkCharacter(box.Style));
      // Up to four drawings: on and off, normal and pressed. Their state names, /Yes and /Off,
      // must be the same in /N, /D, /V, /DV and /AS, or the reader finds no appearance for the
      // current state.
      const int normalOn = WriteMarkAppearance(field, mark, w, h, field.BackgroundColor, field.BorderColor, true, false);
      const int normalOff = WriteMarkAppearance(field, mark, w, h, field.BackgroundColor, field.BorderColor, false, false);
      const int downOn =
          pdfa ? 0 : WriteMarkAppearance(field, mark, w, h, field.BackgroundColor, field.BorderColor, true, true);
      const int downOff =
          pdfa ? 0 : WriteMarkAppearance(field, mark, w, h, field.BackgroundColor, field.BorderColor, false, true);
      const std::string downStates =
          pdfa ? std::string() : " /D << /Yes " + GetObjRef(downOn) + " /Off " + GetObjRef(downOff) + " >>";
      const std::string state = box.Checked ? "/Yes" : "/Off";
      text = "/Type /Annot " + rect + "/BS << /W 1 /S /S >> /H /N /FT /Btn /Subtype /Widget " + tooltip +
             FieldDA(field, objNo) + "/MK << /BC [ " + bc + " ] /BG [ " + bg + " ] /CA " +
             hex(UnicodeString(1, char16_t(CheckMarkCode(box.Style)))) + ">> /AP << /N << /Yes " +
             GetObjRef(normalOn) + " /Off " + GetObjRef(normalOff) + " >>" + downStates + " >> " + title + "/V " + state + " /DV " + state + " /AS " + state + " " + tail;
      break;
    }

    case TkwFormFieldKind::ffkRadioGroup: {
      auto& group = static_cast<TkwPDFRadioGroup&>(field);
      const UnicodeString mark(1, CheckMarkCharacter(group.Style));
      const UnicodeString code(1, char16_t(CheckMarkCode(group.Style)));
      // Page numbers start at 1 and the list at 0. One page serves the whole group, since its
      // buttons are placed while a single page is current.
      const int pageObj = GetPageList()[std::size_t(field.PageNo - 1)]->GetObjNo();
      std::string kids;
      for (std::size_t i = 0; i < group.Buttons.size(); ++i) {
        const TkwPDFRadioButton& button = group.Buttons[i];
        double bw = 0, bh = 0;
        const std::string buttonRect = FieldRect(button.PageNo, button.Rect, bw, bh);
        const int normalOn = WriteMarkAppearance(field, mark, bw, bh, button.BackgroundColor, button.BorderColor, true, false);
        const int normalOff = WriteMarkAppearance(field, mark, bw, bh, button.BackgroundColor, button.BorderColor, false, false);
        // The name of the button's on state, used alike in /N, /D and /AS. The group's /V picks a
        // button by it.
        const std::string on = ExportName(button.Value, i);
        std::string downStates;
        if (!pdfa) {
          const int downOn =
              WriteMarkAppearance(field, mark, bw, bh, button.BackgroundColor, button.BorderColor, true, true);
          const int downOff =
              WriteMarkAppearance(field, mark, bw, bh, button.BackgroundColor, button.BorderColor, false, true);
          downStates = " /D << " + on + " " + GetObjRef(downOn) + " /Off " + GetObjRef(downOff) + " >>";
        }
        const std::string widget =
            "/Type /Annot /Subtype /Widget /P " + GetObjRef(pageObj) + " " + buttonRect + "/Parent " +
            GetObjRef(objNo) + " /MK << /BG [ " + Rgb(button.BackgroundColor) + " ] /BC [ " +
            Rgb(button.BorderColor) + " ] /CA <" + TextStringToHex(code, button.ObjNo) + "> >> /AS " +
            (int(i) == group.SelectedIndex ? on : "/Off") + " /F 4 /AP << /N << " + on + " " + GetObjRef(normalOn) +
            " /Off " + GetObjRef(normalOff) + " >>" + downStates + " >>" + CRLF;
        WriteObjStr(widget, button.ObjNo, true);
        kids += " " + GetObjRef(button.ObjNo);
      }
      if (group.SelectedIndex >= 0) {
        // Built from the same value and index as the button's on state, so an unnamed second
        // button gives /2 in both places.
        const std::string selected =
            ExportName(group.Buttons[std::size_t(group.SelectedIndex)].Value, std::size_t(group.SelectedIndex));
        text += "/DV " + selected + " /V " + selected + " ";
      }
      // The common tail is not used here: its /F entry belongs to an annotation, and the group is
      // none. The buttons carry /F themselves.
      text += title + tooltip + FieldDA(field, objNo) + "/FT /Btn /Kids [" + kids + " ] /Ff " +
              std::to_string(FormFieldFlags(field)) + CRLF;
      break;
    }

    case TkwFormFieldKind::ffkTextField: {
      auto& box = static_cast<TkwPDFTextField&>(field);
      std::string content = bg + " rg 0 0 " + Num(w) + " " + Num(h) + " re f ";
      if (box.ShowBorder) content += bc + " RG 0.5 0.5 " + Num(w - 1) + " " + Num(h - 1) + " re S ";
      // /Tx BMC to EMC encloses the part of the appearance that a reader replaces when the value
      // changes; background and border stay outside it.
      content += "/Tx BMC q " + Box(1, 1, w - 2, h - 2) + " W n BT ";
      TFieldText shown;
      // A password is shown as one asterisk per character.
      const UnicodeString value = box.Password ? UnicodeString(field.Value.size(), u'*') : field.Value;
      // Where a line of the given width starts.
      const auto start = [&](double width) {
        // With w 100 and a text 40 wide, the start is 2 for left, 58 for right and 30 for centred.
        return box.Alignment == TkwFieldAlignment::faLeft    ? 2
               : box.Alignment == TkwFieldAlignment::faRight ? w - 2 - width
                                                             : (w - width) / 2;
      };
      if (box.Multiline) {
        const double step = kLineSpacing * size;
        Font measured = font;
        measured.SetSize(int(std::lround(size)));
        std::vector<UnicodeString> lines;
        // The text width is w less 2 points on each side, divided by the multiplier because
        // WrapText measures in pixels. The lower bound of 1 keeps the width positive in a very
        // narrow field.
        const double width = std::max(1.0, (w - 4) / GetPixelToPointMultiplier());
        if (!value.empty()) WrapText(value, lines, measured, false, width, width);
        // The first baseline is one line step below the top edge.
        double y = h - step;
        for (UnicodeString& each : lines) {
          while (!each.empty() && (each.back() == u'\r' || each.back() == u'\n' || each.back() == u' ')) each.pop_back();
          // An empty line draws nothing but still moves y on, so blank lines in the value keep
          // their height.
          if (!each.empty()) line(each, start(FieldTextRun(font, each, size, nullptr)), y, w, shown);
          y -= step;
          // Stops once a line would lie wholly below the field. With h 30 and size 10 the
          // baselines are 18.5, 7 and -4.5; the next, -16, ends the loop. The clip cuts what
          // reaches over the edge.
          if (y < -size) break;
        }
      } else if (!value.empty()) {
        line(value, start(FieldTextRun(font, value, size, nullptr)), centred(h), w, shown);
      }
      content += shown.Ops + "ET Q EMC";
      const int normal = WriteAppearance(w, h, content, shown.Fonts);
      // The alignment the reader uses when it lays the text out again; it has to match the one
      // drawn here, or the text would jump on editing.
      const char* quadding = box.Alignment == TkwFieldAlignment::faRight    ? "2"
                             : box.Alignment == TkwFieldAlignment::faCenter ? "1"
                                                                            : "0";
      text = "/Type /Annot /Subtype /Widget /BS << /W 1 /S /S >> /MK << " +
             (box.ShowBorder ? "/BC [ " + bc + " ] " : std::string()) + "/BG [ " + bg + " ] >> " + rect + tooltip +
             FieldDA(field, objNo) + "/FT /Tx /Q " + quadding + " /V " + hex(field.Value) + " /DV " +
             hex(field.Value) + " /AP << /N " + GetObjRef(normal) + " >> " + title;
      // A negative length means no limit and writes no entry, whereas 0 is written as a limit.
      if (box.MaxLength >= 0) text += "/MaxLen " + std::to_string(box.MaxLength) + " ";
      text += tail;
      break;
    }

    case TkwFormFieldKind::ffkComboBox:
    case TkwFormFieldKind::ffkListBox: {
      const bool combo = field.GetKind() == TkwFormFieldKind::ffkComboBox;
      const std::vector<UnicodeString>& options =
          combo ? static_cast<TkwPDFComboBox&>(field).Options : static_cast<TkwPDFListBox&>(field).Options;
      // A 1 point border with a 1 point bevel inside it, darker at the top left so that the field
      // looks sunken. The clip then starts at 2 points.
      std::string content = bg + " rg 0 0 " + Num(w) + " " + Num(h) + " re f " + bc + " RG 1 w 0.5 0.5 " +
                            Num(w - 1) + " " + Num(h - 1) + " re s " + Bevel(w, h, 1, 1, "0.502 g", "0.7529 g") +
                            "/Tx BMC q " + Box(2, 2, w - 4, h - 4) + " W n ";
      TFieldText shown;
      UnicodeString value;
      if (combo) {
        const auto& box = static_cast<TkwPDFComboBox&>(field);
        // A valid index wins, then the field's own value, then the word Choice. The result is both
        // drawn and written as /V.
        value = box.SelectedIndex >= 0 && std::size_t(box.SelectedIndex) < options.size()
                    ? options[std::size_t(box.SelectedIndex)]
                    : !field.Value.empty() ? field.Value
                                           : UnicodeString(u"Choice");
        content += "BT ";
        line(value, 4, centred(h), w, shown);
      } else if (!options.empty()) {
        // The options from the top while they fit; the chosen one (the field's value) white on a navy bar.
        const double step = kLineSpacing * size;
        // The chosen option is found by its text. Of equal options the first gets the bar, and a
        // value not among the options leaves no bar.
        const auto chosen = std::find(options.begin(), options.end(), field.Value);
        double y = h - 2 - size;
        std::string bars;
        std::string lines;
        // The first option is drawn whatever the height. With h 40 and size 10 the baselines are
        // 28, 16.5, 5 and -6.5; the next would be -18, below -10, so the loop ends after four.
        for (std::size_t i = 0; i < options.size() && (i == 0 || y - step > -size); ++i) {
          if (i > 0) y -= step;
          if (options.begin() + std::ptrdiff_t(i) == chosen) {
            // The bar is as high as the line step, so the bars of neighbouring lines would just
            // touch: for size 10 and a baseline of 28 it covers 24.5 to 36.
            bars += "0 0 0.502 rg " + Box(2, y - (step - size) - 0.2 * size, w - 4, step) + " f ";
            // Drawn without the line helper, which would set the field's colour in place of white.
            // The fonts still have to be merged into shown by hand.
            TFieldText selected;
            FieldTextRun(font, options[i], size, &selected);
            lines += "1 g 1 0 0 1 2 " + Num(y) + " Tm " + selected.Ops;
            for (const int f : selected.Fonts)
              if (std::find(shown.Fonts.begin(), shown.Fonts.end(), f) == shown.Fonts.end()) shown.Fonts.push_back(f);
          } else {
            line(options[i], 2, y, w, shown);
          }
        }
        // The bars come before BT because paths may not be drawn inside a text object, and so that
        // the text lies on top of them. The other options follow from shown.Ops, and each sets its
        // own colour again after the white.
        content += bars + "BT " + lines;
        value = field.Value;
      } else {
        // An empty list still opens a text object, to match the ET written below.
        content += "BT ";
      }
      content += shown.Ops + "ET Q EMC";
      const int normal = WriteAppearance(w, h, content, shown.Fonts);
      std::string opt = "/Opt [";
      for (const UnicodeString& option : options) opt += " " + hex(option);
      opt += " ] ";
      text = "/Type /Annot /Subtype /Widget " + rect + "/BS << /W 1 /S /" + (combo ? "S" : "I") + " >> " + opt +
             tooltip + FieldDA(field, objNo) + "/FT /Ch " + mk + ">> /AP << /N " + GetObjRef(normal) + " >> " + title;
      // A combo box always has a value, if only the word Choice; a list box without one gets
      // neither /V nor /DV.
      if (combo || !value.empty()) text += "/V " + hex(value) + " /DV " + hex(value) + " ";
      text += tail;
      break;
    }

    case TkwFormFieldKind::ffkNone:
      text = "/Type /Annot /Subtype /Widget " + rect + tooltip + FieldDA(field, objNo) + mk + ">> " + title + tail;
      break;
  }
  WriteObjStr(text, objNo, true);
}

// Draws one state of a check box or radio button and returns its object number. The colours are
// parameters because each radio button has its own, while the font comes from the field.
int TkwExPDFEngine::WriteMarkAppearance(const TkwPDFFormField& field, const UnicodeString& mark, double w, double h,
                                        TColor background, TColor border, bool on, bool down) {
  const std::string bg = Rgb(background), bc = Rgb(border);
  std::string content;
  if (down) {
    // The pressed state is edged in black in place of the border colour.
    content = bg + " rg 0 w 0.6 0.6 " + Num(w - 1) + " " + Num(h - 1) + " re f " + bc + " RG 0 0 " + Num(w) + " " +
              Num(h) + " re f 0 G 1 w 0.5 0.5 " + Num(w - 1) + " " + Num(h - 1) + " re s";
  } else {
    content = bg + " rg 0 w 0.6 0.6 " + Num(w - 2) + " " + Num(h - 2) + " re f " + bc + " RG 1 w 0.5 0.5 " +
              Num(w - 1) + " " + Num(h - 1) + " re s";
  }
  TFieldText shown;
  if (on) {
    // The mark centred in the box.
    const double size = FontSize(field.FieldFont);
    // FieldTextRun measures and draws in one call here, as the operators carry no position; the Tm
    // placed before them centres the mark. An off state skips this, so shown stays empty and the
    // appearance has no font resources.
    const double width = FieldTextRun(field.FieldFont, mark, size, &shown);
    content += " q " + Box(1, 1, w - 2, h - 2) + " W n BT " + Rgb(field.FieldFont.GetColor()) + " rg 1 0 0 1 " +
               Num((w - width) / 2) + " " + Num((h - kCapHeight * size) / 2) + " Tm " + shown.Ops + "ET Q";
  }
  return WriteAppearance(w, h, content, shown.Fonts);
}

// --- The AcroForm dictionary ---

void TkwExPDFEngine::WriteAcroForm() {
  // Must run after the pages have taken up their fields, since the fields not marked Listed are
  // left out.
  std::string fields;
  std::vector<int> fonts;
  for (const TQueuedField& queued : FPDFFormFields) {
    if (!queued.Listed) continue;
    fields += " " + GetObjRef(queued.ObjNo);
    if (std::find(fonts.begin(), fonts.end(), queued.Field->FontIndex) == fonts.end())
      fonts.push_back(queued.Field->FontIndex);
  }
  if (FSigning) {
    // The signature's objects are made along with its page, so a number still at 0 means that the
    // page was never written. The exception comes before the form takes an object number.
    if (FSigning->SigDictObj == 0) {
      throw EPDFSignatureError("The signature field's page " + std::to_string(FSigning->SigPageNumber) +
                               " is not among the document's pages");
    }
    fields += " " + GetObjRef(FSigning->SigObjNumber);
  }
  FAcroForms = NextObjNo();
  if (FSigning) FSigning->AcroFormObj = FAcroForms;
  // The engine has drawn the appearances itself, so the reader need not build them.
  std::string text = "/Fields [" + fields + " ] /NeedAppearances false";
  // Bit 1 says that the document holds a signature, bit 2 that it may only be changed by
  // appending; together they make 3.
  if (FSigning) text += " /SigFlags 3";
  if (!fonts.empty()) {
    // The form-wide /DA is a fallback, as the fields written here carry their own. /DR needs just
    // the fonts those name; fonts used inside an appearance are in its own resources.
    text += " /DA <" + BytesHex("/F" + std::to_string(fonts.front()) + " 12 Tf 0 g", FAcroForms) + "> /DR << /Font <<";
    for (const int index : fonts) text += " /F" + std::to_string(index) + " " + GetObjRef(GetFontTable()[std::size_t(index)]);
    text += " >> >>";
  }
  WriteObjStr(text + CRLF, FAcroForms, true);
}

}  // namespace kw::writer
