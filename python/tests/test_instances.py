"""Instances of the module's classes that are no usable values: made by Class.__new__ alone, or
taken apart and put back by pickle. Each case runs in a child interpreter, so that a crash or
an abort is a failing case rather than the end of the test run."""

import json
import signal
import subprocess
import sys
import textwrap
import unittest

import qel_vimbo10 as qv

# The classes the package exports, whatever their kind: those of C++ values, the Python ones
# (exceptions, result tables) and the enumerations.
CLASSES = sorted(n for n in dir(qv) if isinstance(getattr(qv, n), type) and getattr(qv, n).__module__ == "qel_vimbo10"
                 and getattr(qv, n).__name__ == n)
VALEURS_CPP = {"Objet": "create it with qel_vimbo10.créer(classe)",
               "Méthode": "a method is an attribute of an object of qel_vimbo10.créer(classe)",
               "Série": "create it with qel_vimbo10.Série(borne_inf, valeurs)"}

# In the child: each case prints one JSON line as it ends, {"cas": ..., "issue": "ok" or the
# exception's class, "texte": ...}; a case that kills the interpreter prints nothing.
ENFANT = textwrap.dedent("""
    import copy, json, pickle, sys
    import numpy as np
    import qel_vimbo10 as qv

    def cas(nom, f):
        try:
            r = f()
            print(json.dumps({"cas": nom, "issue": "ok", "texte": repr(r)[:200]}), flush=True)
        except Exception as e:
            print(json.dumps({"cas": nom, "issue": type(e).__name__, "texte": str(e),
                              "classes": [c.__name__ for c in type(e).__mro__]}), flush=True)
""")


def dans_un_enfant(code):
    """Runs the child's code after ENFANT; returns ({case: result}, exit status, stderr)."""
    p = subprocess.run([sys.executable, "-c", ENFANT + textwrap.dedent(code)], capture_output=True, text=True,
                       encoding="utf-8", timeout=120)
    résultats = {}
    for ligne in p.stdout.splitlines():
        r = json.loads(ligne)
        résultats[r["cas"]] = r
    return résultats, p.returncode, p.stderr


def décès(statut, erreurs):
    if statut < 0:
        return f"the interpreter died of {signal.Signals(-statut).name}: {erreurs[-800:]}"
    return f"the child exited with {statut}: {erreurs[-800:]}"


OPÉRATIONS = {
    "repr": "repr(x)",
    "str": "str(x)",
    "len": "len(x)",
    "bool": "bool(x)",
    "iteration": "list(iter(x))",
    "call": "x()",
    "attribute of the value": "getattr(x, {attribut!r})",
    "attribute of a model": "x.VimboHoplocampe",
    "setattr": "setattr(x, 'borne_inf', 1)",
    "dir": "dir(x)",
    "==": "x == x",
    "numpy.asarray": "np.asarray(x)",
    "copy.copy": "copy.copy(x)",
    "copy.deepcopy": "copy.deepcopy(x)",
    **{f"pickle protocol {p}": f"pickle.loads(pickle.dumps(x, protocol={p}))" for p in range(6)},
}
USABLES = {"Objet": "qv.créer('clsHoplocampe')", "Méthode": "qv.créer('clsHoplocampe').VimboHoplocampe",
           "Série": "qv.Série(0, [1.0])"}
# an attribute each class has on a usable instance
ATTRIBUTS = {"Série": "borne_inf", "Méthode": "__name__", "Objet": "_documentation", "ErreurVimbo": "numéro",
             "Saison": "année", "Titres": "titres", "MembreInconnu": "args"}


