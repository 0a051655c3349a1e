// One late-bound call of any member of any registered class, decoded from bytes, and the
// checks of what every call must give whatever its input: it returns; arguments that do not
// match the parameters are refused (13, 449, 450, or the conversion's 6) and left as given;
// a failing status carries a number of the documented set and a description; every
// by-reference array is never dimensioned or has consistent bounds, keeps its type, and a
// fixed or locked one keeps its bounds; inputs come back untouched; after a success no
// Single, Double or Date output holds NaN or infinity; a second call, on the same object or a
// new one, gives the same result.
//
// The class, member and arguments come from the class registry and its type library only, so
// a class registered later is covered without being named here. Shared by the libFuzzer target
// (fuzz/membres.cpp) and the regression cases of the test suite (tests/test_robustesse.cpp).
#pragma once

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "cli/commandes.hpp"
#include "frame/conventions.hpp"
#include "frame/registre.hpp"
#include "fuzz/octets.hpp"

namespace qel_fuzz {

using namespace QEL_Vimbo10;

// The error numbers a call may fail with: those of the automation runtime that the models and
// the late-bound call raise, and the phenology engine's own (file not found, file access).
// 51 (internal error: an exception other than the frame's escaped a model) is not among them.
inline bool NuméroAdmis(int32_t n) {
    static const std::set<int32_t> admis{err::argumentInvalide,
                                         err::dépassement,
                                         err::mémoire,
                                         err::indiceHorsLimites,
                                         err::tableauFixe,
                                         err::divisionParZéro,
                                         err::typeIncompatible,
                                         err::classeInconnue,
                                         err::membreInconnu,
                                         err::argumentObligatoire,
                                         err::nombreArguments,
                                         53,
                                         75};
    return admis.count(n) > 0;
}

namespace détail_fuzz {

inline constexpr double premierMars2022 = 44621.0;  // 2022-03-01 00:00

inline float SingleSpécial(Octets& o) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    static const float valeurs[] = {std::numeric_limits<float>::quiet_NaN(),
                                    inf,
                                    -inf,
                                    3.4e38f,
                                    -3.4e38f,
                                    FLT_MAX,
                                    -FLT_MAX,
                                    FLT_MIN,
                                    std::numeric_limits<float>::denorm_min(),
                                    -std::numeric_limits<float>::denorm_min(),
                                    1e-39f,
                                    0.0f,
                                    -0.0f,
                                    1e-30f,
                                    -99.0f,
                                    99.0f,
                                    1e6f,
                                    -1e6f,
                                    -273.15f,
                                    100.0f,
                                    0.1f,
                                    0.0999f,
                                    5.0f,
                                    40.0f,
                                    32.2f,
                                    7.2f,
                                    60.0f,
                                    -60.0f,
                                    1e20f,
                                    -std::numeric_limits<float>::signaling_NaN(),
                                    16777217.0f,
                                    2359.0f};
    return valeurs[o.Choix(std::size(valeurs))];
}

inline double DoubleSpécial(Octets& o) {
    switch (o.Octet() % 6) {
        case 0:
            return std::numeric_limits<double>::max();
        case 1:
            return -std::numeric_limits<double>::max();
        case 2:
            return std::numeric_limits<double>::denorm_min();
        case 3:
            return 1e300;
        case 4:
            return -1e-300;
        default:
            return SingleSpécial(o);
    }
}

// Weather-like series: a daily or hourly wave with noise, a constant, raw bit patterns, special
// values one by one, or a ramp; then up to three special values put in at chosen places.
template <class T>
std::vector<T> Nombres(Octets& o, std::size_t n) {
    std::vector<T> v(n);
    const uint8_t profil = o.Octet() % 8;
    switch (profil) {
        case 4: {
            const T x = static_cast<T>(std::is_same_v<T, double> ? DoubleSpécial(o) : SingleSpécial(o));
            std::fill(v.begin(), v.end(), x);
            break;
        }
        case 5:
            for (auto& x : v) x = o.Brut<T>();
            break;
        case 6:
            for (auto& x : v) x = static_cast<T>(SingleSpécial(o));
            break;
        case 7: {
            const double pas = static_cast<int8_t>(o.Octet()) / 4.0;
            for (std::size_t i = 0; i < n; ++i) v[i] = static_cast<T>(pas * static_cast<double>(i));
            break;
        }
        default: {
            const double moyenne = 12.0 + static_cast<int8_t>(o.Octet()) / 4.0;
            const double amplitude = 6.0 + o.Octet() % 16;
            static const double périodes[] = {24.0, 365.0, 7.0, 1.0};
            const double période = périodes[o.Octet() % 4];
            uint32_t graine = 2463534242u + o.Octet();
            for (std::size_t i = 0; i < n; ++i) {
                graine ^= graine << 13, graine ^= graine >> 17, graine ^= graine << 5;
                const double bruit = (static_cast<double>(graine % 2001) - 1000.0) / 400.0;
                v[i] = static_cast<T>(
                    moyenne + amplitude * std::sin(6.283185307179586 * static_cast<double>(i) / période) +
                    bruit);
            }
        }
    }
    const int injections = o.Octet() % 4;
    for (int k = 0; k < injections && n > 0; ++k) {
        const std::size_t i = o.Choix(n);
        v[i] = static_cast<T>(std::is_same_v<T, double> ? DoubleSpécial(o) : SingleSpécial(o));
    }
    return v;
}

template <class T>
std::vector<T> Entiers(Octets& o, std::size_t n) {
    std::vector<T> v(n);
    const uint8_t profil = o.Octet() % 3;
    for (std::size_t i = 0; i < n; ++i)
        v[i] = profil == 0   ? static_cast<T>(i % 24)
               : profil == 1 ? o.Brut<T>()
                             : static_cast<T>(std::numeric_limits<T>::max() - i);
    return v;
}

inline double DateSpéciale(Octets& o) {
    static const double valeurs[] = {std::numeric_limits<double>::quiet_NaN(),
                                     std::numeric_limits<double>::infinity(),
                                     -std::numeric_limits<double>::infinity(),
                                     1e300,
                                     -1e300,
                                     dateMin - 1.0,
                                     dateMax + 1.0,
                                     dateMin,
                                     dateMax,
                                     0.0,
                                     -1.5,
                                     premierMars2022 + 0.5,
                                     premierMars2022 - 1.0 / 24.0,
                                     2958465.9999999,
                                     -0.25};
    return valeurs[o.Choix(std::size(valeurs))];
}

// Date series: hourly from 1 March 2022 by default; other starts (the zero date, the first and
// last days of the calendar, far outside it), other steps (daily, none, backwards, minutes, a
// drifting hour), and disorder put in: swapped or repeated neighbours, special dates.
inline std::vector<Date> Dates(Octets& o, std::size_t n) {
    double début = premierMars2022;
    switch (o.Octet() % 8) {
        case 1:
            début = 0;
            break;
        case 2:
            début = -1.5;
            break;
        case 3:
            début = dateMin;
            break;
        case 4:
            début = dateMax - static_cast<double>(n) / 24.0;
            break;
        case 5:
            début = premierMars2022 + o.Mot() / 65536.0;
            break;
        case 6:
            début = o.Brut<double>();
            break;
        case 7:
            début = -700000.0;
            break;
        default:
            break;
    }
    double pas = 1.0 / 24.0;
    switch (o.Octet() % 8) {
        case 1:
            pas = 1.0;
            break;
        case 2:
            pas = 0.0;
            break;
        case 3:
            pas = -1.0 / 24.0;
            break;
        case 4:
            pas = 1.0 / 1440.0;
            break;
        case 5:
            pas = 1.0 / 24.0 + 1e-7;
            break;
        case 6:
            pas = 30.4;
            break;
        case 7:
            pas = o.Brut<float>();
            break;
        default:
            break;
    }
    std::vector<Date> v(n);
    for (std::size_t i = 0; i < n; ++i) v[i] = Date{début + pas * static_cast<double>(i)};
    const int désordres = o.Octet() % 4;
    for (int k = 0; k < désordres && n > 0; ++k) {
        const std::size_t i = o.Choix(n);
        switch (o.Octet() % 3) {
            case 0:
                if (i + 1 < n) std::swap(v[i], v[i + 1]);
                break;
            case 1:
                if (i > 0) v[i] = v[i - 1];
                break;
            default:
                v[i] = Date{DateSpéciale(o)};
        }
    }
    return v;
}

inline std::vector<std::string> Chaînes(Octets& o, std::size_t n) {
    std::vector<std::string> v(n);
    switch (o.Octet() % 4) {
        case 1: {
            static const char* const codes[] = {"A", "M", "E", "0", "é", ""};
            for (std::size_t i = 0; i < n; ++i) v[i] = codes[i % std::size(codes)];
            break;
        }
        case 2:
            for (auto& s : v) s = o.Texte(8);
            break;
        case 3: {
            const std::string long_(std::min<std::size_t>(4000, 1000000 / std::max<std::size_t>(n, 1)), 'x');
            std::fill(v.begin(), v.end(), long_);
            break;
        }
        default:
            break;  // empty codes
    }
    return v;
}

// Series length: a season of days by default; none, one, a few, up to a few thousand, an hourly
// season (245 days), whole days of hours.
inline std::size_t Longueur(Octets& o) {
    switch (o.Octet() % 8) {
        case 1:
            return 0;
        case 2:
            return 1;
        case 3:
            return 2 + o.Octet() % 16;
        case 4:
            return o.Mot() % 4001;
        case 5:
            return 5880;
        case 6:
            return 24u * (1 + o.Octet() % 40);
        case 7:
            return o.Octet() % 65;
        default:
            return 240 + o.Octet();
    }
}

// Lower bound: 0 by default; 1, small, at and around the edges of the 16-bit index range (so
// that a 16-bit counter over the series overflows, or just does not), far outside it, anything.
// Always such that the array can exist (its upper bound within the Long range).
inline int32_t BorneInf(Octets& o, std::size_t n) {
    const int64_t longueur = static_cast<int64_t>(n);
    int64_t b = 0;
    switch (o.Octet() % 10) {
        case 1:
            b = 1;
            break;
        case 2:
            b = static_cast<int8_t>(o.Octet());
            break;
        case 3:
            b = -32768 + o.Octet() % 4;
            break;
        case 4:
            b = 32766 - longueur + 1 + static_cast<int8_t>(o.Octet()) % 4;
            break;  // upper bound about 32766
        case 5:
            b = -32769 - o.Octet() % 4;
            break;
        case 6:
            b = 32767 - o.Octet() % 4;
            break;
        case 7:
            b = INT32_MIN + o.Octet();
            break;
        case 8:
            b = int64_t{INT32_MAX} - longueur + 1 - o.Octet();
            break;
        case 9:
            b = static_cast<int32_t>(o.Long());
            break;
        default:
            break;
    }
    const int64_t max = int64_t{INT32_MAX} - std::max<int64_t>(longueur, 1) + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(b, INT32_MIN, max));
}

