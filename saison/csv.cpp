#include "saison/csv.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <system_error>

#include "saison/arret.hpp"

namespace qel_saison {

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
    for (std::size_t c = 0; c < colonnes_; ++c)
        if (Entête(c) == nom) return static_cast<long>(c);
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

// The first delimiter (comma, quote, CR or LF) of d from i, or n: eight bytes at a time, a
// byte equal to a delimiter being a zero byte of the word xor that delimiter repeated.
std::size_t finDeCellule(const char* d, std::size_t i, std::size_t n, char sép) {
    constexpr uint64_t uns = 0x0101010101010101u, hauts = 0x8080808080808080u;
    const auto zéro = [](uint64_t x) { return (x - uns) & ~x & hauts; };  // exact up to its first zero byte
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, d + i, 8);
        const uint64_t trouvés = zéro(x ^ (uns * static_cast<unsigned char>(sép))) | zéro(x ^ (uns * '"')) |
                                 zéro(x ^ (uns * '\n')) | zéro(x ^ (uns * '\r'));
        if (trouvés) return i + static_cast<std::size_t>(std::countr_zero(trouvés)) / 8;  // little-endian
    }
    while (i < n && d[i] != sép && d[i] != '\n' && d[i] != '\r' && d[i] != '"') ++i;
    return i;
}

// The commas and line feeds of d, eight bytes at a time.
void compterDélimiteurs(const char* d, std::size_t n, char sép, std::size_t& virgules,
                        std::size_t& finsDeLigne) {
    constexpr uint64_t uns = 0x0101010101010101u, bas = 0x7F7F7F7F7F7F7F7Fu;
    // 1 in each byte of x that is zero, exactly; their sum, by a product, in the top byte
    const auto zéros = [](uint64_t x) { return (~(((x & bas) + bas) | x | bas) >> 7) * uns >> 56; };
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        uint64_t x;
        std::memcpy(&x, d + i, 8);
        virgules += zéros(x ^ (uns * static_cast<unsigned char>(sép)));
        finsDeLigne += zéros(x ^ (uns * '\n'));
    }
    for (; i < n; ++i) virgules += d[i] == sép, finsDeLigne += d[i] == '\n';
}

}  // namespace

