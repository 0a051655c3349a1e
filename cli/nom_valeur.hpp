// NAME=VALUE as the command line joins an option's two parts (--arg, --biofix, --column).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "saison/options.hpp"

namespace vimbo {

// The name and the value; nothing when there is no '=' or nothing before it.
inline std::optional<std::pair<std::string, std::string>> NomValeur(std::string_view t) {
    const auto égal = t.find('=');
    if (égal == std::string_view::npos || égal == 0) return std::nullopt;
    return std::pair{std::string(t.substr(0, égal)), std::string(t.substr(égal + 1))};
}

// Every NAME=VALUE of an option, as the command line joins them; a text without its '=' is
// refused naming the option and the form it expects.
inline std::vector<std::pair<std::string, std::string>> Paires(const std::vector<std::string>& textes,
                                                               const char* option, const char* forme) {
    std::vector<std::pair<std::string, std::string>> r;
    for (const auto& t : textes) {
        auto p = NomValeur(t);
        if (!p)
            throw qel_saison::ErreurOption(std::string(option) + " expects " + forme + ", got \"" + t + "\"");
        r.push_back(std::move(*p));
    }
    return r;
}

}  // namespace vimbo