class FaitesParNew(unittest.TestCase):
    """Class.__new__(Class) without __init__: an instance of a C++ value holds none, and every use
    of it is refused with a TypeError that says how to make one (pickling with PicklingError);
    the Python classes make an empty instance that behaves as one."""

    @classmethod
    def setUpClass(cls):
        code = ""
        for classe in CLASSES:
            code += f"\ntry:\n    x = qv.{classe}.__new__(qv.{classe})\nexcept TypeError as e:\n    x = None\n"
            code += f"    cas({classe!r} + ': __new__', lambda: (_ for _ in ()).throw(e))\n"
            code += "if x is not None:\n"
            for nom, expression in OPÉRATIONS.items():
                expression = expression.format(attribut=ATTRIBUTS.get(classe, "__class__"))
                code += f"    cas({classe!r} + ': ' + {nom!r}, lambda: {expression})\n"
        # the same operations on a usable instance of each C++ value
        for classe, faire in USABLES.items():
            code += f"x = {faire}\n"
            for nom, expression in OPÉRATIONS.items():
                expression = expression.format(attribut=ATTRIBUTS.get(classe, "__class__"))
                code += f"cas({classe!r} + ' usable: ' + {nom!r}, lambda: {expression})\n"
        cls.résultats, cls.statut, cls.erreurs = dans_un_enfant(code)

    def test_no_use_crashes_the_interpreter(self):
        self.assertEqual(self.statut, 0, décès(self.statut, self.erreurs))
        self.assertIn("Série", CLASSES)
        self.assertIn("enumLangue", CLASSES)
        for classe in CLASSES:
            for opération in OPÉRATIONS:
                with self.subTest(classe=classe, opération=opération):
                    r = self.résultats.get(f"{classe}: {opération}") or self.résultats.get(f"{classe}: __new__")
                    self.assertIsNotNone(r, "no result: the interpreter died in this case")
                    # Python's own refusals, never pybind11's (RuntimeError, SystemError) nor a
                    # C++ exception let through
                    if r["issue"] != "ok":
                        self.assertTrue({"TypeError", "AttributeError", "PicklingError"} & set(r["classes"]),
                                        r)

    def test_a_cpp_value_refuses_every_use(self):
        """Every use that reads the value says it was not initialised; the others are what the
        class does for any instance (no len() of an Objet, identity for ==)."""
        for classe, création in VALEURS_CPP.items():
            for opération in OPÉRATIONS:
                r = self.résultats.get(f"{classe}: {opération}")
                utilisable = self.résultats[f"{classe} usable: {opération}"]
                with self.subTest(classe=classe, opération=opération):
                    self.assertIsNotNone(r, "no result: the interpreter died in this case")
                    if "not initialised" not in r["texte"]:
                        if r["issue"] == "ok":
                            self.assertIn(opération, ("bool", "dir", "=="))
                        else:
                            self.assertEqual(r["issue"], utilisable["issue"], (r, utilisable))
                        continue
                    self.assertIn(f"'{classe}' object was not initialised (made by __new__ without __init__); "
                                  + création, r["texte"])
                    if opération.startswith("pickle"):
                        self.assertIn("PicklingError", r["classes"], r)
                    elif not opération.startswith("copy"):
                        self.assertIn("TypeError", r["classes"], r)

    def test_a_python_class_makes_an_empty_instance(self):
        for classe in ("ErreurVimbo", "MembreInconnu", "Saison", "Titres"):
            for opération in ("repr", "str", "attribute of the value", "copy.deepcopy",
                              *(f"pickle protocol {p}" for p in range(6))):
                with self.subTest(classe=classe, opération=opération):
                    self.assertEqual(self.résultats[f"{classe}: {opération}"]["issue"], "ok",
                                     self.résultats[f"{classe}: {opération}"])
        self.assertEqual(self.résultats["Saison: repr"]["texte"], "'<Saison None (columns): 0 tables, 0 in état>'")
        self.assertEqual(self.résultats["ErreurVimbo: str"]["texte"], "'error None: None'")

    def test_a_cpp_value_made_by_new_can_still_be_initialised(self):
        r, statut, erreurs = dans_un_enfant("""
            s = qv.Série.__new__(qv.Série)
            s.__init__(4, [1.0, 2.0])
            cas("série", lambda: (s.borne_inf, s.borne_sup, len(s)))
            o = qv.Objet.__new__(qv.Objet)
            o.__init__("clsHoplocampe")
            cas("objet", lambda: repr(o))
            # a second __init__ leaves the value as it was
            s.__init__(9, [5.0])
            cas("deux fois", lambda: (s.borne_inf, len(s)))
        """)
        self.assertEqual(statut, 0, décès(statut, erreurs))
        self.assertEqual(r["série"]["texte"], "(4, 5, 2)")
        self.assertEqual(r["objet"]["texte"], "'<QEL_Vimbo10.clsHoplocampe object>'")
        self.assertEqual(r["deux fois"]["texte"], "(4, 2)")


