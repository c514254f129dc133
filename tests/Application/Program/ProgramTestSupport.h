#pragma once
// Running the program from a test: one run at a time writes the log (the program's beside it in
// bin/, the runs inside the test process beside the test program), so runs of parallel tests take
// a lock first.
#include "Generic/ProgramFolders.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace kvt_test {

inline std::string ProgramDir() {
    return KVT_OUTPUT_DIR;
}

// The log of a run made inside the test process.
inline std::string InProcessLog() {
    return WritableFolder() + "demo.log";
}

class LogLock {
public:
    LogLock() : m_fd(open((ProgramDir() + "/.demo-log.lock").c_str(), O_CREAT | O_RDWR, 0644)) {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_EX);
        }
    }
    ~LogLock() {
        if (m_fd >= 0) {
            flock(m_fd, LOCK_UN);
            close(m_fd);
        }
    }
    LogLock(const LogLock&) = delete;
    LogLock& operator=(const LogLock&) = delete;

private:
    int m_fd;
};

inline std::string Quoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

struct sRun {
    int status = -1;
    std::string out;
    std::string err;
};

// Runs the program with the arguments (and `environment`, "NAME=value ..." put in front).
// Standard input comes from the file `input` when given.
inline sRun RunProgram(const std::vector<std::string>& arguments, const std::string& folder,
                       const std::string& environment = "", const std::string& input = "") {
    std::string command = std::string("env ") + environment + " " + Quoted(ProgramDir() + "/kvt");
    for (const std::string& argument : arguments) {
        command += ' ';
        command += Quoted(argument);
    }
    const std::string out = folder + "/stdout.txt";
    const std::string err = folder + "/stderr.txt";
    // Appended piece by piece: GCC 12 at -O3 misreads "text" + std::string as an overlapping copy.
    command += " <";
    command += Quoted(input.empty() ? std::string("/dev/null") : input);
    command += " >";
    command += Quoted(out);
    command += " 2>";
    command += Quoted(err);
    sRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.out = ReadFile(out);
    run.err = ReadFile(err);
    return run;
}

// The samples of a WAV's data chunk; false when the file is not one or the chunk is cut short.
inline bool WavData(const std::string& bytes, std::string& data) {
    if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0) {
        return false;
    }
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        std::uint32_t size = 0;
        std::memcpy(&size, bytes.data() + at + 4, 4);
        if (bytes.compare(at, 4, "data") == 0) {
            if (at + 8 + size > bytes.size()) {
                return false;
            }
            data = bytes.substr(at + 8, size);
            return true;
        }
        at += 8 + size + (size & 1);
    }
    return false;
}

// The data chunk of a 16-bit stereo WAV, in frames; -1 when the file is not one.
inline std::int64_t WavFrames(const std::string& bytes) {
    std::string data;
    return WavData(bytes, data) ? static_cast<std::int64_t>(data.size() / 4) : -1;
}

// The lines of a UTF-16 little-endian log after its byte-order mark, as UTF-8 (ASCII only).
inline std::vector<std::string> LogLines(const std::string& bytes, bool* hasMark) {
    *hasMark = bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
               static_cast<unsigned char>(bytes[1]) == 0xFE;
    std::string text;
    for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) {
        text += bytes[i];
    }
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2) {
        lines.push_back(text.substr(start, end - start));
    }
    return lines;
}

// What the shell command prints on standard output.
inline std::string Output(const std::string& command) {
    std::string text;
    std::FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) {
        return text;
    }
    char buffer[65536];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) > 0) {
        text.append(buffer, got);
    }
    pclose(pipe);
    return text;
}

struct sStreamFacts {
    long long frames = -1;
    double duration = -1.0;
};

// Frames counted by decoding, and the duration, of the file's first stream of that type.
inline sStreamFacts Probe(const std::filesystem::path& file, const char* type) {
    const std::string text = Output(
        std::string("ffprobe -v error -count_frames -select_streams ") + type +
        ":0 -show_entries stream=nb_read_frames,start_time,duration:stream_tags=DURATION -of "
        "default=noprint_wrappers=1 " +
        Quoted(file.string()));
    sStreamFacts facts;
    std::smatch match;
    if (std::regex_search(text, match, std::regex("nb_read_frames=([0-9]+)"))) {
        facts.frames = std::stoll(match[1]);
    }
    // MP4 gives the stream's duration in seconds; Matroska and WebM the time its last frame
    // ends as a tag "h:mm:ss.fraction", and the time its first begins.
    if (std::regex_search(text, match, std::regex("(^|\n)duration=([0-9.]+)"))) {
        facts.duration = std::stod(match[2]);
    } else if (std::regex_search(text, match, std::regex("DURATION=([0-9]+):([0-9]+):([0-9.]+)"))) {
        facts.duration =
            std::stod(match[1]) * 3600 + std::stod(match[2]) * 60 + std::stod(match[3]);
        if (std::regex_search(text, match, std::regex("start_time=(-?[0-9.]+)"))) {
            facts.duration -= std::stod(match[1]);
        }
    }
    return facts;
}

struct sRgbFrames {
    int width = 0;
    int height = 0;
    std::string bytes;
    const std::uint8_t* Frame(int index) const {
        return reinterpret_cast<const std::uint8_t*>(bytes.data()) +
               static_cast<std::size_t>(index) * width * height * 3;
    }
    int Count() const { return static_cast<int>(bytes.size() / (width * height * 3)); }
};

inline sRgbFrames DecodeVideo(const std::filesystem::path& file, int width, int height) {
    sRgbFrames frames{
        width, height,
        Output("ffmpeg -v error -i " + Quoted(file.string()) + " -f rawvideo -pix_fmt rgb24 -")};
    return frames;
}

} // namespace kvt_test
