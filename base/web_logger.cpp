/*
 * Queues events in memory and sends them one at a time from a single background thread. `log`
 * appends under `m_mutex` and wakes `process_queue`, which takes an event out and calls `send`
 * with the lock released, so a slow request does not hold up callers. The destructor waits on the
 * same condition variable until the queue is empty and `m_busy` is false, or until its deadline.
 * `m_queue`, `m_stop` and `m_busy` are guarded by the mutex; `m_cancel` is atomic because the
 * running transfer reads it without the lock.
 */
#include "base/web_logger.h"

#include "base/http_client.h"
#include "base/security.h"

#include <boost/asio/io_context.hpp>
#include <boost/chrono.hpp>

#include <cstdlib>
#include <memory>

web_logger_t::event_t::event_t(const std::string& eventType, const std::string& product,
                               const std::string& version, const std::string& machineId,
                               const std::string& parameters, const std::string& oid, bool post)
    : m_eventType(eventType), m_product(product), m_version(version), m_machineId(machineId),
      m_parameters(parameters), m_oid(oid), m_post(post) {}

// Works on a copy and leaves this object unchanged. A variable that is set but empty still
// replaces its field, and an empty host or path disables the logger.
web_logger_t::config_t web_logger_t::config_t::withEnvironment() const {
    config_t c = *this;
    if (const char* v = std::getenv("LIMNEX_TELEMETRY_HOST")) c.host = v;
    if (const char* v = std::getenv("LIMNEX_TELEMETRY_PATH")) c.path = v;
    if (const char* v = std::getenv("LIMNEX_TELEMETRY_KEY")) c.key = v;
    return c;
}

web_logger_t::web_logger_t(const config_t& config, const boost::posix_time::time_duration& shutdownBound)
    : web_logger_t(config.host, config.path, config.key, shutdownBound) {}

web_logger_t::web_logger_t(const std::string& host, const std::string& path, const std::string& key,
                           const boost::posix_time::time_duration& shutdownBound)
    : m_host(host), m_path(path), m_key(key), m_shutdownBound(shutdownBound),
      m_enabled(!host.empty() && !path.empty() &&
                (key.size() == 16 || key.size() == 24 || key.size() == 32)) {
    // The thread starts only after every member is initialised, because it uses them at once. A
    // disabled logger has no thread, which the destructor recognises by `joinable`.
    if (m_enabled) m_thread = boost::thread(&web_logger_t::process_queue, this);
}

web_logger_t::~web_logger_t() {
    if (!m_thread.joinable()) return;
    {
        boost::unique_lock<boost::mutex> lock(m_mutex);
        m_stop = true;
        m_condition.notify_all();
        // The deadline is a fixed point in time, so the wake-up after each finished event does not
        // extend the wait.
        const auto deadline = boost::chrono::steady_clock::now() +
                              boost::chrono::milliseconds(m_shutdownBound.total_milliseconds());
        while (!m_queue.empty() || m_busy) {
            if (m_condition.wait_until(lock, deadline) == boost::cv_status::timeout) break;
        }
        // Past the bound the host's shutdown must not wait for the network any longer.
        if (!m_queue.empty() || m_busy) {
            m_queue.clear();
            m_cancel = true;
        }
    }
    // The lock must be released by now, since the sender thread needs it to see `m_stop` and
    // return.
    m_thread.join();
}

void web_logger_t::log(const event_t& event) {
    if (!m_enabled) return;
    boost::lock_guard<boost::mutex> lock(m_mutex);
    m_queue.push_back(event);
    m_condition.notify_all();
}

std::string web_logger_t::makeQuery(const event_t& e) {
    return "et=" + e.m_eventType + "&pn=" + e.m_product + "&pv=" + e.m_version + "&mid=" + e.m_machineId +
           "&ep=" + e.m_parameters + "&oid=" + e.m_oid;
}

std::string web_logger_t::makeTarget(const std::string& path, const std::string& query,
                                     const std::string& key) {
    using namespace kt::security;
    // The cipher's output is binary, so Base64 turns it into text and `urlEncode` then escapes
    // '+', '/' and '='. A 20-byte query gives 32 cipher bytes and 44 Base64 characters before
    // escaping.
    return path + "?encdata2=" + urlEncode(stringToBase64(encryptRijndael(query, key)));
}

std::string web_logger_t::keyFromTable(const std::vector<float>& table) {
    std::string key;
    for (float f : table) {
        // Fractions are cut off, so {65.9, 66, 0, 67} gives "AB"; a value such as 0.5 truncates to
        // zero and ends the key too.
        const char c = static_cast<char>(static_cast<int>(f));
        if (c == '\0') break;
        key += c;
    }
    return key;
}

void web_logger_t::process_queue() {
    for (;;) {
        std::unique_ptr<event_t> event;
        {
            boost::unique_lock<boost::mutex> lock(m_mutex);
            m_busy = false;
            m_condition.notify_all();
            while (m_queue.empty() && !m_stop)
                m_condition.wait(lock);
            // An empty queue here means `m_stop` is set. Events still queued at shutdown are sent
            // first.
            if (m_queue.empty()) return;
            event.reset(new event_t(m_queue.front()));
            m_queue.pop_front();
            // Set before the lock is released; otherwise the destructor could find the queue empty
            // and nothing busy, and join without cancelling the request.
            m_busy = true;
        }
        // A failed event is dropped; the service is told nothing and the next event goes on.
        try {
            send(*event);
        } catch (...) {
        }
    }
}

void web_logger_t::send(const event_t& event) {
    const std::string target = makeTarget(m_path, makeQuery(event), m_key);
    boost::asio::io_context context;
    http_client_t client(context, m_host, target, boost::posix_time::milliseconds(kRequestTimeoutMs),
                         event.m_post, &m_cancel);
    // Runs the posted request on this thread and returns when it is finished. The reply and status
    // are not examined, so an HTTP error status counts as sent.
    context.run();
}
