#!/usr/bin/env python3
"""Records what a vimbo binary prints for a fixed set of commands, to compare two builds byte
for byte (a faster one must print exactly what the one before it printed).

    sorties_cli.py VIMBO DATA_CSV FOLDER

FOLDER receives the inputs it makes (entrees/) and, for each command, its standard output,
standard error and exit status (NNN.out, NNN.err, NNN.code), with commandes.txt listing them.
Compare two folders with `diff -r`.

The commands: `list` and `describe` (text and --json) of every class, every member of every class
run on the bundled season (the hours from 1 March to 31 October for a member with a dateHeure
input, those hours' days otherwise) as CSV and as JSON, and the CSV reader's rules and faults on
small inputs.
"""
import csv
import json
import os
import subprocess
import sys

# A value for each by-value parameter of the classes, as `--arg` gives it.
PAR_VALEUR = {
    "langue": "1",
    "noScénario": "1",
    "stadeBBCH": "intBBCH_00",
    "délaiTransplant": "0",
    "latitude": "42.44",
    "longitude": "-76.25",
    "fuseauHoraire": "-5",
    "facteurZ": "0",
}


def saison(donnees):
    with open(donnees, encoding="utf-8", newline="") as f:
        lignes = list(csv.DictReader(f))
    return [l for l in lignes if "2022-03-01" <= l["dateHeure"][:10] <= "2022-10-31"]


def jours(heures):
    """The season's days: extremes, sums and means of the hours, each rounded to a tenth."""
    par_jour = {}
    for l in heures:
        par_jour.setdefault(l["dateHeure"][:10], []).append(l)
    sortie = []
    for jour, hs in par_jour.items():
        def v(c):
            return [float(h[c]) for h in hs if h[c] != ""]

        sortie.append(
            {
                "dateHeure": jour + "T00:00:00",
                "températureMaxAir": f"{max(v('températureMaxAir')):.1f}",
                "températureMinAir": f"{min(v('températureMinAir')):.1f}",
                "températureMoyAir": f"{sum(v('températureMoyAir')) / len(hs):.1f}",
                "humiditéRelative": f"{sum(v('humiditéRelative')) / len(hs):.0f}",
                "précipitations": f"{sum(v('précipitations')):.1f}",
                "radiationSolaire": f"{sum(v('radiationSolaire')):.0f}",
                "températureSol5cm": f"{sum(v('températureSol5cm')) / len(hs):.1f}",
                "débutPluieHeureMinute": "0",
                "codeDonnée": "",
            }
        )
    return sortie


def écrire(chemin, colonnes, lignes):
    with open(chemin, "w", encoding="utf-8", newline="") as f:
        f.write(",".join(colonnes) + "\n")
        for l in lignes:
            f.write(",".join(l[c] for c in colonnes) + "\n")


# Small inputs for the reader's rules (quotes, line ends, blank lines, short rows) and faults.
LECTEUR = {
    "guillemets.csv": 'codeDonnée,dateHeure,températureMoyAir\n"a,""b""",2022-08-01T00:00:00,"12.5"\n'
    '"x\ny",2022-08-01T01:00:00,13\n"tab\there\x01",2022-08-01T02:00:00,-0\n,2022-08-01T03:00:00,1e-3\n',
    "crlf_bom.csv": "\ufeffdateHeure,températureMaxAir,températureMinAir\r\n2022-04-01T00:00:00,10,2\r\n\r\n"
    "2022-04-02T00:00:00,  11.25 ,3\r\n2022-04-03T00:00:00,12\r\n",
    "cellule_vide.csv": "températureMaxAir,températureMinAir\n10,2\n,3\n12,4\n",
    "fin_vide.csv": "températureMaxAir,températureMinAir\n10,2\n11,3\n,\n  ,\n",
    "mauvais_nombre.csv": "températureMaxAir,températureMinAir\n10,2\n1O,3\n",
    "hors_limites.csv": "températureMaxAir,températureMinAir\n1e39,2\n",
    "trop_de_cellules.csv": "températureMaxAir,températureMinAir\n10,2\n11,3,4\n",
    "non_fermee.csv": 'températureMaxAir,températureMinAir\n10,"2\n11,3\n',
    "apres_guillemet.csv": 'températureMaxAir,températureMinAir\n10,"2"x\n',
    "guillemet_dedans.csv": 'températureMaxAir,températureMinAir\n10,2"\n',
    "entete_double.csv": "températureMaxAir,températureMaxAir\n10,2\n",
    "entete_vide.csv": "températureMaxAir,,températureMinAir\n10,2,3\n",
    "utf8.csv": b"temp\xe9ratureMaxAir\n10\n",
    "vide.csv": "",
    "entier.csv": "dateHeure,températureMaxAir,températureMinAir,températureMoyAir,humiditéRelative,précipitations,"
    "débutPluieHeureMinute\n2022-05-01T00:00:00,10,2,5,99,1.5,40000\n",
    "date.csv": "codeDonnée,dateHeure,températureMoyAir\nA,2022-02-30T00:00:00,5\n",
}


