#pragma once
// A capture cut into slices for other processes or machines: slice K of N renders its part of
// the range into a folder of frames, a piece, with a note of what it holds and no sound; the
// join takes the pieces of all N slices in order into any capture target and adds the sound of
// the whole range once, so that the result is the capture one process would have made.
#include "Application/CKCommandLine.h"

#include <cstdint>
#include <string>
#include <vector>

// What a piece holds, written beside its frames as kPieceNoteName.
struct sPieceNote {
    // The program's version and revision: pieces join only when one build made them all.
    std::string build;
    int slice = 0;
    int slices = 0;
    int fps = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    // The whole range on the grid: its first frame and its count.
    std::int64_t rangeFirst = 0;
    std::int64_t rangeFrames = 0;
    // This piece's frames: the index of its first in the range, and how many it holds.
    std::int64_t first = 0;
    std::int64_t frames = 0;

    std::string Text() const;
    // False with the reason for a note that is not one of ours.
    bool Parse(const std::string& text, std::string& error);
};

// A piece given to the join: its folder and its note.
struct sPiece {
    std::string folder;
    sPieceNote note;
};

inline constexpr const char* kPieceNoteName = "piece.txt";

// The frames [first, end) of a range of `frames` that slice `slice` (1 to `slices`) holds:
// consecutive slices meet without a gap, sizes differ by one frame at most.
void SliceBounds(std::int64_t frames, int slice, int slices, std::int64_t& first,
                 std::int64_t& end);
// The build a piece note names.
std::string PieceBuild();
// Pieces given in any order, put in slice order and checked against each other: one build, one
// range, every slice once, each whole. Empty, or the message.
std::string CheckPieces(std::vector<sPiece>& pieces);

// 0; 1 with a message on standard error when the pieces do not make the range or the output
// cannot be made; 130 or 143 when a signal stopped it (what was joined is kept and finished).
int RunJoin(const sCommandLine& commandLine);
