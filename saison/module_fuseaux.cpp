// The zone rules of the system's time zone database (/usr/share/zoneinfo), behind C functions
// that exchange numbers and text. Only the zone asked for is opened: its compiled file is read
// once (the TZif format of RFC 8536: the transitions and their local time types, then the POSIX
// TZ rule, section 8.3 of IEEE Std 1003.1, that goes on after the last one). vimbo holds this
// code itself, with its own C++ runtime: a zone costs one file read, no library loaded.
#include "saison/module_fuseaux.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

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
        raison = "unknown error of the time zone database";
    }
    return 1;
}

constexpr int64_t avantTout = std::numeric_limits<int64_t>::min(),
                  aprèsTout = std::numeric_limits<int64_t>::max();

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar (the algorithm of
// H. Hinnant's "chrono-Compatible Low-Level Date Algorithms").
int64_t joursDepuis1970(int64_t a, unsigned m, unsigned j) {
    a -= m <= 2;
    const int64_t ère = (a >= 0 ? a : a - 399) / 400;
    const auto ae = static_cast<unsigned>(a - ère * 400);
    const unsigned ja = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + j - 1;
    const unsigned je = ae * 365 + ae / 4 - ae / 100 + ja;
    return ère * 146097 + static_cast<int64_t>(je) - 719468;
}

int64_t annéeDe(int64_t jours) {
    jours += 719468;
    const int64_t ère = (jours >= 0 ? jours : jours - 146096) / 146097;
    const auto je = static_cast<unsigned>(jours - ère * 146097);
    const unsigned ae = (je - je / 1460 + je / 36524 - je / 146096) / 365;
    const unsigned ja = je - (365 * ae + ae / 4 - ae / 100);
    const unsigned mp = (5 * ja + 2) / 153;
    return static_cast<int64_t>(ae) + ère * 400 + (mp >= 10);
}

bool bissextile(int64_t a) {
    return a % 4 == 0 && (a % 100 != 0 || a % 400 == 0);
}

int64_t divBas(int64_t a, int64_t b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

// A period of a zone's clock.
struct Période {
    int64_t début = avantTout, fin = aprèsTout;  // [début, fin), seconds since 1970 UTC
    int32_t décalage = 0;                        // local time − UTC, seconds
    bool été = false;
};

// The rule of a POSIX TZ string: standard time, and perhaps daylight-saving time between two
// days of each year.
class RègleTZ {
  public:
    // Reads the string; false for one that is not a rule.
    bool lire(const std::string& t) {
        p_ = t.c_str();
        if (!nom() || !décalage(normal_)) return false;
        normal_ = -normal_;  // a POSIX offset counts hours west of Greenwich
        if (!*p_) return true;
        if (!nom()) return false;
        aÉté_ = true;
        été_ = normal_ + 3600;
        if (*p_ && *p_ != ',') {
            if (!décalage(été_)) return false;
            été_ = -été_;
        }
        if (!*p_) {  // no rule: the one most zones with summer time keep
            début_ = {'M', 0, 3, 2, 0, 7200};
            fin_ = {'M', 0, 11, 1, 0, 7200};
            return true;
        }
        return *p_++ == ',' && jour(début_) && *p_++ == ',' && jour(fin_) && !*p_;
    }

    // The period in force at an instant, from the rule alone.
    Période à(int64_t utc) const {
        if (!aÉté_) return {avantTout, aprèsTout, normal_, false};
        // the changes of the years around the instant, in order
        const int64_t a = annéeDe(divBas(utc, 86400));
        struct Changement {
            int64_t instant;
            bool été;
        };
        std::vector<Changement> c;
        for (int64_t y = a - 1; y <= a + 1; ++y) {
            c.push_back({instant(début_, y) - normal_, true});
            c.push_back({instant(fin_, y) - été_, false});
        }
        std::sort(c.begin(), c.end(), [](const auto& x, const auto& y) { return x.instant < y.instant; });
        Période p;
        const auto suivant = std::upper_bound(c.begin(), c.end(), utc,
                                              [](int64_t t, const Changement& x) { return t < x.instant; });
        if (suivant == c.begin() || suivant == c.end())
            throw std::runtime_error("a rule of the zone out of reach");
        p.début = std::prev(suivant)->instant;
        p.fin = suivant->instant;
        p.été = std::prev(suivant)->été;
        p.décalage = p.été ? été_ : normal_;
        return p;
    }

  private:
    struct Jour {
        char forme;  // 'J' (1–365, no 29 February), 'N' (0–365) or 'M' (month, week, weekday)
        int n, mois, semaine, jourSemaine;
        int32_t heure;  // seconds of local time after midnight (may be negative or past a day)
    };

    bool nom() {
        if (*p_ == '<') {
            while (*p_ && *p_ != '>') ++p_;
            if (*p_ != '>') return false;
            ++p_;
            return true;
        }
        const char* d = p_;
        while ((*p_ >= 'A' && *p_ <= 'Z') || (*p_ >= 'a' && *p_ <= 'z')) ++p_;
        return p_ - d >= 3;
    }
    bool nombre(int& v, int max) {
        if (*p_ < '0' || *p_ > '9') return false;
        v = 0;
        while (*p_ >= '0' && *p_ <= '9') {
            v = v * 10 + (*p_++ - '0');
            if (v > max) return false;
        }
        return true;
    }
    // [+-]hh[:mm[:ss]] in seconds
    bool décalage(int32_t& s) {
        const bool moins = *p_ == '-';
        if (*p_ == '+' || *p_ == '-') ++p_;
        int h = 0, m = 0, x = 0;
        if (!nombre(h, 167)) return false;
        if (*p_ == ':' && (++p_, !nombre(m, 59))) return false;
        if (*p_ == ':' && (++p_, !nombre(x, 59))) return false;
        s = (moins ? -1 : 1) * (h * 3600 + m * 60 + x);
        return true;
    }
    bool jour(Jour& j) {
        j = {'N', 0, 0, 0, 0, 7200};
        if (*p_ == 'M') {
            ++p_;
            j.forme = 'M';
            if (!nombre(j.mois, 12) || j.mois < 1 || *p_++ != '.' || !nombre(j.semaine, 5) || j.semaine < 1 ||
                *p_++ != '.' || !nombre(j.jourSemaine, 6))
                return false;
        } else if (*p_ == 'J') {
            ++p_;
            j.forme = 'J';
            if (!nombre(j.n, 365) || j.n < 1) return false;
        } else if (!nombre(j.n, 365)) {
            return false;
        }
        if (*p_ == '/') {
            ++p_;
            if (!décalage(j.heure)) return false;
        }
        return true;
    }
    // The instant of a change in the year, in local time as seconds since 1970.
    static int64_t instant(const Jour& j, int64_t a) {
        int64_t jours;
        if (j.forme == 'J') {
            jours = joursDepuis1970(a, 1, 1) + j.n - 1 + (bissextile(a) && j.n >= 60);
        } else if (j.forme == 'N') {
            jours = joursDepuis1970(a, 1, 1) + j.n;
        } else {
            static constexpr unsigned longueurs[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
            const auto m = static_cast<unsigned>(j.mois);
            const int64_t premier = joursDepuis1970(a, m, 1);
            const int64_t jourSemaine = ((premier % 7) + 7 + 4) % 7;  // 1970-01-01 was a Thursday
            int64_t jour = 1 + (j.jourSemaine - jourSemaine + 7) % 7 + 7 * (j.semaine - 1);
            const int64_t longueur = longueurs[m - 1] + (m == 2 && bissextile(a));
            while (jour > longueur) jour -= 7;
            jours = premier + jour - 1;
        }
        return jours * 86400 + j.heure;
    }

    const char* p_ = nullptr;
    int32_t normal_ = 0, été_ = 0;
    bool aÉté_ = false;
    Jour début_{}, fin_{};
};

// A zone as its compiled file gives it.
class Zone {
  public:
    explicit Zone(const std::string& nom) {
        const std::string texte = lireFichier(nom);
        const auto refus = [&] { return std::runtime_error(nom + ": not a time zone file of the database"); };
        std::size_t p = 0;
        Entête e = entête(texte, p);
        if (!e.valide) throw refus();
        if (e.version >= '2') {
            // the 64-bit data that follows the 32-bit data
            p += e.taille(4);
            e = entête(texte, p);
            if (!e.valide) throw refus();
            lireDonnées(texte, p, e, 8);
            p += e.taille(8);
            // the footer: "\n" rule "\n"
            if (p < texte.size() && texte[p] == '\n') {
                const std::size_t f = texte.find('\n', p + 1);
                if (f != std::string::npos && f > p + 1 && !règle_.lire(texte.substr(p + 1, f - p - 1)))
                    throw refus();
                aRègle_ = f != std::string::npos && f > p + 1;
            }
        } else {
            lireDonnées(texte, p, e, 4);
        }
        if (types_.empty()) throw refus();
    }

    Période à(int64_t utc) const {
        const auto s = std::upper_bound(transitions_.begin(), transitions_.end(), utc);
        if (s == transitions_.begin()) {  // before the first: the first type
            Période p{avantTout, transitions_.empty() ? aprèsTout : transitions_.front(), types_[0].décalage,
                      types_[0].été};
            if (transitions_.empty() && aRègle_) return règle_.à(utc);
            return p;
        }
        const auto k = static_cast<std::size_t>(s - transitions_.begin() - 1);
        if (s != transitions_.end()) {
            const Type& t = types_[indices_[k]];
            return {transitions_[k], *s, t.décalage, t.été};
        }
        // after the last: the rule, from the last change on
        if (aRègle_) {
            Période p = règle_.à(utc);
            p.début = std::max(p.début, transitions_[k]);
            return p;
        }
        const Type& t = types_[indices_[k]];
        return {transitions_[k], aprèsTout, t.décalage, t.été};
    }

  private:
    struct Type {
        int32_t décalage;
        bool été;
    };
    struct Entête {
        bool valide = false;
        char version = 0;
        uint32_t isut = 0, isstd = 0, leap = 0, time = 0, type = 0, chars = 0;
        std::size_t taille(std::size_t octetsTemps) const {
            return time * octetsTemps + time + type * 6 + chars + leap * (octetsTemps + 4) + isstd + isut;
        }
    };

    static std::string lireFichier(const std::string& nom) {
        // a name of the database, never a path out of it
        bool sûr = !nom.empty() && nom.size() < 256 && nom.front() != '/';
        std::size_t d = 0;
        for (std::size_t k = 0; sûr && k <= nom.size(); ++k) {
            if (k == nom.size() || nom[k] == '/') {
                const std::string partie = nom.substr(d, k - d);
                sûr = !partie.empty() && partie != "." && partie != "..";
                d = k + 1;
                continue;
            }
            const char c = nom[k];
            sûr = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                  c == '-' || c == '+' || c == '.';
        }
        if (!sûr) throw std::runtime_error(nom + " is not the name of a time zone");
        const std::string chemin = "/usr/share/zoneinfo/" + nom;
        const int f = ::open(chemin.c_str(), O_RDONLY | O_CLOEXEC);
        if (f < 0) throw std::runtime_error(chemin + ": " + std::strerror(errno));
        std::string t;
        struct stat st {};
        bool lu = ::fstat(f, &st) == 0 && S_ISREG(st.st_mode) && st.st_size < (1 << 20);
        if (lu) {
            t.resize(static_cast<std::size_t>(st.st_size));
            std::size_t n = 0;
            while (lu && n < t.size()) {
                const ssize_t r = ::read(f, t.data() + n, t.size() - n);
                if (r < 0 && errno == EINTR) continue;
                lu = r > 0;
                if (lu) n += static_cast<std::size_t>(r);
            }
        }
        ::close(f);
        if (!lu) throw std::runtime_error(chemin + ": not a time zone file of the database");
        return t;
    }

    static uint64_t grand(const std::string& t, std::size_t p, std::size_t octets) {
        uint64_t v = 0;
        for (std::size_t k = 0; k < octets; ++k) v = v << 8 | static_cast<unsigned char>(t[p + k]);
        return v;
    }

    static Entête entête(const std::string& t, std::size_t& p) {
        Entête e;
        if (t.size() < p + 44 || t.compare(p, 4, "TZif") != 0) return e;
        e.version = t[p + 4];
        const auto n = [&](std::size_t k) { return static_cast<uint32_t>(grand(t, p + 20 + 4 * k, 4)); };
        e.isut = n(0), e.isstd = n(1), e.leap = n(2), e.time = n(3), e.type = n(4), e.chars = n(5);
        p += 44;
        // counts a file of at most a megabyte can hold
        e.valide = e.type >= 1 && e.type <= 256 && e.time < (1u << 20) && e.leap < (1u << 20) &&
                   e.chars < (1u << 20) && e.isut < (1u << 20) && e.isstd < (1u << 20) &&
                   t.size() >= p + e.taille(8);
        return e;
    }

    void lireDonnées(const std::string& t, std::size_t p, const Entête& e, std::size_t octets) {
        transitions_.clear();
        indices_.clear();
        types_.clear();
        for (uint32_t k = 0; k < e.time; ++k) {
            const uint64_t v = grand(t, p + k * octets, octets);
            transitions_.push_back(
                octets == 8 ? static_cast<int64_t>(v)
                            : static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(v))));
        }
        p += e.time * octets;
        for (uint32_t k = 0; k < e.time; ++k) {
            const auto i = static_cast<unsigned char>(t[p + k]);
            if (i >= e.type) throw std::runtime_error("a time zone file with a transition to no type");
            indices_.push_back(i);
        }
        p += e.time;
        for (uint32_t k = 0; k < e.type; ++k)
            types_.push_back(
                {static_cast<int32_t>(static_cast<uint32_t>(grand(t, p + 6 * k, 4))), t[p + 6 * k + 4] != 0});
        if (!std::is_sorted(transitions_.begin(), transitions_.end()))
            throw std::runtime_error("a time zone file whose transitions are out of order");
    }

    std::vector<int64_t> transitions_;
    std::vector<unsigned char> indices_;
    std::vector<Type> types_;
    RègleTZ règle_;
    bool aRègle_ = false;
};

// The zones read so far, each read once and kept for the process: the pointers handed out stay
// valid, and the threads of a batch share them (a zone is never changed once read).
const Zone* zone(const std::string& nom) {
    static std::mutex verrou;
    static std::map<std::string, std::unique_ptr<Zone>> zones;
    std::lock_guard l(verrou);
    auto& z = zones[nom];
    if (!z) z = std::make_unique<Zone>(nom);
    return z.get();
}

}  // namespace

