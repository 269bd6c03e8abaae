#pragma once
// A document over object texts: a file holding them as objects 1..n with a table (no catalog), loaded into
// a store under a document handler, so that references between the objects resolve.
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../tests/pdf/store/StoreTestUtil.h"
#include "Streams.h"
#include "kwExceptions.h"
#include "kwvPDBaseDoc.h"
#include "kwvPDBaseExceptions.h"
#include "kwvPDFDocumentHandler.h"

namespace kw::fuzz {

struct TObjectDocument {
  // Doc stays nullptr when the store cannot load the file.
  explicit TObjectDocument(const std::vector<std::string>& bodies)
      : Bytes(kw::test::BuildPdf(bodies, "")),
        Stream(std::span(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size())) {
    auto store = std::make_unique<TkwPDBaseDoc>();
    try {
      store->LoadDocument(&Stream, "");
    } catch (const EPDFKiln&) {
      return;
    } catch (const ExkwException&) {
      return;
    }
    Doc = std::make_unique<TkwPDFDocumentHandler>(std::move(store));
  }

  std::string Bytes;
  MemoryStream Stream;  // read by the store while it lives
  std::unique_ptr<TkwPDFDocumentHandler> Doc;
};

}  // namespace kw::fuzz
