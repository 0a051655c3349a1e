/*
 * Computes a crop's daily BBCH codes from hourly temperatures, using a crop model read from an
 * SQLite database. CalculPhéno drives the sequence: the site arguments are checked,
 * LireModèleCulture opens the database and builds a ModèleCulture, then CalculerPhénologie walks
 * through the records one calendar day at a time. For each day the air and soil totals grow first,
 * avancer then moves each track to the stage those totals have reached, and codeDe turns that
 * position into a code. The order matters, because codeDe relies on avancer having run on the same
 * totals. Failures are thrown as Erreur from wherever they are found, and database access is
 * confined to LectureBase.
 */
#include "siblings/moteur_pheno_sqlite.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <sstream>

#include "frame/numerique.hpp"

namespace QEL_Calculs {

using namespace QEL_Vimbo10;

namespace {

// The season start the engine reports (the start of its fruit-tree models).
constexpr int16_t jourDébut = 1, moisDébut = 3, heureDébut = 0;

// A number as a message shows it: 95, -76.25, nan.
std::string texte(float v) {
    // Default stream formatting keeps at most six significant digits and drops trailing zeros,
    // where std::to_string would give 95.000000.
    std::ostringstream o;
    o << v;
    return o.str();
}

// Being noreturn, it can end a function that must return a value, as TempsThermiqueDe does, or a
// branch that leaves a variable unset.
[[noreturn]] void argumentInvalide(const std::string& quoi) {
    throw Erreur(err::argumentInvalide, "Invalid procedure call or argument: " + quoi);
}

// ---- Reading the database -------------------------------------------------------------------

struct FermerBase {
    // sqlite3_close refuses to close while a statement is still open, so each Requête must be
    // destroyed before the LectureBase that prepared it.
    void operator()(sqlite3* b) const noexcept { sqlite3_close(b); }
};
struct FinirRequête {
    void operator()(sqlite3_stmt* r) const noexcept { sqlite3_finalize(r); }
};
using Base = std::unique_ptr<sqlite3, FermerBase>;
using Requête = std::unique_ptr<sqlite3_stmt, FinirRequête>;

// Owns one read-only connection and turns SQLite failures into Erreur with the database path in
// the message. The column readers check the stored type first, because SQLite would otherwise
// convert silently, for instance the text "abc" to 0.
class LectureBase {
  public:
    // The path is examined before SQLite sees it so that a missing file gets its own error number,
    // distinct from an unreadable one. Opening does not yet read the content: a file that is not a
    // database normally shows up only at the first Préparer.
    explicit LectureBase(std::string chemin) : chemin_(std::move(chemin)) {
        std::error_code ec;
        const auto état = std::filesystem::status(std::filesystem::path(chemin_), ec);
        if (!std::filesystem::exists(état))
            throw Erreur(errMoteur::fichierIntrouvable, "File not found: phenology database " + chemin_);
        if (!std::filesystem::is_regular_file(état)) illisible("it is not a file");
        sqlite3* b = nullptr;
        const int rc = sqlite3_open_v2(chemin_.c_str(), &b, SQLITE_OPEN_READONLY, nullptr);
        // Ownership is taken before rc is looked at, since SQLite usually hands back a handle even
        // when opening fails. That handle supplies the error text and must still be closed when
        // illisible throws.
        base_.reset(b);
        if (rc != SQLITE_OK) illisible(b ? sqlite3_errmsg(b) : "out of memory");
    }

