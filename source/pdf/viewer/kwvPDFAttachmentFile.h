#pragma once

// Saving the file embedded in a file-attachment annotation. The name a document gives its attachment is not
// trusted: it only suggests a base name, the file goes exactly where the user chose, is never made
// executable, and is opened only when it cannot run code. User-interface thread only.

#include <QString>
#include <cstdint>

#include "Strings.h"

namespace kw {

class TkwPDFileAttachmentAnnot;

// The attachment's name reduced to a plain file name: the part after the last '/' or '\', without a
// drive letter or control characters, trimmed; "attachment" when nothing usable is left.
QString AttachmentSaveName(const AnsiString& name);

enum class TkwAttachmentSaveResult : std::uint8_t { asSaved, asExists, asFailed };

// Writes the attachment's embedded file (empty without one) to exactly `path`, readable and writable,
// never executable. Something already at path (a link included) is replaced as a whole only when
// overwrite is set, else asExists; a link is replaced, not followed. asFailed leaves path as it was.
TkwAttachmentSaveResult SaveAttachmentFile(TkwPDFileAttachmentAnnot& annot, const QString& path, bool overwrite);

// Whether opening the file could run code: an execute bit, an extension the desktop runs or launches, or
// a MIME type (by name or by content) that is a program, script or launcher.
bool IsLaunchableFile(const QString& path);

}  // namespace kw
