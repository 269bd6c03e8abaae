#pragma once

// The annotation subtypes: one element class per /Subtype that TkwPDAnnot::MakeAnnot knows, each adding the
// entries of its kind to the common ones. Like their base they are bound (getters read the dictionary,
// setters write it at once and keep the value) or unbound (setters and getters only keep values). Where a
// setter takes a y measured down from the top of the page, it writes the upper y of the page box in points
// minus that y, as TkwPDAnnot::GetRect reads its rectangle (0 for an unknown page); the getters answer the
// numbers stored. Some properties only keep a value: the class comments say which. A missing or mistyped
// entry leaves the kept value; nothing here raises for one. Not thread-safe.

#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "Strings.h"
#include "kwvPDAnnot.h"

namespace kw {

class Stream;
class TkwPDArray;
class TkwPDFileSpec;
class TkwvPDFDestination;
namespace pdf {
class TkwFont;
}

// Line endings, read and written as the names Square, Circle, Diamond, OpenArrow, ClosedArrow, None, Butt,
// ROpenArrow, RClosedArrow, Slash.
enum class TkwLineStyle : std::uint8_t {
  laSquare, laCircle, laDiamond, laOpenArrow, laClosedArrow, laNone, laButt, laROpenArrow, laRClosedArrow, laSlash
};
enum class TkwPolygonIntent : std::uint8_t { itPolygonCloud, itPolygonDimension };
enum class TkwPolyLineIntent : std::uint8_t { itPolyLineDimension, itNone };
enum class TkwCaretSymbol : std::uint8_t { csParagraph, csNone };
enum class TkwFileAttachmentIcon : std::uint8_t { faGraph, faPaperclip, faPushPin, faTag };
enum class TkwMoviePlayMode : std::uint8_t { mmOnce, mmOpen, mmRepeat, mmPalindrome };
enum class TkwLinkHighlightType : std::uint8_t { lhInvert, lhOutline, lhPush, lhNone };
enum class TkwFreeTextIntent : std::uint8_t { ftCallout, ftTypeWriter, ftNone };
enum class TkwFreeTextAllign : std::uint8_t { ftLeftJustified, ftCentered, ftRightJustified };
enum class TkwSoundAnnotIcon : std::uint8_t { siSpeaker, siMic };
enum class TkwSoundEncoding : std::uint8_t { seRaw, seSigned, semuLaw, seALaw };
enum class TkwRubberStampIcon : std::uint8_t {
  riApproved, riExperimental, riNotApproved, riAsIs, riExpired, riNotForPublicRelease, riConfidential, riFinal,
  riSold, riDepartmental, riForComment, riTopSecret, riDraft, riForPublicRelease
};
enum class TkwMarkUpType : std::uint8_t { maHighlight, maUnderline, maSquiggly, maStrikeOut };

struct TkwDiamension {
  double Width = 0;
  double Height = 0;
};

// An annotation of one fixed kind: both constructors set the type.
template <TkwPDAnnotType Type>
class TkwPDKindAnnot : public TkwPDAnnot {
 public:
  TkwPDKindAnnot() { SetAnnotType(Type); }
  TkwPDKindAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
      : TkwPDAnnot(parentDoc, parentElement, baseObject) {
    SetAnnotType(Type);
  }
};

// The y flipping the subtypes share.
class TkwPDSubtypeAnnot : public TkwPDAnnot {
 public:
  using TkwPDAnnot::TkwPDAnnot;

 protected:
  // Top-down y to the y stored in the file.
  double FlipY(double y) { return PageTopInPoints() - y; }
};

// What the drawn shapes share (squares, circles, lines, polygons, polylines): interior colour (/IC), border
// effect (/BE) and line endings (/LE). Each subtype makes public the part it has. A real entry takes a number
// in place and anything else is replaced by a real; a name entry takes a name in place.
class TkwPDGeometryAnnot : public TkwPDSubtypeAnnot {
 public:
  // Kept only.
  bool GetTransparantInterior() const noexcept { return FTransparantInterior; }
  void SetTransparantInterior(bool value) noexcept { FTransparantInterior = value; }

