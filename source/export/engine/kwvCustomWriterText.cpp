// The engine's text services: measuring, word wrap, variables, link detection, right-to-left reordering
// and the order of text items.

#include <algorithm>
#include <map>
#include <utility>

#include "Fonts.h"
#include "Numbers.h"
#include "kwvCustomWriterHelper.h"
#include "kwvUtils.h"

namespace kw::writer {

namespace {

constexpr char16_t CR = u'\r';
constexpr char16_t LF = u'\n';

// The first half of a surrogate pair; a cut directly after it would split one character in two.
bool IsHighSurrogate(char16_t c) noexcept { return c >= 0xD800 && c <= 0xDBFF; }

bool IsLineEnd(char16_t c) noexcept { return c == LF || c == CR; }

// The characters that end a word. Tabs and other blanks are not among them and stay inside the
// word.
bool IsBreakChar(char16_t c) noexcept { return c == 0 || c == LF || c == CR || c == u' '; }

// A list of lines as the wrap sees it.
template <typename List>
struct LineList;

// Lets one wrap routine work on both kinds of list. It holds a reference, so the caller's list is
// edited directly. Last, SetLast and DeleteLast need a list that is not empty.
template <>
struct LineList<TWideStrings> {
  TWideStrings& L;
  int Count() const { return L.Count(); }
  UnicodeString Last() const { return L.Get(L.Count() - 1); }
  void SetLast(const UnicodeString& s) { L.Put(L.Count() - 1, s); }
  void Add(const UnicodeString& s) { L.Add(s); }
  void DeleteLast() { L.Delete(L.Count() - 1); }
};

template <>
struct LineList<std::vector<UnicodeString>> {
  std::vector<UnicodeString>& L;
  int Count() const { return static_cast<int>(L.size()); }
  UnicodeString Last() const { return L.back(); }
  void SetLast(const UnicodeString& s) { L.back() = s; }
  void Add(const UnicodeString& s) { L.push_back(s); }
  void DeleteLast() { L.pop_back(); }
};

// Wraps greedily, continuing the last line already in the list. A word carries its trailing blank
// with it, so joining the lines loses no blanks. A line end is stored as CR LF at the end of its
// line.
template <typename List>
void WrapInto(std::u16string_view text, LineList<List> lines, const FontFace& face, double firstLineWidth,
              double width) {
  // Words are measured as they are; an empty piece takes no room.
  const auto measure = [&face](std::u16string_view s) -> double {
    if (s.empty()) return 0;
    // A stored line end takes no width, so it is cut off before measuring.
    if (s.size() >= 2 && s[s.size() - 2] == CR && s.back() == LF) s.remove_suffix(2);
    return face.GetTextWidth(s);
  };
  // With at most one line the text is still on the first line, which may have its own width. A
  // first line width of 60 with 25 already used leaves 35.
  double room = lines.Count() <= 1 ? firstLineWidth : width;
  if (lines.Count() > 0) room -= measure(lines.Last());

  // The longest prefix of s no wider than width, at least one character (a surrogate pair stays whole).
  const auto fittingPrefix = [&](std::u16string_view s) -> std::size_t {
    std::size_t lo = 0;
    std::size_t hi = s.size();
    while (lo < hi) {
      // Rounded up, so that lo = mid makes progress when two candidates are left. The search
      // relies on longer prefixes not being narrower.
      const std::size_t mid = lo + (hi - lo + 1) / 2;
      if (measure(s.substr(0, mid)) <= width) lo = mid;
      else hi = mid - 1;
    }
    // Steps back rather than cutting between the halves of a pair.
    if (lo > 0 && lo < s.size() && IsHighSurrogate(s[lo - 1])) --lo;
    // At least one character is returned, or the loop that cuts long words would not advance.
    if (lo == 0) lo = (s.size() >= 2 && IsHighSurrogate(s[0])) ? 2 : 1;
    return lo;
  };

  const std::size_t n = text.size();
  std::size_t s = 0;  // the current word starts at index s
  bool afterBreak = false;
  for (std::size_t i = 0; i < n; ++i) {
    const char16_t c = text[i];
    const bool last = i + 1 == n;
    // The LF of a CR LF pair belongs to the break before it.
    if (afterBreak && c == LF && i > 0 && text[i - 1] == CR) {
      // Without this skip CR LF would count as two line ends and leave an empty line.
      s = i + 1;
      afterBreak = false;
      continue;
    }
    // Right after a break a blank starts the next word; a line end still ends the line.
    if (!last && (!IsBreakChar(c) || (afterBreak && !IsLineEnd(c)))) {
      afterBreak = false;
      continue;
    }
    // A blank belongs to the word it ends, a line end does not. In "a  b" the words are "a " and "
    // b", as the second blank opens the next word.
    const std::size_t wordEnd = IsLineEnd(c) ? i : i + 1;
    std::u16string_view word = text.substr(s, wordEnd > s ? wordEnd - s : 0);
    double w = measure(word);
    // A piece without width adds nothing, but a line end behind it is still handled below.
    if (w == 0) {
    } else if (w > room) {
      // A fresh empty line (after a line break) takes the first piece rather than staying empty.
      bool fillLast = lines.Count() > 0 && lines.Last().empty() && room >= width;
      const auto put = [&](std::u16string_view piece) {
        if (fillLast) lines.SetLast(UnicodeString(piece));
        else lines.Add(UnicodeString(piece));
        fillLast = false;
      };
      // A word wider than a full line is cut into pieces. At width 50, twelve characters of 10
      // each become pieces of 5, 5 and 2, leaving a room of 30.
      while (w > width) {
        const std::size_t cut = fittingPrefix(word);
        if (cut >= word.size()) break;  // one character wider than the width has a line of its own
        put(word.substr(0, cut));
        word.remove_prefix(cut);
        w = measure(word);
      }
      put(word);
      // Negative after a single character wider than the line, which sends the next word to a new
      // line.
      room = width - w;
    } else {
      if (lines.Count() == 0) lines.Add(UnicodeString(word));
      else lines.SetLast(lines.Last() + UnicodeString(word));
      room -= w;
    }
    if (IsLineEnd(c)) {
      // CR, LF and CR LF are all stored as CR LF, and an empty line is opened for what follows.
      if (lines.Count() == 0) lines.Add(u"\r\n");
      else lines.SetLast(lines.Last() + u"\r\n");
      lines.Add(UnicodeString());
      room = width;
    }
    afterBreak = true;
    s = i + 1;
  }
  // Removes the line opened by a closing line end, so "a" with a line end gives one line, not two.
  if (lines.Count() > 0 && lines.Last().empty()) lines.DeleteLast();
}

// Letters outside ASCII stay as they are and the length does not change, so positions in lowered
// text also hold in the original.
char16_t LowerAscii(char16_t c) noexcept { return c >= u'A' && c <= u'Z' ? c + (u'a' - u'A') : c; }

bool IsAsciiLetterOrDigit(char16_t c) noexcept {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
}

// The characters FindNextLink walks back over from an at sign to find where the address starts.
bool IsAddressChar(char16_t c) noexcept {
  return IsAsciiLetterOrDigit(c) || c == u'-' || c == u'.' || c == u'_';
}

// A link that is not a path ends before the first character outside this set, such as a blank or a
// quote.
bool IsLinkChar(char16_t c) noexcept {
  constexpr std::u16string_view kMarks = u"%&+,-./:;=?@_";
  return IsAsciiLetterOrDigit(c) || kMarks.find(c) != std::u16string_view::npos;
}

bool EqualsNoCase(std::u16string_view a, std::u16string_view b) noexcept {
  // The sizes must be compared first, since std::equal reads as many characters from b as a has.
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) {
           return LowerAscii(x) == LowerAscii(y);
         });
}

}  // namespace

