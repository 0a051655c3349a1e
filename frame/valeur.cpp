/*
 * Names, recognises and converts the variant values that late-bound calls carry. Convertir passes
 * a value of the right type through unchanged and otherwise goes through a double, which it then
 * narrows to the target type. ValeurVide supplies the sample value by which EstDuType recognises a
 * type, and the naming functions supply the wording of the mismatch error.
 */
#include "frame/valeur.hpp"

#include <cmath>

#include "frame/numerique.hpp"

namespace QEL_Vimbo10 {

std::string TypeAuto::Nom() const {
    std::string n;
    // An enumeration's own name takes precedence over that of its base type.
    if (énumération)
        n = énumération->nom;
    else
        switch (base) {
            case TypeBase::Integer:
                n = "Integer";
                break;
            case TypeBase::Long:
                n = "Long";
                break;
            case TypeBase::Single:
                n = "Single";
                break;
            case TypeBase::Double:
                n = "Double";
                break;
            case TypeBase::Date:
                n = "Date";
                break;
            case TypeBase::String:
                n = "String";
                break;
            case TypeBase::Boolean:
                n = "Boolean";
                break;
        }
    return tableau ? n + "()" : n;
}

Valeur ValeurVide(const TypeAuto& t) {
    if (t.tableau) switch (t.base) {
            case TypeBase::Integer:
                return Tableau<int16_t>{};
            case TypeBase::Long:
                return Tableau<int32_t>{};
            case TypeBase::Single:
                return Tableau<float>{};
            case TypeBase::Double:
                return Tableau<double>{};
            case TypeBase::Date:
                return Tableau<Date>{};
            case TypeBase::String:
                return Tableau<std::string>{};
            case TypeBase::Boolean:
                break;
        }
    switch (t.base) {
        case TypeBase::Integer:
            // The exact C++ type of each returned value selects the variant alternative, and
            // EstDuType depends on that choice.
            return int16_t{0};
        case TypeBase::Long:
            return int32_t{0};
        case TypeBase::Single:
            return 0.0f;
        case TypeBase::Double:
            return 0.0;
        case TypeBase::Date:
            return Date{};
        case TypeBase::String:
            return std::string{};
        case TypeBase::Boolean:
            return false;
    }
    return {};
}

bool EstDuType(const Valeur& v, const TypeAuto& t) {
    const Valeur vide = ValeurVide(t);
    // Only the alternatives are compared, so a value of an enumeration's base type matches without
    // a check that it is one of the members. Empty never matches.
    return v.index() == vide.index() && !std::holds_alternative<std::monostate>(v);
}

namespace {

[[noreturn]] void incompatible(const Valeur& v, const TypeAuto& t) {
    throw Erreur(err::typeIncompatible,
                 "Type mismatch: " + NomTypeValeur(v) + " given where " + t.Nom() + " is expected");
}

// The numeric value of a scalar variant, or nothing for strings and arrays.
bool nombre(const Valeur& v, double& x) {
    // True counts as -1, so it converts to -1 as an Integer or a Long. Empty, like strings and
    // arrays, has no number here.
    if (auto p = std::get_if<bool>(&v))
        x = *p ? -1.0 : 0.0;
    else if (auto p = std::get_if<int16_t>(&v))
        x = *p;
    else if (auto p = std::get_if<int32_t>(&v))
        x = *p;
    else if (auto p = std::get_if<float>(&v))
        x = *p;
    else if (auto p = std::get_if<double>(&v))
        x = *p;
    else if (auto p = std::get_if<Date>(&v))
        x = p->valeur;
    else
        return false;
    return true;
}

}  // namespace

Valeur Convertir(const Valeur& v, const TypeAuto& t) {
    // This is the only way through for arrays and strings, which are never converted. The range
    // checks below therefore apply only to values that change type.
    if (EstDuType(v, t)) return v;
    if (t.tableau) incompatible(v, t);
    if (t.base == TypeBase::String) incompatible(v, t);
    double x = 0;
    if (!nombre(v, x)) incompatible(v, t);
    switch (t.base) {
        case TypeBase::Integer: {
            // Rounding comes before the range test, and in the default mode halves go to the even
            // neighbour: 2.5 gives 2, -32768.5 gives -32768 and is accepted, 32767.5 gives 32768
            // and overflows.
            const double r = std::nearbyint(Fini(x, "Integer argument"));
            if (r < INT16_MIN || r > INT16_MAX) ErreurDépassement("argument does not fit in an Integer");
            return static_cast<int16_t>(r);
        }
        case TypeBase::Long: {
            const double r = std::nearbyint(Fini(x, "Long argument"));
            if (r < INT32_MIN || r > INT32_MAX) ErreurDépassement("argument does not fit in a Long");
            return static_cast<int32_t>(r);
        }
        case TypeBase::Single:
            return VersSingle(x, "Single argument");
        case TypeBase::Double:
            return x;
        case TypeBase::Date:
            // NaN compares false with both limits, so it needs the separate finiteness test.
            if (!std::isfinite(x) || x < dateMin || x > dateMax)
                ErreurDépassement("argument is outside the range of dates");
            return Date{x};
        case TypeBase::Boolean:
            // Any nonzero number is True, even 0.5, because nothing is rounded first.
            return x != 0.0;
        case TypeBase::String:
            break;
    }
    incompatible(v, t);
}

std::optional<BornesTableau> Bornes(const Valeur& v) {
    return std::visit(
        [](const auto& x) -> std::optional<BornesTableau> {
            if constexpr (estTableau<std::decay_t<decltype(x)>>) {
                // BorneInf throws on an array never dimensioned, so that case is tested first and
                // gives nullopt, as a scalar does. A dimensioned array of no elements still
                // reports its lower bound, with size 0.
                if (x.EstDimensionné()) return BornesTableau{x.BorneInf(), x.Taille()};
            }
            return std::nullopt;
        },
        v);
}

std::string NomTypeValeur(const Valeur& v) {
    // Indexed by the variant's alternative number, so the order here must follow the order of the
    // alternatives in Valeur.
    static const char* const noms[] = {"Empty",    "Boolean",  "Integer", "Long",      "Single",
                                       "Double",   "Date",     "String",  "Integer()", "Long()",
                                       "Single()", "Double()", "Date()",  "String()"};
    return noms[v.index()];
}

}  // namespace QEL_Vimbo10
