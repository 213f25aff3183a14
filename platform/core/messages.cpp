#include "platform/core/messages.h"

#include <SDL.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <system_error>
#include <thread>

#include "platform/core/log.h"
#include "platform/core/paths.h"
#include "platform/core/stopsignals.h"

namespace platform {
namespace {

MessageSink* g_sink = nullptr;
MessageMode g_mode = MessageMode::Auto;

constexpr const char* kBoxesVariable = "ZANDRIFT_MESSAGE_BOXES";
// How often a box on screen looks for a stop signal.
constexpr int kStopPollMilliseconds = 20;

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

SDL_MessageBoxData BoxData(const MessageRequest& request, SDL_MessageBoxButtonData (&buttons)[2]) {
    const Uint32 enterDefault = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    const Uint32 escapeDefault = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    int count = 0;
    if (request.buttons == MessageButtons::YesNo) {
        buttons[count++] = {request.defaultResult == kIdYes ? enterDefault : 0u, kIdYes, "Yes"};
        buttons[count++] = {request.defaultResult == kIdNo ? enterDefault | escapeDefault : escapeDefault,
                            kIdNo, "No"};
    } else {
        buttons[count++] = {enterDefault | escapeDefault, kIdOk, "OK"};
    }
    return {SDL_MESSAGEBOX_INFORMATION,
            nullptr,
            request.caption.c_str(),
            request.text.c_str(),
            count,
            buttons,
            nullptr};
}

// The threads showing a box now (0: a free place). A copy of the process
// made by fork runs on a copy of the thread that forked, with its id. (Not
// a thread-local flag: this code is also linked into the plug-ins, and a
// thread-local variable in a library that is unloaded again trips the leak
// checker of the sanitized build.)
constexpr int kBoxThreadPlaces = 16;
std::atomic<pthread_t> g_boxThreads[kBoxThreadPlaces] = {};
// The process that forks, noted just before each fork.
std::atomic<pid_t> g_forkingProcess{0};

// Marks the calling thread as one showing a box while it lives. More boxes
// at once than places are shown all the same, only not tied as below.
class CBoxThreadMark {
public:
    CBoxThreadMark() {
        for (std::atomic<pthread_t>& place : g_boxThreads) {
            pthread_t free = 0;
            if (!place.compare_exchange_strong(free, pthread_self())) continue;
            m_place = &place;
            return;
        }
    }
    ~CBoxThreadMark() {
        if (m_place) m_place->store(0);
    }
    CBoxThreadMark(const CBoxThreadMark&) = delete;
    CBoxThreadMark& operator=(const CBoxThreadMark&) = delete;

private:
    std::atomic<pthread_t>* m_place = nullptr;
};

bool ShowingABox() {
    const pthread_t self = pthread_self();
    for (const std::atomic<pthread_t>& place : g_boxThreads)
        if (pthread_equal(place.load(), self)) return true;
    return false;
}

void NoteForkingProcess() {
    g_forkingProcess = getpid();
}

// On X11 SDL shows the box from a copy of the process, made by fork, which
// holds every file the program holds (the install folder's lock among them)
// and has its stop-signal handlers. Killed alone, the program would leave
// that copy waiting for a click forever, holding the folder. The copy ends
// when the thread that made it does (which waits for it until the program
// ends), at once when the program is gone already, and on a stop signal.
void TieBoxCopyToProgram() {
    if (!ShowingABox()) return;
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != g_forkingProcess) _exit(1);
    sigset_t stops;
    sigemptyset(&stops);
    for (const int stop : {SIGTERM, SIGINT, SIGHUP}) {
        std::signal(stop, SIG_DFL);
        sigaddset(&stops, stop);
    }
    pthread_sigmask(SIG_UNBLOCK, &stops, nullptr);
}

void TieBoxCopiesToProgram() {
    [[maybe_unused]] static const int registered =
        pthread_atfork(NoteForkingProcess, nullptr, TieBoxCopyToProgram);
}

// SDL shows the box from a child process (on X11 a copy of this one, on
// Wayland zenity) and waits for it; ending that child makes the box fail.
void EndBoxProcesses(pid_t thread) {
    std::string children;
    if (!ReadFileBytes("/proc/self/task/" + std::to_string(thread) + "/children", children)) return;
    std::istringstream list(children);
    pid_t child = 0;
    while (list >> child)
        kill(child, SIGKILL);
}

// The box runs on a thread of its own while this one watches for a stop
// signal (this copy's handlers catch it meanwhile and hand it on afterwards).
// A stop ends the box's process, which makes it answer like a headless box.
// Returns the button chosen; a negative number when the box failed.
int RunBox(const MessageRequest& request) {
    std::atomic<pid_t> thread{0};
    std::atomic<bool> done{false};
    int chosen = -1;
    const StopSignalScope stopSignals(StopSignalScope::PassOn::ToPrevious);
    TieBoxCopiesToProgram();
    std::thread box;
    try {
        box = std::thread([&] {
            const CBoxThreadMark mark;
            thread = static_cast<pid_t>(syscall(SYS_gettid));
            SDL_MessageBoxButtonData buttons[2];
            const SDL_MessageBoxData data = BoxData(request, buttons);
            if (SDL_ShowMessageBox(&data, &chosen) != 0) chosen = -1;
            done = true;
        });
    } catch (const std::system_error&) {
        return -1;  // no thread to be had: the headless report instead
    }
    while (!done) {
        if (StopRequested() && thread != 0) EndBoxProcesses(thread);
        std::this_thread::sleep_for(std::chrono::milliseconds(kStopPollMilliseconds));
    }
    box.join();
    return chosen;
}

int ShowWindowed(const MessageRequest& request) {
    const int chosen = RunBox(request);
    if (chosen < 0) return ShowHeadless(request);
    WriteLog("[" + request.caption + "] " + request.text + "\n");
    return chosen;
}

}  // namespace

int ShowMessage(std::string_view caption, std::string_view text, MessageButtons buttons, int defaultResult) {
    const MessageRequest request{std::string(caption), std::string(text), buttons, defaultResult};
    if (g_sink) return g_sink->Show(request);
    // A program on its way out after a stop signal waits for nobody.
    if (MessagesAreHeadless() || StopRequested()) return ShowHeadless(request);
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
