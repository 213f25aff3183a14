// The script preprocessor. Scene scripts are not handed to Lua as files:
// CLuaInclude reads a script, strips its comments, inlines `#include "file"`
// lines and ends every output line with a Lua comment naming the source file
// and line ("    --path(line)"). The result runs as one chunk, and a chunk
// line number (from an error message, or from the line hook) can be turned
// back into the file and line it came from.
//
// String literals are copied as they are: quoted strings ('...' and "..."
// with backslash escapes) and long strings ("[[...]]", "[==[...]==]"), so
// "--", "//", "/*" and "#include" inside them are text. A newline inside a
// string gets no marker (it is part of the string's value): the origin of a
// line ending there, and of a last line without a newline, is kept beside
// the chunk, and GetChunkLine adds its marker. Long comments ("--[[...]]",
// "--[==[...]==]") are dropped like block comments.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Zandrift/app/luaglobals.h"

struct lua_State;

// The length in bytes of the open file, which is rewound to its start; -1
// (position untouched) for null, for anything but a regular file and for an
// unseekable stream.
long GetFileLengthAndRewind(std::FILE* file);

class CLuaInclude {
public:
    CLuaInclude() = default;
    CLuaInclude(const CLuaInclude&) = delete;
    CLuaInclude& operator=(const CLuaInclude&) = delete;

    // With a Lua state: builds a new chunk from the script and runs it with
    // lua_dostring, returning its Lua status (0 on success). Without one:
    // appends the script to the chunk being built (an include) and returns 0.
    // A missing file shows an "Error" box and gives -1, as does an include
    // cycle; then nothing runs.
    int Load(lua_State* L, const char* path);

    // Appends a character; a newline is preceded by the marker of the source
    // line it ends. The buffer grows to max(1024, 2 x capacity) when at most
    // two bytes are free.
    void AppendChar(char c, const char* path, int line);
    void AppendLineMarker(const char* path, int line);

    // Moves the text into a buffer of the given size. A size that cannot hold
    // the text written so far and its terminator is ignored.
    void Grow(int capacity);

    // The text of the chunk line numbered by the current line (line 0 and 1
    // are both the first line), at most 259 bytes, without its newline: it
    // ends with the marker naming its origin, also when the line ends inside
    // a multi-line string or is the script's last line without a newline.
    // "" without a chunk or for a line beyond it. The result lives in one
    // static buffer shared by all callers, valid until the next call.
    const char* GetChunkLine();

    // For a Lua message locating an error in the chunk ("[string "..."]:12:
    // words"): sets the current line to that number and returns "%s:%s\n" of
    // GetChunkLine() and the error's own words, in a static buffer (cut to
    // its size) valid until the next call. Other messages are returned
    // unchanged.
    const char* MapErrorMessage(const char* message);

    // Frees the chunk buffer (scene teardown and destruction).
    void ReleaseBuffer();

    // The chunk line the Lua line hook last reported; 0 after a load.
    void SetCurrentLine(int line) { m_currentLine = line; }
    int GetCurrentLine() const { return m_currentLine; }

    // The chunk text built so far ("" before the first load).
    const char* GetChunk() const { return m_buffer ? m_buffer.get() : ""; }
    int GetCapacity() const { return m_capacity; }

private:
    // The source of a chunk line that carries no marker in the chunk.
    struct UnmarkedLine {
        int chunkLine;
        std::string path;
        int line;
    };

    struct OpenScript {
        std::string identity;  // canonical path, compared to stop include cycles
        std::string name;      // as written, for messages
    };

    int ReadScript(const char* path);
    int Preprocess(std::string_view text, const char* path);
    int ReportMissing(const char* path);
    int ReportCycle(const char* path);
    bool IsOpen(const std::string& identity) const;
    int NextCapacity() const;
    // Appends a byte of a string literal: a newline there gets no marker, its
    // origin (the source line it ends) is kept aside.
    void AppendVerbatim(char c, const char* path, int line);
    // Keeps the origin of the chunk's last line when it has no newline yet.
    void KeepOriginOfOpenLine(const char* path, int line);
    void Store(char c);
    const char* FindErrorLine(const char* message) const;
    const UnmarkedLine* FindUnmarked(int chunkLine) const;

    int m_capacity = 0;
    std::unique_ptr<char[]> m_buffer;
    int m_length = 0;  // offset of the next write; the text is kept terminated
    int m_currentLine = 0;
    int m_chunkLine = 1;                    // number of the chunk line being written
    std::vector<UnmarkedLine> m_unmarked;   // by rising chunk line
    std::vector<OpenScript> m_openScripts;  // the script and the includes being read
};
