// 3-D models: the table, drawing through recordings (recolouring, commands
// appended after a draw), and the model text file: exact bytes, round trips
// with whole-number fields, damaged or short files, and a save killed part
// way through.
#include "graphics_fixture.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "graphics/model.h"
#include "graphics/prim3d.h"
#include "support/test_support.h"

namespace gfxtest {
namespace {

class ModelTest : public GraphicsTest {
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        ASSERT_TRUE(GR_D3D_Start_Frame());
        gl::DrawLogClear();
    }
    void TearDown() override
    {
        Model_FreeAll();
        GR_D3D_Finish_Frame(false);
        GraphicsTest::TearDown();
    }

    static std::string Read(const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Triangles of every draw since the last clear.
    static uint32_t TrianglesDrawn()
    {
        Graphics::Flush();
        uint32_t n = 0;
        for (int i = 0; i < gl::DrawLogCount(); ++i) {
            if (gl::DrawLogEntry(i)->kind == gl::kTriangleList) n += gl::DrawLogEntry(i)->primitives;
        }
        return n;
    }

    static float Slot(const ModelCommand& c, int i)
    {
        float f;
        std::memcpy(&f, &c.slots[i], sizeof f);
        return f;
    }

    qmtest::TempDir dir_;
};

TEST_F(ModelTest, DestroyedSlotsAreReusedAndBadIdsDoNothing)
{
    const int a = Model_Create();
    const int b = Model_Create();
    EXPECT_EQ(b, a + 1);
    Model_Destroy(a);
    EXPECT_FALSE(Model_Exists(a));
    EXPECT_EQ(Model_Create(), a);
    for (int bad : {-1, b + 1, 1000}) {
        Model_Vertex(bad, 1, 2, 3);
        Model_Draw(bad, 0, 0, 0, -1);
        EXPECT_FALSE(Model_Save(bad, dir_.File("bad").c_str()));
        EXPECT_FALSE(Model_Load(bad, dir_.File("bad").c_str()));
    }
    Model_Destroy(b);
    EXPECT_FALSE(Model_Save(b, dir_.File("bad").c_str()));
}

TEST_F(ModelTest, AnEmptyModelSavesAsTwoLinesAndLoadsBack)
{
    const int m = Model_Create();
    const std::string path = dir_.File("empty.txt");
    ASSERT_TRUE(Model_Save(m, path.c_str()));
    EXPECT_EQ(Read(path), "100\n0\n");
    Model_Block(m, 0, 0, 0, 1, 1, 1, 1, 1);
    ASSERT_TRUE(Model_Load(m, path.c_str()));
    EXPECT_TRUE(Model_Commands(m)->empty());
}

TEST_F(ModelTest, EveryCommandKeepsItsFieldsThroughTheFile)
{
    const int m = Model_Create();
    Model_PrimitiveBegin(m, 5);
    Model_Vertex(m, 1, 2, 3);
    Model_VertexColor(m, 1, 2, 3, 0xABCDEF, 0.5f);
    Model_VertexTexture(m, 1, 2, 3, 0.25f, 0.75f);
    Model_VertexTextureColor(m, 1, 2, 3, 0.25f, 0.75f, 255, 1);
    Model_VertexNormal(m, 1, 2, 3, 0, 0, -1);
    Model_VertexNormalColor(m, 1, 2, 3, 0, 1, 0, -7, 0.125f);
    Model_VertexNormalTexture(m, 1, 2, 3, 1, 0, 0, 2, 4);
    Model_VertexNormalTextureColor(m, 1, 2, 3, 1, 0, 0, 2, 4, 0x00FF00, 0.5f);
    Model_PrimitiveEnd(m);
    Model_Block(m, -1.5f, 2, 3, 4, 5, 6, 2, 3);
    Model_Cylinder(m, 0, 0, 0, 1, 1, 1, 1, 1, true, 24);
    Model_Cone(m, 0, 0, 0, 1, 1, 1, 1, 1, false, 7);
    Model_Ellipsoid(m, 0, 0, 0, 1, 1, 1, 1, 1, 32);
    Model_Wall(m, 0, 0, 0, 1, 1, 1, 1, 1);
    Model_Floor(m, 0, 0, 0, 1, 1, 1, 1, 1);
    const std::vector<ModelCommand> before = *Model_Commands(m);
    ASSERT_EQ(before.size(), 16u);

    const std::string path = dir_.File("all.txt");
    ASSERT_TRUE(Model_Save(m, path.c_str()));
    const std::string text = Read(path);
    // A vertex at (1, 2, 3): the kind, then ten " %10.4f" fields.
    EXPECT_NE(text.find("\n2     1.0000     2.0000     3.0000     0.0000"), std::string::npos) << text;
    // Whole-number fields are written as their values.
    EXPECT_NE(text.find(" 11259375.0000"), std::string::npos) << text;

    const int copy = Model_Create();
    ASSERT_TRUE(Model_Load(copy, path.c_str()));
    const std::vector<ModelCommand>& after = *Model_Commands(copy);
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) {
        EXPECT_EQ(after[i].kind, before[i].kind) << i;
        for (int s = 0; s < kModelCommandSlots; ++s) EXPECT_EQ(after[i].slots[s], before[i].slots[s]) << i << "/" << s;
    }
}

TEST_F(ModelTest, DamagedAndShortFilesReadOnlyWhatIsThere)
{
    const int m = Model_Create();
    const std::string path = dir_.File("m.txt");
    const struct {
        const char* text;
        bool loads;
        size_t commands;
    } cases[] = {
        {"101\n0\n", false, 0},
        {"", false, 0},
        {"\r\n\n100\r\n1\r\n2 1 2 3\r\n", true, 1},          // leading blank lines, CRLF, a short line
        {"100\n5\n1\n1\n", true, 2},                            // fewer lines than the count
        {"100\n2000000000\n2 0 0 0\n", true, 1},                // a count no file of this size can hold
        {"100\n-4\n2 0 0 0\n", true, 0},
        {"100", true, 0},
        {"100\n3\n2 1 2 3\n\n\n1", true, 2},                     // blank lines are skipped, a last line without an end
    };
    for (const auto& c : cases) {
        qmtest::WriteFile(path, c.text);
        Model_Block(m, 0, 0, 0, 1, 1, 1, 1, 1);
        EXPECT_EQ(Model_Load(m, path.c_str()), c.loads) << c.text;
        EXPECT_EQ(Model_Commands(m)->size(), c.commands) << c.text;
    }
    qmtest::WriteFile(path, "100\n1\n3 1.5 +2 \t3 255\n");
    ASSERT_TRUE(Model_Load(m, path.c_str()));
    const ModelCommand& c = (*Model_Commands(m))[0];
    EXPECT_EQ(Slot(c, 0), 1.5f);
    EXPECT_EQ(c.slots[3], 255u);   // a colour, as an integer
    EXPECT_EQ(c.slots[4], 0u);     // missing fields are 0
    EXPECT_FALSE(Model_Load(m, dir_.File("missing.txt").c_str()));
}

// True once a save of `name` in `folder` shows: the file there is no longer
// `old` bytes long, or a temporary file of its replacement exists.
bool SaveShows(const std::string& folder, const std::string& name, size_t old)
{
    std::error_code error;
    const auto size = std::filesystem::file_size(folder + "/" + name, error);
    if (error || size != old) return true;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename().string().rfind(name + ".quillmark-", 0) == 0) return true;
    return false;
}

