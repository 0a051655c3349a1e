// McIntosh BBCH phenology: the database path rule, what the class hands to the engine and takes
// from it, and the engine itself — its failures on a real database file in a temporary folder,
// the McIntosh rows of the shipped database, and its daily thermal-time computation.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <vector>

#include "dossier_temporaire.hpp"
#include "frame/registre.hpp"
#include "fruit/pheno_bbch.hpp"
#include "siblings/moteur_pheno_sqlite.hpp"

using namespace QEL_Vimbo10;
namespace fs = std::filesystem;

namespace {

// ---- The class and its engine interface ---------------------------------------------------

TEST(PhenoBBCH, TheDatabasePathIsItsNameInTheFolderGiven) {
    // The separator is added only when the folder does not already end with one, so the root gives
    // a single slash. Spaces in the folder name are kept as they are.
    const std::vector<std::pair<std::string, std::string>> cas{
        {"/usr/lib/x86_64-linux-gnu", "/usr/lib/x86_64-linux-gnu/ModèlesPhéno.mdb"},
        {"/usr/lib/x86_64-linux-gnu/", "/usr/lib/x86_64-linux-gnu/ModèlesPhéno.mdb"},
        {"/", "/ModèlesPhéno.mdb"},
        {"/opt/qel vimbo/lib", "/opt/qel vimbo/lib/ModèlesPhéno.mdb"},
    };
    for (const auto& [dossier, chemin] : cas) EXPECT_EQ(CheminBasePhéno(dossier), chemin) << dossier;
}

TEST(PhenoBBCH, TheLibraryFolderHoldsTheModelLibraryAndTheDatabase) {
    // The folder of the model library's own file, where the build puts the database.
    const fs::path dossier = DossierBibliothèque();
    bool bibliothèque = false;
    // The comparison with position 0 tests a prefix, so a file name with a version suffix after
    // .so is accepted as well. The |= keeps a match found earlier in the listing.
    for (const auto& e : fs::directory_iterator(dossier))
        bibliothèque |= e.path().filename().string().rfind("libqel_vimbo10.so", 0) == 0;
    EXPECT_TRUE(bibliothèque) << dossier;
    EXPECT_TRUE(fs::is_regular_file(CheminBasePhéno(dossier.string())));
}

// A stand-in engine: reports a season start, records what CalculPhéno receives, writes a mark
// into two outputs and returns `résultat`.
struct Témoin {
    int16_t jour = 7, mois = 4, heure = 5;
    Statut échecLecture;  // returned by MoisDébutPhéno
    Statut résultat;
    std::string chemin, jeu, culture;
    enumStadeBBCH stade{};
    // The starting values -99 here and -1 for r1 and r2 are ones that no test passes, so an
    // argument left unrecorded cannot look like a correct one.
    int16_t délai = -99;
    float lat = 0, lon = 0, fuseau = 0;
    // Addresses without their types, so that arrays of text, dates and numbers can be compared in
    // a single list. They are compared only, not read through.
    std::vector<const void*> tableaux;
    int32_t r1 = -1, r2 = -1;
    int créations = 0;
};

struct MoteurTémoin final : _clsMoteurPhéno {
    // The record is held by reference because the model creates several engines: what each one
    // receives must end in the same place and outlive it. The Témoin must therefore be declared
    // before the substitution that uses it.
    Témoin& t;
    explicit MoteurTémoin(Témoin& x) : t(x) {}
    // The comma operator stores the value, then yields an empty Statut, which means success.
    Statut JourDébutPhéno(int16_t& v) override { return v = t.jour, Statut(); }
    Statut MoisDébutPhéno(int16_t& v) override {
        // Only the month can be made to fail. On failure v is left as it was, so the model has to
        // rely on the status and not on the value.
        return t.échecLecture.ok() ? (v = t.mois, Statut()) : t.échecLecture;
    }
    Statut HeureDébutPhéno(int16_t& v) override { return v = t.heure, Statut(); }
    Statut CalculPhéno(std::string chemin, std::string jeu, std::string culture, enumStadeBBCH stade,
                       int16_t délai, float lat, float lon, float fuseau, Tableau<std::string>& a,
                       Tableau<Date>& b, Tableau<float>& c, Tableau<float>& d, Tableau<std::string>& e,
                       Tableau<Date>& f, Tableau<Date>& g, Tableau<float>& h, Tableau<Date>& i,
                       Tableau<float>& j, Tableau<Date>& k, Tableau<float>& l, int32_t r1,
                       int32_t r2) override {
        t.chemin = chemin, t.jeu = jeu, t.culture = culture, t.stade = stade, t.délai = délai;
        t.lat = lat, t.lon = lon, t.fuseau = fuseau, t.r1 = r1, t.r2 = r2;
        t.tableaux = {&a, &b, &c, &d, &e, &f, &g, &h, &i, &j, &k, &l};
        // The marks go into the first and the last of the eight outputs, the fifth and twelfth
        // arrays of the call. They are written even when `résultat` is a failure, which lets a
        // test check that the outputs survive an error.
        e = Tableau<std::string>(3, {"x"});
        l = Tableau<float>(3, {65.5f});
        return t.résultat;
    }
};

// The arrays of one call, kept together so that a test can pass them again and inspect them
// afterwards. The members are grouped by type, so their order is not that of the call.
struct Tableaux {
    Tableau<std::string> code, oCode;
    Tableau<Date> date, oDate, oDateVeg, oDateComm, oDateReprod;
    Tableau<float> tAir, tSol, oVeg, oComm, oReprod;
    // The default site and stage are valid ones, so a test names only the arguments it is about.
    Statut Appeler(clsPhénoMcIntoshBBCH& m, enumStadeBBCH stade = intBBCH_00, int16_t délai = 0,
                   float lat = 42.44f, float lon = -76.25f, float fuseau = -5) {
        // Several neighbouring arrays have the same type, so two of them swapped here would still
        // compile and would only show in the results.
        return m.VimboPhénoMcIntoshBBCH(stade, délai, lat, lon, fuseau, code, date, tAir, tSol, oCode, oDate,
                                        oDateVeg, oVeg, oDateComm, oComm, oDateReprod, oReprod);
    }
};

TEST(PhenoBBCH, ItHandsItsArgumentsToTheEngine) {
    Témoin t;
    SubstitutionComposant s(CLSID_clsMoteurPhéno, [&] {
        // The factory does the counting, because it runs once for each engine the model asks for.
        ++t.créations;
        return std::make_unique<MoteurTémoin>(t);
    });
    clsPhénoMcIntoshBBCH m;
    ASSERT_TRUE(m.Class_Initialize().ok());
    EXPECT_EQ(m.JourDébutModèle(), 7);
    EXPECT_EQ(m.MoisDébutModèle(), 4);
    EXPECT_EQ(m.HeureDébutModèle(), 5);

    Tableaux x;
    // Stage, delay, latitude and longitude differ from the defaults of Appeler as well as from the
    // starting values of the record, so a constant used in their place would not go unseen.
    ASSERT_TRUE(x.Appeler(m, intBBCH_57, 3, 45.5f, -73.6f, -5).ok());
    EXPECT_EQ(t.créations, 2) << "one engine for the initialisation, one for the call";
    EXPECT_EQ(t.chemin, CheminBasePhéno(DossierBibliothèque()));
    EXPECT_EQ(t.jeu, "bbch");
    EXPECT_EQ(t.culture, "Pommier - McIntosh");
    EXPECT_EQ(t.stade, intBBCH_57);
    EXPECT_EQ(t.délai, 3);
    EXPECT_EQ(t.lat, 45.5f);
    EXPECT_EQ(t.lon, -73.6f);
    EXPECT_EQ(t.fuseau, -5.0f);
    // The caller has no such arguments: the model supplies both zeros itself, and the real engine
    // refuses a value other than 0.
    EXPECT_EQ(t.r1, 0);
    EXPECT_EQ(t.r2, 0);
    // The list follows the order of the engine's parameters. Equal addresses prove that the engine
    // works on the caller's arrays directly, so what it writes needs no copying back.
    const std::vector<const void*> attendus{&x.code,      &x.date,  &x.tAir,        &x.tSol,
                                            &x.oCode,     &x.oDate, &x.oDateVeg,    &x.oVeg,
                                            &x.oDateComm, &x.oComm, &x.oDateReprod, &x.oReprod};
    EXPECT_EQ(t.tableaux, attendus) << "the caller's own arrays, in order";
    EXPECT_EQ(x.oCode, (Tableau<std::string>(3, {"x"}))) << "outputs as the engine left them";
    EXPECT_EQ(x.oReprod, (Tableau<float>(3, {65.5f})));
    EXPECT_FALSE(x.oVeg.EstDimensionné());

    // The season start is the one read at creation.
    t.jour = 20;
    EXPECT_EQ(m.JourDébutModèle(), 7);
}

TEST(PhenoBBCH, EngineFailuresReachTheCallerWithTheirNumber) {
    {
        SCOPED_TRACE("CalculPhéno fails: the same number, outputs as the engine left them");
        Témoin t;
        t.résultat = Statut(53, "File not found: phenology database");
        SubstitutionComposant s(CLSID_clsMoteurPhéno, [&] { return std::make_unique<MoteurTémoin>(t); });
        clsPhénoMcIntoshBBCH m;
        ASSERT_TRUE(m.Class_Initialize().ok());
        Tableaux x;
        const Statut r = x.Appeler(m);
        EXPECT_EQ(r.numéro(), 53);
        // The model neither clears nor replaces the outputs when the engine fails, so the mark is
        // still there beside the error.
        EXPECT_EQ(x.oReprod, (Tableau<float>(3, {65.5f})));
    }
    {
        SCOPED_TRACE("the engine cannot be read at creation");
        Témoin t;
        t.échecLecture = Statut(75, "engine unreadable");
        SubstitutionComposant s(CLSID_clsMoteurPhéno, [&] { return std::make_unique<MoteurTémoin>(t); });
        clsPhénoMcIntoshBBCH m;
        EXPECT_EQ(m.Class_Initialize().numéro(), 75);
        std::unique_ptr<ObjetAuto> o;
        // Creation by name runs the same initialisation. When that fails, its number is passed on
        // and the pointer stays empty, so the caller never holds a half-initialised model.
        EXPECT_EQ(CréerObjet("QEL_Vimbo10.clsPhénoMcIntoshBBCH", o).numéro(), 75);
        EXPECT_FALSE(o);
    }
    {
        SCOPED_TRACE("the engine cannot be created: creation and computation fail with its error");
        SubstitutionComposant s(CLSID_clsMoteurPhéno, []() -> std::unique_ptr<Composant> {
            // The factory throws, whereas the methods below return a Statut: the exception has to
            // be turned into a status with the same number before it reaches the caller.
            throw Erreur(429, "ActiveX component can't create object");
        });
        clsPhénoMcIntoshBBCH m;
        EXPECT_EQ(m.Class_Initialize().numéro(), 429);
        std::unique_ptr<ObjetAuto> o;
        EXPECT_EQ(CréerObjet("clsPhénoMcIntoshBBCH", o).numéro(), 429);
        Tableaux x;
        // The computation asks for an engine of its own, so it meets the same error 429 even
        // though initialisation has already failed.
        EXPECT_EQ(x.Appeler(m).numéro(), 429);
    }
}

TEST(PhenoBBCH, TheRealEngineGivesTheSeasonStart) {
    // No substitution is in force here, so the values come from the engine itself and must agree
    // with the McIntosh row of the shipped database, checked further down.
    clsPhénoMcIntoshBBCH m;
    ASSERT_TRUE(m.Class_Initialize().ok());
    EXPECT_EQ(m.JourDébutModèle(), 1);
    EXPECT_EQ(m.MoisDébutModèle(), 3);
    EXPECT_EQ(m.HeureDébutModèle(), 0);
}

// ---- The engine on real database files ----------------------------------------------------

// The database file's place in a temporary folder, and a copy of the shipped one put there.
fs::path Base(const DossierTemporaire& d) {
    return d.Chemin() / nomBasePhéno;
}
void CopierBase(const DossierTemporaire& d) {
    // Working on a copy lets the path be the same in every case, whether the file is good, damaged
    // or absent, and keeps the installed file out of the tests.
    fs::copy_file(CheminBasePhéno(DossierBibliothèque()), Base(d));
}

// Arguments that the engine accepts as they stand. A case changes one of them, so a refusal can be
// put down to that change.
struct Appel {
    std::string jeu = "bbch", culture = "Pommier - McIntosh";
    // Held as an integer so that a value outside the enumeration, such as 55, can be passed on by
    // a cast.
    int32_t stade = 0;
    int16_t délai = 0;
    float lat = 42.44f, lon = -76.25f, fuseau = -5;
    int32_t r1 = 0, r2 = 0;
};

// Two days of hourly records at 15 °C from 1 March 2022.
Tableaux deuxJours() {
    Tableaux x;
    std::vector<std::string> c;
    std::vector<Date> d;
    for (int h = 0; h < 48; ++h) {
        c.push_back(h == 47 ? "fin" : "");
        // The integer division gives the day and the remainder the hour: h = 30 becomes 2 March at
        // 06:00.
        d.push_back(DateHeure(2022, 3, 1 + h / 24, h % 24));
    }
    x.code = Tableau<std::string>(0, c);
    x.date = Tableau<Date>(0, d);
    x.tAir = Tableau<float>(0, std::vector<float>(48, 15.0f));
    x.tSol = x.tAir;
    return x;
}

Statut calculer(const fs::path& base, const Appel& a, Tableaux& x) {
    // The engine is created directly and not through the component registry, so what is tested is
    // its own status, without the McIntosh class in between.
    QEL_Calculs::clsMoteurPhéno moteur;
    return moteur.CalculPhéno(base.string(), a.jeu, a.culture, static_cast<enumStadeBBCH>(a.stade), a.délai,
                              a.lat, a.lon, a.fuseau, x.code, x.date, x.tAir, x.tSol, x.oCode, x.oDate,
                              x.oDateVeg, x.oVeg, x.oDateComm, x.oComm, x.oDateReprod, x.oReprod, a.r1, a.r2);
}

TEST(MoteurPheno, ABadFileOrArgumentIsRefusedWithOutputsUntouched) {
    // Apart from Base, these are the ways the file itself can be wrong. SQLite opens an empty file
    // as a database without tables, so Vide fails at the first query, while Illisible fails
    // because its content is not a database.
    enum class Fichier { Base, Absent, Illisible, Vide, Dossier };
    struct Cas {
        const char* nom;
        Fichier fichier;
        std::function<void(Appel&)> changer;
        int32_t numéro;
        const char* message;  // part of the description
    };
    // Error 53 is for a path where nothing exists, 75 for something there that cannot be used, and
    // 5 for a bad argument. The numeric cases lie just outside their limits; NAN is listed apart
    // because it compares false with both ends of a range. The quoted crop name must be looked up
    // as a plain name and simply not be found.
    const std::vector<Cas> cas{
        {"missing file", Fichier::Absent, [](Appel&) {}, 53, "File not found"},
        {"a file that is not a database", Fichier::Illisible, [](Appel&) {}, 75, "cannot be read"},
        {"an empty file has no tables", Fichier::Vide, [](Appel&) {}, 75, "no such table"},
        {"a folder in place of the file", Fichier::Dossier, [](Appel&) {}, 75, "not a file"},
        {"unknown crop", Fichier::Base, [](Appel& a) { a.culture = "Pommier - Cortland"; }, 5,
         "crop \"Pommier - Cortland\""},
        {"a crop name that tries SQL", Fichier::Base, [](Appel& a) { a.culture = "x' OR '1'='1"; }, 5,
         "is not in the model set"},
        {"unknown model set", Fichier::Base, [](Appel& a) { a.jeu = "abcd"; }, 5, "model set \"abcd\""},
        {"latitude above 90", Fichier::Base, [](Appel& a) { a.lat = 90.5f; }, 5, "latitude"},
        {"latitude below -90", Fichier::Base, [](Appel& a) { a.lat = -91; }, 5, "latitude"},
        {"latitude not a number", Fichier::Base, [](Appel& a) { a.lat = NAN; }, 5, "latitude"},
        {"longitude above 180", Fichier::Base, [](Appel& a) { a.lon = 181; }, 5, "longitude"},
        {"longitude below -180", Fichier::Base, [](Appel& a) { a.lon = -180.5f; }, 5, "longitude"},
        {"time zone above 14", Fichier::Base, [](Appel& a) { a.fuseau = 14.5f; }, 5, "fuseauHoraire"},
        {"time zone below -12", Fichier::Base, [](Appel& a) { a.fuseau = -13; }, 5, "fuseauHoraire"},
        {"negative délaiTransplant", Fichier::Base, [](Appel& a) { a.délai = -1; }, 5, "délaiTransplant"},
        {"a stage the crop does not have", Fichier::Base, [](Appel& a) { a.stade = 55; }, 5, "stadeBBCH 55"},
        {"reserved words not zero", Fichier::Base, [](Appel& a) { a.r2 = 1; }, 5, "reserved"},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        // A new folder for each case, so that no file is left over from the one before.
        DossierTemporaire d;
        switch (c.fichier) {
            case Fichier::Base:
                CopierBase(d);
                break;
            case Fichier::Absent:
                break;
            case Fichier::Illisible:
                d.Fichier(nomBasePhéno, std::string(4096, 'x'));
                break;
            case Fichier::Vide:
                d.Fichier(nomBasePhéno, "");
                break;
            case Fichier::Dossier:
                // The path exists but leads to a directory, which must give 75 and not the 53 of a
                // missing file.
                fs::create_directory(Base(d));
                break;
        }
        Appel a;
        c.changer(a);
        // The series is a good one, so the refusal cannot come from the records.
        Tableaux x = deuxJours();
        const Statut s = calculer(Base(d), a, x);
        EXPECT_EQ(s.numéro(), c.numéro) << s.description();
        EXPECT_NE(s.description().find(c.message), std::string::npos) << s.description();
        EXPECT_FALSE(x.oReprod.EstDimensionné()) << "outputs untouched";
        // When the file is at fault the description must hold its full path, as the user has to
        // know which file to replace. For a bad argument the file is not to blame, and for a
        // missing one only the words and the number are checked.
        if (c.fichier != Fichier::Base && c.fichier != Fichier::Absent) {
            EXPECT_NE(s.description().find(Base(d).string()), std::string::npos) << "names the file";
        }
    }
}

TEST(MoteurPheno, TheSitesLimitsAreAccepted) {
    DossierTemporaire d;
    CopierBase(d);
    // The limits belong to the accepted range on both sides: these exact values pass, while the
    // previous test refuses values just beyond them.
    for (auto [lat, lon, fuseau] : {std::tuple{90.0f, 180.0f, 14.0f}, std::tuple{-90.0f, -180.0f, -12.0f}}) {
        Appel a;
        a.lat = lat, a.lon = lon, a.fuseau = fuseau, a.délai = 0;
        Tableaux x = deuxJours();
        EXPECT_TRUE(calculer(Base(d), a, x).ok()) << lat;
        EXPECT_EQ(x.oReprod.Taille(), 2u);
    }
}

TEST(MoteurPheno, TheShippedDatabaseHoldsTheMcIntoshModel) {
    const QEL_Calculs::ModèleCulture m =
        QEL_Calculs::LireModèleCulture(CheminBasePhéno(DossierBibliothèque()), "bbch", "Pommier - McIntosh");
    QEL_Calculs::clsMoteurPhéno moteur;
    // The hour starts at -1 because the expected value is 0: a method that returned success
    // without writing would otherwise go unnoticed.
    int16_t jour = 0, mois = 0, heure = -1;
    ASSERT_TRUE(moteur.JourDébutPhéno(jour).ok());
    ASSERT_TRUE(moteur.MoisDébutPhéno(mois).ok());
    ASSERT_TRUE(moteur.HeureDébutPhéno(heure).ok());
    EXPECT_EQ(std::tuple(m.jourDébut, m.moisDébut, m.heureDébut), std::tuple(jour, mois, heure))
        << "the engine reports the McIntosh season start";
    EXPECT_EQ(std::tuple(m.jourDébut, m.moisDébut, m.heureDébut),
              std::tuple(int16_t{1}, int16_t{3}, int16_t{0}));
    EXPECT_EQ(m.tBase, 5.0f);
    EXPECT_EQ(m.tCoupure, 40.0f);
    EXPECT_EQ(m.codeRepos, 0);
    // McIntosh has stages on the reproductive track only. With no stage measured on the soil
    // scale, UtiliseSol is false and the soil series is not needed.
    EXPECT_TRUE(m.pistes[QEL_Calculs::végétatif].empty());
    EXPECT_TRUE(m.pistes[QEL_Calculs::commercial].empty());
    EXPECT_FALSE(m.UtiliseSol());
    // Pairs of stage code and degree-days since the season start, rising in both. The 255 of stage
    // 65 and the 371 of stage 71 are the totals at which the firmness and browning counts start.
    const std::vector<std::pair<int32_t, float>> reproducteur{{53, 79},  {54, 116}, {56, 158}, {57, 197},
                                                              {59, 224}, {65, 255}, {69, 313}, {71, 371}};
    std::vector<std::pair<int32_t, float>> lus;
    for (const auto& s : m.pistes[QEL_Calculs::reproducteur]) lus.emplace_back(s.code, s.tempsThermique);
    EXPECT_EQ(lus, reproducteur);

    // Every member of enumStadeBBCH is a stage of the crop, and only those.
    std::vector<int32_t> codes{m.codeRepos};
    for (const auto& [c, tt] : lus) codes.push_back(c);
    std::vector<int32_t> membres;
    // The comparison also checks order: the rest code comes first, then the stages as they are
    // reached. A stage added to the database without its enumeration member, or the reverse, fails
    // here.
    for (const auto& [nom, v] : TraitÉnum<enumStadeBBCH>::description().membres) membres.push_back(v);
    EXPECT_EQ(membres, codes);
}

// ---- The engine's daily computation on crop models made for the test ----------------------

using QEL_Calculs::ModèleCulture;
using QEL_Calculs::Échelle;

// Base 0, cut-off 100: a constant hourly temperature T gives T degree-days a day.
ModèleCulture modèleTest() {
    ModèleCulture m;
    m.moisDébut = 3, m.jourDébut = 1, m.heureDébut = 0, m.tBase = 0, m.tCoupure = 100, m.codeRepos = 0;
    // Stage 10 is reached at 2 degree-days and stage 20 at 4, both by air temperature. Between
    // them each degree-day is worth 5 units of the scale.
    m.pistes[QEL_Calculs::reproducteur] = {{10, 2, Échelle::Air}, {20, 4, Échelle::Air}};
    return m;
}

// n hourly records from `début` at the temperatures given by hour index, from index `base`.
Tableaux horaire(Date début, int n, int base, float air, float sol = 0) {
    Tableaux x;
    std::vector<std::string> c;
    std::vector<Date> d;
    for (int k = 0; k < n; ++k) {
        // The codes count records from 0 whatever the base, so "c23" is the last hour of the first
        // day even when the arrays start at 4.
        c.push_back("c" + std::to_string(k));
        d.push_back(AjouterIntervalle("h", k, début));
    }
    x.code = Tableau<std::string>(base, c);
    x.date = Tableau<Date>(base, d);
    x.tAir = Tableau<float>(base, std::vector<float>(static_cast<std::size_t>(n), air));
    x.tSol = Tableau<float>(base, std::vector<float>(static_cast<std::size_t>(n), sol));
    return x;
}

void calculer(const ModèleCulture& m, Tableaux& x, int32_t stade = 0, int16_t délai = 0) {
    // This overload skips the database and runs the computation on a model built in memory. Errors
    // arrive as Erreur exceptions here, not as a Statut.
    QEL_Calculs::CalculerPhénologie(m, "test", static_cast<enumStadeBBCH>(stade), délai, x.code, x.date,
                                    x.tAir, x.tSol, x.oCode, x.oDate, x.oDateVeg, x.oVeg, x.oDateComm,
                                    x.oComm, x.oDateReprod, x.oReprod);
}

Date jour(int d) {
    return DateHeure(2022, 3, d);
}

TEST(MoteurPheno, StagesAreInterpolatedAndDatedOnTheDayReached) {
    // The total after each day is 1, 2, 3, 4 and 5. One degree-day is short of stage 10, so the
    // rest code 0 stays without interpolation; 3 is half-way from 2 to 4 and gives 15; beyond 4
    // the value stays at 20.
    Tableaux x = horaire(jour(1), 5 * 24, 4, 1.0f);
    calculer(modèleTest(), x);
    ASSERT_EQ(x.oReprod.BorneInf(), 4) << "outputs from the first index of the input";
    EXPECT_EQ(x.oReprod, (Tableau<float>(4, {0, 10, 15, 20, 20})))
        << "rest code, stage, half-way, last stage, stays there";
    // The date is that of the last stage fully reached, so day 3 at 15 still shows day 2. Before a
    // first stage it is an empty date.
    EXPECT_EQ(x.oDateReprod, (Tableau<Date>(4, {Date{}, jour(2), jour(2), jour(4), jour(4)})));
    EXPECT_EQ(x.oDate, (Tableau<Date>(4, {jour(1), jour(2), jour(3), jour(4), jour(5)})));
    // Each day carries the code of its last record: the 24th of the first day is c23, that of the
    // second c47.
    EXPECT_EQ(x.oCode, (Tableau<std::string>(4, {"c23", "c47", "c71", "c95", "c119"})));
    // A track without stages still gets one element per day, -1 with an empty date, so all outputs
    // share the same bounds.
    EXPECT_EQ(x.oVeg, (Tableau<float>(4, std::vector<float>(5, -1.0f)))) << "a track without stages";
    EXPECT_EQ(x.oDateComm, (Tableau<Date>(4, std::vector<Date>(5, Date{}))));
}

TEST(MoteurPheno, TheStartingStageTheDelayAndTheSeasonStartShiftTheAccumulation) {
    {
        SCOPED_TRACE("from stage 10 (2 degree-days) already reached, dated before the series");
        Tableaux x = horaire(jour(1), 2 * 24, 0, 1.0f);
        // Starting at stage 10 sets the total to its 2 degree-days. Day 1 brings 3, hence 15, and
        // day 2 brings 4, hence 20. The first date is empty because stage 10 was reached before
        // the records began.
        calculer(modèleTest(), x, 10);
        EXPECT_EQ(x.oReprod, (Tableau<float>(0, {15, 20})));
        EXPECT_EQ(x.oDateReprod, (Tableau<Date>(0, {Date{}, jour(2)})));
    }
    {
        SCOPED_TRACE("a delay of 2 days: accumulation from day 3");
        Tableaux x = horaire(jour(1), 5 * 24, 0, 1.0f);
        // Days 1 and 2 add nothing; days 3, 4 and 5 bring the total to 1, 2 and 3, which gives 0,
        // 10 and 15.
        calculer(modèleTest(), x, 0, 2);
        EXPECT_EQ(x.oReprod, (Tableau<float>(0, {0, 0, 0, 10, 15})));
    }
    {
        SCOPED_TRACE("records before the season start of 1 March accumulate nothing");
        // The series opens with 27 and 28 February, so 1 March is its third day. The early days
        // keep their place in the outputs at the rest code.
        Tableaux x = horaire(DateHeure(2022, 2, 27), 5 * 24, 0, 1.0f);
        calculer(modèleTest(), x);
        EXPECT_EQ(x.oReprod, (Tableau<float>(0, {0, 0, 0, 10, 15})));
    }
    {
        SCOPED_TRACE("a day of 10 records counts 10/24 of a day");
        // From 14:00 to 23:00 there are 10 records: 2.4 × 10 / 24 = 1 degree-day. The full day
        // that follows adds 2.4, for a total of 3.4.
        Tableaux x = horaire(DateHeure(2022, 3, 1, 14), 10 + 24, 0, 2.4f);
        calculer(modèleTest(), x);
        EXPECT_EQ(x.oReprod.Taille(), 2u);
        EXPECT_FLOAT_EQ(x.oReprod(0), 0.0f);                // 1 degree-day: not yet at 2
        EXPECT_FLOAT_EQ(x.oReprod(1), 10 + 10 * 1.4f / 2);  // 3.4: 70 % of the way from 2 to 4
    }
    {
        SCOPED_TRACE("temperatures held at the cut-off and the base");
        ModèleCulture m = modèleTest();
        // At 50 °C the temperature is held at 3, which gives 3 - 1 = 2 degree-days, just enough
        // for stage 10. At -20 °C it is held at 1 and gives 0, so cold never takes away from the
        // total.
        m.tBase = 1, m.tCoupure = 3;
        Tableaux chaud = horaire(jour(1), 24, 0, 50.0f), froid = horaire(jour(1), 24, 0, -20.0f);
        calculer(m, chaud);
        calculer(m, froid);
        EXPECT_EQ(chaud.oReprod(0), 10.0f);  // 2 degree-days
        EXPECT_EQ(froid.oReprod(0), 0.0f);
    }
}

TEST(MoteurPheno, AStageOnTheSoilIsReachedByTheSoilTemperature) {
    ModèleCulture m = modèleTest();
    // This track mixes the two scales: stage 9 waits for the soil total and stage 11 for the air
    // total. Both totals must advance from the first day, whichever stage is being waited for.
    m.pistes[QEL_Calculs::végétatif] = {{9, 2, Échelle::Sol}, {11, 3, Échelle::Air}};
    // Soil at 2 °C, air at 1 °C: stage 9 on day 1 by the soil, stage 11 on day 3 by the air.
    Tableaux x = horaire(jour(1), 3 * 24, 0, 1.0f, 2.0f);
    calculer(m, x);
    EXPECT_EQ(x.oVeg(0), 9.0f);
    EXPECT_EQ(x.oDateVeg(0), jour(1));
    // The air total is 2 on day 2. Stage 9 was reached when it stood at 1, so the way covered is
    // (2 - 1) / (3 - 1), half of the distance from 9 to 11.
    EXPECT_FLOAT_EQ(x.oVeg(1), 10.0f) << "half-way from the air value when 9 was reached (1) to 3";
    EXPECT_EQ(x.oVeg(2), 11.0f);
    // The air total on day 2 is 2, hence stage 10. The soil total is then 4 and would have given
    // 20.
    EXPECT_EQ(x.oReprod(1), 10.0f) << "the air track is not moved by the soil";

    // The soil series is read only when a stage depends on it.
    Tableaux sansSol = horaire(jour(1), 24, 0, 1.0f);
    // The same records serve for both models: without a soil stage the missing series goes
    // unnoticed, with one it is an error.
    sansSol.tSol = Tableau<float>();
    calculer(modèleTest(), sansSol);
    EXPECT_EQ(sansSol.oReprod.Taille(), 1u);
    EXPECT_THROW(calculer(m, sansSol), Erreur);
}

TEST(MoteurPheno, AnErrorWithinTheSeriesKeepsTheDaysBeforeIt) {
    struct Cas {
        const char* nom;
        std::function<void(Tableaux&)> abîmer;
        int32_t numéro;
        std::size_t joursGardés;
    };
    // Index 50 falls on day 3 and index 30 on day 2, so two days and one day are complete before
    // the error. Sixty dates end in the middle of day 3, which keeps two. The last case shows that
    // even the output of a track without stages must be redimensionable.
    const std::vector<Cas> cas{
        {"a non-finite temperature on day 3", [](Tableaux& x) { x.tAir(50) = NAN; }, 5, 2},
        {"dateHeure going back", [](Tableaux& x) { x.date(30) = x.date(10); }, 5, 1},
        {"dateHeure shorter than codeDonnée",
         [](Tableaux& x) {
             x.date =
                 Tableau<Date>(0, std::vector<Date>(x.date.Valeurs().begin(), x.date.Valeurs().begin() + 60));
         },
         9, 2},
        {"températureMoyAir never dimensioned", [](Tableaux& x) { x.tAir = Tableau<float>(); }, 9, 0},
        {"codeDonnée never dimensioned", [](Tableaux& x) { x.code = Tableau<std::string>(); }, 9, 0},
        {"a fixed output array", [](Tableaux& x) { x.oVeg = Tableau<float>::Fixe(0, {1}); }, 10, 0},
    };
    for (const Cas& c : cas) {
        SCOPED_TRACE(c.nom);
        Tableaux x = horaire(jour(1), 4 * 24, 0, 1.0f);
        c.abîmer(x);
        try {
            calculer(modèleTest(), x);
            // Reached only if the computation returns normally, as an error leaves the block by
            // the exception.
            ADD_FAILURE() << "no error";
        } catch (const Erreur& e) {
            EXPECT_EQ(e.numéro(), c.numéro) << e.description();
        }
        // The two outputs checked must have the same length: a day is either present in both or in
        // neither.
        EXPECT_EQ(x.oReprod.Taille(), c.joursGardés);
        EXPECT_EQ(x.oDate.Taille(), c.joursGardés);
    }
}

TEST(MoteurPheno, AnEmptySeriesGivesEmptyOutputsAtItsLowerBound) {
    Tableaux x;
    // This array is dimensioned with no elements, unlike one never dimensioned, which the previous
    // test expects to fail with error 9. An empty season is thus a valid input.
    x.code = Tableau<std::string>(5, std::vector<std::string>{});
    // Old values are put in the output to show that it is emptied and moved to the lower bound 5,
    // and not left alone because there is no day to write.
    x.oReprod = Tableau<float>(0, {1, 2, 3});
    calculer(modèleTest(), x);
    EXPECT_TRUE(x.oReprod.EstDimensionné());
    EXPECT_EQ(x.oReprod.Taille(), 0u);
    EXPECT_EQ(x.oReprod.BorneInf(), 5);
}

}  // namespace