    // A query whose text is fixed; the values travel only as bound parameters ?1, ?2, …
    Requête Préparer(const char* sql, std::initializer_list<std::string> paramètres) {
        sqlite3_stmt* r = nullptr;
        if (sqlite3_prepare_v2(base_.get(), sql, -1, &r, nullptr) != SQLITE_OK)
            illisible(sqlite3_errmsg(base_.get()));
        // The statement gets its owner before any binding, so a throw from the loop below still
        // finalizes it.
        Requête requête(r);
        int n = 0;
        // Parameters are numbered from 1, hence the increment before use. SQLITE_TRANSIENT makes
        // SQLite copy each text: the strings of the initializer list die when the call to Préparer
        // ends, but the rows are fetched later.
        for (const std::string& p : paramètres)
            if (sqlite3_bind_text(r, ++n, p.data(), static_cast<int>(p.size()), SQLITE_TRANSIENT) !=
                SQLITE_OK)
                illisible(sqlite3_errmsg(base_.get()));
        return requête;
    }
    // True for a row, false at the end.
    bool Ligne(const Requête& r) {
        // Anything other than a row or the normal end, such as a locked or damaged database,
        // throws, so a false result can be relied on to mean that no row is left.
        const int rc = sqlite3_step(r.get());
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        illisible(sqlite3_errmsg(base_.get()));
    }

    // A NULL, a text or a real number is refused, even a real with a whole value such as 3.0.
    int64_t Entier(const Requête& r, int colonne, const char* table) {
        if (sqlite3_column_type(r.get(), colonne) != SQLITE_INTEGER) valeurInvalide(r, colonne, table);
        return sqlite3_column_int64(r.get(), colonne);
    }
    // Integers are accepted too, since a threshold such as 5 may be stored without a decimal part.
    double Réel(const Requête& r, int colonne, const char* table) {
        const int t = sqlite3_column_type(r.get(), colonne);
        if (t != SQLITE_INTEGER && t != SQLITE_FLOAT) valeurInvalide(r, colonne, table);
        const double v = sqlite3_column_double(r.get(), colonne);
        // The bound of 1e30 keeps the callers' later conversion to float finite, as a float ends
        // near 3.4e38.
        if (!std::isfinite(v) || std::fabs(v) > 1e30) valeurInvalide(r, colonne, table);
        return v;
    }
    // The return value copies the characters, because SQLite's pointer is valid only until the
    // statement moves on or is finalized.
    std::string Texte(const Requête& r, int colonne, const char* table) {
        if (sqlite3_column_type(r.get(), colonne) != SQLITE_TEXT) valeurInvalide(r, colonne, table);
        return reinterpret_cast<const char*>(sqlite3_column_text(r.get(), colonne));
    }

    [[noreturn]] void illisible(const std::string& raison) const {
        throw Erreur(errMoteur::accèsFichier,
                     "Path/File access error: phenology database " + chemin_ + " cannot be read: " + raison);
    }
    [[noreturn]] void valeurInvalide(const Requête& r, int colonne, const char* table) const {
        illisible(std::string("invalid value in column ") + sqlite3_column_name(r.get(), colonne) +
                  " of table " + table);
    }
    const std::string& Chemin() const noexcept { return chemin_; }

