#pragma once

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Geometry.h"
#include "Set.h"
#include "Strings.h"
#include "kwvPDElement.h"
#include "kwvPDTypes.h"

namespace kw {

class TkwPDAction;
class TkwPDAnnot;
class TkwPDAppearanceStream;
class TkwPDDate;
class TkwPDDictionary;
class TkwPDExportDevice;
class TkwPDFDocumentHandler;
class TkwPDPage;
class TkwPDRect;

enum class TkwPDAnnotType : std::uint8_t {
  annotText, annotLink, annotFreeText, annotLine, annotSquare, annotCircle, annotPolygon, annotPolyLine,
  annotHighlight, annotUnderline, annotSquiggly, annotStrikeOut, annotStamp, annotCaret, annotInk, annotPopup,
  annotFileAttachment, annotSound, annotMovie, annotWidget, annotScreen, annotPrinterMark, annotTrapNet,
  annotWatermark, annot3D
};

// Member i stands for bit i of /F.
enum class TkwPDAnnotFlag : std::uint8_t {
  afInvisible, afHidden, afPrint, afNoZoom, afNoRotate, afNoView, afReadOnly, afLocked, afToggleNoView,
  afLockedContents
};
using TkwPDAnnotFlags = TkwSet<TkwPDAnnotFlag>;

// Hidden or NoView: a viewer neither shows the annotation nor lets it be edited, whatever Print says.
inline bool IsHiddenOnScreen(TkwPDAnnotFlags flags) noexcept {
  return flags.Contains(TkwPDAnnotFlag::afHidden) || flags.Contains(TkwPDAnnotFlag::afNoView);
}

// Written as the /BS /S names S, D, B, I, U.
enum class TkwAnnotBorderStyle : std::uint8_t { absSolid, absDashed, absBeveled, absInset, absUnderline };

// Annotations made by MakeAnnot belong to the caller, except a widget's field object, which the catalog
// keeps: its deleter is told so.
struct TkwPDAnnotDeleter {
  bool Owned = true;
  void operator()(TkwPDAnnot* annot) const noexcept;
};
using TkwPDAnnotPtr = std::unique_ptr<TkwPDAnnot, TkwPDAnnotDeleter>;
using TkwPDActionList = std::vector<std::unique_ptr<TkwPDAction>>;

// One annotation: the entries every annotation has, its page, and the drawing of its normal appearance.
// Bound to a dictionary of the object store (getters read it, setters write it at once and keep the value)
// or unbound (made without arguments for a new annotation: setters and getters only keep values). Texts
// are UTF-8. The element owns its rectangle, date, appearance and actions, never its dictionary, page or
// document. GetTitle raises ExBadPDFAnnotation when /T is not a string; nothing else raises for a
// malformed entry, which leaves the kept value. Not thread-safe.
class TkwPDAnnot : public TkwPDElement {
 public:
  // Unbound: rectangle all -1, border width 1, opacity 1.
  TkwPDAnnot();
  TkwPDAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDAnnot() override;
  TkwPDAnnot(const TkwPDAnnot&) = delete;
  TkwPDAnnot& operator=(const TkwPDAnnot&) = delete;

  // The element of the dictionary's /Subtype; nullptr for no dictionary and for subtypes without an
  // element. A widget (a dictionary without /Subtype counts as one) answers the catalog's field object,
  // not owned by the result; when its page is unknown (no usable /P), a page parentElement becomes its
  // page. A /Widget that no listed field has answers a field made from its own entries
  // and its /Parent chain, else (no /FT) a plain annotation of type annotWidget, both owned; a dictionary
  // without /Subtype that no listed field has answers nullptr.
  [[nodiscard]] static TkwPDAnnotPtr MakeAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                                               TkwPDBaseObject* baseObject);

  // Top-down page coordinates in points: Left and Right as stored, Top the lower edge and Bottom the upper
  // edge, each measured down from the upper edge of the page box. nullptr for a bound element without
  // /Rect (or kids with one).
  TkwPDRect* GetRect();
  // The sides of GetRect rounded half to even; all 0 without a rectangle.
  TRect GetBounds();
  // Sides in top-down page points measured from the upper edge of the page box, in either order: writes
  // /Rect [Left, H - lower, Right, H - upper] (H the page box's upper y) and refreshes the kept rectangle,
  // which then holds the sides as GetRect reads them. Unbound, only the kept rectangle changes.
  void SetRect(double left, double top, double right, double bottom);

