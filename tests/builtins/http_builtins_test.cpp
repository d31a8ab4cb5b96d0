// HTTP requests against a loopback server of the test's own: the answer maps
// that the request layer builds (in this process), and a game that receives
// them as Other event 62 with async_load.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "builtins/function_file.h"
#include "foundation/ds_map.h"
#include "foundation/ds_table.h"
#include "foundation/http_request.h"
#include "resources/sprite.h"
#include "resources/sprite_table.h"
#include "support/builtin_call.h"
#include "support/http_server.h"
#include "support/png_files.h"
#include "support/test_support.h"

namespace {

using qmtest::CallBuiltinReal;
using qmtest::HttpTestServer;

// The answer map of one request, read back from its ds_map.
struct Answer {
    double id = -2;
    std::string url;
    std::string result;
    double httpStatus = -2;
    double status = -2;
};

// Most a whole exchange of the tests may take before they give up: a bound
// against hanging, not a measure of speed.
constexpr auto kGiveUp = std::chrono::seconds(30);

std::string MapText(const CDS_Map* map, const char* key) {
    ScriptValue name{VALUE_STRING, const_cast<char*>(key), 0.0};
    const ScriptValue* cell = map->Find(&name);
    return cell != nullptr && cell->kind == VALUE_STRING ? ScriptValue_Text(cell) : "<none>";
}

double MapReal(const CDS_Map* map, const char* key) {
    ScriptValue name{VALUE_STRING, const_cast<char*>(key), 0.0};
    const ScriptValue* cell = map->Find(&name);
    return cell != nullptr && cell->kind == VALUE_REAL ? cell->real : -2;
}

// A completed request: the event its completion answered and its map.
struct Completion {
    int32_t event;
    int32_t map;
};

// Polls as the step does and completes records as the asynchronous stage
// does, until `count` came; in the order they completed.  The maps stay.
std::vector<Completion> Complete(size_t count) {
    std::vector<Completion> done;
    auto end = std::chrono::steady_clock::now() + kGiveUp;
    while (done.size() < count && std::chrono::steady_clock::now() < end) {
        HTTP_Poll();
        for (HTTP_REQ_CONTEXT* r = HttpRequests_Head(); r != nullptr;) {
            HTTP_REQ_CONTEXT* next = r->next;
            if (r->state == kHttpStateComplete) {
                HttpRequests_Unlink(r);
                int32_t map = -1;
                int32_t event = r->completion(r, r->argument, &map);
                done.push_back({event, map});
                if (r->cleanup != nullptr) r->cleanup(r);
                delete r;
            }
            r = next;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(done.size(), count);
    return done;
}

// The answers of `count` HTTP requests.
std::vector<Answer> Collect(size_t count) {
    std::vector<Answer> answers;
    for (Completion c : Complete(count)) {
        EXPECT_EQ(c.event, 62);
        const CDS_Map* map = DsMaps().Find(c.map);
        EXPECT_NE(map, nullptr);
        if (map == nullptr) continue;
        answers.push_back({MapReal(map, "id"), MapText(map, "url"), MapText(map, "result"),
                           MapReal(map, "http_status"), MapReal(map, "status")});
        DsMaps().Destroy(c.map);
    }
    return answers;
}

// A proxy named in the environment must not see the loopback requests.
void KeepOffProxies(qmtest::EnvironmentGuard& env) {
    env.Set("no_proxy", "127.0.0.1");
    env.Set("NO_PROXY", "127.0.0.1");
}

class HttpBuiltinsTest : public ::testing::Test {
protected:
    void SetUp() override {
        static bool entered = false;
        if (!entered) qmtest::EnterBuiltins(InitFileFunctions);
        entered = true;
        KeepOffProxies(m_env);
    }
    void TearDown() override {
        HTTP_Shutdown();
        DsTables_DestroyAll();
    }
    std::string Url(const char* path) const { return m_server.Url() + path; }
    HttpTestServer m_server;
    qmtest::EnvironmentGuard m_env;
};

TEST_F(HttpBuiltinsTest, OnlyHttpAndHttpsUrlsAreRequested) {
    int32_t next = HttpRequests_NextId();
    for (const char* url : {"HTTP://x", "Https://x", "ftp://x", "file:///etc/passwd", "http:/x", ""})
        EXPECT_EQ(CallBuiltinReal("http_get", {url}), -1) << url;
    EXPECT_EQ(CallBuiltinReal("http_post_string", {"gopher://x", "a"}), -1);
    EXPECT_EQ(HttpRequests_NextId(), next);
    EXPECT_EQ(HttpRequests_Head(), nullptr);
}

// One transfer runs at a time; the others wait and start oldest first, so
// the answers come in the order of the requests, each with its own map.
TEST_F(HttpBuiltinsTest, RequestsAreAnsweredInOrderWithTheirMaps) {
    std::string longBody(300000, 'p');
    longBody += "end";
    struct Request {
        const char* path;
        const char* body;  // null for GET
        const char* result;  // null: checked below
        double httpStatus;
        double status;
    };
    const Request requests[] = {
        {"/hello", nullptr, "hello", 200, 0},
        {"/echo", "x=1&y=two words", "x=1&y=two words", 200, 0},
        {"/echo", longBody.c_str(), nullptr, 200, 0},
        {"/type", "a=b", "application/x-www-form-urlencoded", 200, 0},
        {"/agent", nullptr, "Quillmark HTTP", 200, 0},
        {"/missing", nullptr, "not found", 404, 0},
        {"/empty", nullptr, "", 200, -1},
        {"/slow", nullptr, "slow", 200, 0},
        {"/big", nullptr, nullptr, 200, 0},
        {"/stream", nullptr, nullptr, 200, 0},
    };
    int32_t first = HttpRequests_NextId();
    for (const Request& r : requests) {
        std::string url = Url(r.path);
        double id = r.body == nullptr ? CallBuiltinReal("http_get", {url.c_str()})
                                      : CallBuiltinReal("http_post_string", {url.c_str(), r.body});
        EXPECT_EQ(id, first + (&r - requests));
    }
    // The first one runs; the second waits.
    HTTP_REQ_CONTEXT* newest = HttpRequests_Head();
    ASSERT_NE(newest, nullptr);
    EXPECT_EQ(newest->state, kHttpStateWaitingGet);

    std::vector<Answer> answers = Collect(std::size(requests));
    ASSERT_EQ(answers.size(), std::size(requests));
    std::string big(HttpTestServer::kBigBodySize, ' ');
    for (size_t i = 0; i < big.size(); ++i) big[i] = HttpTestServer::BigByte(i);
    for (size_t i = 0; i < answers.size(); ++i) {
        const Request& r = requests[i];
        const Answer& a = answers[i];
        EXPECT_EQ(a.id, first + static_cast<double>(i)) << r.path;
        EXPECT_EQ(a.url, Url(r.path));
        EXPECT_EQ(a.httpStatus, r.httpStatus) << r.path;
        EXPECT_EQ(a.status, r.status) << r.path;
        if (r.result != nullptr) {
            EXPECT_EQ(a.result, r.result) << r.path;
        } else if (r.body != nullptr) {
            EXPECT_EQ(a.result, longBody);
        } else {
            EXPECT_EQ(a.result, big) << r.path;  // whole, with or without a length
        }
    }
}

// Failures still answer, with status -1: a refused connection, and a reply
// that claims a billion bytes but breaks off.
TEST_F(HttpBuiltinsTest, FailedTransfersAnswerWithStatusMinusOne) {
    std::string refused = HttpTestServer::RefusedUrl() + "/x";
    double a = CallBuiltinReal("http_get", {refused.c_str()});
    double b = CallBuiltinReal("http_post_string", {refused.c_str(), "body"});
    double c = CallBuiltinReal("http_get", {Url("/lie").c_str()});
    std::vector<Answer> answers = Collect(3);
    ASSERT_EQ(answers.size(), 3u);
    const double ids[] = {a, b, c};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(answers[i].id, ids[i]);
        EXPECT_EQ(answers[i].status, -1) << i;
    }
    EXPECT_EQ(answers[0].httpStatus, 0);
    EXPECT_EQ(answers[2].httpStatus, 200);
}

// The scheme chooses TLS, for POST as for GET and on any port: an https URL
// to the plain server opens with a handshake, which fails as a transfer.
TEST_F(HttpBuiltinsTest, HttpsUrlsSpeakTlsWhateverTheMethodAndPort) {
    std::string url = "https" + m_server.Url().substr(4) + "/hello";
    CallBuiltinReal("http_get", {url.c_str()});
    CallBuiltinReal("http_post_string", {url.c_str(), "a=1"});
    std::vector<Answer> answers = Collect(2);
    ASSERT_EQ(answers.size(), 2u);
    for (const Answer& a : answers) EXPECT_EQ(a.status, -1);
    EXPECT_EQ(m_server.TlsHandshakes(), 2);
}

// A sprite added from a URL is fetched through the same list and answers
// event 60; a URL that gives no image leaves its sprite empty with status -1.
TEST_F(HttpBuiltinsTest, UrlSpritesLoadThroughTheRequestList) {
    std::vector<uint8_t> png = qmtest::EncodePng(std::vector<uint32_t>(8 * 4, 0xFF00FF00u), 8, 4);
    m_server.Put("/box.png", std::string(png.begin(), png.end()));
    int good = Sprite_Add(Url("/box.png").c_str(), 1, false, false, false, true, 0, 0);
    int bad = Sprite_Add(Url("/missing.png").c_str(), 1, false, false, false, true, 0, 0);
    ASSERT_GE(good, 0);
    ASSERT_GE(bad, 0);
    EXPECT_NE(Sprite_Data(good)->GetWidth(), 8);  // empty until the answer
    std::vector<Completion> done = Complete(2);
    ASSERT_EQ(done.size(), 2u);
    const int indices[] = {good, bad};
    for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(done[i].event, 60);
        const CDS_Map* map = DsMaps().Find(done[i].map);
        ASSERT_NE(map, nullptr);
        EXPECT_EQ(MapReal(map, "id"), indices[i]);
        EXPECT_EQ(MapReal(map, "status"), i == 0 ? 0 : -1);
    }
    EXPECT_EQ(MapText(DsMaps().Find(done[0].map), "filename"), Url("/box.png"));
    EXPECT_EQ(Sprite_Data(good)->GetWidth(), 8);
    Sprite_DeleteAll();
}

// A game asks and hears back through Other event 62 on every instance that
// has it, with the map in async_load; the first request of a run is id 0.
TEST(HttpGameTest, AnswersArriveAsEvent62) {
    HttpTestServer server;
    qmtest::EnvironmentGuard env;
    KeepOffProxies(env);
    env.Set("QM_TEST_HTTP", server.Url().c_str());
    env.Set("QM_TEST_REFUSED", HttpTestServer::RefusedUrl().c_str());
    qmtest::TempDir data;
    env.Set("XDG_DATA_HOME", data.Path().c_str());
    const char* create =
        "base = environment_get_variable('QM_TEST_HTTP');"
        "p('bad ' + string(http_get('HTTP://x')));"
        "global.n = 0; global.steps = 0;"
        "p('ids ' + string(http_get(base + '/hello')) + ' ' + string(http_post_string(base + '/echo', 'a=1')) + ' '"
        "  + string(http_get(base + '/missing')) + ' '"
        "  + string(http_get(environment_get_variable('QM_TEST_REFUSED') + '/x')));";
    const char* answer = "p(json_encode(async_load)); global.n += 1; if (global.n == 4) game_end();";
    std::string json = R"({"name": "g",
      "scripts": [{"name": "p", "code": "show_debug_message('> ' + string(argument0));"}],
      "objects": [
        {"name": "obj_main", "events": [
          {"type": "create", "code": ")" + std::string(create) + R"("},
          {"type": "step", "code": "global.steps += 1; if (global.steps > 1800) { p('timeout'); game_end(); }"},
          {"type": "other", "number": 62, "code": ")" + std::string(answer) + R"("}]},
        {"name": "obj_second", "events": [
          {"type": "other", "number": 62, "code": "p('second sees ' + string(async_load >= 0));"}]}],
      "rooms": [{"name": "r0", "speed": 60, "instances": [{"object": "obj_main"}, {"object": "obj_second"}]}]})";
    qmtest::RunResult run = qmtest::PackAndRun(json);
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The URLs lose their varying base (json-c escapes "/" as "\/").
    std::vector<std::string> lines;
    for (std::string line : qmtest::GameLines(run.output)) {
        for (auto [url, name] : {std::pair{server.Url(), "BASE"}, std::pair{std::string(getenv("QM_TEST_REFUSED")), "REFUSED"}}) {
            std::string escaped;
            for (char c : url) escaped += c == '/' ? std::string("\\/") : std::string(1, c);
            for (size_t at; (at = line.find(escaped)) != std::string::npos;) line.replace(at, escaped.size(), name);
        }
        lines.push_back(line);
    }
    std::vector<std::string> expected = {
        "bad -1",
        "ids 0 1 2 3",
        R"({"http_status":200.000000,"id":0.000000,"url":"BASE\/hello","status":0.000000,"result":"hello"})",
        "second sees 1",
        R"({"http_status":200.000000,"id":1.000000,"url":"BASE\/echo","status":0.000000,"result":"a=1"})",
        "second sees 1",
        R"({"http_status":404.000000,"id":2.000000,"url":"BASE\/missing","status":0.000000,"result":"not found"})",
        "second sees 1",
        R"({"http_status":0.000000,"id":3.000000,"url":"REFUSED\/x","status":-1.000000,"result":""})",
    };
    EXPECT_EQ(lines, expected) << run.output;
}

}  // namespace
