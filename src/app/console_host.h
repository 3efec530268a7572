#pragma once
// A stage host for the console: every status text on a line of its own, every
// message-box text on a line beginning "message: ". A stage that shows one text in two
// windows' controls at once (the main window's and its own) prints it once: a status
// text the same as the line just printed is not printed again. The lines of a list that
// a text names in part (detail) go to standard error.
#include <cstdio>
#include <optional>
#include <string>

#include "common/stage_host.h"

namespace tq {

class ConsoleStageHost : public StageHost {
public:
    explicit ConsoleStageHost(std::FILE* out = stdout, bool showProgress = false)
        : out_(out), showProgress_(showProgress) {}
    void status(std::string_view control, std::string_view text) override;
    void message(std::string_view text) override;
    void progress(std::string_view bar, long value, long maximum) override;
    void detail(std::string_view text) override;
    void yield() override { std::fflush(out_); }

private:
    std::FILE* out_;
    bool showProgress_;
    std::optional<std::string> lastStatus_;  // the last line printed, when it was a status text
};

} // namespace tq
