"""saison(): the season of vimbo season, as tables of NumPy columns. Every table equals the CSV
file vimbo season writes for it, the same station given as columns gives the same tables, and
a station that fails the file checks raises ValueError naming where."""

import csv
import datetime
import glob
import json
import os
import pathlib
import re
import subprocess
import unittest
import warnings

import numpy as np

import qel_vimbo10 as qv
from commun import SAISON, VIMBO, dossier_temporaire, exiger_vimbo, message_python, saison

SITE = (42.44, -76.25, -5)


def vimbo_season(dossier, *options, station=SAISON):
    """Runs vimbo season on a station (the bundled one) into dossier, its summary in the machine
    form: (exit status, stdout (the summary as JSON), stderr)."""
    p = subprocess.run([VIMBO, "season", station, "--out", dossier, "--no-html", "--json", *options],
                       capture_output=True, text=True, encoding="utf-8")
    return p.returncode, p.stdout, p.stderr


def fichiers_csv(dossier, échecs=None):
    """{"CLASS.METHOD": (header, rows)} of the CSV files of a season folder; the computations
    whose file is named as failed (CLASS-METHOD.failed.csv) are added to échecs."""
    r = {}
    for chemin in sorted(glob.glob(os.path.join(dossier, "cls*.csv"))):
        nom = os.path.basename(chemin)[:-len(".csv")]
        if nom.endswith(".failed"):
            nom = nom[:-len(".failed")]
            if échecs is not None:
                échecs.add(nom.replace("-", ".", 1))
        classe, méthode = nom.split("-", 1)
        with open(chemin, encoding="utf-8", newline="") as f:
            lignes = list(csv.reader(f))
        r[f"{classe}.{méthode}"] = (lignes[0], lignes[1:])
    return r


def états_du_résumé(résumé):
    """What the summary (its JSON form) says of computations that did not run or failed, and of
    classes not created, keyed as saison() keys them."""
    r = {}
    for classe in json.loads(résumé)["classes"]:
        if classe["state"]:
            r[classe["class"]] = classe["state"]
        for calcul in classe["computations"]:
            if calcul["state"]:
                r[f"{classe['class']}.{calcul['method']}"] = calcul["state"]
    return r


def noms_des_classes(résumé):
    """The names of the stages and classes the summary (its JSON form) reads its series against."""
    return {x["name"] if "name" in x else x["class"]
            for classe in json.loads(résumé)["classes"] for calcul in classe["computations"]
            for série in calcul.get("series", []) for x in série.get("stages", []) + série.get("days", [])}


def attendue(cellules, dtype):
    """A CSV column in the form of the table's column: empty cells are NaN, NaT or ""."""
    if dtype.kind == "M":
        return np.array([np.datetime64(c, "s") if c else np.datetime64("NaT", "s") for c in cellules],
                        dtype="datetime64[s]")
    if dtype.kind == "f":
        return np.array([c if c else "nan" for c in cellules], dtype=dtype)
    if dtype.kind == "i":
        return np.array([int(c) for c in cellules], dtype=dtype)
    return np.array(cellules, dtype=str)


class CasSaison(unittest.TestCase):
    def assertTablesÉgales(self, a, b):
        self.assertEqual(list(a), list(b))
        for clé in a:
            self.assertEqual(list(a[clé]), list(b[clé]), clé)
            for nom in a[clé]:
                x, y = a[clé][nom], b[clé][nom]
                self.assertEqual(x.dtype, y.dtype, f"{clé} {nom}")
                np.testing.assert_array_equal(x, y, f"{clé} {nom}")

    def assertCommeVimbo(self, résultat, dossier, résumé):
        """Every table equals its CSV file, column by column and cell by cell, and état says what
        the summary says."""
        échecs = set()
        fichiers = fichiers_csv(dossier, échecs)
        self.assertEqual(sorted(résultat), sorted(fichiers))
        # a failed computation's file says so in its name, and only a failed one's
        self.assertEqual(échecs, {clé for clé, e in résultat.état.items() if e.startswith(("failed", "échec"))})
        for clé, table in résultat.items():
            entêtes, lignes = fichiers[clé]
            with self.subTest(table=clé):
                self.assertEqual(list(table), entêtes)
                if clé in échecs:
                    # a failed computation's file: its header and its status, no rows
                    self.assertEqual(lignes, [[résultat.état[clé]] + [""] * (len(entêtes) - 1)])
                    continue
                for k, (nom, valeurs) in enumerate(table.items()):
                    self.assertEqual(len(valeurs), len(lignes), nom)
                    np.testing.assert_array_equal(valeurs, attendue([l[k] for l in lignes], valeurs.dtype),
                                                  f"{clé} {nom}")
        self.assertEqual(résultat.état, états_du_résumé(résumé))