// Empty text counts as width 1 with the height of a blank, so an empty line still takes up a line.
// A closing CR LF is not measured.
TSize TkwCustomDocumentEngine::GetTextExtent(std::u16string_view text, const Font& font) const {
  const auto face = Fonts::GetFace(font);
  if (text.empty()) return {1, face->GetTextExtent(u" ").cy};
  if (text.size() >= 2 && text[text.size() - 2] == CR && text.back() == LF) text.remove_suffix(2);
  return face->GetTextExtent(text);
}

// Measures the text exactly as given, without the special cases of GetTextExtent.
TSize TkwCustomDocumentEngine::GetWideTextExtent(std::u16string_view text, const Font& font) const {
  return Fonts::GetFace(font)->GetTextExtent(text);
}

// With auto adjust the list is replaced by one unwrapped line and the width it needs is returned.
// Otherwise the text is wrapped onto the lines already there and the rounded width comes back.
int TkwCustomDocumentEngine::WrapWideText(std::u16string_view text, TWideStrings& lines, const Font& font,
                                          bool autoAdjust, double firstLineWidth, double width) const {
  if (autoAdjust) {
    lines.Clear();
    lines.Add(UnicodeString(text));
    // A blank and the pen's width on both sides are added as slack: 84 with the blank and a pen of
    // 1 give 86.
    return RoundInt(GetTextExtent(UnicodeString(text) + u" ", font).cx + 2.0 * FPen.Width);
  }
  const int result = RoundInt(width);
  // Written as a negation so that a width that is not a number is refused as well. The lines then
  // stay as they were.
  if (!(width > 0)) return result;
  WrapInto(text, LineList<TWideStrings>{lines}, *Fonts::GetFace(font), firstLineWidth, width);
  return result;
}

