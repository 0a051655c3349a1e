// Builds the phenology engine's database from its readable SQL source, at build time:
//   qel_creer_base_pheno SOURCE.sql OUTPUT
// The script runs in one transaction with foreign keys enforced; the file is written under a
// temporary name and renamed when complete, so a failed build never leaves a partial database.
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

int échec(const std::string& message) {
    std::cerr << "qel_creer_base_pheno: " << message << "\n";
    return 1;
}

// Runs the script and checks the references; returns an error message, empty on success.
std::string construire(const std::string& script, const std::string& fichier) {
    sqlite3* base = nullptr;
    if (sqlite3_open_v2(fichier.c_str(), &base, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        std::string m = base ? sqlite3_errmsg(base) : "out of memory";
        sqlite3_close(base);
        return "cannot create " + fichier + ": " + m;
    }
    std::string erreur;
    const auto exécuter = [&](const std::string& sql) {
        char* message = nullptr;
        if (sqlite3_exec(base, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
            erreur = message ? message : sqlite3_errmsg(base);
            sqlite3_free(message);
            return false;
        }
        return true;
    };
    bool ok = exécuter("PRAGMA foreign_keys = ON; BEGIN;") && exécuter(script);
    if (ok) {
        // Rows whose references are missing (the deferred check of the whole script).
        sqlite3_stmt* requête = nullptr;
        ok = sqlite3_prepare_v2(base, "PRAGMA foreign_key_check", -1, &requête, nullptr) == SQLITE_OK;
        if (!ok)
            erreur = sqlite3_errmsg(base);
        else if (sqlite3_step(requête) == SQLITE_ROW) {
            ok = false;
            erreur = std::string("a row of table ") +
                     reinterpret_cast<const char*>(sqlite3_column_text(requête, 0)) +
                     " refers to a missing row";
        }
        sqlite3_finalize(requête);
    }
    ok = ok && exécuter("COMMIT;");
    sqlite3_close(base);
    return ok ? std::string() : (erreur.empty() ? "unknown error" : erreur);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return échec("usage: qel_creer_base_pheno SOURCE.sql OUTPUT");
    const std::string source = argv[1], sortie = argv[2], temporaire = sortie + ".tmp";

    std::ifstream entrée(source, std::ios::binary);
    if (!entrée) return échec("cannot read " + source);
    std::ostringstream texte;
    texte << entrée.rdbuf();

    std::error_code ec;
    std::filesystem::remove(temporaire, ec);
    if (const std::string erreur = construire(texte.str(), temporaire); !erreur.empty()) {
        std::filesystem::remove(temporaire, ec);
        return échec(source + ": " + erreur);
    }
    std::filesystem::rename(temporaire, sortie, ec);
    if (ec) return échec("cannot write " + sortie + ": " + ec.message());
    return 0;
}
