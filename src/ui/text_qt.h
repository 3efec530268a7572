#pragma once
// The program holds its texts as UTF-8; the windows show them as QStrings.
#include <QString>

#include <string_view>

namespace tq {

// UTF-8 text (a literal of the source, a caption, a status line) as a QString.
inline QString u(std::string_view utf8) { return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())); }

} // namespace tq