int TkwCustomDocumentEngine::WrapText(std::u16string_view text, std::vector<UnicodeString>& lines,
                                      const Font& font, bool autoAdjust, double firstLineWidth,
                                      double width) const {
  if (autoAdjust) {
    lines.assign(1, UnicodeString(text));
    return RoundInt(GetTextExtent(UnicodeString(text) + u" ", font).cx + 2.0 * FPen.Width);
  }
  const int result = RoundInt(width);
  if (!(width > 0)) return result;
  // The wrap starts from one empty line. If the first word does not fit a shortened first line,
  // that line stays empty and the word goes to the second, which tells the caller that nothing
  // fits beside the earlier text.
  if (lines.empty()) lines.emplace_back();
  WrapInto(text, LineList<std::vector<UnicodeString>>{lines}, *Fonts::GetFace(font), firstLineWidth, width);
  return result;
}

// Uses the page state at the moment of the call, so text meant for a certain page must come here
// while that page is current.
UnicodeString TkwCustomDocumentEngine::ReplacePageVariables(std::u16string_view text) {
  if (text.find(u"<%") == std::u16string_view::npos) return UnicodeString(text);  // no variable: as it is
  const auto number = [](int value) {
    const std::string s = std::to_string(value);
    return UnicodeString(s.begin(), s.end());
  };
  UnicodeString out = ReplaceTextNoCase(text, u"<%Pg#%>", number(FCurrentPage));
  return ReplaceTextNoCase(out, u"<%PgCnt%>", number(FPageCount));
}

