"""The messages of saison()'s options and of the station's checks name an option as the Python
user writes it (fuseau='ZONE', combler_trous=N), where `vimbo season` names its flags; a site
that is no place (NaN, an infinity) is refused up front by both."""

import math
import os
import subprocess
import unittest
import warnings

import numpy as np

import qel_vimbo10 as qv
from commun import SAISON, VIMBO, dossier_temporaire, exiger_vimbo

HEURES = np.arange(np.datetime64("2022-05-01T01"), np.datetime64("2022-05-03T01")).astype("datetime64[s]")


def colonnes(heures=HEURES, température=15.0, **autres):
    t = np.full(len(heures), température)
    return {"dateHeure": heures, "températureMoyAir": t, "températureMaxAir": t, "températureMinAir": t, **autres}


def fichier(dossier, nom, contenu):
    chemin = os.path.join(dossier, nom)
    with open(chemin, "wb") as f:
        f.write(contenu)
    return chemin


def début_de_saison(lignes=49):
    with open(SAISON, "rb") as f:
        return b"".join(f.readlines()[:lignes])


def message(appel):
    """The text of the ValueError the call raises."""
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        try:
            appel()
        except ValueError as e:
            return str(e)
    raise AssertionError("no ValueError")


class MotsClés(unittest.TestCase):
    def setUp(self):
        self.dossier = dossier_temporaire(self)
        entêtes, reste = début_de_saison().split(b"\n", 1)
        self.inconnue = fichier(self.dossier, "inconnue.csv", entêtes + b",Vent\n" +
                                b"".join(l + b",3\n" for l in reste.splitlines()))
        self.latin1 = fichier(self.dossier, "latin1.csv", début_de_saison().replace(b",\n", b",caf\xe9\n", 1) +
                              b"\n")
        self.saison = fichier(self.dossier, "saison.csv", début_de_saison())

    def cas(self):
        """(what the Python user passes, what `vimbo season` is given, the text of each)"""
        return [
            (lambda: qv.saison(self.saison, aujourdhui="2022-13-01"), [self.saison, "--today", "2022-13-01"],
             'aujourdhui: "2022-13-01" is not a day', '--today: "2022-13-01" is not a day'),
            (lambda: qv.saison(self.saison, fuseau="Nulle/Part"), [self.saison, "--tz", "Nulle/Part"],
             'fuseau: no time zone "Nulle/Part"', '--tz: no time zone "Nulle/Part"'),
            (lambda: qv.saison(self.saison, combler_trous=-1), [self.saison, "--fill-gaps", "-1"],
             "combler_trous=-1: the longest run filled is 0 to 10000",
             "--fill-gaps -1: the longest run filled is 0 to 10000"),
            (lambda: qv.saison(self.saison, colonnes={"températureMoyAir": " "}),
             [self.saison, "--column", "températureMoyAir= "],
             "colonnes={'températureMoyAir': ''} names no header", "--column températureMoyAir= names no header"),
            (lambda: qv.saison(self.saison, colonnes={"Quoi": "x"}), [self.saison, "--column", "Quoi=x"],
             "colonnes={'Quoi': 'x'}: unknown quantity", "--column Quoi=x: unknown quantity"),
            (lambda: qv.saison(self.saison, colonnes={"températureMoyAir": "Absente"}),
             [self.saison, "--column", "températureMoyAir=Absente"],
             "colonnes={'températureMoyAir': 'Absente'}: no column \"Absente\" in the header",
             "--column températureMoyAir=Absente: no column \"Absente\" in the header"),
            (lambda: qv.saison(self.latin1), [self.latin1],
             "encodage='latin1' reads a file in Latin-1", "--encoding latin1 reads a file in Latin-1"),
            (lambda: qv.saison(colonnes(température=85.0)), None,
             "the column looks like °F: unités='imperial' reads °F and inches", None),
            (lambda: qv.saison({"dateHeure": ["2022-05-01T01:00:00+02:00"] * 3, "températureMoyAir": [1, 2, 3]}),
             None, "timestamp with a UTC offset: fuseau='ZONE' names the station's zone", None),
            (lambda: qv.saison(self.saison, unités="imperial", format="uscrn"), None,
             "a USCRN file is metric: unités='imperial' does not apply", None),
            (lambda: qv.saison(self.saison, biofix={"clsAbsente": "2022-04-01"}),
             [self.saison, "--biofix", "clsAbsente=2022-04-01"],
             'biofix: unknown class "clsAbsente" (qel_vimbo10.classes() lists them)',
             'biofix: unknown class "clsAbsente" (vimbo list shows the classes)'),
        ]

    def test_errors_name_the_keywords(self):
        for appel, _, python, _ in self.cas():
            with self.subTest(python=python):
                texte = message(appel)
                self.assertIn(python, texte)
                self.assertNotIn("--", texte)

    def test_the_command_line_names_its_flags(self):
        exiger_vimbo(self)
        for _, arguments, _, cli in self.cas():
            if arguments is None:
                continue
            with self.subTest(cli=cli):
                p = subprocess.run([VIMBO, "season", *arguments, "--out", os.path.join(self.dossier, "r"),
                                    "--no-html"], capture_output=True, text=True, encoding="utf-8")
                self.assertEqual(p.returncode, 2, p.stderr)
                self.assertIn(cli, p.stderr)

    def test_warnings_name_the_keywords(self):
        with warnings.catch_warnings(record=True) as w:
            warnings.simplefilter("always")
            comblée = qv.saison(colonnes(np.delete(HEURES, [10, 11])), combler_trous=2)
            inconnue = qv.saison(self.inconnue)
            anglais = qv.saison(colonnes(np.delete(HEURES, [10, 11])), combler_trous=2, langue="en")
        self.assertIn("2 heure(s) remplie(s) par combler_trous=2, marquée(s) E dans codeDonnée",
                      comblée.avertissements)
        self.assertTrue(any("Vent" in a and "colonnes={'QUANTITÉ': 'ENTÊTE'} dit ce qu'elle contient" in a
                            for a in inconnue.avertissements), inconnue.avertissements)
        self.assertFalse([str(x.message) for x in w if "--" in str(x.message)])
        self.assertIn("2 hour(s) filled by combler_trous=2, marked E in codeDonnée", anglais.avertissements)


