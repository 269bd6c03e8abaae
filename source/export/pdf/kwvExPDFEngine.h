#pragma once

// The PDF engine that documents are saved through: the core engine with the writer's process-wide tables.

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kwvCustomPDFEngine.h"
#include "kwvPDFAnnotations.h"
#include "kwvPDFFormFields.h"
#include "kwvPDFMetadata.h"
#include "kwvPDFSignature.h"

namespace kw::writer {

// The installed screen fonts as the writer's font substitution reads them: every family the system offers,
// with "Arial Unicode MS" (any case), when present, moved to the end so that it is tried last. Made on first
// use and never changed; safe to read from several threads.
const std::vector<UnicodeString>& WriterInstalledFonts();
// The list with the first entry equal to name (ignoring case) moved to the end.
std::vector<UnicodeString> MoveFontLast(std::vector<UnicodeString> fonts, std::u16string_view name);
// The system character set the writer assumes: 0 (ANSI), as "ANSI" is the fixed code page 1252.
constexpr int WriterSystemCharset() noexcept { return 0; }

// The engine that a finished PDF document is written by. Owns what the core owns; not thread-safe.
class TkwExPDFEngine : public TkwCustomPDFEngine {
 public:
  explicit TkwExPDFEngine(TObject* owner = nullptr);

  // --- Annotations, page actions and document scripts ---
  // Queues the annotation on the current page; dropped outside a started document, when its top left corner
  // lies outside the content area, or for an attachment whose file cannot be read. At the PDF/A levels a
  // script or launch action raises ExPDFANotAllowed, and at PDF/A-1 a subtype the level does not allow.
  void AddAnnotItem(std::unique_ptr<TkwPDFAnnot> annot);
  // Replaces the actions held for the same page; dropped outside a started document; raises
  // ExPDFANotAllowed at the PDF/A levels.
  void AddPageEventAction(std::unique_ptr<TkwPageEventAction> action);
  // Cleared when a document starts; scripts present at its end at a PDF/A level make EndDoc raise.
  TkwDocEventJSAction& GetDocEventJSAction() noexcept { return *FDocEventJSAction; }
  void SetDocEventJSAction(std::unique_ptr<TkwDocEventJSAction> value) noexcept {
    if (value) FDocEventJSAction = std::move(value);
  }

 protected:
  void StartDocumentOutput() override;
  void EndDocumentOutput() override;
  void EndPageOutput() override;
  std::string GetPageObjStr() override;
  std::string GetCatalogObjStr() override;
  // The fax encoder: one-dimensional rows for ifCCITT3, Group 4 for any other format.
  std::unique_ptr<MemoryStream> EncodeCCITT(const Bitmap& bitmap, TkwOutputImageFormat format) override;

 private:
  double AnnotX(double x) const noexcept;
  double AnnotY(int pageNo, double y) const noexcept;
  std::string PointText(int pageNo, const TkwPoint& point) const;
  std::string TextHex(std::u16string_view text, int objNo);
  std::string BytesHex(std::string_view bytes, int objNo);
  std::string DateEntry(int objNo);
  // The action after "/S ", strings encrypted for object objNo; empty when the action cannot be written (a
  // page outside the document).
  std::string ActionText(const TkwAnnotAction& action, int objNo, bool annotation);
  std::string AnnotText(TkwPDFAnnot& annot, int objNo);
  void ConvertAction(TkwAnnotAction* action) const noexcept;
  void WriteAnnotations();
  void WriteDocEventScripts();
  void ClearQueues() noexcept;

  std::vector<std::pair<int, std::unique_ptr<TkwPDFAnnot>>> FAnnotList;
  std::map<int, std::unique_ptr<TkwPageEventAction>> FPageEventActionList;
  std::unique_ptr<TkwDocEventJSAction> FDocEventJSAction = std::make_unique<TkwDocEventJSAction>();
  int FDocEventJS = 0;