 protected:
  // Unbound: intensity 0, interior colour components 1 (ColorSpace Transparent), no line endings.
  TkwPDGeometryAnnot(TkwPDAnnotType type, bool effectOpacity);
  // Bound: intensity -1 (not read yet).
  TkwPDGeometryAnnot(TkwPDAnnotType type, bool effectOpacity, TkwPDFDocumentHandler* parentDoc,
                     TkwPDElement* parentElement, TkwPDBaseObject* baseObject);

  // /IC: three components read as DeviceRGB, a missing one kept; written as three reals, the array added when
  // missing.
  TkwPDColorValue GetInteriorColor();
  void SetInteriorColor(const TkwPDColorValue& value);
  const TkwPDColorValue& KeptInteriorColor() const noexcept { return FInteriorColor; }
  // /BE /I, read while the kept value is -1. A /BE made by the setter also holds /CA 0 for the square.
  double GetIntensity();
  void SetIntensity(double value);
  // /BE /S: C cloudy, S not.
  bool GetIsCloudy();
  void SetIsCloudy(bool value);
  // Elements 0 and 1 of /LE; a missing /LE is written as the pair with /None at the other place.
  TkwLineStyle GetLineBeginningStyle() { return ReadLineEnding(0, FLineBeginningStyle); }
  void SetLineBeginningStyle(TkwLineStyle value) { WriteLineEnding(0, value, FLineBeginningStyle); }
  TkwLineStyle GetLineEndingStyle() { return ReadLineEnding(1, FLineEndingStyle); }
  void SetLineEndingStyle(TkwLineStyle value) { WriteLineEnding(1, value, FLineEndingStyle); }

 private:
  // /BE, made when create is set and there is none (holding /CA 0 when FEffectOpacity).
  TkwPDDictionary* BorderEffect(bool create);
  TkwLineStyle ReadLineEnding(int index, TkwLineStyle& kept);
  void WriteLineEnding(int index, TkwLineStyle value, TkwLineStyle& kept);

  TkwPDColorValue FInteriorColor;
  double FIntensity = -1;
  bool FIsCloudy = false;
  bool FTransparantInterior = false;
  bool FEffectOpacity = false;
  TkwLineStyle FLineBeginningStyle = TkwLineStyle::laNone;
  TkwLineStyle FLineEndingStyle = TkwLineStyle::laNone;
};

// /Subtype /Square and /Circle: interior colour and border effect.
class TkwPDShapeAnnot : public TkwPDGeometryAnnot {
 public:
  using TkwPDGeometryAnnot::GetInteriorColor;
  using TkwPDGeometryAnnot::GetIntensity;
  using TkwPDGeometryAnnot::GetIsCloudy;
  using TkwPDGeometryAnnot::SetInteriorColor;
  using TkwPDGeometryAnnot::SetIntensity;
  using TkwPDGeometryAnnot::SetIsCloudy;

 protected:
  using TkwPDGeometryAnnot::TkwPDGeometryAnnot;
};

class TkwPDSquareAnnot : public TkwPDShapeAnnot {
 public:
  // Intensity 0, not cloudy, interior colour components 1 with ColorSpace Transparent.
  TkwPDSquareAnnot() : TkwPDShapeAnnot(TkwPDAnnotType::annotSquare, true) {}
  TkwPDSquareAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
      : TkwPDShapeAnnot(TkwPDAnnotType::annotSquare, true, parentDoc, parentElement, baseObject) {}
};

class TkwPDCircleAnnot : public TkwPDShapeAnnot {
 public:
  TkwPDCircleAnnot() : TkwPDShapeAnnot(TkwPDAnnotType::annotCircle, false) {}
  TkwPDCircleAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
      : TkwPDShapeAnnot(TkwPDAnnotType::annotCircle, false, parentDoc, parentElement, baseObject) {}
};

// /Subtype /Line: end points (/L), line endings, interior colour, leader lines (/LL). The type comes from
// /Subtype for bound elements.
class TkwPDLineAnnot : public TkwPDGeometryAnnot {
 public:
  // No line endings, interior colour components 1.
  TkwPDLineAnnot();
  TkwPDLineAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);