class SiteNonFini(unittest.TestCase):
    """A latitude, longitude or time zone that is NaN or infinite is refused with the options,
    before any station is read, by saison(), saisons() and `vimbo season`."""

    CAS = [
        ((math.nan, -76.25, -5), "nan,-76.25,-5", 'site: latitude: "NaN" is not a finite number',
         'site: latitude: "nan" is not a finite number'),
        ((42.44, math.inf, -5), "42.44,inf,-5", 'site: longitude: "Infinity" is not a finite number',
         'site: longitude: "inf" is not a finite number'),
        ((-math.inf, -76.25, -5), "-inf,-76.25,-5", 'site: latitude: "-Infinity" is not a finite number',
         'site: latitude: "-inf" is not a finite number'),
        ((42.44, -76.25, math.nan), "42.44,-76.25,nan", 'site: the time zone "NaN" is not a number of hours',
         'site: the time zone "nan" is not a number of hours'),
        (("nan", "-76.25", "-5"), None, 'site: latitude: "nan" is not a finite number', None),
    ]

    def test_refused_up_front(self):
        for site, _, texte, _ in self.CAS:
            with self.subTest(site=site):
                # no station is read: a file that does not exist is not reached
                self.assertIn(texte, message(lambda: qv.saison("/absent/station.csv", site=site)))
                self.assertIn(texte, message(lambda: qv.saisons([SAISON], site=site)))
        self.assertIn('argument latitude: "NaN" is not a finite number',
                      message(lambda: qv.saison(SAISON, arguments={"latitude": math.nan})))

    def test_refused_by_the_command_line(self):
        exiger_vimbo(self)
        dossier = dossier_temporaire(self)
        for _, site, _, texte in self.CAS:
            if site is None:
                continue
            with self.subTest(site=site):
                p = subprocess.run([VIMBO, "season", SAISON, "--site", site, "--out", os.path.join(dossier, "r")],
                                   capture_output=True, text=True, encoding="utf-8")
                self.assertEqual((p.returncode, p.stdout), (2, ""), p.stderr)
                self.assertIn(texte, p.stderr)
                self.assertFalse(os.path.exists(os.path.join(dossier, "r")))

    def test_a_finite_site_runs(self):
        r = qv.saison(SAISON, site=(42.44, -76.25, -5))
        self.assertNotIn("clsPhénoMcIntoshBBCH.VimboPhénoMcIntoshBBCH", r.état)


if __name__ == "__main__":
    unittest.main()
