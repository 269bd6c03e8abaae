// Drawings of a Word 97-2003 file: shape anchors, text-box story ranges, Office Art records and pictures.

#include "kwDOCDrawings.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "Exceptions.h"
#include "Streams.h"
#include "kwWordDOMImages.h"
#include "kwWordDOMMediator.h"
#include "kwWordDOMParagraphs.h"
#include "kwWordDOMResources.h"
#include "kwWordDOMTextBoxes.h"
#include "kwWordDOMWrap.h"
#include "kwvDOCParser.h"

namespace kw::readers {
namespace {

constexpr std::int64_t kRecordHeaderSize = 8;
constexpr int kMaxRecordDepth = 64;
// A deflated metafile never inflates to more than this, whatever its header says.
constexpr std::int64_t kMaxInflatedMetafile = std::int64_t{64} << 20;
constexpr std::int64_t kNoDelayOffset = 0xFFFFFFFF;
constexpr double kEmuPerPixel = 9525.0;

// Office Art record types.
constexpr int kDggContainer = 0xF000;
constexpr int kBStoreContainer = 0xF001;
constexpr int kDgContainer = 0xF002;
constexpr int kSpgrContainer = 0xF003;
constexpr int kSpContainer = 0xF004;
constexpr int kFBSE = 0xF007;
constexpr int kFSPGR = 0xF009;
constexpr int kFSP = 0xF00A;
constexpr int kChildAnchor = 0xF00F;
constexpr int kFOPT = 0xF00B;
constexpr int kTertiaryFOPT = 0xF122;

struct TBytes {
  std::span<const std::uint8_t> Data;

  bool Holds(std::int64_t offset, std::int64_t count) const noexcept {
    return offset >= 0 && count >= 0 && offset <= static_cast<std::int64_t>(Data.size()) &&
           count <= static_cast<std::int64_t>(Data.size()) - offset;
  }
  // Callers check Holds first.
  std::uint32_t U16(std::int64_t offset) const noexcept {
    return Data[static_cast<std::size_t>(offset)] | (Data[static_cast<std::size_t>(offset) + 1] << 8);
  }
  std::uint32_t U32(std::int64_t offset) const noexcept {
    return U16(offset) | (U16(offset + 2) << 16);
  }
  std::int32_t S32(std::int64_t offset) const noexcept { return static_cast<std::int32_t>(U32(offset)); }
  std::uint8_t U8(std::int64_t offset) const noexcept { return Data[static_cast<std::size_t>(offset)]; }
};

struct TRecordHeader {
  int Instance = 0;
  int Type = 0;
  std::int64_t Body = 0;  // position of the body
  std::int64_t End = 0;   // position after the body
};

// The header at `offset`, when it and its body lie before `limit`.
std::optional<TRecordHeader> ReadRecordHeader(const TBytes& bytes, std::int64_t offset, std::int64_t limit) {
  if (offset < 0 || offset + kRecordHeaderSize > limit || !bytes.Holds(offset, kRecordHeaderSize)) return std::nullopt;
  TRecordHeader header;
  header.Instance = static_cast<int>(bytes.U16(offset) >> 4);
  header.Type = static_cast<int>(bytes.U16(offset + 2));
  header.Body = offset + kRecordHeaderSize;
  header.End = header.Body + bytes.U32(offset + 4);
  if (header.End > limit) return std::nullopt;
  return header;
}

int TwipsToPixelsRounded(std::int64_t twips) noexcept {
  return static_cast<int>(std::lround(static_cast<double>(twips) / 15.0));
}

// The identifier bytes that precede a picture record's data, by its type and instance; -1 for types that
// are no picture records.
bool IsMetafileType(int type) noexcept { return type >= 0xF01A && type <= 0xF01C; }

constexpr int kBlipDIB = 0xF01F;

// A DIB blip holds a bitmap without its file header; with the header it reads as any bitmap file. The bits
// start after the info header, its colour masks and its palette.
std::vector<std::uint8_t> WithBitmapFileHeader(std::span<const std::uint8_t> dib) {
  const TBytes bytes{dib};
  if (!bytes.Holds(0, 40)) return {dib.begin(), dib.end()};
  const std::uint32_t headerSize = bytes.U32(0);
  const std::uint32_t bitCount = bytes.U16(14);
  const std::uint32_t compression = bytes.U32(16);
  std::uint32_t colors = bytes.U32(32);
  if (colors == 0 && bitCount <= 8) colors = 1u << bitCount;
  const std::uint32_t masks = headerSize != 40 ? 0 : compression == 3 ? 12 : compression == 6 ? 16 : 0;
  const std::uint64_t bitsAt =
      14 + std::uint64_t(headerSize) + masks + std::uint64_t(std::min<std::uint32_t>(colors, 256)) * 4;
  const std::uint64_t fileSize = 14 + dib.size();
  if (headerSize < 12 || bitsAt > fileSize) return {dib.begin(), dib.end()};
  std::vector<std::uint8_t> file{'B', 'M'};
  for (const std::uint64_t value : {fileSize, std::uint64_t(0), bitsAt})
    for (int shift = 0; shift < 32; shift += 8) file.push_back(std::uint8_t(value >> shift));
  file.insert(file.end(), dib.begin(), dib.end());
  return file;
}

std::int64_t IdentifierSize(int type, int instance) noexcept {
  if (IsMetafileType(type)) return instance == 0x3D4 || instance == 0x216 || instance == 0x542 ? 50 : 66;
  if ((type >= 0xF01D && type <= 0xF01F) || type == 0xF029 || type == 0xF02A)
    return instance == 0x46A || instance == 0x6E0 || instance == 0x6E2 || instance == 0x6E4 || instance == 0x7A8 ? 17
                                                                                                                  : 33;
  return 0;
}

// zlib data first, raw deflate data when that fails. Empty on damage or when the output passes `limit`.
std::vector<std::uint8_t> Inflate(std::span<const std::uint8_t> input, std::int64_t limit) {
  for (const int windowBits : {15, -15}) {
    z_stream stream{};
    if (inflateInit2(&stream, windowBits) != Z_OK) return {};
    std::vector<std::uint8_t> out;
    std::uint8_t chunk[16384];
    stream.next_in = const_cast<Bytef*>(input.data());
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(input.size(), std::numeric_limits<uInt>::max()));
    int status = Z_OK;
    while (status == Z_OK) {
      stream.next_out = chunk;
      stream.avail_out = sizeof chunk;
      status = inflate(&stream, Z_NO_FLUSH);
      const std::size_t produced = sizeof chunk - stream.avail_out;
      if (static_cast<std::int64_t>(out.size() + produced) > limit) {
        status = Z_DATA_ERROR;
        break;
      }
      out.insert(out.end(), chunk, chunk + produced);
      if (status == Z_BUF_ERROR && stream.avail_in == 0) break;  // input ended early: keep what came
    }
    inflateEnd(&stream);
    if ((status == Z_STREAM_END || status == Z_BUF_ERROR) && !out.empty()) return out;
  }
  return {};
}

class TDrawingReader {
 public:
  TDrawingReader(TBytes table, TBytes wordDocument, TkwDocDrawings& result)
      : FTable(table), FWordDocument(wordDocument), FResult(result) {}

