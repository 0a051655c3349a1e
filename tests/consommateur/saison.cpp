// A season run by a program outside the tree through the installed season host
// (QEL_Vimbo10::saison): the station file named on the command line read and prepared, every
// registered class run on it. Prints one line per class and exits 0 when every computation ran
// and succeeded, 1 otherwise, 2 for a file or an option refused.
#include <iostream>
#include <qel_vimbo10/saison/calcul.hpp>
#include <qel_vimbo10/saison/entree.hpp>
#include <qel_vimbo10/saison/options.hpp>
#include <qel_vimbo10/saison/prevision.hpp>
#include <qel_vimbo10/saison/station.hpp>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: exemple_saison STATION.csv\n";
        return 2;
    }
    try {
        qel_saison::DemandeSaison demande;
        demande.langue = "en";
        demande.site = "42.44,-76.25,-5";
        const qel_saison::OptionsSaison options = qel_saison::Valider(demande);
        qel_saison::Station station = qel_saison::LireEntrée({argv[1]}, options.entrée);
        qel_saison::Préparer(station, nullptr, options);
        const qel_saison::Saison saison = qel_saison::CalculerSaison(station, options);
        int échecs = 0, calculs = 0;
        for (const qel_saison::ClasseSaison& c : saison.classes) {
            int bons = 0;
            for (const qel_saison::Calcul& k : c.calculs) {
                ++calculs;
                if (k.Lancé() && k.statut.ok()) ++bons;
            }
            échecs += static_cast<int>(c.calculs.size()) - bons + (c.erreur.empty() ? 0 : 1);
            std::cout << c.classe->nom << ": " << bons << "/" << c.calculs.size() << " computations\n";
        }
        std::cout << saison.année << ": " << saison.classes.size() << " classes, " << calculs
                  << " computations, " << échecs << " failures\n";
        return échecs == 0 && calculs > 0 ? 0 : 1;
    } catch (const qel_saison::ErreurOption& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const qel_saison::ErreurEntrée& e) {
        std::cerr << e.what() << "\n";
        return 2;
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
}
