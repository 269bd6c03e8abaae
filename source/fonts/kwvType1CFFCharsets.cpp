#include "kwvType1CFFCharsets.h"

#include <algorithm>
#include <array>
#include <iterator>

#include "kwvTavuCore.h"

namespace kw {
namespace {

constexpr std::array<std::string_view, kCFFStandardStringCount> kStandardStrings = {
    ".notdef", "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright",
    "parenleft", "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two",
    "three", "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q", "R",
    "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde",
    "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "endash", "dagger",
    "daggerdbl", "periodcentered", "paragraph", "bullet", "quotesinglbase", "quotedblbase", "quotedblright",
    "guillemotright", "ellipsis", "perthousand", "questiondown", "grave", "acute", "circumflex", "tilde",
    "macron", "breve", "dotaccent", "dieresis", "ring", "cedilla", "hungarumlaut", "ogonek", "caron", "emdash",
    "AE", "ordfeminine", "Lslash", "Oslash", "OE", "ordmasculine", "ae", "dotlessi", "lslash", "oslash", "oe",
    "germandbls", "onesuperior", "logicalnot", "mu", "trademark", "Eth", "onehalf", "plusminus", "Thorn",
    "onequarter", "divide", "brokenbar", "degree", "thorn", "threequarters", "twosuperior", "registered",
    "minus", "eth", "multiply", "threesuperior", "copyright", "Aacute", "Acircumflex", "Adieresis", "Agrave",
    "Aring", "Atilde", "Ccedilla", "Eacute", "Ecircumflex", "Edieresis", "Egrave", "Iacute", "Icircumflex",
    "Idieresis", "Igrave", "Ntilde", "Oacute", "Ocircumflex", "Odieresis", "Ograve", "Otilde", "Scaron",
    "Uacute", "Ucircumflex", "Udieresis", "Ugrave", "Yacute", "Ydieresis", "Zcaron", "aacute", "acircumflex",
    "adieresis", "agrave", "aring", "atilde", "ccedilla", "eacute", "ecircumflex", "edieresis", "egrave",
    "iacute", "icircumflex", "idieresis", "igrave", "ntilde", "oacute", "ocircumflex", "odieresis", "ograve",
    "otilde", "scaron", "uacute", "ucircumflex", "udieresis", "ugrave", "yacute", "ydieresis", "zcaron",
    "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior", "ampersandsmall", "Acutesmall",
    "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader", "zerooldstyle",
    "oneoldstyle", "twooldstyle", "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle",
    "sevenoldstyle", "eightoldstyle", "nineoldstyle", "commasuperior", "threequartersemdash", "periodsuperior",
    "questionsmall", "asuperior", "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior",
    "lsuperior", "msuperior", "nsuperior", "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "ffi",
    "ffl", "parenleftinferior", "parenrightinferior", "Circumflexsmall", "hyphensuperior", "Gravesmall",
    "Asmall", "Bsmall", "Csmall", "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall",
    "Ksmall", "Lsmall", "Msmall", "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall",
    "Usmall", "Vsmall", "Wsmall", "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah",
    "Tildesmall", "exclamdownsmall", "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall",
    "Dieresissmall", "Brevesmall", "Caronsmall", "Dotaccentsmall", "Macronsmall", "figuredash",
    "hypheninferior", "Ogoneksmall", "Ringsmall", "Cedillasmall", "questiondownsmall", "oneeighth",
    "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds", "zerosuperior", "foursuperior",
    "fivesuperior", "sixsuperior", "sevensuperior", "eightsuperior", "ninesuperior", "zeroinferior",
    "oneinferior", "twoinferior", "threeinferior", "fourinferior", "fiveinferior", "sixinferior",
    "seveninferior", "eightinferior", "nineinferior", "centinferior", "dollarinferior", "periodinferior",
    "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall", "Atildesmall", "Adieresissmall",
    "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall", "Eacutesmall", "Ecircumflexsmall",
    "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall", "Idieresissmall", "Ethsmall",
    "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall", "Otildesmall", "Odieresissmall",
    "OEsmall", "Oslashsmall", "Ugravesmall", "Uacutesmall", "Ucircumflexsmall", "Udieresissmall",
    "Yacutesmall", "Thornsmall", "Ydieresissmall", "001.000", "001.001", "001.002", "001.003", "Black", "Bold",
    "Book", "Light", "Medium", "Regular", "Roman", "Semibold",
};

// Glyphs 1 onwards of the predefined Expert and ExpertSubset charsets, by name.
constexpr std::string_view kExpertCharset[] = {
    "space", "exclamsmall", "Hungarumlautsmall", "dollaroldstyle", "dollarsuperior", "ampersandsmall",
    "Acutesmall", "parenleftsuperior", "parenrightsuperior", "twodotenleader", "onedotenleader", "comma",
    "hyphen", "period", "fraction", "zerooldstyle", "oneoldstyle", "twooldstyle", "threeoldstyle",
    "fouroldstyle", "fiveoldstyle", "sixoldstyle", "sevenoldstyle", "eightoldstyle", "nineoldstyle", "colon",
    "semicolon", "commasuperior", "threequartersemdash", "periodsuperior", "questionsmall", "asuperior",
    "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior", "lsuperior", "msuperior", "nsuperior",
    "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "fi", "fl", "ffi", "ffl", "parenleftinferior",
    "parenrightinferior", "Circumflexsmall", "hyphensuperior", "Gravesmall", "Asmall", "Bsmall", "Csmall",
    "Dsmall", "Esmall", "Fsmall", "Gsmall", "Hsmall", "Ismall", "Jsmall", "Ksmall", "Lsmall", "Msmall",
    "Nsmall", "Osmall", "Psmall", "Qsmall", "Rsmall", "Ssmall", "Tsmall", "Usmall", "Vsmall", "Wsmall",
    "Xsmall", "Ysmall", "Zsmall", "colonmonetary", "onefitted", "rupiah", "Tildesmall", "exclamdownsmall",
    "centoldstyle", "Lslashsmall", "Scaronsmall", "Zcaronsmall", "Dieresissmall", "Brevesmall", "Caronsmall",
    "Dotaccentsmall", "Macronsmall", "figuredash", "hypheninferior", "Ogoneksmall", "Ringsmall",
    "Cedillasmall", "onequarter", "onehalf", "threequarters", "questiondownsmall", "oneeighth", "threeeighths",
    "fiveeighths", "seveneighths", "onethird", "twothirds", "zerosuperior", "onesuperior", "twosuperior",
    "threesuperior", "foursuperior", "fivesuperior", "sixsuperior", "sevensuperior", "eightsuperior",
    "ninesuperior", "zeroinferior", "oneinferior", "twoinferior", "threeinferior", "fourinferior",
    "fiveinferior", "sixinferior", "seveninferior", "eightinferior", "nineinferior", "centinferior",
    "dollarinferior", "periodinferior", "commainferior", "Agravesmall", "Aacutesmall", "Acircumflexsmall",
    "Atildesmall", "Adieresissmall", "Aringsmall", "AEsmall", "Ccedillasmall", "Egravesmall", "Eacutesmall",
    "Ecircumflexsmall", "Edieresissmall", "Igravesmall", "Iacutesmall", "Icircumflexsmall", "Idieresissmall",
    "Ethsmall", "Ntildesmall", "Ogravesmall", "Oacutesmall", "Ocircumflexsmall", "Otildesmall",
    "Odieresissmall", "OEsmall", "Oslashsmall", "Ugravesmall", "Uacutesmall", "Ucircumflexsmall",
    "Udieresissmall", "Yacutesmall", "Thornsmall", "Ydieresissmall",
};

constexpr std::string_view kExpertSubsetCharset[] = {
    "space", "dollaroldstyle", "dollarsuperior", "parenleftsuperior", "parenrightsuperior", "twodotenleader",
    "onedotenleader", "comma", "hyphen", "period", "fraction", "zerooldstyle", "oneoldstyle", "twooldstyle",
    "threeoldstyle", "fouroldstyle", "fiveoldstyle", "sixoldstyle", "sevenoldstyle", "eightoldstyle",
    "nineoldstyle", "colon", "semicolon", "commasuperior", "threequartersemdash", "periodsuperior",
    "asuperior", "bsuperior", "centsuperior", "dsuperior", "esuperior", "isuperior", "lsuperior", "msuperior",
    "nsuperior", "osuperior", "rsuperior", "ssuperior", "tsuperior", "ff", "fi", "fl", "ffi", "ffl",
    "parenleftinferior", "parenrightinferior", "hyphensuperior", "colonmonetary", "onefitted", "rupiah",
    "centoldstyle", "figuredash", "hypheninferior", "onequarter", "onehalf", "threequarters", "oneeighth",
    "threeeighths", "fiveeighths", "seveneighths", "onethird", "twothirds", "zerosuperior", "onesuperior",
    "twosuperior", "threesuperior", "foursuperior", "fivesuperior", "sixsuperior", "sevensuperior",
    "eightsuperior", "ninesuperior", "zeroinferior", "oneinferior", "twoinferior", "threeinferior",
    "fourinferior", "fiveinferior", "sixinferior", "seveninferior", "eightinferior", "nineinferior",
    "centinferior", "dollarinferior", "periodinferior", "commainferior",
};

struct TCodeName {
  int Code;
  std::string_view Name;
};

// The assigned codes of the Expert encoding; every other code maps to SID 0.
constexpr TCodeName kExpertEncoding[] = {
    {32, "space"}, {33, "exclamsmall"}, {34, "Hungarumlautsmall"}, {36, "dollaroldstyle"},
    {37, "dollarsuperior"}, {38, "ampersandsmall"}, {39, "Acutesmall"}, {40, "parenleftsuperior"},
    {41, "parenrightsuperior"}, {42, "twodotenleader"}, {43, "onedotenleader"}, {44, "comma"}, {45, "hyphen"},
    {46, "period"}, {47, "fraction"}, {48, "zerooldstyle"}, {49, "oneoldstyle"}, {50, "twooldstyle"},
    {51, "threeoldstyle"}, {52, "fouroldstyle"}, {53, "fiveoldstyle"}, {54, "sixoldstyle"},
    {55, "sevenoldstyle"}, {56, "eightoldstyle"}, {57, "nineoldstyle"}, {58, "colon"}, {59, "semicolon"},
    {60, "commasuperior"}, {61, "threequartersemdash"}, {62, "periodsuperior"}, {63, "questionsmall"},
    {65, "asuperior"}, {66, "bsuperior"}, {67, "centsuperior"}, {68, "dsuperior"}, {69, "esuperior"},
    {73, "isuperior"}, {76, "lsuperior"}, {77, "msuperior"}, {78, "nsuperior"}, {79, "osuperior"},
    {82, "rsuperior"}, {83, "ssuperior"}, {84, "tsuperior"}, {86, "ff"}, {87, "fi"}, {88, "fl"}, {89, "ffi"},
    {90, "ffl"}, {91, "parenleftinferior"}, {93, "parenrightinferior"}, {94, "Circumflexsmall"},
    {95, "hyphensuperior"}, {96, "Gravesmall"}, {97, "Asmall"}, {98, "Bsmall"}, {99, "Csmall"},
    {100, "Dsmall"}, {101, "Esmall"}, {102, "Fsmall"}, {103, "Gsmall"}, {104, "Hsmall"}, {105, "Ismall"},
    {106, "Jsmall"}, {107, "Ksmall"}, {108, "Lsmall"}, {109, "Msmall"}, {110, "Nsmall"}, {111, "Osmall"},
    {112, "Psmall"}, {113, "Qsmall"}, {114, "Rsmall"}, {115, "Ssmall"}, {116, "Tsmall"}, {117, "Usmall"},
    {118, "Vsmall"}, {119, "Wsmall"}, {120, "Xsmall"}, {121, "Ysmall"}, {122, "Zsmall"},
    {123, "colonmonetary"}, {124, "onefitted"}, {125, "rupiah"}, {126, "Tildesmall"},
    {161, "exclamdownsmall"}, {162, "centoldstyle"}, {163, "Lslashsmall"}, {166, "Scaronsmall"},
    {167, "Zcaronsmall"}, {168, "Dieresissmall"}, {169, "Brevesmall"}, {170, "Caronsmall"},
    {172, "Dotaccentsmall"}, {175, "Macronsmall"}, {178, "figuredash"}, {179, "hypheninferior"},
    {182, "Ogoneksmall"}, {183, "Ringsmall"}, {184, "Cedillasmall"}, {188, "onequarter"}, {189, "onehalf"},
    {190, "threequarters"}, {191, "questiondownsmall"}, {192, "oneeighth"}, {193, "threeeighths"},
    {194, "fiveeighths"}, {195, "seveneighths"}, {196, "onethird"}, {197, "twothirds"}, {200, "zerosuperior"},
    {201, "onesuperior"}, {202, "twosuperior"}, {203, "threesuperior"}, {204, "foursuperior"},
    {205, "fivesuperior"}, {206, "sixsuperior"}, {207, "sevensuperior"}, {208, "eightsuperior"},
    {209, "ninesuperior"}, {210, "zeroinferior"}, {211, "oneinferior"}, {212, "twoinferior"},
    {213, "threeinferior"}, {214, "fourinferior"}, {215, "fiveinferior"}, {216, "sixinferior"},
    {217, "seveninferior"}, {218, "eightinferior"}, {219, "nineinferior"}, {220, "centinferior"},
    {221, "dollarinferior"}, {222, "periodinferior"}, {223, "commainferior"}, {224, "Agravesmall"},
    {225, "Aacutesmall"}, {226, "Acircumflexsmall"}, {227, "Atildesmall"}, {228, "Adieresissmall"},
    {229, "Aringsmall"}, {230, "AEsmall"}, {231, "Ccedillasmall"}, {232, "Egravesmall"},
    {233, "Eacutesmall"}, {234, "Ecircumflexsmall"}, {235, "Edieresissmall"}, {236, "Igravesmall"},
    {237, "Iacutesmall"}, {238, "Icircumflexsmall"}, {239, "Idieresissmall"}, {240, "Ethsmall"},
    {241, "Ntildesmall"}, {242, "Ogravesmall"}, {243, "Oacutesmall"}, {244, "Ocircumflexsmall"},
    {245, "Otildesmall"}, {246, "Odieresissmall"}, {247, "OEsmall"}, {248, "Oslashsmall"},
    {249, "Ugravesmall"}, {250, "Uacutesmall"}, {251, "Ucircumflexsmall"}, {252, "Udieresissmall"},
    {253, "Yacutesmall"}, {254, "Thornsmall"}, {255, "Ydieresissmall"},
};

using TCodeTable = std::array<int, 256>;

// The Standard encoding follows the StandardEncoding names the Type 1 reader already knows.
const TCodeTable& StandardEncodingSIDs() {
  static const TCodeTable table = [] {
    TCodeTable sids{};
    for (int code = 1; code < 256; ++code) {
      const auto name = FindStandardCodeName(StandardCodeNameKey(code));
      if (name) sids[static_cast<std::size_t>(code)] = std::max(TkwCFFStandardStrings::GetSID(*name), 0);
    }
    return sids;
  }();
  return table;
}

const TCodeTable& ExpertEncodingSIDs() {
  static const TCodeTable table = [] {
    TCodeTable sids{};
    for (const TCodeName& entry : kExpertEncoding) {
      sids[static_cast<std::size_t>(entry.Code)] = std::max(TkwCFFStandardStrings::GetSID(entry.Name), 0);
    }
    return sids;
  }();
  return table;
}

void AddNames(TkwCFFCharset& charset, std::span<const std::string_view> names) {
  for (const std::string_view name : names) charset.Add(TkwCFFStandardStrings::GetSID(name), std::string(name));
}

}  // namespace

std::string_view TkwCFFStandardStrings::GetName(int sid) noexcept {
  if (sid < 0 || sid >= kCFFStandardStringCount) return {};
  return kStandardStrings[static_cast<std::size_t>(sid)];
}

int TkwCFFStandardStrings::GetSID(std::string_view name) noexcept {
  static const std::unordered_map<std::string_view, int> index = [] {
    std::unordered_map<std::string_view, int> map;
    for (int sid = 0; sid < kCFFStandardStringCount; ++sid) map.emplace(kStandardStrings[std::size_t(sid)], sid);
    return map;
  }();
  const auto it = index.find(name);
  return it == index.end() ? -1 : it->second;
}

void TkwCFFEncoding::Add(int code, int sid) {
  FEncodingPairs.push_back({code, sid});
  FCodeToSID[code] = sid;
  FSIDToCode[sid] = code;
}

int TkwCFFEncoding::GetSID(int code) const {
  if (const auto it = FCodeToSID.find(code); it != FCodeToSID.end()) return it->second;
  // Supplements give further codes to glyphs that the code table already names.
  for (auto it = FSupplement.rbegin(); it != FSupplement.rend(); ++it) {
    if (it->FCode == code) return it->FGlyph;
  }
  return -1;
}

int TkwCFFEncoding::GetCode(int sid) const {
  const auto it = FSIDToCode.find(sid);
  return it == FSIDToCode.end() ? -1 : it->second;
}

void TkwCFFEncoding::AddSupplement(int code, int sid) { FSupplement.push_back({code, sid}); }

TkwCFFStandardEncoding::TkwCFFStandardEncoding() {
  const TCodeTable& sids = StandardEncodingSIDs();
  for (int code = 0; code < 256; ++code) Add(code, sids[static_cast<std::size_t>(code)]);
}

TkwCFFExpertEncoding::TkwCFFExpertEncoding() {
  const TCodeTable& sids = ExpertEncodingSIDs();
  for (int code = 0; code < 256; ++code) Add(code, sids[static_cast<std::size_t>(code)]);
}

void TkwCFFCharset::Add(int sid, std::string name) {
  const std::size_t index = FCharsetPairs.size();
  FBySID[sid] = index;
  FByName[name] = index;
  FCharsetPairs.push_back({sid, std::move(name)});
}

std::string TkwCFFCharset::GetName(int sid) const {
  const auto it = FBySID.find(sid);
  return it == FBySID.end() ? std::string() : FCharsetPairs[it->second].FCharsetName;
}

int TkwCFFCharset::GetSID(std::string_view name) const {
  const auto it = FByName.find(std::string(name));
  return it == FByName.end() ? -1 : FCharsetPairs[it->second].FCharsetSID;
}

TkwCFFISOAdobeCharset::TkwCFFISOAdobeCharset() {
  for (int sid = 1; sid <= 228; ++sid) Add(sid, std::string(TkwCFFStandardStrings::GetName(sid)));
}

TkwCFFExpertCharset::TkwCFFExpertCharset() { AddNames(*this, kExpertCharset); }

TkwCFFExpertSubsetCharset::TkwCFFExpertSubsetCharset() { AddNames(*this, kExpertSubsetCharset); }

}  // namespace kw
