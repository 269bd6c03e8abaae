#pragma once

// The style resolver: turns the formatting layers of a word-processing document (document defaults, default
// styles, table styles with their conditional regions, paragraph and character styles along their BasedOn
// chains, list numbering and direct formatting) into the final paragraph and run properties that layout and
// drawing read. It keeps the running list counters, so lists continue through every paragraph it resolves.
//
// Overlays copy a value from one layer onto another only where the layer states it: numbers that are not
// kUnset (or not the type's neutral value), names that are not empty, and the alignment, the four toggles
// (bold, italic, underline, strike-out), the colour and the font size only where they are marked explicitly
// set, hidden text only where it is stated. So a later layer that is silent on a value leaves what an
// earlier layer gave.
//
// Ownership: the style sheet owns its resolver and outlives it; resolved styles are cached on the registered
// styles and live as long as the sheet. Overlays copy: no border, conditional style or tab stop is shared
// between layers. Every overlay does nothing when either argument is null. Resolving a paragraph raises
// nothing. Not thread-safe.

#include <memory>
#include <string_view>

#include "Object.h"
#include "Strings.h"
#include "kwClasses.h"
#include "kwWordDOMNumbering.h"
#include "kwWordDOMProperties.h"
#include "kwWordDOMTables.h"

namespace kw {

class TkwDocumentMediator;
class TkwParagraph;
class TkwRun;
class TkwStyle;
class TkwTableStyle;
class TkwWordStyles;

class TkwStylePropertyUpdater : public TObject {
 public:
  // wordStyles: the sheet this resolver serves.
  explicit TkwStylePropertyUpdater(TkwWordStyles& wordStyles) noexcept : FWordStyles(wordStyles) {}
  TkwStylePropertyUpdater(const TkwStylePropertyUpdater&) = delete;
  TkwStylePropertyUpdater& operator=(const TkwStylePropertyUpdater&) = delete;
  ~TkwStylePropertyUpdater() override;

  // Overlays fromParaProp onto paraProp. A clear tab stop removes paraProp's stop at its position; any other
  // stop replaces the one at its position or is added.
  void UpdateParaProp(TkwParagraphProperties* paraProp, const TkwParagraphProperties* fromParaProp) const;
  void UpdateRunProp(TkwRunProperties* runProp, const TkwRunProperties* fromRunProp) const;
  void UpdateTableProp(TkwTableProperties* tblProp, const TkwTableProperties* fromTblProp) const;
  void UpdateTableRowProp(TkwTableRowProperties* tblRowProp, const TkwTableRowProperties* fromTblRowProp) const;
  void UpdateTableCellProp(TkwTableCellProperties* tblCellProp, const TkwTableCellProperties* fromTblCellProp) const;
  // The whole-table, row and cell formatting and copies of the conditional styles.
  void UpdateTableStyle(TkwTableStyle* tblStyle, const TkwTableStyle* fromTblStyle) const;
  // Paragraph and run properties, and the table parts when both are table styles.
  void CopyStyleProp(TkwStyle* style, const TkwStyle* fromStyle) const;
  // Overlays basedOnStyle and its registered ancestors onto style, the root first. The chain ends at a
  // style met before, so a loop in BasedOn stops.
  void UpdateStyles(TkwStyle* style, const TkwStyle* basedOnStyle) const;

  // The resolved form of the style registered under styleID (or, for an empty id, under the id the name
  // maps to), built on first use and cached on the style; null when none is registered.
  TkwStyle* ConstructStyles(UnicodeString styleID, const UnicodeString& styleName);
  // The resolved form of the table style registered under styleID; null when the id names no table style.
  TkwTableStyle* ConstructTableStyle(const UnicodeString& styleID);

