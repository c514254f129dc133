// Linked into sanitizer builds only: the test programs and the program they run. LeakSanitizer
// looks for leaks at exit, when a library unloaded earlier has taken its data (where it kept its
// pointers) and its name (what a suppression matches) with it: what it still held then reads as
// our leak. Keeping every library loaded until the exit, as the process ends anyway, leaves both
// in place.
extern "C" int dlclose(void*) {
    return 0;
}
