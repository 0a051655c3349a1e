"""Dates in and out: datetime.datetime and numpy.datetime64 to automation dates (days since
30 December 1899, the fraction the time of day) and back to numpy.datetime64[s]. The methods
convert their Date parameters and outputs with the same functions as vers_date_auto and
depuis_date_auto."""

import datetime
import inspect
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import colonne, saison

dt = datetime.datetime


class VersDateAuto(unittest.TestCase):
    def test_known_dates(self):
        cas = [
            (dt(1899, 12, 30), 0.0),
            (dt(1899, 12, 31, 18), 1.75),
            (datetime.date(1900, 1, 1), 2.0),
            # before the origin the whole part counts days back and the fraction still runs forward
            (dt(1899, 12, 29, 6), -1.25),
            (dt(1899, 12, 28, 18), -2.75),
            (dt(2022, 5, 1, 12), 44682.5),
            (np.datetime64("2022-05-01T12:00:00"), 44682.5),
            (np.datetime64("2022-05-01T06:00:00.000000000"), 44682.25),
            (np.datetime64("2022-05-01"), 44682.0),
            (np.datetime64("2022-05"), 44682.0),
            (dt(100, 1, 1), -657434.0),
            (dt(9999, 12, 31), 2958465.0),
        ]
        for date, attendu in cas:
            with self.subTest(date=repr(date)):
                self.assertEqual(qv.vers_date_auto(date), attendu)

    def test_sequences_and_arrays_of_any_unit_agree(self):
        heures = [dt(2022, 3, 1) + datetime.timedelta(hours=h) for h in range(0, 72, 7)]
        attendu = qv.vers_date_auto(heures)
        self.assertEqual(attendu.dtype, np.float64)
        np.testing.assert_allclose(attendu, 44621.0 + np.arange(0, 72, 7) / 24.0, rtol=0, atol=1e-9)
        for forme in (np.array(heures, dtype="datetime64[s]"), np.array(heures, dtype="datetime64[m]"),
                      np.array(heures, dtype="datetime64[ns]"), tuple(heures),
                      [np.datetime64(h) for h in heures],
                      # the other byte order: its values, not its bytes read as this machine's
                      np.array(heures, dtype=">M8[s]"), np.array(heures, dtype=">M8[ns]")[::-1][::-1]):
            with self.subTest(dtype=getattr(forme, "dtype", type(forme))):
                np.testing.assert_array_equal(qv.vers_date_auto(forme), attendu)

    def test_refusals(self):
        utc = datetime.timezone.utc
        cas = [
            (dt(2022, 5, 1, tzinfo=utc), ValueError, "carries a time zone"),
            ([dt(2022, 5, 1), dt(2022, 5, 2, tzinfo=utc)], ValueError, "element 1: datetime.datetime(2022, 5, 2"),
            (np.datetime64("NaT"), ValueError, "NaT is no date"),
            (np.array(["2022-05-01", "NaT"], dtype="datetime64[s]"), ValueError, "element 1: NaT is no date"),
            (np.datetime64("10000-01-01"), ValueError, "outside the years 100 to 9999"),
            (np.datetime64("0099-12-31T23:59:59"), ValueError, "outside the years 100 to 9999"),
            (44682.5, TypeError, "got float"),
            ([44682.5], TypeError, "got an array of float64"),
            (["2022-05-01"], TypeError, "got an array of <U10"),
            ([dt(2022, 5, 1), 3], TypeError, "element 1: expected a datetime.datetime or numpy.datetime64, got int"),
            (np.zeros((2, 2), dtype="datetime64[s]"), ValueError, "one-dimensional"),
        ]
        for valeur, exception, texte in cas:
            with self.subTest(valeur=repr(valeur)):
                with self.assertRaises(exception) as e:
                    qv.vers_date_auto(valeur)
                self.assertIn(texte, str(e.exception))