// Fills in page variables if asked, then dates and document information, and leaves the remaining
// names to the FOnCalcVariables handler. Without page variables the page names survive, so a later
// call can fill them in when the page is known, as TextOut and RenderTable do.
UnicodeString TkwCustomDocumentEngine::CalculateVariables(std::u16string_view text, bool withPageVariables) {
  if (!FPreferences->GetCalculateVariables() || text.empty()) return UnicodeString(text);
  UnicodeString out = withPageVariables ? ReplacePageVariables(text) : UnicodeString(text);

  if (out.find(u"<%") != UnicodeString::npos) {
    // Read once, so the date and time variables of one text agree. A clock that has been set takes
    // the place of local time.
    const DateTimeParts now = FClock ? FClock() : LocalNow();
    const std::pair<std::u16string_view, std::u16string_view> dates[] = {
        {u"<%ShortDate%>", u"dd/MM/yyyy"},
        {u"<%ShortTime%>", u"HH:mm"},
        {u"<%LongDate%>", u"dddd, d MMMM yyyy"},
        {u"<%LongTime%>", u"HH:mm:ss"},
    };
    for (const auto& [name, picture] : dates) {
      out = ReplaceTextNoCase(out, name, FormatDateTimePicture(picture, now));
    }
    // The replacements run one after another, so an author text that contains the title variable
    // has it filled in as well.
    out = ReplaceTextNoCase(out, u"<%Author%>", FDocInfo.GetAuthor());
    out = ReplaceTextNoCase(out, u"<%Creator%>", FDocInfo.GetCreator());
    out = ReplaceTextNoCase(out, u"<%Subject%>", FDocInfo.GetSubject());
    out = ReplaceTextNoCase(out, u"<%Title%>", FDocInfo.GetTitle());
  }
  if (!FOnCalcVariables) return out;

  // The key keeps its case, so names that differ just in case are asked separately.
  std::map<UnicodeString, UnicodeString> values;  // asked once per name
  std::size_t from = 0;
  while (true) {
    const std::size_t open = out.find(u"<%", from);
    if (open == UnicodeString::npos) break;
    const std::size_t close = out.find(u"%>", open + 2);
    if (close == UnicodeString::npos) break;
    if (close - open < 3) {  // "<%%>"
      from = open + 2;
      continue;
    }
    const std::size_t inner = out.find(u"<%", open + 2);
    // In "<%a<%b%>" the name is b, and the outer opening stays as plain text. When there is no
    // inner opening, npos is larger than close and the test fails.
    if (inner < close) {  // the innermost opening belongs to this close
      from = inner;
      continue;
    }
    const UnicodeString name = out.substr(open + 2, close - open - 2);
    // Page names are left standing and not offered to the handler.
    if (EqualsNoCase(name, u"Pg#") || EqualsNoCase(name, u"PgCnt")) {
      from = close + 2;
      continue;
    }
    auto found = values.find(name);
    if (found == values.end()) {
      UnicodeString value;
      FOnCalcVariables(*this, name, value);
      found = values.emplace(name, std::move(value)).first;
    }
    // A name the handler gives no value for is replaced by nothing and so disappears from the
    // text.
    out.replace(open, close + 2 - open, found->second);
    // Continues behind the inserted value, so a value that itself contains a variable is not
    // expanded again and cannot keep the loop going.
    from = open + found->second.size();
  }
  return out;
}

// Looks from pos, counted from 1, for the nearest mail address, path or web link. On success pos
// moves to the start of the link, not past it, so a caller that goes on must add the link's
// length. With no candidate link is empty and pos is unchanged.
void TkwCustomDocumentEngine::FindNextLink(std::u16string_view text, int& pos, UnicodeString& link) {
  link.clear();
  const int length = static_cast<int>(text.size());
  const int start = pos <= 0 ? 1 : pos;  // 1-based, in text
  if (start > length) return;
  // Holds the text from start on, so position j in lower is start + j - 1 in text.
  UnicodeString lower(text.substr(static_cast<std::size_t>(start - 1)));
  for (char16_t& c : lower) c = LowerAscii(c);
  const int searched = static_cast<int>(lower.size());

  // b: 1-based start of the earliest candidate in lower; searched while there is none.
  int b = searched;
  bool path = false;
  enum class Marker { Mail, Path, Web };
  const std::pair<std::u16string_view, Marker> markers[] = {
      {u"@", Marker::Mail}, {u":\\", Marker::Path}, {u"https://", Marker::Web}};
  // The candidate with the smallest start wins, and a later marker has to begin strictly earlier
  // to replace it.
  for (const auto& [marker, kind] : markers) {
    const std::size_t at = lower.find(marker);
    if (at == UnicodeString::npos) continue;
    int k = static_cast<int>(at) + 1;
    if (!(k < b)) continue;
    if (kind == Marker::Mail) {
      const bool dot = lower.find(u'.', at) != UnicodeString::npos;
      if (!dot) return;  // an address needs a dot in its domain
      while (k > 1 && IsAddressChar(lower[k - 2])) --k;
    } else if (kind == Marker::Path) {
      --k;  // the drive letter
    }
    // A path marker at the very beginning has no drive letter; k is then 0 and the candidate is
    // refused.
    if (k > 0 && k < b) {
      b = k;
      path = kind == Marker::Path;
    }
  }
  if (b == searched) return;

  // With start 10 and a candidate at 5 the link begins at 14 in text.
  const int first = start + b - 1;  // in text
  int end = first;
  if (path) {
    const int bad = FindInvalidExtensionChar(lower);  // in lower; length + 1 when the extension is clean
    // The end is exclusive. Without a position end is 0, so link stays empty although pos has
    // moved to the path.
    end = bad > 0 ? start + bad - 1 : 0;
  } else {
    while (end <= length && IsLinkChar(text[end - 1])) ++end;
  }
  pos = first;
  if (end > first) link = UnicodeString(text.substr(first - 1, end - first));
}

