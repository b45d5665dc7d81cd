/*
 * Performs one HTTP request with a fresh libcurl handle on whichever thread runs the given
 * io_context. The constructor only posts the work, so nothing is sent until that context runs, and
 * the client must stay alive until then. The posted handler blocks while libcurl hands each
 * received chunk to `write_data`, which collects the body in `m_response`. Reply and status mean
 * something only after the run, and failures leave it as exceptions.
 */
#include "base/http_client.h"

#include <curl/curl.h>

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include <memory>
#include <stdexcept>

// Both sinks store `this`, so they are tied to this object's address. A time-out below one
// millisecond, such as 500 microseconds, truncates to 0 and is then raised to 1.
http_client_t::http_client_t(boost::asio::io_context& context, const std::string& host,
                             const std::string& target, const boost::posix_time::time_duration& timeout,
                             bool post, const std::atomic<bool>* cancel)
    : m_context(context), m_post(post), m_headerSink(this, 0), m_bodySink(this, 1),
      m_timeoutMs(static_cast<long>(timeout.total_milliseconds())), m_cancel(cancel) {
    // libcurl treats 0 as "no time-out"; a request must always be bounded.
    if (m_timeoutMs <= 0) m_timeoutMs = 1;
    resolve(host, target);
}

void http_client_t::resolve(const std::string& host, const std::string& target) {
    // The strings are captured by value because the constructor's arguments may be gone when the
    // handler runs; `this` is captured as a bare pointer.
    boost::asio::post(m_context, [this, host, target]() { curl_resolve(host, target); });
}

size_t http_client_t::write_data(void* data, size_t size, size_t count, void* sink) {
    auto* s = static_cast<std::pair<http_client_t*, int>*>(sink);
    const size_t n = size * count;
    // Headers are reported as fully consumed, since libcurl takes any count other than `n` as a
    // write error and ends the transfer.
    if (s->second != 1) return n;
    std::string& response = s->first->m_response;
    // A reply larger than any answer this client expects aborts the transfer instead of filling memory.
    if (response.size() + n > kMaxResponseBytes) return 0;
    response.append(static_cast<const char*>(data), n);
    return n;
}

namespace {

// A non-zero result makes libcurl abort the transfer, so `curl_easy_perform` returns an error and
// `curl_resolve` throws.
int cancelled(void* flag, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<const std::atomic<bool>*>(flag)->load() ? 1 : 0;
}

} // namespace

void http_client_t::curl_resolve(const std::string& host, const std::string& target) {
    // libcurl takes the address as a C string: a NUL would cut it and send the request somewhere else.
    if (host.find('\0') != std::string::npos || target.find('\0') != std::string::npos)
        throw std::runtime_error("The address holds a NUL byte");
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), curl_easy_cleanup);
    if (!curl) throw std::runtime_error("http_client_t: curl_easy_init failed");
    CURL* h = curl.get();

    const std::string full = host + "/" + target;
    // A POST sends the query as its body: "h/p?a=1" becomes the URL "h/p" and the body "a=1". Only
    // the first '?' splits, and without one the body is empty.
    if (m_post) {
        const size_t q = full.find('?');
        const std::string url = full.substr(0, q);
        const std::string body = q == std::string::npos ? std::string() : full.substr(q + 1);
        curl_easy_setopt(h, CURLOPT_URL, url.c_str());
        // The size must be set before COPYPOSTFIELDS, which otherwise measures the body with
        // strlen. The copying option is needed because `body` is gone before the transfer starts.
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
        curl_easy_setopt(h, CURLOPT_COPYPOSTFIELDS, body.c_str());
    } else {
        curl_easy_setopt(h, CURLOPT_URL, full.c_str());
    }
    curl_easy_setopt(h, CURLOPT_DEFAULT_PROTOCOL, "http");
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, m_timeoutMs);
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, m_timeoutMs);
    // Signals cannot interrupt name resolution safely on a thread other than the main one.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    if (m_cancel) {
        // libcurl calls the progress callback only while NOPROGRESS is 0.
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
        curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &cancelled);
        curl_easy_setopt(h, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(m_cancel));
    } else {
        curl_easy_setopt(h, CURLOPT_NOPROGRESS, 1L);
    }
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &http_client_t::write_data);
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &http_client_t::write_data);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &m_headerSink);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &m_bodySink);

    const CURLcode rc = curl_easy_perform(h);
    // The status is read before the error check, so a transfer that breaks off after its headers
    // still leaves its code in `m_status`.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &m_status);
    if (rc != CURLE_OK) throw std::runtime_error(curl_easy_strerror(rc));
}
