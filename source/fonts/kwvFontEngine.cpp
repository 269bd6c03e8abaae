#include "kwvFontEngine.h"

#include <vector>

#include "kwvCIDHandler.h"
#include "kwvTrueTypeHandler.h"
#include "kwvType1CFFHandler.h"
#include "kwvType1pfbHandler.h"

namespace kw {
namespace {

// Looks key up, building and storing the outline on a miss; a build that raises stores nothing.
template <typename TKey, typename TBuild>
const TkwRecList* Cached(std::unordered_map<TKey, std::unique_ptr<TkwRecList>>& cache, const TKey& key,
                         TBuild build) {
  const auto it = cache.find(key);
  if (it != cache.end()) return it->second.get();
  std::unique_ptr<TkwRecList> outline = build();
  return cache.emplace(key, std::move(outline)).first->second.get();
}

}  // namespace

std::span<const TkwFontHandlerClass> RegisteredFontHandlers() {
  // Each reader adds its CreateFontHandler<...> here, in probe order.
  static const std::vector<TkwFontHandlerClass> kHandlers{
      &CreateFontHandler<TkwTrueTypeHandler>,
      &CreateFontHandler<TkwType1CFFHandler>,
      &CreateFontHandler<TkwCIDFontHandler>,
      &CreateFontHandler<TkwType1pfbHandler>,
  };
  return kHandlers;
}

TkwFontEngine::TkwFontEngine(Stream& stream, int fontSize, int horRes, int verRes)
    : TkwFontEngine(stream, fontSize, horRes, verRes, RegisteredFontHandlers()) {}

TkwFontEngine::TkwFontEngine(Stream& stream, int fontSize, int horRes, int verRes,
                             std::span<const TkwFontHandlerClass> handlers)
    : FFontSize(fontSize), FHorRes(horRes), FVerRes(verRes) {
  std::vector<std::unique_ptr<TkwBaseFont>> candidates;
  candidates.reserve(handlers.size());
  for (const TkwFontHandlerClass create : handlers) candidates.push_back(create());
  stream.SetPosition(0);
  for (std::unique_ptr<TkwBaseFont>& candidate : candidates) {
    if (candidate->Check(stream)) {
      FFont = std::move(candidate);
      FIsLoaded = true;
      break;
    }
  }
}

TkwFontEngine::~TkwFontEngine() = default;

const TkwRecList* TkwFontEngine::CharCodeOutline(int key, float fontSize, int dpi) {
  return Cached(FCharCodeList, key,
                [&] { return FFont->GetOutlineForCharCode(key, fontSize, dpi, FEncoding); });
}

int TkwFontEngine::DecomposeOutlineGlyph(const UnicodeString& text, int fontSize, int dpi,
                                         const TkwOnCharDraw& drawCharCallback, TGlyphType glyphType) {
  if (!FFont) return 0;
  const auto size = static_cast<float>(fontSize);
  const TkwRecList* outline = nullptr;
  switch (glyphType) {
    case TGlyphType::CharCode:
      if (text.empty()) return 0;
      outline = CharCodeOutline(text[0], size, dpi);
      break;
    case TGlyphType::GlyphIndex: {
      if (text.empty()) return 0;
      const int key = text[0];
      outline = Cached(FGlyphIDList, key,
                       [&] { return FFont->GetOutlineForGlyphID(key, size, dpi, FEncoding); });
      break;
    }
    case TGlyphType::GlyphName:
      outline = Cached(FGlyphNameList, text,
                       [&] { return FFont->GetOutlineForGlyphName(text, size, dpi, FEncoding); });
      break;
    default: return 0;
  }
  if (drawCharCallback) drawCharCallback(outline);
  return 0;
}

int TkwFontEngine::DecomposeOutlineGlyph(int charcode, std::int64_t fontSize, int dpi,
                                         const TkwOnCharDraw& drawCharCallback, TGlyphType) {
  if (!FFont) return 0;
  const auto size = static_cast<float>(static_cast<double>(fontSize) / 10000.0);
  const TkwRecList* outline = CharCodeOutline(charcode, size, dpi);
  if (drawCharCallback) drawCharCallback(outline);
  return 0;
}

bool TkwFontEngine::isCharcodeAvailable(int charcode) {
  return FFont && FFont->IsCharCodeAvailable(charcode, FEncoding);
}

}  // namespace kw