  // Reads the children of [begin, end). `shape` is the current shape id (-1 in the drawing group).
  void ReadChildren(std::int64_t begin, std::int64_t end, int depth, bool inDrawingGroup, std::int64_t& shape) {
    if (depth > kMaxRecordDepth) return;
    for (std::int64_t position = begin; position < end;) {
      const std::optional<TRecordHeader> header = ReadRecordHeader(FTable, position, end);
      if (!header) return;  // overruns its parent: the parent ends here
      switch (header->Type) {
        case kDggContainer:
        case kDgContainer:
          ReadChildren(header->Body, header->End, depth + 1, header->Type == kDggContainer, shape);
          break;
        case kSpgrContainer:
          ReadChildren(header->Body, header->End, depth + 1, false, shape);
          // The drawing's outermost group holds its shapes; groups inside it are shapes of their own.
          if (depth > 1) ReadGroup(*header);
          break;
        case kSpContainer: {
          std::int64_t id = 0;
          ReadChildren(header->Body, header->End, depth + 1, false, id);
          break;
        }
        case kBStoreContainer: ReadStore(header->Body, header->End); break;
        case kFSP:
          if (FTable.Holds(header->Body, 4) && header->Body + 4 <= header->End) {
            shape = FTable.U32(header->Body);
            // Its kind in the instance; the mirrorings in the flags after the id.
            TkwShapesProperties& properties = FResult.ShapesProperties[shape];
            properties.ShapeType = header->Instance;
            if (FTable.Holds(header->Body + 4, 4) && header->Body + 8 <= header->End) {
              const std::uint32_t flags = FTable.U32(header->Body + 4);
              properties.FlipH = (flags & 0x40) != 0;
              properties.FlipV = (flags & 0x80) != 0;
            }
          }
          break;
        case kFOPT: ReadShapeOptions(*header, inDrawingGroup ? -1 : shape); break;
        case kTertiaryFOPT:
          if (!inDrawingGroup) ReadShapeOptions(*header, shape);
          break;
        default: break;
      }
      position = header->End;
    }
  }

 private:
  TRect ReadRect(const TRecordHeader& header) const {
    if (header.End - header.Body < 16) return {};
    return TRect{FTable.S32(header.Body), FTable.S32(header.Body + 4), FTable.S32(header.Body + 8),
                 FTable.S32(header.Body + 12)};
  }

  // A shape container's id and its rectangle in the coordinates of the group around it (ChildAnchor), or the
  // group's own coordinates when it is a group's first shape (FSPGR).
  void ReadShapeGeometry(const TRecordHeader& container, std::int64_t& id, TRect& anchor, TRect& frame) const {
    for (std::int64_t position = container.Body; position < container.End;) {
      const std::optional<TRecordHeader> header = ReadRecordHeader(FTable, position, container.End);
      if (!header) return;
      if (header->Type == kFSP && header->End - header->Body >= 4) id = FTable.U32(header->Body);
      if (header->Type == kChildAnchor) anchor = ReadRect(*header);
      if (header->Type == kFSPGR) frame = ReadRect(*header);
      position = header->End;
    }
  }

