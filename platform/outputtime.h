// The time the toolchain stamps its outputs with (listings, maps, object
// and absolute files): now in local time, or, when SOURCE_DATE_EPOCH is set,
// that moment as UTC, so builds and their tests are reproducible.
#pragma once
#include <ctime>

namespace velmora::platform {

std::tm outputTime();

}  // namespace velmora::platform
