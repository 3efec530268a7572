/*
 * Writes a stage's reports as lines: status and message texts go to out_, details go to standard
 * error, and progress is written only when enabled. lastStatus_ stops a repeated status line;
 * message and progress clear it, so the same status printed after them shows again.
 */
#include "app/console_host.h"

namespace tq {

void ConsoleStageHost::status(std::string_view, std::string_view text) {
    if (text == lastStatus_) return;
    // %.*s prints exactly text.size() characters, since a string_view need not end in a null.
    std::fprintf(out_, "%.*s\n", static_cast<int>(text.size()), text.data());
    lastStatus_ = std::string(text);
}

void ConsoleStageHost::message(std::string_view text) {
    lastStatus_.reset();
    std::fprintf(out_, "message: %.*s\n", static_cast<int>(text.size()), text.data());
}

void ConsoleStageHost::detail(std::string_view text) {
    if (out_ != stderr) std::fflush(out_);  // after the text that names the list in part
    std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
}

void ConsoleStageHost::progress(std::string_view bar, long value, long maximum) {
    if (!showProgress_) return;
    lastStatus_.reset();
    std::fprintf(out_, "progress %.*s: %ld / %ld\n", static_cast<int>(bar.size()), bar.data(), value, maximum);
}

} // namespace tq