  // A group container: its first shape is the group itself, the others are its members. Answers the
  // group's id and its rectangle in the coordinates of the group around it.
  TkwDocGroupChild ReadGroup(const TRecordHeader& container) {
    TkwDocGroupChild self{-1, {}};
    TkwDocShapeGroup group;
    bool first = true;
    for (std::int64_t position = container.Body; position < container.End;) {
      const std::optional<TRecordHeader> header = ReadRecordHeader(FTable, position, container.End);
      if (!header) break;
      position = header->End;
      if (header->Type == kSpContainer && first) {
        ReadShapeGeometry(*header, self.Lid, self.Anchor, group.Frame);
        first = false;
      } else if (header->Type == kSpContainer) {
        TkwDocGroupChild child{-1, {}};
        TRect unused{};
        ReadShapeGeometry(*header, child.Lid, child.Anchor, unused);
        if (child.Lid >= 0) group.Children.push_back(child);
      } else if (header->Type == kSpgrContainer) {
        const std::optional<TRecordHeader> inner = FirstRecord(*header);
        if (!inner || inner->Type != kSpContainer) continue;
        TkwDocGroupChild child{-1, {}};
        TRect unused{};
        ReadShapeGeometry(*inner, child.Lid, child.Anchor, unused);
        if (child.Lid >= 0) group.Children.push_back(child);
      }
    }
    if (self.Lid > 0) FResult.Groups.insert_or_assign(self.Lid, std::move(group));
    return self;
  }

  std::optional<TRecordHeader> FirstRecord(const TRecordHeader& container) const {
    return ReadRecordHeader(FTable, container.Body, container.End);
  }

  void ReadStore(std::int64_t begin, std::int64_t end) {
    for (std::int64_t position = begin; position < end;) {
      const std::optional<TRecordHeader> header = ReadRecordHeader(FTable, position, end);
      if (!header) return;
      if (header->Type == kFBSE) ReadBlipEntry(*header);
      position = header->End;
    }
  }

  void ReadBlipEntry(const TRecordHeader& header) {
    std::vector<std::uint8_t>& entry = FResult.BinaryImages.emplace_back();
    if (header.End - header.Body < 32) return;
    const std::int64_t size = FTable.U32(header.Body + 20);
    const std::int64_t delayOffset = FTable.U32(header.Body + 28);
    if (delayOffset == kNoDelayOffset) return;
    entry = ReadDocBlip(FWordDocument.Data, delayOffset, size);
  }

  void ReadShapeOptions(const TRecordHeader& header, std::int64_t shape) {
    for (std::int64_t k = 0; k < header.Instance; ++k) {
      const std::int64_t at = header.Body + 6 * k;
      if (at + 6 > header.End) return;
      const int number = static_cast<int>(FTable.U16(at) & 0x3FFF);
      const std::uint32_t value = FTable.U32(at + 2);
      ApplyOption(shape, number, value);
    }
  }

