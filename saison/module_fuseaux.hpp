// The zone rules of the system's time zone database, read from the zone's own file
// (saison/module_fuseaux.cpp), behind C functions that exchange numbers and text only.
#pragma once

#include <cstdint>

extern "C" {
// The zone of that name, or null (qel_fuseau_raison says why).
const void* qel_fuseau_zone(const char* nom);
// Why the last call that failed on this thread failed.
const char* qel_fuseau_raison();
// The period of the zone's clock in force at an instant (seconds since 1970 UTC): its first
// instant and the first after it, its offset from UTC in seconds, and whether it is
// daylight-saving time. 0, or 1 on a failure.
int qel_fuseau_intervalle(const void* zone, std::int64_t utc, std::int64_t* début, std::int64_t* fin,
                          std::int32_t* décalage, std::int32_t* été);
// What the zone's clock makes of a local time: 0 one instant, 1 none, 2 two, with the offsets of
// the periods on either side. 0, or 1 on a failure.
int qel_fuseau_lecture(const void* zone, std::int64_t local, std::int32_t* résultat, std::int32_t* premier,
                       std::int32_t* second);
}
