// Embedded files: their /Filespec dictionaries, the embedded-file streams and the name tree that lists them.
#include <algorithm>
#include <fstream>
#include <iterator>

#include "kwvConvUtils.h"
#include "kwvCustomPDFEngine.h"
#include "kwvExPDFEngine.h"

namespace kw::writer {
namespace {

constexpr const char* kMsgPDFAAttachments = "PDF/A-1 and PDF/A-2 files cannot carry attached files";

// The span only points into the text, so the text must outlive it. The callers below pass the
// temporary result of EncryptString, which lives until the end of the full expression, long enough
// for BytesToHex.
std::span<const std::uint8_t> Bytes(std::string_view text) noexcept {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// Folds only A to Z, whatever the locale. Bytes of UTF-8 sequences pass unchanged, so accented
// letters must match exactly.
char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

// The length test must come first: with a longer suffix, text.end() minus its size would point
// before the start of text. An empty suffix matches every text, so the caller rules that out
// itself.
bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) noexcept {
  return suffix.size() <= text.size() &&
         std::equal(suffix.begin(), suffix.end(), text.end() - std::ptrdiff_t(suffix.size()),
                    [](char a, char b) { return Lower(a) == Lower(b); });
}

bool ReadFile(const std::string& path, std::string& data) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

}  // namespace

// The guard's destructor clears the lists after the base EndDoc has finished, whether that returns
// or throws. Started is read before the base call, so calling EndDoc with no document open keeps
// files already queued, and so does a base call that leaves the document started.
void TkwCustomPDFEngine::EndDoc() {
  struct TClearAttachments {
    TkwCustomPDFEngine& Engine;
    bool Started;
    ~TClearAttachments() {
      if (!Started || Engine.IsDocumentStarted()) return;
      Engine.FAttachDocumemetFileList.clear();
      Engine.FAttachFileSpecs.clear();
    }
  } clearAttachments{*this, IsDocumentStarted()};
  TkwCustomPlainSheetEngine::EndDoc();
}

// Only queues the file; reading waits until WriteAttachment. The version test comes before the
// test for empty arguments, so the two barred levels throw even when there is nothing to attach.
// The pair is stored as name, then folder, the reverse of the parameters.
void TkwCustomPDFEngine::AttachFile(const std::string& folder, const std::string& name) {
  const TkwPDFSubVersion version = GetPDFPreferences().GetVersion();
  if (version == TkwPDFSubVersion::sPDFA_VER1B || version == TkwPDFSubVersion::sPDFA_VER2B) {
    throw ExPDFANotAllowed(kMsgPDFAAttachments);
  }
  if (folder.empty() || name.empty()) return;
  FAttachDocumemetFileList.emplace_back(name, folder);
}

int TkwCustomPDFEngine::WriteAttachment(const std::string& name, const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path != "/") path += '/';
  std::string content;
  // Returning before NextObjNo means an unreadable file uses up no object numbers.
  if (!ReadFile(path + name, content)) return 0;

  const int spec = NextObjNo();
  const int file = NextObjNo();
  std::vector<std::uint8_t> data(content.begin(), content.end());
  EncryptStream(data, 0, file);
  const std::string size = std::to_string(content.size());
  std::string dictionary = "/Type /EmbeddedFile";
  // PDF/A-3 wants every embedded file to state its media type.
  if (GetPDFPreferences().GetVersion() == TkwPDFSubVersion::sPDFA_VER3B) dictionary += "/Subtype /application#2Foctet-stream";
  // /Length counts the bytes as written, after EncryptStream, while /Size gives the length of the
  // file as read. The date is encrypted under the number of the stream's object because it is
  // stored in that object.
  dictionary += "/Length " + std::to_string(data.size()) + "/Params <</ModDate <" +
                BytesToHex(Bytes(EncryptString(GetCreationTime(), file))) + ">/Size " + size + ">>" + kPDFCRLF;
  WriteObjStr(dictionary, file, false);
  WriteBytes(std::string("stream") + kPDFCRLF);
  WriteBytes({reinterpret_cast<const char*>(data.data()), data.size()});
  WriteBytes(std::string(kPDFCRLF) + "endstream" + kPDFCRLF + "endobj" + kPDFCRLF);

  // The name is encoded with spec, not file, since the string belongs to the file specification
  // object.
  const std::string fileName = TextStringToHex(UTF8ToUnicode(name), spec);
  WriteObjStr("/F <" + fileName + ">/Type/Filespec/EF<</F " + GetObjRef(file) + "/UF " + GetObjRef(file) + ">>" +
                  kPDFCRLF + "/AFRelationship/Alternative/UF <" + fileName + ">" + kPDFCRLF,
              spec, true);
  return spec;
}

std::string TkwCustomPDFEngine::GetEmbeddedFilesRef() {
  // Keys of a name tree must be in byte order: "Untitled Object10" goes before "Untitled Object2".
  std::vector<std::pair<std::string, int>> entries;
  FAttachFileSpecs.clear();
  for (const auto& [name, folder] : FAttachDocumemetFileList) {
    const int spec = WriteAttachment(name, folder);
    if (spec == 0) continue;
    FAttachFileSpecs.emplace_back(spec, name);
    // The number is the list size after the append, so names start at 1 and skipped files leave no
    // gap: if the second of three files cannot be read, the third becomes "Untitled Object2".
    entries.emplace_back("Untitled Object" + std::to_string(FAttachFileSpecs.size()), spec);
  }
  if (entries.empty()) return {};
  // Sorting has to precede encryption, because the order applies to the plain keys and not to the
  // hex text written below.
  std::sort(entries.begin(), entries.end());
  // The tree's number is needed before its text is built, as each key is encrypted under it.
  const int tree = NextObjNo();
  std::string text = "<</Names[";
  for (const auto& [key, spec] : entries) {
    text += "<" + BytesToHex(Bytes(EncryptString(key, tree))) + "> " + GetObjRef(spec) + " ";
  }
  text += "]>>";
  WriteObjStr(text, tree, true);
  const int names = NextObjNo();
  WriteObjStr("<</EmbeddedFiles " + GetObjRef(tree) + ">>", names, true);
  return GetObjRef(names);
}

void TkwExPDFEngine::AttachFile(const std::string& path, const std::string& name) {
  // The path may end with the file's own name; what stands before it is the folder.
  std::string folder = path;
  // With the name "report.pdf", the path "/data/Report.PDF" has '/' at index 16 - 10 - 1 = 5 and
  // is cut to "/data/". In "/data/myreport.pdf" the character before the match is 'y', so the path
  // stays whole.
  if (!name.empty() && EndsWithIgnoringCase(folder, name) &&
      (folder.size() == name.size() || folder[folder.size() - name.size() - 1] == '/')) {
    folder.resize(folder.size() - name.size());
  }
  TkwCustomPDFEngine::AttachFile(folder, name);
}

}  // namespace kw::writer
