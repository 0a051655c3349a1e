"""Failures: a failing status is ErreurVimbo with the outputs as they stood; an argument the
binding cannot hand over is TypeError or ValueError naming the parameter."""

import pickle
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import dossier_temporaire, exiger_vimbo, vimbo_json, écrire_csv


class Statuts(unittest.TestCase):
    def test_minimum_shorter_than_maximum_is_error_9_as_vimbo_reports_it(self):
        tmax, tmin = [20.0, 25.0, 30.0], [10.0, 12.0]
        with self.assertRaises(qv.ErreurVimbo) as e:
            qv.créer("clsHoplocampe").VimboHoplocampe(tmax, tmin)
        erreur = e.exception
        self.assertEqual(erreur.numéro, 9)
        self.assertIn("températureMinAir lacks indices 0 to 2", erreur.description)
        self.assertEqual(erreur.sorties, {"outputDegJourCumul": None})  # never dimensioned
        self.assertEqual(str(erreur), f"error 9: {erreur.description}")
        self.assertEqual(erreur.args, (9, erreur.description))
        exiger_vimbo(self)
        fichier = écrire_csv(dossier_temporaire(self), {"températureMaxAir": tmax, "températureMinAir": tmin})
        attendu = vimbo_json("run", "clsHoplocampe", "VimboHoplocampe", "--input", fichier)
        self.assertEqual(attendu["statut"], {"numéro": erreur.numéro, "description": erreur.description})
        self.assertEqual(attendu["sorties"], {"outputDegJourCumul": None})

    def test_failures_of_the_model_carry_their_number_and_every_output(self):
        nan = float("nan")
        cas = [
            ("clsHoplocampe", "VimboHoplocampe", [20.0, nan], [10.0, 10.0], 5, "not a finite number"),
            ("clsHoplocampe", "VimboHoplocampe", None, [10.0], 9, "températureMaxAir never dimensioned"),
            ("clsCarpocapsePct", "VimboCarpocapsePctCumulé", [20.0, 25.0], [10.0], 9, "lacks indices"),
            ("clsTordOrientPêcherMich", "VimboTordOrientPêcherMich", [np.inf], [0.0], 5, "not a finite number"),
        ]
        for classe, méthode, tmax, tmin, numéro, texte in cas:
            with self.subTest(classe=classe, tmax=tmax):
                objet = qv.créer(classe)
                with self.assertRaises(qv.ErreurVimbo) as e:
                    getattr(objet, méthode)(températureMaxAir=tmax, températureMinAir=tmin)
                self.assertEqual(e.exception.numéro, numéro)
                self.assertIn(texte, e.exception.description)
                attendues = ["outputPourcPopul1", "outputPourcPopul2"] if classe == "clsCarpocapsePct" \
                    else ["outputDegJourCumul"]
                self.assertEqual(e.exception.sorties, dict.fromkeys(attendues))

    def test_an_error_survives_pickling(self):
        e = pickle.loads(pickle.dumps(qv.ErreurVimbo(9, "Subscript out of range", {"x": None})))
        self.assertEqual((e.numéro, e.description), (9, "Subscript out of range"))
        self.assertTrue(issubclass(qv.ErreurVimbo, Exception))


