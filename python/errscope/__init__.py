"""ERRSCOPE: how accurately a tested variable reproduces a standard.

    >>> import errscope, pandas
    >>> trees = pandas.read_csv("examples/trees.csv")
    >>> result = errscope.analyse("volume", "predicted", trees)

``analyse`` runs the command line's analysis on arrays, pandas Series or the
columns of a DataFrame and gives its result as frozen dataclasses named as
the command line's JSON keys (``result.absolute.bias``); ``to_json()`` is
the command line's JSON byte for byte, ``to_frame()`` a pandas DataFrame,
``figure(path)`` its figure.  Failures raise ``AnalysisError`` (a
ValueError) with the command line's message.
"""

from ._errscope import AnalysisError, AnalysisMemoryError, Interval
from ._analyse import analyse
from ._results import GroupFailureWarning, GroupResults, SortedErrors, Result, Results, members

__all__ = [
    "AnalysisError",
    "AnalysisMemoryError",
    "GroupFailureWarning",
    "GroupResults",
    "Interval",
    "Result",
    "Results",
    "SortedErrors",
    "analyse",
    "members",
]
