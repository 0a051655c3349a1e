#include "saison/csv.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

namespace vimbo {

ErreurEntrée::ErreurEntrée(std::string fichier, std::size_t ligne, std::size_t colonne,
                           const std::string& message)
    : std::runtime_error(fichier + (ligne ? ":" + std::to_string(ligne) : std::string()) +
                         (colonne ? ":" + std::to_string(colonne) : std::string()) + ": " + message),
      fichier_(std::move(fichier)),
      ligne_(ligne),
      colonne_(colonne) {}

ErreurEntrée::ErreurEntrée(const std::string& lieu, const std::string& message)
    : std::runtime_error(lieu.empty() ? message : lieu + ": " + message), ligne_(0), colonne_(0) {}

long TableCSV::Colonne(std::string_view nom) const {
    for (std::size_t c = 0; c < entêtes.size(); ++c)
        if (entêtes[c] == nom) return static_cast<long>(c);
    return -1;
}

long VuesCSV::Colonne(std::string_view nom) const {
    for (std::size_t c = 0; c < entêtes_.size(); ++c)
        if (entêtes_[c] == nom) return static_cast<long>(c);
    return -1;
}

bool UTF8Valide(std::string_view t, std::size_t* position) {
    std::size_t i = 0;
    while (i < t.size()) {
        // eight ASCII bytes at a time: most of a station file
        for (uint64_t huit; i + 8 <= t.size(); i += 8) {
            std::memcpy(&huit, t.data() + i, 8);
            if (huit & 0x8080808080808080u) break;
        }
        if (i == t.size()) break;
        const auto c = static_cast<unsigned char>(t[i]);
        std::size_t n = 0;
        uint32_t point = 0;
        if (c < 0x80) {
            ++i;
            continue;
        } else if ((c & 0xE0) == 0xC0)
            n = 1, point = c & 0x1F;
        else if ((c & 0xF0) == 0xE0)
            n = 2, point = c & 0x0F;
        else if ((c & 0xF8) == 0xF0)
            n = 3, point = c & 0x07;
        else {
            if (position) *position = i;
            return false;
        }
        for (std::size_t k = 1; k <= n; ++k) {
            if (i + k >= t.size() || (static_cast<unsigned char>(t[i + k]) & 0xC0) != 0x80) {
                if (position) *position = i;
                return false;
            }
            point = (point << 6) | (static_cast<unsigned char>(t[i + k]) & 0x3F);
        }
        const bool tropLong =
            (n == 1 && point < 0x80) || (n == 2 && point < 0x800) || (n == 3 && point < 0x10000);
        if (tropLong || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) {
            if (position) *position = i;
            return false;
        }
        i += n + 1;
    }
    return true;
}

namespace {
// The characters that end a run of plain ones.
constexpr auto délimiteur = [] {
    std::array<bool, 256> d{};
    for (const unsigned char c : {',', '\n', '\r', '"'}) d[c] = true;
    return d;
}();
}  // namespace

VuesCSV LireVuesCSV(std::string_view texte, const std::string& fichier) {
    std::size_t mauvais = 0;
    if (!UTF8Valide(texte, &mauvais)) {
        std::size_t ligne = 1;
        for (std::size_t k = 0; k < mauvais; ++k) ligne += texte[k] == '\n';
        throw ErreurEntrée(fichier, ligne, 0, "not valid UTF-8 (byte " + std::to_string(mauvais + 1) + ")");
    }
    if (texte.substr(0, 3) == "\xEF\xBB\xBF") texte.remove_prefix(3);

    VuesCSV t;
    t.fichier_ = fichier;
    using Rangée = VuesCSV::Rangée;
    std::vector<Rangée> rangées;       // every row read, the header and blank lines included
    std::vector<std::size_t> numéros;  // file line on which each row starts
    std::vector<std::string_view>& cellules = t.cellules_;
    const char* const d = texte.data();
    const std::size_t n = texte.size();
    std::size_t ligne = 1, débutRangée = 1, premièreCellule = 0;
    std::string_view cellule;
    bool celluleCitée = false, rangéeOuverte = false;
    const auto colonne = [&] { return cellules.size() - premièreCellule + 1; };
    const auto finirCellule = [&] {
        cellules.push_back(cellule);
        cellule = {};
        celluleCitée = false;
    };
    const auto finirRangée = [&] {
        finirCellule();
        rangées.push_back({premièreCellule, cellules.size() - premièreCellule});
        numéros.push_back(débutRangée);
        premièreCellule = cellules.size();
        rangéeOuverte = false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = d[i];
        if (!rangéeOuverte) {
            rangéeOuverte = true;
            débutRangée = ligne;
        }
        if (c == '"') {
            if (!cellule.empty() || celluleCitée)
                throw ErreurEntrée(fichier, ligne, colonne(), "quote inside an unquoted cell");
            // up to the closing quote: a doubled quote is one quote of the text, and a line end
            // is part of the cell
            std::string* copie = nullptr;  // only for a cell with doubled quotes
            std::size_t morceau = i + 1;
            for (std::size_t j = i + 1;;) {
                const auto* q = static_cast<const char*>(std::memchr(d + j, '"', n - j));
                const std::size_t k = q ? static_cast<std::size_t>(q - d) : n;
                ligne += static_cast<std::size_t>(std::count(d + j, d + k, '\n'));
                if (!q) throw ErreurEntrée(fichier, débutRangée, colonne(), "quoted cell not closed");
                if (k + 1 < n && d[k + 1] == '"') {
                    if (!copie) copie = &t.déséchappées_.emplace_back();
                    copie->append(d + morceau, k + 1 - morceau);
                    j = morceau = k + 2;
                    continue;
                }
                if (copie) {
                    copie->append(d + morceau, k - morceau);
                    cellule = *copie;
                } else {
                    cellule = std::string_view(d + i + 1, k - i - 1);
                }
                celluleCitée = true;
                i = k;
                break;
            }
        } else if (c == ',') {
            finirCellule();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < n && d[i + 1] == '\n') ++i;
            finirRangée();
            ++ligne;
        } else {
            if (celluleCitée) throw ErreurEntrée(fichier, ligne, colonne(), "text after a closing quote");
            // the run of plain characters up to the next delimiter, in one piece
            std::size_t j = i + 1;
            while (j < n && !délimiteur[static_cast<unsigned char>(d[j])]) ++j;
            cellule = std::string_view(d + i, j - i);
            i = j - 1;
        }
    }
    if (rangéeOuverte) finirRangée();