inline Valeur TableauDuType(TypeBase base, Octets& o, int32_t inf, std::size_t n, bool fixe) {
    const auto faire = [&](auto valeurs) -> Valeur {
        using T = typename decltype(valeurs)::value_type;
        return fixe ? Tableau<T>::Fixe(inf, std::move(valeurs)) : Tableau<T>(inf, std::move(valeurs));
    };
    switch (base) {
        case TypeBase::Integer:
            return faire(Entiers<int16_t>(o, n));
        case TypeBase::Long:
            return faire(Entiers<int32_t>(o, n));
        case TypeBase::Single:
            return faire(Nombres<float>(o, n));
        case TypeBase::Double:
            return faire(Nombres<double>(o, n));
        case TypeBase::Date:
            return faire(Dates(o, n));
        case TypeBase::String:
            return faire(Chaînes(o, n));
        case TypeBase::Boolean:
            break;
    }
    return {};
}

struct Forme {
    int32_t inf;
    std::size_t n;
};

// A by-reference argument: most often dimensioned with the bounds shared by the call's arrays,
// else its own bounds, never dimensioned, absent, fixed, locked, or of another type.
inline Valeur ArgumentTableau(const DescriptionParamètre& p, Octets& o, Forme commune) {
    const uint8_t mode = o.Octet() % 16;
    Forme f = commune;
    if (mode == 9 || mode == 13) {
        f.n = Longueur(o);
        f.inf = BorneInf(o, f.n);
    }
    switch (mode) {
        case 10:
            return ValeurVide(p.type);
        case 11:
            return Valeur{};
        case 12:
        case 13:
            return TableauDuType(p.type.base, o, f.inf, f.n, true);
        case 14: {
            Valeur v = TableauDuType(p.type.base, o, f.inf, f.n, false);
            std::visit(
                [](auto& t) {
                    if constexpr (estTableau<std::decay_t<decltype(t)>>) t.Verrouiller();
                },
                v);
            return v;
        }
        case 15: {
            // another array type, or a scalar where an array is expected
            const uint8_t autre = o.Octet() % 3;
            if (autre == 0) return Valeur(1.5f);
            const TypeBase b = p.type.base == TypeBase::Double ? TypeBase::Single : TypeBase::Double;
            return TableauDuType(autre == 1 ? b : TypeBase::String, o, f.inf, std::min<std::size_t>(f.n, 4),
                                 false);
        }
        default:
            return TableauDuType(p.type.base, o, f.inf, f.n, false);
    }
}