  void ApplyOption(std::int64_t shape, int number, std::uint32_t value) {
    const auto record = [&]() -> TkwShapesProperties& { return FResult.ShapesProperties[shape]; };
    const auto colour = [](std::uint32_t v) {
      return TkwRGBColor{static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>((v >> 8) & 0xFF),
                         static_cast<std::uint8_t>((v >> 16) & 0xFF)};
    };
    const double pixels = static_cast<std::int32_t>(value) / kEmuPerPixel;
    switch (number) {
      case 4: record().Rotation = static_cast<std::int32_t>(value) / 65536.0; break;
      case 128: record().TextId = value; break;
      case 129: record().MarginLeft = pixels; break;
      case 130: record().MarginTop = pixels; break;
      case 131: record().MarginRight = pixels; break;
      case 132: record().MarginBottom = pixels; break;
      case 135:
        // Top, middle, bottom, then the same centred, then baseline forms: top, bottom, top, bottom.
        switch (value) {
          case 1: case 4: record().TextAnchor = TkwTextAnchor::taCenter; break;
          case 2: case 5: case 7: case 9: record().TextAnchor = TkwTextAnchor::taBottom; break;
          default: record().TextAnchor = TkwTextAnchor::taTop; break;
        }
        break;
      case 136: record().TextFlow = static_cast<int>(value); break;
      case 191: {
        TkwShapesProperties& properties = record();
        if ((value & 0x40) != 0 || ((value >> 16) & 0x40) != 0) properties.ShapeAutoFit = TkwAutoFit::afShapeAutoFit;
        break;
      }
      case 260:
        if (value >= 1 && value <= FResult.BinaryImages.size()) record().ImageStream = FResult.BinaryImages[value - 1];
        break;
      // Contrast in 16.16 fixed point (0x10000 leaves the picture); brightness in 1/32768 of full intensity.
      case 264: record().PictureContrast = static_cast<std::int32_t>(value) / 65536.0; break;
      case 265: record().PictureBrightness = static_cast<std::int32_t>(value) / 32768.0; break;
      case 385: record().FillColor = colour(value); break;
      case 447: {
        // The fill's switch (bit 4) counts only when its use bit (20) is set.
        TkwShapesProperties& properties = record();
        if ((value & 0x100000) != 0) properties.Filled = (value & 0x10) != 0;
        break;
      }
      case 448: record().LineColor = colour(value); break;
      case 459: record().LineWidth = pixels; break;
      case 511: {
        // The line's switch (bit 3) counts only when its use bit (19) is set.
        TkwShapesProperties& properties = record();
        if ((value & 0x80000) != 0) properties.HasLine = (value & 0x8) != 0;
        break;
      }
      // A position of 0 is no alignment: the shape stands at its offset in the frame.
      case 911: {
        using enum TkwDrawingHAlignment;
        static constexpr TkwDrawingHAlignment kChoices[] = {dhaNoAlignment, dhaLeft,   dhaCenter,
                                                            dhaRight,       dhaInside, dhaOutside};
        TkwShapesProperties& properties = record();
        if (value < std::size(kChoices)) properties.HAlignment = kChoices[value];
        break;
      }
      case 912:
        if (value <= 2) record().RelativeH = static_cast<int>(value);
        break;
      case 913: {
        using enum TkwDrawingVAlignment;
        static constexpr TkwDrawingVAlignment kChoices[] = {dvaNoAlignment, dvaTop,    dvaCenter,
                                                            dvaBottom,      dvaInside, dvaOutside};
        TkwShapesProperties& properties = record();
        if (value < std::size(kChoices)) properties.VAlignment = kChoices[value];
        break;
      }
      case 914:
        if (value <= 2) record().RelativeV = static_cast<int>(value);
        break;
      case 959: {
        // The shape's switches: hidden is bit 1, counted only with its use bit (17).
        TkwShapesProperties& properties = record();
        if ((value & 0x20000) != 0) properties.Hidden = (value & 0x2) != 0;
        break;
      }
      case 1343: {
        // Bit 0 counts only when its use bit (16) is set.
        TkwShapesProperties& properties = record();
        if ((value & 0x10000) != 0) properties.PseudoInline = (value & 1) != 0;
        break;
      }
      default:
        // Wrap distances and relative sizes and positions: the shape has properties, none the reader uses.
        if ((number >= 900 && number <= 903) || (number >= 1984 && number <= 1989)) record();
        break;
    }
  }

  TBytes FTable;
  TBytes FWordDocument;
  TkwDocDrawings& FResult;
};

}  // namespace

std::vector<std::uint8_t> ReadDocBlip(std::span<const std::uint8_t> data, std::int64_t offset, std::int64_t size) {
  const TBytes bytes{data};
  if (size <= kRecordHeaderSize || !bytes.Holds(offset, kRecordHeaderSize)) return {};
  const int instance = static_cast<int>(bytes.U16(offset) >> 4);
  const int type = static_cast<int>(bytes.U16(offset + 2));
  const std::int64_t identifiers = IdentifierSize(type, instance);
  const std::int64_t start = offset + kRecordHeaderSize + identifiers;
  const std::int64_t length = size - kRecordHeaderSize - identifiers;
  if (length <= 0 || !bytes.Holds(start, length)) return {};
  const auto picture = data.subspan(static_cast<std::size_t>(start), static_cast<std::size_t>(length));
  if (type == kBlipDIB) return WithBitmapFileHeader(picture);
  if (!IsMetafileType(type)) return {picture.begin(), picture.end()};
  // The metafile header ends the identifiers: uncompressed size first, the compression byte 2 from the end
  // (0 deflate, 0xFE none).
  const std::int64_t header = start - 34;
  if (bytes.U8(header + 32) != 0) return {picture.begin(), picture.end()};
  const std::int64_t inflatedSize = bytes.U32(header);
  return Inflate(picture, std::min(inflatedSize, kMaxInflatedMetafile));
}

TkwPlcfSpa ReadDocShapeAnchors(std::span<const std::uint8_t> tableStream, std::int64_t fc, std::int64_t lcb) {
  TkwPlcfSpa result;
  const TBytes bytes{tableStream};
  if (lcb < 4 || !bytes.Holds(fc, 4)) return result;
  const std::int64_t available = std::min<std::int64_t>(lcb, static_cast<std::int64_t>(tableStream.size()) - fc);
  const std::int64_t count = (available - 4) / 30;
  const std::int64_t anchors = fc + 4 * (count + 1);
  for (std::int64_t i = 0; i < count; ++i) {
    result.CP.push_back(bytes.U32(fc + 4 * i));
    const std::int64_t at = anchors + 26 * i;
    TkwSPA spa;
    spa.Lid = bytes.U32(at);
    spa.Rect = TRect{TwipsToPixelsRounded(bytes.S32(at + 4)), TwipsToPixelsRounded(bytes.S32(at + 8)),
                     TwipsToPixelsRounded(bytes.S32(at + 12)), TwipsToPixelsRounded(bytes.S32(at + 16))};
    const std::uint32_t flags = bytes.U16(at + 20);
    spa.Bx = static_cast<int>((flags >> 1) & 3);
    spa.By = static_cast<int>((flags >> 3) & 3);
    spa.Wr = static_cast<int>((flags >> 5) & 0xF);
    spa.Wrk = static_cast<int>((flags >> 9) & 0xF);
    spa.FBelowText = (flags & 0x4000) != 0;
    spa.FAnchorLock = (flags & 0x8000) != 0;
    result.SPA.push_back(spa);
  }
  return result;
}

