// Timestamps and clocks: the text of a timestamp (with its UTC offset, if any), the time line
// in seconds, and the local clock of a zone turned into its local standard time, the time
// basis of the models. The zone rules are those of the system's time zone database
// (/usr/share/zoneinfo), read from the zone's own file (saison/module_fuseaux.cpp), never written
// here.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <type_traits>

#include "saison/csv.hpp"
#include "saison/module_fuseaux.hpp"
#include "saison/releves.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

using namespace QEL_Vimbo10;

namespace {

// Days since 1970-01-01 of a date of the proleptic Gregorian calendar, and back.
int64_t joursDepuis1970(int64_t a, unsigned m, unsigned j) {
    a -= m <= 2;
    const int64_t ère = (a >= 0 ? a : a - 399) / 400;
    const auto année = static_cast<unsigned>(a - ère * 400);
    const unsigned jourAnnée = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + j - 1;
    const unsigned jourÈre = année * 365 + année / 4 - année / 100 + jourAnnée;
    return ère * 146097 + static_cast<int64_t>(jourÈre) - 719468;
}

void civil(int64_t jours, int64_t& a, unsigned& m, unsigned& j) {
    jours += 719468;
    const int64_t ère = (jours >= 0 ? jours : jours - 146096) / 146097;
    const auto jourÈre = static_cast<unsigned>(jours - ère * 146097);
    const unsigned annéeÈre = (jourÈre - jourÈre / 1460 + jourÈre / 36524 - jourÈre / 146096) / 365;
    const unsigned jourAnnée = jourÈre - (365 * annéeÈre + annéeÈre / 4 - annéeÈre / 100);
    const unsigned mp = (5 * jourAnnée + 2) / 153;
    j = jourAnnée - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    a = static_cast<int64_t>(annéeÈre) + ère * 400 + (m <= 2);
}

int64_t divBas(int64_t a, int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

}  // namespace

int64_t Secondes(int année, int mois, int jour, int heure, int minute, int seconde) {
    return joursDepuis1970(année, static_cast<unsigned>(mois), static_cast<unsigned>(jour)) * 86400 +
           heure * 3600 + minute * 60 + seconde;
}

int64_t Secondes(Date d) {
    const ChampsDate c = Décomposer(d);
    return Secondes(c.année, c.mois, c.jour, c.heure, c.minute, c.seconde);
}

Date DateDuCalendrier(int64_t s) {
    const int64_t jours = divBas(s, 86400), reste = s - jours * 86400;
    int64_t a;
    unsigned m, j;
    civil(jours, a, m, j);
    return DateHeure(a, m, j, reste / 3600, reste / 60 % 60, reste % 60);
}

std::string TexteSecondes(int64_t s) {
    const int64_t jours = divBas(s, 86400), reste = s - jours * 86400;
    int64_t a;
    unsigned m, j;
    civil(jours, a, m, j);
    char b[48];
    std::snprintf(b, sizeof b, "%04lld-%02u-%02uT%02lld:%02lld:%02lld", static_cast<long long>(a), m, j,
                  static_cast<long long>(reste / 3600), static_cast<long long>(reste / 60 % 60),
                  static_cast<long long>(reste % 60));
    return b;
}

namespace {

// A period of a zone's clock: its first instant and the first after it (seconds since 1970 UTC;
// the least and greatest numbers for none), its offset from UTC (seconds), and whether it is
// daylight-saving time.
struct Période {
    int64_t début, fin;
    int32_t décalage;
    bool été;
};

// What a zone's clock makes of a local time: one instant, none (the clock springs forward over
// it) or two (it falls back), with the offsets of the periods on either side.
struct Lecture {
    enum Résultat { unique, inexistante, ambiguë } résultat;
    int32_t premier, second;
};

}  // namespace

}  // namespace qel_saison

namespace qel_saison {

namespace {

// A zone of the database; an unknown one throws why it is none.
class Zone {
  public:
    explicit Zone(const std::string& nom) : zone_(qel_fuseau_zone(nom.c_str())) {
        if (!zone_) throw std::runtime_error(qel_fuseau_raison());
    }
    Période À(int64_t utc) const {
        Période p{};
        int32_t été = 0;
        if (qel_fuseau_intervalle(zone_, utc, &p.début, &p.fin, &p.décalage, &été))
            throw std::runtime_error(qel_fuseau_raison());
        p.été = été != 0;
        return p;
    }
    Lecture Lire(int64_t local) const {
        Lecture l{};
        int32_t résultat = 0;
        if (qel_fuseau_lecture(zone_, local, &résultat, &l.premier, &l.second))
            throw std::runtime_error(qel_fuseau_raison());
        l.résultat = static_cast<Lecture::Résultat>(résultat);
        return l;
    }

