// The exact text objects write, output numbering with take-back, and encryption of strings in direct
// containers.
#include <gtest/gtest.h>

#include "Streams.h"
#include "kwvMemoryStream.h"
#include "kwvPDArray.h"
#include "kwvPDCommand.h"
#include "kwvPDDictionary.h"
#include "kwvPDError.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDReal.h"
#include "kwvPDSaveContext.h"
#include "kwvPDString.h"

namespace kw::test {
namespace {

// A context over a fixed store of objects by number that records entries and "encrypts" by prefixing the
// object number, so tests see which number a string was encrypted with.
class TTestContext : public TkwPDSaveContext {
 public:
  explicit TTestContext(TkwPDParentDoc* store, bool encrypted = false)
      : TkwPDSaveContext(store), FEncrypted(encrypted) {}
  bool IsEncrypted() const override { return FEncrypted; }
  AnsiString EncryptBytes(std::string_view bytes, std::uint32_t objNum, std::uint32_t, bool) override {
    return std::to_string(objNum) + ":" + std::string(bytes);
  }

 private:
  bool FEncrypted;
};

class TTestStore : public TkwPDParentDoc {
 public:
  TkwPDBaseObject* GetObject(std::uint32_t n) override {
    for (auto& object : FObjects)
      if (object->GetObjNumber() == n) return object.get();
    return nullptr;
  }
  template <typename T>
  T* Add(std::unique_ptr<T> object) {
    T* raw = object.get();
    FObjects.push_back(std::move(object));
    return raw;
  }

