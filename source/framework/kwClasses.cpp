#include "kwClasses.h"

#include "Exceptions.h"

namespace kw {
namespace {

TkwCanvasClass& DefaultCanvasClassStorage() noexcept {
  static TkwCanvasClass value;
  return value;
}

}  // namespace

TkwRGBColor MakeRGBColor(std::uint8_t red, std::uint8_t green, std::uint8_t blue) noexcept {
  return TkwRGBColor{red, green, blue};
}

bool SameRGBColor(const TkwRGBColor& a, const TkwRGBColor& b) noexcept {
  return a.Red == b.Red && a.Green == b.Green && a.Blue == b.Blue;
}

// Drawing attributes

void TkwPen::Assign(const TObject* source) {
  if (const auto* pen = dynamic_cast<const TkwPen*>(source)) {
    Color = pen->Color;
    Style = pen->Style;
    Width = pen->Width;
  }
}

void TkwBrush::Assign(const TObject* source) {
  if (const auto* brush = dynamic_cast<const TkwBrush*>(source)) {
    Color = brush->Color;
    Style = brush->Style;
  }
}

void TkwFont::Assign(const TObject* source) {
  if (const auto* font = dynamic_cast<const TkwFont*>(source)) {
    CharacterSet = font->CharacterSet;
    FontFamily = font->FontFamily;
    FontPitch = font->FontPitch;
    Name = font->Name;
    Size = font->Size;
    Style = font->Style;
  }
}

// Canvas

TSize TkwBaseCanvas::Measure(const UnicodeString&) { throw EAbstractError(); }
std::unique_ptr<Stream> TkwBaseCanvas::GetImageStream(std::span<const std::uint8_t>) { throw EAbstractError(); }
double TkwBaseCanvas::MeasureWidth(const UnicodeString& text) { return Measure(text).cx; }
double TkwBaseCanvas::MeasureHeight(const UnicodeString& text) { return Measure(text).cy; }
void TkwBaseCanvas::DrawString(const UnicodeString&, int, int, bool) { throw EAbstractError(); }
void TkwBaseCanvas::DrawImage(Stream*, const TRect&) { throw EAbstractError(); }
void TkwBaseCanvas::DrawAdjustedImage(Stream* stream, const TRect& rect, double, double) { DrawImage(stream, rect); }
void TkwBaseCanvas::DrawLine(TPoint, TPoint) { throw EAbstractError(); }
void TkwBaseCanvas::DrawRect(const TRect&, bool, bool) { throw EAbstractError(); }
void TkwBaseCanvas::DrawEllipse(const TRect&, bool, bool) { throw EAbstractError(); }
void TkwBaseCanvas::DrawPath(std::span<const TkwPathPoint>, bool, bool) { throw EAbstractError(); }
void TkwBaseCanvas::CreateCanvas() { throw EAbstractError(); }

const TkwCanvasClass& GetDefaultCanvasClass() noexcept { return DefaultCanvasClassStorage(); }
void SetDefaultCanvasClass(const TkwCanvasClass& value) noexcept { DefaultCanvasClassStorage() = value; }

// TkwDocItem

TkwDocItem::~TkwDocItem() = default;

void TkwDocItem::Draw(TkwBaseCanvas&) {}

std::unique_ptr<TkwDocItem> TkwDocItem::Clone() const {
  auto copy = std::make_unique<TkwDocItem>();
  Assign(*this, *copy);
  return copy;
}

void TkwDocItem::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  dest.SetAdditionalInfo(source.GetAdditionalInfo());
  dest.SetBoundingRect(source.GetBoundingRect());
  dest.SetDirty(source.GetDirty());
  dest.SetMarkForDelete(source.GetMarkForDelete());
  dest.SetMeasurementUnit(source.GetMeasurementUnit());
  dest.SetPrevElement(nullptr);
  dest.SetNextElement(nullptr);
}

void TkwDocItem::UpdateBoundingRect() noexcept { FBoundingRect = TRect{FX, FY, FX + FWidth, FY + FHeight}; }

void TkwDocItem::SetBoundingRect(const TRect& value) noexcept {
  FX = value.Left;
  FY = value.Top;
  FWidth = value.Right - value.Left;
  FHeight = value.Bottom - value.Top;
  UpdateBoundingRect();
}

void TkwDocItem::SetX(int value) noexcept {
  FX = value;
  UpdateBoundingRect();
}

void TkwDocItem::SetY(int value) noexcept {
  FY = value;
  UpdateBoundingRect();
}

void TkwDocItem::SetWidth(int value) noexcept {
  FWidth = value;
  UpdateBoundingRect();
}

void TkwDocItem::SetHeight(int value) noexcept {
  FHeight = value;
  UpdateBoundingRect();
}

void TkwDocItem::ShiftByOffset(int xOffset, int yOffset) noexcept {
  SetX(GetX() + xOffset);
  SetY(GetY() + yOffset);
}

// TkwCompositeDocItem

TkwCompositeDocItem::~TkwCompositeDocItem() { FreeChildren(); }

