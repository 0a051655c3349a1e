// Reading comma-separated files (UTF-8, RFC 4180 quoting) and writing their cells.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace qel_saison {

// An input fault that names where it is: file, row (1 = the header) and column (1-based; 0 when
// the whole row or file is at fault).
class ErreurEntrée : public std::runtime_error {
  public:
    ErreurEntrée(std::string fichier, std::size_t ligne, std::size_t colonne, const std::string& message);
    // A fault in data held in memory: lieu says where in its own terms ("column 'x', element 3"),
    // or is empty when the whole of it is at fault.
    ErreurEntrée(const std::string& lieu, const std::string& message);
    const std::string& fichier() const noexcept { return fichier_; }
    std::size_t ligne() const noexcept { return ligne_; }
    // The file itself could not be read (missing, not a regular file, too large, unreadable).
    static ErreurEntrée DeLecture(std::string fichier, const std::string& message) {
        ErreurEntrée e(std::move(fichier), 0, 0, message);
        e.lecture_ = true;
        return e;
    }
    bool Lecture() const noexcept { return lecture_; }
    std::size_t colonne() const noexcept { return colonne_; }

  private:
    std::string fichier_;
    std::size_t ligne_, colonne_;
    bool lecture_ = false;
};

struct TableCSV {
    std::string fichier;
    std::vector<std::string> entêtes;
    std::vector<std::vector<std::string>> lignes;  // data rows, each as long as the header
    std::vector<std::size_t> numéros;              // the file line on which each data row starts
    // Column of a header, or −1.
    long Colonne(std::string_view nom) const;
};

// Parses the text of a file, its header the first line that is not blank: invalid UTF-8, an unclosed quote, a
// row with more cells than the header, or an empty or repeated header cell are ErreurEntrée. Short rows are
// padded with empty cells; a UTF-8 byte-order mark and CRLF line ends are accepted. The cells are separated
// by commas, or by the separator given (a spreadsheet's ';' or tab).
TableCSV LireCSV(std::string_view texte, const std::string& fichier, char séparateur = ',');
TableCSV LireFichierCSV(const std::string& chemin);

// The same table read in place, for a large input read once: it keeps the file's text, and each
// cell is a view into it (a quoted cell without doubled quotes too), so that no cell is copied.
// Only a quoted cell with doubled quotes is kept apart, unquoted. Same rules and faults as
// LireCSV, which builds its table from this one.
class VuesCSV {
  public:
    const std::string& Fichier() const noexcept { return fichier_; }
    std::size_t Colonnes() const noexcept { return colonnes_; }
    std::string_view Entête(std::size_t colonne) const noexcept { return vue(cellules_[entête_ + colonne]); }
    // The file line of the header: the first line that is not blank.
    std::size_t LigneEntête() const noexcept { return ligneEntête_; }
    // Data rows, blank lines left out.
    std::size_t Lignes() const noexcept { return rangées_.size(); }
    // The file line on which a data row starts (blank lines and quoted line ends counted).
    std::size_t LigneFichier(std::size_t ligne) const noexcept { return rangées_[ligne].ligne; }
    // A cell of a data row; the empty cell past the end of a short row.
    std::string_view Cellule(std::size_t ligne, std::size_t colonne) const noexcept {
        const Rangée& r = rangées_[ligne];
        return colonne < r.taille ? vue(cellules_[r.début + colonne]) : std::string_view();
    }
    // Column of a header, or −1.
    long Colonne(std::string_view nom) const;

  private:
    friend VuesCSV LireVuesCSV(std::string_view, const std::string&, char);
    friend VuesCSV LireFichierVuesCSV(const std::string&);
    // A cell as its place and length in the text or, with the top bit of its length set, in
    // the unquoted copies: half the size of a view, for tables of millions of cells.
    struct Morceau {
        uint32_t début, taille;
    };
    static constexpr uint32_t copie = 0x80000000u;
    std::string_view vue(Morceau m) const noexcept {
        return m.taille & copie ? std::string_view(copies_.data() + m.début, m.taille & ~copie)
                                : std::string_view(texte_ + m.début, m.taille);
    }
    struct Rangée {
        uint32_t début, taille;  // its cells in cellules_
        uint32_t ligne;          // the file line it starts on
    };
    std::string fichier_;
    std::unique_ptr<const std::string> texteGardé_;  // the file's text, when the table holds it
    const char* texte_ = nullptr;
    std::string copies_;             // the quoted cells with doubled quotes, unquoted
    std::vector<Morceau> cellules_;  // the header's cells, then every row's, one after the other
    std::size_t colonnes_ = 0;
    std::size_t entête_ = 0, ligneEntête_ = 1;  // the header's first cell in cellules_, its line
    std::vector<Rangée> rangées_;
};

// Views into texte, which must outlive the table.
VuesCSV LireVuesCSV(std::string_view texte, const std::string& fichier, char séparateur = ',');
// Views into the file's text, which the table keeps.
VuesCSV LireFichierVuesCSV(const std::string& chemin);
// The largest input file read: a year of one-minute records takes about 50 MiB.
inline constexpr std::uint64_t tailleMaxFichier = std::uint64_t{512} << 20;

// The whole content of a file; a file that cannot be opened or read, one that is not a regular
// file (a folder, a FIFO, a device) or one larger than tailleMaxFichier is ErreurEntrée. A
// process or system out of file descriptors or memory is no fault of the file: std::system_error,
// its message naming the file and the system's reason. Interruption once a stop is asked for.
std::string LireTexte(const std::string& chemin);

// A cell as RFC 4180 writes it: quoted when it holds a comma, quote, CR or LF.
std::string CelluleCSV(std::string_view texte);

// A cell or a header as a message shows it: its first 60 characters, and "…" for the rest.
std::string Extrait(std::string_view texte);

// Whether a spreadsheet opening the file would take a text cell for a formula (and run what it
// calls): a cell beginning with '=', '@', a tab or a CR, or with '+' or '-' unless the cell is a
// signed number ("-5.2", "+3", "-.5", "-1e-3") or the sign alone. Such a cell is written with a
// leading apostrophe, which makes it text; read back, the apostrophe is part of the text.
bool FormuleTableur(std::string_view texte);
// A text cell of a CSV file meant for spreadsheets (a season's tables, a converted station):
// CelluleCSV's, after an apostrophe where FormuleTableur says so.
std::string CelluleTableur(std::string_view texte);

// True when the text is well-formed UTF-8; position receives the offset of the first bad byte.
bool UTF8Valide(std::string_view texte, std::size_t* position = nullptr);

}  // namespace qel_saison
