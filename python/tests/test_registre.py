"""The registry seen from Python: classes, creation, members, properties, enumerations, help."""

import inspect
import pydoc
import unicodedata
import unittest

import numpy as np

import qel_vimbo10 as qv
from commun import est_sortie, exiger_vimbo, vimbo_json


def valeur_comme_json(v):
    """A property's value in the form vimbo describe prints it."""
    if isinstance(v, np.datetime64):
        return str(v)
    return int(v) if isinstance(v, int) and not isinstance(v, bool) else v


class Classes(unittest.TestCase):
    def test_classes_as_vimbo_lists_them(self):
        exiger_vimbo(self)
        attendu = [(c["classe"], c["progid"], c["sujet"]) for c in vimbo_json("list")]
        self.assertEqual(qv.classes(), attendu)
        self.assertIn(("clsHoplocampe", "QEL_Vimbo10.clsHoplocampe", "apple sawfly"), qv.classes())

    def test_every_class_is_created_by_both_names(self):
        for nom, progid, _ in qv.classes():
            with self.subTest(nom):
                par_nom, par_progid = qv.créer(nom), qv.créer(progid)
                self.assertEqual(repr(par_nom), f"<{progid} object>")
                self.assertEqual(repr(par_progid), f"<{progid} object>")
                self.assertIsNot(par_nom, par_progid)

    def test_unknown_class_is_a_value_error_naming_it(self):
        for nom in ("clsInconnue", "QEL_Vimbo10.", "Autre.clsHoplocampe", ""):
            with self.subTest(nom):
                with self.assertRaisesRegex(ValueError, f"no class '{nom}'"):
                    qv.créer(nom)
        with self.assertRaises(TypeError):
            qv.créer(3)

    def test_names_are_matched_in_the_form_python_reads_identifiers(self):
        # Python folds identifiers to NFKC; text typed in decomposed form still finds the member.
        décomposé = unicodedata.normalize("NFD", "clsTétranyqueRouge")
        self.assertNotEqual(décomposé, "clsTétranyqueRouge")
        m = qv.créer(décomposé)
        self.assertEqual(getattr(m, unicodedata.normalize("NFD", "MoisDébutModèle")), m.MoisDébutModèle)
        tmax = unicodedata.normalize("NFD", "températureMaxAir")
        r = m.VimboTétranyqueRouge(**{tmax: [20.0], "températureMinAir": [10.0]})
        self.assertEqual(len(r["outputDegJourCumul"]), 1)


class Membres(unittest.TestCase):
    def test_members_and_property_values_as_vimbo_describes_them(self):
        exiger_vimbo(self)
        for nom, _, _ in qv.classes():
            description = vimbo_json("describe", nom)
            objet = qv.créer(nom)
            with self.subTest(nom):
                self.assertEqual({n for n in dir(objet) if not n.startswith("_")},
                                 {m["nom"] for m in description["membres"]})
            for membre in description["membres"]:
                with self.subTest(classe=nom, membre=membre["nom"]):
                    valeur = getattr(objet, membre["nom"])
                    if membre["genre"] == "propriété":
                        self.assertFalse(callable(valeur))
                        if membre["type"] == "Single":
                            self.assertIsInstance(valeur, np.float32)
                            self.assertEqual(valeur, np.float32(membre["valeur"]))
                        else:
                            self.assertEqual(valeur_comme_json(valeur), membre["valeur"])
                        continue
                    passés = [p for p in membre["paramètres"] if not est_sortie(p)]
                    paramètres = list(inspect.signature(valeur).parameters.values())
                    if any(p["passage"] == "ByRef" for p in passés):
                        self.assertEqual(paramètres[-1].name, "base")
                        self.assertEqual(paramètres[-1].kind, inspect.Parameter.KEYWORD_ONLY)
                        paramètres = paramètres[:-1]
                    self.assertEqual([(p.name, p.annotation) for p in paramètres],
                                     [(p["nom"], p["type"]) for p in passés])
                    for p in membre["paramètres"]:
                        if est_sortie(p):
                            self.assertIn(f"{p['nom']} : {p['type']}", valeur.__doc__)

    def test_properties_are_read_only_and_unknown_members_fail_as_python_expects(self):
        m = qv.créer("clsHoplocampe")
        with self.assertRaisesRegex(AttributeError, "'TBase' of clsHoplocampe is read-only"):
            m.TBase = 5
        with self.assertRaisesRegex(AttributeError, "no member 'Inconnu'"):
            m.Inconnu = 5
        # an unknown member is a TypeError as the other unusable arguments are, and an
        # AttributeError so that hasattr and getattr with a default keep working
        with self.assertRaisesRegex(TypeError, "'clsHoplocampe' object has no member 'VimboMouche'"):
            m.VimboMouche
        with self.assertRaises(AttributeError):
            m.VimboMouche
        self.assertFalse(hasattr(m, "VimboMouche"))
        self.assertIsNone(getattr(m, "VimboMouche", None))
        self.assertTrue(hasattr(m, "VimboHoplocampe"))

    def test_the_method_of_one_object_keeps_it_alive(self):
        méthode = qv.créer("clsHoplocampe").VimboHoplocampe
        r = méthode([20.0, 25.0], [10.0, 12.0])
        self.assertEqual(r["outputDegJourCumul"].valeurs.tolist(), [10.5, 24.5])


