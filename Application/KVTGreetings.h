#pragma once
// The greeted groups, in the order they are greeted: the tag each one is painted from and the
// name a text writer shows for it. Generated at configure time from media/greetings/names.txt.
#include <cstdint>

constexpr std::int32_t kGreetingsCount = 81;

// "tags\<file>.bin", the path of each group's tag beside the program.
extern const char16_t* const kGreetingsTagFiles[kGreetingsCount];
// The display names, in the same order.
extern const char16_t* const kGreetingsNames[kGreetingsCount];