  const AnsiString& GetContents();
  void SetContents(const AnsiString& value);
  const AnsiString& GetName();
  void SetName(const AnsiString& value);
  const AnsiString& GetAuthor();
  const AnsiString& GetTitle();
  void SetTitle(const AnsiString& value);
  // Parsed once from /M; nullptr without it.
  TkwPDDate* GetDate();
  TkwPDAnnotFlags GetFlags();
  void SetFlags(TkwPDAnnotFlags value);
  TkwAnnotBorderStyle GetBorderStyle();
  void SetBorderStyle(TkwAnnotBorderStyle value);
  double GetBorderWidth();
  void SetBorderWidth(double value);
  // Three RGB components.
  TkwPDColorValue GetColor();
  void SetColor(const TkwPDColorValue& value);
  TkwPDAnnotType GetAnnotType();
  // The kept type only; /Subtype stays.
  void SetAnnotType(TkwPDAnnotType value) noexcept { FAnnotType = value; }

  // /P through the page tree, else the parent element when it is a page, else the first page whose /Annots
  // lists the annotation, else the page of the field (parent element) it is a widget of; found once.
  TkwPDPage* GetPage();
  // 1-based; 1 when the page is unknown.
  int GetPageNumber();
  // Over the annotation's dictionary, made once; nullptr for an unbound element.
  TkwPDAppearanceStream* GetNormalAP();
  // A new element over /IRT on every call, this annotation its parent element; nullptr without /IRT.
  [[nodiscard]] TkwPDAnnotPtr GetInReplyToAnnot();
  bool IsReply();
  // /Type /Annot and an array /Rect.
  bool IsValid();
  // With /A, an empty list made once (actions are not read here); else the list given to SetActions.
  TkwPDActionList* GetActions();
  void SetActions(std::unique_ptr<TkwPDActionList> value);
  TkwPDAction* GetAdditionalAction() const noexcept { return FAdditionalAction.get(); }

  double GetOpacity() const noexcept { return FOpacity; }
  void SetOpacity(double value) noexcept { FOpacity = value; }
  bool GetPDFCord() const noexcept { return FPDFCord; }
  void SetPDFCord(bool value) noexcept { FPDFCord = value; }

  // The setters already wrote everything: writes nothing.
  void Update() override {}
  void RemoveOCMD() {}

  // Draws the normal appearance form at the resolutions, its (transformed) box starting at the device
  // origin: StartPage (1), DrawFormXObject, EndPage. Nothing without a form appearance.
  void Display(TkwPDExportDevice& outDev, double hDPI, double vDPI);

  bool IsBound() const noexcept { return GetBaseObject() != nullptr; }
  TkwPDDictionary* GetDictionary() const noexcept;

 protected:
  TkwPDFDocumentHandler* GetDocument() const noexcept;
  // The upper y of the page box in points; 0 when the page is unknown.
  double PageTopInPoints();

 private:
  const AnsiString& CachedText(std::string_view key, AnsiString& cache);
  void WriteText(std::string_view key, const AnsiString& value);
  TkwPDDictionary* BorderDictionary(bool create);
  TkwPDBaseObject* RectSource(TkwPDDictionary& dict);

  AnsiString FAuthor;
  TkwPDColorValue FColor;
  std::unique_ptr<TkwPDDate> FDate;
  TkwPDAnnotFlags FFlags;
  std::unique_ptr<TkwPDRect> FRect;
  TkwPDAnnotType FAnnotType = TkwPDAnnotType::annotText;
  std::unique_ptr<TkwPDActionList> FActions;
  std::unique_ptr<TkwPDAction> FAdditionalAction;
  AnsiString FTitle;
  AnsiString FContents;
  AnsiString FName;
  TkwPDPage* FPage = nullptr;
  double FBorderWidth = 1.0;
  TkwAnnotBorderStyle FBorderStyle = TkwAnnotBorderStyle::absSolid;
  double FOpacity = 1.0;
  bool FPDFCord = false;
  std::unique_ptr<TkwPDAppearanceStream> FNormalAP;
};

// A note (/Subtype /Text): open flag and review state. Open, State and StateModel raise
// ExBadPDFAnnotation for an entry of the wrong kind.
class TkwPDTextAnnot : public TkwPDAnnot {
 public:
  // Unbound, closed.
  TkwPDTextAnnot();
  TkwPDTextAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);

  bool GetOpen();
  void SetOpen(bool value);
  // Read from the dictionary on every call.
  AnsiString GetState();
  void SetState(const AnsiString& value);
  AnsiString GetStateModel();
  void SetStateModel(const AnsiString& value);

 private:
  AnsiString ReadStateText(std::string_view key, const AnsiString& kept);

  bool FOpen = false;
  AnsiString FState;
  AnsiString FStateModel;
};

// Writes a new note dictionary for note into the page's /Annots (a reply to inReplyTo when given, else
// with the fixed note appearance) and answers it. The rectangle is flipped with the upper y of the page
// box in points, as TkwPDAnnot::GetRect reads it.
TkwPDDictionary* WriteTextAnnot(TkwPDPage& page, TkwPDTextAnnot& note, TkwPDAnnot* inReplyTo);

}  // namespace kw
