"""A station source means the same to saison() and saisons(): a path, a list of one station's
paths, or a mapping of columns. What saison() refuses with an exception is, in a batch, that
station's row with the same words, the other stations running on. And the outputs of a model
call: each Série makes its NumPy array when its values are first read, from the call's own
results, however late that is."""

import copy
import os
import pickle
import unittest
import warnings

import numpy as np

import qel_vimbo10 as qv
from commun import DONNÉES, SAISON, dossier_temporaire

SITE = (42.44, -76.25, -5)
USCRN = [os.path.join(DONNÉES, "uscrn", f"CRNH0203-{a}-NY_Ithaca_13_E.txt") for a in (2022, 2023)]


class UneSourceDeStation(unittest.TestCase):
    def test_a_list_of_one_stations_files_is_one_station_in_both(self):
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")  # the files' missing hours
            seule = qv.saison(USCRN, site=SITE)
        # in time order whatever the order given, beside a station of one file
        t = qv.saisons([list(reversed(USCRN)), SAISON, tuple(USCRN)], site=SITE)
        self.assertEqual(list(t["statut"]), ["succès"] * 3, list(t["erreur"]))
        self.assertEqual(list(t["station"]), [seule.station, "NY_Ithaca_13_E-2022-hourly", seule.station])
        self.assertTrue(t.titres)
        for nom in t.titres:
            with self.subTest(titre=nom):
                np.testing.assert_array_equal(t[nom][0], t[nom][2])

    def test_a_source_saison_refuses_is_that_stations_row_in_a_batch(self):
        dossier = dossier_temporaire(self)
        absente = os.path.join(dossier, "absente.csv")
        cas = [
            (42, TypeError, "expected the path of a station file or a mapping of columns, got int"),
            ([], ValueError, "an empty list of files"),
            ([SAISON, 42], TypeError, "expected a list of paths, got an element int"),
            ([SAISON, absente], FileNotFoundError, absente),
            (absente, FileNotFoundError, absente),
            (dossier, IsADirectoryError, dossier),
        ]
        t = qv.saisons([SAISON] + [source for source, _, _ in cas] + [SAISON], site=SITE)
        self.assertEqual((t["statut"][0], t["statut"][-1]), ("succès", "succès"))
        for k, (source, erreur, texte) in enumerate(cas, start=1):
            with self.subTest(source=source):
                with self.assertRaises(erreur) as e:
                    qv.saison(source, site=SITE)
                if issubclass(erreur, OSError):
                    self.assertEqual(e.exception.filename, texte)
                else:
                    self.assertEqual(str(e.exception), "saison(): source: " + texte)
                self.assertEqual(t["statut"][k], "entrée")
                self.assertIn(texte, t["erreur"][k])

    def test_a_forecast_that_does_not_pass_is_named_as_the_forecast(self):
        bonne = {"dateHeure": ["2022-05-01T01:00"], "températureMoyAir": [10.0]}
        mauvaise = {"dateHeure": ["demain"]}
        cas = [
            (SAISON, mauvaise, "saison(): prévision: column 'dateHeure'"),
            (mauvaise, bonne, "saison(): column 'dateHeure'"),
        ]
        for source, prévision, début in cas:
            with self.subTest(début=début):
                with self.assertRaises(ValueError) as e:
                    qv.saison(source, site=SITE, prévision=prévision)
                self.assertTrue(str(e.exception).startswith(début), str(e.exception))


class SériesDesSorties(unittest.TestCase):
    TMAX, TMIN = [20.0, 25.0, 22.0], [10.0, 12.0, 11.0]

    def lue_de_suite(self, tmax, tmin):
        return qv.créer("clsHoplocampe").VimboHoplocampe(tmax, tmin)["outputDegJourCumul"].valeurs.copy()

    def test_values_read_late_are_those_of_their_own_call(self):
        attendu = self.lue_de_suite(self.TMAX, self.TMIN)
        m = qv.créer("clsHoplocampe")
        r = m.VimboHoplocampe(np.array(self.TMAX, dtype=np.float32), np.array(self.TMIN, dtype=np.float32))
        m.VimboHoplocampe([30.0, 31.0], [10.0, 11.0])  # another call of the same object
        del m
        s = r["outputDegJourCumul"]
        # the bounds and length are known before the array is made
        self.assertEqual((s.borne_inf, s.borne_sup, len(s)), (0, 2, 3))
        self.assertEqual(s.valeurs.dtype, np.float32)
        np.testing.assert_array_equal(s.valeurs, attendu)
        self.assertIs(s.valeurs, s.valeurs)  # made once

    def test_an_unread_série_copies_pickles_and_goes_back_in(self):
        attendu = self.lue_de_suite(self.TMAX, self.TMIN)
        m = qv.créer("clsHoplocampe")
        comme_entrée = m.VimboHoplocampe(attendu, attendu)["outputDegJourCumul"].valeurs
        espace = {"qv": qv, "array": np.array, "float32": np.float32}
        lire = [
            ("pickle", lambda s: pickle.loads(pickle.dumps(s)).valeurs, attendu),
            ("deepcopy", lambda s: copy.deepcopy(s).valeurs, attendu),
            ("repr", lambda s: eval(repr(s).replace("Série", "qv.Série"), espace).valeurs, attendu),
            ("==", lambda s: s == qv.Série(0, attendu), True),
            ("numpy.asarray", np.asarray, attendu),
            # given back to a method as an input series
            ("input", lambda s: m.VimboHoplocampe(s, s)["outputDegJourCumul"].valeurs, comme_entrée),
        ]
        for nom, f, résultat in lire:
            with self.subTest(nom=nom):
                s = m.VimboHoplocampe(self.TMAX, self.TMIN)["outputDegJourCumul"]
                np.testing.assert_array_equal(f(s), résultat)
                np.testing.assert_array_equal(s.valeurs, attendu)


if __name__ == "__main__":
    unittest.main()
