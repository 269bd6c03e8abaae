#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "Exceptions.h"
#include "kwvPDArray.h"
#include "kwvPDBoolean.h"
#include "kwvPDCommand.h"
#include "kwvPDDictionary.h"
#include "kwvPDEOF.h"
#include "kwvPDError.h"
#include "kwvPDIndirectRef.h"
#include "kwvPDInteger.h"
#include "kwvPDName.h"
#include "kwvPDNull.h"
#include "kwvPDReal.h"
#include "kwvPDStream.h"
#include "kwvPDString.h"

namespace kw {
namespace {

TEST(TkwPDNameTest, DecodesEscapes) {
  struct TCase {
    std::string input, expected;
  };
  const TCase cases[] = {
      {"A#20B", "A B"}, {"A#", "A"},      {"A#4", "A4"},   {"A#zzB", "AB"},
      {"#2341", "#41"}, {"#4a#4A", "JJ"}, {"Plain", "Plain"}, {"#00", std::string(1, '\0')},
      {"#ff", "\xff"},  {"", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(TkwPDName(c.input).GetValue(), c.expected);
    EXPECT_EQ(TkwPDName(c.input, 4, 0).GetValue(), c.expected);
  }
  TkwPDName name("A B");
  EXPECT_TRUE(name.IsName("A#20B"));
  EXPECT_TRUE(name.IsName("A B"));
  EXPECT_FALSE(name.IsName("a b"));
}

TEST(TkwPDNameTest, CloneKeepsDecodedValue) {
  TkwPDName name("#2341", 7, 1);
  name.SetIsChanged(true);
  const auto copy = name.Clone();
  const auto& clone = dynamic_cast<const TkwPDName&>(*copy);
  EXPECT_EQ(clone.GetValue(), "#41");  // decoding again would give "A"
  EXPECT_EQ(clone.GetObjNumber(), 7u);
  EXPECT_TRUE(clone.GetIsChanged());
}

TEST(TkwPDBaseObjectTest, KindsAndTypeNames) {
  struct TCase {
    std::unique_ptr<TkwPDBaseObject> object;
    TkwPDObjTypes type;
    const char* name;
  };
  TCase cases[] = {
      {std::make_unique<TkwPDBoolean>(true), TkwPDObjTypes::otBoolean, "boolean"},
      {std::make_unique<TkwPDInteger>(1), TkwPDObjTypes::otInteger, "integer"},
      {std::make_unique<TkwPDReal>(1.5L), TkwPDObjTypes::otReal, "real"},
      {std::make_unique<TkwPDString>("s", false), TkwPDObjTypes::otString, "AnsiString"},
      {std::make_unique<TkwPDName>("n"), TkwPDObjTypes::otName, "name"},
      {std::make_unique<TkwPDNull>(), TkwPDObjTypes::otNull, "null"},
      {std::make_unique<TkwPDArray>(nullptr), TkwPDObjTypes::otArray, "array"},
      {std::make_unique<TkwPDDictionary>(nullptr), TkwPDObjTypes::otDict, "dict"},
      {std::make_unique<TkwPDStream>(nullptr), TkwPDObjTypes::otStream, "stream"},
      {std::make_unique<TkwPDIndirectRef>(3, 0), TkwPDObjTypes::otIndirectRef, "indirect ref"},
      {std::make_unique<TkwPDCommand>("obj"), TkwPDObjTypes::otCommand, "command"},
      {std::make_unique<TkwPDError>(), TkwPDObjTypes::otError, "error"},
      {std::make_unique<TkwPDEOF>(), TkwPDObjTypes::otEOF, "eof"},
      {std::make_unique<TkwPDBaseObject>(), TkwPDObjTypes::otNone, "none"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.object->GetType(), c.type);
    EXPECT_EQ(c.object->GetTypeName(), c.name);
    EXPECT_EQ(c.object->IsNumber(), c.type == TkwPDObjTypes::otInteger || c.type == TkwPDObjTypes::otReal);
  }
  EXPECT_THROW((void)cases[13].object->Clone(), EAbstractError);
}

TEST(TkwPDBaseObjectTest, NumbersOfDirectObjectsAndTokens) {
  EXPECT_EQ(TkwPDInteger(5).GetObjNumber(), kPDDirectNumber);
  EXPECT_EQ(TkwPDInteger(5).GetGenNumber(), kPDDirectNumber);
  EXPECT_FALSE(TkwPDInteger(5).IsIndirect());
  EXPECT_TRUE(TkwPDInteger(5, 12, 0).IsIndirect());
  EXPECT_EQ(TkwPDCommand("R").GetObjNumber(), 0u);
  EXPECT_EQ(TkwPDEOF().GetGenNumber(), 0u);
  EXPECT_TRUE(TkwPDCommand("BT").IsCommand("BT"));
  EXPECT_FALSE(TkwPDCommand("BT").IsCommand("bt"));
  EXPECT_EQ(TkwPDNull(4, 0).Clone()->GetObjNumber(), kPDDirectNumber);  // a null clones as a direct null
}

TEST(TkwPDBaseObjectTest, ScalarCopies) {
  TkwPDBoolean flag(false, 9, 0);
  flag.Assign(TkwPDBoolean(true, 3, 1));
  EXPECT_TRUE(flag.GetValue());
  EXPECT_EQ(flag.GetObjNumber(), 9u);  // a boolean's Assign keeps its own numbers

  TkwPDInteger integer(0);
  integer.Assign(TkwPDInteger(42, 3, 1));
  EXPECT_EQ(integer.GetValue(), 42);
  EXPECT_EQ(integer.GetObjNumber(), 3u);

  TkwPDString hex(AnsiString(), false);
  hex.Assign(TkwPDString("4142", true));
  EXPECT_TRUE(hex.IsHexString());
  EXPECT_EQ(hex.GetValue(), "4142");

  TkwPDString literal("x", 2, 0, false);
  literal.SetIsWritten(true);
  const auto copy = literal.Clone();
  EXPECT_TRUE(copy->GetIsWritten());
  EXPECT_EQ(copy->GetObjNumber(), 2u);

  EXPECT_THROW(integer.Assign(TkwPDReal(1.0L)), EInvalidCast);
  EXPECT_THROW(TkwPDName("a").Assign(TkwPDString("a", false)), EInvalidCast);
}

TEST(TkwPDStringTest, HexTextForms) {
  TkwPDString text(std::string_view("Ab\xe9"));
  EXPECT_TRUE(text.IsHexString());
  EXPECT_EQ(text.GetValue(), "FEFF0041006200E9");
  EXPECT_EQ(text.GetHexToString(), "Ab\xe9");

  struct TCase {
    std::string hex, decoded;
  };
  const TCase cases[] = {{"4142", "AB"}, {"", ""}, {"feff0041FEFF0042", "AB"},
                         {"4G42", std::string("\0B", 2)}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.hex);
    EXPECT_EQ(TkwPDString(c.hex, true).GetHexToString(), c.decoded);
  }

  TkwPDString literal("raw", false);
  EXPECT_EQ(literal.GetHexToString(), "raw");
  literal.SetHexToString("new");
  EXPECT_EQ(literal.GetValue(), "new");
  TkwPDString hex("", true);
  hex.SetHexToString("A");
  EXPECT_EQ(hex.GetValue(), "FEFF0041");
}

}  // namespace
}  // namespace kw
