#include "Console/CKConsole.h"
#include "Console/sDemoLink.h"
#include "Engine/CKD3DWindow.h"
#include "Generic/CKLogFile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_ran;
CKDemo* g_ranBy = nullptr;

// The tests' demo is the console itself: the command answers into it.
KResult RecordRun(CKDemo* demo, const CKWString& line) {
    g_ran.push_back(line.ToUtf8());
    g_ranBy = demo;
    reinterpret_cast<CKConsole*>(demo)->PrintLine(CKWString(u"93"));
    return S_OK;
}

std::vector<std::string> Printed(const CKConsole& console) {
    std::vector<std::string> lines;
    for (const CKWString& line : console.OutputLines())
        lines.push_back(line.ToUtf8());
    return lines;
}

const sDemoLink kLink{&RecordRun, nullptr};

TEST(CKConsole, ConstructedHiddenAndEmpty) {
    CKConsole console;
    EXPECT_FALSE(console.IsVisible());
    EXPECT_EQ(console.m_inset, 0.0f);
    EXPECT_EQ(console.m_width, 0.0f);
    EXPECT_EQ(console.m_height, 0.0f);
    EXPECT_TRUE(console.InputLine().IsEmpty());
    EXPECT_EQ(console.OutputLines().GetCount(), 0);
    EXPECT_EQ(console.m_lineLimit, 1024);
    EXPECT_EQ(console.m_fontCache, nullptr);
}

TEST(CKConsole, TypingAndEnterRunTheLineThroughTheDemo) {
    CKConsole console;
    console.SetDemo(reinterpret_cast<CKDemo*>(&console));
    console.SetDemoLink(&kLink);
    g_ran.clear();
    for (int c : {int{'a'}, int{'b'}, 8, int{'c'}, 13})
        EXPECT_EQ(console.OnChar(c), 0);
    EXPECT_EQ(console.InputLine().ToUtf8(), "ac");
    EXPECT_EQ(console.OnKeyUp(13), 0);
    EXPECT_EQ(g_ran, (std::vector<std::string>{"ac"}));
    EXPECT_EQ(g_ranBy, reinterpret_cast<CKDemo*>(&console));
    EXPECT_TRUE(console.InputLine().IsEmpty());
    // The line typed stands above its answer.
    EXPECT_EQ(Printed(console), (std::vector<std::string>{"> ac", "93"}));
    console.OnKeyUp(13); // an empty line is run but not shown
    EXPECT_EQ(Printed(console), (std::vector<std::string>{"> ac", "93", "93"}));
    g_ran.pop_back();
    console.OnChar(8); // backspace on an empty line
    EXPECT_TRUE(console.InputLine().IsEmpty());
    console.OnChar('x');
    console.OnKeyUp(0x41); // other keys are ignored
    EXPECT_EQ(console.InputLine().ToUtf8(), "x");
    EXPECT_EQ(g_ran.size(), 1u);
    // Without a link to the demo, Enter still empties the line.
    CKConsole alone;
    alone.OnChar('q');
    alone.OnKeyUp(13);
    EXPECT_TRUE(alone.InputLine().IsEmpty());
}

// A typed line that fails is answered in the console: the log has it, the first-error box not.
TEST(CKConsole, ATypedLineThatFailsOpensNoFirstErrorBox) {
    static int boxes = 0;
    CKLogFile log(u"CKConsoleTest_typed.log");
    ASSERT_EQ(log.Open(), S_OK);
    CKLogFile::SetProcessLog(&log);
    log.SetFirstErrorHandler([](const char16_t*) { ++boxes; });
    static const sDemoLink failing{[](CKDemo*, const CKWString&) {
                                       KVT_LOG_ERROR(u"Test", u"the typed line failed");
                                       return E_FAIL;
                                   },
                                   nullptr};
    CKConsole console;
    console.SetDemoLink(&failing);
    console.OnChar('x');
    console.OnKeyUp(13);
    EXPECT_EQ(boxes, 0);
    KVT_LOG_ERROR(u"Test", u"a failure nobody typed");
    EXPECT_EQ(boxes, 1);
    CKLogFile::SetProcessLog(nullptr);
    log.Close();
    std::remove(log.GetFileName().ToUtf8().c_str());
}

