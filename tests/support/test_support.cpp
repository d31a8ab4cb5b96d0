/*
 * Implements the shared test helpers. TempDir and EnvironmentGuard undo their changes when
 * destroyed, and small functions read and write files. Run forks and execs a child, captures its
 * stdout and stderr through one pipe, and returns its exit status. Pack, PackBytes, PackAndRun and
 * PackAndLoad build on Run: they write a project JSON, call quillpack on it, then read, run or
 * load the game file in-process. WadBuilder, FindChunk and the U32 helpers build and walk the
 * chunked container: an 8-byte FORM header, then chunks each made of a 4-byte id, a little-endian
 * 4-byte length and the data.
 */
#include "support/test_support.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "foundation/confined_file.h"
#include "foundation/memory_manager.h"
#include "resources/game_file.h"

namespace qmtest {

namespace {

std::string ToolsDir() {
    // QM_TOOLS_DIR wins when set; otherwise the default folder is relative to the current working
    // directory.
    const char* dir = getenv("QM_TOOLS_DIR");
    return dir != nullptr ? dir : "build/tools";
}

}  // namespace

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qmtest-XXXXXX").string();
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable, NUL-terminated copy rather
    // than the std::string's own buffer.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    const char* made = mkdtemp(buffer.data());
    // When mkdtemp fails, m_path stays empty and the destructor removes nothing.
    m_path = made != nullptr ? made : "";
    EXPECT_FALSE(m_path.empty()) << "cannot make a temporary folder";
}

TempDir::~TempDir() {
    std::error_code ignored;
    // The error_code overload is used so that a failed removal cannot throw out of a destructor.
    if (!m_path.empty()) std::filesystem::remove_all(m_path, ignored);
}

std::string TempDir::File(const std::string& name) const { return m_path + "/" + name; }

