#pragma once
// The run's text log: UTF-16 little-endian with a byte-order mark, one time-stamped line per
// write, CR LF line ends. Every line goes straight to the file, so the log survives a crash.
// Failures of the log itself are shown to the user once and switch logging off; they never stop
// the program.
#include "Generic/CKWString.h"
#include "Generic/ResultCodes.h"

class CKLogFile {
public:
    using MessageBoxHandler = void (*)(const char16_t* title, const char16_t* text);
    using ErrorHandler = void (*)(const char16_t* text);
    using EchoHandler = void (*)(const char16_t* line);

    // A name without a folder lands beside the executable; an empty one is made from the UTC
    // date and time when the file is opened.
    explicit CKLogFile(const char16_t* fileName);
    ~CKLogFile();
    CKLogFile(const CKLogFile&) = delete;
    CKLogFile& operator=(const CKLogFile&) = delete;

    // Creates (or replaces) the file and writes the session-start line.
    KResult Open();
    // One line; does nothing while the file is not open.
    void Write(const char16_t* text);
    // Writes the session-end line and closes the file.
    void Close();

    bool IsOpen() const { return m_file >= 0; }
    const CKWString& GetFileName() const { return m_fileName; }
    void SetNamePrefix(const char16_t* prefix) { m_namePrefix = prefix; }
    bool GetTimeStamps() const { return m_timeStamps; }
    void SetTimeStamps(bool timeStamps) { m_timeStamps = timeStamps; }

    // Called with the first message LogError writes after it is set, once: a run with a window
    // shows it to a user who may never open the log. Null switches it off.
    void SetFirstErrorHandler(ErrorHandler handler) { m_firstErrorHandler = handler; }
    // Also gets every line written, time stamp included and line end left off: a run whose file
    // nobody sees (a browser's) shows its log where its viewers look. Null switches it off.
    void SetEchoHandler(EchoHandler handler) { m_echo = handler; }
    // Hands the first-error handler over, once.
    ErrorHandler TakeFirstErrorHandler();

    // The process-wide log that LogError writes to (null: logging off). The entry point sets it.
    static void SetProcessLog(CKLogFile* log);
    static CKLogFile* GetProcessLog();
    // Where the log's own failures are shown; null restores the default, which writes
    // "title: text" to standard error.
    static void SetMessageBoxHandler(MessageBoxHandler handler);

private:
    void WriteStamped(const char16_t* text);

    CKWString m_namePrefix;
    CKWString m_fileName;
    int m_file;
    bool m_timeStamps;
    ErrorHandler m_firstErrorHandler = nullptr;
    EchoHandler m_echo = nullptr;
};

// Writes the message and then the place it was raised as two lines of the process-wide log.
void LogError(const char16_t* function, const char16_t* message, const char* sourceFile, int line);
inline void LogError(const char16_t* function, const CKWString& message, const char* sourceFile,
                     int line) {
    LogError(function, message.c_str(), sourceFile, line);
}

// Written as LogError writes, for what the run says of itself rather than a failure: it never
// reaches the first-error handler, so it neither stops a windowed run at a message box nor takes
// the place of the failure that box is kept for.
void LogNotice(const char16_t* function, const char16_t* message, const char* sourceFile,
               int line);

// While it lives, failures still go to the process log but none reaches the first-error handler,
// which is given back when it ends. For failures the user has just caused and is answered about
// where they look (a file an author saved, answered in the console): the box kept for a viewer's
// broken media would stop the run and say the opposite of the console.
class CKFirstErrorHold {
public:
    CKFirstErrorHold();
    ~CKFirstErrorHold();
    CKFirstErrorHold(const CKFirstErrorHold&) = delete;
    CKFirstErrorHold& operator=(const CKFirstErrorHold&) = delete;

private:
    CKLogFile* m_log;
    CKLogFile::ErrorHandler m_held;
};

#define KVT_LOG_ERROR(function, message) LogError((function), (message), __FILE__, __LINE__)
#define KVT_LOG_NOTICE(function, message) LogNotice((function), (message), __FILE__, __LINE__)
