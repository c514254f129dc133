/*
 * Writes and reads the notes of capture pieces and joins the pieces into one output. The join
 * reads every note, sorts the pieces and checks them against each other, against this build and
 * against the files on disk, and only then prepares the output. After that the pieces act as a
 * frame source for the ordinary capture loop, with frames decoded ahead on other threads and
 * handed over in order. The decoding relies on the slice order and the unbroken coverage that
 * CheckPieces establishes, so it must not run on unchecked pieces.
 */
#include "Offline/CKCapturePieces.h"

#include "Application/CKMusic.h"
#include "Application/ProgramVersion.h"
#include "Generic/CKLogFile.h"
#include "Offline/CKCaptureChecks.h"
#include "Offline/CKCaptureLoop.h"
#include "Offline/CKCaptureRun.h"
#include "Offline/CKCaptureStop.h"
#include "Offline/CKCaptureTarget.h"
#include "Offline/CKOfflineRun.h"

#include <algorithm>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

// Parse compares the whole first line with this text, so changing it makes notes already written
// unreadable.
constexpr const char* kNoteTitle = "kvt capture piece 1";

void Fail(const std::string& text) {
    std::fprintf(stderr, "kvt: %s\n", text.c_str());
    KVT_LOG_ERROR(u"Join", CKWString::FromUtf8(text));
}

// The frames of the pieces, in order, as the range's frames. A PNG takes longer to decode than
// the encoder takes a frame, so a few frames ahead are decoded at once on threads of their own.
class CKPieceFrames : public CKFrameSource {
public:
    // Keeps a reference to the vector, which must outlive this object and stay unchanged.
    // hardware_concurrency may return 0 when the number is unknown; the clamp then gives 1, so
    // Take always has a decode to wait for.
    explicit CKPieceFrames(const std::vector<sPiece>& pieces)
        : m_pieces(pieces),
          m_ahead(std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kMostAhead)) {
        for (const sPiece& piece : m_pieces) {
            m_total += piece.note.frames;
        }
    }
    // Decodes still running read m_pieces through `this`, so they are waited for before the
    // members go. Some are left when the loop ends early, on a signal or a failed write.
    ~CKPieceFrames() override {
        for (auto& pending : m_pending) {
            pending.wait();
        }
    }
    CKPieceFrames(const CKPieceFrames&) = delete;
    CKPieceFrames& operator=(const CKPieceFrames&) = delete;

    // Tops up the window of decodes, then hands out the oldest. With m_ahead at 8, index 0 starts
    // frames 0 to 7 and index 1 adds frame 8. The front of the queue is taken without looking at
    // `index`, so calls must run 0, 1, 2 without skipping or repeating.
    bool Take(std::int64_t index, Platform::Image& frame, std::string& error) override {
        while (m_next < m_total && m_next < index + static_cast<std::int64_t>(m_ahead)) {
            m_pending.push_back(
                std::async(std::launch::async, &CKPieceFrames::Decode, this, m_next));
            ++m_next;
        }
        // Nothing is pending once every frame has been handed out, so asking past the end is an
        // error instead of a get() on no future.
        if (m_pending.empty()) {
            error = "the pieces hold no frame " + std::to_string(index);
            return false;
        }
        // Blocks until this frame is decoded. Later ones may be ready sooner, but the queue keeps
        // them in order.
        sDecoded decoded = m_pending.front().get();
        m_pending.pop_front();
        error = std::move(decoded.error);
        frame = std::move(decoded.frame);
        return error.empty();
    }

private:
    // Frames decoded at once: more keep no encoder busier, and each holds a whole picture.
    static constexpr std::size_t kMostAhead = 8;

    struct sDecoded {
        Platform::Image frame;
        std::string error;
    };

    // Runs on several threads at once and only reads m_pieces. The piece is the first whose end
    // lies past `index`, which needs them in slice order. With 100 frames in 3 slices, index 40
    // lies in the second, which starts at 33, so its file is frame_000007.png.
    sDecoded Decode(std::int64_t index) const {
        const sPiece* piece = &m_pieces.back();
        for (const sPiece& candidate : m_pieces) {
            if (index < candidate.note.first + candidate.note.frames) {
                piece = &candidate;
                break;
            }
        }
        const fs::path path = fs::path(piece->folder) / CaptureFrameName(index - piece->note.first);
        sDecoded decoded;
        // The size is compared with the note as well, so a picture of another size stops the join
        // instead of reaching the target.
        if (Failed(decoded.frame.ReadPng(path.string())) ||
            decoded.frame.GetWidth() != static_cast<std::uint32_t>(piece->note.width) ||
            decoded.frame.GetHeight() != static_cast<std::uint32_t>(piece->note.height)) {
            decoded.error = "cannot read the frame " + path.string() +
                            " (missing, damaged or not " + std::to_string(piece->note.width) + "x" +
                            std::to_string(piece->note.height) + ")";
        }
        return decoded;
    }

    const std::vector<sPiece>& m_pieces;
    std::size_t m_ahead;
    std::int64_t m_total = 0;
    std::int64_t m_next = 0;
    std::deque<std::future<sDecoded>> m_pending;
};