EnvironmentGuard::~EnvironmentGuard() {
    // Each saved variable goes back to the value it had before its first Set, or is unset if it
    // had none then.
    for (const auto& [name, value] : m_saved) {
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

void EnvironmentGuard::Set(const char* name, const char* value) {
    // Only the first Set of a name records the old value. After Set("A", "1") and then Set("A",
    // "2"), the guard still restores A as it was before both calls.
    if (m_saved.count(name) == 0) {
        const char* old = getenv(name);
        m_saved[name] = old != nullptr ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value != nullptr) setenv(name, value, 1);
    else unsetenv(name);
}

std::string TakeText(char* text) {
    // A null pointer yields the marker text and frees nothing. Otherwise the text is copied before
    // MEM_FREE releases the original.
    std::string copy = text != nullptr ? text : "<null>";
    if (text != nullptr) MEM_FREE(text);
    return copy;
}

std::string ReadConfinedText(const std::string& path) {
    int32_t size = 0;
    uint8_t* bytes = LoadSave_ReadWholeFile(path.c_str(), &size);
    if (bytes == nullptr) return "<missing>";
    // Exactly `size` bytes are copied, embedded NUL bytes included; the data is not treated as a C
    // string.
    std::string text(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
    MEM_FREE(bytes);
    return text;
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::vector<uint8_t> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

RunResult Run(const std::vector<std::string>& argv) { return Run(argv, std::string()); }

RunResult Run(const std::vector<std::string>& argv, const std::string& quitMarker, int quitSignal,
              const std::string& againMarker) {
    RunResult result;
    int pipeEnds[2];
    // With no arguments, or when no pipe can be made, the result keeps exitCode -1 and empty
    // output.
    if (argv.empty() || pipe(pipeEnds) != 0) return result;
    pid_t child = fork();
    if (child == 0) {
        // In the child, stdout and stderr both go to the pipe's write end, so the parent reads
        // them interleaved as one stream.
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(pipeEnds[1], STDERR_FILENO);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        std::vector<char*> args;
        for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
        args.push_back(nullptr);
        // Headless, as under ctest, also when a test program is run by hand.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("ALSOFT_DRIVERS", "null", 0);
        alarm(kRunTimeLimitSeconds);  // survives exec: the default action ends the program
        execv(args[0], args.data());
        // This line is reached only if execv fails. Exit code 127 marks a program that could not
        // be started, and _exit skips the parent's atexit handlers copied into the child.
        fprintf(stderr, "cannot run %s: %s\n", args[0], strerror(errno));
        _exit(127);
    }
    // The parent closes its copy of the write end; otherwise read would never see end-of-file once
    // the child exits.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    bool asked = false;
    bool askedAgain = false;
    // The loop reads until every writer has closed the pipe. Each marker is searched for in the
    // whole output so far, so a marker split across two reads is still found.
    while ((got = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
        result.output.append(buffer, static_cast<size_t>(got));
        if (!asked && !quitMarker.empty() && result.output.find(quitMarker) != std::string::npos) {
            kill(child, quitSignal);
            asked = true;
        }
        // The second signal follows only the first. Because the search covers all output, an
        // againMarker printed before the quit marker triggers the second signal in the same read.
        if (asked && !askedAgain && !againMarker.empty() && result.output.find(againMarker) != std::string::npos) {
            kill(child, quitSignal);
            askedAgain = true;
        }
    }
    close(pipeEnds[0]);
    int status = 0;
    // The check `child > 0` excludes a failed fork. A normal exit gives its status directly; death
    // by a signal gives 128 + signal, e.g. SIGTERM (15) gives 143 and SIGALRM (14) from the alarm
    // gives 142.
    if (child > 0 && waitpid(child, &status, 0) == child) {
        if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
        if (WIFSIGNALED(status)) result.exitCode = 128 + WTERMSIG(status);
    }
    return result;
}

std::string QuillpackPath() { return ToolsDir() + "/quillpack"; }

std::string SourcePath(const std::string& relative) {
    const char* dir = getenv("QM_SOURCE_DIR");
    return std::string(dir != nullptr ? dir : ".") + "/" + relative;
}

// quillmark lives in the parent of the tools folder: with the default build/tools this gives
// build/quillmark.
std::string RuntimePath() { return (std::filesystem::path(ToolsDir()).parent_path() / "quillmark").string(); }

RunResult Pack(const TempDir& dir, const std::string& json, std::string* gamePath) {
    std::string project = dir.File("PROJECT.json");
    WriteFile(project, json);
    *gamePath = dir.File("GAME.win");
    return Run({QuillpackPath(), project, "-o", *gamePath});
}

std::string InProcessProject(const std::string& json) {
    // A project that already mentions check_code keeps its own setting.
    if (json.find("\"check_code\"") != std::string::npos) return json;
    const size_t open = json.find_first_not_of(" \t\r\n");
    // Text that is not a JSON object, including empty or blank text, is returned unchanged.
    if (open == std::string::npos || json[open] != '{') return json;
    const size_t next = json.find_first_not_of(" \t\r\n", open + 1);
    const bool empty = next != std::string::npos && json[next] == '}';
    // The key is inserted right after the opening brace, followed by a comma unless the object is
    // empty. So `{}` becomes `{"check_code": false}`, and `{"name": "g"}` becomes `{"check_code":
    // false, "name": "g"}`.
    return json.substr(0, open + 1) + (empty ? "\"check_code\": false" : "\"check_code\": false, ") +
           json.substr(open + 1);
}

std::vector<uint8_t> PackBytes(const std::string& json) {
    TempDir dir;
    std::string game;
    RunResult packed = Pack(dir, InProcessProject(json), &game);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // On failure the test is already marked failed by EXPECT_EQ, and callers get an empty vector.
    return packed.exitCode == 0 ? ReadBytes(game) : std::vector<uint8_t>{};
}

RunResult PackAndRun(const std::string& json, const std::vector<std::string>& args) {
    TempDir dir;
    std::string game;
    RunResult packed = Pack(dir, json, &game);
    EXPECT_EQ(packed.exitCode, 0) << packed.output;
    // When packing fails, quillpack's own result is returned, so the caller sees its exit code and
    // output rather than the runtime's.
    if (packed.exitCode != 0) return packed;
    std::vector<std::string> argv = {RuntimePath(), "-game", game};
    argv.insert(argv.end(), args.begin(), args.end());
    // The same games once more on the tree walker: ctest runs the game suites
    // a second time with QM_TEST_OLDEXEC set.
    if (getenv("QM_TEST_OLDEXEC") != nullptr) argv.push_back("-oldexec");
    return Run(argv);
}

bool PackAndLoad(const TempDir& dir, const std::string& json, std::vector<uint8_t>* bytes) {
    std::string game;
    const RunResult packed = Pack(dir, InProcessProject(json), &game);
    if (packed.exitCode != 0) {
        ADD_FAILURE() << "quillpack ended with " << packed.exitCode << "\n" << packed.output;
        return false;
    }
    *bytes = ReadBytes(game);
    // Stdout is captured and then discarded so the loader's log stays out of the test's output.
    // Wad_ProcessChunks runs only if Code_LoadFromWad succeeded.
    testing::internal::CaptureStdout();
    const bool loaded = Code_LoadFromWad(bytes->data(), uint32_t(bytes->size())) &&
                        Wad_ProcessChunks(bytes->data(), uint32_t(bytes->size()));
    testing::internal::GetCapturedStdout();
    if (!loaded) ADD_FAILURE() << Wad_LastError();
    return loaded;
}

std::vector<std::string> GameLines(const std::string& output) {
    std::vector<std::string> lines;
    size_t at = 0;
    // Each "> " found anywhere starts a line that runs to the next newline; for "a> x\n> y" the
    // lines are "x" and "y". If the last line has no newline, end is npos: the substring runs to
    // the end of the output, and the next find from npos stops the loop.
    while ((at = output.find("> ", at)) != std::string::npos) {
        size_t end = output.find('\n', at);
        lines.push_back(output.substr(at + 2, end - at - 2));
        at = end;
    }
    return lines;
}

size_t WadBuilder::Add(const char* id, const std::vector<uint8_t>& data) {
    m_chunks.emplace_back(std::string(id, 4), data);
    return m_chunks.size() - 1;
}

uint32_t WadBuilder::DataOffset(size_t index) const {
    // A chunk's data starts after the 8-byte FORM header, the 8-byte header and data of every
    // earlier chunk, and its own 8-byte header. With chunks of 4 and 10 bytes, chunk 2's data
    // starts at 8 + 12 + 18 + 8 = 46.
    uint32_t position = 8;
    for (size_t i = 0; i < index; ++i) position += 8 + static_cast<uint32_t>(m_chunks[i].second.size());
    return position + 8;
}

std::vector<uint8_t> WadBuilder::Bytes() const {
    std::vector<uint8_t> file = {'F', 'O', 'R', 'M', 0, 0, 0, 0};
    for (const auto& [id, data] : m_chunks) {
        file.insert(file.end(), id.begin(), id.end());
        PutU32(file, static_cast<uint32_t>(data.size()));
        file.insert(file.end(), data.begin(), data.end());
    }
    // The FORM length word counts every byte after the container's first 8.
    SetU32(file, 4, static_cast<uint32_t>(file.size() - 8));
    return file;
}

size_t FindChunk(const std::vector<uint8_t>& file, const char* id) {
    // The loop walks chunk headers by their length words, starting at offset 8. A result of 0 can
    // mean "none" because no chunk header ever starts at offset 0.
    for (size_t at = 8; at + 8 <= file.size(); at += 8 + GetU32(file, at + 4))
        if (memcmp(&file[at], id, 4) == 0) return at;
    return 0;
}

void PutU32(std::vector<uint8_t>& bytes, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void SetU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t GetU32(const std::vector<uint8_t>& bytes, size_t at) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) value |= static_cast<uint32_t>(bytes[at + i]) << (8 * i);
    return value;
}

std::string JsonEscape(const std::string& code) {
    std::string out;
    for (char c : code) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

}  // namespace qmtest
