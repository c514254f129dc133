/*
 * Builds log lines in memory and sends them as UTF-16 to a file descriptor. LogError and LogNotice
 * share one path: they find the process log and pass it the message and its place through Write;
 * LogError then offers the message to the first-error handler. Write does nothing until Open has
 * succeeded. The log's own failures go through a replaceable handler. The process-log pointer,
 * that handler and the line buffer are shared by the whole process.
 */
#include "Generic/CKLogFile.h"

#include "Generic/FilePath.h"
#include "Generic/ProgramFolders.h"

#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <utility>

namespace {

constexpr const char16_t* kMessageTitle = u"Logfile error";

void WriteToStandardError(const char16_t* title, const char16_t* text) {
    std::string line = CKWString(title).ToUtf8() + ": " + CKWString(text).ToUtf8() + "\n";
    std::fputs(line.c_str(), stderr);
}

// Not owned; the destructor of the registered log sets it back to null, so later errors find no
// log rather than a dead one.
CKLogFile* s_processLog = nullptr;
// Never null, because SetMessageBoxHandler swaps null for the default; ShowMessage relies on that
// and calls it unchecked.
CKLogFile::MessageBoxHandler s_messageBox = &WriteToStandardError;

void ShowMessage(const char16_t* text) {
    s_messageBox(kMessageTitle, text);
}

// Shared by every write so that its storage is kept from line to line; the log is written from
// the main thread only.
CKWString& LineBuffer() {
    static CKWString buffer;
    return buffer;
}

// A single write may take fewer bytes than asked, so the loop moves on by what was taken: of 10
// bytes with 4 written, the next call gets the remaining 6.
bool WriteAll(int file, const void* data, std::size_t size) {
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        ssize_t written = ::write(file, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

bool WriteUtf16LittleEndian(int file, const char16_t* text, std::int32_t count) {
    if constexpr (std::endian::native == std::endian::little) {
        return WriteAll(file, text, static_cast<std::size_t>(count) * sizeof(char16_t));
    } else {
        std::string bytes;
        bytes.reserve(static_cast<std::size_t>(count) * 2);
        for (std::int32_t i = 0; i < count; ++i) {
            bytes += static_cast<char>(text[i] & 0xFF);
            bytes += static_cast<char>(text[i] >> 8);
        }
        return WriteAll(file, bytes.data(), bytes.size());
    }
}

// strftime output is ASCII for these pictures.
bool FormatTime(const std::tm& time, const char* picture, CKWString& out) {
    char text[64];
    std::size_t length = std::strftime(text, sizeof text, picture, &time);
    // strftime gives 0 when the text does not fit, and the array's content is then unspecified, so
    // out is left as it was.
    if (length == 0) {
        return false;
    }
    out.Append(CKWString(text));
    return true;
}

bool BuildUtcName(const CKWString& prefix, CKWString& name) {
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    if (now == static_cast<std::time_t>(-1) || !gmtime_r(&now, &utc)) {
        return false;
    }
    CKWString result(prefix);
    if (!FormatTime(utc, "%Y_%m_%d", result)) {
        return false;
    }
    result.Append(u'_');
    if (!FormatTime(utc, "%H_%M_%S", result)) {
        return false;
    }
    result.Append(u".log");
    name = result;
    return true;
}

// Others may read the log while the run goes on. On failure the path and the reason are added
// to `failures`, a line each.
int CreateLogFile(const std::string& path, std::string& failures) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (file < 0) {
        failures += "\n" + path + ": " + std::strerror(errno);
    }
    return file;
}

bool HasFolder(const CKWString& name) {
    for (std::int32_t i = 0; i < name.GetLength(); ++i) {
        if (name[i] == u'\\' || name[i] == u'/') {
            return true;
        }
    }
    return false;
}

} // namespace

CKLogFile::CKLogFile(const char16_t* fileName)
    : m_namePrefix(), m_fileName(fileName), m_file(-1), m_timeStamps(true) {}

CKLogFile::~CKLogFile() {
    Close();
    if (s_processLog == this) {
        s_processLog = nullptr;
    }
    m_fileName.Release();
    m_namePrefix.Release();
}

KResult CKLogFile::Open() {
    if (IsOpen()) {
        Close();
    }
    if (m_fileName.IsEmpty() && !BuildUtcName(m_namePrefix, m_fileName)) {
        m_fileName.Empty();
        ShowMessage(u"Could not create logfile!\nLogging disabled.");
        return E_FAIL;
    }
    const bool placedByUs = !HasFolder(m_fileName);
    // Kept apart because m_fileName gets the folder put before it below, while the second attempt
    // needs the plain name again.
    const CKWString bareName = m_fileName;
    if (placedByUs) {
        std::string folder = WritableFolder();
        if (folder.empty()) {
            ShowMessage(u"Could not get module filename!\nLogging disabled.");
            return E_FAIL;
        }
        m_fileName = CKWString::FromUtf8(folder) + bareName;
    }
    std::string path = ToNativePath(m_fileName);
    std::string failures;
    m_file = CreateLogFile(path, failures);
    // A log of ours that cannot go beside the program (read-only, or a folder of that name) goes
    // where it would if the program's folder could not be written at all.
    if (m_file < 0 && placedByUs) {
        const std::string stateFolder = StateFolder();
        // If both folders are the same, a second try would only repeat the first and list its
        // failure twice.
        if (stateFolder != WritableFolder()) {
            path = ToNativePath(CKWString::FromUtf8(stateFolder) + bareName);
            m_file = CreateLogFile(path, failures);
        }
    }
    m_fileName = CKWString::FromUtf8(path);
    if (m_file < 0) {
        ShowMessage((u"Could not create requested logfile!\nLogging disabled." +
                     CKWString::FromUtf8(failures))
                        .c_str());
        return E_FAIL;
    }
    // U+FEFF with its low byte first, the same order WriteUtf16LittleEndian uses for the text.
    static const unsigned char kByteOrderMark[2] = {0xFF, 0xFE};
    if (!WriteAll(m_file, kByteOrderMark, sizeof kByteOrderMark)) {
        ShowMessage(u"Could not write to requested logfile!");
    }
    WriteStamped(u" New Logging Session started");
    return S_OK;
}

// Forces the stamp on for the session lines, whatever SetTimeStamps chose, then puts the caller's
// choice back.
void CKLogFile::WriteStamped(const char16_t* text) {
    bool timeStamps = m_timeStamps;
    m_timeStamps = true;
    Write(text);
    m_timeStamps = timeStamps;
}

void CKLogFile::Write(const char16_t* text) {
    if (!IsOpen()) {
        return;
    }
    CKWString& line = LineBuffer();
    line.Assign(text);
    if (m_timeStamps) {
        std::time_t now = std::time(nullptr);
        std::tm local{};
        CKWString stamp;
        // Without a usable local time the line still goes out, only unstamped. Otherwise "ready"
        // becomes "14:05:09 ready", the space coming from the picture.
        if (localtime_r(&now, &local) && FormatTime(local, "%H:%M:%S ", stamp)) {
            line.Insert(0, stamp.c_str());
        }
    }
    // The pointer is into the shared buffer, which the append below and the next Write change, so
    // a handler that keeps the text must copy it.
    if (m_echo) {
        m_echo(line.c_str());
    }
    line.Append(u"\r\n");
    if (!WriteUtf16LittleEndian(m_file, line.c_str(), line.GetLength())) {
        ShowMessage(u"Could not write to requested logfile!");
    }
}

void CKLogFile::Close() {
    if (!IsOpen()) {
        return;
    }
    // Must come before the descriptor is closed, since Write needs an open file. A second Close
    // returns above, so the end line is not written twice.
    WriteStamped(u" Logging Session has ended");
    if (::close(m_file) != 0) {
        ShowMessage(u"Could not close handle to requested logfile!\nHandle will remain unclosed.");
    }
    // Forgotten even when close failed, so the number is not closed again after the system may
    // have given it to another file.
    m_file = -1;
}

void CKLogFile::SetProcessLog(CKLogFile* log) {
    s_processLog = log;
}

CKLogFile* CKLogFile::GetProcessLog() {
    return s_processLog;
}

void CKLogFile::SetMessageBoxHandler(MessageBoxHandler handler) {
    s_messageBox = handler ? handler : &WriteToStandardError;
}

namespace {

// The message and the place it was raised, as two lines; the log they went to, or null.
CKLogFile* WriteLogEntry(const char16_t* function, const char16_t* message, const char* sourceFile,
                         int line, CKWString& text) {
    CKLogFile* log = CKLogFile::GetProcessLog();
    if (!log) {
        return nullptr;
    }
    text.Reserve(1024, false);
    // The message is an argument rather than the format, so a percent sign in it stays plain text.
    text.Format(u"%s", message);
    log->Write(text.c_str());

    CKWString place;
    place.Reserve(1024, false);
    place.Format(u" -- (Func %s on Line %i in %hs)", function, line, sourceFile);
    log->Write(place.c_str());
    return log;
}

} // namespace

void LogError(const char16_t* function, const char16_t* message, const char* sourceFile, int line) {
    CKWString text;
    CKLogFile* log = WriteLogEntry(function, message, sourceFile, line, text);
    if (!log) {
        return;
    }
    // Both lines have gone to the log by now, and the handler is taken out before it runs, so an
    // error logged from inside it does not call it a second time.
    if (const CKLogFile::ErrorHandler show = log->TakeFirstErrorHandler()) {
        show(text.c_str());
    }
}

void LogNotice(const char16_t* function, const char16_t* message, const char* sourceFile,
               int line) {
    CKWString text;
    WriteLogEntry(function, message, sourceFile, line, text);
}

CKLogFile::ErrorHandler CKLogFile::TakeFirstErrorHandler() {
    return std::exchange(m_firstErrorHandler, nullptr);
}

// m_log is declared before m_held and so is set first, which the second initializer needs. With
// nested holds the inner one finds no handler and holds null.
CKFirstErrorHold::CKFirstErrorHold()
    : m_log(CKLogFile::GetProcessLog()), m_held(m_log ? m_log->TakeFirstErrorHandler() : nullptr) {}

CKFirstErrorHold::~CKFirstErrorHold() {
    // The process log is the same one for a hold's whole life (it is set once per run).
    if (m_log && m_held) {
        m_log->SetFirstErrorHandler(m_held);
    }
}
