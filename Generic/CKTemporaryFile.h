#pragma once
// A file written under a hidden temporary name beside its destination and renamed into place
// only when it is whole: a file that was there stays as it was until then, and a run that fails
// or is stopped leaves nothing behind. The temporary names are known process-wide, so that a
// signal that ends the run removes them too, wherever the run was.
#include <string>

class CKTemporaryFile {
public:
    CKTemporaryFile() = default;
    // Removes the temporary file when it was not put in place.
    ~CKTemporaryFile();
    CKTemporaryFile(const CKTemporaryFile&) = delete;
    CKTemporaryFile& operator=(const CKTemporaryFile&) = delete;

    // Makes ".NAME.kvt-XXXXXX.EXT" beside `destination`, open for writing, with the permissions
    // a new file of the user gets; false with the reason (the path and the system's words).
    bool Create(const std::string& destination, std::string& error);
    int Fd() const { return m_fd; }
    const std::string& Path() const { return m_path; }
    const std::string& Destination() const { return m_destination; }
    // False (errno set) when the system reports a write it could not finish at the close.
    bool CloseFd();
    // Renames it into place; false with the reason, the temporary file removed.
    bool Commit(std::string& error);
    // Removes it now; false with the reason when it could not be (its folder made read-only).
    bool Remove(std::string& error);

    // Removes every temporary file of the process that is not in place yet. Safe in a signal
    // handler: it only unlinks names kept in static storage.
    static void RemoveAllNow();
    // For runs that have no handlers of their own: SIGHUP, SIGINT and SIGTERM remove the
    // temporary files, then end the process as the signal would have; SIGXFSZ is ignored, so
    // that a write past the file-size limit fails (EFBIG) and is reported like any other.
    static void RemoveOnEndingSignals();

private:
    void Forget();

    std::string m_destination;
    std::string m_path;
    int m_fd = -1;
    // Where the name is kept for RemoveAllNow, or -1.
    int m_slot = -1;
};
