// The two public enumerations of the type library. Both are 32-bit and may carry any value:
// a language other than 0 or 1 is no error, it means French.
#pragma once

#include <cstdint>

#include "frame/valeur.hpp"

namespace QEL_Vimbo10 {

enum enumLangue : int32_t { FRANÇAIS = 0, ANGLAIS = 1 };

enum enumMéthodeCumulThermique : int32_t {
    intAucun = 0,
    intDJ_STANDARD_SIMPLE = 1,
    intDJ_STANDARD_DOUBLE = 2,
    intDJ_TRIANGLE_SIMPLE = 3,
    intDJ_TRIANGLE_DOUBLE = 4,
    intDJ_SINUS_SIMPLE = 5,
    intDJ_SINUS_DOUBLE = 6,
    intDJ_MOYENNE_24_HEURES = 7,
    intUNITÉS_THERM_MAÏS = 8,
};

template <>
struct TraitÉnum<enumLangue> {
    static const DescriptionEnum& description();
};
template <>
struct TraitÉnum<enumMéthodeCumulThermique> {
    static const DescriptionEnum& description();
};

// What a class is about, for hosts that group their reports by topic (not an enumeration of the
// type library: a registration gives it with the class's subject in French).
enum class Thème { Tavelure, FeuBactérien, Insectes, Fruit, Phénologie };

}  // namespace QEL_Vimbo10