  // Elements 0 to 3 of /L as stored. The setters write only into an existing /L; Y1 and Y2 are top-down.
  double GetX1() { return LineNumber(0, FX1); }
  void SetX1(double value) { WriteLineNumber(0, value, FX1); }
  double GetY1() { return LineNumber(1, FY1); }
  void SetY1(double value) { WriteLineNumber(1, FlipY(value), FY1); }
  double GetX2() { return LineNumber(2, FX2); }
  void SetX2(double value) { WriteLineNumber(2, value, FX2); }
  double GetY2() { return LineNumber(3, FY2); }
  void SetY2(double value) { WriteLineNumber(3, FlipY(value), FY2); }
  using TkwPDGeometryAnnot::GetInteriorColor;
  using TkwPDGeometryAnnot::GetLineBeginningStyle;
  using TkwPDGeometryAnnot::GetLineEndingStyle;
  using TkwPDGeometryAnnot::SetInteriorColor;
  using TkwPDGeometryAnnot::SetLineBeginningStyle;
  using TkwPDGeometryAnnot::SetLineEndingStyle;
  // /LL, read while the kept value is -1; not written.
  double GetLeaderLines();
  void SetLeaderLines(double) noexcept {}
  // Measurement dictionaries are not read.
  TkwPDDictionary* GetMeasure() const noexcept { return nullptr; }

 private:
  double LineNumber(int index, double& kept);
  void WriteLineNumber(int index, double stored, double& kept);

  double FX1 = 0;
  double FY1 = 0;
  double FX2 = 0;
  double FY2 = 0;
  double FLeaderLines = -1;
};

// The vertices of a polygon or polyline (/Vertices), exchanged as numbers separated by commas, and its line
// endings.
class TkwPDVertexAnnot : public TkwPDGeometryAnnot {
 public:
  // Rebuilt from /Vertices when it is an array (integers and reals; other elements skipped), else the kept
  // text.
  AnsiString GetVertices();
  // Keeps the text (entries separated by commas or blanks). Bound with /Vertices, each entry with an element
  // of the same index that is a number is written there, odd positions (y) top-down; the array keeps its
  // length. Raises EConvertError, before anything is written, for an entry to be written that is no number.
  void SetVertices(const AnsiString& vertices);
  using TkwPDGeometryAnnot::GetLineBeginningStyle;
  using TkwPDGeometryAnnot::GetLineEndingStyle;
  using TkwPDGeometryAnnot::SetLineBeginningStyle;
  using TkwPDGeometryAnnot::SetLineEndingStyle;

 protected:
  using TkwPDGeometryAnnot::TkwPDGeometryAnnot;

 private:
  std::vector<AnsiString> FVertices;
};

// /Subtype /Polygon: interior colour and border effect as the shapes (the border effect without /CA).
class TkwPDPolygonAnnot : public TkwPDVertexAnnot {
 public:
  // Intensity 0, not cloudy, interior colour components 1.
  TkwPDPolygonAnnot() : TkwPDVertexAnnot(TkwPDAnnotType::annotPolygon, false) {}
  TkwPDPolygonAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
      : TkwPDVertexAnnot(TkwPDAnnotType::annotPolygon, false, parentDoc, parentElement, baseObject) {}

  using TkwPDGeometryAnnot::GetInteriorColor;
  using TkwPDGeometryAnnot::GetIntensity;
  using TkwPDGeometryAnnot::GetIsCloudy;
  using TkwPDGeometryAnnot::SetInteriorColor;
  using TkwPDGeometryAnnot::SetIntensity;
  using TkwPDGeometryAnnot::SetIsCloudy;
  // Not read: always a cloud; the setter does nothing.
  TkwPolygonIntent GetIntent() const noexcept { return TkwPolygonIntent::itPolygonCloud; }
  void SetIntent(TkwPolygonIntent) noexcept {}
};

// /Subtype /PolyLine. Its interior colour and intent are kept only; their setters do nothing.
class TkwPDPolyLineAnnot : public TkwPDVertexAnnot {
 public:
  // Interior colour components 1.
  TkwPDPolyLineAnnot() : TkwPDVertexAnnot(TkwPDAnnotType::annotPolyLine, false) {}
  TkwPDPolyLineAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
      : TkwPDVertexAnnot(TkwPDAnnotType::annotPolyLine, false, parentDoc, parentElement, baseObject) {}

