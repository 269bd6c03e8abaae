/*
 * Turns an attachment's embedded bytes into a file on disk and judges whether that file may be
 * opened. The stored name is first reduced to a plain suggestion; the path passed for saving is
 * then used exactly as given. Saving decodes all the bytes into memory, then either creates a new
 * file or, for an allowed overwrite, fills a temporary neighbour and renames it into place. The
 * launch check reads the file's permissions, suffix and content, so it has to run after the save.
 */
#include "kwvPDFAttachmentFile.h"

#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <exception>
#include <fcntl.h>
#include <span>
#include <sys/stat.h>
#include <unistd.h>

#include "Streams.h"
#include "kwvPDAnnotTypes.h"

namespace kw {

namespace {

// Longest offered name, in UTF-16 units: well inside the 255 bytes a file name may take as UTF-8.
constexpr qsizetype kMaxNameLength = 80;
// rw-r--r--, less what the umask removes: never an execute bit.
constexpr mode_t kFileMode = S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH;

// Compared with the lower-cased text after the last dot, so entries must be lower case and carry
// no dot.
const char* const kLaunchedSuffixes[] = {"desktop", "sh",  "bash", "zsh", "csh", "ksh", "fish", "command", "run",
                                         "bin",     "appimage", "exe", "com", "bat", "cmd", "msi", "scr",
                                         "pif",     "jar", "py",   "pyw", "pl",  "rb",  "php", "js",  "vbs",
                                         "ps1",     "lnk", "deb",  "rpm", "flatpakref"};

// MIME types whose subtypes run code when opened, or launch a program.
const char* const kRunnableTypes[] = {
    "application/x-executable",   "application/x-pie-executable", "application/x-sharedlib",
    "application/x-shellscript",  "application/x-desktop",        "application/x-ms-dos-executable",
    "application/x-msdownload",   "application/vnd.microsoft.portable-executable",
    "application/x-msi",          "application/x-java-archive",   "application/x-ms-shortcut",
    "text/vbscript"};

// inherits() also matches ancestor types, so a type derived from a listed one counts too.
bool RunnableType(const QMimeType& type) {
  for (const char* name : kRunnableTypes)
    if (type.inherits(QString::fromLatin1(name))) return true;
  return false;
}

// write() may take only part of the bytes: if 4096 of 10000 go out, the next round offers the
// other 5904. On failure errno is left for the caller to read.
bool WriteAll(int fd, std::span<const std::uint8_t> bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

// Creates `name` (which must not exist yet), writes bytes into it and closes it; removes it on failure.
// Answers errno of the failure, 0 on success.
int CreateWith(const QByteArray& name, std::span<const std::uint8_t> bytes) {
  // O_EXCL makes an existing name fail with EEXIST, even a dangling link, so nothing is ever
  // written through a link.
  const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kFileMode);
  if (fd < 0) return errno;
  const bool written = WriteAll(fd, bytes);
  // Taken before close() and unlink() can overwrite errno.
  const int error = written ? 0 : errno;
  // close() stands first so that the descriptor is released even after a failed write.
  if (::close(fd) != 0 || !written) {
    ::unlink(name.constData());
    return error != 0 ? error : EIO;
  }
  return 0;
}

// Writes a new file beside target and renames it over target, so that target is replaced as a whole.
bool ReplaceWith(const QString& target, std::span<const std::uint8_t> bytes) {
  const QFileInfo info(target);
  for (int attempt = 0; attempt < 16; ++attempt) {
    // The same directory keeps the rename within one file system.
    const QString temporary = info.absolutePath() + QStringLiteral("/.") + info.fileName() + QLatin1Char('.') +
                              QString::number(QRandomGenerator::global()->generate(), 36);
    const QByteArray name = QFile::encodeName(temporary);
    const int error = CreateWith(name, bytes);
    // The random name is taken: draw another, 16 tries in all.
    if (error == EEXIST) continue;
    if (error != 0) return false;
    if (::rename(name.constData(), QFile::encodeName(target).constData()) == 0) return true;
    ::unlink(name.constData());
    return false;
  }
  return false;
}

}  // namespace

QString AttachmentSaveName(const AnsiString& name) {
  QString base = QString::fromStdU16String(UTF8ToUnicode(name));
  const qsizetype cut = std::max(base.lastIndexOf(QLatin1Char('/')), base.lastIndexOf(QLatin1Char('\\')));
  if (cut >= 0) base = base.mid(cut + 1);
  // Handles a drive letter without a separator: "C:a.pdf" becomes "a.pdf".
  if (base.size() >= 2 && base[1] == QLatin1Char(':') && base[0].isLetter()) base = base.mid(2);
  QString clean;
  for (const QChar c : base)
    if (c.category() != QChar::Other_Control) clean += c;
  clean = clean.trimmed();
  if (clean.size() > kMaxNameLength) {
    // Keeps the extension, which decides how the file is opened.
    const qsizetype dot = clean.lastIndexOf(QLatin1Char('.'));
    // At most 10 units, dot included, count as an extension. A 100-unit name ending in ".pdf"
    // keeps its first 76 units plus those 4.
    const QString suffix = dot > 0 && clean.size() - dot <= 10 ? clean.mid(dot) : QString();
    clean = clean.left(kMaxNameLength - suffix.size()) + suffix;
  }
  // Also true for an empty name, where both counts are 0.
  const bool onlyDots = clean.count(QLatin1Char('.')) == clean.size();
  return onlyDots ? QStringLiteral("attachment") : clean;
}

TkwAttachmentSaveResult SaveAttachmentFile(TkwPDFileAttachmentAnnot& annot, const QString& path, bool overwrite) {
  if (path.isEmpty()) return TkwAttachmentSaveResult::asFailed;
  MemoryStream data;
  try {
    // Decoded before the disk is touched, so an unreadable attachment leaves path alone.
    annot.SaveToStream(data);
  } catch (const std::exception&) {
    return TkwAttachmentSaveResult::asFailed;
  }
  const std::span<const std::uint8_t> bytes = data.GetBytes();
  const QByteArray name = QFile::encodeName(path);
  struct stat existing {};
  // lstat() sees a link itself, so a dangling one counts as existing.
  const bool exists = ::lstat(name.constData(), &existing) == 0;
  if (exists && !overwrite) return TkwAttachmentSaveResult::asExists;
  if (exists) return ReplaceWith(path, bytes) ? TkwAttachmentSaveResult::asSaved : TkwAttachmentSaveResult::asFailed;
  const int error = CreateWith(name, bytes);
  // Something appeared at path after the lstat() check.
  if (error == EEXIST) return TkwAttachmentSaveResult::asExists;
  return error == 0 ? TkwAttachmentSaveResult::asSaved : TkwAttachmentSaveResult::asFailed;
}

bool IsLaunchableFile(const QString& path) {
  const QFileInfo info(path);
  constexpr QFile::Permissions kExecute = QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup | QFile::ExeOther;
  if ((info.permissions() & kExecute) != 0) return true;
  const QString suffix = info.suffix().toLower();
  for (const char* launched : kLaunchedSuffixes)
    if (suffix == QLatin1String(launched)) return true;
  const QMimeDatabase types;
  // The second lookup ignores the name, which catches a shell script saved as "notes.txt".
  return RunnableType(types.mimeTypeForFile(info)) ||
         RunnableType(types.mimeTypeForFile(info, QMimeDatabase::MatchContent));
}

}  // namespace kw
