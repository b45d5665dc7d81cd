#pragma once

#include <atomic>
#include <string>
#include <utility>

#include <boost/date_time/posix_time/posix_time_types.hpp>

namespace boost {
namespace asio {
class io_context;
}
} // namespace boost

// One HTTP request through libcurl. Constructing the client posts the request onto the caller's
// io_context; it is performed on the thread that runs that context. One object serves one request.
//
// The time-out bounds the whole transfer (libcurl's own time-outs); redirects are followed up to a limit
// and only over HTTP or HTTPS. A failed transfer, an expired time-out or a cancellation makes the run of
// the io_context throw std::runtime_error with libcurl's text; an address holding a NUL byte is refused
// the same way, unsent. HTTP status codes are not checked here; `status()` gives the last one.
class http_client_t {
public:
    static constexpr long kMaxRedirects = 5;
    static constexpr size_t kMaxResponseBytes = 16u << 20;

    // `cancel`, when given, aborts the running transfer once it becomes true (checked several times a
    // second by libcurl's progress callback).
    http_client_t(boost::asio::io_context& context, const std::string& host, const std::string& target,
                  const boost::posix_time::time_duration& timeout, bool post,
                  const std::atomic<bool>* cancel = nullptr);

    http_client_t(const http_client_t&) = delete;
    http_client_t& operator=(const http_client_t&) = delete;

    void resolve(const std::string& host, const std::string& target);
    void curl_resolve(const std::string& host, const std::string& target);

    // libcurl's write callback for headers (dropped) and body (appended to the reply).
    static size_t write_data(void* data, size_t size, size_t count, void* sink);

    const std::string& response() const { return m_response; }
    long status() const { return m_status; }

private:
    boost::asio::io_context& m_context;
    bool m_post;
    std::pair<http_client_t*, int> m_headerSink;
    std::pair<http_client_t*, int> m_bodySink;
    std::string m_response;
    long m_status = 0;
    long m_timeoutMs;
    const std::atomic<bool>* m_cancel;
};