TEST_F(ModelTest, ASaveKilledPartWayLeavesTheOldFileWhole)
{
    // Some megabytes of text: the save takes long enough to be caught in the middle.
    const int m = Model_Create();
    for (int i = 0; i < 30000; ++i) Model_VertexNormalTextureColor(m, i, 2, 3, 0, 0, 1, 0.5f, 0.25f, 0xFF00FF, 1);
    const std::string whole = dir_.File("whole.txt");
    ASSERT_TRUE(Model_Save(m, whole.c_str()));
    const std::string path = dir_.File("m.txt");
    const std::string old = "100\n1\n2     1.0000     2.0000     3.0000     0.0000     0.0000     0.0000     0.0000"
                            "     0.0000     0.0000     0.0000\n";
    qmtest::WriteFile(path, old);

    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) _exit(Model_Save(m, path.c_str()) ? 0 : 1);
    // Killed as soon as the save shows; a save already done has left the new file.
    int status = 0;
    bool ended = false;
    while (!SaveShows(dir_.Path(), "m.txt", old.size()) && !ended) ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    const std::string now = Read(path);
    EXPECT_TRUE(now == old || now == Read(whole)) << now.size() << " bytes: " << now.substr(0, 200);
}

TEST_F(ModelTest, RecordingsAreMadeOncePerTextureAndRecolouredForTheDrawColour)
{
    const int m = Model_Create();
    Model_PrimitiveBegin(m, kPrimitiveTriangleList);
    Model_Vertex(m, 0, 0, 0);
    Model_Vertex(m, 10, 0, 0);
    Model_Vertex(m, 0, 10, 0);
    Model_PrimitiveEnd(m);
    GR_SetColor(0x0000FF);
    Model_Draw(m, 0, 0, 0, -1);
    EXPECT_EQ(Model_RecordingCount(m), 1);
    EXPECT_EQ(TrianglesDrawn(), 1u);
    EXPECT_EQ(GR_Screen_GetPixel(2, 2) & 0xFFFFFF, 0x0000FF);
    GR_SetColor(0xFF0000);
    Model_Draw(m, 0, 0, 0, -1);
    EXPECT_EQ(Model_RecordingCount(m), 1);
    EXPECT_EQ(GR_Screen_GetPixel(2, 2) & 0xFFFFFF, 0xFE0000);   // bit 0 marks own colours

    // Appended after a draw: not in the draws with that texture, in the first with another.
    Model_Block(m, 20, 20, 0, 30, 30, 0, 1, 1);
    gl::DrawLogClear();
    Model_Draw(m, 0, 0, 0, -1);
    EXPECT_EQ(TrianglesDrawn(), 1u);
    const int texture = GR_Texture_Create(64, 64, false);
    gl::DrawLogClear();
    Model_Draw(m, 0, 0, 0, texture);
    EXPECT_EQ(TrianglesDrawn(), 13u);
    EXPECT_EQ(Model_RecordingCount(m), 2);
    Model_Clear(m);
    EXPECT_EQ(Model_RecordingCount(m), 0);
    GR_Texture_Free(texture);
}

TEST_F(ModelTest, OwnColoursStayWhateverTheDrawColour)
{
    const int m = Model_Create();
    Model_PrimitiveBegin(m, kPrimitiveTriangleFan);
    Model_VertexColor(m, 0, 0, 0, 0x00FF00, 1);
    Model_VertexColor(m, 20, 0, 0, 0x00FF00, 1);
    Model_VertexColor(m, 20, 20, 0, 0x00FF00, 1);
    Model_PrimitiveEnd(m);
    for (int colour : {0x0000FF, 0xFF0000}) {
        GR_SetColor(colour);
        Model_Draw(m, 0, 0, 0, -1);
        EXPECT_EQ(GR_Screen_GetPixel(15, 5) & 0xFFFFFF, 0x00FF01) << colour;
    }
    // Drawn at an offset: the recording moves with it.
    Model_Draw(m, 30, 20, 0, -1);
    EXPECT_EQ(GR_Screen_GetPixel(45, 25) & 0xFFFFFF, 0x00FF01);
}

}  // namespace
}  // namespace gfxtest
