// The hourly forecast of Open-Meteo's forecast API, as a station file: its hourly arrays written in
// the normalised layout of data/ and read by the input layer on the response's clock.
#include <charconv>
#include <cmath>
#include <nlohmann/json.hpp>

#include "saison/csv.hpp"
#include "saison/magasin.hpp"
#include "saison/texte.hpp"

namespace qel_saison {

namespace {

using json = nlohmann::json;

[[noreturn]] void faute(const std::string& fichier, const std::string& message) {
    throw ErreurEntrée(fichier, 0, 0, message);
}

// A value in the unit the station takes, from the unit the response gives; the units accepted
// for each are those the API can be asked for.
struct Série {
    const char* clé;
    std::vector<std::string> colonnes;  // the station's columns it fills
    std::vector<std::pair<const char*, double (*)(double)>> unités;
};

double même(double v) {
    return v;
}
double fahrenheit(double v) {
    return (v - 32.0) * 5.0 / 9.0;
}
double pouces(double v) {
    return v * 25.4;
}

}  // namespace

PrévisionOpenMeteo DepuisOpenMeteo(const std::string& texte, const std::string& fichier) {
    const json j = json::parse(texte, nullptr, false);
    if (j.is_discarded() || !j.is_object())
        faute(fichier, "not an Open-Meteo forecast: the text is not a JSON object");
    if (!j.contains("hourly") || !j["hourly"].is_object() || !j["hourly"].contains("time") ||
        !j["hourly"]["time"].is_array())
        faute(fichier,
              "not an Open-Meteo forecast: no hourly.time array (ask for hourly=temperature_2m,...)");
    const json& h = j["hourly"];
    const json unités =
        j.contains("hourly_units") && j["hourly_units"].is_object() ? j["hourly_units"] : json::object();
    PrévisionOpenMeteo p;
    if (!j.contains("timezone") || !j["timezone"].is_string())
        faute(fichier, "the forecast gives no timezone: its hours cannot be placed on a clock");
    p.fuseau = j["timezone"].get<std::string>();
    // the hourly temperature stands for the hour's mean, maximum and minimum alike: a forecast
    // gives no spread within the hour, and a season without the extremes would lose the models
    // that need them
    const std::vector<Série> séries{
        {"temperature_2m",
         {"températureMoyAir", "températureMaxAir", "températureMinAir"},
         {{"°C", même}, {"°F", fahrenheit}}},
        {"relative_humidity_2m", {"humiditéRelative"}, {{"%", même}}},
        {"precipitation", {"précipitations"}, {{"mm", même}, {"inch", pouces}}},
        {"shortwave_radiation", {"radiationSolaire"}, {{"W/m²", même}}},
        {"soil_temperature_6cm", {"températureSol5cm"}, {{"°C", même}, {"°F", fahrenheit}}},
        {"soil_temperature_0_to_7cm", {"températureSol5cm"}, {{"°C", même}, {"°F", fahrenheit}}},
    };
    const std::size_t n = h["time"].size();
    std::map<std::string, std::vector<std::string>> colonnes;  // station column → cells
    for (const auto& s : séries) {
        if (!h.contains(s.clé)) continue;
        if (colonnes.count(s.colonnes.front())) continue;  // (one soil depth)
        const json& v = h[s.clé];
        if (!v.is_array() || v.size() != n)
            faute(fichier, std::string("hourly.") + s.clé + " has " +
                               (v.is_array() ? std::to_string(v.size()) : "no") + " values for " +
                               std::to_string(n) + " hours");
        const std::string unité = unités.contains(s.clé) && unités[s.clé].is_string()
                                      ? unités[s.clé].get<std::string>()
                                      : std::string();
        double (*convertir)(double) = nullptr;
        for (const auto& [u, f] : s.unités)
            if (unité == u) convertir = f;
        if (!convertir) {
            std::string attendues;
            for (const auto& [u, f] : s.unités)
                attendues += (attendues.empty() ? "" : " or ") + std::string(u);
            faute(fichier,
                  std::string("hourly_units.") + s.clé + " is \"" + UneLigne(unité) + "\", not " + attendues);
        }
        std::vector<std::string> cellules(n);
        char b[64];
        for (std::size_t k = 0; k < n; ++k) {
            if (v[k].is_null()) continue;
            if (!v[k].is_number())
                faute(fichier,
                      std::string("hourly.") + s.clé + "[" + std::to_string(k) + "] is not a number");
            const float x = static_cast<float>(convertir(v[k].get<double>()));
            cellules[k].assign(b, std::to_chars(b, b + sizeof b, x).ptr);
        }
        for (const auto& c : s.colonnes) colonnes[c] = cellules;
    }
    if (!colonnes.count("températureMoyAir"))
        faute(fichier, "the forecast has no hourly.temperature_2m (the models need the air temperature)");
    p.csv = "dateHeure";
    for (const auto& [c, v] : colonnes) p.csv += "," + c;
    p.csv += "\n";
    for (std::size_t k = 0; k < n; ++k) {
        if (!h["time"][k].is_string()) faute(fichier, "hourly.time[" + std::to_string(k) + "] is not a time");
        const std::string t = h["time"][k].get<std::string>();
        // (a cell of the layout: no separator, no line end)
        if (t.find_first_of(",\"\r\n") != std::string::npos)
            faute(fichier, "hourly.time[" + std::to_string(k) + "] is not a time: \"" + UneLigne(t) + "\"");
        p.csv += t;
        for (const auto& [c, v] : colonnes) (p.csv += ',') += v[k];
        p.csv += '\n';
    }
    return p;
}

}  // namespace qel_saison