std::vector<TkwFTXBXS> ReadDocTextBoxStories(std::span<const std::uint8_t> tableStream, std::int64_t fc,
                                             std::int64_t lcb) {
  std::vector<TkwFTXBXS> result;
  const TBytes bytes{tableStream};
  if (lcb < 4 || !bytes.Holds(fc, 4)) return result;
  const std::int64_t available = std::min<std::int64_t>(lcb, static_cast<std::int64_t>(tableStream.size()) - fc);
  const std::int64_t count = (available - 4) / 26;
  const std::int64_t records = fc + 4 * (count + 1);
  for (std::int64_t i = 0; i < count; ++i) {
    const std::int64_t at = records + 22 * i;
    TkwFTXBXS range;
    range.CpStart = bytes.U32(fc + 4 * i);
    range.CpEnd = static_cast<std::int64_t>(bytes.U32(fc + 4 * (i + 1))) - 1;
    const std::int64_t first = bytes.S32(at);
    const std::int64_t second = bytes.S32(at + 4);
    range.Reusable = bytes.U16(at + 8) == 1;
    if (range.Reusable)
      range.FTXBXSReusable = {first, second};
    else
      range.FTXBXNonReusable = {first, second};
    range.Lid = bytes.U32(at + 14);
    result.push_back(range);
  }
  return result;
}

const TkwFTXBXS* FindDocTextBoxStory(std::span<const TkwFTXBXS> ranges, std::int64_t lid, std::uint32_t textId) {
  const std::size_t numbered = textId >> 16;
  const TkwFTXBXS* first = nullptr;
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    if (ranges[i].Reusable || ranges[i].Lid != lid) continue;
    if (i + 1 == numbered) return &ranges[i];
    if (first == nullptr) first = &ranges[i];
  }
  if (first != nullptr) return first;
  // A box further down a chain shows no text of its own: the chain's text flows from its first box.
  if (numbered == 0 || numbered > ranges.size() || (textId & 0xFFFF) != 0) return nullptr;
  const TkwFTXBXS& range = ranges[numbered - 1];
  return range.Reusable ? nullptr : &range;
}

TkwDocDrawings ReadDocDrawings(std::span<const std::uint8_t> tableStream, std::span<const std::uint8_t> wordDocument,
                               std::int64_t fc, std::int64_t lcb) {
  TkwDocDrawings result;
  const TBytes table{tableStream};
  if (lcb <= 0 || !table.Holds(fc, 0)) return result;
  const std::int64_t end = fc + std::min<std::int64_t>(lcb, static_cast<std::int64_t>(tableStream.size()) - fc);
  TDrawingReader reader(table, TBytes{wordDocument}, result);
  const std::optional<TRecordHeader> group = ReadRecordHeader(table, fc, end);
  if (!group || group->Type != kDggContainer) return result;
  std::int64_t shape = -1;
  reader.ReadChildren(fc, group->End, 0, true, shape);
  // Each drawing follows as a one-byte label and its drawing container.
  for (std::int64_t position = group->End; position + 1 < end;) {
    const std::optional<TRecordHeader> drawing = ReadRecordHeader(table, position + 1, end);
    if (!drawing) break;
    if (drawing->Type == kDgContainer) reader.ReadChildren(position + 1, drawing->End, 0, false, shape);
    position = drawing->End;
  }
  return result;
}

