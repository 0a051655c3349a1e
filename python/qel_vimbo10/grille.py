"""vimbo grid: every cell of a gridded weather product run as a station, on a Dask cluster, and
the headline grid written to Zarr or NetCDF.

    vimbo grid IN.zarr|IN.nc --map tas=températureMoyAir --map "pr=précipitations:kg m-2 s-1" ...
        [--scheduler tcp://HOST:PORT | --workers N] --out OUT.zarr|OUT.nc

The same code as qel_vimbo10.dask.grille() and écrire(); `vimbo grid` runs this module with the
interpreter the module was built for (python3 -m qel_vimbo10.grille takes the same arguments).
Exit status: 0 the grid written, 1 a failure while it ran (the scheduler not reached, a worker
that cannot run seasons, the write), 2 a usage or input error, before anything runs. The output
appears whole or not at all: it is written beside its final path and renamed into place, and an
existing output is replaced only if this program wrote it (or with --force).
"""

import argparse
import os
import shutil
import sys
import tempfile
import warnings

PROGRAMME = "vimbo grid"


class ErreurUsage(Exception):
    """A usage or input error: exit status 2."""


def _analyseur():
    p = argparse.ArgumentParser(
        prog=PROGRAMME,
        description="Run every cell of an hourly weather grid as a station and write the headline grid "
                    "(dates of stages, days per band, infection periods, each cell's status).",
        epilog="Each --map names a variable of the input and the station column it holds; its CF units "
               "attribute is converted (K, degC, degF; kg m-2 s-1, m, mm; 1 or %%; W m-2, J m-2), or given "
               "after a colon where the input has none. Without --scheduler a local cluster of --workers "
               "processes runs the cells.")
    p.add_argument("entrée", metavar="IN", help="the weather grid: a Zarr store (….zarr) or a NetCDF file")
    p.add_argument("--map", dest="correspondances", action="append", default=[], metavar="VAR=COLUMN[:UNIT]",
                   help="a variable of IN and its station column (températureMoyAir, humiditéRelative, "
                        "précipitations, …, pointDeRosée), with its unit when IN gives none (repeatable; "
                        "default: the variables named as station columns)")
    p.add_argument("--out", required=True, metavar="OUT", help="the headline grid: ….zarr (Zarr) or NetCDF")
    p.add_argument("--scheduler", metavar="ADDRESS", help="a Dask scheduler, tcp://HOST:PORT")
    p.add_argument("--workers", type=int, default=None, metavar="N",
                   help="without --scheduler: the local cluster's processes (default: the cores)")
    p.add_argument("--timeout", type=float, default=30, metavar="SECONDS",
                   help="how long to wait for the scheduler (default 30)")
    p.add_argument("--time", default="time", metavar="DIM", help="the time dimension of IN (default time)")
    p.add_argument("--tz", metavar="ZONE", help="the clock of IN's hours: UTC (each cell moved to its local "
                   "standard time by its longitude or a utc_offset variable) or an IANA zone")
    p.add_argument("--site", metavar="LAT,LON,TZ", help="the site of every cell, e.g. 42.44,-76.25,-5")
    p.add_argument("--year", type=int, help="the season year (default: the year of most hours)")
    p.add_argument("--lang", default="fr", choices=("fr", "en"), help="labels in French (default) or English")
    p.add_argument("--scenario", type=int, help="fire blight risk-class scenario 1, 2 or 3")
    p.add_argument("--biofix", action="append", default=[], metavar="CLASS=DATE",
                   help="season start of a class with no calendar start (repeatable)")
    p.add_argument("--pink-bud", metavar="DATE", help="pink-bud date for the fire blight model")
    p.add_argument("--arg", action="append", default=[], metavar="NAME=VALUE",
                   help="other by-value parameter (repeatable)")
    p.add_argument("--fill-gaps", type=int, metavar="N", help="fill runs of at most N missing hours")
    p.add_argument("--cells-per-task", type=int, default=None, metavar="N",
                   help="cells of a task (default: qel_vimbo10.dask.TAILLE_BLOC)")
    p.add_argument("--rechunk", action="store_true",
                   help="rechunk IN once to the chunks the cells run best on (whole time axis), "
                        "instead of warning that its chunks split the time axis or are too large")
    p.add_argument("--by-headline", action="store_true",
                   help="one output variable per headline, as GIS tools read a grid best")
    p.add_argument("--force", action="store_true", help="replace OUT even if this program did not write it")
    return p


