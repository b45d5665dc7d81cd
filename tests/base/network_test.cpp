#include "base/HTTP.h"
#include "base/crash_handler.h"
#include "base/http_client.h"
#include "base/security.h"
#include "base/web_logger.h"

#include "TestHttpServer.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include <chrono>
#include <functional>
#include <sstream>
#include <utility>

namespace {

using Request = TestHttpServer::Request;
using Clock = std::chrono::steady_clock;

const std::string kKey = "0123456789abcdef0123456789ABCDEF";

// A port on which nothing listens: bound, then closed again.
int closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    socklen_t len = sizeof addr;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

std::string runClient(const std::string& host, const std::string& target, bool post, long timeoutMs = 5000,
                      long* status = nullptr) {
    boost::asio::io_context context;
    http_client_t client(context, host, target, boost::posix_time::milliseconds(timeoutMs), post);
    context.run();
    if (status) *status = client.status();
    return client.response();
}

// What the service does with a request target: take the field, undo the encodings and the cipher.
std::string decodeTarget(const std::string& target, const std::string& key) {
    const std::string field = "encdata2=";
    const size_t at = target.find(field);
    if (at == std::string::npos) return "<no field>";
    using namespace kt::security;
    std::string query = decryptRijndael(base64ToString(urlDecode(target.substr(at + field.size()))), key);
    while (!query.empty() && query.back() == '\0')
        query.pop_back();
    return query;
}

web_logger_t::event_t event(int i) {
    return web_logger_t::event_t("init", "Limnex", "3.1.1", "machine-" + std::to_string(i),
                                 "p=" + std::to_string(i), "");
}

TEST(HttpClient, GetKeepsTheQueryInTheUrl) {
    TestHttpServer server;
    EXPECT_EQ(runClient(server.hostPort(), "path/x?b=1&c=%20", false), "OK");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].target, "/path/x?b=1&c=%20");
}

TEST(HttpClient, PostSendsTheQueryAsBody) {
    TestHttpServer server;
    runClient(server.hostPort(), "/api.php?a=1&b=2?c", true);
    ASSERT_EQ(server.requests().size(), 1u);
    const Request r = server.requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "//api.php");
    EXPECT_EQ(r.body, "a=1&b=2?c");
}

TEST(HttpClient, ReplyHoldsTheBodyOnlyAndFollowsRedirects) {
    TestHttpServer server([](const Request& r) {
        if (r.target == "/old") return TestHttpServer::reply(302, "moved", "Location: /new\r\n");
        return TestHttpServer::reply(200, "final body", "X-Extra: header-text\r\n");
    });
    long status = 0;
    EXPECT_EQ(runClient(server.hostPort(), "old", false, 5000, &status), "final body");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(server.requests().size(), 2u);
}

TEST(HttpClient, FailuresThrowWithLibcurlsText) {
    TestHttpServer loop(
        [](const Request&) { return TestHttpServer::reply(302, "", "Location: /again\r\n"); });
    TestHttpServer silent([](const Request&) { return std::string(); });
    const struct {
        std::string host;
        long timeoutMs;
    } cases[] = {
        {"127.0.0.1:" + std::to_string(closedPort()), 5000}, // unreachable
        {loop.hostPort(), 5000},                             // endless redirects stop at the limit
        {silent.hostPort(), 300},                            // no answer within the time-out
        {"file:///etc", 5000},                               // only HTTP and HTTPS
    };
    for (const auto& c : cases) {
        EXPECT_THROW(runClient(c.host, "x", false, c.timeoutMs), std::runtime_error) << c.host;
    }
    EXPECT_LE(loop.requests().size(), static_cast<size_t>(http_client_t::kMaxRedirects + 1));
}