  TkwPDColorValue GetInteriorColor() const noexcept { return KeptInteriorColor(); }
  void SetInteriorColor(const TkwPDColorValue&) noexcept {}
  TkwPolyLineIntent GetIntent() const noexcept { return TkwPolyLineIntent::itPolyLineDimension; }
  void SetIntent(TkwPolyLineIntent) noexcept {}
};

// The text markups (Highlight, Underline, Squiggly, StrikeOut): their quadrilaterals.
class TkwPDMarkUpAnnot : public TkwPDSubtypeAnnot {
 public:
  // Unbound, of the markup kind given.
  explicit TkwPDMarkUpAnnot(TkwMarkUpType markupType);

  // The text kept by SetQuadPoints; /QuadPoints is not read.
  const UnicodeString& GetQuadPoints() const noexcept { return FQuadPoints; }
  // Bound with /QuadPoints, its first eight numbers take the four points, y top-down; the kept text is the
  // eight arguments separated by commas.
  void SetQuadPoints(double fx1, double fy1, double fx2, double fy2, double fx3, double fy3, double fx4, double fy4);

 protected:
  TkwPDMarkUpAnnot(TkwPDAnnotType type, TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                   TkwPDBaseObject* baseObject);

 private:
  UnicodeString FQuadPoints;
};

// A markup of one kind, bound to a dictionary.
template <TkwPDAnnotType Type>
class TkwPDMarkUpKind : public TkwPDMarkUpAnnot {
 public:
  TkwPDMarkUpKind(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject)
      : TkwPDMarkUpAnnot(Type, parentDoc, parentElement, baseObject) {}
};

class TkwPDHighlightAnnot : public TkwPDMarkUpKind<TkwPDAnnotType::annotHighlight> {
 public:
  using TkwPDMarkUpKind::TkwPDMarkUpKind;
};

class TkwPDUnderlineAnnot : public TkwPDMarkUpKind<TkwPDAnnotType::annotUnderline> {
 public:
  using TkwPDMarkUpKind::TkwPDMarkUpKind;
};

class TkwPDSquigglyAnnot : public TkwPDMarkUpKind<TkwPDAnnotType::annotSquiggly> {
 public:
  using TkwPDMarkUpKind::TkwPDMarkUpKind;
};

class TkwPDStrikeOutAnnot : public TkwPDMarkUpKind<TkwPDAnnotType::annotStrikeOut> {
 public:
  using TkwPDMarkUpKind::TkwPDMarkUpKind;
};

// /Subtype /Caret: its symbol (/Sy).
class TkwPDCaretAnnot : public TkwPDKindAnnot<TkwPDAnnotType::annotCaret> {
 public:
  using TkwPDKindAnnot::TkwPDKindAnnot;

  // /Sy /P gives csParagraph, /Sy /None csNone; anything else the kept symbol, at first none (a caret without
  // /Sy has no symbol).
  TkwCaretSymbol GetCaretSymbol();
  // Writes /Sy /P or /Sy /None.
  void SetCaretSymbol(TkwCaretSymbol value);

 private:
  TkwCaretSymbol FSymbol = TkwCaretSymbol::csNone;
};

// /Subtype /Screen: the common entries only.
class TkwPDScreenAnnot : public TkwPDKindAnnot<TkwPDAnnotType::annotScreen> {
 public:
  using TkwPDKindAnnot::TkwPDKindAnnot;
};

// /Subtype /Ink. The ink list is kept only; /InkList is not read.
class TkwPDInkAnnot : public TkwPDKindAnnot<TkwPDAnnotType::annotInk> {
 public:
  using TkwPDKindAnnot::TkwPDKindAnnot;

  const AnsiString& GetInkList() const noexcept { return FInkList; }
  void SetInkList(AnsiString value) { FInkList = std::move(value); }

 private:
  AnsiString FInkList;
};

// /Subtype /Popup. Its open flag and parent are not read: closed, no parent; the setters do nothing.
class TkwPDPopUpAnnot : public TkwPDKindAnnot<TkwPDAnnotType::annotPopup> {
 public:
  using TkwPDKindAnnot::TkwPDKindAnnot;

