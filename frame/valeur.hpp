// Automation types at the boundary and the variant that carries any of them in a late-bound
// call: Integer, Long (and the enumerations), Single, Double, Date, String, Boolean, and
// one-dimensional arrays of the first six.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "frame/date.hpp"
#include "frame/tableau.hpp"

namespace QEL_Vimbo10 {

enum class TypeBase { Integer, Long, Single, Double, Date, String, Boolean };

// An enumeration of the type library: its name and its members in order.
struct DescriptionEnum {
    std::string nom;
    std::vector<std::pair<std::string, int32_t>> membres;
};

struct TypeAuto {
    TypeBase base = TypeBase::Long;
    bool tableau = false;
    const DescriptionEnum* énumération = nullptr;  // set for an enumeration (base Long)

    // "Single", "Integer()", "enumLangue", …
    std::string Nom() const;
    friend bool operator==(const TypeAuto& a, const TypeAuto& b) {
        return a.base == b.base && a.tableau == b.tableau && a.énumération == b.énumération;
    }
};

using Valeur =
    std::variant<std::monostate, bool, int16_t, int32_t, float, double, Date, std::string, Tableau<int16_t>,
                 Tableau<int32_t>, Tableau<float>, Tableau<double>, Tableau<Date>, Tableau<std::string>>;

// How each C++ type of a member's signature appears in the type library.
template <class T, class = void>
struct TraitAuto;  // an enumeration specialises it with its DescriptionEnum

template <>
struct TraitAuto<int16_t> {
    static TypeAuto type() { return {TypeBase::Integer}; }
};
template <>
struct TraitAuto<int32_t> {
    static TypeAuto type() { return {TypeBase::Long}; }
};
template <>
struct TraitAuto<float> {
    static TypeAuto type() { return {TypeBase::Single}; }
};
template <>
struct TraitAuto<double> {
    static TypeAuto type() { return {TypeBase::Double}; }
};
template <>
struct TraitAuto<Date> {
    static TypeAuto type() { return {TypeBase::Date}; }
};
template <>
struct TraitAuto<std::string> {
    static TypeAuto type() { return {TypeBase::String}; }
};
template <>
struct TraitAuto<bool> {
    static TypeAuto type() { return {TypeBase::Boolean}; }
};
template <class T>
struct TraitAuto<Tableau<T>> {
    static TypeAuto type() {
        TypeAuto t = TraitAuto<T>::type();
        t.tableau = true;
        return t;
    }
};

// Enumerations are 32-bit; each one declares its description next to it with this macro-free
// specialisation:  template <> struct TraitÉnum<enumLangue> { static const DescriptionEnum& d(); };
template <class E>
struct TraitÉnum;

template <class E>
struct TraitAuto<E, std::enable_if_t<std::is_enum_v<E>>> {
    static TypeAuto type() { return {TypeBase::Long, false, &TraitÉnum<E>::description()}; }
};

// True for the array alternatives of Valeur.
template <class X>
inline constexpr bool estTableau = false;
template <class T>
inline constexpr bool estTableau<Tableau<T>> = true;

// The bounds of an array variant that is dimensioned: lower bound and number of elements.
struct BornesTableau {
    int64_t inf = 0;
    std::size_t taille = 0;
};
// Nothing for a scalar or a never-dimensioned array.
std::optional<BornesTableau> Bornes(const Valeur& v);
// The number of elements of an array variant (0 for a scalar or a never-dimensioned array).
inline std::size_t TailleTableau(const Valeur& v) {
    const auto b = Bornes(v);
    return b ? b->taille : 0;
}

// The empty value of a type: 0, "", the zero date, or a never-dimensioned array.
Valeur ValeurVide(const TypeAuto& t);

// True when the variant holds exactly the C++ type of t.
bool EstDuType(const Valeur& v, const TypeAuto& t);

// Converts a scalar variant to t as a late-bound call does: numbers between numeric types
// (out of range is error 6), a Boolean as 0/−1; anything else is error 13.
Valeur Convertir(const Valeur& v, const TypeAuto& t);

std::string NomTypeValeur(const Valeur& v);

}  // namespace QEL_Vimbo10