def _paire(texte, quoi):
    nom, égal, valeur = texte.partition("=")
    if not égal or not nom.strip() or not valeur.strip():
        raise ErreurUsage(f"{quoi}: expected NAME=VALUE, got {texte!r}")
    return nom.strip(), valeur.strip()


def _correspondances(textes):
    r = {}
    for t in textes:
        variable, colonne = _paire(t, "--map")
        colonne, deux_points, unité = colonne.partition(":")
        if variable in r:
            raise ErreurUsage(f"--map: the variable {variable!r} is mapped twice")
        r[variable] = (colonne.strip(), unité.strip()) if deux_points else colonne.strip()
    return r or None


def _nombre(texte):
    for type_ in (int, float):
        try:
            return type_(texte)
        except ValueError:
            pass
    return texte


def _options(a):
    o = {"langue": a.lang}
    if a.site is not None:
        parties = a.site.split(",")
        try:
            if len(parties) != 3:
                raise ValueError
            o["site"] = tuple(float(x) for x in parties)
        except ValueError:
            raise ErreurUsage(f"--site: expected LATITUDE,LONGITUDE,TIMEZONE, got {a.site!r}") from None
    if a.year is not None:
        o["année"] = a.year
    if a.scenario is not None:
        o["scénario"] = a.scenario
    if a.biofix:
        o["biofix"] = dict(_paire(b, "--biofix") for b in a.biofix)
    if a.pink_bud is not None:
        o["bouton_rose"] = a.pink_bud
    if a.arg:
        o["arguments"] = {n: _nombre(v) for n, v in (_paire(x, "--arg") for x in a.arg)}
    if a.tz is not None:
        o["fuseau"] = a.tz
    if a.fill_gaps is not None:
        o["combler_trous"] = a.fill_gaps
    return o


def _ouvrir(chemin):
    import xarray as xr
    if not os.path.exists(chemin):
        raise ErreurUsage(f"{chemin}: no such file or folder")
    try:
        if os.path.isdir(chemin):
            return xr.open_zarr(chemin)
        return xr.open_dataset(chemin, chunks={})
    except Exception as e:  # xarray's many readers raise many kinds
        raise ErreurUsage(f"{chemin}: cannot be read as Zarr or NetCDF: {e}") from e


def _relire(chemin):
    """An output read back as it is stored (its dates as numbers: only its attributes and
    statuses are looked at)."""
    import xarray as xr
    return xr.open_zarr(chemin, decode_times=False) if os.path.isdir(chemin) else \
        xr.open_dataset(chemin, decode_times=False)


def _à_nous(chemin):
    """Whether the output at that path is a headline grid this program wrote."""
    import xarray as xr
    try:
        with _relire(chemin) as ds:
            return str(ds.attrs.get("source", "")).startswith("qel_vimbo10")
    except Exception:
        return False


def _vérifier_sortie(sortie, forcer):
    """OUT refused before anything runs where it may not be written."""
    sortie = os.path.abspath(sortie)
    if os.path.lexists(sortie) and not forcer and not _à_nous(sortie):
        raise ErreurUsage(f"{sortie} exists and is not a headline grid written by qel_vimbo10: not replaced "
                          "(--force replaces it)")
    if not os.path.isdir(os.path.dirname(sortie)):
        raise ErreurUsage(f"{os.path.dirname(sortie)}: no such folder for --out")


def _écrire(g, sortie, par_titre):
    """The grid written beside its final path, then renamed into place: OUT is whole or as it was."""
    import qel_vimbo10.dask as qd
    sortie = os.path.abspath(sortie)
    dossier = os.path.dirname(sortie)
    zarr = sortie.rstrip("/").endswith(".zarr")
    base = os.path.basename(sortie)
    temporaire = tempfile.mkdtemp(prefix=f".{base}.", suffix=".zarr", dir=dossier) if zarr else None
    if not zarr:
        descripteur, temporaire = tempfile.mkstemp(prefix=f".{base}.", suffix=".nc", dir=dossier)
        os.close(descripteur)
    try:
        qd.écrire(g, temporaire, par_titre=par_titre)
        if os.path.isdir(sortie) and not os.path.islink(sortie):
            ancien = tempfile.mkdtemp(prefix=f".{base}.ancien.", dir=dossier)
            os.rename(sortie, os.path.join(ancien, base))
            os.rename(temporaire, sortie)
            shutil.rmtree(ancien, ignore_errors=True)
        else:
            os.replace(temporaire, sortie)
    except BaseException:
        if os.path.isdir(temporaire):
            shutil.rmtree(temporaire, ignore_errors=True)
        elif os.path.exists(temporaire):
            os.unlink(temporaire)
        raise