// The value a host would ordinarily pass for a by-value parameter of that name.
inline double Ordinaire(const std::string& nom) {
    if (nom == "latitude") return 42.44;
    if (nom == "longitude") return -76.25;
    if (nom == "fuseauHoraire") return -5;
    if (nom == "noScénario") return 1;
    return 0;
}

inline Valeur ValeurDuType(const DescriptionParamètre& p, Octets& o) {
    const uint8_t c = o.Octet() % 4;
    if (p.type.énumération) {
        const auto& membres = p.type.énumération->membres;
        if (c == 0) return Valeur(membres[o.Choix(membres.size())].second);
        if (c == 1) return Valeur(static_cast<int32_t>(o.Long()));
        static const int32_t bords[] = {-1, 2, 5, 9, 99, INT32_MIN, INT32_MAX};
        return Valeur(bords[o.Choix(std::size(bords))]);
    }
    switch (p.type.base) {
        case TypeBase::Integer: {
            if (c == 0) return Valeur(static_cast<int16_t>(Ordinaire(p.nom) + o.Octet() % 4));
            if (c == 1) return Valeur(o.Brut<int16_t>());
            static const int16_t bords[] = {-32768, 32767, 0, -1, 4, 99};
            return Valeur(bords[o.Choix(std::size(bords))]);
        }
        case TypeBase::Long:
            return c == 0 ? Valeur(static_cast<int32_t>(Ordinaire(p.nom)))
                          : Valeur(static_cast<int32_t>(o.Long()));
        case TypeBase::Single:
            if (c == 0)
                return Valeur(static_cast<float>(Ordinaire(p.nom) + static_cast<int8_t>(o.Octet()) / 16.0));
            if (c == 1) return Valeur(SingleSpécial(o));
            return Valeur(o.Brut<float>());
        case TypeBase::Double:
            if (c == 0) return Valeur(Ordinaire(p.nom) + static_cast<int8_t>(o.Octet()) / 16.0);
            if (c == 1) return Valeur(DoubleSpécial(o));
            return Valeur(o.Brut<double>());
        case TypeBase::Date:
            if (c == 0) return Valeur(Date{premierMars2022 + o.Octet()});
            if (c == 1) return Valeur(Date{});
            if (c == 2) return Valeur(Date{DateSpéciale(o)});
            return Valeur(Date{o.Brut<double>()});
        case TypeBase::String:
            return Valeur(o.Texte(16));
        case TypeBase::Boolean:
            return Valeur((o.Octet() & 1) != 0);
    }
    return {};
}

