/*
 * Gives a test a folder of its own, reads and writes whole files as bytes, and lets the process
 * log be read back as text. A CapturedLog puts its file into a TempFolder, so the folder is
 * declared first and then outlives the log.
 */
#pragma once
// Temporary folders, files and a captured process log for the timeline tests.
#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

// Can be made only while a test is running, since the folder is named after the current test. The
// folder goes with the object.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_path = std::filesystem::temp_directory_path() /
                 (std::string("kvt_tl_") + info->test_suite_name() + "_" + info->name() + "_" +
                  std::to_string(::getpid()));
        // Anything left under the same name is cleared, so the test starts with an empty folder.
        std::filesystem::remove_all(m_path);
        std::filesystem::create_directories(m_path);
    }
    ~TempFolder() { std::filesystem::remove_all(m_path); }
    std::string File(const std::string& name) const { return (m_path / name).string(); }
    CKWString WideFile(const std::string& name) const { return CKWString::FromUtf8(File(name)); }

private:
    std::filesystem::path m_path;
};

// A file that cannot be opened gives an empty vector and no error.
inline std::vector<std::uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    // Opening cuts an existing file to nothing first. The temporary stream closes at the end of
    // the statement, so the bytes can be read back straight afterwards.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Little-endian fields appended by hand, the way the files lay them out.
inline void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// The process log written to a temporary file for the duration of a test.
class CapturedLog {
public:
    explicit CapturedLog(const TempFolder& folder)
        : m_path(folder.File("test.log")), m_log(CKWString::FromUtf8(m_path).c_str()) {
        m_log.Open();
        CKLogFile::SetProcessLog(&m_log);
    }
    // Takes the log out of use before m_log is destroyed, or the process would keep a pointer to a
    // dead object.
    ~CapturedLog() { CKLogFile::SetProcessLog(nullptr); }
    // The log so far as UTF-8.
    std::string Text() const {
        const std::vector<std::uint8_t> bytes = ReadBytes(m_path);
        std::u16string wide;
        // Skips the first two bytes and joins the rest in pairs, low byte first: 41 00 becomes
        // 0x0041. An odd byte at the end is left out.
        for (std::size_t i = 2; i + 1 < bytes.size(); i += 2)
            wide.push_back(static_cast<char16_t>(bytes[i] | bytes[i + 1] << 8));
        return CKWString(wide.c_str()).ToUtf8();
    }

private:
    // Must stay before m_log, which is built from it.
    std::string m_path;
    CKLogFile m_log;
};
