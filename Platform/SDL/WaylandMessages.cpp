#include "Platform/SDL/WaylandMessages.h"

#include "Generic/CKLogFile.h"
#include "Generic/CKWString.h"

#include <wayland-client-core.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace Platform {
namespace {

// A Wayland connection is only tried, never needed: the runs go on on X11 or say that no
// display is available in their own words.
bool IsMissingRuntimeFolderNote(const std::string& line) {
    return line.find("XDG_RUNTIME_DIR") != std::string::npos;
}

void HandleWaylandMessage(const char* format, va_list arguments) {
    char buffer[1024];
    std::vsnprintf(buffer, sizeof buffer, format, arguments);
    std::string line(buffer);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) {
        line.pop_back();
    }
    if (CKLogFile* log = CKLogFile::GetProcessLog()) {
        log->Write((u"Wayland: " + CKWString::FromUtf8(line)).c_str());
    }
    if (!IsMissingRuntimeFolderNote(line)) {
        std::fprintf(stderr, "%s\n", line.c_str());
    }
}

} // namespace

void RouteWaylandMessagesToLog() {
    wl_log_set_handler_client(&HandleWaylandMessage);
}

} // namespace Platform