// A by-value argument: most often of its type; sometimes absent, or of another type that the
// late-bound call converts (a Double for an Integer, a Long for a Single) or refuses.
inline Valeur ArgumentValeur(const DescriptionParamètre& p, Octets& o) {
    const uint8_t mode = o.Octet() % 16;
    if (mode == 13) return Valeur{};
    if (mode == 14) {
        switch (o.Octet() % 4) {
            case 0:
                return Valeur(std::string("12"));
            case 1:
                return Valeur(Tableau<float>(0, {1.0f}));
            case 2:
                return Valeur(true);
            default:
                return Valeur(DoubleSpécial(o));
        }
    }
    if (mode == 15) {
        switch (o.Octet() % 3) {
            case 0:
                return Valeur(DoubleSpécial(o));
            case 1:
                return Valeur(static_cast<int32_t>(o.Long()));
            default:
                return Valeur(static_cast<int16_t>(o.Mot()));
        }
    }
    return ValeurDuType(p, o);
}

// ---- comparing and describing values ------------------------------------------------------

template <class T>
bool mêmesÉléments(const std::vector<T>& a, const std::vector<T>& b) {
    if (a.size() != b.size()) return false;
    if constexpr (std::is_same_v<T, std::string>)
        return a == b;
    else
        return a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Equal to the bit, NaN included, with the same state (dimensioned, fixed, locked, bounds).
inline bool Identiques(const Valeur& a, const Valeur& b) {
    if (a.index() != b.index()) return false;
    return std::visit(
        [&](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            const X& y = std::get<X>(b);
            if constexpr (estTableau<X>) {
                if (x.EstDimensionné() != y.EstDimensionné() || x.EstFixe() != y.EstFixe() ||
                    x.EstVerrouillé() != y.EstVerrouillé())
                    return false;
                if (x.EstDimensionné() && x.BorneInf() != y.BorneInf()) return false;
                return mêmesÉléments(x.Valeurs(), y.Valeurs());
            } else if constexpr (std::is_same_v<X, std::monostate>) {
                return true;
            } else if constexpr (std::is_trivially_copyable_v<X>) {
                return std::memcmp(&x, &y, sizeof x) == 0;
            } else {
                return x == y;
            }
        },
        a);
}

inline std::string Décrire(const Valeur& v) {
    std::ostringstream s;
    s.precision(9);
    std::visit(
        [&](const auto& x) {
            using X = std::decay_t<decltype(x)>;
            s << NomTypeValeur(v);
            if constexpr (estTableau<X>) {
                if (!x.EstDimensionné()) {
                    s << " never dimensioned";
                    return;
                }
                s << (x.EstFixe() ? " fixed" : "") << (x.EstVerrouillé() ? " locked" : "") << " ("
                  << x.BorneInf() << " to " << int64_t{x.BorneInf()} + static_cast<int64_t>(x.Taille()) - 1
                  << ")";
                std::size_t k = 0;
                for (const auto& e : x.Valeurs()) {
                    if (k++ == 4) {
                        s << " …";
                        break;
                    }
                    if constexpr (std::is_same_v<typename X::value_type, Date>)
                        s << " " << e.valeur;
                    else if constexpr (std::is_same_v<typename X::value_type, std::string>)
                        s << " \"" << e << "\"";
                    else
                        s << " " << +e;
                }
            } else if constexpr (std::is_same_v<X, Date>) {
                s << " " << x.valeur;
            } else if constexpr (std::is_same_v<X, std::string>) {
                s << " \"" << x << "\"";
            } else if constexpr (!std::is_same_v<X, std::monostate>) {
                s << " " << +x;
            }
        },
        v);
    return s.str();
}

// Consistent bounds: never dimensioned and empty, or an upper bound within the Long range.
inline bool BornesCohérentes(const Valeur& v) {
    return std::visit(
        [](const auto& x) -> bool {
            using X = std::decay_t<decltype(x)>;
            if constexpr (estTableau<X>) {
                if (!x.EstDimensionné()) return x.Taille() == 0;
                return int64_t{x.BorneInf()} + static_cast<int64_t>(x.Taille()) - 1 <= INT32_MAX;
            } else {
                return true;
            }
        },
        v);
}

// The first non-finite element of a Single, Double or Date array or scalar, as text; "" if none.
inline std::string NonFini(const Valeur& v) {
    return std::visit(
        [](const auto& x) -> std::string {
            using X = std::decay_t<decltype(x)>;
            const auto fini = [](const auto& e) {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, float> || std::is_same_v<E, double>)
                    return std::isfinite(e);
                else if constexpr (std::is_same_v<E, Date>)
                    return std::isfinite(e.valeur);
                else
                    return true;
            };
            if constexpr (estTableau<X>) {
                for (std::size_t k = 0; k < x.Taille(); ++k) {
                    const auto& e = x.Valeurs()[k];
                    if (fini(e)) continue;
                    std::ostringstream s;
                    s << "element " << int64_t{x.BorneInf()} + static_cast<int64_t>(k) << " is ";
                    if constexpr (std::is_same_v<typename X::value_type, Date>)
                        s << e.valeur;
                    else
                        s << e;
                    return s.str();
                }
                return "";
            } else {
                return fini(x) ? "" : "the value is not finite";
            }
        },
        v);
}

}  // namespace détail_fuzz

