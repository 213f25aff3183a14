// Command-line words for a test of argument parsing: a writable argv, null at
// argv[argc], as main gets it.
#pragma once

#include <string>
#include <vector>

struct CommandWords {
    explicit CommandWords(std::vector<std::string> words) : m_Words(std::move(words)) {
        for (std::string& word : m_Words)
            m_Pointers.push_back(word.data());
        m_Pointers.push_back(nullptr);
    }
    int Count() const { return static_cast<int>(m_Words.size()); }
    // The first `argc` words, as the parsing left them.
    std::vector<std::string> Left(int argc) const { return {m_Pointers.begin(), m_Pointers.begin() + argc}; }

    std::vector<std::string> m_Words;
    std::vector<char*> m_Pointers;
};
