#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "Strings.h"

namespace kw {

class TkwPDBaseObject;

enum class TkwPDFormFieldOrientation : std::uint8_t { ffo0, ffo90, ffo180, ffo270 };
enum class TkwPDFFontEmbeddingType : std::uint8_t { etNone, etFull, etSubset };
enum class TkwPageDisplayOptions : std::uint8_t {
  None, FitZoom, FitAll, FitHeight, FitWidth, FitRect, FitBoundingBox, FitBoundingBoxHeight, FitBoundingBoxWidth
};
enum class TkwPDLayoutMode : std::uint8_t {
  lmNone, lmSinglePage, lmOneColumn, lmTwoColumnLeft, lmTwoColumnRight, lmTwoPageLeft, lmTwoPageRight
};
enum class TkwPDPageMode : std::uint8_t {
  pmNone, pmUseNone, pmUseThumbs, pmUseBookmarks, pmFullScreen, pmOCVisible, pmAttachmentsVisible
};
enum class TkwPDColorSpaceType : std::uint8_t { Transparent, DeviceGray, DeviceRGB, DeviceCMYK };
enum class TkwEncryptionLevel : std::uint8_t { el40Bits, el128Bits };
enum class TTextRenderMode : std::uint8_t { trmFill, trmStroke, trmFillStroke };
enum class TkwAcroFieldPreferencesType : std::uint8_t { afpdReadOnly, afpdRequired, afpdNoExport };

// Names of the simple-font encodings, indexed from 0.
inline constexpr std::array<std::string_view, 6> kPDEncodingNames = {
    "StandardEncoding", "MacRomanEncoding", "WinAnsiEncoding", "PDFDocEncoding", "MacExpertEncoding",
    "CustomEncoding"};

// Colour of annotations, form fields and outline items; components run from 0 to 1.
struct TkwPDColorValue {
  TkwPDColorSpaceType ColorSpace = TkwPDColorSpaceType::Transparent;
  std::array<double, 4> Value{};
};

// Colour components in 16.16 fixed point (1.0 = 65536).
struct TkwColorComp {
  std::array<int, 32> Comps{};
};

// Converted colours, each component 0 (none) to 65536 (full).
struct TkwRGB {
  int R = 0;
  int G = 0;
  int B = 0;
};

struct TkwCMYK {
  int C = 0;
  int M = 0;
  int Y = 0;
  int K = 0;
};

// Per image component: decode minimum, or width of the decode range.
using TkwImageDecodeArray = std::array<double, 513>;

struct TkwPDPermissions {
  bool Print = false;
  bool PrintHighQuality = false;
  bool ModifyContents = false;
  bool CopyText = false;
  bool ModifyTextAnnots = false;
  bool FillForms = false;
  bool AssmbleDoc = false;
  bool PrintToDigitalCopy = false;
  AnsiString OwnerPassword;
  AnsiString UserPassword;
  TkwEncryptionLevel Level = TkwEncryptionLevel::el128Bits;
  bool Enable = false;
};

// Values handed down the form-field tree from a node to its descendants.
struct TkwFormFieldVals {
  AnsiString FieldName;
  AnsiString DAValue;
  AnsiString DefaultValue;
  TkwPDBaseObject* FontDict = nullptr;  // the /Font dictionary of the /DR in force; not owned
  int FFlag = 0;
  int FfFlag = 0;
};

}  // namespace kw