bool ReadNote(const std::string& folder, sPieceNote& note, std::string& error) {
    std::ifstream in(fs::path(folder) / kPieceNoteName);
    if (!in) {
        error = folder + " is no piece of a capture (it has no " + kPieceNoteName +
                "; make pieces with kvt --capture DIR --slice K/N)";
        return false;
    }
    std::stringstream text;
    text << in.rdbuf();
    if (!note.Parse(text.str(), error)) {
        error = folder + "/" + kPieceNoteName + ": " + error;
        return false;
    }
    return true;
}

// Every frame the note counts is there, before the first is joined.
std::string CheckPieceFrames(const sPiece& piece) {
    // Files are numbered from 0 within each piece, not by their place in the range. Only their
    // presence is tested here; damage shows when Decode reads them.
    for (std::int64_t i = 0; i < piece.note.frames; ++i) {
        const fs::path path = fs::path(piece.folder) / CaptureFrameName(i);
        std::error_code failure;
        if (!fs::is_regular_file(path, failure)) {
            return piece.folder + " lacks its frame " + path.filename().string();
        }
    }
    return {};
}

} // namespace

// Writes the title and six keyed lines; Parse counts on that number, so a new required line has to
// be added in both.
std::string sPieceNote::Text() const {
    std::ostringstream out;
    out << kNoteTitle << "\nbuild " << build << "\nslice " << slice << "/" << slices << "\nfps "
        << fps << "\nsize " << width << "x" << height << "\nrange " << rangeFirst << " "
        << rangeFrames << "\nframes " << first << " " << frames << "\n";
    return out.str();
}

bool sPieceNote::Parse(const std::string& text, std::string& error) {
    std::istringstream in(text);
    std::string line;
    if (!std::getline(in, line) || line != kNoteTitle) {
        error = "not a note of a capture piece";
        return false;
    }
    int found = 0;
    // Lines may come in any order, and unknown keys are skipped without being counted. A known key
    // with unreadable values ends the parse at once.
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        char separator = 0;
        bool read = false;
        if (key == "build") {
            // Takes the rest of the line, since a build may hold a space between version and
            // revision.
            read = static_cast<bool>(std::getline(fields >> std::ws, build));
        } else if (key == "slice") {
            read = static_cast<bool>(fields >> slice >> separator >> slices) && separator == '/';
        } else if (key == "fps") {
            read = static_cast<bool>(fields >> fps);
        } else if (key == "size") {
            read = static_cast<bool>(fields >> width >> separator >> height) && separator == 'x';
        } else if (key == "range") {
            read = static_cast<bool>(fields >> rangeFirst >> rangeFrames);
        } else if (key == "frames") {
            read = static_cast<bool>(fields >> first >> frames);
        } else {
            continue;
        }
        if (!read) {
            error = "cannot read the line \"" + line + "\"";
            return false;
        }
        ++found;
    }
    // `frames` may be 0: with fewer frames than slices some slices are empty, as slice 1 of 3 over
    // 2 frames is.
    if (found != 6 || slices < 1 || slice < 1 || slice > slices || fps < 1 || width < 1 ||
        height < 1 || rangeFrames < 1 || first < 0 || frames < 0) {
        error = "the note is incomplete or its values impossible";
        return false;
    }
    return true;
}

void SliceBounds(std::int64_t frames, int slice, int slices, std::int64_t& first,
                 std::int64_t& end) {
    // Multiplying before dividing spreads the remainder, and the end of one slice is the same
    // expression as the start of the next. 100 frames in 3 slices give [0, 33), [33, 66) and [66,
    // 100).
    first = frames * (slice - 1) / slices;
    end = frames * slice / slices;
}

std::string PieceBuild() {
    const std::string revision = ProgramRevision();
    return std::string(ProgramVersion()) + (revision.empty() ? "" : " " + revision);
}