std::string thrownText(const std::function<void()>& work) {
    try {
        work();
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "<nothing thrown>";
}

// libcurl reads the address up to its first NUL: the rest would be cut off silently and the request sent to
// what is left. The telemetry logger then drops the event.
TEST(HttpClient, AnAddressHoldingANulIsRefusedUnsent) {
    TestHttpServer server;
    const std::string nul(1, '\0');
    const std::pair<std::string, std::string> cases[] = {{server.hostPort() + nul + ".example", "x"},
                                                         {server.hostPort(), "x" + nul + "/y"}};
    for (const auto& c : cases) {
        EXPECT_EQ(thrownText([&c] { runClient(c.first, c.second, false); }), "The address holds a NUL byte");
        EXPECT_EQ(thrownText([&c] { runClient(c.first, c.second, true); }), "The address holds a NUL byte");
    }
    { web_logger_t(server.hostPort(), "/log.php" + nul + "x", kKey).log(event(1)); }
    EXPECT_TRUE(server.requests().empty());
}

TEST(HttpClient, AnErrorStatusIsReturnedWithItsBody) {
    TestHttpServer server([](const Request&) { return TestHttpServer::reply(404, "missing"); });
    long status = 0;
    EXPECT_EQ(runClient(server.hostPort(), "x", false, 5000, &status), "missing");
    EXPECT_EQ(status, 404);
}

TEST(WebLogger, SendsEventsInOrderAsEncipheredQueries) {
    TestHttpServer server;
    std::vector<web_logger_t::event_t> events;
    {
        web_logger_t logger(server.hostPort(), "/log.php", kKey);
        ASSERT_TRUE(logger.enabled());
        for (int i = 0; i < 8; ++i) {
            events.push_back(event(i));
            logger.log(events.back());
        }
        events.emplace_back("", "", "", "", "", "");
        logger.log(events.back());
        events.emplace_back("render", "Limnex", "3.1.1", "m", "a b&c=ü?", "x");
        logger.log(events.back());
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
        EXPECT_EQ(requests[i].method, "GET");
        EXPECT_EQ(requests[i].target.rfind("//log.php?encdata2=", 0), 0u) << requests[i].target;
        EXPECT_EQ(decodeTarget(requests[i].target, kKey), web_logger_t::makeQuery(events[i]));
    }
    EXPECT_EQ(web_logger_t::makeQuery(events[8]), "et=&pn=&pv=&mid=&ep=&oid=");
    EXPECT_EQ(decodeTarget(requests[9].target, kKey), "et=render&pn=Limnex&pv=3.1.1&mid=m&ep=a b&c=ü?&oid=x");
}

TEST(WebLogger, PostEventCarriesTheFieldInTheBody) {
    TestHttpServer server;
    const web_logger_t::event_t e("init", "Limnex", "3.1.1", "m", "", "", true);
    { web_logger_t(server.hostPort(), "/log.php", kKey).log(e); }
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].method, "POST");
    EXPECT_EQ(decodeTarget(server.requests()[0].body, kKey), web_logger_t::makeQuery(e));
}

TEST(WebLogger, FailedAndRefusedEventsDoNotStopTheOthers) {
    int count = 0;
    TestHttpServer server([&count](const Request&) {
        return ++count == 1 ? TestHttpServer::reply(500, "NO") : TestHttpServer::reply(200, "OK");
    });
    {
        web_logger_t dead("127.0.0.1:" + std::to_string(closedPort()), "/log.php", kKey);
        web_logger_t logger(server.hostPort(), "/log.php", kKey);
        for (int i = 0; i < 3; ++i) {
            dead.log(event(i));
            logger.log(event(i));
        }
    }
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 3u);
    EXPECT_EQ(decodeTarget(requests[2].target, kKey), web_logger_t::makeQuery(event(2)));
}

TEST(WebLogger, ShutdownWaitsForASilentServiceOnlyUpToTheBound) {
    TestHttpServer silent([](const Request&) { return std::string(); });
    const auto bound = std::chrono::milliseconds(800);
    Clock::time_point start;
    {
        web_logger_t logger(silent.hostPort(), "/log.php", kKey,
                            boost::posix_time::milliseconds(bound.count()));
        for (int i = 0; i < 3; ++i)
            logger.log(event(i));
        ASSERT_TRUE(silent.waitForRequests(1, std::chrono::seconds(5)));
        start = Clock::now();
    }
    // Three unanswered requests would hold shutdown for three request time-outs; the bound cuts that
    // short, with slack for libcurl noticing the cancellation.
    EXPECT_LT(Clock::now() - start, bound + std::chrono::milliseconds(2500));
    EXPECT_EQ(silent.requests().size(), 1u);
}

TEST(WebLogger, WithoutEndpointOrValidKeyEventsAreDropped) {
    TestHttpServer server;
    const std::tuple<std::string, std::string, std::string> configs[] = {
        {"", "/log.php", kKey}, {server.hostPort(), "", kKey}, {server.hostPort(), "/log.php", "short"}};
    for (const auto& c : configs) {
        web_logger_t logger(std::get<0>(c), std::get<1>(c), std::get<2>(c));
        EXPECT_FALSE(logger.enabled());
        logger.log(event(1));
    }
    EXPECT_TRUE(server.requests().empty());
}

