#pragma once
// The stage host of a stage window: the window's own text box is one status control,
// everything else (the main window's status lines, message boxes, progress, yielding)
// goes to the main window's host.
#include <functional>
#include <string>
#include <string_view>
#include <utility>

#include "common/stage_host.h"

namespace tq {

class WindowTextHost : public StageHost {
public:
    WindowTextHost(StageHost& main, std::string_view ownControl, std::function<void(std::string_view)> setOwnText)
        : main_(main), own_(ownControl), setOwn_(std::move(setOwnText)) {}

    void status(std::string_view control, std::string_view text) override {
        if (control == own_)
            setOwn_(text);
        else
            main_.status(control, text);
    }
    void colour(std::string_view control, std::uint32_t rgb) override { main_.colour(control, rgb); }
    void message(std::string_view text) override { main_.message(text); }
    void warning(std::string_view text) override { main_.warning(text); }
    void progress(std::string_view bar, long value, long maximum) override { main_.progress(bar, value, maximum); }
    void yield() override { main_.yield(); }

private:
    StageHost& main_;
    std::string own_;
    std::function<void(std::string_view)> setOwn_;
};

} // namespace tq
