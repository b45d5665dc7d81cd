#pragma once

#include <string>

// Process-wide settings a crash report would need, and the flag that tells periodic work to stop once an
// exception has been recorded. The upload credentials are deployment settings: nothing here is compiled
// in, and nothing here is ever written to a log.
class crash_handler_t {
public:
    crash_handler_t(const std::string& product_name, const std::string& product_version,
                    const std::string& host_app, const std::string& upload_domain,
                    const std::string& upload_user, const std::string& upload_password,
                    const std::string& report_webhook_domain, const std::string& report_webhook_app);
    virtual ~crash_handler_t();

    static bool m_exception_raised;
    static std::string m_product_name;
    static std::string m_product_version;
    static std::string m_host_app;
    static std::string m_upload_domain;
    static std::string m_upload_user;
    static std::string m_upload_password;
    static std::string m_report_webhook_domain;
    static std::string m_report_webhook_app;
};
