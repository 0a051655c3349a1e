// NAME=VALUE as the command line joins an option's two parts (--arg, --biofix, --column).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace vimbo {

// The name and the value; nothing when there is no '=' or nothing before it.
inline std::optional<std::pair<std::string, std::string>> NomValeur(std::string_view t) {
    const auto égal = t.find('=');
    if (égal == std::string_view::npos || égal == 0) return std::nullopt;
    return std::pair{std::string(t.substr(0, égal)), std::string(t.substr(égal + 1))};
}

}  // namespace vimbo
