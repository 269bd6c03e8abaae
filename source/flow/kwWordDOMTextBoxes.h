#pragma once

// Text boxes of the flow model and the shape properties that give them their look: a drawing whose children
// are its content (paragraphs and tables), placed inline or floating like a picture. A run that receives
// one is marked as holding a text box, and a paragraph lifts it out of the run.
//
// Ownership: a text box owns its content, wrap, region, shape and body properties, and the drawables of its
// latest layout (or the copies its Assign made); its laid-out list also refers to items it does not own.
// Shape properties own their line properties. Not thread-safe.
//
// A WordArt box holds its text as paragraphs of one line each, whose size the layout fits to the box
// (FitWordArt) before it lays them out.

#include <cstdint>
#include <memory>
#include <vector>

#include "Lists.h"
#include "Object.h"
#include "kwClasses.h"
#include "kwWordDOMGraphics.h"
#include "kwWordDOMWrap.h"

namespace kw {

class TkwRunProperties;

// The outline of a shape: its colour (black) and width.
class TkwLineProperties : public TObject {
 public:
  TkwRGBColor GetSolidFill() const noexcept { return FSolidFill; }
  void SetSolidFill(TkwRGBColor value) noexcept { FSolidFill = value; }
  int GetWidth() const noexcept { return FWidth; }
  void SetWidth(int value) noexcept { FWidth = value; }

  static void Assign(const TkwLineProperties& source, TkwLineProperties& dest) noexcept;
  std::unique_ptr<TkwLineProperties> Clone() const;

 private:
  TkwRGBColor FSolidFill{};
  int FWidth = 0;
};

// The outline a shape draws in its rectangle: the rectangle itself, the ellipse inside it, one of its
// diagonals (from the top-left corner down to the bottom-right, or from the bottom-left corner up), or the
// figures of its own paths (a freeform).
enum class TkwShapeGeometry : std::uint8_t { sgRectangle, sgEllipse, sgLineDown, sgLineUp, sgPath };

// A shape's offset and size, its fill (white; none when switched off) and its outline (none).
class TkwShapeProperties : public TObject {
 public:
  TkwShapeProperties();
  ~TkwShapeProperties() override;

  int GetOffsetX() const noexcept { return FOffsetX; }
  void SetOffsetX(int value) noexcept { FOffsetX = value; }
  int GetOffsetY() const noexcept { return FOffsetY; }
  void SetOffsetY(int value) noexcept { FOffsetY = value; }
  int GetExtentX() const noexcept { return FExtentX; }
  void SetExtentX(int value) noexcept { FExtentX = value; }
  int GetExtentY() const noexcept { return FExtentY; }
  void SetExtentY(int value) noexcept { FExtentY = value; }
  TkwRGBColor GetSolidFill() const noexcept { return FSolidFill; }
  void SetSolidFill(TkwRGBColor value) noexcept { FSolidFill = value; }
  bool GetFilled() const noexcept { return FFilled; }
  void SetFilled(bool value) noexcept { FFilled = value; }
  TkwLineProperties* GetLineProperties() const noexcept { return FLineProperties.get(); }
  void SetLineProperties(std::unique_ptr<TkwLineProperties> value) noexcept { FLineProperties = std::move(value); }
  TkwShapeGeometry GetGeometry() const noexcept { return FGeometry; }
  void SetGeometry(TkwShapeGeometry value) noexcept { FGeometry = value; }
  // A freeform's figure lists, points across the shape's box; drawn when the geometry is sgPath.
  const std::vector<TkwShapePath>& GetPaths() const noexcept { return FPaths; }
  void SetPaths(std::vector<TkwShapePath> value) noexcept { FPaths = std::move(value); }

  // dest gets a copy of source's line properties when source has them, and keeps its own otherwise.
  static void Assign(const TkwShapeProperties& source, TkwShapeProperties& dest);
  std::unique_ptr<TkwShapeProperties> Clone() const;