TEST(CKConsole, PrintLineStopsAt1024Lines) {
    CKConsole console;
    for (int i = 0; i < 1024; ++i)
        ASSERT_EQ(console.PrintLine(CKWString(std::to_string(i).c_str())), S_OK);
    // A full list refuses the new line instead of dropping the oldest, so entry 1023 is still the
    // last one accepted.
    EXPECT_EQ(console.PrintLine(CKWString("one too many")), E_FAIL);
    EXPECT_EQ(console.OutputLines().GetCount(), 1024);
    EXPECT_EQ(console.OutputLines()[1023].ToUtf8(), "1023");
}

TEST(CKConsole, OutputLinesAreStackedUpwardsFromTheInputStrip) {
    CKConsole console;
    CKArray<CKConsole::sLinePlacement> placed;
    for (int i = 0; i < 40; ++i)
        console.PrintLine(CKWString("line"));
    // A 400-pixel panel: 25 lines fit, the 26th is drawn partly above the top, no more.
    ASSERT_EQ(console.PlaceOutputLines(400.0f, &placed), 26);
    EXPECT_EQ(placed[0].line, 39);
    // The strip takes 20 pixels and each row 15, so the newest line is at 400 - 20 - 15 = 365. Row
    // i is at 365 - 15i: row 24 at 5, row 25 at -10.
    EXPECT_EQ(placed[0].y, 365.0f);
    EXPECT_EQ(placed[24].y, 5.0f);
    EXPECT_EQ(placed[25].y, -10.0f);
    // A reply with a newline in the middle takes two rows.
    console.PrintLine(CKWString("two\nrows"));
    console.PlaceOutputLines(400.0f, &placed);
    EXPECT_EQ(placed[0].y, 350.0f);
    EXPECT_EQ(placed[1].y, 335.0f);
}

TEST(CKConsole, RenderAndInit) {
    CKConsole console;
    EXPECT_EQ(console.Render(nullptr), 1); // hidden
    console.SetVisible(true);
    EXPECT_EQ(console.Render(nullptr), E_NOINTERFACE); // no font cache
    EXPECT_EQ(console.Update(nullptr, 0, nullptr, nullptr, 0, 0, 0), S_OK);
    EXPECT_EQ(console.OnMouseDown(1, 1), 0);
    EXPECT_EQ(console.OnMouseWheel(120, 1, 1, 0), 0);
    EXPECT_EQ(console.OnKeyDown(13), 0);
    CKD3DWindow* none = nullptr;
    EXPECT_EQ(console.Init(none), E_POINTER);
    // The panel spans the back buffer and 400 pixels, grown from the cleared geometry; without a
    // device there is no sprite to make.
    CKD3DWindow window(nullptr);
    window.m_width = 1280;
    // Init fails here, but only after it has sized the panel, so the geometry below is valid in
    // spite of the error.
    EXPECT_EQ(console.Init(&window), E_POINTER);
    EXPECT_EQ(console.m_width, 1280.0f);
    EXPECT_EQ(console.m_height, 400.0f);
    EXPECT_EQ(console.PanelBottom(), 400.0f);
}

TEST(CKConsole, PanelAboveAnInputStrip) {
    sPreTransformedColoredVertex v[8];
    CKConsole::PanelVertices(1280.0f, 390.0f, v);
    // Two quads of four corners each, left before right and top before bottom. The strip begins at
    // 390 - 20 = 370, and that edge is repeated because the two quads differ in colour.
    const float expected[8][2] = {{0, 0},   {1280, 0},   {0, 370}, {1280, 370},
                                  {0, 370}, {1280, 370}, {0, 390}, {1280, 390}};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(v[i].x, expected[i][0]) << i;
        EXPECT_EQ(v[i].y, expected[i][1]) << i;
        EXPECT_EQ(v[i].z, 0.0f);
        EXPECT_EQ(v[i].rhw, 0.0f);
        EXPECT_EQ(v[i].color, i < 4 ? 0xB4000000u : 0xB4FFFFFFu) << i;
    }
}

} // namespace
