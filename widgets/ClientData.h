#pragma once

#include "params/ParameterMap.h"

#include <boost/shared_ptr.hpp>

#include <wx/clntdata.h>

#include <map>
#include <string>

class wxWindow;

namespace kt {
namespace wx {

// Client data for windows and list items: named strings and integers in a parameter map. Keys are a
// name, an integer (its decimal text) or a name followed directly by an index.
class ClientData : public wxClientData {
public:
    ClientData();
    ClientData(const std::string& key, const std::string& value);
    explicit ClientData(const std::map<std::string, std::string>& values);
    ClientData(int key, const std::string& value);
    ClientData(const std::string& key, int index, const std::string& value);
    ~ClientData() override;

    void setValue(const std::string& key, const std::string& value);
    void setValue(const std::string& key, int value);
    void setValue(int key, const std::string& value);
    void setValue(int key, int value);
    void setValue(const std::string& key, int index, const std::string& value);
    void setValue(const std::string& key, int index, int value);

    // The string under the key (a wide string converted to UTF-8); empty when absent or not text.
    std::string value(const std::string& key) const;
    std::string value(int key) const;
    std::string value(const std::string& key, int index) const;

    // The number under the key converted to int; 0 when absent or not a number.
    int intValue(const std::string& key) const;
    int intValue(int key) const;
    int intValue(const std::string& key, int index) const;

    bool hasValue(const std::string& key) const;
    bool hasValue(int key) const;
    bool hasValue(const std::string& key, int index) const;

    kt::parameter_map_t& parameters() { return m_parameters; }
    const kt::parameter_map_t& parameters() const { return m_parameters; }

    // The window's ClientData, attached first when the window has no client object; null when it holds
    // a client object of another class.
    static ClientData* getClientData(wxWindow* window);
    // Stores the value in the window's ClientData; false, storing nothing, when the window holds a client
    // object of another class.
    static bool setValue(wxWindow* window, const std::string& key, const std::string& value);
    static bool setValue(wxWindow* window, const std::string& key, int value);
    static bool setValue(wxWindow* window, int key, const std::string& value);
    static bool setValue(wxWindow* window, int key, int value);
    static bool setValue(wxWindow* window, const std::string& key, int index, const std::string& value);
    static bool setValue(wxWindow* window, const std::string& key, int index, int value);

private:
    kt::parameter_map_t m_parameters;
};

// Client data that also owns a copy of a byte buffer; copies share the bytes.
class BufferClientData : public ClientData {
public:
    BufferClientData();
    BufferClientData(const unsigned char* data, unsigned long size);
    ~BufferClientData() override;

    unsigned char* getBuffer() const { return m_buffer.get(); }
    unsigned long getBufferSize() const { return m_size; }

private:
    boost::shared_ptr<unsigned char> m_buffer;
    unsigned long m_size = 0;
};

} // namespace wx
} // namespace kt