  bool GetIsOpen() const noexcept { return false; }
  void SetIsOpen(bool) noexcept {}
  TkwPDAnnot* GetParent() const noexcept { return nullptr; }
  void SetParent(TkwPDAnnot*) noexcept {}
};

// /Subtype /FileAttachment: icon (/Name), icon colour (/C), subject (/Subj), author (/T) and the attached
// file through its /FS entry. Owns the /FS view, never the objects under it.
class TkwPDFileAttachmentAnnot : public TkwPDAnnot {
 public:
  // Push-pin icon, red icon colour, an empty /FS entry of its own.
  TkwPDFileAttachmentAnnot();
  TkwPDFileAttachmentAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement,
                           TkwPDBaseObject* baseObject);
  ~TkwPDFileAttachmentAnnot() override;

  TkwFileAttachmentIcon GetAttachmentIcon();
  void SetAttachmentIcon(TkwFileAttachmentIcon value);
  // Kept only.
  const AnsiString& GetAttachmentName() const noexcept { return FAttachName; }
  void SetAttachmentName(AnsiString value) { FAttachName = std::move(value); }
  // The file name of the /FS entry; empty without one.
  AnsiString GetFileName();
  // Written through the /FS entry; kept by a view of its own when there is none.
  void SetFileName(const AnsiString& value);
  TkwPDColorValue GetIconColor();
  // Changes only the components an existing /C has.
  void SetIconColor(const TkwPDColorValue& value);
  // /Subj; the setter only keeps.
  const AnsiString& GetSubject();
  void SetSubject(AnsiString value) { FSubject = std::move(value); }
  // /T; the setter writes it.
  const AnsiString& GetAuthor();
  void SetAuthor(const AnsiString& value);
  // Writes the decoded bytes of the embedded file from their start into stream from its position 0; nothing
  // without an embedded file. Raises what the stream's decoders raise for broken data.
  void SaveToStream(Stream& stream);

 private:
  // Made once: over /FS when it is a dictionary or a string; nullptr without one.
  TkwPDFileSpec* FileSpec();

  TkwPDColorValue FIconColor;
  AnsiString FSubject;
  AnsiString FAuthor;
  AnsiString FAttachName;
  TkwFileAttachmentIcon FFileAttachmentIcon = TkwFileAttachmentIcon::faGraph;
  std::unique_ptr<TkwPDFileSpec> FFileSpec;
  bool FFileSpecMade = false;
};

// /Subtype /Movie. Nothing is read: every property stays zero or empty and every setter does nothing.
class TkwPDMovieAnnot : public TkwPDKindAnnot<TkwPDAnnotType::annotMovie> {
 public:
  using TkwPDKindAnnot::TkwPDKindAnnot;

  // The movie's title, not the annotation's /T, which TkwPDAnnot::GetTitle reads.
  AnsiString GetTitle() const { return {}; }
  void SetTitle(const AnsiString&) noexcept {}
  AnsiString GetFileName() const { return {}; }
  void SetFileName(const AnsiString&) noexcept {}
  TkwDiamension GetAspect() const noexcept { return {}; }
  void SetAspect(const TkwDiamension&) noexcept {}
  int GetRotate() const noexcept { return 0; }
  void SetRotate(int) noexcept {}
  bool GetHasPoster() const noexcept { return false; }
  void SetHasPoster(bool) noexcept {}
  bool GetShowControls() const noexcept { return false; }
  void SetShowControls(bool) noexcept {}
  bool GetSynchronous() const noexcept { return false; }
  void SetSynchronous(bool) noexcept {}
  TkwMoviePlayMode GetPlayMode() const noexcept { return TkwMoviePlayMode::mmOnce; }
  void SetPlayMode(TkwMoviePlayMode) noexcept {}
  double GetRate() const noexcept { return 0; }
  void SetRate(double) noexcept {}
  double GetVolume() const noexcept { return 0; }
  void SetVolume(double) noexcept {}
  double GetXPos() const noexcept { return 0; }
  void SetXPos(double) noexcept {}
  double GetYPos() const noexcept { return 0; }
  void SetYPos(double) noexcept {}
};