  private:
    const void* zone_;
};

}  // namespace

bool FuseauConnu(const std::string& zone) {
    try {
        (void)Zone(zone);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

namespace {

// The offset of the zone's standard time at an instant: the offset of the period in force, or,
// in daylight-saving time, of the last standard-time period before it. (The compiled zone files
// say whether a period is daylight-saving time, not by how much, so the difference is taken
// from the periods themselves.)
int32_t normale(const Zone& zone, int64_t utc) {
    Période i = zone.À(utc);
    for (int k = 0; k < 8 && i.été; ++k) i = zone.À(i.début - 1);
    return i.décalage;
}

}  // namespace

int32_t DécalageNormal(const std::string& zone, int64_t utc) {
    return normale(Zone(zone), utc);
}

void VérifierOrdre(const Relevés& r, std::size_t i, bool fuseauDonné) {
    const int64_t t = r.secondes[i], avant = r.secondes[i - 1];
    if (t > avant) return;
    std::string m =
        "timestamp " + TexteSecondes(t) + (t == avant ? " repeated" : " earlier than the row before");
    // A clock falling back from daylight-saving time repeats an hour in the night of a Sunday.
    const int64_t jours = divBas(t, 86400);
    int64_t a;
    unsigned mois, j;
    civil(jours, a, mois, j);
    const bool dimanche = (jours % 7 + 7 + 4) % 7 == 0;
    const bool nuit = t - jours * 86400 <= 3 * 3600;
    if (!fuseauDonné && !r.heureNormale && avant - t <= 3600 && dimanche && nuit &&
        (mois == 3 || mois == 4 || mois == 9 || mois == 10 || mois == 11))
        m += ": the clock seems to fall back from daylight-saving time; --tz ZONE (e.g. America/New_York) "
             "reads a file on a local clock";
    r.Faute(i, m);
}

std::string ZoneSautantLHeure(int64_t local, int64_t pas) {
    // one zone for each rule of the clocks most stations keep: North America, Chile, Western,
    // Central and Eastern Europe (which change at the same instant, so at three local hours),
    // south-eastern Australia and New Zealand
    static constexpr const char* zones[] = {"America/New_York", "America/Santiago", "Europe/London",
                                            "Europe/Paris",     "Europe/Helsinki",  "Australia/Sydney",
                                            "Pacific/Auckland"};
    try {
        for (const char* nom : zones) {
            const Zone zone(nom);
            const auto lue = [&](int64_t t) { return zone.Lire(t).résultat; };
            if (lue(local) == Lecture::inexistante && lue(local + 3600 - pas) == Lecture::inexistante &&
                lue(local - pas) == Lecture::unique && lue(local + 3600) == Lecture::unique)
                return nom;
        }
    } catch (const std::exception&) {
        // without the zones (a database missing or damaged), no note: the gap is listed all the same
    }
    return "";
}

namespace {

// The local times that a period of a zone's clock alone holds, read without asking the zone:
// [local début, local fin), those past the ends where the clock sprang forward or fell back
// left out, with the period's offset and that of its standard time.
struct PériodeLocale {
    int64_t début = 0, fin = 0;  // empty until a period is kept
    int32_t décalage = 0, normal = 0;

    static PériodeLocale De(const Zone& zone, int64_t utc) {
        const Période p = zone.À(utc);
        PériodeLocale l;
        l.décalage = p.décalage;
        l.normal = normale(zone, utc);
        l.début =
            p.début == INT64_MIN ? INT64_MIN : p.début + std::max(p.décalage, zone.À(p.début - 1).décalage);
        l.fin = p.fin == INT64_MAX ? INT64_MAX : p.fin + std::min(p.décalage, zone.À(p.fin).décalage);
        return l;
    }
    bool Tient(int64_t local) const { return local >= début && local < fin; }
};

}  // namespace

void Horloge(Relevés& r, const OptionsEntrée& o) {
    const bool décalages = !r.décalage.empty();
    if (!r.heureNormale && !o.fuseau.empty()) {
        const Zone zone(o.fuseau);
        int64_t utcAvant = INT64_MIN;
        // The period in force, kept: the zone is asked again only for a time outside it (about
        // twice a year), and the exact reading below is for the hours next to a change.
        PériodeLocale période;
        for (std::size_t i = 0; i < r.n(); ++i) {
            const int64_t local = r.secondes[i];
            int64_t utc;
            int32_t normal;
            if (décalages && r.décalage[i] != sansDécalage) {
                utc = local - r.décalage[i];
                normal = normale(zone, utc);
            } else if (période.Tient(local)) {
                utc = local - période.décalage;
                normal = période.normal;
            } else {
                const Lecture info = zone.Lire(local);
                switch (info.résultat) {
                    case Lecture::unique:
                        utc = local - info.premier;
                        break;
                    case Lecture::inexistante:
                        r.Faute(i, "timestamp " + TexteSecondes(local) + " does not exist on the clock of " +
                                       o.fuseau + " (it springs forward over it)");
                    default: {
                        // the repeated hour of autumn: first daylight time, then standard time
                        const int64_t été = local - info.premier, hiver = local - info.second;
                        utc = utcAvant != INT64_MIN && été <= utcAvant ? hiver : été;
                    }
                }
                période = PériodeLocale::De(zone, utc);
                normal = période.normal;
            }
            utcAvant = utc;
            const int64_t lst = utc + normal;
            if (lst != local) {
                r.secondes[i] = lst;
                r.dateHeure[i] = DateDeSecondes(lst);
            }
        }
    } else if (décalages) {
        for (std::size_t i = 0; i < r.n(); ++i)
            if (r.décalage[i] != sansDécalage)
                r.Faute(i, "timestamp with a UTC offset: " + NomOption(o.interface, Option::Fuseau, "ZONE") +
                               " names the station's zone, whose local standard time the models take");
    }
    for (std::size_t i = 1; i < r.n(); ++i) VérifierOrdre(r, i, !o.fuseau.empty());
}

void Relevés::Faute(std::size_t r, const std::string& message) const {
    if (fichiers.empty())
        throw ErreurEntrée("column '" + nomColonneDate + "', element " + std::to_string(ligne[r]), message);
    throw ErreurEntrée(fichiers[fichier[r]], ligne[r], colonneDate, message);
}

}  // namespace qel_saison
