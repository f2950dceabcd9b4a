// The program's text files (register files and monitoring logs): Windows-1252 bytes, lines ending
// CR LF. Texts in the program state are UTF-8 and are converted at the file's edge.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

namespace qx::app {

inline constexpr const char* kLineEnd = "\r\n";

// UTF-8 text as Windows-1252 bytes; a character the code page lacks becomes "?", and so does
// each invalid UTF-8 sequence (overlong, a surrogate, above U+10FFFF, cut short, a stray byte).
std::string toWindows1252(std::string_view utf8);
// Windows-1252 bytes as UTF-8 text (the five unassigned bytes become U+FFFD).
std::string fromWindows1252(std::string_view bytes);

// Replaces the file at path with bytes in one step: the bytes go to a new file in the same
// folder, which is then renamed over path. On failure the file at path is as it was, no
// temporary file is left, and AutomationError PathFileAccess is thrown.
void replaceFile(const std::string& path, std::string_view bytes);

// The whole file; AutomationError FileNotFound when it cannot be read.
std::string readWholeFile(const std::string& path);

// A file opened for appending, written a line at a time; each line reaches the file before
// writeLine returns. Failures throw AutomationError PathFileAccess.
class AppendFile {
public:
    AppendFile() = default;
    ~AppendFile() { close(); }
    AppendFile(const AppendFile&) = delete;
    AppendFile& operator=(const AppendFile&) = delete;

    void open(const std::string& path);
    bool isOpen() const { return file_ != nullptr; }
    // Writes the bytes followed by CR LF and flushes them.
    void writeLine(std::string_view bytes);
    // Flushes and closes; nothing when not open. A failing close is not reported (the rows are
    // already flushed).
    void close();

private:
    std::FILE* file_ = nullptr;
};

}  // namespace qx::app