    if (rangées.empty()) throw ErreurEntrée(fichier, 1, 0, "empty file: no header row");
    t.entêtes_.assign(cellules.begin(), cellules.begin() + static_cast<std::ptrdiff_t>(rangées[0].taille));
    const std::size_t largeur = t.entêtes_.size();
    std::set<std::string_view> vus;
    for (std::size_t c = 0; c < largeur; ++c) {
        if (t.entêtes_[c].empty() && largeur > 1) throw ErreurEntrée(fichier, 1, c + 1, "empty column name");
        if (!vus.insert(t.entêtes_[c]).second)
            throw ErreurEntrée(fichier, 1, c + 1,
                               "column \"" + std::string(t.entêtes_[c]) + "\" appears twice");
    }
    t.rangées_.reserve(rangées.size() - 1);
    for (std::size_t r = 1; r < rangées.size(); ++r) {
        const Rangée& l = rangées[r];
        if (l.taille == 1 && cellules[l.début].empty() && largeur > 1) continue;  // blank line
        if (l.taille > largeur)
            throw ErreurEntrée(
                fichier, numéros[r], largeur + 1,
                "row has " + std::to_string(l.taille) + " cells, the header " + std::to_string(largeur));
        t.rangées_.push_back(l);
    }
    return t;
}

TableCSV LireCSV(std::string_view texte, const std::string& fichier) {
    const VuesCSV vues = LireVuesCSV(texte, fichier);
    TableCSV t;
    t.fichier = fichier;
    t.entêtes.assign(vues.Entêtes().begin(), vues.Entêtes().end());
    t.lignes.resize(vues.Lignes());
    for (std::size_t r = 0; r < vues.Lignes(); ++r) {
        auto& l = t.lignes[r];
        l.reserve(t.entêtes.size());
        for (std::size_t c = 0; c < t.entêtes.size(); ++c) l.emplace_back(vues.Cellule(r, c));
    }
    return t;
}

std::string LireTexte(const std::string& chemin) {
    // Opened without waiting (a FIFO would hang the run), then kept only if it is a regular file
    // of a size the reader takes: a device such as /dev/zero never ends.
    const int fd = ::open(chemin.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        throw ErreurEntrée::DeLecture(chemin, std::string("cannot open the file: ") + std::strerror(errno));
    struct Fermer {
        int fd;
        ~Fermer() { ::close(fd); }
    } fermer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw ErreurEntrée::DeLecture(chemin, std::string("cannot read the file: ") + std::strerror(errno));
    if (!S_ISREG(st.st_mode))
        throw ErreurEntrée::DeLecture(chemin, std::string("not a regular file (") +
                                                  (S_ISDIR(st.st_mode)    ? "a folder"
                                                   : S_ISFIFO(st.st_mode) ? "a FIFO"
                                                   : S_ISSOCK(st.st_mode) ? "a socket"
                                                                          : "a device") +
                                                  ")");
    if (static_cast<uint64_t>(st.st_size) > tailleMaxFichier)
        throw ErreurEntrée::DeLecture(chemin, "the file has " + std::to_string(st.st_size) +
                                                  " bytes, more than the limit of " +
                                                  std::to_string(tailleMaxFichier >> 20) + " MiB");
    std::string texte;
    texte.resize(static_cast<std::size_t>(st.st_size));
    std::size_t lu = 0;
    while (lu < texte.size()) {
        const ssize_t n = ::read(fd, texte.data() + lu, texte.size() - lu);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0)
            throw ErreurEntrée::DeLecture(chemin,
                                          std::string("cannot read the file: ") + std::strerror(errno));
        if (n == 0) break;  // shorter than it was: what is there
        lu += static_cast<std::size_t>(n);
    }
    texte.resize(lu);
    return texte;
}

TableCSV LireFichierCSV(const std::string& chemin) {
    return LireCSV(LireTexte(chemin), chemin);
}

VuesCSV LireFichierVuesCSV(const std::string& chemin) {
    auto texte = std::make_unique<const std::string>(LireTexte(chemin));
    VuesCSV t = LireVuesCSV(*texte, chemin);
    t.texte_ = std::move(texte);
    return t;
}

std::string CelluleCSV(std::string_view t) {
    if (t.find_first_of(",\"\r\n") == std::string_view::npos) return std::string(t);
    std::string r = "\"";
    for (char c : t) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

}  // namespace vimbo
