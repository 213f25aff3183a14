// The message service: every message box of the program goes through it.
// With a display it shows an SDL message box; headless (no display, or the
// game's "noerrormsgboxes"/"headless" options) it writes the caption and text
// to standard error and to the log (platform/core/log.h) and answers with the
// default button.
// A stop signal (SIGINT, SIGTERM; platform/core/stopsignals.h) closes a box on
// screen with its default answer and the headless report, and after one no
// box waits for a click any more; the signal still reaches the program's own
// handlers, so it then ends as on a close request.
// A box that cannot be shown or ends without an answer (its process ended;
// on X11 also its window destroyed by another client) is reported and
// answered as a headless box is.
// Tests install a recorder and assert caption and text; every test program,
// and every program a test starts, reports boxes headless. No box ever
// blocks an unattended run.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class MessageButtons { Ok, YesNo };

// The answers carry the numbers scripts and callers compare against.
enum MessageResult : int { kIdOk = 1, kIdYes = 6, kIdNo = 7 };

struct MessageRequest {
    std::string caption;
    std::string text;
    MessageButtons buttons = MessageButtons::Ok;
    int defaultResult = kIdOk;
};

class MessageSink {
public:
    virtual ~MessageSink() = default;
    virtual int Show(const MessageRequest& request) = 0;
};

// Shows a box and returns the button chosen.
int ShowMessage(std::string_view caption, std::string_view text, MessageButtons buttons = MessageButtons::Ok,
                int defaultResult = kIdOk);

// Auto: windowed boxes when a display is present, unless the environment
// variable ZANDRIFT_MESSAGE_BOXES is "0". Setting Headless also sets that
// variable, so plug-ins loaded later follow the game's choice.
enum class MessageMode { Auto, Window, Headless };
void SetMessageMode(MessageMode mode);
bool MessagesAreHeadless();

// Replaces the built-in boxes (tests); null restores them.
void SetMessageSink(MessageSink* sink);

// Records every box and answers with the request's default, or with the next
// scripted answer. Installs itself for its lifetime.
class MessageRecorder : public MessageSink {
public:
    MessageRecorder();
    ~MessageRecorder() override;
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    int Show(const MessageRequest& request) override;

    void QueueAnswer(int result) { m_answers.push_back(result); }
    const std::vector<MessageRequest>& Messages() const { return m_messages; }
    void Clear() { m_messages.clear(); }

private:
    MessageSink* m_previous;
    std::vector<MessageRequest> m_messages;
    std::vector<int> m_answers;
};

}  // namespace platform
