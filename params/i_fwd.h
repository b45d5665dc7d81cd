#pragma once
// The small interface layer under the value codec: interface ids, reference-counted interface objects,
// the interface pointer, the object serializer, and atomic counters for reference counts.

#include <boost/uuid/uuid.hpp>

#include <string>

namespace iface {

typedef boost::uuids::uuid guid_t;

// Parses the braced text form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (either letter case).
guid_t make_guid(const std::string& text);

extern const guid_t iid_unknown;
extern const guid_t iid_unknown_map;
extern const guid_t iid_uany_map;
extern const guid_t iid_string;
extern const guid_t iid_serializer;
extern const guid_t iid_serializable;
extern const guid_t iid_ostream;
extern const guid_t iid_object_factory;
extern const guid_t iid_istream;
extern const guid_t iid_status;
extern const guid_t iid_command;
extern const guid_t iid_event;
extern const guid_t iid_event_handler;
extern const guid_t iid_context;
extern const guid_t iid_command_manager;

long atomic_increment(volatile long& counter);
long atomic_decrement(volatile long& counter);

template <class T> class iptr;

struct i_unknown_t {
    virtual ~i_unknown_t() = default;
    // True when the object offers `iid`; its interface is then stored in `out`.
    virtual bool query_interface(const guid_t& iid, iptr<i_unknown_t>& out) = 0;
    virtual void add_ref() = 0;
    virtual void release() = 0;
};

// Holds one reference to an interface object, or nothing.
template <class T> class iptr {
public:
    iptr() = default;
    // Takes a new reference to `p`.
    explicit iptr(T* p) : m_p(p) {
        if (m_p) m_p->add_ref();
    }
    iptr(const iptr& o) : iptr(o.m_p) {}
    iptr(iptr&& o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ~iptr() { reset(); }
    iptr& operator=(const iptr& o) {
        iptr copy(o);
        swap(copy);
        return *this;
    }
    iptr& operator=(iptr&& o) noexcept {
        iptr moved(std::move(o));
        swap(moved);
        return *this;
    }
    void reset() {
        if (m_p) m_p->release();
        m_p = nullptr;
    }
    void swap(iptr& o) noexcept {
        T* t = m_p;
        m_p = o.m_p;
        o.m_p = t;
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    T& operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    bool operator==(const iptr& o) const { return m_p == o.m_p; }
    bool operator!=(const iptr& o) const { return m_p != o.m_p; }

private:
    T* m_p = nullptr;
};

// An object serializer. Byte operations report failure by returning false or by throwing; the codec
// stops at the first failure.
struct i_serializer_t : i_unknown_t {
    virtual bool write_bytes(const char* bytes, unsigned long n) = 0;
    virtual void write_object(const iptr<i_unknown_t>& object) = 0;
    virtual bool read_bytes(char* bytes, unsigned long n) = 0;
    virtual void read_object(iptr<i_unknown_t>& out) = 0;
    // Bytes left to read, used to refuse counts that cannot fit; the largest value when unknown.
    virtual unsigned long long bytes_remaining() const { return ~0ULL; }
};

} // namespace iface
