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
        int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
        if (extra < 0 || i + static_cast<size_t>(extra) >= utf8.size()) {
            out += '?';
            ++i;
            continue;
        }
        char32_t c = extra == 0 ? b : (b & (0x3F >> extra));
        bool valid = true;
        for (int k = 1; k <= extra; ++k) {
            const auto cont = static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]);
            if ((cont & 0xC0) != 0x80) valid = false;
            c = (c << 6) | (cont & 0x3F);
        }
        if (!valid) {
            out += '?';
            ++i;
            continue;
        }
        out += byteOf(c);
        i += static_cast<size_t>(extra) + 1;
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