class Décapage(unittest.TestCase):
    """Every exported class and its instances pickle by protocols 0 to 5 and load back as the
    same class with the same contents: protocols 0 to 2 name classes in ASCII, which the
    classes with accents in their names have under their ASCII alias."""

    def test_round_trip_by_every_protocol(self):
        r, statut, erreurs = dans_un_enfant("""
            o = qv.créer("clsHoplocampe")
            tmax, tmin = [20.0, 25.0, 22.0], [10.0, 12.0, 11.0]
            attendu = o.VimboHoplocampe(tmax, tmin)["outputDegJourCumul"]
            sorties = {"outputDegJourCumul": attendu, "autre": None}
            valeurs = {
                "Série float32": (qv.Série(-3, np.array([1.5, 2.5], dtype=np.float32)), lambda a, b: a == b),
                "Série int16, empty": (qv.Série(0, np.array([], dtype=np.int16)), lambda a, b: a == b),
                "Série datetime64": (qv.Série(5, np.array(["2022-03-01"], dtype="datetime64[s]")), lambda a, b: a == b),
                "Série str": (qv.Série(1, np.array(["é", ""])), lambda a, b: a == b),
                "Objet": (o, lambda a, b: a.VimboHoplocampe(tmax, tmin)["outputDegJourCumul"] == attendu),
                "Méthode": (o.VimboHoplocampe, lambda a, b: a(tmax, tmin)["outputDegJourCumul"] == attendu
                            and a.__name__ == "VimboHoplocampe"),
                "ErreurVimbo": (qv.ErreurVimbo(9, "Subscript out of range", sorties),
                                lambda a, b: (a.numéro, a.description, a.sorties, a.args, str(a))
                                == (b.numéro, b.description, b.sorties, b.args, str(b))),
                "MembreInconnu": (qv.MembreInconnu("no member 'x'"), lambda a, b: a.args == b.args),
                "Saison": (qv.Saison({"c.m": {"v": np.arange(3.0)}}, 2022, "st", {"c.m": "failed"},
                                     {"c": (np.datetime64("2022-03-01"), np.datetime64("2022-10-31"))}, {},
                                     ["a warning"]),
                           lambda a, b: (list(a), a.année, a.station, a.état, a.fenêtres, a.avertissements)
                           == (list(b), b.année, b.station, b.état, b.fenêtres, b.avertissements)
                           and (a["c.m"]["v"] == b["c.m"]["v"]).all()),
                "Titres": (qv.Titres({"indice": np.arange(2)}, ["t"]),
                           lambda a, b: a.titres == b.titres and (a["indice"] == b["indice"]).all()),
                "enumLangue member": (qv.FRANÇAIS, lambda a, b: a is b),
                "enumMéthodeCumulThermique member": (qv.intDJ_SINUS_DOUBLE, lambda a, b: a is b),
            }
            for n in dir(qv):
                c = getattr(qv, n)
                if isinstance(c, type) and c.__module__ == "qel_vimbo10" and c.__name__ == n:
                    valeurs["class " + n] = (c, lambda a, b: a is b)
            for p in range(6):
                for nom, (v, même) in valeurs.items():
                    def aller_retour():
                        r = pickle.loads(pickle.dumps(v, protocol=p))
                        if type(r) is not type(v) or not même(r, v):
                            raise AssertionError(f"loaded back as {r!r}")
                    cas(f"{nom}, protocol {p}", aller_retour)
        """)
        self.assertEqual(statut, 0, décès(statut, erreurs))
        self.assertGreater(len(r), 6 * 14)
        for cas, résultat in r.items():
            with self.subTest(cas=cas):
                self.assertEqual(résultat["issue"], "ok", résultat["texte"])

    def test_the_ascii_aliases(self):
        for nom, alias in (("Série", "Serie"), ("Méthode", "Methode"),
                           ("enumMéthodeCumulThermique", "enumMethodeCumulThermique")):
            with self.subTest(nom=nom):
                classe = getattr(qv, nom)
                self.assertIs(getattr(qv, alias), classe)
                self.assertEqual((classe.__name__, classe.__qualname__), (nom, alias))
        # a Série's pickle by protocol 2 names its class under the alias
        import pickle
        self.assertIn(b"qel_vimbo10\nSerie", pickle.dumps(qv.Série(0, [1.0]), protocol=2))


if __name__ == "__main__":
    unittest.main()
