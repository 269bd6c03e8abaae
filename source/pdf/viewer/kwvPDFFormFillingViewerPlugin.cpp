#include "kwvPDFFormFillingViewerPlugin.h"

#include <algorithm>
#include <unordered_set>

#include "kwvPDAnnot.h"
#include "kwvPDArray.h"
#include "kwvPDCatalog.h"
#include "kwvPDDictionary.h"
#include "kwvPDFDocument.h"
#include "kwvPDFDocumentHandler.h"
#include "kwvPDFFormButtonWidgets.h"
#include "kwvPDFFormChoiceWidgets.h"
#include "kwvPDFFormWidgets.h"
#include "kwvPDFormField.h"
#include "kwvPDModelUtils.h"
#include "kwvPDName.h"
#include "kwvPDPage.h"
#include "kwvScrollingPanel.h"

namespace kw {

namespace {

// The widget kids of field that page lists and that stand for field; none for a field that is its own widget
// and for a radio group, whose widget makes its items itself.
std::vector<TkwPDDictionary*> WidgetKidsOnPage(TkwPDFormField& field, TkwPDPage& page) {
  TkwPDDictionary* dict = field.GetDictionary();
  TkwPDDictionary* pageDict = page.GetDictionary();
  auto* document = dynamic_cast<TkwPDFDocumentHandler*>(page.GetParentDoc());
  auto* annots = pageDict != nullptr ? dynamic_cast<TkwPDArray*>(pageDict->LookUp("Annots")) : nullptr;
  if (dict == nullptr || annots == nullptr || document == nullptr ||
      field.GetFormFieldType() == TkwFormFieldType::ftRadio || dict->LookUp("Rect") != nullptr)
    return {};
  std::unordered_set<const TkwPDBaseObject*> onPage;
  for (int i = 0; i < annots->GetLength(); ++i) onPage.insert(annots->Get(i));
  return ListedWidgetKids(onPage, *document, field);
}

}  // namespace

TkwFormFillingViewerPlugin::TkwFormFillingViewerPlugin(TkwBaseDocument* document, TkwBaseDocumentViewer* viewer)
    : TkwvViewerPlugin(document, viewer) {
  AllocateHandle();
}

TkwFormFillingViewerPlugin::~TkwFormFillingViewerPlugin() {
  // The panels may outlive the plug-in: their widgets must not call back into it.
  for (const TEntry& entry : FControls)
    if (entry.Widget != nullptr) {
      entry.Widget->SetWidgetManager(nullptr);
      for (TkwViewerFormWidget* part : entry.Widget->GetSubWidgets()) part->SetWidgetManager(nullptr);
    }
}

std::vector<TkwViewerFormWidget*> TkwFormFillingViewerPlugin::GetControls() const {
  std::vector<TkwViewerFormWidget*> out;
  for (const TEntry& entry : FControls)
    if (entry.Widget != nullptr) out.push_back(entry.Widget.data());
  return out;
}

int TkwFormFillingViewerPlugin::GetCurrentTabIndex() const {
  return FCurrent != nullptr ? FCurrent->GetTabIndex() : 0;
}

void TkwFormFillingViewerPlugin::SetCurrentWidget(TkwViewerFormWidget* widget) {
  // A radio item stands in the Tab order for its group.
  for (const TEntry& entry : FControls)
    if (entry.Widget != nullptr) {
      const std::vector<TkwViewerFormWidget*> parts = entry.Widget->GetSubWidgets();
      if (std::find(parts.begin(), parts.end(), widget) != parts.end()) {
        FCurrent = entry.Widget;
        return;
      }
    }
  FCurrent = widget;
}

void TkwFormFillingViewerPlugin::FieldValueWritten(TkwViewerFormWidget& widget) {
  TkwPDFormField* field = widget.GetPageElement();
  std::vector<TkwPDFormField*> cleared;
  if (auto* radio = dynamic_cast<TkwPDFormRadioButton*>(field)) cleared = ClearSameNamedRadios(*radio);
  for (const TEntry& entry : FControls) {
    if (entry.Widget == nullptr || entry.Widget == &widget) continue;
    TkwPDFormField* shown = entry.Widget->GetPageElement();
    if (shown == field || std::find(cleared.begin(), cleared.end(), shown) != cleared.end()) entry.Widget->ShowFieldValue();
  }
}

std::vector<TkwPDFormField*> TkwFormFillingViewerPlugin::ClearSameNamedRadios(TkwPDFormRadioButton& chosen) {
  const AnsiString& name = chosen.GetFullQualifiedName();
  if (name.empty() || chosen.GetValue() == "Off") return {};
  // The chosen field's own buttons keep their states, whichever field also lists them.
  std::unordered_set<const TkwPDBaseObject*> kept{chosen.GetBaseObject()};
  for (int i = 0; i < chosen.GetItemCount(); ++i)
    if (TkwPDRadioItem* item = chosen.GetRadioItem(i)) kept.insert(item->GetBaseObject());
  // The form's fields, and those its pages show outside the field tree.
  std::vector<TkwPDFormField*> candidates;
  auto* pdf = dynamic_cast<TkwvPDFDocument*>(FDocument);
  TkwPDFDocumentHandler* handler = pdf != nullptr ? pdf->GetPDFDocumentHandler() : nullptr;
  if (handler != nullptr && handler->GetCatalog() != nullptr) candidates = handler->GetCatalog()->GetFormFields();
  for (const TEntry& entry : FControls)
    if (entry.Widget != nullptr) candidates.push_back(entry.Widget->GetPageElement());
  std::vector<TkwPDFormField*> cleared;
  for (TkwPDFormField* candidate : candidates) {
    auto* other = dynamic_cast<TkwPDFormRadioButton*>(candidate);
    if (other == nullptr || other->GetFullQualifiedName() != name || kept.contains(other->GetBaseObject()) ||
        std::find(cleared.begin(), cleared.end(), other) != cleared.end())
      continue;
    cleared.push_back(other);
    if (other->GetValue() != "Off") other->SetValue("Off");
    for (int i = 0; i < other->GetItemCount(); ++i) {
      TkwPDRadioItem* item = other->GetRadioItem(i);
      TkwPDDictionary* kid = item != nullptr ? item->GetDictionary() : nullptr;
      if (kid == nullptr || kept.contains(kid)) continue;
      const auto* state = dynamic_cast<const TkwPDName*>(kid->LookUp("AS"));
      if (state != nullptr && state->GetValue() != "Off") ReplaceEntry(*kid, "AS", std::make_unique<TkwPDName>("Off"));
    }
  }
  return cleared;
}

bool TkwFormFillingViewerPlugin::FormFillingAllowed() const {
  const TkwViewerPreferences* preferences = FViewer != nullptr ? FViewer->GetPreferences() : nullptr;
  const TkwViewerOperations allowed =
      preferences != nullptr ? preferences->GetAllowedOperations() : TkwViewerPreferences().GetAllowedOperations();
  return allowed.Contains(TkwViewerOperation::voFormFilling);
}

void TkwFormFillingViewerPlugin::WndProc(TkwViewerMessage& message) {
  if (!FormFillingAllowed()) return;
  switch (message.GetMsg()) {
    case kPluginMsgLayoutChanged:
      PlaceWidgets();
      break;
    case kPluginMsgPageCreated:
      if (QWidget* panel = qobject_cast<QWidget*>(message.GetWParam())) BuildWidgets(panel);
      break;
    case kPluginMsgTabReleased:
      FocusFirst();
      break;
    default:
      break;
  }
}

void TkwFormFillingViewerPlugin::BuildWidgets(QWidget* panel) {
  auto* viewerPage = qobject_cast<TkwBaseViewerPage*>(panel);
  if (viewerPage == nullptr || FDocument == nullptr) return;
  // A panel's widgets are made once.
  if (std::find(FPanels.begin(), FPanels.end(), panel) != FPanels.end()) return;
  const int pageNumber = viewerPage->GetConnectedPage();
  auto* page = dynamic_cast<TkwvPDFPage*>(FDocument->GetPage(pageNumber));
  std::vector<TkwPDAnnotPtr>* list = page != nullptr ? page->GetAllFormFields() : nullptr;
  if (list == nullptr) return;
  FPanels.push_back(panel);
  connect(panel, &QObject::destroyed, this, [this](QObject* gone) { PanelDestroyed(gone); });

  std::vector<TEntry> made;
  const auto add = [&](TkwPDFormField& field, std::unique_ptr<TkwPDAnnot> widgetAnnot) {
    TkwViewerFormWidget* widget = MakeWidget(field, panel, std::move(widgetAnnot));
    if (widget == nullptr) return;
    widget->SetWidgetManager(this);
    // Sub-widgets may hold the focus and hand Tab on.
    for (TkwViewerFormWidget* part : widget->GetSubWidgets()) part->SetWidgetManager(this);
    Place(*widget, pageNumber);
    if (FViewer != nullptr) {
      TkwFieldDataLink& link = FViewer->FieldMapping(UTF8ToUnicode(field.GetFieldName()));
      if (link.GetField() != nullptr) widget->SetDataLink(&link);
    }
    Show(*widget);
    made.push_back({widget, pageNumber});
  };
  for (const TkwPDAnnotPtr& annot : *list) {
    auto* field = dynamic_cast<TkwPDFormField*>(annot.get());
    if (field == nullptr) continue;
    // A field shown through widget kids gets a widget on each kid of this page, with the kid's flags.
    const std::vector<TkwPDDictionary*> kids =
        page->GetPDFPage() != nullptr ? WidgetKidsOnPage(*field, *page->GetPDFPage()) : std::vector<TkwPDDictionary*>{};
    if (kids.empty()) {
      if (!IsHiddenOnScreen(field->GetFlags())) add(*field, nullptr);
      continue;
    }
    auto* document = dynamic_cast<TkwPDFDocumentHandler*>(page->GetPDFPage()->GetParentDoc());
    for (TkwPDDictionary* kid : kids) {
      auto widgetAnnot = std::make_unique<TkwPDAnnot>(document, page->GetPDFPage(), kid);
      if (!IsHiddenOnScreen(widgetAnnot->GetFlags())) add(*field, std::move(widgetAnnot));
    }
  }
  // Tab order runs by page, then by the page's field order.
  auto at = std::upper_bound(FControls.begin(), FControls.end(), pageNumber,
                             [](int page, const TEntry& entry) { return page < entry.Page; });
  FControls.insert(at, made.begin(), made.end());
  Renumber();
}

TkwViewerFormWidget* TkwFormFillingViewerPlugin::MakeWidget(TkwPDFormField& field, QWidget* panel,
                                                            std::unique_ptr<TkwPDAnnot> widgetAnnot) {
  TkwViewerFormWidget* widget = nullptr;
  switch (field.GetFormFieldType()) {
    case TkwFormFieldType::ftText: widget = new TkwEditFormWidget(&field, panel, FViewer); break;
    case TkwFormFieldType::ftCheckBox: widget = new TkwCheckBoxFormWidget(&field, panel, FViewer); break;
    case TkwFormFieldType::ftRadio: widget = new TkwRadioGroupFormWidget(&field, panel, FViewer); break;
    case TkwFormFieldType::ftButton: widget = new TkwPushButtonFormWidget(&field, panel, FViewer); break;
    case TkwFormFieldType::ftListBox: widget = new TkwListBoxFormWidget(&field, panel, FViewer); break;
    case TkwFormFieldType::ftComboBox: widget = new TkwComboBoxFormWidget(&field, panel, FViewer); break;
    default: return nullptr;
  }
  if (widgetAnnot != nullptr) widget->SetWidgetAnnot(std::move(widgetAnnot));
  return widget;
}

void TkwFormFillingViewerPlugin::Place(TkwViewerFormWidget& widget, int page) {
  widget.SetRect(GetTransferedRect(widget.GetWidgetAnnot().GetBounds(), page));
  // Inputs follow their widgets.
  widget.UpdateWidget();
  widget.update();
  for (TkwViewerFormWidget* part : widget.GetSubWidgets()) Place(*part, page);
}

void TkwFormFillingViewerPlugin::Show(TkwViewerFormWidget& widget) {
  widget.setVisible(widget.GetShownOnPanel());
  for (TkwViewerFormWidget* part : widget.GetSubWidgets()) Show(*part);
}

void TkwFormFillingViewerPlugin::PlaceWidgets() {
  for (const TEntry& entry : FControls)
    if (entry.Widget != nullptr) Place(*entry.Widget, entry.Page);
}

void TkwFormFillingViewerPlugin::Renumber() {
  std::erase_if(FControls, [](const TEntry& entry) { return entry.Widget == nullptr; });
  int index = 0;
  for (const TEntry& entry : FControls) entry.Widget->SetTabIndex(++index);
}

void TkwFormFillingViewerPlugin::PanelDestroyed(QObject* panel) {
  std::erase(FPanels, panel);
  // The panel frees its widgets itself, before or after this signal: only forget them here.
  std::erase_if(FControls, [panel](const TEntry& entry) {
    return entry.Widget == nullptr || static_cast<QObject*>(entry.Widget->parentWidget()) == panel;
  });
  Renumber();
}

void TkwFormFillingViewerPlugin::FocusAt(int index) {
  Renumber();
  if (index < 1 || index > static_cast<int>(FControls.size())) return;
  TkwViewerFormWidget* widget = FControls[static_cast<std::size_t>(index - 1)].Widget.data();
  FCurrent = widget;
  QWidget* window = widget->window();
  QWidget* before = window != nullptr ? window->focusWidget() : nullptr;
  widget->FocusWidget();
  if (window == nullptr) return;
  if (window->focusWidget() == before) {
    // A widget without an input takes the focus itself (a radio group through its first item): the input
    // left behind is left, and Tab goes on from here.
    TkwViewerFormWidget* holder = widget;
    if (!holder->isVisible())
      for (TkwViewerFormWidget* part : widget->GetSubWidgets())
        if (part->isVisible()) {
          holder = part;
          break;
        }
    if (holder->isVisible()) holder->setFocus(Qt::TabFocusReason);
  }
  // The view follows the focus to a field outside it.
  if (auto* view = dynamic_cast<TkwScrollingPanel*>(FViewer); view != nullptr && window->focusWidget() != nullptr)
    view->AutoScrollInView(window->focusWidget());
}

void TkwFormFillingViewerPlugin::FocusFirst() { FocusAt(1); }

void TkwFormFillingViewerPlugin::FocusNext() {
  Renumber();
  const int count = static_cast<int>(FControls.size());
  if (count == 0) return;
  const int next = GetCurrentTabIndex() + 1;
  FocusAt(next > count ? 1 : next);
}

void TkwFormFillingViewerPlugin::FocusPrevious() {
  Renumber();
  const int count = static_cast<int>(FControls.size());
  if (count == 0) return;
  const int previous = GetCurrentTabIndex() - 1;
  FocusAt(previous <= 0 ? count : previous);
}

}  // namespace kw