def main():
    if len(sys.argv) != 4:
        print(__doc__, file=sys.stderr)
        return 2
    vimbo, donnees, dossier = sys.argv[1:]
    entrées = os.path.join(dossier, "entrees")
    os.makedirs(entrées, exist_ok=True)

    heures = saison(donnees)
    colonnes = list(heures[0].keys())
    écrire(os.path.join(entrées, "heures.csv"), colonnes, heures)
    écrire(os.path.join(entrées, "jours.csv"), colonnes, jours(heures))
    for nom, texte in LECTEUR.items():
        with open(os.path.join(entrées, nom), "wb") as f:
            f.write(texte if isinstance(texte, bytes) else texte.encode("utf-8"))

    commandes = [["list"], ["list", "--json"]]
    classes = json.loads(subprocess.run([vimbo, "list", "--json"], capture_output=True, check=True).stdout)
    for c in classes:
        commandes += [["describe", c["classe"]], ["describe", c["progid"], "--json"]]
        d = json.loads(subprocess.run([vimbo, "describe", c["classe"], "--json"], capture_output=True,
                                      check=True).stdout)
        for m in d["membres"]:
            base = ["run", c["classe"], m["nom"]]
            if m["genre"] == "propriété":
                commandes += [base, base + ["--json"]]
                continue
            noms = [p["nom"] for p in m["paramètres"]]
            entrée = "heures.csv" if "dateHeure" in noms else "jours.csv"
            arguments = []
            for p in m["paramètres"]:
                if p["passage"] == "ByVal" and p["nom"] in PAR_VALEUR:
                    arguments += ["--arg", f"{p['nom']}={PAR_VALEUR[p['nom']]}"]
            fichier = os.path.join(entrées, entrée)
            commandes += [
                base + ["--input", fichier] + arguments,
                base + ["--input", fichier, "--json"] + arguments,
                base + ["--input", fichier, "--base", "1", "--json"] + arguments,
            ]
    # the reader's rules and faults, through members that take those columns
    for nom in LECTEUR:
        fichier = os.path.join(entrées, nom)
        commandes += [
            ["run", "clsCarpocapseDJ", "VimboCarpocapseDJ", "--input", fichier],
            ["run", "clsÉchaudureSuperficiel", "VimboÉchaudure", "--input", fichier, "--json"],
            ["run", "clsÉchaudureSuperficiel", "VimboÉchaudure", "--input", fichier],
            ["run", "clsTavelureQelVorp", "VimboTavelureQelVorp", "--input", fichier, "--json"],
        ]
    commandes += [
        ["run", "clsCarpocapseDJ", "VimboCarpocapseDJ", "--input", os.path.join(entrées, "absent.csv")],
        ["run", "clsCarpocapseDJ", "VimboCarpocapseDJ", "--input", entrées],
        ["run", "clsCarpocapseDJ", "VimboCarpocapseDJ"],
        ["run", "clsCarpocapseDJ", "VimboCarpocapseDJ", "--json"],
        ["run", "clsCarpocapseDJ", "Absent"],
        ["run", "clsAbsente", "VimboCarpocapseDJ"],
        ["run", "clsCarpocapseDJ", "StadesNoms", "--arg", "langue=9", "--json"],
        ["run", "clsCarpocapseDJ", "StadesNoms", "--arg", "langue=x"],
        ["run", "clsCarpocapseDJ", "StadesNoms"],
        ["run", "clsTavelureQelVorp", "VimboTavelureQelVorp", "--input", os.path.join(entrées, "heures.csv"),
         "--base", "2147483000"],
        ["describe", "clsAbsente"],
        ["--help"],
        ["run", "--help"],
        [],
    ]

    with open(os.path.join(dossier, "commandes.txt"), "w", encoding="utf-8") as index:
        for n, arguments in enumerate(commandes):
            r = subprocess.run([vimbo] + arguments, capture_output=True)
            racine = os.path.join(dossier, f"{n:03d}")
            for suffixe, contenu in ((".out", r.stdout), (".err", r.stderr), (".code", b"%d\n" % r.returncode)):
                with open(racine + suffixe, "wb") as f:
                    f.write(contenu.replace(dossier.encode(), b"FOLDER"))
            index.write(f"{n:03d} {' '.join(arguments).replace(dossier, 'FOLDER')}\n")
    print(f"{len(commandes)} commands recorded in {dossier}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
