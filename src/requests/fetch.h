#pragma once
// Ready-made reads of the server's objects: fetch by id or all of a kind, the locate switch and FIND.
// Each read is a request of its own with an answer of its own: whatever request the caller is building
// stays as it is. A read that the session's selection does not allow is refused before anything is sent
// (missing_selection). The reply's status is 0 on success (its tokens hold the answer), or 1 with what it
// has to say in its message.

#include <string>
#include <string_view>

#include "requests/composer.h"
#include "requests/reply.h"

namespace tolvix {

/// Object request "Get" (all of the kind for an empty id), or version 3.2 "getproperties" for one
/// virtual disk or DR group, in the storage system `system`. The SOAP reader takes the command's list label.
Reply fetch_objects(const ServerAccess& server, SystemId system, ObjectKind kind, std::string_view id,
                    ListLabel list_label);
/// Version 4.00 "getproperties" for one object, or "getobjectlist" for an empty id. Systems, and every
/// kind while no system is given, are read for the whole manager.
Reply fetch_properties(const ServerAccess& server, SystemId system, ObjectKind kind, std::string_view id);
/// The request text of the list LS reads of the kind (version 4.00 "getobjectlist", of the whole manager
/// for systems), for a caller that makes its own exchange; its answer is read with read_answer (Bridge,
/// FailureReport).
std::string object_list_request(const RequestTarget& target, SystemId system, ObjectKind kind);
/// Version 4.00 "setproperties" with "locate" on or off.
Reply set_locate(const ServerAccess& server, SystemId system, ObjectKind kind, std::string_view id, bool on);
/// Version 4.00 "findobject" composed in `request`, whose pending properties are the search criteria; it
/// needs a manager only.
Reply find_objects(const ServerAccess& server, RequestArea& request, ObjectKind kind);

}  // namespace tolvix
