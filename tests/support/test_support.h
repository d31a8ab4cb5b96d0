#pragma once
// Helpers shared by the test programs: temporary folders, files, and running
// the project's own programs (quillpack, the game-file writer, and quillmark,
// the runtime) on games made from JSON project descriptions.
//
// The programs are found through the environment: QM_TOOLS_DIR names the
// build's tools folder (quillpack), and its parent folder holds quillmark.
#include <csignal>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qmtest {

// A fresh folder under the system's temporary folder, removed with all that
// it holds when the object goes.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& Path() const { return m_path; }
    // Path() + "/" + name.
    std::string File(const std::string& name) const;

private:
    std::string m_path;
};

// Environment variables set for one test and put back as they were (set or
// not) when the guard goes.
class EnvironmentGuard {
public:
    EnvironmentGuard() = default;
    ~EnvironmentGuard();
    EnvironmentGuard(const EnvironmentGuard&) = delete;
    EnvironmentGuard& operator=(const EnvironmentGuard&) = delete;
    // Sets `name` to `value`, or unsets it when `value` is null.
    void Set(const char* name, const char* value);

private:
    // The value each changed variable had before its first Set.
    std::map<std::string, std::optional<std::string>> m_saved;
};

// The text a runtime function handed over (made by the memory manager),
// freed; "<null>" when there was none.
std::string TakeText(char* text);

// A whole file read through the game's confined file access
// (LoadSave_ReadWholeFile: the save folder first, then the program folder);
// "<missing>" when it reads nothing.
std::string ReadConfinedText(const std::string& path);

void WriteFile(const std::string& path, const std::string& text);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> ReadBytes(const std::string& path);

// What a program printed (standard output and error together) and how it ended.
struct RunResult {
    int exitCode = -1;       // the exit status; 128 + signal when killed by one
    std::string output;
};
// A program that runs longer than this is stopped (SIGALRM, exit code 142),
// so that a game that never ends fails its test instead of hanging the suite.
constexpr unsigned kRunTimeLimitSeconds = 120;
// Runs a program with arguments (no shell) and waits for it; the program runs
// headless (SDL_VIDEODRIVER=offscreen, ALSOFT_DRIVERS=null unless already set).
RunResult Run(const std::vector<std::string>& argv);
// The same, and once `quitMarker` appears in the output the program is asked
// to quit with `quitSignal` (the runtime then ends with exit code 128 + it).
// When `againMarker` is given, the signal is sent once more when that appears
// too, as timeout(1) or a closing terminal repeat it.
RunResult Run(const std::vector<std::string>& argv, const std::string& quitMarker, int quitSignal = SIGTERM,
              const std::string& againMarker = std::string());

std::string QuillpackPath();
// The source tree (QM_SOURCE_DIR, else the current folder) joined with `relative`.
std::string SourcePath(const std::string& relative);
std::string RuntimePath();

// Writes `json` to PROJECT.json in `dir` and runs quillpack on it, writing
// GAME.win there; `gamePath` receives that path.
RunResult Pack(const TempDir& dir, const std::string& json, std::string* gamePath);
// A project for a game loaded into the test process, whose code may call
// built-ins that only the test process registers (or be text that the test
// only reads back): quillpack leaves its code unchecked ("check_code": false)
// unless the project says otherwise.  PackBytes and PackAndLoad pack such projects.
std::string InProcessProject(const std::string& json);
// Packs the project; on success reads the game file into `bytes`.  Fails the
// calling test (with quillpack's output) when quillpack does not succeed.
std::vector<uint8_t> PackBytes(const std::string& json);
// Packs a project and runs the runtime on it ("-game GAME.win" plus `args`).
RunResult PackAndRun(const std::string& json, const std::vector<std::string>& args = {});

// Packs the project in `dir` and loads the game into this process (both
// passes of the loader, its log kept off the test's output).  `bytes`
// receives the game file and must outlive the loaded game.  False, with the
// calling test failed (quillpack's output or the loader's reason), when
// either step does not succeed.
bool PackAndLoad(const TempDir& dir, const std::string& json, std::vector<uint8_t>* bytes);

// QSL code as the contents of a JSON string (quotes and backslashes escaped),
// for projects written inline in tests.
std::string JsonEscape(const std::string& code);

// The lines a game printed with the "> " prefix, in order, without it.
std::vector<std::string> GameLines(const std::string& output);

// Hand-made game data files, for damaged and unusual files that the writer
// never makes: chunks in order, each an id and its data; `Bytes` puts the
// container around them.  Offsets inside chunk data are file offsets, so a
// test that needs one takes it from DataOffset.
class WadBuilder {
public:
    // Adds a chunk; returns its index.
    size_t Add(const char* id, const std::vector<uint8_t>& data);
    // The file offset where chunk `index`'s data will begin.
    uint32_t DataOffset(size_t index) const;
    std::vector<uint8_t> Bytes() const;

private:
    std::vector<std::pair<std::string, std::vector<uint8_t>>> m_chunks;
};

// The file offset of the header of the first chunk with this id in a game
// file (container included), or 0 when it has none.
size_t FindChunk(const std::vector<uint8_t>& file, const char* id);

// Little-endian words for building chunk data.
void PutU32(std::vector<uint8_t>& bytes, uint32_t value);
void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value);
uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at);

}  // namespace qmtest