// A decoded call.
struct Appel {
    const DescriptionClasse* classe = nullptr;
    std::string membre;
    const DescriptionMembre* m = nullptr;  // nullptr for a member the class does not have
    std::vector<Valeur> arguments;
    int répétition = 0;  // 1: called again on the same object, 2: on a new object

    std::string Décrire() const {
        std::string s = classe->nom + "." + membre + "(";
        for (std::size_t k = 0; k < arguments.size(); ++k) {
            if (k) s += ", ";
            if (m && k < m->paramètres.size()) s += m->paramètres[k].nom + "=";
            s += détail_fuzz::Décrire(arguments[k]);
        }
        return s + ")";
    }
};

// Bytes to a call. `classeImposée` (a class name) replaces the class the bytes choose; the
// regression cases use it so that they keep their class when others join the registry.
inline Appel Décoder(Octets& o, std::string_view classeImposée = {}) {
    using namespace détail_fuzz;
    const auto& classes = Registre::Instance().Classes();
    Appel a;
    a.classe = classes[o.Choix(classes.size())].get();
    if (!classeImposée.empty())
        if (const DescriptionClasse* c = Registre::Instance().Trouver(classeImposée)) a.classe = c;
    const uint8_t choixMembre = o.Octet();
    if (choixMembre == 255 || a.classe->membres.empty()) {
        a.membre = "VimboInexistant";
    } else {
        a.m = &a.classe->membres[choixMembre % a.classe->membres.size()];
        a.membre = a.m->nom;
    }
    Forme commune;
    commune.n = Longueur(o);
    commune.inf = BorneInf(o, commune.n);
    if (a.m)
        for (const auto& p : a.m->paramètres)
            a.arguments.push_back(p.parRéférence ? ArgumentTableau(p, o, commune) : ArgumentValeur(p, o));
    switch (o.Octet() % 16) {
        case 13:  // trailing arguments left out, as a host may leave out optional ones
            if (!a.arguments.empty()) a.arguments.pop_back();
            break;
        case 14:
            a.arguments.clear();
            break;
        case 15:  // one too many
            a.arguments.emplace_back(int16_t{1});
            break;
        default:
            break;
    }
    a.répétition = o.Octet() % 3;
    return a;
}

