"""Computations from Python give what vimbo run gives on the same input, whatever form the
inputs take and whatever their lower bound."""

import itertools
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import (SAISON, CasVimbo, colonne, dossier_temporaire, est_sortie, exiger_vimbo, journalier, saison,
                    vimbo_json, écrire_csv)

TEMPÉRATURES = ("températureMaxAir", "températureMinAir")


def méthodes():
    """(class, method name, vimbo's description of it) of every registered method."""
    for nom, _, _ in qv.classes():
        for membre in vimbo_json("describe", nom)["membres"]:
            if membre["genre"] == "méthode":
                yield nom, membre["nom"], membre


def entrées(membre):
    return [p for p in membre["paramètres"] if not est_sortie(p)]


class SaisonJournalière(CasVimbo):
    """The degree-day and percentage families on the 245 days from 1 March to 31 October."""

    @classmethod
    def setUpClass(cls):
        cls.jours, cls.tmax, cls.tmin = journalier()

    def test_the_season_has_245_days(self):
        self.assertEqual(len(self.jours), 245)
        self.assertEqual(str(self.jours[0]), "2022-03-01")
        self.assertTrue(np.all(self.tmax >= self.tmin))

    def test_every_daily_temperature_model_gives_what_vimbo_run_gives(self):
        exiger_vimbo(self)
        fichier = écrire_csv(dossier_temporaire(self), {"températureMaxAir": self.tmax,
                                                        "températureMinAir": self.tmin})
        vus = 0
        for classe, méthode, membre in méthodes():
            if [p["nom"] for p in entrées(membre)] != list(TEMPÉRATURES):
                continue
            for base in (0, 1, -40):
                with self.subTest(classe=classe, méthode=méthode, base=base):
                    attendu = vimbo_json("run", classe, méthode, "--input", fichier, "--base", str(base))
                    self.assertEqual(attendu["statut"]["numéro"], 0, attendu["statut"])
                    obtenu = getattr(qv.créer(classe), méthode)(températureMaxAir=self.tmax,
                                                                 températureMinAir=self.tmin, base=base)
                    self.assertSortiesÉgales(obtenu, attendu["sorties"])
                    for s in obtenu.values():
                        self.assertEqual(s.borne_inf, base)
                        self.assertEqual(len(s), 245)
            vus += 1
        self.assertGreaterEqual(vus, 15)  # the degree-day family and the codling moth percentages

    def test_input_forms_are_converted_to_the_element_type(self):
        m = qv.créer("clsHoplocampe")
        attendu = m.VimboHoplocampe(self.tmax, self.tmin)["outputDegJourCumul"]
        self.assertEqual(attendu.valeurs.dtype, np.float32)
        # a strided view: every other element of a longer float32 array
        double = np.empty(2 * len(self.tmax), dtype=np.float32)
        double[::2] = self.tmax
        formes = {
            "float64 array": (self.tmax.astype(np.float64), self.tmin.astype(np.float64)),
            "lists of float": (self.tmax.tolist(), self.tmin.tolist()),
            "tuples": (tuple(self.tmax.tolist()), tuple(self.tmin.tolist())),
            "strided view": (double[::2], self.tmin),
            "big-endian": (self.tmax.astype(">f4"), self.tmin.astype(">f8")),
            "negative strides": (self.tmax[::-1].copy()[::-1], self.tmin),
            "Série at 0": (qv.Série(0, self.tmax), qv.Série(0, self.tmin)),
        }
        for nom, (tmax, tmin) in formes.items():
            with self.subTest(nom):
                self.assertEqual(m.VimboHoplocampe(tmax, tmin)["outputDegJourCumul"], attendu)
        # whole degrees as integers, as any integer type
        for dtype in (np.int8, np.int64, np.uint16):
            with self.subTest(dtype=dtype):
                entiers = np.array([20, 25, 30], dtype=dtype)
                self.assertEqual(m.VimboHoplocampe(entiers, [10, 12, 14])["outputDegJourCumul"],
                                 m.VimboHoplocampe([20.0, 25.0, 30.0], [10.0, 12.0, 14.0])["outputDegJourCumul"])

    def test_lower_bound_of_the_inputs(self):
        m = qv.créer("clsHoplocampe")
        à_zéro = m.VimboHoplocampe(self.tmax, self.tmin)["outputDegJourCumul"]
        self.assertEqual(à_zéro.borne_inf, 0)
        for base in (1, -32768, 32522, 2**31 - 245):
            with self.subTest(base=base):
                s = m.VimboHoplocampe(self.tmax, self.tmin, base=base)["outputDegJourCumul"]
                self.assertEqual((s.borne_inf, s.borne_sup), (base, base + 244))
                np.testing.assert_array_equal(s.valeurs, à_zéro.valeurs)
        # a Série keeps its own lower bound, whatever base says for the plain arrays
        s = m.VimboHoplocampe(qv.Série(7, self.tmax), qv.Série(7, self.tmin), base=3)["outputDegJourCumul"]
        self.assertEqual(s.borne_inf, 7)
        np.testing.assert_array_equal(s.valeurs, à_zéro.valeurs)
        # so a Série from 7 and an array from 0 do not line up: the minimum lacks indices 245 and on
        with self.assertRaises(qv.ErreurVimbo) as e:
            m.VimboHoplocampe(qv.Série(7, self.tmax), self.tmin)
        self.assertEqual(e.exception.numéro, 9)
        # an output passed back in keeps its bound too (early days: totals still within the
        # calculators' temperature range)
        cumul = m.VimboHoplocampe(self.tmax[:100], self.tmin[:100], base=5)["outputDegJourCumul"]
        self.assertEqual(m.VimboHoplocampe(cumul, cumul)["outputDegJourCumul"].borne_inf, 5)

    def test_outputs_are_fresh_arrays(self):
        m = qv.créer("clsHoplocampe")
        a = m.VimboHoplocampe(self.tmax, self.tmin)["outputDegJourCumul"]
        a.valeurs[:] = 0
        b = m.VimboHoplocampe(self.tmax, self.tmin)["outputDegJourCumul"]
        self.assertGreater(b.valeurs[-1], 0)
        self.assertEqual(self.tmax.dtype, np.float32)  # inputs untouched


