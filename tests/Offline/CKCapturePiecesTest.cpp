/*
 * Checks how a capture is cut into slices, how the note that goes with a piece is written and
 * read, and when pieces may be joined again. The slice bounds come first: the notes built here
 * take their first frame and length from them, and the join check compares each piece against the
 * same split. Broken notes are then made from a good one by changing one thing, so each refusal
 * has a single cause.
 */
#include "Offline/CKCapturePieces.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(CKCapturePiecesTest, SlicesCoverTheRangeWithoutGapOrOverlapInEvenParts) {
    struct Case {
        std::int64_t frames;
        int slices;
    };
    // The whole production at 30 frames/s in 8 slices, counts that do not divide, a slice each.
    for (const Case c : {Case{7380, 8}, Case{7, 3}, Case{5, 5}, Case{1, 1}, Case{14760, 7}}) {
        // Where the next slice has to begin. Each slice must start where the one before it ended
        // and the last must end at the frame count, which together rule out gaps and overlaps.
        std::int64_t next = 0;
        std::int64_t smallest = c.frames;
        std::int64_t largest = 0;
        for (int k = 1; k <= c.slices; ++k) {
            std::int64_t first = -1;
            std::int64_t end = -1;
            SliceBounds(c.frames, k, c.slices, first, end);
            EXPECT_EQ(first, next) << k << "/" << c.slices << " of " << c.frames;
            // Slices may differ by one frame at most: 7380 frames in 8 slices is 922.5 each, so
            // they hold 922 or 923.
            smallest = std::min(smallest, end - first);
            largest = std::max(largest, end - first);
            next = end;
        }
        EXPECT_EQ(next, c.frames) << c.slices << " slices of " << c.frames;
        EXPECT_LE(largest - smallest, 1) << c.slices << " slices of " << c.frames;
        EXPECT_GE(smallest, 1);
    }
}

// Builds the note of a complete slice of a range that starts at frame 600. Every note of a test
// shares the build, size and rate, so pieces differ only where a test changes them.
sPieceNote NoteOf(int slice, int slices, std::int64_t rangeFrames) {
    sPieceNote note;
    note.build = "0.1 abc123";
    note.slice = slice;
    note.slices = slices;
    note.fps = 30;
    note.width = 320;
    note.height = 180;
    note.rangeFirst = 600;
    note.rangeFrames = rangeFrames;
    std::int64_t end = 0;
    // The first frame is counted from the start of the range, not of the production: slice 2/3 of
    // 100 frames starts at 33, not 633, and ends before 66.
    SliceBounds(rangeFrames, slice, slices, note.first, end);
    note.frames = end - note.first;
    return note;
}

TEST(CKCapturePiecesTest, ANoteReadsBackAsWrittenAndAnythingElseIsRefused) {
    const sPieceNote written = NoteOf(2, 3, 100);
    sPieceNote read;
    std::string error;
    ASSERT_TRUE(read.Parse(written.Text(), error)) << error;
    EXPECT_EQ(read.Text(), written.Text());
    EXPECT_EQ(read.first, 33);
    EXPECT_EQ(read.frames, 33);

    const std::string text = written.Text();
    // If the text to replace were not in the note, find would return npos and replace would throw,
    // so a case that no longer matches the format fails instead of testing an unchanged note.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string changed = text;
        changed.replace(changed.find(from), from.size(), to);
        return changed;
    };
    for (const std::string& bad :
         {std::string(), std::string("frames 0 10\n"), replaced("kvt capture piece 1", "kvt"),
          replaced("slice 2/3", "slice 4/3"), replaced("slice 2/3", "slice 2-3"),
          replaced("size 320x180", "size 320"), replaced("fps 30\n", ""),
          replaced("range 600 100", "range 600 0"), replaced("frames 33 33", "frames x 33")}) {
        sPieceNote note;
        // Emptied for each case, so that a message left by an earlier one cannot pass for this
        // one's.
        error.clear();
        EXPECT_FALSE(note.Parse(bad, error)) << bad;
        EXPECT_FALSE(error.empty()) << bad;
    }
}

TEST(CKCapturePiecesTest, PiecesJoinOnlyAsEverySliceOfOneCaptureOnceAndWhole) {
    const auto pieces = [](std::vector<sPieceNote> notes) {
        std::vector<sPiece> given;
        for (const sPieceNote& note : notes) {
            given.push_back({"piece" + std::to_string(note.slice), note});
        }
        return given;
    };
    // Given in any order, put in slice order.
    std::vector<sPiece> whole = pieces({NoteOf(3, 3, 100), NoteOf(1, 3, 100), NoteOf(2, 3, 100)});
    // The check also sorts the list it is given, which is why it needs a list that can be changed
    // and why the order is looked at afterwards.
    EXPECT_EQ(CheckPieces(whole), "");
    EXPECT_EQ(whole[0].note.slice, 1);
    EXPECT_EQ(whole[2].note.slice, 3);

    sPieceNote otherBuild = NoteOf(2, 3, 100);
    otherBuild.build = "0.1 def456";
    sPieceNote unfinished = NoteOf(2, 3, 100);
    // Slice 2/3 should hold 33 frames; 32 stands for a capture that was stopped early.
    unfinished.frames -= 1;
    sPieceNote shifted = NoteOf(2, 3, 100);
    // The length stays right and only the start moves, from 33 to 34, so counting frames alone
    // would not notice it.
    shifted.first += 1;
    sPieceNote otherSize = NoteOf(2, 3, 100);
    otherSize.width = 640;
    struct Case {
        std::vector<sPieceNote> notes;
        const char* says;
    };
    // Each list has one thing wrong, and the text beside it is a part of the message expected. A
    // range of 101 frames or a split into 4 makes a note belong to another capture, while a
    // different build has a message of its own.
    const Case cases[] = {
        {{}, "needs the pieces"},
        {{NoteOf(1, 3, 100), NoteOf(3, 3, 100)}, "slice 2/3 is missing"},
        {{NoteOf(1, 3, 100), NoteOf(2, 3, 100)}, "slice 3/3 is missing"},
        {{NoteOf(1, 3, 100), NoteOf(2, 3, 100), NoteOf(2, 3, 100), NoteOf(3, 3, 100)},
         "are both slice 2/3"},
        {{NoteOf(1, 3, 100), NoteOf(2, 3, 101), NoteOf(3, 3, 100)}, "another capture"},
        {{NoteOf(1, 3, 100), NoteOf(2, 4, 100), NoteOf(3, 3, 100)}, "another capture"},
        {{NoteOf(1, 3, 100), otherSize, NoteOf(3, 3, 100)}, "another capture"},
        {{NoteOf(1, 3, 100), otherBuild, NoteOf(3, 3, 100)}, "one build"},
        {{NoteOf(1, 3, 100), unfinished, NoteOf(3, 3, 100)}, "holds 32 of the 33 frames"},
        {{NoteOf(1, 3, 100), shifted, NoteOf(3, 3, 100)}, "does not hold the frames of slice 2/3"},
    };
    for (const Case& c : cases) {
        std::vector<sPiece> given = pieces(c.notes);
        const std::string message = CheckPieces(given);
        EXPECT_NE(message.find(c.says), std::string::npos) << message;
    }
}

} // namespace
