#include "saison/csv.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool UTF8Valide(std::string_view t, std::size_t* position) {
    std::size_t i = 0;
    while (i < t.size()) {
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

TableCSV LireCSV(std::string_view texte, const std::string& fichier, char séparateur) {
    std::size_t mauvais = 0;
    if (!UTF8Valide(texte, &mauvais)) {
        std::size_t ligne = 1;
        for (std::size_t k = 0; k < mauvais; ++k) ligne += texte[k] == '\n';
        throw ErreurEntrée(fichier, ligne, 0, "not valid UTF-8 (byte " + std::to_string(mauvais + 1) + ")");
    }
    if (texte.substr(0, 3) == "\xEF\xBB\xBF") texte.remove_prefix(3);

    std::vector<std::vector<std::string>> rangées;
    std::vector<std::size_t> numéros;  // file line on which each row starts
    std::vector<std::string> rangée;
    std::string cellule;
    std::size_t ligne = 1, débutRangée = 1;
    bool guillemets = false, celluleCitée = false, rangéeOuverte = false;
    const auto finirCellule = [&] {
        rangée.push_back(std::move(cellule));
        cellule.clear();
        celluleCitée = false;
    };
    const auto finirRangée = [&] {
        finirCellule();
        const std::size_t largeur = rangée.size();
        rangées.push_back(std::move(rangée));
        numéros.push_back(débutRangée);
        rangée.clear();
        rangée.reserve(largeur);
        rangéeOuverte = false;
    };
    for (std::size_t i = 0; i < texte.size(); ++i) {
        const char c = texte[i];
        if (!rangéeOuverte) {
            rangéeOuverte = true;
            débutRangée = ligne;
        }
        if (guillemets) {
            if (c == '"') {
                if (i + 1 < texte.size() && texte[i + 1] == '"') {
                    cellule += '"';
                    ++i;
                } else {
                    guillemets = false;
                }
            } else {
                if (c == '\n') ++ligne;
                cellule += c;
            }
            continue;
        }
        if (c == '"') {
            if (!cellule.empty() || celluleCitée)
                throw ErreurEntrée(fichier, ligne, rangée.size() + 1, "quote inside an unquoted cell");
            guillemets = celluleCitée = true;
        } else if (c == séparateur) {
            finirCellule();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < texte.size() && texte[i + 1] == '\n') ++i;
            finirRangée();
            ++ligne;
        } else {
            if (celluleCitée)
                throw ErreurEntrée(fichier, ligne, rangée.size() + 1, "text after a closing quote");
            // the run of plain characters up to the next delimiter, in one piece
            std::size_t j = i + 1;
            while (j < texte.size() && texte[j] != séparateur && texte[j] != '\n' && texte[j] != '\r' &&
                   texte[j] != '"')
                ++j;
            cellule.append(texte.data() + i, j - i);
            i = j - 1;
        }
    }
    if (guillemets) throw ErreurEntrée(fichier, débutRangée, rangée.size() + 1, "quoted cell not closed");
    if (rangéeOuverte) finirRangée();

    TableCSV t;
    t.fichier = fichier;
    if (rangées.empty()) throw ErreurEntrée(fichier, 1, 0, "empty file: no header row");
    t.entêtes = std::move(rangées[0]);
    std::set<std::string> vus;
    for (std::size_t c = 0; c < t.entêtes.size(); ++c) {
        if (t.entêtes[c].empty() && t.entêtes.size() > 1)
            throw ErreurEntrée(fichier, 1, c + 1, "empty column name");
        if (!vus.insert(t.entêtes[c]).second)
            throw ErreurEntrée(fichier, 1, c + 1, "column \"" + t.entêtes[c] + "\" appears twice");
    }
    for (std::size_t r = 1; r < rangées.size(); ++r) {
        auto& l = rangées[r];
        if (l.size() == 1 && l[0].empty() && t.entêtes.size() > 1) continue;  // blank line
        if (l.size() > t.entêtes.size())
            throw ErreurEntrée(fichier, numéros[r], t.entêtes.size() + 1,
                               "row has " + std::to_string(l.size()) + " cells, the header " +
                                   std::to_string(t.entêtes.size()));
        l.resize(t.entêtes.size());
        t.lignes.push_back(std::move(l));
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