class SaisonHoraire(CasVimbo):
    """Every member whose inputs are columns of the bundled hourly season, run on that file by
    vimbo and from Python: the same outputs, or the same failure with the same partial outputs.
    Required enumeration parameters are tried with each of their members."""

    def test_every_member_runnable_from_the_bundled_file(self):
        exiger_vimbo(self)
        colonnes = saison()
        essayés = 0
        for classe, méthode, membre in méthodes():
            passés = entrées(membre)
            if any(p["passage"] == "ByRef" and p["nom"] not in colonnes for p in passés):
                continue
            valeurs = [p for p in passés if p["passage"] == "ByVal" and not p.get("optionnel")]
            choix = []
            for p in valeurs:
                énumération = getattr(qv, p["type"], None)
                if énumération is None:
                    break
                choix.append([(p["nom"], m) for m in énumération])
            if len(choix) != len(valeurs):
                continue  # a required value the file cannot give
            for arguments in itertools.product(*choix):
                with self.subTest(classe=classe, méthode=méthode, arguments=arguments):
                    ligne = ["run", classe, méthode, "--input", SAISON]
                    for nom, v in arguments:
                        ligne += ["--arg", f"{nom}={int(v)}"]
                    attendu = vimbo_json(*ligne)
                    kwargs = {p["nom"]: colonne(colonnes[p["nom"]], p["type"])
                              for p in passés if p["passage"] == "ByRef"}
                    kwargs.update(arguments)
                    objet = qv.créer(classe)
                    if attendu["statut"]["numéro"] == 0:
                        obtenu = getattr(objet, méthode)(**kwargs)
                    else:
                        with self.assertRaises(qv.ErreurVimbo) as e:
                            getattr(objet, méthode)(**kwargs)
                        self.assertEqual((e.exception.numéro, e.exception.description),
                                         (attendu["statut"]["numéro"], attendu["statut"]["description"]))
                        obtenu = e.exception.sorties
                    self.assertSortiesÉgales(obtenu, attendu["sorties"])
                essayés += 1
        self.assertGreater(essayés, 0)


class Propriétés(unittest.TestCase):
    def test_the_season_start_drives_a_computation_from_python_alone(self):
        # what a notebook does: read the start from the object, cut the series, compute
        jours, tmax, tmin = journalier((1, 1), (12, 31))
        m = qv.créer("QEL_Vimbo10.clsHoplocampe")
        début = np.datetime64(f"2022-{m.MoisDébutModèle:02d}-{m.JourDébutModèle:02d}")
        garder = jours >= début
        r = m.VimboHoplocampe(températureMaxAir=tmax[garder], températureMinAir=tmin[garder])
        _, tmax_s, tmin_s = journalier()
        cumul = r["outputDegJourCumul"].valeurs
        np.testing.assert_array_equal(cumul[:245], m.VimboHoplocampe(tmax_s, tmin_s)["outputDegJourCumul"].valeurs)
        seuils = m.StadesValeurs()["sngValeurs"].valeurs
        noms = m.StadesNoms(langue=qv.ANGLAIS)["strNoms"].valeurs
        self.assertEqual(len(seuils), len(noms))
        self.assertTrue(np.all(np.diff(cumul) >= 0))


if __name__ == "__main__":
    unittest.main()
