#pragma once

// The field factory of the readers: the field class for a field code's instruction, and the instructions
// that make no field.

#include <memory>

#include "Lists.h"
#include "kwClasses.h"
#include "kwWordDOMFields.h"

namespace kw {

class TkwWordHelperFunctions {
 public:
  // A field for fieldCode (MERGEFIELD, DATE, MERGEREC, MERGESEQ, PAGE and NUMPAGES have their own classes,
  // any other instruction makes a plain field) that takes over the code and the result runs; null for the
  // form-field instructions FORMCHECKBOX, FORMDROPDOWN and FORMTEXT when isFormField. document: not owned.
  [[nodiscard]] static std::unique_ptr<TkwField> GetField(TkwBaseDocumentHandler* document,
                                                          std::unique_ptr<TkwFieldCode> fieldCode,
                                                          ObjectList<TkwRun> result, bool isFormField);
  // Whether fieldCode's instruction is SHAPE: such a field only wraps the drawing of its result, which
  // readers show as ordinary content, without a field.
  [[nodiscard]] static bool IsShapeField(const TkwFieldCode& fieldCode);
  // code with its first word replaced by the instruction of a Word 97-2003 field type (26 NUMPAGES, 33 PAGE,
  // 37 PAGEREF, ...) when that word is no instruction the readers know, such as a localized one (NBPAGES);
  // code as it is when the word is known, when there is none or when the type is not one of those known.
  [[nodiscard]] static UnicodeString CodeOfFieldType(const UnicodeString& code, int fieldType);
};

}  // namespace kw