void TkwCompositeDocItem::FreeChildren() noexcept {
  for (TkwDocItem* child : FItems) delete child;
  FItems.Clear();
}

std::unique_ptr<TkwDocItem> TkwCompositeDocItem::Clone() const { return nullptr; }

void TkwCompositeDocItem::Assign(const TkwDocItem& source, TkwDocItem& dest) const {
  TkwDocItem::Assign(source, dest);
  auto* target = dynamic_cast<TkwCompositeDocItem*>(&dest);
  const auto* from = dynamic_cast<const TkwCompositeDocItem*>(&source);
  if (target == nullptr || from == nullptr || target == from) return;
  // The destination owns its children: replacing them frees them.
  target->FreeChildren();
  for (TkwDocItem* child : from->FItems) {
    if (child == nullptr) continue;
    if (auto copy = child->Clone()) target->FItems.Add(copy.release());
  }
}

TkwDocItem* TkwCompositeDocItem::RemoveAt(int index) {
  TkwDocItem* child = FItems.GetItem(index);
  FItems.Remove(child);
  return child;
}

void TkwCompositeDocItem::ShiftElementsByOffset(int xOffset, int yOffset, bool includeCurrent) noexcept {
  if (includeCurrent) ShiftByOffset(xOffset, yOffset);
  for (TkwDocItem* child : FItems)
    if (child != nullptr) child->ShiftByOffset(xOffset, yOffset);
}

// TkwPage

bool TkwPage::Add(TkwDocItem*) { throw EAbstractError(); }
TkwDocItemList& TkwPage::GetPageElements() { throw EAbstractError(); }
TkwPageSize TkwPage::GetPageSize() { throw EAbstractError(); }

// TkwDocumentInfo

void TkwDocumentInfo::Assign(const TkwDocumentInfo& source, TkwDocumentInfo& dest) {
  if (&source == &dest) return;
  dest.SetAuthor(source.GetAuthor());
  dest.SetSubject(source.GetSubject());
  dest.SetKeyWords(source.GetKeyWords());
  dest.SetTitle(source.GetTitle());
  dest.SetCreator(source.GetCreator());
  dest.SetComments(source.GetComments());
}

std::unique_ptr<TkwDocumentInfo> TkwDocumentInfo::Clone() const {
  auto copy = std::make_unique<TkwDocumentInfo>();
  Assign(*this, *copy);
  return copy;
}

// TkwBaseDocumentHandler

TkwBaseDocumentHandler::~TkwBaseDocumentHandler() = default;

TkwPage* TkwBaseDocumentHandler::GetPage(int) { return nullptr; }
int TkwBaseDocumentHandler::GetPageCount() { return 0; }
void TkwBaseDocumentHandler::LoadFromFile(const UnicodeString&, const UnicodeString&) { throw EAbstractError(); }

void TkwBaseDocumentHandler::LoadFromStream(Stream* stream, const UnicodeString&, bool freeStream) {
  // A stream handed over is freed with the document even by types that cannot load streams.
  SetSourceStream(stream, freeStream);
}

bool TkwBaseDocumentHandler::Save() { return false; }
bool TkwBaseDocumentHandler::SaveToFile(const UnicodeString&) { return false; }
bool TkwBaseDocumentHandler::SaveToStream(Stream&) { return false; }

void TkwBaseDocumentHandler::SetSourceStream(Stream* stream, bool freeStream) {
  if (FOwnedStream.get() != stream) FOwnedStream.reset(freeStream ? stream : nullptr);
  FStream = stream;
}

void TkwBaseDocumentHandler::DoNeedOutput(TkwOutputItem outputItem, int pageNumber, int pageCount) {
  if (FOnNeedOutputFileName) {
    TkwNeedOutputFileNameEventArgs args(outputItem, pageNumber, pageCount);
    FOnNeedOutputFileName(*this, args);
    FOutFilePath = args.GetFileName();
    // A file answer replaces an earlier stream answer, so Save writes to the file just named.
    FStreamOutput = false;
  } else if (FOnNeedOutputStream) {
    TkwNeedOutputStreamEventArgs args(outputItem, pageNumber, pageCount);
    FOnNeedOutputStream(*this, args);
    FOutStream = args.GetOutputStream();
    FStreamOutput = true;
  }
}

void TkwBaseDocumentHandler::DoBeginAssignPage(int inputPageNumber) {
  if (!FBeginAssignPage) return;
  TkwBeginCopyPageEventArgs args;
  args.SetInputPageNumber(inputPageNumber);
  FBeginAssignPage(*this, args);
}

void TkwBaseDocumentHandler::DoEndAssignPage(int inputPageNumber, int outputPageNumber) {
  if (!FEndAssignPage) return;
  TkwEndCopyPageEventArgs args;
  args.SetInputPageNumber(inputPageNumber);
  args.SetOutputPageNumber(outputPageNumber);
  FEndAssignPage(*this, args);
}

bool TkwBaseDocumentHandler::DoNeedPassword(TkwNeedPasswordEventArgs& args) {
  if (!FOnNeedPassword) return false;
  FOnNeedPassword(*this, args);
  return true;
}

}  // namespace kw