#define QEL_EXPORTE extern "C" __attribute__((visibility("default")))

// The zone of that name, or null (qel_fuseau_raison says why).
QEL_EXPORTE const void* qel_fuseau_zone(const char* nom) {
    const void* z = nullptr;
    protéger([&] { z = zone(nom); });
    return z;
}

QEL_EXPORTE const char* qel_fuseau_raison() {
    return raison.c_str();
}

// The period of the zone's clock in force at an instant (seconds since 1970 UTC): its first
// instant and the first after it (the least and greatest 64-bit numbers for none), its offset
// from UTC in seconds, and whether it is daylight-saving time. 0, or 1 on a failure.
QEL_EXPORTE int qel_fuseau_intervalle(const void* z, std::int64_t utc, std::int64_t* début, std::int64_t* fin,
                                      std::int32_t* décalage, std::int32_t* été) {
    return protéger([&] {
        const Période p = static_cast<const Zone*>(z)->à(utc);
        *début = p.début;
        *fin = p.fin;
        *décalage = p.décalage;
        *été = p.été;
    });
}

// What the zone's clock makes of a local time: 0 one instant, 1 none, 2 two, with the offsets
// in seconds of the periods on either side (of the instant's period for one). 0, or 1 on a
// failure.
QEL_EXPORTE int qel_fuseau_lecture(const void* z, std::int64_t local, std::int32_t* résultat,
                                   std::int32_t* premier, std::int32_t* second) {
    return protéger([&] {
        const Zone& zone = *static_cast<const Zone*>(z);
        // The periods whose local times may hold it (no clock is more than a day off UTC), in
        // order: one holds it, two (the clock fell back) or none (it sprang forward).
        constexpr int64_t jour = 26 * 3600;
        const auto localDe = [](int64_t t, int32_t d) {
            return t == avantTout || t == aprèsTout ? t : t + d;
        };
        std::vector<Période> tenants;
        Période avant{}, après{};
        bool avantVu = false, aprèsVu = false;
        for (Période p = zone.à(local - jour);;) {
            const int64_t d = localDe(p.début, p.décalage), f = localDe(p.fin, p.décalage);
            if (d <= local && local < f)
                tenants.push_back(p);
            else if (f <= local)
                avant = p, avantVu = true;
            else if (!aprèsVu)
                après = p, aprèsVu = true;
            if (p.fin == aprèsTout || p.fin > local + jour) break;
            p = zone.à(p.fin);
        }
        if (tenants.size() == 1) {
            *résultat = 0;
            *premier = *second = tenants[0].décalage;
        } else if (tenants.size() >= 2) {
            *résultat = 2;
            *premier = tenants.front().décalage;
            *second = tenants.back().décalage;
        } else {
            *résultat = 1;
            *premier = avantVu ? avant.décalage : après.décalage;
            *second = aprèsVu ? après.décalage : avant.décalage;
        }
    });
}