class Arguments(unittest.TestCase):
    def test_unusable_arguments_name_the_parameter(self):
        m = qv.créer("clsHoplocampe")
        v = m.VimboHoplocampe
        n = m.StadesNoms
        t = [20.0, 25.0]
        cas = [
            # (call, exception, text the message holds)
            (lambda: v(t), TypeError, "missing required argument 'températureMinAir'"),
            (lambda: v(t, t, t), TypeError, "takes 2 positional arguments but 3 were given"),
            (lambda: v(t, t, températureMaxAir=t), TypeError, "multiple values for argument 'températureMaxAir'"),
            (lambda: v(t, t, outputDegJourCumul=t), TypeError, "'outputDegJourCumul' is an output"),
            (lambda: v(t, t, températureMoyAir=t), TypeError, "unexpected keyword argument 'températureMoyAir'"),
            (lambda: n(), TypeError, "missing required argument 'langue'"),
            (lambda: n(None), TypeError, "argument 'langue' cannot be None"),
            (lambda: n("ANGLAIS"), TypeError, "argument 'langue' (enumLangue): expected an integer, got str"),
            (lambda: n(True), TypeError, "argument 'langue' (enumLangue): expected an integer, got bool"),
            (lambda: n(1.5), ValueError, "argument 'langue' (enumLangue): 1.5 is not a whole number"),
            (lambda: n(2**31), ValueError, "argument 'langue' (enumLangue): 2147483648 is outside"),
            (lambda: v("20 25", t), TypeError, "argument 'températureMaxAir' (Single()): expected an array or a "
                                               "sequence, got str"),
            (lambda: v(20.0, t), TypeError, "argument 'températureMaxAir' (Single()): expected an array"),
            (lambda: v(t, {"a": 1}), TypeError, "argument 'températureMinAir' (Single())"),
            (lambda: v([[20.0], [25.0]], t), ValueError, "argument 'températureMaxAir' (Single()): expected a "
                                                         "one-dimensional array, got 2 dimensions"),
            (lambda: v([20.0, None], t), TypeError, "argument 'températureMaxAir' (Single()): element 1 is NoneType"),
            (lambda: v(t, ["20", "25"]), TypeError, "argument 'températureMinAir' (Single()): expected numbers"),
            (lambda: v([True, False], t), TypeError, "argument 'températureMaxAir' (Single()): expected numbers, "
                                                     "got booleans"),
            (lambda: v([1e39, 0.0], t), ValueError, "argument 'températureMaxAir' (Single()): element 0: 1e+39 is "
                                                    "outside the range of Single"),
            (lambda: v([20.0, [1, 2]], t), ValueError, "argument 'températureMaxAir' (Single()): cannot be read"),
            (lambda: v(t, t, base=2**31 - 1), ValueError, "lower bound 2147483647 with 2 values runs past the Long"),
            (lambda: v(t, t, base=2**31), ValueError, "base: 2147483648 is outside"),
            (lambda: v(t, t, base="1"), TypeError, "base: expected an integer, got str"),
            (lambda: v(t, t, base=0.5), ValueError, "base: 0.5 is not a whole number"),
            (lambda: n(0, base=1), TypeError, "unexpected keyword argument 'base'"),
            (lambda: qv.Série(0, [[1.0]]), ValueError, "one-dimensional"),
        ]
        for appel, exception, texte in cas:
            with self.subTest(texte):
                with self.assertRaises(exception) as e:
                    appel()
                self.assertIn(texte, str(e.exception))
                self.assertNotIsInstance(e.exception, qv.ErreurVimbo)

    def test_whole_numbers_and_numpy_scalars_are_accepted_where_integers_are(self):
        n = qv.créer("clsHoplocampe").StadesNoms
        anglais = n(qv.ANGLAIS)["strNoms"]
        for langue in (1, 1.0, np.int8(1), np.uint64(1), np.float32(1)):
            with self.subTest(langue=repr(langue)):
                self.assertEqual(n(langue=langue)["strNoms"], anglais)

    def test_none_for_an_input_series_passes_a_never_dimensioned_array(self):
        with self.assertRaises(qv.ErreurVimbo) as e:
            qv.créer("clsHoplocampe").VimboHoplocampe(None, None)
        self.assertEqual(e.exception.numéro, 9)
        self.assertIn("never dimensioned", e.exception.description)
        # an empty series is dimensioned: no error, an empty output
        r = qv.créer("clsHoplocampe").VimboHoplocampe([], [])
        self.assertEqual((r["outputDegJourCumul"].borne_inf, len(r["outputDegJourCumul"])), (0, 0))


if __name__ == "__main__":
    unittest.main()