VuesCSV LireVuesCSV(std::string_view texte, const std::string& fichier, char séparateur) {
    std::size_t mauvais = 0;
    if (!UTF8Valide(texte, &mauvais)) {
        std::size_t ligne = 1;
        for (std::size_t k = 0; k < mauvais; ++k) ligne += texte[k] == '\n';
        throw ErreurEntrée(fichier, ligne, 0, "not valid UTF-8 (byte " + std::to_string(mauvais + 1) + ")");
    }
    if (texte.substr(0, 3) == "\xEF\xBB\xBF") texte.remove_prefix(3);
    if (texte.size() >= VuesCSV::copie)
        throw ErreurEntrée(fichier, 0, 0,
                           "more than " + std::to_string(VuesCSV::copie >> 20) + " MiB of text");

    VuesCSV t;
    t.fichier_ = fichier;
    t.texte_ = texte.data();
    using Morceau = VuesCSV::Morceau;
    using Rangée = VuesCSV::Rangée;
    std::vector<Rangée> rangées;  // every row read, the header and blank lines included
    std::vector<Morceau>& cellules = t.cellules_;
    const char* const d = texte.data();
    const std::size_t n = texte.size();
    // room for every cell and row at once, so that the tables are not copied as they grow
    // (more than needed only when quoted cells hold commas or line ends)
    std::size_t virgules = 0, finsDeLigne = 0;
    compterDélimiteurs(d, n, séparateur, virgules, finsDeLigne);
    cellules.reserve(virgules + finsDeLigne + 1);
    rangées.reserve(finsDeLigne + 1);
    std::size_t ligne = 1, débutRangée = 1;
    uint32_t premièreCellule = 0;
    // The current cell as its Morceau's eight bytes: its start in the low half, its length (and
    // the mark of a copy) in the high half.
    static_assert(sizeof(Morceau) == 8 && std::endian::native == std::endian::little);
    uint64_t cellule = 0;
    bool celluleCitée = false, rangéeOuverte = false;
    const auto colonne = [&] { return cellules.size() - premièreCellule + 1; };
    const auto morceau = [](std::size_t début, std::size_t taille, uint32_t marque = 0) {
        return static_cast<uint64_t>(début) | static_cast<uint64_t>(static_cast<uint32_t>(taille) | marque)
                                                  << 32;
    };
    const auto finirCellule = [&] {
        cellules.push_back(std::bit_cast<Morceau>(cellule));
        cellule = 0;
        celluleCitée = false;
    };
    const auto finirRangée = [&] {
        finirCellule();
        const auto fin = static_cast<uint32_t>(cellules.size());
        VérifierArrêt(rangées.size());
        rangées.push_back({premièreCellule, fin - premièreCellule, static_cast<uint32_t>(débutRangée)});
        premièreCellule = fin;
        rangéeOuverte = false;
    };
    for (std::size_t i = 0; i < n; ++i) {
        const char c = d[i];
        if (!rangéeOuverte) {
            rangéeOuverte = true;
            débutRangée = ligne;
        }
        if (c == '"') {
            if ((cellule >> 32) != 0 || celluleCitée)
                throw ErreurEntrée(fichier, ligne, colonne(), "quote inside an unquoted cell");
            // up to the closing quote: a doubled quote is one quote of the text, and a line end
            // is part of the cell
            std::string& copies = t.copies_;
            std::size_t débutCopie = std::string::npos;  // only for a cell with doubled quotes
            std::size_t suite = i + 1;                   // the text not copied yet
            for (std::size_t j = i + 1;;) {
                const auto* q = static_cast<const char*>(std::memchr(d + j, '"', n - j));
                const std::size_t k = q ? static_cast<std::size_t>(q - d) : n;
                ligne += static_cast<std::size_t>(std::count(d + j, d + k, '\n'));
                if (!q) throw ErreurEntrée(fichier, débutRangée, colonne(), "quoted cell not closed");
                if (k + 1 < n && d[k + 1] == '"') {
                    if (débutCopie == std::string::npos) débutCopie = copies.size();
                    copies.append(d + suite, k + 1 - suite);
                    j = suite = k + 2;
                    continue;
                }
                if (débutCopie != std::string::npos) {
                    copies.append(d + suite, k - suite);
                    cellule = morceau(débutCopie, copies.size() - débutCopie, VuesCSV::copie);
                } else {
                    cellule = morceau(i + 1, k - i - 1);
                }
                celluleCitée = true;
                i = k;
                break;
            }
        } else if (c == séparateur) {
            finirCellule();
        } else if (c == '\n' || c == '\r') {
            if (c == '\r' && i + 1 < n && d[i + 1] == '\n') ++i;
            finirRangée();
            ++ligne;
        } else {
            if (celluleCitée) throw ErreurEntrée(fichier, ligne, colonne(), "text after a closing quote");
            // the run of plain characters up to the next delimiter, in one piece
            const std::size_t j = finDeCellule(d, i + 1, n, séparateur);
            cellule = morceau(i, j - i);
            i = j - 1;
        }
    }
    if (rangéeOuverte) finirRangée();

    // blank lines above the header (title lines a reader has blanked among them) left out
    std::size_t h = 0;
    while (h + 1 < rangées.size() && rangées[h].taille == 1 && cellules[rangées[h].début].taille == 0) ++h;
    if (rangées.empty()) throw ErreurEntrée(fichier, 1, 0, "empty file: no header row");
    t.colonnes_ = rangées[h].taille;
    t.entête_ = rangées[h].début;
    t.ligneEntête_ = rangées[h].ligne;
    const std::size_t largeur = t.colonnes_, lh = t.ligneEntête_;
    std::set<std::string_view> vus;
    for (std::size_t c = 0; c < largeur; ++c) {
        if (t.Entête(c).empty() && largeur > 1) throw ErreurEntrée(fichier, lh, c + 1, "empty column name");
        if (!vus.insert(t.Entête(c)).second)
            throw ErreurEntrée(fichier, lh, c + 1, "column \"" + Extrait(t.Entête(c)) + "\" appears twice");
    }
    t.rangées_.reserve(rangées.size() - 1 - h);
    for (std::size_t r = h + 1; r < rangées.size(); ++r) {
        const Rangée& l = rangées[r];
        if (l.taille == 1 && cellules[l.début].taille == 0 && largeur > 1) continue;  // blank line
        if (l.taille > largeur)
            throw ErreurEntrée(
                fichier, l.ligne, largeur + 1,
                "row has " + std::to_string(l.taille) + " cells, the header " + std::to_string(largeur));
        t.rangées_.push_back(l);
    }
    return t;
}