 private:
  std::vector<std::unique_ptr<TkwPDBaseObject>> FObjects;
};

struct TOutput {
  TOutput() : Stream(new TkwMemoryStream(std::make_unique<MemoryStream>(), 0, 0, false)), Holder(Stream) {}
  std::string Text() const {
    const auto bytes = static_cast<MemoryStream*>(Stream->GetTStream())->GetBytes();
    return std::string(bytes.begin(), bytes.end());
  }
  TkwStream* Stream;
  TkwStreamRef Holder;
};

std::string Written(TkwPDBaseObject& object, TkwPDSaveContext& context, bool onlyChanged = false) {
  TOutput out;
  object.SaveToStream(*out.Stream, onlyChanged, &context);
  return out.Text();
}

TEST(TkwPDSerialisationTest, ValuesWriteTheirText) {
  TTestContext context(nullptr);
  struct TCase {
    std::unique_ptr<TkwPDBaseObject> Object;
    std::string Expected;
  };
  std::vector<TCase> cases;
  cases.push_back({std::make_unique<TkwPDName>("A B#23"), "/A#20B#23"});
  cases.push_back({std::make_unique<TkwPDName>("a/b(c)"), "/a#2Fb#28c#29"});
  cases.push_back({std::make_unique<TkwPDName>(" "), "/#20"});  // read back as the same one-blank name
  cases.push_back({std::make_unique<TkwPDString>("(x)\n\\", false), "(\\(x\\)\\n\\\\)"});
  cases.push_back({std::make_unique<TkwPDString>("0aFF", true), "<0aFF>"});
  // A damaged hex string keeps its digits only: anything else could close the string or a dictionary.
  cases.push_back({std::make_unique<TkwPDString>("</Q/R>>4 a", true), "<4a>"});
  cases.push_back({std::make_unique<TkwPDReal>(0.000001L), "0.000001"});
  cases.push_back({std::make_unique<TkwPDReal>(3.0L), "3"});
  cases.push_back({std::make_unique<TkwPDInteger>(-7), "-7"});
  for (auto& c : cases) EXPECT_EQ(Written(*c.Object, context), c.Expected);

  TkwPDArray array(nullptr);
  array.Add(std::make_unique<TkwPDInteger>(1));
  array.Add(std::make_unique<TkwPDReal>(2.5L));
  array.Add(std::make_unique<TkwPDString>("a", false));
  EXPECT_EQ(Written(array, context), "[ 1 2.5 (a) ]");

  // A value the parser could not read keeps its key readable.
  TkwPDDictionary dict(nullptr);
  dict.Add("Im", std::make_unique<TkwPDError>());
  dict.Add("K", std::make_unique<TkwPDCommand>("\xd0"));
  dict.Add("N", std::make_unique<TkwPDInteger>(2));
  EXPECT_EQ(Written(dict, context), "<</Im null /K null /N 2 >>");
}

TEST(TkwPDSerialisationTest, IndirectCatalogIsFramedAndNumberedFromOne) {
  TTestStore store;
  TTestContext context(&store);
  auto* catalog = store.Add(std::make_unique<TkwPDDictionary>(7, 0, &store));
  catalog->Add("Type", std::make_unique<TkwPDName>("Catalog"));
  EXPECT_EQ(Written(*catalog, context), "1 0 obj\r\n<</Type /Catalog >>\r\nendobj\r\n");
  // The object keeps the number it was read with; the output number lives in the context.
  EXPECT_EQ(catalog->GetObjNumber(), 7u);
  EXPECT_EQ(context.OutputNumber(7), 1u);
}

TEST(TkwPDSerialisationTest, ReferencedObjectsComeFirstAndCyclesEnd) {
  TTestStore store;
  TTestContext context(&store);
  auto* pages = store.Add(std::make_unique<TkwPDDictionary>(20, 0, &store));
  auto* page = store.Add(std::make_unique<TkwPDDictionary>(30, 0, &store));
  auto kids = std::make_unique<TkwPDArray>(&store);
  kids->Add(std::make_unique<TkwPDIndirectRef>(30, 0));
  pages->Add("Kids", std::move(kids));
  page->Add("Parent", std::make_unique<TkwPDIndirectRef>(20, 0));
  page->Add("Gone", std::make_unique<TkwPDIndirectRef>(99, 0));
  EXPECT_EQ(Written(*pages, context),
            "2 0 obj\r\n<</Parent 1 0 R /Gone null >>\r\nendobj\r\n"
            "1 0 obj\r\n<</Kids [ 2 0 R ] >>\r\nendobj\r\n");
}

TEST(TkwPDSerialisationTest, UnchangedObjectsOfAnUpdateGiveTheirNumberBack) {
  TTestStore store;
  TTestContext context(&store);
  context.SetKeepUnresolved(true);
  context.SetLastObjectNumber(40);
  auto* root = store.Add(std::make_unique<TkwPDDictionary>(1, 0, &store));
  auto* leaf = store.Add(std::make_unique<TkwPDDictionary>(2, 0, &store));
  root->Add("Leaf", std::make_unique<TkwPDIndirectRef>(2, 0));
  root->SetIsChanged(false);
  leaf->SetIsChanged(false);
  EXPECT_EQ(Written(*root, context, true), "");
  EXPECT_EQ(context.GetLastObjectNumber(), 40u);

  // A changed leaf makes its container changed; an unchanged neighbour keeps its old number.
  TTestContext second(&store);
  second.SetKeepUnresolved(true);
  second.SetLastObjectNumber(40);
  auto* other = store.Add(std::make_unique<TkwPDDictionary>(3, 5, &store));
  other->SetIsChanged(false);
  root->Add("Other", std::make_unique<TkwPDIndirectRef>(3, 5));
  root->SetIsChanged(false);
  leaf->SetIsChanged(true);
  EXPECT_EQ(Written(*root, second, true),
            "42 0 obj\r\n<<>>\r\nendobj\r\n41 0 obj\r\n<</Leaf 42 0 R /Other 3 5 R >>\r\nendobj\r\n");
}

TEST(TkwPDSerialisationTest, StringsInDirectContainersUseTheEnclosingObjectsNumber) {
  TTestStore store;
  TTestContext context(&store, true);
  auto* annot = store.Add(std::make_unique<TkwPDDictionary>(5, 0, &store));
  auto inner = std::make_unique<TkwPDDictionary>(&store);
  inner->Add("T", std::make_unique<TkwPDString>("ab", false));
  annot->Add("MK", std::move(inner));
  auto id = std::make_unique<TkwPDArray>(&store);
  id->Add(std::make_unique<TkwPDString>("00FF", true));
  annot->Add("ID", std::move(id));
  // "1:ab" in hexadecimal; the identifier array stays plain.
  EXPECT_EQ(Written(*annot, context), "1 0 obj\r\n<</MK <</T <313A6162> >> /ID [ <00FF> ] >>\r\nendobj\r\n");
}

}  // namespace
}  // namespace kw::test