 private:
  int FOffsetX = 0;
  int FOffsetY = 0;
  int FExtentX = 0;
  int FExtentY = 0;
  TkwRGBColor FSolidFill{255, 255, 255};
  bool FFilled = true;
  TkwShapeGeometry FGeometry = TkwShapeGeometry::sgRectangle;
  std::vector<TkwShapePath> FPaths;
  std::unique_ptr<TkwLineProperties> FLineProperties;
};

// The inner margins of a text box's text, how the box fits its text, and where the text is anchored.
class TkwBodyProperties : public TObject {
 public:
  int GetLeftInset() const noexcept { return FLeftInset; }
  void SetLeftInset(int value) noexcept { FLeftInset = value; }
  int GetRightInset() const noexcept { return FRightInset; }
  void SetRightInset(int value) noexcept { FRightInset = value; }
  int GetTopInset() const noexcept { return FTopInset; }
  void SetTopInset(int value) noexcept { FTopInset = value; }
  int GetBottomInset() const noexcept { return FBottomInset; }
  void SetBottomInset(int value) noexcept { FBottomInset = value; }
  TkwAutoFit GetAutoFit() const noexcept { return FAutoFit; }
  void SetAutoFit(TkwAutoFit value) noexcept { FAutoFit = value; }
  TkwTextAnchor GetTextAnchor() const noexcept { return FTextAnchor; }
  void SetTextAnchor(TkwTextAnchor value) noexcept { FTextAnchor = value; }
  // The turn of the text in its box, clockwise in degrees: 0, or 90 and 270 for text running down and up
  // the page; the insets stay with the box's sides.
  int GetTextRotation() const noexcept { return FTextRotation; }
  void SetTextRotation(int value) noexcept { FTextRotation = value; }

  static void Assign(const TkwBodyProperties& source, TkwBodyProperties& dest) noexcept;
  std::unique_ptr<TkwBodyProperties> Clone() const;

 private:
  int FLeftInset = 0;
  int FRightInset = 0;
  int FTopInset = 0;
  int FBottomInset = 0;
  TkwAutoFit FAutoFit = TkwAutoFit::afNoAutoFit;
  TkwTextAnchor FTextAnchor = TkwTextAnchor::taTop;
  int FTextRotation = 0;
};

// A text box. Only the drawables of its latest layout draw, not its content.
class TkwTextBox : public TkwPlacedDrawing<TkwCompositeDocItem> {
 public:
  TkwTextBox();
  ~TkwTextBox() override;

  int GetRotationAngle() const noexcept { return FRotationAngle; }
  void SetRotationAngle(int value) noexcept { FRotationAngle = value; }
  int GetZOrder() const noexcept { return FzOrder; }
  void SetZOrder(int value) noexcept { FzOrder = value; }
  // Null when not given.
  TkwShapeProperties* GetShapeProperties() const noexcept { return FShapeProperties.get(); }
  void SetShapeProperties(std::unique_ptr<TkwShapeProperties> value) noexcept {
    FShapeProperties = std::move(value);
  }
  TkwBodyProperties* GetBodyProperties() const noexcept { return FBodyProperties.get(); }
  void SetBodyProperties(std::unique_ptr<TkwBodyProperties> value) noexcept { FBodyProperties = std::move(value); }
  bool GetWordArt() const noexcept { return FWordArt; }
  // Makes the box WordArt showing text (one paragraph a line, "\n" between lines, centred) in look's font,
  // style and colour: the content is replaced, and the box has neither fill nor outline nor insets.
  void SetWordArt(const UnicodeString& text, const TkwRunProperties& look);
  // WordArt only: gives the text the largest whole-point size at which its widest line fits nearly all the
  // box's width and its lines its height, as canvas measures them; the top inset then centres the lines.
  void FitWordArt(TkwBaseCanvas& canvas);
  // Empty until the layout hands over its items.
  const TkwDocItemList& GetLayoutedDocItems() const noexcept { return FLayoutedDocItems; }
  // A new layout: the list to draw, and the drawables made for it, which the box keeps until its next
  // layout (those of the former one are freed, copies Assign made included).
  void SetLayoutedDocItems(TkwDocItemList value, ObjectList<TkwDocItem> madeForIt = {}) {
    FLayoutedDocItems = std::move(value);
    FOwnedLayoutItems = std::move(madeForIt);
  }
  // The drawables the next layout frees.
  const ObjectList<TkwDocItem>& GetOwnedLayoutItems() const noexcept { return FOwnedLayoutItems; }

  void Draw(TkwBaseCanvas& canvas) override;
  // dest (a text box, EInvalidCast otherwise) gets copies of the content, the placement with a copy of the
  // wrap, rotation, z-order, the WordArt mark, copies of the shape and body properties and of the laid-out
  // items; it keeps its region, and the position the item copy gave it.
  void Assign(const TkwDocItem& source, TkwDocItem& dest) const override;
  std::unique_ptr<TkwDocItem> Clone() const override;

 private:
  int FRotationAngle = 0;
  int FzOrder = 0;
  bool FWordArt = false;
  std::unique_ptr<TkwShapeProperties> FShapeProperties;
  std::unique_ptr<TkwBodyProperties> FBodyProperties;
  TkwDocItemList FLayoutedDocItems;
  ObjectList<TkwDocItem> FOwnedLayoutItems;  // drawables of the latest layout, or copies Assign made
};

}  // namespace kw
