// The picture, shape and text-box handlers of the RTF tag handler.

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "Streams.h"
#include "kwRTFTagHandlers.h"
#include "kwWordDOMLayoutTags.h"

namespace kw::readers {

namespace {

// Every text box ReadShapeText builds gets this outline; none of the properties ApplyShapeProperty
// handles carries a line width that could replace it.
constexpr int kTextBoxOutlineWidth = 2;

// Compares the characters directly, since isspace depends on the locale and is undefined for
// negative char values.
bool IsWhiteSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Gives -1 for a character that is no hex digit, which AppendHex turns into a zero byte.
int HexDigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The clamp has to come before the cast: converting a double outside the range of int is
// undefined.
int ClampToInt(double value) noexcept {
  return static_cast<int>(std::clamp(value, static_cast<double>(std::numeric_limits<int>::min()),
                                     static_cast<double>(std::numeric_limits<int>::max())));
}

// length x percent / 100, halves to even.
int Scaled(int length, int percent) noexcept {
  // The product is formed in double, so a large length times a large percent cannot overflow int.
  // In the default rounding mode 5 at 50 percent is 2.5 and gives 2, while 7 at 50 percent is 3.5
  // and gives 4.
  return ClampToInt(std::nearbyint(static_cast<double>(length) * percent / 100.0));
}

// The image starts with an empty stream, and that is how HoldsPicture tells a shape that only
// collects placement and size from one whose picture has been read.
std::unique_ptr<TkwWordImage> NewShapeImage() { return std::make_unique<TkwWordImage>(std::make_unique<MemoryStream>()); }

bool HoldsPicture(const TkwWordImage& image) {
  Stream* const data = image.GetImageStream();
  return data != nullptr && data->GetSize() > 0;
}

// Little- and big-endian numbers at an offset of the data; 0 past its end.
std::uint32_t LE(std::span<const std::uint8_t> data, std::size_t at, int bytes) noexcept {
  std::uint32_t value = 0;
  // The offset is tested first, so that the subtraction cannot wrap around when it lies past the
  // end. Callers can therefore ask for fields of a truncated header and get 0.
  if (at > data.size() || static_cast<std::size_t>(bytes) > data.size() - at) return 0;
  // Runs from the last byte down, as the highest one is stored last: the bytes 34 12 give 0x1234.
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | data[at + static_cast<std::size_t>(i)];
  return value;
}

std::uint32_t BE(std::span<const std::uint8_t> data, std::size_t at, int bytes) noexcept {
  std::uint32_t value = 0;
  if (at > data.size() || static_cast<std::size_t>(bytes) > data.size() - at) return 0;
  // The first byte is the highest: the bytes 12 34 give 0x1234.
  for (int i = 0; i < bytes; ++i) value = value << 8 | data[at + static_cast<std::size_t>(i)];
  return value;
}

// The pixel size of a JPEG file from its first frame header.
std::optional<TSize> JpegSize(std::span<const std::uint8_t> data) {
  // Starts after the two-byte start marker. The bound keeps data[at + 8], the last byte of a frame
  // header's width, inside the data.
  for (std::size_t at = 2; at + 9 < data.size();) {
    if (data[at] != 0xFF) return std::nullopt;
    const std::uint8_t marker = data[at + 1];
    // C4, C8 and CC lie in the range of the frame markers but do not start a frame, so their
    // segments are stepped over like the others.
    const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
    // A frame header stores the height before the width, hence offset 7 for the first member and 5
    // for the second.
    if (frame) return TSize{static_cast<int>(BE(data, at + 7, 2)), static_cast<int>(BE(data, at + 5, 2))};
    // A segment's length counts its own two bytes but not the marker: a length of 16 moves on by
    // 18. The step is at least 2, so even a length of 0 cannot hold the loop in place.
    at += 2 + BE(data, at + 2, 2);
  }
  return std::nullopt;
}

// A metafile length in `unitsPerInch` as pixels at 96 per inch.
int MetafilePixels(double length, double unitsPerInch) {
  // The absolute value is taken because a metafile's edges may be given in reverse order. 1270
  // hundredths of a millimetre at 2540 per inch are half an inch, so 48 pixels.
  return ClampToInt(std::nearbyint(std::abs(length) * 96.0 / unitsPerInch));
}

// The size, in pixels at 96 per inch, a picture without goal sizes takes, from the picture's own header:
// the pixels of a PNG, JPEG, GIF or device-independent bitmap; the frame of an EMF; the bounds of a WMF with
// a placeable header. A metafile's "\picw" and "\pich" (hundredths of a millimetre) come before its
// header. Nothing when neither tells.
std::optional<TSize> PictureSize(std::span<const std::uint8_t> data, int picw, int pich, bool metafile) {
  std::optional<TSize> size;
  static constexpr std::uint8_t kPng[] = {0x89, 'P', 'N', 'G'};
  // Tested before any header, so the sizes given in the RTF win for a metafile. For other pictures
  // the two numbers are not used, as they are not hundredths of a millimetre there.
  if (metafile && picw > 0 && pich > 0) {
    size = TSize{MetafilePixels(picw, 2540), MetafilePixels(pich, 2540)};
  } else if (data.size() >= 24 && std::equal(std::begin(kPng), std::end(kPng), data.begin())) {
    // Width and height open the PNG's first chunk, at 16 and 20. A number too large for int turns
    // negative in the cast and is rejected at the end.
    size = TSize{static_cast<int>(BE(data, 16, 4)), static_cast<int>(BE(data, 20, 4))};
  } else if (data.size() >= 4 && data[0] == 0xFF && data[1] == 0xD8) {
    size = JpegSize(data);
  } else if (data.size() >= 10 && data[0] == 'G' && data[1] == 'I' && data[2] == 'F') {
    // This is the size of the GIF's logical screen, which its frames are drawn on, not that of a
    // single frame.
    size = TSize{static_cast<int>(LE(data, 6, 2)), static_cast<int>(LE(data, 8, 2))};
  } else if (data.size() >= 44 && LE(data, 0, 4) == 1 && LE(data, 40, 4) == 0x464D4520) {  // EMF: " EMF"
    // The frame's edges are signed, so the unsigned number is cast to a signed one before it is
    // widened to double.
    const auto at = [&](std::size_t offset) { return static_cast<double>(static_cast<std::int32_t>(LE(data, offset, 4))); };
    // The frame is stored as left, top, right, bottom from offset 24, so right minus left is 32
    // against 24, and bottom minus top is 36 against 28.
    size = TSize{MetafilePixels(at(32) - at(24), 2540), MetafilePixels(at(36) - at(28), 2540)};
  } else if (data.size() >= 22 && LE(data, 0, 4) == 0x9AC6CDD7) {  // placeable WMF
    // Bounds are signed 16-bit numbers. Without the narrowing cast a left edge of -10 would be
    // read as 65526.
    const auto at = [&](std::size_t offset) { return static_cast<double>(static_cast<std::int16_t>(LE(data, offset, 2))); };
    // A header with 0 units per inch would lead to a division by zero, so 1440 takes its place.
    const double unitsPerInch = LE(data, 14, 2) != 0 ? LE(data, 14, 2) : 1440;
    // Bounds from 0 to 2880 at 1440 units per inch are two inches, so 192 pixels.
    size = TSize{MetafilePixels(at(10) - at(6), unitsPerInch), MetafilePixels(at(12) - at(8), unitsPerInch)};
  } else if (data.size() >= 12 && (LE(data, 0, 4) == 40 || LE(data, 0, 4) == 108 || LE(data, 0, 4) == 124)) {
    // A device-independent bitmap ("\dibitmap"): its information header; bottom-up ones have a positive height.
    size = TSize{std::abs(static_cast<std::int32_t>(LE(data, 4, 4))), std::abs(static_cast<std::int32_t>(LE(data, 8, 4)))};
  } else if (data.size() >= 18 && data[0] == 'B' && data[1] == 'M') {
    size = TSize{std::abs(static_cast<std::int32_t>(LE(data, 18, 4))), std::abs(static_cast<std::int32_t>(LE(data, 22, 4)))};
  }
  // One unusable side discards both, so a caller that gets a size can rely on two positive
  // numbers.
  if (!size || size->cx <= 0 || size->cy <= 0) return std::nullopt;
  return size;
}

// The placement a shape gives the picture or text box it holds.
template <typename TDrawing>
void CopyPlacement(const TkwWordImage& shape, TDrawing& drawing) {
  // Needs only the setters that TkwWordImage and TkwTextBox have in common, so ReadPicture and
  // ReadShapeText share it. The size is not copied; both callers set the rectangle themselves
  // afterwards.
  drawing.SetHRelativePosition(shape.GetHRelativePosition());
  drawing.SetVRelativePosition(shape.GetVRelativePosition());
  drawing.SetHAlignment(shape.GetHAlignment());
  drawing.SetVAlignment(shape.GetVAlignment());
  drawing.SetIsInLine(shape.GetIsInLine());
  drawing.SetBehindDoc(shape.GetBehindDoc());
  // The wrap is cloned because the shape keeps its own. A null wrap is passed on as null, so a
  // wrap the drawing had before does not stay.
  drawing.SetWrap(shape.GetWrap() != nullptr ? shape.GetWrap()->Clone() : nullptr);
  drawing.SetPositionX(shape.GetPositionX());
  drawing.SetPositionY(shape.GetPositionY());
}

// A property value that is one of the listed ones ("1" is the first) gives its entry.
template <typename TValue, std::size_t N>
std::optional<TValue> Choice(std::string_view value, const TValue (&choices)[N], int first = 1) {
  const auto index = TkwRTFTagHandler::ArgumentToInt(value);
  // Rejects text that is no number as well as numbers outside the list, and callers then leave the
  // shape as it was. With five entries and first = 1, "2" gives choices[1], while "0" and "6" give
  // nothing.
  if (!index || *index < first || *index - first >= static_cast<int>(N)) return std::nullopt;
  return choices[*index - first];
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Picture data

void TkwRTFTagHandler::TkwRTFPictureData::AppendHex(std::string_view text) {
  // Once refused, the data stays refused: later pieces must not start a new, partial picture in
  // the emptied buffer.
  if (Refused) return;
  // An upper estimate made before anything is added: two characters make a byte, and the 1 covers
  // a digit left over from the last call. White space is counted too, so the test can refuse
  // slightly early but never lets the buffer pass the limit.
  if (Bytes.size() + text.size() / 2 + 1 > kMaxPictureSize) {
    Refused = true;
    Bytes = {};
    return;
  }
  for (const char c : text) {
    if (IsWhiteSpace(c)) continue;
    // The first digit of a pair waits in a member, not a local, because a pair may be split
    // between two calls: "4" and then "1" still give the byte 0x41.
    if (!HasPendingDigit) {
      PendingDigit = c;
      HasPendingDigit = true;
      continue;
    }
    HasPendingDigit = false;
    const int high = HexDigitValue(PendingDigit);
    const int low = HexDigitValue(c);
    // A pair with a character that is no hex digit becomes 0 instead of being dropped, so the
    // bytes after it keep their offsets.
    Bytes.push_back(high < 0 || low < 0 ? 0 : static_cast<std::uint8_t>(high * 16 + low));
  }
}

void TkwRTFTagHandler::TkwRTFPictureData::AppendBinary(std::string_view bytes) {
  if (Refused) return;
  // Written as a subtraction so that no sum can overflow. It cannot wrap, because both append
  // methods keep Bytes within the limit.
  if (bytes.size() > kMaxPictureSize - Bytes.size()) {
    Refused = true;
    Bytes = {};
    return;
  }
  Bytes.insert(Bytes.end(), bytes.begin(), bytes.end());
}

// Works on a buffer of its own, so FImageStream is untouched. A last digit without a partner is
// dropped, and text over the size limit gives an empty result.
std::vector<std::uint8_t> TkwRTFTagHandler::HexToBytes(std::string_view text) {
  TkwRTFPictureData data;
  data.AppendHex(text);
  return std::move(data.Bytes);
}

void TkwRTFTagHandler::ReadPictureData(std::string_view data) { FImageStream.AppendHex(data); }

// ---------------------------------------------------------------------------------------------------------
// Pictures

void TkwRTFTagHandler::ReadPicture(TkwRTFTokenizer& tokenizer) {
  // With no image waiting, the picture stands in the text and this method places it in the
  // paragraph itself. Otherwise a shape or "\shppict" is being read, and the method only swaps its
  // result into FWordImage for that caller to place.
  const bool standalone = FWordImage == nullptr;
  if (standalone) FWordImage = NewShapeImage();
  // A picture inside this one (a property value) collects its own data.
  TkwRTFPictureData outerData = std::exchange(FImageStream, {});
  // The former value is put back after parsing instead of plain false, so that a picture nested in
  // another one does not end the outer one's data.
  const bool outerFlag = std::exchange(FPictureData, true);
  // The scales, sizes and metafile flag are members filled by the tag handlers during ParseTokens.
  // They are reset for each picture so that one without these words does not take those of the
  // picture before it.
  FScaleX = 100;
  FScaleY = 100;
  FPictureWidth = FPictureHeight = 0;
  FPictureMetafile = false;
  // The properties of a picture ("\picprop") describe it, not the shape around it.
  const bool frame = FPictureFrame;
  ParseTokens(tokenizer);
  FPictureFrame = frame;
  FPictureData = outerFlag;
  // Takes this picture's bytes out and puts the outer picture's back in one step, ahead of the
  // returns below, so the outer data is restored on every path.
  TkwRTFPictureData data = std::exchange(FImageStream, std::move(outerData));
  if (FWordImage == nullptr) return;
  // A picture without data shows nothing; the shape around it keeps what it had.
  if (data.Refused || data.Bytes.empty()) {
    // FWordImage must be null again outside shapes, or the next picture would take itself for part
    // of one and never be added to the paragraph.
    if (standalone) FWordImage.reset();
    return;
  }

  // A reference into the image that FWordImage owns. It is valid only until the new picture is
  // assigned below, so everything needed from the shape is read before that.
  const TkwWordImage& shape = *FWordImage;
  int width = shape.GetWidth();
  int height = shape.GetHeight();
  // Without goal sizes (or a shape's rectangle) the picture takes its own size.
  if (width <= 0 || height <= 0) {
    const std::optional<TSize> size = PictureSize(data.Bytes, FPictureWidth, FPictureHeight, FPictureMetafile);
    if (size) {
      // Each side is filled on its own: with a goal width of 120, no goal height and a picture of
      // 200 x 100, the result is 120 x 100.
      width = width > 0 ? width : size->cx;
      height = height > 0 ? height : size->cy;
    }
  }
  // The bytes are moved into the stream here, so PictureSize has to look at them earlier.
  auto picture = std::make_unique<TkwWordImage>(std::make_unique<MemoryStream>(std::move(data.Bytes)));
  CopyPlacement(shape, *picture);
  const int x = shape.GetPositionX();
  const int y = shape.GetPositionY();
  // The scale applies to the size only, not to the position: x = 10, a width of 200 and a scale of
  // 50 give a right edge of 110. The sums are made in double and clamped, so they cannot overflow.
  picture->SetBoundingRect(TRect{x, y, ClampToInt(static_cast<double>(x) + Scaled(width, FScaleX)),
                                 ClampToInt(static_cast<double>(y) + Scaled(height, FScaleY))});
  // This destroys the image that collected the placement; from here on `shape` must not be used.
  FWordImage = std::move(picture);
  if (!standalone) return;  // the shape or "\shppict" around it places it
  FWordImage->SetIsInLine(true);
  CurrentParagraph().Add(FWordImage.release());
}

void TkwRTFTagHandler::ReadInlinePicture(TkwRTFTokenizer& tokenizer) {
  // The waiting image makes ReadPicture leave the placing to this method. The outer one is set
  // aside, so a picture inside a shape's text or value does not touch that shape.
  std::unique_ptr<TkwWordImage> outer = std::exchange(FWordImage, NewShapeImage());
  ParseTokens(tokenizer);
  std::unique_ptr<TkwWordImage> picture = std::exchange(FWordImage, std::move(outer));
  // Without picture data the waiting image comes back with its empty stream and is dropped here.
  if (picture == nullptr || !HoldsPicture(*picture)) return;
  picture->SetIsInLine(true);
  CurrentParagraph().Add(picture.release());
}

void TkwRTFTagHandler::AddPictureHandlers() {
  AddGroupTagHandler("\\pict", [this](TkwRTFTokenizer& tokenizer) { ReadPicture(tokenizer); });
  AddGroupTagHandler("\\shppict", [this](TkwRTFTokenizer& tokenizer) { ReadInlinePicture(tokenizer); });
  // Lengths in twips; the words have no effect outside a picture or shape.
  using TSetter = void (TkwDocItem::*)(int);
  const std::pair<const char*, TSetter> goals[] = {{"\\picwgoal", &TkwDocItem::SetWidth},
                                                   {"\\pichgoal", &TkwDocItem::SetHeight}};
  for (const auto& [word, setter] : goals)
    AddTagHandler(word, [this, setter = setter](std::string_view argument) {
      // A goal of zero or less becomes 0, which ReadPicture treats as not given, so the picture's
      // own size is used for that side.
      const auto value = ArgumentToInt(argument);
      if (value && FWordImage) ((*FWordImage).*setter)(std::max(TwipsToPixels(*value), 0));
    });
  AddTagHandler("\\picw", [this](std::string_view argument) { FPictureWidth = std::max(ArgumentToInt(argument).value_or(0), 0); });
  AddTagHandler("\\pich", [this](std::string_view argument) { FPictureHeight = std::max(ArgumentToInt(argument).value_or(0), 0); });
  // Either word makes PictureSize read "\picw" and "\pich" as hundredths of a millimetre.
  // ReadPicture clears the flag at its start, so the words count only inside the picture's group.
  for (const char* word : {"\\wmetafile", "\\emfblip"})
    AddTagHandler(word, [this](std::string_view) { FPictureMetafile = true; });
  AddTagHandler("\\picscalex", [this](std::string_view argument) {
    // A scale of zero or below is ignored and the 100 set by ReadPicture stays, as it would
    // otherwise leave the picture without an area.
    if (const auto value = ArgumentToInt(argument); value && *value > 0) FScaleX = *value;
  });
  AddTagHandler("\\picscaley", [this](std::string_view argument) {
    if (const auto value = ArgumentToInt(argument); value && *value > 0) FScaleY = *value;
  });
}

// ---------------------------------------------------------------------------------------------------------
// Shapes and text boxes

void TkwRTFTagHandler::ReadShape(TkwRTFTokenizer& tokenizer) {
  // A shape within a shape (a group's member) is read whole before the outer one goes on.
  std::unique_ptr<TkwWordImage> outerImage = std::exchange(FWordImage, NewShapeImage());
  // The state of an enclosing shape is held in locals while the members serve this one, so shapes
  // can nest to any depth the parser allows.
  std::unique_ptr<TkwTextBox> outerBox = std::exchange(FTextBox, nullptr);
  const std::optional<int> outerX = std::exchange(FPercentPositionX, std::nullopt);
  const std::optional<int> outerY = std::exchange(FPercentPositionY, std::nullopt);
  // Put back by the exchange in the frame test below. That exchange has to stay on the left of the
  // "&&", so that it runs whether or not the shape holds a picture.
  const bool outerFrame = std::exchange(FPictureFrame, false);
  FWrapText = TkwWrapText::wtBothSides;
  FAutoFit = TkwAutoFit::afNoAutoFit;
  ParseTokens(tokenizer);
  // Has to run before the exchanges below, while FWordImage, FTextBox and the two percentages
  // still belong to this shape. By now all its properties are read, so their order among
  // themselves does not matter.
  ApplyPercentPositions();
  std::unique_ptr<TkwWordImage> picture = std::exchange(FWordImage, std::move(outerImage));
  std::unique_ptr<TkwTextBox> box = std::exchange(FTextBox, std::move(outerBox));
  FPercentPositionX = outerX;
  FPercentPositionY = outerY;
  const bool holdsPicture = picture && HoldsPicture(*picture);
  // A picture frame shows its picture only; text written into one is not drawn.
  if (std::exchange(FPictureFrame, outerFrame) && holdsPicture) box.reset();
  // A shape that is no picture frame can give both drawings; the box is then added before the
  // picture.
  if (box) CurrentParagraph().Add(box.release());
  if (holdsPicture) CurrentParagraph().Add(picture.release());
}

void TkwRTFTagHandler::ReadShapeResult(TkwRTFTokenizer& tokenizer) {
  // The result is what older readers show instead of the shape: it is read only where the shape itself
  // gives nothing to draw, and takes the shape's place.
  if (FWordImage != nullptr && FTextBox == nullptr && !HoldsPicture(*FWordImage)) {
    // The shape's image is still in FWordImage, so a picture in the result takes the shape's
    // placement and ReadShape adds it at the end.
    ParseTokens(tokenizer);
    return;
  }
  // Reads the result to its end, marked by the empty token, without acting on it.
  while (!tokenizer.Get().RTFString.empty()) {
  }
}

void TkwRTFTagHandler::ReadShapeText(TkwRTFTokenizer& tokenizer) {
  if (FWordImage == nullptr) {
    ParseTokens(tokenizer);  // outside a shape the text is ordinary content
    return;
  }
  auto box = std::make_unique<TkwTextBox>();
  auto body = std::make_unique<TkwBodyProperties>();
  // The box takes the fit known at this point, so a fit property has to come before the text to
  // count. The member is reset, so the value is not used for a second box.
  body->SetAutoFit(std::exchange(FAutoFit, TkwAutoFit::afNoAutoFit));
  box->SetBodyProperties(std::move(body));
  auto shapeProperties = std::make_unique<TkwShapeProperties>();
  auto outline = std::make_unique<TkwLineProperties>();
  outline->SetWidth(kTextBoxOutlineWidth);
  shapeProperties->SetLineProperties(std::move(outline));
  box->SetShapeProperties(std::move(shapeProperties));

  // The box's paragraphs are its own: the paragraph around the shape and its formatting wait until the box
  // is read, and pictures in the box are not the shape's.
  std::unique_ptr<TkwWordImage> shape = std::exchange(FWordImage, nullptr);
  // With FWordImage and FTextBox both null, a picture in the box is placed in the box's own
  // paragraph.
  std::unique_ptr<TkwTextBox> outerBox = std::exchange(FTextBox, nullptr);
  std::unique_ptr<TkwParagraphProperties> outerParaProperties = std::exchange(FParaProperties, nullptr);
  std::unique_ptr<TkwRunProperties> outerRunProperties = std::move(FRunProperties);
  // The box's text starts with the character formatting around the shape, but on a copy, so
  // changes made inside the box end with it. Paragraph formatting starts from nothing instead.
  FRunProperties = outerRunProperties ? outerRunProperties->Clone() : nullptr;
  const bool frame = FPictureFrame;
  TkwRTFContent content = ParseApart(tokenizer);
  FPictureFrame = frame;
  FWordImage = std::move(shape);
  FTextBox = std::move(outerBox);
  FParaProperties = std::move(outerParaProperties);
  FRunProperties = std::move(outerRunProperties);

  // Only possible once the shape is back in FWordImage. The box gets the placement read so far;
  // percentages are applied to it later by ApplyPercentPositions.
  CopyPlacement(*FWordImage, *box);
  const int x = FWordImage->GetPositionX();
  const int y = FWordImage->GetPositionY();
  box->SetBoundingRect(TRect{x, y, ClampToInt(static_cast<double>(x) + FWordImage->GetWidth()),
                             ClampToInt(static_cast<double>(y) + FWordImage->GetHeight())});
  while (!content.Elements.IsEmpty()) box->Add(content.Elements.Extract(0).release());
  // The paragraph still open when the text ended comes after the finished elements, which keeps
  // the order of the text.
  if (content.Paragraph) box->Add(content.Paragraph.release());
  // A second text in the same shape replaces the box of the first one.
  FTextBox = std::move(box);
}

void TkwRTFTagHandler::ReadShapeValue(TkwRTFTokenizer& tokenizer) {
  for (;;) {
    const TkwRTFElement element = tokenizer.Get();
    if (element.RTFString.empty()) return;
    if (FWordImage == nullptr) continue;  // a value outside a shape is passed over
    if (element.ReturnElementType == TkwRTFElementType::rtfetText) {
      ApplyShapeProperty(element.RTFString);
    } else if (element.ReturnElementType == TkwRTFElementType::rtfetGroup) {
      // A group inside the value, such as a picture, goes through the ordinary handlers while
      // FWordImage is still the shape's image, so the picture becomes the shape's.
      ParseGroupString(element.RTFString);
    }
  }
}

void TkwRTFTagHandler::ApplyShapeProperty(std::string_view value) {
  if (FWordImage == nullptr) return;
  TkwWordImage& shape = *FWordImage;
  const std::string_view name = FShapePropertyName;
  if (name == "fBehindDocument" || name == "fPseudoInline") {
    shape.SetBehindDoc(value == "1");
  } else if (name == "posh") {
    using enum TkwDrawingHAlignment;
    // The order of the entries is the meaning of the numbers: "2" centres the shape. A value
    // outside the list, such as "0", keeps the alignment it has.
    static constexpr TkwDrawingHAlignment kChoices[] = {dhaLeft, dhaCenter, dhaRight, dhaInside, dhaOutside};
    if (const auto alignment = Choice(value, kChoices)) shape.SetHAlignment(*alignment);
  } else if (name == "posv") {
    using enum TkwDrawingVAlignment;
    static constexpr TkwDrawingVAlignment kChoices[] = {dvaTop, dvaCenter, dvaBottom, dvaInside, dvaOutside};
    if (const auto alignment = Choice(value, kChoices)) shape.SetVAlignment(*alignment);
  } else if (name == "posrelh") {
    using enum TkwHRelativePosition;
    // Counted from 0, unlike the alignments: "0" is the margin and "1" the page.
    static constexpr TkwHRelativePosition kChoices[] = {hrpMargin,      hrpPage,         hrpColumn,       hrpLeftMargin,
                                                        hrpRightMargin, hrpInsideMargin, hrpOutsideMargin};
    if (const auto position = Choice(value, kChoices, 0)) shape.SetHRelativePosition(*position);
  } else if (name == "posrelv") {
    using enum TkwVRelativePosition;
    static constexpr TkwVRelativePosition kChoices[] = {vrpMargin,    vrpPage,         vrpParagraph,    vrpLine,
                                                        vrpTopMargin, vrpBottomMargin, vrpInsideMargin, vrpOutsideMargin};
    if (const auto position = Choice(value, kChoices, 0)) shape.SetVRelativePosition(*position);
  } else if (name == "pctHorizPos") {
    // Only stored here, in tenths of a percent. The frame it refers to may be named by a later
    // property, so the position is worked out when the whole shape is read.
    if (const auto percent = ArgumentToInt(value)) FPercentPositionX = *percent;
  } else if (name == "pctVertPos") {
    if (const auto percent = ArgumentToInt(value)) FPercentPositionY = *percent;
  } else if (name == "shapeType") {
    // Any other shape type clears the flag, so the last type read decides whether ReadShape drops
    // the text box.
    FPictureFrame = value == "75";
  } else if (name == "fFitShapeToText") {
    // A value other than "1" changes nothing, so switching one fit off does not undo the other.
    if (value == "1") FAutoFit = TkwAutoFit::afShapeAutoFit;
  } else if (name == "fFitTextToShape") {
    if (value == "1") FAutoFit = TkwAutoFit::afNormalAutoFit;
  }
}

void TkwRTFTagHandler::ApplyPercentPositions() {
  if (FWordImage == nullptr || (!FPercentPositionX && !FPercentPositionY)) return;
  // The frames are those of the current section's page, or of the document's page setup before any.
  const int pageWidth = FSection ? FSection->GetPageWidth() : FPaperWidth;
  const int pageHeight = FSection ? FSection->GetPageHeight() : FPaperHeight;
  const int left = FSection ? FSection->GetPageMargin().GetLeft() : FMarginLeft;
  const int right = FSection ? FSection->GetPageMargin().GetRight() : FMarginRight;
  const int top = FSection ? FSection->GetPageMargin().GetTop() : FMarginTop;
  const int bottom = FSection ? FSection->GetPageMargin().GetBottom() : FMarginBottom;
  // The area between the margins serves for each horizontal frame not named in the switch, columns
  // included.
  int frameWidth = pageWidth - left - right;
  switch (FWordImage->GetHRelativePosition()) {
    case TkwHRelativePosition::hrpPage: frameWidth = pageWidth; break;
    case TkwHRelativePosition::hrpLeftMargin:
    // The inside margin is taken as the left one and the outside margin as the right one, for odd
    // and even pages alike.
    case TkwHRelativePosition::hrpInsideMargin: frameWidth = left; break;
    case TkwHRelativePosition::hrpRightMargin:
    case TkwHRelativePosition::hrpOutsideMargin: frameWidth = right; break;
    default: break;
  }
  // Positions relative to a paragraph or line also use the height between the margins.
  int frameHeight = pageHeight - top - bottom;
  switch (FWordImage->GetVRelativePosition()) {
    case TkwVRelativePosition::vrpPage: frameHeight = pageHeight; break;
    case TkwVRelativePosition::vrpTopMargin:
    case TkwVRelativePosition::vrpInsideMargin: frameHeight = top; break;
    case TkwVRelativePosition::vrpBottomMargin:
    case TkwVRelativePosition::vrpOutsideMargin: frameHeight = bottom; break;
    default: break;
  }
  // 250 tenths of a percent are a quarter: in a frame 816 wide that gives a position of 204.
  const auto fraction = [](int tenthsOfPercent, int frame) {
    return ClampToInt(std::nearbyint(static_cast<double>(tenthsOfPercent) * frame / 1000.0));
  };
  const auto place = [&](auto& drawing) {
    if (FPercentPositionX) drawing.SetPositionX(fraction(*FPercentPositionX, frameWidth));
    if (FPercentPositionY) drawing.SetPositionY(fraction(*FPercentPositionY, frameHeight));
  };
  // The box copied its position before the percentages were applied, so it needs them as well as
  // the image; ReadShape may add either one.
  if (FTextBox) place(*FTextBox);
  place(*FWordImage);
}

void TkwRTFTagHandler::AddShapeHandlers() {
  AddGroupTagHandler("\\shp", [this](TkwRTFTokenizer& tokenizer) { ReadShape(tokenizer); });
  AddGroupTagHandler("\\shptxt", [this](TkwRTFTokenizer& tokenizer) { ReadShapeText(tokenizer); });
  AddGroupTagHandler("\\shprslt", [this](TkwRTFTokenizer& tokenizer) { ReadShapeResult(tokenizer); });
  // The shape's instructions are read in place, so that their properties, text box and pictures count.
  AddTagHandler("\\shpinst", [](std::string_view) {});
  // "\sn" stores the name and "\sv" applies its value, so the name has to come first in the group.
  // Clearing it afterwards keeps a property without a name from being applied under the one
  // before.
  AddGroupTagHandler("\\sp", [this](TkwRTFTokenizer& tokenizer) {
    ParseTokens(tokenizer);
    FShapePropertyName.clear();
  });
  AddGroupTagHandler("\\sn", [this](TkwRTFTokenizer& tokenizer) {
    for (TkwRTFElement element = tokenizer.Get(); !element.RTFString.empty(); element = tokenizer.Get())
      if (element.ReturnElementType == TkwRTFElementType::rtfetText) FShapePropertyName = element.RTFString;
  });
  AddGroupTagHandler("\\sv", [this](TkwRTFTokenizer& tokenizer) { ReadShapeValue(tokenizer); });

  // The rectangle, in twips: left and top come first, right and bottom give the size from them.
  AddTagHandler("\\shpleft", [this](std::string_view argument) {
    if (const auto value = ArgumentToInt(argument); value && FWordImage) FWordImage->SetPositionX(TwipsToPixels(*value));
  });
  AddTagHandler("\\shptop", [this](std::string_view argument) {
    if (const auto value = ArgumentToInt(argument); value && FWordImage) FWordImage->SetPositionY(TwipsToPixels(*value));
  });
  AddTagHandler("\\shpright", [this](std::string_view argument) {
    // With the left edge at 100 pixels, a right edge at 300 gives a width of 200, and one at 80
    // gives 0 instead of a negative width.
    if (const auto value = ArgumentToInt(argument); value && FWordImage)
      FWordImage->SetWidth(std::max(TwipsToPixels(*value) - FWordImage->GetPositionX(), 0));
  });
  AddTagHandler("\\shpbottom", [this](std::string_view argument) {
    if (const auto value = ArgumentToInt(argument); value && FWordImage)
      FWordImage->SetHeight(std::max(TwipsToPixels(*value) - FWordImage->GetPositionY(), 0));
  });

  AddTagHandler("\\shpwr", [this](std::string_view argument) {
    if (!FWordImage) return;
    const auto value = ArgumentToInt(argument).value_or(0);
    switch (value) {
      case 1: FWordImage->SetWrap(std::make_unique<TkwWrapTopAndBottom>()); break;
      case 2: FWordImage->SetWrap(std::make_unique<TkwWrapSquare>()); break;
      // No wrap object at all stands for a shape the text does not flow around.
      case 3: FWordImage->SetWrap(nullptr); break;
      case 4: FWordImage->SetWrap(std::make_unique<TkwWrapTight>()); break;
      case 5: FWordImage->SetWrap(std::make_unique<TkwWrapThrough>()); break;
      // Other numbers, and a missing one, keep the wrap the shape already has.
      default: break;
    }
    // A new wrap object knows nothing of a side read earlier, so it is given here. "\shpwrk" does
    // the same for an existing wrap, and so the two words may come in either order.
    if (TkwGraphicsWrap* wrap = FWordImage->GetWrap()) wrap->SetWrapText(FWrapText);
  });
  AddTagHandler("\\shpwrk", [this](std::string_view argument) {
    if (!FWordImage) return;
    using enum TkwWrapText;
    static constexpr TkwWrapText kChoices[] = {wtBothSides, wtLeft, wtRight, wtLargest};
    // A number outside the list keeps the side in force; "2" chooses the right one.
    if (const auto side = Choice(argument, kChoices, 0)) FWrapText = *side;
    if (TkwGraphicsWrap* wrap = FWordImage->GetWrap()) wrap->SetWrapText(FWrapText);
  });
  AddTagHandler("\\shpfblwtxt", [this](std::string_view argument) {
    if (!FWordImage) return;
    // Only "1" puts the shape behind the text; any other argument brings it to the front. The wrap
    // holds a flag of its own, which is set along with the shape's.
    FWordImage->SetBehindDoc(argument == "1");
    if (TkwGraphicsWrap* wrap = FWordImage->GetWrap()) wrap->SetBehindDoc(argument == "1");
  });
}

}  // namespace kw::readers
