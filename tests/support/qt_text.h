#pragma once
// A window's text as the window tests compare it: its UTF-8 bytes.
#include <QString>

#include <string>

namespace tq::test {

inline std::string str(const QString& s) { return s.toStdString(); }

} // namespace tq::test
