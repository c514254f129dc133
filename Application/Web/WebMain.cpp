// The browser program's entry point and the functions the page calls. The run outlives main:
// the browser calls it back once per frame.
#include "Application/Web/CKWebProgram.h"

#include <cstdint>

namespace {

CKWebProgram* s_program = nullptr;

} // namespace

int main(int argc, char** argv) {
    s_program = new CKWebProgram();
    return s_program->Start(argc, argv);
}

// Names the page calls through the module (exported in Application/Web/CMakeLists.txt).
extern "C" {

// 1 when the frame at seconds has been rendered; its PNG is then kvt_frame_png_data(), of
// kvt_frame_png_size() bytes, until the next call.
int kvt_render_frame_at(double seconds) {
    return s_program && s_program->RenderFrameAt(seconds) ? 1 : 0;
}

const std::uint8_t* kvt_frame_png_data() {
    return s_program ? s_program->FramePng().data() : nullptr;
}

std::uint32_t kvt_frame_png_size() {
    return s_program ? static_cast<std::uint32_t>(s_program->FramePng().size()) : 0;
}

double kvt_music_seconds() {
    return s_program ? s_program->MusicSeconds() : 0.0;
}

double kvt_frames_drawn() {
    return s_program ? static_cast<double>(s_program->FramesDrawn()) : 0.0;
}

// What the program was last told of the pointer: which 0 the x, 1 the y (back-buffer pixels),
// 2 the buttons held (the key-state button flags).
int kvt_pointer(int which) {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint16_t buttons = 0;
    if (s_program) {
        s_program->Pointer(x, y, buttons);
    }
    switch (which) {
        case 0:
            return x;
        case 1:
            return y;
        default:
            return buttons;
    }
}
}