def _grappe(a):
    """The client of the cluster the cells run on, and what to close after."""
    import distributed
    if a.scheduler:
        try:
            client = distributed.Client(a.scheduler, timeout=a.timeout)
        except (OSError, TimeoutError) as e:
            raise RuntimeError(f"the scheduler {a.scheduler} was not reached within {a.timeout:g} s: {e}") from e
        return client, [client]
    n = a.workers or os.cpu_count() or 1
    grappe = distributed.LocalCluster(n_workers=n, threads_per_worker=1, processes=True, dashboard_address=":0",
                                      silence_logs=50)
    client = distributed.Client(grappe)
    return client, [client, grappe]


def exécuter(arguments, sortie=sys.stdout, erreurs=sys.stderr):
    a = _analyseur().parse_args(arguments)
    try:
        import qel_vimbo10 as qv
        import qel_vimbo10.dask as qd
    except ImportError as e:
        print(f"{PROGRAMME}: the Python packages a grid needs are missing ({e}): install python3-dask, "
              "python3-distributed, python3-xarray and python3-zarr or python3-netcdf4", file=erreurs)
        return 1
    à_fermer = []
    try:
        if a.workers is not None and (a.workers < 1 or a.scheduler):
            raise ErreurUsage("--workers: a positive number of local processes, not with --scheduler")
        if a.timeout <= 0:
            raise ErreurUsage(f"--timeout: expected a positive number of seconds, got {a.timeout:g}")
        if a.cells_per_task is not None and a.cells_per_task < 1:
            raise ErreurUsage(f"--cells-per-task: expected a positive integer, got {a.cells_per_task}")
        options = _options(a)
        _vérifier_sortie(a.out, a.force)
        ds = _ouvrir(a.entrée)
        paramètres = dict(variables=_correspondances(a.correspondances), temps=a.time, remorceler=a.rechunk,
                          **options)
        if a.cells_per_task is not None:
            paramètres["taille_bloc"] = a.cells_per_task
        try:
            with warnings.catch_warnings():
                warnings.simplefilter("ignore", qd.MorceauxMalTaillés)  # told below, against the workers' memory
                qd.grille(ds, **paramètres)  # every argument checked before a cluster starts
        except (ValueError, TypeError) as e:
            raise ErreurUsage(str(e)) from e
        client, à_fermer = _grappe(a)
        qd.préparer(client)
        with warnings.catch_warnings(record=True) as dits:
            warnings.simplefilter("always", qd.MorceauxMalTaillés)
            g = qd.grille(ds, **paramètres)
        for w in dits:
            texte = str(w.message).replace("qel_vimbo10.dask.grille(): ", "").replace("remorceler=True", "--rechunk")
            print(f"{PROGRAMME}: warning: {texte}", file=erreurs)
        _écrire(g, a.out, a.by_headline)
        with _relire(a.out) as écrit:
            statuts = écrit["statut"].values.ravel()
        compte = ", ".join(f"{(statuts == k).sum()} {nom}" for k, nom in enumerate(qd.STATUTS) if (statuts == k).any())
        print(f"{a.out}: {statuts.size} cells ({compte})", file=sortie)
        return 0
    except ErreurUsage as e:
        print(f"{PROGRAMME}: {e}", file=erreurs)
        return 2
    except qv.ErreurVimbo as e:
        print(f"{PROGRAMME}: a worker cannot run seasons: {e}", file=erreurs)
        return 1
    except KeyboardInterrupt:
        print(f"{PROGRAMME}: interrupted", file=erreurs)
        return 130
    except Exception as e:  # the cluster's and the writers' failures, told in one line
        print(f"{PROGRAMME}: {type(e).__name__}: {e}", file=erreurs)
        return 1
    finally:
        for x in à_fermer:
            try:
                x.close()
            except Exception:
                pass


if __name__ == "__main__":
    sys.exit(exécuter(sys.argv[1:]))
