#pragma once
// The readable source of the camera path: shots (spline sets) of keys, each key a beat with a
// camera position and three angles in degrees; a value may be left out ("-") so that an axis has
// no key there. Turned into camera splines the way the engine keeps them, and back.
#include "Timeline/sSliceList.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace CameraScript {

// Columns of a key line, in the order they are written: x y z rx ry rz.
enum Column : int { kX, kY, kZ, kRx, kRy, kRz, kColumnCount };

struct Key {
    double beat = 0.0;
    std::array<std::optional<double>, kColumnCount> values;
    int line = 0;
};

struct Shot {
    std::int32_t set = 0;
    std::string title;
    std::vector<Key> keys;
    int line = 0;
};

struct Script {
    double tempo = 183.0;
    std::vector<Shot> shots;
};

// Parses and checks a source text. False with "line N: ..." in error on the first fault.
bool Parse(const std::string& text, Script* script, std::string* error);

// Seconds of a beat at the tempo, as the slices store them.
float BeatToSeconds(double beat, double tempo);
// Radians of an angle in degrees, as the slices store them.
float DegreesToRadians(double degrees);

// Appends the six camera splines of every shot to the list, in shot order and within a shot in
// the engine's set order (rx, ry, rz, x, y, z). Each axis is one Catmull-Rom slice through its
// keys, made with the engine's own slice operations.
void BuildSplines(const Script& script, sSliceList* list);

// The source text of the camera splines of a list. False with a reason when the list holds
// something the source cannot say (a spline outside a set, two splines of one kind in a set, a
// mode other than Catmull-Rom, a colour other than its kind's, a disabled spline, keys that do
// not join up), so that nothing an author made is dropped without a word.
bool Write(const sSliceList* list, double tempo, std::string* text, std::string* error);

} // namespace CameraScript
