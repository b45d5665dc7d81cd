#pragma once

#include <atomic>
#include <list>
#include <string>
#include <vector>

#include <boost/date_time/posix_time/posix_time_types.hpp>
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

// Sends usage events to the logging service without ever delaying the caller: `log` only queues, and one
// sender thread owned by the logger enciphers each event and sends it as one HTTP request.
//
// The service's host, path and cipher key are deployment settings handed to the constructor, never
// compiled in and never logged. With no host, no path or a key of the wrong length the logger is
// disabled and drops every event. Destruction waits for the queue only up to the shutdown bound, then
// drops what is left and cancels the request in flight.
class web_logger_t {
public:
    struct event_t {
        event_t(const std::string& eventType, const std::string& product, const std::string& version,
                const std::string& machineId, const std::string& parameters, const std::string& oid,
                bool post = false);
        event_t(const event_t&) = default;

        std::string m_eventType;
        std::string m_product;
        std::string m_version;
        std::string m_machineId;
        std::string m_parameters;
        std::string m_oid;
        bool m_post;
    };

    // Where the settings may come from; see `config_t::fromEnvironment`.
    struct config_t {
        std::string host;
        std::string path;
        std::string key;

        // Overrides each field by LIMNEX_TELEMETRY_HOST, LIMNEX_TELEMETRY_PATH and LIMNEX_TELEMETRY_KEY
        // when those are set.
        config_t withEnvironment() const;
    };

    static constexpr long kRequestTimeoutMs = 5000;

    web_logger_t(const std::string& host, const std::string& path, const std::string& key,
                 const boost::posix_time::time_duration& shutdownBound = boost::posix_time::seconds(3));
    explicit web_logger_t(const config_t& config, const boost::posix_time::time_duration& shutdownBound =
                                                      boost::posix_time::seconds(3));
    virtual ~web_logger_t();

    web_logger_t(const web_logger_t&) = delete;
    web_logger_t& operator=(const web_logger_t&) = delete;

    virtual void log(const event_t& event);

    bool enabled() const { return m_enabled; }

    // "et=…&pn=…&pv=…&mid=…&ep=…&oid=…", values unescaped: the whole query is enciphered.
    static std::string makeQuery(const event_t& event);
    // The request target for an event: path + "?encdata2=" + urlEncode(Base64(AES(query))).
    static std::string makeTarget(const std::string& path, const std::string& query, const std::string& key);
    // A key from a table of numbers: each truncated to one character, up to the first zero.
    static std::string keyFromTable(const std::vector<float>& table);

private:
    void process_queue();
    void send(const event_t& event);

    boost::mutex m_mutex;
    boost::condition_variable m_condition;
    bool m_stop = false;
    bool m_busy = false;
    std::list<event_t> m_queue;
    const std::string m_host;
    const std::string m_path;
    const std::string m_key;
    const boost::posix_time::time_duration m_shutdownBound;
    bool m_enabled;
    std::atomic<bool> m_cancel{false};
    boost::thread m_thread;
};
