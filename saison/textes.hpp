// The words of the reports in the user's language: topics, stage names of the BBCH scale, error
// numbers, dates and counts. Every visible text goes through here or through the class's own
// stage names, so that a page reads in one language.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "frame/date.hpp"
#include "frame/enumerations.hpp"

namespace vimbo {

// French by default, English on request.
struct Langue {
    bool anglais = false;
    const char* operator()(const char* fr, const char* en) const { return anglais ? en : fr; }
};

std::string NomThème(QEL_Vimbo10::Thème t, const Langue& L);
// The anchor of a topic's section: "tavelure", "feu", …
const char* AncreThème(QEL_Vimbo10::Thème t);

// The stage of the pome-fruit BBCH scale (Meier 2001) a code falls in: "65 — full flowering".
std::string StadeBBCH(double code, const Langue& L);

// What an error number of the automation runtime says, in words ("subscript out of range").
std::string NomErreur(int32_t numéro, const Langue& L);

// "15 mai 2022" / "15 May 2022"; with the hour, "15 mai 2022 14:00".
std::string JourLisible(QEL_Vimbo10::Date d, const Langue& L);
std::string HeureLisible(QEL_Vimbo10::Date d, const Langue& L);
// The month's short name, for the axis of a chart.
std::string MoisCourt(int mois, const Langue& L);

// "1 jour", "3 jours" / "1 day", "3 days" (and the same for periods).
std::string Jours(std::size_t n, const Langue& L);
std::string Périodes(std::size_t n, const Langue& L);

// What variant n (1 or 2) of a class's computations changes, in one line; "" for a class
// without variants.
std::string DescriptionVariante(std::string_view classe, int n, const Langue& L);
// Which variant the overview quotes: the first, and whether the second finds the same.
std::string TexteVariantes(bool accord, const Langue& L);
// A class whose season has not begun: "starts on 1 August 2022".
std::string CommenceLe(QEL_Vimbo10::Date d, const Langue& L);

// A number rounded to what it means: no decimal for whole values, one otherwise.
std::string Nombre(double v, int décimales = -1);
// v with `décimales` decimals as "%.*f" writes it, into b (330 characters are room for any
// double with 0 or 1 decimal); returns the end.
char* ÉcrireDécimales(char* b, double v, int décimales);

}  // namespace vimbo
