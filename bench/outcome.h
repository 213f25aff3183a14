// How a bench program ends, the same way for all of them: its exit status,
// and the checks of a run against its goals.
#pragma once

#include <cstdio>
#include <string>

namespace bench {

// The exit status of every bench program. A program stopped by SIGINT or
// SIGTERM first removes what it made and then ends by that signal.
enum Status : int {
    // It ran, and met every goal or check it has.
    kSucceeded = 0,
    // An install folder or input missing or damaged, an output that cannot
    // be written, a run that broke off, a goal or a check missed.
    kFailed = 1,
    // The command line is wrong: an unknown option, a word missing or too
    // many, a number or a Lua chunk that does not parse.
    kUsage = 2,
};

// The checks of a run, each printed as one line: "  [ok] what",
// "  [FAILED] what", or "  [not checked] why" for a check the run gave
// nothing to look at. The run fails when one check failed.
class CChecks {
public:
    explicit CChecks(std::FILE* out = stdout) : m_pOut(out) {}

    void Check(bool ok, const std::string& what) {
        Print(ok ? "ok" : "FAILED", what);
        m_nFailed += ok ? 0 : 1;
    }
    void Skip(const std::string& why) { Print("not checked", why); }

    int Failed() const { return m_nFailed; }
    Status Outcome() const { return m_nFailed == 0 ? kSucceeded : kFailed; }

private:
    void Print(const char* verdict, const std::string& text) const {
        std::fprintf(m_pOut, "  [%s] %s\n", verdict, text.c_str());
        std::fflush(m_pOut);
    }

    std::FILE* m_pOut;
    int m_nFailed = 0;
};

}  // namespace bench
