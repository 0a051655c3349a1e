# The package qel_vimbo10: the extension _qel_vimbo10 (every registered class, saison(),
# saisons()) under the module's own name, and qel_vimbo10.dask, imported on its own, which runs
# stations and grids on a Dask cluster.
import unicodedata as _unicodedata

from . import _qel_vimbo10
from ._qel_vimbo10 import *  # noqa: F401,F403
from ._qel_vimbo10 import __doc__, __version__, _colonnes_mesures  # noqa: F401

# The classes are shown, and pickled, as the package's own.
for _nom in ("ErreurVimbo", "MembreInconnu", "Saison", "Titres", "Série", "Objet", "Méthode"):
    getattr(_qel_vimbo10, _nom).__module__ = __name__


def _ascii(nom):
    """The name with its accents taken off (Série: Serie), or None when that leaves other letters."""
    plié = "".join(c for c in _unicodedata.normalize("NFKD", nom) if not _unicodedata.combining(c))
    return plié if plié.isascii() and plié.isidentifier() else None


# Pickle protocols 0 to 2 name a class by its module and qualified name in ASCII: a class whose
# name has accents is also the package's attribute of its ASCII name, which its qualified name
# becomes (its __name__ stays), so that its instances and the class itself pickle by any
# protocol and load back as the same class.
for _nom, _classe in list(globals().items()):
    if not isinstance(_classe, type) or _classe.__module__ != __name__ or _nom != _classe.__qualname__:
        continue
    _alias = _ascii(_nom)
    if _alias is not None and _alias != _nom and globals().get(_alias, _classe) is _classe:
        globals()[_alias] = _classe
        _classe.__qualname__ = _alias
del _nom, _classe, _alias, _ascii
