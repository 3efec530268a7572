#pragma once
// What a running stage says to the person watching it. The windows implement this
// with their controls and message boxes; the console runner prints; tests record.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tq {

class StageHost {
public:
    virtual ~StageHost() = default;
    // Sets the text of a status control ("Text1", "Label1", ...). Texts are UTF-8.
    virtual void status(std::string_view control, std::string_view text) = 0;
    // Sets the background colour of a status control, as 0xRRGGBB.
    virtual void colour(std::string_view control, std::uint32_t rgb) { (void)control; (void)rgb; }
    // Shows a message box with an OK button and waits for it.
    virtual void message(std::string_view text) = 0;
    // The same for an error (a JV-Link or store failure, a file that could not be
    // read or written): the windows show it with a warning icon.
    virtual void warning(std::string_view text) { message(text); }
    // Moves a progress bar.
    virtual void progress(std::string_view bar, long value, long maximum) = 0;
    // One line of a list that a status text names only the first few of (the files a stage
    // could not write, and how many more): the windows show that text alone, the console
    // prints every line on standard error.
    virtual void detail(std::string_view text) { (void)text; }
    // A point where the stage may stop: the windows run stages on a worker thread,
    // and there yield() throws StageCancelled once the stage was asked to stop (the
    // program is being closed). Stages call it where every file they wrote is whole.
    virtual void yield() = 0;
};

// Thrown by StageHost::yield() of a stage that was asked to stop. It is no
// std::exception: a stage's own error handling lets it through.
struct StageCancelled {};

// A stage's end text followed, on a line of its own, by its report of what it skipped
// or could not do; the end text alone when the report is empty.
std::string endTextWithReport(std::string_view endText, std::string_view report);

// A host that keeps everything that was said, in order: what tests read back.
class RecordingStageHost : public StageHost {
public:
    struct Event {
        enum Kind { Status, Colour, Message, Progress, Warning, Detail } kind;
        std::string control;  // control or bar; empty for messages
        std::string text;     // status or message text
        long value = 0;
        long maximum = 0;
    };

    void status(std::string_view control, std::string_view text) override;
    void colour(std::string_view control, std::uint32_t rgb) override;
    void message(std::string_view text) override;
    void warning(std::string_view text) override;
    void progress(std::string_view bar, long value, long maximum) override;
    void detail(std::string_view text) override;
    void yield() override {}

    const std::vector<Event>& events() const { return events_; }
    // The latest text of a control; empty when it was never set.
    std::string lastStatus(std::string_view control) const;
    // Every status text of a control, in order.
    std::vector<std::string> statuses(std::string_view control) const;
    // Every message-box text, warnings included, in order.
    std::vector<std::string> messages() const;
    std::vector<std::string> warnings() const;
    std::uint32_t lastColour(std::string_view control) const;

private:
    std::vector<Event> events_;
};

} // namespace tq