TEST(WebLogger, SettingsComeFromTheEnvironmentWhenSet) {
    ::setenv("LIMNEX_TELEMETRY_HOST", "h.example", 1);
    ::setenv("LIMNEX_TELEMETRY_KEY", "k", 1);
    ::unsetenv("LIMNEX_TELEMETRY_PATH");
    const web_logger_t::config_t c = web_logger_t::config_t{"a", "/p", "b"}.withEnvironment();
    ::unsetenv("LIMNEX_TELEMETRY_HOST");
    ::unsetenv("LIMNEX_TELEMETRY_KEY");
    EXPECT_EQ(c.host, "h.example");
    EXPECT_EQ(c.path, "/p");
    EXPECT_EQ(c.key, "k");
}

TEST(WebLogger, KeyFromTableStopsAtTheFirstZero) {
    EXPECT_EQ(web_logger_t::keyFromTable({65.7f, 66.2f, 67.9f, 0.5f, 68.0f}), "ABC");
    EXPECT_EQ(web_logger_t::keyFromTable({}), "");
}

TEST(HttpGet, SendsTheRequestOfTheAddress) {
    TestHttpServer server([](const Request&) { return TestHttpServer::reply(200, "body text"); });
    std::string out;
    ASSERT_TRUE(kt::protocol::HTTP::get("http://" + server.hostPort() + "/a?b=1", out)) << out;
    EXPECT_EQ(out, "body text");
    ASSERT_TRUE(kt::protocol::HTTP::get(server.hostPort(), out)) << out;
    ASSERT_TRUE(kt::protocol::HTTP::get(server.hostPort(), "", out)) << out;
    ASSERT_TRUE(kt::protocol::HTTP::get(server.hostPort(), "c/d", out)) << out;
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].head, "GET /a?b=1 HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: Boost.Beast/248");
    EXPECT_EQ(r[1].target, "/");
    EXPECT_EQ(r[2].target, "/");
    EXPECT_EQ(r[3].target, "/c/d");
}

TEST(HttpGet, FailuresGiveFalseWithTheErrorText) {
    TestHttpServer notFound([](const Request&) { return TestHttpServer::reply(404, "missing"); });
    TestHttpServer silent([](const Request&) { return std::string(); });
    const auto saved = kt::protocol::HTTP::timeout();
    kt::protocol::HTTP::setTimeout(std::chrono::milliseconds(300));
    for (const std::string& url :
         {"http://" + notFound.hostPort() + "/x", "https://" + notFound.hostPort() + "/x",
          "127.0.0.1:" + std::to_string(closedPort()), silent.hostPort() + "/slow"}) {
        std::string out = "unchanged";
        EXPECT_FALSE(kt::protocol::HTTP::get(url, out)) << url;
        EXPECT_NE(out, "unchanged");
        EXPECT_FALSE(out.empty());
    }
    kt::protocol::HTTP::setTimeout(saved);
    EXPECT_TRUE(notFound.requests().size() == 1u); // https was never sent in the clear
}