std::string CheckPieces(std::vector<sPiece>& pieces) {
    if (pieces.empty()) {
        return "--join needs the pieces to join";
    }
    // Sorts the caller's own vector; RunJoin and the decoding use that order afterwards. `one` is
    // bound after the sort, since sorting would put another piece behind the reference.
    std::sort(pieces.begin(), pieces.end(),
              [](const sPiece& a, const sPiece& b) { return a.note.slice < b.note.slice; });
    const sPieceNote& one = pieces.front().note;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const sPieceNote& note = pieces[i].note;
        const std::string& name = pieces[i].folder;
        if (note.build != one.build) {
            return name + " was made by kvt " + note.build + ", " + pieces.front().folder +
                   " by kvt " + one.build + ": pieces join only when one build made them all";
        }
        if (note.slices != one.slices || note.fps != one.fps || note.width != one.width ||
            note.height != one.height || note.rangeFirst != one.rangeFirst ||
            note.rangeFrames != one.rangeFrames) {
            return name + " is a piece of another capture than " + pieces.front().folder +
                   " (its slices, frame rate, size or range differ)";
        }
        // Asked before the position test, so that slices 1, 2, 2 are reported as a duplicate and
        // not as slice 3 missing.
        if (i > 0 && note.slice == pieces[i - 1].note.slice) {
            return name + " and " + pieces[i - 1].folder + " are both slice " +
                   std::to_string(note.slice) + "/" + std::to_string(note.slices);
        }
        // Slices count from 1 and positions from 0. Given 1 and 3 of 3, position 1 finds slice 3,
        // and slice 2/3 is named as missing.
        if (note.slice != static_cast<int>(i) + 1) {
            return "slice " + std::to_string(i + 1) + "/" + std::to_string(one.slices) +
                   " is missing";
        }
        std::int64_t first = 0;
        std::int64_t end = 0;
        SliceBounds(note.rangeFrames, note.slice, note.slices, first, end);
        // The bounds are worked out afresh from the range instead of trusting the note. A wrong
        // start or too many frames means another slice; too few, tested next, means a capture that
        // did not finish.
        if (note.first != first || note.frames > end - first) {
            return name + " does not hold the frames of slice " + std::to_string(note.slice) + "/" +
                   std::to_string(note.slices);
        }
        if (note.frames < end - first) {
            return name + " holds " + std::to_string(note.frames) + " of the " +
                   std::to_string(end - first) + " frames of its slice (an unfinished capture)";
        }
    }
    // The loop finds only gaps in front of a piece that was given. Slices 1 and 2 of 3 pass it,
    // and the missing last one shows here in the count.
    if (static_cast<int>(pieces.size()) != one.slices) {
        return "slice " + std::to_string(pieces.size() + 1) + "/" + std::to_string(one.slices) +
               " is missing";
    }
    return {};
}

int RunJoin(const sCommandLine& commandLine) {
    std::vector<sPiece> pieces;
    std::string error;
    for (const std::string& folder : commandLine.joinPieces) {
        sPiece piece{folder, {}};
        if (!ReadNote(folder, piece.note, error)) {
            Fail(error);
            return 1;
        }
        pieces.push_back(std::move(piece));
    }
    std::string problem = CheckPieces(pieces);
    // One branch is a temporary, so this is a copy of the first note, or a blank one, kept alive
    // by the reference. The blank one is never joined: an empty list already has its problem.
    const sPieceNote& note = pieces.empty() ? sPieceNote() : pieces.front().note;
    // CheckPieces compares the pieces only with each other; this compares them with the running
    // program.
    if (problem.empty() && note.build != PieceBuild()) {
        problem = "the pieces were made by kvt " + note.build + ", this is kvt " + PieceBuild() +
                  ": join them with the build that made them";
    }
    for (std::size_t i = 0; i < pieces.size() && problem.empty(); ++i) {
        problem = CheckPieceFrames(pieces[i]);
    }
    // The output last: a capture folder is made by its check.
    const eCaptureKind kind = CaptureKindOf(commandLine.captureTarget);
    std::string ffmpeg;
    if (problem.empty()) {
        problem = CheckCaptureTarget(commandLine.captureTarget, commandLine.overwrite, kind,
                                     note.width, note.height, ffmpeg);
    }
    if (!problem.empty()) {
        Fail(problem);
        return 1;
    }
    const CKCaptureStop stop;
    CKMusic music;
    LoadOfflineMusic(music);
    // The range is that of the whole capture, not of one slice, so the loop asks for the sound of
    // all the joined frames in a single run.
    sCaptureRange range;
    range.firstFrame = note.rangeFirst;
    range.fps = note.fps;
    range.frames = note.rangeFrames;
    std::unique_ptr<CKCaptureTarget> target =
        MakeCaptureTarget(commandLine, kind, ffmpeg, note.width, note.height, range, music);
    if (!target->Open(error)) {
        Fail(error);
        return 1;
    }
    CKPieceFrames frames(pieces);
    const sCaptureLoopEnd end =
        RunCaptureLoop(frames, *target, range, music, commandLine.settings.mute != 0, stop);
    return FinishCapture(*target, end, commandLine.captureTarget, range.fps);
}
