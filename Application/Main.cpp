// The program's entry point.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    std::puts("kvt: the production is not built yet.");
    return 0;
}
