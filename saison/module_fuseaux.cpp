// vimbo's time-zone module: the zone rules of the system's time zone database, read through the
// date library, behind C functions. vimbo links its own C++ runtime, and Debian's date library
// exists only as a shared library on the shared one; the program loads this module (and so that
// runtime) only when a file's clock is a zone's (--tz), and the two sides exchange numbers and
// text, never a C++ object or an exception.
#include <date/tz.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <string>

namespace {

// The reason of the last call that failed on this thread.
thread_local std::string raison;

template <class F>
int protéger(F&& f) noexcept {
    try {
        f();
        return 0;
    } catch (const std::exception& e) {
        raison = e.what();
    } catch (...) {
        raison = "unknown error of the date library";
    }
    return 1;
}

}  // namespace

#define QEL_EXPORTE extern "C" __attribute__((visibility("default")))

// The zone of that name, or null (qel_fuseau_raison says why).
QEL_EXPORTE const void* qel_fuseau_zone(const char* nom) {
    const void* zone = nullptr;
    protéger([&] { zone = date::locate_zone(nom); });
    return zone;
}

QEL_EXPORTE const char* qel_fuseau_raison() {
    return raison.c_str();
}

// The period of the zone's clock in force at an instant (seconds since 1970 UTC): its first
// instant, its offset from UTC in seconds, and whether it is daylight-saving time. 0, or 1 on
// a failure.
QEL_EXPORTE int qel_fuseau_periode(const void* zone, std::int64_t utc, std::int64_t* début,
                                   std::int32_t* décalage, std::int32_t* été) {
    return protéger([&] {
        const date::sys_info i =
            static_cast<const date::time_zone*>(zone)->get_info(date::sys_seconds{std::chrono::seconds{utc}});
        *début = i.begin.time_since_epoch().count();
        *décalage = static_cast<std::int32_t>(i.offset.count());
        *été = i.save != std::chrono::minutes{0};
    });
}

// What the zone's clock makes of a local time: 0 one instant, 1 none, 2 two, with the offsets
// in seconds of the periods on either side. 0, or 1 on a failure.
QEL_EXPORTE int qel_fuseau_lecture(const void* zone, std::int64_t local, std::int32_t* résultat,
                                   std::int32_t* premier, std::int32_t* second) {
    return protéger([&] {
        const date::local_info i = static_cast<const date::time_zone*>(zone)->get_info(
            date::local_seconds{std::chrono::seconds{local}});
        *résultat = i.result == date::local_info::unique        ? 0
                    : i.result == date::local_info::nonexistent ? 1
                                                                : 2;
        *premier = static_cast<std::int32_t>(i.first.offset.count());
        *second = static_cast<std::int32_t>(i.second.offset.count());
    });
}
