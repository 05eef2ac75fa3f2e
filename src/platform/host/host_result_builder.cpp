/*
 * Collects the answer a C host gives through the extern "C" functions and turns it into a
 * HostResult. Scalars go to one slot, while objects are built on a stack whose last entry receives
 * new fields. Mistakes are noted rather than thrown, so no HostCallError is raised inside the
 * host's callback; Finish raises it afterwards.
 */
#include "platform/host/host_result_builder.h"

#include "platform/host/host_call_error.h"

void vesk_host_result::Misuse(std::string mistake) {
  // The first mistake wins, since later ones often only follow from it.
  if (misuse_.empty()) misuse_ = std::move(mistake);
}

void vesk_host_result::SetScalar(vesk::HostResult value, const char* what) {
  // Before an object is begun, a later scalar replaces an earlier one: bool and then int answers
  // the int.
  if (isObject_) return Misuse(std::string(what) + " after the answer became an object");
  scalar_ = std::move(value);
}

void vesk_host_result::BeginRoot() {
  if (isObject_) return Misuse("vesk_host_result_object called twice");
  isObject_ = true;
  // The root has no parent, so its name stays empty. A scalar set earlier is ignored from here on.
  open_.emplace_back(std::string(), vesk::HostObject());
}

vesk::HostObject* vesk_host_result::Open(const char* what, const char* name) {
  if (!name) {
    Misuse(std::string(what) + " with a NULL name");
    return nullptr;
  }
  if (open_.empty()) {
    Misuse(std::string(what) + "(\"" + name + "\") without an open object");
    return nullptr;
  }
  // Points into the vector, so use it before another object is begun or ended.
  return &open_.back().second;
}

void vesk_host_result::BeginNested(const char* name) {
  if (Open("vesk_host_result_begin_object", name)) open_.emplace_back(name, vesk::HostObject());
}

// Ending moves the innermost object into its parent. With root, "a" and "b" open, the first end
// puts "b" into "a" and the second puts "a" into the root.
void vesk_host_result::EndNested() {
  // The root counts as one entry and is not ended by the host, so at least two must be open.
  if (open_.size() < 2) return Misuse("vesk_host_result_end_object without a matching begin");
  auto [name, object] = std::move(open_.back());
  open_.pop_back();
  open_.back().second.SetObject(std::move(name), std::move(object));
}

void vesk_host_result::SetError(const char* message) { error_ = message ? message : ""; }

// Moves the answer out, so call it once. An object left open is reported only if no earlier
// mistake was noted.
vesk::HostResult vesk_host_result::Finish(const std::string& call) {
  if (misuse_.empty() && open_.size() > 1) {
    misuse_ = "object \"" + open_.back().first + "\" was never ended";
  }
  if (!misuse_.empty()) throw vesk::HostCallError(call + ": malformed answer: " + misuse_);
  if (!isObject_) return std::move(scalar_);
  return vesk::HostResult::Object(std::move(open_.front().second));
}

extern "C" {

void vesk_host_result_bool(vesk_host_result* r, int value) {
  if (r) r->SetScalar(vesk::HostResult::Bool(value != 0), "vesk_host_result_bool");
}

void vesk_host_result_int(vesk_host_result* r, int32_t value) {
  if (r) r->SetScalar(vesk::HostResult::Int(value), "vesk_host_result_int");
}

void vesk_host_result_object(vesk_host_result* r) {
  if (r) r->BeginRoot();
}

void vesk_host_result_set_int(vesk_host_result* r, const char* name, int32_t value) {
  if (!r) return;
  if (auto* o = r->Open("vesk_host_result_set_int", name)) o->SetInt(name, value);
}

void vesk_host_result_set_float(vesk_host_result* r, const char* name, float value) {
  if (!r) return;
  if (auto* o = r->Open("vesk_host_result_set_float", name)) o->SetFloat(name, value);
}

void vesk_host_result_set_bool(vesk_host_result* r, const char* name, int value) {
  if (!r) return;
  if (auto* o = r->Open("vesk_host_result_set_bool", name)) o->SetBool(name, value != 0);
}

void vesk_host_result_set_text(vesk_host_result* r, const char* name, const char* text) {
  if (!r) return;
  auto* o = r->Open("vesk_host_result_set_text", name);
  if (!o) return;
  // Open has already refused a NULL name, so the message can use it.
  if (!text) return r->Misuse(std::string("vesk_host_result_set_text(\"") + name + "\") with NULL text");
  o->SetText(name, text);
}

void vesk_host_result_set_floats(vesk_host_result* r, const char* name, const float* values,
                                 size_t count) {
  if (!r) return;
  auto* o = r->Open("vesk_host_result_set_floats", name);
  if (!o) return;
  if (count > VESK_HOST_MAX_FLOATS) {
    return r->Misuse(std::string("vesk_host_result_set_floats(\"") + name + "\") with " +
                     std::to_string(count) + " floats");
  }
  // NULL with a count of 0 is accepted and stores an empty array.
  if (!values && count) {
    return r->Misuse(std::string("vesk_host_result_set_floats(\"") + name + "\") with NULL values");
  }
  o->SetFloatArray(name, std::vector<float>(values, values + count));
}

void vesk_host_result_begin_object(vesk_host_result* r, const char* name) {
  if (r) r->BeginNested(name);
}

void vesk_host_result_end_object(vesk_host_result* r) {
  if (r) r->EndNested();
}

void vesk_host_result_error(vesk_host_result* r, const char* message) {
  if (r) r->SetError(message);
}

}  // extern "C"