  // --- Custom metadata and attachments named apart from their folder ---
 public:
  // Joins the document's XMP packet; dropped outside a started document.
  void AddCustomDocInfo(std::unique_ptr<TkwPDFCustomDocInfo> entry);
  // path is the folder, or the file's whole path ending in "/" + name.
  void AttachFile(const std::string& path, const std::string& name) override;

 protected:
  std::string GetCustomMetadataDescriptions() override;

 private:
  std::vector<std::unique_ptr<TkwPDFCustomDocInfo>> FCstDocInfoList;

  // --- Form fields (kwvPDFFormFields.cpp) ---
 public:
  // Queues the field on the current page; dropped outside a started document, when the top left corner of
  // its rectangle lies outside the content area, and for a radio group none of whose buttons lies inside
  // (buttons outside are dropped). At the PDF/A levels a push button with an action raises ExPDFANotAllowed.
  void AddFormItem(std::unique_ptr<TkwPDFFormField> field);

 private:
  // One shown text of an appearance stream: its operators and the fonts they name.
  struct TFieldText {
    std::string Ops;
    std::vector<int> Fonts;
  };
  // Lists the widgets of the current page's fields in its /Annots; radio buttons get their numbers here.
  void AddFieldReferences();
  void WriteFormFields();
  void WriteFormField(int objNo, TkwPDFFormField& field, int position);
  // The /Fields of the AcroForm dictionary, the signature widget among them, /DA and /DR.
  void WriteAcroForm();
  // Appearance form XObject of w x h points; returns its object number.
  int WriteAppearance(double w, double h, const std::string& content, const std::vector<int>& fonts);
  // Lays text out in the field's font (other scripts in the faces that shape them) at size points; the
  // width in points, and with out the operators that show it, their fonts recorded as used.
  double FieldTextRun(const Font& font, std::u16string_view text, double size, TFieldText* out);
  // " /Rect [ ... ] " of a rectangle in engine pixels on the page; w and h its size in points.
  std::string FieldRect(int pageNo, const TkwRect& rect, double& w, double& h) const;
  // "/DA <...> ": the field's font, size and colour.
  std::string FieldDA(const TkwPDFFormField& field, int objNo);
  // A check box's or radio button's look, on or off, normal or pressed.
  int WriteMarkAppearance(const TkwPDFFormField& field, const UnicodeString& mark, double w, double h,
                          TColor background, TColor border, bool on, bool down);

  struct TQueuedField {
    int ObjNo = 0;
    std::unique_ptr<TkwPDFFormField> Field;
    // Its page was written and lists the widget.
    bool Listed = false;
  };
  std::vector<TQueuedField> FPDFFormFields;
  // Object number of the AcroForm dictionary; 0 while none is written.
  int FAcroForms = 0;

  // --- Signing (kwvPDFSigning.cpp) ---
 public:
  // Read when a document starts. With Enabled, BeginDoc raises EPDFSignatureError when the PFX file cannot
  // be used or the output cannot be read back; EndDoc raises it when the field's page is not written.
  TkwDigitalSignature& GetDigitalSignature() noexcept { return *FDigitalSignature; }
  void SetDigitalSignature(std::unique_ptr<TkwDigitalSignature> value) noexcept {
    if (value) FDigitalSignature = std::move(value);
  }

 protected:
  void StartPageOutput() override;
  void EndOfFileWritten() override;

 private:
  // Loads the signer before the output exists; the field and its rectangle once it does.
  void LoadSigner();
  void SetUpSignature();
  // The reserved signature dictionary, the appearance and the widget, on the field's page.
  void WriteSignatureObjects();
  void WriteSignatureDictionary();
  int WriteSignatureAppearance(double width, double height);
  void WriteSignatureAcroForm();
  std::string SignatureCatalogEntry() const;

  std::unique_ptr<TkwDigitalSignature> FDigitalSignature = std::make_unique<TkwDigitalSignature>();
  // Null while the document is not signed.
  std::unique_ptr<TkwSigningState> FSigning;
};

// The engine the PDF document type creates to save.
class TkwPDFEngine : public TkwExPDFEngine {
 public:
  using TkwExPDFEngine::TkwExPDFEngine;
};

}  // namespace kw::writer
