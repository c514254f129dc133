// The program's entry point.
#include "Application/CKProgram.h"

int main(int argc, char** argv) {
    return RunKvt(argc, argv);
}
