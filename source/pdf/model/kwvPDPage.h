#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Strings.h"
#include "kwClasses.h"
#include "kwvPDAnnot.h"
#include "kwvPDElement.h"

namespace kw {

class TkwPDContentStream;
class TkwPDContents;
class TkwPDDictionary;
class TkwPDExportDevice;
class TkwPDFDocumentHandler;
class TkwPDFormField;
class TkwPDInheritedProperty;
class TkwPDInteger;
class TkwPDRect;
class TkwPDResource;
enum class TkwPDResourceType : std::uint8_t;

// The document-level wrapper of one page dictionary: its geometry (boxes, rotation, size in the
// document's measurement unit), its drawing, and the editing that adds resources and content streams. Made by the page tree, which sets the page number and the inherited
// property; the page owns its boxes and its share of the property chain. The dictionary belongs to the
// object store. The box getters raise ExBadPDFPage for a box entry that is not an array. Not thread-safe.
class TkwPDPage : public TkwPDElement {
 public:
  TkwPDPage(TkwPDFDocumentHandler* parentDoc, TkwPDElement* parentElement, TkwPDBaseObject* baseObject);
  ~TkwPDPage() override;

  void FreeResources();
  // Frees what drawing the page parsed and keeps (its content streams and its own resources with their
  // fonts, images and colour spaces); the next GetContents or GetResource reads them again. The caller makes
  // sure that nothing still points into them.
  void ReleaseParsedContent() noexcept;

  // The page's own box, else the inherited one (then IsInheritedMediaBox/CropBox is set). Owned by the page or
  // its inherited property. A media box that is missing, empty or has a side past the format's largest integer
  // reads as US Letter (0 0 612 792). A crop box reads as its part within the media box, or as the media box
  // when it is empty or lies outside it; nullptr when there is none. Boxes that had to be replaced are linked
  // to no array.
  TkwPDRect* GetMediabox();
  TkwPDRect* GetCropbox();
  // Not inherited: without an entry, a rectangle with all sides -1 that is not valid.
  TkwPDRect* GetBleedbox();
  TkwPDRect* GetTrimBox();
  // As stored, not normalised: the own integer /Rotate, 0 for an own entry of another kind, else the
  // inherited value, else 0.
  int GetRotate();
  // The box the page is shown in, normalised: GetCropbox, or GetMediabox without a crop box. Always true.
  bool GetVisibleBox(TkwPDRect& box);
  // The size of GetVisibleBox in the parent document's measurement unit.
  TkwPageSize GetPageSize();
  double GetPageWidth() { return GetPageSize().Width; }
  double GetPageHeight() { return GetPageSize().Height; }

  // The page's own /Resources (wrapped once), else the inherited ones; nullptr when neither exists.
  TkwPDResource* GetResource();
  // Made once over /Contents; nullptr without the entry.
  TkwPDContents* GetContents();

  // Enters resObject (an indirect object of the store) under resName in the resources' sub-dictionary of
  // resType and adds its model object to the resource wrapper; a page without resources gets a new
  // resources dictionary. Graphics states, colour spaces, XObjects and fonts are handled; other types,
  // nullptr and direct objects change nothing.
  void AddResource(TkwPDResourceType resType, const AnsiString& resName, TkwPDBaseObject* resObject);
  // A new stream holding text and CR LF, appended to /Contents (made when the page has none); the
  // wrapper, owned by the page's contents, writes operators into it.
  TkwPDContentStream* AddNewContentStream(const AnsiString& text);
  // The page's annotations, made once /Annots exists (nullptr before); an indirect annotation listed twice
  // appears once (a field listed for several of its widgets too), and entries without an element (unknown
  // subtypes, dictionaries without /Subtype of no listed field) are left out. Owned by the page, except the
  // fields of the AcroForm's field tree, which the catalog owns; widgets the tree does not reach are the
  // page's own (see TkwPDAnnot::MakeAnnot).
  std::vector<TkwPDAnnotPtr>* GetAnnots();
  // The index-th (from 1) form field among the annotations; nullptr when there is none.
  TkwPDFormField* GetFormField(int index);
  // Only notes are written (InsertTextAnnot); the caller keeps annot.
  void InsertAnnotation(TkwPDAnnot& annot, TkwPDAnnot* inReplyTo);
  // Writes a new note dictionary from note's properties into /Annots, as a reply to inReplyTo when given,
  // and adds its element to the annotation list.
  void InsertTextAnnot(TkwPDTextAnnot& note, TkwPDAnnot* inReplyTo);

  // DisplaySlice without a slice.
  void Display(TkwPDExportDevice& outDev, double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop,
               bool printing, bool renderAnnots);
  // Runs the page's content streams against outDev at rotate plus the page's /Rotate (modulo 360), after
  // the device's CheckPageSlice agrees. printing is not read.
  void DisplaySlice(TkwPDExportDevice& outDev, double hDPI, double vDPI, int rotate, bool useMediaBox, bool crop,
                    double sliceX, double sliceY, double sliceW, double sliceH, bool printing, bool renderAnnots);
  // The rectangle of default user space that the slice covers (the whole media or crop box without a
  // slice, which also sets crop when the crop box is taken).
  void MakeBox(double hDPI, double vDPI, int rotate, bool useMediaBox, bool upsideDown, double sliceX, double sliceY,
               double sliceW, double sliceH, TkwPDRect& box, bool& crop);
  // Annotations are drawn by their own Display: nothing here.
  void RenderAnnots(TkwPDExportDevice& outDev, double hDPI, double vDPI, const TkwPDRect* pageRect) {}

  int GetPageNum() const noexcept { return FPageNum; }
  void SetPageNum(int value) noexcept { FPageNum = value; }
  bool GetIsInheritedCropBox() const noexcept { return FIsInheritedCropBox; }
  bool GetIsInheritedMediaBox() const noexcept { return FIsInheritedMediaBox; }
  TkwPDInheritedProperty* GetInheritedProp() const noexcept { return FInheritedProp.get(); }
  void SetInheritedProp(std::shared_ptr<TkwPDInheritedProperty> value);
  TkwPDDictionary* GetDictionary() const noexcept;

 private:
  TkwPDRect* OwnBox(const char* key, std::unique_ptr<TkwPDRect>& cache, bool& present);
  TkwPDRect* StoredMediabox();
  TkwPDRect* StoredCropbox();
  TkwPDResource* ResourceForAdding();

  std::unique_ptr<TkwPDRect> FMediaBox;
  std::unique_ptr<TkwPDRect> FCropBox;
  std::unique_ptr<TkwPDRect> FBleedBox;
  std::unique_ptr<TkwPDRect> FTrimBox;
  // what GetMediabox and GetCropbox give for stored boxes that cannot serve as they are
  std::unique_ptr<TkwPDRect> FLetterBox;
  std::unique_ptr<TkwPDRect> FClippedCropBox;
  TkwPDInteger* FRotate = nullptr;  // the store's
  int FPageNum = 0;
  bool FIsInheritedCropBox = false;
  bool FIsInheritedMediaBox = false;
  std::shared_ptr<TkwPDInheritedProperty> FInheritedProp;
  std::unique_ptr<TkwPDContents> FContents;
  std::unique_ptr<TkwPDResource> FResource;
  std::unique_ptr<std::vector<TkwPDAnnotPtr>> FAnnotList;
};

}  // namespace kw