  // Gives the paragraph new final properties and its runs (and the runs of its fields' results) new final
  // run properties, from every layer. Paragraph values still unset end as 0, font sizes as 10. A layer
  // that fails ends the layering; the paragraph still gets what was built and its runs are resolved.
  void ApplyStyleHierarchy(TkwParagraph& para, TkwDocumentMediator& mediator, flow::TkwTable* tbl,
                           TkwTableRow* currentRow, TkwTableCell* currentCell);
  // Gives the run new final run properties over the paragraph's final properties pp and answers them;
  // null for a null run. The run's text items are moved onto the new properties.
  TkwRunProperties* ApplyPropertiesToRun(TkwDocumentMediator& mediator, const TkwParagraphProperties& pp,
                                         TkwRun* run);
  // Applies one conditional region of the resolved table style tblStyle to pp and, while the cell is not
  // yet updated, to cellProp; true when the region applies to the row or the cell.
  bool UpdateParaPropFromTable(TkwTableRegions region, TkwParagraphProperties& pp, const flow::TkwTable& tbl,
                               const TkwTableRowProperties* rowProp, const TkwTableCell* cell,
                               TkwTableCellProperties* cellProp, const TkwTableStyle* tblStyle) const;

  // The list counters of the paragraphs resolved so far.
  TkwNumberStateManager& GetStateManager() noexcept { return FStateManager; }
  // Level level of list number: the list's own, else its abstract definition's, else that of the list the
  // abstract definition's linked numbering style names (followed until a list comes round again); null
  // when none has it.
  TkwNumberLevel* GetNumberLevel(const TkwNumber& number, int level, const TkwDocumentMediator& mediator) const;
  // The label format of level numLvl of list numID (number) from pattern txt: each reference %n to an outer
  // level becomes that level's running value in decimal digits, a reference to numLvl itself becomes "%s",
  // deeper references vanish, a "%" with anything but digits after it is dropped with that character.
  UnicodeString GetPlaceHolderText(const UnicodeString& txt, int numID, int numLvl, const TkwNumber& number,
                                   const TkwDocumentMediator& mediator) const;

 protected:
  // The list numbering of a paragraph: marks its tag, advances the counters, may insert the label run and
  // answers the numbering paragraph properties, or null when the paragraph is not numbered.
  virtual std::unique_ptr<TkwParagraphProperties> ApplyNumbering(TkwParagraph& para,
                                                                 const TkwParagraphProperties* asRead,
                                                                 TkwParagraphProperties& resolved,
                                                                 TkwDocumentMediator& mediator);

 private:
  // Steps that build the paragraph properties, in layer order.
  void ApplyParagraphLayers(TkwParagraph& para, TkwDocumentMediator& mediator, flow::TkwTable* tbl,
                            TkwTableRow* currentRow, TkwTableCell* currentCell, TkwParagraphProperties& resolved);
  void ApplyTableStyle(flow::TkwTable& tbl, TkwTableRow* currentRow, TkwTableCell* currentCell,
                       TkwParagraphProperties& resolved);
  void ResolveRuns(TkwParagraph& para, TkwDocumentMediator& mediator, TkwParagraphProperties& resolved);
  // The list and level a paragraph is numbered at through its paragraph style; false when none.
  bool FindStyleNumbering(const TkwParagraphProperties& asRead, const TkwDocumentMediator& mediator, int& numId,
                          int& level) const;
  // Puts the label run of level lv of list number in front of the paragraph's children; answers the level's
  // paragraph properties over its style's, or null.
  std::unique_ptr<TkwParagraphProperties> AddLabelRun(TkwParagraph& para, const TkwParagraphProperties* asRead,
                                                      const TkwParagraphProperties& resolved,
                                                      TkwDocumentMediator& mediator, const TkwNumber& number,
                                                      TkwNumberLevel& lv, int numId, int level);

  TkwWordStyles& FWordStyles;
  TkwNumberStateManager FStateManager;
};

// Whether a run is set in its complex-script font: it is right-to-left, or its text holds characters of a
// complex script (Hebrew, Arabic, Syriac, Thaana, N'Ko, the Indic scripts, Thai, Lao, Tibetan, Myanmar, Khmer).
bool UsesComplexScript(const TkwRunProperties& properties, std::u16string_view text) noexcept;
// Gives font the complex-script face, size, bold and italic the properties state; what they leave unstated
// keeps the Latin setting already in font.
void ApplyComplexScriptFont(const TkwRunProperties& properties, TkwFont& font);

}  // namespace kw
