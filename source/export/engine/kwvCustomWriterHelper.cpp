/*
 * Runs the life of an output document: BeginDoc opens it, NewPage adds pages, and EndDoc renders
 * what was collected and puts the finished files in place. Drawing goes to a metafile canvas that
 * ReplayCanvas later plays back, while the items of pages, headers, footers, watermarks and stamps
 * wait in band lists until RenderPage hands them to the output steps. Pages are rendered either
 * when the next one starts or together in EndDoc, as the preferences say. Regular files are
 * written under temporary names and renamed over their targets near the end of EndDoc; pipes and
 * devices are written directly. Shared settings objects keep a list of engines and pass values on
 * to them, with plain pointers in both directions that each destructor has to undo.
 */
#include "kwvCustomWriterHelper.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include "EmfRecorder.h"
#include "ShellOpen.h"
#include "WriteThroughStream.h"

namespace kw::writer {

namespace {

// All characters up to the blank count, so tabs and line breaks separate entries too.
bool IsSeparator(char16_t c) noexcept { return c == u',' || c <= u' '; }

// Splits like a comma text: entries end at a comma or a blank; a quoted entry may hold both, with a
// doubled quote standing for one.
std::vector<UnicodeString> SplitCommaText(std::u16string_view text) {
  // Runs of separators collapse: "1,,3" gives two entries. Only a quoted pair with nothing inside
  // yields an empty entry, and a quote that is never closed takes the rest of the text.
  std::vector<UnicodeString> entries;
  std::size_t i = 0;
  while (i < text.size()) {
    while (i < text.size() && IsSeparator(text[i])) ++i;
    if (i >= text.size()) break;
    UnicodeString entry;
    if (text[i] == u'"') {
      for (++i; i < text.size(); ++i) {
        if (text[i] != u'"') {
          entry += text[i];
        } else if (i + 1 < text.size() && text[i + 1] == u'"') {
          entry += u'"';
          ++i;
        } else {
          ++i;
          break;
        }
      }
    } else {
      while (i < text.size() && !IsSeparator(text[i])) entry += text[i++];
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

// A page number of an entry; emptyValue for an empty side, -1 for anything that is not a number.
long long PageNumberOf(std::u16string_view digits, long long emptyValue) noexcept {
  if (digits.empty()) return emptyValue;
  long long value = 0;
  for (const char16_t c : digits) {
    if (c < u'0' || c > u'9') return -1;
    // The cap keeps a long digit string from overflowing: 2^40 times 10 plus 9 still fits a long
    // long, and the capped value stays far above an int page number.
    value = std::min<long long>(value * 10 + (c - u'0'), 1LL << 40);
  }
  return value;
}

// The process's file-creation mask, read without changing it; 022 when it cannot be read.
mode_t CurrentUmask() {
  // umask() can only report the mask by replacing it, which other threads creating files would
  // notice, so the mask is taken from the status text instead.
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The number after the label is octal; strtoul skips the blank space in front of it.
    if (line.rfind("Umask:", 0) == 0) return mode_t(std::strtoul(line.c_str() + 6, nullptr, 8));
  }
  return 022;
}

// The mode the output should have: that of the file it replaces, or what a new file would get.
mode_t OutputFileMode(const std::string& target) {
  struct stat existing {};
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  if (stat(target.c_str(), &existing) == 0) return existing.st_mode & 07777;
  // With a mask of 022 this stays 0644; with 077 it becomes 0600.
  return 0644 & ~CurrentUmask();
}

// The file a symbolic link leads to; the name itself when it is no link or leads nowhere.
std::string LinkTarget(const std::string& name) {
  struct stat info {};
  // lstat looks at the link itself, where stat would already follow it.
  if (lstat(name.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return name;
  // With a null buffer realpath allocates the result, which has to be released with free.
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) return name;
  std::string target = resolved;
  std::free(resolved);
  return target;
}

bool EndsWithNoCase(const std::string& text, const std::string& suffix) noexcept {
  // The size check must come first: std::equal reads as many characters of text as suffix has. The
  // casts below keep bytes above 127 from reaching tolower as negative values.
  if (suffix.size() > text.size()) return false;
  return std::equal(suffix.rbegin(), suffix.rend(), text.rbegin(), [](char a, char b) {
    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
  });
}

}  // namespace

double EngineUnitToPixelFactor(TkwUnitType unit) noexcept {
  // A point is 1/72 inch, a twip 1/20 point and a millimetre about 2.83464 points. At 96 pixels
  // per inch a point is 1.3333 pixels, an inch 96, a millimetre about 3.78 and a twip about 0.067.
  const double pixelsPerPoint = EngineScreenPPI() / 72.0;
  switch (unit) {
    case TkwUnitType::muInches: return pixelsPerPoint * 72;
    case TkwUnitType::muMM: return pixelsPerPoint * 2.83464;
    case TkwUnitType::muPoints: return pixelsPerPoint;
    case TkwUnitType::muTwips: return pixelsPerPoint * 0.05;
    case TkwUnitType::muPixels: return 1;
  }
  return 1;
}

// --- Creation -------------------------------------------------------------------------------------------

TkwCustomDocumentEngine::TkwCustomDocumentEngine(TObject* owner)
    : TkwBaseComponent(owner), FPreferences(std::make_unique<TkwPreferences>()) {
  // The resolution is set before the unit, because SetMeasurementUnit derives its factor from the
  // screen resolution.
  SetEngineScreenResolution(kScreenPixelsPerInch);
  FInputXRes = kScreenPixelsPerInch;
  FInputYRes = kScreenPixelsPerInch;
  SetMeasurementUnit(TkwUnitType::muInches);
}

TkwCustomDocumentEngine::~TkwCustomDocumentEngine() {
  // The settings object holds a plain pointer to this engine and would use it after the engine is
  // gone.
  if (FSettings) FSettings->RemoveEngine(this);
  // A document still open is dropped: its temporary files go, existing targets stay.
  DiscardOutputFiles();
}

std::unique_ptr<TkwPreferences> TkwCustomDocumentEngine::CreatePreferences() const {
  return std::make_unique<TkwPreferences>();
}

// With a handler installed the error goes there and the call returns normally, so callers must
// leave their own work right after it; without one the error is thrown.
template <typename E>
void TkwCustomDocumentEngine::ReportError() {
  const E error;
  if (FOnErrorMessage) {
    FOnErrorMessage(*this, error);
    return;
  }
  throw error;
}
// The template body is visible only in this source file, so an error type reported from another
// one needs its instantiation here.
template void TkwCustomDocumentEngine::ReportError<EUnsupportedGraphics>();

// --- Settings -------------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::SetMeasurementUnit(TkwUnitType value) {
  FMeasurementUnit = value;
  // The factor is passed on to the page, text and table settings so that they all convert with the
  // same one; changing FMeasurementUnit alone would leave them on the old unit.
  FNativeConversionFactor = EngineUnitToPixelFactor(value);
  FPage.SetNativeFactor(FNativeConversionFactor);
  FTextFormatting.SetNativeFactor(FNativeConversionFactor);
  FTableSettings.SetNativeFactor(FNativeConversionFactor);
}

// Joining a settings object overwrites the engine's background, document info, page, preferences
// and unit, through AddEngine. Leaving one keeps the values the engine has at that moment.
void TkwCustomDocumentEngine::SetSettings(TkwDocSettings* value) {
  if (value == FSettings) return;
  if (FSettings) FSettings->RemoveEngine(this);
  FSettings = value;
  if (FSettings) FSettings->AddEngine(this);
}

void TkwCustomDocumentEngine::SetBackgroundImage(const Bitmap* value) {
  // The engine keeps its own copy, so the caller's bitmap may go away afterwards; null removes the
  // image.
  FBackgroundImage = value ? std::make_unique<Bitmap>(*value) : nullptr;
}

void TkwCustomDocumentEngine::SetFileName(std::string value) {
  // The name is fixed while a document is open; a later call is ignored without an error.
  if (!FIsDocumentStarted) FFileName = std::move(value);
}

// With the extension "pdf", "report" becomes "report.pdf" while "Report.PDF" stays as it is, since
// case is ignored.
std::string TkwCustomDocumentEngine::GetOutputFileName() const {
  const std::string suffix = "." + FFileExtension;
  // A pipe or device (/dev/stdout, /proc/self/fd/1) is written as named, whatever its name.
  if (FFileExtension.empty() || EndsWithNoCase(FFileName, suffix) || IsSpecialFile(FFileName)) return FFileName;
  return FFileName + suffix;
}

void TkwCustomDocumentEngine::SetUserStream(Stream* value) noexcept {
  if (!FIsDocumentStarted) FUserStream = value;
}

void TkwCustomDocumentEngine::SetReferencePoint(TkwReferencePoint value) {
  FReferencePoint = value;
  ComputeBandRect();
}

// --- Units and bands ------------------------------------------------------------------------------------

double TkwCustomDocumentEngine::XToNative(double x) const noexcept {
  double result = x * FNativeConversionFactor;
  // A factor of exactly 1, as muPixels gives, means the input is in pixels of the input
  // resolution. With a 96 PPI screen and an input resolution of 192, x = 100 becomes 50. A
  // resolution of zero or less skips the scaling and so the division by zero.
  if (FNativeConversionFactor == 1 && FInputXRes > 0) result = result * EngineScreenPPI() / FInputXRes;
  return result;
}

double TkwCustomDocumentEngine::YToNative(double y) const noexcept {
  double result = y * FNativeConversionFactor;
  if (FNativeConversionFactor == 1 && FInputYRes > 0) result = result * EngineScreenPPI() / FInputYRes;
  return result;
}

TkwRect TkwCustomDocumentEngine::RectToNative(const TkwRect& rect) const noexcept {
  // Converts units only; unlike PointsToNative it does not add the origin of the band.
  return {XToNative(rect.Left), YToNative(rect.Top), XToNative(rect.Right), YToNative(rect.Bottom)};
}

void TkwCustomDocumentEngine::PointsToNative(std::span<TkwPoint> points) const noexcept {
  // Works in place and adds the band origin, so the same points must not be passed through twice.
  for (TkwPoint& point : points) {
    point.X = XToNative(point.X) + FBandRect.Left;
    point.Y = YToNative(point.Y) + FBandRect.Top;
  }
}

bool TkwCustomDocumentEngine::IsPointInBand(double x, double y) const noexcept {
  // The left and top edges belong to the band, the right and bottom ones do not, so a point on the
  // edge shared by two adjoining bands falls in just one. The point must already be in the
  // coordinates of FBandRect.
  return FBandRect.Left <= x && x < FBandRect.Right && FBandRect.Top <= y && y < FBandRect.Bottom;
}

void TkwCustomDocumentEngine::SetBandType(TkwBandType band) {
  FBandType = band;
  ComputeBandRect();
}

void TkwCustomDocumentEngine::ComputeBandRect() {
  // Without an open document or a current page the old rectangle is kept. NewPage therefore has to
  // store the page in FPages before it sets the band type.
  const TkwPageItem* page = GetPageItem(FCurrentPage - 1);
  if (!FIsDocumentStarted || !page) return;
  const TkwPageSettings& s = page->GetSettings();
  const double width = s.GetStoredWidth();
  const double height = s.GetStoredHeight();
  const double left = s.GetStoredLeftMargin();
  const double right = s.GetStoredRightMargin();
  const double top = s.GetStoredTopMargin();
  const double bottom = s.GetStoredBottomMargin();
  const double header = s.GetStoredHeaderHeight();
  const double footer = s.GetStoredFooterHeight();
  switch (FReferencePoint) {
    case TkwReferencePoint::rpPage:
      FBandRect = MakeRect(0, 0, width, height);
      return;
    case TkwReferencePoint::rpMargin:
      FBandRect = MakeRect(left, top, width - right, height - bottom);
      return;
    case TkwReferencePoint::rpBand:
      break;
  }
  // Watermark and stamp keep this full span between the margins. With height 1000, margins of 50,
  // header 100 and footer 80, the header runs from 50 to 150, the content from 150 to 870, the
  // footer from 870 to 950, and a watermark from 50 to 950.
  double bandTop = top;
  double bandBottom = height - bottom;
  switch (FBandType) {
    case TkwBandType::btContent:
      bandTop = top + header;
      bandBottom = height - footer - bottom;
      break;
    case TkwBandType::btHeader:
      bandBottom = top + header;
      break;
    case TkwBandType::btFooter:
      bandTop = height - footer - bottom;
      bandBottom = bandTop + footer;
      break;
    case TkwBandType::btWatermark:
    case TkwBandType::btStamp:
      break;
  }
  // The vertical input resolution scales all four sides, as writers expect.
  FBandRect = ScaleRect(MakeRect(left, bandTop, width - right, bandBottom),
                        double(FInputYRes) / EngineScreenPPI());
}

// The four fixed bands exist from InitDocument to FinishDocument. The content band is the current
// page and is null once that page has been rendered and released.
TkwBandItem* TkwCustomDocumentEngine::BandOf(TkwBandType type) const noexcept {
  switch (type) {
    case TkwBandType::btHeader: return FHeaderItem.get();
    case TkwBandType::btFooter: return FFooterItem.get();
    case TkwBandType::btWatermark: return FWatermarkItem.get();
    case TkwBandType::btStamp: return FStampItem.get();
    case TkwBandType::btContent: return GetPageItem(FCurrentPage - 1);
  }
  return nullptr;
}

void TkwCustomDocumentEngine::MakeCurrent(TkwBandItem& band) {
  // These pointers lead into the band, which owns the lists, so they must be cleared before the
  // band is freed; RenderPage and FinishDocument do that. The offset is a working copy, written
  // back with SetOffsetY when the band is left.
  FCurrentBand = &band;
  FCurrentDocumentItemList = &band.GetDocumentItems();
  FCurrentTextItemList = &band.GetTextItems();
  FCurrentOffsetY = band.GetOffsetY();
}

void TkwCustomDocumentEngine::BeginBand(TkwBandType type) {
  if (!FIsDocumentStarted) return;
  // The offset reached so far belongs to the band or page being left.
  if (FCurrentBand) FCurrentBand->SetOffsetY(FCurrentOffsetY);
  // Header, footer, watermark and stamp live as long as the document, so opening one again
  // continues at the offset where it was left; ClearBand starts it over.
  SetBandType(type);
  MakeCurrent(*BandOf(type));
}

void TkwCustomDocumentEngine::EndBand() {
  if (!FIsDocumentStarted) return;
  if (FCurrentBand) FCurrentBand->SetOffsetY(FCurrentOffsetY);
  SetBandType(TkwBandType::btContent);
  // Content resumes at the offset the page had when the other band was opened.
  if (TkwPageItem* page = GetPageItem(FCurrentPage - 1)) MakeCurrent(*page);
}

void TkwCustomDocumentEngine::ClearBand(TkwBandType type) {
  if (!FIsDocumentStarted) return;
  TkwBandItem& band = *BandOf(type);
  band.GetDocumentItems().clear();
  band.GetTextItems().clear();
  band.SetOffsetY(0);
  // For the open band the live offset is FCurrentOffsetY; left alone, it would be written back
  // over the zero when the band is left.
  if (FCurrentBand == &band) FCurrentOffsetY = 0;
}

// --- Engine states --------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::StoreState(TkwEngineState& state) {
  // StoreState and LoadState must cover the same members: a setting added to only one of them
  // would not survive a save and restore.
  state.GetFont() = FFont;
  state.GetBrush() = FBrush;
  state.GetPen() = FPen;
  state.GetImageSettings().Assign(FImageSettings);
  state.GetTextFormatting().Assign(FTextFormatting);
  state.GetTableSettings().Assign(FTableSettings);
  state.GetTextEffects().Assign(FTextEffects);
  state.GetPage().Assign(FPage);
}

void TkwCustomDocumentEngine::LoadState(TkwEngineState& state) {
  FFont = state.GetFont();
  FPen = state.GetPen();
  FBrush = state.GetBrush();
  FImageSettings.Assign(state.GetImageSettings());
  FTextFormatting.Assign(state.GetTextFormatting());
  FTableSettings.Assign(state.GetTableSettings());
  FPage.Assign(state.GetPage());
  FTextEffects.Assign(state.GetTextEffects());
}

int TkwCustomDocumentEngine::SaveEngineState() {
  // The result is the index for RestoreEngineState. InitDocument stores the first state, so states
  // saved by the caller start at 1.
  if (!FIsDocumentStarted) return -1;
  auto state = std::make_unique<TkwEngineState>();
  StoreState(*state);
  FEngineStateList.push_back(std::move(state));
  return int(FEngineStateList.size()) - 1;
}

void TkwCustomDocumentEngine::RestoreEngineState(int index) {
  if (!FIsDocumentStarted) return;
  const int count = int(FEngineStateList.size());
  // -1 selects the state saved last. A restored state stays in the list and can be loaded again.
  if (index == -1) index = count - 1;
  if (index < 0 || index >= count) return ReportError<EInvalidEngineState>();
  LoadState(*FEngineStateList[std::size_t(index)]);
}

void TkwCustomDocumentEngine::ClearEngineStates() {
  if (!FIsDocumentStarted) return;
  // Keeps the list up to and including the default state, which FinishDocument needs to bring back
  // the settings from before the document.
  FEngineStateList.resize(std::size_t(std::max(FDefaultState + 1, 0)));
}

// --- Lifecycle ------------------------------------------------------------------------------------------

void TkwCustomDocumentEngine::InitDocument() {
  // Must be set before SaveEngineState below, which otherwise stores nothing and returns -1.
  FIsDocumentStarted = true;
  FPages.clear();
  FMetafile = Metafile();
  FHeaderItem = std::make_unique<TkwBandItem>();
  FFooterItem = std::make_unique<TkwBandItem>();
  FWatermarkItem = std::make_unique<TkwBandItem>();
  FStampItem = std::make_unique<TkwBandItem>();
  FEngineStateList.clear();
  FDefaultState = SaveEngineState();
  FEngineFileNames.clear();
  FOutputFiles.clear();
  FCurrentPage = 0;
  FPageCount = 0;
}

void TkwCustomDocumentEngine::BeginDoc() {
  FNoSorting = false;
  if (FIsDocumentStarted) return;
  NotifyEvent(FOnBeforeBeginDoc);
  int result = kModalResultOk;
  if (FPreferences->GetShowSetupDialog()) {
    if (FSetupDialog) {
      FSetupDialog->SetEngine(this);
      result = FSetupDialog->ShowModal();
      // The dialog is tied to this engine only while it is shown.
      FSetupDialog->SetEngine(nullptr);
    } else {
      result = ExecuteSetupDialog();
    }
  }
  // Nothing has been set up yet, so there is nothing to undo; the document stays closed and later
  // page calls do nothing.
  if (result == kModalResultCancel) {
    FEngineStatus = TkwEngineStatus::esCancelled;
    return;
  }
  try {
    InitDocument();
    // The first page exists before the document output starts, so BeginDoc needs no separate
    // NewPage call after it.
    NewPage();
    StartDocumentOutput();
  } catch (const std::exception&) {
    FEngineStatus = TkwEngineStatus::esError;
    // CreateOutputFile may already have aborted the document before its error arrives here; the
    // file and state lists are then empty and this pass has no files left to remove.
    AbortDocument();
    throw;
  }
  FEngineStatus = TkwEngineStatus::esStarted;
  FTablenumber = -1;
  ClearTables();
  NotifyEvent(FOnAfterBeginDoc);
}

void TkwCustomDocumentEngine::NewPage() {
  if (!FIsDocumentStarted) return;
  if (FAbortCreation) {
    FPreferences->SetOpenAfterCreate(false);
    // FAbortCreation stays set while EndDoc runs: that is what makes it skip the commit and lets
    // FinishDocument delete the temporary files. It is cleared only afterwards, ready for the next
    // document.
    EndDoc();
    FAbortCreation = false;
    return;
  }
  const bool processEach = FPreferences->GetProcessAfterEachPage();
  if (GetPageItem(FCurrentPage - 1)) {
    if (FCurrentBand) FCurrentBand->SetOffsetY(FCurrentOffsetY);
    // The drawing must be played back before OpenCanvas below replaces the metafile. When pages
    // are processed one by one, RenderPage does this itself, or drops the drawing of an unwanted
    // page.
    if (!processEach) ReplayCanvas();
    if (processEach) RenderPage();
  }
  ++FPageCount;
  // A new page goes to the end even if SetWorkingPage had moved back to an earlier one.
  FCurrentPage = FPageCount;
  auto page = std::make_unique<TkwPageItem>(this);
  page->GetSettings().Assign(FPage);
  MakeCurrent(*page);
  OpenCanvas(page->GetSettings());
  // The move transfers only the pointer; the page object stays where it is, so the list pointers
  // taken by MakeCurrent remain valid.
  FPages.push_back(std::move(page));
  SetBandType(TkwBandType::btContent);
}

void TkwCustomDocumentEngine::EndDoc() {
  // Also leaves when no document is open, so a second EndDoc does nothing.
  if (!FIsDocumentStarted || FCurrentPage > FPageCount) return;
  try {
    const bool processEach = FPreferences->GetProcessAfterEachPage();
    if (!processEach) {
      // The open canvas belongs to the working page, so it is played back before the loop changes
      // FCurrentPage.
      ReplayCanvas();
      for (int i = 1; i <= FPageCount; ++i) {
        FCurrentPage = i;
        RenderPage();
      }
    } else {
      // NewPage has already rendered the earlier pages; only the last one is left.
      RenderPage();
    }
    NotifyEvent(FOnBeforeEndDoc);
    FPages.clear();
    EndDocumentOutput();
    NotifyEvent(FOnAfterEndDoc);
    // The commit comes after all output and events, so an error or abort up to here leaves the
    // existing targets as they were.
    if (!FAbortCreation) CommitOutputFiles();
  } catch (const std::exception&) {
    FEngineStatus = TkwEngineStatus::esError;
    AbortDocument();
    throw;
  }
  // Has to run before FinishDocument, which clears the list of file names.
  if (FPreferences->GetOpenAfterCreate() && !FEngineFileNames.empty()) ShellOpenFile(FEngineFileNames[0]);
  if (FPreferences->GetEmailAfterCreate()) AddOutputFilesToAttachments();
  const bool aborted = FAbortCreation;
  FinishDocument();
  FEngineStatus = aborted ? TkwEngineStatus::esCancelled : TkwEngineStatus::esFinished;
}

void TkwCustomDocumentEngine::FinishDocument() {
  // Puts font, pen, brush, page and the other stored settings back to their values at BeginDoc; it
  // must happen before the state list is cleared below.
  if (!FEngineStateList.empty() && FDefaultState >= 0 && FDefaultState < int(FEngineStateList.size())) {
    LoadState(*FEngineStateList[std::size_t(FDefaultState)]);
  }
  // The recorder works on FMetafile, so it has to end before the metafile is replaced further
  // down.
  FCanvas.reset();
  FCurrentBand = nullptr;
  FCurrentDocumentItemList = nullptr;
  FCurrentTextItemList = nullptr;
  FCurrentOffsetY = 0;
  FHeaderItem.reset();
  FFooterItem.reset();
  FWatermarkItem.reset();
  FStampItem.reset();
  FMetafile = Metafile();
  // After a successful commit the list is already empty, so this removes only files that never
  // reached their target.
  if (FAbortCreation) DiscardOutputFiles();
  FOutputFiles.clear();
  FEngineFileNames.clear();
  FEmailSettings.GetAttachments().clear();
  FEngineStateList.clear();
  FDefaultState = -1;
  FPages.clear();
  FreeImageResources();
  FCurrentPage = 0;
  FPageCount = 0;
  FTextRotationAngle = 0;
  FTextAlignment = TkwHAlignment::haLeft;
  FTableItem.reset();  // a table left open
  FIsTableStarted = false;
  FIsDocumentStarted = false;
}

void TkwCustomDocumentEngine::AbortDocument() {
  // Comes first, because FinishDocument clears the file list and deletes the temporary files only
  // when FAbortCreation is set.
  DiscardOutputFiles();
  FinishDocument();
}

void TkwCustomDocumentEngine::AddOutputFilesToAttachments() {
  auto& attachments = FEmailSettings.GetAttachments();
  for (const std::string& name : FEngineFileNames) attachments.push_back(UTF8ToUnicode(name));
}

// --- Pages ----------------------------------------------------------------------------------------------

TkwPageItem* TkwCustomDocumentEngine::GetPageItem(int index) const noexcept {
  // The index is zero-based while page numbers start at 1. Null also stands for a page already
  // rendered: RenderPage empties its slot but keeps it, so the other pages keep their numbers.
  if (index < 0 || std::size_t(index) >= FPages.size()) return nullptr;
  return FPages[std::size_t(index)].get();
}

void TkwCustomDocumentEngine::ReplayCanvas() {
  // Once played, the canvas is gone, so a second call cannot add the same drawing twice.
  if (!FCanvas) return;
  FCanvas.reset();  // the recorder finishes the metafile
  ProcessMetafile(FMetafile, 0, 0);
}

void TkwCustomDocumentEngine::OpenCanvas(const TkwPageSettings& size) {
  FCanvas.reset();
  FMetafile = Metafile();
  // Halves go to the even number in the default rounding mode: 792.5 gives 792 and 793.5 gives
  // 794. The size is set before the canvas is created for the metafile.
  FMetafile.SetWidth(int(std::nearbyint(size.GetStoredWidth())));
  FMetafile.SetHeight(int(std::nearbyint(size.GetStoredHeight())));
  FCanvas = CreateMetafileCanvas(FMetafile);
}

void TkwCustomDocumentEngine::RenderBand(TkwBandItem& band, TkwBandType type, bool sort) {
  // Only the type changes here; FBandRect is not recomputed. Text goes out after the other items
  // of the band.
  FBandType = type;
  if (sort) SortTextItems(band.GetTextItems());
  RenderItemList(band.GetDocumentItems());
  RenderTextItems(band.GetTextItems());
}

void TkwCustomDocumentEngine::RenderPage() {
  TkwPageItem* page = GetPageItem(FCurrentPage - 1);
  if (!page) return;
  const bool processEach = FPreferences->GetProcessAfterEachPage();
  if (IsPageToRender(FCurrentPage)) {
    NotifyEvent(FOnBeforeBeginPage);
    // The recorded drawing is played back before the page output starts, so that its result is
    // there when the bands are rendered.
    if (processEach) ReplayCanvas();
    FBandType = TkwBandType::btContent;
    StartPageOutput();
    NotifyEvent(FOnAfterBeginPage);
    RenderPageBorder();
    if (FCurrentPage == 1 && FSortTextItems) {
      SortTextItems(FHeaderItem->GetTextItems());
      SortTextItems(FFooterItem->GetTextItems());
    }
    // A writer that declares a band capability gets that band once, on page 1.
    const auto repeats = [this](TkwCapabilityKind kind) {
      return !FCapabilities.Contains(kind) || FCurrentPage == 1;
    };
    // The order is also the stacking order for a writer that paints as it goes: the watermark lies
    // under the content, the stamp over it.
    if (repeats(TkwCapabilityKind::ckHeader)) RenderBand(*FHeaderItem, TkwBandType::btHeader, false);
    if (repeats(TkwCapabilityKind::ckWatermark)) RenderBand(*FWatermarkItem, TkwBandType::btWatermark, true);
    RenderBand(*page, TkwBandType::btContent, true);
    if (repeats(TkwCapabilityKind::ckFooter)) RenderBand(*FFooterItem, TkwBandType::btFooter, false);
    if (repeats(TkwCapabilityKind::ckStamp)) RenderBand(*FStampItem, TkwBandType::btStamp, true);
    FBandType = TkwBandType::btContent;
    NotifyEvent(FOnBeforeEndPage);
    EndPageOutput();
    NotifyEvent(FOnAfterEndPage);
  } else if (processEach) {
    FCanvas.reset();  // the page is not wanted: its drawing is dropped unplayed
  }
  // The page is freed just below, so pointers into its lists must not remain.
  if (FCurrentBand == page) {
    FCurrentBand = nullptr;
    FCurrentDocumentItemList = nullptr;
    FCurrentTextItemList = nullptr;
  }
  FPages[std::size_t(FCurrentPage - 1)].reset();
  if (processEach) ReleasePagePixels();
}

bool TkwCustomDocumentEngine::IsPageToRender(int pageNo) const {
  // An empty list selects all pages, but a list without a single usable entry selects none. With
  // ten pages, "2,4-5,8-" gives 2, 4, 5 and 8 to 10.
  if (FPagesToRender.empty()) return true;
  for (const UnicodeString& entry : SplitCommaText(FPagesToRender)) {
    if (entry.empty() ||
        entry.find_first_not_of(u"0123456789-") != UnicodeString::npos) {
      continue;
    }
    const std::size_t dash = entry.find(u'-');
    if (dash == UnicodeString::npos) {
      if (PageNumberOf(entry, -1) == pageNo) return true;
      continue;
    }
    // An open side falls back to the first or last page: "-3" means 1 to 3. When pages are
    // processed one by one, FPageCount is the number of the page being rendered, so "8-" still
    // takes each page from 8 on. A second dash, as in "1-2-3", makes the right side -1 and the
    // entry is ignored.
    const long long from = PageNumberOf(std::u16string_view(entry).substr(0, dash), 1);
    const long long to = PageNumberOf(std::u16string_view(entry).substr(dash + 1), FPageCount);
    if (from >= 0 && to >= 0 && from <= pageNo && pageNo <= to) return true;
  }
  return false;
}

void TkwCustomDocumentEngine::SetWorkingPage(int pageNo) {
  // When pages are processed one by one, the earlier ones are already rendered and released, so
  // there is nothing to go back to.
  if (!FIsDocumentStarted || FPreferences->GetProcessAfterEachPage()) return;
  if (pageNo < 1 || pageNo > FPageCount) return ReportError<EInvalidPageNumber>();
  if (FCurrentBand) FCurrentBand->SetOffsetY(FCurrentOffsetY);
  // Plays the drawing of the page being left while FCurrentPage still names it. The chosen page
  // then gets a fresh canvas and keeps the items it already holds.
  ReplayCanvas();
  FCurrentPage = pageNo;
  TkwPageItem* page = GetPageItem(pageNo - 1);
  OpenCanvas(page->GetSettings());
  MakeCurrent(*page);
}

// --- Output files ---------------------------------------------------------------------------------------

std::unique_ptr<Stream> TkwCustomDocumentEngine::CreateOutputFile(const std::string& name) {
  std::unique_ptr<Stream> stream;
  if (IsSpecialFile(name)) {
    // A pipe or device takes the output as it comes: a file renamed over it would take it from its reader.
    try {
      stream = std::make_unique<WriteThroughStream>(name);
    } catch (const EFileError&) {
      stream.reset();
    }
  } else {
    // A link stays a link: the file it names is replaced.
    const std::string target = LinkTarget(name);
    // The temporary file sits beside its target because rename works only within one file system.
    // mkstemp overwrites the six X in place, so the string then holds the real name.
    std::string temporary = target + ".XXXXXX";
    const int handle = mkstemp(temporary.data());
    if (handle >= 0) {
      // mkstemp makes the file private; the output takes the mode its target would have.
      fchmod(handle, OutputFileMode(target));
      close(handle);
      // Recorded before the stream is opened, so a failure there still lets AbortDocument delete
      // the file.
      FOutputFiles.push_back({target, temporary});
      try {
        stream = std::make_unique<FileStream>(temporary, FileMode::Create);
      } catch (const EFileError&) {
        stream.reset();
      }
    }
  }
  if (!stream) {
    FEngineStatus = TkwEngineStatus::esError;
    AbortDocument();
    throw EFileCreateError(kMsgOutputFileCreateError);
  }
  // Keeps the name that was asked for, not the temporary one, since it is used later to open or
  // attach the file.
  FEngineFileNames.push_back(name);
  return stream;
}

void TkwCustomDocumentEngine::CommitOutputFiles() {
  for (std::size_t i = 0; i < FOutputFiles.size(); ++i) {
    if (std::rename(FOutputFiles[i].Temporary.c_str(), FOutputFiles[i].Target.c_str()) != 0) {
      // The files renamed so far are in place; the rest are dropped with their targets untouched.
      FOutputFiles.erase(FOutputFiles.begin(), FOutputFiles.begin() + std::ptrdiff_t(i));
      throw EFileCreateError(kMsgOutputFileCreateError);
    }
  }
  FOutputFiles.clear();
}

void TkwCustomDocumentEngine::DiscardOutputFiles() noexcept {
  // Results are ignored, since this also runs during error handling and in the destructor. Targets
  // are never touched.
  for (const TOutputFile& file : FOutputFiles) std::remove(file.Temporary.c_str());
  FOutputFiles.clear();
}

// --- TkwDocSettings -------------------------------------------------------------------------------------

TkwDocSettings::TkwDocSettings(TObject* owner) : TkwBaseComponent(owner) {}

TkwDocSettings::~TkwDocSettings() {
  // Engines may outlive their settings; clearing the pointer keeps their destructors from calling
  // into a destroyed object.
  for (TkwCustomDocumentEngine* engine : FEngineList) engine->FSettings = nullptr;
}

void TkwDocSettings::AddEngine(TkwCustomDocumentEngine* engine) {
  if (!engine) return;
  // An engine belongs to at most one settings object, so it leaves the old list first. Adding it
  // again makes no second entry but applies all the shared values anew.
  if (engine->FSettings && engine->FSettings != this) engine->FSettings->RemoveEngine(engine);
  if (std::find(FEngineList.begin(), FEngineList.end(), engine) == FEngineList.end()) {
    FEngineList.push_back(engine);
  }
  engine->FSettings = this;
  engine->SetBackgroundColor(FBackgroundColor);
  engine->SetBackgroundImage(FBackgroundImage.get());
  engine->SetBackgroundImageDisplayType(FBackgroundDisplayType);
  engine->SetDocInfo(FDocInfo);
  engine->SetPage(FPage);
  engine->SetPreferences(FPreferences);
  // Comes after SetPage, because it also gives the engine's page its conversion factor.
  engine->SetMeasurementUnit(FMeasurementUnit);
}

void TkwDocSettings::RemoveEngine(TkwCustomDocumentEngine* engine) noexcept {
  // Only the list changes: the engine's own pointer is left to the caller, as SetSettings and
  // AddEngine set it themselves. An engine that is not listed is ignored.
  std::erase(FEngineList, engine);
}

void TkwDocSettings::SetBackgroundColor(TColor value) {
  for (TkwCustomDocumentEngine* engine : FEngineList) {
    // Only engines that still have the old shared colour follow the change; one with a colour of
    // its own keeps it. The comparison needs the old value, so FBackgroundColor is updated after
    // the loop.
    if (engine->GetBackgroundColor() == FBackgroundColor) engine->SetBackgroundColor(value);
  }
  FBackgroundColor = value;
}

void TkwDocSettings::SetBackgroundImageDisplayType(TkwBackgroundDisplayType value) {
  for (TkwCustomDocumentEngine* engine : FEngineList) {
    if (engine->GetBackgroundImageDisplayType() == FBackgroundDisplayType) {
      engine->SetBackgroundImageDisplayType(value);
    }
  }
  FBackgroundDisplayType = value;
}

void TkwDocSettings::SetBackgroundImage(const Bitmap* value) {
  // Images are not compared, so every listed engine takes the new one, even if it had an image of
  // its own.
  for (TkwCustomDocumentEngine* engine : FEngineList) engine->SetBackgroundImage(value);
  // The new copy is made before the old bitmap is released, so the object's own image may be
  // passed in.
  FBackgroundImage = value ? std::make_unique<Bitmap>(*value) : nullptr;
}

void TkwDocSettings::SetMeasurementUnit(TkwUnitType value) {
  for (TkwCustomDocumentEngine* engine : FEngineList) {
    // With inches as the shared unit, changing it to points moves an engine set to inches and
    // leaves one set to millimetres alone.
    if (engine->GetMeasurementUnit() == FMeasurementUnit) engine->SetMeasurementUnit(value);
  }
  FMeasurementUnit = value;
  FNativeConversionFactor = EngineUnitToPixelFactor(value);
  FPage.SetNativeFactor(FNativeConversionFactor);
}

}  // namespace kw::writer
