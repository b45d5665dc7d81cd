/*
 * Holds process-wide settings in static members that the constructor fills, so they can be read
 * without an object and stay after it is destroyed.
 */
#include "base/crash_handler.h"

// Starts false, and constructing a handler does not reset it.
bool crash_handler_t::m_exception_raised = false;
std::string crash_handler_t::m_product_name;
std::string crash_handler_t::m_product_version;
std::string crash_handler_t::m_host_app;
std::string crash_handler_t::m_upload_domain;
std::string crash_handler_t::m_upload_user;
std::string crash_handler_t::m_upload_password;
std::string crash_handler_t::m_report_webhook_domain;
std::string crash_handler_t::m_report_webhook_app;

crash_handler_t::crash_handler_t(const std::string& product_name, const std::string& product_version,
                                 const std::string& host_app, const std::string& upload_domain,
                                 const std::string& upload_user, const std::string& upload_password,
                                 const std::string& report_webhook_domain,
                                 const std::string& report_webhook_app) {
    // Constructing another handler replaces all eight strings for the whole process. They are
    // plain strings assigned without a lock, so construct before other threads read them.
    m_product_name = product_name;
    m_product_version = product_version;
    m_host_app = host_app;
    m_upload_domain = upload_domain;
    m_upload_user = upload_user;
    m_upload_password = upload_password;
    m_report_webhook_domain = report_webhook_domain;
    m_report_webhook_app = report_webhook_app;
}

crash_handler_t::~crash_handler_t() = default;