class CommeVimboSeason(CasSaison):
    @classmethod
    def setUpClass(cls):
        cls.résultat = qv.saison(SAISON, site=SITE)

    def test_every_table_is_the_csv_file_vimbo_season_writes(self):
        exiger_vimbo(self)
        dossier = dossier_temporaire(self)
        code, résumé, _ = vimbo_season(dossier, "--site", "42.44,-76.25,-5")
        self.assertEqual(code, 0)
        self.assertCommeVimbo(self.résultat, dossier, résumé)

    def test_tables_of_each_kind(self):
        r = self.résultat
        self.assertEqual((r.année, r.station, r.avertissements), (2022, "NY_Ithaca_13_E-2022-hourly", []))
        # daily degree-days: the days of the class's season at midnight, then the cumulated sum
        jours = r["clsHoplocampe.VimboHoplocampe"]
        self.assertEqual(list(jours), ["date", "outputDegJourCumul"])
        self.assertEqual(jours["date"].dtype, np.dtype("datetime64[s]"))
        self.assertEqual(str(jours["date"][0]), "2022-03-01T00:00:00")
        self.assertTrue(np.all(np.diff(jours["date"]) == np.timedelta64(1, "D")))
        self.assertEqual(jours["outputDegJourCumul"].dtype, np.float32)
        self.assertTrue(np.all(np.diff(jours["outputDegJourCumul"]) >= 0))
        # hourly: every record of the window, which the class's own season bounds
        heures = r["clsBrulureCougarblight.VimboBrulureCougarblight"]
        self.assertEqual(list(heures)[0], "dateHeure")
        début, fin = r.fenêtres["clsBrulureCougarblight"]
        self.assertEqual((heures["dateHeure"][0], heures["dateHeure"][-1]), (début, fin))
        self.assertEqual(len(heures["dateHeure"]), (fin - début) // np.timedelta64(1, "h") + 1)
        # hours condensed into days: the records are the days the method gives
        jours_de_froid = r["clsÉchaudureSuperficiel.VimboÉchaudure"]
        self.assertEqual(list(jours_de_froid)[0], "date")
        np.testing.assert_array_equal(jours_de_froid["date"], jours_de_froid["outputLaDate"])
        self.assertTrue(np.all(np.diff(jours_de_froid["date"]) == np.timedelta64(1, "D")))
        # details: one row per period, numbered, with the computation's own dates
        périodes = r["clsTavelureMills.VimboTavelureMillsDétailsPériodesInfection"]
        self.assertEqual(list(périodes)[0], "indice")
        np.testing.assert_array_equal(périodes["indice"], np.arange(len(périodes["indice"]), dtype=np.int32))
        self.assertEqual(périodes["outputDateHeureDébutInfection"].dtype, np.dtype("datetime64[s]"))
        self.assertLess(len(périodes["indice"]), len(heures["dateHeure"]))

    def test_pandas_ready_tables_of_equal_columns(self):
        for clé, table in self.résultat.items():
            with self.subTest(table=clé):
                self.assertEqual(len({len(v) for v in table.values()}), 1)
                self.assertTrue(all(isinstance(v, np.ndarray) and v.ndim == 1 for v in table.values()))
        self.assertRegex(repr(self.résultat), r"^<Saison 2022 NY_Ithaca_13_E-2022-hourly: \d+ tables, \d+ in état>$")

    def test_a_season_replayed_as_of_a_day_with_the_rest_as_forecast_gives_the_same_tables(self):
        with warnings.catch_warnings(record=True) as w:
            warnings.simplefilter("always")
            r = qv.saison(SAISON, site=SITE, aujourdhui=datetime.date(2022, 5, 15), prévision=SAISON)
        self.assertTablesÉgales(r, self.résultat)
        self.assertTrue(any("heure(s) de prévision" in str(x.message) for x in w))
        # as of a day without a forecast: nothing after it
        r = qv.saison(SAISON, site=SITE, aujourdhui="2022-05-15")
        self.assertEqual(str(r["clsHoplocampe.VimboHoplocampe"]["date"][-1]), "2022-05-15T00:00:00")

    def test_options_reach_the_pipeline_as_vimbo_season_takes_them(self):
        exiger_vimbo(self)
        dossier = dossier_temporaire(self)
        code, résumé, _ = vimbo_season(dossier, "--hour-beginning", "--lang", "en", "--scenario", "3", "--year",
                                       "2022", "--pink-bud", "2022-04-20", "--biofix", "clsTavelureMills=2022-04-01",
                                       "--site", "42.44,-76.25,-5", "--arg", "délaiTransplant=3")
        self.assertEqual(code, 0)
        r = qv.saison(pathlib.Path(SAISON), heure_début=True, langue="en", scénario=3, année=2022,
                      bouton_rose=datetime.date(2022, 4, 20), biofix={"QEL_Vimbo10.clsTavelureMills": "2022-04-01"},
                      site=("42.44", -76.25, np.int64(-5)), arguments={"délaiTransplant": 3})
        self.assertCommeVimbo(r, dossier, résumé)
        # and they make a difference: the pink bud to the fire blight risk, the hour labels to
        # the daily series, the scenario to the risk classes, the language to the stage names
        for clé, sortie in (("clsBrulureCougarblight.VimboBrulureCougarblight", "outputValeurRisque"),
                            ("clsHoplocampe.VimboHoplocampe", "outputDegJourCumul")):
            self.assertFalse(np.array_equal(r[clé][sortie], self.résultat[clé][sortie]), clé)
        self.assertEqual(str(r.fenêtres["clsTavelureMills"][0]), "2022-04-01T00:00:00")
        risque, risque_défaut = r.stades["clsBrulureCougarblight"], self.résultat.stades["clsBrulureCougarblight"]
        self.assertFalse(np.array_equal(risque["max"], risque_défaut["max"]))
        self.assertEqual(risque["noms"][0], "Low risk")
        noms = noms_des_classes(résumé)
        for nom in risque["noms"] + r.stades["clsHoplocampe"]["noms"]:
            self.assertIn(nom, noms)


class ÉtatsCommeVimbo(CasSaison):
    def test_computations_not_run_or_failing_are_in_état_as_the_summary_says(self):
        exiger_vimbo(self)
        cas = [
            # no site: the phenology model needs a latitude
            ([], {}),
            # a latitude the model refuses: status 5, and its table holds the outputs as it left them
            (["--site", "95,-76.25,-5", "--lang", "en"], {"site": (95, -76.25, -5), "langue": qv.ANGLAIS}),
        ]
        for options_vimbo, options in cas:
            with self.subTest(options=options_vimbo):
                dossier = dossier_temporaire(self)
                _, résumé, _ = vimbo_season(dossier, *options_vimbo)
                r = qv.saison(SAISON, **options)
                self.assertTrue(r.état)
                self.assertCommeVimbo(r, dossier, résumé)
        bbch = "clsPhénoMcIntoshBBCH.VimboPhénoMcIntoshBBCH"
        r = qv.saison(SAISON, site=(95, -76.25, -5))
        self.assertEqual(r.état[bbch], "échec : statut 5: Invalid procedure call or argument: "
                                       "latitude 95 is outside -90 to 90")
        self.assertTrue(np.all(np.isnan(r[bbch]["outputVeg"])))
        self.assertNotIn(bbch, qv.saison(SAISON))


def colonnes_du_fichier():
    """The bundled station's columns as the csv module reads them (str cells)."""
    return {nom: list(cellules) for nom, cellules in saison().items()}


class Colonnes(CasSaison):
    @classmethod
    def setUpClass(cls):
        cls.du_fichier = qv.saison(SAISON, site=SITE)

    def test_columns_in_any_form_give_what_the_file_gives(self):
        texte = colonnes_du_fichier()
        numpy = {nom: np.array(v, dtype=np.float32) for nom, v in texte.items() if nom not in ("dateHeure", "codeDonnée")}
        numpy["débutPluieHeureMinute"] = np.array(texte["débutPluieHeureMinute"], dtype=np.int64)
        numpy["dateHeure"] = np.array(texte["dateHeure"], dtype="datetime64[s]")
        numpy["codeDonnée"] = np.array(texte["codeDonnée"])
        python = {nom: [float(c) for c in v] for nom, v in texte.items() if nom not in ("dateHeure", "codeDonnée")}
        python["dateHeure"] = [datetime.datetime.fromisoformat(c) for c in texte["dateHeure"]]
        python["codeDonnée"] = [c or None for c in texte["codeDonnée"]]
        for forme, colonnes in (("str", texte), ("numpy", numpy), ("python", python)):
            with self.subTest(forme=forme):
                r = qv.saison(colonnes, site=SITE)
                self.assertTablesÉgales(r, self.du_fichier)
                self.assertEqual((r.année, r.station, r.état, r.fenêtres),
                                 (2022, None, self.du_fichier.état, self.du_fichier.fenêtres))

    def test_a_mapping_that_is_not_a_dict_and_decomposed_names(self):
        import unicodedata

        class Cadre:  # keys() and [] are all a data frame shares with a dict here
            def __init__(self, colonnes):
                self.colonnes = colonnes

            def keys(self):
                return list(self.colonnes)

            def __getitem__(self, nom):
                return self.colonnes[nom]

        colonnes = {unicodedata.normalize("NFD", nom): v for nom, v in colonnes_du_fichier().items()}
        self.assertNotIn("températureMaxAir", colonnes)
        self.assertTablesÉgales(qv.saison(Cadre(colonnes), site=SITE), self.du_fichier)

    def test_other_columns_are_ignored_with_a_warning(self):
        colonnes = colonnes_du_fichier()
        colonnes["station"] = ["Ithaca"] * len(colonnes["dateHeure"])
        colonnes["temperatureMaxAir"] = colonnes["températureMaxAir"]
        with self.assertWarnsRegex(UserWarning, "ignored.*'station', 'temperatureMaxAir'") as w:
            r = qv.saison(colonnes, site=SITE)
        self.assertEqual(os.path.basename(w.filename), "test_saison.py")  # points at the caller
        self.assertTablesÉgales(r, self.du_fichier)

    def test_missing_hours_are_a_warning_as_vimbo_gives_it(self):
        exiger_vimbo(self)
        # two days of April: a season in which some computation runs
        colonnes = {nom: v[2160:2208] for nom, v in colonnes_du_fichier().items()}
        for nom in colonnes:
            del colonnes[nom][10:13]
        chemin = os.path.join(dossier_temporaire(self), "trous.csv")
        with open(chemin, "w", encoding="utf-8") as f:
            f.write(",".join(colonnes) + "\n")
            for ligne in zip(*colonnes.values()):
                f.write(",".join(ligne) + "\n")
        _, _, erreurs = vimbo_season(dossier_temporaire(self), station=chemin)
        message = re.search(r"avertissement : (.*)", erreurs).group(1)
        self.assertIn("3 heure(s) manquante(s)", message)
        for source in (chemin, colonnes):
            with self.subTest(source=type(source).__name__):
                with self.assertWarns(UserWarning) as w:
                    r = qv.saison(source)
                self.assertEqual(r.avertissements, [message])
                self.assertTrue(str(w.warning).endswith(message))


class EntréesRefusées(unittest.TestCase):
    def colonnes(self):
        """48 hours of the bundled station, as NumPy columns."""
        s = saison()
        c = {nom: np.array(s[nom][:48], dtype=np.float32) for nom in ("températureMaxAir", "humiditéRelative",
                                                                      "précipitations")}
        c["dateHeure"] = np.array(s["dateHeure"][:48], dtype="datetime64[s]")
        return c

    def test_a_station_file_that_fails_its_checks_is_named_as_vimbo_names_it(self):
        exiger_vimbo(self)
        s = saison()
        noms = list(s)
        for colonne, valeur, texte in (("températureMaxAir", "75", "temperature outside −60 to 60 °C"),
                                       ("dateHeure", s["dateHeure"][8], "repeated"),
                                       ("humiditéRelative", "", "is missing")):
            with self.subTest(colonne=colonne):
                chemin = os.path.join(dossier_temporaire(self), "station.csv")
                with open(chemin, "w", encoding="utf-8") as f:
                    f.write(",".join(noms) + "\n")
                    for i in range(48):
                        f.write(",".join(valeur if (nom == colonne and i == 9) else s[nom][i] for nom in noms) + "\n")
                code, _, erreurs = vimbo_season(dossier_temporaire(self), station=chemin)
                self.assertEqual(code, 2)
                attendu = erreurs.strip().removeprefix("vimbo: ")
                self.assertIn(f"{chemin}:11:{noms.index(colonne) + 1}: ", attendu)
                self.assertIn(texte, attendu)
                with self.assertRaises(ValueError) as e:
                    qv.saison(chemin)
                self.assertEqual(str(e.exception), "saison(): " + attendu)

    def test_faulty_columns_name_the_column_and_element(self):
        nat = np.datetime64("NaT")

        def avec(nom, i, valeur):
            c = self.colonnes()
            c[nom] = c[nom].astype(object) if isinstance(valeur, str) else c[nom]
            c[nom][i] = valeur
            return c

        def sans(nom):
            c = self.colonnes()
            del c[nom]
            return c

        def court(nom):
            c = self.colonnes()
            c[nom] = c[nom][:-1]
            return c

        cas = [
            (avec("températureMaxAir", 10, 75), "column 'températureMaxAir', element 10: "
                                                "températureMaxAir 75: temperature outside −60 to 60 °C"),
            (avec("précipitations", 3, -0.5), "column 'précipitations', element 3: précipitations -0.5: "
                                                  "rain negative or above 1000 mm in an hour"),
            (avec("humiditéRelative", 7, np.nan), "column 'humiditéRelative', element 7: humiditéRelative is missing"),
            (avec("humiditéRelative", 7, "humide"), "column 'humiditéRelative', element 7: "
                                                    "humiditéRelative \"humide\" is not a number"),
            (avec("dateHeure", 3, self.colonnes()["dateHeure"][2]), "column 'dateHeure', element 3: "
                                                                    "timestamp 2022-01-01T02:00:00 repeated"),
            (avec("dateHeure", 3, self.colonnes()["dateHeure"][1]), "column 'dateHeure', element 3: "
                                                                    "timestamp 2022-01-01T01:00:00 earlier than the row before"),
            (avec("dateHeure", 4, "demain"), "column 'dateHeure', element 4: dateHeure \"demain\" is not a date"),
            (avec("dateHeure", 4, nat), "column 'dateHeure': element 4: NaT is no date"),
            (court("précipitations"), "column 'précipitations' has 47 values, 'températureMaxAir' 48"),
            ({**self.colonnes(), "précipitations": np.ma.masked_array(self.colonnes()["précipitations"],
                                                                       mask=[i == 5 for i in range(48)])},
             "column 'précipitations': element 5 is masked: its mask would be lost"),
            (sans("dateHeure"), "no dateHeure column"),
            ({"dateHeure": [], "précipitations": []}, "the columns hold no values"),
            ({"dateHeure": np.zeros((2, 2), dtype="datetime64[s]")}, "column 'dateHeure': expected a one-dimensional array, got 2 dimensions"),
        ]
        for colonnes, message in cas:
            with self.subTest(message=message):
                with self.assertRaises(ValueError) as e:
                    qv.saison(colonnes)
                self.assertTrue(str(e.exception).startswith("saison(): " + message), str(e.exception))

    def test_wrong_kinds_and_unusable_options(self):
        d = self.colonnes()
        fuseau = datetime.timezone(datetime.timedelta(hours=-5))
        cas = [
            (TypeError, "source: expected the path of a station file or a mapping of columns, got int", (42,), {}),
            (TypeError, "column names must be str, got int", ({1: [1.0]},), {}),
            (TypeError, "column 'précipitations', element 0 is dict, expected a number", ({**d, "précipitations":
                                                                                           [{}] * 48},), {}),
            (TypeError, "column 'précipitations': expected an array or a sequence, got str",
             ({**d, "précipitations": "0"},), {}),
            (TypeError, "heure_début: expected a bool, got str", (d,), {"heure_début": "oui"}),
            (TypeError, "année: expected an integer, got float", (d,), {"année": 2022.0}),
            (TypeError, "scénario: expected an integer, got str", (d,), {"scénario": "2"}),
            (TypeError, "biofix: expected a dict, got list", (d,), {"biofix": ["clsHoplocampe"]}),
            (ValueError, "bouton_rose: datetime.datetime(2022, 5, 10, 12, 0, tzinfo=",
             (d,), {"bouton_rose": datetime.datetime(2022, 5, 10, 12, tzinfo=fuseau)}),
            (TypeError, "site: expected (latitude, longitude, fuseauHoraire), got str", (d,), {"site": "42,-76,-5"}),
            (TypeError, "arguments[\"stadeBBCH\"]: expected a number, a bool, a date or str, got object",
             (d,), {"arguments": {"stadeBBCH": object()}}),
            (TypeError, "arguments: the keys must be str, got int", (d,), {"arguments": {1: 2}}),
        ]
        for erreur, message, args, kwargs in cas:
            with self.subTest(message=message):
                with self.assertRaises(erreur) as e:
                    qv.saison(*args, **kwargs)
                self.assertTrue(str(e.exception).startswith("saison(): " + message), str(e.exception))
        with self.assertRaises(TypeError):
            qv.saison(d, True)  # the options are keyword-only

    def test_unusable_options_are_refused_as_vimbo_season_refuses_them(self):
        exiger_vimbo(self)
        cas = [
            (["--year", "50"], {"année": 50}),
            (["--year", "0"], {"année": 0}),
            (["--lang", "de"], {"langue": "de"}),
            (["--lang", "2"], {"langue": 2}),
            (["--scenario", "4"], {"scénario": 4}),
            (["--biofix", "clsInconnue=2022-04-01"], {"biofix": {"clsInconnue": "2022-04-01"}}),
            (["--biofix", "clsHoplocampe=2022-13-01"], {"biofix": {"clsHoplocampe": "2022-13-01"}}),
            (["--pink-bud", "demain"], {"bouton_rose": "demain"}),
            (["--site", "42,-76"], {"site": (42, -76)}),
            (["--site", "42.44,-76.25,America/New_York"], {"site": (42.44, -76.25, "America/New_York")}),
            # settings that would change nothing
            (["--arg", "délaiTransplant=x"], {"arguments": {"délaiTransplant": "x"}}),
            (["--arg", "delaiTransplant=60"], {"arguments": {"delaiTransplant": 60}}),
            (["--arg", "langue=1"], {"arguments": {"langue": 1}}),
            (["--biofix", "clsHoplocampe=2022-04-01"], {"biofix": {"clsHoplocampe": "2022-04-01"}}),
            # against the station's data
            (["--year", "2023"], {"année": 2023}),
            (["--biofix", "clsTavelureMills=2023-04-01"], {"biofix": {"clsTavelureMills": "2023-04-01"}}),
        ]
        for options, kwargs in cas:
            with self.subTest(options=options):
                code, _, erreurs = vimbo_season(dossier_temporaire(self), *options)
                self.assertEqual(code, 2)
                with self.assertRaises(ValueError) as e:
                    qv.saison(SAISON, **kwargs)
                self.assertEqual(str(e.exception), message_python(erreurs))

    def test_a_file_that_is_not_there_or_not_a_file(self):
        dossier = dossier_temporaire(self)
        with self.assertRaises(FileNotFoundError) as e:
            qv.saison(os.path.join(dossier, "absente.csv"))
        self.assertEqual(e.exception.filename, os.path.join(dossier, "absente.csv"))
        with self.assertRaises(IsADirectoryError):
            qv.saison(pathlib.Path(dossier))
        vide = os.path.join(dossier, "vide.csv")
        open(vide, "w").close()
        with self.assertRaisesRegex(ValueError, re.escape(f"{vide}:1: empty file")):
            qv.saison(vide)


if __name__ == "__main__":
    unittest.main()
