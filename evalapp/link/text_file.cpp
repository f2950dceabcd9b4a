#include "evalapp/link/text_file.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "common/errors.h"

namespace qx::app {

namespace {

// The characters of bytes 0x80..0x9F; 0 where the code page assigns none. Bytes 0xA0..0xFF are
// the code points of the same number.
constexpr std::array<char32_t, 32> kHighControls = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                                    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char byteOf(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (size_t i = 0; i < kHighControls.size(); ++i)
        if (kHighControls[i] != 0 && kHighControls[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

std::string toWindows1252(std::string_view utf8)
{
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b < 0x80) {
            out += static_cast<char>(b);
            ++i;
            continue;
        }
        // The continuation bytes a lead byte asks for, and the range of the first of them, which
        // leaves out overlong forms (C0, C1, E0 80..9F, F0 80..8F), surrogates (ED A0..BF) and
        // code points above U+10FFFF (F4 90..BF, F5..FF).
        int extra = 0;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (b >= 0xC2 && b <= 0xDF) {
            extra = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            extra = 2;
            if (b == 0xE0) low = 0xA0;
            if (b == 0xED) high = 0x9F;
        } else if (b >= 0xF0 && b <= 0xF4) {
            extra = 3;
            if (b == 0xF0) low = 0x90;
            if (b == 0xF4) high = 0x8F;
        }
        // An invalid sequence (a byte that starts none, or a start with the continuation bytes
        // that fit it up to the first that does not) is one "?"; the byte that did not fit
        // starts the next character.
        char32_t c = b & (0x3F >> extra);
        size_t length = 1;
        for (; extra > 0 && length <= static_cast<size_t>(extra) && i + length < utf8.size(); ++length) {
            const auto cont = static_cast<unsigned char>(utf8[i + length]);
            if (cont < low || cont > high) break;
            c = (c << 6) | (cont & 0x3F);
            low = 0x80;
            high = 0xBF;
        }
        out += extra > 0 && length == static_cast<size_t>(extra) + 1 ? byteOf(c) : '?';
        i += length;
    }
    return out;
}

std::string fromWindows1252(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        char32_t c = b;
        if (b >= 0x80 && b < 0xA0) c = kHighControls[b - 0x80] ? kHighControls[b - 0x80] : 0xFFFD;
        appendUtf8(out, c);
    }
    return out;
}

void replaceFile(const std::string& path, std::string_view bytes)
{
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path temp = target;
    temp += ".tmp";
    std::error_code ec;
    // A name the system cannot look at (too long, a folder that cannot be searched) is a file
    // that cannot be written, not an error of another kind.
    for (int n = 1; fs::exists(temp, ec); ++n) {
        temp = target;
        temp += ".tmp" + std::to_string(n);
    }
    if (ec) throw AutomationError(ErrorCode::PathFileAccess, path);
    bool written = false;
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
            out.flush();
            written = static_cast<bool>(out);
        }
    }
    if (written) fs::rename(temp, target, ec);
    if (!written || ec) {
        fs::remove(temp, ec);
        throw AutomationError(ErrorCode::PathFileAccess, path);
    }
}

std::string readWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw AutomationError(ErrorCode::FileNotFound, path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

void AppendFile::open(const std::string& path)
{
    close();
    file_ = std::fopen(path.c_str(), "ab");
    if (!file_) throw AutomationError(ErrorCode::PathFileAccess, path);
}

void AppendFile::writeLine(std::string_view bytes)
{
    if (!file_) throw AutomationError(ErrorCode::PathFileAccess);
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size() &&
                    std::fwrite(kLineEnd, 1, 2, file_) == 2 && std::fflush(file_) == 0;
    if (!ok) throw AutomationError(ErrorCode::PathFileAccess);
}

void AppendFile::close()
{
    if (!file_) return;
    std::fclose(file_);
    file_ = nullptr;
}

}  // namespace qx::app
