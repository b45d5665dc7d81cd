#include "base/HTTP.h"

#include "base/security.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <cstdio>

namespace kt {
namespace protocol {

namespace {

namespace beast = boost::beast;
namespace http = beast::http;
using tcp = boost::asio::ip::tcp;

std::atomic<long long> g_timeoutMs{10000};

struct address_t {
    std::string host;
    std::string port = "80";
    std::string path = "/";
};

// CR and LF sent raw would end the request line and forge header fields; a NUL, a blank or DEL would go out
// as they are and cut or split the target or the host's field.
std::string addressFault(const std::string& url) {
    for (const char c : url) {
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte > 0x20 && byte != 0x7F) continue;
        char code[8];
        std::snprintf(code, sizeof code, "0x%02X", byte);
        return std::string("The address holds a control character or a blank (") + code + ")";
    }
    return std::string();
}

// Splits "[http://][host][:port][/path][?query]", the fragment already cut off; the reason why the address
// cannot be sent as given, or empty.
std::string splitAddress(const std::string& url, address_t& a) {
    size_t start = 0;
    if (url.compare(0, 7, "http://") == 0) start = 7;
    const size_t end = url.find_first_of("/?", start);
    std::string hostPart = url.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos) a.path = url[end] == '/' ? url.substr(end) : "/" + url.substr(end);
    // Credentials would otherwise be taken for a host name; this client never sends them.
    if (hostPart.find('@') != std::string::npos)
        return "The address holds a user name or password (user:password@), which this client never sends";
    const size_t colon = hostPart.rfind(':');
    if (colon != std::string::npos) {
        const std::string port = hostPart.substr(colon + 1);
        hostPart.erase(colon);
        // Left to the resolver, a number past 65535 would wrap round to another port.
        if (!port.empty()) {
            if (port.find_first_not_of("0123456789") != std::string::npos)
                return "The port \"" + port + "\" is not a number";
            const size_t digits = port.find_first_not_of('0');
            if (digits == std::string::npos || port.size() - digits > 5 || std::stoul(port) > 65535)
                return "The port " + port + " lies outside 1 to 65535";
            a.port = port.substr(digits);
        }
    }
    a.host = hostPart;
    // A request line carries no byte past 0x7F; the server reads such bytes percent-encoded.
    a.path = security::percentEncode(a.path, [](unsigned char c) { return c < 0x80; });
    return std::string();
}

} // namespace

void HTTP::setTimeout(std::chrono::milliseconds timeout) {
    g_timeoutMs = timeout.count();
}

std::chrono::milliseconds HTTP::timeout() {
    return std::chrono::milliseconds(g_timeoutMs.load());
}

bool HTTP::get(const std::string& url, std::string& out) {
    if (url.compare(0, 8, "https://") == 0) {
        out = "HTTPS is not supported";
        return false;
    }
    const std::string fault = addressFault(url);
    if (!fault.empty()) {
        out = fault;
        return false;
    }
    try {
        // The fragment names a place inside the answer; it is never sent.
        address_t a;
        const std::string refusal = splitAddress(url.substr(0, url.find('#')), a);
        if (!refusal.empty()) {
            out = refusal;
            return false;
        }
        if (a.host.empty()) {
            out = "No host in the address";
            return false;
        }
        std::string proxyHost = a.host, proxyPort = a.port;
        getProxy(url, proxyHost, proxyPort);

        const auto timeout = std::chrono::milliseconds(g_timeoutMs.load());
        boost::asio::io_context ioc;
        tcp::resolver resolver(ioc);
        const auto results = resolver.resolve(proxyHost, proxyPort);
        beast::tcp_stream stream(ioc);

        http::request<http::empty_body> req{http::verb::get, a.path, 11};
        req.set(http::field::host, a.host);
        req.set(http::field::user_agent, "Boost.Beast/248");

        beast::flat_buffer buffer;
        http::response_parser<http::dynamic_body> parser;
        beast::error_code error;

        // Asynchronous steps, because only those honour the stream's deadline.
        stream.expires_after(timeout);
        stream.async_connect(results, [&](beast::error_code ec, const tcp::endpoint&) {
            if (ec) {
                error = ec;
                return;
            }
            stream.expires_after(timeout);
            http::async_write(stream, req, [&](beast::error_code ec, size_t) {
                if (ec) {
                    error = ec;
                    return;
                }
                stream.expires_after(timeout);
                http::async_read(stream, buffer, parser, [&](beast::error_code ec, size_t) { error = ec; });
            });
        });
        ioc.run();
        if (error) throw beast::system_error(error);

        beast::error_code ec;
        stream.socket().shutdown(tcp::socket::shutdown_both, ec);
        if (ec && ec != beast::errc::not_connected) throw beast::system_error(ec);

        const auto& response = parser.get();
        const unsigned status = response.result_int();
        if (status < 200 || status > 299) {
            out = "HTTP status " + std::to_string(status);
            return false;
        }
        out = beast::buffers_to_string(response.body().data());
        return true;
    } catch (const std::exception& e) {
        out = e.what();
        return false;
    }
}

bool HTTP::get(const std::string& host, const std::string& path, std::string& out) {
    const std::string separator = !path.empty() && path[0] == '/' ? "" : "/";
    return get(host + separator + path, out);
}

bool HTTP::download(const std::string&, const std::string&, std::ostream*, boost::function<bool(float)>,
                    std::string&) {
    return false;
}

bool HTTP::download(const std::string&, std::ostream*, boost::function<bool(float)>, std::string&) {
    return false;
}

bool getLocationUrl(const std::string&, std::string&) {
    return false;
}

bool getProxy(const std::string&, std::string&, std::string&) {
    return false;
}

} // namespace protocol
} // namespace kt
