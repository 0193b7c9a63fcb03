#pragma once
// Raising and restoring the scheduling priority of the own process.

namespace rr {

/// Priority classes of the own process.
enum class PriorityClass { Normal, High, RealTime };

/// Sets the priority of the calling process: Normal restores the nice value the process had
/// when this function was first called, High and RealTime lower it by 5 and 10. The call is
/// a request: without the privilege to raise the priority it changes nothing, silently.
void SetProcessPriority(PriorityClass cls);

}  // namespace rr
