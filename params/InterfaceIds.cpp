/*
 * Defines the interface identifiers, parsed from text while static objects are initialised, and
 * the atomic steps of a counter.
 */
#include "params/i_fwd.h"

#include <boost/uuid/string_generator.hpp>

#include <atomic>

namespace iface {

// string_generator throws on malformed text. The constants below call this during static
// initialisation, where an escaping exception terminates the program, so a malformed identifier
// shows at startup. Static objects in other sources cannot count on the constants being ready.
guid_t make_guid(const std::string& text) {
    return boost::uuids::string_generator()(text);
}

const guid_t iid_unknown = make_guid("{F39ECE85-3AF5-444c-857E-337C7401A53F}");
const guid_t iid_unknown_map = make_guid("{1B0392AD-BC33-4b95-8094-D69C6B48BD46}");
const guid_t iid_uany_map = make_guid("{D2873496-E7B0-4909-AB10-C315479EFD64}");
const guid_t iid_string = make_guid("{7DBD8CA5-357A-4c94-ACB8-EFDC52A200F9}");
const guid_t iid_serializer = make_guid("{F8FCB0EC-8623-47ff-9A87-44F6E0EB7678}");
const guid_t iid_serializable = make_guid("{E74D82CA-AEC9-456e-839F-04083BE78184}");
const guid_t iid_ostream = make_guid("{F78DE13D-0868-457b-852D-1C518A4BD020}");
const guid_t iid_object_factory = make_guid("{C6291C66-D18B-4277-99D2-9D678A8B1F80}");
const guid_t iid_istream = make_guid("{BD70DD7C-A817-4dc7-BBD9-F1B4FBCC302D}");
const guid_t iid_status = make_guid("{1AE9BECD-001C-423b-8E75-47F60E5F0BF4}");
const guid_t iid_command = make_guid("{46A018C7-A324-4bea-9BFC-BED277A851D4}");
const guid_t iid_event = make_guid("{4538DD9D-F8F8-4a8f-B0D5-3614ED613F30}");
const guid_t iid_event_handler = make_guid("{FC5C9CA2-2CE4-466b-9B40-F887A093C179}");
const guid_t iid_context = make_guid("{A8081763-A312-40BC-8F5A-14835C4942EF}");
const guid_t iid_command_manager = make_guid("{2DE71A96-D2F6-4542-93CA-E62C3C0303A5}");

long atomic_increment(volatile long& counter) {
    return __atomic_add_fetch(const_cast<long*>(&counter), 1L, __ATOMIC_SEQ_CST);
}
// Returns the value after the step, as the increment does. When two threads take a counter from 2
// to 0, exactly one of them gets 0.
long atomic_decrement(volatile long& counter) {
    return __atomic_sub_fetch(const_cast<long*>(&counter), 1L, __ATOMIC_SEQ_CST);
}

} // namespace iface
