#pragma once

#include <chrono>
#include <iosfwd>
#include <string>

#include <boost/function.hpp>

namespace kt {
namespace protocol {

// A small blocking HTTP/1.1 client: one GET per call, on its own connection. Addresses are
// "[http://]host[:port][/path][?query][#fragment]"; "https://" addresses are refused, never sent in the
// clear. Connecting, writing and reading are each bounded by the time-out; a reply whose status is not 2xx is
// a failure. Refused unsent: an address holding a control character or a blank (a byte up to 0x20, or 0x7F),
// a port outside 1 to 65535, and a user name or password before the host. The fragment is not sent; bytes
// past 0x7F in the path and query go out percent-encoded.
class HTTP {
public:
    // True with `out` holding the body; false with `out` holding the error text.
    static bool get(const std::string& url, std::string& out);
    static bool get(const std::string& host, const std::string& path, std::string& out);

    // Downloads are not offered: both forms return false and leave everything untouched.
    static bool download(const std::string& host, const std::string& path, std::ostream* stream,
                         boost::function<bool(float)> progress, std::string& out);
    static bool download(const std::string& url, std::ostream* stream, boost::function<bool(float)> progress,
                         std::string& out);

    static void setTimeout(std::chrono::milliseconds timeout);
    static std::chrono::milliseconds timeout();
};

// No redirect target is ever found and no proxy is ever used: both return false and leave their
// outputs unchanged.
bool getLocationUrl(const std::string& url, std::string& location);
bool getProxy(const std::string& url, std::string& host, std::string& port);

} // namespace protocol
} // namespace kt