// /Subtype /Link: highlighting (/H) and its explicit destination (/Dest as an array; named destinations
// are not resolved). The type comes from /Subtype for bound elements. Owns its action and destination.
class TkwPDLinkAnnot : public TkwPDAnnot {
 public:
  // Inverting highlight.
  TkwPDLinkAnnot();
  TkwPDLinkAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDLinkAnnot() override;

  TkwLinkHighlightType GetHighLightType();
  void SetHighLightType(TkwLinkHighlightType value);
  // Kept only: /A is not read here.
  TkwPDAction* GetAction() const noexcept { return FAction.get(); }
  void SetAction(std::unique_ptr<TkwPDAction> value);
  // Made once over /Dest when it is an array, this link its parent element; nullptr otherwise.
  TkwvPDFDestination* GetDestination();
  // Not read.
  TkwPDDictionary* GetDest() const noexcept { return nullptr; }
  TkwPDArray* GetQuadPoints() const noexcept { return nullptr; }

 private:
  TkwLinkHighlightType FHighLightType = TkwLinkHighlightType::lhInvert;
  std::unique_ptr<TkwPDAction> FAction;
  std::unique_ptr<TkwvPDFDestination> FDestination;
  bool FDestinationMade = false;
};

// /Subtype /FreeText: intent (/IT), alignment (/Q) and a font description of its own (the default
// appearance /DA is not read). Owns its font.
class TkwPDFreeTextAnnot : public TkwPDAnnot {
 public:
  // Arial 8 black, no intent, left-justified.
  TkwPDFreeTextAnnot();
  TkwPDFreeTextAnnot(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDFreeTextAnnot() override;

  // Kept only; a default font is made when there is none.
  pdf::TkwFont* GetFont();
  void SetFont(std::unique_ptr<pdf::TkwFont> value);
  TkwFreeTextIntent GetIntent();
  // ftNone writes an empty name.
  void SetIntent(TkwFreeTextIntent value);
  // /Q 1 centred, 2 right-justified; any other value leaves the kept alignment.
  TkwFreeTextAllign GetTextAllign();
  void SetTextAllign(TkwFreeTextAllign value);

 private:
  std::unique_ptr<pdf::TkwFont> FFont;
  TkwFreeTextIntent FIntent = TkwFreeTextIntent::ftNone;
  TkwFreeTextAllign FTextAllign = TkwFreeTextAllign::ftLeftJustified;
};

// /Subtype /Sound. Nothing is read: every property stays zero or nil and every setter does nothing.
class TkwPDSoundAnnot : public TkwPDKindAnnot<TkwPDAnnotType::annotSound> {
 public:
  using TkwPDKindAnnot::TkwPDKindAnnot;

  Stream* GetSoundStream() const noexcept { return nullptr; }
  void SetSoundStream(Stream*) noexcept {}
  TkwSoundAnnotIcon GetIconName() const noexcept { return TkwSoundAnnotIcon::siSpeaker; }
  void SetIconName(TkwSoundAnnotIcon) noexcept {}
  double GetSampleRate() const noexcept { return 0; }
  void SetSampleRate(double) noexcept {}
  int GetNoOfSoundChannels() const noexcept { return 0; }
  void SetNoOfSoundChannels(int) noexcept {}
  int GetNoOfBitsPerSample() const noexcept { return 0; }
  void SetNoOfBitsPerSample(int) noexcept {}
  TkwSoundEncoding GetSoundEncoding() const noexcept { return TkwSoundEncoding::seRaw; }
  void SetSoundEncoding(TkwSoundEncoding) noexcept {}
};

// /Subtype /Stamp. The icon always reads as the draft stamp; its setter does nothing.
class TkwPDRubberStampAnnot : public TkwPDKindAnnot<TkwPDAnnotType::annotStamp> {
 public:
  using TkwPDKindAnnot::TkwPDKindAnnot;

  TkwRubberStampIcon GetIconName() const noexcept { return TkwRubberStampIcon::riDraft; }
  void SetIconName(TkwRubberStampIcon) noexcept {}
};

// The element of a subtype that has a class here (Text excepted); nullptr for any other name.
[[nodiscard]] TkwPDAnnotPtr MakeSubtypeAnnot(std::string_view subtype, TkwPDFDocumentHandler* parentDoc,
                                           TkwPDElement* parentElement, TkwPDBaseObject* baseObject);

}  // namespace kw