class DepuisDateAuto(unittest.TestCase):
    def test_out_as_datetime64_seconds(self):
        d = qv.depuis_date_auto(44682.5)
        self.assertIsInstance(d, np.datetime64)
        self.assertEqual(np.datetime_data(d.dtype), ("s", 1))
        self.assertEqual(d, np.datetime64("2022-05-01T12:00:00"))
        a = qv.depuis_date_auto([0.0, -1.25, 44682.75, float("nan")])
        self.assertEqual(a.dtype, np.dtype("datetime64[s]"))
        self.assertEqual([str(x) for x in a],
                         ["1899-12-30T00:00:00", "1899-12-29T06:00:00", "2022-05-01T18:00:00", "NaT"])

    def test_to_the_nearest_second(self):
        seconde = 1.0 / 86400.0
        cas = [(44682.5 + 0.49 * seconde, "2022-05-01T12:00:00"), (44682.5 + 0.51 * seconde, "2022-05-01T12:00:01"),
               (44682.5 - 0.51 * seconde, "2022-05-01T11:59:59"), (44682.0 - 0.2 * seconde, "2022-05-01T00:00:00"),
               (-1.25 - 0.51 * seconde, "1899-12-29T06:00:01")]
        for valeur, attendu in cas:
            with self.subTest(valeur=valeur):
                self.assertEqual(str(qv.depuis_date_auto(valeur)), attendu)

    def test_round_trip_over_the_calendar(self):
        rng = np.random.default_rng(7)
        début = np.datetime64("0100-01-01T00:00:00").astype(np.int64)
        fin = np.datetime64("9999-12-31T23:59:59").astype(np.int64)
        secondes = np.concatenate([[début, fin, 0, -2209161600, -2209161601],
                                   rng.integers(début, fin, 2000)]).astype("datetime64[s]")
        np.testing.assert_array_equal(qv.depuis_date_auto(qv.vers_date_auto(secondes)), secondes)


class DatesParLesMembres(unittest.TestCase):
    """Through the methods that take dates, once such classes are registered: the date forms
    give the same results, and dates come back as datetime64[s]."""

    def test_date_forms_give_the_same_results(self):
        colonnes = saison()
        trouvés = 0
        for nom, _, _ in qv.classes():
            objet = qv.créer(nom)
            for membre in dir(objet):
                méthode = getattr(objet, membre) if not membre.startswith("_") else None
                if not isinstance(méthode, qv.Méthode):
                    continue
                ps = [p for p in inspect.signature(méthode).parameters.values() if p.name != "base"]
                séries = [p for p in ps if p.annotation.endswith("()")]
                dates = [p.name for p in séries if p.annotation == "Date()"]
                if not dates or any(p.name not in colonnes for p in séries) or \
                        any(p.default is p.empty for p in ps if p not in séries):
                    continue
                trouvés += 1
                kwargs = {p.name: colonne(colonnes[p.name], p.annotation)[:500] for p in séries}
                entiers = [p.name for p in séries if p.annotation == "Integer()"]
                formes = [kwargs, {**kwargs, **{d: kwargs[d].tolist() for d in dates}},
                          {**kwargs, **{d: kwargs[d].astype("datetime64[m]") for d in dates}},
                          # views read in place: every other element, and backwards
                          {**kwargs, **{d: np.repeat(kwargs[d], 2)[::2] for d in dates}},
                          {**kwargs, **{d: kwargs[d][::-1].copy()[::-1] for d in dates}},
                          # integers already of the element type
                          {**kwargs, **{e: kwargs[e].astype(np.int16) for e in entiers}}]
                résultats = [self.appeler(méthode, f) for f in formes]
                with self.subTest(classe=nom, méthode=membre):
                    for r in résultats[1:]:
                        self.assertEqual(r, résultats[0])
                    for s in résultats[0][1].values():
                        if s is not None and s.valeurs.dtype.kind == "M":
                            self.assertEqual(s.valeurs.dtype, np.dtype("datetime64[s]"))
        if not trouvés:
            self.skipTest("no registered method takes a Date() series from the bundled file yet")

    @staticmethod
    def appeler(méthode, kwargs):
        try:
            return 0, méthode(**kwargs)
        except qv.ErreurVimbo as e:
            return e.numéro, e.sorties


if __name__ == "__main__":
    unittest.main()