// The Unicode ranges U+0590 to U+06FF, U+FB1E to U+FDFF and U+FE70 to U+FEFF, which cover Hebrew,
// Arabic and their presentation forms.
bool TkwCustomDocumentEngine::IsRTLChar(char16_t c) noexcept {
  return (c >= 1424 && c <= 1791) || (c >= 64286 && c <= 65023) || (c >= 65136 && c <= 65279);
}

// Printable ASCII that is neither letter nor digit, the blank included. Punctuation outside ASCII
// counts as left-to-right text in ReorderBiDiText.
bool TkwCustomDocumentEngine::IsNeutralChar(char16_t c) noexcept {
  return (c >= 32 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) || (c >= 123 && c <= 126);
}

// Turns text from reading order into display order from left to right. Characters are gathered
// into runs of one kind, and a run is placed when the kind changes. With X and Y as right-to-left
// letters, "ab XY" becomes "ab YX" and "XY 12" becomes "12 YX". Text without such letters comes
// back unchanged.
UnicodeString TkwCustomDocumentEngine::ReorderBiDiText(std::u16string_view input) {
  if (std::none_of(input.begin(), input.end(), IsRTLChar)) return UnicodeString(input);

  // Separators that keep a number together, and the currency sign.
  constexpr char16_t kThousand = u',', kDecimal = u'.', kDollar = u'$', kDate = u'/', kTime = u':';
  constexpr char16_t kCurrency = u'$';
  enum class Kind { None, Digit, Neutral, RTL, Other };

  UnicodeString text(input);
  std::vector<UnicodeString> segments;  // S
  std::size_t x = 0;                    // where right-to-left pieces go in
  UnicodeString pending;                // P: left-to-right text not yet a segment
  UnicodeString run;                    // R
  UnicodeString number;                 // N: a number with its separators, read before R
  Kind previous = Kind::None;

  // True while left-to-right text is waiting or nothing has been placed yet; runs then go to the
  // end of pending instead of in at x.
  const auto ltrContext = [&] { return !pending.empty() || segments.empty(); };
  const auto insertAtX = [&](UnicodeString s) {
    // Since x stays put, a new piece lands to the left of the ones before it, which gives the
    // right-to-left order of words.
    segments.insert(segments.begin() + static_cast<std::ptrdiff_t>(std::min(x, segments.size())),
                    std::move(s));
  };
  // N goes wherever R goes, in front of it, so that nothing held in N is lost.
  const auto appendRun = [&] {
    pending += number + run;
    number.clear();
  };
  const auto insertNumberAndRun = [&] {
    insertAtX(number + run);
    number.clear();
  };
  // Closes the waiting left-to-right text as a segment and moves x behind it, so right-to-left
  // pieces that follow stay to its right.
  const auto flush = [&] {
    appendRun();
    segments.push_back(std::move(pending));
    pending.clear();
    x = segments.size();
  };

  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n; ++i) {
    char16_t c = text[i];
    const Kind kind = IsDigitChar(c)     ? Kind::Digit
                      : IsRTLChar(c)     ? Kind::RTL
                      : IsNeutralChar(c) ? Kind::Neutral
                                         : Kind::Other;
    // Brackets are mirrored once a segment exists, because the side they open to changes with the
    // order. The last two characters are left as they are.
    if (kind == Kind::Neutral && !segments.empty() && i + 2 < n) {
      static constexpr std::u16string_view kOpen = u"(<[{", kClose = u")>]}";
      if (const auto o = kOpen.find(c); o != std::u16string_view::npos) c = text[i] = kClose[o];
      else if (const auto e = kClose.find(c); e != std::u16string_view::npos) c = text[i] = kOpen[e];
    }
    bool consumed = false;
    // The finished run is placed according to its own kind and the one that follows, and then
    // cleared.
    if (kind != previous && previous != Kind::None) {
      switch (kind) {
        case Kind::Digit:
          if (previous == Kind::Neutral) {
            if (ltrContext()) appendRun();
            else if (number.empty()) insertAtX(run);
            else number += run;  // the blanks between number parts stay with the number
          } else if (previous == Kind::RTL) {
            insertAtX(run);
          } else {
            appendRun();
          }
          break;
        case Kind::Neutral:
          if (previous == Kind::Digit) {
            // A separator between digits does not end the number: for "12/05" in right-to-left
            // text, N holds "12/" while "05" is read, and both are placed together.
            const bool digitNext = i + 1 < n && IsDigitChar(text[i + 1]);
            if (ltrContext()) {
              appendRun();
            } else if (((c == kThousand || c == kDecimal || c == kDollar || c == kDate || c == kTime) &&
                        digitNext) ||
                       c == u'%') {
              number += run;  // the number goes on
              number += c;
              consumed = true;
            } else {
              insertNumberAndRun();  // the number ends before this character
            }
          } else if (previous == Kind::RTL) {
            insertAtX(run);
          } else {
            appendRun();
          }
          break;
        case Kind::RTL:
          if (previous == Kind::Digit) {
            if (ltrContext()) flush();
            else insertNumberAndRun();
          } else if (previous == Kind::Neutral) {
            if (ltrContext()) {
              flush();
            } else {
              // The number came first in reading order, so it goes in first; the neutrals then
              // land to its left, reversed for the same reason.
              if (!number.empty()) insertAtX(std::exchange(number, {}));
              insertAtX(ReverseString(run));
            }
          } else {
            flush();
          }
          break;
        case Kind::Other:
          if (previous == Kind::Digit) {
            if (ltrContext()) appendRun();
            else insertNumberAndRun();
          } else if (previous == Kind::Neutral) {
            appendRun();
          } else {
            insertAtX(run);
          }
          break;
        case Kind::None:
          break;
      }
      run.clear();
    }
    // The previous kind stays Digit, so the next digit continues the number without being taken
    // for a change.
    if (consumed) continue;  // the character went into N; the number goes on
    previous = kind;
    if (kind == Kind::RTL) {
      // Putting letters in front builds the run already in display order, so it needs no reversing
      // later.
      run.insert(run.begin(), c);
    } else if (kind == Kind::Neutral && c == kCurrency) {
      if (!run.empty()) {  // the neutrals before the sign keep their place
        if (ltrContext()) appendRun();
        else if (number.empty()) insertAtX(run);
        else number += run;
        run.clear();
      }
      // The sign is held in N, which is placed before the run, so it stays in front of the digits
      // that follow.
      number += c;
    } else {
      run += c;
    }
  }
  // The end of the text brings no further change of kind, so the last run and number are placed
  // here.
  if (!run.empty() || !number.empty()) {
    switch (previous) {
      case Kind::Digit:
        if (ltrContext()) flush();
        else insertNumberAndRun();
        break;
      case Kind::Neutral:
        if (ltrContext()) {
          flush();
        } else {
          if (!number.empty()) insertAtX(std::exchange(number, {}));
          segments.push_back(run);
        }
        break;
      case Kind::RTL:
        insertNumberAndRun();
        break;
      default:
        flush();
        break;
    }
  }
  if (!pending.empty()) segments.push_back(pending);
  UnicodeString out;
  for (const auto& segment : segments) out += segment;
  return out;
}

// Orders by Y alone. The sort is stable, so texts at the same height keep the order they were
// recorded in. Items that are not text count as height 0.
void TkwCustomDocumentEngine::SortTextItems(TkwSharedItems& list) {
  if (FNoSorting) return;
  const auto yOf = [](const std::shared_ptr<TkwDocumentItem>& item) {
    const auto* text = dynamic_cast<const TkwTextItem*>(item.get());
    return text ? text->GetY() : 0.0;
  };
  std::stable_sort(list.begin(), list.end(), [&](const auto& a, const auto& b) { return yOf(a) < yOf(b); });
}

}  // namespace kw::writer
