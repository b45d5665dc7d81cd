/*
 * Stores named values on windows and list items, and optionally a byte buffer. The integer-key and
 * indexed overloads turn their key into one string with keyOf and forward to the plain string
 * overloads, which alone touch m_parameters. The static setValue overloads go through setOnWindow,
 * which finds or attaches the window's object and then calls the matching member overload.
 */
#include "widgets/ClientData.h"

#include <wx/window.h>

#include <algorithm>

namespace kt {
namespace wx {

namespace {

std::string keyOf(int key) {
    return std::to_string(key);
}
// No separator is added, so ("row", 12) and ("row1", 2) both become "row12". Names used with an
// index should therefore not end in a digit.
std::string keyOf(const std::string& key, int index) {
    return key + std::to_string(index);
}

// The value comes before the key because a parameter pack can only be deduced at the end; the
// member call restores the usual order. The pack holds either a key or a key and an index.
template <class... K, class V> bool setOnWindow(wxWindow* window, const V& value, const K&... key) {
    ClientData* data = ClientData::getClientData(window);
    if (!data) return false;
    data->setValue(key..., value);
    return true;
}

} // namespace

ClientData::ClientData() = default;
ClientData::ClientData(const std::string& key, const std::string& value) {
    setValue(key, value);
}
ClientData::ClientData(const std::map<std::string, std::string>& values) {
    for (const auto& v : values)
        setValue(v.first, v.second);
}
ClientData::ClientData(int key, const std::string& value) {
    setValue(key, value);
}
ClientData::ClientData(const std::string& key, int index, const std::string& value) {
    setValue(key, index, value);
}
ClientData::~ClientData() = default;

// A later store under the same key replaces the earlier one, including one made through the int
// overload.
void ClientData::setValue(const std::string& key, const std::string& value) {
    m_parameters[key] = value;
}
void ClientData::setValue(const std::string& key, int value) {
    m_parameters[key] = value;
}
void ClientData::setValue(int key, const std::string& value) {
    setValue(keyOf(key), value);
}
void ClientData::setValue(int key, int value) {
    setValue(keyOf(key), value);
}
void ClientData::setValue(const std::string& key, int index, const std::string& value) {
    setValue(keyOf(key, index), value);
}
void ClientData::setValue(const std::string& key, int index, int value) {
    setValue(keyOf(key, index), value);
}

// The result of get_param is ignored: out starts as the default and is returned as it is when
// nothing gets written.
std::string ClientData::value(const std::string& key) const {
    std::string out;
    kt::get_param(key.c_str(), m_parameters, out);
    return out;
}
std::string ClientData::value(int key) const {
    return value(keyOf(key));
}
std::string ClientData::value(const std::string& key, int index) const {
    return value(keyOf(key, index));
}

// Absent and stored zero both come back as 0; hasValue tells them apart.
int ClientData::intValue(const std::string& key) const {
    int out = 0;
    kt::get_param(key.c_str(), m_parameters, out);
    return out;
}
int ClientData::intValue(int key) const {
    return intValue(keyOf(key));
}
int ClientData::intValue(const std::string& key, int index) const {
    return intValue(keyOf(key, index));
}

bool ClientData::hasValue(const std::string& key) const {
    return kt::has_param(key.c_str(), m_parameters);
}
bool ClientData::hasValue(int key) const {
    return hasValue(keyOf(key));
}
bool ClientData::hasValue(const std::string& key, int index) const {
    return hasValue(keyOf(key, index));
}

// Not a pure lookup: the first call on a bare window attaches an empty object, which the window
// then owns and deletes. A foreign client object is left in place, since SetClientObject would
// delete it; the cast yields null instead.
ClientData* ClientData::getClientData(wxWindow* window) {
    if (!window) return nullptr;
    wxClientData* existing = window->GetClientObject();
    if (!existing) {
        ClientData* data = new ClientData();
        window->SetClientObject(data);
        return data;
    }
    return dynamic_cast<ClientData*>(existing);
}

bool ClientData::setValue(wxWindow* window, const std::string& key, const std::string& value) {
    return setOnWindow(window, value, key);
}
bool ClientData::setValue(wxWindow* window, const std::string& key, int value) {
    return setOnWindow(window, value, key);
}
bool ClientData::setValue(wxWindow* window, int key, const std::string& value) {
    return setOnWindow(window, value, key);
}
bool ClientData::setValue(wxWindow* window, int key, int value) {
    return setOnWindow(window, value, key);
}
// The index travels in the key pack: ("col", 3, "x") ends up under "col3".
bool ClientData::setValue(wxWindow* window, const std::string& key, int index, const std::string& value) {
    return setOnWindow(window, value, key, index);
}
bool ClientData::setValue(wxWindow* window, const std::string& key, int index, int value) {
    return setOnWindow(window, value, key, index);
}

BufferClientData::BufferClientData() = default;

BufferClientData::BufferClientData(const unsigned char* data, unsigned long size) {
    // Null or empty input leaves a null buffer and size 0, so the two getters agree.
    if (!data || size == 0) return;
    // The array needs its own deleter, because a shared_ptr to a single unsigned char would call
    // delete, not delete[].
    m_buffer.reset(new unsigned char[size], [](unsigned char* p) { delete[] p; });
    std::copy(data, data + size, m_buffer.get());
    m_size = size;
}

BufferClientData::~BufferClientData() = default;

} // namespace wx
} // namespace kt