std::optional<TkwDocInlinePicture> ReadDocInlinePicture(std::span<const std::uint8_t> dataStream, std::int64_t offset) {
  const TBytes bytes{dataStream};
  if (!bytes.Holds(offset, 68)) return std::nullopt;
  const std::int64_t lcb = bytes.U32(offset);
  if (!bytes.Holds(offset, lcb)) return std::nullopt;
  const std::int64_t end = offset + lcb;
  const std::uint32_t mm = bytes.U16(offset + 6);
  const auto goal = [&](std::int64_t at) { return static_cast<std::int16_t>(bytes.U16(offset + at)); };
  const double width = goal(28) * static_cast<double>(bytes.U16(offset + 32)) / 1000.0;
  const double height = goal(30) * static_cast<double>(bytes.U16(offset + 34)) / 1000.0;
  std::int64_t position = offset + 68;
  if (mm == 102) {
    if (position >= end) return std::nullopt;
    position += 1 + bytes.U8(position);
  }
  // The shape container is passed over.
  const std::optional<TRecordHeader> shape = ReadRecordHeader(bytes, position, end);
  if (!shape) return std::nullopt;
  position = shape->End;
  std::optional<TRecordHeader> record = ReadRecordHeader(bytes, position, end);
  if (!record) {
    // A record that claims more than the picture holds still starts the data.
    if (position + kRecordHeaderSize > end) return std::nullopt;
    record = TRecordHeader{0, static_cast<int>(bytes.U16(position + 2)), position + kRecordHeaderSize, end};
  }
  std::int64_t blip = position;
  if (record->Type == kFBSE) {
    if (record->Body + 36 > end) return std::nullopt;
    blip = record->Body + 36 + bytes.U8(record->Body + 33);
  }
  TkwDocInlinePicture picture;
  picture.Data = ReadDocBlip(dataStream, blip, end - blip);
  if (picture.Data.empty()) return std::nullopt;
  picture.Width = static_cast<int>(std::lround(width / 15.0));
  picture.Height = static_cast<int>(std::lround(height / 15.0));
  return picture;
}

}  // namespace kw::readers

// ---------------------------------------------------------------------------------------------------------
// Pictures and shapes of the story items

