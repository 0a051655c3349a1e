#!/usr/bin/env python3
"""A straightforward Python program for what

    vimbo run clsTavelureQelVorp VimboTavelureQelVorp --input FILE --json

does, as a reference for its speed: the csv module reads the file, the scab engine (ascospore
maturation and ejection, wetness periods of the first rule, their grading) runs hour by hour
in Python floats, and json writes the three outputs. It computes in double precision where the
model rounds to single precision, so its digits differ from vimbo's; the work is the same.

    reference_run.py FILE
"""
import csv
import json
import math
import sys
from datetime import datetime, timedelta

TAUX_EJECTION = (55, 25, 10, 5, 3, 2)  # % of the pool ejected at the 1st to 6th hour from rain
# Wetness durations (hours) for the minimum, light, moderate and severe infection: a quartic in
# the mean temperature, with its bounds.
POLYNOMES = (
    (48.5791, -7.68328, 0.547908, -0.0187149, 0.000258277, 6, 41),
    (75.405, -15.9827, 1.53963, -0.0674053, 0.00109111, 9, 48),
    (110.385, -24.2933, 2.422, -0.10903, 0.00179597, 12, 72),
    (135.612, -27.111, 2.62758, -0.118063, 0.00196179, 18, 96),
)


def degres_jour_sinus(tmax, tmin, bas, haut):
    """Degree-days of a day by the single sine method between two thresholds."""
    if tmin > tmax:
        tmin, tmax = tmax, tmin
    a, b = (tmax + tmin) / 2, (tmax - tmin) / 2
    if tmin >= haut:
        return haut - bas
    if tmax <= bas:
        return 0.0
    if bas <= tmin and tmax <= haut:
        return a - bas
    if tmin < bas and tmax <= haut:
        t1 = math.asin((bas - a) / b)
        return ((a - bas) * (math.pi / 2 - t1) + b * math.cos(t1)) / math.pi
    if bas <= tmin and tmax > haut:
        t2 = math.asin((haut - a) / b)
        return ((a - bas) * (t2 + math.pi / 2) + (haut - bas) * (math.pi / 2 - t2) - b * math.cos(t2)) / math.pi
    t1, t2 = math.asin((bas - a) / b), math.asin((haut - a) / b)
    return ((a - bas) * (t2 - t1) + b * (math.cos(t1) - math.cos(t2)) + (haut - bas) * (math.pi / 2 - t2)) / math.pi


def probit_en_pourcentage(probit):
    """The normal distribution at a probit, by its series."""
    z = min(max(probit, 1.9098), 8.719) - 5
    somme = sum((-1) ** n * z ** (2 * n + 1) / (2 ** n * (2 * n + 1) * math.factorial(n)) for n in range(26))
    return (somme / math.sqrt(2 * math.pi) + 0.5) * 100


def valeur_infection(duree, temperature):
    t = min(temperature, 25)
    limites = [min(max(c0 + c1 * t + c2 * t ** 2 + c3 * t ** 3 + c4 * t ** 4, bas), haut)
               for c0, c1, c2, c3, c4, bas, haut in POLYNOMES]
    precedente = 0
    for k, limite in enumerate(limites):
        if duree < limite:
            return k + (duree - precedente) / (limite - precedente)
        precedente = limite
    return 4.0


def main():
    with open(sys.argv[1], encoding="utf-8", newline="") as f:
        lignes = list(csv.DictReader(f))

    # ascospores: daily degree-days up to maturation, then hourly
    commencee, jour_max, jour_min, dd = False, -99.0, 99.0, 0.0
    mature = reserve = ejectes = 0.0
    rang = 0
    # the open wetness period: its running duration, temperature sum, and those at its last wet hour
    ouverte, seches, d, somme, d_cote, somme_cote = False, 0, 0.0, 0.0, 0.0, 0.0
    infection, matures_et_ejectes, ejectes_cumul = [], [], []

    for ligne in lignes:
        date = datetime.fromisoformat(ligne["dateHeure"])
        tmax, tmin = float(ligne["températureMaxAir"]), float(ligne["températureMinAir"])
        tmoy, hr = float(ligne["températureMoyAir"]), float(ligne["humiditéRelative"])
        pluie, debut_pluie = float(ligne["précipitations"]), int(ligne["débutPluieHeureMinute"])

        if not commencee:
            if date.hour == 0:
                jour_max, jour_min = -99.0, 99.0
            jour_max, jour_min = max(jour_max, tmax), min(jour_min, tmin)
            if date.hour == 23:
                dd += degres_jour_sinus(jour_max, jour_min, 6, 40)
                if dd >= 58:
                    commencee, dd = True, dd - 58
        else:
            if tmoy > 0:
                dd += tmoy / 24
            p = probit_en_pourcentage(dd * 0.01 + 2.51)
            increment, mature = p - mature, p
            rang = 1 if pluie >= 0.1 else rang + 1
            ejecte = TAUX_EJECTION[rang - 1] / 100 * reserve if 1 <= rang <= 6 else 0.0
            reserve += increment - ejecte
            ejectes += ejecte

        if not ouverte:
            if pluie >= 0.1:
                minute = debut_pluie % 100
                debut = date - timedelta(minutes=30 if date.hour * 100 == debut_pluie else 60 - minute)
                ouverte, seches = True, 0
                d = d_cote = (date - debut).total_seconds() / 3600
                somme = somme_cote = tmoy * d
            else:
                d = d_cote = somme = somme_cote = 0.0
        elif pluie >= 0.1 or hr >= 85:
            seches, d, somme = 0, d + 1, somme + tmoy
            d_cote, somme_cote = d, somme
        else:
            seches += 1
            if seches == 1:
                d_cote, somme_cote = d, somme
            if seches >= 5:
                # closed after five dry hours: the four before this one are outside the period
                ouverte, d = False, 0.0
                d_cote = somme = somme_cote = 0.0
                for k in range(max(0, len(infection) - 4), len(infection)):
                    infection[k] = 0.0
            else:
                d, somme = d + 1, somme + tmoy

        infection.append(valeur_infection(d_cote, somme_cote / d_cote) if d_cote > 0 else 0.0)
        matures_et_ejectes.append(reserve + ejectes)
        ejectes_cumul.append(ejectes)

    sorties = {
        "outputValeurInfection": infection,
        "outputAscosporesMaturesEtÉjectés": matures_et_ejectes,
        "outputAscosporesÉjectés": ejectes_cumul,
    }
    resultat = {
        "statut": {"numéro": 0, "description": ""},
        "sorties": {nom: {"borneInf": 0, "valeurs": v} for nom, v in sorties.items()},
    }
    sys.stdout.write(json.dumps(resultat, ensure_ascii=False, separators=(",", ":")) + "\n")


if __name__ == "__main__":
    main()
