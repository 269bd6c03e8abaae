#pragma once

#include "Exceptions.h"

namespace kw {

inline constexpr const char* kMsgInvalidImage = "Invalid image data";
inline constexpr const char* kMsgImageTruncated = "Image data truncated";
inline constexpr const char* kMsgImageTooLarge = "Image too large";
inline constexpr const char* kMsgInvalidImageSize = "Invalid image size";
inline constexpr const char* kMsgUnsupportedImage = "Unsupported image format";
inline constexpr const char* kMsgInvalidPixelFormat = "Pixel format not supported by this operation";
inline constexpr const char* kMsgFrameIndex = "Image frame index out of range";
inline constexpr const char* kMsgImageEncode = "Image encoding failed";
inline constexpr const char* kMsgGraphics = "Graphics operation failed";

// Any failure to decode, encode or hold an image.
KW_DECLARE_EXCEPTION(EImageError, Exception, kMsgInvalidImage);
// Bytes that are not a valid image of the format, including truncated ones.
KW_DECLARE_EXCEPTION(EInvalidImage, EImageError, kMsgInvalidImage);
// An image whose size is zero or larger than the pixel limit; raised before anything is allocated.
KW_DECLARE_EXCEPTION(EImageTooLarge, EImageError, kMsgImageTooLarge);
// A valid image of a kind or variant that no codec here reads.
KW_DECLARE_EXCEPTION(EUnsupportedImage, EImageError, kMsgUnsupportedImage);
// An operation on a bitmap whose pixel format it does not handle (a programming error of the caller).
KW_DECLARE_EXCEPTION(EPixelFormatError, EImageError, kMsgInvalidPixelFormat);
// A failure of the drawing back end (out of memory, invalid surface).
KW_DECLARE_EXCEPTION(EGraphicsError, Exception, kMsgGraphics);

}  // namespace kw
