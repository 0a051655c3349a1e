"""What the binding must not do quietly: wrap a datetime64 that lies outside the calendar round
to another date, drop the mask of a masked array, cut a message at a NUL, or let a name with
no UTF-8 (a lone surrogate) escape as UnicodeEncodeError instead of "no such member"."""

import datetime
import unittest

import numpy as np

import qel_vimbo10 as qv

dt = datetime.datetime


def brûlure(**kwargs):
    heures = np.arange(np.datetime64("2022-05-01T00"), np.datetime64("2022-05-01T06")).astype("datetime64[s]")
    arguments = dict(dateHeure=heures, températureMaxAir=np.full(6, 25.0), températureMinAir=np.full(6, 15.0),
                     températureMoyAir=np.full(6, 20.0))
    arguments.update(kwargs)
    return qv.créer("clsBrulureCougarblight").VimboBrulureCougarblight(**arguments)


class DatesHorsCalendrier(unittest.TestCase):
    """A datetime64 of any unit outside the years 100 to 9999 is refused, never wrapped: going
    through 64-bit microseconds turned year 586564 into 14 May 2010."""

    def test_refused_in_every_unit(self):
        cas = [
            np.datetime64("586564-06-01"),
            np.datetime64(2922770265, "Y"),
            np.datetime64(10000 - 1970, "Y"),
            np.datetime64("10000-01", "M"),
            np.datetime64(-100000, "M"),
            np.datetime64(2**60, "W"),
            np.datetime64(-2**62, "D"),
            np.datetime64(2**62, "h"),
            np.datetime64(2**62, "m"),
            np.datetime64(2**62, "s"),
            np.datetime64(2**62, "ms"),
            np.datetime64(2**62, "us"),
            # a microsecond before the calendar, which the Double of its day count rounds onto
            # 1 January 100 at midnight
            np.datetime64("0099-12-31T23:59:59.999999"),
            dt(99, 12, 31, 23, 59, 59, 999999),
            [dt(2022, 5, 1), dt(99, 12, 31, 23, 59, 59, 999999)],
            np.array([2**62], dtype="datetime64[10s]"),
            np.array([2**62], dtype="datetime64[2147483647D]"),
            np.array([np.datetime64("586564-06-01"), dt(2022, 5, 1)], dtype=object),
            [dt(2022, 5, 1), np.datetime64(2**62, "s")],
        ]
        for valeur in cas:
            with self.subTest(valeur=repr(valeur)):
                with self.assertRaises(ValueError) as e:
                    qv.vers_date_auto(valeur)
                self.assertIn("outside the years 100 to 9999", str(e.exception))

    def test_the_methods_name_the_parameter(self):
        loin = np.datetime64("586564-06-01T00:00:00")
        cas = [
            ({"dateHeure": np.array([loin] * 6)}, "argument 'dateHeure' (Date()): element 0: "),
            ({"dateHeure": [dt(2022, 5, 1)] * 5 + [loin]}, "argument 'dateHeure' (Date()): element 5: "),
            ({"dateBoutonRose": loin}, "argument 'dateBoutonRose' (Date): "),
            ({"dateBoutonRose": np.datetime64(2**62, "us")}, "argument 'dateBoutonRose' (Date): "),
        ]
        for kwargs, texte in cas:
            with self.subTest(kwargs=list(kwargs)):
                with self.assertRaises(ValueError) as e:
                    brûlure(**kwargs)
                self.assertIn(texte + "the date is outside the years 100 to 9999", str(e.exception))

    def test_dates_inside_convert_in_any_unit(self):
        cas = [
            # the first hours of the calendar, stored below its first whole day
            (np.datetime64("0100-01-01T05:00"), dt(100, 1, 1, 5)),
            (np.datetime64("0100", "Y"), dt(100, 1, 1)),
            (np.datetime64("0100-02", "M"), dt(100, 2, 1)),
            (np.datetime64("9999-12-31T23:59:59"), dt(9999, 12, 31, 23, 59, 59)),
            (np.array([5], dtype="datetime64[7D]"), dt(1970, 2, 5)),
            (np.array([-3], dtype="datetime64[5M]"), dt(1968, 10, 1)),
            # the extremes of the finest units, which a cast to microseconds in 64 bits gets wrong
            (np.datetime64(-2**63 + 1, "ns"), dt(1677, 9, 21, 0, 12, 43, 145224)),
            (np.datetime64(2**63 - 1, "ns"), dt(2262, 4, 11, 23, 47, 16, 854775)),
            (np.datetime64(-2**62, "as"), dt(1969, 12, 31, 23, 59, 55, 388313)),
            # a step of many attoseconds: 2^62 of them is past 64 bits, and in 2284
            (np.array([2**62], dtype="datetime64[2147483647as]"),
             dt(1970, 1, 1) + datetime.timedelta(microseconds=2**62 * 2147483647 // 10**12)),
        ]
        for valeur, attendu in cas:
            with self.subTest(valeur=repr(valeur)):
                obtenu = qv.vers_date_auto(valeur)
                if isinstance(obtenu, np.ndarray):
                    obtenu = float(obtenu[0])
                self.assertEqual(qv.depuis_date_auto(obtenu), np.datetime64(attendu.replace(microsecond=0)) +
                                 np.timedelta64(round(attendu.microsecond / 1e6), "s"))

    def test_the_same_numbers_as_through_microseconds(self):
        """Where NumPy's own cast to microseconds is right, the conversion gives the same bits."""
        rng = np.random.default_rng(3)
        début = np.datetime64("0100-01-01T00:00:00", "us").astype(np.int64)
        fin = np.datetime64("9999-12-31T23:59:59", "us").astype(np.int64)
        µs = np.concatenate([[début, fin, 0, -1, 1], rng.integers(début, fin, 3000)]).astype("datetime64[us]")
        attendu = qv.vers_date_auto(µs)
        for unité in ("Y", "M", "W", "D", "h", "m", "s", "ms", "ns"):
            valeurs = µs.astype(f"datetime64[{unité}]")
            if unité == "ns":
                valeurs = valeurs[(µs >= np.datetime64("1678-01-01")) & (µs < np.datetime64("2262-01-01"))]
            if unité == "W":  # the week of 1 January 100 starts in year 99
                valeurs = valeurs[valeurs.astype("datetime64[D]") >= np.datetime64("0100-01-01")]
            with self.subTest(unité=unité):
                np.testing.assert_array_equal(qv.vers_date_auto(valeurs),
                                              qv.vers_date_auto(valeurs.astype("datetime64[us]")))
        self.assertAlmostEqual(qv.vers_date_auto(np.datetime64("0100-01-01T05:00:00")), -657434.0 - 5 / 24,
                               delta=1e-9)
        self.assertEqual(float(attendu[0]), -657434.0)


class TableauxMasqués(unittest.TestCase):
    """A masked array's mask would be lost as it is read as an array, and whatever lies under a
    masked element would be used: refused when an element is masked, read as it is when none is."""

    def test_a_masked_element_is_refused(self):
        masque = [False, True, False, False, False, False]
        heures = np.arange(np.datetime64("2022-05-01T00"), np.datetime64("2022-05-01T06")).astype("datetime64[s]")
        cas = [
            ("températureMoyAir (Single())", lambda: brûlure(températureMoyAir=np.ma.masked_array(np.full(6, 20.0), masque))),
            ("températureMaxAir (Single())", lambda: brûlure(températureMaxAir=[25.0, np.ma.masked, 25, 25, 25, 25])),
            ("dateHeure (Date())", lambda: brûlure(dateHeure=np.ma.masked_array(heures, masque))),
            ("codeDonnée (String())", lambda: qv.créer("clsTavelureMills").VimboTavelureMills(
                codeDonnée=np.ma.masked_array(["a"] * 6, masque), dateHeure=heures,
                températureMoyAir=np.full(6, 15.0), humiditéRelative=np.full(6, 90.0),
                précipitations=np.zeros(6))),
            ("températureMinAir (Single())", lambda: qv.créer("clsHoplocampe").VimboHoplocampe(
                [20.0, 21.0], np.ma.masked_array([10.0, 11.0], [False, True]))),
            ("Série", lambda: qv.Série(0, np.ma.masked_array([1.0, 2.0], [False, True]))),
            ("vers_date_auto", lambda: qv.vers_date_auto(np.ma.masked_array(heures, masque))),
        ]
        for nom, appel in cas:
            with self.subTest(nom=nom):
                with self.assertRaises(ValueError) as e:
                    appel()
                self.assertIn(nom.split(" (")[0], str(e.exception))
                self.assertIn("element 1 is masked", str(e.exception))

    def test_nothing_masked_reads_as_the_plain_array(self):
        hoplocampe = qv.créer("clsHoplocampe").VimboHoplocampe
        tmax, tmin = np.array([20.0, 24.0, 28.0]), np.array([8.0, 10.0, 12.0])
        attendu = hoplocampe(tmax, tmin)
        for forme in (np.ma.masked_array(tmax), np.ma.masked_array(tmax, [False] * 3), np.ma.masked_invalid(tmax)):
            with self.subTest(masque=repr(np.ma.getmask(forme))):
                self.assertEqual(hoplocampe(forme, tmin), attendu)
                self.assertEqual(hoplocampe(qv.Série(0, forme), tmin), attendu)


class MessagesEntiers(unittest.TestCase):
    """Messages keep their whole text when what they quote holds a NUL."""

    def test_nul_in_a_quoted_name(self):
        objet = qv.créer("clsHoplocampe")

        cas = [
            (lambda: getattr(objet, "a\0b"), qv.MembreInconnu,
             "'clsHoplocampe' object has no member 'a\0b' (dir() lists its members)"),
            (lambda: setattr(objet, "a\0b", 1), AttributeError, "'clsHoplocampe' object has no member 'a\0b'"),
            (lambda: objet.VimboHoplocampe([1.0], [1.0], **{"x\0y": 1}), TypeError,
             "clsHoplocampe.VimboHoplocampe(): got an unexpected keyword argument 'x\0y'"),
            (lambda: qv.créer("cls\0Hoplocampe"), ValueError,
             "no class 'cls\0Hoplocampe' in QEL_Vimbo10 (qel_vimbo10.classes() lists them)"),
        ]
        for appel, exception, texte in cas:
            with self.subTest(texte=texte):
                with self.assertRaises(exception) as e:
                    appel()
                self.assertEqual(str(e.exception), texte)


class NomsInconnus(unittest.TestCase):
    """Any name that is no member of the class is MembreInconnu (an AttributeError), a name with
    no UTF-8 included: getattr with a default and hasattr work as for any object."""

    def test_no_member_of_that_name(self):
        objet = qv.créer("clsHoplocampe")
        for nom in ("\ud800", "x\udcffy", "a\0b", "", "1abc", "vimbohoplocampe", "é_inconnu", "VimboHoplocampe\ud800"):
            with self.subTest(nom=repr(nom)):
                with self.assertRaises(qv.MembreInconnu) as e:
                    getattr(objet, nom)
                self.assertIsInstance(e.exception, AttributeError)
                self.assertIn("object has no member '", str(e.exception))
                self.assertFalse(hasattr(objet, nom))
                self.assertEqual(getattr(objet, nom, "défaut"), "défaut")
                with self.assertRaises(AttributeError):
                    setattr(objet, nom, 1)
        self.assertIn("'\\ud800'", str(self.lever(lambda: getattr(objet, "\ud800"))))

    def test_keyword_with_no_utf8_is_an_unexpected_keyword(self):
        objet = qv.créer("clsHoplocampe")
        e = self.lever(lambda: objet.VimboHoplocampe([1.0], [1.0], **{"\ud800": 1}))
        self.assertIsInstance(e, TypeError)
        self.assertIn("got an unexpected keyword argument '\\ud800'", str(e))

    @staticmethod
    def lever(appel):
        try:
            appel()
        except Exception as e:  # noqa: BLE001 — the test looks at what comes out
            return e
        raise AssertionError("no exception")


if __name__ == "__main__":
    unittest.main()


class BooléensQuelconques(unittest.TestCase):
    """A bool column viewed over other bytes (np.frombuffer, .view(bool)) holds bytes other than
    0 and 1: read as NumPy reads them, any non-zero byte true, never as an invalid C++ bool."""

    def test_any_non_zero_byte_is_true(self):
        heures = np.arange(np.datetime64("2022-03-01T00"), np.datetime64("2022-03-01T04")).astype("datetime64[s]")
        vus = np.frombuffer(bytes([0, 16, 1, 255]), dtype=bool)
        propres = np.array([False, True, True, True])
        colonnes = lambda codes: {"dateHeure": heures, "températureMoyAir": [1.0, 2.0, 3.0, 4.0],
                                  "codeDonnée": codes}
        import warnings
        with warnings.catch_warnings():
            warnings.simplefilter("ignore")
            a = qv.saison(colonnes(vus))
            b = qv.saison(colonnes(propres))
        self.assertEqual(a.état, b.état)
        for nom in b:
            for colonne in b[nom]:
                np.testing.assert_array_equal(a[nom][colonne], b[nom][colonne])