class Énumérations(unittest.TestCase):
    def test_enumerations_of_the_type_library(self):
        self.assertEqual((qv.FRANÇAIS, qv.ANGLAIS), (0, 1))
        self.assertIs(qv.ANGLAIS, qv.enumLangue.ANGLAIS)
        self.assertEqual([(m.name, m.value) for m in qv.enumMéthodeCumulThermique][:2],
                         [("intAucun", 0), ("intDJ_STANDARD_SIMPLE", 1)])
        self.assertIs(qv.intUNITÉS_THERM_MAÏS, qv.enumMéthodeCumulThermique.intUNITÉS_THERM_MAÏS)
        self.assertIs(qv.créer("clsHoplocampe").MéthodeDegJour, qv.intDJ_SINUS_SIMPLE)
        self.assertIs(qv.créer("clsTétranyqueRouge").MéthodeDegJour, qv.intDJ_STANDARD_SIMPLE)

    def test_an_enumeration_argument_may_carry_any_value(self):
        # a language other than 0 or 1 means French
        m = qv.créer("clsHoplocampe")
        français = m.StadesNoms(qv.FRANÇAIS)["strNoms"].valeurs.tolist()
        self.assertEqual(m.StadesNoms(langue=7)["strNoms"].valeurs.tolist(), français)
        self.assertNotEqual(m.StadesNoms(langue=qv.ANGLAIS)["strNoms"].valeurs.tolist(), français)


class Aide(unittest.TestCase):
    def test_help_of_a_method_shows_its_parameters_with_their_automation_types(self):
        m = qv.créer("clsHoplocampe")
        texte = pydoc.render_doc(m.VimboHoplocampe, renderer=pydoc.plaintext)
        self.assertIn("VimboHoplocampe(températureMaxAir: 'Single()', températureMinAir: 'Single()', *, "
                      "base: 'Long' = 0)", texte)
        self.assertIn("ByRef températureMaxAir As Single(), ByRef températureMinAir As Single(), "
                      "ByRef outputDegJourCumul As Single()", texte)
        self.assertIn("outputDegJourCumul : Single(), values as float32", texte)
        texte = pydoc.render_doc(m.StadesNoms, renderer=pydoc.plaintext)
        self.assertIn("StadesNoms(langue: 'enumLangue')", texte)
        self.assertIn("enumLangue: FRANÇAIS = 0, ANGLAIS = 1", texte)
        self.assertNotIn("base", texte)  # no input series, no lower bound
        self.assertEqual(m.VimboHoplocampe.__name__, "VimboHoplocampe")
        self.assertEqual(m.VimboHoplocampe.__qualname__, "clsHoplocampe.VimboHoplocampe")

    def test_help_of_an_object_lists_its_properties_and_methods(self):
        texte = pydoc.render_doc(qv.créer("clsHoplocampe"), renderer=pydoc.plaintext)
        self.assertIn("QEL_Vimbo10.clsHoplocampe — apple sawfly", texte)
        self.assertIn("TBase : Single = 4.5", texte)
        self.assertIn("VimboHoplocampe(températureMaxAir, températureMinAir, *, base=0) -> {outputDegJourCumul}",
                      texte)
        # the classes themselves keep their own documentation
        self.assertIn("made by créer()", qv.Objet.__doc__)
        self.assertIn("lower bound", qv.Série.__doc__)


if __name__ == "__main__":
    unittest.main()
