// The program's entry point.
#include "Console/ExecMode.h"
#include "Generic/CKLogFile.h"

#include <cstdio>

int main(int argc, char** argv) {
    (void)argc;
    (void)argv;
    // The log exists for the whole run, so that every layer can report through LogError.
    CKLogFile log(u"demo.log");
    log.Open();
    CKLogFile::SetProcessLog(&log);

    // Console lines from a shell, without a window.
    if (IsExecCommandLine(argc, argv)) {
        const int status = RunExecCommandLine(argc, argv);
        CKLogFile::SetProcessLog(nullptr);
        log.Close();
        return status;
    }

    std::puts("kvt: the production is not built yet.");

    CKLogFile::SetProcessLog(nullptr);
    log.Close();
    return 0;
}