// Sent raw, CR and LF would end the request line and forge a header field, and a NUL or a blank would go out
// in the target or the host's field.
TEST(HttpGet, AnAddressHoldingAControlCharacterOrABlankIsRefusedUnsent) {
    TestHttpServer server;
    const std::string hostPort = server.hostPort(), port = std::to_string(server.port());
    const struct {
        std::string url;
        std::string code;
    } cases[] = {
        {"http://" + hostPort + "/ok/a\r\nX-Injected: yes", "0x0D"},
        {hostPort + "/ok/a\nX-Injected: yes", "0x0A"},
        {hostPort + "/ok/a" + std::string(1, '\0') + "b", "0x00"},
        {hostPort + "/ok/a b", "0x20"},
        {hostPort + "/ok/a\tb", "0x09"},
        {hostPort + "/ok/a\x7F", "0x7F"},
        {"127.0.0.1" + std::string(1, '\0') + ".example:" + port + "/ok", "0x00"},
        {"127.0.0.1\r\nX-Injected: yes:" + port + "/ok", "0x0D"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_FALSE(kt::protocol::HTTP::get(c.url, out)) << c.url;
        EXPECT_EQ(out, "The address holds a control character or a blank (" + c.code + ")");
    }
    std::string out;
    EXPECT_FALSE(kt::protocol::HTTP::get(hostPort, "ok/a\r\nX-Injected: yes", out));
    EXPECT_EQ(out, "The address holds a control character or a blank (0x0D)");
    EXPECT_TRUE(server.requests().empty());
}

// A request line carries no raw byte past 0x7F and never the fragment, which names a place in the answer.
TEST(HttpGet, TheTargetIsSentPercentEncodedAndWithoutItsFragment) {
    TestHttpServer server;
    std::string out;
    ASSERT_TRUE(kt::protocol::HTTP::get(server.hostPort() + "/caf\xC3\xA9/%41?q=\xFF&r=1#part\xC3\xA9", out))
        << out;
    ASSERT_TRUE(kt::protocol::HTTP::get("http://" + server.hostPort() + "?only=query#x", out)) << out;
    ASSERT_TRUE(kt::protocol::HTTP::get(server.hostPort() + "#x", out)) << out;
    const auto r = server.requests();
    ASSERT_EQ(r.size(), 3u);
    EXPECT_EQ(r[0].target, "/caf%C3%A9/%41?q=%FF&r=1");
    EXPECT_EQ(r[1].target, "/?only=query");
    EXPECT_EQ(r[2].target, "/");
}

// Left to the resolver, port 99999 wraps round to 34463, and credentials are taken for a host name.
TEST(HttpGet, APortOutsideItsRangeOrCredentialsAreRefusedUnsent) {
    TestHttpServer server;
    const std::string port = std::to_string(server.port());
    const struct {
        std::string url;
        std::string reason;
    } cases[] = {
        {"127.0.0.1:99999/", "The port 99999 lies outside 1 to 65535"},
        {"http://127.0.0.1:65536/", "The port 65536 lies outside 1 to 65535"},
        {"127.0.0.1:0/", "The port 0 lies outside 1 to 65535"},
        {"127.0.0.1:00000000000000" + port + "0/",
         "The port 00000000000000" + port + "0 lies outside 1 to 65535"},
        {"127.0.0.1:8o/", "The port \"8o\" is not a number"},
        {"127.0.0.1:-1/", "The port \"-1\" is not a number"},
        {"http://user:password@127.0.0.1:" + port + "/",
         "The address holds a user name or password (user:password@), which this client never sends"},
        {"user@127.0.0.1:" + port,
         "The address holds a user name or password (user:password@), which this client never sends"},
    };
    for (const auto& c : cases) {
        std::string out;
        EXPECT_FALSE(kt::protocol::HTTP::get(c.url, out)) << c.url;
        EXPECT_EQ(out, c.reason) << c.url;
    }
    EXPECT_TRUE(server.requests().empty());
    // Leading zeros in the port and a "@" in the path make an address like any other.
    std::string out;
    EXPECT_TRUE(kt::protocol::HTTP::get("127.0.0.1:000" + port + "/a@b", out)) << out;
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, "/a@b");
}

TEST(HttpGet, DownloadAndProxyAreNotOffered) {
    std::ostringstream stream;
    std::string out = "x", host = "h", port = "p";
    bool called = false;
    auto progress = [&called](float) { return called = true; };
    EXPECT_FALSE(kt::protocol::HTTP::download("h", "/p", &stream, progress, out));
    EXPECT_FALSE(kt::protocol::HTTP::download("http://h/p", &stream, progress, out));
    EXPECT_FALSE(kt::protocol::getLocationUrl("http://h/p", out));
    EXPECT_FALSE(kt::protocol::getProxy("http://h/p", host, port));
    EXPECT_TRUE(stream.str().empty());
    EXPECT_FALSE(called);
    EXPECT_EQ(out + host + port, "xhp");
}

TEST(CrashSettings, ConstructionReplacesAndDestructionKeeps) {
    EXPECT_FALSE(crash_handler_t::m_exception_raised);
    EXPECT_EQ(crash_handler_t::m_upload_password, "");
    { crash_handler_t first("P", "V", "SketchUp", "d", "u", "pw1", "w", "/crash_report.php"); }
    EXPECT_EQ(crash_handler_t::m_upload_password, "pw1");
    crash_handler_t second("P2", "V2", "H2", "d2", "u2", "pw2", "w2", "/a2");
    const std::string all = crash_handler_t::m_product_name + crash_handler_t::m_product_version +
                            crash_handler_t::m_host_app + crash_handler_t::m_upload_domain +
                            crash_handler_t::m_upload_user + crash_handler_t::m_upload_password +
                            crash_handler_t::m_report_webhook_domain + crash_handler_t::m_report_webhook_app;
    EXPECT_EQ(all, "P2V2H2d2u2pw2w2/a2");
}

} // namespace
