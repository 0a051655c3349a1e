"""What the tests of the Python module share: the bundled season, the vimbo command line run
on the same input, and the comparison of its JSON with what the module returns."""

import csv
import datetime
import functools
import glob
import json
import math
import os
import re
import shutil
import subprocess
import tempfile
import unittest

import numpy as np


VIMBO = os.environ.get("QEL_VIMBO", "")
DONNÉES = os.environ.get("QEL_DONNEES", os.path.join(os.path.dirname(__file__), "..", "..", "data"))
SAISON = os.path.join(DONNÉES, "NY_Ithaca_13_E-2022-hourly.csv")


def exiger_vimbo(cas):
    if not VIMBO or not os.access(VIMBO, os.X_OK):
        cas.skipTest("QEL_VIMBO does not name the built vimbo program")


def vimbo(*arguments):
    """Runs vimbo and returns (exit status, stdout)."""
    p = subprocess.run([VIMBO, *arguments], capture_output=True, text=True, encoding="utf-8")
    return p.returncode, p.stdout


def vimbo_json(*arguments):
    _, sortie = vimbo(*arguments, "--json")
    return json.loads(sortie)


@functools.lru_cache(maxsize=None)
def saison():
    """The bundled hourly season as {column: list of cells}."""
    with open(SAISON, encoding="utf-8", newline="") as f:
        lignes = list(csv.reader(f))
    entêtes = lignes[0]
    return {nom: [ligne[k] for ligne in lignes[1:]] for k, nom in enumerate(entêtes)}


def colonne(cellules, type_auto):
    """A column's cells as the module takes them for a parameter of that automation type, read
    as vimbo reads a CSV column (trailing empty cells dropped but for strings)."""
    if type_auto != "String()":
        while cellules and not cellules[-1].strip():
            cellules = cellules[:-1]
    if type_auto in ("Single()", "Double()"):
        return np.array(cellules, dtype=np.float32 if type_auto == "Single()" else np.float64)
    if type_auto in ("Integer()", "Long()"):
        return np.array([int(c) for c in cellules], dtype=np.int64)
    if type_auto == "Date()":
        return np.array(cellules, dtype="datetime64[s]")
    return list(cellules)


def écrire_csv(dossier, colonnes):
    """A CSV file of the given columns (name: sequence of cells), for vimbo run."""
    chemin = os.path.join(dossier, "entrée.csv")
    noms = list(colonnes)
    n = max(len(v) for v in colonnes.values())
    with open(chemin, "w", encoding="utf-8", newline="") as f:
        w = csv.writer(f)
        w.writerow(noms)
        for i in range(n):
            # str() of a NumPy float is its shortest decimal, which vimbo reads back to the same value
            w.writerow([str(colonnes[c][i]) if i < len(colonnes[c]) else "" for c in noms])
    return chemin


def est_sortie(paramètre):
    """The by-reference parameters a member fills, which come back in the result."""
    return paramètre["passage"] == "ByRef" and paramètre["nom"].startswith(("output", "str", "sng"))


def valeurs_json(valeurs_python):
    """Elements of a Série's values in the form vimbo prints them in JSON."""
    if valeurs_python.dtype.kind == "M":
        return [str(v) for v in np.datetime_as_string(valeurs_python, unit="s")]
    if valeurs_python.dtype.kind in "U":
        return [str(v) for v in valeurs_python]
    return [v.item() for v in valeurs_python]


class CasVimbo(unittest.TestCase):
    """Comparisons of the module's outputs with vimbo's JSON."""

    def assertSortiesÉgales(self, python, json_sorties, contexte=""):
        self.assertEqual(sorted(python), sorted(json_sorties), contexte)
        for nom, s in python.items():
            attendu = json_sorties[nom]
            if attendu is None:
                self.assertIsNone(s, f"{contexte} {nom}")
                continue
            self.assertIsNotNone(s, f"{contexte} {nom}")
            self.assertEqual(s.borne_inf, attendu["borneInf"], f"{contexte} {nom}")
            obtenu = valeurs_json(s.valeurs)
            self.assertEqual(len(obtenu), len(attendu["valeurs"]), f"{contexte} {nom}")
            for i, (a, b) in enumerate(zip(obtenu, attendu["valeurs"])):
                if b is None:  # vimbo prints a value that is not finite as null
                    self.assertFalse(math.isfinite(a), f"{contexte} {nom}[{i}]")
                elif s.valeurs.dtype == np.float32:
                    self.assertEqual(np.float32(a), np.float32(b), f"{contexte} {nom}[{i}]")
                else:
                    self.assertEqual(a, b, f"{contexte} {nom}[{i}]")


def jour_civil(dates):
    """The calendar day of each hourly record: the row stamped 00:00 closes the day before."""
    return (np.asarray(dates, dtype="datetime64[s]") - np.timedelta64(1, "h")).astype("datetime64[D]")


def journalier(débuts=(3, 1), fins=(10, 31)):
    """Daily maximum and minimum temperature (float32) of the bundled season, from the given
    (month, day) to the given (month, day)."""
    s = saison()
    jours = jour_civil(s["dateHeure"])
    tmax = np.array(s["températureMaxAir"], dtype=np.float32)
    tmin = np.array(s["températureMinAir"], dtype=np.float32)
    premier = np.datetime64(datetime.date(2022, *débuts))
    dernier = np.datetime64(datetime.date(2022, *fins))
    uniques = np.unique(jours)
    uniques = uniques[(uniques >= premier) & (uniques <= dernier)]
    maxi = np.array([tmax[jours == j].max() for j in uniques], dtype=np.float32)
    mini = np.array([tmin[jours == j].min() for j in uniques], dtype=np.float32)
    return uniques, maxi, mini


def dossier_temporaire(cas):
    d = tempfile.TemporaryDirectory()
    cas.addCleanup(d.cleanup)
    return d.name


def bibliothèques_sans_base(cas):
    """A folder of the project's libraries without the phenology database beside them: a process
    whose loader is pointed there (LD_LIBRARY_PATH, ahead of the build's run path) has no
    database, as a machine that got the libraries alone."""
    import qel_vimbo10
    ici = qel_vimbo10.vérifier_installation()["dossier"]
    d = dossier_temporaire(cas)
    for f in glob.glob(os.path.join(ici, "libqel_*.so.*")):
        shutil.copy(f, d)
    return d


# The command line's flags as saison() names the same options in its messages.
_MOTS_CLÉS = [
    (r"--tz (\S+)", r"fuseau='\1'"), (r"--tz\b", "fuseau"),
    (r"--fill-gaps (-?\w+)", r"combler_trous=\1"),
    (r"--column ([^=\s]+)=([^:\s]*)", r"colonnes={'\1': '\2'}"),
    (r"--units (\w+)", r"unités='\1'"), (r"--encoding (\w+)", r"encodage='\1'"),
    (r"--today\b", "aujourdhui"),
    (r"--date-format (\w+)", r"format_date='\1'"),
    (r"vimbo list shows the classes", "qel_vimbo10.classes() lists them"),
]


def message_python(erreur_vimbo):
    """What saison() says for a refusal `vimbo season` prints as erreur_vimbo: the same message,
    the options named by their keywords."""
    texte = "saison(): " + erreur_vimbo.strip().removeprefix("vimbo: ")
    for motif, remplacement in _MOTS_CLÉS:
        texte = re.sub(motif, remplacement, texte)
    return texte