TableCSV LireCSV(std::string_view texte, const std::string& fichier, char séparateur) {
    const VuesCSV vues = LireVuesCSV(texte, fichier, séparateur);
    TableCSV t;
    t.fichier = fichier;
    for (std::size_t c = 0; c < vues.Colonnes(); ++c) t.entêtes.emplace_back(vues.Entête(c));
    t.lignes.resize(vues.Lignes());
    t.numéros.resize(vues.Lignes());
    for (std::size_t r = 0; r < vues.Lignes(); ++r) {
        t.numéros[r] = vues.LigneFichier(r);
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
    if (fd < 0) {
        // the process or the system out of descriptors or memory: nothing wrong with the file
        if (errno == EMFILE || errno == ENFILE || errno == ENOMEM)
            throw std::system_error(errno, std::generic_category(), chemin + ": cannot open the file");
        throw ErreurEntrée::DeLecture(chemin, std::string("cannot open the file: ") + std::strerror(errno));
    }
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
    // in pieces, so that an interrupt does not wait for the whole of a large file
    constexpr std::size_t morceau = std::size_t{16} << 20;
    while (lu < texte.size()) {
        VérifierArrêt();
        const ssize_t n = ::read(fd, texte.data() + lu, std::min(morceau, texte.size() - lu));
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
    t.texteGardé_ = std::move(texte);
    return t;
}

std::string Extrait(std::string_view t) {
    constexpr std::size_t caractères = 60;
    std::size_t n = 0;
    for (std::size_t i = 0; i < t.size(); ++i)
        if ((static_cast<unsigned char>(t[i]) & 0xC0) != 0x80 && n++ == caractères)  // a character starts
            return std::string(t.substr(0, i)) + "…";
    return std::string(t);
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

namespace {

// A whole number or decimal after its sign, as a spreadsheet reads one: digits with one decimal
// point or comma (either side may be empty, not both), then an exponent perhaps.
bool nombreAprèsSigne(std::string_view t) {
    std::size_t i = 1, chiffres = 0;
    const auto chiffre = [&](std::size_t k) { return k < t.size() && t[k] >= '0' && t[k] <= '9'; };
    for (; chiffre(i); ++i) ++chiffres;
    if (i < t.size() && (t[i] == '.' || t[i] == ','))
        for (++i; chiffre(i); ++i) ++chiffres;
    if (chiffres == 0) return false;
    if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
        if (++i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
        if (!chiffre(i)) return false;
        while (chiffre(i)) ++i;
    }
    return i == t.size();
}

}  // namespace

bool FormuleTableur(std::string_view t) {
    if (t.empty()) return false;
    switch (t.front()) {
        case '=':
        case '@':
        case '\t':
        case '\r':
            return true;
        case '+':
        case '-':
            // a signed number is a number, and a sign alone (a "no data" mark) is text
            return t.size() > 1 && !nombreAprèsSigne(t);
        default:
            return false;
    }
}

std::string CelluleTableur(std::string_view t) {
    if (!FormuleTableur(t)) return CelluleCSV(t);
    std::string texte = "'";
    texte += t;
    return CelluleCSV(texte);
}

}  // namespace qel_saison
