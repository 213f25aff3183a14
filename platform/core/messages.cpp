#include "platform/core/messages.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/core/log.h"

namespace platform {
namespace {

MessageSink* g_sink = nullptr;
MessageMode g_mode = MessageMode::Auto;

constexpr const char* kBoxesVariable = "ZANDRIFT_MESSAGE_BOXES";

bool DisplayPresent() {
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

bool BoxesDisabledByEnvironment() {
    const char* value = std::getenv(kBoxesVariable);
    return value && std::string(value) == "0";
}

const char* ButtonName(int result) {
    switch (result) {
        case kIdYes:
            return "Yes";
        case kIdNo:
            return "No";
        default:
            return "OK";
    }
}

// Headless: the box becomes a report on standard error and in the log, and
// the default button answers.
int ShowHeadless(const MessageRequest& request) {
    std::string line = "[" + request.caption + "] " + request.text;
    if (line.empty() || line.back() != '\n') line += '\n';
    if (request.buttons == MessageButtons::YesNo) {
        line += std::string("  (answered ") + ButtonName(request.defaultResult) + ")\n";
    }
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
    WriteLog(line);
    return request.defaultResult;
}

int ShowWindowed(const MessageRequest& request) {
    const bool yesNo = request.buttons == MessageButtons::YesNo;
    const Uint32 enterDefault = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 escapeDefault = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    SDL_MessageBoxButtonData buttons[2];
    int count = 0;
    if (yesNo) {
        buttons[count++] = {request.defaultResult == kIdYes ? enterDefault : 0u, kIdYes, "Yes"};
        buttons[count++] = {request.defaultResult == kIdNo ? enterDefault | escapeDefault : escapeDefault,
                            kIdNo, "No"};
    } else {
        buttons[count++] = {enterDefault | escapeDefault, kIdOk, "OK"};
    }
    const SDL_MessageBoxData data = {SDL_MESSAGEBOX_INFORMATION,
                                     nullptr,
                                     request.caption.c_str(),
                                     request.text.c_str(),
                                     count,
                                     buttons,
                                     nullptr};
    int chosen = 0;
    if (SDL_ShowMessageBox(&data, &chosen) != 0 || chosen < 0) return ShowHeadless(request);
    WriteLog("[" + request.caption + "] " + request.text + "\n");
    return chosen;
}

}  // namespace

int ShowMessage(std::string_view caption, std::string_view text, MessageButtons buttons, int defaultResult) {
    const MessageRequest request{std::string(caption), std::string(text), buttons, defaultResult};
    if (g_sink) return g_sink->Show(request);
    if (MessagesAreHeadless()) return ShowHeadless(request);
    return ShowWindowed(request);
}

void SetMessageMode(MessageMode mode) {
    g_mode = mode;
    if (mode == MessageMode::Headless) setenv(kBoxesVariable, "0", 1);
}

bool MessagesAreHeadless() {
    switch (g_mode) {
        case MessageMode::Window:
            return false;
        case MessageMode::Headless:
            return true;
        case MessageMode::Auto:
            break;
    }
    return BoxesDisabledByEnvironment() || !DisplayPresent();
}

void SetMessageSink(MessageSink* sink) {
    g_sink = sink;
}

MessageRecorder::MessageRecorder() : m_previous(g_sink) {
    g_sink = this;
}

MessageRecorder::~MessageRecorder() {
    g_sink = m_previous;
}

int MessageRecorder::Show(const MessageRequest& request) {
    m_messages.push_back(request);
    if (m_answers.empty()) return request.defaultResult;
    const int answer = m_answers.front();
    m_answers.erase(m_answers.begin());
    return answer;
}

}  // namespace platform