// The error a late-bound call must refuse these arguments with before the member runs (too
// many arguments, an array of another type, a required by-value argument missing, or one that
// does not convert to its parameter's type), or 0 when they match the parameters.
inline int32_t Refus(const Appel& a) {
    const auto& ps = a.m->paramètres;
    if (a.arguments.size() > ps.size()) return err::nombreArguments;
    for (std::size_t k = 0; k < ps.size(); ++k) {
        const DescriptionParamètre& p = ps[k];
        const bool vide = k >= a.arguments.size() || std::holds_alternative<std::monostate>(a.arguments[k]);
        if (p.parRéférence) {
            if (!vide && !EstDuType(a.arguments[k], p.type)) return err::typeIncompatible;
            continue;
        }
        if (vide && !p.optionnel) return err::argumentObligatoire;
        try {
            (void)Convertir(vide ? p.défaut : a.arguments[k], p.type);
        } catch (const Erreur& e) {
            return e.numéro();
        }
    }
    return 0;
}

// Runs the call and checks it; "" when every check holds, else what failed.
inline std::string Contrôler(const Appel& a) {
    using namespace détail_fuzz;
    std::unique_ptr<ObjetAuto> objet;
    if (const Statut c = CréerObjet(a.classe->progid, objet); !c.ok()) {
        if (!NuméroAdmis(c.numéro()))
            return "creation failed with status " + std::to_string(c.numéro()) + ": " + c.description();
        return "";
    }
    std::vector<Valeur> args = a.arguments;
    Valeur résultat;
    const Statut s = objet->Invoquer(a.membre, args, &résultat);
    const auto faute = [&](const std::string& quoi) {
        return quoi + "\n  call: " + a.Décrire() + "\n  status " + std::to_string(s.numéro()) + ": " +
               s.description();
    };
    if (!s.ok()) {
        if (!NuméroAdmis(s.numéro())) return faute("failing status with a number outside the documented set");
        if (s.description().empty()) return faute("failing status without a description");
    }
    if (!a.m)
        return s.numéro() == err::membreInconnu ? "" : faute("an unknown member did not give error 438");

    const auto& ps = a.m->paramètres;
    if (const int32_t refus = Refus(a)) {
        // refused before the member ran, with the number of the first argument at fault, and
        // the arguments as they were given
        if (s.numéro() != refus)
            return faute("the call should have been refused with error " + std::to_string(refus));
        if (args.size() != a.arguments.size()) return faute("a refused call changed the number of arguments");
        for (std::size_t k = 0; k < args.size(); ++k)
            if (!Identiques(args[k], a.arguments[k]))
                return faute("a refused call changed argument " + std::to_string(k));
        return "";
    }
    if (s.numéro() == err::nombreArguments || s.numéro() == err::argumentObligatoire)
        return faute("arguments that match the parameters were refused");
    if (args.size() < ps.size())
        return faute("the call gave back fewer arguments than the member has parameters");
    for (std::size_t k = 0; k < ps.size(); ++k) {
        const DescriptionParamètre& p = ps[k];
        const Valeur avant = k < a.arguments.size() && !std::holds_alternative<std::monostate>(a.arguments[k])
                                 ? a.arguments[k]
                                 : (p.parRéférence ? ValeurVide(p.type) : Valeur{});
        const std::string quoi = "parameter " + p.nom + " (" + détail_fuzz::Décrire(args[k]) + ")";
        if (!p.parRéférence) {
            if (!Identiques(args[k], avant)) return faute("by-value " + quoi + " changed");
            continue;
        }
        if (!EstDuType(args[k], p.type)) return faute(quoi + " no longer holds a " + p.type.Nom());
        if (!BornesCohérentes(args[k])) return faute(quoi + " has inconsistent bounds");
        bool fixeAvant = false, verrouilléAvant = false;
        std::visit(
            [&](const auto& t) {
                if constexpr (estTableau<std::decay_t<decltype(t)>>)
                    fixeAvant = t.EstFixe(), verrouilléAvant = t.EstVerrouillé();
            },
            avant);
        if (!QEL_Vimbo10::EstSortie(p) || fixeAvant || verrouilléAvant) {
            // an input stays the caller's; a fixed or locked output keeps its bounds
            if (!QEL_Vimbo10::EstSortie(p) && !Identiques(args[k], avant))
                return faute("input " + quoi + " changed");
            bool pareil = true;
            std::visit(
                [&](const auto& t) {
                    using X = std::decay_t<decltype(t)>;
                    if constexpr (estTableau<X>) {
                        const X& u = std::get<X>(args[k]);
                        pareil = u.EstFixe() == t.EstFixe() && u.EstVerrouillé() == t.EstVerrouillé() &&
                                 u.Taille() == t.Taille() &&
                                 (!t.EstDimensionné() || u.BorneInf() == t.BorneInf());
                    }
                },
                avant);
            if (!pareil) return faute("fixed or locked " + quoi + " lost its bounds or state");
        }
        // An output the call wrote holds no NaN or infinity after a success; one it left as the
        // caller gave it (an unknown fire blight scenario leaves the arrays untouched) is the caller's.
        if (s.ok() && QEL_Vimbo10::EstSortie(p) && !Identiques(args[k], avant))
            if (const std::string nf = NonFini(args[k]); !nf.empty())
                return faute("after success, output " + quoi + ": " + nf);
    }
    if (s.ok()) {
        if (a.m->genre == Genre::Propriété && !EstDuType(résultat, a.m->type))
            return faute("property value " + détail_fuzz::Décrire(résultat) + " is not a " + a.m->type.Nom());
        if (const std::string nf = NonFini(résultat); !nf.empty())
            return faute("after success, property value: " + nf);
    }

    if (a.répétition) {
        std::unique_ptr<ObjetAuto> autre;
        if (a.répétition == 2 && !CréerObjet(a.classe->progid, autre).ok())
            return faute("a second object cannot be created");
        std::vector<Valeur> encore = a.arguments;
        Valeur r2;
        const Statut s2 = (a.répétition == 2 ? *autre : *objet).Invoquer(a.membre, encore, &r2);
        if (s2.numéro() != s.numéro())
            return faute("called again, the status is " + std::to_string(s2.numéro()));
        for (std::size_t k = 0; k < args.size() && k < encore.size(); ++k)
            if (!Identiques(args[k], encore[k]))
                return faute("called again, argument " + std::to_string(k) + " differs");
        if (!Identiques(résultat, r2)) return faute("called again, the property value differs");
    }
    return "";
}

// The whole check of one input. An input may begin with "classe:NAME\n", which then replaces
// the class its bytes choose: the regression cases are kept so, and keep their class when
// other classes join the registry (fuzz/regressions/membres/).
inline std::string VérifierMembre(const uint8_t* données, std::size_t taille) {
    if (Registre::Instance().Classes().empty()) return "no class is registered";
    std::string_view classe;
    const std::string_view texte(reinterpret_cast<const char*>(données), taille);
    if (texte.substr(0, 7) == "classe:")
        if (const auto fin = texte.find('\n'); fin != std::string_view::npos) {
            classe = texte.substr(7, fin - 7);
            données += fin + 1;
            taille -= fin + 1;
        }
    Octets o(données, taille);
    return Contrôler(Décoder(o, classe));
}

}  // namespace qel_fuzz