namespace kw::readers {
namespace {

UnicodeString DecimalName(std::int64_t value) { return UTF8ToUnicode(std::to_string(value)); }

bool HoldsData(TkwResource& resource, const std::vector<std::uint8_t>& data) {
  Stream* stream = resource.GetResourceStream();
  if (stream == nullptr || stream->GetSize() != static_cast<std::int64_t>(data.size())) return false;
  stream->SetPosition(0);
  return stream->ReadRemaining() == data;
}

// Registers the picture under `name` and answers the name it is found under. Inline pictures are named by
// their Data-stream offset and floating ones by their shape id, so one name may already hold another
// picture: this one then gets a name of its own.
UnicodeString AddImageResource(TkwResourceCollection& resources, const UnicodeString& name,
                               std::vector<std::uint8_t> data) {
  UnicodeString free = name;
  for (int k = 1; TkwResource* existing = resources.GetResource(free); ++k) {
    if (HoldsData(*existing, data)) return free;
    free = name + u"#" + DecimalName(k);
  }
  auto resource = std::make_unique<TkwImageResource>(free);
  resource->SetResourceStream(std::make_unique<MemoryStream>(std::move(data)));
  resource->SetImage(resource->GetResourceStream());
  resources.AddResource(std::move(resource));
  return free;
}

// The outline of a shape drawn without picture or text: rectangles (and text boxes), ellipses and lines;
// nothing for other kinds, whose outlines are not drawn.
std::optional<TkwShapeGeometry> PlainGeometry(const TkwShapesProperties& properties) {
  switch (properties.ShapeType) {
    case 1:
    case 2:
    case 202: return TkwShapeGeometry::sgRectangle;
    case 3: return TkwShapeGeometry::sgEllipse;
    case 20:
      // From the top-left corner down unless mirrored one way.
      return properties.FlipH != properties.FlipV ? TkwShapeGeometry::sgLineUp : TkwShapeGeometry::sgLineDown;
    default: return std::nullopt;
  }
}

// A shape's turn in whole degrees from 0 to 359.
int TurnOf(double degrees) noexcept {
  if (!std::isfinite(degrees)) return 0;
  const long turn = std::lround(std::fmod(degrees, 360.0));
  return static_cast<int>((turn % 360 + 360) % 360);
}

// The turn of a text box's text for its flow: down the page (clockwise) or up it.
int TextRotationOf(int textFlow) noexcept {
  switch (textFlow) {
    case 1:
    case 3: return 90;
    case 2: return 270;
    default: return 0;
  }
}

template <typename TDrawing>
void PlaceFromAnchor(TDrawing& drawing, const TkwSPA& anchor, const TkwShapesProperties& properties) {
  TRect rect = anchor.Rect;
  rect.Right = std::max(rect.Right, rect.Left);
  rect.Bottom = std::max(rect.Bottom, rect.Top);
  // A pseudo-inline shape takes its anchor's size in its line and makes room there.
  if (properties.PseudoInline) {
    drawing.SetIsInLine(true);
    drawing.SetBoundingRect(TRect{0, 0, rect.Right - rect.Left, rect.Bottom - rect.Top});
    return;
  }
  drawing.SetIsInLine(false);
  drawing.SetBehindDoc(anchor.FBelowText);
  drawing.SetBoundingRect(rect);
  drawing.SetPositionX(rect.Left);
  drawing.SetPositionY(rect.Top);
  drawing.SetHAlignment(properties.HAlignment);
  drawing.SetVAlignment(properties.VAlignment);
  // Some writers store every anchor as column and paragraph and name the real frames in the shape's
  // properties (tests/data/readers/drawings_textbox.doc, 64132.doc's header frame). The margin frame starts
  // at the top margin's edge: positions count from there, not from the page top.
  using enum TkwHRelativePosition;
  using enum TkwVRelativePosition;
  static constexpr TkwHRelativePosition kHorizontal[] = {hrpMargin, hrpPage, hrpColumn};
  static constexpr TkwVRelativePosition kVertical[] = {vrpMargin, vrpPage, vrpParagraph};
  const int h = anchor.RelativeH >= 0 ? anchor.RelativeH : anchor.Bx;
  const int v = anchor.RelativeV >= 0 ? anchor.RelativeV : anchor.By;
  if (h >= 0 && h < 3) drawing.SetHRelativePosition(kHorizontal[h]);
  if (v >= 0 && v < 3) drawing.SetVRelativePosition(kVertical[v]);
  std::unique_ptr<TkwGraphicsWrap> wrap;
  if (anchor.Wr == 1)
    wrap = std::make_unique<TkwWrapTopAndBottom>();
  else if (anchor.Wr == 2 || anchor.Wr == 4 || anchor.Wr == 5)
    wrap = std::make_unique<TkwWrapSquare>();
  if (wrap) {
    using enum TkwWrapText;
    static constexpr TkwWrapText kSides[] = {wtBothSides, wtLeft, wtRight, wtLargest};
    wrap->SetWrapText(anchor.Wrk >= 1 && anchor.Wrk <= 3 ? kSides[anchor.Wrk] : wtBothSides);
  }
  drawing.SetWrap(std::move(wrap));
}

}  // namespace

void TkwDOCMainDocumentParser::ReadDrawings() {
  const TkwFIBBase& fib = FParser.GetPackage().GetFIBBase();
  const std::span<const std::uint8_t> table = FTableStream->GetBuffer();
  if (fib.GetlcbPlcSpaMom() != 0) FPlcfSpa = ReadDocShapeAnchors(table, fib.GetfcPlcSpaMom(), fib.GetlcbPlcSpaMom());
  if (fib.GetlcbPlcftxbxTxt() != 0)
    FaFTXBXS = ReadDocTextBoxStories(table, fib.GetfcPlcftxbxTxt(), fib.GetlcbPlcftxbxTxt());
  if (fib.GetlcbPlcSpaHdr() != 0)
    FPlcfSpaHdr = ReadDocShapeAnchors(table, fib.GetfcPlcSpaHdr(), fib.GetlcbPlcSpaHdr());
  if (fib.GetlcbPlcfHdrtxbxTxt() != 0)
    FaFTXBXSHdr = ReadDocTextBoxStories(table, fib.GetfcPlcfHdrtxbxTxt(), fib.GetlcbPlcfHdrtxbxTxt());
  if (fib.GetlcbDggInfo() != 0)
    FDrawings = ReadDocDrawings(table, FWordDocument->GetBuffer(), fib.GetfcDggInfo(), fib.GetlcbDggInfo());
}

void TkwDOCMainDocumentParser::AddDrawing(TkwRun& run, const TkwDocSpecificProperties& record, char16_t character,
                                          const UnicodeString& story, std::int64_t position) {
  if (record.GetIsEmbeddedObject()) return;
  try {
    if (character == 1 && !record.GetIsBinaryData()) AddInlinePicture(run, record);
    if (character == 8) AddAnchoredShape(run, story, position);
  } catch (const Exception&) {
    // A damaged drawing leaves the run without it.
  }
}

void TkwDOCMainDocumentParser::AddInlinePicture(TkwRun& run, const TkwDocSpecificProperties& record) {
  TkwBinaryReader* data = FParser.GetDataStreamReader();
  if (data == nullptr) return;
  std::optional<TkwDocInlinePicture> picture = ReadDocInlinePicture(data->GetBuffer(), record.GetLocationOffset());
  if (!picture) return;
  TkwResourceCollection& resources = FMediator.GetResourceCollection();
  const UnicodeString name = AddImageResource(resources, DecimalName(record.GetLocationOffset()), std::move(picture->Data));
  auto image = std::make_unique<TkwWordImage>(&resources);
  image->SetResourceName(name);
  image->SetIsInLine(true);
  image->SetSize(TSize{picture->Width, picture->Height});
  image->SetWidth(picture->Width);
  image->SetHeight(picture->Height);
  run.Add(image.release());
}

void TkwDOCMainDocumentParser::AddAnchoredShape(TkwRun& run, const UnicodeString& story, std::int64_t position) {
  const bool header = story == u"Header";
  if (!header && story != u"MainDocument") return;
  const TAnchorStory anchored = header ? TAnchorStory{FPlcfSpaHdr, FaFTXBXSHdr, u"HeaderTextBox"}
                                       : TAnchorStory{FPlcfSpa, FaFTXBXS, u"TextBox"};
  const std::vector<std::int64_t>& positions = anchored.Anchors.CP;
  const auto at = std::find(positions.begin(), positions.end(), position);
  if (at == positions.end()) return;
  TkwSPA anchor = anchored.Anchors.SPA[static_cast<std::size_t>(at - positions.begin())];
  // The frames the anchored shape (a group: the group itself) names hold for all it shows.
  if (const auto found = FDrawings.ShapesProperties.find(anchor.Lid); found != FDrawings.ShapesProperties.end()) {
    anchor.RelativeH = found->second.RelativeH;
    anchor.RelativeV = found->second.RelativeV;
  }
  int budget = kMaxGroupShapes;
  AddShape(run, anchor, anchored, 0, budget);
}

void TkwDOCMainDocumentParser::AddShape(TkwRun& run, const TkwSPA& anchor, const TAnchorStory& story, int depth,
                                        int& budget) {
  if (--budget < 0) return;
  // The shapes of a group stand at their places in the group's coordinates, scaled to its anchor.
  if (const auto group = FDrawings.Groups.find(anchor.Lid); group != FDrawings.Groups.end()) {
    if (depth >= kMaxGroupDepth) return;
    const TRect& frame = group->second.Frame;
    const double sx = frame.Right != frame.Left ? static_cast<double>(anchor.Rect.Right - anchor.Rect.Left) /
                                                     (static_cast<double>(frame.Right) - frame.Left)
                                               : 0.0;
    const double sy = frame.Bottom != frame.Top ? static_cast<double>(anchor.Rect.Bottom - anchor.Rect.Top) /
                                                     (static_cast<double>(frame.Bottom) - frame.Top)
                                               : 0.0;
    const auto mapX = [&](int x) {
      return static_cast<int>(std::lround(anchor.Rect.Left + (static_cast<double>(x) - frame.Left) * sx));
    };
    const auto mapY = [&](int y) {
      return static_cast<int>(std::lround(anchor.Rect.Top + (static_cast<double>(y) - frame.Top) * sy));
    };
    for (const TkwDocGroupChild& child : group->second.Children) {
      TkwSPA member = anchor;
      member.Lid = child.Lid;
      member.Rect = TRect{mapX(child.Anchor.Left), mapY(child.Anchor.Top), mapX(child.Anchor.Right),
                          mapY(child.Anchor.Bottom)};
      AddShape(run, member, story, depth + 1, budget);
    }
    return;
  }
  // A shape that sets no property the reader uses has the defaults.
  static const TkwShapesProperties kDefaults;
  const auto found = FDrawings.ShapesProperties.find(anchor.Lid);
  const TkwShapesProperties& properties = found != FDrawings.ShapesProperties.end() ? found->second : kDefaults;
  if (properties.Hidden) return;
  if (properties.IsImage()) {
    TkwResourceCollection& resources = FMediator.GetResourceCollection();
    const UnicodeString name = AddImageResource(resources, DecimalName(anchor.Lid), properties.ImageStream);
    auto image = std::make_unique<TkwWordImage>(&resources);
    image->SetResourceName(name);
    image->SetContrast(properties.PictureContrast);
    image->SetBrightness(properties.PictureBrightness);
    image->SetRotationAngle(TurnOf(properties.Rotation));
    PlaceFromAnchor(*image, anchor, properties);
    image->SetSize(TSize{image->GetWidth(), image->GetHeight()});
    run.Add(image.release());
    return;
  }
  const TkwFTXBXS* range = FindDocTextBoxStory(story.TextBoxes, anchor.Lid, properties.TextId);
  // A rectangle, ellipse or line without text still shows its fill and outline.
  const std::optional<TkwShapeGeometry> plain = PlainGeometry(properties);
  if (range == nullptr && !plain) return;
  auto box = std::make_unique<TkwTextBox>();
  auto shape = std::make_unique<TkwShapeProperties>();
  shape->SetSolidFill(properties.FillColor);
  shape->SetFilled(properties.Filled);
  if (plain) shape->SetGeometry(*plain);
  if (properties.HasLine) {
    auto line = std::make_unique<TkwLineProperties>();
    line->SetSolidFill(properties.LineColor);
    line->SetWidth(static_cast<int>(std::lround(properties.LineWidth)));
    shape->SetLineProperties(std::move(line));
  }
  box->SetShapeProperties(std::move(shape));
  auto body = std::make_unique<TkwBodyProperties>();
  body->SetAutoFit(properties.ShapeAutoFit);
  body->SetTextAnchor(properties.TextAnchor);
  body->SetLeftInset(static_cast<int>(std::lround(properties.MarginLeft)));
  body->SetRightInset(static_cast<int>(std::lround(properties.MarginRight)));
  body->SetTopInset(static_cast<int>(std::lround(properties.MarginTop)));
  body->SetBottomInset(static_cast<int>(std::lround(properties.MarginBottom)));
  body->SetTextRotation(TextRotationOf(properties.TextFlow));
  box->SetBodyProperties(std::move(body));
  // The range's last paragraph mark separates it from the next box's text: it makes no paragraph.
  if (range != nullptr) {
    ObjectList<TkwDocItem> items = BuildStoryItems(story.TextBoxStory, range->CpEnd, range->CpStart);
    while (!items.IsEmpty()) box->Add(items.Extract(0).release());
  }
  box->SetRotationAngle(TurnOf(properties.Rotation));
  PlaceFromAnchor(*box, anchor, properties);
  run.Add(box.release());
}

}  // namespace kw::readers
