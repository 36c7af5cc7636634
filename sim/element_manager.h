#pragma once
// The element manager's behaviour: every request of both interfaces, answered from the model.
#include <string>
#include <vector>

#include "answer.h"
#include "model.h"
#include "model_index.h"
#include "request.h"

namespace sim {

/// Server status numbers of the refusals this element manager gives (none of them is retried).
namespace status {
inline constexpr int kNotFound = 600005;
inline constexpr int kDuplicate = 600006;
inline constexpr int kInvalid = 600007;
inline constexpr int kNoCapacity = 600008;
inline constexpr int kNotEmpty = 600009;
inline constexpr int kNotInitialized = 600011;
inline constexpr int kUnsupported = 600012;
inline constexpr int kInUse = 600015;
inline constexpr int kNoDisks = 600016;
inline constexpr int kPropertiesUnavailable = 600054;
}  // namespace status

/// What an operation produced, before it is put into the form of the request's dialect.
struct Reply {
  /// How the program reads the answer.
  enum class Shape { kList, kProperties, kChange, kLibrary };
  Shape shape = Shape::kChange;
  Status status;
  std::vector<Fields> objects;
  std::string library_inner;
  bool changed = false;
};

/// The space of a storage system's disk groups together, in whole gigabytes.
struct SystemSpace {
  std::uint64_t total_gb = 0;
  std::uint64_t free_gb = 0;
};

/// The answer text of one request and what it did.
struct Answer {
  std::string inner;
  int status = 0;
  bool changed = false;
};

/// Answers requests from the model, changing it where a request asks for a change.
class ElementManager {
 public:
  explicit ElementManager(Manager& manager) : m_(manager) {}

  /// Answers one request.
  Answer answer(const Request& request);
  /// The answer of a request refused with an injected `failure` (nothing is changed).
  std::string failure_answer(const Request& request, const Status& failure) const;
  static std::string trace_of(const Request& request);

  Manager& manager() { return m_; }
  /// The model was changed other than by a request: the index of its objects is built afresh before the
  /// next request is answered.
  void model_changed() { index_built_ = false; }
  /// The index kept beside the model matches one built afresh from it (a check for tests).
  bool index_in_step() const;

 private:
  Reply object_request(const Request& r);
  Reply bridge_request(const Request& r);
  Reply library_request(const Request& r);
  Reply as_object_request(const Request& r, const std::string& operation);
  void record_event(const Request& r);

  // Reads.
  Reply object_get(const Request& r);
  Reply bridge_list(const Request& r);
  Reply bridge_properties(const Request& r);
  Reply bridge_find(const Request& r);

  // Object-interface changes.
  Reply create(const Request& r, System& s);
  Reply copy(const Request& r, System& s);
  Reply set(const Request& r, System& s);
  Reply remove(const Request& r, System& s);
  Reply initialize_system(const Request& r);
  Reply set_system(const Request& r);
  Reply delete_system(const Request& r);
  Reply create_disk_group(const Request& r, System& s);
  Reply create_vdisk(const Request& r, System& s);
  Reply create_host(const Request& r, System& s);
  Reply create_lun(const Request& r, System& s);
  Reply create_folder(const Request& r, System& s);
  Reply set_disk(const Request& r, System& s);
  Reply set_folder(const Request& r, System& s);
  Reply set_host(const Request& r, System& s);
  Reply set_vdisk(const Request& r, System& s);
  Reply set_disk_group(const Request& r, System& s);
  Reply set_hardware(const Request& r, System& s);
  Reply set_power(const Request& r, System& s);
  Reply add_dr_member(const Request& r, System& s, Vdisk& v);
  Reply remove_dr_member(const Request& r, System& s, Vdisk& v);

  // Bridge changes.
  Reply create_drgroup(const Request& r);
  Reply create_container(const Request& r);
  Reply set_drgroup(const Request& r);
  Reply delete_drgroup(const Request& r);
  Reply set_locate(const Request& r);
  Reply discover(const Request& r);

  // Views: the properties of each kind as either interface reports them.
  std::vector<Fields> object_list(const System* s, const std::string& type, Status& st);
  bool object_view(const System* s, const std::string& type, const std::string& id, std::vector<Fields>& out);
  std::vector<Fields> bridge_objects(const System* s, const std::string& type, Status& st);
  bool bridge_view(const System* s, const std::string& type, const std::string& id, Fields& out);
  Fields system_fields(const System& s);
  Fields group_fields(const System& s, const DiskGroup& g);
  Fields disk_fields(const System& s, const Disk& d);
  Fields folder_fields(const System& s, const Folder& f);
  Fields host_fields(const System& s, const Host& h);
  Fields vdisk_fields(const System& s, const Vdisk& v);
  Fields lun_fields(const System& s, const Lun& l);
  Fields hardware_fields(const Hardware& h);
  Fields drgroup_fields(const System& s, const DrGroup& g);

  // Shared rules of the model.
  std::string disk_name(const System& s, const Disk& d) const;
  std::string lun_name(const System& s, const Lun& l) const;
  std::uint64_t group_capacity_quarters(const System& s, const std::string& group_id) const;
  std::uint64_t group_used_quarters(const System& s, const std::string& group_id) const;
  std::uint64_t group_free_gb(const System& s, const std::string& group_id) const;
  SystemSpace system_space(const System& s) const;
  const DiskGroup* choose_group(const System& s) const;
  bool name_taken(const System& s, const std::string& name) const;
  bool wwlun_taken(const std::string& wwlun, const std::string& except_id) const;
  bool port_taken(const std::string& port, std::string& holder) const;
  std::string new_hexuid();
  void rename_prefix(System& s, const std::string& from, const std::string& to);
  bool folder_has_objects(const System& s, const Folder& f) const;
  Vdisk* find_vdisk(System& s, const std::string& id);
  std::vector<const DrGroup*> drgroups_of(const System& s) const;

  Manager& m_;
  /// Follows every object a request creates, changes or removes; built from the model before the first
  /// request.
  ModelIndex index_;
  bool index_built_ = false;
};

}  // namespace sim