  private:
    std::string chemin_;
    Base base_;
};

// ---- The daily computation ------------------------------------------------------------------

// Where one track stands: its last stage reached (−1: none yet), the day it was reached, and the
// value of each thermal-time scale at that moment (the base of the interpolation towards the
// next stage when that one lies on the other scale).
struct ÉtatPiste {
    // An index into the track's vector of stages, not a BBCH code.
    int64_t atteint = -1;
    Date date{};
    float baseAir = 0, baseSol = 0;
};

// Moves a track past each stage whose threshold is met, equality included. Several stages can fall
// on one day: with thresholds 100 and 150 and a total of 160, both are passed and share that date.
// The walk stops at the first stage not reached, even if a later one, perhaps on the other scale,
// would already qualify.
void avancer(const std::vector<StadePhéno>& stades, ÉtatPiste& état, float air, float sol, Date jour) {
    while (état.atteint + 1 < static_cast<int64_t>(stades.size())) {
        const StadePhéno& s = stades[static_cast<std::size_t>(état.atteint + 1)];
        if ((s.échelle == Échelle::Air ? air : sol) < s.tempsThermique) break;
        ++état.atteint;
        état.date = jour;
        // Both totals are kept because the next stage may be on either scale. They are the totals
        // at the end of the day, so they can exceed the threshold just passed.
        état.baseAir = air;
        état.baseSol = sol;
    }
}

// The BBCH code of a track: the rest code before its first stage, the last stage's code after
// it, and between two stages the code interpolated on the thermal time of the next one.
float codeDe(const std::vector<StadePhéno>& stades, const ÉtatPiste& état, float air, float sol,
             int32_t codeRepos) {
    // An empty track is tested first: its atteint stays at -1, so it would otherwise be reported
    // as being at rest.
    if (stades.empty()) return -1.0f;
    if (état.atteint < 0) return static_cast<float>(codeRepos);
    const StadePhéno& a = stades[static_cast<std::size_t>(état.atteint)];
    if (état.atteint + 1 == static_cast<int64_t>(stades.size())) return static_cast<float>(a.code);
    const StadePhéno& b = stades[static_cast<std::size_t>(état.atteint + 1)];
    const bool air_ = b.échelle == Échelle::Air;
    const double valeur = air_ ? air : sol;
    // With both stages on one scale, the interpolation starts from the threshold of a: from code
    // 10 at 100 to code 20 at 200, a total of 150 gives 15. On different scales that threshold
    // cannot be compared, so the start is the total that b's scale showed when a was reached: 200
    // then, 250 now and 300 required gives half the way.
    const double depuis = a.échelle == b.échelle ? a.tempsThermique : (air_ ? état.baseAir : état.baseSol);
    // The divisor is positive once avancer has run on the same totals: b is not reached, so its
    // threshold lies above the current total, which is itself at least depuis because totals never
    // decrease.
    const double part = Diviser(valeur - depuis, double{b.tempsThermique} - depuis);
    return VersSingle(a.code + (b.code - a.code) * std::clamp(part, 0.0, 1.0), "BBCH code");
}

// Degree-hours of one hourly temperature: above the base, held at the cut-off.
double degréHeures(float t, const ModèleCulture& m) {
    // With a base of 5 and a cut-off of 40, 20 gives 15, 45 gives 35 and 3 gives 0. The result is
    // never negative, so a cold hour does not take back thermal time.
    return std::max(0.0, std::min(double{t}, double{m.tCoupure}) - m.tBase);
}

// Rejects NaN and infinities before they reach a running total, which they would spoil for every
// following day.
float lireTempérature(const Tableau<float>& série, int64_t i, const char* nom) {
    const float t = série(i);
    if (!std::isfinite(t))
        argumentInvalide(std::string(nom) + " at index " + std::to_string(i) + " is not a finite number");
    return t;
}

// Drops the time of day, so that two records of the same date compare equal.
Date minuit(Date d) {
    const ChampsDate c = Décomposer(d);
    return DateSérie(c.année, c.mois, c.jour);
}

// Constructing this object performs the registration. Nothing else refers to it, so it must not be
// removed as unused.
const EnregistrementComposant<clsMoteurPhéno> enregistrement{CLSID_clsMoteurPhéno};

}  // namespace

// A single soil stage on any track is enough. When there is none, CalculerPhénologie never reads
// the soil series, which may then hold non-finite values.
bool ModèleCulture::UtiliseSol() const noexcept {
    for (const auto& piste : pistes)
        for (const StadePhéno& s : piste)
            if (s.échelle == Échelle::Sol) return true;
    return false;
}

// Tracks are searched in index order and the first match wins if a code occurs on more than one.
// The scale of the stage found is not returned; the caller starts both totals from this one value.
float ModèleCulture::TempsThermiqueDe(int32_t code, const std::string& culture) const {
    if (code == codeRepos) return 0.0f;
    for (const auto& piste : pistes)
        for (const StadePhéno& s : piste)
            if (s.code == code) return s.tempsThermique;
    argumentInvalide("stadeBBCH " + std::to_string(code) + " is not a stage of the crop \"" + culture + "\"");
}

ModèleCulture LireModèleCulture(const std::string& chemin, const std::string& jeuModèles,
                                const std::string& culture) {
    // Declared ahead of the statements, each of which lives in an inner block, so that the
    // connection is closed last.
    LectureBase base(chemin);
    {
        // The model set is looked up separately so that the message can tell an unknown set from
        // an unknown crop.
        const Requête r = base.Préparer("SELECT code FROM JeuModèles WHERE code = ?1", {jeuModèles});
        if (!base.Ligne(r))
            argumentInvalide("model set \"" + jeuModèles + "\" is not in the phenology database " + chemin);
    }
    ModèleCulture m;
    {
        const Requête r = base.Préparer(
            "SELECT moisDébut, jourDébut, heureDébut, tBase, tCoupure, codeRepos FROM Culture "
            "WHERE jeu = ?1 AND nom = ?2",
            {jeuModèles, culture});
        if (!base.Ligne(r))
            argumentInvalide("crop \"" + culture + "\" is not in the model set \"" + jeuModèles +
                             "\" of the phenology database " + chemin);
        const int64_t mois = base.Entier(r, 0, "Culture"), jour = base.Entier(r, 1, "Culture"),
                      heure = base.Entier(r, 2, "Culture");
        if (mois < 1 || mois > 12 || jour < 1 || jour > 31 || heure < 0 || heure > 23)
            base.illisible("invalid season start of the crop \"" + culture + "\"");
        m.moisDébut = static_cast<int16_t>(mois);
        m.jourDébut = static_cast<int16_t>(jour);
        m.heureDébut = static_cast<int16_t>(heure);
        m.tBase = static_cast<float>(base.Réel(r, 3, "Culture"));
        m.tCoupure = static_cast<float>(base.Réel(r, 4, "Culture"));
        // The comparison is made after narrowing to float, so two stored values that round to the
        // same float are refused as well.
        if (!(m.tCoupure > m.tBase))
            base.illisible("cut-off not above the base for the crop \"" + culture + "\"");
        const int64_t repos = base.Entier(r, 5, "Culture");
        // The rest code must be known before the stages are read, as each stage is checked against
        // it below.
        if (repos < 0 || repos > 99) base.illisible("invalid rest code of the crop \"" + culture + "\"");
        m.codeRepos = static_cast<int32_t>(repos);
    }
    {
        // The order by code matters: avancer and codeDe take neighbouring elements of a track as
        // successive stages. A crop without rows is accepted and leaves its tracks empty.
        const Requête r = base.Préparer(
            "SELECT piste, code, tempsThermique, température FROM Stade WHERE jeu = ?1 AND culture = ?2 "
            "ORDER BY piste, code",
            {jeuModèles, culture});
        while (base.Ligne(r)) {
            const std::string piste = base.Texte(r, 0, "Stade"), échelle = base.Texte(r, 3, "Stade");
            const int64_t code = base.Entier(r, 1, "Stade");
            const double tt = base.Réel(r, 2, "Stade");
            // Left without a value because the final branch below throws instead of falling
            // through.
            std::size_t p;
            if (piste == "végétatif")
                p = végétatif;
            else if (piste == "commercial")
                p = commercial;
            else if (piste == "reproducteur")
                p = reproducteur;
            else
                base.illisible("unknown track \"" + piste + "\" in table Stade");
            if (échelle != "air" && échelle != "sol")
                base.illisible("unknown temperature \"" + échelle + "\" in table Stade");
            // A stage may not reuse the rest code, which TempsThermiqueDe resolves to 0 before
            // searching the tracks. A threshold of 0 is allowed and counts as reached from the
            // outset.
            if (code < 0 || code > 99 || code == m.codeRepos || tt < 0)
                base.illisible("invalid stage " + std::to_string(code) + " of the crop \"" + culture + "\"");
            m.pistes[p].push_back({static_cast<int32_t>(code), static_cast<float>(tt),
                                   échelle == "air" ? Échelle::Air : Échelle::Sol});
        }
    }
    return m;
}

// Bounds are inclusive. Of these values only délaiTransplant goes on to the computation; the
// position and time zone are checked but do not influence the result.
void VérifierSite(int16_t délaiTransplant, float latitude, float longitude, float fuseauHoraire) {
    const auto dansIntervalle = [](float v, float a, float b) { return v >= a && v <= b; };  // false for NaN
    if (!dansIntervalle(latitude, -90, 90))
        argumentInvalide("latitude " + texte(latitude) + " is outside -90 to 90");
    if (!dansIntervalle(longitude, -180, 180))
        argumentInvalide("longitude " + texte(longitude) + " is outside -180 to 180");
    if (!dansIntervalle(fuseauHoraire, -12, 14))
        argumentInvalide("fuseauHoraire " + texte(fuseauHoraire) + " is outside -12 to 14 hours");
    if (délaiTransplant < 0)
        argumentInvalide("délaiTransplant " + std::to_string(délaiTransplant) + " is negative");
}

void CalculerPhénologie(const ModèleCulture& m, const std::string& culture, enumStadeBBCH stadeBBCH,
                        int16_t délaiTransplant, Tableau<std::string>& codeDonnée, Tableau<Date>& dateHeure,
                        Tableau<float>& températureMoyAir, Tableau<float>& températureSol5cm,
                        Tableau<std::string>& outputCodeDonnée, Tableau<Date>& outputDate,
                        Tableau<Date>& outputDateVeg, Tableau<float>& outputVeg,
                        Tableau<Date>& outputDateComm, Tableau<float>& outputComm,
                        Tableau<Date>& outputDateReprod, Tableau<float>& outputReprod) {
    // Resolved before the outputs are touched, so an unknown stage throws with the caller's arrays
    // unchanged.
    const float départ = m.TempsThermiqueDe(stadeBBCH, culture);
    const int64_t f = codeDonnée.BorneInf(), dernier = codeDonnée.BorneSup();
    const bool sol = m.UtiliseSol();

    std::array<Tableau<Date>*, 3> dates{&outputDateVeg, &outputDateComm, &outputDateReprod};
    std::array<Tableau<float>*, 3> codes{&outputVeg, &outputComm, &outputReprod};
    // An upper bound one below the lower bound makes the array empty while keeping the lower bound
    // of the input.
    outputCodeDonnée.Redim(f, f - 1);
    outputDate.Redim(f, f - 1);
    for (std::size_t p = 0; p < 3; ++p) {
        dates[p]->Redim(f, f - 1);
        codes[p]->Redim(f, f - 1);
    }
    if (dernier < f) return;

    // The stages already reached at the first observation carry the zero date.
    float air = départ, tSol = départ;
    std::array<ÉtatPiste, 3> états{};
    // Places each track at the starting total before any record is read. Stages passed here will
    // not be passed again, so their date stays the zero date.
    for (std::size_t p = 0; p < 3; ++p) avancer(m.pistes[p], états[p], air, tSol, Date{});

    // Accumulation from the season start of the first record's year, or from the first day
    // plus the delay when that is later.
    const Date premier = dateHeure(f);
    const ChampsDate c0 = Décomposer(premier);
    const double débutSaison = VersLinéaire(DateHeure(c0.année, m.moisDébut, m.jourDébut, m.heureDébut));
    // For a first record on 20 April with a delay of 10, this is 30 April at midnight, which
    // outweighs a season start of 1 March. Adding the delay to the day number relies on DateSérie
    // carrying an excess day into the next month.
    const double débutDélai = VersLinéaire(DateSérie(c0.année, c0.mois, c0.jour + délaiTransplant));
    const double début = std::max(débutSaison, débutDélai);

    // i walks through the records and j through the output days; both start at the input's lower
    // bound, and j advances once per day.
    int64_t i = f, j = f;
    while (i <= dernier) {
        // One calendar day: the run of records whose dateHeure falls on the same date. The next
        // record is looked at before the day is closed, so that a day is written only whole.
        const Date jour = minuit(dateHeure(i));
        double dhAir = 0, dhSol = 0;
        int64_t fin;
        for (;;) {
            const double instant = VersLinéaire(dateHeure(i));
            const float t = lireTempérature(températureMoyAir, i, "températureMoyAir");
            const float ts = sol ? lireTempérature(températureSol5cm, i, "températureSol5cm") : 0.0f;
            // Records before the start are still read and checked, and their days still produce
            // output; they just add no thermal time.
            if (instant >= début) {
                dhAir += degréHeures(t, m);
                if (sol) dhSol += degréHeures(ts, m);
            }
            fin = i;
            if (i == dernier) break;
            const Date suivant = dateHeure(i + 1);
            // Times must strictly increase, so a duplicate is refused too. The throw comes before
            // the current day is written, which leaves only the completed days in the outputs.
            if (!(VersLinéaire(suivant) > instant))
                argumentInvalide("dateHeure at index " + std::to_string(i + 1) +
                                 " does not follow the record before it");
            if (minuit(suivant) != jour) break;
            ++i;
        }
        // The divisor stays 24 however many records the day has: 24 hours at 15 above the base add
        // 15 degree-days, while 12 such records add 7.5.
        AjouterSingle(air, VersSingle(dhAir / 24.0, "thermal time"));
        if (sol) AjouterSingle(tSol, VersSingle(dhSol / 24.0, "thermal time"));

        // Each output array grows by one element per day, so all of them keep the same bounds from
        // one completed day to the next.
        outputCodeDonnée.RedimPreserve(f, j);
        outputDate.RedimPreserve(f, j);
        outputCodeDonnée(j) = codeDonnée(fin);
        outputDate(j) = jour;
        for (std::size_t p = 0; p < 3; ++p) {
            // Must precede the call to codeDe below, which expects the next stage to be still out
            // of reach for the totals passed.
            avancer(m.pistes[p], états[p], air, tSol, jour);
            dates[p]->RedimPreserve(f, j);
            codes[p]->RedimPreserve(f, j);
            (*dates[p])(j) = états[p].date;
            (*codes[p])(j) = codeDe(m.pistes[p], états[p], air, tSol, m.codeRepos);
        }
        // i stands on the day's last record here, so this step moves to the first record of the
        // next day.
        ++i;
        ++j;
    }
}

// This and the two methods below return fixed constants. CalculPhéno does not use them: it takes
// the season start from the crop's row in the database.
Statut clsMoteurPhéno::JourDébutPhéno(int16_t& valeur) {
    valeur = jourDébut;
    return Statut::Succès();
}
Statut clsMoteurPhéno::MoisDébutPhéno(int16_t& valeur) {
    valeur = moisDébut;
    return Statut::Succès();
}
Statut clsMoteurPhéno::HeureDébutPhéno(int16_t& valeur) {
    valeur = heureDébut;
    return Statut::Succès();
}

// The cheap argument checks come first, so a bad call fails without opening the database. The
// model is read afresh on each call and nothing is kept between calls.
Statut clsMoteurPhéno::CalculPhéno(std::string cheminBase, std::string jeuModèles, std::string culture,
                                   enumStadeBBCH stadeBBCH, int16_t délaiTransplant, float latitude,
                                   float longitude, float fuseauHoraire, Tableau<std::string>& codeDonnée,
                                   Tableau<Date>& dateHeure, Tableau<float>& températureMoyAir,
                                   Tableau<float>& températureSol5cm, Tableau<std::string>& outputCodeDonnée,
                                   Tableau<Date>& outputDate, Tableau<Date>& outputDateVeg,
                                   Tableau<float>& outputVeg, Tableau<Date>& outputDateComm,
                                   Tableau<float>& outputComm, Tableau<Date>& outputDateReprod,
                                   Tableau<float>& outputReprod, int32_t réservé1, int32_t réservé2) {
    return Exécuter([&] {
        VérifierSite(délaiTransplant, latitude, longitude, fuseauHoraire);
        if (réservé1 != 0 || réservé2 != 0) argumentInvalide("the two reserved arguments must be 0");
        const ModèleCulture modèle = LireModèleCulture(cheminBase, jeuModèles, culture);
        CalculerPhénologie(modèle, culture, stadeBBCH, délaiTransplant, codeDonnée, dateHeure,
                           températureMoyAir, températureSol5cm, outputCodeDonnée, outputDate, outputDateVeg,
                           outputVeg, outputDateComm, outputComm, outputDateReprod, outputReprod);
    });
}

}  // namespace QEL_Calculs
